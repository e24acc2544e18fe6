// Print planning: which pages a job holds, the per-stage print settings of the events, the
// page counts, and the positions between the recording and a study stored per stage.

#include "zave/print/print_planning.h"
#include "zave/print/print_menu_view.h"

#include "zave/core/stage_names.h"
#include "page_constants.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <vector>

namespace zave::print {

namespace {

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

// How a study's signal is laid out: what its save keeps of each row (zave::exercise::KeptStretchOf), one
// stretch after the other; saved whole (mode 0), the recording up to the test's end.
struct StoredStretches {
    int mode = 0;
    int seconds = 10;
    std::vector<long long> ends;  // where each event's stretch ends in the stored data
    std::vector<long long> to;    // and where it ends in the recording

    long long End(int e) const
    {
        return e < 0 || ends.empty() ? 0 : ends[std::min(static_cast<size_t>(e), ends.size() - 1)];
    }
    long long Frames() const { return ends.empty() ? 0 : ends.back(); }
    // The first stretch whose end is not below p; the last one past them all.
    int Holding(long long p) const
    {
        for (size_t e = 0; e < ends.size(); ++e)
            if (ends[e] >= p)
                return static_cast<int>(e);
        return std::max(0, static_cast<int>(ends.size()) - 1);
    }
    // A position of the stored data in the recording: it keeps its distance to its stretch's end.
    long long ToRecording(long long p) const
    {
        const int e = Holding(p);
        return ends.empty() ? p : to[static_cast<size_t>(e)] - (ends[static_cast<size_t>(e)] - p);
    }
    // A position of the recording in the stored data, within the stretch of event e.
    long long FromRecording(int e, long long t) const
    {
        if (mode == 0 || e < 0 || ends.empty())
            return t;
        const size_t i = std::min(static_cast<size_t>(e), ends.size() - 1);
        return ends[i] - (to[i] - t);
    }
};

StoredStretches StretchesOf(const std::vector<TErgoEvent>& events, int mode, int seconds, long long testEnd)
{
    StoredStretches s;
    s.mode = mode == 1 || mode == 2 ? mode : 0;
    // A stored length that cannot be (none, or negative) is taken as the usual 10 s.
    s.seconds = seconds > 0 ? seconds : 10;
    long long end = 0, recordingEnd = 0;
    for (size_t e = 0; e < events.size(); ++e) {
        if (events[e].stage >= 0) {
            const TStageStretch kept = zave::exercise::KeptStretchOf(events, e, s.mode, s.seconds, testEnd);
            recordingEnd = kept.end;
            end += kept.end - kept.first;
        }
        s.ends.push_back(end);
        s.to.push_back(recordingEnd);
    }
    // A study without a stage row is its recording up to the test's end.
    if (s.mode == 0 && (events.empty() || end < testEnd)) {
        s.ends.assign(std::max<size_t>(events.size(), 1), testEnd);
        s.to.assign(s.ends.size(), testEnd);
    }
    return s;
}

StoredStretches StretchesOf(const PrintStudy& study, int mode, int seconds)
{
    // A study that does not say where its test ended ends with what is held.
    return StretchesOf(study.GetErgoEventArray(), mode, seconds,
                       study.GetTestTime() > 0 ? study.GetTestTime() : study.GetFrameCount());
}

StoredStretches StretchesOf(const PrintStudy& study)
{
    return StretchesOf(study, study.GetSaveMode(), study.GetStoredSeconds());
}

StoredStretches HeldStretchesOf(const PrintStudy& study)
{
    return StretchesOf(study, study.GetHeldSaveMode(), study.GetHeldStoredSeconds());
}

}  // namespace

namespace {

// Where stage row e's window may start in `mode`: from its default window to its stage's end. Nothing
// where the row is no stage, the mode unknown, or the last stage's end not known.
std::optional<std::pair<int, int>> WindowRange(const std::vector<TErgoEvent>& events, int e, int mode, int seconds,
                                               unsigned int testEnd)
{
    if (e < 0 || static_cast<size_t>(e) >= events.size() || events[static_cast<size_t>(e)].stage < 0 ||
        (mode != 0 && mode != 1 && mode != 2) ||
        (testEnd == 0 && !zave::exercise::ClosingRowOf(events, static_cast<size_t>(e))))
        return std::nullopt;
    const int end = zave::exercise::KeptStretchOf(events, static_cast<size_t>(e), 0, 0, testEnd).end;
    const int length = mode == 1 || e == 0 || seconds <= 0 ? 10000 : seconds * 1000;
    return std::pair(mode == 0 ? events[static_cast<size_t>(e)].time : end - length, end);
}

}  // namespace

PrintedPlace PlaceBeat(const std::vector<TErgoEvent>& events, int e, int mode, int seconds, unsigned int testEnd,
                       int window, long long moment)
{
    // A row whose stretch is not known keeps any moment.
    const auto [first, end] = WindowRange(events, e, mode, seconds, testEnd).value_or(std::pair(INT_MIN / 2, INT_MAX / 2));
    // The most steps that reach the moment from a window that may lie where it lies.
    const long long most = std::min<long long>(12, (moment - first) / kBeatStepFrames);
    if (moment > end || most < 1)
        return {window, kDefaultBeatStep, true};
    const long long step = std::clamp<long long>(std::llround(double(moment - window) / kBeatStepFrames), 1, most);
    return {static_cast<int>(moment - step * kBeatStepFrames), static_cast<int>(step)};
}

PrintedPlace PrintableWindow(const std::vector<TErgoEvent>& events, int e, int mode, int seconds, unsigned int testEnd)
{
    const TErgoEvent& row = events[static_cast<size_t>(e)];
    const auto range = WindowRange(events, e, mode, seconds, testEnd);
    if (!range || (row.printTime >= range->first && row.printTime <= range->second))
        return {row.printTime, row.printPercentage};
    // A row as recorded prints the default beat of the window it takes.
    if (!IsChosenBeat(row))
        return {range->first, row.printPercentage == kRecordedBeatStep ? kDefaultBeatStep : row.printPercentage};
    return PlaceBeat(events, e, mode, seconds, testEnd, range->first,
                     row.printTime + static_cast<long long>(row.printPercentage) * kBeatStepFrames);
}

std::optional<std::pair<int, int>> PrintWindowRange(const PrintStudy& study, int e)
{
    return WindowRange(study.GetErgoEventArray(), e, study.GetSaveMode(), study.GetStoredSeconds(), study.GetTestTime());
}

unsigned int StoredFrameCount(const PrintStudy& study)
{
    const long long frames = std::min<long long>(StretchesOf(study).Frames(), study.GetFrameCount());
    return static_cast<unsigned int>(std::clamp<long long>(frames, 0, UINT_MAX));
}

unsigned int ReadStoredFrames(const PrintStudy& study, unsigned int first, unsigned int count, SHORT* words)
{
    const StoredStretches stored = StretchesOf(study);
    const StoredStretches held = HeldStretchesOf(study);
    const long long last = std::min<long long>(static_cast<long long>(first) + count, StoredFrameCount(study));
    if (stored.mode == held.mode && (stored.mode == 0 || stored.seconds == held.seconds))
        return last > first ? study.ReadFrames(first, static_cast<unsigned int>(last - first), words) : 0;
    // Another layout than the one held: each stretch read where the held signal keeps it.
    long long q = first;
    unsigned int read = 0;
    while (q < last) {
        const int e = stored.Holding(q + 1);
        const long long run = std::min(last, stored.End(e)) - q;
        if (run <= 0)
            break;
        const long long at = held.FromRecording(e, stored.to[static_cast<size_t>(e)] - (stored.End(e) - q));
        if (at < 0 || at > UINT_MAX)
            break;
        const unsigned int got = study.ReadFrames(static_cast<unsigned int>(at), static_cast<unsigned int>(run),
                                                  words + static_cast<size_t>(read) * 16);
        read += got;
        q += run;
        if (got < run)
            break;
    }
    return read;
}

unsigned int StoredTestEnd(const std::vector<TErgoEvent>& events, int mode, int seconds, unsigned int frames,
                           unsigned int storedEnd)
{
    if (storedEnd > 0 && StretchesOf(events, mode, seconds, storedEnd).Frames() <= frames)
        return storedEnd;
    if (mode != 1 && mode != 2)
        return frames;
    // Ended at its start, the last stage holds nothing: the frames past the others' are its own.
    const StoredStretches before = StretchesOf(events, mode, seconds, 0);
    const long long lastStart = before.to.empty() ? 0 : before.to.back();
    return static_cast<unsigned int>(
        std::clamp<long long>(lastStart + std::max(0LL, frames - before.Frames()), 0, UINT_MAX));
}

long long HeldPosition(const PrintStudy& study, int eventIndex, long long recording)
{
    return HeldStretchesOf(study).FromRecording(eventIndex, recording);
}

long long HeldToRecording(const PrintStudy& study, long long held)
{
    const StoredStretches stretches = HeldStretchesOf(study);
    return stretches.mode == 0 ? held : stretches.ToRecording(held);
}

int PrintedWindowStart(const std::vector<TErgoEvent>& events, int e, int mode, int seconds, unsigned int testEnd,
                       int start)
{
    const StoredStretches stretches = StretchesOf(events, mode, seconds, testEnd);
    if (stretches.mode == 0 || stretches.ends.empty())
        return std::max(0, start);
    // The page reads the stored signal from the window's place in it, or from its first frame where the
    // window begins before it; a frame where two stretches meet is the later one's, as the read takes it.
    const long long first = std::max(0LL, stretches.FromRecording(e, start));
    const auto j = static_cast<size_t>(stretches.Holding(first + 1));
    return Clamp(stretches.to[j] - (stretches.ends[j] - first), 0, INT_MAX);
}

void ResetStagePrintWindows(PrintStudy& study, int mode, int seconds, unsigned int testEnd)
{
    TPrintJobState& state = study.GetPrintJobState();
    auto& rows = state.stageTables.EcgRows;
    for (const TStageRow& row : std::vector<TStageRow>(rows)) {
        const int e = row.EventIndex;
        if (e < 0 || static_cast<size_t>(e) >= rows.size())
            continue;
        TStageRow& target = rows[static_cast<size_t>(e)];
        target.BeatStep = kDefaultBeatStep;
        if (const auto range = WindowRange(study.GetErgoEventArray(), e, mode, seconds, testEnd))
            target.WindowStart = range->first;
    }
    study.UpdateErgoEventsFromTables(state.stageTables);
}

}  // namespace zave::print

