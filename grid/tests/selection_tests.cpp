// The focus cell, selection, sorting, and what the mouse and keys do.

#include "fake_window.h"

#include "zave/draw/recorder.h"

#include <gtest/gtest.h>

using namespace zave::grid;
using namespace zave::grid::testing;

namespace {

// 6 rows by 4 columns of 50 by 20 pixels, one fixed row and one fixed column.
class GridMouse : public ::testing::Test {
protected:
    // No fixed sizes are set, so column c covers x 50c to 50c + 49 and row r covers y 20r to 20r +
    // 19.
    GridMouse() : grid(6, 4, 1, 1)
    {
        grid.SizeAll(50, 20);
        grid.FillTexts();
    }

    // The centre of a cell; At(2, 2) is (125, 50).
    static POINT At(int row, int col) { return POINT{col * 50 + 25, row * 20 + 10}; }

    // Reads each cell's GVIS_SELECTED flag rather than the selected-cell map, row by row, so the
    // order matches Block().
    std::vector<CCellID> Selected() const
    {
        std::vector<CCellID> cells;
        for (int row = 0; row < grid.GetRowCount(); ++row)
            for (int col = 0; col < grid.GetColumnCount(); ++col)
                if (grid.GetItemState(row, col) & GVIS_SELECTED)
                    cells.emplace_back(row, col);
        return cells;
    }

    // Every cell from (r0, c0) to (r1, c1), row by row.
    static std::vector<CCellID> Block(int r0, int c0, int r1, int c1)
    {
        std::vector<CCellID> cells;
        for (int row = r0; row <= r1; ++row)
            for (int col = c0; col <= c1; ++col)
                cells.emplace_back(row, col);
        return cells;
    }

    // Only the non-fixed rows, so a sorted column can be compared directly.
    std::vector<std::string> Column(int col)
    {
        std::vector<std::string> texts;
        for (int row = grid.GetFixedRowCount(); row < grid.GetRowCount(); ++row)
            texts.push_back(grid.GetItemText(row, col));
        return texts;
    }

    TestGrid grid;
};

}  // namespace

TEST_F(GridMouse, PressOnACellFocusesSelectsAndReportsTheClick)
{
    grid.OnLButtonDown(MK_LBUTTON, At(2, 2));
    EXPECT_EQ(grid.GetFocusCell(), CCellID(2, 2));
    EXPECT_EQ(grid.GetItemState(2, 2), GVIS_FOCUSED | GVIS_SELECTED);
    EXPECT_EQ(Selected(), Block(2, 2, 2, 2));
    EXPECT_EQ(grid.GetMouseMode(), MouseMode::SelectCells);
    EXPECT_TRUE(grid.window.capture);
    // The press sets the selection timer with 25.
    EXPECT_EQ(grid.window.timers.at(kSelectionTimerId), 25u);
    ASSERT_EQ(grid.window.editors.size(), 1u);  // moving the focus opens the editor
    EXPECT_EQ(grid.window.editors[0].firstChar, VK_LBUTTON);
    // Nothing is posted on the press; the click is reported on release.
    EXPECT_TRUE(grid.window.posted.empty());

    grid.OnLButtonUp(0, At(2, 2));
    EXPECT_FALSE(grid.window.capture);
    EXPECT_TRUE(grid.window.timers.empty());
    EXPECT_EQ(grid.GetMouseMode(), MouseMode::Nothing);
    ASSERT_EQ(grid.window.posted.size(), 1u);
    EXPECT_EQ(grid.window.posted[0].message, WM_COMMAND);
    EXPECT_EQ(grid.window.posted[0].wParam, WPARAM(1039));  // the id, notification code 0
    EXPECT_EQ(grid.window.posted[0].lParam, LPARAM(0x1234));
    EXPECT_EQ(grid.GetClickedRow(), 2);
}

