// The focus cell, the selection, sorting, and what the mouse and the keyboard do.

#include "zave/grid/grid_engine.h"

#include <algorithm>

namespace zave::grid {

namespace {

// How near a divider (in pixels) the pointer must be to size a row or column.
constexpr int kResizeCaptureRange = 3;

}  // namespace

// ---- Focus and selection

CCellID GridEngine::SetFocusCell(CCellID cell)
{
    // Asking for the cell that already has the focus returns at once, so neither the redraw nor
    // the editor runs again.
    if (cell == m_idCurrentCell)
        return m_idCurrentCell;
    const CCellID previous = m_idCurrentCell;
    m_idCurrentCell = cell;
    // The old cell loses its focused flag, and its headers are redrawn only if the new cell lies
    // in another column or row.
    if (IsValid(previous)) {
        SetItemState(previous.row, previous.col, GetItemState(previous.row, previous.col) & ~GVIS_FOCUSED);
        RedrawCell(previous);
        RedrawHeadersOf(previous, m_idCurrentCell);
    }
    if (IsValid(m_idCurrentCell)) {
        SetItemState(m_idCurrentCell.row, m_idCurrentCell.col,
                     GetItemState(m_idCurrentCell.row, m_idCurrentCell.col) | GVIS_FOCUSED);
        RedrawCell(m_idCurrentCell);
        RedrawHeadersOf(m_idCurrentCell, previous);
    }
    // Moving the focus onto a cell opens its editor (or toggles its check) at once.
    OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, VK_LBUTTON);
    // An invalid target such as (-1, -1) just clears the focus, since OnEditCell stops on a cell
    // that is not visible.
    return previous;
}

// The headers of a cell's column and row change between raised-bold and plain when the focus
// leaves or reaches that column or row.
void GridEngine::RedrawHeadersOf(const CCellID& cell, const CCellID& other)
{
    // Example: moving the focus along a row redraws only the column headers of the old and new
    // columns. The row headers are left alone because both cells share a row.
    if (cell.col != other.col)
        for (int row = 0; row < m_nFixedRows; ++row)
            RedrawCell(row, cell.col);
    if (cell.row != other.row)
        for (int col = 0; col < m_nFixedCols; ++col)
            RedrawCell(cell.row, col);
}

void GridEngine::SetSelectedRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol)
{
    const CCellRange range(nMinRow, nMinCol, nMaxRow, nMaxCol);

    // Every selected cell is taken from the map first, then its flag is cleared.
    std::vector<CCellID> selected;
    for (const auto& [key, cell] : m_SelectedCellMap)
        selected.push_back(cell);
    for (const CCellID& cell : selected) {
        if (!IsValid(cell))
            continue;
        SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) & ~GVIS_SELECTED);
        // A cell inside the new range is not repainted here, because the range loop below sets its
        // flag again and repaints it.
        if (!range.InRange(cell))
            InvalidateCellRect(cell);
    }
    // Cells kept from before the press (Ctrl held) stay selected.
    for (const auto& [key, cell] : m_PrevSelectedCellMap) {
        if (!IsValid(cell))
            continue;
        SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) | GVIS_SELECTED);
        InvalidateCellRect(cell);
    }
    // An invalid range such as (-1, -1, -1, -1) selects nothing. Only the cells kept from before
    // the press stay selected.
    if (IsValid(range)) {
        for (int row = nMinRow; row <= nMaxRow; ++row) {
            for (int col = nMinCol; col <= nMaxCol; ++col) {
                const UINT state = GetItemState(row, col);
                if (state & GVIS_SELECTED)
                    continue;
                SetItemState(row, col, state | GVIS_SELECTED);
                InvalidateCellRect(CCellID(row, col));
            }
        }
    }
}

// Clears the selection, except for cells held in m_PrevSelectedCellMap.
void GridEngine::ResetSelectedRange() { SetSelectedRange(-1, -1, -1, -1); }

void GridEngine::SelectAllCells() { SetSelectedRange(m_nFixedRows, m_nFixedCols, m_nRows - 1, m_nCols - 1); }

