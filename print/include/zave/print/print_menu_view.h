#pragma once
// CPrintMenuView: the page composer. A job is planned once, when it begins; every page then gets a fresh
// composer holding that plan and the device context to draw through, so the preview, the printer and the
// test recorder all get the same page from the same call. Its routines work in 0.01 mm with y negative
// downwards, and each puts the window origin back as it found it.

#include "zave/analysis/ergo_plot_tendencies_print.h"
#include "zave/print/config_print.h"
#include "zave/print/logo_file.h"
#include "zave/print/page_geometry.h"
#include "zave/print/print_study.h"
#include "zave/print/report_text.h"
#include "zave/print/stage_table_rows.h"

#include <array>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenvar::beatPoints {
class CBeatPoints;
}

namespace zave::print {

enum class PageRoutine {
    Empty,               // a page outside every range of the job
    ReportPage,          // report text page (index: page within the report range, from 0)
    ResultsPage,         // results page of the results item at that position of the list
    StageEcgPage,        // 12-lead page of the k-th stage of the 12-lead list
    StageBeatPage,       // measurement screen 1 of the k-th stage of its list
    StageTablePage,      // measurement screen 2
    StageComparePage,    // measurement screen 3
    CompressedPage,      // compressed continuous ECG page k
    CurrentEcgPage,      // 12-lead page of a current-ECG or last-seconds job
    CurrentBeatPage,     // its measurement screen 1 page
    CurrentTablePage,    // its measurement screen 2 page
};

enum class PreviewBarSetting { None, CompressedEcg, BeatPage, TablePage, EcgPage, ReportPage, ResultPage };

// The preview's bars as the dispatcher sets them before each page.
class PreviewBarControl {
public:
    virtual ~PreviewBarControl() = default;
    virtual void ShowBarFor(PreviewBarSetting setting) = 0;
};

struct PageSlot {
    PageRoutine routine = PageRoutine::Empty;
    int index = 0;  // within its range, from 0
    PreviewBarSetting bar = PreviewBarSetting::None;
    // The page kind the document notes (0 the 12-lead range, 1 to 3 the measurement screens, -1 none).
    int pageKind = -1;

    bool operator==(const PageSlot&) const = default;
};

// Whether the study holds a recording of this session: one under way, or one stopped whose
// frames the sampler still holds (a test started or not).
bool HoldsRecording(const PrintStudy& study);

// Which routine draws page `page` (from 1) of the job the flags choose. The full job (and the print menu's
// report-pages and stage-pages jobs, its ranges numbered from 1) has pages only for a stored or started
// study; the report job also for a recording (HoldsRecording). Results pages count only once the test is
// complete, in the numbering as in the page total.
PageSlot ResolvePage(const TPrintJobState& state, bool storedOrStarted, bool recording, bool testComplete, int page);

// The results pages a job holds: none before the test is complete.
int EffectiveResultsPages(const TPrintJobState& state, bool testComplete);

// The study's trends for the results pages of one job: computed when the first of them is
// drawn and kept for the others.
struct TPrintJobTrends {
    bool computed = false;
    std::shared_ptr<const CErgoTendencies> trends;
};

// What planning leaves for the pages of one job: planned when the job begins and handed to the
// composer of every page.
struct TPrintPlan {
    TConfigPrint config;             // the working configuration, last-stage and peak rows marked
    std::vector<int> resultItems;    // the chosen results items (0 to 13) in page order
    std::array<int, 5> reportGroupPages{};  // the page of each report group (report pages)
    int reportPages = 0;
    int pageTotal = 0;
    // The institution's logo, read when the job began; without one each header reads it.
    std::shared_ptr<const LogoFile> logo;
    // Shared by the composers of a job's pages; without it each results page computes the trends.
    std::shared_ptr<TPrintJobTrends> trends;
    // The findings' sentences as composed when the report was planned, with the findings text they were
    // composed over; a page that reads another text composes anew.
    struct ComposedFindings {
        std::string fileText;
        ComposedSentences sentences;
    };
    std::shared_ptr<const ComposedFindings> findings;
};

// Reads the logo named by the settings and tells the user once when it cannot be printed.
std::shared_ptr<const LogoFile> ReadLogoForJob(PrintStudy& study);

// The printed window of one trace: the frames read and where the selected beat lies in them.
struct TraceWindow {
    unsigned int start = 0;
    unsigned int count = 0;
    bool hasBeat = false;
    int beatOffset = 0;  // first frame of the highlighted 500 ms, from start (may lie outside)
};

// The cell's window: `start` the window start of the page (a frame of the loaded recording),
// `count` the frames that fit its width, `beatR` the selected beat's R as a frame of the loaded
// recording (nothing: no beat). Unless it keeps its start (a trace as wide as the page), the
// window is centred on the beat; then it is moved and cut to lie within [0, frames).
TraceWindow PlaceTraceWindow(long long start, unsigned int count, std::optional<long long> beatR, bool keepStart,
                             unsigned int frames);

// The main view's page of a composer job, drawn on a transparent background by a composer holding the plan.
// A stored or started study prints every composer job; a recording without a test (under way or stopped)
// prints the current-ECG, last-seconds, compressed and report jobs; any other study prints nothing.
void PrintComposedPage(PrintStudy& study, const TPrintPlan& plan, CDC& dc, CPrintInfo& info,
                       PreviewBarControl* bar = nullptr, std::function<std::tm()> clock = {});

// The box of a stage page's measurement picture of w x h pixels: 135 mm tall from y -5700 to
// -19200, as wide as the picture's aspect asks (never wider than the page, the height then
// shrinking with it), centred on the page's width; nothing for a picture without a size.
std::optional<RECT> StagePictureBox(const RECT& page, int pictureWidth, int pictureHeight);
// The beat position of a current-ECG measurement page (the review position and the page's beat
// step) when it lies strictly within the limits where the dialog can show a beat: above 4000 in
// a stored study (3500 otherwise) and below the test time - 3500. Nothing outside them.
std::optional<int> CurrentPicturePosition(PrintStudy& study);

// Pages of the compressed-ECG job on pages of that size (the printable rectangle of an upright
// page, before its binding shift).
int CountCompressedJobPages(const PrintStudy& study, const RECT& page);

}  // namespace zave::print

