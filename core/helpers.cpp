/*
 * Formats texts through printf in the C locale, set for the calling thread only, for both
 * string-table templates and the program's own formats. Templates are cut by UTF-8 characters and
 * have incomplete conversions escaped before formatting. Results that outgrow the stack buffer are
 * formatted again at full size. The file also splits milliseconds into clock fields, converts
 * strip distances to clamped milliseconds, trims names and converts units.
 */
#include "zave/core/helpers.h"

#include "zave/printf_template.h"
#include "zave/resources.h"

#include <locale.h>

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string_view>

namespace {

// The string table's templates were written for buffers of 200 characters.
constexpr std::size_t kTemplateCharacters = 199;
// Stack buffer for the first formatting pass; any longer result takes the second pass in
// FormatInCLocale.
constexpr std::size_t kResultBuffer = 200;

// The first `count` characters of a UTF-8 text, never splitting a character.
std::string FirstCharacters(const std::string& text, std::size_t count)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character, so only lead bytes are counted and a
        // cut always falls before a lead byte. For count 1 on "éa", the cut comes at the 'a' and
        // returns "é".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;  // continuation byte of the character being counted
        if (characters == count)
            return text.substr(0, i);
        ++characters;
    }
    return text;
}

// printf in the C locale, on this thread only, so other threads keep theirs.
std::string FormatInCLocale(const char* format, va_list args)
{
    // Created once, on the first call, and kept for the life of the process. uselocale changes
    // only the calling thread's locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const locale_t previous = uselocale(cLocale);

    char buffer[kResultBuffer];
    va_list first;
    // vsnprintf may consume a va_list, so each pass formats from its own copy and args stays
    // usable for the second pass.
    va_copy(first, args);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, first);
    va_end(first);

    std::string result;
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof buffer) {
        result.assign(buffer, static_cast<std::size_t>(length));
    } else if (length > 0) {
        // Longer than the original's buffer: returned whole rather than cut or overflowed.
        result.resize(static_cast<std::size_t>(length) + 1);
        va_list second;
        va_copy(second, args);
        std::vsnprintf(result.data(), result.size(), format, second);
        va_end(second);
        result.resize(static_cast<std::size_t>(length));
    }
    // The thread's previous locale is restored on every path, including a format error, whose
    // negative length leaves the result empty.
    uselocale(previous);
    return result;
}

std::string TwoFields(const char* format, std::uint32_t milliseconds, bool withHours)
{
    const std::uint32_t ms = milliseconds % 1000;
    // For 3723456 ms: ms 456, seconds 3723, minutesTotal 62. That gives "1:02:03:456" with hours
    // and "02:03" without.
    const std::uint32_t seconds = (milliseconds - ms) / 1000;
    const std::uint32_t minutesTotal = seconds / 60;
    char buffer[32];
    if (withHours)
        std::snprintf(buffer, sizeof buffer, format, static_cast<int>(minutesTotal / 60),
                      static_cast<int>(minutesTotal % 60), static_cast<int>(seconds % 60), static_cast<int>(ms));
    else
        std::snprintf(buffer, sizeof buffer, format, static_cast<int>(minutesTotal % 60),
                      static_cast<int>(seconds % 60));
    return buffer;
}

}  // namespace

std::string FormatResourceString(unsigned int id, ...)
{
    // An id the library lacks gives an empty template and hence an empty result.
    const std::string text = zave::resources::LoadString(id).value_or(std::string());
    // The template is cut before it is escaped, so a '%' left incomplete by the cut is escaped as
    // well.
    const std::string format = zave::resources::EscapeInvalidConversions(FirstCharacters(text, kTemplateCharacters));
    va_list args;
    va_start(args, id);
    std::string result = FormatInCLocale(format.c_str(), args);
    va_end(args);
    return result;
}

std::string FormatCLocale(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = FormatInCLocale(format, args);
    va_end(args);
    return result;
}

std::string PersonNamed(const std::string& familyFirst)
{
    // A name with only one of its parts is held as ", first" or "family, ".
    const auto edge = [](char c) { return c == ',' || std::isspace(static_cast<unsigned char>(c)); };
    std::string_view named = familyFirst;
    // Only the edges are trimmed: ", Ana" gives "Ana" and "Diaz, " gives "Diaz", while the comma
    // inside "Diaz, Ana" stays.
    while (!named.empty() && edge(named.front()))
        named.remove_prefix(1);
    while (!named.empty() && edge(named.back()))
        named.remove_suffix(1);
    return std::string(named);
}

std::string GetMonthName(unsigned int month)
{
    if (month < 1 || month > 12)
        return {};
    // Month 1 maps to string 2303 and month 12 to 2314.
    return FormatResourceString(2302 + month);
}

std::string FormatElapsedTime(std::uint32_t milliseconds)
{
    return TwoFields("%01d:%02d:%02d:%03d", milliseconds, true);
}

std::string FormatMinutesSeconds(std::uint32_t milliseconds)
{
    return TwoFields("%02d:%02d", milliseconds, false);
}

std::int32_t LogicalToMs(std::uint32_t distance, std::int16_t speed)
{
    if (speed == 0)
        return 0;
    // 0.01 mm times 10 over mm/s gives ms: 2500 (25 mm) at 25 mm/s is 1000 ms. A negative speed
    // gives a negative time.
    const double ms = std::trunc(static_cast<double>(distance) * 10.0 / speed);
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    // Clamped while still a double, because converting an out-of-range double to int32 is
    // undefined. A distance of 4e9 at speed 1 gives 4e10 ms, which is held at the int32 maximum.
    return static_cast<std::int32_t>(ms < lowest ? lowest : ms > highest ? highest : ms);
}

double KmhToMph(double kmh) { return kmh / 1.6; }
double MphToKmh(double mph) { return mph * 1.6; }
double WattsToKgm(double watts) { return watts * 6; }
double KgmToWatts(double kgm) { return kgm / 6; }
double MetsToVo2(double mets) { return mets * 3.5; }
double Vo2ToMets(double vo2) { return vo2 / 3.5; }
