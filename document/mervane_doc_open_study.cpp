// Opening a stored study: the study search, the study's row and stage rows, and its signal
// read back into the sampler's recording store for review. Also the New Study dialog's view
// of the document.

#include "zave/document/mervane_doc.h"

#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"
#include "zave/database/ui/study_dialogs.h"
#include "zave/docview/app.h"
#include "zave/document/study_marks.h"
#include "zave/widgets/progress_dialog.h"
#include "sampler_blocks.h"

#include <zave/log.h>

#include <algorithm>
#include <filesystem>
#include <optional>

// The document's side of the New Study dialog.
class NewStudyHost : public CStudyActorsHost {
public:
    explicit NewStudyHost(CMervaneDoc& document) : document_(document) {}
    CZaveDatabase* GetDatabase() override { return &document_.GetDatabase(); }
    int GetLastAttendantPos() override { return document_.GetLastAttendantPos(); }
    void SetLastAttendantPos(int position) override { document_.SetLastAttendantPos(position); }
    void RequestOpenStudy() override { document_.RequestOpenStudy(); }

private:
    CMervaneDoc& document_;
};

int CMervaneDoc::RunNewStudyDialog(TStudyActors& actors)
{
    NewStudyHost host(*this);
    CActorsDialog dialog(nullptr);
    dialog.SetDocument(&host);
    const int result = dialog.DoModal();
    if (result == IDOK)
        dialog.GetStudyActors(actors.attendantName, actors.patientName, actors.attendantId, actors.patientId,
                              &actors.operatorName, &actors.referringPhysician, &actors.medication,
                              &actors.additionalInfo, &actors.height, &actors.weight);
    return result;
}

void CMervaneDoc::RegisterOpenStudyCommand()
{
    AddCommand(kOpenStudyCommand, [this] { OnOpenStudy(); });
}

int CMervaneDoc::RunStudySearch(int& studyId)
{
    CSearchTest dialog(DialogParent());
    dialog.SetDatabase(&m_Database);
    const int result = dialog.DoModal();
    studyId = dialog.GetSelectedStudyId();
    return result;
}

BOOL CMervaneDoc::RefuseOpenWhileScanning()
{
    if (!IsScanning())
        return FALSE;
    AfxMessageBox(FormatResourceString(kOpenWhileScanningText), MB_OK | MB_ICONINFORMATION);
    return TRUE;
}

