// Where cells lie, what a point hits, and how far the grid scrolls.

#include "fake_window.h"

#include <gtest/gtest.h>

using namespace zave::grid;
using namespace zave::grid::testing;

namespace {

// 20 rows and 10 columns, one fixed row 25 high and one fixed column 40 wide, the others 50 by
// 20, in a 400 by 300 client area: 360 by 275 pixels show 450 by 380 of non-fixed cells.
class GridGeometry : public ::testing::Test {
protected:
    GridGeometry() : grid(20, 10, 1, 1)
    {
        grid.SizeAll(50, 20);
        grid.SetColumnWidth(0, 40);
        grid.SetRowHeight(0, 25);
        grid.ResetScrollBars();
    }
    TestGrid grid;
};

}  // namespace

TEST_F(GridGeometry, ScrollBarsCoverTheNonFixedCells)
{
    EXPECT_EQ(grid.GetScrollMax(SB_HORZ), 449);
    EXPECT_EQ(grid.GetScrollMax(SB_VERT), 379);
    EXPECT_EQ(grid.GetScrollPage(SB_HORZ), 360);
    EXPECT_EQ(grid.GetScrollPage(SB_VERT), 275);
    EXPECT_EQ(grid.window.bars[SB_HORZ].max, 449);
    EXPECT_EQ(grid.window.bars[SB_VERT].page, 275);

    // A page-sized bar stops where the last page shows the end exactly.
    grid.SetScrollPos(SB_HORZ, 1000);
    EXPECT_EQ(grid.GetScrollPos(SB_HORZ), 90);
    grid.SetScrollPos(SB_VERT, -5);
    EXPECT_EQ(grid.GetScrollPos(SB_VERT), 0);
    grid.SetScrollPos(SB_VERT, 500);
    EXPECT_EQ(grid.GetScrollPos(SB_VERT), 105);

    // Fewer columns fit: the bar goes and the position with it.
    grid.SetColumnCount(5);
    EXPECT_EQ(grid.GetScrollMax(SB_HORZ), 0);
    EXPECT_EQ(grid.GetScrollPos(SB_HORZ), 0);
    EXPECT_EQ(grid.window.bars[SB_HORZ].max, 0);
}

TEST_F(GridGeometry, ScrollBarsStayWhenNoWholeCellFits)
{
    grid.window.client = RECT{0, 0, 80, 30};  // room for 40 by 5 pixels of cells
    grid.ResetScrollBars();
    EXPECT_EQ(grid.GetScrollMax(SB_HORZ), 449);
    grid.window.client = RECT{0, 0, 30, 300};  // narrower than the fixed column
    grid.ResetScrollBars();
    EXPECT_EQ(grid.GetScrollPage(SB_HORZ), 360);
}

TEST_F(GridGeometry, CellRectanglesAndOrigins)
{
    POINT origin;
    ASSERT_TRUE(grid.GetCellOrigin(3, 2, &origin));
    EXPECT_EQ(origin, (POINT{90, 65}));
    RECT rect;
    ASSERT_TRUE(grid.GetCellRect(3, 2, &rect));
    EXPECT_EQ(rect, (RECT{90, 65, 139, 84}));  // inclusive
    ASSERT_TRUE(grid.GetCellRect(0, 0, &rect));
    EXPECT_EQ(rect, (RECT{0, 0, 39, 24}));
    EXPECT_FALSE(grid.GetCellOrigin(20, 0, &origin));

    // Scrolled 60 pixels right: column 3 is the first shown; fixed cells stay where they are.
    grid.SetScrollPos(SB_HORZ, 60);
    EXPECT_EQ(grid.GetTopLeftNonFixedCell(), CCellID(1, 3));
    EXPECT_FALSE(grid.GetCellOrigin(1, 2, &origin));
    ASSERT_TRUE(grid.GetCellOrigin(1, 3, &origin));
    EXPECT_EQ(origin, (POINT{40, 25}));
    ASSERT_TRUE(grid.GetCellOrigin(0, 4, &origin));
    EXPECT_EQ(origin, (POINT{90, 0}));
    ASSERT_TRUE(grid.GetCellOrigin(5, 0, &origin));
    EXPECT_EQ(origin, (POINT{0, 105}));
}

