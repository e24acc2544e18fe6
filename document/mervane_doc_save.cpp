// Saving the study into the database, and closing it.

#include "zave/document/mervane_doc.h"

#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"
#include "zave/core/helpers.h"
#include "zave/docview/app.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <algorithm>
#include <climits>

namespace {

// The recording store as the signal files read it.
class SamplerBlocks final : public ISamplerBlocks {
public:
    explicit SamplerBlocks(zave::com::ComPtr<ISampler> sampler) : m_Sampler(std::move(sampler)) {}
    HRESULT GetRTBlock(UINT wordIndex, short* destination, UINT count) override
    {
        if (!m_Sampler)
            return E_FAIL;
        if (wordIndex == kLoadSavedFrames)
            return m_Sampler->GetRTBlock(-1, destination, count);
        if (wordIndex > UINT(INT_MAX))
            return E_FAIL;
        return m_Sampler->GetRTBlock(INT(wordIndex), destination, count);
    }

private:
    zave::com::ComPtr<ISampler> m_Sampler;
};

QString Text(const std::string& text) { return QString::fromStdString(text); }

// One string of a longer message, with what goes before it.
struct TextPart {
    UINT id;
    const char* before;
};

std::string Composed(std::initializer_list<TextPart> parts)
{
    std::string text;
    for (const TextPart& part : parts)
        text += part.before + FormatResourceString(part.id);
    return text;
}

// What a save kept aside of another study, and the files beside the database it could not write,
// as the last paragraphs of its message.
std::string SideFilesMessagePart(const std::vector<zave::core::SideFileKeptAside>& kept,
                                 const std::vector<std::string>& notWritten)
{
    std::string text;
    if (const std::string keptText = CMervaneDoc::KeptAsideText(kept); !keptText.empty())
        text += "\n\n" + keptText;
    for (const std::string& line : notWritten)
        text += "\n\n" + line;
    return text;
}

// "The study stays in the database as it was stored; ... Close it?"
constexpr UINT kStoredStaysText = 6463;

}  // namespace

std::string CMervaneDoc::MessageText(UINT id)
{
    // The strings that end the longer messages.
    constexpr UINT kSaveBeforeReplacingAnswersText = 6462, kIfStoredText = 6464,
                   kIfNotStoredClosingText = 6465, kCloseOnceTheServerAnswersText = 6475,
                   kReplaceOnceTheServerAnswersText = 6467, kCloseSaveLaterText = 6468, kOnlyChangesGoText = 6469,
                   kReplaceAndLoseText = 6564;
    switch (id) {
    case kDropStoredShortRecordingText:
    case kDropStoredUnsavableText:
        return Composed({{id, ""}, {kStoredStaysText, " "}});
    case kSaveNotKnownBeforeReplacingText:
        return Composed({{id, ""}, {kSaveBeforeReplacingAnswersText, "\n\n"}});
    case kCloseNotKnownText:
        return Composed({{kCloseNotKnownText, ""}, {kIfStoredText, "\n\n"}, {kIfNotStoredClosingText, " "},
                         {kCloseOnceTheServerAnswersText, "\n\n"}});
    case kReplaceNotKnownText:
        return Composed({{kCloseNotKnownText, ""}, {kIfStoredText, "\n\n"}, {kReplaceNotKnownText, " "},
                         {kReplaceOnceTheServerAnswersText, "\n\n"}});
    case kCloseStoredUnsavedText:
        return Composed({{id, ""}, {kCloseSaveLaterText, "\n\n"}});
    case kDropUntestedRecordingText:
        return Composed({{id, ""}, {kReplaceAndLoseText, "\n"}});
    case kCloseUntestedRecordingText:
        return Composed({{kDropUntestedRecordingText, ""}, {id, "\n"}});
    case kCloseStoredNotKnownText:
        return Composed({{id, ""}, {kOnlyChangesGoText, " "}, {kCloseOnceTheServerAnswersText, "\n\n"}});
    default:
        return FormatResourceString(id);
    }
}

