#pragma once
// CMervaneDoc: the study document, the program's one document, holding one exercise study in
// memory. The template creates it once at start-up (which opens the database) and every new or
// opened study reuses it.
//
// Threads: the document is created, reset and destroyed on the main thread. The sampler's
// worker thread reaches it through the sweep view (sweep-end bookkeeping, the per-frame hook)
// and the beat analyser's worker through GetSampler. The scan lock guards the acquisition
// clock and the scan counters; the marks lock the mark list; a third lock only hands the
// sampler pointer out. The scan lock and a view's sweep lock are never held together, and no
// lock of the document is held while it calls out.

#include "zave/signal/alert_threads.h"
#include "zave/document/capture.h"
#include "zave/document/document_analysis.h"
#include "zave/document/document_host.h"
#include "zave/document/global_protocol.h"
#include "zave/document/held_study.h"
#include "zave/document/held_study_texts.h"
#include "zave/document/rt_detectors.h"
#include "zave/document/scan_rules.h"
#include "zave/document/store_zone.h"
#include "zave/document/study_file.h"
#include "zave/document/study_records.h"
#include "zave/document/study_values_merge.h"

#include "zave/signal/beat_analysis_document.h"
#include "zave/database/schema_upgrade.h"
#include "zave/database/study_records.h"
#include "zave/database/study_findings_file.h"
#include "zave/database/working_copy_book.h"
#include "zave/database/zave_database.h"
#include "zave/analysis/ptv_recording.h"
#include "zave/signal/lead_protocol.h"
#include "zave/signal/signal_analizer.h"
#include "zave/com/com_ptr.h"
#include "zave/core/print_format.h"
#include "zave/core/settings.h"
#include "zave/docview/document.h"
#include "zave/exercise/document_device_control.h"
#include "zave/exercise/ergo_event_table.h"
#include "zave/exercise/ergo_protocol_rampa_tread.h"
#include "zave/exercise/protocol_host.h"
#include "zave/print/print_job.h"
#include "zave/print/print_study.h"
#include "zave/registry.h"
#include "zave/sampler.h"
#include "zave/widgets/small_dialogs.h"

#include <QDateTime>

#include <array>
#include <atomic>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CChannelDescriptor;
class CProgressDlg;
class DocumentPrintStudy;
class QDialog;
struct TPatientData;
struct TStudyData;

// The full-disclosure review: on or off, the lead its compressed print starts with (0 to 14),
// and the paper speed (mm/s) and gain (tenths of mm per mV) of that print.
struct TFullDisclosureState {
    BOOL mode = FALSE;
    int lead = 0;
    int speed = 10;
    int gain = 10;
};

// How the elapsed-time pane shows the review position of a study reviewed stage by stage.
struct TStageReviewScale {
    BOOL stageReview = FALSE;
    int printWindowMode = 0;
    std::vector<DWORD> stageSegmentEnds;  // ends of the printed stage segments, in ms
};

// What the New Study dialog hands the document.
struct TStudyActors {
    std::string attendantName;
    std::string patientName;
    int attendantId = 0;
    int patientId = 0;
    std::string operatorName;
    std::string referringPhysician;
    std::string medication;
    std::string additionalInfo;
    std::string height;
    std::string weight;
};

// One institution as the institutions table holds it.
// (Named apart from the institution dialogs' record, whose fields are the table's own.)
struct TInstitutionHeader {
    int id = 0;
    std::string name;
    std::string telephone;
    std::string fax;
    std::string email;
    std::string address;
};

// What became of a save of the study, for its caller to act on.
enum class SaveOutcome {
    Stored,      // the database keeps it
    Failed,      // the database or the disk did not keep it, or whether it did is not known yet
    NotStarted,  // the Save Format dialog's Cancel, or nothing a save would keep: nothing was asked
    Cancelled,   // Cancel to one of the save's questions: the study stays open as it is
    Declined,    // No to replacing another workstation's version: the study goes as it is stored
    LetGo,       // No to storing again a study deleted on purpose: it goes, and closes
};

