// Print planning: which pages a job holds, the per-stage print settings of the events, the
// page counts, and the positions between the recording and a study stored per stage.

#include "zave/print/print_planning.h"
#include "zave/print/print_menu_view.h"

#include "zave/core/stage_names.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <vector>

namespace zave::print {

namespace {

// Selection rows of the configuration's per-stage arrays.
constexpr int kSelectionRows = TConfigPrint::kStageRows;

int Clamp(long long value, int low, int high) { return static_cast<int>(std::clamp<long long>(value, low, high)); }

}  // namespace

bool IsRecoveryEventName(const std::string& name) { return zave::stage_names::IsRecovery(name); }

bool IsCompletionEventName(const std::string& name) { return zave::stage_names::IsCompletion(name); }

int CountEffortEvents(const std::vector<TErgoEvent>& events)
{
    int s = 0;
    for (const TErgoEvent& event : events) {
        if (IsRecoveryEventName(event.name) || IsCompletionEventName(event.name))
            break;
        ++s;
    }
    return s;
}

int GetPeakStageIndex(const std::vector<TErgoEvent>& events)
{
    int peak = 0;
    int highest = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].mets > highest) {
            highest = events[i].mets;
            peak = static_cast<int>(i);
        }
    }
    return peak;
}

unsigned int GetPrintStartPosition(const PrintStudy& study)
{
    if (study.IsStoredStudy())
        return 4000;
    const unsigned int p = study.GetCurrentPosition();
    const unsigned int t = study.GetTestTime();
    if (t >= 14000 && p > t - 14000)
        return t - 14000;
    if (p < 4000)
        return 4000;
    return p;
}

namespace {

// A study saved per stage keeps of each stage row the last seconds before the stage row that
// closes it (all of a shorter stage, the first counted from the recording's start) and of a
// comment nothing, the stretches one after the other. Its printed window starts the last 10 s
// (mode 1, and the first stage) or N s (mode 2) before the stage's end.
struct StoredStretches {
    int mode = 0;
    int seconds = 10;
    std::vector<long long> ends;  // where each event's stretch ends in the stored data

    int Length(int e) const { return mode == 1 || e == 0 ? 10000 : seconds * 1000; }
    long long End(int e) const
    {
        return e < 0 || ends.empty() ? 0 : ends[std::min(static_cast<size_t>(e), ends.size() - 1)];
    }
    // The first stretch whose end is not below p; the last one past them all.
    int Holding(long long p) const
    {
        for (size_t e = 0; e < ends.size(); ++e)
            if (ends[e] >= p)
                return static_cast<int>(e);
        return std::max(0, static_cast<int>(ends.size()) - 1);
    }
};

StoredStretches StretchesOf(const PrintStudy& study, int mode, int seconds)
{
    StoredStretches s;
    s.mode = mode;
    // A stored length that cannot be (none, or negative) is taken as the usual 10 s.
    s.seconds = seconds > 0 ? seconds : 10;
    const auto& events = study.GetErgoEventArray();
    const long long kept = (s.mode == 1 ? 10 : s.seconds) * 1000LL;
    long long end = 0;
    for (size_t e = 0; e < events.size(); ++e) {
        if (events[e].stage >= 0) {
            const long long start = e == 0 ? 0 : events[e].time;
            const auto closing = zave::exercise::ClosingRowOf(events, e);
            // The last stage row keeps what is left of the stored data, at most its seconds.
            end = closing ? end + std::clamp<long long>(events[*closing].time - start, 0, kept)
                          : std::clamp<long long>(study.GetTestTime(), end, end + kept);
        }
        s.ends.push_back(end);
    }
    return s;
}

StoredStretches StretchesOf(const PrintStudy& study)
{
    return StretchesOf(study, study.GetSaveMode(), study.GetStoredSeconds());
}

std::optional<int> WindowStart(const PrintStudy& study, const StoredStretches& stretches, int e)
{
    const auto& events = study.GetErgoEventArray();
    switch (stretches.mode) {
    case 0:
        if (e >= 0 && static_cast<size_t>(e) < events.size())
            return events[static_cast<size_t>(e)].time;
        return std::nullopt;
    case 1:
    case 2: return StageEndTime(study, e) - stretches.Length(e);
    default: return std::nullopt;
    }
}

}  // namespace

