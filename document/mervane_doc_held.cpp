// What this workstation holds of the open study, met with what the database keeps of it: at a
// print or preview, and as the study goes.

#include "zave/document/mervane_doc.h"

#include "zave/core/helpers.h"
#include "zave/core/stage_names.h"
#include "zave/database/study_records.h"
#include "zave/database/ui/people_records.h"
#include "zave/database/ui/texts.h"
#include "zave/docview/app.h"
#include "zave/exercise/ergo_events.h"

#include <zave/log.h>

#include <algorithm>

namespace {

// A text that is no value to set beside another one in a line: the line says only that it differs.
bool IsLongText(const std::string& text) { return text.size() > 40 || text.find('\n') != std::string::npos; }


}  // namespace

std::string CMervaneDoc::HeldPatientNamed() const { return PersonNamed(m_PatientName); }

std::string CMervaneDoc::HeldStudyNamed() const
{
    std::string named = HeldPatientNamed();
    if (m_StudyDateTime.isValid())
        named += (named.empty() ? "" : ", ") + m_StudyDateTime.toString(QStringLiteral("dd/MM/yyyy HH:mm")).toStdString();
    return named.empty() ? "-" : named;
}

void CMervaneDoc::TakePatientRow()
{
    try {
        if (std::optional<QVariantList> row = ReadPatientRow(m_Database, m_PatientId)) {
            m_PatientRow = std::move(row);
            m_PatientRowId = m_PatientId;
            return;
        }
    } catch (const CDBException& e) {
        zave::log::Warning("the row of patient " + std::to_string(m_PatientId) +
                           " cannot be read now: " + e.m_strError.toStdString());
    }
    // What was read of the patient under this id stays: the database may have lost it.
    if (m_PatientRowId != m_PatientId)
        m_PatientRow.reset();
}

CMervaneDoc::StudyPatient CMervaneDoc::ReadStudyPatient()
{
    StudyPatient patient;
    const QString mark =
        m_PatientRow && m_PatientRowId == m_PatientId ? m_PatientRow->value(patient_row::kMark).toString() : QString();
    try {
        if (mark.isEmpty()) {
            // No row of theirs with a mark was read here (the read failed as the study was taken):
            // the number is all there is to know them by.
            if (std::optional<QVariantList> row = ReadPatientRow(m_Database, m_PatientId)) {
                patient.standing = StudyPatient::Standing::Found;
                patient.id = m_PatientId;
                patient.row = std::move(*row);
            }
        } else if (std::optional<TMarkedPatient> found = ReadPatientOfMark(m_Database, mark)) {
            patient.standing = StudyPatient::Standing::Found;
            patient.id = found->id;
            patient.row = std::move(found->row);
        }
    } catch (const CDBException& e) {
        zave::log::Warning("the patient of study " + std::to_string(m_StudyId) +
                           " cannot be read now: " + e.m_strError.toStdString());
        patient.standing = StudyPatient::Standing::Unread;
        patient.words = e.m_strError;
    }
    return patient;
}

void CMervaneDoc::FollowStudyPatient(const StudyPatient& patient)
{
    if (patient.standing != StudyPatient::Standing::Found)
        return;
    if (patient.id != m_PatientId)
        zave::log::Info("the patient of study " + std::to_string(m_StudyId) + " is kept under number " +
                        std::to_string(patient.id) + " now (was " + std::to_string(m_PatientId) + ")");
    m_PatientRow = patient.row;
    m_PatientId = m_PatientRowId = patient.id;
    using namespace patient_row;
    m_PatientName = (patient.row.value(kFamilyName).toString() + QStringLiteral(", ") +
                     patient.row.value(kFirstName).toString())
                        .toStdString();
}