class CPrintMenuView {
public:
    // A composer that plans (its plan starts empty) ...
    explicit CPrintMenuView(zave::print::PrintStudy& study, zave::print::PreviewBarControl* bar = nullptr);
    // ... and one that draws a page of a job planned before.
    CPrintMenuView(zave::print::PrintStudy& study, const zave::print::TPrintPlan& plan,
                   zave::print::PreviewBarControl* bar = nullptr);
    virtual ~CPrintMenuView();
    CPrintMenuView(const CPrintMenuView&) = delete;
    CPrintMenuView& operator=(const CPrintMenuView&) = delete;

    const zave::print::TPrintPlan& GetPlan() const { return m_Plan; }

    // Draws the page whose number is the print information's current page.
    void DrawPage(CDC* dc, CPrintInfo* info);

    // The configuration stored under that name (read through a control of its own).
    TConfigPrint LoadPrintConfig(const std::string& name);
    // The index (0 to 8) of the first of nine stacked blocks at which their running height
    // passes 22000 units, 9 when all fit.
    static int FindPageBreak(const std::array<int, 9>& heights);

    int GetPageTotal() const { return m_Plan.pageTotal; }

    // The clock of print dates and ages (the system's local time unless a caller sets one).
    void SetClock(std::function<std::tm()> clock) { m_Clock = std::move(clock); }

    // ---- planning (print_planning.cpp) ----
    // The chosen results items of the configuration "Temporario" (none unless the study is
    // stored or its test started); the count goes to the study too.
    int PlanResultPages();
    // The four stage page lists and the row tables from the exercise events, with the
    // configuration "Temporario" (1) or the last used one (0); counts and tables go to the study.
    // A study opened without its signal counts no stage page: no job prints them.
    void BuildStagePageLists(int useTemporary);
    // Pages of the current job by its flags, and of the full job whatever the flags.
    int CountPages();
    int GetTotalPageCount();
    // The report text pages from the findings file: the page of each report group and their
    // count (2 to 6, also to the study); -1, with no report pages, when the file is there but
    // cannot be read (the user is told).
    int PlanReportPages();
    int PlanReportPagesNoDC();
    // Between positions of the recording and of a study stored per stage (the last stretch
    // before each stage's end): exact inverses of each other within the stored stretches.
    int MapToStoredPosition(int eventIndex, int position, int pageKind = 0) const;
    int MapToRecordingPosition(int position) const;
    // The stage (event) that holds a position: of the stored data for a study stored per
    // stage, else of the recording. After the last row, the last row's stage; after a
    // completion row, the stage that row closed.
    int GetStageIndexAt(int position) const;

