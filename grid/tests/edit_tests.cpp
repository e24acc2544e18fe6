// Starting an edit by the cell's kind, and taking the result back with the parent's message.

#include "fake_window.h"

#include <gtest/gtest.h>

using namespace zave::grid;
using namespace zave::grid::testing;

namespace {

// A grid of 5 rows and 4 columns, the first row and column fixed, each column 60 wide and each row
// 20 high, so unscrolled cell (r, c) spans x 60c to 60c+60 and y 20r to 20r+20.
class GridEditing : public ::testing::Test {
protected:
    GridEditing() : grid(5, 4, 1, 1)
    {
        grid.SizeAll(60, 20);
        grid.FillTexts();
    }

    // The middle of a cell in client coordinates: row 2, column 2 gives (150, 50).
    static POINT At(int row, int col) { return POINT{col * 60 + 30, row * 20 + 10}; }

    // Row, col and mask are overwritten, so the caller fills in only the fields the mask names.
    void Make(int row, int col, UINT mask, const GridItem& fields)
    {
        GridItem item = fields;
        item.row = row;
        item.col = col;
        item.mask = mask;
        grid.SetItem(&item);
    }

    // The end-of-edit record an editor sends.
    static LV_DISPINFO Record(int row, int col, char* text, UINT key = 0)
    {
        // Marks both the text and the ending key as present in the record.
        LV_DISPINFO info;
        info.hdr.code = LVN_ENDLABELEDIT;
        info.item.mask = LVIF_TEXT | LVIF_PARAM;
        info.item.iItem = row;
        info.item.iSubItem = col;
        info.item.pszText = text;
        info.item.lParam = LPARAM(key);
        return info;
    }

    TestGrid grid;
};

}  // namespace

// The editor's alignment follows the cell's horizontal format: DT_CENTER gives ES_CENTER, DT_RIGHT
// gives ES_RIGHT, and neither gives ES_LEFT; bits such as DT_VCENTER and DT_SINGLELINE leave it
// alone.
TEST_F(GridEditing, TheCellsKindChoosesTheEditor)
{
    GridItem list;
    list.listCell = 1;
    list.options = {"0.5", "1.0"};
    list.format = DT_RIGHT;
    Make(2, 2, GVIF_LISTCELL | GVIF_OPTIONS | GVIF_FORMAT, list);
    GridItem colour;
    colour.colourCell = 1;
    Make(3, 3, GVIF_COLOURCELL, colour);
    grid.SetItemFormat(1, 1, DT_CENTER | DT_VCENTER);
    grid.SetItemFormat(1, 2, DT_RIGHT | DT_SINGLELINE);

    struct Case {
        CCellID cell;
        EditorKind kind;
        UINT style;
    };
    const std::vector<Case> cases = {
        {{1, 1}, EditorKind::Text, ES_CENTER},
        {{1, 2}, EditorKind::Text, ES_RIGHT},
        {{1, 3}, EditorKind::Text, ES_LEFT},
        {{2, 2}, EditorKind::List, ES_RIGHT},
        {{3, 3}, EditorKind::Colour, ES_LEFT},
    };
    for (const Case& c : cases) {
        // Cleared each round so that editors[0] is the request this focus move made.
        grid.window.editors.clear();
        grid.SetFocusCell(c.cell);
        ASSERT_EQ(grid.window.editors.size(), 1u);
        const EditorRequest& request = grid.window.editors[0];
        EXPECT_EQ(request.kind, c.kind);
        EXPECT_EQ(request.style, c.style);
        EXPECT_EQ(request.row, c.cell.row);
        EXPECT_EQ(request.col, c.cell.col);
        EXPECT_EQ(request.text, grid.GetItemText(c.cell.row, c.cell.col));
        // The editor covers the cell's inclusive rectangle, leaving its grid lines visible.
        RECT rect;
        grid.GetCellRect(c.cell, &rect);
        EXPECT_EQ(request.rect, rect);
    }
    // After the loop editors[0] holds the colour cell's request, which carries no options.
    EXPECT_EQ(grid.window.editors[0].options, std::vector<std::string>{});
    // The list cell is focused, the focus dropped and the records cleared, so editors[0] is the
    // request that focusing it again from no focus makes.
    grid.SetFocusCell(2, 2);
    grid.SetFocusCell(-1, -1);
    grid.window.editors.clear();
    grid.SetFocusCell(2, 2);
    EXPECT_EQ(grid.window.editors[0].options, (std::vector<std::string>{"0.5", "1.0"}));
}