// Selects every non-fixed row across the columns between the anchor column and the given one.
// Example: anchor column 2 and current column 5 select columns 2 to 5. A fixed column as the
// current cell is ignored.
void GridEngine::SelectColumns(CCellID currentCell)
{
    if (!IsValid(currentCell) || currentCell.col < m_nFixedCols)
        return;
    SetSelectedRange(m_nFixedRows, std::min(m_SelectionStartCell.col, currentCell.col), m_nRows - 1,
                     std::max(m_SelectionStartCell.col, currentCell.col));
}

// Same as SelectColumns, but for whole rows between the anchor row and the given one.
void GridEngine::SelectRows(CCellID currentCell)
{
    if (!IsValid(currentCell) || currentCell.row < m_nFixedRows)
        return;
    SetSelectedRange(std::min(m_SelectionStartCell.row, currentCell.row), m_nFixedCols,
                     std::max(m_SelectionStartCell.row, currentCell.row), m_nCols - 1);
}

// Selects the rectangle whose corners are the anchor cell and the given cell. Nothing happens if
// the given cell is fixed.
void GridEngine::SelectCells(CCellID currentCell)
{
    if (!IsValid(currentCell) || currentCell.row < m_nFixedRows || currentCell.col < m_nFixedCols)
        return;
    SetSelectedRange(std::min(m_SelectionStartCell.row, currentCell.row),
                     std::min(m_SelectionStartCell.col, currentCell.col),
                     std::max(m_SelectionStartCell.row, currentCell.row),
                     std::max(m_SelectionStartCell.col, currentCell.col));
}

void GridEngine::OnSelecting(const CCellID& currentCell)
{
    // Any mode that is not a selecting mode leaves the selection unchanged.
    switch (m_MouseMode) {
    case MouseMode::SelectAll: SelectAllCells(); break;
    case MouseMode::SelectCols: SelectColumns(currentCell); break;
    case MouseMode::SelectRows: SelectRows(currentCell); break;
    case MouseMode::SelectCells: SelectCells(currentCell); break;
    default: break;
    }
}

// ---- Sorting

BOOL GridEngine::SortTextItems(int nCol, BOOL bAscending)
{
    // An open editor ends before its rows move, so its text goes back into its own cell.
    if (m_pWindow)
        m_pWindow->EndInPlaceEdit();
    // Selection and focus are dropped before rows move, since they name cells by row and column.
    // The selection map is rebuilt from the cell states afterwards.
    ResetSelectedRange();
    SetFocusCell(-1, -1);
    // All non-fixed rows take part; -1 as high means the last row.
    const BOOL sorted = SortTextItems(nCol, bAscending, m_nFixedRows, -1);
    RebuildSelectedMap();
    return sorted;
}

// A partition sort on the column's texts as byte strings; two rows change places only when
// their texts differ, each carrying its cells and its height.
BOOL GridEngine::SortTextItems(int nCol, BOOL bAscending, int low, int high)
{
    if (nCol >= m_nCols)
        return FALSE;
    if (high == -1)
        high = m_nRows - 1;
    int lo = low;
    int hi = high;
    if (hi <= lo)
        return FALSE;

    // The pivot text is copied, so it stays the same when swaps move rows under its index.
    const std::string mid = GetItemText((lo + hi) / 2, nCol);
    // Texts compare bytewise, so uppercase letters come before lowercase ones. Descending order
    // just flips the comparison.
    auto before = [&](const std::string& a, const std::string& b) { return bAscending ? a < b : a > b; };
    while (lo <= hi) {
        // The scans stop at the ends of this subrange, so they never read outside it.
        while (lo < high && before(GetItemText(lo, nCol), mid))
            ++lo;
        while (hi > low && before(mid, GetItemText(hi, nCol)))
            --hi;
        if (lo <= hi) {
            // Rows with equal texts are not swapped, but both indices still advance.
            if (GetItemText(lo, nCol) != GetItemText(hi, nCol)) {
                std::swap(m_RowData[size_t(lo)], m_RowData[size_t(hi)]);
                std::swap(m_arRowHeights[size_t(lo)], m_arRowHeights[size_t(hi)]);
            }
            ++lo;
            --hi;
        }
    }
    // Example: ascending on c, a, b with pivot a swaps rows 0 and 1, leaving a, c, b with lo = 1
    // and hi = 0. The recursion then sorts rows 1 to 2 into b, c.
    if (low < hi)
        SortTextItems(nCol, bAscending, low, hi);
    if (lo < high)
        SortTextItems(nCol, bAscending, lo, high);
    return TRUE;
}