class CMervaneDoc : public CDocument,
                    public HeldStudyTexts,
                    public BeatAnalysisDocument,
                    public zave::exercise::ErgoEventHost,
                    public zave::exercise::DeviceControlHost,
                    public zave::exercise::ProtocolHost {
public:
    static constexpr UINT kFullDisclosureExitText = 2620;   // "Se saldrá del Full Disclosure"
    static constexpr UINT kDatabaseMissingText = 2766;  // "The database file '%s' is missing. ..."
    static constexpr UINT kDatabaseOpenFailedText = 5410;     // "The database cannot be opened"
    static constexpr UINT kDatabaseUpgradeFailedText = 5411;  // "The database could not be updated"
    // The window shown while the database check at start changes the database.
    static constexpr UINT kUpgradeCaptionText = 3050;  // "Updating the database"
    static constexpr UINT kUpgradeMessageText = 3051;  // "The database is being updated ..."
    static constexpr UINT kSamplerMissingText = 5412;  // "... the scan commands stay disabled. (%s)"
    static constexpr int kDatabaseFailureExitCode = 3;
    // The exit code when the New Study dialog is left without OK.
    static constexpr int kNewStudyExitCode = 1;
    static constexpr UINT kOpenStudyCommand = 33908;
    static constexpr int kOpenStudyDelayMs = 1500;
    // The weight of a study whose typed weight is negative.
    static constexpr float kDefaultWeight = 70.0f;

    CMervaneDoc();
    ~CMervaneDoc() override;
    CMervaneDoc(const CMervaneDoc&) = delete;
    CMervaneDoc& operator=(const CMervaneDoc&) = delete;

    // ---- life cycle ----
    // Deletes the detectors and the beat analyser, saves the settings, empties the marks.
    void ReleaseDetectors();
    // The constructor's values once more, without the database.
    void ResetForNewStudy();
    // Opens HKEY_LOCAL_MACHINE "Software\Quenvar\ZAVE\General" with full access into key;
    // callers ignore a failure, so their reads leave their values unchanged.
    LONG OpenSettingsKey(CRegKey& key);
    void SetLanguageFromResourceLibrary();
    void LoadAlarmLimits();
    // The preference block and both print formats, from and to the settings.
    void LoadSettings() override;
    void SaveSettings();

    // ---- framework steps ----
    void SetPathName(const std::string& path, BOOL addToRecentFiles = TRUE) override;
    // Ends a running acquisition and releases the sampler.
    void DeleteContents() override;
    BOOL OnNewDocument() override;
    // At start-up: the first-run question and the New Study dialog before the main window is
    // built; OnNewDocument then takes their answers.
    BOOL PrepareNewDocument() override;
    BOOL OnSaveDocument(const char* pathName) override;
    // Opening empties the document, which releases the sampler: a new, empty one follows.
    BOOL OnOpenDocument(const char* pathName) override;
    // A study file that could not be opened or saved, told in the user's language.
    void ReportSaveLoadException(const std::string& pathName, const std::string& error, BOOL saving) override;
    void OnFileSave();
    // Closing is refused while acquisition runs.
    BOOL CanCloseFrame(CFrameWnd* frame) override;
    // Another study is to replace this one (File New, File Open, a dropped file, Open Study
    // with a study chosen): FALSE keeps it, so that the caller stops (LetStudyGo).
    BOOL SaveModified() override;
    virtual void SetCaliperChannel(const std::string& channel) { m_CaliperChannel = channel; }
    virtual std::string GetCaliperChannel() const { return m_CaliperChannel; }

    // ---- the study's parts ----
    CZaveDatabase& GetDatabase() { return m_Database; }
    // The sampler with a reference for the caller; empty when the study has none.
    zave::com::ComPtr<ISampler> GetSampler() override;
    BOOL HasSampler() const;
    static constexpr UINT kPatientInformationCommand = 33928;
    static constexpr UINT kAttendantInformationCommand = 33929;
    static constexpr UINT kStudyInformationCommand = 33930;
    static constexpr UINT kSuspendCommand = 32877;
    void OnPatientInformation();
    void OnAttendantInformation();
    void OnStudyInformation();
    // Takes the study-information texts (the referring physician, the weight read as atof reads
    // it, the height); a value other than the study's changes it, for its next save or the
    // question before it goes.
    void TakeStudyInformation(const std::string& height, const std::string& weight, const std::string& referring);
    // Scan Start, Pause and Stop: enabled only while the study has a sampler.
    static constexpr UINT kScanCommands[3] = {32771, 32772, 32830};
    void ShowMessage(const std::string& text) override;
    // The ST level of the followed lead goes to the plot bar's ST curve.
    void OnBeatMeasured(const quenvar::beatPoints::CBeatPoints& beat, int channel) override;
    CGlobalProtocol* GetMonitoringProtocol() const { return m_MonitoringProtocol.get(); }
    CGlobalProtocol* GetReviewProtocol() const { return m_ReviewProtocol.get(); }
    CRWave* GetRWave() const { return m_RWave.get(); }
    CPulseRate* GetPulseRate() const { return m_PulseRate.get(); }
    CSignalAnalizer* GetSignalAnalizer() const { return m_SignalAnalizer.get(); }
    quenvar::CPeltrixCaller& GetPeltrixCaller() { return m_PeltrixCaller; }
    zave::exercise::DocumentDeviceControl& GetDocumentDeviceControl() { return *m_DeviceControl; }
    // The window side: the main frame gives itself when it is made, and takes itself back when
    // it goes. Null while there is none (a document on its own).
    void SetHost(DocumentHost* host) { m_Host.store(host); }
    DocumentHost* GetHost() const { return m_Host.load(); }
    const EcgConfig& GetEcgConfig() const { return m_EcgConfig; }
    const std::array<BYTE, 32>& GetChannelMap() const { return m_ChannelMap; }
    const std::array<std::string, 16>& GetChannelInputNames() const { return m_ChannelInputNames; }
    // The live sweep view's lock, handed to the monitoring protocol.
    void SetSweepLock(std::mutex* lock);

    // ---- lead protocols ----
    void LoadChannelProtocols();
    // False when the file could not be written (the user has been told).
    BOOL SaveChannelProtocols();
    int GetChannelProtocolCount() const { return int(m_LeadProtocols.size()); }
    std::string GetChannelProtocolName(int index) const;
    int FindChannelProtocolIndex(const std::string& name) const;
    CProtocol* FindChannelProtocol(const std::string& name) const;
    void AddChannelProtocol(std::shared_ptr<CProtocol> protocol);
    void DeleteChannelProtocol(const std::string& name);
    // The protocol at the index of the list (protocols may share a name); none outside it.
    void DeleteChannelProtocolAt(int index);
    void SelectChannelProtocol(const std::string& name);
    void ApplyChannelProtocol(int index);
    void ApplyReviewChannelProtocol(int index);
    void ApplyFirstProtocolWithId();
    // The channel a 12-lead page prints in place n: the monitoring screen's, or, while the screens
    // show the lead protocol START PTV switched them to, the one they showed before it. Null past
    // the channels.
    const CChannelDescriptor* GetPrintedChannel(int n) const;
    LeadProtocolArray& GetLeadProtocols() { return m_LeadProtocols; }
    // The lead protocols file named by ProtocolsFileName, on this machine.
    std::filesystem::path GetProtocolsFileName();
    // The channel map of the monitoring protocol (for lead protocol `index`), and the inputs.
    void UpdateChannelMap(int index);
    void CopyChannelInputNames();
    // Every active monitoring channel gets the gain.
    void SetAllGains(float gain);

    // ---- acquisition clock (the scan commands keep it) ----
    DWORD GetCurrentTime() override;
    // Sweep end: the frames of one sweep join the acquisition clock.
    void OnSweepEnd(DWORD frames);
    int GetDisplayedSamples() override;
    BOOL IsScanning() const { return m_Scanning.load(); }
    BOOL IsPaused() const { return m_Paused; }
    BOOL IsTriggerMode() const { return m_TriggerMode; }
    // The monitoring channel the live view's trigger mode watches; null when none is chosen.
    // The document keeps the channel's place, not the descriptor itself, so a lead-list switch
    // (which replaces every descriptor) leaves the trigger on the same channel of the new list.
    CChannelDescriptor* GetTriggerDescriptor() const;
    // Makes the monitoring channel of that descriptor the trigger source, under the live view's
    // sweep lock, then shows the mode and the channel's input in the frame's trigger field. A
    // descriptor that is not one of the monitoring protocol's clears the trigger.
    void SetTriggerDescriptor(CChannelDescriptor* descriptor);
    SHORT GetMonitoringSpeed() const { return m_MonitoringSpeed; }
    void OnGainUp();
    void OnGainDown();
    void OnSpeedUp();
    void OnSpeedDown();
    void OnCapture();
    int GetHeartRate() override { return m_HeartRate; }

    // ---- scan commands (start, pause, stop, the end of a scan) ----
    void OnScanStart();
    void OnScanPause();
    // Command 33934 and the end of every scan that stops cleanly.
    void OnScanStop();
    // Ends the sampling run: the sampler stops, the sweep view's sink is disconnected and the
    // alarm ends. Also called by the sink when the sampler ends its session.
    void EndScan();
    // Starts the sampler again after a lost device, on the same recording and with the filters
    // the filter bar shows; TRUE when it answered S_OK.
    BOOL RestartScan();
    static constexpr UINT kScanStartCommand = 32771;
    static constexpr UINT kScanPauseCommand = 32772;
    static constexpr UINT kScanStopCommand = 32830;
    static constexpr UINT kScanEndCommand = 33934;
    static constexpr UINT kReviewBeginCommand = 32789;
    static constexpr UINT kReviewBackCommand = 32790;
    static constexpr UINT kReviewForwardCommand = 32791;
    static constexpr UINT kReviewEndCommand = 32792;
    static constexpr UINT kReviewPositionCommand = 32793;
    static constexpr UINT kCaptureCommand = 32799;
    static constexpr UINT kFirstSpeedCommand = 32773;   // to 32779
    static constexpr UINT kFirstGainCommand = 32832;    // to 32837
    static constexpr UINT kGain150Command = 1212;
    static constexpr UINT kGain050Command = 1281;
    static constexpr UINT kGain025Command = 1282;
    static constexpr UINT kGainUpCommand = 1283;
    static constexpr UINT kReviewGain150Command = 33922;
    static constexpr UINT kReviewGain050Command = 33912;  // then 33913 to 33917 for gains 1 to 5
    static constexpr UINT kFirstLeadListCommand = 42781;        // to 42806
    static constexpr UINT kFirstReviewLeadListCommand = 33946;  // to 33971
    static constexpr UINT kAutoSaveCommand = 32838;
    static constexpr UINT kTriggerModeCommand = 32840;
    static constexpr UINT kQrsBeepCommand = 32841;
    static constexpr UINT kAlarmSoundCommand = 33941;
    static constexpr UINT kPcSpeakerCommand = 33932;
    static constexpr UINT kLineFilterCommand = 32884;
    static constexpr UINT kMuscleFilterCommand = 32885;
    static constexpr UINT kBaselineFilter005Command = 32888;
    static constexpr UINT kBaselineFilter015Command = 32889;
    static constexpr UINT kBaselineFilter030Command = 32890;
    static constexpr UINT kStimulationCommand = 1038;
    static constexpr UINT kStopQuestionText = 2152;  // "Are you sure you want\nto stop the scanning process?"
    // The last R wave must lie beyond the first minute for Stop and Save to keep the study.
    static constexpr DWORD kLeastSavedQrsFrame = 60000;
    // The beat the measurement bridge closes with at Stop.
    static constexpr LONG kClosingBeatFrame = 8000;
    static constexpr WORD kVoltageCaliperTool = 7;

    void OnSpeedCommand(UINT id);
    void SetMonitoringSpeedIndex(int index);
    // The speed of the table entry equal to `speed` (mm/s); FALSE when the table has none.
    BOOL SetMonitoringSpeed(SHORT speed);
    void OnGainCommand(UINT id);
    void SetReviewGains(float gain);
    void OnLineFilter();
    void OnMuscleFilter();
    void OnBaselineFilter005();
    void OnBaselineFilter015();
    void OnBaselineFilter030();
    void OnReviewBegin();
    void OnReviewBack();
    void OnReviewForward();
    void OnReviewEnd();
    void OnReviewPosition();
    void OnAutoSave();
    BOOL IsZoneRecording() const { return m_ZoneRecording; }
    int GetRecordingZone() const { return m_RecordingZone; }
    void OnTriggerMode();
    void OnQrsBeep();
    void OnAlarmSound();
    void OnPcSpeaker();
    BOOL IsQrsBeepOn() const { return m_Preferences.beepOn; }
    BOOL IsAlarmSoundOn() const { return m_Preferences.alarmBeep; }
    BOOL IsPcSpeakerOn() const { return !m_Preferences.systemBeep; }
    // Command 1038: the stimulation dialog, then ApplyStimulation on OK.
    void OnStimulation();
    // Keeps the stimulation settings and puts the channel (or 16 for none) into byte 30 of a
    // channel map built afresh from the monitoring protocol.
    void ApplyStimulation(int enabled, int channel);
    int GetStimulationOn() const { return m_StimulationOn; }
    int GetStimulationValue() const { return m_StimulationValue; }
    void ApplyChannelMap(const BYTE* /*map*/) {}
    // The Stop command (32830): asks first; No leaves the scan running.
    void OnScanStopCommand();
    // File Save's save: a study deleted on purpose is asked about first, then the Save Format
    // dialog, then the save (SaveStudyOnStop).
    SaveOutcome SaveStudy();
    // Closing the program: a modified study is saved (the save format is asked), no question.
    BOOL SaveIfModified();
    BOOL DropUnsavableRecording();
    // No save keeps the study's recording: one made here and never stored without an R wave
    // after its first minute, or none, or a stored study opened without its signal.
    bool IsUnsavableRecording();
    // The text that tells why the recording cannot be saved: Save's notice, or the question
    // asked before it is dropped.
    UINT UnsavableRecordingText(bool dropping);
    // The whole of that text; for a study opened without its signal, why it has none.
    std::string UnsavableRecordingMessage(bool dropping);
    BOOL IsPauseRequested();
    BOOL IsScanStarted() const { return m_ScanStarted; }
    BOOL IsStudyStopped() const { return m_StudyStopped; }
    BOOL IsRecordingFinished() const { return m_RecordingFinished; }
    // The rules' view of the document for the enabling of its commands.
    zave::scan::ScanCommandState GetScanCommandState();
    UINT GetRecordedFrames();
    // The two signal panes, through the host; null without one.
    LiveSweepView* GetLiveSweepView() const;
    CView* GetReviewPane() const;
    DWORD GetPrintStartSample() const { return m_CurrentPosition; }
    // The largest METs of the test's events.
    void ComputeMaxMets();
    float GetMaxMets() const { return m_MaxMets; }
    // Annotation items of the monitoring protocol.
    void AddItem(std::shared_ptr<CItem> item);
    void RemoveItem(CItem* item);
    WORD GetCurrentTool() const { return m_CurrentTool; }
    void SetCurrentTool(WORD tool);
    // Services of the study's save, trends and printing that Stop and Save call.
    // `storeDeletedAgain`: the user agreed to store again a study deleted on purpose.
    virtual SaveOutcome SaveStudyOnStop(bool storeDeletedAgain);
    void BuildStagePrintPages();

    // ---- the measurement dialog and the trends (mervane_doc_analysis.cpp) ----
    // Positions are frames of the recording as the views show them; in a stored study kept as
    // stage segments they are mapped to the beat list through the stage files. Main thread.
    // Opens the measurement dialog on the beat at the position; the points the user moves go
    // back into the beat. TRUE when a beat was there.
    BOOL ShowBeatMeasurements(LONG position, LONG printAllowed);
    // The measurement tool's click: the dialog on the beat there, or, while the scan runs or
    // with no measured beat there, a message that says why not. TRUE when the dialog opened.
    BOOL OpenBeatMeasurementsAt(LONG position);
    static constexpr UINT kMeasureWhileScanningText = 6255;  // "Stop the scan before measuring a beat. ..."
    // Measures the beat at a beat-list position without showing the dialog; FALSE when there
    // is no beat.
    BOOL ShowBeatMeasurementsClose(LONG position);
    // The dialog renders a screen of the beat at the position into the measurement picture;
    // TRUE when a picture was made.
    BOOL PrintBeatMeasurements(LONG position, int screen, int lead);
    // The beat at the position becomes the basal beat the dialog compares with.
    BOOL SetBasalBeat(LONG position);
    // The measured beat at the position, or null; it stays the beat analyser's.
    quenvar::beatPoints::CBeatPoints* GetBeatAt(DWORD position);
    // 1 once the measurement dialog has been opened, 2 before.
    int GetMeasurementDialogState() const { return m_PeltrixCaller.GetState(); }
    void SetMeasurementPicture(const DMPrintInfo& picture) { m_MeasurementPicture = picture; }
    // The per-second trends of the measured beats, shown in the tendencies bar. On the main
    // thread, or on the sampler's worker when the recording reaches its maximum length: the
    // bars then get the trends on the main thread.
    void ComputeTendencies();
    // The parameter of the tendencies bar's lead charts, which the printed trend pages print;
    // -1 for none.
    int GetSelectedTrendParameter() const { return m_SelectedTrendParameter.load(); }
    void SetSelectedTrendParameter(int index) { m_SelectedTrendParameter.store(index); }
    // A study opened from the database, and one whose stages were saved as segments (its
    // recording is the join of one file per exercise-event row).
    BOOL IsOpenedStudy() const { return m_StoredSignal; }
    BOOL IsSegmentedStudy() const { return m_StoredSignal && m_SaveFormat != 0; }
    // The patient's birth date from the database; nothing when the patient has none.
    std::optional<QDate> GetPatientBirthDate();

protected:
    // The windows the scan commands open; tests replace them.
    // The save-preference dialog on the save format it offers and chooses: IDOK (1) or anything
    // else for Cancel.
    virtual int RunSavePreferenceDialog(CSavePreference_Dlg& format);
    // The position dialog; TRUE with the new position after OK.
    virtual BOOL RunPositionDialog(DWORD& position);
    // The stimulation dialog on the two values; TRUE after OK.
    virtual BOOL RunStimulationDialog(int& enabled, int& channel);
    // The channel of the voltage caliper; TRUE with its name after OK.
    virtual BOOL RunCaliperChannelDialog(std::string& channel);
    // 0 removes the item, 1 every annotation item, -1 nothing.
    virtual int ChooseCaliperCut(CItem* item);
    // The frame of the last R wave, under the scan lock.
    void SetLastQrsFrame(DWORD frame);

private:
    void RegisterScanCommands();
    void FilterChanged(LONG kind, LONG value, zave::frame::BarField field);
    // The filters of the filter bar, as the sampler gets them.
    FilterState ShownFilters() const;
    void RefillSweepUnlessTriggered();
    void WriteScanCloseOK(DWORD value);
    float m_MaxMets = 0.0f;

public:

    // ---- real-time detection (runs on the sampler's worker thread) ----
    // The per-frame hook: the R-wave detector and the test-control bar's tick.
    void OnSamplePending(UINT frame);
    void OnQrsDetected(DWORD frame);
    void SignalQrs();
    // The sweep view's beep for two triggers far enough apart.
    void TriggerBeep();
    // The averaged R-R interval in ms becomes the heart rate.
    void OnHeartRate(int rr);
    // Beats have stopped: the rate falls as the time since the last R wave implies, with the
    // bradycardia alarm, and shows no number once no beat has come for 10 s.
    void OnBeatsStopped(const zave::detect::ShownRate& shown);
    // The scan has ended: no rate is measured, and the rate panel shows no number.
    void ClearShownRate();
    // The frames at which the maximum scan time stops a scan (59.5 minutes).
    static constexpr UINT kMaxScanFrames = 3570001;
    static constexpr UINT kMaxScanTimeText = 2156;  // "The study has reached the maximum scan time"
    // Written by the R-wave detector for every frame, under the scan lock.
    void SetLastAnalysedFrame(DWORD frame);
    DWORD GetLastAnalysedFrame();
    DWORD GetLastQrsFrame();
    DWORD GetPtvBeatCount();
    // The heart-rate alarm: active while the rate lies outside the limits; EndScan ends it.
    BOOL IsAlarmActive() const { return m_HeartRateAlarm.IsActive(); }
    void EndAlarm() { m_HeartRateAlarm.End(); }
    // Main thread, at Scan Start: the patient's age for the percentage of the age-predicted
    // maximal rate (read from the study's patient record once), the beep and alarm-sound
    // preferences, and the maximum-scan-time stop made ready for this scan.
    void PrepareDetectionForScan();
    // The patient's age in years from the database (0 when unknown), or set directly.
    void LoadPatientAge();
    void SetPatientAge(int years) { m_PatientAge.store(years); }
    int GetPatientAge() const { return m_PatientAge.load(); }
    // Main thread, after the preferences changed (settings loaded, QRS beep, alarm sound or PC
    // speaker toggled): the worker and the alarm thread read copies of the three flags.
    void ApplySoundPreferences();

private:
    // The alarm's blinking and sound, shown on this study's window.
    void StartRateAlarm();
    // The rate as a percentage of the patient's age-predicted maximum (220 - age).
    int PercentOfMaximumRate(int rate) const;
    zave::detect::HeartRateAlarm m_HeartRateAlarm;
    zave::detect::QrsBeeper m_QrsBeeper;
    std::atomic<int> m_PatientAge{0};
    std::atomic<bool> m_QrsBeepOn{true};
    std::atomic<bool> m_PcSpeaker{false};
    std::atomic<bool> m_ScanTimeLimitHit{false};
    DWORD m_LastAnalysedFrame = 0;  // guarded by the scan lock
    DWORD m_PtvBeatCount = 0;       // guarded by the scan lock

public:

    // ---- annotation items ----
    // The first item of the monitoring protocol whose normalised bounds hold the point, or
    // that is a horizontal line through the point's height spanning its x; null for none.
    CItem* HitTestItem(POINT logical);

    // ---- study file, store zones, tags and bookmarks ----
    // The frames of [first, first + count) from the sampler, 16 words each, for the study file
    // and the analysis; FALSE when they are not all recorded.
    BOOL CopyRecordedFrames(DWORD first, DWORD count, SHORT* words);
    // The study file's archive: storing writes the study with an embedded-item count of 0;
    // loading reads and checks the whole archive, then takes the study over.
    void Serialize(zave::CArchive& ar);
    // Storing writes magic, version and body; loading reads the body (after the caller read
    // magic and version) into the document. Always 1.
    int SerializeStudyBody(zave::CArchive& ar, CProgressDlg* progress);
    // TRUE when a store zone holds the position (both ends count).
    BOOL IsCaptureInStoreZone(DWORD position) const;
    // Store zones stay disjoint: adding merges what it touches, removing trims, splits or
    // drops; both keep the stored-sample total and report it (WM_STORED_TIME).
    void AddStoreZone(DWORD a, DWORD b);
    void RemoveStoreZone(DWORD a, DWORD b);
    // Tags, in the order of the tag list's rows.
    const std::vector<std::shared_ptr<CCapture>>& GetCaptures() const { return m_Captures; }
    void DeleteCapture(int index);
    // The description the user typed over a tag's in the tag list; the study is changed.
    void SetCaptureDescription(int index, const std::string& description);
    void GoToCapture(int index);
    // Bookmarks are appended on the sampler's worker thread: readers get a copy.
    void AddBookMark(std::shared_ptr<CBookMark> bookmark);
    std::vector<std::shared_ptr<CBookMark>> GetBookMarks() const;

protected:
    // The study file on disk; a failure throws with its reason and leaves the old file.
    void WriteDocumentFile(const std::string& pathName) override;
    // Reads and checks the whole file before the document changes; FALSE (reported) when it
    // cannot be used.
    BOOL OpenStudyFile(const std::string& pathName);

private:
    zave::study_file::StudyWriteSource BuildStudyWriteSource();
    void TakeStudyContents(zave::study_file::StudyContents& contents);
    void RefillCaptureList();
    void DropStoreZone(std::size_t index);

    std::vector<std::shared_ptr<CCapture>> m_Captures;
    mutable std::mutex m_BookMarksLock;  // held only while the array is copied or appended to
    std::vector<std::shared_ptr<CBookMark>> m_BookMarks;

public:
    // ---- saving the study and its marks ----
    // The study, its stage rows and signal files into the database, then its beat measurements
    // and marks; says "Data saved correctly" and clears the changed flag. Where it was not kept,
    // a message says why: the study stays in memory and what was stored before is unchanged.
    SaveOutcome SaveStudyToDatabase(bool storeDeletedAgain);
    // Asks whether to close the study; on Yes lets it go (LetStudyGo) and empties the document.
    // FALSE on No, and whenever the study is kept.
    BOOL AskCloseStudy();
    enum class StudyLeaving { ClosingProgram, Replacing };
    // May the study shown go? TRUE when nothing of it would be lost: it is not modified (nor a
    // recording no save keeps), it was saved now, or the user let it go on purpose. A recording
    // that cannot be saved, or one without a test, goes on one question, whose No (the default)
    // keeps it, whether another study replaces it or the program closes. A stored study about to
    // be replaced asks whether it is saved first (No keeps it as it was last saved). A study never
    // stored goes only after two confirmations: a save that failed, or the user's No to the save,
    // and the last warning that the recording is lost for good. A save the user cancelled keeps
    // the study without a word. A study deleted on purpose goes through its save's question.
    BOOL LetStudyGo(StudyLeaving leaving);
    // Whether the sampler holds a recording of this study that no save keeps: made here, never
    // stored, and not opened from the database.
    bool HoldsUnsavedRecording();
    static constexpr UINT kCloseStudyQuestionText = 464;  // "Do you want to close the current study?"
    static constexpr UINT kCloseWithoutStudyText = 6050;  // "The study is not stored ... close ...?"
    static constexpr UINT kLoseRecordingText = 6051;      // "Closing now loses this study's recording ..."
    static constexpr UINT kSaveBeforeReplacingText = 5803;  // "Save the current study before ...?"
    // The same for a study that another one replaces before it was ever stored.
    static constexpr UINT kSaveUnstoredBeforeReplacingText = 6430;
    static constexpr UINT kReplaceWithoutStudyText = 6431;
    static constexpr UINT kReplaceLosesRecordingText = 6432;
    static constexpr UINT kNoMeasuredBeatText = 5804;       // "There is no measured beat at %s ..."
    static constexpr UINT kDataSavedText = 2164;          // "Data saved correctly"
    // A recording without an R wave after its first minute: Save says nothing was saved;
    // closing asks before the recording is dropped. A recording no longer than a minute is
    // told so, as it cannot have such a wave.
    static constexpr UINT kNothingToSaveText = 5102;
    static constexpr UINT kDropUnsavableText = 5103;
    static constexpr UINT kShortRecordingNothingSavedText = 6470;
    static constexpr UINT kDropShortRecordingText = 6471;
    // A recording in which no test was started is not saved as a study: another study replaces
    // it, or the program closes, only once the user says so.
    static constexpr UINT kDropUntestedRecordingText = 6563;
    static constexpr UINT kCloseUntestedRecordingText = 6575;  // "... Close the program and lose ...?"
    // The same for a study without any recording.
    static constexpr UINT kNoRecordingNothingSavedText = 6485;
    static constexpr UINT kDropWithoutRecordingText = 6486;
    // A study whose last save may or may not be stored (the server's answer was lost): what
    // closing or replacing it keeps, in the place of 6050/6051, 6430, 6431/6432.
    static constexpr UINT kCloseNotKnownText = 6474;
    static constexpr UINT kReplaceNotKnownText = 6466;  // begins as kCloseNotKnownText; this string is its own part
    static constexpr UINT kCloseMayLoseText = 6476;
    static constexpr UINT kReplaceMayLoseText = 6477;
    static constexpr UINT kSaveNotKnownBeforeReplacingText = 6460;
    // A stored study whose save failed as the program closes: only its changes are lost.
    static constexpr UINT kCloseStoredUnsavedText = 6478;
    // The same when the user did not save the changes (Cancel).
    static constexpr UINT kCloseStoredNotSavedText = 6713;
    // Either, where the database lacks this workstation's version of the values (CheckHeldStudy).
    static constexpr UINT kCloseHeldNotSavedText = 6936;
    static constexpr UINT kCloseStoredNotKnownText = 6479;
    // "The study's row number %d ... no longer holds this study ... stored as a new study, number %d ..."
    static constexpr UINT kStoredAsNewStudyText = 6459;
    static constexpr UINT kStoredAsNewStudyNumberText = 6461;
    // "The study's row number %d was no longer in the database ... stored again, as number %d."
    static constexpr UINT kStoredAgainText = 6484;
    // The same where the study was stored again under its number: "... %d ... stored again."
    static constexpr UINT kStoredAgainSameNumberText = 6961;
    // The whole text of one of the messages above: a template of the string table keeps 199
    // characters, so the longer ones are made of several strings.
    static std::string MessageText(UINT id);
    // Open Study read the study's rows but not its signal: "... %s ..." with the reasons.
    static constexpr UINT kStudySignalUnreadText = 5104;
    // Not one of its signal files is in this workstation's data folder: "... folder\n%s". Open
    // Study adds how studies of other workstations open with their signal and what was read;
    // Save, and closing the study, say that such a study is not saved.
    static constexpr UINT kStudySignalNotInFolderText = 6520;
    static constexpr UINT kStudySignalUnreadableText = 6521;  // its files are there but unreadable
    static constexpr UINT kSharedDataFolderText = 6522;
    static constexpr UINT kOpenedWithoutSignalText = 6523;
    static constexpr UINT kNotSavedWithoutSignalText = 6524;
    static constexpr UINT kDropWithoutSignalText = 6525;
    // Open Study found signal files the study's rows name missing from the data folder (a
    // database put back from an earlier copy) and copied them back from where they were kept:
    // "... :\n%s", one line a file "%s, from %s".
    static constexpr UINT kSignalBroughtBackText = 6850;
    static constexpr UINT kSignalBroughtBackFileText = 6851;
    bool IsOpenedWithoutSignal() const { return m_OpenedWithoutSignal.has_value(); }
    // A study opened with its signal whose measured beats were not read (the database keeps
    // none for it, or they cannot be read) shows no trends: Open Study tells it once, with what
    // was read. `why`: empty when there are none, else why they could not be read.
    void TellOpenedWithoutMeasurements(const std::string& why);
    static constexpr UINT kMeasurementsNotStoredText = 6710;    // "... the database keeps none for it."
    static constexpr UINT kMeasurementsUnreadText = 6711;       // "... could not be read (%s)."
    static constexpr UINT kOpenedWithoutMeasurementsText = 6579;
    static constexpr UINT kStudyNotSavedText = 5413;  // "The study could not be saved: %s ..."
    static constexpr UINT kStoredSignalUnreadText = 7014;  // "another workstation stored the study in another Save Format, ...:\n%s"
    static constexpr UINT kFormatTakenText = 7015;         // "The study is stored in %s, the Save Format another ..."
    static constexpr UINT kBeatNotKeptText = 7016;         // "%s: the beat chosen at %s is not in what %s keeps ..."
    static constexpr UINT kEarlierSaveStoredText = 6453;  // "The study's previous save ... is stored."
    // What meets the database with the study this workstation holds: a print or preview, or the
    // study going (LetStudyGo: Open Study of that study or another, File > New, closing the
    // program). A save meets it on its own (SaveStudyToDatabase).
    enum class StudyMeeting { Print, Going };
    // Reads how the database stands to the study held here and tells what is new of it once, with
    // the findings a print reads (RefreshWorkingCopy without storing), in one message (held_study.h).
    // It writes nothing and changes nothing held here: a study whose values the database lacks only
    // counts as changed, so that its going asks before they are lost.
    void CheckHeldStudy(StudyMeeting meeting);
    const HeldStudy& GetHeldStudy() const { return m_Held; }
    // The open study's patient and date, as this workstation holds them ("-" for neither).
    std::string HeldStudyNamed() const;
    // The patient's name as this workstation holds it, for a sentence: "family, first", or the one
    // of them there is; empty for neither.
    std::string HeldPatientNamed() const;
    // The study's patient as the database keeps them now: the one read of the person every road
    // that shows or edits the patient goes through. The person is found by their mark (by
    // m_PatientId only while this workstation read no row of theirs with a mark). It changes
    // nothing here: FollowStudyPatient does, for the roads that need it.
    struct StudyPatient {
        // Found: a row holds the person. Lost: the database answered and holds no row of them.
        // Unread: the database could not be read now.
        enum class Standing { Found, Lost, Unread };
        Standing standing = Standing::Lost;
        int id = 0;        // Found: the number the database keeps them under now
        QVariantList row;  // Found: their row, as ReadPatientRow gives it
        QString words;     // Unread: what the database said
    };
    StudyPatient ReadStudyPatient();
    // This workstation's copy of the patient (m_PatientId, the row and the name) follows what a
    // read found: the save files the study under it, Patient Information shows an edit. A patient
    // lost or unread leaves it as it is.
    void FollowStudyPatient(const StudyPatient& patient);
    std::string StoredElsewhereText(int storedAs) const;
    std::string DeletedStudyText(const TStudyDeletion& deletion, bool question) const;
    // The save's values of a new study: nothing saved yet.
    void ResetStudySave();
    int GetSaveCounter() const { return m_SaveCounter; }
    int GetFirstSaveId() const { return m_FirstSaveId; }

    // Marks: the marks file of a study id, in the folder of the setting `Marcas`.
    std::filesystem::path GetMarksFilePath(int studyId);
    // Writes the marks' working copy; one that cannot be written is told with the save's
    // message (TellNotWritten).
    void SaveMarks(int studyId);
    // Reads the marks; a missing or damaged file leaves the marks as they are.
    void LoadMarks(int studyId);
    // The marks, oldest first.
    std::vector<UINT> GetMarks();

    // ---- what the study keeps beside its rows (mervane_doc_side_data.cpp) ----
    // The database keeps a study's findings, marks, measured beats and late-potential folder with
    // its rows, each kind versioned on its own; the report editor, printing and the late-potential
    // analysis read this workstation's working copies, which CWorkingCopyBook knows. Open Study and
    // each reader (RefreshWorkingCopy) bring a copy in step with the database; what the editor or
    // the analysis writes is stored when it ends, and a save stores what changed here since. A copy
    // holding what the database does not keep is never removed: stored when it is the study's own
    // copy, else kept aside and told.
    // What the study keeps now into a save's record, with the kinds changed here since they were
    // read or last stored and what is known of each kind's versions. A copy not in step with the
    // database (left until the folders are taken in), and the measured beats of a stored study
    // opened without them, are left out: the save leaves what is stored of them.
    void CollectSideData(TStudyData& study);
    // Where the working copy of a kind lies for a study: its file, or its late-potential folder.
    std::filesystem::path WorkingCopyOf(StudySideKind kind, int studyId);
    // Before a reader (the report editor, a print, the late-potential analysis) reads the study's
    // working copy of a kind: a copy unchanged here takes the database's later version; one
    // changed here is left for its own store. The version the database keeps, where it could be
    // asked. Without `mayStore` (a print) nothing is written: a copy holding what the database
    // does not keep waits for the save, told once. What is told goes into `toldInto` when given.
    std::optional<QString> RefreshWorkingCopy(StudySideKind kind, bool mayStore = true,
                                              std::vector<std::string>* toldInto = nullptr);
    // The report editor has closed: the findings it wrote are stored when they changed since the
    // working copy was made (StoreSideKindNow). A new study's go with its first save.
    void StoreEditedFindings();
    // The late-potential analysis started for the study of that id has ended, or STOP PTV wrote
    // its recording into the study's folder: what is there is stored the same way; for a study
    // that gave way to another meanwhile, under that study's own key and mark.
    void LatePotentialsAnalysed(int studyId);
    const std::string& GetStudyMark() const { return m_StudyMark; }
    // The question before a save replaces what another workstation changed: the parts it names.
    // `rowsLostOf`: the study whose values saved here were lost to a put-back (said first), or 0;
    // `lines`: what else it names (the Save Format, with what each answer keeps of the recording).
    // One "The database was brought back ..." text for each part a save wrote over an older
    // version of this workstation's own; `rowsWrittenHere`: the version of the values it stored
    // again was saved here (else only read here).
    std::vector<std::string> RestoredPartsText(const CEstudios& writer, bool rowsWrittenHere) const;
    static std::string ReplaceQuestion(const CStudySaveConflict& conflict, int rowsLostOf = 0,
                                       const std::vector<std::string>& lines = {});
    // The question before a save replaces values another workstation stored that were changed here
    // too (`values`, a line each), and parts of what the study keeps beside its rows both changed.
    static std::string BothChangedQuestion(const std::vector<std::string>& values,
                                           const std::map<StudySideKind, QString>& kinds);
    // One of the messages of HeldStudyTexts that names a study, with where a copy was kept.
    std::string KeptAsideText(UINT text, StudySideKind kind, int studyId, const std::filesystem::path& where);

protected:
    // The confirmation of a mark, shown on the main thread: IDOK for "Si".
    virtual int RunMarkConfirmDialog();

private:
    // The recording's length at the moment of the press.
    DWORD CaptureMarkPosition();
    // The type of the exercise protocol of the test, empty when none was chosen.
    std::string GetAttachedProtocolType() const;
    // A study never stored goes only on purpose: after a save that failed, a first question
    // says it is not stored; the last warning says its recording is lost for good.
    bool ConfirmLosingStudy(StudyLeaving leaving, bool saveFailed);
    // The study goes unsaved on the user's answer: the log names it. One the database no longer
    // holds leaves its working copies aside (named in the log), as its number is given again.
    void StudyLetGo();
    int m_SaveCounter = 0;          // saves since the study was created or opened
    int m_FirstSaveId = -1;         // the study id the first save got
    // The study's own mark in its row (empty for a study never stored): a save writes over
    // the row only while the row still holds it.
    std::string m_StudyMark;
    WORD m_LastSavedFileNumber = 0;
    // A stored signal held here: the rows it was laid out by, and where each row's file begins in it.
    std::vector<TErgoEvent> m_HeldRows;
    std::vector<int> m_FirstFrames;
    BYTE m_MeasurementsLoaded = FALSE;
    std::atomic<bool> m_MarkTaking{false};
    // What a stored save changes here: the study's id, file numbers and record (m_Held), the save
    // counter, its patient, and the working copies of what it keeps beside its rows (`sideKept`:
    // the kinds the database keeps as the record has them), written under its new number where it
    // was stored anew (`renumberedFrom`: the number it had).
    void StudyStored(const TStudyData& s, const std::vector<TErgoEvent>& events, bool rowsWritten,
                     int renumberedFrom, const std::map<StudySideKind, TSideStored>& sideKept);
    // The record a save of the study writes, from the document as it stands (not what it keeps
    // beside its rows).
    TStudyData StudyRecord();
    // That record with what this study knows of its row (its id, mark and versions), for
    // `writer`'s save: a study never saved here since it was made or opened is new to it. Building
    // it changes nothing here.
    TStudyData SaveRecord(CEstudios& writer);
    // The words added to a save's message when it stored the study anew: why (its row had gone
    // or held another study) and its new number. Empty when the study kept its number.
    static std::string StoredAnewText(int oldId, bool otherStudyInRow, int newId);
    // What a save stored again besides the values: the study anew (StoredAnewText), and its patient
    // ("Its patient, %s, ... stored again ..."), where the save inserted the patient's row again in
    // the place of `oldPatientId`; empty for neither.
    std::string SavedAgainText(int oldId, bool otherStudyInRow, int oldPatientId) const;
    // The words of a save that wrote nothing, where another workstation stored other values; empty
    // where there is nothing to tell but that the data is saved.
    std::string NothingSavedText();

    // Stores what the study keeps of one kind outside a save, from its working copy, over a
    // version of the kind the working copy knew or one the database went back to: where it keeps
    // another workstation's files that came since the working copy was made, or a version it
    // cannot place, ours are kept beside them and the user is told; one that cannot be stored now
    // is left for the next save, and the user is told.
    void StoreSideKindNow(StudySideKind kind, const SideFiles& ours, const std::filesystem::path& workingCopy);
    // Brings the open study's working copy of one kind in step with `stored`, the version the
    // database keeps of it (DecideWorkingCopy): placed, replaced, stored as the study's, kept
    // aside or left. What the user must hear is added to `told`. `keptNow`, when given, takes
    // what the study keeps of the kind once in step, when that is known without another read.
    // Without `mayStore` (a print) nothing is written to the database: a copy that holds what the
    // database does not keep waits for the study's save, which it counts as changed, told once.
    void BringCopyInStep(StudySideKind kind, const TSideStored& stored, bool beforeReading, bool mayStore,
                         std::vector<std::string>& told, std::optional<SideFiles>* keptNow = nullptr);
    // Writes the working copy of one kind at `place`: its one file, or (the late potentials) a
    // folder of its files; a kind the database keeps nothing of has none. Only ever called where
    // the copy there holds nothing the database does not keep. A write that fails throws.
    static void PlaceCopy(StudySideKind kind, const std::filesystem::path& place, const SideFiles& files);
    // Moves what lies at a kind's place aside, beside it under a name of its own; where it went,
    // or nothing (the reason in `why`).
    std::optional<std::filesystem::path> SetCopyAside(const std::filesystem::path& place, std::string* why);
    // Moves `from` beside `place` under an aside name of `place` that nothing has yet.
    std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& from, const std::filesystem::path& place,
                                                   std::string* why);
    // Writes `files` beside `place` under an aside name that nothing has yet; where they went.
    // Throws when they cannot be written.
    std::filesystem::path PlaceCopyAside(StudySideKind kind, const std::filesystem::path& place, const SideFiles& files);
    // Whether findings are the report editor's form with no finding written in it: for a study
    // for which the program typed `medication` and `additional`, or for this study.
    static bool IsBlankForm(const QByteArray& bytes, const QString& medication, const QString& additional);
    bool IsBlankFindings(const SideFiles& files) const;
    // Keeps what lies at a study's place of a kind aside (SetCopyAside); what the user must hear,
    // the message `text` with where it went or why it could not go, is added to `told`. True when
    // it went.
    bool KeepCopyAside(StudySideKind kind, int studyId, const std::filesystem::path& place, UINT text,
                       std::vector<std::string>& told);
    // What the user is shown of a study: its number with its patient and date, as far as they can
    // be read.
    std::string StudyNamed(int studyId);
    // The name of a kind in the user's language ("the findings").
    static std::string PartName(StudySideKind kind);
    // Records the open study's working copy of a kind in the book, as m_SideVersions knows it;
    // `asMade`: the copy holds what it was made with now, and the book keeps how it looks;
    // otherwise the book keeps the stamp it had for a copy of the same bytes.
    void RecordCopy(StudySideKind kind, bool asMade);
    // The book of working copies, read once and written once for a whole operation (Open Study, a
    // save, a reader's refresh) while a BookHold lives; Book() only under one.
    struct BookHold {
        explicit BookHold(CMervaneDoc& doc);
        ~BookHold();
        BookHold(const BookHold&) = delete;
        BookHold& operator=(const BookHold&) = delete;
        CMervaneDoc& m_Doc;
    };
    CWorkingCopyBook& Book();
    std::unique_ptr<CWorkingCopyBook> m_Book;
    int m_BookHolds = 0;
    // What a damaged book lost, as the user is told it.
    static std::string BookDamageText(const TBookDamage& damage);
    // The book forgets a few lines of copies that are gone, going round it one opening after
    // another, under a BookHold.
    void PruneBook();
    static constexpr int kBookLinesLookedAt = 32;
    // The analysis of a study that gave way to another has ended: what it wrote is stored under
    // that study's key and mark, as the book knows its copy (LatePotentialsAnalysed).
    void StoreAnalysisOfOtherStudy(int studyId);
    // PROCESS, or a recording about to be written (`use`), meets the open study's late-potential
    // folder recorded for another study (`mark` names it when the folder has no record) before
    // this workstation's folders are taken in: the folder is kept aside with its record for the
    // next start's import, and the folder takes what the database keeps for this study. Told in
    // one message; whether the recording may be written, or the analysis run: only on a
    // recording of this study's.
    bool KeepPtvFolderForItsStudy(const std::filesystem::path& folder, const QString& mark,
                                  zave::analysis::PtvFolderUse use);
    HeldStudy m_Held;
    // Per kind of what the study keeps: what this workstation knows of its versions in the
    // database (the one its copy was made from or last stored as, with its history), and the
    // version of its copy as made (for the marks and measured beats, of their encoding as
    // loaded): a copy whose version is another one was changed here. A kind without an entry has
    // no copy in step with the database (the read failed, or the copy was left).
    std::map<StudySideKind, TSideVersions> m_SideVersions;
    std::map<StudySideKind, QString> m_SideCopy;
    // The kinds whose working copy was left as it was (this workstation's folders not yet taken
    // into the database): it is neither written nor recorded as the study's copy.
    std::set<StudySideKind> m_CopiesLeft;
    // The version of the findings the database kept when the report editor was opened here.
    std::optional<QString> m_FindingsAtEditorOpen;
    // Within one operation that brings copies in step: another workstation held the study's row
    // past the bound, and the user was told; the operation's other copies wait for the next save.
    bool m_StudyHeldNow = false;
    // The working copies a save could not write, told with its message ("... %s was not
    // written: %s" each); outside a save they are told at once.
    std::vector<std::string> m_NotWritten;
    bool m_CollectingNotWritten = false;
    // Collects them for one store's message, from its start to the end of the scope.
    struct NotWrittenCollection {
        explicit NotWrittenCollection(CMervaneDoc& doc) : doc(doc)
        {
            doc.m_NotWritten.clear();
            doc.m_CollectingNotWritten = true;
        }
        ~NotWrittenCollection() { doc.m_CollectingNotWritten = false; }
        NotWrittenCollection(const NotWrittenCollection&) = delete;
        NotWrittenCollection& operator=(const NotWrittenCollection&) = delete;
        CMervaneDoc& doc;
    };
    void TellNotWritten(const std::filesystem::path& file, const std::string& why);
    // Tells each text of `told` in one message, or adds them to the save's message.
    void TellAll(const std::vector<std::string>& told);
    // At a print: another workstation stored values (`lines`, the row at `rowVersion`), marks or
    // measured beats later than those the paper shows; told once for each such version.
    void TellLaterAtPrint(std::string lines, const QString& rowVersion, std::vector<std::string>& told);
    // A save whose answer was lost turned out stored: the study takes what it stored, where nothing
    // was changed here since, asking first about a value changed here since that it stored
    // otherwise. FALSE: Cancel, and it stays to be settled by the next save.
    bool TakeLostSave();
    // No to parts both workstations changed, which the save left as the other stored them: the
    // study takes those now, and this workstation's (`ours`) are kept aside, told with the save.
    void TakeOtherParts(const std::map<StudySideKind, SideFiles>& ours);
    // This workstation's folders are taken into the database (or were before): until then a file
    // under a study's number there may be the study's own, and no working copy replaces it.
    bool m_SideDataImported = true;

