// Where the grid's cells lie in its client area, and scrolling.
//
// The fixed columns always take x from 0 to the fixed column width and the fixed rows y from
// 0 to the fixed row height; the rest shows columns from the top-left column and rows from the
// top-left row, which the scroll positions (in pixels) choose.

#include "zave/grid/grid_engine.h"

#include <algorithm>
#include <functional>

namespace zave::grid {

// Walks the non-fixed columns from the first one, adding widths until the sum reaches the
// horizontal scroll position, then does the same for rows. The result is the first column whose
// left edge is at or past the scroll position, and likewise for rows. Example: with one fixed
// column, 50-pixel columns and position 120, the sum goes 50, 100, 150, giving column 4. A
// position of exactly 100 gives column 3. Neither index goes past the last column or row.
CCellID GridEngine::GetTopLeftNonFixedCell() const
{
    CCellID cell(m_nFixedRows, m_nFixedCols);
    int right = 0;
    while (right < m_nScrollPos[SB_HORZ] && cell.col < m_nCols - 1)
        right += GetColumnWidth(cell.col++);
    int bottom = 0;
    while (bottom < m_nScrollPos[SB_VERT] && cell.row < m_nRows - 1)
        bottom += GetRowHeight(cell.row++);
    return cell;
}

CCellRange GridEngine::GetVisibleNonFixedCellRange(RECT* pRect) const
{
    // With no window the client rect is all zeros, so both loops below stop at the first row and
    // column, and the range is that single cell.
    const RECT client = m_pWindow ? m_pWindow->GetClientRect() : RECT{};
    const CCellID topLeft = GetTopLeftNonFixedCell();

    int bottom = GetFixedRowHeight();
    int row = topLeft.row;
    // The first row whose bottom edge reaches the client bottom is the last row shown, even if
    // only partly. Example: fixed height 20, rows of 30, client bottom 100: the sums are 50, 80
    // and 110, so the third row is the last, and bottom is cut to 100. If every row fits, the loop
    // runs to m_nRows and the min below brings it back to the last row.
    for (; row < m_nRows; ++row) {
        bottom += GetRowHeight(row);
        if (bottom >= client.bottom) {
            bottom = client.bottom;
            break;
        }
    }
    const int maxRow = std::min(row, m_nRows - 1);

    int right = GetFixedColumnWidth();
    int col = topLeft.col;
    for (; col < m_nCols; ++col) {
        right += GetColumnWidth(col);
        if (right >= client.right) {
            right = client.right;
            break;
        }
    }
    const int maxCol = std::min(col, m_nCols - 1);

    // The rect starts at the client origin, so it covers the fixed rows and columns as well. It is
    // shorter or narrower than the client area when the grid ends before the client edge.
    if (pRect)
        *pRect = RECT{0, 0, right, bottom};
    return CCellRange(topLeft.row, topLeft.col, maxRow, maxCol);
}

// Works like GetVisibleNonFixedCellRange, but drops a last row or column that the client edge cuts
// off. In the 20/30/100 example the sum 110 passes 100, so the third row is dropped. A row ending
// exactly at the edge is kept. When all rows fit, the loop ends without passing the edge and
// nothing is dropped.
CCellRange GridEngine::GetUnobstructedNonFixedCellRange() const
{
    const RECT client = m_pWindow ? m_pWindow->GetClientRect() : RECT{};
    const CCellID topLeft = GetTopLeftNonFixedCell();

    int bottom = GetFixedRowHeight();
    int row = topLeft.row;
    for (; row < m_nRows; ++row) {
        bottom += GetRowHeight(row);
        if (bottom >= client.bottom)
            break;
    }
    int maxRow = std::min(row, m_nRows - 1);
    if (maxRow > 0 && bottom > client.bottom)
        --maxRow;

    int right = GetFixedColumnWidth();
    int col = topLeft.col;
    for (; col < m_nCols; ++col) {
        right += GetColumnWidth(col);
        if (right >= client.right)
            break;
    }
    int maxCol = std::min(col, m_nCols - 1);
    if (maxCol > 0 && right > client.right)
        --maxCol;

    return CCellRange(topLeft.row, topLeft.col, maxRow, maxCol);
}

// Fixed cells are measured from 0, scrolled cells from the fixed extent plus the top-left cell. A
// scrolled cell before the top-left one has no origin and gives FALSE. A cell past the right or
// bottom edge still gets an origin, beyond the client area. Example: fixed width 40, top-left
// column 3 and 50-pixel columns put column 5 at x = 140.
BOOL GridEngine::GetCellOrigin(int nRow, int nCol, POINT* p) const
{
    if (!IsValid(nRow, nCol))
        return FALSE;
    CCellID topLeft;
    if (nCol >= m_nFixedCols || nRow >= m_nFixedRows)
        topLeft = GetTopLeftNonFixedCell();
    if ((nRow >= m_nFixedRows && nRow < topLeft.row) || (nCol >= m_nFixedCols && nCol < topLeft.col))
        return FALSE;

    POINT origin{};
    if (nCol < m_nFixedCols) {
        for (int col = 0; col < nCol; ++col)
            origin.x += GetColumnWidth(col);
    } else {
        origin.x = GetFixedColumnWidth();
        for (int col = topLeft.col; col < nCol; ++col)
            origin.x += GetColumnWidth(col);
    }
    if (nRow < m_nFixedRows) {
        for (int row = 0; row < nRow; ++row)
            origin.y += GetRowHeight(row);
    } else {
        origin.y = GetFixedRowHeight();
        for (int row = topLeft.row; row < nRow; ++row)
            origin.y += GetRowHeight(row);
    }
    if (p)
        *p = origin;
    return TRUE;
}

// Right and bottom are inclusive: a 50-pixel column at x = 140 gives right = 189.
BOOL GridEngine::GetCellRect(int nRow, int nCol, RECT* pRect) const
{
    POINT origin;
    if (!GetCellOrigin(nRow, nCol, &origin))
        return FALSE;
    if (pRect)
        *pRect = RECT{origin.x, origin.y, origin.x + GetColumnWidth(nCol) - 1, origin.y + GetRowHeight(nRow) - 1};
    return TRUE;
}

namespace {

// The index of the column or row under a position along one axis: -1 before the grid, else the
// first fixed one, or the first scrolled one from the top-left, whose far edge lies beyond the
// position; the count when the position lies beyond the last.
int IndexAlong(int position, int fixedCount, int fixedExtent, int firstScrolled, int count,
               const std::function<int(int)>& extentOf)
{
    // Positions left of or above the grid give -1, so GetCellFromPt returns an invalid cell for
    // them.
    if (position < 0)
        return -1;
    // Example: fixed extent 40, first scrolled column 3, 50-pixel columns, position 120. Column 3
    // ends at 90, which does not pass 120. Column 4 ends at 140, which does, so the result is 4,
    // matching GetCellOrigin's 90 to 139 for that column.
    const bool inFixed = position < fixedExtent;
    int edge = inFixed ? 0 : fixedExtent;
    int index = inFixed ? 0 : firstScrolled;
    const int end = inFixed ? fixedCount : count;
    for (; index < end; ++index) {
        edge += extentOf(index);
        if (edge > position)
            break;
    }
    return index;
}

}  // namespace

CCellID GridEngine::GetCellFromPt(POINT point) const
{
    const CCellID topLeft = GetTopLeftNonFixedCell();
    CCellID cell;

    const int col = IndexAlong(point.x, m_nFixedCols, GetFixedColumnWidth(), topLeft.col, m_nCols,
                               [this](int i) { return GetColumnWidth(i); });
    // A point right of the last column falls in the last column.
    cell.col = col >= m_nCols ? m_nCols - 1 : col;
    const int row = IndexAlong(point.y, m_nFixedRows, GetFixedRowHeight(), topLeft.row, m_nRows,
                               [this](int i) { return GetRowHeight(i); });
    // Below the last row there is no cell.
    cell.row = row >= m_nRows ? -1 : row;
    return cell;
}

// A cell counts as visible when its left and top edges lie before the client's right and bottom,
// so a partly shown cell is visible. Each step tests the running edge before adding that column's
// width, and the last step tests the cell's own left edge. Example: client right 100, fixed width
// 40, top-left column 3, 50-pixel columns: column 4 starts at 90 and is visible, while column 5
// starts at 140 and is not.
BOOL GridEngine::IsCellVisible(int nRow, int nCol) const
{
    if (!m_pWindow || !IsValid(nRow, nCol))
        return FALSE;
    CCellID topLeft;
    if (nCol >= m_nFixedCols || nRow >= m_nFixedRows) {
        topLeft = GetTopLeftNonFixedCell();
        if (nCol >= m_nFixedCols && nCol < topLeft.col)
            return FALSE;
        if (nRow >= m_nFixedRows && nRow < topLeft.row)
            return FALSE;
    }
    const RECT client = m_pWindow->GetClientRect();

    int x = nCol < m_nFixedCols ? 0 : GetFixedColumnWidth();
    for (int col = nCol < m_nFixedCols ? 0 : topLeft.col; col <= nCol; ++col) {
        if (x >= client.right)
            return FALSE;
        x += GetColumnWidth(col);
    }
    int y = nRow < m_nFixedRows ? 0 : GetFixedRowHeight();
    for (int row = nRow < m_nFixedRows ? 0 : topLeft.row; row <= nRow; ++row) {
        if (y >= client.bottom)
            return FALSE;
        y += GetRowHeight(row);
    }
    return TRUE;
}

// ---- Scrolling

// A scroll bar with a page stops at max - page + 1, so the last page shows the end exactly.
int GridEngine::ScrollLimit(int bar) const
{
    // Example: max 999 with page 300 gives a limit of 700, and position 700 shows 700 to 999. An
    // empty range (max 0 or less) always gives 0.
    const int max = GetScrollMax(bar);
    if (max <= 0)
        return 0;
    const int page = m_nScrollPage[bar];
    return std::max(0, page > 0 ? max - page + 1 : max);
}

void GridEngine::SetScrollPos(int bar, int pos)
{
    // Callers read m_nScrollPos afterwards to learn where the clamp left it; ScrollBy uses that to
    // see whether a line step moved at all.
    m_nScrollPos[bar] = std::clamp(pos, 0, ScrollLimit(bar));
    if (m_pWindow)
        m_pWindow->SetScrollBar(bar, GetScrollMax(bar), m_nScrollPage[bar], m_nScrollPos[bar]);
}

void GridEngine::ResetScrollBars()
{
    if (!m_pWindow)
        return;
    const RECT client = m_pWindow->GetClientRect();
    const RECT visible{GetFixedColumnWidth(), GetFixedRowHeight(), client.right, client.bottom};
    // When the fixed rows or columns fill the client area, there is no scrolled area and the bars
    // are left as they are.
    if (visible.left >= visible.right || visible.top >= visible.bottom)
        return;
    // The virtual sizes exclude the fixed parts, so they compare directly with the visible area.
    const int virtualWidth = GetVirtualWidth() - visible.left;
    const int virtualHeight = GetVirtualHeight() - visible.top;
    if (!IsValid(GetUnobstructedNonFixedCellRange()))
        return;

    const int visibleWidth = visible.right - visible.left;
    const int visibleHeight = visible.bottom - visible.top;
    m_nScrollPage[SB_HORZ] = visibleWidth;
    m_nScrollPage[SB_VERT] = visibleHeight;
    // There is a range only when the content is larger than a page. Example: virtual height 1000
    // in a 300-pixel area gives max 999, and through ScrollLimit a top position of 700.
    m_nVScrollMax = visibleHeight < virtualHeight ? virtualHeight - 1 : 0;
    m_nHScrollMax = visibleWidth < virtualWidth ? virtualWidth - 1 : 0;
    // A narrower range holds the position inside it, as the scroll bar does.
    SetScrollPos(SB_VERT, m_nScrollPos[SB_VERT]);
    SetScrollPos(SB_HORZ, m_nScrollPos[SB_HORZ]);
}

void GridEngine::OnHScroll(UINT nSBCode, UINT nPos) { ScrollBy(SB_HORZ, nSBCode, nPos); }

void GridEngine::OnVScroll(UINT nSBCode, UINT nPos) { ScrollBy(SB_VERT, nSBCode, nPos); }

void GridEngine::ScrollBy(int bar, UINT nSBCode, UINT nPos)
{
    if (!m_pWindow)
        return;
    // Scrolling takes the focus to the grid window.
    if (!m_pWindow->HasFocus())
        m_pWindow->SetFocus();

    const bool horizontal = bar == SB_HORZ;
    const int pos = m_nScrollPos[bar];
    const int max = GetScrollMax(bar);
    // Read before the position changes: one line is the width or height of the current top-left
    // column or row.
    const CCellID topLeft = GetTopLeftNonFixedCell();
    const RECT client = m_pWindow->GetClientRect();
    const int fixed = horizontal ? GetFixedColumnWidth() : GetFixedRowHeight();
    // The non-fixed part: right of the fixed columns, or below the fixed rows.
    RECT area = client;
    (horizontal ? area.left : area.top) = fixed;

    switch (nSBCode) {
    case SB_LINEDOWN:
        if (pos < max) {
            const int step = horizontal ? GetColumnWidth(topLeft.col) : GetRowHeight(topLeft.row);
            SetScrollPos(bar, pos + step);
            // If the clamp kept the position where it was, nothing moves or repaints.
            if (m_nScrollPos[bar] == pos)
                break;
            RECT moved = client;
            (horizontal ? moved.left : moved.top) = fixed + step;
            // Shifts the already drawn pixels left or up by one step and repaints only the strip
            // of that size uncovered at the far edge.
            m_pWindow->ScrollWindow(horizontal ? -step : 0, horizontal ? 0 : -step, moved);
            RECT strip = client;
            if (horizontal)
                strip.left = client.right - step;
            else
                strip.top = client.bottom - step;
            Invalidate(&strip);
        }
        break;
    case SB_LINEUP: {
        const int first = horizontal ? m_nFixedCols : m_nFixedRows;
        const int top = horizontal ? topLeft.col : topLeft.row;
        // Stops at the first non-fixed column or row. The step is the size of the one just before
        // the top-left, which is the one brought back into view.
        if (pos > 0 && top > first) {
            const int step = horizontal ? GetColumnWidth(top - 1) : GetRowHeight(top - 1);
            SetScrollPos(bar, std::max(0, pos - step));
            m_pWindow->ScrollWindow(horizontal ? step : 0, horizontal ? 0 : step, area);
            RECT strip = area;
            if (horizontal)
                strip.right = fixed + step;
            else
                strip.bottom = fixed + step;
            Invalidate(&strip);
        }
        break;
    }
    case SB_PAGEDOWN:
        if (pos < max) {
            // A page is the size of the non-fixed area. The new position is clamped again to
            // ScrollLimit, and the whole non-fixed area is repainted instead of shifted.
            const int page = horizontal ? area.right - area.left : area.bottom - area.top;
            SetScrollPos(bar, std::min(max, pos + page));
            Invalidate(&area);
        }
        break;
    case SB_PAGEUP:
        if (pos > 0) {
            const int page = horizontal ? area.right - area.left : area.bottom - area.top;
            SetScrollPos(bar, std::max(0, pos - page));
            Invalidate(&area);
        }
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The bar's reported position is taken as a pixel position and clamped by SetScrollPos.
        SetScrollPos(bar, int(nPos));
        Invalidate(&area);
        break;
    case SB_TOP:
        if (pos > 0) {
            // Jumps to either end repaint the whole client area, fixed headers included.
            SetScrollPos(bar, 0);
            Invalidate();
        }
        break;
    case SB_BOTTOM:
        if (pos < max) {
            SetScrollPos(bar, max);
            Invalidate();
        }
        break;
    default:
        break;
    }
}

void GridEngine::OnSize(bool takeFocus)
{
    if (m_pWindow && takeFocus)
        m_pWindow->SetFocus();
    // A new size changes the page size and ranges, so the bars are rebuilt each time.
    ResetScrollBars();
}

}  // namespace zave::grid
