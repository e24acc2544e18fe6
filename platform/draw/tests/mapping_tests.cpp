#include "zave/draw/gdi.h"
#include "zave/draw/mapping.h"

#include <gtest/gtest.h>

#include <climits>

using zave::draw::Mapping;

TEST(MulDiv, RoundsToNearestWithHalvesAwayFromZeroAndAnswersMinusOneWhenItCannot)
{
    struct Case {
        int a, b, c, expected;
    };
    const Case cases[] = {
        {20000, 960, 1920, 10000},  // a half-wide window counts half the screen's units
        {5080, 12, 144, 423},       // twelve points in hundredths of a millimetre
        {144, -423, 5080, -12},
        {1, 1, 2, 1},
        {-1, 1, 2, -1},
        {3, 1, -2, -2},
        {-3, -1, 2, 2},
        {60000, 1, 750, 80},
        {6000, 25, 0, -1},           // zero divisor
        {INT_MAX, 2, 1, -1},         // does not fit
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // the product is 64-bit
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

// The signal views' screen mapping: the full screen width is 20000 units, the client height
// 19000, y growing upwards from 0 at the top.
TEST(Mapping, AnisotropicScreenMappingPutsTheBottomEdgeAtMinus19000)
{
    Mapping m;
    m.SetMapMode(MM_ANISOTROPIC);
    m.SetWindowExt(MulDiv(20000, 960, 1920), -19000);
    m.SetViewportExt(960, 500);
    EXPECT_EQ(m.LPtoDP(POINT{0, 0}), (POINT{0, 0}));
    EXPECT_EQ(m.LPtoDP(POINT{10000, -19000}), (POINT{960, 500}));
    EXPECT_EQ(m.DPtoLP(POINT{480, 250}), (POINT{5000, -9500}));
    EXPECT_TRUE(m.YGrowsUp());
    // A logical point below the top edge lies further down the window.
    EXPECT_GT(m.LPtoDP(POINT{0, -1000}).y, 0);
}

TEST(Mapping, MetricModesCountHundredthsOfMillimetresUpwards)
{
    Mapping m(600, 600);
    m.SetMapMode(MM_HIMETRIC);
    EXPECT_EQ(m.LPtoDP(POINT{2540, -2540}), (POINT{600, 600}));
    EXPECT_EQ(m.DPtoLP(POINT{600, 600}), (POINT{2540, -2540}));
    m.SetMapMode(MM_LOMETRIC);
    EXPECT_EQ(m.LPtoDP(POINT{254, 254}), (POINT{600, -600}));
    // Extents are fixed outside the two scalable modes.
    m.SetWindowExt(1, 1);
    EXPECT_EQ(m.GetWindowExt(), (SIZE{254, 254}));
}

TEST(Mapping, WindowOriginMovesTheLogicalFrame)
{
    Mapping m(2540, 2540);
    m.SetMapMode(MM_HIMETRIC);
    const POINT corner = m.LPtoDP(POINT{1200, -300});
    // A page routine makes its rectangle's top-left corner the logical origin.
    m.SetWindowOrg(-1200, 300);
    EXPECT_EQ(m.LPtoDP(POINT{0, 0}), corner);
    m.OffsetWindowOrg(1200, -300);
    EXPECT_EQ(m.GetWindowOrg(), (POINT{0, 0}));
    m.SetViewportOrg(10, 20);
    EXPECT_EQ(m.LPtoDP(POINT{0, 0}), (POINT{10, 20}));
    EXPECT_EQ(m.DPtoLP(POINT{11, 19}), (POINT{1, 1}));
}

TEST(Mapping, ConversionsRoundHalvesAwayFromZero)
{
    Mapping m;
    m.SetMapMode(MM_ANISOTROPIC);
    m.SetWindowExt(2, 2);
    m.SetViewportExt(1, -1);
    EXPECT_EQ(m.LPtoDP(POINT{1, 1}), (POINT{1, -1}));
    EXPECT_EQ(m.LPtoDP(POINT{-1, -1}), (POINT{-1, 1}));
    EXPECT_EQ(m.LPtoDP(POINT{3, 4}), (POINT{2, -2}));
    EXPECT_EQ(m.LPtoDP(RECT{0, 0, 5, -5}), (RECT{0, 0, 3, 3}));
}

TEST(Mapping, ZeroExtentsAreRefusedAndIsotropicKeepsUnitsSquare)
{
    Mapping m;
    m.SetMapMode(MM_ANISOTROPIC);
    m.SetWindowExt(100, 100);
    m.SetWindowExt(0, 50);
    EXPECT_EQ(m.GetWindowExt(), (SIZE{100, 100}));

    m.SetMapMode(MM_ISOTROPIC);
    m.SetWindowExt(1000, 1000);
    m.SetViewportExt(400, -200);
    EXPECT_EQ(m.GetViewportExt(), (SIZE{200, -200}));
    EXPECT_EQ(m.LPtoDP(POINT{1000, 1000}), (POINT{200, -200}));
}