public:
    // ---- test-control bar ----
    // The six basal pressures (lying, seated and standing systolic and diastolic) that the
    // test-control bar's basal dialog last stored; a new study sets them to 0.
    const std::array<int, 6>& GetBasalPressures() const { return m_BasalPressures; }
    void SetBasalPressures(const std::array<int, 6>& values);
    // The basal-pressure flag: a scan has started in this study, so the basal dialog opens with
    // the values above.
    BYTE HasBasalPressures() const;
public:
    // ---- opening a stored study ----
public:
    // Command 33908: the study search, then the chosen study is loaded for review once the
    // study shown may go. A search closed without a study keeps a stored or modified study;
    // an untouched new study gives way to the next new one.
    void OnOpenStudy();
    // While the scan runs no study is opened (Open Study, File Open, a dropped file): TRUE, after
    // telling the user so once. FALSE when nothing is scanning.
    BOOL RefuseOpenWhileScanning();
    static constexpr UINT kOpenWhileScanningText = 6250;  // "Stop the scan before opening a study. ..."
    // The stage rows of the study into the event array and the review protocol's events. 0,
    // or the driver's error code when they could not be read (the rows read so far stay).
    int LoadStageRows(const TStudyData& study);
private:
    // The steps of Open Study (mervane_doc_open_study.cpp). The study's rows, and its signal into
    // a fresh recording store: TRUE when it was read whole; `unread` takes why not, and
    // `folderWithoutFiles` the data folder when none of its files is there. Files its rows name
    // that the data folder lacks are brought back first; `broughtBack` takes one line for each.
    BOOL ReadStudyToOpen(int studyId, TStudyData& study, QStringList& unread, std::filesystem::path& folderWithoutFiles,
                         std::string& broughtBack);
    // What the user hears of an opening: the files brought back into the data folder; then the
    // first of the signal not read, what the study keeps beside its rows not read, its measured
    // beats not read.
    void TellOpened(BOOL signalRead, QStringList unread, const std::filesystem::path& folderWithoutFiles,
                    const std::string& broughtBack, const std::string& sideUnread,
                    const std::string& measurementsUnread);
    // The study's values, as its rows hold them, of a recording of `frames` frames.
    void TakeStudyValues(const TStudyData& study, DWORD frames);
    // The values of the study row that a save writes and a print shows (not its id, mark, files
    // or recording), from the record.
    void TakeStudyRowValues(const TStudyData& study);
    // Reads the patient's row of m_PatientId (a patient chosen now: New Study, Open Study); a
    // patient the database no longer holds keeps what was read of it under that id.
    void TakePatientRow();
    // The patient's row as read here, in the dialogs' form; false where none was read.
    bool HeldPatientData(TPatientData& data) const;
    // The study's patient: as the database keeps the person held here (ReadStudyPatient), or as
    // read here where it lost them or cannot be read now. A refusal of the database throws
    // CDBException.
    bool ReadPatientData(TPatientData& data);
    // What the database keeps of the open study's values, read without writing anything: its row
    // (only while it holds the study's own mark) and its stage rows. False when it cannot be read.
    struct StoredValues {
        TStudyData study;
        std::vector<TErgoEvent> events;
        std::vector<int> entryKinds;  // tipo_entrada of each stage row
    };
    // `studyId`: the row to read (0: the study's own number).
    bool ReadStoredValues(StoredValues& stored, int studyId = 0);
    // The values held here that differ from those stored, one line each (kValueLineText).
    std::vector<std::string> DifferingValues(const StoredValues& stored);
    // `here` merged over the record (m_Held) with the values another workstation stored at
    // `version` in the row of `studyId`: nothing where they cannot be read at that version or
    // merged value by value. `bothChanged` takes the lines a question names the values both
    // changed by (kValueAgainstOtherText; the save format's kFormatAgainstOtherText).
    std::optional<zave::study_values::MergedStudyValues> MergeWithStored(const QString& version,
                                                                        const zave::study_values::StudyValuesVersion& here,
                                                                        int studyId, bool oursWhereBoth,
                                                                        std::vector<std::string>* bothChanged = nullptr);
    // A save stored values other than those held here: the study shows them, as Open Study of
    // them would. The one place the study takes values it did not change itself.
    void TakeStoredValues(const zave::study_values::StudyValuesVersion& stored);
    // The study's values held here, the database lacking them (as `stand` says): the study counts
    // as changed, and `text` goes into `told` once for that standing and version.
    void KeepHeldValues(const CEstudios::RowStand& stand, const std::string& why, const std::string& text,
                        std::vector<std::string>& told);
    // CheckHeldStudy's part of the study's values: how the database stands, into the record, and
    // what is to be told into `told`.
    void MeetHeldValues(StudyMeeting meeting, std::vector<std::string>& told);
    // The study's row is gone and its deletion recorded: told once, unless this workstation
    // deleted it, or it is going (its question says it).
    void MeetDeletedStudy(StudyMeeting meeting, const CEstudios::RowStand& stand, std::vector<std::string>& told);
    // The study was deleted on purpose: whether to store it again, asked once for a save, No by
    // default. Yes: nothing. No lets it go (StudyLetGo), and it closes; Cancel keeps it as it is.
    std::optional<SaveOutcome> AgreeToStoreDeletedAgain(const TStudyDeletion& deletion);
    // The deletion recorded of the study held here, where no row holds it any more; nothing where
    // it was not deleted, or that cannot be read now (the log says why).
    std::optional<TStudyDeletion> RecordedDeletion();
    void ReadStageRowEvents(const TStudyData& study, std::vector<TErgoEvent>& events, std::vector<int>& kinds);
    // The review of a study read from the database shows its exercise events: each stage and its
    // reading at the start of its file, each comment at its time (`kinds`: the rows' tipo_entrada).
    void MarkEventsInReview(const TStudyData& study, const std::vector<int>& kinds);
    // Each working copy of what the study keeps beside its rows brought in step with the
    // database: the marks and measured beats the study keeps, as far as they were read. What the
    // user must hear is added to `told`; `unread` takes why the database could not be read.
    std::map<StudySideKind, std::optional<SideFiles>> BringSideDataInStep(std::vector<std::string>& told,
                                                                          std::string& unread);
    // The marks and measured beats of the study, from what it keeps; `measurementsUnread` takes
    // why its measured beats could not be read.
    void LoadMarksAndMeasurements(const std::map<StudySideKind, std::optional<SideFiles>>& kept,
                                  std::string& measurementsUnread);