int StageEndTime(const PrintStudy& study, int e)
{
    // As the save ends a stage's stretch: at the next stage row (a comment lies in the stage),
    // else at the last row; the last row's stage ends with the test.
    const auto& events = study.GetErgoEventArray();
    if (e >= 0 && static_cast<size_t>(e) + 1 < events.size())
        return events[zave::exercise::ClosingRowOf(events, static_cast<size_t>(e)).value_or(events.size() - 1)].time;
    return static_cast<int>(std::min<unsigned>(study.GetTestTime(), INT_MAX));
}

std::optional<int> DefaultWindowStart(const PrintStudy& study, int e) { return WindowStart(study, StretchesOf(study), e); }

void ResetStagePrintWindows(PrintStudy& study, int mode, int seconds)
{
    TPrintJobState& state = study.GetPrintJobState();
    const StoredStretches stretches = StretchesOf(study, mode, seconds);
    auto& rows = state.stageTables.EcgRows;
    for (const TStageRow& row : std::vector<TStageRow>(rows)) {
        const int e = row.EventIndex;
        if (e < 0 || static_cast<size_t>(e) >= rows.size())
            continue;
        TStageRow& target = rows[static_cast<size_t>(e)];
        if (stretches.mode == 0)
            target.WindowStart = target.StageTime;
        else if (const std::optional<int> start = WindowStart(study, stretches, e))
            target.WindowStart = *start;
    }
    study.UpdateErgoEventsFromTables(state.stageTables);
}

}  // namespace zave::print

using namespace zave::print;

int CPrintMenuView::PlanResultPages()
{
    m_Plan.resultsSecondPass = true;
    m_Plan.resultItems.clear();
    m_Plan.config = LoadPrintConfig(CPrintMenuControl::kTemporaryConfig);
    if (m_Study.IsStoredStudy() || m_Study.IsTestStarted()) {
        const TConfigPrint& c = m_Plan.config;
        // The ST amplitude is tested before the slope, the reverse of their order in the record.
        const int chosen[14] = {c.AmplitudeP,       c.AmplitudeQ,    c.AmplitudeR,   c.AmplitudeS,  c.AmplitudeT,
                                c.AmplitudeQRS,     c.AnalysisAmplitud, c.AnalysisSlope, c.IntervalPd, c.IntervalQRSd,
                                c.IntervalTd,       c.IntervalPRseg, c.IntervalPRint, c.IntervalQT};
        for (int item = 0; item < 14; ++item)
            if (chosen[item])
                m_Plan.resultItems.push_back(item);
    }
    const int count = static_cast<int>(m_Plan.resultItems.size());
    m_Study.GetPrintJobState().resultsPages = count;
    return count;
}