bool CMervaneDoc::HeldPatientData(TPatientData& data) const
{
    if (!m_PatientRow || m_PatientRowId != m_PatientId)
        return false;
    using namespace patient_row;
    const auto text = [this](int column) { return m_PatientRow->value(column).toString(); };
    data.firstName = text(kFirstName);
    data.familyName = text(kFamilyName);
    data.address = text(kAddress);
    data.city = text(kCity);
    data.state = text(kState);
    data.zipCode = text(kZipCode);
    data.fax = text(kFax);
    data.phone = text(kPhone);
    data.email = text(kEmail);
    data.sex = SexText(text(kSex), kStrPatientMale, kStrPatientFemale);
    data.nationality = text(kNationality);
    data.patientId = text(kIdText);
    data.birthDate = m_PatientRow->value(kBirthDate).toDateTime();
    data.insurance = text(kInsurance);
    return true;
}

bool CMervaneDoc::ReadPatientData(TPatientData& data)
{
    // The person held here, wherever the database keeps them now, or as read here where that fails.
    const StudyPatient patient = ReadStudyPatient();
    if (patient.standing == StudyPatient::Standing::Found)
        return CDB_Pacientes(&m_Database).GetPatientData2(patient.id, &data);
    return HeldPatientData(data);
}

bool CMervaneDoc::ReadStoredValues(StoredValues& stored, int studyId)
{
    if (studyId <= 0)
        studyId = m_StudyId;
    try {
        // A row without a mark of its own would take one as it is read: nothing is written here.
        const TStudyRowMarks marks = ReadStudyRowMarks(m_Database, studyId);
        if (!marks.exists || marks.studyMark.isEmpty() || marks.studyMark.toStdString() != m_StudyMark)
            return false;
        if (!CDB_Estudios(&m_Database).GetStudyData4(studyId, stored.study))
            return false;
        ReadStageRowEvents(stored.study, stored.events, stored.entryKinds);
        return true;
    } catch (const CDBException& e) {
        zave::log::Warning("the values the database keeps of study " + std::to_string(m_StudyId) +
                           " cannot be read: " + e.m_strError.toStdString());
    }
    return false;
}

namespace {

// A value as a line of a question shows it: a long text by its first words.
std::string Shown(const std::string& value)
{
    if (value.empty())
        return "-";
    if (!IsLongText(value))
        return value;
    std::string first = value.substr(0, value.find('\n'));
    if (first.size() > 40)
        first.resize(40);
    return first + "...";
}

// A value as a line names it: a row's by its stage as the pages print it ("Systolic pressure
// (Stage 1)"), a row's name by the row's place.
std::string Named(const zave::study_values::ValueChangedOnBoth& value, const zave::study_values::StudyValuesVersion& here,
                  const zave::study_values::StudyValuesVersion& there)
{
    const std::string what = FormatResourceString(value.name);
    const TErgoEvent* row = value.hereRow >= 0 && std::size_t(value.hereRow) < here.events.size()
                                ? &here.events[std::size_t(value.hereRow)]
                            : value.thereRow >= 0 && std::size_t(value.thereRow) < there.events.size()
                                ? &there.events[std::size_t(value.thereRow)]
                                : nullptr;
    if (!row)
        return what;
    const std::string stage = value.value == zave::study_values::StudyValue::RowName
                                  ? std::to_string(std::max(value.hereRow, value.thereRow) + 1)
                                  : zave::stage_names::StageDisplayName(row->name);
    return FormatResourceString(CMervaneDoc::kStageValueText, what.c_str(), stage.c_str());
}

// The values `merged` lists as both changed, one line each as a question names them; what no user
// sets (the study's type, the configuration it prints with) is not asked about.
std::vector<std::string> BothChangedLines(const zave::study_values::MergedStudyValues& merged,
                                          const zave::study_values::StudyValuesVersion& here,
                                          const zave::study_values::StudyValuesVersion& there)
{
    std::vector<std::string> lines;
    for (const zave::study_values::ValueChangedOnBoth& value : merged.both) {
        if (value.name == 0)
            continue;
        const std::string what = Named(value, here, there), ours = Shown(value.here), theirs = Shown(value.there);
        // The answer to a save format decides how much of the recording the database keeps.
        const auto kept = value.value == zave::study_values::StudyValue::SaveFormat
                              ? zave::study_values::RecordingKeptByAnswers(here.study, there.study)
                              : std::nullopt;
        lines.push_back(kept ? FormatResourceString(CMervaneDoc::kFormatAgainstOtherText, what.c_str(), ours.c_str(),
                                                    theirs.c_str(), kept->first.c_str(), kept->second.c_str())
                             : FormatResourceString(CMervaneDoc::kValueAgainstOtherText, what.c_str(), ours.c_str(),
                                                    theirs.c_str()));
    }
    return lines;
}

}  // namespace

