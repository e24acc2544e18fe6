// Painting the grid through a device context: background, header cells, normal cells and
// grid lines, and redrawing single cells at once.

#include "zave/grid/grid_engine.h"

#include "zave/grid/image_list.h"

#include <algorithm>

namespace zave::grid {

namespace {

bool Intersect(const RECT& a, const RECT& b, RECT* out)
{
    const RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    // Gives false for an empty overlap and leaves out untouched.
    if (r.left >= r.right || r.top >= r.bottom)
        return false;
    *out = r;
    return true;
}

}  // namespace

void GridEngine::FillBackground(CDC* pDC, const RECT& clipBox)
{
    RECT visible;
    GetVisibleNonFixedCellRange(&visible);
    const int fixedWidth = GetFixedColumnWidth();
    const int fixedHeight = GetFixedRowHeight();

    auto fill = [&](const RECT& rect, COLORREF colour) {
        RECT part;
        if (Intersect(rect, clipBox, &part))
            pDC->FillSolidRect(&part, colour);
    };
    // In order: the fixed-column strip, the fixed-row strip, the cell area, then the parts right
    // of and below the visible cells in m_crBkColour. Each is clipped to the clip box.
    fill(RECT{0, 0, fixedWidth, visible.bottom}, m_crFixedBkColour);
    fill(RECT{fixedWidth, 0, visible.right, fixedHeight}, m_crFixedBkColour);
    fill(RECT{fixedWidth, fixedHeight, visible.right, visible.bottom}, m_crTextBkColour);
    fill(RECT{visible.right, 0, clipBox.right, clipBox.bottom}, m_crBkColour);
    fill(RECT{0, visible.bottom, clipBox.right, clipBox.bottom}, m_crBkColour);
}

void GridEngine::OnDraw(CDC* pDC, const RECT& clipBox)
{
    FillBackground(pDC, clipBox);

    const int fixedWidth = GetFixedColumnWidth();
    const int fixedHeight = GetFixedRowHeight();
    RECT visible;
    const CCellRange cells = GetVisibleNonFixedCellRange(&visible);
    const int minRow = cells.GetMinRow();
    const int minCol = cells.GetMinCol();
    const int maxRow = cells.GetMaxRow();
    const int maxCol = cells.GetMaxCol();

    // The corner cells, where the fixed rows meet the fixed columns.
    RECT rect{};
    // Cell rectangles here are inclusive: bottom is top + height - 1. Starting at -1 makes the
    // first top 0. Heights of 20 and 25 give rows spanning 0–19 and 20–44.
    rect.bottom = -1;
    for (int row = 0; row < m_nFixedRows; ++row) {
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + GetRowHeight(row) - 1;
        rect.right = -1;
        for (int col = 0; col < m_nFixedCols; ++col) {
            rect.left = rect.right + 1;
            rect.right = rect.left + GetColumnWidth(col) - 1;
            DrawFixedCell(pDC, row, col, rect, FALSE);
        }
    }

    // Walks the rows and columns of a block of cells, skipping those wholly outside the clip
    // box and stopping at the first past it.
    auto paint = [&](int firstRow, int lastRow, int top, int firstCol, int lastCol, int left, bool fixed) {
        RECT cell{};
        cell.bottom = top - 1;
        for (int row = firstRow; row <= lastRow; ++row) {
            cell.top = cell.bottom + 1;
            cell.bottom = cell.top + GetRowHeight(row) - 1;
            // Rows only go further down, so once one starts below the clip box none of the rest
            // can show.
            if (cell.top > clipBox.bottom)
                break;
            if (cell.bottom < clipBox.top)
                continue;
            cell.right = left - 1;
            for (int col = firstCol; col <= lastCol; ++col) {
                cell.left = cell.right + 1;
                cell.right = cell.left + GetColumnWidth(col) - 1;
                if (cell.left > clipBox.right)
                    break;
                if (cell.right < clipBox.left)
                    continue;
                if (fixed)
                    DrawFixedCell(pDC, row, col, cell, FALSE);
                else
                    DrawCell(pDC, row, col, cell, FALSE);
            }
        }
    };
    // First the fixed columns beside the visible rows, then the fixed rows above the visible
    // columns, then the visible normal cells.
    paint(minRow, maxRow, fixedHeight, 0, m_nFixedCols - 1, 0, true);
    paint(0, m_nFixedRows - 1, 0, minCol, maxCol, fixedWidth, true);
    paint(minRow, maxRow, fixedHeight, minCol, maxCol, fixedWidth, false);

    pDC->SelectStockObject(BLACK_PEN);
    if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT) {
        int x = fixedWidth;
        for (int col = minCol; col <= maxCol; ++col) {
            x += GetColumnWidth(col);
            // Each line sits on the last pixel of its column, which is inside the inclusive cell
            // rectangle.
            pDC->MoveTo(x - 1, fixedHeight);
            pDC->LineTo(x - 1, visible.bottom);
        }
    }
    if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ) {
        int y = fixedHeight;
        for (int row = minRow; row <= maxRow; ++row) {
            y += GetRowHeight(row);
            pDC->MoveTo(fixedWidth, y - 1);
            pDC->LineTo(visible.right, y - 1);
        }
    }
}

