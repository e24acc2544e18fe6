#pragma once
// One run of a print job through the print loop, as the main view's printing steps run it:
// begin (the job planned once and its page total set), the orientation of each page, each page
// (drawn by a composer holding the plan, or by the view's own routines for the measurement
// picture and the results page) and the end, which says whether the print menu comes back.
// The same run drives the preview and the printer.

#include "zave/print/print_menu_view.h"

#include <ctime>
#include <functional>

namespace zave::print {

class PrintRun {
public:
    explicit PrintRun(PrintStudy& study);

    // Plans the job the study's flags choose and returns its page total (at least 1).
    // `portraitPage` is the printable rectangle of an upright page of the printer, in printing
    // units; the compressed job counts its pages on it.
    int Begin(const RECT& portraitPage);
    int GetPageTotal() const { return m_Plan.pageTotal; }
    const TPrintPlan& GetPlan() const { return m_Plan; }
    // Whether page p (from 1) prints upright.
    bool IsPortrait(int page) const;
    // Draws the print information's current page; `bar` follows the page kind (the preview's).
    void PrintPage(CDC& dc, CPrintInfo& info, PreviewBarControl* bar = nullptr);
    // The job ended: what follows it (the print menu's timer, ...).
    EndPrintingAction End();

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
// The plain institution header and the study footer of the view's pages.
int DrawViewPlainInstitutionHeader(PrintStudy& study, CDC& dc, CPrintInfo& info, BOOL firstPage);
int DrawViewStudyFooter(PrintStudy& study, CDC& dc, CPrintInfo& info, BOOL pageNumber);
// The measurement-picture page: header, stage line, the measurement dialog's picture and footer.
void DrawMeasurementPicturePage(PrintStudy& study, CDC& dc, CPrintInfo& info,
                                const std::function<std::tm()>& clock = {});

}  // namespace zave::print
