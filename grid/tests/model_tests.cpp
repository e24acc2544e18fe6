// The grid's data: the item record and its mask, structure changes, sizes, font and colours.

#include "fake_window.h"

#include "zave/draw/recorder.h"
#include "zave/grid/image_list.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zave::grid;
using namespace zave::grid::testing;

namespace {

// A record whose every field differs from a new cell's.
GridItem FullRecord(int row, int col, UINT mask)
{
    // Each field gets a value that a new cell does not hold. For example, editable is 0 because a
    // new cell starts at 1, and image is 1 because a new cell starts at -1. Any field that SetItem
    // writes therefore shows up as changed.
    GridItem item;
    item.row = row;
    item.col = col;
    item.mask = mask;
    item.state = GVIS_SELECTED;
    item.format = DT_RIGHT | DT_SINGLELINE;
    item.text = "12.5";
    item.image = 1;
    item.data = 0x0000FF;
    item.editable = 0;
    item.options = {"0.5", "1.0", "1.5"};
    item.listCell = 1;
    item.checkCell = 1;
    item.notifyOnChange = 1;
    item.colourCell = 1;
    return item;
}

// Pairs a mask bit with a check that tells whether that bit's field on a cell differs from a
// default cell. The test runs every check against every bit, so a bit that also writes a second
// field is caught.
struct FieldCase {
    UINT mask;
    const char* name;
    std::function<bool(const CGridCell&)> changed;
};

}  // namespace

// Each mask bit writes exactly its own field and reads exactly its own field back.
TEST(GridModel, EachMaskBitCarriesOneField)
{
    // The default cell that every changed() check compares against. The lambdas capture it by
    // reference, so it has to outlive cases.
    const CGridCell fresh;
    const std::vector<FieldCase> cases = {
        {GVIF_TEXT, "text", [&](const CGridCell& c) { return c.text != fresh.text; }},
        {GVIF_IMAGE, "image", [&](const CGridCell& c) { return c.image != fresh.image; }},
        {GVIF_PARAM, "data", [&](const CGridCell& c) { return c.data != fresh.data; }},
        {GVIF_STATE, "state", [&](const CGridCell& c) { return c.state != fresh.state; }},
        {GVIF_FORMAT, "format", [&](const CGridCell& c) { return c.format != fresh.format; }},
        {GVIF_EDITABLE, "editable", [&](const CGridCell& c) { return c.editable != fresh.editable; }},
        {GVIF_OPTIONS, "options", [&](const CGridCell& c) { return c.options != fresh.options; }},
        {GVIF_LISTCELL, "listCell", [&](const CGridCell& c) { return c.listCell != fresh.listCell; }},
        {GVIF_CHECKCELL, "checkCell", [&](const CGridCell& c) { return c.checkCell != fresh.checkCell; }},
        {GVIF_NOTIFY, "notifyOnChange", [&](const CGridCell& c) { return c.notifyOnChange != fresh.notifyOnChange; }},
        {GVIF_COLOURCELL, "colourCell", [&](const CGridCell& c) { return c.colourCell != fresh.colourCell; }},
    };
    for (const FieldCase& field : cases) {
        SCOPED_TRACE(field.name);
        // A new 2 by 2 grid for each bit, so fields written under one bit cannot carry over into
        // the next bit's checks.
        TestGrid grid(2, 2);
        const GridItem item = FullRecord(1, 1, field.mask);
        ASSERT_TRUE(grid.SetItem(&item));
        const CGridCell& cell = *grid.GetCell(1, 1);
        // With GVIF_IMAGE, only the "image" check may report a change. Any other check that does
        // means the bit wrote more than its own field.
        for (const FieldCase& other : cases)
            EXPECT_EQ(other.changed(cell), other.mask == field.mask) << other.name;

        // Reading with the same bit fills only that field of a record of new-cell values.
        const GridItem everything = FullRecord(1, 1, GVIF_ALL);
        // Every field is written first under GVIF_ALL, so each one differs from a default. A read
        // under a single bit must then return only that field away from its default.
        grid.SetItem(&everything);
        GridItem read;
        ASSERT_TRUE(grid.GetCellItem(&read, 1, 1, field.mask));
        // Copies the record read back into a default cell so the same checks can judge it. This
        // relies on a default GridItem holding the same values as a new cell.
        CGridCell asCell;
        asCell.state = read.state;
        asCell.format = read.format;
        asCell.text = read.text;
        asCell.image = read.image;
        asCell.data = read.data;
        asCell.editable = read.editable;
        asCell.options = read.options;
        asCell.listCell = read.listCell;
        asCell.checkCell = read.checkCell;
        asCell.notifyOnChange = read.notifyOnChange;
        asCell.colourCell = read.colourCell;
        for (const FieldCase& other : cases)
            EXPECT_EQ(other.changed(asCell), other.mask == field.mask) << "read " << other.name;
    }
}