void CPrintMenuView::BuildStagePageLists(int useTemporary)
{
    m_Plan.effortCount = m_Plan.recoveryCount = m_Plan.lastStageRow = 0;
    m_Plan.completed = false;
    if (!useTemporary)
        PlanReportPages();
    m_Plan.config = LoadPrintConfig(useTemporary ? std::string(CPrintMenuControl::kTemporaryConfig)
                                                 : m_Study.GetLastUsedConfigPrint());
    TConfigPrint& config = m_Plan.config;

    // Recovery event k uses selection row K + k; without a known protocol there is no such row.
    const std::optional<int> protocolStages = m_Study.GetProtocolStageCount();

    const std::vector<TErgoEvent>& events = m_Study.GetErgoEventArray();
    const int n = static_cast<int>(events.size());
    const int s = CountEffortEvents(events);
    const bool completed = n > 0 && IsCompletionEventName(events.back().name);
    const int last = completed ? n - 1 : n;

    TPrintJobState& state = m_Study.GetPrintJobState();
    m_Plan.effortCount = s;
    m_Plan.recoveryCount = n - s;
    m_Plan.lastStageRow = s - 2;
    m_Plan.completed = completed;
    state.effortCount = s;
    state.recoveryCount = n - s;
    state.eventCount = n;
    state.studyCompleted = completed;

    using Selection = std::array<int, TConfigPrint::kStageRows>;
    struct Kind {
        StagePageKind kind;
        Selection* selection;
        int lastStage;
        int peak;
    };
    const Kind kinds[] = {
        {StagePageKind::Ecg, &config.Ecg, config.UltimaEcg, config.MaximoEcg},
        {StagePageKind::Compare, &config.BeepCompear, config.UltimaCompear, config.MaximoCompear},
        {StagePageKind::Beat, &config.BeepMetrics, config.UltimaBeep, config.MaximoBeep},
        {StagePageKind::Table, &config.TableMetrics, config.UltimaTable, config.MaximoTable},
    };
    // The stage of peak effort and the last recovery period, when the configuration asks for
    // them; only the working copy changes. The last recovery is the last stage row before the
    // end of the test (a comment is no stage); a test that never reached recovery gives its last
    // effort stage.
    const int peak = GetPeakStageIndex(events);
    int lastStage = last - 1;
    while (lastStage >= 0 && events[static_cast<size_t>(lastStage)].stage < 0)
        --lastStage;
    const int lastRecovery = lastStage >= s ? lastStage : -1;
    std::vector<bool> lastRecoveryPlanned(std::size(kinds), false);
    for (size_t q = 0; q < std::size(kinds); ++q) {
        const Kind& k = kinds[q];
        if (k.lastStage && lastRecovery >= 0)
            lastRecoveryPlanned[q] = true;
        else if (k.lastStage && lastStage >= 0 && lastStage < kSelectionRows)
            (*k.selection)[static_cast<size_t>(lastStage)] = 1;
        if (k.peak && peak < kSelectionRows)
            (*k.selection)[static_cast<size_t>(peak)] = 1;
    }
    // The pages of peak effort and of the last recovery show the end of their stage (its last
    // 10 s before the row that closed it), where a study stored whole would otherwise print its
    // start; a window the preview bar moved stays where it was put.
    const auto atStageEnd = [&](int e, TStageRow& row) {
        const auto closing = zave::exercise::ClosingRowOf(events, static_cast<size_t>(e));
        const long long end = closing ? events[*closing].time : static_cast<long long>(m_Study.GetTestTime());
        if (StoredPerStage() || row.WindowStart != events[static_cast<size_t>(e)].time)
            return;
        row.WindowStart = row.WindowStart2 = Clamp(std::max<long long>(row.WindowStart, end - 10000), INT_MIN, INT_MAX);
    };

    TStageTables& tables = state.stageTables;
    const bool stored = m_Study.IsStoredStudy();
    // A study opened without its signal has no ECG to draw: no job prints its stage pages (the
    // 12-lead pages and those of the measurement dialog's pictures), so none is counted. The
    // lists and the rows stay, as the stage table and the print menu show them.
    const bool withoutSignal = m_Study.IsOpenedWithoutSignal();
    for (size_t q = 0; q < std::size(kinds); ++q) {
        const Kind& k = kinds[q];
        std::vector<TStageRow>& rows = tables.Rows(k.kind);
        std::vector<TStageRow>& pages = tables.Pages(k.kind);
        rows.resize(static_cast<size_t>(n));
        pages.clear();
        for (int i = 0; i < n; ++i) {
            const TErgoEvent& event = events[static_cast<size_t>(i)];
            TStageRow row;
            row.Lead = rows[static_cast<size_t>(i)].Lead;
            row.StageName = event.name;
            row.StageIndex = event.stage;
            row.StageTime = event.time;
            row.Systolic = event.systolic;
            row.Diastolic = event.diastolic;
            row.Mets = event.mets;
            row.EventIndex = i;
            row.Interpretation = event.interpretation;
            if (k.kind == StagePageKind::Ecg && !stored) {
                // Once the test is complete its stages print the windows its save stores.
                row.WindowStart = row.WindowStart2 = m_Study.IsTestComplete() ? event.printTime : event.time;
                row.BeatStep = 6;
            } else {
                row.WindowStart = row.WindowStart2 = event.printTime;
                // A step read back from the database is held where the preview bar keeps it.
                row.BeatStep = Clamp(event.printPercentage, 1, 12);
            }
            // The beat pages' leads are saved with the events: read them back.
            if (k.kind == StagePageKind::Beat)
                row.Lead = Clamp(event.measurementLead, 0, 11);
            else if (k.kind == StagePageKind::Compare)
                row.Lead = Clamp(event.comparisonLead, 0, 11);
            if ((k.peak && i == peak) || (lastRecoveryPlanned[q] && i == lastRecovery))
                atStageEnd(i, row);
            rows[static_cast<size_t>(i)] = row;
        }
        const Selection& x = *k.selection;
        int r = -1;
        for (int i = 0; i < n; ++i) {
            int selectionRow = -1;
            if (i < s) {
                selectionRow = i;
            } else if (i < last) {
                ++r;
                if (protocolStages)
                    selectionRow = *protocolStages + r;
            }
            const bool selected = selectionRow >= 0 && selectionRow < kSelectionRows && x[static_cast<size_t>(selectionRow)];
            if (selected || (lastRecoveryPlanned[q] && i == lastRecovery))
                pages.push_back(rows[static_cast<size_t>(i)]);
        }
        state.SetStagePageCount(k.kind, withoutSignal ? 0 : static_cast<int>(pages.size()));
    }
}

