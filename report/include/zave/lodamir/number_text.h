#pragma once
// Conversions between numbers and text as the report editor makes them: "." as the decimal
// separator whatever the locale, halves rounded to the even neighbour, and the messages a
// conversion gives when the text is not a number.

#include <QString>

#include <optional>
#include <stdexcept>

namespace zave::report {

// An error that stops the step in progress; what() is the text shown to the user (UTF-8).
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    QString Text() const { return text_; }

private:
    QString text_;
};

// Decimal whole number of 32 bits: leading blanks, an optional sign, then digits only.
std::optional<int> ParseInteger(const QString& text);
// Decimal number: blanks around it, an optional sign, digits with at most one ".", an optional
// exponent. Infinities, NaN and hexadecimal forms are not numbers.
std::optional<double> ParseFloat(const QString& text);

// ParseInteger, or ReportError "'<text>' is not a valid integer value".
int StrToInt(const QString& text);
int StrToIntDef(const QString& text, int fallback);
// ParseFloat, or ReportError "'<text>' is not a valid floating point value".
double StrToFloat(const QString& text);

// The shortest decimal form of up to 15 significant digits ("22.86", "7", "1E-6").
QString FloatToStr(double value);

// Nearest whole number, a half going to the even neighbour.
double RoundHalfEven(double value);

QString IntegerMessage(const QString& text);
QString FloatMessage(const QString& text);

}  // namespace zave::report
