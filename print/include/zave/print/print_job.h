#pragma once
// A print job as the study document keeps it: the job flags the main view's print commands set,
// the page counts planning leaves, and the notes the page dispatcher writes for the preview
// bars. The commands' effect on the flags is here too, so the view only carries out the
// action each command returns.

#include "zave/print/stage_tables.h"

#include <optional>
#include <string>
#include <vector>

namespace zave::print {

// One byte each in the document; the names are those every print routine uses.
struct PrintJobFlags {
    bool PrintCurrentEcgJob = false;     // current-ECG 12-lead page, Normal format
    bool PrintCompressedJob = false;     // compressed continuous ECG
    bool PrintLastSecondsJob = false;    // 12-lead page of the last 10 seconds, Flash format
    bool PrintReportJob = false;         // report text pages
    bool PrintFullJob = false;           // report, results and stage pages
    bool PrintReportPagesJob = false;    // report and results pages only
    bool PrintStagePagesJob = false;     // stage pages only
    bool PrintMenuDirect = false;        // the print menu's Print: full report without preview
    bool PrintReportPreviewJob = false;  // full report started outside the print menu
    bool PrintPictureJob = false;        // measurement-picture page, drawn by the view
    bool PrintResultsJob = false;        // results page, drawn by the view
    bool PrintPtvJob = false;            // late-potential pages, drawn by the view
    bool PrintOutsideMenu = false;       // the job did not come from the print menu
    bool PrintByComposer = false;        // the job's pages go through the page composer
    bool PrintMenuPending = false;       // the print menu is to be reopened

    void ClearAll() { *this = PrintJobFlags(); }
    // Every flag that chooses the pages of a job (all but the last three).
    void ClearSelection();

    bool operator==(const PrintJobFlags&) const = default;
};

// The printing members of the study document, as a new study starts them.
struct TPrintJobState {
    PrintJobFlags flags;

    // Page counts left by planning.
    int reportPages = 2;
    int reportTextColumn = 0;  // x of the phrase column, set when a report page is drawn
    int resultsPages = 0;
    int ecgStagePages = 0;      // 12-lead stage pages
    int beatStagePages = 0;     // measurement screen 1 (beat measurement)
    int tableStagePages = 0;    // measurement screen 2 (measurement table)
    int compareStagePages = 0;  // measurement screen 3 (beat comparison)
    int portraitPages = 0;      // full job: report and results pages print upright
    int compressedPages = 0;

    // The stage page lists and the per-event print settings, and what planning counted of the
    // events: effort events S, recovery events n - S, all events n, and whether the last one
    // completes the study.
    TStageTables stageTables;
    int effortCount = 0;
    int recoveryCount = 0;
    int eventCount = 0;
    bool studyCompleted = false;

    // Lines of the patient headers (kinds 0 to 7 and 0 to 6) and items of the institution
    // header's contact line (0 address, 1 telephone, 2 fax, 3 e-mail), in print order.
    std::vector<int> patientFields;
    std::vector<int> contactFields;
    std::vector<int> institutionItems;

    // Set when a current-ECG or last-seconds job begins, from its format.
    bool screen1Mark = false;
    bool screen2Mark = false;

    // Written by the page dispatcher for the page being drawn; pageKind numbers the stage list as
    // StagePageKind does (0 12-lead, 1 beat measurements, 2 measurement table, 3 beat comparison).
    int pageKind = 0;
    int pageIndex = 0;     // page number - 1
    int indexInRange = 0;  // k within its range
    int resultsItem = 0;

    int currentEcgBeatStep = 6;  // 1 to 12: the printed beat lies beatStep x 800 ms into the window
    int currentEcgLead = 0;      // 0 to 11
    // The displayed-sample count a last-seconds job ends at when it prints later than it was
    // asked for (it waited for the preview to close); otherwise the study's count at printing.
    std::optional<unsigned int> lastSecondsEnd;

    // The names the print menu chose last (planning reads them).
    std::string printConfigName;
    std::string printProtocolName;
    bool configChanged = false;  // the print menu's grids differ from the stored configuration

    int StagePageCount(StagePageKind kind) const;
    void SetStagePageCount(StagePageKind kind, int count);

    bool operator==(const TPrintJobState&) const = default;
};

// What the main view does after one of its print commands changed the flags.
struct PrintCommandAction {
    enum What {
        None,         // the command does nothing now
        OpenPreview,  // open the print preview
        PrintNow,     // print at once through the print dialog
        EndPrintMenu, // end the open print-menu dialog with menuResult
        RunPrintMenu, // run the print-menu dialog modally, then AfterPrintMenu
    };
    What what = None;
    int menuResult = 0;
    bool setDocumentModified = false;

    bool operator==(const PrintCommandAction&) const = default;
};

// The main view's print commands by id: 33942 ECG print preview, 1062 print last 10 seconds,
// 33939 standard report, 30009 preview, 57609 full preview, 33987 print (from the menu), 33982 and
// 33983 the menu's horizontal and vertical previews, 33979 exit (from the menu), 1380 results,
// 57607 print, 33977 print menu. Any other id changes nothing.
PrintCommandAction ApplyPrintCommand(PrintJobFlags& flags, int command, bool fullDisclosureReview, bool scanning);

// After the print-menu dialog ended with `result`: 1 prints at once when the menu's Print was
// pressed (with the full job), else opens the preview with the flags the menu left.
PrintCommandAction AfterPrintMenu(PrintJobFlags& flags, int result);

// The measurement dialog asked to print its picture.
PrintCommandAction PreviewMeasurementPicture(PrintJobFlags& flags);
// The late-potential analysis asked to print its pages.
PrintCommandAction PreviewPtvPages(PrintJobFlags& flags);

// What the end of a job asks of the view.
struct EndPrintingAction {
    bool startMenuTimer = false;  // timer 21000, 100 ms: the menu reopens
    bool endMenuWith2 = false;    // the job came from outside the menu: end an open menu with 2
    bool startViewTimer = false;  // timer 20000, 10 ms, after a page the view drew itself
    bool operator==(const EndPrintingAction&) const = default;
};
EndPrintingAction EndPrinting(PrintJobFlags& flags);
// Timer 21000 fired: true when the print menu is to be run again (command 33977).
bool OnMenuTimer(PrintJobFlags& flags);

// The full job prints its report and results pages upright and the later ones lying.
bool FullJobPageIsPortrait(int page, int portraitPages);
// Whether page p of the job the flags choose prints upright: the full job by its portrait count, the print
// menu's report-pages preview upright and its stage-pages preview lying, the 12-lead, measurement-picture
// and late-potential jobs lying, the report, compressed and results jobs upright.
bool JobPageIsPortrait(const PrintJobFlags& flags, int page, int portraitPages);

}  // namespace zave::print
