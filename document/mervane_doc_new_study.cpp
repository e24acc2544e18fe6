// The new study: the document's OnNewDocument.
#include "zave/document/mervane_doc.h"
#include "wait_cursor.h"

#include "zave/database/recordset.h"
#include "zave/core/helpers.h"
#include "zave/docview/app.h"

#include <QCursor>
#include <QGuiApplication>

#include <charconv>

double CMervaneDoc::ParseTypedNumber(const std::string& text)
{
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    double value = 0.0;
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() ? value : 0.0;
}

std::string CMervaneDoc::DecimalCommaToPoint(const std::string& text)
{
    std::string converted = text;
    for (char& c : converted)
        if (c == ',')
            c = '.';
    return converted;
}

int CMervaneDoc::RunOperatingSystemDialog()
{
    COperativeSystem dialog(DialogParent());
    dialog.DoModal();
    return dialog.m_Choice;
}

void CMervaneDoc::TakeStudyActors(const TStudyActors& actors)
{
    m_AttendantName = actors.attendantName;
    m_PatientName = actors.patientName;
    m_AttendantId = actors.attendantId;
    m_PatientId = actors.patientId;
    m_Operator = actors.operatorName;
    m_ReferringPhysician = actors.referringPhysician;
    m_Medication = actors.medication;
    m_AditionalInfo = actors.additionalInfo;
    m_Height = DecimalCommaToPoint(actors.height);
    m_Weight = float(CMervaneDoc::ParseTypedNumber(DecimalCommaToPoint(actors.weight)));
    if (m_Weight < 0.0f)
        m_Weight = kDefaultWeight;
    // The attendant's name as the database holds it.
    try {
        CRecordset operatorName(&m_Database);
        operatorName.Open(QStringLiteral("{call GetOperatorName(?)}"), {m_AttendantId});
        if (!operatorName.IsEOF())
            m_AttendantName = operatorName.GetFieldValue(1).toString().toStdString();
    } catch (const CDBException& error) {
        ReportDatabaseError(error.m_strError, error.m_strStatement);
    }
    TakePatientRow();
}

std::filesystem::path CMervaneDoc::FindingsFilePath(int reportId)
{
    return CStudyFindingsFiles::DefaultFolder() / (std::to_string(reportId) + ".txt");
}

void CMervaneDoc::StartDelayedOpenStudy()
{
    // Lets the main frame finish this new study (and the start-up) before Open Study runs.
    if (DocumentHost* host = GetHost())
        host->PostFrameCommand(kOpenStudyCommand, kOpenStudyDelayMs);
}

BOOL CMervaneDoc::PrepareNewDocument()
{
    if (m_FirstStudyDone)
        return TRUE;
    LoadSettings();
    if (!m_Preferences.isSetOS) {
        SetWindowsVista(RunOperatingSystemDialog() == 2 ? TRUE : FALSE);
        SetOperatingSystemChosen(TRUE);
    }
    m_OpenStudyRequest = FALSE;
    AnsweredNewStudy answer;
    answer.result = RunNewStudyDialog(answer.actors);
    // Exit before anything of the study or its window exists.
    if (answer.result != IDOK)
        EndProcess(kNewStudyExitCode);
    m_AnsweredNewStudy = std::move(answer);
    return TRUE;
}