void CMervaneDoc::OnOpenStudy()
{
    // 1. and 2. The recording goes on; the user learns why nothing opens.
    if (RefuseOpenWhileScanning())
        return;
    int studyId = -1;
    // 3. Closed: a stored study stays open, and so does one with work or a recording not saved,
    // which a new study would throw away unasked. An untouched new study gives way to the next
    // new one; a study recorded and saved here is no untouched one (whatever the search deleted).
    if (RunStudySearch(studyId) != IDOK || studyId < 0) {
        if (!IsStoredStudy() && m_SaveCounter == 0 && !IsModified() && !HoldsUnsavedRecording())
            OnNewDocument();
        return;
    }

    // The study shown is kept unless it is saved or the user lets it go (what the database lost of
    // it is stored again first), before it is read again when it is the one chosen.
    if (!SaveModified())
        return;
    // 4. The chosen study into a fresh recording store. The new study it replaces was never
    // saved: its findings go with it.
    m_FindingsFiles.AbandonNewStudy();
    SetLastQrsFrame(0);
    EndScanForOpenStudy();
    TStudyData s;
    QStringList unread;  // why the signal could not be read, told once below
    std::filesystem::path folderWithoutFiles;  // set when none of its files is in the data folder
    std::string broughtBack;                   // the files brought back into the data folder
    const BOOL signalRead = ReadStudyToOpen(studyId, s, unread, folderWithoutFiles, broughtBack);
    const DWORD frames = DWORD(s.m_nSignalBlockSize / kFrameBytes);

    // 5. The study's values.
    TakeStudyValues(s, frames);

    // 6. and 7. The events, and where each stage file begins.
    RemoveAllErgoEvents();
    m_ReviewProtocol->DeleteChanges();
    m_FirstFrames.assign(s.m_FirstFrames.begin(), s.m_FirstFrames.end());
    LoadStageRows(s);
    m_HeldRows = GetErgoEventArray();
    m_StoredSignal = TRUE;
    // Its test was run when it was recorded; one started since in this session is not its own.
    m_TestStarted = 0;
    // A study from the database from here on: its print pages are planned with the print windows
    // and beat steps it was stored with, whatever study the document held before.
    m_StoredStudy = TRUE;

    // 8. to 12. Measurements, marks, views, print pages, the filter and the trends. What the
    // study keeps beside its rows is in the database: each working copy is brought in step with
    // it first (only the versions are read for a copy that is), and the marks and measured beats
    // come from what the study keeps once they are.
    m_Held = HeldStudy(s);
    std::vector<std::string> told;
    std::string sideUnread;
    const std::map<StudySideKind, std::optional<SideFiles>> kept = BringSideDataInStep(told, sideUnread);
    std::string measurementsUnread;
    LoadMarksAndMeasurements(kept, measurementsUnread);
    UpdateAllViews(nullptr);
    ComputeMaxMets();
    BuildStagePrintPages();
    ApplyHighPassFilter();
    if (m_MeasurementsLoaded)
        ComputeTendencies();
    else if (DocumentHost* host = GetHost())
        host->ShowReviewPane(false);

    // 13. to 16. A study whose signal could not be read is shown as far as it was read and
    // never offered for saving: a save would replace its stored signal with nothing.
    if (signalRead)
        m_OpenedWithoutSignal.reset();
    else
        m_OpenedWithoutSignal = folderWithoutFiles.string();
    m_ReportId = m_StudyId;
    m_Changed = FALSE;
    SetModifiedFlag(signalRead);
    SetLastQrsFrame(frames);
    SetLastAnalysedFrame(frames);
    LoadSettings();
    // The study keeps no filters of its own: its review and print show the filter bar's.
    m_ReviewProtocol->SetInitialFilters(ShownFilters());
    if (IsWindowsVista())
        ShowBeatMeasurementsClose(kClosingBeatFrame);
    // A study this version saved (type 1) says nothing of late potentials: PROCESS stays as it
    // was. Whatever its type, a recording of the study it replaced is no recording of its own.
    m_Ptv.OnStudyOpened(s.m_nStudyType == 2   ? std::optional<bool>(true)
                        : s.m_nStudyType == 0 ? std::optional<bool>(false)
                                              : std::nullopt);
    // What a save of the study would write in its rows now: a save that would write the same
    // leaves them, and another workstation's save of them, as they are.
    m_Held.Read({StudyRecord(), m_ErgoEvents.RowsToStore()}, GetLastQrsFrame());
    TellOpened(signalRead, unread, folderWithoutFiles, broughtBack, sideUnread, measurementsUnread);
    // What became of working copies that held what the database does not keep.
    TellAll(told);
}

bool CMervaneDoc::TakeStoredSignal(int studyId, std::string& why)
{
    // The signal as an opening reads it into the recording store, laid out by the rows stored with
    // it: each row held here lies where the stored row of its stage does.
    StoredValues stored;
    TStudyData read;
    QStringList unread;
    const DatabaseMessageHandler shown = SetDatabaseMessageHandler([&unread](const QString& text) { unread << text; });
    DocumentSamplerBlocks blocks(GetSampler());
    const bool signalRead = ReadStoredValues(stored, studyId) && LoadStoredStudy(&m_Database, studyId, read, &blocks);
    SetDatabaseMessageHandler(shown);
    if (!signalRead) {
        why = (unread.isEmpty() ? QStringLiteral("-") : unread.join(u'\n')).toStdString();
        return false;
    }
    m_HeldRows = stored.events;
    m_FirstFrames = read.m_FirstFrames;
    const DWORD frames = DWORD(read.m_nSignalBlockSize / kFrameBytes);
    m_SaveFormat = read.m_nSaveFormat;
    m_SecondsKept = read.m_nTimeSaved;
    m_TestEnd = DWORD(std::max(0, read.m_nTestEnd));
    m_RecordingLength = frames;
    SetLastQrsFrame(frames);
    SetLastAnalysedFrame(frames);
    MarkRowsInReview();
    UpdateAllViews(nullptr);
    return true;
}

