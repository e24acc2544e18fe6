/*
 * Drives a CDC onto a Recorder and inspects the recorded primitives in drawing order, with no
 * pixels involved. The tests cover logical coordinates with the pen and brush in use, the mapping
 * stored per primitive, state saved and restored, stock objects, the recorded raster operation,
 * and the descriptions kept by fonts, pens and brushes along with face-name mapping.
 */
#include "zave/draw/dc.h"
#include "zave/draw/recorder.h"

#include <gtest/gtest.h>

#include <cstring>

using zave::draw::Primitive;
using zave::draw::PrimitiveKind;
using zave::draw::Recorder;

namespace {

// The signal views' mapping on a recorder screen 1920 pixels wide, client 960 x 500.
void PrepareScreen(CDC& dc)
{
    dc.SetMapMode(MM_ANISOTROPIC);
    // The default recorder reports HORZRES 1920, so the window width is 20000 * 960 / 1920 =
    // 10000.
    dc.SetWindowExt(MulDiv(20000, 960, dc.GetDeviceCaps(HORZRES)), -19000);
    dc.SetViewportExt(960, 500);
}

}  // namespace

// Drawing an item: its pen and brush are selected, the shapes drawn at the item's own
// coordinates, the previous objects selected again.
TEST(Recorder, KeepsShapesInLogicalUnitsWithThePenAndBrushTheyWereDrawnWith)
{
    Recorder recorder;
    CDC dc(recorder);
    PrepareScreen(dc);
    LOGPEN logPen{PS_SOLID, {30, 0}, RGB(255, 0, 0)};
    const CPen linePen(logPen);
    const CBrush fill(RGB(0, 0, 255));
    const CPen oldPen = dc.SelectObject(linePen);
    const CBrush oldBrush = dc.SelectObject(fill);
    dc.Rectangle(1000, -1000, 3000, -3000);
    dc.MoveTo(1000, -500);
    // Each LineTo records a separate Line from the current position, so these two calls give two
    // primitives.
    dc.LineTo(3000, -500);
    dc.LineTo(3000, -700);
    const POINT arrow[] = {{100, 0}, {150, -100}, {50, -100}, {100, 0}};
    // The repeated closing point is kept, so four points are recorded.
    dc.Polygon(arrow, 4);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    // After the old objects are reselected, this ellipse carries the stock defaults.
    dc.Ellipse(0, 0, 10, -10);

    const auto& drawn = recorder.Primitives();
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[0].kind, PrimitiveKind::Rectangle);
    EXPECT_EQ(drawn[0].rect, (RECT{1000, -1000, 3000, -3000}));
    EXPECT_EQ(drawn[0].pen.GetLogPen(), logPen);
    EXPECT_EQ(drawn[0].brush.GetColor(), RGB(0, 0, 255));
    EXPECT_EQ(drawn[1].points, (std::vector<POINT>{{1000, -500}, {3000, -500}}));
    EXPECT_EQ(drawn[2].points, (std::vector<POINT>{{3000, -500}, {3000, -700}}));
    EXPECT_EQ(drawn[3].kind, PrimitiveKind::Polygon);
    EXPECT_EQ(drawn[3].points.size(), 4u);
    // The defaults came back: the stock black pen and white brush.
    EXPECT_EQ(drawn[4].pen, CPen::Stock(BLACK_PEN));
    EXPECT_EQ(drawn[4].brush, CBrush::Stock(WHITE_BRUSH));
    EXPECT_EQ(dc.GetCurrentPosition(), (POINT{3000, -700}));
    // The recorder keeps the mapping each shape was drawn with.
    EXPECT_EQ(recorder.MappingOf(0).LPtoDP(POINT{3000, -3000}), (POINT{288, 79}));
}

