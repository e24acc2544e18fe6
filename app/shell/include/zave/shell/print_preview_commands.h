#pragma once
// What the buttons of the print-preview bar do to the document's print-preview state: step the
// printed beat and lead, and find the stage row and the beat position the current page shows.

#include "wintypes.h"

class CMervaneDoc;
struct TPrintPreviewState;
struct TStageTables;

namespace zave::shell {

// Each refreshes the views and hands the stage tables to the exercise events when it changed
// them, as the bar's buttons do.
void PreviewBeatNext(CMervaneDoc& document);
void PreviewBeatPrevious(CMervaneDoc& document);
void PreviewLeadNext(CMervaneDoc& document);
void PreviewLeadPrevious(CMervaneDoc& document);

// The stage row of the current page of a test report, for its interpretation text.
int InterpretationStageRow(const TPrintPreviewState& state, const TStageTables& tables);
// The position of the beat that the adjustment of measurements opens.
LONG AdjustmentPosition(CMervaneDoc& document);

}  // namespace zave::shell
