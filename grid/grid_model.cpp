// The grid's data: rows, columns and cells, the item record, sizes, font and colours.

#include "zave/grid/grid_engine.h"

#include "zave/draw/recorder.h"
#include "zave/grid/image_list.h"

#include <algorithm>

namespace zave::grid {

namespace {

// The system's message font, which every grid starts with.
CFont MessageFont()
{
    // A negative height asks for a font by its character height, not its cell height.
    CFont font;
    font.CreateFont(-12, FW_NORMAL, "MS Shell Dlg");
    return font;
}

// A device context for measuring text with the screen's metrics, whether or not the grid
// has a window.
struct MeasuringDC {
    // Declared before dc, so it is constructed first. The dc is built on it, and the order of
    // these members must not change.
    zave::draw::Recorder device;
    CDC dc{device};
};

}  // namespace

GridEngine::GridEngine(int nRows, int nCols, int nFixedRows, int nFixedCols)
{
    m_crWindowText = GridEngine::GetSystemColour(COLOR_WINDOWTEXT);
    m_crWindowColour = GridEngine::GetSystemColour(COLOR_WINDOW);
    m_cr3DFace = GridEngine::GetSystemColour(COLOR_BTNFACE);
    m_crShadow = GridEngine::GetSystemColour(COLOR_BTNSHADOW);
    m_crTextColour = m_crWindowText;
    m_crTextBkColour = m_crWindowColour;
    m_crBkColour = m_crShadow;
    m_crFixedTextColour = m_crWindowText;
    m_crFixedBkColour = m_cr3DFace;

    m_Font = MessageFont();
    // Until a font is applied (when a window is attached) new columns get 12 characters of
    // 5 pixels and a 3-pixel margin each side, rows the fixed 30 pixels.
    m_nMargin = 3;
    // The default width is worked out here: 12 * 5 + 2 * 3 gives 66 pixels.
    m_nDefCellWidth = 12 * 5 + 2 * m_nMargin;
    m_nDefCellHeight = 30;

    // The plain counts are set before the fixed counts. A fixed count larger than the count grows
    // the grid up to it.
    SetRowCount(nRows);
    SetColumnCount(nCols);
    SetFixedRowCount(nFixedRows);
    SetFixedColumnCount(nFixedCols);
}

GridEngine::~GridEngine()
{
    // Cleared first, so any Invalidate reached while the cells are emptied does nothing.
    m_pWindow = nullptr;
    // Cells are emptied through EmptyCell, which drops their keys from the selected-cell map.
    for (int row = 0; row < m_nRows; ++row)
        for (int col = 0; col < m_nCols; ++col)
            EmptyCell(m_RowData[row][col].get(), row, col);
}

void GridEngine::AttachWindow(GridWindow* window)
{
    // Stored before SetFont, so the Invalidate inside SetFont reaches the new window.
    m_pWindow = window;
    if (!window)
        return;
    // Works the margin and the default sizes out again from the real text metrics. Rows and
    // columns that already exist keep the sizes they have.
    SetFont(m_Font);
    ResetScrollBars();
}

COLORREF GridEngine::GetSystemColour(int index) const { return ::GetSysColor(index); }

void GridEngine::Invalidate(const RECT* rect)
{
    if (m_pWindow)
        m_pWindow->Invalidate(rect);
}

unsigned long GridEngine::MapKey(int row, int col)
{
    // The column goes in the high bits and the low 16 bits of the row in the low bits. Row 5,
    // column 2 gives 0x20005.
    return (static_cast<unsigned long>(col) << 16) | static_cast<unsigned long>(row & 0xFFFF);
}

// ---- Structure

BOOL GridEngine::SetRowCount(int nRows)
{
    if (nRows < 0)
        return FALSE;
    if (nRows == m_nRows)
        return TRUE;

    // The new rows are made first, so running out of memory leaves the grid as it was.
    std::vector<std::vector<std::unique_ptr<CGridCell>>> added;
    // Growing from 3 to 5 rows with 4 columns builds two new rows of four empty cells each.
    for (int row = m_nRows; row < nRows; ++row) {
        std::vector<std::unique_ptr<CGridCell>> cells;
        cells.reserve(size_t(m_nCols));
        for (int col = 0; col < m_nCols; ++col)
            cells.push_back(std::make_unique<CGridCell>());
        added.push_back(std::move(cells));
    }

    // The fixed rows are clamped, so m_nFixedRows never exceeds the row count. GetFixedRowHeight
    // depends on this.
    if (nRows < m_nFixedRows)
        m_nFixedRows = nRows;
    if (m_idCurrentCell.row >= nRows)
        SetFocusCell(-1, -1);

    // Rows that are dropped are emptied first, so their selected entries leave the map before the
    // cells are destroyed.
    for (int row = nRows; row < m_nRows; ++row)
        for (int col = 0; col < m_nCols; ++col)
            EmptyCell(m_RowData[row][col].get(), row, col);
    // Truncates when shrinking and leaves the rows as they are when growing. The new rows are then
    // appended after it.
    m_RowData.resize(size_t(std::min(nRows, m_nRows)));
    // New rows get the current default height. Rows that already exist keep their heights.
    m_arRowHeights.resize(size_t(nRows), UINT(m_nDefCellHeight));
    for (auto& cells : added)
        m_RowData.push_back(std::move(cells));
    m_nRows = nRows;

    if (m_pWindow) {
        ResetScrollBars();
        Invalidate();
    }
    return TRUE;
}

BOOL GridEngine::SetColumnCount(int nCols)
{
    if (nCols < 0)
        return FALSE;
    if (nCols == m_nCols)
        return TRUE;

    // One vector of new cells for each row that already exists, built before any state changes.
    std::vector<std::vector<std::unique_ptr<CGridCell>>> added(m_RowData.size());
    for (auto& cells : added)
        for (int col = m_nCols; col < nCols; ++col)
            cells.push_back(std::make_unique<CGridCell>());

    // Clamped for the same reason as the fixed rows in SetRowCount.
    if (nCols < m_nFixedCols)
        m_nFixedCols = nCols;
    if (m_idCurrentCell.col >= nCols)
        SetFocusCell(-1, -1);

    for (int row = 0; row < m_nRows; ++row)
        for (int col = nCols; col < m_nCols; ++col)
            EmptyCell(m_RowData[row][col].get(), row, col);
    for (size_t row = 0; row < m_RowData.size(); ++row) {
        auto& cells = m_RowData[row];
        cells.resize(size_t(std::min(nCols, m_nCols)));
        for (auto& cell : added[row])
            cells.push_back(std::move(cell));
    }
    // New columns get the current default width.
    m_arColWidths.resize(size_t(nCols), UINT(m_nDefCellWidth));
    m_nCols = nCols;

    if (m_pWindow) {
        ResetScrollBars();
        Invalidate();
    }
    return TRUE;
}

BOOL GridEngine::SetFixedRowCount(int nFixedRows)
{
    if (nFixedRows < 0)
        return FALSE;
    // Asking for more fixed rows than exist grows the grid to that count first.
    if (nFixedRows > m_nRows && !SetRowCount(nFixedRows))
        return FALSE;
    // Clears the focus when its row would now be fixed. A focus row of -1 is also below the count,
    // so it is cleared again.
    if (m_idCurrentCell.row < nFixedRows)
        SetFocusCell(-1, -1);
    m_nFixedRows = nFixedRows;
    Invalidate();
    return TRUE;
}

BOOL GridEngine::SetFixedColumnCount(int nFixedCols)
{
    if (nFixedCols < 0)
        return FALSE;
    if (nFixedCols > m_nCols && !SetColumnCount(nFixedCols))
        return FALSE;
    if (m_idCurrentCell.col < nFixedCols)
        SetFocusCell(-1, -1);
    m_nFixedCols = nFixedCols;
    Invalidate();
    return TRUE;
}

void GridEngine::DeleteAllItems()
{
    // The sizes are cleared before the cells are emptied. EmptyCell only touches the cell's state
    // and text.
    m_arColWidths.clear();
    m_arRowHeights.clear();
    for (int row = 0; row < m_nRows; ++row)
        for (int col = 0; col < m_nCols; ++col)
            EmptyCell(m_RowData[row][col].get(), row, col);
    m_RowData.clear();
    m_idCurrentCell = CCellID(-1, -1);
    m_nRows = m_nFixedRows = m_nCols = m_nFixedCols = 0;
}

void GridEngine::EmptyCell(CGridCell* pCell, int nRow, int nCol)
{
    // Goes through SetItemState rather than writing the state directly, so a selected cell's key
    // is erased from m_SelectedCellMap.
    SetItemState(nRow, nCol, 0);
    pCell->text.clear();
}

// ---- Cells

CGridCell* GridEngine::GetCell(int nRow, int nCol) const
{
    // Returns nullptr for any index out of range, and every cell accessor relies on this for its
    // bounds check.
    if (nRow < 0 || nRow >= m_nRows || nCol < 0 || nCol >= m_nCols)
        return nullptr;
    return m_RowData[size_t(nRow)][size_t(nCol)].get();
}

BOOL GridEngine::SetCell(int nRow, int nCol, std::unique_ptr<CGridCell> cell)
{
    if (nRow < 0 || nRow >= int(m_RowData.size()) || nCol < 0 || nCol >= m_nCols)
        return FALSE;
    // The cell it replaces is destroyed with its unique_ptr. The selected-cell map is not
    // consulted.
    m_RowData[size_t(nRow)][size_t(nCol)] = std::move(cell);
    return TRUE;
}

BOOL GridEngine::IsValid(int nRow, int nCol) const
{
    return nRow >= 0 && nRow < m_nRows && nCol >= 0 && nCol < m_nCols;
}

BOOL GridEngine::IsValid(const CCellRange& range) const
{
    // Every bound must be non-negative, the maxima must lie inside the grid, and the minimum must
    // not pass the maximum on either axis.
    return range.GetMinRow() >= 0 && range.GetMinCol() >= 0 && range.GetMaxRow() >= 0 && range.GetMaxCol() >= 0 &&
           range.GetMaxRow() < m_nRows && range.GetMaxCol() < m_nCols && range.GetMinRow() <= range.GetMaxRow() &&
           range.GetMinCol() <= range.GetMaxCol();
}

BOOL GridEngine::SetItem(const GridItem* pItem)
{
    if (!pItem)
        return FALSE;
    CGridCell* cell = GetCell(pItem->row, pItem->col);
    if (!cell)
        return FALSE;
    // Only the fields whose GVIF bits are set in the mask are copied. Nothing is invalidated, so a
    // redraw is left to the caller.
    const UINT mask = pItem->mask;
    if (mask & GVIF_TEXT)
        cell->text = pItem->text;
    if (mask & GVIF_PARAM)
        cell->data = pItem->data;
    if (mask & GVIF_IMAGE)
        cell->image = pItem->image;
    // Stored as it is: only SetItemState keeps the selected-cell map in step.
    if (mask & GVIF_STATE)
        cell->state = pItem->state;
    if (mask & GVIF_FORMAT)
        cell->format = pItem->format;
    if (mask & GVIF_EDITABLE)
        cell->editable = pItem->editable;
    if (mask & GVIF_OPTIONS)
        cell->options = pItem->options;
    if (mask & GVIF_LISTCELL)
        cell->listCell = pItem->listCell;
    if (mask & GVIF_CHECKCELL)
        cell->checkCell = pItem->checkCell;
    if (mask & GVIF_NOTIFY)
        cell->notifyOnChange = pItem->notifyOnChange;
    if (mask & GVIF_COLOURCELL)
        cell->colourCell = pItem->colourCell;
    return TRUE;
}

BOOL GridEngine::GetItem(GridItem* pItem)
{
    if (!pItem)
        return FALSE;
    const CGridCell* cell = GetCell(pItem->row, pItem->col);
    if (!cell)
        return FALSE;
    // Mirrors SetItem: each masked field is copied out and the others keep whatever the caller had
    // in them.
    const UINT mask = pItem->mask;
    if (mask & GVIF_TEXT)
        pItem->text = GetItemText(pItem->row, pItem->col);
    if (mask & GVIF_PARAM)
        pItem->data = cell->data;
    if (mask & GVIF_IMAGE)
        pItem->image = cell->image;
    if (mask & GVIF_STATE)
        pItem->state = cell->state;
    if (mask & GVIF_FORMAT)
        pItem->format = cell->format;
    if (mask & GVIF_EDITABLE)
        pItem->editable = cell->editable;
    if (mask & GVIF_OPTIONS)
        pItem->options = cell->options;
    if (mask & GVIF_LISTCELL)
        pItem->listCell = cell->listCell;
    if (mask & GVIF_CHECKCELL)
        pItem->checkCell = cell->checkCell;
    if (mask & GVIF_NOTIFY)
        pItem->notifyOnChange = cell->notifyOnChange;
    if (mask & GVIF_COLOURCELL)
        pItem->colourCell = cell->colourCell;
    return TRUE;
}

BOOL GridEngine::GetCellItem(GridItem* pItem, int nRow, int nCol, UINT mask)
{
    if (!pItem)
        return FALSE;
    // Overwrites the row, column and mask of the caller's item before reading it.
    pItem->row = nRow;
    pItem->col = nCol;
    pItem->mask = mask;
    return GetItem(pItem);
}

BOOL GridEngine::SetItemText(int nRow, int nCol, const std::string& text)
{
    return SetCellField(nRow, nCol, &CGridCell::text, text);
}

BOOL GridEngine::SetItemData(int nRow, int nCol, LPARAM data)
{
    return SetCellField(nRow, nCol, &CGridCell::data, data);
}

BOOL GridEngine::SetItemImage(int nRow, int nCol, int image)
{
    return SetCellField(nRow, nCol, &CGridCell::image, image);
}

BOOL GridEngine::SetItemState(int nRow, int nCol, UINT state)
{
    CGridCell* cell = GetCell(nRow, nCol);
    if (!cell)
        return FALSE;
    const unsigned long key = MapKey(nRow, nCol);
    // Only the GVIS_SELECTED bit decides the map. For example, a selected cell set to state 0 has
    // its key erased, and an unselected cell set to GVIS_SELECTED gains an entry.
    const bool was = (cell->state & GVIS_SELECTED) != 0;
    const bool is = (state & GVIS_SELECTED) != 0;
    if (was && !is)
        m_SelectedCellMap.erase(key);
    else if (!was && is)
        m_SelectedCellMap[key] = CCellID(nRow, nCol);
    cell->state = state;
    return TRUE;
}

BOOL GridEngine::SetItemFormat(int nRow, int nCol, UINT format)
{
    CGridCell* cell = GetCell(nRow, nCol);
    if (!cell)
        return FALSE;
    cell->format = format;
    return TRUE;
}

std::string GridEngine::GetItemText(int nRow, int nCol)
{
    const CGridCell* cell = GetCell(nRow, nCol);
    return cell ? cell->text : std::string();
}

int GridEngine::GetItemImage(int nRow, int nCol) const
{
    const CGridCell* cell = GetCell(nRow, nCol);
    return cell ? cell->image : -1;
}

UINT GridEngine::GetItemState(int nRow, int nCol) const
{
    const CGridCell* cell = GetCell(nRow, nCol);
    return cell ? cell->state : 0;
}

// ---- Sizes

BOOL GridEngine::SetRowHeight(int nRow, int height)
{
    // Sizes change without a scroll bar reset or invalidation.
    if (nRow < 0 || nRow >= m_nRows || height < 0)
        return FALSE;
    m_arRowHeights[size_t(nRow)] = UINT(height);
    return TRUE;
}

BOOL GridEngine::SetColumnWidth(int nCol, int width)
{
    if (nCol < 0 || nCol >= m_nCols || width < 0)
        return FALSE;
    m_arColWidths[size_t(nCol)] = UINT(width);
    return TRUE;
}

int GridEngine::GetRowHeight(int nRow) const
{
    // Gives -1 out of range. Callers that sum heights stay inside the range, so no -1 enters their
    // totals.
    if (nRow < 0 || nRow >= m_nRows)
        return -1;
    return int(m_arRowHeights[size_t(nRow)]);
}

int GridEngine::GetColumnWidth(int nCol) const
{
    if (nCol < 0 || nCol >= m_nCols)
        return -1;
    return int(m_arColWidths[size_t(nCol)]);
}

int GridEngine::GetFixedRowHeight() const
{
    int height = 0;
    for (int row = 0; row < m_nFixedRows; ++row)
        height += GetRowHeight(row);
    return height;
}

int GridEngine::GetFixedColumnWidth() const
{
    int width = 0;
    for (int col = 0; col < m_nFixedCols; ++col)
        width += GetColumnWidth(col);
    return width;
}

int GridEngine::GetVirtualWidth() const
{
    int width = 0;
    for (int col = 0; col < m_nCols; ++col)
        width += GetColumnWidth(col);
    return width;
}

int GridEngine::GetVirtualHeight() const
{
    int height = 0;
    for (int row = 0; row < m_nRows; ++row)
        height += GetRowHeight(row);
    return height;
}

int GridEngine::ImageWidth(int image) const
{
    IMAGEINFO info;
    // Gives -1 when there is no image list, the index is negative, or the list has no information
    // for it.
    if (!m_pImageList || image < 0 || !m_pImageList->GetImageInfo(image, &info))
        return -1;
    return info.rcImage.right - info.rcImage.left;
}

SIZE GridEngine::GetCellExtent(int nRow, int nCol, CDC* pDC)
{
    // The grid's font is selected only while measuring, and the caller's font is put back.
    const CFont old = pDC->SelectObject(m_Font);
    SIZE size = pDC->GetTextExtent(GetItemText(nRow, nCol));
    pDC->SelectObject(old);
    // Two margins on each side across and one above and below. Text of 40x16 with a margin of 3
    // gives 52x22. An image of 16x16 then adds its width to make 68x22.
    size.cx += 4 * m_nMargin;
    size.cy += 2 * m_nMargin;
    IMAGEINFO info;
    const int image = GetItemImage(nRow, nCol);
    if (m_pImageList && image >= 0 && m_pImageList->GetImageInfo(image, &info)) {
        size.cx += info.rcImage.right - info.rcImage.left;
        size.cy = std::max<LONG>(size.cy, info.rcImage.bottom - info.rcImage.top);
    }
    return size;
}

BOOL GridEngine::AutoSizeColumn(int nCol)
{
    if (nCol < 0 || nCol >= m_nCols)
        return FALSE;
    // Measuring uses screen metrics, so it works with no window attached.
    MeasuringDC measuring;
    LONG width = 0;
    // Fixed rows are included, so header text counts toward the width. With no rows the width is
    // 0.
    for (int row = 0; row < m_nRows; ++row)
        width = std::max(width, GetCellExtent(row, nCol, &measuring.dc).cx);
    m_arColWidths[size_t(nCol)] = UINT(width);
    ResetScrollBars();
    return TRUE;
}

BOOL GridEngine::AutoSizeRow(int nRow)
{
    if (nRow < 0 || nRow >= m_nRows)
        return FALSE;
    MeasuringDC measuring;
    LONG height = 0;
    for (int col = 0; col < m_nCols; ++col)
        height = std::max(height, GetCellExtent(nRow, col, &measuring.dc).cy);
    m_arRowHeights[size_t(nRow)] = UINT(height);
    ResetScrollBars();
    return TRUE;
}

void GridEngine::AutoSize()
{
    MeasuringDC measuring;
    // Zeroed first, so each size becomes the largest extent in its row or column, even if that is
    // smaller than before.
    std::fill(m_arColWidths.begin(), m_arColWidths.end(), 0u);
    std::fill(m_arRowHeights.begin(), m_arRowHeights.end(), 0u);
    for (int col = 0; col < m_nCols; ++col) {
        for (int row = 0; row < m_nRows; ++row) {
            const SIZE size = GetCellExtent(row, col, &measuring.dc);
            // Negative extents are clamped to 0 before the cast to UINT.
            m_arColWidths[size_t(col)] = std::max(m_arColWidths[size_t(col)], UINT(std::max<LONG>(size.cx, 0)));
            m_arRowHeights[size_t(row)] = std::max(m_arRowHeights[size_t(row)], UINT(std::max<LONG>(size.cy, 0)));
        }
    }
    ResetScrollBars();
    Invalidate();
}

void GridEngine::ExpandToFit()
{
    // With no window the client size is zero, so nothing grows.
    const RECT client = m_pWindow ? m_pWindow->GetClientRect() : RECT{};
    const int clientWidth = client.right - client.left;
    const int clientHeight = client.bottom - client.top;

    const int virtualWidth = GetVirtualWidth();
    if (m_nCols > 0 && virtualWidth < clientWidth) {
        // One pixel is held back across the width so the last grid line stays inside.
        const int spare = clientWidth - virtualWidth - 1;
        for (int col = 0; col < m_nCols; ++col)
            m_arColWidths[size_t(col)] += UINT(spare / m_nCols + (col < spare % m_nCols ? 1 : 0));
    }
    const int virtualHeight = GetVirtualHeight();
    if (m_nRows > 0 && virtualHeight < clientHeight) {
        // Rows hold back no pixel, unlike columns.
        const int spare = clientHeight - virtualHeight;
        for (int row = 0; row < m_nRows; ++row)
            m_arRowHeights[size_t(row)] += UINT(spare / m_nRows + (row < spare % m_nRows ? 1 : 0));
    }
    Invalidate();
}

// ---- Font and colours

void GridEngine::SetFont(const CFont& font)
{
    // Rebuilt from the caller's LOGFONT, so the grid holds its own font object.
    m_Font = CFont(font.GetLogFont());
    MeasuringDC measuring;
    measuring.dc.SelectObject(m_Font);
    TEXTMETRIC tm;
    measuring.dc.GetTextMetrics(&tm);
    // The margin is the width of one space in the new font.
    m_nMargin = measuring.dc.GetTextExtent(" ").cx;
    m_nDefCellHeight = tm.tmHeight + tm.tmExternalLeading + 2 * m_nMargin;
    // With a space 4 pixels wide and an average character of 7 pixels, new columns become 7 * 12 +
    // 8 = 92 pixels.
    m_nDefCellWidth = tm.tmAveCharWidth * 12 + 2 * m_nMargin;
    Invalidate();
}

void GridEngine::OnSysColorChange()
{
    const COLORREF windowText = GetSystemColour(COLOR_WINDOWTEXT);
    const COLORREF window = GetSystemColour(COLOR_WINDOW);
    const COLORREF face = GetSystemColour(COLOR_BTNFACE);
    const COLORREF shadow = GetSystemColour(COLOR_BTNSHADOW);
    // A colour that still equals the old system value follows the change, and colours set by the
    // user are kept. The comparisons must come before the stored system colours are overwritten
    // below.
    if (m_crTextColour == m_crWindowText)
        m_crTextColour = windowText;
    if (m_crFixedTextColour == m_crWindowText)
        m_crFixedTextColour = windowText;
    if (m_crTextBkColour == m_crWindowColour)
        m_crTextBkColour = window;
    if (m_crBkColour == m_crShadow)
        m_crBkColour = shadow;
    if (m_crFixedBkColour == m_cr3DFace)
        m_crFixedBkColour = face;
    m_crWindowText = windowText;
    m_crWindowColour = window;
    m_cr3DFace = face;
    m_crShadow = shadow;
}

}  // namespace zave::grid