std::vector<std::string> CMervaneDoc::DifferingValues(const StoredValues& stored)
{
    // What no user sets (the configuration) and what only keeps the signal are left out; a long
    // text is only said to differ. Rows of another number are said before the rows.
    const zave::study_values::StudyValuesVersion here{StudyRecord(), m_ErgoEvents.RowsToStore()},
        there{stored.study, stored.events};
    std::vector<std::string> lines;
    bool rowsToTell = here.events.size() != there.events.size();
    const auto tellRows = [&] {
        if (std::exchange(rowsToTell, false))
            lines.push_back(FormatResourceString(kValueLineText, FormatResourceString(zave::study_values::names::kRows).c_str(),
                                                 std::to_string(here.events.size()).c_str(),
                                                 std::to_string(there.events.size()).c_str()));
    };
    for (const zave::study_values::ValueChangedOnBoth& value : zave::study_values::Differences(here, there)) {
        if (value.hereRow >= 0)
            tellRows();
        const std::string what = Named(value, here, there);
        lines.push_back(IsLongText(value.here) || IsLongText(value.there)
                            ? FormatResourceString(kValueDiffersText, what.c_str())
                            : FormatResourceString(kValueLineText, what.c_str(), value.here.c_str(), value.there.c_str()));
    }
    tellRows();
    return lines;
}

std::optional<zave::study_values::MergedStudyValues> CMervaneDoc::MergeWithStored(
    const QString& version, const zave::study_values::StudyValuesVersion& here, int studyId, bool oursWhereBoth,
    std::vector<std::string>* bothChanged)
{
    StoredValues stored;
    if (!ReadStoredValues(stored, studyId) || stored.study.m_strRowVersion != version)
        return std::nullopt;
    zave::study_values::StudyValuesVersion there{stored.study, stored.events};
    // Every save writes this program's study type and this workstation's print configuration: never another's.
    there.study.m_nStudyType = here.study.m_nStudyType;
    there.study.m_strPrintConfig = here.study.m_strPrintConfig;
    std::optional<zave::study_values::MergedStudyValues> merged = m_Held.Merge(here, there, oursWhereBoth);
    zave::study_values::MergedStudyValues whole;
    if (!merged) {
        // Asked about as a whole, the study still says what each answer keeps of the recording.
        for (zave::study_values::ValueChangedOnBoth& value : zave::study_values::Differences(here, there))
            if (value.value == zave::study_values::StudyValue::SaveFormat)
                whole.both.push_back(std::move(value));
    }
    if (bothChanged)
        *bothChanged = BothChangedLines(merged ? *merged : whole, here, there);
    return merged;
}

bool CMervaneDoc::TakeLostSave()
{
    // What the lost save stored of another workstation's is the study's where nothing was changed
    // here since; a value changed here since is asked about as any value both changed.
    const zave::study_values::StudyValuesVersion now{StudyRecord(), m_ErgoEvents.RowsToStore()};
    zave::study_values::MergedStudyValues settled = m_Held.Settle(now, false);
    const std::vector<std::string> both = BothChangedLines(settled, now, m_Held.UnresolvedWritten());
    if (!both.empty()) {
        switch (AfxMessageBox(BothChangedQuestion(both, {}), MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2)) {
        case IDYES: settled = m_Held.Settle(now, true); break;
        case IDNO: break;
        default:
            zave::log::Info("study " + std::to_string(m_StudyId) +
                            ": the save was cancelled at the question about the values its stored save took in");
            return false;
        }
    }
    if (settled.mergeable && settled.takesTheirs)
        TakeStoredValues(settled.merged);
    m_Held.Resolved();
    return true;
}

