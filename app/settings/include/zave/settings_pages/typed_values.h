#pragma once
// Numbers typed into the Configuration dialog's fields, the units the stage pages show them in,
// and what a page says when it refuses a value. Conversions round, so a value shown and saved
// again comes back as it was stored.

#include <functional>
#include <optional>
#include <string>

namespace zave::settings_pages {

// A field a page refuses: the control to go back to and the message to show.
struct Refusal {
    int control = 0;
    std::string message;
};

// The label a page shows beside a control (to name the field in a message).
using LabelOf = std::function<std::string(int control)>;

// A whole number: blanks around it, an optional sign, digits; an empty field gives `whenEmpty`.
// Nothing for any other text.
std::optional<long> ReadWhole(const std::string& text, long whenEmpty);
// A decimal number with '.' or ',' as its mark; an empty field gives `whenEmpty`.
std::optional<double> ReadDecimal(const std::string& text, double whenEmpty);

// "<label> Please enter an integer between 0 and 300." in the user's language.
std::string WholeRangeMessage(const std::string& label, long minimum, long maximum);
// "<label> Please enter a number between 0.00 and 30.00."
std::string DecimalRangeMessage(const std::string& label, double minimum, double maximum);

// A whole number of the field within [minimum, maximum], or the refusal that names the field.
std::optional<Refusal> CheckWhole(const std::string& text, long whenEmpty, long minimum, long maximum, int control,
                                  const LabelOf& labelOf, long* value = nullptr);

// How the stage pages show what the settings store: loads in W (or kgm/min), speeds in km/h x
// 100 (shown in km/h or mi/h), grades in % x 100.
namespace units {

inline constexpr int kMaxLoadWatts = 999;
inline constexpr double kMaxSpeedKmh = 30.0;
inline constexpr double kMaxGrade = 30.0;

std::string ShowLoad(int watts, bool inWatts);
std::string ShowSpeed(int storedKmh100, bool inKmh);
std::string ShowGrade(int storedPercent100);
// The stored value of a typed one; nothing when it is no number or lies outside the range.
std::optional<int> ParseLoad(const std::string& text, bool inWatts);
std::optional<int> ParseSpeed(const std::string& text, bool inKmh);
std::optional<int> ParseGrade(const std::string& text);
// The ranges as the user types them, for the messages.
double MaxShownLoad(bool inWatts);
double MaxShownSpeed(bool inKmh);

}  // namespace units

}  // namespace zave::settings_pages
