// The age-predicted maximum and the percentage of it that the rate bar and the report editor show.

#include "zave/core/heart_rate.h"

#include <gtest/gtest.h>

namespace {

using namespace zave::heart;

TEST(HeartRatePercent, OfThePredictedMaximumBySexAndAge)
{
    constexpr Sex M = Sex::Male;
    constexpr Sex F = Sex::Female;
    constexpr Sex U = Sex::Unknown;
    const struct {
        int rate, age;
        Sex sex;
        int percent;
    } cases[] = {
        {80, 65, F, 55},       // 8000 / 145 = 55.2: the rate bar and the report read the same
        {80, 65, M, 52},       // 8000 / 155 = 51.6, rounded
        {80, 65, U, 52},       // a sex not recorded counts as a man's
        {150, 40, M, 83},      // 15000 / 180
        {180, 40, M, 100},
        {150, 219, M, 15000},
        {150, 0, M, 0},        // age unknown
        {150, -1, F, 0},
        {150, 210, F, 0},      // no maximum left
        {150, 210, U, 1500},   // 15000 / 10
        {150, 300, M, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentOfPredictedMaximum(c.rate, c.age, c.sex), c.percent)
            << c.rate << " " << c.age << " " << int(c.sex);
    EXPECT_EQ(PredictedMaximum(45, true), 175);
    EXPECT_EQ(PredictedMaximum(45, false), 165);
}

TEST(HeartRatePercent, RoundsHalvesToEvenAndHasNoneWithoutAMaximum)
{
    EXPECT_EQ(PercentOfMaximum(1, 8), 12);   // 12.5
    EXPECT_EQ(PercentOfMaximum(3, 8), 38);   // 37.5
    EXPECT_EQ(PercentOfMaximum(160, 170), 94);
    EXPECT_EQ(PercentOfMaximum(160, 0), std::nullopt);
    EXPECT_EQ(SexOf("M"), Sex::Male);
    EXPECT_EQ(SexOf("masculino"), Sex::Male);
    EXPECT_EQ(SexOf("F"), Sex::Female);
    EXPECT_EQ(SexOf("f"), Sex::Female);
    EXPECT_EQ(SexOf(""), Sex::Unknown);
    EXPECT_EQ(SexOf(" "), Sex::Unknown);
}

}  // namespace