// A check cell flips its data and its image together between 0 and 1 on a click, a double click or
// a space, and sends its parent nothing even though it asks to be told of changes.
TEST_F(GridEditing, CheckCellsToggleWithoutAnEditorOrAMessage)
{
    GridItem check;
    check.checkCell = 1;
    check.data = 0;
    check.image = 0;
    check.notifyOnChange = 1;
    Make(2, 2, GVIF_CHECKCELL | GVIF_PARAM | GVIF_IMAGE | GVIF_NOTIFY, check);

    auto state = [&] {
        GridItem item;
        grid.GetCellItem(&item, 2, 2, GVIF_PARAM | GVIF_IMAGE);
        return std::make_pair(int(item.data), item.image);
    };
    grid.Click(At(2, 2));  // the focus moves onto it: toggled
    EXPECT_EQ(state(), std::make_pair(1, 1));
    grid.Click(At(2, 2));  // a press on the focus cell: toggled back
    EXPECT_EQ(state(), std::make_pair(0, 0));
    grid.OnLButtonDblClk(MK_LBUTTON, At(2, 2));
    EXPECT_EQ(state(), std::make_pair(1, 1));
    grid.OnChar(' ');
    EXPECT_EQ(state(), std::make_pair(0, 0));
    EXPECT_TRUE(grid.window.editors.empty());
    EXPECT_TRUE(grid.window.sent.empty());
    EXPECT_EQ(grid.window.posted.size(), 2u);  // the clicks
    // The row is redrawn (invalidated, having no device context at hand).
    EXPECT_FALSE(grid.window.invalidated.empty());
}

// A cell that is not editable ignores clicks on its check and opens no editor; a grid made
// read-only by SetEditable(FALSE) opens none for clicks, a double click or a typed key. Both still
// take the focus and the selection.
TEST_F(GridEditing, ReadOnlyCellsAndGridsStillSelect)
{
    GridItem readOnly;
    readOnly.editable = 0;
    readOnly.checkCell = 1;
    Make(2, 2, GVIF_EDITABLE | GVIF_CHECKCELL, readOnly);
    grid.Click(At(2, 2));
    grid.Click(At(2, 2));
    EXPECT_EQ(grid.GetCell(2, 2)->data, 0);
    EXPECT_TRUE(grid.window.editors.empty());
    EXPECT_EQ(grid.GetItemState(2, 2) & GVIS_SELECTED, GVIS_SELECTED);

    grid.SetEditable(FALSE);
    grid.Click(At(3, 1));
    grid.Click(At(3, 1));
    grid.OnLButtonDblClk(MK_LBUTTON, At(3, 1));
    grid.OnChar('x');
    EXPECT_TRUE(grid.window.editors.empty());
    EXPECT_EQ(grid.GetFocusCell(), CCellID(3, 1));
    EXPECT_EQ(grid.GetItemState(3, 1) & GVIS_SELECTED, GVIS_SELECTED);
}

TEST_F(GridEditing, ATextEditReportsTheChangeBeforeStoringIt)
{
    GridItem notify;
    notify.notifyOnChange = 1;
    Make(2, 1, GVIF_NOTIFY, notify);
    grid.SetItemText(2, 1, "12.5");
    std::string seenByParent;
    // The handler runs inside SendToParent, so it records the text the cell holds when the parent
    // is told: 12.5, not 7.
    grid.window.onSend = [&](const Message&) { seenByParent = grid.GetItemText(2, 1); };

    char seven[] = "7";
    grid.OnEndInPlaceEdit(Record(2, 1, seven));
    EXPECT_EQ(grid.GetItemText(2, 1), "7");
    ASSERT_EQ(grid.window.sent.size(), 1u);
    EXPECT_EQ(grid.window.sent[0].message, WM_GRID_CELL_CHANGED);
    EXPECT_EQ(grid.window.sent[0].wParam, 0u);
    EXPECT_EQ(grid.window.sent[0].lParam, 0);
    EXPECT_EQ(seenByParent, "12.5");

    // The same text again: stored, not reported.
    char same[] = "7";
    grid.OnEndInPlaceEdit(Record(2, 1, same));
    EXPECT_EQ(grid.window.sent.size(), 1u);

    // Escape: nothing changes.
    grid.OnEndInPlaceEdit(Record(2, 1, nullptr, VK_ESCAPE));
    EXPECT_EQ(grid.GetItemText(2, 1), "7");
    EXPECT_EQ(grid.window.sent.size(), 1u);

    // A cell that does not ask is changed silently; a cell that is gone is left alone.
    char other[] = "other";
    grid.OnEndInPlaceEdit(Record(1, 1, other));
    EXPECT_EQ(grid.GetItemText(1, 1), "other");
    // Row 9 lies past the grid's 5 rows.
    grid.OnEndInPlaceEdit(Record(9, 1, other));
    EXPECT_EQ(grid.window.sent.size(), 1u);
}

