// The scan commands of the study document: start, pause, stop and the end of a scan, sweep speed and
// gains, filters, review moves, AutoSave, the beeps, the stimulation set-up and File Save.
//
// The commands run on the main thread. The scan lock guards what the sampler's worker thread
// changes too (pause flags, scanning flag, frame counts, last QRS frame); it is taken for each
// read-modify-write and never held while the sampler, a view or the main frame is called.

#include "zave/document/mervane_doc.h"
#include "wait_cursor.h"

#include "zave/document/caliper_items.h"
#include "zave/document/item_dialogs.h"
#include "zave/core/frame_messages.h"
#include "zave/core/helpers.h"
#include "zave/docview/app.h"
#include "zave/log.h"
#include "zave/resources.h"
#include "zave/widgets/position_dialog.h"
#include "zave/widgets/stim_dialog.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>

namespace {

constexpr const char* kTriggerModeText = "&Trigger Mode\tCtrl+T";
constexpr const char* kFreeModeText = "&Free Mode\tCtrl+T";
constexpr unsigned kMainMenuId = 128;
constexpr unsigned kFreeModeString = 2622;

// The trigger-mode item names the mode the command turns to, in the user's language.
std::string TriggerModeItemText(bool triggerOn, unsigned command)
{
    if (triggerOn)
        return zave::resources::LoadString(kFreeModeString).value_or(kFreeModeText);
    return zave::resources::MenuText(kMainMenuId, command).value_or(kTriggerModeText);
}
constexpr float kToolbarGains[3] = {1.5f, 0.5f, 0.25f};  // commands 1212, 1281, 1282

// Filter kinds of the review protocol's filter changes.
constexpr LONG kLineFilterKind = 1;
constexpr LONG kMuscleFilterKind = 2;
constexpr LONG kBaselineFilterKind = 3;


}  // namespace

// ---- command table -----------------------------------------------------------------------

