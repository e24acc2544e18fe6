#include "zave/shell/mervane_app.h"

#include "zave/document/mervane_doc.h"
#include "zave/views/mervane_view.h"
#include "zave/analysis/ergo_results_dlg.h"
#include "zave/com/runtime.h"
#include "zave/core/helpers.h"
#include "zave/core/settings.h"
#include "zave/docview/doc_template.h"
#include "zave/log.h"
#include "zave/paths.h"
#include "zave/registry.h"
#include "zave/resources.h"
#include "zave/sampler.h"
#include "zave/shell/analysis_links.h"
#include "zave/shell/frame_bars.h"
#include "zave/database/database_error.h"
#include "zave/shell/database_messages.h"
#include "zave/shell/device_notices.h"
#include "zave/shell/main_frame.h"
#include "zave/shell/resource_ids.h"
#include "zave/shell/shell_icons.h"
#include "zave/shell/startup_rules.h"
#include "zave/shell/status_splash.h"
#include "zave/widgets/ui_text.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace ids = zave::shell::ids;
using zave::docview::SetControlId;

namespace {

// How often the run looks for settings files met damaged since the last look.
constexpr int kDamagedSettingsWatchMs = 1000;

bool Unattended() { return IsUnattendedRun(); }

// Offers every message of the program to the splash window first.
class SplashFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (CSplashWnd::PreTranslateAppMessage(event))
            return true;
        return QObject::eventFilter(watched, event);
    }
};

LONG OpenGeneralKey(CRegKey& key) { return key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_ALL_ACCESS); }

}  // namespace

// ---- Command line ----------------------------------------------------------------------------

CCommandLineInfo ParseCommandLine(const QStringList& arguments)
{
    // The framework's switches; on this system a path also starts with '/', so a '/' word is a
    // switch only when it is one of these.
    static const QStringList kSwitches = {u"embedding"_qs, u"automation"_qs, u"nologo"_qs, u"p"_qs,
                                          u"pt"_qs,        u"dde"_qs,        u"regserver"_qs, u"unregserver"_qs};
    CCommandLineInfo info;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const QString word = argument.mid(1).toLower();
        const bool isSwitch = argument.startsWith(u'-') || (argument.startsWith(u'/') && kSwitches.contains(word));
        if (isSwitch) {
            // Started as a server or without a logo: no splash window.
            if (word == u"embedding" || word == u"automation" || word == u"nologo")
                info.m_bShowSplash = FALSE;
        } else if (info.m_strFileName.empty()) {
            // Kept absolute: the program works in a folder of its own under the data root.
            info.m_strFileName = QFileInfo(argument).absoluteFilePath().toStdString();
        }
    }
    return info;
}

void EnterWorkingFolder()
{
    // Some files are named relative to the working folder, which the original installation made
    // the program's folder beside its "Db" folder; the data root plays that installation here.
    const std::filesystem::path folder = zave::paths::DataRoot() / "Program";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::current_path(folder, ec);
    if (ec)
        zave::log::Warning("Cannot work in " + folder.string() + ": " + ec.message());
}