public:
    // What the study keeps of its recording: as it was read, or as its last save stored it; a
    // finished test not saved yet, as the Stop laid its pages out; a recording under way, as the
    // Save Format chosen last.
    SHORT GetSaveFormat() const { return IsTestComplete() ? m_StoredFormat : m_SavePreference.m_Mode; }
    SHORT GetSecondsKept() const { return IsTestComplete() ? m_StoredSeconds : m_SavePreference.m_Seconds; }
    // The same of the signal held: a study read keeps the layout it was read in, whatever a later
    // save stores; a recording made here is held whole.
    SHORT GetHeldFormat() const { return m_StoredSignal ? m_SaveFormat : 0; }
    SHORT GetHeldSeconds() const { return m_StoredSignal ? m_SecondsKept : 0; }
    // Where the test's recording ends (ms), as every save stores it and the pages print it: a study
    // read, where its save ended it, as far as its files hold (an earlier build cut its last stage at
    // a comment); a recording made here, at its last R wave (zave::exercise::TestEndOf). 0: none.
    DWORD GetTestEnd();
    int GetBaseFileNumber() const { return m_BaseFileNumber; }
    BOOL AreMeasurementsLoaded() const { return m_MeasurementsLoaded; }
    // The first frame of each loaded stage file in the joined recording (entry 0 is 0).
    const std::vector<int>& GetFirstFrames() const { return m_FirstFrames; }
    // Frames of the recording loaded from the database.
    DWORD GetRecordingLength() const { return m_RecordingLength; }
    void SetRecordingLength(DWORD frames) { m_RecordingLength = frames; }

