// The grid widget in a dialog: input reaches the engine, editors end with the parent's
// messages, and the grid looks like a finished table control.

#include "zave/grid/grid_ctrl.h"
#include "zave/grid/image_list.h"
#include "zave/grid/in_place_editors.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The control ID the grid is created with; the click test expects it back as the command's wParam
// and from GetDlgCtrlID.
constexpr UINT kGridId = 1039;

// A dialog that is also the grid's CWnd parent, so it records each way the grid reaches its
// parent: commands bound by ID, messages through the parent listener, and user messages through
// OnUserMessage.
class GridDialog : public QDialog, public CWnd {
public:
    GridDialog() : CWnd(this)
    {
        // Counts commands sent with the grid's ID; the click test shows this runs only once posted
        // events are processed.
        AddCommand(kGridId, [this] { ++clicks; });
        grid = new CGridCtrl;
        grid->Create(RECT{10, 10, 450, 260}, this, kGridId);
        // WM_NOTIFY records are copied out of lParam so they outlive the message; WM_COMMAND pairs
        // are kept as they arrive.
        grid->SetParentListener([this](UINT message, WPARAM wParam, LPARAM lParam) {
            if (message == WM_NOTIFY)
                records.push_back(*reinterpret_cast<const LV_DISPINFO*>(lParam));
            if (message == WM_COMMAND)
                commands.emplace_back(wParam, lParam);
        });
        // Leaves room around the grid's rectangle, which runs from 10 to 450 across and from 10 to
        // 260 down.
        resize(460, 270);
    }
    // An editor still open ends while the dialog goes, after this part of it is gone.
    ~GridDialog() override { grid->SetParentListener(nullptr); }

    // Counts cell-changed messages: the tests expect one per stored change on a cell set to
    // notify, and none when an edit ends unchanged or by Escape.
    LRESULT OnUserMessage(UINT message, WPARAM, LPARAM) override
    {
        if (message == WM_GRID_CELL_CHANGED)
            ++changes;
        return 0;
    }

    CGridCtrl* grid;
    int clicks = 0;
    int changes = 0;
    std::vector<LV_DISPINFO> records;
    std::vector<std::pair<WPARAM, LPARAM>> commands;
};

// Three rounds let an ending editor's posted follow-up events run in turn; deferred deletes are
// sent explicitly so editors scheduled for deletion are gone before the next check.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The point is in the target's coordinates. The button is always the left one, and the
// held-buttons state is empty on release because that button has just gone up.
void Mouse(QWidget* target, QEvent::Type type, POINT p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF local(p.x, p.y);
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

void Key(QWidget* target, QEvent::Type type, int key, const QString& text = {},
         Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(type, key, modifiers, text);
    QApplication::sendEvent(target, &event);
}

// Sends the press and the release with the same key, text and modifiers, as one keystroke.
void Press(QWidget* target, int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    Key(target, QEvent::KeyPress, key, text, modifiers);
    Key(target, QEvent::KeyRelease, key, text, modifiers);
}

// Ended editors can stay children of the viewport until deleted, so only one not yet ended counts;
// returns null when none is open.
template <class T>
T* OpenEditor(CGridCtrl* grid)
{
    for (T* editor : grid->viewport()->findChildren<T*>())
        if (!editor->IsEnded())
            return editor;
    return nullptr;
}

// A grid laid out as the program's lead lists are: a header row, then 50 by 22 cells.
class GridWidget : public ::testing::Test {
protected:
    // Six rows of 22 pixels, row 0 fixed, and four columns of 80 pixels. The dialog is shown and
    // activated before settling, so focus changes in the tests take effect.
    GridWidget()
    {
        grid = dialog.grid;
        grid->SetRowCount(6);
        grid->SetColumnCount(4);
        grid->SetFixedRowCount(1);
        for (int col = 0; col < 4; ++col)
            grid->SetColumnWidth(col, 80);
        for (int row = 0; row < 6; ++row)
            grid->SetRowHeight(row, 22);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        dialog.activateWindow();
        Settle();
    }

    // The centre of a cell in viewport coordinates, counting the fixed row and assuming no
    // scrolling; At(2, 1) gives (120, 55), inside columns 80–160 and rows 44–66.
    static POINT At(int row, int col) { return POINT{col * 80 + 40, row * 22 + 11}; }

    void Click(POINT p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Mouse(grid->viewport(), QEvent::MouseButtonPress, p, modifiers);
        Mouse(grid->viewport(), QEvent::MouseButtonRelease, p, modifiers);
    }

    // Only the notify flag is in the mask, so the cell's text and other settings stay as they
    // were.
    void Notify(int row, int col)
    {
        GridItem item;
        item.row = row;
        item.col = col;
        item.mask = GVIF_NOTIFY;
        item.notifyOnChange = 1;
        grid->SetItem(&item);
    }

    GridDialog dialog;
    CGridCtrl* grid = nullptr;
};

}  // namespace