// Selected cells that moved with their rows are found again where they now are.
void GridEngine::RebuildSelectedMap()
{
    // Scans every cell, fixed ones included, and keys each selected one by MapKey.
    m_SelectedCellMap.clear();
    for (int row = 0; row < m_nRows; ++row)
        for (int col = 0; col < m_nCols; ++col)
            if (m_RowData[size_t(row)][size_t(col)]->state & GVIS_SELECTED)
                m_SelectedCellMap[MapKey(row, col)] = CCellID(row, col);
}

// ---- Mouse

POINT GridEngine::ClipPoint(POINT point) const
{
    if (!m_bClipCursor)
        return point;
    // The left edge is inclusive and the right exclusive. The max keeps the bounds in order for a
    // zero-width rect, which std::clamp requires.
    point.x = std::clamp(point.x, m_ClipRect.left, std::max(m_ClipRect.left, m_ClipRect.right - 1));
    point.y = std::clamp(point.y, m_ClipRect.top, std::max(m_ClipRect.top, m_ClipRect.bottom - 1));
    return point;
}

void GridEngine::InvertBand(const RECT& band)
{
    // The band is recorded so that EraseBand can invert the same rect again to take it off.
    m_Band = band;
    m_bBandShown = true;
    if (m_pWindow)
        m_pWindow->InvertRect(band);
}

void GridEngine::EraseBand()
{
    // The flag stops a second erase from inverting the band back onto the screen.
    if (!m_bBandShown)
        return;
    m_bBandShown = false;
    if (m_pWindow)
        m_pWindow->InvertRect(m_Band);
}

void GridEngine::OnLButtonDown(UINT nFlags, POINT point)
{
    if (!m_pWindow)
        return;
    m_LeftClickDownPoint = point;
    m_LeftClickDownCell = GetCellFromPt(point);
    // A press outside any cell, such as below the last row, is ignored.
    if (!IsValid(m_LeftClickDownCell))
        return;

    // With Shift held, the anchor stays at the focus cell, so the selection stretches from there
    // to the press.
    m_SelectionStartCell = (nFlags & MK_SHIFT) ? m_idCurrentCell : m_LeftClickDownCell;
    m_pWindow->SetFocus();

    // A press on the focus cell only prepares an edit. The editor opens on release, and no capture
    // or timer is taken.
    if (m_LeftClickDownCell == m_idCurrentCell) {
        m_MouseMode = MouseMode::PrepareEdit;
        return;
    }

    // Clearing first makes the second call run in full even if the clamped target is already the
    // focus cell. A press on a header moves the focus to the first non-fixed cell of that column
    // or row.
    SetFocusCell(-1, -1);
    SetFocusCell(std::max(m_LeftClickDownCell.row, m_nFixedRows), std::max(m_LeftClickDownCell.col, m_nFixedCols));

    m_pWindow->SetCapture();
    const RECT client = m_pWindow->GetClientRect();

    // The divider mode comes from the hover check in OnMouseMove.
    if (m_MouseMode == MouseMode::OverColDivide) {
        m_MouseMode = MouseMode::SizingCol;
        POINT start;
        if (!GetCellOrigin(0, m_LeftClickDownCell.col, &start))
            return;
        InvertBand(RECT{point.x, client.top, point.x + 2, client.bottom});
        // Just right of a column's left edge is the divider of the column before.
        if (point.x - start.x <= kResizeCaptureRange)
            if (!GetCellOrigin(0, --m_LeftClickDownCell.col, &start))
                return;
        // The pointer is kept at or right of the column's left edge, so the width set on release
        // is never negative.
        m_ClipRect = RECT{start.x, client.top, client.right, client.bottom};
        m_bClipCursor = true;
    } else if (m_MouseMode == MouseMode::OverRowDivide) {
        m_MouseMode = MouseMode::SizingRow;
        POINT start;
        if (!GetCellOrigin(m_LeftClickDownCell.row, 0, &start))
            return;
        InvertBand(RECT{client.left, point.y, client.right, point.y + 2});
        if (point.y - start.y <= kResizeCaptureRange)
            if (!GetCellOrigin(--m_LeftClickDownCell.row, 0, &start))
                return;
        m_ClipRect = RECT{client.left, start.y, client.right, client.bottom};
        m_bClipCursor = true;
    } else {
        // Without Ctrl, the earlier selection is dropped. With it, the earlier selection is kept
        // alongside the new range.
        m_PrevSelectedCellMap.clear();
        if (nFlags & MK_CONTROL)
            m_PrevSelectedCellMap = m_SelectedCellMap;
        if (m_LeftClickDownCell.row < m_nFixedRows) {
            OnFixedRowClick(m_LeftClickDownCell);
        } else if (m_LeftClickDownCell.col < m_nFixedCols) {
            OnFixedColumnClick(m_LeftClickDownCell);
        } else {
            m_MouseMode = m_bListMode ? MouseMode::SelectRows : MouseMode::SelectCells;
            OnSelecting(m_LeftClickDownCell);
        }
        // The timer runs only for selecting presses; OnTimer uses it to reach the edge cells while
        // the pointer is outside.
        m_nTimerID = kSelectionTimerId;
        m_pWindow->SetTimer(m_nTimerID, UINT(m_nTimerInterval));
    }
    m_LastMousePoint = point;
    m_nClickedRow = static_cast<short>(m_LeftClickDownCell.row);
}

