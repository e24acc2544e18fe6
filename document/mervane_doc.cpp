// The study document: construction, destruction, the settings and the framework's steps.
#include "zave/document/mervane_doc.h"

#include "document_print_study.h"

#include "zave/exercise/ui/next_stage_dlg.h"

#include <QApplication>
#include <QDialog>

#include "zave/database/pending_sql.h"
#include "zave/database/schema_upgrade.h"
#include "zave/database/signal_files.h"
#include "zave/com/runtime.h"
#include "zave/core/helpers.h"
#include "zave/docview/app.h"
#include "zave/docview/frame.h"
#include "zave/docview/main_thread.h"
#include "zave/docview/view.h"
#include "zave/exercise/ergo_protocol_stage.h"
#include "zave/log.h"

#include <cstdlib>

namespace {

// The language libraries the document knows by name, in the order of the language index.
constexpr const char* kLanguageLibraries[] = {"ZAVE-Eng", "ZAVE-Esp", "ZAVE-Por"};

constexpr SHORT kSpeeds[7] = {10, 25, 50, 100, 200, 400, 800};
constexpr SHORT kGains[6] = {0, 1, 2, 4, 8, 16};

// The print formats a document starts with, before the settings replace their values: Rows 3,
// Colums 4, Format 1, Speed 25, RithmCh 1, FirstLead 0, BkFormat 3584, mmPermV 100, and no
// measurement pages.
std::unique_ptr<CPrintFormat> NewPrintFormat()
{
    return std::make_unique<CPrintFormat>(3, 4, 1, 25, 1, 0, 3584, 100, 0, 0, 0, 0);
}

}  // namespace

CMervaneDoc::CMervaneDoc() : CMervaneDoc(OpenDatabaseLater{}) { OpenDatabase(); }

CMervaneDoc::CMervaneDoc(OpenDatabaseLater)
{
    m_DeviceControl = std::make_unique<zave::exercise::DocumentDeviceControl>(*this);
    // Load texts take the user's units from this study's preferences.
    zave::exercise::SetUnitPreferenceSource([this] {
        return zave::exercise::UnitPreferences{m_Preferences.preferedW != 0, m_Preferences.preferedKM != 0};
    });
    AddCommand(kPatientInformationCommand, [this] { OnPatientInformation(); });
    AddCommand(kAttendantInformationCommand, [this] { OnAttendantInformation(); });
    AddCommand(kStudyInformationCommand, [this] { OnStudyInformation(); });
    for (UINT text : {kEcgInterpretationCommand, kZaveInterpretationCommand, kMedicationCommand,
                      kAdditionalInformationCommand})
        AddCommand(text, [this, text] { OnStudyText(text); });
    AddCommand(kSuspendCommand, [] {});
    RegisterScanCommands();
    AddCommandRange(kFirstFullDisclosureCommand, kLastFullDisclosureCommand,
                    [this](UINT id) { OnFullDisclosureCommand(id); });
    RegisterOpenStudyCommand();
    ConstructValues();
    SetLanguageFromResourceLibrary();
}

CMervaneDoc::~CMervaneDoc()
{
    ReleaseSampler();
    DeleteDetectors();
    CoUninitialize();
    SaveSettings();
    {
        std::lock_guard lock(m_MarksLock);
        m_Marks.clear();
    }
    // The drivers' command threads may still show a message; they end while the document is
    // whole.
    m_DeviceControl.reset();
    zave::exercise::SetUnitPreferenceSource({});
    for (CStoreZone* zone : m_StoreZones)
        delete zone;
}

// Steps 2 to 8 of the construction, which a new study repeats.
void CMervaneDoc::ConstructValues()
{
    CoInitialize(nullptr);
    m_CurrentTool = 0;
    m_LineWidth = 0;
    m_Rebuild = TRUE;
    m_TriggerMode = FALSE;
    std::copy(std::begin(kSpeeds), std::end(kSpeeds), m_Speeds.begin());
    std::copy(std::begin(kGains), std::end(kGains), m_Gains.begin());
    CreateDetectors();
    m_TargetHrFraction = 0.85f;
    m_EcgConfig.Connection = 1;
    m_LineFilterDefault = 2;
    m_ErgoProtocolName.clear();
    m_Description.clear();
    m_RecordingZone = -1;
    m_NormalPrintFormat = NewPrintFormat();
    m_FlashPrintFormat = NewPrintFormat();
    ReadConstructionSettings();
}