TEST_F(GridWidget, TypingOnTheFocusCellReplacesItsText)
{
    grid->SetItemText(2, 1, "12.5");
    Notify(2, 1);
    Click(At(2, 1));  // the focus moves there and its editor opens
    ASSERT_NE(OpenEditor<CInPlaceEdit>(grid), nullptr);
    // Moving the focus back to the grid ends the open editor without storing anything.
    grid->setFocus();  // a click elsewhere ends it unchanged
    Settle();
    EXPECT_EQ(OpenEditor<CInPlaceEdit>(grid), nullptr);
    EXPECT_EQ(dialog.changes, 0);

    // The key goes to the grid itself with no editor open; the editor it opens starts from the
    // typed character in place of "12.5".
    Key(grid, QEvent::KeyPress, Qt::Key_7, QStringLiteral("7"));
    CInPlaceEdit* editor = OpenEditor<CInPlaceEdit>(grid);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("7"));
    EXPECT_TRUE(editor->ExitsOnArrows());
    EXPECT_EQ(editor->objectName(), QStringLiteral("8"));

    grid->setFocus();
    Settle();
    // The stored text and its length, 1, come back in the end-of-edit record, along with the
    // cell's row and column.
    EXPECT_EQ(grid->GetItemText(2, 1), "7");
    EXPECT_EQ(dialog.changes, 1);
    ASSERT_FALSE(dialog.records.empty());
    const LV_DISPINFO& record = dialog.records.back();
    EXPECT_EQ(record.hdr.code, LVN_ENDLABELEDIT);
    EXPECT_EQ(record.hdr.idFrom, UINT_PTR(IDC_INPLACE_EDIT));
    EXPECT_EQ(record.hdr.hwndFrom, static_cast<void*>(static_cast<QWidget*>(grid)));
    EXPECT_EQ(record.item.iItem, 2);
    EXPECT_EQ(record.item.iSubItem, 1);
    EXPECT_EQ(record.item.cchTextMax, 1);
    EXPECT_EQ(record.item.lParam, 0);  // ended by losing the focus
}