TEST_F(GridMouse, PressOnTheFocusCellEditsOnRelease)
{
    // Click records row 3 as the clicked row before the focus moves elsewhere.
    grid.Click(At(3, 1));
    EXPECT_EQ(grid.GetClickedRow(), 3);
    grid.SetFocusCell(4, 2);
    grid.window.ClearRecords();

    // A press on the current focus cell opens no editor yet; the edit waits for the release.
    grid.OnLButtonDown(MK_LBUTTON, At(4, 2));
    EXPECT_EQ(grid.GetMouseMode(), MouseMode::PrepareEdit);
    EXPECT_TRUE(grid.window.editors.empty());
    grid.OnLButtonUp(0, At(4, 2));
    ASSERT_EQ(grid.window.editors.size(), 1u);
    EXPECT_EQ(grid.window.editors[0].row, 4);
    EXPECT_EQ(grid.window.posted.size(), 1u);
    EXPECT_EQ(grid.GetClickedRow(), 3);  // a press on the focus cell leaves it
}

TEST_F(GridMouse, HeaderPressesSelectWholeColumnsAndRows)
{
    struct Case {
        POINT point;
        CCellID focus;
        std::vector<CCellID> selected;
    };
    // A column header focuses that column's first non-fixed row and selects rows 1 to 5. A row
    // header focuses column 1 of that row and selects columns 1 to 3. The corner selects every
    // non-fixed cell.
    const std::vector<Case> cases = {
        {At(0, 2), {1, 2}, Block(1, 2, 5, 2)},
        {At(3, 0), {3, 1}, Block(3, 1, 3, 3)},
        {At(0, 0), {1, 1}, Block(1, 1, 5, 3)},
    };
    for (const Case& c : cases) {
        // With no modifier, each header click replaces the previous selection.
        grid.Click(c.point);
        EXPECT_EQ(grid.GetFocusCell(), c.focus);
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(grid.GetSelectedCount(), int(c.selected.size()));
    }
}

TEST_F(GridMouse, PressesOutsideTheCells)
{
    // Rows end at y 119, so (75, 125) hits no row: no focus, no message and clicked row -1.
    grid.Click(POINT{75, 125});  // below the last row
    EXPECT_EQ(grid.GetFocusCell(), CCellID(-1, -1));
    EXPECT_TRUE(grid.window.posted.empty());
    EXPECT_EQ(grid.GetClickedRow(), -1);

    // Columns end at x 199, yet x 350 still maps to the last column, giving (2, 3).
    grid.Click(POINT{350, 50});  // right of the last column
    EXPECT_EQ(grid.GetFocusCell(), CCellID(2, 3));
    EXPECT_EQ(grid.window.posted.size(), 1u);
}

TEST_F(GridMouse, CtrlKeepsAndShiftExtends)
{
    grid.Click(At(1, 1));
    // Ctrl adds (3, 3) and keeps (1, 1).
    grid.Click(At(3, 3), MK_CONTROL);
    EXPECT_EQ(Selected(), (std::vector<CCellID>{{1, 1}, {3, 3}}));

    // Shift selects the block between the focus and the point pressed, dropping (1, 1), and moves
    // the focus.
    grid.Click(At(2, 2), MK_SHIFT);  // from the focus cell (3, 3)
    EXPECT_EQ(Selected(), Block(2, 2, 3, 3));
    EXPECT_EQ(grid.GetFocusCell(), CCellID(2, 2));

    // A plain click replaces the whole selection.
    grid.Click(At(5, 1));
    EXPECT_EQ(Selected(), Block(5, 1, 5, 1));
}

TEST_F(GridMouse, DraggingExtendsTheSelectionAndMovesTheFocus)
{
    grid.OnLButtonDown(MK_LBUTTON, At(1, 1));
    // Drops the editor opened by the press, so only editors from the drag are counted.
    grid.window.editors.clear();
    grid.OnMouseMove(MK_LBUTTON, At(2, 2));
    grid.OnMouseMove(MK_LBUTTON, At(3, 2));
    EXPECT_EQ(Selected(), Block(1, 1, 3, 2));
    EXPECT_EQ(grid.GetFocusCell(), CCellID(3, 2));
    EXPECT_EQ(grid.window.editors.size(), 2u);  // one editor for each cell passed
    grid.OnMouseMove(MK_LBUTTON, At(0, 2));  // over a header: neither selects nor moves the focus
    EXPECT_EQ(Selected(), Block(1, 1, 3, 2));
    EXPECT_EQ(grid.GetFocusCell(), CCellID(3, 2));
    // Releasing over a header still posts exactly one click.
    grid.OnLButtonUp(0, At(0, 2));
    EXPECT_EQ(grid.window.posted.size(), 1u);
}

