#pragma once
// The texts of the stage table of the first report page and the axis settings of the results
// pages: plain rules, drawn by the composer (stage_table.cpp, results_pages.cpp).

#include "zave/exercise/ergo_event_table.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace zave::print {

// One printed row of the stage table: the eight column texts as they are printed, and whether
// it is a comment row (printed 50 units lower).
struct TStageTableRow {
    std::array<std::string, 8> columns;
    bool comment = false;

    bool operator==(const TStageTableRow&) const = default;
};

// The rows of the events: a stage's row carries the time, heart rate and pressures of the row
// that closed it (zave::exercise::ClosingRowOf; a dash where it holds no reading); comments get
// rows of their own. Times run from the time of the second event, the origin of the printed
// table (the results table on screen counts from the test bar's start instead). Fewer than two
// events give no rows.
std::vector<TStageTableRow> BuildStageTableRows(const std::vector<TErgoEvent>& events, bool preferedMET);

// Depths below the page top of the stage table on the report pages. No ruled row goes below the
// limit, which keeps the table clear of the footer on A4 and Letter pages alike; on the pages
// the table continues on, its column header band starts under the institution header.
inline constexpr int kStageTableBottomLimit = 26000;
inline constexpr int kStageTableContinuedTop = 2800;

// The rows of the stage table on each page it takes when its block starts `t` below page 1's
// top. A block of `events` events that ends at or above the limit (4700 + 500 a event deep)
// takes one page with all `rows` rows, as it always has; a longer one puts on each page the
// rows whose rules stay above the limit and continues with the rest on the next page.
std::vector<int> StageTablePageRows(int t, int events, int rows);

// The unit line of the load column, as printed: km/h or mi/h for a treadmill load type
// ("Treadmill", "Treadmill_Rampa"), W or kgm/min for any other.
std::string StageTableLoadUnit(const std::string& loadType, bool preferedKM, bool preferedW);

// The value axis of a results item (0 to 13) and the string of its title; nothing for another
// item. Amplitudes and ST values (items 0 to 7) are plotted divided by 1000.
struct TResultsAxis {
    float maximum = 0;
    float minimum = 0;
    std::string zero;  // "Top", "Mid" or "Bottom"
    short decimals = 0;
    unsigned titleId = 0;

    bool operator==(const TResultsAxis&) const = default;
};
std::optional<TResultsAxis> ResultsItemAxis(int item);
constexpr bool ResultsItemInMillivolts(int item) { return item >= 0 && item <= 7; }

}  // namespace zave::print