TEST_F(GridWidget, EscapeLeavesTheCellAsItWas)
{
    grid->SetItemText(3, 2, "Lead II");
    Notify(3, 2);
    // Making (3, 2) the focus cell first turns the later click into a press on the focus cell and
    // not a move onto it.
    grid->SetFocusCell(3, 2);
    grid->setFocus();
    Settle();
    Click(At(3, 2));  // a press on the focus cell: the caret goes after the last character
    CInPlaceEdit* editor = OpenEditor<CInPlaceEdit>(grid);
    ASSERT_NE(editor, nullptr);
    // 7 is the length of "Lead II". An editor opened this way keeps arrows for moving the caret,
    // unlike the one opened by typing in the test above.
    EXPECT_EQ(editor->cursorPosition(), 7);
    EXPECT_FALSE(editor->hasSelectedText());
    EXPECT_FALSE(editor->ExitsOnArrows());

    Press(editor, Qt::Key_X, QStringLiteral("x"));
    // The typed "x" is dropped: the record carries no text and Escape as its lParam.
    Press(editor, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(grid->GetItemText(3, 2), "Lead II");
    EXPECT_EQ(dialog.changes, 0);
    ASSERT_FALSE(dialog.records.empty());
    EXPECT_EQ(dialog.records.back().item.pszText, nullptr);
    EXPECT_EQ(dialog.records.back().item.lParam, LPARAM(VK_ESCAPE));
    EXPECT_TRUE(dialog.isVisible());  // the dialog did not take the Escape
}

TEST_F(GridWidget, CtrlDownStoresAndReopensTheSameCell)
{
    grid->SetItemText(1, 1, "ab");
    Click(At(1, 1));
    CInPlaceEdit* editor = OpenEditor<CInPlaceEdit>(grid);
    ASSERT_NE(editor, nullptr);
    Press(editor, Qt::Key_C, QStringLiteral("c"));
    // Ctrl+Down stores the text, and a new editor opens on the same cell with all of "abc"
    // selected, while the focus stays on (1, 1).
    Key(editor, QEvent::KeyPress, Qt::Key_Down, {}, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(grid->GetItemText(1, 1), "abc");
    CInPlaceEdit* again = OpenEditor<CInPlaceEdit>(grid);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, editor);
    EXPECT_EQ(again->selectedText(), QStringLiteral("abc"));
    EXPECT_EQ(grid->GetFocusCell(), CCellID(1, 1));
}

TEST_F(GridWidget, OptionListChoosesATrimmedOption)
{
    GridItem item;
    item.row = 2;
    item.col = 3;
    item.mask = GVIF_LISTCELL | GVIF_OPTIONS | GVIF_TEXT | GVIF_NOTIFY;
    item.listCell = 1;
    item.notifyOnChange = 1;
    // Options are compared with the text by their start: "1" matches "1.0" at index 1. Picking "
    // 0.5 " stores it without its spaces.
    item.options = {" 0.5 ", "1.0", "a far longer option than the cell"};
    item.text = "1";
    grid->SetItem(&item);

    Click(At(2, 3));
    CInPlaceList* list = OpenEditor<CInPlaceList>(grid);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentIndex(), 1);  // the first option that begins with the text
    EXPECT_EQ(list->objectName(), QStringLiteral("7"));
    EXPECT_EQ(list->GetListLines(), 4);
    // The list is at least as wide as its longest option, even though that option is wider than
    // the cell.
    EXPECT_GE(list->width(), grid->GetTextWidth("a far longer option than the cell"));
    EXPECT_EQ(list->width(), list->GetDropDownWidth() + 4);
    EXPECT_EQ(list->height(), 21);

    list->setCurrentIndex(0);
    Press(list, Qt::Key_Return);
    Settle();
    EXPECT_EQ(grid->GetItemText(2, 3), "0.5");
    EXPECT_EQ(dialog.changes, 1);
    ASSERT_FALSE(dialog.records.empty());
    EXPECT_EQ(dialog.records.back().hdr.idFrom, UINT_PTR(IDC_INPLACE_LIST));
    EXPECT_EQ(dialog.records.back().item.lParam, LPARAM(VK_RETURN));
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(GridWidget, OptionListWithoutAMatchKeepsTheText)
{
    struct Case {
        std::string text;
        int index;
        std::string result;
    };
    // "x" matches no option, so the index is -1 and the text is kept. An empty text opens on index
    // 0 and stores "alpha". "B" finds "beta", so the match ignores case.
    for (const Case& c : {Case{"x", -1, "x"}, Case{"", 0, "alpha"}, Case{"B", 1, "beta"}}) {
        GridItem item;
        item.row = 4;
        item.col = 1;
        item.mask = GVIF_LISTCELL | GVIF_OPTIONS | GVIF_TEXT;
        item.listCell = 1;
        item.options = {"alpha", "beta"};
        item.text = c.text;
        grid->SetItem(&item);
        // Clearing the focus first makes setting (4, 1) again a new move, so each case opens a new
        // list without a click.
        grid->SetFocusCell(-1, -1);
        grid->SetFocusCell(4, 1);
        CInPlaceList* list = OpenEditor<CInPlaceList>(grid);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->currentIndex(), c.index) << c.text;
        grid->setFocus();
        Settle();
        EXPECT_EQ(grid->GetItemText(4, 1), c.result);
    }
}