int CPrintMenuView::CountPages()
{
    const TPrintJobState& state = m_Study.GetPrintJobState();
    const PrintJobFlags& f = state.flags;
    const int results = EffectiveResultsPages(state, m_Study.IsTestComplete());
    const int stages = state.ecgStagePages + state.beatStagePages + state.tableStagePages + state.compareStagePages;
    int total = 0;
    if (f.PrintReportPagesJob)
        total += state.reportPages + results;
    if (f.PrintStagePagesJob)
        total += stages;
    if (f.PrintFullJob)
        total += state.reportPages + results + stages;
    m_Plan.pageTotal = total;
    return total;
}

int CPrintMenuView::GetTotalPageCount()
{
    const TPrintJobState& state = m_Study.GetPrintJobState();
    return state.reportPages + EffectiveResultsPages(state, m_Study.IsTestComplete()) + state.ecgStagePages +
           state.beatStagePages + state.tableStagePages + state.compareStagePages;
}

bool CPrintMenuView::StoredPerStage() const
{
    const int mode = m_Study.GetSaveMode();
    return m_Study.IsStoredStudy() && (mode == 1 || mode == 2);
}

int CPrintMenuView::StageEnd(int eventIndex) const { return StageEndTime(m_Study, eventIndex); }

int CPrintMenuView::MapToStoredPosition(int eventIndex, int position, int) const
{
    if (!StoredPerStage())
        return position;
    const StoredStretches stretches = StretchesOf(m_Study);
    const long long stored = stretches.End(eventIndex) - (static_cast<long long>(StageEnd(eventIndex)) - position);
    return Clamp(stored, INT_MIN, INT_MAX);
}

int CPrintMenuView::MapToRecordingPosition(int position) const
{
    if (!StoredPerStage())
        return position;
    const StoredStretches stretches = StretchesOf(m_Study);
    const int e = stretches.Holding(position);
    const long long recording = StageEnd(e) - (stretches.End(e) - position);
    return Clamp(recording, INT_MIN, INT_MAX);
}

int CPrintMenuView::GetStageIndexAt(int position) const
{
    const std::vector<TErgoEvent>& events = m_Study.GetErgoEventArray();
    const int n = static_cast<int>(events.size());
    // The end of the test closes the last stage: the stretch stored after it lies in that
    // stage, as a position past the last event does in a study stored whole.
    if (StoredPerStage()) {
        const int e = StretchesOf(m_Study).Holding(position);
        return n >= 2 && e == n - 1 && IsCompletionEventName(events.back().name) ? n - 2 : e;
    }
    // The completion row ends the stage before it; a test stopped without one (Scan > Stop)
    // was still in its last row's stage when it stopped.
    const int last = n > 0 && IsCompletionEventName(events.back().name) ? n - 1 : n;
    int count = 0;
    while (count < last && events[static_cast<size_t>(count)].time < position)
        ++count;
    return count > 0 ? count - 1 : 0;
}