void CMervaneDoc::CreateDetectors()
{
    DeleteDetectors();
    m_RWave = std::make_unique<CRWave>(this);
    m_SignalAnalizer = std::make_unique<CSignalAnalizer>(*this);
    m_PulseRate = std::make_unique<CPulseRate>(this);
}

void CMervaneDoc::DeleteDetectors()
{
    m_RWave.reset();
    m_SignalAnalizer.reset();
    m_PulseRate.reset();
}

void CMervaneDoc::ReadConstructionSettings()
{
    CRegKey key;
    OpenSettingsKey(key);
    std::string text;
    if (key.QueryStringValue("InstitutionName", text) == ERROR_SUCCESS)
        m_InstitutionName = text;
    DWORD value = 0;
    if (key.QueryDWORDValue("LineFilterDefault", value) == ERROR_SUCCESS)
        m_LineFilterDefault = int(value);
    LoadAlarmLimits();
}

void CMervaneDoc::LoadAlarmLimits()
{
    CRegKey key;
    OpenSettingsKey(key);
    DWORD value = 0;
    if (key.QueryDWORDValue("AlarmTachy", value) == ERROR_SUCCESS)
        m_AlarmTachy = int(value);
    if (key.QueryDWORDValue("AlarmBrady", value) == ERROR_SUCCESS)
        m_AlarmBrady = int(value);
}

