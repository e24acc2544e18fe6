#pragma once
// CPrintMenuView: the page composer. One is built for each printed or previewed page (and for
// each planning run); it reads the study, routes the page number to the routine that draws that
// page kind, and draws through the device context it is given, so the preview, the printer and
// the test recorder all get the same page from the same call.

#include "zave/print/config_print.h"
#include "zave/print/page_geometry.h"
#include "zave/print/print_study.h"

#include <array>
#include <ctime>
#include <functional>
#include <string>

namespace zave::print {

// The routine that draws a page of a job.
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

// The set-up of the preview bars for a page kind.
enum class PreviewBarSetting { None, CompressedEcg, BeatPage, TablePage, EcgPage, ReportPage, ResultPage };

// The main frame's preview bars as the dispatcher sets them before each page.
class PreviewBarControl {
public:
    virtual ~PreviewBarControl() = default;
    virtual void ShowBarFor(PreviewBarSetting setting) = 0;
};

struct PageSlot {
    PageRoutine routine = PageRoutine::Empty;
    int index = 0;  // within its range, from 0
    PreviewBarSetting bar = PreviewBarSetting::None;
    // The page kind the document notes with the page (0 the 12-lead range, 1 to 3 the
    // measurement screens); -1 when the page writes no note.
    int pageKind = -1;

    bool operator==(const PageSlot&) const = default;
};

// Which routine draws page `page` (from 1) of the job the flags choose. The full job (and the
// print menu's report-pages and stage-pages jobs, which show the matching ranges of it numbered
// from page 1) has pages only for a stored study or one whose test started; the report job also
// while scanning.
PageSlot ResolvePage(const TPrintJobState& state, bool storedOrStarted, bool scanning, int page);

// The main view's page of a composer job: with a transparent background, a composer of its own
// draws the page. A study that is stored or whose test started prints every composer job; one
// that is only scanning prints the current-ECG, last-seconds, compressed and report jobs; any
// other study prints nothing.
void PrintComposedPage(PrintStudy& study, CDC& dc, CPrintInfo& info, PreviewBarControl* bar = nullptr,
                       std::function<std::tm()> clock = {});

}  // namespace zave::print

class CPrintMenuView {
public:
    explicit CPrintMenuView(zave::print::PrintStudy& study, zave::print::PreviewBarControl* bar = nullptr);
    virtual ~CPrintMenuView();
    CPrintMenuView(const CPrintMenuView&) = delete;
    CPrintMenuView& operator=(const CPrintMenuView&) = delete;

    // Draws the page whose number is the print information's current page.
    void DrawPage(CDC* dc, CPrintInfo* info);

    // The configuration stored under that name (read through a control of its own).
    TConfigPrint LoadPrintConfig(const std::string& name);
    // The index (0 to 8) of the first of nine stacked blocks at which their running height
    // passes 22000 units, 9 when all fit.
    static int FindPageBreak(const std::array<int, 9>& heights);

    int GetPageTotal() const { return m_PageTotal; }
    void SetPageTotal(int total) { m_PageTotal = total; }

    // 12-lead pages: of the current position (or the last seconds) and of the k-th stage of the
    // 12-lead list; the measured variants keep room for the measurement boxes.
    void DrawCurrentEcgPage(CDC* dc, CPrintInfo* info, int k);
    void DrawCurrentEcgPageMeasured(CDC* dc, CPrintInfo* info, int k);
    void DrawStageEcgPage(CDC* dc, CPrintInfo* info, int k);
    void DrawStageEcgPageMeasured(CDC* dc, CPrintInfo* info, int k);

    // Frame (0x100), calibration box (0x20), 1-mm dots (0x200, finer with 0x800) and 5-mm lines
    // (0x400) of a cell or strip, centred on its baseline.
    void DrawCellGrid(CDC* dc, const RECT& box, int flags);
    void DrawGridDots(CDC* dc, int x0, int width, int height, int step, COLORREF color, int halfSize);
    void DrawGridLines(CDC* dc, int x0, int width, int height, int step, COLORREF color);
    // The footer line of the ECG and measurement pages: scale and filters, print date, study
    // date and page number. Kind 4 prints the scale of the format.
    void DrawEcgFooter(CDC* dc, const RECT& footer, CPrintInfo* info, const CPrintFormat& format, int kind);

    // The clock of the print date (the system's local time unless a caller sets one).
    void SetClock(std::function<std::tm()> clock) { m_Clock = std::move(clock); }

    TConfigPrint m_ConfigPrint;  // the loaded print configuration

private:
    void DrawEcgPage(CDC* dc, CPrintInfo* info, const CPrintFormat& format, bool measured);
    const CPrintFormat& JobFormat() const;

    zave::print::PrintStudy& m_Study;
    zave::print::PreviewBarControl* m_Bar;
    std::function<std::tm()> m_Clock;
    int m_PageTotal = 0;
};