void CMervaneDoc::TakeStoredValues(const zave::study_values::StudyValuesVersion& stored)
{
    zave::log::Info("study " + std::to_string(m_StudyId) +
                    ": the values another workstation stored since they were read here are taken with those changed "
                    "here; the study shows them");
    const int patientBefore = m_PatientId;
    TakeStudyRowValues(stored.study);
    RemoveAllErgoEvents();
    GetErgoEventArray() = stored.events;
    m_ErgoEvents.PairOwnBasalReadings();
    MarkRowsInReview();
    if (m_PatientId != patientBefore)
        TakePatientRow();
    ComputeMaxMets();
    BuildStagePrintPages();
    UpdateAllViews(nullptr);
}

void CMervaneDoc::MarkRowsInReview()
{
    // The review marks the rows anew; its other entries (filters, lead protocols) stay.
    std::erase_if(m_ReviewProtocol->GetChanges(), [](const std::shared_ptr<CChannelChange>& change) {
        return dynamic_cast<const CErgoEvent*>(change.get()) != nullptr;
    });
    const std::vector<TErgoEvent>& events = GetErgoEventArray();
    if (m_StoredSignal) {
        TStudyData layout;
        layout.m_FirstFrames = HeldFirstFrames(events);
        layout.m_nSaveFormat = m_SaveFormat;
        std::vector<int> kinds;
        for (const TErgoEvent& event : events)
            kinds.push_back(event.stage >= 0 ? 0 : event.name.empty() ? 2 : 1);
        MarkEventsInReview(layout, kinds);
    } else {
        // A recording made here marks each row at its time, as the test marked it.
        for (const TErgoEvent& event : events) {
            if (event.stage < 0) {
                m_ReviewProtocol->AddErgoCommentAt(event.name, event.time);
                continue;
            }
            m_ReviewProtocol->AddStageChangeAt(event.name, event.time);
            if (zave::exercise::HasReading(event))
                m_ReviewProtocol->AddPAEventAt(event.systolic, event.diastolic, event.stage, event.time);
        }
    }
}

std::string CMervaneDoc::StoredElsewhereText(int storedAs) const
{
    return FormatResourceString(kStudyStoredElsewhereText, m_StudyId, HeldStudyNamed().c_str(), storedAs) + " " +
           FormatResourceString(kStudyStoredElsewhereSaveText);
}

std::string CMervaneDoc::DeletedStudyText(const TStudyDeletion& deletion, bool question) const
{
    const std::string when =
        deletion.when.isValid() ? deletion.when.toString(QStringLiteral("dd/MM/yyyy HH:mm")).toStdString() : "-";
    return FormatResourceString(deletion.Here() ? kStudyDeletedHereText : kStudyDeletedElsewhereText, m_StudyId,
                                HeldStudyNamed().c_str(), when.c_str()) +
           (question ? "\n\n" + FormatResourceString(kStoreDeletedAgainQuestion)
                     : " " + FormatResourceString(kStudyDeletedSaveText));
}

void CMervaneDoc::MeetDeletedStudy(StudyMeeting meeting, const CEstudios::RowStand& stand, std::vector<std::string>& told)
{
    if (!m_Held.Meet(stand) || stand.deleted->Here())
        return;
    const TStudyDeletion& deletion = *stand.deleted;
    zave::log::Warning("study " + std::to_string(m_StudyId) + " was deleted at another workstation (" +
                       deletion.workstation.toStdString() + ", " +
                       deletion.when.toString(Qt::ISODate).toStdString() +
                       "); it stays here until it is stored again or let go");
    if (meeting != StudyMeeting::Going)
        told.push_back(DeletedStudyText(deletion, false));
}