TEST_F(GridMouse, SelectionTimerReachesTheEdgeCells)
{
    grid.window.client = RECT{0, 0, 400, 100};
    grid.OnLButtonDown(MK_LBUTTON, At(1, 1));
    grid.window.cursorPos = POINT{75, 250};  // held below the client area
    // The timer reads window.cursorPos as the held mouse position.
    grid.OnTimer(kSelectionTimerId);
    EXPECT_EQ(Selected(), Block(1, 1, 5, 1));  // the row at the client's bottom edge
    EXPECT_EQ(grid.GetScrollPos(SB_VERT), 0);  // nothing scrolls

    // (125, 5) lies in the header row over column 2. The selection stops at row 1 and reaches
    // column 2.
    grid.window.cursorPos = POINT{125, 5};  // above the first non-fixed row
    grid.OnTimer(kSelectionTimerId);
    EXPECT_EQ(Selected(), Block(1, 1, 1, 2));

    // Losing the capture stops the selection timer.
    grid.OnCaptureChanged();
    EXPECT_TRUE(grid.window.timers.empty());
}

TEST_F(GridMouse, ListModeSelectsRowsAndSortsFromTheHeader)
{
    // In list mode, a click selects whole rows and a press on a column header sorts by that
    // column.
    grid.SetListMode(TRUE);
    const std::vector<std::string> names = {"b", "a", "C", "a", "B"};
    for (int row = 1; row <= 5; ++row)
        grid.SetItemText(row, 1, names[size_t(row - 1)]);

    grid.Click(At(2, 2));
    // Row 2 across the non-fixed columns 1 to 3; the fixed column is left out.
    EXPECT_EQ(Selected(), Block(2, 1, 2, 3));

    grid.window.ClearRecords();
    grid.Click(At(0, 1));
    // The ascending order puts upper case before lower case: "B" and "C" come before "a".
    EXPECT_EQ(Column(1), (std::vector<std::string>{"B", "C", "a", "a", "b"}));
    EXPECT_EQ(grid.GetSortColumn(), 1);
    EXPECT_TRUE(grid.GetSortAscending());
    // Sorting drops both the focus and the selection.
    EXPECT_EQ(grid.GetFocusCell(), CCellID(-1, -1));
    EXPECT_EQ(grid.GetSelectedCount(), 0);
    EXPECT_GE(grid.window.editsEnded, 1);  // an open editor ends before rows move
    EXPECT_EQ(grid.window.cursors.front(), GridCursor::Wait);

    grid.Click(At(0, 1));
    // A second press on the same header sorts descending.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"b", "a", "a", "C", "B"}));
    EXPECT_FALSE(grid.GetSortAscending());

    // Moving to another column starts ascending again.
    grid.Click(At(0, 2));
    EXPECT_EQ(grid.GetSortColumn(), 2);
    EXPECT_TRUE(grid.GetSortAscending());
}

TEST(GridSorting, RowsMoveWithTheirCellsAndHeights)
{
    TestGrid grid(6, 2, 1, 0);
    const std::vector<std::string> keys = {"pear", "apple", "fig", "apple", "kiwi"};
    for (int row = 1; row <= 5; ++row) {
        grid.SetItemText(row, 0, keys[size_t(row - 1)]);
        grid.SetItemText(row, 1, std::to_string(row));
        // Each row's height is tied to the number in column 1, so checking 10 plus that number
        // after the sort proves the heights moved with their rows.
        grid.SetRowHeight(row, 10 + row);
    }
    ASSERT_TRUE(grid.SortTextItems(0, TRUE));
    std::vector<std::string> order;
    for (int row = 1; row <= 5; ++row) {
        order.push_back(grid.GetItemText(row, 0) + "/" + grid.GetItemText(row, 1));
        EXPECT_EQ(grid.GetRowHeight(row), 10 + std::stoi(grid.GetItemText(row, 1)));
    }
    // The two "apple" rows come out as row 4 then row 2.
    EXPECT_EQ(order, (std::vector<std::string>{"apple/4", "apple/2", "fig/3", "kiwi/5", "pear/1"}));
    EXPECT_EQ(grid.GetItemText(0, 0), "");  // the header row stays

    // Rows whose texts are all equal keep their places.
    TestGrid same(5, 2, 1, 0);
    for (int row = 1; row <= 4; ++row) {
        same.SetItemText(row, 0, "x");
        same.SetItemText(row, 1, std::to_string(row));
    }
    // A descending sort of identical keys leaves rows 1 to 4 in place.
    same.SortTextItems(0, FALSE);
    for (int row = 1; row <= 4; ++row)
        EXPECT_EQ(same.GetItemText(row, 1), std::to_string(row));

    // Column 2 does not exist in a two-column grid.
    EXPECT_FALSE(grid.SortTextItems(2, TRUE));
}