void GridEngine::OnFixedRowClick(CCellID& cell)
{
    if (!m_bListMode) {
        // Outside list mode, a header-row click selects the column, or every cell when it is the
        // corner.
        m_MouseMode = cell.col < m_nFixedCols ? MouseMode::SelectAll : MouseMode::SelectCols;
        OnSelecting(cell);
        return;
    }
    // In list mode, a second click on the sort column flips the order. A new column always starts
    // ascending.
    if (cell.col == m_SortColumn) {
        m_bAscending = !m_bAscending;
    } else {
        m_bAscending = TRUE;
        m_SortColumn = cell.col;
    }
    if (m_pWindow)
        m_pWindow->SetCursor(GridCursor::Wait);
    SortTextItems(m_SortColumn, m_bAscending);
    // The cursor goes back to what the current mouse mode shows.
    if (m_pWindow)
        m_pWindow->SetCursor(GetCursorForMode());
    Invalidate();
}

void GridEngine::OnFixedColumnClick(CCellID& cell)
{
    m_MouseMode = cell.row < m_nFixedRows ? MouseMode::SelectAll : MouseMode::SelectRows;
    OnSelecting(cell);
}

void GridEngine::OnMouseMove(UINT nFlags, POINT point)
{
    if (!m_pWindow)
        return;
    // While a size is dragged, the pointer is held inside the clip rect. Positions outside the
    // client area are ignored.
    point = ClipPoint(point);
    const RECT client = m_pWindow->GetClientRect();
    if (point.x < client.left || point.x >= client.right || point.y < client.top || point.y >= client.bottom)
        return;

    if (!(nFlags & MK_LBUTTON)) {
        auto setMode = [&](MouseMode mode) {
            // The cursor changes only when the mode changes.
            if (m_MouseMode != mode)
                m_pWindow->SetCursor(mode == MouseMode::OverColDivide   ? GridCursor::SizeWE
                                     : mode == MouseMode::OverRowDivide ? GridCursor::SizeNS
                                                                        : GridCursor::Arrow);
            m_MouseMode = mode;
        };
        // In the header row, a point within 3 pixels of a column edge is over a divider. Column
        // 0's left edge does not count. Example: a column from 90 of width 50 (end 140) is on a
        // divider at x = 92 or x = 138, but not at x = 100.
        if (point.y < GetFixedRowHeight()) {
            const CCellID cell = GetCellFromPt(point);
            POINT start;
            if (!GetCellOrigin(cell, &start))
                return;
            const int end = start.x + GetColumnWidth(cell.col);
            if ((point.x - start.x <= kResizeCaptureRange && cell.col != 0) || end - point.x <= kResizeCaptureRange)
                setMode(MouseMode::OverColDivide);
            else
                setMode(MouseMode::Nothing);
        } else if (point.x < GetFixedColumnWidth()) {
            const CCellID cell = GetCellFromPt(point);
            POINT start;
            if (!GetCellOrigin(cell, &start))
                return;
            const int end = start.y + GetRowHeight(cell.row);
            if ((point.y - start.y <= kResizeCaptureRange && cell.row != 0) || end - point.y <= kResizeCaptureRange)
                setMode(MouseMode::OverRowDivide);
            else
                setMode(MouseMode::Nothing);
        } else {
            setMode(MouseMode::Nothing);
        }
        m_LastMousePoint = point;
        return;
    }

    // A drag that began outside every cell does nothing.
    if (!IsValid(m_LeftClickDownCell)) {
        m_LastMousePoint = point;
        return;
    }
    switch (m_MouseMode) {
    case MouseMode::SelectCols:
    case MouseMode::SelectRows:
    case MouseMode::SelectCells: {
        const CCellID cell = GetCellFromPt(point);
        if (IsValid(cell)) {
            OnSelecting(cell);
            // Dragging moves the focus only onto non-fixed cells.
            if (cell.row >= m_nFixedRows && cell.col >= m_nFixedCols)
                SetFocusCell(cell);
        }
        break;
    }
    case MouseMode::SizingCol:
        // The old band is erased before the new one is drawn, so only one band shows.
        EraseBand();
        InvertBand(RECT{point.x, client.top, point.x + 2, client.bottom});
        break;
    case MouseMode::SizingRow:
        EraseBand();
        InvertBand(RECT{client.left, point.y, client.right, point.y + 2});
        break;
    default:
        break;
    }
    m_LastMousePoint = point;
}

