#pragma once
// CMervaneApp: the program's application object. It runs the start-up (command line, splash,
// disk-space check, language library, document template, main window), keeps the language
// library and the printer selection for the whole run, and handles the About box, Print Setup
// and the buttons of the print-preview bar.

#include "zave/docview/app.h"
#include "zave/shell/choose_printer_dialog.h"

#include <QDialog>
#include <QTranslator>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CDatabaseMessageBoard;
class CDeviceNoticeBoard;
class CMainFrame;
class CMervaneDoc;
class QObject;
class QPrinter;
class QTimer;

namespace zave::resources {
class LanguageLibrary;
}
namespace zave::shell {
class DamagedSettingsNotices;
}

// What start-up takes from the command line.
struct CCommandLineInfo {
    BOOL m_bShowSplash = TRUE;
    std::string m_strFileName;  // a study to open instead of a new one
};
CCommandLineInfo ParseCommandLine(const QStringList& arguments);
// Makes <data root>/Program the working folder, where files named relative to it belong.
void EnterWorkingFolder();

class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    QString GetVersionText() const;
};

class CMervaneApp : public CWinApp {
public:
    CMervaneApp();
    ~CMervaneApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL CheckDiskSpace();

    std::shared_ptr<const zave::resources::LanguageLibrary> GetResourceLibrary() const { return m_ResourceLibrary; }
    BOOL IsStartingUp() const { return m_bStartup; }
    // The exit code of a start-up that ended the program (1 without a language library).
    int GetStartupExitCode() const { return m_StartupExitCode; }

    // The printer selection: refreshed from the default printer when forced or when there is
    // none; FALSE from GetPrinterDefaults when no printer is installed.
    void UpdatePrinterSelection(BOOL forceDefaults);
    BOOL GetPrinterDefaults(QPrinter& printer);
    // What Print Setup chose last (nothing before its first OK), and the orientation when the
    // user changed it there (true upright): it then prints every page of a job.
    const std::optional<zave::shell::PrintSetupChoice>& GetPrintSetup() const { return m_PrintSetup; }
    std::optional<bool> GetChosenOrientation() const { return m_ChosenPortrait; }

    int DoMessageBox(const std::string& text, UINT type) override;
    // Tells the user of each settings file found damaged since the last call and not told of
    // before; a timer calls it through the run.
    void TellDamagedSettingsFiles();

protected:
    // Free bytes for the caller on the drive of the temporary files.
    virtual std::uint64_t FreeTemporaryBytes();
    // The About box and Print Setup, run modally. On OK Print Setup's printer, paper and
    // orientation serve every later preview and print, and its format lists the Normal format.
    virtual void OnAppAbout();
    virtual void OnFilePrintSetup();
    // File Open: no file replaces a study being recorded.
    void OnFileOpen() override;

    CMainFrame* GetMainFrame() const;
    CMervaneDoc* GetActiveDocument() const;

private:
    void OnPreviewTextEdit(UINT id);

    BYTE m_bStartup = TRUE;
    std::shared_ptr<const zave::resources::LanguageLibrary> m_ResourceLibrary;
    std::unique_ptr<QTranslator> m_QtTranslation;  // Qt's own texts in the chosen language
    std::unique_ptr<QPrinter> m_Printer;
    std::optional<zave::shell::PrintSetupChoice> m_PrintSetup;
    std::optional<bool> m_ChosenPortrait;
    std::unique_ptr<QObject> m_MessageFilter;
    // Shows the exercise devices' notices to the user (from start-up to exit).
    std::unique_ptr<CDeviceNoticeBoard> m_DeviceNotices;
    // Shows the database layer's failures to the user (from start-up to exit).
    std::unique_ptr<CDatabaseMessageBoard> m_DatabaseMessages;
    int m_StartupExitCode = 0;
    // Settings files damaged later in the run (another program wrote one) are met whenever a
    // setting of theirs is next read, on any thread; the user hears of them from this timer.
    std::unique_ptr<zave::shell::DamagedSettingsNotices> m_DamagedSettings;
    std::unique_ptr<QTimer> m_DamagedSettingsWatch;
    bool m_TellingDamagedSettings = false;
};

// The application object of the running program.
CMervaneApp* GetMervaneApp();

// The unattended run of the test and benchmark build of the program (TremloUnattended): message
// boxes are written to the log and answered at once, and the print dialog prints without being
// shown. Only that build's main() switches it on; the workstation program never does, whatever
// its environment holds.
bool IsUnattendedRun();
void SetUnattendedRun(bool unattended);

// Registers the sampler server of the acquisition chain, when it is built beside the program,
// so that a new study can create its sampler.
void RegisterSamplerServer();
