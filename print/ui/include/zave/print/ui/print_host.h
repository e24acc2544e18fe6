#pragma once
// What printing asks of the main window: the window to show its preview and dialogs over, the
// main view whose print steps run a job, the status bar, the printing state that keeps the
// frame open, the commands the preview bar's editor buttons send, the print dialog and the
// print menu. The main frame implements it; tests implement it with a recorder.

#include "zave/print/print_run.h"

#include "zave/wintypes.h"

#include <optional>
#include <string>

class CPrintPreviewWnd;
class QPrinter;
class QWidget;

namespace zave::print {

class PrintHost {
public:
    virtual ~PrintHost() = default;

    // The main window: the preview and the print dialog show over it.
    virtual QWidget* GetMainWindow() = 0;
    // The print steps of the main view, through which the preview and the printer run a job.
    virtual PrintJobSteps& GetPrintSteps() = 0;
    // A text in the status bar's message pane.
    virtual void SetStatusText(const std::string& text) = 0;
    // A print job runs (true) until it ends (false); the frame does not close meanwhile.
    virtual void SetPrinting(bool printing) = 0;
    // A command to the main window: the preview bar's editor buttons (1161, 1510 to 1514, 1548,
    // 1549) and the print menu (33977) coming back after a job that came from it. Returns when
    // the command has run; the preview then draws its page again.
    virtual void SendCommand(UINT command) = 0;
    // Whether the main window carries out such a command now; the preview bar's button of a
    // command it does not is disabled.
    virtual bool IsCommandEnabled(UINT command) = 0;
    // The printer, paper and orientation chosen in Print Setup, given to a job's printer before its pages are
    // counted; the orientation (true upright) when the user chose one there, which then prints every page.
    virtual std::optional<bool> ApplyPrintSetup(QPrinter& printer)
    {
        (void)printer;
        return std::nullopt;
    }
    // The print dialog for pages first to last on the printer; true when the user prints.
    virtual bool RunPrintDialog(QPrinter& printer, int firstPage, int lastPage) = 0;
    // The preview opened (shown) or is going: the main window may lend it bars of its own while
    // it is open (CPrintPreviewWnd::AddBar) and takes them back when it goes.
    virtual void ShowPreviewBars(CPrintPreviewWnd& preview, bool shown) { (void)preview, (void)shown; }
    // Whether there is a print menu to run (the Print Menu command waits for one).
    virtual bool HasPrintMenu() = 0;
    // The print menu, modally; its result (1 print or preview what it chose, 2 leave).
    virtual int RunPrintMenu() = 0;
    // Ends the print menu that is open, if one is, with this result.
    virtual void EndPrintMenu(int result) = 0;
};

}  // namespace zave::print
