/*
 * Reads typed settings text as whole or decimal numbers and turns it into the integers a study
 * stores, and back. The stage units keep loads in whole watts, speeds in hundredths of km/h and
 * grades in hundredths of a percent. Each Show function formats a stored value in the C locale.
 * Each Parse function reads the text with ReadDecimal, converts it to the stored unit, rounds it
 * and checks it against the greatest value, so a shown value reads back as its stored one.
 * CheckWhole joins ReadWhole, a range and a labelled refusal message for the pages' checks.
 */
#include "zave/settings_pages/typed_values.h"

#include "zave/core/helpers.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace zave::settings_pages {

namespace {

constexpr unsigned kWholeRangeText = 61713;    // "Please enter an integer between %d and %d."
constexpr unsigned kDecimalRangeText = 61716;  // "Please enter a number between %s and %s."

// The cast to unsigned char is needed because isspace is undefined for negative char values, such
// as bytes of accented letters.
std::string Trimmed(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

// With an empty label the message stands alone; otherwise it is "label message", e.g. "Speed:
// Please enter…".
std::string WithLabel(const std::string& label, const std::string& message)
{
    return label.empty() ? message : label + " " + message;
}

}  // namespace

// Empty or blank text gives whenEmpty. Otherwise only an optional sign followed by digits is
// accepted: " 42 " gives 42, while "12x", "+" and "-" alone are refused.
std::optional<long> ReadWhole(const std::string& text, long whenEmpty)
{
    const std::string t = Trimmed(text);
    if (t.empty())
        return whenEmpty;
    std::size_t i = t[0] == '-' || t[0] == '+' ? 1 : 0;
    if (i == t.size())
        return std::nullopt;
    for (std::size_t k = i; k < t.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(t[k])))
            return std::nullopt;
    // strtol sets errno only on overflow, so it is cleared first; otherwise an older ERANGE would
    // refuse a good number.
    errno = 0;
    const long value = std::strtol(t.c_str(), nullptr, 10);
    // Values outside int are refused too, so the result always fits the int casts in the range
    // message.
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN)
        return std::nullopt;
    return value;
}

// Accepts a comma as well as a point, at most one mark, at least one digit, and a sign only as the
// first character: "10,00" reads as 10.0, while "1.2.3", "5 km" and "." are refused.
std::optional<double> ReadDecimal(const std::string& text, double whenEmpty)
{
    std::string t = Trimmed(text);
    if (t.empty())
        return whenEmpty;
    int marks = 0;
    int digits = 0;
    for (std::size_t k = 0; k < t.size(); ++k) {
        char& c = t[k];
        if (c == ',')
            c = '.';
        if (c == '.')
            ++marks;
        else if (std::isdigit(static_cast<unsigned char>(c)))
            ++digits;
        else if (!(k == 0 && (c == '-' || c == '+')))
            return std::nullopt;
    }
    if (marks > 1 || digits == 0)
        return std::nullopt;
    // Read in the C locale's manner whatever the user's language: the mark is '.' here.
    double value = 0;
    // Digits before the mark build the whole part; each one after it adds a tenth of the last
    // weight. "2.75" goes 2, then 2 + 0.7, then 2.7 + 0.05.
    double scale = 1;
    bool fraction = false;
    for (char c : t) {
        if (c == '.') {
            fraction = true;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            if (fraction) {
                scale /= 10;
                value += (c - '0') * scale;
            } else {
                value = value * 10 + (c - '0');
            }
        }
    }
    // The sign was skipped while adding digits and is applied here; a leading '+' leaves the value
    // as it is.
    return t[0] == '-' ? -value : value;
}

std::string WholeRangeMessage(const std::string& label, long minimum, long maximum)
{
    return WithLabel(label, FormatResourceString(kWholeRangeText, int(minimum), int(maximum)));
}

std::string DecimalRangeMessage(const std::string& label, double minimum, double maximum)
{
    // Bounds are shown with two decimals in the C locale, e.g. 18.75, which matches what
    // ReadDecimal accepts.
    const std::string low = FormatCLocale("%.2f", minimum);
    const std::string high = FormatCLocale("%.2f", maximum);
    return WithLabel(label, FormatResourceString(kDecimalRangeText, low.c_str(), high.c_str()));
}

// The refusal carries the control, so the page can return focus to it. *value is written only when
// the text reads and lies within minimum and maximum, and a null value pointer skips writing it.
std::optional<Refusal> CheckWhole(const std::string& text, long whenEmpty, long minimum, long maximum, int control,
                                  const LabelOf& labelOf, long* value)
{
    const std::optional<long> read = ReadWhole(text, whenEmpty);
    if (!read || *read < minimum || *read > maximum)
        return Refusal{control, WholeRangeMessage(labelOf ? labelOf(control) : std::string(), minimum, maximum)};
    if (value)
        *value = *read;
    return std::nullopt;
}

namespace units {

// A load shown in kgm/min is rounded to a whole number: 100 W shows as "600" and 17 W as "102".
std::string ShowLoad(int watts, bool inWatts)
{
    return FormatCLocale("%d", inWatts ? watts : int(std::lround(WattsToKgm(watts))));
}

std::string ShowSpeed(int storedKmh100, bool inKmh)
{
    const double kmh = storedKmh100 / 100.0;
    return FormatCLocale("%.2f", inKmh ? kmh : KmhToMph(kmh));
}

std::string ShowGrade(int storedPercent100) { return FormatCLocale("%.2f", storedPercent100 / 100.0); }

// Empty text reads as 0 W. A kgm/min value is rounded to whole watts, so "100" becomes 17 W and is
// shown back as "102". Negative loads and loads above kMaxLoadWatts are refused.
std::optional<int> ParseLoad(const std::string& text, bool inWatts)
{
    const std::optional<double> typed = ReadDecimal(text, 0);
    if (!typed)
        return std::nullopt;
    const long watts = std::lround(inWatts ? *typed : KgmToWatts(*typed));
    if (watts < 0 || watts > kMaxLoadWatts)
        return std::nullopt;
    return int(watts);
}

std::optional<int> ParseSpeed(const std::string& text, bool inKmh)
{
    const std::optional<double> typed = ReadDecimal(text, 0);
    if (!typed)
        return std::nullopt;
    // "10.00" in mi/h becomes 1600, i.e. 16.00 km/h. The bound is rounded the same way, so a value
    // equal to the greatest speed passes.
    const long stored = std::lround((inKmh ? *typed : MphToKmh(*typed)) * 100);
    if (stored < 0 || stored > std::lround(kMaxSpeedKmh * 100))
        return std::nullopt;
    return int(stored);
}

std::optional<int> ParseGrade(const std::string& text)
{
    const std::optional<double> typed = ReadDecimal(text, 0);
    if (!typed)
        return std::nullopt;
    // "2.75" becomes 275. Negative grades and grades past kMaxGrade are refused.
    const long stored = std::lround(*typed * 100);
    if (stored < 0 || stored > std::lround(kMaxGrade * 100))
        return std::nullopt;
    return int(stored);
}

// The greatest load is given in the unit the field shows, so a range message can quote it as the
// user sees it.
double MaxShownLoad(bool inWatts) { return inWatts ? kMaxLoadWatts : WattsToKgm(kMaxLoadWatts); }

double MaxShownSpeed(bool inKmh) { return inKmh ? kMaxSpeedKmh : KmhToMph(kMaxSpeedKmh); }

}  // namespace units

}  // namespace zave::settings_pages
