/*
 * Turns a page number into the routine that draws it, then draws it. ResolvePage reads the job
 * flags and page counts in TPrintJobState to choose a PageSlot; the full, report-pages and
 * stage-pages jobs lay out their ranges in a fixed order through ResolveFullJobRanges.
 * PrintComposedPage decides whether the study can print the current job at all and hands the page
 * to a CPrintMenuView. DrawPage records the page position in the job state, sets the preview bar
 * and calls the matching drawing method.
 */
#include "zave/print/print_menu_view.h"

#include <algorithm>

namespace zave::print {

// Results pages count only once the test is complete, and a negative count gives 0.
int EffectiveResultsPages(const TPrintJobState& s, bool testComplete) { return testComplete ? std::max(0, s.resultsPages) : 0; }

// A study holds a recording while it is scanning or once any frames exist.
bool HoldsRecording(const PrintStudy& study) { return study.IsScanning() || study.GetFrameCount() > 0; }

namespace {

// The page kind the dispatcher notes: the stage list's own number, so that the preview and the
// pages read 1 as the beat-measurement and 2 as the measurement-table pages alike.
constexpr int KindNote(StagePageKind kind) { return static_cast<int>(kind); }

// Ranges of the full job in page order; a job that shows only some of them numbers its pages
// from 1 over those it shows.
PageSlot ResolveFullJobRanges(const TPrintJobState& s, bool testComplete, int page, bool reportAndResults, bool stages)
{
    struct Range {
        int count;
        PageRoutine routine;
        PreviewBarSetting bar;
        int pageKind;
    };
    std::vector<Range> ranges;
    if (reportAndResults) {
        ranges.push_back({s.reportPages, PageRoutine::ReportPage, PreviewBarSetting::ReportPage, -1});
        ranges.push_back({EffectiveResultsPages(s, testComplete), PageRoutine::ResultsPage, PreviewBarSetting::ResultPage, -1});
    }
    if (stages) {
        ranges.push_back({s.ecgStagePages, PageRoutine::StageEcgPage, PreviewBarSetting::EcgPage, KindNote(StagePageKind::Ecg)});
        // Screens 1 and 3 share one bar set-up.
        ranges.push_back({s.beatStagePages, PageRoutine::StageBeatPage, PreviewBarSetting::BeatPage, KindNote(StagePageKind::Beat)});
        ranges.push_back({s.tableStagePages, PageRoutine::StageTablePage, PreviewBarSetting::TablePage, KindNote(StagePageKind::Table)});
        ranges.push_back({s.compareStagePages, PageRoutine::StageComparePage, PreviewBarSetting::BeatPage, KindNote(StagePageKind::Compare)});
    }
    // Walks the ranges in order. With report 2, results 1 and ECG 3 pages, page 4 falls on the
    // first ECG stage page with index 0.
    int first = 1;
    for (const Range& range : ranges) {
        // A negative count acts as an empty range, so it does not shift later ranges back.
        const int count = std::max(0, range.count);
        if (page >= first && page < first + count)
            return {range.routine, page - first, range.bar, range.pageKind};
        first += count;
    }
    // A page past the last range resolves to an empty slot.
    return {};
}

}  // namespace

PageSlot ResolvePage(const TPrintJobState& s, bool storedOrStarted, bool recording, bool testComplete, int page)
{
    const PrintJobFlags& f = s.flags;
    if (page < 1)
        return {};
    // Flags are tested in order, so the full job wins when several are set, and the three range
    // jobs need a stored or started study.
    if (f.PrintFullJob && storedOrStarted)
        return ResolveFullJobRanges(s, testComplete, page, true, true);
    if (f.PrintReportPagesJob && storedOrStarted)
        return ResolveFullJobRanges(s, testComplete, page, true, false);
    if (f.PrintStagePagesJob && storedOrStarted)
        return ResolveFullJobRanges(s, testComplete, page, false, true);
    if (f.PrintCompressedJob) {
        if (page <= s.compressedPages)
            return {PageRoutine::CompressedPage, page - 1, PreviewBarSetting::CompressedEcg, -1};
        return {};
    }
    if (f.PrintCurrentEcgJob || f.PrintLastSecondsJob) {
        // Allows one twelve-lead page plus the two screen marks: marks of 1 and 1 allow pages 1 to
        // 3.
        if (page > 1 + s.screen1Mark + s.screen2Mark)
            return {};
        switch (FormatJobPage(page, s.screen1Mark)) {
        case FormatPage::TwelveLead: return {PageRoutine::CurrentEcgPage, 0, PreviewBarSetting::EcgPage, -1};
        case FormatPage::MeasurementScreen1: return {PageRoutine::CurrentBeatPage, 0, PreviewBarSetting::BeatPage, KindNote(StagePageKind::Beat)};
        case FormatPage::MeasurementScreen2: return {PageRoutine::CurrentTablePage, 0, PreviewBarSetting::TablePage, KindNote(StagePageKind::Table)};
        case FormatPage::None: return {};
        }
    }
    // The report job also prints from a recording held without a stored or started study.
    if (f.PrintReportJob && (storedOrStarted || recording))
        return {PageRoutine::ReportPage, page - 1, PreviewBarSetting::ReportPage, -1};
    return {};
}

void PrintComposedPage(PrintStudy& study, const TPrintPlan& plan, CDC& dc, CPrintInfo& info, PreviewBarControl* bar,
                       std::function<std::tm()> clock)
{
    dc.SetBkMode(TRANSPARENT);
    const PrintJobFlags& f = study.GetPrintJobState().flags;
    const bool storedOrStarted = study.IsStoredStudy() || study.IsTestStarted();
    const bool composed = f.PrintCurrentEcgJob || f.PrintLastSecondsJob || f.PrintCompressedJob || f.PrintReportJob;
    const bool fullJob = f.PrintFullJob || f.PrintReportPagesJob || f.PrintStagePagesJob;
    // A recording stopped without a test prints as it did while it ran: its pages read the frames
    // the sampler still holds.
    if (!(storedOrStarted && (composed || fullJob)) && !(HoldsRecording(study) && composed))
        return;
    CPrintMenuView composer(study, plan, bar);
    // Without a clock, the composer keeps the local-time clock its constructor set.
    if (clock)
        composer.SetClock(std::move(clock));
    composer.DrawPage(&dc, &info);
}

}  // namespace zave::print

