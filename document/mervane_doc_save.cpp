// Saving the study into the database, and closing it.

#include "zave/document/mervane_doc.h"

#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"
#include "zave/core/helpers.h"
#include "zave/core/stage_names.h"
#include "zave/docview/app.h"
#include "zave/signal/measurements_file.h"
#include "sampler_blocks.h"

#include <zave/log.h>
#include <zave/paths.h>

#include "zave/print/print_planning.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <system_error>

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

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

// The working copies a save could not write, as the last paragraphs of its message.
std::string NotWrittenPart(const std::vector<std::string>& notWritten)
{
    std::string text;
    for (const std::string& line : notWritten)
        text += "\n\n" + line;
    return text;
}

// The names of parts of a study as one text: "a, b and c".
std::string JoinedParts(const std::vector<std::string>& parts)
{
    if (parts.size() < 2)
        return parts.empty() ? std::string() : parts.back();
    std::string first = parts.front();
    for (std::size_t i = 1; i + 1 < parts.size(); ++i)
        first += ", " + parts[i];
    return FormatResourceString(CMervaneDoc::kPartsJoinedText, first.c_str(), parts.back().c_str());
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
    case kSaveNotKnownBeforeReplacingText:
        return Composed({{id, ""}, {kSaveBeforeReplacingAnswersText, "\n\n"}});
    case kCloseNotKnownText:
        return Composed({{kCloseNotKnownText, ""}, {kIfStoredText, "\n\n"}, {kIfNotStoredClosingText, " "},
                         {kCloseOnceTheServerAnswersText, "\n\n"}});
    case kReplaceNotKnownText:
        return Composed({{kCloseNotKnownText, ""}, {kIfStoredText, "\n\n"}, {kReplaceNotKnownText, " "},
                         {kReplaceOnceTheServerAnswersText, "\n\n"}});
    case kCloseStoredUnsavedText:
    case kCloseStoredNotSavedText:
    case kCloseHeldNotSavedText:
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

std::string CMervaneDoc::ReplaceQuestion(const CStudySaveConflict& conflict, int rowsLostOf,
                                         const std::vector<std::string>& lines)
{
    const std::string lost =
        rowsLostOf > 0 ? FormatResourceString(kValuesLostOtherStoredText,
                                              FormatResourceString(kStudyValuesPartText).c_str(), rowsLostOf) +
                             "\n\n"
                       : std::string();
    std::vector<std::string> parts;
    if (conflict.rows)
        parts.push_back(FormatResourceString(kStudyValuesPartText));
    for (const auto& [kind, version] : conflict.kinds)
        parts.push_back(PartName(kind));
    std::string named;
    for (const std::string& line : lines)
        named += line + "\n\n";
    return lost + FormatResourceString(kReplaceOtherVersionText, JoinedParts(parts).c_str()) + "\n\n" + named +
           FormatResourceString(kReplaceOtherVersionQuestion);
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

void CMervaneDoc::LayOutStagePages(SHORT format, SHORT seconds)
{
    m_StoredFormat = format;
    m_StoredSeconds = seconds;
    // From the rows as they are now: each stage's row in the tables is its event's.
    BuildStagePrintPages();
    zave::print::ResetStagePrintWindows(GetPrintStudy(), format, seconds, GetTestEnd());
}

void CMervaneDoc::TakeSaveFormat(const TStudyData& s)
{
    m_SavePreference.m_Mode = s.m_nSaveFormat;
    if (s.m_nSaveFormat == CSavePreference_Dlg::kSummary)
        m_SavePreference.m_Seconds = s.m_nTimeSaved;
}

bool CMervaneDoc::HoldsSignalFor(const TStudyData& written, const std::vector<TErgoEvent>& rows)
{
    // A recording made here holds every stage whole; a stored signal opened here, each stage as the
    // save that stored it kept it. Stage by stage, what the save writes must lie in what is held.
    if (!m_StoredSignal)
        return true;
    const std::vector<TErgoEvent>& held = m_HeldRows;
    const long long heldEnd = zave::print::StoredTestEnd(held, m_SaveFormat, m_SecondsKept, GetRecordedFrames(), m_TestEnd);
    std::vector<TStageStretch> kept;
    for (std::size_t i = 0; i < held.size(); ++i)
        if (held[i].stage >= 0)
            kept.push_back(zave::exercise::KeptStretchOf(held, i, m_SaveFormat, m_SecondsKept, heldEnd));
    std::size_t k = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].stage < 0)
            continue;
        const TStageStretch wanted =
            zave::exercise::KeptStretchOf(rows, i, written.m_nSaveFormat, written.m_nTimeSaved, written.m_nTestEnd);
        const bool holds = k < kept.size() && wanted.first >= kept[k].first && wanted.end <= kept[k].end;
        if (wanted.first < wanted.end && !holds)
            return false;
        ++k;
    }
    return true;
}

