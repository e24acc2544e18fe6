#include "zave/print/print_run.h"

#include "zave/core/helpers.h"

#include <algorithm>

namespace zave::print {

namespace {

bool HoldsAStudy(const PrintStudy& study)
{
    return study.IsStoredStudy() || study.IsTestStarted() || HoldsRecording(study);
}

constexpr unsigned kNothingRecordedText = 6560;  // "There is nothing to print: nothing has been recorded ..."
constexpr unsigned kNoTestPagesText = 6561;      // "... the report, results and stage pages come from a stress test ..."
constexpr unsigned kRecordingPrintsText = 6562;  // "Its ECG prints with ..."
constexpr unsigned kNoSignalPagesText = 6570;    // "There is nothing to print: these pages draw the study's ECG ..."
constexpr unsigned kNoSignalPagesLeftOutText = 6571;  // "The stages' ECG and beat-measurement pages are left out ..."
constexpr unsigned kWithoutSignalPrintsText = 6572;   // "Its report, stage table and results print with ..."

// The job prints the report and results pages beside the stage pages (the full job, as the
// print menu's Print carries it out too).
bool PrintsStagesBesideReport(const PrintJobFlags& f) { return f.PrintFullJob || f.PrintMenuDirect; }

// Every page of the job draws the ECG or the pictures of its beats: the stage pages alone, the
// compressed ECG, and the current-ECG and last-seconds pages with their measurement pages.
bool DrawsOnlyTheSignal(const PrintJobFlags& f)
{
    if (PrintsStagesBesideReport(f) || f.PrintReportPagesJob)
        return false;
    return f.PrintStagePagesJob || f.PrintCompressedJob || f.PrintCurrentEcgJob || f.PrintLastSecondsJob;
}

}  // namespace

std::optional<std::string> NothingToPrint(PrintStudy& study)
{
    const PrintJobFlags& f = study.GetPrintJobState().flags;
    // The measurement picture and the late-potential pages print what their dialogs hold.
    if (f.PrintPictureJob || f.PrintPtvJob)
        return std::nullopt;
    if (!HoldsAStudy(study))
        return FormatResourceString(kNothingRecordedText);
    const bool fullJob = f.PrintFullJob || f.PrintReportPagesJob || f.PrintStagePagesJob || f.PrintMenuDirect;
    if (fullJob && !study.IsStoredStudy() && !study.IsTestStarted())
        return FormatResourceString(kNoTestPagesText) + " " + FormatResourceString(kRecordingPrintsText);
    if (study.IsOpenedWithoutSignal() && DrawsOnlyTheSignal(f))
        return FormatResourceString(kNoSignalPagesText) + " " + FormatResourceString(kWithoutSignalPrintsText);
    return std::nullopt;
}

std::optional<std::string> PagesLeftOut(PrintStudy& study)
{
    if (study.IsOpenedWithoutSignal() && PrintsStagesBesideReport(study.GetPrintJobState().flags))
        return FormatResourceString(kNoSignalPagesLeftOutText);
    return std::nullopt;
}

PrintRun::PrintRun(PrintStudy& study) : m_Study(study) {}

int PrintRun::Begin(const RECT& portraitPage)
{
    m_Plan = TPrintPlan();
    TPrintJobState& state = m_Study.GetPrintJobState();
    const PrintJobFlags& f = state.flags;
    int total = 0;
    if (HoldsAStudy(m_Study)) {
        m_Study.RefreshStudyValues();
        const bool storedOrStarted = m_Study.IsStoredStudy() || m_Study.IsTestStarted();
        const bool fullJob = f.PrintFullJob || f.PrintReportPagesJob || f.PrintStagePagesJob;
        if (f.PrintByComposer && storedOrStarted && fullJob) {
            CPrintMenuView composer(m_Study);
            composer.PlanResultPages();
            composer.PlanReportPages();
            // Planned without the stage pages of a study opened without its signal.
            composer.BuildStagePageLists(1);
            composer.PlanResultPages();
            state.portraitPages = state.reportPages + EffectiveResultsPages(state, m_Study.IsTestComplete());
            composer.BuildInstitutionItems();
            composer.BuildPatientFieldLists();
            total = composer.CountPages();
            m_Plan = composer.GetPlan();
        }
        if (f.PrintReportJob) {
            CPrintMenuView composer(m_Study);
            composer.PlanResultPages();
            composer.BuildInstitutionItems();
            composer.BuildPatientFieldLists();
            total = composer.PlanReportPages();
            m_Plan = composer.GetPlan();
        }
        if (f.PrintResultsJob || f.PrintPictureJob)
            total = 1;
        if (f.PrintCompressedJob) {
            state.compressedPages = CountCompressedJobPages(m_Study, portraitPage);
            total = state.compressedPages;
        }
        if (f.PrintCurrentEcgJob)
            total = BeginFormatJob(state, m_Study.GetNormalPrintFormat());
        if (f.PrintLastSecondsJob)
            total = BeginFormatJob(state, m_Study.GetFlashPrintFormat());
        // Only the report and results pages print the institution's logo.
        if (f.PrintFullJob || f.PrintReportPagesJob || f.PrintReportJob || f.PrintResultsJob)
            m_Plan.logo = ReadLogoForJob(m_Study);
    }
    // The results pages of the job share one computation of the study's trends.
    m_Plan.trends = std::make_shared<TPrintJobTrends>();
    // A job of no pages still shows one, empty.
    m_Plan.pageTotal = std::max(1, total);
    return m_Plan.pageTotal;
}

bool PrintRun::IsPortrait(int page) const
{
    const TPrintJobState& state = m_Study.GetPrintJobState();
    return JobPageIsPortrait(state.flags, page, state.portraitPages);
}

void PrintRun::PrintPage(CDC& dc, CPrintInfo& info, PreviewBarControl* bar)
{
    const PrintJobFlags& f = m_Study.GetPrintJobState().flags;
    if (f.PrintByComposer) {
        PrintComposedPage(m_Study, m_Plan, dc, info, bar, m_Clock);
        return;
    }
    dc.SetBkMode(TRANSPARENT);
    if (f.PrintResultsJob) {
        // The results page prints under the institution header and ends the job.
        CPrintMenuView composer(m_Study, m_Plan, bar);
        if (m_Clock)
            composer.SetClock(m_Clock);
        const int body = composer.DrawPlainInstitutionHeader(&dc, &info, FALSE);
        info.m_rectDraw.top = body - 1000;
        composer.DrawResultsBody(&dc, &info);
        composer.DrawStudyFooter(&dc, &info, FALSE);
        info.m_bContinuePrinting = FALSE;
    } else if (f.PrintPictureJob) {
        DrawMeasurementPicturePage(m_Study, dc, info, m_Clock);
    }
}

EndPrintingAction PrintRun::End() { return EndPrinting(m_Study.GetPrintJobState().flags); }


void DrawPrintHeader(PrintStudy& study, CDC& dc, const RECT& header)
{
    CPrintMenuView composer(study);
    composer.DrawPrintHeader(&dc, header);
}

void DrawPrintFooter(PrintStudy& study, CDC& dc, const RECT& footer, const CPrintFormat& format,
                     const std::function<std::tm()>& clock)
{
    CPrintMenuView composer(study);
    if (clock)
        composer.SetClock(clock);
    composer.DrawEcgFooter(&dc, footer, nullptr, format, 4);
}

void DrawViewStageLine(PrintStudy& study, CDC& dc, const RECT& box, unsigned int position)
{
    CPrintMenuView composer(study);
    composer.DrawPositionStageLine(&dc, box, position);
}

void DrawMeasurementPicturePage(PrintStudy& study, CDC& dc, CPrintInfo& info, const std::function<std::tm()>& clock)
{
    ShiftForBinding(info.m_rectDraw);
    const PageFrame frame(info.m_rectDraw);
    const RECT header = frame.HeaderBox();
    DrawPrintHeader(study, dc, header);
    DrawViewStageLine(study, dc, frame.StageLineBox(), study.GetPrintStartSample() + 250);
    DrawMeasurementPicture(dc, info.m_rectDraw, study.GetMeasurementPicture());
    DrawPrintFooter(study, dc, frame.FooterBox(), study.GetNormalPrintFormat(), clock);
}

}  // namespace zave::print
