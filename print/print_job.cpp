/*
 * Keeps the print job's flags and turns each print command or menu outcome into the caller's next
 * step: open a preview, print at once, or run or end the print menu. ApplyPrintCommand and the two
 * preview helpers set the flags that choose the job. AfterPrintMenu reads those flags once the
 * menu returns, and EndPrinting reads them to decide which timers to start and whether to end the
 * menu. JobPageIsPortrait picks each page's orientation from the same flags. TPrintJobState also
 * keeps one page count per stage-page kind, read and written by kind.
 */
#include "zave/print/print_job.h"

namespace zave::print {

// Resets every flag to its default but carries PrintOutsideMenu, PrintByComposer and
// PrintMenuPending over unchanged, so a button inside the print menu starts a fresh job selection
// without losing those three.
void PrintJobFlags::ClearSelection()
{
    const bool outside = PrintOutsideMenu;
    const bool composer = PrintByComposer;
    const bool pending = PrintMenuPending;
    *this = PrintJobFlags();
    PrintOutsideMenu = outside;
    PrintByComposer = composer;
    PrintMenuPending = pending;
}

// Commands from outside the menu clear all flags, while the menu's own buttons use ClearSelection
// so the menu-state flags survive. An unknown command returns an empty action.
PrintCommandAction ApplyPrintCommand(PrintJobFlags& f, int command, bool fullDisclosureReview, bool scanning)
{
    using A = PrintCommandAction;
    switch (command) {
    case 33942:  // "ECG Print Preview"
        f.ClearAll();
        (fullDisclosureReview ? f.PrintCompressedJob : f.PrintCurrentEcgJob) = true;
        f.PrintByComposer = f.PrintOutsideMenu = true;
        return {A::OpenPreview};
    case 1062:  // "Print last 10 seconds"
        f.ClearAll();
        f.PrintLastSecondsJob = f.PrintByComposer = f.PrintOutsideMenu = true;
        return {A::PrintNow};
    case 33939:  // "Standard Report Generator"
        f.ClearAll();
        f.PrintReportJob = f.PrintByComposer = f.PrintOutsideMenu = true;
        return {A::OpenPreview};
    case 30009:  // "Preview"
        f.ClearAll();
        f.PrintFullJob = f.PrintReportPreviewJob = f.PrintByComposer = true;
        return {A::OpenPreview};
    case 57609:  // "Full Preview"
        f.ClearAll();
        f.PrintFullJob = f.PrintByComposer = true;
        return {A::EndPrintMenu, 1};
    case 33987:  // the print menu's "Print"
        f.ClearSelection();
        f.PrintMenuDirect = f.PrintByComposer = true;
        return {A::EndPrintMenu, 1};
    case 33982:  // the print menu's "Preview Horizontal"
    case 33983:  // the print menu's "Preview Vertical"
        f.ClearSelection();
        (command == 33982 ? f.PrintStagePagesJob : f.PrintReportPagesJob) = true;
        f.PrintByComposer = true;
        return {A::EndPrintMenu, 1};
    case 33979:  // the print menu's "Exit"
        f.ClearSelection();
        f.PrintByComposer = false;
        f.PrintOutsideMenu = true;
        // The menu ends with 2 here, and AfterPrintMenu returns an empty action for any result but
        // 1.
        return {A::EndPrintMenu, 2, true};
    case 1380:  // results page
        f.ClearAll();
        f.PrintResultsJob = f.PrintOutsideMenu = true;
        return {A::OpenPreview};
    case 57607:  // print with the flags as the last job left them
        return {A::PrintNow};
    case 33977:  // "Print Menu"
        // While scanning, the menu does not run and the flags stay as they are.
        if (scanning)
            return {};
        // Only these job flags are cleared; PrintFullJob, PrintMenuDirect and the others not named
        // keep their values when the menu opens.
        f.PrintReportPagesJob = f.PrintStagePagesJob = f.PrintCurrentEcgJob = f.PrintLastSecondsJob = false;
        f.PrintOutsideMenu = f.PrintResultsJob = f.PrintCompressedJob = f.PrintPictureJob = false;
        f.PrintReportJob = false;
        return {A::RunPrintMenu};
    default:
        return {};
    }
}

PrintCommandAction AfterPrintMenu(PrintJobFlags& f, int result)
{
    // Only a result of 1 leads anywhere; every other result gives an empty action.
    if (result != 1)
        return {};
    // PrintMenuDirect is set only by the menu's Print button, so that path prints the full job at
    // once and the preview buttons fall through to the preview.
    if (f.PrintMenuDirect) {
        f.PrintFullJob = true;
        return {PrintCommandAction::PrintNow};
    }
    return {PrintCommandAction::OpenPreview};
}

PrintCommandAction PreviewMeasurementPicture(PrintJobFlags& f)
{
    f.ClearAll();
    f.PrintPictureJob = f.PrintOutsideMenu = true;
    return {PrintCommandAction::OpenPreview};
}

PrintCommandAction PreviewPtvPages(PrintJobFlags& f)
{
    f.ClearAll();
    f.PrintPtvJob = f.PrintOutsideMenu = true;
    return {PrintCommandAction::OpenPreview};
}

EndPrintingAction EndPrinting(PrintJobFlags& f)
{
    EndPrintingAction action;
    // These jobs lay out pages of their own and never bring the menu back, even when the composer
    // printed them.
    const bool ownPagesOfAnotherJob = f.PrintReportJob || f.PrintCurrentEcgJob || f.PrintLastSecondsJob ||
                                      f.PrintCompressedJob || f.PrintReportPreviewJob;
    // Example: PrintByComposer true, PrintOutsideMenu false and only PrintFullJob set marks the
    // menu pending and starts its timer.
    if (f.PrintByComposer && !f.PrintOutsideMenu && !ownPagesOfAnotherJob) {
        f.PrintMenuPending = true;
        action.startMenuTimer = true;
    }
    if (f.PrintOutsideMenu)
        action.endMenuWith2 = true;
    // A job not printed by the composer starts the view timer instead, whatever the other flags
    // hold.
    if (!f.PrintByComposer)
        action.startViewTimer = true;
    return action;
}

// Sets PrintMenuPending on every call and returns true only when the job did not start outside the
// menu.
bool OnMenuTimer(PrintJobFlags& f)
{
    f.PrintMenuPending = true;
    return !f.PrintOutsideMenu;
}

// Pages count from 1; with portraitPages 3, pages 1 to 3 are portrait and page 4 onward is not.
bool FullJobPageIsPortrait(int page, int portraitPages) { return page <= portraitPages; }

bool JobPageIsPortrait(const PrintJobFlags& f, int page, int portraitPages)
{
    // As the print preparation orders them, a later rule overriding an earlier one.
    if (f.PrintPictureJob || f.PrintCurrentEcgJob || f.PrintLastSecondsJob || f.PrintPtvJob)
        return false;
    // The first matching test decides, so a picture job that also has PrintReportJob set is still
    // not portrait.
    if (f.PrintReportJob || f.PrintCompressedJob || f.PrintResultsJob)
        return true;
    if (f.PrintStagePagesJob)
        return false;
    if (f.PrintReportPagesJob)
        return true;
    // Only the full job and the menu's direct print split by page number; with none of the tested
    // flags set, a page is portrait.
    if (f.PrintFullJob || f.PrintMenuDirect)
        return FullJobPageIsPortrait(page, portraitPages);
    return true;
}

int TPrintJobState::StagePageCount(StagePageKind kind) const
{
    switch (kind) {
    case StagePageKind::Beat: return beatStagePages;
    case StagePageKind::Table: return tableStagePages;
    case StagePageKind::Compare: return compareStagePages;
    // Ecg breaks out to share the final return, which also answers for any value outside the four
    // kinds.
    case StagePageKind::Ecg: break;
    }
    return ecgStagePages;
}

// A value outside the four kinds changes nothing.
void TPrintJobState::SetStagePageCount(StagePageKind kind, int count)
{
    switch (kind) {
    case StagePageKind::Beat: beatStagePages = count; return;
    case StagePageKind::Table: tableStagePages = count; return;
    case StagePageKind::Compare: compareStagePages = count; return;
    case StagePageKind::Ecg: ecgStagePages = count; return;
    }
}

}  // namespace zave::print