BOOL CMervaneDoc::ReadStudyToOpen(int studyId, TStudyData& s, QStringList& unread,
                                  std::filesystem::path& folderWithoutFiles, std::string& broughtBack)
{
    // Reading the signal cannot stop half-way: the dialog has no Cancel.
    CProgressDlg progress(CProgressDlg::kOpeningStudyText, FALSE);
    progress.Create(DialogParent());
    progress.SetRange(0, 100);
    DocumentSamplerBlocks blocks(GetSampler(), &progress);
    // A database put back from an earlier copy names files a later save replaced: they are
    // copied back from where they are still kept, once, and the reading finds them in place.
    const SignalBringBack bringBack = BringBackSignalFiles(m_Database, studyId);
    for (const BroughtBackSignalFile& file : bringBack.brought)
        broughtBack += (broughtBack.empty() ? "" : "\n") + FormatResourceString(kSignalBroughtBackFileText,
                                                                               file.file.c_str(), file.from.c_str());
    unread.append(QStringList(bringBack.failed.begin(), bringBack.failed.end()));
    const DatabaseMessageHandler shown = SetDatabaseMessageHandler([&unread](const QString& text) { unread << text; });
    const BOOL signalRead = LoadStoredStudy(&m_Database, studyId, s, &blocks, &folderWithoutFiles);
    SetDatabaseMessageHandler(shown);
    progress.DestroyWindow();
    if (!signalRead)
        s.m_nSignalBlockSize = 0;
    return signalRead;
}

void CMervaneDoc::TellOpened(BOOL signalRead, QStringList unread, const std::filesystem::path& folderWithoutFiles,
                             const std::string& broughtBack, const std::string& sideUnread,
                             const std::string& measurementsUnread)
{
    if (!broughtBack.empty())
        AfxMessageBox(FormatResourceString(kSignalBroughtBackText, broughtBack.c_str()), MB_OK | MB_ICONINFORMATION);
    if (!signalRead && !folderWithoutFiles.empty()) {
        // None of its files is here: the user learns which folder was looked in, and how the
        // studies of other workstations open with their signal.
        AfxMessageBox(FormatResourceString(kStudySignalNotInFolderText, folderWithoutFiles.c_str()) + "\n\n" +
                          FormatResourceString(kSharedDataFolderText) + "\n\n" +
                          FormatResourceString(kOpenedWithoutSignalText),
                      MB_OK | MB_ICONEXCLAMATION);
    } else if (!signalRead) {
        if (unread.isEmpty())
            unread << QStringLiteral("-");
        AfxMessageBox(FormatResourceString(kStudySignalUnreadText, unread.join(u'\n').toStdString().c_str()),
                      MB_OK | MB_ICONEXCLAMATION);
    } else if (!sideUnread.empty()) {
        AfxMessageBox(FormatResourceString(kSideDataUnreadText, sideUnread.c_str()), MB_OK | MB_ICONEXCLAMATION);
    } else if (!m_MeasurementsLoaded) {
        TellOpenedWithoutMeasurements(measurementsUnread);
    }
}

void CMervaneDoc::TakeStudyRowValues(const TStudyData& s)
{
    m_PatientName = s.m_strPatientName.toStdString();
    m_PatientId = s.m_nPatientId;
    m_AttendantId = s.m_nAttendantId;
    m_AttendantName = s.m_strAttendantName.toStdString();
    m_ReferringPhysician = s.m_strReferring.toStdString();
    m_Operator = s.m_strOperator.toStdString();
    m_Height = DecimalCommaToPoint(s.m_strHeight.toStdString());
    m_Weight = float(ParseTypedNumber(s.m_strWeight.toStdString()));
    if (m_Weight < 0.0f)
        m_Weight = kDefaultWeight;
    m_Interpretation = s.m_strInterpretation.toStdString();
    m_Medication = s.m_strMedication.toStdString();
    m_AditionalInfo = s.m_strAdditionalInfo.toStdString();
    m_Observations = s.m_strObservations.toStdString();
    m_StudyDateTime = s.m_Date;
    m_ErgoProtocolName = s.m_strProtocolName.toStdString();
    m_Description = s.m_strProtocolDescription.toStdString();
    m_DeviceType = s.m_strProtocolType.toStdString();
}

