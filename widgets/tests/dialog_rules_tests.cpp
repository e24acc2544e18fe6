// The rules of the small dialogs.
#include "zave/widgets/dialog_rules.h"

#include <gtest/gtest.h>

namespace {

using namespace zave::widgets;

TEST(ProgressPercent, FollowsTheRangeAndWrapsBeyondIt)
{
    EXPECT_EQ(ProgressPercent(100, 0, 200), 50);
    EXPECT_EQ(ProgressPercent(200, 0, 200), 100);
    EXPECT_EQ(ProgressPercent(300, 0, 200), 50);  // 150 modulo 100
    EXPECT_EQ(ProgressPercent(0, 0, 200), 0);
    EXPECT_EQ(ProgressPercent(15, 10, 20), 50);
    EXPECT_EQ(ProgressPercent(5, 10, 20), -50);  // signed remainder below the range
    EXPECT_EQ(ProgressPercent(7, 3, 3), 0);      // an empty range divides by nothing
    EXPECT_EQ(ProgressText(50), "50%");
}

TEST(PositionText, TakesMinutesAndSecondsUpTo5959)
{
    EXPECT_EQ(ParsePositionText("59:59"), 3'599'000);
    EXPECT_EQ(ParsePositionText("00:00"), 0);
    EXPECT_EQ(ParsePositionText("01:05"), 65'000);
    for (const char* refused : {"60:00", "1:05", "01:5a", "01-05", "01:60", "001:05", "", "a1:05", "01:05 "})
        EXPECT_FALSE(ParsePositionText(refused).has_value()) << refused;
}

TEST(PositionText, ShowsMinutesWithinTheHourAndNothingBelowZero)
{
    EXPECT_EQ(PositionText((61 * 60 + 5) * 1000), "01:05");
    EXPECT_EQ(PositionText(-1000), "00:00");
}

TEST(SavePreferenceSeconds, StayBetweenTheLimits)
{
    EXPECT_EQ(SecondsAfterSpin(60, -1, 10, 60), 60);  // up arrow at the maximum
    EXPECT_EQ(SecondsAfterSpin(10, 1, 10, 60), 10);   // down arrow at the minimum
    EXPECT_EQ(SecondsAfterSpin(30, -1, 10, 30), 30);  // restricted to the stored 30
    EXPECT_EQ(SecondsAfterSpin(30, 1, 10, 30), 29);
}

}  // namespace