TEST(Recorder, StockObjectsSavedStatesAndOnePointStrokes)
{
    Recorder recorder(Recorder::Printer(600));
    CDC dc(recorder);
    EXPECT_TRUE(dc.IsPrinting());
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 600);
    // At 600 dpi the A4 page is 4961 pixels wide, which is reported as 210 millimetres.
    EXPECT_EQ(dc.GetDeviceCaps(HORZSIZE), 210);

    dc.SelectStockObject(NULL_BRUSH);
    dc.SelectStockObject(WHITE_PEN);
    // Selecting stock object 99 is expected to fail.
    EXPECT_FALSE(dc.SelectStockObject(99));
    // Everything changed after this save reverts, while the white pen and hollow brush selected
    // before it survive.
    const int saved = dc.SaveDC();
    dc.SetMapMode(MM_HIMETRIC);
    dc.SelectObject(CPen(PS_DOT, 0, RGB(1, 2, 3)));
    dc.SetTextColor(RGB(9, 9, 9));
    dc.SetBkMode(TRANSPARENT);
    EXPECT_TRUE(dc.RestoreDC(saved));
    EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
    EXPECT_EQ(dc.GetCurrentPen(), CPen::Stock(WHITE_PEN));
    EXPECT_TRUE(dc.GetCurrentBrush().IsHollow());
    EXPECT_EQ(dc.GetTextColor(), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    // Once the only saved state has been restored, restoring again is expected to fail.
    EXPECT_FALSE(dc.RestoreDC(-1));

    // A pen stroke of one point draws nothing; of two it is a polyline.
    const POINT one[] = {{5, 5}};
    // A single point records nothing at all.
    dc.Polyline(one, 1);
    EXPECT_TRUE(recorder.Primitives().empty());
    const POINT two[] = {{5, 5}, {6, 6}};
    dc.Polyline(two, 2);
    ASSERT_EQ(recorder.OfKind(PrimitiveKind::Polyline).size(), 1u);
}

TEST(Recorder, FillsFocusRectanglesAndInvertedDrawing)
{
    Recorder recorder;
    CDC dc(recorder);
    const RECT r{10, 10, 50, 40};
    dc.FillSolidRect(&r, RGB(12, 34, 56));
    // The raster operation is stored on each primitive drawn while it is in force, and SetROP2
    // returns the previous one.
    dc.SetROP2(R2_NOTXORPEN);
    dc.DrawFocusRect(&r);
    dc.MoveTo(0, 0);
    dc.LineTo(100, 0);
    EXPECT_EQ(dc.SetROP2(R2_COPYPEN), R2_NOTXORPEN);

    const auto& drawn = recorder.Primitives();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].kind, PrimitiveKind::FillRect);
    EXPECT_EQ(drawn[0].brush.GetColor(), RGB(12, 34, 56));
    EXPECT_EQ(drawn[1].kind, PrimitiveKind::FocusRect);
    EXPECT_EQ(drawn[1].rect, r);
    EXPECT_EQ(drawn[2].rop2, R2_NOTXORPEN);
}

TEST(Recorder, GdiObjectsKeepTheirStoredDescriptions)
{
    LOGFONTA lf;
    lf.lfHeight = -423;
    lf.lfWeight = 400;
    std::strcpy(lf.lfFaceName, "Arial");
    CFont font;
    // A CFont counts as a device font until one of its Create functions is called.
    EXPECT_TRUE(font.IsDeviceFont());
    font.CreateFontIndirect(&lf);
    EXPECT_FALSE(font.IsDeviceFont());
    EXPECT_EQ(font.GetLogFont(), lf);

    CPen pen;
    pen.CreatePen(PS_SOLID, 30, RGB(1, 2, 3));
    // The pen width is stored in the x member of the LOGPEN's point, with y 0.
    EXPECT_EQ(pen.GetLogPen(), (LOGPEN{PS_SOLID, {30, 0}, RGB(1, 2, 3)}));
    // After DeleteObject, the pen compares equal to the stock black pen.
    pen.DeleteObject();
    EXPECT_EQ(pen, CPen::Stock(BLACK_PEN));
    CBrush brush;
    LOGBRUSH lb{BS_SOLID, RGB(4, 5, 6), 0};
    brush.CreateBrushIndirect(&lb);
    EXPECT_EQ(brush.GetLogBrush(), lb);
    // The face lookup ignores case, and a face with no mapping comes back unchanged.
    EXPECT_EQ(zave::draw::MapFaceName("ARIAL"), "Liberation Sans");
    EXPECT_EQ(zave::draw::MapFaceName("Courier New"), "Liberation Mono");
    EXPECT_EQ(zave::draw::MapFaceName("Some Face"), "Some Face");
}