TEST(GridModel, NewCellsAndMissingCells)
{
    // Three rows and two columns, so valid rows are 0 to 2 and valid columns 0 to 1. Each lookup
    // below is one step past or below that range.
    TestGrid grid(3, 2);
    const CGridCell* cell = grid.GetCell(2, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->editable, 1);
    EXPECT_EQ(cell->image, -1);
    EXPECT_EQ(cell->data, 0);
    EXPECT_EQ(cell->state, 0u);

    // Out-of-range reads return fixed values instead of failing: a null cell, image -1, state 0,
    // empty text and size -1. Out-of-range writes return false.
    EXPECT_EQ(grid.GetCell(3, 0), nullptr);
    EXPECT_EQ(grid.GetItemImage(3, 0), -1);
    EXPECT_EQ(grid.GetItemState(0, 2), 0u);
    EXPECT_EQ(grid.GetItemText(-1, 0), "");
    EXPECT_EQ(grid.GetRowHeight(-1), -1);
    EXPECT_EQ(grid.GetColumnWidth(2), -1);
    EXPECT_FALSE(grid.SetItemText(3, 0, "x"));
    EXPECT_FALSE(grid.SetItemData(0, -1, 1));
    EXPECT_FALSE(grid.SetItemImage(5, 5, 0));
    EXPECT_FALSE(grid.SetItemState(3, 0, GVIS_SELECTED));
    EXPECT_FALSE(grid.SetItemFormat(0, 2, 0));
    GridItem item;
    item.row = 3;
    item.mask = GVIF_TEXT;
    EXPECT_FALSE(grid.SetItem(&item));
    EXPECT_FALSE(grid.GetItem(&item));
    // A null record is refused, as are the negative sizes below, even though index 0 is valid.
    EXPECT_FALSE(grid.SetItem(nullptr));
    EXPECT_FALSE(grid.SetRowHeight(0, -1));
    EXPECT_FALSE(grid.SetColumnWidth(0, -1));
    EXPECT_EQ(grid.GetSelectedCount(), 0);
}

// Only SetItemState keeps the selected-cell map; a state written through the record does not.
TEST(GridModel, SelectedStateThroughTheRecordIsNotASelection)
{
    TestGrid grid(3, 3);
    GridItem item;
    item.row = 1;
    item.col = 1;
    item.mask = GVIF_STATE;
    item.state = GVIS_SELECTED;
    grid.SetItem(&item);
    EXPECT_EQ(grid.GetItemState(1, 1), GVIS_SELECTED);
    // The record path changed the state flag but not the map, so the selected count stays at 0.
    EXPECT_EQ(grid.GetSelectedCount(), 0);

    grid.SetItemState(2, 2, GVIS_SELECTED);
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    // Adding GVIS_FOCUSED to a cell that is already selected keeps a single entry in the map.
    grid.SetItemState(2, 2, GVIS_SELECTED | GVIS_FOCUSED);
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    // Clearing the state removes the cell from the map.
    grid.SetItemState(2, 2, 0);
    EXPECT_EQ(grid.GetSelectedCount(), 0);
}

