#pragma once
// What printing asks of the main window: the main view's print steps, the status bar, the
// printing state, the frame's commands and their states, the print dialog and the print menu.
// The host keeps the print menu's rules for the frame's whole life, so the menu's working
// configurations last from one opening to the next.

#include "zave/print/print_menu_rules.h"
#include "zave/print/print_run.h"
#include "zave/print/ui/print_host.h"

#include <memory>

class CMainFrame;
class CPrintMenuEcgDlg;

class FramePrintHost : public zave::print::PrintHost, public zave::print::PrintMenuSite {
public:
    FramePrintHost(CMainFrame& frame, zave::print::PrintStudy& study);
    ~FramePrintHost() override;

    QWidget* GetMainWindow() override;
    zave::print::PrintJobSteps& GetPrintSteps() override;
    void SetStatusText(const std::string& text) override;
    void SetPrinting(bool printing) override;
    void SendCommand(UINT command) override;
    bool IsCommandEnabled(UINT command) override;
    std::optional<bool> ApplyPrintSetup(QPrinter& printer) override;
    void ShowPreviewBars(CPrintPreviewWnd& preview, bool shown) override;
    bool RunPrintDialog(QPrinter& printer, int firstPage, int lastPage) override;
    bool HasPrintMenu() override { return true; }
    int RunPrintMenu() override;
    void EndPrintMenu(int result) override;

    std::vector<std::string> GetProtocolNames() override;
    std::optional<std::vector<std::string>> GetProtocolStageDescriptions(const std::string& name) override;
    std::string GetPrintConfigByProtocol(const std::string& protocol) override;
    bool AskYesNo(const std::string& text) override;
    void ShowMessage(const std::string& text) override;

private:
    CMainFrame& frame_;
    zave::print::PrintStudy& study_;
    zave::print::PrintRun ownSteps_;  // for a frame without its live sweep view
    std::unique_ptr<zave::print::PrintMenuRules> menuRules_;
    CPrintMenuEcgDlg* menu_ = nullptr;
};