TEST_F(GridWidget, ColourListStoresTheChosenColour)
{
    GridItem item;
    item.row = 1;
    item.col = 2;
    item.mask = GVIF_COLOURCELL | GVIF_PARAM | GVIF_NOTIFY;
    item.colourCell = 1;
    item.notifyOnChange = 1;
    item.data = RGB(0, 255, 0);
    grid->SetItem(&item);

    Click(At(1, 2));
    auto* colours = OpenEditor<CInPlaceColorList>(grid);
    ASSERT_NE(colours, nullptr);
    // Seven colours; the list opens on white even though the cell holds green.
    EXPECT_EQ(colours->count(), 7);
    EXPECT_EQ(colours->GetChosenColour(), 0xFFFFFFu);  // white first, not the cell's colour
    // Index 3 is stored as 0x0000FF in the cell's data, and the record's text reads back as the
    // same colour through TextAsColour.
    colours->setCurrentIndex(3);
    grid->setFocus();
    Settle();
    EXPECT_EQ(grid->GetCell(1, 2)->data, LPARAM(0x0000FF));
    EXPECT_EQ(dialog.changes, 1);
    ASSERT_FALSE(dialog.records.empty());
    EXPECT_EQ(TextAsColour(dialog.records.back().item.pszText), 0x0000FFu);
    EXPECT_EQ(dialog.records.back().item.cchTextMax, 3);  // "255"
}

TEST_F(GridWidget, AClickReachesTheParentAsTheGridsCommand)
{
    // With editing off, a click only selects and focuses the cell and reports it, with no editor
    // opening.
    grid->SetEditable(FALSE);
    Click(At(3, 1));
    // The command is posted, so it arrives only after Settle; its lParam is the grid's QWidget
    // pointer.
    EXPECT_EQ(dialog.clicks, 0);  // posted, not sent
    Settle();
    EXPECT_EQ(dialog.clicks, 1);
    ASSERT_EQ(dialog.commands.size(), 1u);
    EXPECT_EQ(dialog.commands[0].first, WPARAM(kGridId));
    EXPECT_EQ(dialog.commands[0].second, reinterpret_cast<LPARAM>(static_cast<QWidget*>(grid)));
    EXPECT_EQ(grid->GetClickedRow(), 3);
    EXPECT_EQ(grid->GetItemState(3, 1), GVIS_FOCUSED | GVIS_SELECTED);
    EXPECT_EQ(grid->GetDlgCtrlID(), kGridId);
}

TEST_F(GridWidget, ScrollBarsMoveTheGrid)
{
    // Forty rows of 22 pixels are taller than the grid, so ResetScrollBars shows the vertical bar.
    grid->SetRowCount(40);
    for (int row = 0; row < 40; ++row)
        grid->SetRowHeight(row, 22);
    grid->ResetScrollBars();
    Settle();
    QScrollBar* bar = grid->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    // One step moves one row height, 22 pixels, and the grid's scroll position follows the bar's
    // value.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(grid->GetScrollPos(SB_VERT), 22);
    EXPECT_EQ(bar->value(), 22);
    // At the maximum, the last of rows 0–39 is in view.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(bar->value(), grid->GetScrollPos(SB_VERT));
    EXPECT_EQ(grid->GetVisibleNonFixedCellRange().GetMaxRow(), 39);
}

TEST_F(GridWidget, ResizingTheGridEndsAnEdit)
{
    Click(At(1, 1));
    ASSERT_NE(OpenEditor<CInPlaceEdit>(grid), nullptr);
    // Resizing the grid ends an open editor; after Settle none is open.
    grid->resize(300, 200);
    Settle();
    EXPECT_EQ(OpenEditor<CInPlaceEdit>(grid), nullptr);
}

// Showing a dialog lays its grid out; the grid takes the focus only when it is resized later.
TEST(GridFocus, ShowingTheDialogLeavesItsFocusAlone)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    // The line edit is added first and holds the focus when the dialog is shown.
    auto* edit = new QLineEdit(&dialog);
    layout->addWidget(edit);
    auto* grid = new CGridCtrl(30, 3, 1, 1);
    layout->addWidget(grid);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), edit);
    // Growing the dialog by 40 pixels each way makes the layout resize the grid, which then takes
    // the focus.
    dialog.resize(dialog.width() + 40, dialog.height() + 40);
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), grid);
}