TEST(GridModel, RowAndColumnCounts)
{
    // Five rows, four columns, two fixed rows and one fixed column.
    TestGrid grid(5, 4, 2, 1);
    EXPECT_EQ(grid.GetRowCount(), 5);
    EXPECT_EQ(grid.GetFixedColumnCount(), 1);

    // Setting the count it has changes nothing.
    grid.SetItemText(4, 3, "kept");
    grid.window.ClearRecords();
    // Reports success, but the text survives and invalidatedAll stays at 0, so nothing is rebuilt
    // or repainted.
    EXPECT_TRUE(grid.SetRowCount(5));
    EXPECT_EQ(grid.GetItemText(4, 3), "kept");
    EXPECT_EQ(grid.window.invalidatedAll, 0);

    // Removing rows passes each of their cells through EmptyCell; selected ones leave the map.
    grid.SetItemState(4, 3, GVIS_SELECTED);
    grid.emptied.clear();
    // Going from 5 rows to 3 drops rows 3 and 4, which is 2 rows of 4 columns, or 8 cells,
    // starting at (3, 0). The selected (4, 3) is among them.
    EXPECT_TRUE(grid.SetRowCount(3));
    EXPECT_EQ(grid.emptied.size(), 8u);
    EXPECT_EQ(grid.emptied.front(), std::make_pair(3, 0));
    EXPECT_EQ(grid.GetSelectedCount(), 0);
    EXPECT_GE(grid.window.invalidatedAll, 1);

    // Below the fixed count, the fixed count follows.
    EXPECT_TRUE(grid.SetRowCount(1));
    // The fixed row count was 2, so shrinking to 1 row pulls it down to 1.
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
    // Zero columns takes the fixed column count from 1 to 0.
    EXPECT_TRUE(grid.SetColumnCount(0));
    EXPECT_EQ(grid.GetFixedColumnCount(), 0);

    // A fixed count above the count adds rows and columns first.
    EXPECT_TRUE(grid.SetFixedRowCount(3));
    // Asking for 3 fixed rows when there is only 1 row grows the row count to 3.
    EXPECT_EQ(grid.GetRowCount(), 3);
    EXPECT_TRUE(grid.SetFixedColumnCount(2));
    EXPECT_EQ(grid.GetColumnCount(), 2);
    // Cell (2, 1) exists, so the rows and columns added this way get real cells.
    EXPECT_NE(grid.GetCell(2, 1), nullptr);
    // A negative count is refused.
    EXPECT_FALSE(grid.SetRowCount(-1));
}

TEST(GridModel, RemovingTheFocusCellsRowOrColumnClearsTheFocus)
{
    TestGrid grid(5, 5, 1, 1);
    grid.SetEditable(FALSE);
    grid.SetFocusCell(4, 2);
    // The focused cell carries GVIS_FOCUSED alone; setting the focus does not select it.
    EXPECT_EQ(grid.GetItemState(4, 2), GVIS_FOCUSED);
    // Four rows keeps rows 0 to 3, so the focus cell's row 4 is gone.
    grid.SetRowCount(4);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(-1, -1));

    grid.SetFocusCell(2, 4);
    grid.SetColumnCount(3);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(-1, -1));

    // A fixed count that covers the focus cell clears it too.
    grid.SetFocusCell(1, 1);
    // Two fixed rows makes row 1 fixed, and the focus cell (1, 1) is dropped.
    grid.SetFixedRowCount(2);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(-1, -1));
}

TEST(GridModel, DeleteAllItemsEmptiesEveryCell)
{
    TestGrid grid(3, 2, 1, 1);
    grid.SetEditable(FALSE);
    grid.SetFocusCell(2, 1);
    grid.emptied.clear();
    grid.DeleteAllItems();
    // All 3 by 2 = 6 cells pass through EmptyCell. Afterwards every count, the fixed ones
    // included, and the virtual height are zero.
    EXPECT_EQ(grid.emptied.size(), 6u);
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetColumnCount(), 0);
    EXPECT_EQ(grid.GetFixedRowCount(), 0);
    EXPECT_EQ(grid.GetFixedColumnCount(), 0);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(-1, -1));
    EXPECT_EQ(grid.GetVirtualHeight(), 0);
}