// ---- About box -------------------------------------------------------------------------------

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    const UINT t = ids::IDD_ABOUTBOX;
    setWindowTitle(zave::widgets::DlgText(t, "caption", "About ZAVE"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(zave::shell::ShellIcon("heart").pixmap(48, 48));
    row->addWidget(icon);
    std::string version;
    CRegKey key;
    if (auto* document = GetMervaneApp() ? dynamic_cast<CMervaneDoc*>(
                                               AfxGetMainWnd() ? AfxGetMainWnd()->GetActiveDocument() : nullptr)
                                         : nullptr)
        document->OpenSettingsKey(key);
    else
        OpenGeneralKey(key);
    char buffer[260] = {};
    ULONG size = sizeof buffer;
    if (key.QueryStringValue("Version", buffer, &size) == ERROR_SUCCESS)
        version = buffer;
    auto* text = new QLabel(QString::fromStdString("Tremlo  V. " + version), this);
    SetControlId(text, ids::IDC_VERSION);
    row->addWidget(text, 1);
    layout->addLayout(row);
    auto* ok = new QPushButton(zave::widgets::DlgText(t, 1, "OK"), this);
    SetControlId(ok, 1);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

QString CAboutDlg::GetVersionText() const
{
    const auto* text = zave::docview::FindControl<QLabel>(this, ids::IDC_VERSION);
    return text ? text->text() : QString();
}

// ---- Application -----------------------------------------------------------------------------

CMervaneApp::CMervaneApp()
    : m_MessageFilter(std::make_unique<SplashFilter>())
{
    AddCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    AddCommand(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
    AddCommand(ID_APP_EXIT, [] {
        if (CFrameWnd* frame = AfxGetMainWnd())
            frame->close();
    });
    // The print preview's editors; its Setup (the format options) and its beat and lead steps,
    // which act on the page on display, are the print preview's and the main frame's.
    // Patient Information, as the Study menu's: the study's own patient, found by their mark.
    AddCommand(ids::ID_PATIENT_INFO, [this] {
        CMervaneDoc* document = GetActiveDocument();
        if (!document)
            return;
        document->OnPatientInformation();
        document->UpdateAllViews(nullptr);
    });
    AddCommand(ids::ID_ERGO_RESULTS, [this] {
        CMervaneDoc* document = GetActiveDocument();
        if (!document)
            return;
        CMainFrame* frame = GetMainFrame();
        ResultsDocumentLink link(*document, frame ? frame->GetStressTestBar() : nullptr);
        CErgoResultsDlg(link, frame).DoModal();
        document->UpdateAllViews(nullptr);
    });
    AddCommand(ids::ID_REPORT_GENERATOR, [this] {
        CMervaneDoc* document = GetActiveDocument();
        if (!document)
            return;
        if (CMainFrame* frame = GetMainFrame())
            frame->OpenReportEditor(document->IsStoredStudy() || document->IsTestStarted());
        document->UpdateAllViews(nullptr);
    });
    AddCommand(ids::ID_MEDICATION, [this] { OnPreviewTextEdit(ids::ID_MEDICATION); });
    AddCommand(ids::ID_OBSERVATIONS, [this] { OnPreviewTextEdit(ids::ID_OBSERVATIONS); });
}

CMervaneApp::~CMervaneApp()
{
    if (qApp)
        qApp->removeEventFilter(m_MessageFilter.get());
}

CMervaneApp* GetMervaneApp() { return dynamic_cast<CMervaneApp*>(AfxGetApp()); }

namespace {
std::atomic<bool> g_UnattendedRun{false};
}  // namespace

bool IsUnattendedRun() { return g_UnattendedRun.load(); }

void SetUnattendedRun(bool unattended) { g_UnattendedRun = unattended; }

CMainFrame* CMervaneApp::GetMainFrame() const { return dynamic_cast<CMainFrame*>(GetMainWnd()); }

CMervaneDoc* CMervaneApp::GetActiveDocument() const
{
    CFrameWnd* frame = GetMainWnd();
    return frame ? dynamic_cast<CMervaneDoc*>(frame->GetActiveDocument()) : nullptr;
}

int CMervaneApp::DoMessageBox(const std::string& text, UINT type)
{
    if (Unattended()) {
        zave::log::Warning("message: " + text);
        return (type & 0x0F) == MB_YESNO || (type & 0x0F) == MB_YESNOCANCEL ? IDYES : IDOK;
    }
    return CWinApp::DoMessageBox(text, type);
}

BOOL CMervaneApp::InitInstance()
{
    // 1. Command line and splash window.
    const CCommandLineInfo commandLine = ParseCommandLine(QCoreApplication::arguments());
    EnterWorkingFolder();
    CSplashWnd::EnableSplashScreen(commandLine.m_bShowSplash);

    // The temporary files of writes an earlier run did not finish go, and every settings file is
    // read now, so that a damaged one is set aside before anything uses it; the user hears of
    // each once the texts are loaded.
    zave::paths::CleanUpInterruptedWrites();
    std::vector<zave::registry::DamagedSettingsFile> damagedSettings = zave::registry::CheckSettingsFiles();
    qApp->installEventFilter(m_MessageFilter.get());

    // The exercise devices' notices reach the user.
    m_DeviceNotices = std::make_unique<CDeviceNoticeBoard>(
        [this](const std::string& text, UINT type) { return DoMessageBox(text, type); });
    zave::devices::SetDefaultNotifier(m_DeviceNotices->Notifier());
    // So do the database's failures.
    m_DatabaseMessages = std::make_unique<CDatabaseMessageBoard>(
        [this](const std::string& text, UINT type) { return DoMessageBox(text, type); });
    SetDatabaseMessageHandler(m_DatabaseMessages->Reporter());

    // 2. The object model for this thread.
    if (FAILED(CoInitialize(nullptr))) {
        AfxMessageBox(FormatResourceString(176));
        return FALSE;
    }

    // 4. The program's name in its profile.
    QCoreApplication::setOrganizationName(QStringLiteral("Quenvar"));
    QCoreApplication::setApplicationName(QStringLiteral("Tremlo"));

    // 5. Room for a recording.
    if (!CheckDiskSpace())
        return FALSE;

    // 6. and 7. The language library named in the settings.
    std::string libraryName;
    {
        CRegKey key;
        OpenGeneralKey(key);
        char buffer[260] = {};
        ULONG size = sizeof buffer;
        if (key.QueryStringValue("ResourceLibrary", buffer, &size) == ERROR_SUCCESS)
            libraryName = buffer;
    }
    zave::resources::LoadResult loaded = zave::resources::LoadLanguageLibrary(libraryName);
    if (!loaded.library) {
        zave::log::Error("the language library could not be loaded: " + loaded.error);
        const std::string shown = zave::shell::ResourceLibraryShownPath(libraryName, loaded.attemptedPath,
                                                                        zave::resources::LanguageLibraryFolder());
        AfxMessageBox(zave::shell::ResourceLibraryFailureMessage(shown), MB_OK | MB_ICONEXCLAMATION);
        m_StartupExitCode = zave::shell::kMissingLibraryExitCode;
        return FALSE;
    }

    // 8. Every text comes from the language library from here on.
    m_ResourceLibrary = loaded.library;
    zave::resources::SetResourceLibrary(m_ResourceLibrary);
    // Qt's own dialogs and buttons in the same language, where Qt's translations are installed.
    m_QtTranslation = zave::shell::LoadQtTranslation(m_ResourceLibrary->Language(),
                                                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (m_QtTranslation)
        QCoreApplication::installTranslator(m_QtTranslation.get());
    for (zave::registry::DamagedSettingsFile& damaged : zave::registry::TakeDamagedSettingsFiles())
        damagedSettings.push_back(std::move(damaged));
    m_DamagedSettings = std::make_unique<zave::shell::DamagedSettingsNotices>();
    for (const std::string& message : m_DamagedSettings->MessagesFor(damagedSettings))
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    // From here on, a settings file met damaged is told once the event loop runs.
    m_DamagedSettingsWatch = std::make_unique<QTimer>();
    QObject::connect(m_DamagedSettingsWatch.get(), &QTimer::timeout, [this] { TellDamagedSettingsFiles(); });
    m_DamagedSettingsWatch->start(kDamagedSettingsWatchMs);

    // 9. The study document, the main frame and the base view make the one document template.
    RegisterSamplerServer();
    auto docTemplate = CSingleDocTemplate::Make<CMervaneDoc, CMainFrame, CMervaneView>(ids::IDR_MAINFRAME);
    docTemplate->SetFileFilter("Tremlo Files (*.vrx)", ".vrx");
    AddDocTemplate(std::move(docTemplate));

    // 10. A new study, or the study named on the command line. A new study asks its first
    // questions before the main window is built, so the splash window comes before them and
    // the frame shows no second one.
    if (commandLine.m_strFileName.empty() && CSplashWnd::IsSplashScreenEnabled()) {
        CSplashWnd::ShowSplashScreen(nullptr);
        CSplashWnd::EnableSplashScreen(FALSE);
    }
    const BOOL processed =
        ProcessShellCommand(commandLine.m_strFileName.empty() ? nullptr : commandLine.m_strFileName.c_str());
    CSplashWnd::EnableSplashScreen(commandLine.m_bShowSplash);
    if (!processed)
        return FALSE;

    // 11. The main window, maximised.
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return FALSE;
    // The splash window sees every key and click before the frame does: the filter installed
    // last runs first.
    qApp->removeEventFilter(m_MessageFilter.get());
    qApp->installEventFilter(m_MessageFilter.get());
    // Sized to the screen first, so that a display without a window manager, which ignores
    // the maximised state, still shows the whole frame.
    if (const QScreen* screen = frame->screen())
        frame->setGeometry(screen->availableGeometry());
    frame->showMaximized();
    frame->update();
    frame->setAcceptDrops(true);

    // 12. and 13. Start-up is over; the test begins with the basal blood pressure unless the
    // user chose to open a stored study.
    m_bStartup = FALSE;
    CMervaneDoc* document = GetActiveDocument();
    if (!document || !document->IsOpenStudyRequested())
        frame->EditBasalPressure();
    return TRUE;
}

int CMervaneApp::ExitInstance()
{
    m_DamagedSettingsWatch.reset();
    if (m_DeviceNotices) {
        zave::devices::SetDefaultNotifier(nullptr);
        m_DeviceNotices.reset();
    }
    if (m_DatabaseMessages) {
        SetDatabaseMessageHandler(nullptr);
        m_DatabaseMessages.reset();
    }
    if (m_QtTranslation) {
        QCoreApplication::removeTranslator(m_QtTranslation.get());
        m_QtTranslation.reset();
    }
    if (m_ResourceLibrary) {
        zave::resources::SetResourceLibrary(nullptr);
        m_ResourceLibrary.reset();
    }
    CoUninitialize();
    return CWinApp::ExitInstance();
}

void CMervaneApp::TellDamagedSettingsFiles()
{
    // While a message of the last round is open, what is met meanwhile waits for the next.
    if (m_TellingDamagedSettings || !m_DamagedSettings)
        return;
    m_TellingDamagedSettings = true;
    for (const std::string& message : m_DamagedSettings->MessagesFor(zave::registry::TakeDamagedSettingsFiles()))
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    m_TellingDamagedSettings = false;
}

std::uint64_t CMervaneApp::FreeTemporaryBytes()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        return 0;
    const std::filesystem::space_info space = std::filesystem::space(folder, error);
    return error ? 0 : std::uint64_t(space.available);
}

BOOL CMervaneApp::CheckDiskSpace()
{
    DWORD duration = 0;
    CRegKey key;
    OpenGeneralKey(key);
    key.QueryDWORDValue("Duration", duration);
    if (zave::shell::IsDiskSpaceShort(FreeTemporaryBytes(), duration))
        AfxMessageBox(FormatResourceString(2143), MB_OK | MB_ICONSTOP);
    return TRUE;
}

// ---- Printer selection -----------------------------------------------------------------------

void CMervaneApp::UpdatePrinterSelection(BOOL forceDefaults)
{
    if (!forceDefaults && m_Printer)
        return;
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (defaultPrinter.isNull()) {
        m_Printer.reset();
        return;
    }
    m_Printer = std::make_unique<QPrinter>(defaultPrinter);
    m_Printer->setPageOrientation(QPageLayout::Portrait);
}

BOOL CMervaneApp::GetPrinterDefaults(QPrinter& printer)
{
    if (!m_Printer)
        UpdatePrinterSelection(FALSE);
    if (!m_Printer)
        return FALSE;
    printer.setPrinterName(m_Printer->printerName());
    printer.setPageLayout(m_Printer->pageLayout());
    return TRUE;
}

void CMervaneApp::OnFileOpen()
{
    CMervaneDoc* document = GetActiveDocument();
    if (document && document->RefuseOpenWhileScanning())
        return;
    CWinApp::OnFileOpen();
}

void CMervaneApp::OnFilePrintSetup()
{
    if (!m_PrintSetup && !m_Printer)
        UpdatePrinterSelection(FALSE);
    zave::shell::PrintSetupChoice current;
    if (m_PrintSetup)
        current = *m_PrintSetup;
    else if (m_Printer)
        current = {m_Printer->printerName(), m_Printer->pageLayout().pageSize(), true};
    zave::shell::CChoosePrinterDialog dialog(current, GetMainFrame());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const zave::shell::PrintSetupChoice choice = dialog.GetChoice();
    if (choice.portrait != current.portrait)
        m_ChosenPortrait = choice.portrait;
    m_PrintSetup = choice;
    if (!choice.printer.isEmpty()) {
        m_Printer = std::make_unique<QPrinter>();
        m_Printer->setPrinterName(choice.printer);
        m_Printer->setPageSize(choice.paper);
        m_Printer->setPageOrientation(choice.portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    }
    if (CMainFrame* frame = GetMainFrame())
        frame->OnPrintSetupChosen(choice.paper, m_ChosenPortrait, dialog.GetFormatOptions());
}

void CMervaneApp::OnAppAbout()
{
    CAboutDlg dialog(GetMainFrame());
    dialog.exec();
}

// ---- Print-preview bar -----------------------------------------------------------------------

void CMervaneApp::OnPreviewTextEdit(UINT id)
{
    CMervaneDoc* document = GetActiveDocument();
    if (!document)
        return;
    // The Study menu's commands: a text taken is a change of the study's, which its save stores.
    document->OnStudyText(id == ids::ID_MEDICATION ? CMervaneDoc::kMedicationCommand
                                                   : CMervaneDoc::kAdditionalInformationCommand);
    document->UpdateAllViews(nullptr);
}

void RegisterSamplerServer()
{
    // A first run, or a program moved since the last one, registers the server beside it.
    const std::filesystem::path library = zave::paths::ProgramDir() / "libOrvilo.so";
    std::string message;
    if (FAILED(zave::com::EnsureServerRegistered(CLSID_Sampler, library, &message)))
        zave::log::Warning("the sampler server could not be registered: " + message);
}