// A raised two-pixel edge inside the rectangle (right and bottom exclusive).
void GridEngine::DrawEdgeRaised(CDC* pDC, const RECT& r) const
{
    auto frame = [&](const RECT& e, COLORREF light, COLORREF dark) {
        const RECT top{e.left, e.top, e.right - 1, e.top + 1};
        const RECT left{e.left, e.top, e.left + 1, e.bottom - 1};
        const RECT bottom{e.left, e.bottom - 1, e.right, e.bottom};
        const RECT right{e.right - 1, e.top, e.right, e.bottom};
        pDC->FillSolidRect(&top, light);
        pDC->FillSolidRect(&left, light);
        pDC->FillSolidRect(&bottom, dark);
        pDC->FillSolidRect(&right, dark);
    };
    // The outer frame is light on the top and left and dark on the bottom and right. The inner
    // frame, inset one pixel, repeats this with softer colours.
    frame(r, GetSystemColour(COLOR_3DLIGHT), GetSystemColour(COLOR_3DDKSHADOW));
    frame(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, GetSystemColour(COLOR_BTNHIGHLIGHT),
          GetSystemColour(COLOR_BTNSHADOW));
}

// Draws the cell's image at the rectangle's top-left and moves the rectangle's left past it.
void GridEngine::DrawCellImage(CDC* pDC, int image, RECT& rect) const
{
    const int width = ImageWidth(image);
    if (width < 0)
        return;
    // This is reached only when ImageWidth found the image, so m_pImageList is not null here.
    m_pImageList->Draw(pDC, image, POINT{rect.left, rect.top});
    rect.left += width + m_nMargin;
}