BOOL CMervaneDoc::OnNewDocument()
{
    // Past the program's start-up (File New or Open Study), as opposed to the first study of
    // the run. Without a host (a document on its own) every study after the first counts as
    // later.
    DocumentHost* host = GetHost();
    const bool pastStartup = m_FirstStudyDone || (host && host->IsPastStartup());

    // 1. A study replaces another: new detectors and the constructor's values again.
    if (pastStartup) {
        ReleaseDetectors();
        ResetForNewStudy();
        if (m_FullDisclosure.mode)
            AfxMessageBox(FormatResourceString(kFullDisclosureExitText), MB_OK);
    }
    // 2. and 3.
    LoadSettings();
    if (!m_Preferences.isSetOS) {
        SetWindowsVista(RunOperatingSystemDialog() == 2 ? TRUE : FALSE);
        SetOperatingSystemChosen(TRUE);
    }
    // 4. The framework empties the document, which releases the sampler.
    if (!CDocument::OnNewDocument())
        return FALSE;
    // 5. and 6. The New Study dialog, unless it was answered before the window was built.
    TStudyActors actors;
    int answered = IDCANCEL;
    if (m_AnsweredNewStudy) {
        answered = m_AnsweredNewStudy->result;
        actors = std::move(m_AnsweredNewStudy->actors);
        m_AnsweredNewStudy.reset();
    } else {
        m_OpenStudyRequest = FALSE;
        answered = RunNewStudyDialog(actors);
    }
    if (answered != IDOK) {
        if (m_TestStarted || m_StudyStopped || m_StoredSignal) {
            SaveModified();
            CDocument::OnNewDocument();
        }
        EndProcess(kNewStudyExitCode);
    }
    TakeStudyActors(actors);
    m_LastUsedConfigPrint = GetLastUsedConfigPrint();

    // 7. Per-study values.
    m_StoredSamples = 0;
    m_PauseRequest = 0;
    {
        std::lock_guard lock(m_ScanLock);
        m_DisplayedSamples = 0;
        m_PauseFrames[0] = m_PauseFrames[1] = 0;
        m_AcquiredSamples = 0;
        m_Paused = 0;
        m_HeartRate = 0;
    }
    m_CurrentPosition = 0;
    m_LineWidth = 0;
    m_StudyId = -1;
    RemoveAllErgoEvents();
    m_Interpretation.clear();
    m_Observations.clear();
    m_ErgoProtocolName.clear();
    m_Description.clear();
    m_Changed = FALSE;
    m_StudyDateTime = QDateTime();
    m_TestEndTime = QDateTime();
    m_ChannelMap.fill(15);
    m_ChannelMap[CGlobalProtocol::kStimulationByte] = 16;
    m_TriggerChannel = -1;
    m_ZoneRecording = 0;
    m_Scanning = FALSE;

    // 8. The lead protocols.
    LoadChannelProtocols();

    // 9. to 12. New channel protocols from lead protocol 0, all gains 1.
    if (m_Rebuild) {
        m_LeadProtocolIndex = 0;
        m_ReviewLeadListIndex = 0;
        const CProtocol* first = m_LeadProtocols.empty() ? nullptr : m_LeadProtocols.front().get();
        m_MonitoringProtocol = std::make_unique<CGlobalProtocol>(first);
        m_MonitoringProtocol->SetDocument(this);
        m_MonitoringProtocol->SetSweepLock(m_SweepLock);
        m_ReviewProtocol = std::make_unique<CGlobalProtocol>(first);
        m_ReviewProtocol->SetDocument(this);
        m_ChannelsBeforePtv.clear();
    }
    m_MonitoringProtocol->DeleteChanges();
    m_ReviewProtocol->DeleteChanges();
    RemoveAllErgoEvents();
    m_MonitoringSpeed = m_MonitoringProtocol->GetSpeed();
    if (m_Rebuild)
        SetAllGains(1.0f);
    CopyChannelInputNames();

    // 13. A new sampler object.
    if (!GetSampler()) {
        WaitCursor wait;
        zave::com::ComPtr<ISampler> sampler = CreateSampler();
        std::lock_guard lock(m_SamplerLock);
        m_Sampler = std::move(sampler);
    }

    // 14. to 17. The bars.
    if (!pastStartup && m_Rebuild && host)
        host->FillLeadCombos(m_MonitoringProtocol.get(), m_Preferences.leadFrecuency);
    for (CStoreZone* zone : m_StoreZones)
        delete zone;
    m_StoreZones.clear();
    m_Captures.clear();
    RefillCaptureList();
    if (host) {
        host->ResetTestBars();
        host->ClearStatusMessage();
    }
    m_Rebuild = FALSE;
    m_Interpretation.clear();

    // 18. to 21. The detectors at rest, the settings again, no ergometer yet.
    m_PulseRate->Reset();
    m_SignalAnalizer->Reset();
    m_RWave->Reset();
    LoadSettings();
    m_DeviceControl->ReleaseErgometerDriver();
    m_PeltrixCaller.ClearBasalBeat();
    m_TestStarted = 0;
    m_StoredSignal = FALSE;

    // 22. to 24.
    if (host)
        host->ShowReviewPane(true);
    m_RecordingFinished = FALSE;
    {
        CRegKey key;
        OpenSettingsKey(key);
        DWORD last = 0;
        if (key.QueryDWORDValue("Last_FileName", last) == ERROR_SUCCESS)
            m_LastFileNumber = last;
        key.SetDWORDValue("DataFileName", m_LastFileNumber + 1);
    }
    m_StoredStudy = FALSE;
    ResetStudySave();

    // 25. and 26. The report id and its findings file: a name of the new study's own until its
    // first save gives it its id (a prediction of that id could name another study's file).
    m_ReportId = m_FindingsFiles.BeginNewStudy().value_or(0);

    // 27. to 29.
    m_SavePreference.LoadPreferences();
    {
        std::lock_guard lock(m_MarksLock);
        m_Marks.clear();
        m_MarkCount = 0;
    }
    {
        std::lock_guard lock(m_ScanLock);
        m_LastQrsFrame = 0;
    }
    if (host)
        host->ResetPressureBar();
    m_FullDisclosure = TFullDisclosureState{};
    m_StageReviewScale = TStageReviewScale{};
    m_PrintJob = zave::print::TPrintJobState{};

    // 30. Open Study later, or the report editor now.
    if (m_OpenStudyRequest) {
        StartDelayedOpenStudy();
    } else {
        if (host)
            host->OpenReportEditor(BYTE(m_StoredStudy || m_TestStarted));
    }

    // 31. Values of the other parts.
    m_Ptv.OnNewDocument();
    m_ScanStarted = FALSE;
    m_BasalPressures.fill(0);

    // 32. and 33. The basal pressures belong to the patient of this study: a study that waits
    // for Open Study has none yet, and the stored study brings its own.
    if (pastStartup && host && !m_OpenStudyRequest)
        host->EditBasalPressure();
    m_FirstStudyDone = true;
    return TRUE;
}