    // The frame the document holds where a 12-lead page looks for its selected beat: the
    // current-ECG page's (k 0) or that of the k-th stage of the 12-lead list; nothing for a stage
    // the list does not hold.
    std::optional<unsigned int> PrintedBeatFrame(bool stage, int k) const;

    // ---- ECG pages (ecg_pages.cpp, compressed_pages.cpp, ecg_page_parts.cpp) ----
    // 12-lead pages: of the current position (or the last seconds) and of the k-th stage of the
    // 12-lead list; the measured variants keep room for the measurement boxes.
    void DrawCurrentEcgPage(CDC* dc, CPrintInfo* info, int k);
    void DrawCurrentEcgPageMeasured(CDC* dc, CPrintInfo* info, int k);
    void DrawStageEcgPage(CDC* dc, CPrintInfo* info, int k);
    void DrawStageEcgPageMeasured(CDC* dc, CPrintInfo* info, int k);
    void DrawCurrentEcgCell(CDC* dc, const zave::print::PrintChannel& channel, const RECT& cell,
                            const CPrintFormat& format, int k);
    void DrawStageEcgCell(CDC* dc, const zave::print::PrintChannel& channel, const RECT& cell,
                          const CPrintFormat& format, int k);

    // Frame (0x100), calibration box (0x20), 1-mm dots (0x200, finer with 0x800) and 5-mm lines
    // (0x400) of a cell or strip, centred on its baseline.
    void DrawCellGrid(CDC* dc, const RECT& box, int flags);
    void DrawGridDots(CDC* dc, int x0, int width, int height, int step, COLORREF color, int halfSize);
    void DrawGridLines(CDC* dc, int x0, int width, int height, int step, COLORREF color);
    // The footer line of the ECG and measurement pages: scale and filters, print date, study
    // date and page number (none without print information). Kind 4 prints the scale of the format.
    void DrawEcgFooter(CDC* dc, const RECT& footer, CPrintInfo* info, const CPrintFormat& format, int kind);

    // Compressed continuous ECG page p (from 0) of the full-disclosure lead.
    void DrawCompressedPage(CDC* dc, CPrintInfo* info, int p);
    void DrawStripLabels(CDC* dc, const RECT& strips, int p);
    void DrawCompressedStrips(CDC* dc, const RECT& strips, int p);
    void DrawCompressedFooter(CDC* dc, const RECT& footer, CPrintInfo* info);

    // ---- the patient header (patient_header.cpp) ----
    // The lines of the "Patient Information" block by the configuration "Temporario"; returns
    // the block's height.
    int BuildPatientFieldLists();
    // The block at a distance y below the page top; returns the y under its rows.
    int DrawPatientInformation(CDC* dc, CPrintInfo* info, int y);
    // The header of the stage pages (kinds 1 to 4: the page lists) and of the other ECG pages
    // (kind 5: the study's interpretation).
    void DrawStagePageHeader(CDC* dc, const RECT& header, int pageIndex, int kind);
    void DrawEcgPageHeader(CDC* dc, const RECT& header, int pageIndex, int kind);
    // The main view's twin, with the medication and additional information beside the
    // interpretation and no colours of its own.
    void DrawPrintHeader(CDC* dc, const RECT& header);

    // ---- the stage line (stage_line.cpp) ----
    void DrawStageLine(CDC* dc, const RECT& box, int startTime, int pageIndex, int kind);
    void DrawCurrentStageLine(CDC* dc, const RECT& box, int startTime, int pageIndex, int kind);
    // The main view's twin: the stage that holds a frame of the loaded recording.
    void DrawPositionStageLine(CDC* dc, const RECT& box, unsigned int position);