void CMervaneDoc::TakeStudyValues(const TStudyData& s, DWORD frames)
{
    TakeStudyRowValues(s);
    SetLastUsedProtocol(m_ErgoProtocolName);
    SetLastUsedConfigPrint(s.m_strPrintConfig.toStdString());
    m_StudyId = s.m_nStudyId;
    m_BaseFileNumber = s.m_nBaseFileNumber;
    m_FirstSaveId = s.m_nStudyId;
    m_StudyMark = s.m_strStudyMark.toStdString();
    m_RecordingLength = frames;
    // The signal held is laid out as the study was stored, and a save keeps it so unless the user
    // chooses another format.
    m_StoredFormat = s.m_nSaveFormat;
    m_StoredSeconds = s.m_nTimeSaved;
    TakeSaveFormat(s);
    m_SaveFormat = s.m_nSaveFormat;
    m_SecondsKept = s.m_nTimeSaved;
    m_TestEnd = DWORD(s.m_nTestEnd);
    SetLastQrsFrame(frames);
    TakePatientRow();
}

std::map<StudySideKind, std::optional<SideFiles>> CMervaneDoc::BringSideDataInStep(std::vector<std::string>& told,
                                                                                 std::string& unread)
{
    const QString mark = QString::fromStdString(m_StudyMark);
    // The marks and measured beats of the study opened, read or not: nothing of the one before.
    std::map<StudySideKind, std::optional<SideFiles>> kept{{StudySideKind::Marks, std::nullopt},
                                                           {StudySideKind::Measurements, std::nullopt}};
    m_SideVersions.clear();
    m_SideCopy.clear();
    m_CopiesLeft.clear();
    m_FindingsAtEditorOpen.reset();
    m_StudyHeldNow = false;
    try {
        BookHold hold(*this);
        const StudySideVersions stored = ReadStudySideVersions(m_Database, m_StudyId, mark);
        for (StudySideKind kind : kStudySideKinds) {
            // The marks and measured beats are loaded from what the study keeps once in step.
            const bool loaded = kind == StudySideKind::Marks || kind == StudySideKind::Measurements;
            BringCopyInStep(kind, StoredKind(stored, kind), false, true, told, loaded ? &kept[kind] : nullptr);
        }
        PruneBook();
        // A copy left as it was gives nothing: the study shows what the database keeps, and its
        // save stores what is changed of it here.
        for (StudySideKind kind : {StudySideKind::Marks, StudySideKind::Measurements}) {
            if (kept[kind])
                continue;
            const TSideStored now = StoredKind(stored, kind);
            kept[kind] = now.digest.isEmpty() ? SideFiles() : ReadStudySideKind(m_Database, m_StudyId, mark, kind);
            m_SideVersions[kind] = StudySideVersionsOf(m_Database, m_StudyId, mark, kind, now);
            m_SideCopy[kind] = now.digest;
        }
    } catch (const CDBException& e) {
        // Every working copy stays as it is: nothing of them is taken for the study's.
        unread = e.m_strError.toStdString();
        zave::log::Warning("what study " + std::to_string(m_StudyId) + " keeps beside its rows cannot be read: " +
                           unread);
        m_SideVersions.clear();
        m_SideCopy.clear();
    }
    return kept;
}

void CMervaneDoc::LoadMarksAndMeasurements(const std::map<StudySideKind, std::optional<SideFiles>>& kept,
                                           std::string& measurementsUnread)
{
    // Only the kinds given: the study keeps what it holds of the others.
    const auto bytesOf = [&kept](StudySideKind kind) -> std::optional<std::string> {
        const auto at = kept.find(kind);
        if (at == kept.end() || !at->second || at->second->empty())
            return std::nullopt;
        return at->second->begin()->second.toStdString();
    };
    if (kept.count(StudySideKind::Measurements)) {
        m_MeasurementsLoaded = FALSE;
        if (const std::optional<std::string> beats = bytesOf(StudySideKind::Measurements)) {
            m_MeasurementsLoaded = m_SignalAnalizer->LoadMeasurementsFrom(*beats, &measurementsUnread);
            if (!m_MeasurementsLoaded)
                zave::log::Warning("the measured beats of study " + std::to_string(m_StudyId) +
                                   " are not read: " + measurementsUnread);
        } else {
            m_SignalAnalizer->Reset();
        }
        // What a save compares the measured beats with: their encoding as loaded.
        if (m_SideCopy.count(StudySideKind::Measurements) && m_MeasurementsLoaded)
            m_SideCopy[StudySideKind::Measurements] =
                KindDigestOf({{QString(), QByteArray::fromStdString(m_SignalAnalizer->EncodedMeasurements())}});
    }
    if (!kept.count(StudySideKind::Marks))
        return;
    std::vector<UINT> marks;
    if (m_SaveFormat == 0) {
        if (const std::optional<std::string> bytes = bytesOf(StudySideKind::Marks)) {
            std::string error;
            if (std::optional<std::vector<UINT>> read = zave::marks::DecodeMarks(*bytes, &error))
                marks = std::move(*read);
            else
                zave::log::Warning("the marks of study " + std::to_string(m_StudyId) + " are not read: " + error);
        }
    }
    {
        std::lock_guard lock(m_MarksLock);
        m_Marks.assign(marks.begin(), marks.end());
        m_MarkCount = int(m_Marks.size());
    }
    if (m_SideCopy.count(StudySideKind::Marks))
        m_SideCopy[StudySideKind::Marks] = KindDigestOf({{QString(), QByteArray::fromStdString(zave::marks::EncodeMarks(marks))}});
}

