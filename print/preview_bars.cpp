/*
 * Works out the preview toolbar for each kind of page and carries out its controls. The beat and
 * lead arrows and the window slider step values kept either in the print job state or in the stage
 * rows behind a page. A changed stage row marks the study changed and is pushed back with
 * UpdateErgoEventsFromTables. Pages are named by the PageSlot that DisplayedPage resolves.
 */
#include "zave/print/preview_bars.h"

#include "zave/core/helpers.h"
#include "zave/print/print_planning.h"

#include <algorithm>

namespace zave::print {

// Result pages and an unset setting leave every control hidden. On ECG pages, the slider is shown
// only when the job prints neither the current ECG nor the last seconds. Speed and gain texts are
// filled only when shown, with the gain divided by ten, so 100 reads "10.0 mV/cm".
PreviewBarState PreviewBarStateFor(PreviewBarSetting setting, PrintStudy& study)
{
    using namespace bar;
    // Shown controls by page kind; the beat and lead arrows and the medication buttons go in pairs.
    struct Row {
        bool beat, interpretation, patient, results, report, adjustment, lead, texts, setup, speedGain, slider;
    };
    Row row{};
    const PrintJobFlags& f = study.GetPrintJobState().flags;
    switch (setting) {
    case PreviewBarSetting::CompressedEcg: row = {false, true, true, true, false, false, true, true, true, true, false}; break;
    case PreviewBarSetting::BeatPage: row = {false, true, true, true, false, false, true, false, false, false, false}; break;
    case PreviewBarSetting::TablePage: row = {false, true, true, true, false, false, false, false, false, false, false}; break;
    case PreviewBarSetting::EcgPage:
        row = {true, true, true, true, false, true, false, false, true, false,
               !(f.PrintCurrentEcgJob || f.PrintLastSecondsJob)};
        break;
    case PreviewBarSetting::ReportPage: row = {false, false, true, true, true, false, false, false, false, false, false}; break;
    case PreviewBarSetting::ResultPage:
    case PreviewBarSetting::None: break;
    }
    PreviewBarState state;
    state.shown = {{kSetup, row.setup},
                   {kNextBeat, row.beat},
                   {kPreviousBeat, row.beat},
                   {kInterpretation, row.interpretation},
                   {kPatientInfo, row.patient},
                   {kErgoResults, row.results},
                   {kReportGenerator, row.report},
                   {kAdjustment, row.adjustment},
                   {kNextLead, row.lead},
                   {kPreviousLead, row.lead},
                   {kMedication, row.texts},
                   {kObservations, row.texts}};
    state.speedGainShown = row.speedGain;
    if (row.speedGain) {
        state.speedText = FormatCLocale("%d mm/s ", study.GetFullDisclosureSpeed());
        state.gainText = FormatCLocale("%1.1f mV/cm", study.GetFullDisclosureGain() / 10.0);
    }
    state.sliderShown = row.slider;
    return state;
}

PageSlot DisplayedPage(PrintStudy& study, int page)
{
    // The second argument is true when the study is stored or its test has started.
    return ResolvePage(study.GetPrintJobState(), study.IsStoredStudy() || study.IsTestStarted(), HoldsRecording(study),
                       study.IsTestComplete(), page);
}

namespace {

// Clamps the stepped value into lowest..highest and reports whether it moved. In 1..12, 10 plus 5
// becomes 12 and returns true, while 12 plus 1 stays 12 and returns false.
bool Step(int& value, int step, int lowest, int highest)
{
    const int stepped = std::clamp(value + step, lowest, highest);
    if (stepped == value)
        return false;
    value = stepped;
    return true;
}

// A value of a stage's row, which the study's save stores: a step taken changes the study.
bool StepStoredRow(PrintStudy& study, int& value, int step, int lowest, int highest)
{
    if (!Step(value, step, lowest, highest))
        return false;
    study.SetStudyChanged();
    return true;
}

// The row of the event a stage page was made from, in the row table of `kind`.
TStageRow* PageRow(PrintStudy& study, StagePageKind kind, const PageSlot& page)
{
    return study.GetPrintJobState().stageTables.PageEventRow(kind, page.index);
}

}  // namespace

bool StepPrintedBeat(PrintStudy& study, const PageSlot& page, int step)
{
    TPrintJobState& state = study.GetPrintJobState();
    // The job's beat step always moves, and on a stage ECG page the page's own row moves too.
    // StepStoredRow stands before || so it still runs after the job value has changed.
    bool changed = Step(state.currentEcgBeatStep, step, 1, 12);
    if (page.routine == PageRoutine::StageEcgPage) {
        if (TStageRow* row = PageRow(study, StagePageKind::Ecg, page)) {
            changed = StepStoredRow(study, row->BeatStep, step, 1, 12) || changed;
            // The tables are pushed to the study's events whenever the row exists, whether or not
            // it changed.
            study.UpdateErgoEventsFromTables(state.stageTables);
        }
    }
    return changed;
}

bool StepPrintedLead(PrintStudy& study, const PageSlot& page, int step)
{
    TPrintJobState& state = study.GetPrintJobState();
    // Current beat pages move only the job's lead, comparison pages only their row's lead, and
    // stage beat pages both. Compressed pages step the full-disclosure lead over 0..14, and other
    // pages do nothing.
    switch (page.routine) {
    case PageRoutine::CurrentBeatPage: return Step(state.currentEcgLead, step, 0, 11);
    case PageRoutine::StageBeatPage:
    case PageRoutine::StageComparePage: {
        bool changed = page.routine == PageRoutine::StageBeatPage && Step(state.currentEcgLead, step, 0, 11);
        const StagePageKind kind =
            page.routine == PageRoutine::StageBeatPage ? StagePageKind::Beat : StagePageKind::Compare;
        if (TStageRow* row = PageRow(study, kind, page)) {
            changed = StepStoredRow(study, row->Lead, step, 0, 11) || changed;
            study.UpdateErgoEventsFromTables(state.stageTables);
        }
        return changed;
    }
    case PageRoutine::CompressedPage: {
        int lead = study.GetFullDisclosureLead();
        if (!Step(lead, step, 0, 14))
            return false;
        study.SetFullDisclosureLead(lead);
        return true;
    }
    default: return false;
    }
}

// Finds the ECG-table row whose interpretation heads a stage page, using the same page-entry and
// event-index lookup that DrawStagePageHeader reads. Returns null for non-stage pages or a missing
// entry.
TStageRow* InterpretationRowOfPage(PrintStudy& study, const PageSlot& page)
{
    StagePageKind kind;
    switch (page.routine) {
    case PageRoutine::StageEcgPage: kind = StagePageKind::Ecg; break;
    case PageRoutine::StageBeatPage: kind = StagePageKind::Beat; break;
    case PageRoutine::StageTablePage: kind = StagePageKind::Table; break;
    case PageRoutine::StageComparePage: kind = StagePageKind::Compare; break;
    default: return nullptr;
    }
    TStageTables& tables = study.GetPrintJobState().stageTables;
    const TStageRow* entry = tables.PageEntry(kind, page.index);
    return entry ? tables.EventRow(StagePageKind::Ecg, entry->EventIndex) : nullptr;
}

std::optional<unsigned int> PrintedBeatFrame(PrintStudy& study, const PageSlot& page)
{
    if (page.routine != PageRoutine::StageEcgPage && page.routine != PageRoutine::CurrentEcgPage)
        return std::nullopt;
    // Only ECG pages have a printed beat. The frame comes from a view built over the study for
    // this call.
    return CPrintMenuView(study).PrintedBeatFrame(page.routine == PageRoutine::StageEcgPage, page.index);
}

// Page clicks move the slider 20 within 0..100, and dragging clamps the thumb. Releasing the thumb
// applies the window without touching the position or its text, and the other codes do nothing.
bool PrintWindowSlider::OnHScroll(PrintStudy& study, const PageSlot& page, Scroll code, int thumb)
{
    switch (code) {
    case Scroll::PageLeft:
        position_ = std::max(0, position_ - 20);
        break;
    case Scroll::PageRight:
        position_ = std::min(100, position_ + 20);
        break;
    case Scroll::ThumbTrack:
        position_ = std::clamp(thumb, 0, 100);
        break;
    case Scroll::ThumbPosition: return ApplyWindow(study, page);
    case Scroll::EndScroll:
    case Scroll::LineLeft:
    case Scroll::LineRight:
    case Scroll::Left:
    case Scroll::Right: return false;
    }
    text_ = FormatCLocale("%d", position_);
    return ApplyWindow(study, page);
}

bool PrintWindowSlider::ApplyWindow(PrintStudy& study, const PageSlot& page)
{
    if (page.routine != PageRoutine::StageEcgPage)
        return false;
    TStageTables& tables = study.GetPrintJobState().stageTables;
    const TStageRow* entry = tables.PageEntry(StagePageKind::Ecg, page.index);
    TStageRow* row = entry ? tables.EventRow(StagePageKind::Ecg, entry->EventIndex) : nullptr;
    if (!row)
        return false;
    const int e = entry->EventIndex;
    const std::optional<std::pair<int, int>> range = PrintWindowRange(study, e);
    if (!range)
        return false;
    const auto [base, end] = *range;
    // Position 0 starts the window at base, 100 at end, and positions between scale linearly. With
    // base 1000, end 5000 and position 25, the start is 5000 - 4000 * 75 / 100 = 2000.
    const int start = static_cast<int>(end - static_cast<long long>(end - base) * (100 - position_) / 100);
    if (start == row->WindowStart)
        return false;
    // The stage's printed window, which the study's save stores: a step taken changes the study.
    row->WindowStart = start;
    study.UpdateErgoEventsFromTables(tables);
    study.SetStudyChanged();
    return true;
}

}  // namespace zave::print