void GridEngine::OnLButtonUp(UINT nFlags, POINT point)
{
    if (!m_pWindow)
        return;
    // The point is clipped before the flag is cleared, so a resize uses the clipped position.
    point = ClipPoint(point);
    m_bClipCursor = false;
    // Only non-edit presses take the capture, so the release only drops the capture and the timer
    // when one was taken.
    const bool hadCapture = m_pWindow->HasCapture();
    if (hadCapture) {
        m_pWindow->ReleaseCapture();
        m_pWindow->KillTimer(m_nTimerID);
        m_nTimerID = 0;
    }

    if (m_MouseMode == MouseMode::PrepareEdit) {
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, VK_LBUTTON);
    } else if (m_MouseMode == MouseMode::SizingCol) {
        EraseBand();
        POINT start;
        // A release at the press point leaves the size alone. Otherwise the new width is the
        // release x minus the column's left edge. Example: edge at 90, release at 170 gives 80.
        if (m_LeftClickDownPoint != point && GetCellOrigin(m_LeftClickDownCell, &start)) {
            SetColumnWidth(m_LeftClickDownCell.col, point.x - start.x);
            ResetScrollBars();
            Invalidate();
        }
    } else if (m_MouseMode == MouseMode::SizingRow) {
        EraseBand();
        POINT start;
        if (m_LeftClickDownPoint != point && GetCellOrigin(m_LeftClickDownCell, &start)) {
            SetRowHeight(m_LeftClickDownCell.row, point.y - start.y);
            ResetScrollBars();
            Invalidate();
        }
    }
    // EraseBand does nothing if the band is already gone.
    EraseBand();

    m_MouseMode = MouseMode::Nothing;
    m_pWindow->SetCursor(GridCursor::Arrow);

    if (IsValid(m_LeftClickDownCell)) {
        const WPARAM wParam = WPARAM(m_pWindow->GetDlgCtrlID() & 0xFFFF);  // notification code 0 above
        m_pWindow->PostToParent(WM_COMMAND, wParam, m_pWindow->GetHandle());
    }
    // Ending a capture makes the system report the pointer where it is, which finds a divider
    // under it again (a double click on a divider depends on that).
    if (hadCapture)
        OnMouseMove(nFlags & ~MK_LBUTTON, point);
}