    // ---- measurement boxes (measurement_boxes.cpp) ----
    void DrawCurrentMeasurementBox(CDC* dc, const RECT& box, int pageIndex, int lead);
    void DrawStageMeasurementBox(CDC* dc, const RECT& box, int pageIndex, int lead);
    // Degrees, or 30000 when not measurable.
    static double GetPAxis(const quenvar::beatPoints::CBeatPoints& beat);
    static double GetQrsAxis(const quenvar::beatPoints::CBeatPoints& beat);
    static double GetTAxis(const quenvar::beatPoints::CBeatPoints& beat);
    // QT corrected by Bazett's formula, ms; 30000 without QT or RR.
    static double GetQtc(const quenvar::beatPoints::CBeatPoints& beat, int lead);

    // ---- page frames (page_frames.cpp) ----
    // The contact items of the configured institution header; returns its height, 3500.
    int BuildInstitutionItems();
    // The configured header (report pages): returns the depth where the body begins.
    int DrawInstitutionHeader(CDC* dc, CPrintInfo* info, BOOL firstPage);
    // The plain header (results pages): returns the logical y where the body begins.
    int DrawPlainInstitutionHeader(CDC* dc, CPrintInfo* info, BOOL firstPage);
    // Patient, study date and (with the flag) page number; returns the page's bottom.
    int DrawStudyFooter(CDC* dc, CPrintInfo* info, BOOL pageNumber);

    // ---- the report text pages (report_pages.cpp) ----
    // The report page whose number (from 1) is the print information's current page, by the plan.
    void DrawReportPage(CDC* dc, CPrintInfo* info);
    // The grey band with a group's heading at logical y; returns 1000.
    int DrawReportGroupHeading(CDC* dc, CPrintInfo* info, int y, const std::string& text);
    // One line of text at (x from the printable left, logical y); returns 500.
    int DrawReportTextLine(CDC* dc, CPrintInfo* info, const std::string& text, int x, int y, COLORREF color);
    // A section's title and phrases: one line a phrase, phrases cut into pieces of a length, or
    // one word-wrapped paragraph. Each returns the depth under the section.
    int DrawSectionLines(CDC* dc, CPrintInfo* info, const zave::print::TLaudoSection& section, int x, int position,
                         COLORREF color, int right);
    int DrawSectionPieces(CDC* dc, CPrintInfo* info, const zave::print::TLaudoSection& section, int x, int position,
                          COLORREF color, int right, int pieceLength);
    int DrawSectionParagraph(CDC* dc, CPrintInfo* info, const zave::print::TLaudoSection& section, int x,
                             int position, COLORREF color, int right);

    // ---- the stage table (stage_table.cpp) ----
    // The "Study details" block t units below the page top; returns the y of its bottom line.
    // The print information's drawing rectangle keeps its top at -t for the rest of the page.
    int DrawStageTable(CDC* dc, CPrintInfo* info, int t);
    // The same block with only its first `rows` rows, the grid closed under the last of them:
    // page 1 of a table that continues on the next report pages.
    int DrawStageTableStart(CDC* dc, CPrintInfo* info, int t, int rows);
    // `count` rows from row `first` under the column header band `top` units below the page top,
    // ruled and gridded as on page 1; returns the y of the bottom line.
    int DrawStageTableRows(CDC* dc, int top, int first, int count);
    // The rows of the table on each report page it takes, from page 1: one entry when it fits.
    std::vector<int> GetStageTablePageRows();
    // The height report planning keeps for the table: 500 a event + 4200.
    int GetStageTableHeight() const;

    // ---- the results pages (results_pages.cpp) ----
    // A results page of the full job: nothing before the test is complete; otherwise the item becomes the
    // study's results item, framed by the plain institution header and the numbered footer.
    void DrawResultsPage(CDC* dc, CPrintInfo* info, int item);
    // The page's body for the study's results item: the heart-rate chart, the twelve lead charts
    // of the item's trend and the titles, under the drawing rectangle's top.
    void DrawResultsBody(CDC* dc, CPrintInfo* info);
    // One lead chart of the item: its value axis, then the lead's trend as its curve; sets the item's title.
    void DrawResultsLeadTrend(CDC* dc, CErgoPlotTendenciesWndPrint& chart, const CErgoTendencies& trends, int lead);
    // The study's trends: once per job when the plan carries the job's trends, else afresh.
    std::shared_ptr<const CErgoTendencies> GetResultsTrends();

