#pragma once
// Filling the list grids of the database dialogs: one header row, then one row per entry.

#include "zave/wintypes.h"

#include <QString>

#include <vector>

class CGridCtrl;

namespace zave::dbui {

inline constexpr COLORREF kLightYellow = RGB(255, 255, 224);

// Sets the grid to the header row and the rows given; every cell single-line, vertically
// centred and cut with an ellipsis, each column aligned by its format (DT_CENTER, DT_LEFT)
// and the headers centred. A data vector, when given, is stored in the first column's cells.
void FillListGrid(CGridCtrl& grid, const std::vector<QString>& headers,
                  const std::vector<std::vector<QString>>& rows, const std::vector<UINT>& formats,
                  const std::vector<LPARAM>& data = {});
// The first row below the header whose first cell is selected; -1 when none is.
int FirstSelectedRow(CGridCtrl& grid);

}  // namespace zave::dbui