TEST(GridSorting, SelectedCellsAreFoundWhereTheirRowsWent)
{
    TestGrid grid(4, 2, 1, 0);
    grid.SizeAll(50, 20);
    grid.SetItemText(1, 0, "c");
    grid.SetItemText(2, 0, "b");
    grid.SetItemText(3, 0, "a");
    // Counts selection flags on the cells, so the result can be compared with the map's count
    // after rows move.
    auto marked = [&] {
        int count = 0;
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 2; ++col)
                count += (grid.GetItemState(row, col) & GVIS_SELECTED) ? 1 : 0;
        return count;
    };
    // There is no fixed column here, so (10, 30) is cell (1, 0).
    grid.Click(POINT{10, 30});  // selects "c" in row 1
    // With Ctrl held the selection stays through a press on the header that sorts.
    grid.SetListMode(TRUE);
    // The Ctrl press on header (0, 0) sorts ascending, and "c" moves from row 1 to row 3.
    grid.Click(POINT{10, 5}, MK_CONTROL);
    EXPECT_EQ(grid.GetItemText(3, 0), "c");
    EXPECT_EQ(marked(), grid.GetSelectedCount());
    // Clearing the selection clears the cell that moved, not the place it left.
    grid.ResetSelectedRange();
    EXPECT_EQ(marked(), grid.GetSelectedCount());
    // The flag is cleared on the moved cell, now in row 3.
    EXPECT_EQ(grid.GetItemState(3, 0) & GVIS_SELECTED, 0u);
}

