/*
 * Parses printf-style templates one '%' at a time with a single parser, ConversionLength, which
 * both public functions share. TemplateConversions collects the accepted specifications so two
 * templates can be compared for the arguments they ask for. EscapeInvalidConversions doubles every
 * rejected '%' so that printf prints it as text.
 */
#include "zave/printf_template.h"

#include <cctype>
#include <cstring>

namespace zave::resources {
namespace {

// Length of the conversion specification starting at text[pos] (a '%'), or 0 when it is
// not one this program lets printf see. "%%" has length 2.
std::size_t ConversionLength(std::string_view text, std::size_t pos)
{
    std::size_t i = pos + 1;
    // Reading past the end gives '\0', so a '%' cut off at the end ("100%", "%.") falls through
    // every step and is rejected by the final check.
    const auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };
    if (at(i) == '%')
        return 2;
    // The guard is needed because strchr also matches the terminator of its own set string.
    while (at(i) != '\0' && std::strchr("-+ #0'", at(i)))
        ++i;
    if (at(i) == '*') {
        ++i;
    } else {
        const std::size_t digits = i;
        while (std::isdigit(static_cast<unsigned char>(at(i))))
            ++i;
        // Digits followed by '$' form a positional spec such as "%1$d"; otherwise the digits are a
        // width.
        if (i > digits && at(i) == '$')
            return 0;  // positional arguments would break the one-after-another check
    }
    if (at(i) == '.') {
        ++i;
        if (at(i) == '*')
            ++i;
        else
            while (std::isdigit(static_cast<unsigned char>(at(i))))
                ++i;
    }
    // For "%-+ #0lld", the flags run through index 5, "ll" through index 7, and 'd' gives a length
    // of 9.
    if (at(i) == 'h' || at(i) == 'l') {
        const char first = at(i++);
        if (at(i) == first)
            ++i;
    } else if (at(i) != '\0' && std::strchr("Lqjzt", at(i))) {
        ++i;
    }
    const char conversion = at(i);
    if (conversion == '\0' || !std::strchr("diouxXeEfFgGaAcsp", conversion))
        return 0;  // %n above all: a template must never make printf write memory
    return i + 1 - pos;
}

}  // namespace

std::vector<std::string> TemplateConversions(std::string_view text)
{
    std::vector<std::string> conversions;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        const std::size_t length = ConversionLength(text, i);
        if (length == 0)
            continue;
        // A length-2 result is either "%%", which is not listed, or a bare conversion such as
        // "%d", which is.
        if (length > 2 || text[i + 1] != '%')
            conversions.emplace_back(text.substr(i, length));
        // This skips the whole spec. A rejected '%' advances only one character, so what follows
        // it is read as plain text, and "%1$d" lists nothing.
        i += length - 1;
    }
    return conversions;
}

std::string EscapeInvalidConversions(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const std::size_t length = ConversionLength(text, i);
        if (length == 0) {
            // "50%" becomes "50%%" and "%n" becomes "%%n"; the characters after the '%' stay plain
            // text.
            out += "%%";
            continue;
        }
        out.append(text.substr(i, length));
        i += length - 1;
    }
    return out;
}

}  // namespace zave::resources