// The option list is copied whole, not shared.
TEST(GridModel, OptionsAreCopiedWhole)
{
    TestGrid grid(1, 1);
    GridItem item;
    item.mask = GVIF_OPTIONS;
    item.options = {"a", "b"};
    grid.SetItem(&item);
    // Growing the caller's list after SetItem leaves the cell's two entries alone.
    item.options.push_back("c");
    EXPECT_EQ(grid.GetCell(0, 0)->options, (std::vector<std::string>{"a", "b"}));
}

// Rows and columns added after the font is applied take their sizes from it.
TEST(GridModel, DefaultSizesFollowTheFont)
{
    TestGrid grid;
    zave::draw::Recorder device;
    CDC dc(device);
    // Measures the grid's own font on a recorder so the expected sizes are worked out apart from
    // the grid.
    dc.SelectObject(grid.GetFont());
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    const int space = dc.GetTextExtent(" ").cx;
    // A zero space width would make the margin terms vanish and let the formulas below pass
    // without testing anything.
    ASSERT_GT(space, 0);

    grid.SetRowCount(2);
    grid.SetColumnCount(2);
    EXPECT_EQ(grid.GetMargin(), space);
    // Default row height is font height plus external leading plus two margins. Default column
    // width is 12 average characters plus two margins.
    EXPECT_EQ(grid.GetRowHeight(1), tm.tmHeight + tm.tmExternalLeading + 2 * space);
    EXPECT_EQ(grid.GetColumnWidth(1), tm.tmAveCharWidth * 12 + 2 * space);

    // A new font changes the defaults of later rows only.
    const int before = grid.GetRowHeight(1);
    CFont big;
    big.CreateFont(-24, FW_NORMAL, "Arial");
    // Only row 2, added after SetFont, gets the larger default. Row 1 keeps the height it was
    // given.
    grid.SetFont(big);
    grid.SetRowCount(3);
    EXPECT_EQ(grid.GetRowHeight(1), before);
    EXPECT_GT(grid.GetRowHeight(2), before);
}

TEST(GridModel, ExpandToFitSpreadsTheSpareSpace)
{
    struct Case {
        int shortBy;
        std::vector<int> grown;
    };
    // Across the width one pixel is held back; down the height none.
    const std::vector<Case> widths = {{7, {2, 2, 2}}, {8, {3, 2, 2}}, {1, {0, 0, 0}}, {0, {0, 0, 0}}};
    // Width cases: the client is 150 plus shortBy across three 50-wide columns. One pixel is held
    // back, and the rest is split evenly with the remainder going to the first column. Short by 8
    // leaves 7, which is 2 each plus 1 for column 0. Short by 1 leaves nothing.
    for (const Case& c : widths) {
        TestGrid grid(3, 3);
        grid.SizeAll(50, 20);
        grid.window.client = RECT{0, 0, 150 + c.shortBy, 500};
        grid.ExpandToFit();
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(grid.GetColumnWidth(col), 50 + c.grown[col]) << "short by " << c.shortBy;
    }
    const std::vector<Case> heights = {{7, {3, 2, 2}}, {6, {2, 2, 2}}, {1, {1, 0, 0}}};
    // Height cases: the client is 60 plus shortBy across three 20-high rows, and nothing is held
    // back. Short by 7 gives 2 each plus 1 for row 0. Short by 1 gives row 0 a single pixel.
    for (const Case& c : heights) {
        TestGrid grid(3, 3);
        grid.SizeAll(50, 20);
        grid.window.client = RECT{0, 0, 100, 60 + c.shortBy};
        grid.ExpandToFit();
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(grid.GetRowHeight(row), 20 + c.grown[row]) << "short by " << c.shortBy;
    }
}

