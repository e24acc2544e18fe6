#pragma once
// The rules of the results table: one line per stage, showing the name, load and METs of the row
// that opened it with the time (since the test's start), heart rate and pressures of the row
// that closed it (zave::exercise::ClosingRowOf); a comment line showing its comment. The last
// row only closes the last stage. The user corrects heart rates, pressures and oxygen uptake;
// Apply writes what the user changed back into the rows the line shows them from.

#include "zave/exercise/ergo_event_table.h"

#include <array>
#include <string>
#include <vector>

namespace zave::analysis {

// Units and values the table is built with.
struct ResultsSettings {
    bool preferedMET = true;  // oxygen uptake in METs rather than ml/kg/min
    bool preferedW = true;    // bicycle load in W rather than kgm/min
    bool preferedKM = true;   // speed in km/h rather than mi/h
    // The type of the test's protocol, or the document's device type when none is attached;
    // "Bicycle" shows a bicycle load, anything else a treadmill load.
    std::string loadType;
    int testStartTime = 0;  // ms (zave::exercise::TestStartTime of the events)
};

struct ResultsCell {
    std::string text;
    bool editable = false;
};

// One grid line (grid row r from 1 is line r - 1).
struct ResultsRow {
    std::array<ResultsCell, 8> cells;
    bool comment = false;
    // The event whose heart rate and pressures the line shows (the closing row), -1 for none.
    int valueEvent = -1;
    // The event whose METs column 7 shows (the opening row), -1 for none.
    int metsEvent = -1;
};

class ErgoResultsTable {
public:
    static constexpr int kColumns = 8;
    enum Column : int { kTime, kStage, kLoad, kHeartRate, kSystolic, kDiastolic, kPressureRate, kOxygen };
    static constexpr int kColumnWidths[kColumns] = {40, 85, 80, 50, 75, 75, 75, 60};

    // The header texts in the chosen language.
    static std::array<std::string, kColumns> Headers(const ResultsSettings& settings);
    // The rows of grid rows 1 to count, at index row - 1.
    static std::vector<ResultsRow> Build(const std::vector<TErgoEvent>& events, const ResultsSettings& settings);
    // Writes back the editable cells whose text the user changed (`typed` beside `shown`): a
    // heart rate or pressure as a whole number (0 for text that is not one) into the row that
    // closed the line's stage; an oxygen uptake, read in the column's unit and turned into METs, into the
    // event whose METs the cell showed, when it is not 0 and below 30 METs.
    static void Apply(std::vector<TErgoEvent>& events, const std::vector<ResultsRow>& shown,
                      const std::vector<std::array<std::string, kColumns>>& typed, const ResultsSettings& settings);

    // "mm:ss" of the time since the test's start; a time before it is shown with a minus.
    static std::string FormatStageTime(int time, int testStartTime);
};

}  // namespace zave::analysis