TEST_F(GridGeometry, HitTest)
{
    struct Case {
        POINT point;
        CCellID cell;
    };
    const std::vector<Case> cases = {
        {{0, 0}, {0, 0}},     {{39, 24}, {0, 0}},    {{40, 25}, {1, 1}},      {{89, 44}, {1, 1}},
        {{90, 45}, {2, 2}},   {{399, 100}, {4, 8}},  {{-1, 30}, {1, -1}},     {{50, -1}, {-1, 1}},
        {{100, 10}, {0, 2}},  {{10, 100}, {4, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.GetCellFromPt(c.point), c.cell) << c.point.x << "," << c.point.y;

    // Scrolled to both ends: right of the last column is the last column, below the last row
    // is no row.
    grid.SetScrollPos(SB_HORZ, 90);
    grid.SetScrollPos(SB_VERT, 105);
    EXPECT_EQ(grid.GetTopLeftNonFixedCell(), CCellID(7, 3));
    EXPECT_EQ(grid.GetCellFromPt(POINT{395, 30}), CCellID(7, 9));
    EXPECT_EQ(grid.GetCellFromPt(POINT{100, 290}), CCellID(-1, 4));
    EXPECT_EQ(grid.GetCellFromPt(POINT{100, 284}), CCellID(19, 4));
}

TEST_F(GridGeometry, VisibleAndUnobstructedRanges)
{
    RECT visible;
    EXPECT_EQ(grid.GetVisibleNonFixedCellRange(&visible), CCellRange(1, 1, 14, 8));
    EXPECT_EQ(visible, (RECT{0, 0, 400, 300}));
    EXPECT_EQ(grid.GetUnobstructedNonFixedCellRange(), CCellRange(1, 1, 13, 7));

    grid.SetScrollPos(SB_HORZ, 90);
    grid.SetScrollPos(SB_VERT, 105);
    EXPECT_EQ(grid.GetVisibleNonFixedCellRange(&visible), CCellRange(7, 3, 19, 9));
    EXPECT_EQ(visible, (RECT{0, 0, 390, 285}));
    EXPECT_EQ(grid.GetUnobstructedNonFixedCellRange(), CCellRange(7, 3, 19, 9));
}

TEST_F(GridGeometry, CellVisibility)
{
    EXPECT_TRUE(grid.IsCellVisible(0, 0));
    EXPECT_TRUE(grid.IsCellVisible(14, 1));   // starts above the bottom, cut by it
    EXPECT_FALSE(grid.IsCellVisible(15, 1));
    EXPECT_TRUE(grid.IsCellVisible(1, 8));
    EXPECT_FALSE(grid.IsCellVisible(1, 9));
    EXPECT_FALSE(grid.IsCellVisible(-1, -1));
    grid.SetScrollPos(SB_HORZ, 60);
    EXPECT_FALSE(grid.IsCellVisible(1, 1));
    EXPECT_TRUE(grid.IsCellVisible(1, 0));
    EXPECT_TRUE(grid.IsCellVisible(0, 3));
}

TEST_F(GridGeometry, ScrollingByLinesAndPages)
{
    // A line is the width of the first column shown; the pixels move and the strip left
    // behind is repainted.
    grid.OnHScroll(SB_LINERIGHT, 0);
    EXPECT_EQ(grid.window.focusTaken, 1);
    EXPECT_EQ(grid.GetScrollPos(SB_HORZ), 50);
    ASSERT_EQ(grid.window.scrolled.size(), 1u);
    EXPECT_EQ(grid.window.scrolled[0].dx, -50);
    EXPECT_EQ(grid.window.scrolled[0].area, (RECT{90, 0, 400, 300}));
    EXPECT_EQ(grid.window.invalidated.back(), (RECT{350, 0, 400, 300}));

    grid.OnHScroll(SB_LINERIGHT, 0);  // 100 is past the end: held at 90
    EXPECT_EQ(grid.GetScrollPos(SB_HORZ), 90);
    grid.window.ClearRecords();
    grid.OnHScroll(SB_LINERIGHT, 0);  // nothing moves, nothing is scrolled
    EXPECT_EQ(grid.GetScrollPos(SB_HORZ), 90);
    EXPECT_TRUE(grid.window.scrolled.empty());

    grid.OnHScroll(SB_LINELEFT, 0);  // back by the column before the first shown
    EXPECT_EQ(grid.GetScrollPos(SB_HORZ), 40);
    ASSERT_EQ(grid.window.scrolled.size(), 1u);
    EXPECT_EQ(grid.window.scrolled[0].dx, 50);
    EXPECT_EQ(grid.window.scrolled[0].area, (RECT{40, 0, 400, 300}));
    EXPECT_EQ(grid.window.invalidated.back(), (RECT{40, 0, 90, 300}));

    grid.OnHScroll(SB_PAGERIGHT, 0);
    EXPECT_EQ(grid.GetScrollPos(SB_HORZ), 90);
    EXPECT_EQ(grid.window.invalidated.back(), (RECT{40, 0, 400, 300}));
    grid.OnHScroll(SB_PAGELEFT, 0);
    EXPECT_EQ(grid.GetScrollPos(SB_HORZ), 0);
    grid.OnHScroll(SB_THUMBTRACK, 33);
    EXPECT_EQ(grid.GetScrollPos(SB_HORZ), 33);
    grid.OnHScroll(SB_THUMBPOSITION, 500);
    EXPECT_EQ(grid.GetScrollPos(SB_HORZ), 90);
    grid.OnHScroll(SB_LEFT, 0);
    EXPECT_EQ(grid.GetScrollPos(SB_HORZ), 0);
    grid.window.ClearRecords();
    grid.OnHScroll(SB_RIGHT, 0);
    EXPECT_EQ(grid.GetScrollPos(SB_HORZ), 90);
    EXPECT_EQ(grid.window.invalidatedAll, 1);

    // Rows the same way.
    grid.OnVScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(grid.GetScrollPos(SB_VERT), 20);
    EXPECT_EQ(grid.window.scrolled.back().dy, -20);
    EXPECT_EQ(grid.window.scrolled.back().area, (RECT{0, 45, 400, 300}));
    grid.OnVScroll(SB_PAGEDOWN, 0);
    EXPECT_EQ(grid.GetScrollPos(SB_VERT), 105);
    grid.OnVScroll(SB_LINEUP, 0);
    EXPECT_EQ(grid.GetScrollPos(SB_VERT), 85);
    EXPECT_EQ(grid.GetTopLeftNonFixedCell().row, 6);
    grid.OnVScroll(SB_TOP, 0);
    EXPECT_EQ(grid.GetScrollPos(SB_VERT), 0);
}

TEST(GridScrolling, AGridThatFitsDoesNotScroll)
{
    TestGrid grid(3, 3, 1, 1);
    grid.SizeAll(50, 20);
    EXPECT_EQ(grid.GetScrollMax(SB_HORZ), 0);
    EXPECT_EQ(grid.GetScrollMax(SB_VERT), 0);
    grid.OnHScroll(SB_LINERIGHT, 0);
    grid.OnVScroll(SB_PAGEDOWN, 0);
    grid.OnVScroll(SB_THUMBTRACK, 40);
    EXPECT_EQ(grid.GetScrollPos(SB_HORZ), 0);
    EXPECT_EQ(grid.GetScrollPos(SB_VERT), 0);
}

TEST(GridScrolling, ResizingTakesTheFocusAndResetsTheBars)
{
    TestGrid grid(10, 10, 1, 1);
    grid.SizeAll(50, 20);
    grid.window.client = RECT{0, 0, 1000, 1000};
    grid.OnSize();
    EXPECT_EQ(grid.window.focusTaken, 1);
    EXPECT_EQ(grid.GetScrollMax(SB_HORZ), 0);
    grid.window.client = RECT{0, 0, 200, 1000};
    grid.OnSize(false);
    EXPECT_EQ(grid.window.focusTaken, 1);
    EXPECT_EQ(grid.GetScrollMax(SB_HORZ), 449);
}
