#pragma once
// The main view's print commands carried out: each sets the study's job flags by its rules and
// then opens the preview, prints on paper, runs the print menu or ends it. The main frame hands
// every print command id to OnCommand.

#include "zave/print/ui/print_host.h"
#include "zave/print/ui/print_preview_wnd.h"

#include <QPageSize>
#include <QPointer>

#include <optional>

namespace zave::print {

class PrintCommands {
public:
    // The commands carried out here: ECG print preview, print last 10 seconds, standard report,
    // preview, full preview, the print menu's print, its horizontal and vertical previews and its
    // exit, the results page, print, and the print menu.
    static constexpr UINT kCommands[] = {33942, 1062, 33939, 30009, 57609, 33987, 33982, 33983, 33979, 1380, 57607, 33977};

    PrintCommands(PrintStudy& study, PrintHost& host);
    ~PrintCommands();
    PrintCommands(const PrintCommands&) = delete;
    PrintCommands& operator=(const PrintCommands&) = delete;

    // False for an id that is not a print command. While a preview is open it is brought to the
    // front and the command waits for it to close.
    bool OnCommand(UINT command);
    // Whether the command's menu item or button is offered: print (which prints the last job
    // again) once a job was chosen; the print menu when there is one and no scan runs; the
    // standard report once its report pages are drawn; every other print command always.
    bool IsEnabled(UINT command) const;
    // The measurement dialog asks to print its picture.
    void PreviewMeasurementPicture();
    // The late-potential analysis asks to print its pages.
    void PreviewPtvPages();

    CPrintPreviewWnd* GetPreview() const { return preview_; }
    // The paper of the preview (the default printer's unless set).
    void SetPageSize(const QPageSize& size) { pageSize_ = size; }
    // The orientation the user chose (true upright), which every previewed page then takes;
    // none: each page its own.
    void SetOrientation(std::optional<bool> portrait) { portrait_ = portrait; }

private:
    void Carry(const PrintCommandAction& action);
    void OpenPreview();

    PrintStudy& study_;
    PrintHost& host_;
    QPointer<CPrintPreviewWnd> preview_;
    std::optional<QPageSize> pageSize_;
    std::optional<bool> portrait_;
    bool menuRunning_ = false;
};

}  // namespace zave::print
