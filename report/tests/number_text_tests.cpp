// Number conversions: "." whatever the locale, halves to even, the shortest decimal form.

#include "zave/lodamir/number_text.h"

#include <gtest/gtest.h>

#include <optional>

using namespace zave::report;

// An empty optional means the text is rejected. Leading spaces and a plus sign are accepted;
// trailing spaces, decimals, hex and values beyond 32 bits are rejected. -2147483648 is written as
// -2147483647 - 1 because the literal 2147483648 does not fit in an int.
TEST(NumberText, IntegersAreDecimalWholeNumbersOf32Bits)
{
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"42", 42},           {"-7", -7},        {"+3", 3},        {"  12", 12},     {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},        {"2147483648", {}}, {"99999999999999999999", {}},
        {"", {}},             {"-", {}},         {"12 ", {}},      {"1.5", {}},      {"Edad", {}},
        {"0x10", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseInteger(QString::fromUtf8(c.text)), c.value) << c.text;
}

// A comma is rejected whatever the locale, and so are inf, nan and hex floats. An exponent and a
// leading point are accepted.
TEST(NumberText, DecimalNumbersUseThePointOnly)
{
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"1.75", 1.75}, {" 10.5", 10.5}, {"70", 70.0}, {"-0.5", -0.5}, {"+2", 2.0}, {".5", 0.5},
        {"1e3", 1000.0}, {"1,75", {}},   {"", {}},     {"inf", {}},    {"nan", {}}, {"0x1p3", {}},
        {"1.2.3", {}},   {"abc", {}},    {"-", {}},    {"+-1", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseFloat(QString::fromUtf8(c.text)), c.value) << c.text;
}

// The throwing forms quote the rejected text in their message, while StrToIntDef returns the
// default instead of throwing.
TEST(NumberText, ConversionErrorsNameTheText)
{
    try {
        StrToInt(QStringLiteral("Edad"));
        FAIL();
    } catch (const ReportError& e) {
        EXPECT_EQ(e.Text(), QStringLiteral("'Edad' is not a valid integer value"));
    }
    try {
        StrToFloat(QStringLiteral("1,75"));
        FAIL();
    } catch (const ReportError& e) {
        EXPECT_EQ(e.Text(), QStringLiteral("'1,75' is not a valid floating point value"));
    }
    EXPECT_EQ(StrToIntDef(QStringLiteral("x"), 9), 9);
}

// Values print in their shortest decimal form. Whole numbers print without a point, and very small
// or very large values use an "E" exponent with no plus sign or padding.
TEST(NumberText, ShortestDecimalFormAndEvenRounding)
{
    EXPECT_EQ(FloatToStr(22.86), QStringLiteral("22.86"));
    EXPECT_EQ(FloatToStr(36.75), QStringLiteral("36.75"));
    EXPECT_EQ(FloatToStr(7.0), QStringLiteral("7"));
    EXPECT_EQ(FloatToStr(0.0), QStringLiteral("0"));
    EXPECT_EQ(FloatToStr(-1.5), QStringLiteral("-1.5"));
    EXPECT_EQ(FloatToStr(7.1 * 3.5), QStringLiteral("24.85"));
    EXPECT_EQ(FloatToStr(0.000001), QStringLiteral("1E-6"));
    EXPECT_EQ(FloatToStr(1.5e20), QStringLiteral("1.5E20"));

    // Halves go to the even neighbour, so 0.5→0, 1.5→2, 2.5→2, -1.5→-2. Any other value goes to
    // the nearest whole number.
    const double cases[][2] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4, 2}, {2.6, 3}, {-2.6, -3}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c[0]), c[1]) << c[0];
}