protected:
    // The study search: IDOK with the chosen study's id, anything else when it was closed.
    virtual int RunStudySearch(int& studyId);
    // Whether the signal held here keeps, stage by stage, all that a save of `written` with `rows`
    // writes of each stage (zave::exercise::KeptStretchOf).
    bool HoldsSignalFor(const TStudyData& written, const std::vector<TErgoEvent>& rows);
    // Where each of `rows` begins in the signal held (zave::study_values::FirstFramesIn); none for
    // a recording made here.
    std::vector<int> HeldFirstFrames(const std::vector<TErgoEvent>& rows);
    // The recording store takes in the signal the row of `studyId` keeps, as another workstation
    // stored it, laid out as stored, and the review marks the rows in it: false where it cannot be
    // read (`why` says why), the signal held staying as it was.
    bool TakeStoredSignal(int studyId, std::string& why);
    // The review's marks of the stage and comment rows, anew where the signal held places them.
    void MarkRowsInReview();
    // A save's format and seconds from now on are those of `s`, until the user chooses others.
    void TakeSaveFormat(const TStudyData& s);

private:
    void RegisterOpenStudyCommand();
    // Lays the stage pages out for the study kept in `format` with `seconds` a stage.
    void LayOutStagePages(SHORT format, SHORT seconds);
    SHORT m_SaveFormat = 0;  // the layout of the signal held, as read
    SHORT m_SecondsKept = 0;
    SHORT m_StoredFormat = 0;  // the layout the study is stored in
    SHORT m_StoredSeconds = 0;
    DWORD m_TestEnd = 0;  // of a study read, as stored
    int m_BaseFileNumber = 0;
    DWORD m_RecordingLength = 0;