using namespace zave::print;

int CPrintMenuView::PlanResultPages()
{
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
    // The stage of peak effort and the last recovery period, when the configuration asks (only the working
    // copy changes). The last recovery is the last stage row before the test's end (a comment is no stage);
    // a test that never reached recovery gives its last effort stage.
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
    // The peak and last-recovery pages show their stage's last 10 s before the row that closed it, where a
    // study stored whole would print its start; a window the preview bar moved stays where it was put.
    const auto atStageEnd = [&](int e, TStageRow& row) {
        const long long end = zave::exercise::KeptStretchOf(events, static_cast<size_t>(e), 0, 0, m_Study.GetTestTime()).end;
        if (StoredPerStage() || row.WindowStart != events[static_cast<size_t>(e)].time)
            return;
        row.WindowStart = row.WindowStart2 = Clamp(std::max<long long>(row.WindowStart, end - 10000), INT_MIN, INT_MAX);
    };

    TStageTables& tables = state.stageTables;
    // A test under way prints each stage from its start; the save lays out the finished one.
    const bool live = !m_Study.IsStoredStudy() && !m_Study.IsTestComplete();
    // A study opened without its signal has no ECG to draw, so no stage page is counted; the lists and
    // the rows stay, as the stage table and the print menu show them.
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
            if (k.kind == StagePageKind::Ecg && live) {
                row.WindowStart = row.WindowStart2 = event.time;
                row.BeatStep = 6;
            } else {
                // Once the test is complete its stages print the windows and beats its save
                // stores, also those the preview stepped since.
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
    return mode == 1 || mode == 2;
}

int CPrintMenuView::MapToStoredPosition(int eventIndex, int position, int) const
{
    if (!StoredPerStage())
        return position;
    return Clamp(StretchesOf(m_Study).FromRecording(eventIndex, position), INT_MIN, INT_MAX);
}

long long CPrintMenuView::StretchesToRecording(long long position) const
{
    return StoredPerStage() ? StretchesOf(m_Study).ToRecording(position) : position;
}

int CPrintMenuView::MapToRecordingPosition(int position) const
{
    return Clamp(HeldToRecording(m_Study, position), INT_MIN, INT_MAX);
}

int CPrintMenuView::GetStageIndexAt(int position) const
{
    const std::vector<TErgoEvent>& events = m_Study.GetErgoEventArray();
    const int n = static_cast<int>(events.size());
    // The end of the test closes the last stage: the stretch stored after it lies in that
    // stage, as a position past the last event does in a study stored whole.
    const StoredStretches held = HeldStretchesOf(m_Study);
    if (held.mode != 0) {
        const int e = held.Holding(position);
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
