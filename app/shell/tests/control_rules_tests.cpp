#include "zave/shell/control_rules.h"

#include <gtest/gtest.h>

namespace {

using namespace zave::shell;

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

TEST(SliderGeometry, MapsPositionsAndPixelsBothWays)
{
    const SliderGeometry geometry{0, 1000, 200};
    EXPECT_EQ(geometry.PixelOf(500), 100);
    EXPECT_EQ(geometry.PixelOf(999), 199);
    EXPECT_EQ(geometry.PositionAt(100), 500);
    EXPECT_EQ(geometry.PositionAt(1), 5);
    EXPECT_EQ((SliderGeometry{5, 5, 200}.PixelOf(5)), 0);
    EXPECT_EQ((SliderGeometry{0, 100, 0}.PositionAt(10)), 0);
}

TEST(ZoneDrag, RefusesMovesPastTheOtherEndOrIntoAnotherZone)
{
    const std::vector<ZoneSpan> zones{{100, 200}, {300, 400}, {500, 500}};
    EXPECT_EQ(AcceptZoneDrag(zones, 0, true, 150, 0, 1000), 150u);
    EXPECT_FALSE(AcceptZoneDrag(zones, 0, true, 200, 0, 1000));  // start onto its end
    EXPECT_FALSE(AcceptZoneDrag(zones, 0, true, 250, 0, 1000));  // start past its end
    EXPECT_EQ(AcceptZoneDrag(zones, 0, false, 250, 0, 1000), 250u);
    EXPECT_FALSE(AcceptZoneDrag(zones, 0, false, 100, 0, 1000));  // end back onto its start
    EXPECT_FALSE(AcceptZoneDrag(zones, 0, false, 300, 0, 1000));  // into the next zone
    EXPECT_FALSE(AcceptZoneDrag(zones, 1, true, 200, 0, 1000));   // onto the previous zone's end
    EXPECT_FALSE(AcceptZoneDrag(zones, 0, true, -1, 0, 1000));    // outside the slider
    EXPECT_FALSE(AcceptZoneDrag(zones, 1, false, 1001, 0, 1000));
    EXPECT_FALSE(AcceptZoneDrag(zones, 7, true, 10, 0, 1000));    // no such zone
}

TEST(ZoneMarkers, AreFoundAlongTheBottomOfShownZones)
{
    const SliderGeometry geometry{0, 1000, 200};
    const RECT client{0, 0, 200, 24};
    const std::vector<ZoneSpan> zones{{100, 500}, {600, 600}};
    // Zone 0 starts at pixel 20 and ends at pixel 100.
    EXPECT_EQ(HitZoneMarker(zones, geometry, client, {25, 20})->zone, 0);
    EXPECT_TRUE(HitZoneMarker(zones, geometry, client, {25, 20})->startMarker);
    EXPECT_FALSE(HitZoneMarker(zones, geometry, client, {90, 20})->startMarker);
    EXPECT_FALSE(HitZoneMarker(zones, geometry, client, {25, 5}));  // above the markers
    EXPECT_FALSE(HitZoneMarker(zones, geometry, client, {121, 20}));  // the empty zone has none
}

TEST(Shades, StayWithinTheColourRange)
{
    EXPECT_EQ(LightenColor(RGB(204, 205, 10), 51), RGB(255, 205, 61));
    EXPECT_EQ(DarkenColor(RGB(51, 50, 200), 51), RGB(0, 50, 149));
}

TEST(SavePreferenceSeconds, StayBetweenTheLimits)
{
    EXPECT_EQ(SecondsAfterSpin(60, -1, 10, 60), 60);  // up arrow at the maximum
    EXPECT_EQ(SecondsAfterSpin(10, 1, 10, 60), 10);   // down arrow at the minimum
    EXPECT_EQ(SecondsAfterSpin(30, -1, 10, 30), 30);  // restricted to the stored 30
    EXPECT_EQ(SecondsAfterSpin(30, 1, 10, 30), 29);
}

TEST(FloatingBars, AreReachableBetween6And858)
{
    EXPECT_FALSE(IsFloatingBarReachable(5));
    EXPECT_TRUE(IsFloatingBarReachable(6));
    EXPECT_TRUE(IsFloatingBarReachable(858));
    EXPECT_FALSE(IsFloatingBarReachable(870));
}

}  // namespace
