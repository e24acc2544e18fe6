// The report editor's maximal heart rate and the percentage of it.

#include "zave/core/heart_rate.h"

#include <gtest/gtest.h>

namespace {

using namespace zave::heart;

TEST(HeartRatePercent, TheEditorsMaximumIsBySexAndItsPercentRoundsHalvesToEven)
{
    EXPECT_EQ(PredictedMaximum(45, true), 175);
    EXPECT_EQ(PredictedMaximum(45, false), 165);
    EXPECT_EQ(PercentOfMaximum(1, 8), 12);   // 12.5
    EXPECT_EQ(PercentOfMaximum(3, 8), 38);   // 37.5
    EXPECT_EQ(PercentOfMaximum(160, 170), 94);
    EXPECT_EQ(PercentOfMaximum(151, 180), 84);  // rounded, as the editor shows it
    EXPECT_EQ(PercentOfMaximum(160, 0), std::nullopt);
}

}  // namespace
