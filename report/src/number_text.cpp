/*
 * Parses and formats numbers as text for the report editor. ParseInteger and ParseFloat return an
 * empty optional for text they reject. StrToInt and StrToFloat turn that rejection into a
 * ReportError carrying IntegerMessage or FloatMessage, while StrToIntDef falls back to a given
 * value. FloatToStr writes doubles with up to 15 significant digits and a bare upper-case
 * exponent, and RoundHalfEven rounds ties to the even neighbour; no function keeps state.
 */
#include "zave/lodamir/number_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace zave::report {

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

}  // namespace

QString IntegerMessage(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

QString FloatMessage(const QString& text)
{
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

// Leading spaces and tabs are skipped, but trailing blanks, an empty text or a lone sign are
// rejected. Digits build up in a long long.
std::optional<int> ParseInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // The limit 2147483648 lets "-2147483648" through while cutting off long digit runs before
        // the long long could overflow; "2147483648" without a sign is refused by the later check.
        if (value > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<double> ParseFloat(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Only the characters of a plain decimal number; from_chars alone would take "inf" and "nan".
    for (const QChar c : trimmed) {
        // "1e5", "-.5" and "+3" pass this filter; "0x10", "1,5" and "inf" do not.
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'+' || c == u'-' || c == u'e' || c == u'E'))
            return std::nullopt;
    }
    std::string bytes = trimmed.toStdString();
    // One optional sign, then a digit or the point; from_chars takes no "+" of its own.
    std::size_t start = 0;
    if (!bytes.empty() && (bytes[0] == '+' || bytes[0] == '-'))
        start = 1;
    // "+-5" and "e5" fail here. A text like ".e5" passes but is then refused by from_chars or by
    // the end check.
    if (start == bytes.size() || !(std::isdigit(static_cast<unsigned char>(bytes[start])) || bytes[start] == '.'))
        return std::nullopt;
    if (bytes[0] == '+')
        bytes.erase(0, 1);
    double value = 0;
    const char* first = bytes.data();
    const char* last = bytes.data() + bytes.size();
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // Trailing characters such as in "1-2", and out-of-range values such as "1e999", both end in
    // nullopt.
    if (error != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

int StrToInt(const QString& text)
{
    if (const auto value = ParseInteger(text))
        return *value;
    throw ReportError(IntegerMessage(text));
}

int StrToIntDef(const QString& text, int fallback)
{
    // Every text ParseInteger rejects, including an empty one, gives the fallback.
    return ParseInteger(text).value_or(fallback);
}

double StrToFloat(const QString& text)
{
    if (const auto value = ParseFloat(text))
        return *value;
    throw ReportError(FloatMessage(text));
}

QString FloatToStr(double value)
{
    // Negative zero compares equal to zero and is also written "0".
    if (value == 0)
        return QStringLiteral("0");
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    if (error != std::errc())
        return QString();
    std::string text(buffer, end);
    // Exponents are written as the editor always showed them: "1E-6", "1.5E20".
    if (const auto e = text.find('e'); e != std::string::npos) {
        std::string mantissa = text.substr(0, e);
        std::string exponent = text.substr(e + 1);
        const bool negative = !exponent.empty() && exponent[0] == '-';
        if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+'))
            exponent.erase(0, 1);
        while (exponent.size() > 1 && exponent[0] == '0')
            exponent.erase(0, 1);
        // Worked example: to_chars gives "1e-06", which becomes mantissa "1" and exponent "06"
        // with its sign noted, giving "1E-6". Likewise "1.5e+20" becomes "1.5E20".
        text = mantissa + "E" + (negative ? "-" : "") + exponent;
    }
    return QString::fromStdString(text);
}

double RoundHalfEven(double value)
{
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction > 0.5)
        return lower + 1;
    if (fraction < 0.5)
        return lower;
    // A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2, since
    // floor(-2.5) is -3 and fmod(-3, 2) is -1.
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

}  // namespace zave::report