std::string CMervaneDoc::UnsavableRecordingMessage(bool dropping)
{
    // A study opened without its signal has an empty recording here, whatever its length was.
    if (!m_OpenedWithoutSignal)
        return MessageText(UnsavableRecordingText(dropping));
    const std::string& folder = *m_OpenedWithoutSignal;
    const std::string why = folder.empty() ? FormatResourceString(kStudySignalUnreadableText)
                                           : FormatResourceString(kStudySignalNotInFolderText, folder.c_str());
    if (dropping)
        return why + Composed({{kDropWithoutSignalText, "\n\n"}, {kStoredStaysText, " "}});
    return why + Composed({{kNotSavedWithoutSignalText, "\n\n"}});
}

void CMervaneDoc::ResetStudySave()
{
    m_SaveCounter = 0;
    m_FirstSaveId = -1;
    m_LastSavedFileNumber = 0;
    m_FirstFrames.clear();
    m_MeasurementsLoaded = FALSE;
    m_UnresolvedSave.reset();
    m_StudyMark.clear();
    m_ReportMark.clear();
    m_OpenedWithNumber = 0;
    m_OpenedWithoutSignal.reset();
}

std::string CMervaneDoc::GetAttachedProtocolType() const
{
    // The chosen protocol sets the device type: "Treadmill", "Treadmill_Rampa" or "Bicycle".
    return m_ErgoProtocolName.empty() ? std::string() : m_DeviceType;
}