void CMervaneDoc::ReadStageRowEvents(const TStudyData& study, std::vector<TErgoEvent>& events, std::vector<int>& kinds)
{
    CDB_EtapasEstudio rows(&m_Database);
    rows.GetErgoEvents(study);
    for (; !rows.IsEOF(); rows.MoveNext()) {
        TErgoEvent event;
        event.time = rows.GetTickInicio();
        event.diastolic = rows.GetDiastolica();
        event.systolic = rows.GetSistolica();
        event.stage = rows.GetEtapaNum();
        event.mets = rows.GetO2cons();
        event.name = (rows.GetTipoentrada() == 1 ? rows.GetComentario() : rows.GetDescripcion()).toStdString();
        event.heartRate = rows.GetPulsaciones();
        event.loadText = rows.GetCarga().toStdString();
        event.printPercentage = rows.GetPorcentPrint();
        event.interpretation = rows.GetInterpretacionEcg().toStdString();
        event.printTime = rows.GetTickPrint();
        event.measurementLead = rows.GetLeadDlg();
        event.comparisonLead = rows.GetLeadCompear();
        events.push_back(event);
        kinds.push_back(rows.GetTipoentrada());
    }
}

void CMervaneDoc::MarkEventsInReview(const TStudyData& study, const std::vector<int>& kinds)
{
    const std::vector<TErgoEvent>& events = GetErgoEventArray();
    std::size_t file = 0;  // the signal file of the next stage row
    const auto firstFrameOf = [&study](std::size_t k) {
        return k < study.m_FirstFrames.size() ? study.m_FirstFrames[k] : 0;
    };
    for (std::size_t i = 0; i < events.size() && i < kinds.size(); ++i) {
        const TErgoEvent& event = events[i];
        switch (kinds[i]) {
        case 0: {
            // The stage's place in the loaded recording: the start of its file (the whole
            // recording keeps 10 s before the first file's start).
            // A first stage shorter than that starts at the recording's start.
            const int at = file > 0 ? firstFrameOf(file) : (study.m_nSaveFormat == 0 ? firstFrameOf(1) - 10000 : 0);
            m_ReviewProtocol->AddStageChangeAt(event.name, std::max(at, 0));
            // A row without a reading (0/0) draws none.
            if (zave::exercise::HasReading(event))
                m_ReviewProtocol->AddPAEventAt(event.systolic, event.diastolic, event.stage, std::max(at, 0));
            ++file;
            break;
        }
        case 1:
            if (study.m_nSaveFormat == 0)
                m_ReviewProtocol->AddErgoCommentAt(event.name, event.time);
            ++file;
            break;
        default:
            break;
        }
    }
}

int CMervaneDoc::LoadStageRows(const TStudyData& study)
{
    std::vector<int> kinds;
    int result = 0;
    try {
        ReadStageRowEvents(study, GetErgoEventArray(), kinds);
    } catch (const CDBException& e) {
        ReportDatabaseError(e.m_strError, e.m_strStatement);
        result = e.m_nRetCode != 0 ? e.m_nRetCode : -1;
    }
    // A study an earlier version saved with each basal row's own reading reads as the rest; the
    // table keeps what those rows held, for the study's next save. The review marks the readings
    // as the study shows them.
    m_ErgoEvents.PairOwnBasalReadings();
    MarkEventsInReview(study, kinds);
    return result;
}