public:

    // ---- study information ----
    std::string GetPatientName() const { return m_PatientName; }
    int GetPatientId() const { return m_PatientId; }
    std::string GetAttendantName() const { return m_AttendantName; }
    int GetAttendantId() const { return m_AttendantId; }
    std::string GetOperator() const { return m_Operator; }
    std::string GetReferringPhysician() const { return m_ReferringPhysician; }
    std::string GetDescription() const { return m_Description; }
    std::string GetInterpretation() const { return m_Interpretation; }
    void SetInterpretation(const std::string& text) { m_Interpretation = text; }
    std::string GetObservations() const { return m_Observations; }
    std::string GetMedication() const { return m_Medication; }
    const std::string* GetAditionalInfo() const { return &m_AditionalInfo; }
    std::string GetAdditionalInfo() const { return m_AditionalInfo; }
    // The height as every message, paper and file shows it ("1.70" for 1.7: ShownHeight).
    std::string GetHeightString() const { return zave::study_values::ShownHeight(m_Height); }
    float GetWeight() const { return m_Weight; }
    // The weight as "%.1f".
    std::unique_ptr<std::string> FormatWeight() const;
    int GetStudyId() const { return m_StudyId; }
    int GetReportId() const { return m_ReportId; }
    const QDateTime* GetStudyDateTime() const { return &m_StudyDateTime; }
    void StampStudyDateTime() { m_StudyDateTime = QDateTime::currentDateTime(); }
    void SetTestEndTime() override { m_TestEndTime = QDateTime::currentDateTime(); }
    std::string GetInstitutionName() const { return m_InstitutionName; }
    // Name, address, telephone and e-mail of the first institution of the database; id and fax
    // keep the record's defaults. An empty record when the table cannot be read (reported).
    TInstitutionHeader GetInstitution();
    void SetInstitutionName(const std::string& name) { m_InstitutionName = name; }
    std::string GetErgoProtocolName() const { return m_ErgoProtocolName; }
    void SetErgoProtocolName(const std::string& name) { m_ErgoProtocolName = name; }
    std::string GetDeviceType() override { return m_DeviceType; }
    void SetDeviceType(const std::string& type) { m_DeviceType = type; }
    BOOL IsStoredStudy() const { return m_StoredStudy; }
    BOOL IsTestStarted() const { return m_TestStarted; }
    void SetTestStarted() { m_TestStarted = TRUE; }
    int GetLanguageIndex() const { return m_LanguageIndex; }
    // Set by the New Study dialog's Open Study button.
    BOOL IsOpenStudyRequested() const { return m_OpenStudyRequest; }
    void RequestOpenStudy() { m_OpenStudyRequest = TRUE; }
    BYTE IsStudyChanged() const { return m_Changed; }
    void SetStudyChanged(BYTE changed);
    BOOL IsRebuildPending() const { return m_Rebuild; }

    // ---- preferences and settings values ----
    const zave::settings::PreferenceBlock& GetPreferences() const { return m_Preferences; }
    CPrintFormat* GetNormalPrintFormat() const { return m_NormalPrintFormat.get(); }
    CPrintFormat* GetFlashPrintFormat() const { return m_FlashPrintFormat.get(); }
    // The document keeps the format and stores it under its key of the settings.
    void SetNormalPrintFormat(std::unique_ptr<CPrintFormat> format);
    void SetFlashPrintFormat(std::unique_ptr<CPrintFormat> format);
    int GetLineFilterDefault() const { return m_LineFilterDefault; }
    void SetLineFilterDefault(int value);
    void ApplyHighPassFilter();
    int GetLineWidth() const { return m_LineWidth; }
    void SetLineWidth(int width) { m_LineWidth = width; }
    float GetTargetHrFraction() const { return m_TargetHrFraction; }
    void SetTargetHrFraction(float fraction) { m_TargetHrFraction = fraction; }
    int GetAlarmTachy() const { return m_AlarmTachy; }
    int GetAlarmBrady() const { return m_AlarmBrady; }
    SHORT GetLeadProtocolIndex() const { return m_LeadProtocolIndex; }
    void SetLeadProtocolIndex(SHORT index) { m_LeadProtocolIndex = index; }
    SHORT GetReviewLeadListIndex() const { return m_ReviewLeadListIndex; }
    BYTE GetPreferedKM() const { return m_Preferences.preferedKM; }
    void SetPreferedKM(BYTE value) { m_Preferences.preferedKM = value; }
    BYTE GetPreferedW() const { return m_Preferences.preferedW; }
    void SetPreferedW(BYTE value) { m_Preferences.preferedW = value; }
    BYTE GetPreferedMET() const { return m_Preferences.preferedMET; }
    void SetPreferedMET(BYTE value) { m_Preferences.preferedMET = value; }
    BYTE GetAskNextStage() const { return m_Preferences.askNextStage; }
    void SetAskNextStage(BYTE value) { m_Preferences.askNextStage = value; }
    BYTE GetAutoNextStage() const { return m_Preferences.autoNextStage; }
    void SetAutoNextStage(BYTE value);
    BYTE GetAutoPrintNextStage() const { return m_Preferences.autoPrintNextStage; }
    void SetAutoPrintNextStage(BYTE value) { m_Preferences.autoPrintNextStage = value; }
    BYTE GetLaudoFrasesSeparadas() const { return m_Preferences.laudoFrasesSeparadas; }
    void SetLaudoFrasesSeparadas(BYTE value) { m_Preferences.laudoFrasesSeparadas = value; }
    BYTE GetBasalAcostado() const { return m_Preferences.basalAcostado; }
    void SetBasalAcostado(BYTE value) { m_Preferences.basalAcostado = value; }
    BYTE GetBasalSentado() const { return m_Preferences.basalSentado; }
    void SetBasalSentado(BYTE value) { m_Preferences.basalSentado = value; }
    BYTE GetBasalParado() const { return m_Preferences.basalParado; }
    void SetBasalParado(BYTE value) { m_Preferences.basalParado = value; }
    BYTE IsWindowsVista() const { return m_Preferences.isWindowsVista; }
    void SetWindowsVista(BYTE value);
    BYTE IsOperatingSystemChosen() const { return m_Preferences.isSetOS; }
    void SetOperatingSystemChosen(BYTE value);
    int GetLeadFrecuency() const { return m_Preferences.leadFrecuency; }
    // Keeps the rate's lead (its place in the lead table) as the preference; a lead no frame
    // word carries is kept as 0, where the detector then runs.
    void SetLeadFrecuency(int lead);
    void SetRateLead(int lead);
    int GetTreadmillType() const { return m_DeviceControl->GetTreadmillType(); }
    void SetTreadmillType(int type) { m_DeviceControl->SetTreadmillType(type); }
    int GetBicycleType() const { return m_DeviceControl->GetBicycleType(); }
    void SetBicycleType(int type) { m_DeviceControl->SetBicycleType(type); }
    zave::exercise::ExerciseDeviceControl* GetExerciseDevice() { return m_DeviceControl.get(); }
    int GetLastAttendantPos();
    void SetLastAttendantPos(int position) { m_Preferences.lastAttendantPos = position; }
    std::string GetLastUsedProtocol();
    void SetLastUsedProtocol(const std::string& name);
    std::string GetLastUsedConfigPrint();
    void SetLastUsedConfigPrint(const std::string& name);
    // The print configuration stored with the last study of a protocol, "NoUsed" when none (or
    // when no database is open).
    std::string GetPrintConfigByProtocol(const std::string& protocol);
    // A new print configuration named after the protocol, bound to it and added to the names file.
    void AddPrintConfigName(const std::string& protocol);
    // The first configuration of the names file bound to the protocol, "NoUsed" when none.
    std::string FindPrintConfigForProtocol(const std::string& protocol);
    // The print configuration of a test run with the chosen protocol: the last one when the
    // protocol is the last one, else the one stored with its last study, else the first one bound
    // to it, else a new one made for it. The document keeps both names, and so do the settings.
    std::string SelectPrintConfiguration(const std::string& protocol);
    static std::string DecimalCommaToPoint(const std::string& text);
    // A number typed by the user, as atof reads it: leading blanks skipped, the longest number
    // at the start taken, anything else 0.
    static double ParseTypedNumber(const std::string& text);

    // ---- items, events and the other study records ----
    // A bookmark of `kind` at frame `position`: where the sampler reported lost data.
    void AddBookMark(int kind, DWORD position);
    ItemList& GetItems() { return m_Items; }
    void DeleteAllItems();
    BOOL HasItems() const;
    std::vector<TErgoEvent>& GetErgoEventArray() { return m_ErgoEvents.GetErgoEventArray(); }
    void RemoveAllErgoEvents() { m_ErgoEvents.RemoveAllErgoEvents(); }
    void AddPAEventAt(int systolic, int diastolic, int stage, const std::string& name, int time,
                      const std::string& loadText, int mets);
    void AddComment(const std::string& text, int time) { m_ErgoEvents.AddComment(text, time); }
    void AddStageChange(const std::string& name) override { m_ErgoEvents.AddStageChange(name); }
    void AddStageChangeAt(const std::string& name, int time) { m_ErgoEvents.AddStageChangeAt(name, time); }
    // For each event i: the window start, beat step and interpretation of row i of the 12-lead
    // row table, and the lead of row i of the beat and comparison row tables.
    void UpdateErgoEventsFromTables(const TStageTables& tables);
    TStageTables& GetStageTables() { return m_PrintJob.stageTables; }
    TStageReviewScale& GetStageReviewScale() { return m_StageReviewScale; }
    int EditRampProtocol();
    // Before a chosen study is opened: the scan stops, a fresh sampler takes the old one's place,
    // the exercise devices stop and the status bar's message of the study shown goes.
    void EndScanForOpenStudy();
    void SyncFullDisclosureLead();
    void StopExerciseDevices();

    // ---- review pane and full disclosure (mervane_doc_review.cpp) ----
    // 100 x the gain last given to every channel (SetAllGains), as the review pane shows it.
    float GetAllGainsTimes100() const { return m_GainTimes100; }
    // Commands 33997 + k choose lead k (k 0 to 14) for the full-disclosure print and turn the
    // mode on; 34012 does so with lead 0.
    static constexpr UINT kFirstFullDisclosureCommand = 33997;
    static constexpr UINT kLastFullDisclosureCommand = 34012;
    // The command's effect on the preview state: nothing unless the study scans or shows a
    // stored signal. TRUE when it applied.
    static BOOL ApplyFullDisclosureCommand(TFullDisclosureState& state, UINT command, BOOL scanning, BOOL storedSignal);
    void OnFullDisclosureCommand(UINT command);
    BOOL IsFullDisclosure() const { return m_FullDisclosure.mode; }
    int GetFullDisclosureLead() const { return m_FullDisclosure.lead; }
    TFullDisclosureState& GetFullDisclosureState() { return m_FullDisclosure; }
    // The review pane's double click: while full disclosure is on it ends it and shows the
    // start of the recording (TRUE); otherwise nothing changes.
    BOOL LeaveFullDisclosure();
    // Review position in frames; setting it updates every view.
    DWORD GetCurrentPosition() const { return m_CurrentPosition; }
    void SetCurrentPosition(DWORD position);
    void GoToNextEvent();
    void GoToPreviousEvent();
    void GoToNextMark();
    void GoToPreviousMark();
    // Runs on the mark thread the space bar starts.
    void AddMark();

    std::vector<CStoreZone*>& GetStoreZones() { return m_StoreZones; }
    void SetStoreZone(int index, DWORD a, DWORD b);
    // Adds n frames to the stored-sample total.
    void AddStoredSamples(int n);
    DWORD GetStoredSamples() const { return m_StoredSamples; }
    void AddCapture(const std::string& description, DWORD position);

    // ---- the exercise test's host ----
    zave::exercise::ExerciseEventList* GetReviewEvents() override { return m_ReviewProtocol.get(); }
    void ShowPressure(int systolic, int diastolic, int time) override;
    zave::exercise::ExerciseDeviceControl& GetDeviceControl() override { return *m_DeviceControl; }
    std::unique_ptr<zave::exercise::NextStageDialog> CreateNextStageDlg(UINT templateId) override;
    void WaitFor(const std::function<bool()>& done) override;

    // ---- the new study's steps that tests follow ----
    // The findings file of a report id: "c:/laudo/DB/<id>.txt" on this machine.
    static std::filesystem::path FindingsFilePath(int reportId);
    void TakeStudyActors(const TStudyActors& actors);

    // ---- the report editor (mervane_doc_laudo.cpp) ----
    // Writes the editor's exchange file and heart-rate file from the study as it stands, stored
    // or live; `storedOrStarted` is what the caller knows of the study (stored, or its test
    // started). A file that cannot be written is logged; the editor then says what it lacks.
    void WriteLaudoFile(BYTE storedOrStarted);
    // The exchange file the editor would be handed now, for a print to compose the report's
    // sentences as the editor does; the study is left as it is.
    std::string FormLaudoExchangeForPrint();
    // Runs the report editor (libLodamir.so from the program's Lib folder) on the files just
    // written and returns once its form has closed; a library that cannot be loaded is said in
    // a message box.
    void OpenLaudoLibrary();
    // The study's patient row; FALSE when there is none.
    BOOL GetPatientData(TPatientData* patient);
    void SetAttendantName(const std::string& name) { m_AttendantName = name; }
    // The text commands of the Study menu, each in its dialog; OK marks the study changed.
    static constexpr UINT kEcgInterpretationCommand = 33927;
    static constexpr UINT kZaveInterpretationCommand = 33940;
    static constexpr UINT kMedicationCommand = 33943;
    static constexpr UINT kAdditionalInformationCommand = 33944;
    void OnStudyText(UINT command);