void CMervaneDoc::RegisterScanCommands()
{
    using zave::scan::ScanCommandState;
    auto enableBy = [this](bool (*rule)(const ScanCommandState&)) {
        return [this, rule](CCmdUI* ui) { ui->Enable(rule(GetScanCommandState())); };
    };
    AddCommand(kScanStartCommand, [this] { OnScanStart(); });
    AddUpdateCommandUI(kScanStartCommand, enableBy(zave::scan::CanStart));
    AddCommand(kScanStopCommand, [this] { OnScanStopCommand(); });
    AddUpdateCommandUI(kScanStopCommand, enableBy(zave::scan::CanStop));
    AddCommand(kScanPauseCommand, [this] { OnScanPause(); });
    AddUpdateCommandUI(kScanPauseCommand, [this](CCmdUI* ui) {
        ui->Enable(zave::scan::CanPause(GetScanCommandState()));
        ui->SetCheck(IsPaused() ? 1 : 0);
    });
    AddCommand(kScanEndCommand, [this] { OnScanStop(); });

    AddCommand(kReviewBeginCommand, [this] { OnReviewBegin(); });
    AddCommand(kReviewBackCommand, [this] { OnReviewBack(); });
    AddCommand(kReviewForwardCommand, [this] { OnReviewForward(); });
    AddCommand(kReviewEndCommand, [this] { OnReviewEnd(); });
    AddCommand(kReviewPositionCommand, [this] { OnReviewPosition(); });
    AddCommand(kCaptureCommand, [this] { OnCapture(); });

    const UINT lastSpeed = kFirstSpeedCommand + UINT(m_Speeds.size()) - 1;
    AddCommandRange(kFirstSpeedCommand, lastSpeed, [this](UINT id) { OnSpeedCommand(id); });
    AddUpdateCommandUIRange(kFirstSpeedCommand, lastSpeed, [this](CCmdUI* ui) {
        const SHORT speed = m_MonitoringProtocol ? m_MonitoringProtocol->GetSpeed() : m_MonitoringSpeed;
        ui->SetRadio(m_Speeds[ui->m_nID - kFirstSpeedCommand] == speed);
    });
    AddCommandRange(kFirstGainCommand, kFirstGainCommand + UINT(m_Gains.size()) - 1,
                    [this](UINT id) { OnGainCommand(id); });
    for (UINT id : {kGain150Command, kGain050Command, kGain025Command})
        AddCommand(id, [this, id] { OnGainCommand(id); });
    AddCommand(kGainUpCommand, [this] { OnGainUp(); });
    AddCommand(kReviewGain150Command, [this] { SetReviewGains(1.5f); });
    AddCommandRange(kReviewGain050Command, kReviewGain050Command + UINT(m_Gains.size()) - 1, [this](UINT id) {
        SetReviewGains(id == kReviewGain050Command ? 0.5f : float(m_Gains[id - kReviewGain050Command]));
    });

    AddCommandRange(kFirstLeadListCommand, kFirstLeadListCommand + 25,
                    [this](UINT id) { ApplyChannelProtocol(int(id - kFirstLeadListCommand)); });
    AddUpdateCommandUIRange(kFirstLeadListCommand, kFirstLeadListCommand + 25, [this](CCmdUI* ui) {
        ui->SetRadio(int(ui->m_nID - kFirstLeadListCommand) == m_LeadProtocolIndex);
    });
    AddCommandRange(kFirstReviewLeadListCommand, kFirstReviewLeadListCommand + 25,
                    [this](UINT id) { ApplyReviewChannelProtocol(int(id - kFirstReviewLeadListCommand)); });
    AddUpdateCommandUIRange(kFirstReviewLeadListCommand, kFirstReviewLeadListCommand + 25, [this](CCmdUI* ui) {
        ui->SetRadio(int(ui->m_nID - kFirstReviewLeadListCommand) == m_ReviewLeadListIndex);
    });

    AddCommand(kAutoSaveCommand, [this] { OnAutoSave(); });
    AddUpdateCommandUI(kAutoSaveCommand, [this](CCmdUI* ui) { ui->SetCheck(m_ZoneRecording ? 1 : 0); });
    AddCommand(kTriggerModeCommand, [this] { OnTriggerMode(); });
    AddUpdateCommandUI(kTriggerModeCommand,
                       [this](CCmdUI* ui) { ui->SetText(TriggerModeItemText(m_TriggerMode, kTriggerModeCommand)); });
    AddCommand(kQrsBeepCommand, [this] { OnQrsBeep(); });
    AddUpdateCommandUI(kQrsBeepCommand, [this](CCmdUI* ui) { ui->SetCheck(IsQrsBeepOn() ? 1 : 0); });
    AddCommand(kAlarmSoundCommand, [this] { OnAlarmSound(); });
    AddUpdateCommandUI(kAlarmSoundCommand, [this](CCmdUI* ui) { ui->SetCheck(IsAlarmSoundOn() ? 1 : 0); });
    AddCommand(kPcSpeakerCommand, [this] { OnPcSpeaker(); });
    AddUpdateCommandUI(kPcSpeakerCommand, [this](CCmdUI* ui) { ui->SetCheck(IsPcSpeakerOn() ? 1 : 0); });

    AddCommand(kLineFilterCommand, [this] { OnLineFilter(); });
    AddCommand(kMuscleFilterCommand, [this] { OnMuscleFilter(); });
    AddCommand(kBaselineFilter005Command, [this] { OnBaselineFilter005(); });
    AddCommand(kBaselineFilter015Command, [this] { OnBaselineFilter015(); });
    AddCommand(kBaselineFilter030Command, [this] { OnBaselineFilter030(); });
    AddCommand(kStimulationCommand, [this] { OnStimulation(); });

    AddCommand(ID_FILE_SAVE, [this] { OnFileSave(); });
    AddUpdateCommandUI(ID_FILE_SAVE, enableBy(zave::scan::CanSave));
    AddUpdateCommandUI(ID_FILE_SAVE_AS, enableBy(zave::scan::CanSaveAs));
    AddUpdateCommandUI(ID_FILE_NEW, enableBy(zave::scan::CanStartNewStudy));
}