void CMervaneDoc::OpenDatabase()
{
    CZaveDatabase::StartResult opened = m_Database.OpenAtStartFromSettings();
    if (opened == CZaveDatabase::StartResult::FileMissing) {
        // A database used here before is gone: a new empty one would hide the loss of every
        // study, so only the user makes it.
        const std::string missing = m_Database.MissingFile().string();
        zave::log::Error("the database file " + missing + " used before is missing");
        if (AfxMessageBox(FormatResourceString(kDatabaseMissingText, missing.c_str()),
                          MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            EndProcess(kDatabaseFailureExitCode);
        zave::log::Info("a new empty database is made at " + missing);
        opened = m_Database.OpenFromSettings() ? CZaveDatabase::StartResult::Opened
                                                : CZaveDatabase::StartResult::Failed;
    }
    if (opened != CZaveDatabase::StartResult::Opened) {
        zave::log::Error("the database cannot be opened: " + m_Database.LastError().toStdString());
        AfxMessageBox(FormatResourceString(kDatabaseOpenFailedText), MB_OK | MB_ICONSTOP);
        EndProcess(kDatabaseFailureExitCode);
    }
    // The structure of an older database is brought up to date (or a new one made) before
    // anything reads it; then its stored signal blocks move into files and what an earlier run
    // could not write goes in.
    SchemaUpgradeWindow window;
    const SchemaUpgradeOutcome outcome = ::TestAndUpdate(m_Database, &window);
    if (!outcome.ok) {
        AfxMessageBox(FormatResourceString(kDatabaseUpgradeFailedText) + "\n\n" + outcome.failure.toStdString(),
                      MB_OK | MB_ICONSTOP);
        EndProcess(kDatabaseFailureExitCode);
    }
    const ReplayOutcome& replayed = outcome.replay;
    if (replayed.executed + replayed.kept + replayed.rejected > 0)
        zave::log::Info("pending statements: " + std::to_string(replayed.executed) + " ran, " +
                        std::to_string(replayed.kept) + " kept, " + std::to_string(replayed.rejected) + " dropped");
    // Signal files that no stored study names any more (a save cut short, an older version's
    // copies) go to a folder of their own, each logged where it went; a stored file an older
    // version's save left aside is put back.
    const SetAsideOutcome swept = SetAsideUnnamedSignalFiles(m_Database);
    for (const std::filesystem::path& file : swept.restored)
        zave::log::Warning("the signal file " + file.string() + " was put back from the copy an unfinished save left");
    ImportSideDataOnce();
    KeepAsideLeftCopies();
    CompleteBookHistories();
}

void CMervaneDoc::SchemaUpgradeWindow::BeginUpgrade()
{
    // The check runs on the main thread before the main window is shown: the window shows
    // without waiting for anyone and is painted once, as nothing else runs meanwhile.
    if (m_Window || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    CMsgDialog message(FormatResourceString(kUpgradeCaptionText), FormatResourceString(kUpgradeMessageText), nullptr,
                       FALSE);
    m_Window.reset(message.CreateDialogWindow());
    m_Window->setObjectName(QStringLiteral("SchemaUpgradeWindow"));
    m_Window->setWindowFlag(Qt::WindowCloseButtonHint, false);
    m_Window->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CMervaneDoc::SchemaUpgradeWindow::EndUpgrade() { m_Window.reset(); }

CMervaneDoc::SchemaUpgradeWindow::~SchemaUpgradeWindow() = default;

void CMervaneDoc::EndProcess(int exitCode)
{
    zave::log::Info("the program ends with code " + std::to_string(exitCode));
    std::exit(exitCode);
}

void CMervaneDoc::ReleaseDetectors()
{
    DeleteDetectors();
    CoUninitialize();
    SaveSettings();
    std::lock_guard lock(m_MarksLock);
    m_Marks.clear();
}

void CMervaneDoc::ResetForNewStudy()
{
    m_Changed = FALSE;
    ConstructValues();
    SetLanguageFromResourceLibrary();
}

LONG CMervaneDoc::OpenSettingsKey(CRegKey& key)
{
    return key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_ALL_ACCESS);
}

void CMervaneDoc::SetLanguageFromResourceLibrary()
{
    CRegKey key;
    OpenSettingsKey(key);
    std::string name;
    if (key.QueryStringValue("ResourceLibrary", name) != ERROR_SUCCESS)
        return;
    for (int i = 0; i < 3; ++i)
        if (name == kLanguageLibraries[i])
            m_LanguageIndex = i;
}

void CMervaneDoc::LoadSettings()
{
    CPrintFormat normal;
    CPrintFormat flash;
    zave::settings::LoadSettings(m_Preferences, normal, flash);
    m_NormalPrintFormat = std::make_unique<CPrintFormat>(normal);
    m_FlashPrintFormat = std::make_unique<CPrintFormat>(flash);
    m_EcgConfig.HighPass = int32_t(m_Preferences.filterBaseLine);
    m_EcgConfig.LineFilter = int32_t(m_Preferences.filterL);
    m_EcgConfig.Artifact = int32_t(m_Preferences.filterM);
    m_DeviceControl->SetTreadmillType(m_Preferences.searchTreadmillOnStartup);
    m_DeviceControl->SetBicycleType(m_Preferences.searchBicycleOnStartup);
    ApplySoundPreferences();
}

void CMervaneDoc::SaveSettings()
{
    zave::settings::PreferenceBlock block = m_Preferences;
    block.filterBaseLine = std::uint32_t(m_EcgConfig.HighPass);
    block.filterL = std::uint32_t(m_EcgConfig.LineFilter);
    block.filterM = std::uint32_t(m_EcgConfig.Artifact);
    block.searchTreadmillOnStartup = m_DeviceControl->GetTreadmillType();
    block.searchBicycleOnStartup = m_DeviceControl->GetBicycleType();
    zave::settings::SaveSettings(block, m_NormalPrintFormat ? *m_NormalPrintFormat : CPrintFormat(),
                                 m_FlashPrintFormat ? *m_FlashPrintFormat : CPrintFormat());
}

// ---- framework steps ---------------------------------------------------------------------

void CMervaneDoc::SetPathName(const std::string& path, BOOL addToRecentFiles)
{
    CDocument::SetPathName(path, addToRecentFiles);
}

BOOL CMervaneDoc::OnSaveDocument(const char* pathName) { return CDocument::OnSaveDocument(pathName); }

BOOL CMervaneDoc::OnOpenDocument(const char* pathName)
{
    // The file is read and checked whole before the open study is emptied.
    const BOOL opened = OpenStudyFile(pathName ? pathName : "");
    // Emptying the document released the sampler; a study is never left without one, so the
    // views and the scan commands always have a recording to read.
    if (!GetSampler())
        m_Sampler = CreateSampler();
    return opened;
}

void CMervaneDoc::ReleaseSampler()
{
    zave::com::ComPtr<ISampler> released;
    {
        std::lock_guard lock(m_SamplerLock);
        released = std::move(m_Sampler);
    }
    // Released outside the lock: the sampler's last release ends its worker.
}

zave::com::ComPtr<ISampler> CMervaneDoc::GetSampler()
{
    std::lock_guard lock(m_SamplerLock);
    return m_Sampler;
}

BOOL CMervaneDoc::HasSampler() const
{
    std::lock_guard lock(m_SamplerLock);
    return m_Sampler ? TRUE : FALSE;
}

zave::com::ComPtr<ISampler> CMervaneDoc::CreateSampler()
{
    zave::com::ComPtr<IUnknown> unknown;
    HRESULT hr = CoCreateInstance(CLSID_Sampler, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, unknown.PutVoid());
    zave::com::ComPtr<ISampler> sampler;
    if (SUCCEEDED(hr))
        hr = unknown.As(sampler);
    if (FAILED(hr) || !sampler) {
        zave::log::Error("the sampler cannot be created: " + zave::com::HresultToString(hr));
        AfxMessageBox(FormatResourceString(kSamplerMissingText, zave::com::HresultToString(hr).c_str()), MB_OK | MB_ICONSTOP);
        return {};
    }
    return sampler;
}

BOOL CMervaneDoc::CanCloseFrame(CFrameWnd* /*frame*/)
{
    if (IsScanning())
        return FALSE;
    return SaveIfModified();
}

void CMervaneDoc::ShowMessage(const std::string& text) { AfxMessageBox(text, MB_OK); }

void CMervaneDoc::SendFrameMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (DocumentHost* host = m_Host.load())
        host->SendFrameMessage(message, wParam, lParam);
}

void CMervaneDoc::SetBarField(zave::frame::BarField field, LPARAM value)
{
    if (DocumentHost* host = m_Host.load())
        host->SetBarField(field, value);
}

QWidget* CMervaneDoc::DialogParent() const
{
    DocumentHost* host = m_Host.load();
    return host ? host->GetDialogParent() : nullptr;
}

LiveSweepView* CMervaneDoc::GetLiveSweepView() const
{
    DocumentHost* host = m_Host.load();
    return host ? host->GetLiveSweepView() : nullptr;
}

CView* CMervaneDoc::GetReviewPane() const
{
    DocumentHost* host = m_Host.load();
    return host ? host->GetReviewPane() : nullptr;
}

void CMervaneDoc::SendConfigurationToSampler()
{
    if (zave::com::ComPtr<ISampler> sampler = GetSampler()) {
        EcgConfig config = m_EcgConfig;
        sampler->EcgConfiguration(&config);
    }
}

void CMervaneDoc::WaitFor(const std::function<bool()>& done)
{
    if (zave::docview::IsMainThread())
        zave::docview::WaitServingMainThreadRequests(done);
    else
        DeviceControlHost::WaitFor(done);
}

std::unique_ptr<zave::exercise::NextStageDialog> CMervaneDoc::CreateNextStageDlg(UINT templateId)
{
    return zave::exercise::ui::CreateNextStageDialog(templateId, QApplication::activeWindow());
}

void CMervaneDoc::SetSweepLock(std::mutex* lock)
{
    m_SweepLock = lock;
    if (m_MonitoringProtocol)
        m_MonitoringProtocol->SetSweepLock(lock);
}

// ---- acquisition clock -------------------------------------------------------------------

DWORD CMervaneDoc::GetCurrentTime()
{
    std::lock_guard lock(m_ScanLock);
    return m_AcquiredSamples;
}

void CMervaneDoc::OnSweepEnd(DWORD frames)
{
    std::lock_guard lock(m_ScanLock);
    m_AcquiredSamples += frames;
    if (!m_Paused)
        m_DisplayedSamples = m_AcquiredSamples;
}

int CMervaneDoc::GetDisplayedSamples()
{
    std::lock_guard lock(m_ScanLock);
    return int(m_DisplayedSamples);
}

