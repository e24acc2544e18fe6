#pragma once
// What printing asks of the main window: the main view's print steps, the status bar, the
// printing state, the frame's commands and their states, and the print dialog. The print menu
// comes with its own dialog; until then there is none to run.

#include "zave/print/print_run.h"
#include "zave/print/ui/print_host.h"

class CMainFrame;

class FramePrintHost : public zave::print::PrintHost {
public:
    FramePrintHost(CMainFrame& frame, zave::print::PrintStudy& study);

    QWidget* GetMainWindow() override;
    zave::print::PrintJobSteps& GetPrintSteps() override;
    void SetStatusText(const std::string& text) override;
    void SetPrinting(bool printing) override;
    void SendCommand(UINT command) override;
    bool IsCommandEnabled(UINT command) override;
    bool RunPrintDialog(QPrinter& printer, int firstPage, int lastPage) override;
    bool HasPrintMenu() override { return false; }
    int RunPrintMenu() override { return 2; }
    void EndPrintMenu(int) override {}

private:
    CMainFrame& frame_;
    zave::print::PrintRun ownSteps_;  // for a frame without its live sweep view
};