TEST(GridModel, AutoSizeFitsTheWidestAndTallestCell)
{
    TestGrid grid(3, 2, 1, 0);
    grid.SetItemText(0, 0, "Gain");
    grid.SetItemText(1, 0, "A much longer text");
    grid.SetItemText(2, 1, "x");
    CImageList images;
    // Images are 16 wide and 40 high. The 32-wide strip yields two images, indexes 0 and 1.
    images.Create(16, 40);
    QImage strip(32, 40, QImage::Format_RGB32);
    strip.fill(Qt::red);
    images.Add(strip, RGB(255, 255, 255));
    grid.SetImageList(&images);
    grid.SetItemImage(2, 1, 1);

    zave::draw::Recorder device;
    CDC dc(device);
    dc.SelectObject(grid.GetFont());
    const int margin = grid.GetMargin();
    const SIZE longText = dc.GetTextExtent("A much longer text");
    const SIZE x = dc.GetTextExtent("x");

    grid.AutoSize();
    // Column 0 fits its longest text plus four margins. Column 1 adds the 16-pixel image width to
    // "x". Row height adds only two margins.
    EXPECT_EQ(grid.GetColumnWidth(0), longText.cx + 4 * margin);
    EXPECT_EQ(grid.GetColumnWidth(1), x.cx + 4 * margin + 16);
    EXPECT_EQ(grid.GetRowHeight(1), longText.cy + 2 * margin);
    // Row 2's height comes from the image, 40 pixels, not from its text.
    EXPECT_EQ(grid.GetRowHeight(2), 40);  // the image is taller than the text

    grid.SetColumnWidth(0, 5);
    EXPECT_TRUE(grid.AutoSizeColumn(0));
    EXPECT_EQ(grid.GetColumnWidth(0), longText.cx + 4 * margin);
    grid.SetRowHeight(2, 5);
    EXPECT_TRUE(grid.AutoSizeRow(2));
    EXPECT_EQ(grid.GetRowHeight(2), 40);
    // Column 2 does not exist in a two-column grid, and row -1 is invalid, so both calls fail.
    EXPECT_FALSE(grid.AutoSizeColumn(2));
    EXPECT_FALSE(grid.AutoSizeRow(-1));
}

TEST(GridModel, CallerColoursSurviveASystemColourChange)
{
    TestGrid grid;
    // Start-up colours: the text background comes from COLOR_WINDOW and the grid background from
    // COLOR_BTNSHADOW.
    EXPECT_EQ(grid.GetTextBkColor(), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(grid.GetBkColor(), GetSysColor(COLOR_BTNSHADOW));
    grid.SetTextBkColor(RGB(255, 255, 224));

    // Replacement system colours, which OnSysColorChange reads in place of the platform's.
    grid.systemColours = {{COLOR_WINDOW, RGB(1, 1, 1)},
                          {COLOR_WINDOWTEXT, RGB(2, 2, 2)},
                          {COLOR_BTNFACE, RGB(3, 3, 3)},
                          {COLOR_BTNSHADOW, RGB(4, 4, 4)}};
    grid.OnSysColorChange();
    // The caller's own text background is kept. The others follow the new system colours: both
    // text colours from COLOR_WINDOWTEXT, the fixed background from COLOR_BTNFACE and the
    // background from COLOR_BTNSHADOW.
    EXPECT_EQ(grid.GetTextBkColor(), RGB(255, 255, 224));
    EXPECT_EQ(grid.GetTextColor(), RGB(2, 2, 2));
    EXPECT_EQ(grid.GetFixedTextColor(), RGB(2, 2, 2));
    EXPECT_EQ(grid.GetFixedBkColor(), RGB(3, 3, 3));
    EXPECT_EQ(grid.GetBkColor(), RGB(4, 4, 4));

    // The new system colours are the ones remembered for the next change.
    grid.systemColours[COLOR_BTNFACE] = RGB(5, 5, 5);
    // The fixed background still equals the last system colour, RGB(3, 3, 3), so it follows the
    // change again.
    grid.OnSysColorChange();
    EXPECT_EQ(grid.GetFixedBkColor(), RGB(5, 5, 5));
}