protected:
    // The New Study dialog, the operating-system question and the end of the process, which
    // tests replace. RunNewStudyDialog returns IDOK (filling actors) or anything else for Exit.
    virtual int RunNewStudyDialog(TStudyActors& actors);
    virtual int RunOperatingSystemDialog();
    [[noreturn]] virtual void EndProcess(int exitCode);
    // A derived document whose overrides must take part in the opening of the database (the
    // missing-file question ends the process through EndProcess) is made with this and calls
    // OpenDatabase in its own constructor; the plain constructor opens it itself.
    struct OpenDatabaseLater {};
    explicit CMervaneDoc(OpenDatabaseLater);
    // The database of the settings, its schema checked and its pending statements replayed,
    // and the signal files no study names set aside; the process ends when it cannot be used.
    void OpenDatabase();
    // Once per workstation: what its folders kept under the studies' numbers before the
    // database kept it is taken into the database; what cannot be is moved aside, other written
    // findings are kept beside the study's, and what cannot be taken now is left for the next
    // start; each is told.
    void ImportSideDataOnce();
    // A copy this workstation was writing aside when it stopped ("<place>.aside", written whole
    // before it takes its aside name) takes that name now, as it was, and the user is told where.
    void KeepAsideLeftCopies();
    // Once after the book was taken in from an earlier version: the history each line kept is
    // completed from the database's, which holds it whole before any put-back, so that a database
    // later put back to a version the line's history lacked is known as gone back.
    void CompleteBookHistories();
    // Creates a sampler object; empty when it cannot be made (the user has been told).
    virtual zave::com::ComPtr<ISampler> CreateSampler();
    // The delayed Open Study: after 1500 ms, command 33908 to the main window.
    virtual void StartDelayedOpenStudy();