using namespace zave::print;

namespace {

std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's struct instead of a shared static one.
    localtime_r(&now, &local);
    return local;
}

}  // namespace

CPrintMenuView::CPrintMenuView(PrintStudy& study, PreviewBarControl* bar) : m_Study(study), m_Bar(bar), m_Clock(LocalNow)
{
}

CPrintMenuView::CPrintMenuView(PrintStudy& study, const TPrintPlan& plan, PreviewBarControl* bar)
    : m_Study(study), m_Bar(bar), m_Plan(plan), m_Clock(LocalNow)
{
}

CPrintMenuView::~CPrintMenuView() = default;

TConfigPrint CPrintMenuView::LoadPrintConfig(const std::string& name)
{
    CPrintMenuControl control;
    control.SetConfigName(name);
    return control.LoadConfig();
}

// Returns the index of the first height that pushes the running sum above kPageFitLimit, or 9 when
// all fit. If the sum first exceeds the limit on adding heights[4], the result is 4. The sum is
// kept in long long so that it cannot overflow.
int CPrintMenuView::FindPageBreak(const std::array<int, 9>& heights)
{
    long long sum = 0;
    for (int k = 0; k < 9; ++k) {
        sum += heights[static_cast<size_t>(k)];
        if (sum > kPageFitLimit)
            return k;
    }
    return 9;
}

const CPrintFormat& CPrintMenuView::JobFormat() const
{
    // The last-seconds job draws with the flash format, and every other job with the normal one.
    return m_Study.GetPrintJobState().flags.PrintLastSecondsJob ? m_Study.GetFlashPrintFormat()
                                                                 : m_Study.GetNormalPrintFormat();
}

void CPrintMenuView::DrawPage(CDC* dc, CPrintInfo* info)
{
    TPrintJobState& state = m_Study.GetPrintJobState();
    const int page = static_cast<int>(info->m_nCurPage);
    const bool storedOrStarted = m_Study.IsStoredStudy() || m_Study.IsTestStarted();
    const PageSlot slot =
        ResolvePage(state, storedOrStarted, HoldsRecording(m_Study), m_Study.IsTestComplete(), page);
    // Only slots that carry a page kind update the position in the job state; other pages leave
    // the previous values in place.
    if (slot.pageKind >= 0) {
        state.pageIndex = page - 1;
        state.indexInRange = slot.index;
        state.pageKind = slot.pageKind;
    }
    if (m_Bar && slot.bar != PreviewBarSetting::None)
        m_Bar->ShowBarFor(slot.bar);

    const CPrintFormat& normal = m_Study.GetNormalPrintFormat();
    switch (slot.routine) {
    case PageRoutine::Empty: break;
    case PageRoutine::ReportPage: DrawReportPage(dc, info); break;
    case PageRoutine::ResultsPage: {
        const auto& items = m_Plan.resultItems;
        // An index past the plan's result items draws item 0, which is also stored in the job
        // state.
        const int item = slot.index < static_cast<int>(items.size()) ? items[static_cast<size_t>(slot.index)] : 0;
        state.resultsItem = item;
        DrawResultsPage(dc, info, item);
        break;
    }
    case PageRoutine::StageEcgPage:
        // Stage ECG pages follow the normal format's measurements setting, whereas current ECG
        // pages follow the job format.
        if (normal.GetMeasurementsEcg())
            DrawStageEcgPageMeasured(dc, info, slot.index);
        else
            DrawStageEcgPage(dc, info, slot.index);
        break;
    case PageRoutine::StageBeatPage: DrawBeatMeasurementPage(dc, info, slot.index); break;
    case PageRoutine::StageTablePage: DrawMeasurementTablePage(dc, info, slot.index); break;
    case PageRoutine::StageComparePage: DrawBeatComparisonPage(dc, info, slot.index); break;
    case PageRoutine::CompressedPage: DrawCompressedPage(dc, info, slot.index); break;
    case PageRoutine::CurrentEcgPage:
        if (JobFormat().GetMeasurementsEcg())
            DrawCurrentEcgPageMeasured(dc, info, slot.index);
        else
            DrawCurrentEcgPage(dc, info, slot.index);
        break;
    case PageRoutine::CurrentBeatPage: DrawCurrentBeatPage(dc, info, slot.index); break;
    case PageRoutine::CurrentTablePage: DrawCurrentTablePage(dc, info, slot.index); break;
    }
}

// The measurement-picture pages are drawn in stage_pages.cpp.
