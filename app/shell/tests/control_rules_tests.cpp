/*
 * Checks the pure rules behind the shell's slider and colour controls with fixed numbers and no
 * window. It covers mapping between slider positions and pixels, which zone-edge drags are
 * accepted, where a zone's markers are hit, shading a colour lighter or darker, and which
 * floating-bar positions are reachable. SliderGeometry is built from a range and a pixel width,
 * and the marker test feeds it to HitZoneMarker.
 */
#include "zave/shell/control_rules.h"

#include <gtest/gtest.h>

namespace {

using namespace zave::shell;

TEST(SliderGeometry, MapsPositionsAndPixelsBothWays)
{
    // Over the range 0..1000 at 200 pixels, one pixel is 5 positions: PixelOf(500) = 500*200/1000
    // = 100, PixelOf(999) = 199.8, kept as 199, PositionAt(1) = 5.
    const SliderGeometry geometry{0, 1000, 200};
    EXPECT_EQ(geometry.PixelOf(500), 100);
    EXPECT_EQ(geometry.PixelOf(999), 199);
    EXPECT_EQ(geometry.PositionAt(100), 500);
    EXPECT_EQ(geometry.PositionAt(1), 5);
    // An empty range (5..5) maps to pixel 0, and a slider 0 pixels wide maps any pixel to position
    // 0.
    EXPECT_EQ((SliderGeometry{5, 5, 200}.PixelOf(5)), 0);
    EXPECT_EQ((SliderGeometry{0, 100, 0}.PositionAt(10)), 0);
}

TEST(ZoneDrag, RefusesMovesPastTheOtherEndOrIntoAnotherZone)
{
    const std::vector<ZoneSpan> zones{{100, 200}, {300, 400}, {500, 500}};
    // An accepted drag yields the new position, unsigned. A refused one yields nothing, so
    // EXPECT_FALSE tests for emptiness.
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
    // The client is 24 pixels high: y 20 lies on the marker strip along the bottom, y 5 above it.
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
    // Red and blue move by 51 and green stays in both cases. 204+51 lands exactly on 255 and 51-51
    // exactly on 0.
    EXPECT_EQ(LightenColor(RGB(204, 205, 10), 51), RGB(255, 205, 61));
    EXPECT_EQ(DarkenColor(RGB(51, 50, 200), 51), RGB(0, 50, 149));
}

TEST(FloatingBars, AreReachableBetween6And858)
{
    // The bounds named by the test are inclusive: 6 and 858 pass, 5 and 870 do not.
    EXPECT_FALSE(IsFloatingBarReachable(5));
    EXPECT_TRUE(IsFloatingBarReachable(6));
    EXPECT_TRUE(IsFloatingBarReachable(858));
    EXPECT_FALSE(IsFloatingBarReachable(870));
}

}  // namespace
