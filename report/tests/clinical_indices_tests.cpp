// Body-mass index, pressure rise, heart rates and the capacity class.

#include "zave/lodamir/clinical_indices.h"

#include <gtest/gtest.h>

using namespace zave::report;

TEST(ClinicalIndices, BodyMassIndex)
{
    // 70 / 1.75² = 70 / 3.0625 = 22.857, printed with two decimals and the unit as 22.86; 80 /
    // 3.24 = 24.691 gives 24.69.
    EXPECT_EQ(ImcText(70, 1.75), QStringLiteral("22.86 kg/m²"));
    EXPECT_EQ(ImcText(80, 1.8), QStringLiteral("24.69 kg/m²"));
    // A zero height yields an empty text in place of a quotient.
    EXPECT_EQ(ImcText(70, 0), QString());
    // A huge weight over a tiny height overflows the quotient, and that case yields no value at
    // all, unlike the empty text of a zero height.
    EXPECT_EQ(ImcText(1e308, 1e-200), std::nullopt);
}

TEST(ClinicalIndices, PercentRises)
{
    // Base, peak and expected whole-percent rise. 120 to 119 is -0.83, shown as -1. 80 to 90 and 8
    // to 9 are both +12.5, shown as 12, and 8 to 7 is -12.5, shown as -12, so halves go to the
    // even neighbour. A zero base gives an empty text.
    const struct {
        int base;
        int maximum;
        const char* rise;
    } cases[] = {{120, 180, "50"}, {120, 119, "-1"}, {0, 180, ""}, {80, 90, "12"}, {8, 9, "12"},
                 {8, 7, "-12"}};
    for (const auto& c : cases)
        EXPECT_EQ(PercentRise(c.base, c.maximum), QString::fromLatin1(c.rise)) << c.base << " " << c.maximum;

    // 160 of 170 is 94.1 %, shown as 94.
    EXPECT_EQ(HeartRatePercent(160, 170), QStringLiteral("94"));
    EXPECT_EQ(HeartRatePercent(160, 0), QString());
    EXPECT_EQ(HeartRatePercent(0, 175), QStringLiteral("0"));
    EXPECT_EQ(HeartRateLimitsFor(45, true).maxima, 175);
    EXPECT_EQ(HeartRateLimitsFor(45, false).maxima, 165);
    EXPECT_EQ(HeartRateLimitsFor(45, false).subMaxima, 150);
}

TEST(ClinicalIndices, CapacityThresholdsBySexAndAge)
{
    using T = std::array<int, 8>;
    // Each row holds eight bounds in pairs. Ages 25 and 29.5 give different rows, so a band edge
    // lies between them.
    EXPECT_EQ(CapacityThresholds(false, 25), (T{24, 24, 30, 31, 37, 38, 48, 48}));
    EXPECT_EQ(CapacityThresholds(false, 29.5), (T{20, 20, 28, 29, 34, 35, 44, 44}));
    EXPECT_EQ(CapacityThresholds(false, 45), (T{17, 17, 24, 25, 30, 31, 41, 41}));
    EXPECT_EQ(CapacityThresholds(false, 55), (T{15, 15, 20, 21, 28, 29, 37, 37}));
    EXPECT_EQ(CapacityThresholds(false, 70), (T{13, 13, 18, 19, 24, 25, 34, 34}));
    EXPECT_EQ(CapacityThresholds(true, 20), (T{25, 25, 34, 35, 43, 44, 52, 52}));
    EXPECT_EQ(CapacityThresholds(true, 35), (T{23, 23, 31, 32, 39, 40, 48, 48}));
    EXPECT_EQ(CapacityThresholds(true, 45), (T{20, 20, 28, 28, 36, 36, 44, 44}));
    EXPECT_EQ(CapacityThresholds(true, 55), (T{18, 18, 25, 26, 34, 35, 42, 42}));
    EXPECT_EQ(CapacityThresholds(true, 65), (T{16, 16, 23, 24, 31, 32, 40, 40}));
    EXPECT_EQ(CapacityThresholds(true, 0), (T{}));
    EXPECT_EQ(CapacityThresholds(true, -3), std::nullopt);
    EXPECT_EQ(MetText(25), QStringLiteral("7.1"));
    EXPECT_EQ(MetText(24), QStringLiteral("6.9"));
    EXPECT_EQ(MetText(0), QStringLiteral("0"));
}

TEST(ClinicalIndices, CapacityClassTheLastTestThatHoldsWins)
{
    // Dereferences the optional, so every age used here must be zero or more.
    const auto bounds = [](bool male, double age) {
        std::array<double, 8> d{};
        const auto t = *CapacityThresholds(male, age);
        for (int i = 0; i < 8; ++i)
            d[i] = t[i];
        return d;
    };
    // For a woman of 45, with bounds 17,17,24,25,30,31,41,41: 16 gives 1, 20 gives 2, 41 gives 4
    // and 41.5 gives 5. For a man of 45, 28 and 36 sit on bounds shared by two classes, and the
    // later class wins. 30.45 for a woman of 25 falls between 30 and 31, so no class holds and the
    // result is 0.
    const struct {
        bool male;
        double age;
        double consumption;
        int expected;
    } cases[] = {
        {false, 45, 35, 4},   {false, 45, 41, 4},   {false, 45, 41.5, 5}, {false, 45, 16, 1},
        {false, 45, 20, 2},   {true, 45, 28, 3},    {true, 45, 36, 4},    {false, 25, 30.45, 0},
        {true, 0, 12.5, 5},   {true, 0, 0, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CapacityClass(c.consumption, bounds(c.male, c.age)), c.expected)
            << c.male << " " << c.age << " " << c.consumption;
}
