// The age-predicted maximum and the percentage of it that the rate bar and the report editor show.

#include "zave/core/heart_rate.h"

#include <gtest/gtest.h>

namespace {

using namespace zave::heart;

TEST(HeartRatePercent, OfThePredictedMaximumBySexAndAge)
{
    const struct {
        int rate, age;
        bool male;
        int percent;
    } cases[] = {
        {80, 65, false, 55},   // 8000 / 145 = 55.2: the rate bar and the report read the same
        {80, 65, true, 52},    // 8000 / 155 = 51.6, rounded
        {150, 40, true, 83},   // 15000 / 180
        {180, 40, true, 100},
        {150, 219, true, 15000},
        {150, 0, true, 0},     // age unknown
        {150, -1, false, 0},
        {150, 210, false, 0},  // no maximum left
        {150, 300, true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentOfPredictedMaximum(c.rate, c.age, c.male), c.percent)
            << c.rate << " " << c.age << " " << c.male;
}

TEST(HeartRatePercent, RoundsHalvesToEvenAndHasNoneWithoutAMaximum)
{
    EXPECT_EQ(PercentOfMaximum(1, 8), 12);   // 12.5
    EXPECT_EQ(PercentOfMaximum(3, 8), 38);   // 37.5
    EXPECT_EQ(PercentOfMaximum(160, 170), 94);
    EXPECT_EQ(PercentOfMaximum(160, 0), std::nullopt);
    EXPECT_TRUE(IsMale("M"));
    EXPECT_TRUE(IsMale("masculino"));
    EXPECT_FALSE(IsMale("F"));
    EXPECT_FALSE(IsMale(""));
}

}  // namespace
