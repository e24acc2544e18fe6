#pragma once
// What the two lead-list grids share (the monitoring screen's lead list and the Protocol
// Setup dialog): a row as the grid shows a display channel, how a row is written back into a
// descriptor, and the grid widget filled from rows and read back.

#include "zave/wintypes.h"

#include <string>
#include <vector>

class CChannelDescriptor;
class CGlobalProtocol;
class CGridCtrl;
class CImageList;

namespace zave::scan {

// One display channel as a row of the grid: # (the descriptor's index + 1), lead, label, gain,
// visible, active, clipped, colour.
struct LeadGridRow {
    int descriptor = 0;  // index of the descriptor the row shows
    std::string input;
    std::vector<std::string> inputOptions;
    std::string label;
    std::string gain;  // "%.1f"
    BOOL visible = FALSE;
    BOOL active = FALSE;
    BOOL clipped = FALSE;
    COLORREF color = 0;
};

inline constexpr int kLeadGridColumns = 8;
// The grid's normal cells stand on light yellow.
inline constexpr COLORREF kLeadGridBackground = 0x00E0FFFF;

// "0.0" to "16.0" in steps of 0.5.
std::vector<std::string> GainOptions();
// The row of a descriptor.
LeadGridRow RowOf(const CChannelDescriptor& descriptor, int index, std::vector<std::string> options);
// The position of a lead in the lead table; -1 for a name it lacks.
int LeadPosition(const CGlobalProtocol& leads, const std::string& name);
// The row's values into the descriptor: lead, the lead's kind as protocol id, label, gain (read
// as a typed number), flags and colour (a colour outside the channel table keeps the
// descriptor's). The sample word follows the lead, so a channel always draws the lead it is
// named after.
void WriteRow(CChannelDescriptor& descriptor, const CGlobalProtocol& leads, const LeadGridRow& row);

// The grid of the rows: header texts, one row each, every column and row sized to its content,
// the header row half as high again, the spare space spread. Cells that change by editing tell
// the grid's parent (WM_GRID_CELL_CHANGED).
void FillLeadGrid(CGridCtrl& grid, const std::vector<std::string>& headers, const std::vector<LeadGridRow>& rows);
// The rows as the grid holds them now.
std::vector<LeadGridRow> ReadLeadGrid(CGridCtrl& grid);
// The two check images of the grid: 0 an empty box, 1 a ticked one.
void MakeCheckImages(CImageList& images);

}  // namespace zave::scan
