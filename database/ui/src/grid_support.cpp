/*
 * A grid control is filled from plain vectors, and its selection is read back. Row 0 is a fixed
 * header row, and entry r of the rows goes to grid row r + 1. FirstSelectedRow therefore returns a
 * grid row number, where 1 means the first entry.
 */
#include "grid_support.h"

#include "zave/draw/gdi.h"
#include "zave/grid/grid_ctrl.h"

namespace zave::dbui {

void FillListGrid(CGridCtrl& grid, const std::vector<QString>& headers,
                  const std::vector<std::vector<QString>>& rows, const std::vector<UINT>& formats,
                  const std::vector<LPARAM>& data)
{
    constexpr UINT kCell = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    const int columns = int(headers.size());
    grid.SetRowCount(1);
    grid.SetColumnCount(columns);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(0);
    for (int c = 0; c < columns; ++c) {
        grid.SetItemText(0, c, headers[std::size_t(c)].toStdString());
        grid.SetItemFormat(0, c, DT_CENTER | kCell);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int row = int(r) + 1;
        // The row count grows by one row for each entry.
        grid.SetRowCount(row + 1);
        // A short entry leaves its last cells blank, and cells beyond the header count are
        // dropped.
        for (int c = 0; c < columns && c < int(rows[r].size()); ++c) {
            grid.SetItemText(row, c, rows[r][std::size_t(c)].toStdString());
            // A column with no format given is left-aligned.
            grid.SetItemFormat(row, c, (c < int(formats.size()) ? formats[std::size_t(c)] : DT_LEFT) | kCell);
        }
        if (r < data.size())
            grid.SetItemData(row, 0, data[r]);
    }
}

int FirstSelectedRow(CGridCtrl& grid)
{
    // Row 0 is the header, so the scan starts at row 1.
    for (int row = 1; row < grid.GetRowCount(); ++row) {
        if (grid.GetItemState(row, 0) & GVIS_SELECTED)
            return row;
    }
    return -1;
}

}  // namespace zave::dbui