BOOL GridEngine::DrawFixedCell(CDC* pDC, int nRow, int nCol, RECT rect, BOOL bEraseBk)
{
    GridItem item;
    // Gives FALSE for a cell outside the grid, before anything is drawn.
    if (!GetCellItem(&item, nRow, nCol, GVIF_TEXT | GVIF_FORMAT | GVIF_IMAGE))
        return FALSE;
    if (bEraseBk)
        pDC->FillSolidRect(&rect, m_crFixedBkColour);
    // Set before SaveDC, so this text colour stays in the DC after the RestoreDC below.
    pDC->SetTextColor(m_crFixedTextColour);
    const int saved = pDC->SaveDC();

    const CCellID focus = m_idCurrentCell;
    if (IsValid(focus) && (focus.row == nRow || focus.col == nCol)) {
        // The headers of the focus cell's row and column stand out raised and bold.
        DrawEdgeRaised(pDC, RECT{rect.left, rect.top, rect.right + 1, rect.bottom + 1});
        rect = RECT{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
        LOGFONTA bold = m_Font.GetLogFont();
        bold.lfWeight = FW_BOLD;
        pDC->SelectObject(CFont(bold));
    } else {
        // The other headers get a one-pixel highlight along the top and left and a dark line along
        // the right and bottom.
        pDC->SelectObject(CPen(PS_SOLID, 1, GetSystemColour(COLOR_BTNHIGHLIGHT)));
        pDC->MoveTo(rect.right, rect.top);
        pDC->LineTo(rect.left, rect.top);
        pDC->LineTo(rect.left, rect.bottom);
        pDC->SelectObject(CPen(PS_SOLID, 1, GetSystemColour(COLOR_3DDKSHADOW)));
        pDC->MoveTo(rect.right, rect.top);
        pDC->LineTo(rect.right, rect.bottom);
        pDC->LineTo(rect.left, rect.bottom);
        rect = RECT{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
        pDC->SelectObject(m_Font);
    }
    pDC->SetBkMode(TRANSPARENT);
    rect.left += m_nMargin;
    rect.right -= m_nMargin;
    DrawCellImage(pDC, item.image, rect);
    pDC->DrawText(item.text, &rect, item.format);
    // Undoes the fonts, pens and background mode selected since SaveDC.
    pDC->RestoreDC(saved);
    return TRUE;
}

BOOL GridEngine::DrawCell(CDC* pDC, int nRow, int nCol, RECT rect, BOOL bEraseBk)
{
    GridItem item;
    if (!GetCellItem(&item, nRow, nCol,
                     GVIF_TEXT | GVIF_IMAGE | GVIF_PARAM | GVIF_STATE | GVIF_FORMAT | GVIF_COLOURCELL))
        return FALSE;
    const int saved = pDC->SaveDC();
    pDC->SetBkMode(TRANSPARENT);

    // A focused cell draws a black border and has its contents inset by one pixel.
    if (item.state & GVIS_FOCUSED) {
        if (bEraseBk)
            pDC->FillSolidRect(&rect, m_crTextBkColour);
        pDC->SetTextColor(m_crTextColour);
        pDC->SelectStockObject(BLACK_PEN);
        pDC->MoveTo(rect.left, rect.top);
        pDC->LineTo(rect.right - 1, rect.top);
        pDC->LineTo(rect.right - 1, rect.bottom - 1);
        pDC->LineTo(rect.left, rect.bottom - 1);
        pDC->LineTo(rect.left, rect.top);
        rect = RECT{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    } else if (item.state & GVIS_SELECTED) {
        // A selected cell is always filled, whatever bEraseBk says, and the fill is widened by one
        // pixel to cover the inclusive right and bottom edges.
        const RECT highlight{rect.left, rect.top, rect.right + 1, rect.bottom + 1};
        pDC->FillSolidRect(&highlight, GetSystemColour(COLOR_HIGHLIGHT));
        pDC->SetTextColor(GetSystemColour(COLOR_HIGHLIGHTTEXT));
    } else {
        if (bEraseBk)
            pDC->FillSolidRect(&rect, m_crTextBkColour);
        pDC->SetTextColor(m_crTextColour);
    }

    pDC->SelectObject(m_Font);
    rect.left += m_nMargin;
    rect.right -= m_nMargin;
    DrawCellImage(pDC, item.image, rect);
    if (item.colourCell) {
        pDC->SelectObject(CPen(PS_SOLID, 1, RGB(0, 0, 0)));
        // A colour cell takes its fill colour from the item's data and shows a box inset by 2
        // pixels instead of text.
        pDC->SelectObject(CBrush(static_cast<COLORREF>(item.data)));
        pDC->SetBkMode(OPAQUE);
        pDC->Rectangle(rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2);
    } else {
        pDC->DrawText(item.text, &rect, item.format);
    }
    pDC->RestoreDC(saved);
    return TRUE;
}

BOOL GridEngine::RedrawCell(int nRow, int nCol, CDC* pDC)
{
    if (!IsCellVisible(nRow, nCol))
        return FALSE;
    RECT rect;
    if (!GetCellRect(nRow, nCol, &rect))
        return FALSE;

    BOOL result = TRUE;
    auto draw = [&](CDC& dc) {
        // Fixed cells are those in any fixed row or any fixed column.
        if (nRow < m_nFixedRows || nCol < m_nFixedCols)
            result = DrawFixedCell(&dc, nRow, nCol, rect, TRUE);
        else
            result = DrawCell(&dc, nRow, nCol, rect, TRUE);
        const CPen old = dc.SelectObject(CPen::Stock(BLACK_PEN));
        if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ) {
            // The grid lines are drawn on the cell's own bottom and right pixels, the same place
            // OnDraw puts them.
            dc.MoveTo(rect.left, rect.bottom);
            dc.LineTo(rect.right + 1, rect.bottom);
        }
        if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT) {
            dc.MoveTo(rect.right, rect.top);
            dc.LineTo(rect.right, rect.bottom + 1);
        }
        dc.SelectObject(old);
    };
    // With no DC, an immediate draw is tried. If that cannot be done, the cell's rectangle is
    // invalidated for a later paint.
    if (pDC)
        draw(*pDC);
    else if (!m_pWindow->DrawNow(draw))
        Invalidate(&rect);
    return result;
}

BOOL GridEngine::RedrawRow(int row)
{
    if (!m_pWindow)
        return FALSE;
    BOOL result = TRUE;
    // All cells of the row share one immediate draw.
    const bool drawn = m_pWindow->DrawNow([&](CDC& dc) {
        for (int col = 0; col < m_nCols; ++col)
            result = RedrawCell(row, col, &dc) && result;
    });
    if (!drawn) {
        // Falls back to each cell on its own, and each one then invalidates itself if it cannot be
        // drawn.
        for (int col = 0; col < m_nCols; ++col)
            result = RedrawCell(row, col) && result;
    }
    return result;
}

BOOL GridEngine::InvalidateCellRect(const CCellID& cell)
{
    if (!m_pWindow || !IsCellVisible(cell))
        return FALSE;
    RECT rect;
    if (!GetCellRect(cell, &rect))
        return FALSE;
    // Converts the inclusive rectangle to an exclusive one, so the cell's grid lines are repainted
    // too.
    rect.right++;
    rect.bottom++;
    Invalidate(&rect);
    return TRUE;
}

}  // namespace zave::grid