UINT CMervaneDoc::GetRecordedFrames()
{
    UINT frames = 0;
    if (zave::com::ComPtr<ISampler> sampler = GetSampler())
        if (FAILED(sampler->GetSize(&frames)))
            frames = 0;
    return frames;
}

zave::scan::ScanCommandState CMervaneDoc::GetScanCommandState()
{
    zave::scan::ScanCommandState state;
    state.hasSampler = HasSampler() != FALSE;
    state.recordedFrames = GetRecordedFrames();
    state.scanning = IsScanning() != FALSE;
    DocumentHost* host = GetHost();
    state.channelsFrameVisible = host && host->IsChannelsWindowVisible();
    state.testStarted = IsTestStarted() != FALSE;
    state.changed = m_Changed != FALSE;
    state.storedStudy = m_StoredStudy != FALSE;
    return state;
}

void CMervaneDoc::WriteScanCloseOK(DWORD value)
{
    CRegKey key;
    OpenSettingsKey(key);
    key.SetDWORDValue("ScanCloseOK", value);
}

// ---- start, pause, stop ------------------------------------------------------------------

void CMervaneDoc::OnScanStart()
{
    ApplyHighPassFilter();
    m_ScanStarted = TRUE;
    // The patient's age and the sound preferences are read here, on the main thread, once.
    PrepareDetectionForScan();
    if (LiveSweepView* view = GetLiveSweepView())
        view->ResetSweep();
    m_Scanning = TRUE;
    m_StimulationOn = 0;
    m_StimulationValue = 0;
    if (LiveSweepView* view = GetLiveSweepView())
        view->AdviseSampler();
    zave::com::ComPtr<ISampler> sampler = GetSampler();
    // A library that did not start shows itself through the sink's no-device notice and the empty sweep.
    if (sampler)
        sampler->BeginSampling();
    {
        std::lock_guard lock(m_ScanLock);
        m_PauseFrames[0] = m_PauseFrames[1] = 0;
    }
    SendConfigurationToSampler();
    // The recording starts with the filters the sampler got.
    if (m_ReviewProtocol)
        m_ReviewProtocol->SetInitialFilters(ShownFilters());
    if (m_SignalAnalizer)
        m_SignalAnalizer->Start();
    WriteScanCloseOK(0);
}

void CMervaneDoc::OnScanPause()
{
    std::lock_guard lock(m_ScanLock);
    const zave::scan::PauseState next = zave::scan::PressPause({m_PauseRequest, m_Paused});
    m_PauseRequest = next.requested;
    m_Paused = next.paused;
}

BOOL CMervaneDoc::IsPauseRequested()
{
    std::lock_guard lock(m_ScanLock);
    return m_PauseRequest;
}

void CMervaneDoc::SetLastQrsFrame(DWORD frame)
{
    std::lock_guard lock(m_ScanLock);
    m_LastQrsFrame = frame;
}