std::vector<int> CMervaneDoc::HeldFirstFrames(const std::vector<TErgoEvent>& rows)
{
    return zave::study_values::FirstFramesIn(rows, m_HeldRows, m_FirstFrames,
                                             int(std::min<UINT>(GetRecordedFrames(), INT_MAX)));
}

void CMervaneDoc::ResetStudySave()
{
    m_SaveCounter = 0;
    m_FirstSaveId = -1;
    m_LastSavedFileNumber = 0;
    m_HeldRows.clear();
    m_FirstFrames.clear();
    m_MeasurementsLoaded = FALSE;
    m_StudyMark.clear();
    m_Held = HeldStudy();
    m_SideVersions.clear();
    m_SideCopy.clear();
    m_CopiesLeft.clear();
    m_FindingsAtEditorOpen.reset();
    m_OpenedWithoutSignal.reset();
    m_StoredFormat = m_StoredSeconds = 0;
    m_TestEnd = 0;
}

std::string CMervaneDoc::GetAttachedProtocolType() const
{
    // The chosen protocol sets the device type: "Treadmill", "Treadmill_Rampa" or "Bicycle".
    return m_ErgoProtocolName.empty() ? std::string() : m_DeviceType;
}

DWORD CMervaneDoc::GetTestEnd()
{
    if (m_StoredSignal)
        return zave::print::StoredTestEnd(GetErgoEventArray(), m_SaveFormat, m_SecondsKept, GetRecordedFrames(), m_TestEnd);
    return zave::exercise::TestEndOf(GetErgoEventArray(), GetLastQrsFrame(), GetLastAnalysedFrame());
}

TStudyData CMervaneDoc::StudyRecord()
{
    TStudyData s;
    s.m_nStudyId = m_StudyId;
    s.m_nPatientId = m_PatientId;
    s.m_strPatientName = Text(m_PatientName);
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
    s.m_bStoredStudy = m_StoredStudy;
    s.m_nSaveFormat = m_SavePreference.m_Mode;
    s.m_nTimeSaved = m_SavePreference.m_Mode == CSavePreference_Dlg::kComplete   ? 0
                     : m_SavePreference.m_Mode == CSavePreference_Dlg::kStandard ? 10
                                                                                   : m_SavePreference.m_Seconds;
    // A file numbered 0 would be taken for one an earlier save wrote.
    s.m_nBaseFileNumber = m_StoredStudy ? int(m_LastFileNumber) : std::max(1, int(m_LastFileNumber));
    s.m_FirstFrames = HeldFirstFrames(GetErgoEventArray());
    s.m_nTestEnd = int(std::min<DWORD>(GetTestEnd(), INT_MAX));
    s.m_strPrintConfig = Text(m_LastUsedConfigPrint);
    return s;
}

TStudyData CMervaneDoc::SaveRecord(CEstudios& writer)
{
    // The writer files the study under the person its patient row marks, whatever their number now.
    TStudyData s = StudyRecord();
    if (m_SaveCounter == 0) {
        writer.SetNewStudy(TRUE);
    } else {
        writer.SetNewStudy(FALSE);
        s.m_nStudyId = m_FirstSaveId;
    }
    s.m_strStudyMark = Text(m_StudyMark);
    m_Held.IntoSave(s);
    if (m_PatientRowId == m_PatientId)
        s.m_PatientRow = m_PatientRow;
    return s;
}

