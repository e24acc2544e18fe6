#pragma once
// Everything the table control knows and does, apart from the widget that shows it: the rows,
// columns and cells, their sizes, the focus cell and the selection, where each cell lies on
// screen and how far the view is scrolled, the painting through a device context, and what
// the mouse and the keyboard do. It reaches its window only through GridWindow, so it runs and
// is tested without a display; CGridCtrl is this engine inside a widget.

#include "zave/draw/dc.h"
#include "zave/grid/grid_cell.h"
#include "zave/grid/grid_messages.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CImageList;

namespace zave::grid {

enum class GridCursor { Arrow, SizeWE, SizeNS, Wait };

enum class EditorKind { Text, List, Colour };

// An in-place editor to open over a cell.
struct EditorRequest {
    EditorKind kind = EditorKind::Text;
    RECT rect{};           // the cell's inclusive rectangle, client pixels
    int row = 0;
    int col = 0;
    UINT style = ES_LEFT;  // alignment of a text editor
    std::string text;      // the cell's text when the edit begins
    std::vector<std::string> options;
    UINT firstChar = VK_LBUTTON;
};

// What the engine needs of the window that shows it. Coordinates are client pixels.
class GridWindow {
public:
    virtual ~GridWindow() = default;

    virtual RECT GetClientRect() const = 0;
    virtual void Invalidate(const RECT* rect) = 0;  // null: the whole client area
    // Moves the pixels of the area by (dx, dy); the strip left behind is the caller's to repaint.
    virtual void ScrollWindow(int dx, int dy, const RECT& area) = 0;
    // Shows a scroll bar's range (0 to max, max 0 hides it), page and position.
    virtual void SetScrollBar(int bar, int max, int page, int pos) = 0;
    virtual bool HasFocus() const = 0;
    virtual void SetFocus() = 0;  // takes the keyboard focus, which ends an open editor
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    virtual bool HasCapture() const = 0;
    virtual void SetCursor(GridCursor cursor) = 0;
    virtual POINT GetCursorPos() const = 0;
    virtual void SetTimer(UINT id, UINT elapse) = 0;
    virtual void KillTimer(UINT id) = 0;
    // Inverts the rectangle on screen at once; inverting it again restores it.
    virtual void InvertRect(const RECT& rect) = 0;
    // Runs draw with a device context on the window at once; false when none can be had.
    virtual bool DrawNow(const std::function<void(CDC&)>& draw) = 0;
    virtual void OpenEditor(const EditorRequest& request) = 0;
    // Ends an open in-place editor (the grid takes the focus from it); nothing when none is open.
    virtual void EndInPlaceEdit() = 0;
    // The parent window: sent (the caller waits) or posted (queued).
    virtual LRESULT SendToParent(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void PostToParent(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual UINT GetDlgCtrlID() const = 0;
    virtual LPARAM GetHandle() const = 0;  // what the parent gets as the grid's window handle
};

enum class MouseMode {
    Nothing,
    SelectAll,
    SelectCols,
    SelectRows,
    SelectCells,
    OverRowDivide,
    SizingRow,
    OverColDivide,
    SizingCol,
    PrepareEdit,
};

// The selection timer's id: the number of the press message that starts it.
constexpr UINT kSelectionTimerId = 0x0201;

class GridEngine {
public:
    GridEngine(int nRows = 0, int nCols = 0, int nFixedRows = 0, int nFixedCols = 0);
    virtual ~GridEngine();
    GridEngine(const GridEngine&) = delete;
    GridEngine& operator=(const GridEngine&) = delete;

    // The window shows the grid from AttachWindow on: the grid applies its own font again (as
    // the framework's attachment does) and sets its scroll bars. Null detaches.
    void AttachWindow(GridWindow* window);

    // ---- Structure. Counts below the fixed counts lower them; the focus cell is cleared when
    // its row or column goes.
    BOOL SetRowCount(int nRows);
    BOOL SetColumnCount(int nCols);
    BOOL SetFixedRowCount(int nFixedRows);
    BOOL SetFixedColumnCount(int nFixedCols);
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    int GetFixedRowCount() const { return m_nFixedRows; }
    int GetFixedColumnCount() const { return m_nFixedCols; }
    void DeleteAllItems();

    // ---- Cells. Setters do not redraw; FALSE (and nothing changed) for a cell that does not exist.
    BOOL SetItem(const GridItem* pItem);
    BOOL GetItem(GridItem* pItem);
    BOOL GetCellItem(GridItem* pItem, int nRow, int nCol, UINT mask);
    BOOL SetItemText(int nRow, int nCol, const std::string& text);
    BOOL SetItemData(int nRow, int nCol, LPARAM data);
    BOOL SetItemImage(int nRow, int nCol, int image);
    // Keeps the selected-cell map in step with the selected bit.
    BOOL SetItemState(int nRow, int nCol, UINT state);
    BOOL SetItemFormat(int nRow, int nCol, UINT format);
    virtual std::string GetItemText(int nRow, int nCol);  // empty for a bad cell
    int GetItemImage(int nRow, int nCol) const;           // -1 for a bad cell
    UINT GetItemState(int nRow, int nCol) const;          // 0 for a bad cell
    CGridCell* GetCell(int nRow, int nCol) const;
    // Replaces the cell (the old one is deleted); FALSE when out of range.
    BOOL SetCell(int nRow, int nCol, std::unique_ptr<CGridCell> cell);
    BOOL IsValid(int nRow, int nCol) const;
    BOOL IsValid(const CCellID& cell) const { return IsValid(cell.row, cell.col); }
    BOOL IsValid(const CCellRange& range) const;

    // ---- Sizes, in pixels. FALSE for a bad index or a negative size; no redraw.
    BOOL SetRowHeight(int nRow, int height);
    BOOL SetColumnWidth(int nCol, int width);
    int GetRowHeight(int nRow) const;    // -1 for a bad row
    int GetColumnWidth(int nCol) const;  // -1 for a bad column
    int GetFixedRowHeight() const;
    int GetFixedColumnWidth() const;
    int GetVirtualWidth() const;
    int GetVirtualHeight() const;
    BOOL AutoSizeColumn(int nCol);
    BOOL AutoSizeRow(int nRow);
    void AutoSize();
    void ExpandToFit();
    virtual SIZE GetCellExtent(int nRow, int nCol, CDC* pDC);

    // ---- Appearance and behaviour.
    void SetTextColor(COLORREF colour) { m_crTextColour = colour; }
    void SetTextBkColor(COLORREF colour) { m_crTextBkColour = colour; }
    void SetBkColor(COLORREF colour) { m_crBkColour = colour; }
    void SetFixedTextColor(COLORREF colour) { m_crFixedTextColour = colour; }
    void SetFixedBkColor(COLORREF colour) { m_crFixedBkColour = colour; }
    COLORREF GetTextColor() const { return m_crTextColour; }
    COLORREF GetTextBkColor() const { return m_crTextBkColour; }
    COLORREF GetBkColor() const { return m_crBkColour; }
    COLORREF GetFixedTextColor() const { return m_crFixedTextColour; }
    COLORREF GetFixedBkColor() const { return m_crFixedBkColour; }
    // The caller keeps the list alive while the grid draws from it.
    void SetImageList(CImageList* pList) { m_pImageList = pList; }
    void SetEditable(BOOL editable) { m_bEditable = editable; }
    BOOL IsEditable() const { return m_bEditable; }
    // List mode: a press selects whole rows and a press on a header row sorts by its column.
    void SetListMode(BOOL listMode) { m_bListMode = listMode; }
    void SetRowListMode(BOOL listMode) { SetListMode(listMode); }
    int GetMargin() const { return m_nMargin; }

    // WM_SETFONT: the grid keeps its own copy; the margin and the default sizes of new rows and
    // columns follow it; existing rows and columns keep their sizes. WM_GETFONT: GetFont.
    void SetFont(const CFont& font);
    const CFont& GetFont() const { return m_Font; }
    // WM_SYSCOLORCHANGE and WM_SETTINGCHANGE: colours left at the system's follow it.
    void OnSysColorChange();

    // The row of the cell under the last press that began a selection or a resize.
    short GetClickedRow() const { return m_nClickedRow; }

    // ---- Geometry (client pixels; cell rectangles are inclusive).
    CCellID GetTopLeftNonFixedCell() const;
    CCellRange GetVisibleNonFixedCellRange(RECT* pRect = nullptr) const;
    CCellRange GetUnobstructedNonFixedCellRange() const;
    BOOL GetCellOrigin(int nRow, int nCol, POINT* p) const;
    BOOL GetCellOrigin(const CCellID& cell, POINT* p) const { return GetCellOrigin(cell.row, cell.col, p); }
    BOOL GetCellRect(int nRow, int nCol, RECT* pRect) const;
    BOOL GetCellRect(const CCellID& cell, RECT* pRect) const { return GetCellRect(cell.row, cell.col, pRect); }
    CCellID GetCellFromPt(POINT point) const;
    BOOL IsCellVisible(int nRow, int nCol) const;
    BOOL IsCellVisible(const CCellID& cell) const { return IsCellVisible(cell.row, cell.col); }

    // ---- Scrolling.
    void ResetScrollBars();
    void OnHScroll(UINT nSBCode, UINT nPos);
    void OnVScroll(UINT nSBCode, UINT nPos);
    int GetScrollPos(int bar) const { return m_nScrollPos[bar]; }
    int GetScrollMax(int bar) const { return bar == SB_HORZ ? m_nHScrollMax : m_nVScrollMax; }
    int GetScrollPage(int bar) const { return m_nScrollPage[bar]; }
    // Sets the position, held inside what the bar allows (0 to max - page + 1).
    void SetScrollPos(int bar, int pos);
    // WM_SIZE: the grid takes the focus (which ends an open edit), then resets its bars. The
    // widget passes false for the sizes a grid gets while its dialog is being shown.
    void OnSize(bool takeFocus = true);

    // ---- Painting.
    virtual void OnDraw(CDC* pDC, const RECT& clipBox);
    virtual BOOL DrawFixedCell(CDC* pDC, int nRow, int nCol, RECT rect, BOOL bEraseBk = FALSE);
    virtual BOOL DrawCell(CDC* pDC, int nRow, int nCol, RECT rect, BOOL bEraseBk = FALSE);
    BOOL RedrawCell(int nRow, int nCol, CDC* pDC = nullptr);
    BOOL RedrawCell(const CCellID& cell, CDC* pDC = nullptr) { return RedrawCell(cell.row, cell.col, pDC); }
    BOOL RedrawRow(int row);
    BOOL InvalidateCellRect(const CCellID& cell);

    // ---- Focus and selection.
    CCellID SetFocusCell(CCellID cell);
    CCellID SetFocusCell(int nRow, int nCol) { return SetFocusCell(CCellID(nRow, nCol)); }
    CCellID GetFocusCell() const { return m_idCurrentCell; }
    void SetSelectedRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol);
    void ResetSelectedRange();
    void SelectAllCells();
    void SelectColumns(CCellID currentCell);
    void SelectRows(CCellID currentCell);
    void SelectCells(CCellID currentCell);
    void OnSelecting(const CCellID& currentCell);
    int GetSelectedCount() const { return int(m_SelectedCellMap.size()); }
    BOOL SortTextItems(int nCol, BOOL bAscending);
    int GetSortColumn() const { return m_SortColumn; }
    BOOL GetSortAscending() const { return m_bAscending; }

    // ---- Mouse and keyboard (nFlags: MK_LBUTTON, MK_SHIFT, MK_CONTROL).
    void OnLButtonDown(UINT nFlags, POINT point);
    void OnLButtonUp(UINT nFlags, POINT point);
    void OnLButtonDblClk(UINT nFlags, POINT point);
    void OnMouseMove(UINT nFlags, POINT point);
    void OnTimer(UINT_PTR nIDEvent);
    void OnCaptureChanged();
    // The cursor the grid shows over its client area.
    GridCursor GetCursorForMode() const;
    void OnKeyDown(UINT nChar);  // no key moves, scrolls or selects
    void OnChar(UINT nChar);
    MouseMode GetMouseMode() const { return m_MouseMode; }

    // ---- Editing.
    virtual void OnEditCell(int nRow, int nCol, UINT nChar);
    virtual void OnEndEditCell(int nRow, int nCol, const char* str);
    // The end-of-edit notification, reflected back to the grid by its parent.
    LRESULT OnEndInPlaceEdit(const LV_DISPINFO& info);

protected:
    virtual void OnFixedColumnClick(CCellID& cell);
    virtual void OnFixedRowClick(CCellID& cell);
    // Every cell passes through here before it is deleted.
    virtual void EmptyCell(CGridCell* pCell, int nRow, int nCol);
    // The system's colours; the grid's defaults follow them.
    virtual COLORREF GetSystemColour(int index) const;

    void FillBackground(CDC* pDC, const RECT& clipBox);
    void Invalidate(const RECT* rect = nullptr);

private:
    // Sets one field of an existing cell; FALSE when the cell does not exist.
    template <class Field, class Value>
    BOOL SetCellField(int nRow, int nCol, Field CGridCell::*field, const Value& value)
    {
        CGridCell* cell = GetCell(nRow, nCol);
        if (!cell)
            return FALSE;
        cell->*field = value;
        return TRUE;
    }
    BOOL SortTextItems(int nCol, BOOL bAscending, int low, int high);
    void ScrollBy(int bar, UINT nSBCode, UINT nPos);
    int ScrollLimit(int bar) const;
    void RedrawHeadersOf(const CCellID& cell, const CCellID& other);
    void DrawEdgeRaised(CDC* pDC, const RECT& rect) const;
    void DrawCellImage(CDC* pDC, int image, RECT& rect) const;
    int ImageWidth(int image) const;
    POINT ClipPoint(POINT point) const;
    void InvertBand(const RECT& band);
    void EraseBand();
    void RebuildSelectedMap();
    static unsigned long MapKey(int row, int col);

    GridWindow* m_pWindow = nullptr;

    COLORREF m_crTextColour;
    COLORREF m_crTextBkColour;
    COLORREF m_crBkColour;
    COLORREF m_crFixedTextColour;
    COLORREF m_crFixedBkColour;
    COLORREF m_crWindowText;  // the system's colours as last read
    COLORREF m_crWindowColour;
    COLORREF m_cr3DFace;
    COLORREF m_crShadow;

    int m_nGridLines = GVL_BOTH;
    BOOL m_bEditable = TRUE;
    BOOL m_bListMode = FALSE;

    int m_nRows = 0;
    int m_nFixedRows = 0;
    int m_nCols = 0;
    int m_nFixedCols = 0;
    std::vector<UINT> m_arRowHeights;
    std::vector<UINT> m_arColWidths;
    int m_nMargin = 0;
    int m_nDefCellWidth = 0;
    int m_nDefCellHeight = 30;
    int m_nVScrollMax = 0;
    int m_nHScrollMax = 0;
    int m_nScrollPos[2] = {0, 0};
    int m_nScrollPage[2] = {0, 0};

    CFont m_Font;
    CImageList* m_pImageList = nullptr;
    std::vector<std::vector<std::unique_ptr<CGridCell>>> m_RowData;

    MouseMode m_MouseMode = MouseMode::Nothing;
    POINT m_LeftClickDownPoint{};
    POINT m_LastMousePoint{};
    CCellID m_LeftClickDownCell;
    CCellID m_SelectionStartCell;
    short m_nClickedRow = -1;
    // Keyed by (column << 16) | (row & 0xFFFF).
    std::map<unsigned long, CCellID> m_SelectedCellMap;
    std::map<unsigned long, CCellID> m_PrevSelectedCellMap;
    CCellID m_idCurrentCell;
    UINT m_nTimerID = 0;
    int m_nTimerInterval = 25;
    BOOL m_bAscending = TRUE;
    int m_SortColumn = -1;

    // While a row or column is sized the pointer stays on the far side of its leading edge,
    // so a size never goes negative; the band shown on screen is remembered to erase it.
    bool m_bClipCursor = false;
    RECT m_ClipRect{};
    bool m_bBandShown = false;
    RECT m_Band{};
};

}  // namespace zave::grid
