#pragma once
// The main view's print commands carried out: each sets the study's job flags by its rules and
// then opens the preview, prints on paper, runs the print menu or ends it. The main frame hands
// every print command id to OnCommand.

#include "zave/print/ui/print_host.h"
#include "zave/print/ui/print_preview_wnd.h"

#include <QObject>
#include <QPageSize>
#include <QPointer>

#include <deque>
#include <functional>
#include <optional>

namespace zave::print {

class PrintCommands {
public:
    // The commands carried out here, as ApplyPrintCommand names them.
    static constexpr UINT kCommands[] = {33942, 1062, 33939, 30009, 57609, 33987, 33982, 33983, 33979, 1380, 57607, 33977};

    PrintCommands(PrintStudy& study, PrintHost& host);
    ~PrintCommands();
    PrintCommands(const PrintCommands&) = delete;
    PrintCommands& operator=(const PrintCommands&) = delete;

    // False for an id that is not a print command. While a preview is open it is brought to the front and
    // the command waits for it to close (the status bar says so); those that waited then run as they came. A
    // last-seconds print that waited prints the seconds before it was asked for (the automatic print of a
    // stage change). A job with no page is neither previewed nor printed and the user is told why
    // (NothingToPrint); one that leaves pages out is told which first (PagesLeftOut).
    bool OnCommand(UINT command);
    // Whether the command's menu item or button is offered: print (which prints the last job
    // again) once a job was chosen; the print menu when there is one and no scan runs; the
    // standard report once its report pages are drawn; every other print command always.
    bool IsEnabled(UINT command) const;
    // The measurement dialog asks to print its picture, and the late-potential analysis its
    // pages; each waits as a command does while a preview is open.
    void PreviewMeasurementPicture();
    void PreviewPtvPages();
    // Print requests that wait for the preview to close.
    int GetWaitingCount() const { return static_cast<int>(waiting_.size()); }

    CPrintPreviewWnd* GetPreview() const { return preview_; }
    // The paper of the preview (the default printer's unless set).
    void SetPageSize(const QPageSize& size) { pageSize_ = size; }
    // The orientation the user chose (true upright), which every previewed page then takes;
    // none: each page its own.
    void SetOrientation(std::optional<bool> portrait) { portrait_ = portrait; }

private:
    void Carry(const PrintCommandAction& action);
    // True when the job chosen has no page to show: the user was told why. A job that leaves
    // pages out is told so, and goes on (false).
    bool TellNothingToPrint();
    void OpenPreview();
    // While a preview is open a request waits for it to close; false when it can run now.
    bool Wait(std::function<void()> request);
    void CarryWaiting();

    PrintStudy& study_;
    PrintHost& host_;
    QPointer<CPrintPreviewWnd> preview_;
    std::optional<QPageSize> pageSize_;
    std::optional<bool> portrait_;
    bool menuRunning_ = false;
    std::deque<std::function<void()>> waiting_;
    bool carryingWaiting_ = false;  // the requests that waited are being carried out
    QObject context_;  // the receiver of the preview's end: goes with these commands
};

}  // namespace zave::print