void CMervaneDoc::OnScanStopCommand()
{
    m_StudyStopped = TRUE;
    // No is the default: Enter alone never ends a running test.
    if (AfxMessageBox(FormatResourceString(kStopQuestionText), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    if (m_SignalAnalizer)
        m_SignalAnalizer->Stop();
    OnScanStop();
    // The treadmill goes with the scan, saved or not: the next test searches for it again
    // (its stop command, under way, ends first).
    m_DeviceControl->ReleaseTreadmillDriver();
    if (GetLastQrsFrame() <= kLeastSavedQrsFrame || !IsTestStarted())
        return;
    // Everything Stop does to the study (recording finished, trends and stage pages planned) comes
    // before its one save: the save fills the stage rows from their tables, each stage's print window
    // within what its format keeps, and this workstation prints from those rows as every other does.
    m_RecordingFinished = TRUE;
    ComputeTendencies();
    const TStudyData kept = StudyRecord();
    LayOutStagePages(kept.m_nSaveFormat, kept.m_nTimeSaved);
    ComputeMaxMets();
    SaveStudyOnStop(false);
    if (IsWindowsVista())
        ShowBeatMeasurementsClose(kClosingBeatFrame);
}

void CMervaneDoc::OnScanStop()
{
    EndScan();
    if (DocumentHost* host = GetHost())
        host->EndStagePrompts();
    WriteScanCloseOK(1);
    StopExerciseDevices();
}

void CMervaneDoc::EndScan()
{
    if (zave::com::ComPtr<ISampler> sampler = GetSampler())
        sampler->EndSampling();
    {
        std::lock_guard lock(m_ScanLock);
        m_Paused = 0;
        m_Scanning = FALSE;
    }
    if (LiveSweepView* view = GetLiveSweepView())
        view->UnadviseSampler();
    EndAlarm();
    ClearShownRate();
}


BOOL CMervaneDoc::RestartScan()
{
    zave::com::ComPtr<ISampler> sampler = GetSampler();
    if (!sampler)
        return FALSE;
    // The recording made before the device was lost stays: the sampler goes on after it.
    zave::com::ComPtr<ISamplerResume> resume;
    const HRESULT hr = SUCCEEDED(sampler.As(resume)) && resume ? resume->ResumeSampling() : sampler->BeginSampling();
    if (hr != S_OK)
        return FALSE;
    // The library starts with its own filters; the ones the filter bar shows go back to it.
    SendConfigurationToSampler();
    return TRUE;
}

void CMervaneDoc::DeleteContents()
{
    if (HasSampler()) {
        WaitCursor wait;
        if (m_Scanning.exchange(FALSE)) {
            if (zave::com::ComPtr<ISampler> sampler = GetSampler())
                sampler->EndSampling();
        }
        ReleaseSampler();
    }
    m_LeadProtocols.clear();
    m_Items.clear();
    CDocument::DeleteContents();
}

// ---- speed and gains ---------------------------------------------------------------------

void CMervaneDoc::RefillSweepUnlessTriggered()
{
    if (IsScanning() && !IsPaused() && m_TriggerMode)
        return;
    if (LiveSweepView* view = GetLiveSweepView())
        view->RefillSweep(GetCurrentTime());
}

void CMervaneDoc::OnSpeedCommand(UINT id) { SetMonitoringSpeedIndex(int(id - kFirstSpeedCommand)); }

void CMervaneDoc::SetMonitoringSpeedIndex(int index)
{
    if (index < 0 || index >= int(m_Speeds.size()))
        return;
    if (LiveSweepView* view = GetLiveSweepView())
        view->ResetSweepPosition();
    const SHORT speed = m_Speeds[std::size_t(index)];
    if (m_MonitoringProtocol)
        m_MonitoringProtocol->SetSpeed(speed);
    m_MonitoringSpeed = speed;
    RefillSweepUnlessTriggered();
    SetBarField(zave::frame::kSpeedField, zave::scan::SpeedGainValue(speed, m_GainTimes100));
    UpdateAllViews(GetReviewPane(), 0);
}

BOOL CMervaneDoc::SetMonitoringSpeed(SHORT speed)
{
    const auto found = std::find(m_Speeds.begin(), m_Speeds.end(), speed);
    if (found == m_Speeds.end())
        return FALSE;
    SetMonitoringSpeedIndex(int(found - m_Speeds.begin()));
    return TRUE;
}

void CMervaneDoc::OnSpeedUp()
{
    SetMonitoringSpeedIndex(zave::scan::StepSpeedIndex(m_Speeds, m_MonitoringSpeed, +1));
}

void CMervaneDoc::OnSpeedDown()
{
    SetMonitoringSpeedIndex(zave::scan::StepSpeedIndex(m_Speeds, m_MonitoringSpeed, -1));
}

void CMervaneDoc::OnGainCommand(UINT id)
{
    if (id >= kFirstGainCommand && id < kFirstGainCommand + m_Gains.size()) {
        SetAllGains(float(m_Gains[id - kFirstGainCommand]));
        UpdateAllViews(nullptr, 0);
        RefillSweepUnlessTriggered();
        UpdateAllViews(GetReviewPane(), 0);
        return;
    }
    const int toolbar = id == kGain150Command ? 0 : id == kGain050Command ? 1 : id == kGain025Command ? 2 : -1;
    if (toolbar < 0)
        return;
    SetAllGains(kToolbarGains[toolbar]);
    UpdateAllViews(nullptr, 0);
    RefillSweepUnlessTriggered();
}

void CMervaneDoc::OnGainUp()
{
    if (!m_MonitoringProtocol)
        return;
    for (int i = 0; i < m_MonitoringProtocol->GetChannelCount(); ++i) {
        CChannelDescriptor* channel = m_MonitoringProtocol->GetChannelDescriptor(i);
        if (channel->IsActive())
            channel->SetGain(zave::scan::StepGain(channel->GetGain(), zave::scan::kGainStep));
    }
    UpdateAllViews(nullptr, 0);
    RefillSweepUnlessTriggered();
}

void CMervaneDoc::OnGainDown()
{
    if (!m_MonitoringProtocol)
        return;
    for (int i = 0; i < m_MonitoringProtocol->GetChannelCount(); ++i) {
        CChannelDescriptor* channel = m_MonitoringProtocol->GetChannelDescriptor(i);
        if (channel->IsActive())
            channel->SetGain(zave::scan::StepGain(channel->GetGain(), -zave::scan::kGainStep));
    }
    UpdateAllViews(nullptr, 0);
    RefillSweepUnlessTriggered();
}

void CMervaneDoc::SetReviewGains(float gain)
{
    if (!m_ReviewProtocol)
        return;
    for (int i = 0; i < m_ReviewProtocol->GetChannelCount(); ++i) {
        CChannelDescriptor* channel = m_ReviewProtocol->GetChannelDescriptor(i);
        if (channel->IsActive())
            channel->SetGain(gain);
    }
    UpdateAllViews(nullptr, 5);
}

// ---- filters -----------------------------------------------------------------------------

FilterState CMervaneDoc::ShownFilters() const
{
    return {.lineFilter = m_EcgConfig.LineFilter,
            .baselineIndex = m_EcgConfig.HighPass,
            .muscleFilter = m_EcgConfig.Artifact};
}

void CMervaneDoc::FilterChanged(LONG kind, LONG value, zave::frame::BarField field)
{
    if (m_ReviewProtocol)
        m_ReviewProtocol->AddFilterChange(kind, value);
    SendConfigurationToSampler();
    SetBarField(field, value);
    SaveSettings();
}

void CMervaneDoc::OnLineFilter()
{
    m_EcgConfig.LineFilter = zave::scan::ToggleLineFilter(m_EcgConfig.LineFilter, m_LineFilterDefault);
    FilterChanged(kLineFilterKind, m_EcgConfig.LineFilter, zave::frame::kLineFilterField);
}

void CMervaneDoc::OnMuscleFilter()
{
    m_EcgConfig.Artifact = zave::scan::ToggleMuscleFilter(m_EcgConfig.Artifact);
    FilterChanged(kMuscleFilterKind, m_EcgConfig.Artifact, zave::frame::kMuscleFilterField);
}

void CMervaneDoc::OnBaselineFilter005()
{
    m_EcgConfig.HighPass = 0;
    FilterChanged(kBaselineFilterKind, 0, zave::frame::kBaselineFilter005Field);
}

void CMervaneDoc::OnBaselineFilter015()
{
    m_EcgConfig.HighPass = 1;
    FilterChanged(kBaselineFilterKind, 1, zave::frame::kBaselineFilter015Field);
}

// The item "0.30" is the acquisition library's 0.5 Hz high-pass.
void CMervaneDoc::OnBaselineFilter030()
{
    m_EcgConfig.HighPass = 2;
    FilterChanged(kBaselineFilterKind, 2, zave::frame::kBaselineFilter030Field);
}

// ---- review position ---------------------------------------------------------------------

void CMervaneDoc::OnReviewBegin() { SetCurrentPosition(0); }

void CMervaneDoc::OnReviewBack() { SetCurrentPosition(zave::scan::ReviewBack(m_CurrentPosition)); }

void CMervaneDoc::OnReviewForward() { SetCurrentPosition(zave::scan::ReviewForward(m_CurrentPosition)); }

void CMervaneDoc::OnReviewEnd() { SetCurrentPosition(zave::scan::ReviewEnd(GetRecordedFrames())); }

void CMervaneDoc::OnReviewPosition()
{
    DWORD position = m_CurrentPosition;
    if (RunPositionDialog(position))
        SetCurrentPosition(position);
}

BOOL CMervaneDoc::RunPositionDialog(DWORD& position)
{
    CPositionDialog dialog(LONG(position), DialogParent());
    if (dialog.exec() != QDialog::Accepted || dialog.GetPosition() < 0)
        return FALSE;
    position = DWORD(dialog.GetPosition());
    return TRUE;
}

void CMervaneDoc::OnCapture() { SetCurrentPosition(GetCurrentTime()); }

// ---- AutoSave ----------------------------------------------------------------------------

void CMervaneDoc::OnAutoSave()
{
    m_ZoneRecording = !m_ZoneRecording;
    const UINT n = GetRecordedFrames();
    // While the zone is open the total lies below 0 by its start; closing it adds its end.
    if (m_ZoneRecording)
        m_StoredSamples -= n;
    else
        m_StoredSamples += n;
    SendFrameMessage(zave::frame::WM_AUTOSAVE_STATE, WPARAM(m_ZoneRecording),
                    zave::scan::ShownStoredTime(m_StoredSamples));
    if (m_ZoneRecording) {
        m_StoreZones.push_back(new CStoreZone(n));
        m_RecordingZone = int(m_StoreZones.size()) - 1;
    } else {
        if (m_RecordingZone >= 0 && m_RecordingZone < int(m_StoreZones.size()))
            m_StoreZones[std::size_t(m_RecordingZone)]->SetEnd(n);
        m_RecordingZone = -1;
    }
}

// ---- trigger and sounds ------------------------------------------------------------------

void CMervaneDoc::OnTriggerMode()
{
    m_TriggerMode = !m_TriggerMode;
    if (const CChannelDescriptor* trigger = GetTriggerDescriptor())
        if (DocumentHost* host = GetHost())
            host->ShowTriggerMode(m_TriggerMode, trigger->GetInput());
    UpdateAllViews(nullptr, 0);
}

CChannelDescriptor* CMervaneDoc::GetTriggerDescriptor() const
{
    return m_TriggerChannel >= 0 && m_MonitoringProtocol ? m_MonitoringProtocol->GetChannelDescriptor(m_TriggerChannel)
                                                         : nullptr;
}

void CMervaneDoc::SetTriggerDescriptor(CChannelDescriptor* descriptor)
{
    int channel = -1;
    for (int c = 0; descriptor && m_MonitoringProtocol && c < m_MonitoringProtocol->GetChannelCount(); ++c)
        if (m_MonitoringProtocol->GetChannelDescriptor(c) == descriptor) {
            channel = c;
            break;
        }
    {
        // The sweep reads the trigger channel on the sampler's thread under its lock.
        std::unique_lock<std::mutex> lock;
        if (m_SweepLock)
            lock = std::unique_lock<std::mutex>(*m_SweepLock);
        m_TriggerChannel = channel;
    }
    if (channel >= 0)
        if (DocumentHost* host = GetHost())
            host->ShowTriggerMode(m_TriggerMode, descriptor->GetInput());
}

void CMervaneDoc::OnQrsBeep()
{
    m_Preferences.beepOn = !m_Preferences.beepOn;
    ApplySoundPreferences();
    SaveSettings();
}

void CMervaneDoc::OnAlarmSound()
{
    m_Preferences.alarmBeep = !m_Preferences.alarmBeep;
    ApplySoundPreferences();
    SaveSettings();
}

void CMervaneDoc::OnPcSpeaker()
{
    m_Preferences.systemBeep = !m_Preferences.systemBeep;
    ApplySoundPreferences();
    SaveSettings();
}

// ---- stimulation -------------------------------------------------------------------------

void CMervaneDoc::OnStimulation()
{
    int enabled = m_StimulationOn;
    int channel = m_StimulationValue;
    if (RunStimulationDialog(enabled, channel))
        ApplyStimulation(enabled, channel);
}

BOOL CMervaneDoc::RunStimulationDialog(int& enabled, int& channel)
{
    CStimDialog dialog(DialogParent());
    dialog.m_Enabled = enabled;
    dialog.m_Channel = channel;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    enabled = dialog.m_Enabled;
    channel = dialog.m_Channel;
    return TRUE;
}

void CMervaneDoc::ApplyStimulation(int enabled, int channel)
{
    m_StimulationOn = enabled;
    m_StimulationValue = channel;
    if (m_MonitoringProtocol)
        m_MonitoringProtocol->FillChannelMap(m_ChannelMap.data());
    const bool valid = channel >= 0 && channel < CGlobalProtocol::kChannels;
    m_ChannelMap[CGlobalProtocol::kStimulationByte] = BYTE(enabled && valid ? channel : CGlobalProtocol::kChannels);
    ApplyChannelMap(m_ChannelMap.data());
}

// ---- File Save ---------------------------------------------------------------------------

void CMervaneDoc::OnFileSave()
{
    // A study deleted on purpose that the user lets go closes at once: a new one takes its place.
    if (SaveStudy() == SaveOutcome::LetGo)
        if (DocumentHost* host = GetHost())
            host->PostFrameCommand(ID_FILE_NEW, 0);
}

SaveOutcome CMervaneDoc::SaveStudy()
{
    // A study deleted on purpose is asked about before anything else, and once: whether to store
    // it again, or to let it go (also one that could not be saved again).
    const std::optional<TStudyDeletion> deleted = RecordedDeletion();
    if (deleted)
        if (const std::optional<SaveOutcome> refused = AgreeToStoreDeletedAgain(*deleted))
            return *refused;
    if (IsUnsavableRecording()) {
        AfxMessageBox(UnsavableRecordingMessage(false), MB_OK | MB_ICONEXCLAMATION);
        return SaveOutcome::NotStarted;
    }
    // The study takes the format the dialog chose only with its OK: every later save, the ones
    // without the dialog among them, keeps what the user last chose, never a cancelled click.
    CSavePreference_Dlg format = m_SavePreference;
    format.m_Restricted = m_StoredSignal;
    if (RunSavePreferenceDialog(format) != IDOK)
        return SaveOutcome::NotStarted;
    m_SavePreference = format;
    m_SavePreference.SavePreferences();
    const SaveOutcome outcome = SaveStudyOnStop(deleted.has_value());
    if (outcome == SaveOutcome::Stored)
        SetStudyChanged(FALSE);
    return outcome;
}

int CMervaneDoc::RunSavePreferenceDialog(CSavePreference_Dlg& format) { return format.DoModal(); }

BOOL CMervaneDoc::SaveIfModified()
{
    if (!IsModified())
        return TRUE;
    if (IsUnsavableRecording())
        return DropUnsavableRecording();
    // A Cancel, or a save that failed, keeps the study: the caller stops closing it.
    return SaveStudy() == SaveOutcome::Stored;
}

BOOL CMervaneDoc::SaveModified() { return LetStudyGo(StudyLeaving::Replacing); }

// A recording that cannot be saved is dropped only when the user says so.
BOOL CMervaneDoc::DropUnsavableRecording()
{
    const std::string question = UnsavableRecordingMessage(true);
    return AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

bool CMervaneDoc::IsUnsavableRecording()
{
    // A study opened without its signal is never saved here. The first minute judges only a recording
    // made here and never stored: a stored study is saved again however little its format kept.
    return m_OpenedWithoutSignal ||
           (!m_StoredStudy && m_SaveCounter == 0 && GetLastQrsFrame() <= kLeastSavedQrsFrame);
}

UINT CMervaneDoc::UnsavableRecordingText(bool dropping)
{
    // No frame of a recording this short lies past the first minute; one without any is not told of one.
    const UINT frames = GetRecordedFrames();
    if (frames == 0)
        return dropping ? kDropWithoutRecordingText : kNoRecordingNothingSavedText;
    if (frames <= kLeastSavedQrsFrame)
        return dropping ? kDropShortRecordingText : kShortRecordingNothingSavedText;
    return dropping ? kDropUnsavableText : kNothingToSaveText;
}

// ---- services of the study's save and printing -------------------------------------------
// The study's save is in mervane_doc_save.cpp, the trends in mervane_doc_analysis.cpp; the
// stage pages come with their own part.

SaveOutcome CMervaneDoc::SaveStudyOnStop(bool storeDeletedAgain) { return SaveStudyToDatabase(storeDeletedAgain); }


void CMervaneDoc::ComputeMaxMets()
{
    const zave::scan::MaxMets best = zave::scan::ComputeMaxMets(GetErgoEventArray());
    m_MaxMets = best.mets;
}

// ---- items and tools ---------------------------------------------------------------------

void CMervaneDoc::AddItem(std::shared_ptr<CItem> item)
{
    if (!item || !m_MonitoringProtocol)
        return;
    m_MonitoringProtocol->GetItems().push_back(item);
    UpdateAllViews(nullptr, 1, item.get());
}

void CMervaneDoc::RemoveItem(CItem* item)
{
    if (!item)
        return;
    const int choice = ChooseCaliperCut(item);
    if (choice < 0)
        return;
    // The rectangle outlives the item, which either choice may free.
    RECT bounds = item->GetBounds();
    if (choice == 1) {
        SetSelectedItem(nullptr);
        DeleteAllItems();
    } else if (m_MonitoringProtocol) {
        m_MonitoringProtocol->GetItems().remove_if([item](const std::shared_ptr<CItem>& held) { return held.get() == item; });
    }
    UpdateAllViews(nullptr, 2, &bounds);
}

CItem* CMervaneDoc::HitTestItem(POINT p)
{
    if (!m_MonitoringProtocol)
        return nullptr;
    for (const auto& held : m_MonitoringProtocol->GetItems()) {
        if (!held)
            continue;
        RECT r = held->GetBounds();
        if (r.left > r.right)
            std::swap(r.left, r.right);
        if (r.top > r.bottom)
            std::swap(r.top, r.bottom);
        const bool inside = r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
        const bool onLine = r.top == r.bottom && p.y == r.top && r.left <= p.x && p.x <= r.right;
        if (inside || onLine)
            return held.get();
    }
    return nullptr;
}

// Removing a caliper asks whether it goes alone or with every item; other items just go.
int CMervaneDoc::ChooseCaliperCut(CItem* item)
{
    if (!IsCaliper(item))
        return 0;
    CCalipersSelectionDialog dialog(DialogParent());
    if (dialog.DoModal() != IDOK)
        return -1;
    return dialog.m_Choice;
}

void CMervaneDoc::SetCurrentTool(WORD tool)
{
    m_CurrentTool = tool;
    if (tool != kVoltageCaliperTool)
        return;
    std::string channel;
    if (RunCaliperChannelDialog(channel))
        SetCaliperChannel(channel);
}

// The lead selection belongs to the window side; without a frame no lead is chosen.
BOOL CMervaneDoc::RunCaliperChannelDialog(std::string& channel)
{
    DocumentHost* host = GetHost();
    return host && host->ChooseCaliperLead(m_MonitoringProtocol.get(), channel) ? TRUE : FALSE;
}
