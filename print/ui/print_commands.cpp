#include "zave/print/ui/print_commands.h"

#include "zave/print/ui/print_output.h"

#include <QPrinter>

#include <algorithm>

namespace zave::print {

PrintCommands::PrintCommands(PrintStudy& study, PrintHost& host) : study_(study), host_(host) {}

PrintCommands::~PrintCommands()
{
    if (preview_)
        preview_->close();
}

bool PrintCommands::OnCommand(UINT command)
{
    if (std::find(std::begin(kCommands), std::end(kCommands), command) == std::end(kCommands))
        return false;
    if (preview_) {
        preview_->raise();
        preview_->activateWindow();
        return true;
    }
    Carry(ApplyPrintCommand(study_.GetPrintJobState().flags, static_cast<int>(command), study_.IsFullDisclosureReview(),
                            study_.IsScanning()));
    return true;
}

bool PrintCommands::IsEnabled(UINT command) const
{
    const PrintJobFlags& f = study_.GetPrintJobState().flags;
    switch (command) {
    case 57607: {  // print the last job again
        PrintJobFlags chosen = f;
        chosen.PrintOutsideMenu = chosen.PrintByComposer = chosen.PrintMenuPending = false;
        return chosen != PrintJobFlags();
    }
    case 33977: return host_.HasPrintMenu() && !study_.IsScanning();
    default: return std::find(std::begin(kCommands), std::end(kCommands), command) != std::end(kCommands);
    }
}

void PrintCommands::PreviewMeasurementPicture()
{
    if (preview_)
        return;
    Carry(zave::print::PreviewMeasurementPicture(study_.GetPrintJobState().flags));
}

void PrintCommands::PreviewPtvPages()
{
    if (preview_)
        return;
    Carry(zave::print::PreviewPtvPages(study_.GetPrintJobState().flags));
}

void PrintCommands::Carry(const PrintCommandAction& action)
{
    switch (action.what) {
    case PrintCommandAction::None: return;
    case PrintCommandAction::OpenPreview: OpenPreview(); return;
    case PrintCommandAction::PrintNow: PrintJobToPrinter(study_, host_); return;
    case PrintCommandAction::EndPrintMenu:
        if (action.setDocumentModified)
            study_.SetModifiedFlag();
        // From the print menu, its end carries the job out; from the main menu or a toolbar
        // (Full Preview), no menu is open and the job is carried out at once.
        if (menuRunning_)
            host_.EndPrintMenu(action.menuResult);
        else
            Carry(AfterPrintMenu(study_.GetPrintJobState().flags, action.menuResult));
        return;
    case PrintCommandAction::RunPrintMenu: {
        menuRunning_ = true;
        const int result = host_.RunPrintMenu();
        menuRunning_ = false;
        Carry(AfterPrintMenu(study_.GetPrintJobState().flags, result));
        return;
    }
    }
}

void PrintCommands::OpenPreview()
{
    preview_ = new CPrintPreviewWnd(study_, host_, host_.GetMainWindow());
    preview_->Open(pageSize_.value_or(QPrinter().pageLayout().pageSize()), portrait_);
    preview_->show();
}

}  // namespace zave::print