SaveOutcome CMervaneDoc::SaveStudyToDatabase(bool storeDeletedAgain)
{
    CEstudios writer(&m_Database);
    // The working copies the save cannot write are told with its message.
    const NotWrittenCollection collecting(*this);
    // A save whose answer was lost is settled first: adopted when it was stored, so that this
    // save updates it rather than storing the study a second time.
    bool earlierStored = false;
    int noLongerOurs = 0;          // the id whose row had gone or held another study, when a save stored a new one
    bool otherStudyInRow = false;  // that row held another study
    int patientStoredAgain = 0;    // the patient id whose row had gone, when a save stored the patient again
    if (const std::optional<TUnresolvedSave> lost = m_Held.UnresolvedSave()) {
        if (m_Held.NotKnown()) {
            switch (writer.ResolveSave(*lost)) {
            case CommitOutcome::NotKnown:
                AfxMessageBox(writer.m_strSaveError.toStdString(), MB_OK | MB_ICONSTOP);
                return SaveOutcome::Failed;
            case CommitOutcome::Committed:
                StudyStored(lost->study, m_Held.UnresolvedWritten().events, !lost->newFiles.empty(),
                            lost->noLongerOurs, {});
                m_Held.TurnedOutStored();
                break;
            case CommitOutcome::NotCommitted:
                m_Held.Resolved();
                break;
            }
        }
        if (m_Held.TurnedOutStoredNow()) {
            // The format it stored is this save's too, unless its user chose another since.
            const TStudyData& then = m_Held.UnresolvedHeld().study;
            const bool formatAsThen = zave::study_values::SameLayout(m_SavePreference.m_Mode, m_SavePreference.m_Seconds,
                                                                     then.m_nSaveFormat, then.m_nTimeSaved);
            if (!TakeLostSave())
                return SaveOutcome::Cancelled;
            if (formatAsThen)
                TakeSaveFormat(lost->study);
            noLongerOurs = lost->noLongerOurs;
            otherStudyInRow = lost->otherStudyInRow;
            patientStoredAgain = lost->patientStoredAgainFrom;
            earlierStored = true;
        }
    }
    TStudyData s = SaveRecord(writer);
    s.m_bStoreDeletedAgain = storeDeletedAgain;
    // A save that lays the study out anew (a recording's first, or one in another format) prints each
    // stage from its default window and beat from then on; one that does not store puts the pages back.
    struct PagesKept {
        CMervaneDoc& doc;
        std::vector<TErgoEvent> events;
        TStageTables tables;
        SHORT format, seconds;
        bool kept = false;
        ~PagesKept()
        {
            if (kept)
                return;
            doc.GetErgoEventArray() = std::move(events);
            doc.GetPrintJobState().stageTables = std::move(tables);
            doc.m_StoredFormat = format;
            doc.m_StoredSeconds = seconds;
        }
    };
    std::optional<PagesKept> pages;
    if (!zave::study_values::SameLayout(s.m_nSaveFormat, s.m_nTimeSaved, m_StoredFormat, m_StoredSeconds)) {
        pages.emplace(PagesKept{*this, GetErgoEventArray(), GetPrintJobState().stageTables, m_StoredFormat,
                                m_StoredSeconds});
        LayOutStagePages(s.m_nSaveFormat, s.m_nTimeSaved);
    }
    CollectSideData(s);

    std::vector<TErgoEvent> events = m_ErgoEvents.RowsToStore();
    // The values held here; where another workstation's are merged in, the save writes `taken`,
    // which the study takes once it is stored.
    zave::study_values::StudyValuesVersion held{s, events};
    std::optional<zave::study_values::StudyValuesVersion> taken;
    // This workstation's parts that the user's No gives up to the other's, kept aside once stored.
    std::map<StudySideKind, SideFiles> givenUp;
    // The number the study had, where it was saved into the row another workstation stored it in.
    int storedAgainFrom = 0;
    // The chosen beats the format taken does not keep, by row, with the moment chosen.
    std::vector<std::pair<int, int>> beatsLost;
    // Every attempt writes the signal held here, the stage under way included. Where that keeps less
    // of a stage than the version written (a study opened in a shorter format, or before its test
    // went on, made fuller elsewhere), the signal as stored is taken in first. False, the user told
    // why, where it cannot be.
    const auto HoldSignalFor = [&](const TStudyData& written, const std::vector<TErgoEvent>& rows) {
        std::string why;
        if (HoldsSignalFor(written, rows) || TakeStoredSignal(s.m_nStudyId, why)) {
            held.study.m_FirstFrames = HeldFirstFrames(held.events);
            held.study.m_nTestEnd = s.m_nTestEnd = int(std::min<DWORD>(GetTestEnd(), INT_MAX));
            return true;
        }
        AfxMessageBox(FormatResourceString(kStudyNotSavedText,
                                           FormatResourceString(kStoredSignalUnreadText, why.c_str()).c_str()),
                      MB_OK | MB_ICONSTOP);
        return false;
    };
    if (!HoldSignalFor(s, events))
        return SaveOutcome::Failed;
    DocumentSamplerBlocks sampler(GetSampler());
    DWORD lastR = 0;
    for (;;) {
        lastR = GetLastQrsFrame();
        s.m_FirstFrames = HeldFirstFrames(events);
        if (writer.SaveStudy(s, events, &sampler, m_LastSavedFileNumber, lastR, GetLastAnalysedFrame()))
            break;
        if (writer.m_conflict && writer.m_conflict->deleted) {
            // Deleted on purpose since the save began: stored again only where the user agrees.
            if (const std::optional<SaveOutcome> refused = AgreeToStoreDeletedAgain(*writer.m_conflict->deleted))
                return *refused;
            s.m_bStoreDeletedAgain = true;
            continue;
        }
        if (writer.m_conflict) {
            // The database lost the study's row and another workstation stored it again under another
            // number: the user learns where, and the save meets it there as the other's, storing it once.
            if (writer.m_conflict->storedAs > 0 && writer.m_conflict->storedAs != s.m_nStudyId) {
                if (m_Held.Meet({HeldStudy::Standing::Gone, std::nullopt, writer.m_conflict->storedAs}))
                    AfxMessageBox(StoredElsewhereText(writer.m_conflict->storedAs), MB_OK | MB_ICONEXCLAMATION);
                if (storedAgainFrom <= 0)
                    storedAgainFrom = s.m_nStudyId;
                zave::log::Info("study " + std::to_string(s.m_nStudyId) + " is saved into study " +
                                std::to_string(writer.m_conflict->storedAs) +
                                ", which another workstation stored again under its mark");
                s.m_nStudyId = writer.m_conflict->storedAs;
            }
            // Another workstation stored the study since it was read or saved here: values only one
            // changed are stored unasked, and what both changed is asked about by name, or as a whole
            // where no value-by-value merge exists (another recording, or ours lost to a put-back).
            const std::optional<QString> rows = writer.m_conflict->rows;
            if (writer.m_bRowsLost && m_Held.RowWrittenHere() && rows)
                m_Held.Told({HeldStudy::Standing::LostToOther, rows});
            std::vector<std::string> bothChanged;
            std::optional<zave::study_values::MergedStudyValues> merged;
            if (rows && !writer.m_bRowsLost)
                merged = MergeWithStored(*rows, held, s.m_nStudyId, false, &bothChanged);
            const bool valueByValue = rows && merged;
            const bool asked = (rows && !merged) || !bothChanged.empty() || !writer.m_conflict->kinds.empty();
            bool oursWhereBoth = true;
            if (asked && (valueByValue || !rows)) {
                switch (AfxMessageBox(BothChangedQuestion(bothChanged, writer.m_conflict->kinds),
                                      MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2)) {
                case IDYES: break;
                case IDNO: oursWhereBoth = false; break;
                default:
                    zave::log::Info("study " + std::to_string(s.m_nStudyId) +
                                    ": the save was cancelled at the question about what both workstations changed");
                    return SaveOutcome::Cancelled;
                }
            } else if (asked) {
                if (AfxMessageBox(ReplaceQuestion(*writer.m_conflict,
                                                  writer.m_bRowsLost && m_Held.RowWrittenHere() ? s.m_nStudyId : 0,
                                                  bothChanged),
                                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
                    zave::log::Info("study " + std::to_string(s.m_nStudyId) +
                                    ": what another workstation changed is kept; nothing was saved here");
                    return SaveOutcome::Declined;
                }
            }
            zave::log::Info("study " + std::to_string(s.m_nStudyId) + ": " +
                            (asked ? oursWhereBoth ? "Yes: this workstation's values are stored where both changed"
                                                   : "No: the other workstation's values are kept where both changed"
                                   : "the values changed on another workstation are kept with those changed here"));
            if (valueByValue && oursWhereBoth && !merged->both.empty())
                merged = MergeWithStored(*rows, held, s.m_nStudyId, true);
            // The record takes the merged values; nothing here changes until they are stored.
            taken.reset();
            beatsLost.clear();
            if (valueByValue && merged && !HoldSignalFor(merged->merged.study, merged->merged.events))
                return SaveOutcome::Failed;
            if (valueByValue && merged && merged->takesTheirs) {
                taken = merged->merged;
                zave::study_values::TakeValueFields(taken->study, s);
                // The patient's row read here is no row of another patient.
                if (s.m_nPatientId != held.study.m_nPatientId)
                    s.m_PatientRow.reset();
                events = taken->events;
                beatsLost = merged->beatsLost;
            }
            // What else both changed, as a whole: this workstation's on Yes; on No the other's
            // stays, the save does not write it, and the study takes it once the save stored.
            if (asked && oursWhereBoth)
                s.m_SideReplace = writer.m_conflict->kinds;
            else
                for (const auto& [kind, version] : writer.m_conflict->kinds) {
                    if (const auto ours = s.m_Side.find(kind); ours != s.m_Side.end())
                        givenUp[kind] = ours->second;
                    s.m_Side.erase(kind);
                    s.m_SideDigests.erase(kind);
                    s.m_SideChanged.erase(kind);
                }
            if (rows)
                s.m_strReplaceVersion = *rows;
            continue;
        }
        if (writer.m_unresolvedSave) {
            // The pages go back as they were before the save: what the study holds then, with the
            // format its user chose, is no change of this workstation's once the save is settled.
            pages.reset();
            m_Held.Unresolved(std::move(*writer.m_unresolvedSave), {held.study, m_ErgoEvents.RowsToStore()}, {s, events});
            AfxMessageBox(writer.m_strSaveError.toStdString(), MB_OK | MB_ICONSTOP);
            return SaveOutcome::Failed;
        }
        std::string why = writer.m_strSaveError.toStdString();
        if (earlierStored)
            why += "\n" + FormatResourceString(kEarlierSaveStoredText);
        AfxMessageBox(FormatResourceString(kStudyNotSavedText, why.c_str()) +
                          SavedAgainText(noLongerOurs, otherStudyInRow, patientStoredAgain) + NotWrittenPart(m_NotWritten),
                      MB_OK | MB_ICONSTOP);
        return SaveOutcome::Failed;
    }
    if (lastR != GetLastQrsFrame())
        SetLastQrsFrame(lastR);
    if (writer.m_nNoLongerOurs > 0) {
        noLongerOurs = writer.m_nNoLongerOurs;
        otherStudyInRow = writer.m_bOtherStudyInRow;
    }
    if (writer.m_nPatientStoredAgainFrom > 0)
        patientStoredAgain = writer.m_nPatientStoredAgainFrom;
    // Whether the version of the values the database went back from was saved here, or only read.
    const bool rowsWrittenHere = m_Held.RowWrittenHere();
    if (taken)
        TakeStoredValues(*taken);
    StudyStored(s, events, writer.m_bRowsWritten, storedAgainFrom > 0 ? storedAgainFrom : writer.m_nNoLongerOurs,
                writer.m_sideKept);
    TakeSaveFormat(s);
    if (pages)
        pages->kept = true;
    if (!givenUp.empty())
        TakeOtherParts(givenUp);
    // A part the database had gone back to an earlier version of is told with the save's message.
    for (std::string& restored : RestoredPartsText(writer, rowsWrittenHere))
        m_NotWritten.push_back(std::move(restored));
    SetStudyChanged(FALSE);
    // A save that wrote nothing, where another workstation stored other values, says which; one that
    // took another workstation's format says so, and what it could not keep of this one's.
    const bool wrote = writer.m_bRowsWritten || !writer.m_sideWritten.empty() || earlierStored;
    const std::string theirs = wrote ? std::string() : NothingSavedText();
    std::string said = theirs.empty() ? FormatResourceString(kDataSavedText) : theirs;
    const std::string format = zave::study_values::ShownSaveFormat(s.m_nSaveFormat, s.m_nTimeSaved);
    if (!zave::study_values::SameLayout(s.m_nSaveFormat, s.m_nTimeSaved, held.study.m_nSaveFormat,
                                        held.study.m_nTimeSaved))
        said += "\n\n" + FormatResourceString(kFormatTakenText, format.c_str());
    for (const auto& [row, moment] : beatsLost) {
        const std::string named = FormatResourceString(
            kStageValueText, FormatResourceString(zave::study_values::names::kPrintedBeat).c_str(),
            zave::stage_names::StageDisplayName(events[std::size_t(row)].name).c_str());
        said += "\n\n" + FormatResourceString(kBeatNotKeptText, named.c_str(),
                                               FormatMinutesSeconds(std::uint32_t(std::max(0, moment))).c_str(),
                                               format.c_str());
    }
    AfxMessageBox(said + SavedAgainText(noLongerOurs, otherStudyInRow, patientStoredAgain) + NotWrittenPart(m_NotWritten),
                  theirs.empty() ? MB_OK : MB_OK | MB_ICONINFORMATION);
    return SaveOutcome::Stored;
}

std::vector<std::string> CMervaneDoc::RestoredPartsText(const CEstudios& writer, bool rowsWrittenHere) const
{
    // A version this workstation only showed (another workstation wrote it) is never called its own.
    std::vector<std::string> texts;
    if (writer.m_bRowsRestored)
        texts.push_back(FormatResourceString(rowsWrittenHere ? kDatabaseOlderText : kDatabaseOlderThanShownText,
                                             FormatResourceString(kStudyValuesPartText).c_str(), m_StudyId));
    for (StudySideKind kind : writer.m_sideRestored) {
        const auto held = m_SideVersions.find(kind);
        const bool shownOnly = held != m_SideVersions.end() && WrittenElsewhere(held->second.made);
        texts.push_back(FormatResourceString(shownOnly ? kDatabaseOlderThanShownText : kDatabaseOlderText,
                                             PartName(kind).c_str(), m_StudyId));
    }
    return texts;
}

std::string CMervaneDoc::SavedAgainText(int oldId, bool otherStudyInRow, int oldPatientId) const
{
    // Each its own paragraph after the save's first words; the patient's sentence follows the study's.
    std::string text = StoredAnewText(oldId, otherStudyInRow, m_StudyId);
    if (oldPatientId <= 0)
        return text;
    const std::string name = HeldPatientNamed();
    return text + (text.empty() ? "\n\n" : " ") +
           FormatResourceString(kPatientStoredAgainText, name.empty() ? "-" : name.c_str());
}

std::string CMervaneDoc::NothingSavedText()
{
    // Nothing was changed here: where another workstation stored other values since, the user learns
    // which, and how to see them.
    try {
        CEstudios writer(&m_Database);
        const TStudyData s = SaveRecord(writer);
        if (writer.StandOfRow(s).standing == CEstudios::RowStanding::Other) {
            StoredValues stored;
            std::string lines;
            if (ReadStoredValues(stored))
                for (const std::string& line : DifferingValues(stored))
                    lines += (lines.empty() ? "" : "\n") + line;
            if (!lines.empty())
                return FormatResourceString(kNothingChangedHereText, m_StudyId, HeldStudyNamed().c_str(), lines.c_str()) +
                       "\n" + FormatResourceString(kOpenAgainToSeeText);
        }
    } catch (const CDBException& e) {
        zave::log::Warning("whether another workstation stored other values of study " + std::to_string(m_StudyId) +
                           " cannot be read: " + e.m_strError.toStdString());
    }
    return std::string();
}

std::string CMervaneDoc::BothChangedQuestion(const std::vector<std::string>& values,
                                             const std::map<StudySideKind, QString>& kinds)
{
    std::string lines;
    for (const std::string& line : values)
        lines += (lines.empty() ? "" : "\n") + line;
    std::string text = lines.empty() ? std::string() : FormatResourceString(kValuesChangedOnBothText, lines.c_str());
    if (!kinds.empty()) {
        // What else both changed, by part, as a whole.
        std::vector<std::string> parts;
        for (const auto& [kind, version] : kinds)
            parts.push_back(PartName(kind));
        text += (text.empty() ? "" : "\n\n") + FormatResourceString(kPartsChangedOnBothText, JoinedParts(parts).c_str());
    }
    return text + "\n\n" + FormatResourceString(kBothChangedAnswersText) + " " +
           FormatResourceString(kBothChangedEitherWayText) + " " + FormatResourceString(kBothChangedCancelText);
}

std::string CMervaneDoc::StoredAnewText(int oldId, bool otherStudyInRow, int newId)
{
    if (oldId <= 0)
        return std::string();
    std::string text = "\n\n";
    if (otherStudyInRow)
        text += FormatResourceString(kStoredAsNewStudyText, oldId) + " " +
                FormatResourceString(kStoredAsNewStudyNumberText, newId);
    else if (newId != oldId)
        text += FormatResourceString(kStoredAgainText, oldId, newId);
    else  // the database handed the lost row's number out again, to this study
        text += FormatResourceString(kStoredAgainSameNumberText, oldId);
    return text;
}

void CMervaneDoc::StudyStored(const TStudyData& s, const std::vector<TErgoEvent>& events, bool rowsWritten,
                              int renumberedFrom, const std::map<StudySideKind, TSideStored>& sideKept)
{
    const int studyId = s.m_nStudyId;
    m_StudyMark = s.m_strStudyMark.toStdString();
    m_Held.Stored(s, events, rowsWritten);
    // What the study keeps of its recording now.
    m_StoredFormat = s.m_nSaveFormat;
    m_StoredSeconds = s.m_nTimeSaved;
    // The patient may be stored under another number now (its row was gone), and the study follows
    // its patient as the database keeps them.
    if (s.m_nPatientId > 0 && s.m_nPatientId != m_PatientId) {
        if (m_PatientRowId == m_PatientId)
            m_PatientRowId = s.m_nPatientId;
        m_PatientId = s.m_nPatientId;
    }
    FollowStudyPatient(ReadStudyPatient());
    const bool renumbered = renumberedFrom > 0 && studyId > 0 && renumberedFrom != studyId;
    // Stored under a number for the first time (new, or stored anew): the database keeps only what
    // the save wrote, and whatever lies at its places under that number is set aside first.
    const bool newNumber = studyId > 0 && studyId != m_StudyId;
    if (newNumber) {
        m_SideVersions.clear();
        m_SideCopy.clear();
        m_CopiesLeft.clear();
    }
    for (StudySideKind kind : kStudySideKinds) {
        if (const auto kept = sideKept.find(kind); kept != sideKept.end()) {
            m_SideVersions[kind] = s.m_SideVersions.at(kind);
            m_SideCopy[kind] = kept->second.digest;
            // A copy changed here and left for its own store is in step now: its line records it.
            m_CopiesLeft.erase(kind);
        } else if (newNumber) {
            m_SideVersions[kind] = TSideVersions();
            m_SideCopy[kind] = QString();
        }
    }
    if (newNumber) {
        for (StudySideKind kind : kStudySideKinds) {
            const std::filesystem::path place = WorkingCopyOf(kind, studyId);
            std::error_code ec;
            if (!std::filesystem::exists(std::filesystem::symlink_status(place, ec)))
                continue;
            KeepCopyAside(kind, studyId, place, kCopyNotTheStudysText, m_NotWritten);
        }
    }
    // The study's signal now lies in the files the save wrote: the base number is theirs.
    m_BaseFileNumber = s.m_nBaseFileNumber;
    m_LastSavedFileNumber = WORD(s.m_nBaseFileNumber + int(events.size()) - 1);
    if (!m_StoredStudy)
        m_LastFileNumber = DWORD(s.m_nBaseFileNumber);
    // Every later save updates the study under this id: the first save's, or the new one a save
    // took when the row of the earlier id no longer held this study.
    if (studyId > 0 || m_SaveCounter == 0)
        m_FirstSaveId = studyId;
    ++m_SaveCounter;
    if (studyId > 0)
        m_StudyId = studyId;
    if (m_StudyId <= 0)
        return;
    // A stored study's findings and late-potential folder follow it under a new number; the other
    // working copies are written from what the save stored, where they are not that already.
    BookHold hold(*this);
    CWorkingCopyBook& book = Book();
    for (const auto& [kind, kept] : sideKept) {
        const auto at = s.m_Side.find(kind);
        const bool copied = kind == StudySideKind::Findings || kind == StudySideKind::LatePotentials;
        if (at == s.m_Side.end() || (copied && !renumbered) || m_CopiesLeft.count(kind))
            continue;
        const std::optional<TWorkingCopy> record = book.FindLine(kind, m_StudyId);
        const std::filesystem::path place = WorkingCopyOf(kind, m_StudyId);
        std::error_code ec;
        if (!renumbered && record && record->studyMark == s.m_strStudyMark && record->digest == m_SideCopy[kind] &&
            std::filesystem::exists(place, ec))
            continue;
        if (kind == StudySideKind::Marks) {
            SaveMarks(m_StudyId);
            continue;
        }
        try {
            PlaceCopy(kind, place, at->second);
        } catch (const std::exception& e) {
            TellNotWritten(place, e.what());
        }
    }
    if (renumbered && m_ReportId == renumberedFrom)
        m_ReportId = studyId;
    // A new study's findings file becomes the working copy of its id (a later save tries again
    // when the move failed; they are stored meanwhile, and read under their own name).
    QString why;
    if (m_FindingsFiles.StudySaved(m_StudyId, &why)) {
        if (m_ReportId < 0)
            m_ReportId = m_StudyId;
    } else {
        TellNotWritten(FindingsFilePath(m_StudyId), why.toStdString());
    }
    // A late-potential recording exported before the study had its id goes with it.
    m_Ptv.OnStudySaved();
    for (StudySideKind kind : kStudySideKinds) {
        if (!m_CopiesLeft.count(kind))
            RecordCopy(kind, newNumber || sideKept.count(kind) > 0);
    }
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
    // What this workstation holds of the study and the database lacks is told first, and the
    // study counts as changed: the question below offers its save.
    CheckHeldStudy(StudyMeeting::Going);
    if (m_Held.Deleted()) {
        // Its save asks whether to store it again: No lets it go, Cancel keeps it. It goes unasked
        // where it was let go already, or deleted here with nothing changed since.
        const std::optional<TStudyDeletion>& deleted = m_Held.Stand().deleted;
        if (!m_Held.IsLetGo() && !(deleted && deleted->Here() && !IsStudyChanged())) {
            const SaveOutcome outcome = SaveStudy();
            return outcome == SaveOutcome::Stored || outcome == SaveOutcome::LetGo;
        }
        StudyLetGo();
        return TRUE;
    }
    // A study opened without its signal is never saved here: it goes at once, unless the user
    // changed something of it, which is then lost.
    if (m_OpenedWithoutSignal && !IsStudyChanged())
        return TRUE;
    if (!IsModified()) {
        // A recording no save keeps (no test started, too short, or Stop's save failed) is not
        // modified, yet another study replacing it, or the program closing, loses it.
        if (!HoldsUnsavedRecording())
            return TRUE;
        if (!IsTestStarted()) {
            const UINT question =
                leaving == StudyLeaving::Replacing ? kDropUntestedRecordingText : kCloseUntestedRecordingText;
            return AfxMessageBox(MessageText(question), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
        }
    }
    if (IsUnsavableRecording())
        return DropUnsavableRecording();
    // A study whose row the database no longer has goes as one never stored: unsaved, it is lost.
    const bool stored = GetStudyId() > 0 && !m_Held.NotInDatabase();
    if (leaving == StudyLeaving::Replacing) {
        const UINT question = !stored            ? (m_Held.NotKnown() ? kSaveNotKnownBeforeReplacingText
                                                                      : kSaveUnstoredBeforeReplacingText)
                              : m_Held.ValuesLacking() ? kSaveHeldBeforeReplacingText
                                                : kSaveBeforeReplacingText;
        switch (AfxMessageBox(MessageText(question), MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES: break;
        // A stored study goes as the database keeps it; one never stored would lose its recording.
        case IDNO:
            if (!stored && !ConfirmLosingStudy(leaving, false))
                return FALSE;
            StudyLetGo();
            return TRUE;
        default: return FALSE;
        }
    }
    const SaveOutcome outcome = SaveStudy();
    switch (outcome) {
    // Stored, or let go on the user's No to storing again a study deleted since it was met.
    case SaveOutcome::Stored:
    case SaveOutcome::LetGo: return TRUE;
    // Cancel to one of the save's questions: the study stays open as it is.
    case SaveOutcome::Cancelled: return FALSE;
    // No to replacing the version another workstation saved: the study goes as it is stored.
    case SaveOutcome::Declined: StudyLetGo(); return TRUE;
    case SaveOutcome::Failed:
    case SaveOutcome::NotStarted: break;
    }
    if (stored) {
        // About to be replaced, a stored study whose save was cancelled or failed stays: the
        // question above lets it go as it was last saved with No.
        if (leaving == StudyLeaving::Replacing)
            return FALSE;
        // Closing never stops at a save: the stored study stays in the database as it was last
        // saved, and only what the user changed since is lost, which is asked about.
        if (!IsStudyChanged() && !m_Held.UnresolvedSave())
            return TRUE;
        // Where the database lacks the values held here, it does not keep the study as last saved.
        const UINT question = m_Held.NotKnown()                ? kCloseStoredNotKnownText
                              : m_Held.ValuesLacking()           ? kCloseHeldNotSavedText
                              : outcome == SaveOutcome::Failed ? kCloseStoredUnsavedText
                                                               : kCloseStoredNotSavedText;
        if (AfxMessageBox(MessageText(question), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
            return FALSE;
        StudyLetGo();
        return TRUE;
    }
    // A save the user cancelled keeps a recording no save keeps.
    if (outcome != SaveOutcome::Failed || !ConfirmLosingStudy(leaving, true))
        return FALSE;
    StudyLetGo();
    return TRUE;
}

std::optional<TStudyDeletion> CMervaneDoc::RecordedDeletion()
{
    if (m_StudyId <= 0 || m_StudyMark.empty())
        return std::nullopt;
    try {
        CEstudios writer(&m_Database);
        const CEstudios::RowStand stand = writer.StandOfRow(SaveRecord(writer));
        if (stand.standing == CEstudios::RowStanding::Deleted)
            return stand.deleted;
    } catch (const CDBException& e) {
        // A save meets the deletion itself, should there be one.
        zave::log::Warning("whether study " + std::to_string(m_StudyId) + " was deleted cannot be read now: " +
                           e.m_strError.toStdString());
    }
    return std::nullopt;
}

std::optional<SaveOutcome> CMervaneDoc::AgreeToStoreDeletedAgain(const TStudyDeletion& deletion)
{
    // The question tells the deletion: nothing tells it again.
    m_Held.Meet({HeldStudy::Standing::Deleted, std::nullopt, 0, deletion});
    const int answer = AfxMessageBox(DeletedStudyText(deletion, true), MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    zave::log::Info("study " + std::to_string(m_StudyId) + " was deleted on purpose; asked whether to store it again, "
                    "the user answered " +
                    (answer == IDYES  ? "Yes: it is stored again"
                     : answer == IDNO ? "No: it is let go and closes"
                                      : "Cancel: it stays open as it is"));
    if (answer == IDYES)
        return std::nullopt;
    if (answer != IDNO)
        return SaveOutcome::Cancelled;
    StudyLetGo();
    return SaveOutcome::LetGo;
}

void CMervaneDoc::StudyLetGo()
{
    if (m_StudyId <= 0) {
        zave::log::Info("a study never stored (" + HeldStudyNamed() + ") was let go unsaved: the user answered No");
        return;
    }
    // Once: its working copies went aside then.
    if (!m_Held.LetGo())
        return;
    const bool deleted = m_Held.Deleted();
    zave::log::Warning("study " + std::to_string(m_StudyId) + " (" + HeldStudyNamed() + ") was let go unsaved: " +
                       (deleted ? "it was deleted on purpose, and is not stored again" : "the user answered No") +
                       (m_Held.ValuesLacking() ? "; the database lacks the values held here" : ""));
    if (!m_Held.NotUnderItsNumber())
        return;
    // No row holds the study under its number any more, which the database gives again: its working
    // copies go aside, so that a new study of that number never takes them for its own.
    for (StudySideKind kind : kStudySideKinds) {
        const std::filesystem::path place = WorkingCopyOf(kind, m_StudyId);
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(place, ec)))
            continue;
        std::string why;
        if (const std::optional<std::filesystem::path> aside = SetCopyAside(place, &why))
            zave::log::Info("the working copy of the " + StudySideKindName(kind).toStdString() + " of study " +
                            std::to_string(m_StudyId) + ", let go, is kept as " + aside->string());
        else
            zave::log::Warning("the working copy " + place.string() + " of study " + std::to_string(m_StudyId) +
                               ", let go, cannot be kept aside: " + why);
    }
}

// Both questions let the study go only on an explicit Yes; the answer Enter gives keeps it.
// While a save's outcome is not known, they say that the study may be stored.
bool CMervaneDoc::ConfirmLosingStudy(StudyLeaving leaving, bool saveFailed)
{
    const bool closing = leaving == StudyLeaving::ClosingProgram;
    const bool notKnown = m_Held.NotKnown();
    const UINT first = notKnown ? (closing ? kCloseNotKnownText : kReplaceNotKnownText)
                                : (closing ? kCloseWithoutStudyText : kReplaceWithoutStudyText);
    const UINT last = notKnown ? (closing ? kCloseMayLoseText : kReplaceMayLoseText)
                               : (closing ? kLoseRecordingText : kReplaceLosesRecordingText);
    if (saveFailed &&
        AfxMessageBox(MessageText(first), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
        return false;
    return AfxMessageBox(MessageText(last), MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2) == IDYES;
}
