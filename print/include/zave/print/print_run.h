#pragma once
// One run of a print job through the print loop, the same for the preview and the printer: each page is
// drawn by a composer holding the plan, or by the view's own routines for the measurement picture and the
// results page.

#include "zave/print/print_menu_view.h"

#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace zave::print {

// Why the job the study's flags choose would print no page, in the user's language; nothing
// when it has pages to print. A study with nothing recorded has none; a recording without a
// test (stopped or under way) has no report, results or stage pages, only its ECG; a study
// opened without its signal has no page that draws its ECG (its report and results print).
std::optional<std::string> NothingToPrint(PrintStudy& study);

// What a job that prints leaves out, in the user's language; nothing when it prints every page
// it would plan. The full job of a study opened without its signal leaves out the stage pages
// (their 12-lead ECG and the pictures of their beats) and prints the report, the stage table and
// the results.
std::optional<std::string> PagesLeftOut(PrintStudy& study);

// The steps of a print job as the print loop takes them: begin (the job planned once), the orientation
// of each page, each page, and the end, which says what follows the job (whether the print menu comes
// back). PrintRun carries them out; the main view's print entry points are these steps.
class PrintJobSteps {
public:
    virtual ~PrintJobSteps() = default;
    // Plans the job the study's flags choose and returns its page total (at least 1).
    // `portraitPage` is the rectangle the pages are drawn on, in printing units: the printable
    // area of an upright page (of the paper turned across when the user chose so); the
    // compressed job counts its pages on it.
    virtual int Begin(const RECT& portraitPage) = 0;
    virtual int GetPageTotal() const = 0;
    // Whether page p (from 1) prints upright.
    virtual bool IsPortrait(int page) const = 0;
    // Draws the print information's current page; `bar` follows the page kind (the preview's).
    virtual void PrintPage(CDC& dc, CPrintInfo& info, PreviewBarControl* bar) = 0;
    // The job ended: what follows it (the print menu's timer, ...).
    virtual EndPrintingAction End() = 0;
};

class PrintRun : public PrintJobSteps {
public:
    explicit PrintRun(PrintStudy& study);

    int Begin(const RECT& portraitPage) override;
    int GetPageTotal() const override { return m_Plan.pageTotal; }
    const TPrintPlan& GetPlan() const { return m_Plan; }
    bool IsPortrait(int page) const override;
    void PrintPage(CDC& dc, CPrintInfo& info, PreviewBarControl* bar = nullptr) override;
    EndPrintingAction End() override;

    void SetClock(std::function<std::tm()> clock) { m_Clock = std::move(clock); }

private:
    PrintStudy& m_Study;
    TPrintPlan m_Plan;
    std::function<std::tm()> m_Clock;
};

// ---- the main view's own pages and the parts it prints them with ----
// The patient header with medication, additional information and interpretation.
void DrawPrintHeader(PrintStudy& study, CDC& dc, const RECT& header);
// The footer line without page number, with the scale of the format.
void DrawPrintFooter(PrintStudy& study, CDC& dc, const RECT& footer, const CPrintFormat& format,
                     const std::function<std::tm()>& clock = {});
// The stage line of the stage that holds a frame of the loaded recording.
void DrawViewStageLine(PrintStudy& study, CDC& dc, const RECT& box, unsigned int position);
// The measurement-picture page: header, stage line, the measurement dialog's picture and footer.
void DrawMeasurementPicturePage(PrintStudy& study, CDC& dc, CPrintInfo& info,
                                const std::function<std::tm()>& clock = {});

}  // namespace zave::print