void GridEngine::OnLButtonDblClk(UINT, POINT point)
{
    if (!m_pWindow)
        return;
    // Double-clicking a divider sizes the column to fit. A point just right of a column's left
    // edge belongs to the divider of the column before it.
    if (m_MouseMode == MouseMode::OverColDivide) {
        CCellID cell = GetCellFromPt(point);
        POINT start;
        if (!GetCellOrigin(0, cell.col, &start))
            return;
        if (point.x - start.x <= kResizeCaptureRange)
            --cell.col;
        AutoSizeColumn(cell.col);
        Invalidate();
    } else if (m_MouseMode == MouseMode::OverRowDivide) {
        CCellID cell = GetCellFromPt(point);
        POINT start;
        if (!GetCellOrigin(cell.row, 0, &start))
            return;
        if (point.y - start.y <= kResizeCaptureRange)
            --cell.row;
        AutoSizeRow(cell.row);
        Invalidate();
    } else if (m_MouseMode == MouseMode::Nothing) {
        // A double click on a non-fixed cell edits the focus cell. In list mode, a row header cell
        // beside a non-fixed row is edited directly.
        if (IsValid(m_LeftClickDownCell) && m_LeftClickDownCell.row >= m_nFixedRows &&
            m_LeftClickDownCell.col >= m_nFixedCols) {
            OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, VK_LBUTTON);
        } else if (m_bListMode) {
            const CCellID cell = GetCellFromPt(point);
            if (IsValid(cell) && cell.row >= m_nFixedRows && cell.col < m_nFixedCols)
                OnEditCell(cell.row, cell.col, VK_LBUTTON);
        }
    }
}

// While the button is held past an edge, the selection reaches the edge cells; the grid does
// not scroll for it.
void GridEngine::OnTimer(UINT_PTR nIDEvent)
{
    // Other timers, and ticks that arrive after the timer was stopped, are ignored.
    if (!m_pWindow || nIDEvent != m_nTimerID || m_nTimerID == 0)
        return;
    const POINT origin = m_pWindow->GetCursorPos();
    const RECT client = m_pWindow->GetClientRect();
    const int fixedHeight = GetFixedRowHeight();
    const int fixedWidth = GetFixedColumnWidth();

    if (origin.y > client.bottom) {
        OnKeyDown(VK_DOWN);
        // The point used sits on the crossed edge, or just inside the fixed extent, so it names
        // the edge cell of the scrolled area.
        OnSelecting(GetCellFromPt(POINT{origin.x, client.bottom}));
    } else if (origin.y < fixedHeight) {
        OnKeyDown(VK_UP);
        OnSelecting(GetCellFromPt(POINT{origin.x, fixedHeight + 1}));
    }
    if (origin.x > client.right) {
        OnKeyDown(VK_RIGHT);
        OnSelecting(GetCellFromPt(POINT{client.right, origin.y}));
    } else if (origin.x < fixedWidth) {
        OnKeyDown(VK_LEFT);
        OnSelecting(GetCellFromPt(POINT{fixedWidth + 1, origin.y}));
    }
}

void GridEngine::OnCaptureChanged()
{
    // A lost capture stops the selection timer so that its ticks are not acted on.
    if (m_nTimerID != 0 && m_pWindow)
        m_pWindow->KillTimer(m_nTimerID);
    m_nTimerID = 0;
}

// Gives the cursor for divider hovering, and the arrow for every other mode.
GridCursor GridEngine::GetCursorForMode() const
{
    switch (m_MouseMode) {
    case MouseMode::OverRowDivide: return GridCursor::SizeNS;
    case MouseMode::OverColDivide: return GridCursor::SizeWE;
    default: return GridCursor::Arrow;
    }
}

// ---- Keyboard

void GridEngine::OnKeyDown(UINT) {}

void GridEngine::OnChar(UINT nChar)
{
    // Typing opens the focus cell's editor with the key as its first character, but only when no
    // mouse action is under way and the cell is on screen.
    if (m_MouseMode == MouseMode::Nothing && IsCellVisible(m_idCurrentCell))
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, nChar);
}

}  // namespace zave::grid