// Every cell kind as the lead-list dialogs show them, saved as a picture to look at.
TEST(GridPicture, EveryCellKind)
{
    GridDialog dialog;
    CGridCtrl* grid = dialog.grid;
    // Two 16 by 16 images side by side: a red cross at index 0 and a green tick at index 1, with
    // white as the mask colour.
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(Qt::white);
    {
        QPainter p(&strip);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(200, 0, 0), 2.5));
        p.drawLine(4, 4, 12, 12);
        p.drawLine(12, 4, 4, 12);
        p.setPen(QPen(QColor(0, 150, 0), 2.5));
        p.drawLine(19, 8, 22, 12);
        p.drawLine(22, 12, 29, 3);
    }
    CImageList images;
    images.Create(16, 16);
    images.Add(strip, RGB(255, 255, 255));
    grid->SetImageList(&images);
    grid->SetTextBkColor(RGB(255, 255, 224));
    grid->SetRowCount(9);
    grid->SetColumnCount(8);
    grid->SetFixedRowCount(1);

    const char* headers[] = {"#", "Input Channel", "Label", "Gain", "Visible", "Active", "Clipped", "Color"};
    for (int col = 0; col < 8; ++col) {
        grid->SetItemText(0, col, headers[col]);
        grid->SetItemFormat(0, col, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    const char* inputs[] = {"I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2"};
    const COLORREF colours[] = {0xFFFFFF, 0x00FFFF, 0xFF00FF, 0x0000FF, 0xFFFF00, 0x00FF00, 0xFF0000, 0x00FFFF};
    std::vector<std::string> gains;
    // 33 gain options from "0.0" to "16.0" in steps of 0.5; row r starts on gains[2r], so row 3
    // shows "3.0".
    for (int i = 0; i <= 32; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%.1f", i * 0.5);
        gains.push_back(text);
    }
    // One GridItem serves every column of a row, so each field carries over until it is reset:
    // columns 0 and 1 are not editable, the option list is cleared after column 3, and the check
    // flag is cleared before column 7.
    for (int row = 1; row < 9; ++row) {
        GridItem item;
        item.row = row;
        item.mask = GVIF_ALL;
        item.format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
        item.col = 0;
        item.text = std::to_string(row);
        item.editable = 0;
        grid->SetItem(&item);
        item.col = 1;
        item.text = inputs[row - 1];
        grid->SetItem(&item);
        item.col = 2;
        item.text = std::string("Lead ") + inputs[row - 1];
        item.format = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
        grid->SetItem(&item);
        item.col = 3;
        item.editable = 1;
        item.listCell = 1;
        item.options = gains;
        item.text = gains[size_t(2 * row)];
        item.format = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
        grid->SetItem(&item);
        item.listCell = 0;
        item.options.clear();
        item.format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
        item.text.clear();
        for (int col = 4; col <= 6; ++col) {
            item.col = col;
            item.checkCell = 1;
            // A cell is checked unless row plus column is a multiple of 3, and its image follows:
            // row 1, column 4 gives 5 % 3 = 2, so it is checked and shows the tick.
            item.data = (row + col) % 3 != 0 ? 1 : 0;
            item.image = int(item.data);
            grid->SetItem(&item);
        }
        item.checkCell = 0;
        item.col = 7;
        item.colourCell = 1;
        // COLORREF keeps red in the low byte, so row 4's 0x0000FF is red; the pixel check at the
        // end relies on this.
        item.data = colours[row - 1];
        item.image = -1;
        grid->SetItem(&item);
    }
    grid->AutoSize();
    // AutoSize fits the cells to their contents before the header row is raised by half and the
    // colour column is fixed at 60; ExpandToFit then spreads them over the 620 by 280 grid.
    grid->SetRowHeight(0, grid->GetRowHeight(0) * 3 / 2);
    grid->SetColumnWidth(7, 60);
    dialog.resize(640, 300);
    grid->resize(620, 280);
    grid->ExpandToFit();
    grid->SetEditable(FALSE);  // the picture shows the focus cell, not its editor
    grid->SetFocusCell(3, 2);
    grid->SetSelectedRange(5, 1, 6, 3);
    dialog.show();
    Settle();

    // The whole grid widget is grabbed and saved under the test output folder.
    const QImage image = grid->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const std::filesystem::path out = std::filesystem::path(ZAVE_TEST_OUTPUT_DIR) / "grid_every_cell_kind.png";
    EXPECT_TRUE(image.save(QString::fromStdString(out.string())));
    // The colour cell of row 4 shows red in the middle of its swatch.
    RECT rect;
    ASSERT_TRUE(grid->GetCellRect(4, 7, &rect));
    // Cell rectangles are in viewport coordinates, so the swatch centre is mapped into the grid's,
    // which the grabbed image uses.
    const QPoint centre = grid->viewport()->mapTo(grid, QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    EXPECT_EQ(image.pixelColor(centre), QColor(255, 0, 0));
}
