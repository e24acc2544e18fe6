#include "zave/print/ui/print_commands.h"

#include "zave/core/helpers.h"
#include "zave/print/ui/print_output.h"

#include <QPrinter>
#include <QTimer>

#include <algorithm>

namespace zave::print {

namespace {

constexpr unsigned kWaitsForPreviewText = 5301;  // "The print waits for the print preview to close."

}  // namespace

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
    // The seconds a last-seconds job prints are those before the command, also when it waits.
    const unsigned int displayed = study_.GetDisplayedSamples();
    const auto run = [this, command, displayed](bool waited) {
        TPrintJobState& state = study_.GetPrintJobState();
        if (waited)
            state.lastSecondsEnd = displayed;
        Carry(ApplyPrintCommand(state.flags, static_cast<int>(command), study_.IsFullDisclosureReview(),
                                study_.IsScanning()));
        state.lastSecondsEnd.reset();
    };
    if (!Wait([run] { run(true); }))
        run(false);
    return true;
}

bool PrintCommands::Wait(std::function<void()> request)
{
    if (!preview_)
        return false;
    waiting_.push_back(std::move(request));
    host_.SetStatusText(FormatResourceString(kWaitsForPreviewText));
    preview_->raise();
    preview_->activateWindow();
    return true;
}

void PrintCommands::CarryWaiting()
{
    if (carryingWaiting_)
        return;
    carryingWaiting_ = true;
    // A request that opens a preview stops the round; the rest wait for that one to close.
    while (!preview_ && !waiting_.empty()) {
        const std::function<void()> request = std::move(waiting_.front());
        waiting_.pop_front();
        request();
    }
    carryingWaiting_ = false;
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
    const auto run = [this] { Carry(zave::print::PreviewMeasurementPicture(study_.GetPrintJobState().flags)); };
    if (!Wait(run))
        run();
}

void PrintCommands::PreviewPtvPages()
{
    const auto run = [this] { Carry(zave::print::PreviewPtvPages(study_.GetPrintJobState().flags)); };
    if (!Wait(run))
        run();
}

void PrintCommands::Carry(const PrintCommandAction& action)
{
    switch (action.what) {
    case PrintCommandAction::None: return;
    case PrintCommandAction::OpenPreview:
        if (!TellNothingToPrint())
            OpenPreview();
        return;
    case PrintCommandAction::PrintNow:
        if (!TellNothingToPrint())
            PrintJobToPrinter(study_, host_);
        return;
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

// A job of no page is never previewed or printed as an empty sheet: the user learns why. One
// that leaves pages out says so once, as it begins.
bool PrintCommands::TellNothingToPrint()
{
    const std::optional<std::string> why = NothingToPrint(study_);
    if (why) {
        study_.ShowPrintMessage(*why);
        return true;
    }
    if (const std::optional<std::string> leftOut = PagesLeftOut(study_))
        study_.ShowPrintMessage(*leftOut);
    return false;
}

void PrintCommands::OpenPreview()
{
    preview_ = new CPrintPreviewWnd(study_, host_, host_.GetMainWindow());
    // Once the preview is gone (and the job's own end has run), the requests that waited for it.
    QObject::connect(preview_, &QObject::destroyed, &context_,
                     [this] { QTimer::singleShot(0, &context_, [this] { CarryWaiting(); }); });
    preview_->Open(pageSize_.value_or(QPrinter().pageLayout().pageSize()), portrait_);
    preview_->show();
}

}  // namespace zave::print
