/*
 * Steps the print preview's beat and lead selections, and works out which stage row and which
 * position a preview page stands for. Each step changes a value in the document's preview state
 * and, for the stage shown, the matching cell of the document's stage tables. It then redraws
 * every view. Changed tables are afterwards copied into the document's Ergo events. The four
 * public commands differ only in the direction they pass.
 */
#include "zave/shell/print_preview_commands.h"

#include "mervane_doc.h"

#include <algorithm>

namespace zave::shell {

namespace {

// Table rows hold stage numbers written by the page planning; a row outside the tables is
// never stepped.
bool ValidRow(int row) { return row >= 0 && row < TStageTables::kRows; }

// The stage row shown on page `page` of a stage-page kind (tables 0 to 3, column 7).
int PageRow(const TStageTables& tables, int kind, int page)
{
    // A page index outside the rows yields -1, as does a stored row out of range, so callers test
    // for a negative row before indexing a table.
    if (!ValidRow(page))
        return -1;
    const int row = tables.At(kind, page, 7).value;
    return ValidRow(row) ? row : -1;
}

void Refresh(CMervaneDoc& document) { document.UpdateAllViews(nullptr); }

void TablesToEvents(CMervaneDoc& document)
{
    // UpdateErgoEventsFromTables is given a copy taken after the step, not the document's own
    // tables.
    const TStageTables copy = document.GetStageTables();
    document.UpdateErgoEventsFromTables(copy);
}

void StepBeat(CMervaneDoc& document, int step)
{
    TPrintPreviewState& state = document.GetPrintPreviewState();
    TStageTables& tables = document.GetStageTables();
    auto stepped = [step](int& value) {
        // Stepping up stops at 12 and stepping down stops at 1: a 12 stays 12 going up, and a 1
        // stays 1 going down.
        if (step > 0 ? value < 12 : value >= 2)
            value += step;
    };
    stepped(state.printedBeat);
    // The shown stage's beat is column 10 of table 4, in the row that the current kind 0 page
    // shows; without such a row only printedBeat changes.
    if (const int row = PageRow(tables, 0, state.stagePageIndex[0]); row >= 0)
        stepped(tables.At(4, row, 10).value);
    Refresh(document);
    // Views are redrawn before the events are rebuilt from the tables.
    TablesToEvents(document);
}

void StepLead(CMervaneDoc& document, int step)
{
    TPrintPreviewState& state = document.GetPrintPreviewState();
    TStageTables& tables = document.GetStageTables();
    // Going down stops at 0; going up stops at the highest value passed in, 11 for the stage leads
    // and 14 for the full disclosure lead.
    auto stepped = [step](int& value, int highest) {
        if (step > 0 ? value < highest : value >= 1)
            value += step;
    };
    // Only page kinds 1 and 3 carry a stage lead. Kind 1 also steps tableLead. The cell stepped is
    // column 11 of table 5 for kind 1 and of table 7 for kind 3.
    if (state.stagePageKind == 1 || state.stagePageKind == 3) {
        const int kind = state.stagePageKind;
        if (kind == 1)
            stepped(state.tableLead, 11);
        if (const int row = PageRow(tables, kind, state.stagePageIndex[std::size_t(kind)]); row >= 0)
            stepped(tables.At(kind == 1 ? 5 : 7, row, 11).value, 11);
        Refresh(document);
        TablesToEvents(document);
    }
    // The full disclosure lead steps on its own, whatever the page kind, and touches no table, so
    // the events are not rebuilt.
    if (state.fullDisclosure) {
        stepped(state.fullDisclosureLead, 14);
        Refresh(document);
    }
}

}  // namespace

// Each command steps by one, forward or back.
void PreviewBeatNext(CMervaneDoc& document) { StepBeat(document, 1); }
void PreviewBeatPrevious(CMervaneDoc& document) { StepBeat(document, -1); }
void PreviewLeadNext(CMervaneDoc& document) { StepLead(document, 1); }
void PreviewLeadPrevious(CMervaneDoc& document) { StepLead(document, -1); }

int InterpretationStageRow(const TPrintPreviewState& state, const TStageTables& tables)
{
    // Pages run in blocks: the first three counts together for kind 0, then count 3 for kind 1,
    // count 4 for kind 2, and every later page for kind 3. Counts 2, 1, 1, 3, 2 give bounds 4, 7
    // and 9, so page 5 maps to kind 1, page 8 to kind 2, and page 9 onward to kind 3.
    const auto& count = state.pageCount;
    const int endEcg = count[0] + count[1] + count[2];
    const int endTable = endEcg + count[3];
    const int endBeatMeasurement = endTable + count[4];
    const int page = state.currentPage;
    if (page < endEcg)
        return PageRow(tables, 0, state.stagePageIndex[0]);
    if (page < endTable)
        return PageRow(tables, 1, state.stagePageIndex[1]);
    if (page >= endBeatMeasurement)
        return PageRow(tables, 3, state.stagePageIndex[3]);
    return PageRow(tables, 2, state.stagePageIndex[2]);
}

LONG AdjustmentPosition(CMervaneDoc& document)
{
    const TPrintPreviewState& state = document.GetPrintPreviewState();
    // Outside a test report the position is the current one plus 800 per printed beat: position
    // 5000 at beat 3 gives 7400.
    if (state.job != PrintJobKind::TestReport)
        return LONG(document.GetCurrentPosition()) + 800 * state.printedBeat;
    const TStageTables& tables = document.GetStageTables();
    const int row = PageRow(tables, 0, state.stagePageIndex[0]);
    // Without a valid stage row on the current kind 0 page, the position is 0.
    if (row < 0)
        return 0;
    // Both values come from table 4 of that row: column 3 plus 800 times the beat held in column
    // 10.
    LONG position = tables.At(4, row, 3).value + 800 * tables.At(4, row, 10).value;
    // Mode 1 adds 10000 per row counted from 1. Mode 2 adds 10000 for row 0, otherwise row ×
    // stageLength × 1000 + 10000. Row 2 adds 30000 in mode 1, and 16000 in mode 2 with stageLength
    // 3.
    switch (state.printWindowMode) {
    case 1: position += (row + 1) * 10000; break;
    case 2: position += row == 0 ? 10000 : row * state.stageLength * 1000 + 10000; break;
    default: break;
    }
    // In either window mode, column 2 of table 4 in the next row is subtracted, unless the row is
    // the table's last.
    if (state.printWindowMode != 0 && row + 1 < TStageTables::kRows)
        position -= tables.At(4, row + 1, 2).value;
    return position;
}

}  // namespace zave::shell
