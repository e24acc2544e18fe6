#pragma once
// The stage tables of a print job: the four per-stage page lists and, for each kind, the per-event print
// settings (printed window start, selected beat, lead, interpretation). Planning builds them from the
// exercise events; the pages, the preview bars and the study's save read them. Rows are events, so the
// tables are as long as the study's event list, however many comments and readings it holds.

#include <string>
#include <vector>

// One row: one exercise event, or a page made from it.
struct TStageRow {
    std::string StageName;       // the event's stage name
    int StageIndex = 0;          // the event's stage index
    int StageTime = 0;           // the event's time, ms from the start of the recording
    int WindowStart = 0;         // start of the printed window of the stage, ms
    int Systolic = 0;            // mmHg
    int Diastolic = 0;           // mmHg
    int Mets = 0;                // METs x 10
    int EventIndex = 0;          // index of the event in the study's event list
    std::string Interpretation;  // interpretation of the stage's ECG
    int WindowStart2 = 0;        // a second copy of the window start; no page reads it
    int BeatStep = 6;            // the printed beat lies at WindowStart + BeatStep x 800 ms; 1 to 12
    int Lead = 0;                // lead of the beat pages, 0 to 11 in the 12-lead order

    bool operator==(const TStageRow&) const = default;
};

// The four page kinds of a stage, in the order of the lists and of the full job's ranges.
enum class StagePageKind { Ecg = 0, Beat = 1, Table = 2, Compare = 3 };

struct TStageTables {
    std::vector<TStageRow> EcgPages;      // one entry per planned 12-lead page, in page order
    std::vector<TStageRow> BeatPages;     // beat-measurement pages
    std::vector<TStageRow> TablePages;    // measurement-table pages
    std::vector<TStageRow> ComparePages;  // beat-comparison pages
    std::vector<TStageRow> EcgRows;       // row i is event i
    std::vector<TStageRow> BeatRows;
    std::vector<TStageRow> TableRows;
    std::vector<TStageRow> CompareRows;

    std::vector<TStageRow>& Pages(StagePageKind kind);
    const std::vector<TStageRow>& Pages(StagePageKind kind) const;
    std::vector<TStageRow>& Rows(StagePageKind kind);
    const std::vector<TStageRow>& Rows(StagePageKind kind) const;

    // Entry `index` of a page list, and the row of the event it was made from; null when the
    // list or the row table has no such entry.
    const TStageRow* PageEntry(StagePageKind kind, int index) const;
    const TStageRow* EventRow(StagePageKind kind, int index) const;
    TStageRow* EventRow(StagePageKind kind, int index);
    // The row of the event that entry `pageIndex` of the list was made from.
    TStageRow* PageEventRow(StagePageKind kind, int pageIndex);
    const TStageRow* PageEventRow(StagePageKind kind, int pageIndex) const;

    bool operator==(const TStageTables&) const = default;
};