private:
    // The window of the database check at start: shown while the check changes the database,
    // without waiting for the user, and gone when the check ends.
    class SchemaUpgradeWindow final : public ISchemaUpgradeHost {
    public:
        SchemaUpgradeWindow() = default;
        ~SchemaUpgradeWindow();
        SchemaUpgradeWindow(const SchemaUpgradeWindow&) = delete;
        SchemaUpgradeWindow& operator=(const SchemaUpgradeWindow&) = delete;
        void BeginUpgrade() override;
        void EndUpgrade() override;

    private:
        std::unique_ptr<QDialog> m_Window;
    };

    void ConstructValues();
    void CreateDetectors();
    void DeleteDetectors();
    void ReadConstructionSettings();
    void ReleaseSampler();
    // A user message or a bar field to the main frame, through the host.
    void SendFrameMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void SetBarField(zave::frame::BarField field, LPARAM value);
    QWidget* DialogParent() const;
    void SendConfigurationToSampler();

    // Members, in the order the study document has always kept them.
    CErgoProtocolRampaTread m_RampProtocol;
    std::string m_ErgoProtocolName;
    std::array<std::string, 16> m_ChannelInputNames;
    std::array<BYTE, 32> m_ChannelMap{};
    DWORD m_PauseFrames[2] = {0, 0};
    std::string m_PatientName;
    int m_PatientId = 0;
    // The patient's row as this workstation last read it (TakePatientRow) and the id it was read
    // under: what a save stores again where the database lost it, and what a print shows of the
    // patient meanwhile.
    std::optional<QVariantList> m_PatientRow;
    int m_PatientRowId = 0;
    std::atomic<DWORD> m_CurrentPosition{0};  // the trends read it on the sampler's worker too
    std::atomic<BOOL> m_Scanning{FALSE};
    CSavePreference_Dlg m_SavePreference;
    BYTE m_StoredSignal = FALSE;
    BYTE m_Changed = FALSE;
    DWORD m_LastFileNumber = 0;
    DWORD m_DisplayedSamples = 0;
    ItemList m_Items;
    int m_ZoneRecording = 0;
    DWORD m_AcquiredSamples = 0;
    int m_Paused = 0;
    std::string m_AttendantName;
    std::string m_Description;
    std::string m_Operator;
    std::string m_ReferringPhysician;
    std::string m_Medication;
    std::string m_AditionalInfo;
    std::string m_Height;
    float m_Weight = 0.0f;  // kg
    int m_StudyId = -1;
    SHORT m_LeadProtocolIndex = 0;
    SHORT m_ReviewLeadListIndex = 0;
    std::array<SHORT, 7> m_Speeds{};  // mm/s
    std::array<SHORT, 6> m_Gains{};
    CZaveDatabase m_Database;
    int m_AttendantId = 0;
    int m_Rebuild = TRUE;
    std::string m_InstitutionName;
    zave::exercise::ErgoEventTable m_ErgoEvents{*this};
    std::string m_CaliperChannel;
    std::mutex m_ScanLock;
    std::mutex m_MarksLock;
    int m_LineFilterDefault = 2;
    EcgConfig m_EcgConfig{};
    std::unique_ptr<CPrintFormat> m_NormalPrintFormat;
    std::array<int, 6> m_BasalPressures{};
    DocumentMeasurementProvider m_MeasurementProvider{*this};
    quenvar::CPeltrixCaller m_PeltrixCaller{m_MeasurementProvider};
    DocumentTendenciesSource m_TendenciesSource{*this};
    std::atomic<int> m_SelectedTrendParameter{-1};
    BYTE m_StudyStopped = FALSE;
    std::string m_LastUsedConfigPrint;
    DMPrintInfo m_MeasurementPicture;
    BYTE m_OpenStudyRequest = FALSE;
    int m_ReportId = 0;
    // The findings file of a new study, under a name of its own until its first save.
    CStudyFindingsFiles m_FindingsFiles;
    BYTE m_StoredStudy = FALSE;
    // A stored study opened without its signal, which this workstation never saves over its
    // stored rows: the data folder that holds none of its files, or empty when its files are
    // there but could not be read.
    std::optional<std::string> m_OpenedWithoutSignal;
    int m_LanguageIndex = 0;
    BYTE m_RecordingFinished = FALSE;
    DWORD m_LastQrsFrame = 0;
    int m_TestStarted = 0;
    zave::settings::PreferenceBlock m_Preferences;
    mutable std::mutex m_SamplerLock;  // hands the sampler pointer out; held for nothing else
    zave::com::ComPtr<ISampler> m_Sampler;
    std::unique_ptr<CSignalAnalizer> m_SignalAnalizer;
    std::list<UINT> m_Marks;
    int m_MarkCount = 0;
    float m_GainTimes100 = 100.0f;
    BYTE m_ScanStarted = FALSE;
    float m_TargetHrFraction = 0.85f;
    std::unique_ptr<CPrintFormat> m_FlashPrintFormat;
    int m_RecordingZone = -1;
    std::vector<CStoreZone*> m_StoreZones;
    int m_LineWidth = 0;
    std::unique_ptr<CPulseRate> m_PulseRate;
    WORD m_CurrentTool = 0;
    std::unique_ptr<CGlobalProtocol> m_ReviewProtocol;
    std::unique_ptr<CRWave> m_RWave;
    int m_StimulationOn = 0;
    int m_StimulationValue = 0;
    DWORD m_StoredSamples = 0;
    BYTE m_TriggerMode = FALSE;
    int m_TriggerChannel = -1;  // monitoring channel of the trigger; written under the sweep lock
    SHORT m_MonitoringSpeed = 25;
    int m_PauseRequest = 0;
    LeadProtocolArray m_LeadProtocols;
    std::unique_ptr<CGlobalProtocol> m_MonitoringProtocol;
    // Copies of the monitoring channels from before START PTV switched the screens to the
    // late-potential leads, which no 12-lead page prints; empty once another protocol is applied.
    ChannelDescriptorArray m_ChannelsBeforePtv;
    std::string m_DeviceType;
    QDateTime m_TestEndTime;
    QDateTime m_StudyDateTime;
    std::atomic<DocumentHost*> m_Host{nullptr};  // the main frame; not owned
    std::unique_ptr<zave::exercise::DocumentDeviceControl> m_DeviceControl;
    std::string m_Interpretation;
    std::string m_Observations;
    // Written on the main thread, read by the detector's worker.
    std::atomic<int> m_AlarmTachy{180};
    std::atomic<int> m_AlarmBrady{40};
    int m_HeartRate = 0;  // beats/min, guarded by the scan lock
    std::mutex* m_SweepLock = nullptr;  // the live sweep view's; not owned
    bool m_FirstStudyDone = false;
    // The New Study dialog answered ahead by PrepareNewDocument: its result and its choices.
    struct AnsweredNewStudy {
        int result = 0;
        TStudyActors actors;
    };
    std::optional<AnsweredNewStudy> m_AnsweredNewStudy;
    TFullDisclosureState m_FullDisclosure;
    TStageReviewScale m_StageReviewScale;

public:
    // ---- printing (mervane_doc_print.cpp) ----
    // The print job's flags, page counts, stage tables and page notes; a new study resets them.
    zave::print::TPrintJobState& GetPrintJobState() { return m_PrintJob; }
    zave::print::PrintStudy& GetPrintStudy();
    // Kept as the Normal (or Flash) format and stored in the settings at once.
    void SetNormalPrintFormat(const CPrintFormat& format);
    void SetFlashPrintFormat(const CPrintFormat& format);
    // Copies frames [first, first + count) of the recording, cut at its end, as the study's signal
    // files give them back (the derived leads made from the leads they keep); the frames copied.
    UINT ReadRecordedFrames(DWORD first, DWORD count, SHORT* words);
    // The stage count of the study's exercise protocol: the protocol of that name in the main
    // window's list, or the ramp protocol built for the patient; nothing when there is none.
    std::optional<int> GetProtocolStageCount();
    // The study's patient and the institutions table's row of the study's institution, as the
    // page headers print them; nothing when the database has none.
    std::optional<zave::print::PrintPatient> GetPrintPatient();
    std::optional<zave::print::PrintInstitution> GetInstitutionRow();
    // The measurement dialog rendered a picture for printing: the document keeps it, and the
    // main window previews the measurement-picture page.
    void PreviewMeasurementPicture(const DMPrintInfo& picture);
    // The kept picture; null when there is none or it cannot be read.
    QImage GetMeasurementPicture() const;
    // The test-complete state the printed results wait for: a started test stopped after its
    // first minute, the maximum scan time reached, or a stored study opened.
    BOOL IsTestComplete() const { return m_RecordingFinished || m_StoredStudy; }

    // While the document plans its own stage pages (BuildStagePrintPages), not for a print.
    bool IsPlanningOwnPages() const { return m_PlanningOwnPages; }

private:
    zave::print::TPrintJobState m_PrintJob;
    bool m_PlanningOwnPages = false;
    std::unique_ptr<DocumentPrintStudy> m_PrintStudy;

public:
    // ---- late potentials (mervane_doc_ptv.cpp) ----
    zave::analysis::PtvRecording& GetPtvRecording() { return m_Ptv; }
    // Read on the sampler's worker thread for every R wave.
    BYTE IsPtvRecording() const { return m_Ptv.IsPtvRecording(); }
    int GetPtvStart() const { return m_Ptv.GetPtvStart(); }
    void StartPtvRecording();
    // Both screens on the first lead protocol with an id, the late-potential beat counter
    // from 0, and the recording from the acquisition time on.
    void BeginPtvRecording();
    void SavePtvRecording();
    // ECG.DAT of the recording; FALSE (the user has been told) when nothing was written.
    BOOL WritePtvSignalFile();
    // A study recorded in this run has ended once its scan has stopped.
    BYTE IsStudyEnded() const;
    zave::analysis::PtvHeaderValues GetPtvHeaderValues();

private:
    class PtvLink final : public zave::analysis::PtvRecordingDocument {
    public:
        explicit PtvLink(CMervaneDoc& document) : m_Document(document) {}
        UINT GetCurrentTime() override;
        BOOL IsScanning() override;
        UINT GetLastRWave() override;
        UINT GetCurrentPosition() override;
        zave::com::ComPtr<ISampler> GetSampler() override;
        int GetStudyId() override;
        BYTE IsStoredStudy() override;
        BYTE IsStudyEnded() override;
        void ApplyFirstLeadProtocol() override;
        int GetPtvLibrary() override;
        zave::analysis::PtvHeaderValues GetPtvHeaderValues() override;
        void ShowMessage(const std::string& text) override;
        bool PrepareStudyFolder(const std::filesystem::path& folder, zave::analysis::PtvFolderUse use) override;
        void LatePotentialsAnalysed(int studyId) override;

    private:
        CMervaneDoc& m_Document;
    };
    PtvLink m_PtvLink{*this};
    zave::analysis::PtvRecording m_Ptv{m_PtvLink};
};