void CMervaneDoc::KeepHeldValues(const CEstudios::RowStand& stand, const std::string& why, const std::string& text,
                                 std::vector<std::string>& told)
{
    SetStudyChanged(TRUE);
    if (!m_Held.Meet(stand))
        return;
    zave::log::Warning("study " + std::to_string(m_StudyId) + ": " + why + "; it stays here until it is saved or let go");
    told.push_back(text);
}

void CMervaneDoc::CheckHeldStudy(StudyMeeting meeting)
{
    std::vector<std::string> told;
    MeetHeldValues(meeting, told);
    // What the print reads of the findings, met the same way, in the same message: after the
    // values, so that a study the database lost is told as a whole first.
    if (meeting == StudyMeeting::Print && m_ReportId > 0)
        RefreshWorkingCopy(StudySideKind::Findings, false, &told);
    TellAll(told);
}

void CMervaneDoc::MeetHeldValues(StudyMeeting meeting, std::vector<std::string>& told)
{
    // A stored study held here with its recording, whose last save is settled: the next save
    // settles one whose answer was lost, and a study opened without its signal is never saved.
    if (m_StudyId <= 0 || m_StudyMark.empty() || !m_Held.HasRowVersion() || m_Held.UnresolvedSave() || IsScanning() ||
        IsUnsavableRecording())
        return;
    CEstudios writer(&m_Database);
    TStudyData s = SaveRecord(writer);
    std::optional<CEstudios::RowStand> stand;
    try {
        stand = writer.StandOfRow(s);
    } catch (const CDBException& e) {
        zave::log::Warning("whether the database still holds the values of study " + std::to_string(m_StudyId) +
                           " held here cannot be read: " + e.m_strError.toStdString());
        // A study only read here holds nothing the database may lack. What was saved here may be
        // gone from it: it stays here, changed, until a save stores it or the user lets it go.
        if (m_Held.RowWrittenHere()) {
            SetStudyChanged(TRUE);
            if (m_Held.MeetUnread())
                told.push_back(FormatResourceString(kValuesNotCheckedText,
                                                    FormatResourceString(kStudyValuesPartText).c_str(), m_StudyId,
                                                    e.m_strError.toStdString().c_str()));
        }
        return;
    }
    using Standing = CEstudios::RowStanding;
    const QString now = stand->version ? *stand->version : QString();
    const std::string study = HeldStudyNamed();
    // The values held here that differ from the stored ones, one a line; none where the values
    // are the same, so that a version that differs in nothing is nothing the database lacks.
    StoredValues stored;
    bool read = false;
    const auto values = [&]() {
        read = ReadStoredValues(stored);
        if (!read)
            return FormatResourceString(kValuesUnreadText);
        std::string text;
        for (const std::string& line : DifferingValues(stored))
            text += (text.empty() ? "" : "\n") + line;
        return text;
    };
    switch (stand->standing) {
    case Standing::Held:
    case Standing::Other:
        // Nothing is lost as the study goes: ours are held here, or another's later version is stored. A
        // print shows ours and says first where they differ; the marks or measured beats may be later there.
        m_Held.Meet(*stand);
        if (meeting == StudyMeeting::Print)
            TellLaterAtPrint(stand->standing == Standing::Other ? values() : std::string(), now, told);
        return;
    case Standing::Deleted:
        // Deleted on purpose: told as that, and stored again only where the user agrees.
        MeetDeletedStudy(meeting, *stand, told);
        return;
    case Standing::Gone:
        // Another workstation that held it too may have stored it again under another number,
        // with its mark: that is this study, which its save stores into, never twice.
        KeepHeldValues(*stand, "its row is no longer in the database",
                       stand->storedAs > 0 ? StoredElsewhereText(stand->storedAs)
                                           : FormatResourceString(kStudyNoLongerStoredText, m_StudyId, study.c_str()) +
                                                 " " + FormatResourceString(kStudyNoLongerStoredSaveText),
                       told);
        return;
    case Standing::WentBack:
    case Standing::LostToOther: {
        const std::string lines = values();
        if (lines.empty()) {
            m_Held.Meet({Standing::Held, stand->version});
            return;
        }
        // Lost to a put-back, saved here: which came later cannot be told, and the save asks before
        // it replaces the other's. Only read here: another workstation's, stored again by the save.
        KeepHeldValues(*stand, "the database lacks the version of its values held here",
                       stand->standing == Standing::WentBack
                           ? FormatResourceString(kValuesWentBackText, m_StudyId, study.c_str(), lines.c_str()) + "\n" +
                                 FormatResourceString(kValuesWentBackSaveText)
                       : m_Held.RowWrittenHere()
                           ? FormatResourceString(kValuesLostOtherStoredText,
                                                  FormatResourceString(kStudyValuesPartText).c_str(), m_StudyId) +
                                 "\n" + lines + "\n" + FormatResourceString(kValuesBothKeptText)
                           : FormatResourceString(kValuesShownLostText, m_StudyId, study.c_str(), lines.c_str()) +
                                 "\n" + FormatResourceString(kValuesShownLostSaveText),
                       told);
        return;
    }
    }
}