BOOL CMervaneDoc::SaveStudyToDatabase()
{
    CEstudios writer(&m_Database);
    // A study stored anew writes down, before its commit, that its files are to follow it, so
    // that a program stopped before it moved them moves them at its next start.
    std::optional<zave::core::StudyFileMove> movesWritten;
    writer.m_onStoredAnew = [&movesWritten](int oldId, const QString& oldMark, int newId, const QString& newMark) {
        const zave::core::StudyFileMove move{oldId, oldMark.toStdString(), newId, newMark.toStdString()};
        std::string why;
        if (zave::core::StudyFileMoveJournal().Record(move, &why))
            movesWritten = move;
        else
            zave::log::Warning("the move of study " + std::to_string(oldId) + "'s files to " + std::to_string(newId) +
                               " cannot be written down: " + why);
    };
    // What the save keeps aside of another study is told with its message.
    m_KeptAside.clear();
    m_NotWritten.clear();
    m_CollectingKeptAside = true;
    struct Collecting {
        CMervaneDoc& doc;
        ~Collecting() { doc.m_CollectingKeptAside = false; }
    } collecting{*this};
    // A save whose answer was lost is settled first: adopted when it was stored, so that this
    // save updates it rather than storing the study a second time.
    bool earlierStored = false;
    int noLongerOurs = 0;          // the id whose row had gone or held another study, when a save stored a new one
    bool otherStudyInRow = false;  // that row held another study
    std::vector<std::string> notMoved;  // what could not follow the study to its new number
    if (m_UnresolvedSave) {
        switch (writer.ResolveSave(*m_UnresolvedSave)) {
        case CommitOutcome::NotKnown:
            AfxMessageBox(writer.m_strSaveError.toStdString(), MB_OK | MB_ICONSTOP);
            return FALSE;
        case CommitOutcome::Committed:
            noLongerOurs = m_UnresolvedSave->noLongerOurs;
            otherStudyInRow = m_UnresolvedSave->otherStudyInRow;
            StudyStored(m_UnresolvedSave->study, m_UnresolvedSave->events, noLongerOurs,
                        m_UnresolvedSave->oldMark.toStdString(), &notMoved);
            earlierStored = true;
            break;
        case CommitOutcome::NotCommitted:
            if (m_UnresolvedSave->noLongerOurs > 0)
                zave::core::StudyFileMoveJournal().Remove({m_UnresolvedSave->noLongerOurs,
                                                            m_UnresolvedSave->oldMark.toStdString(),
                                                            m_UnresolvedSave->study.m_nStudyId,
                                                            m_UnresolvedSave->study.m_strStudyMark.toStdString()});
            break;
        }
        m_UnresolvedSave.reset();
    }
    TStudyData s;
    s.m_nStudyId = m_StudyId;
    s.m_nPatientId = m_PatientId;
    s.m_strHeight = Text(m_Height);
    s.m_strWeight = Text(*FormatWeight());
    s.m_nAttendantId = m_AttendantId;
    s.m_strAttendantName = Text(m_AttendantName);
    s.m_strReferring = Text(m_ReferringPhysician);
    s.m_strOperator = Text(m_Operator);
    s.m_nInstitutionId = 0;
    s.m_Date = m_StudyDateTime;
    s.m_strInterpretation = Text(m_Interpretation);
    s.m_strAdditionalInfo = Text(m_AditionalInfo);
    s.m_strMedication = Text(m_Medication);
    s.m_nStudyType = 1;
    s.m_strProtocolDescription = Text(m_Description);
    s.m_strProtocolName = Text(m_ErgoProtocolName);
    s.m_strProtocolType = Text(GetAttachedProtocolType());
    s.m_strObservations = Text(m_Observations);
    if (m_SaveCounter == 0) {
        writer.SetNewStudy(TRUE);
    } else {
        writer.SetNewStudy(FALSE);
        s.m_nStudyId = m_FirstSaveId;
    }
    s.m_strStudyMark = Text(m_StudyMark);
    const std::string markBefore = m_StudyMark;
    s.m_bStoredStudy = m_StoredStudy;
    s.m_nSaveFormat = m_SavePreference.m_Mode;
    s.m_nTimeSaved = m_SavePreference.m_Mode == CSavePreference_Dlg::kComplete   ? 0
                     : m_SavePreference.m_Mode == CSavePreference_Dlg::kStandard ? 10
                                                                                   : m_SavePreference.m_Seconds;
    // A file numbered 0 would be taken for one an earlier save wrote.
    s.m_nBaseFileNumber = m_StoredStudy ? int(m_LastFileNumber) : std::max(1, int(m_LastFileNumber));
    s.m_FirstFrames = m_FirstFrames;
    ResetStagePrintWindows();
    s.m_strPrintConfig = Text(m_LastUsedConfigPrint);

    const std::vector<TErgoEvent> events = m_ErgoEvents.RowsToStore();
    const DWORD lastQrs = GetLastQrsFrame();
    DWORD lastR = lastQrs;
    SamplerBlocks sampler(GetSampler());
    if (!writer.SaveStudy(s, events, &sampler, m_LastSavedFileNumber, lastR, GetLastAnalysedFrame(), IsScanning())) {
        if (writer.m_unresolvedSave) {
            m_UnresolvedSave = std::move(writer.m_unresolvedSave);
            AfxMessageBox(writer.m_strSaveError.toStdString(), MB_OK | MB_ICONSTOP);
            return FALSE;
        }
        // Nothing of that save was kept: its files have nowhere to go.
        if (movesWritten)
            zave::core::StudyFileMoveJournal().Remove(*movesWritten);
        std::string why = writer.m_strSaveError.toStdString();
        if (earlierStored)
            why += "\n" + FormatResourceString(kEarlierSaveStoredText);
        AfxMessageBox(FormatResourceString(kStudyNotSavedText, why.c_str()) +
                          StoredAnewText(noLongerOurs, otherStudyInRow, m_StudyId, notMoved) +
                          SideFilesMessagePart(m_KeptAside, m_NotWritten),
                      MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    if (lastR != lastQrs)
        SetLastQrsFrame(lastR);
    if (writer.m_nNoLongerOurs > 0) {
        noLongerOurs = writer.m_nNoLongerOurs;
        otherStudyInRow = writer.m_bOtherStudyInRow;
    }
    StudyStored(s, int(events.size()), writer.m_nNoLongerOurs, markBefore, &notMoved);
    SetStudyChanged(FALSE);
    AfxMessageBox(FormatResourceString(kDataSavedText) + StoredAnewText(noLongerOurs, otherStudyInRow, m_StudyId, notMoved) +
                      SideFilesMessagePart(m_KeptAside, m_NotWritten),
                  MB_OK);
    return TRUE;
}

std::string CMervaneDoc::StoredAnewText(int oldId, bool otherStudyInRow, int newId,
                                        const std::vector<std::string>& notMoved)
{
    if (oldId <= 0)
        return std::string();
    std::string text = "\n\n";
    if (otherStudyInRow)
        text += FormatResourceString(kStoredAsNewStudyText, oldId) + " " +
                FormatResourceString(kStoredAsNewStudyNumberText, newId);
    else
        text += FormatResourceString(kStoredAgainText, oldId, newId);
    if (!notMoved.empty())
        text += "\n\n" + NotMovedText(oldId, notMoved);
    return text;
}

std::string CMervaneDoc::NotMovedText(int oldId, const std::vector<std::string>& notMoved)
{
    std::string text = FormatResourceString(kFilesNotMovedText, oldId);
    for (const std::string& line : notMoved)
        text += "\n" + line;
    return text;
}

void CMervaneDoc::StudyStored(const TStudyData& s, int events, int renumberedFrom, const std::string& markBefore,
                              std::vector<std::string>* notMoved)
{
    const int studyId = s.m_nStudyId;
    // The study's mark first: what follows makes its places its own under it.
    m_StudyMark = s.m_strStudyMark.toStdString();
    // What this workstation keeps of the study under its old number goes with it to the new one,
    // before anything is written there; what is not its own (another study's, or an earlier
    // version's that cannot be told) stays. A move that fails is tried again at the next start
    // or open, and the study keeps reading its findings where they are meanwhile.
    bool findingsMoved = true;
    if (renumberedFrom > 0 && studyId > 0 && renumberedFrom != studyId) {
        const zave::core::StudyFileMove move{renumberedFrom, markBefore, studyId, m_StudyMark};
        bool failed = false;
        std::vector<std::string> lines = MoveStudyFiles(move, findingsMoved, failed, m_KeptAside);
        if (notMoved)
            notMoved->insert(notMoved->end(), lines.begin(), lines.end());
        if (!failed)
            zave::core::StudyFileMoveJournal().Remove(move);
    }
    if (studyId > 0 && (!m_StoredStudy || m_MeasurementsLoaded)) {
        if (m_SignalAnalizer) {
            const std::filesystem::path file = CSignalAnalizer::MeasurementsFile(studyId);
            std::string why;
            if (ClaimSideFile(zave::core::StudySideFile(file), studyId, m_StudyMark, false, &why))
                m_SignalAnalizer->SaveMeasurements(studyId);
            else
                TellNotWritten(file, why);
        }
        SaveMarks(studyId);
    }
    // The study's signal now lies in the files the save wrote: the base number is theirs.
    m_BaseFileNumber = s.m_nBaseFileNumber;
    m_LastSavedFileNumber = WORD(s.m_nBaseFileNumber + events - 1);
    if (!m_StoredStudy)
        m_LastFileNumber = DWORD(s.m_nBaseFileNumber);
    // Every later save updates the study under this id: the first save's, or the new one a save
    // took when the row of the earlier id no longer held this study.
    if (studyId > 0 || m_SaveCounter == 0)
        m_FirstSaveId = studyId;
    ++m_SaveCounter;
    if (studyId > 0)
        m_StudyId = studyId;
    // A new study's findings move to the file of its id (a later save tries again when the
    // move failed; the findings stay under their own name meanwhile).
    if (m_StudyId > 0 && findingsMoved) {
        // They stay under their own name meanwhile, shown and printed with the study.
        QString why;
        if (m_FindingsFiles.StudySaved(m_StudyId, m_StudyMark, &m_KeptAside, &why)) {
            m_ReportId = m_StudyId;
            m_ReportMark = m_StudyMark;
        } else {
            TellNotWritten(FindingsFilePath(m_StudyId), why.toStdString());
        }
    }
    // A late-potential recording exported before the study had its id goes with it.
    m_Ptv.OnStudySaved();
}

BOOL CMervaneDoc::AskCloseStudy()
{
    if (AfxMessageBox(FormatResourceString(kCloseStudyQuestionText), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return FALSE;
    if (!LetStudyGo(StudyLeaving::ClosingProgram))
        return FALSE;
    CDocument::OnNewDocument();
    return TRUE;
}

bool CMervaneDoc::HoldsUnsavedRecording()
{
    return !m_StoredStudy && m_SaveCounter == 0 && GetRecordedFrames() > 0;
}

BOOL CMervaneDoc::LetStudyGo(StudyLeaving leaving)
{
    if (!IsModified()) {
        // A recording no save keeps (no test was started, it was too short, or Stop's save did
        // not go through) is not modified, yet another study replacing it, or the program
        // closing, loses it.
        if (!HoldsUnsavedRecording())
            return TRUE;
        if (!IsTestStarted()) {
            const UINT question =
                leaving == StudyLeaving::Replacing ? kDropUntestedRecordingText : kCloseUntestedRecordingText;
            return AfxMessageBox(MessageText(question), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
        }
    }
    if (GetLastQrsFrame() <= kLeastSavedQrsFrame)
        return DropUnsavableRecording();
    const bool stored = GetStudyId() > 0;
    if (leaving == StudyLeaving::Replacing) {
        const UINT question = stored            ? kSaveBeforeReplacingText
                              : m_UnresolvedSave ? kSaveNotKnownBeforeReplacingText
                                                 : kSaveUnstoredBeforeReplacingText;
        switch (AfxMessageBox(MessageText(question), MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES: break;
        // A stored study goes as it was last saved; one never stored would lose its recording.
        case IDNO: return stored || ConfirmLosingStudy(leaving, false);
        default: return FALSE;
        }
    }
    const unsigned failedBefore = m_FailedSaves;
    if (SaveStudy())
        return TRUE;
    // A save the user cancelled keeps the study. One the database or the disk refused would
    // keep it for good: the user may let it go, except a stored study about to be replaced,
    // whose No above already lets it go as it was last saved.
    if (m_FailedSaves == failedBefore || (stored && leaving == StudyLeaving::Replacing))
        return FALSE;
    if (stored) {
        // The program closes: the stored study stays in the database, only its changes go.
        const UINT question = m_UnresolvedSave ? kCloseStoredNotKnownText : kCloseStoredUnsavedText;
        return AfxMessageBox(MessageText(question), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
    }
    return ConfirmLosingStudy(leaving, true) ? TRUE : FALSE;
}

// Both questions let the study go only on an explicit Yes; the answer Enter gives keeps it.
// While a save's outcome is not known, they say that the study may be stored.
bool CMervaneDoc::ConfirmLosingStudy(StudyLeaving leaving, bool saveFailed)
{
    const bool closing = leaving == StudyLeaving::ClosingProgram;
    const bool notKnown = m_UnresolvedSave.has_value();
    const UINT first = notKnown ? (closing ? kCloseNotKnownText : kReplaceNotKnownText)
                                : (closing ? kCloseWithoutStudyText : kReplaceWithoutStudyText);
    const UINT last = notKnown ? (closing ? kCloseMayLoseText : kReplaceMayLoseText)
                               : (closing ? kLoseRecordingText : kReplaceLosesRecordingText);
    if (saveFailed &&
        AfxMessageBox(MessageText(first), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
        return false;
    return AfxMessageBox(MessageText(last), MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2) == IDYES;
}