TEST_F(GridMouse, SizingColumnsAndRows)
{
    struct Case {
        const char* name;
        POINT hover;
        POINT release;
        bool column;
        int index;
        int size;
    };
    // Column 1 spans x 50 to 99, row 1 y 20 to 39.
    const std::vector<Case> cases = {
        {"right edge of column 1", {99, 10}, {130, 10}, true, 1, 80},
        {"left edge of column 2 sizes column 1", {102, 10}, {120, 10}, true, 1, 70},
        {"released where pressed", {99, 10}, {99, 10}, true, 1, 50},
        {"dragged past the left edge stops at 0", {99, 10}, {10, 10}, true, 1, 0},
        {"bottom edge of row 1", {20, 39}, {20, 60}, false, 1, 40},
        {"top edge of row 2 sizes row 1", {20, 41}, {20, 33}, false, 1, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestGrid grid(6, 4, 1, 1);
        grid.SizeAll(50, 20);
        // A hover with no button held sets the over-divider mode and the sizing cursor.
        grid.OnMouseMove(0, c.hover);
        EXPECT_EQ(grid.GetMouseMode(), c.column ? MouseMode::OverColDivide : MouseMode::OverRowDivide);
        EXPECT_EQ(grid.window.cursor, c.column ? GridCursor::SizeWE : GridCursor::SizeNS);
        grid.OnLButtonDown(MK_LBUTTON, c.hover);
        EXPECT_EQ(grid.GetMouseMode(), c.column ? MouseMode::SizingCol : MouseMode::SizingRow);
        ASSERT_EQ(grid.window.inverted.size(), 1u);
        // A band 2 pixels wide at the press x down the full 300-pixel height, or 2 pixels high at
        // the press y across the full 400-pixel width.
        const RECT band = c.column ? RECT{c.hover.x, 0, c.hover.x + 2, 300} : RECT{0, c.hover.y, 400, c.hover.y + 2};
        EXPECT_EQ(grid.window.inverted[0], band);
        grid.OnMouseMove(MK_LBUTTON, c.release);
        grid.OnLButtonUp(0, c.release);
        // Every band shown was inverted again.
        EXPECT_EQ(grid.window.inverted.size() % 2, 0u);
        // The new size is the release position minus the start of the column or row, floored at 0.
        // For example, 130 - 50 = 80 and 33 - 20 = 13. A release at the press point keeps 50.
        EXPECT_EQ(c.column ? grid.GetColumnWidth(c.index) : grid.GetRowHeight(c.index), c.size);
        // Each sizing drag still reports one click.
        EXPECT_EQ(grid.window.posted.size(), 1u);
    }
}

TEST_F(GridMouse, HoverAwayFromDividersIsIdle)
{
    // (75, 10) is the middle of column 1's header, away from any divider.
    grid.OnMouseMove(0, POINT{75, 10});
    EXPECT_EQ(grid.GetMouseMode(), MouseMode::Nothing);
    grid.OnMouseMove(0, POINT{2, 10});  // the first column's left edge is no divider
    EXPECT_EQ(grid.GetMouseMode(), MouseMode::Nothing);
    // y 50 lies in row 2, not in the header row.
    grid.OnMouseMove(0, POINT{99, 50});  // not in a header
    EXPECT_EQ(grid.GetMouseMode(), MouseMode::Nothing);
    grid.OnMouseMove(0, POINT{99, 10});
    EXPECT_EQ(grid.GetCursorForMode(), GridCursor::SizeWE);
    // x 500 is past the 400-wide client area, so the earlier mode stays.
    grid.OnMouseMove(0, POINT{500, 10});  // outside the client area: nothing changes
    EXPECT_EQ(grid.GetMouseMode(), MouseMode::OverColDivide);
}

TEST_F(GridMouse, DoubleClickOnADividerFitsTheColumn)
{
    grid.SetItemText(3, 1, "a rather long text for this column");
    zave::draw::Recorder device;
    CDC dc(device);
    // The expected width is the cell's extent measured on a separate recorder.
    const SIZE extent = grid.GetCellExtent(3, 1, &dc);

    grid.OnMouseMove(0, POINT{99, 10});
    // Click, then double click, then release, following the order of events a double click sends.
    grid.Click(POINT{99, 10});
    grid.OnLButtonDblClk(MK_LBUTTON, POINT{99, 10});
    grid.OnLButtonUp(0, POINT{99, 10});
    // The double click on the divider sets column 1 to exactly that extent.
    EXPECT_EQ(grid.GetColumnWidth(1), extent.cx);
    // A double click's second release follows no new press and reports a click again.
    EXPECT_EQ(grid.window.posted.size(), 2u);
}

TEST_F(GridMouse, DoubleClickOnACellEditsIt)
{
    grid.Click(At(2, 2));
    grid.window.editors.clear();
    // A double click on a cell opens one editor on that cell's row.
    grid.OnLButtonDblClk(MK_LBUTTON, At(2, 2));
    ASSERT_EQ(grid.window.editors.size(), 1u);
    EXPECT_EQ(grid.window.editors[0].row, 2);
}

TEST_F(GridMouse, KeysDoNothingButCharactersStartAnEdit)
{
    grid.Click(At(2, 2));
    grid.window.ClearRecords();
    for (UINT key : {VK_DOWN, VK_RIGHT, VK_NEXT, VK_HOME})
        grid.OnKeyDown(key);
    // Arrow, page and home keys leave the focus and the scroll position unchanged and open no
    // editor.
    EXPECT_EQ(grid.GetFocusCell(), CCellID(2, 2));
    EXPECT_EQ(grid.GetScrollPos(SB_VERT), 0);
    EXPECT_TRUE(grid.window.editors.empty());

    grid.OnChar('7');
    ASSERT_EQ(grid.window.editors.size(), 1u);
    // The typed character opens an editor that carries the character and the cell's current text.
    EXPECT_EQ(grid.window.editors[0].firstChar, UINT('7'));
    EXPECT_EQ(grid.window.editors[0].text, "r2c2");

    // Not while a button is held, nor with the focus cell out of view.
    grid.OnLButtonDown(MK_LBUTTON, At(2, 2));
    // Typed while the button is held.
    grid.OnChar('8');
    grid.OnLButtonUp(0, At(2, 2));
    grid.window.editors.clear();
    // A client 40 high ends where row 2 begins, so the focus cell is out of view and '9' opens no
    // editor.
    grid.window.client = RECT{0, 0, 400, 40};
    grid.OnChar('9');
    EXPECT_TRUE(grid.window.editors.empty());
}