    // ---- pages of the measurement pictures (stage_pages.cpp) ----
    // The stage pages of the beat-measurement, measurement-table and beat-comparison lists, and
    // the current ECG's beat-measurement and measurement-table pages: header, stage line (stage
    // pages), the measurement dialog's picture of the page's beat, footer.
    void DrawBeatMeasurementPage(CDC* dc, CPrintInfo* info, int index);
    void DrawMeasurementTablePage(CDC* dc, CPrintInfo* info, int index);
    void DrawBeatComparisonPage(CDC* dc, CPrintInfo* info, int index);
    void DrawCurrentBeatPage(CDC* dc, CPrintInfo* info, int index);
    void DrawCurrentTablePage(CDC* dc, CPrintInfo* info, int index);

private:
    void DrawEcgPage(CDC* dc, CPrintInfo* info, const CPrintFormat& format, bool measured, bool stage, int k);
    void DrawEcgCell(CDC* dc, const zave::print::PrintChannel& channel, const RECT& cell, const CPrintFormat& format,
                     bool stage, int k);
    void DrawMeasurementBox(CDC* dc, const RECT& box, bool stage, int pageIndex, int lead);
    const CPrintFormat& JobFormat() const;
    // The window start and beat step of a 12-lead page: the current position or the last seconds
    // (a frame the document holds), or the k-th stage of the 12-lead list (a frame of the study
    // as its save stores it). Nothing for a stage page without a stage.
    struct PageWindow {
        long long start = 0;
        int beatStep = 6;
        bool stage = false;
    };
    std::optional<PageWindow> EcgPageWindow(bool stage, int k) const;
    // The selected beat of a page window, with its R as a frame of the window's signal.
    struct PageBeat {
        const quenvar::beatPoints::CBeatPoints* beat = nullptr;
        long long r = 0;
    };
    std::optional<PageBeat> FindPageBeat(const PageWindow& window) const;
    bool StoredPerStage() const;
    // A frame of the study as its save stores it on the recording's clock.
    long long StretchesToRecording(long long position) const;
    enum class HeaderForm { Stage, Ecg, View };
    void DrawHeaderForm(CDC* dc, const RECT& header, HeaderForm form, const std::string& text);
    // The line of event e (the last of `eventCount` has no stage after it); e outside the
    // events draws only the fields that need none, `outlineOnly` only the frame.
    void DrawStageLineTexts(CDC* dc, const RECT& box, int eventIndex, int eventCount, long long position,
                            bool outlineOnly);
    void DrawHeaderBand(CDC* dc, CPrintInfo* info, BOOL firstPage, bool configured);
    int FramesPerStrip(const RECT& strips) const;
    // Reads the findings file into the report text; false when it is there but cannot be read.
    bool ReadReportText(bool tellUser);
    int ReportPatientHeaderHeight();
    // A group (a ReportGroup) at a depth below the page top; returns the depth under it.
    int DrawReportGroup(CDC* dc, CPrintInfo* info, int group, int position, int column);
    // The title, the study's details and their labels of the stage table's block.
    void DrawStageTableDetails(CDC* dc, CPrintInfo* info, int t);
    // The column header band at depth `top`, rows `first` to first + count - 1 each ruled
    // under, and the grid down to depth `bottom`; returns the y of the bottom line.
    int DrawStageTableBody(CDC* dc, int top, int first, int count, int bottom);

    // ---- the measurement-picture pages (stage_pages.cpp) ----
    // A stage page of a kind's list with the picture of the dialog's screen for its beat, and
    // a current-ECG page with the picture of the screen for the beat the page's step points at.
    void DrawStagePicturePage(CDC* dc, CPrintInfo* info, int index, StagePageKind kind);
    void DrawCurrentPicturePage(CDC* dc, CPrintInfo* info, int index, int screen);

    zave::print::PrintStudy& m_Study;
    zave::print::PreviewBarControl* m_Bar;
    zave::print::TPrintPlan m_Plan;
    std::function<std::tm()> m_Clock;
    int m_FullTraceWidth = 0;  // width of a trace across the whole page
    zave::print::TLaudoText m_Laudo;

    // The results pages: chart 0 the heart rate, 1 to 12 the leads; the axis and title of the
    // item drawn last.
    std::array<CErgoPlotTendenciesWndPrint, 13> m_TrendCharts;
    zave::print::TResultsAxis m_ResultsAxis;
    std::string m_ResultsTitle;
};