// Unlike a text, a colour is stored before the parent is told, and the parent is told each time,
// whether or not the colour changed.
TEST_F(GridEditing, AColourEditStoresTheColourAndAlwaysReports)
{
    GridItem colour;
    colour.colourCell = 1;
    colour.notifyOnChange = 1;
    colour.data = RGB(255, 0, 0);
    Make(3, 2, GVIF_COLOURCELL | GVIF_NOTIFY | GVIF_PARAM, colour);
    LPARAM seenByParent = 0;
    grid.window.onSend = [&](const Message&) { seenByParent = grid.GetCell(3, 2)->data; };

    grid.OnEndInPlaceEdit(Record(3, 2, ColourAsText(0x0000FF)));
    EXPECT_EQ(grid.GetCell(3, 2)->data, LPARAM(0x0000FF));
    ASSERT_EQ(grid.window.sent.size(), 1u);
    EXPECT_EQ(seenByParent, LPARAM(0x0000FF));
    // The colour it already had is reported too.
    grid.OnEndInPlaceEdit(Record(3, 2, ColourAsText(0x0000FF)));
    EXPECT_EQ(grid.window.sent.size(), 2u);

    GridItem quiet;
    quiet.colourCell = 1;
    Make(3, 3, GVIF_COLOURCELL, quiet);
    grid.OnEndInPlaceEdit(Record(3, 3, ColourAsText(0x00FF00)));
    EXPECT_EQ(grid.GetCell(3, 3)->data, LPARAM(0x00FF00));
    EXPECT_EQ(grid.window.sent.size(), 2u);
}

TEST_F(GridEditing, AnArrowThatEndsAnEditReopensTheFocusCell)
{
    grid.SetFocusCell(2, 2);
    grid.window.ClearRecords();
    char text[] = "new";
    grid.OnEndInPlaceEdit(Record(2, 2, text, VK_DOWN));
    EXPECT_EQ(grid.GetItemText(2, 2), "new");
    EXPECT_EQ(grid.GetFocusCell(), CCellID(2, 2));
    ASSERT_EQ(grid.window.editors.size(), 1u);
    EXPECT_EQ(grid.window.editors[0].row, 2);
    EXPECT_EQ(grid.window.editors[0].firstChar, VK_DOWN);
    // Column 2 spans x 120 to 180 and row 2 spans y 40 to 60, so the edited cell is the first area
    // invalidated.
    EXPECT_EQ(grid.window.invalidated.front(), (RECT{120, 40, 180, 60}));

    // Losing the focus (0), Return and Tab end the edit without opening another.
    for (UINT key : {0u, UINT(VK_RETURN), UINT(VK_TAB)}) {
        grid.window.editors.clear();
        grid.OnEndInPlaceEdit(Record(2, 2, text, key));
        EXPECT_TRUE(grid.window.editors.empty()) << key;
    }
}

// A 100 by 50 client area shows x up to 100 and y up to 50. Cell (3, 3) starts at (180, 60),
// outside it, while (1, 1) starts at (60, 20), inside. Row 7 lies past the grid's 5 rows.
TEST_F(GridEditing, CellsOutOfViewAreNotEdited)
{
    grid.window.client = RECT{0, 0, 100, 50};
    grid.SetFocusCell(3, 3);
    EXPECT_TRUE(grid.window.editors.empty());
    grid.OnEditCell(1, 1, VK_LBUTTON);
    EXPECT_EQ(grid.window.editors.size(), 1u);
    grid.OnEditCell(7, 1, VK_LBUTTON);
    EXPECT_EQ(grid.window.editors.size(), 1u);
}