void CMervaneDoc::TellLaterAtPrint(std::string lines, const QString& rowVersion, std::vector<std::string>& told)
{
    // The marks and measured beats the paper shows are those held here too: a later version
    // another workstation stored of either is named with the values, told as they are.
    QString version = rowVersion;
    std::vector<std::string> parts;
    try {
        const StudySideVersions side = ReadStudySideVersions(m_Database, m_StudyId, QString::fromStdString(m_StudyMark));
        for (StudySideKind kind : {StudySideKind::Marks, StudySideKind::Measurements}) {
            const auto held = m_SideVersions.find(kind);
            const auto copy = m_SideCopy.find(kind);
            const TSideStored stored = StoredKind(side, kind);
            if (held != m_SideVersions.end() && copy != m_SideCopy.end() && stored.digest != copy->second &&
                stored.version != held->second.made && !held->second.Shows(stored.version)) {
                parts.push_back(PartName(kind));
                version += QStringLiteral("|") + stored.version;
            }
        }
    } catch (const CDBException& e) {
        zave::log::Warning("the versions of what study " + std::to_string(m_StudyId) +
                           " keeps beside its rows cannot be read: " + e.m_strError.toStdString());
        if (m_Held.MeetUnread())
            told.push_back(FormatResourceString(kSideLaterUnreadText, m_StudyId, e.m_strError.toStdString().c_str()));
    }
    if ((lines.empty() && parts.empty()) || !m_Held.MeetLater(version))
        return;
    const bool changedHere = m_Held.ChangedHere({StudyRecord(), m_ErgoEvents.RowsToStore()});
    zave::log::Warning("study " + std::to_string(m_StudyId) +
                       ": another workstation stored a later version since this workstation read or saved it; the "
                       "print shows the one held here");
    // The values first, then what else is later; what is later alone is said as that.
    std::string text = lines.empty() ? std::string()
                                     : FormatResourceString(changedHere ? kPrintShowsHeldText : kPrintShowsReadText,
                                                            m_StudyId, HeldStudyNamed().c_str(), lines.c_str());
    for (const std::string& part : parts)
        text += lines.empty() ? (text.empty() ? "" : " ") + FormatResourceString(kSideLaterAloneText, part.c_str(), m_StudyId,
                                                                                 HeldStudyNamed().c_str())
                              : "\n" + FormatResourceString(kSideLaterLineText, part.c_str());
    told.push_back(text + "\n" + FormatResourceString(changedHere ? kPrintShowsHeldSaveText : kPrintShowsReadOpenText));
}

