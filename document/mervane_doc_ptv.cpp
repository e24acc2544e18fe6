// The study's late-potential recording: the document's side of START PTV, STOP PTV, PROCESS and
// ELECTRODE, and what the recording asks of the study.

#include "zave/document/mervane_doc.h"

#include "zave/database/database_error.h"
#include "zave/database/study_records.h"
#include "zave/database/study_side_import.h"
#include "zave/database/ui/people_records.h"
#include "zave/docview/app.h"
#include "zave/log.h"
#include "zave/paths.h"

#include <string>

namespace {

zave::analysis::PtvDateTime ToPtvDateTime(const QDateTime& value)
{
    zave::analysis::PtvDateTime result;
    if (!value.isValid())
        return result;
    result.year = value.date().year();
    result.month = value.date().month();
    result.day = value.date().day();
    result.hour = value.time().hour();
    result.minute = value.time().minute();
    result.second = value.time().second();
    return result;
}

// Whether a study's late-potential folder was written for another study, as the start's import
// tells whose it is: the study its record names (an unreadable record names none that could be
// this one), else the study the book names for the copy made there. A folder that nothing names
// is the study's of its number.
bool NamedForAnotherStudy(const std::filesystem::path& folder, const std::optional<TWorkingCopy>& bookLine,
                          const QString& studyMark)
{
    if (const TSideRecord record = ReadSideRecord(folder); record.present)
        return studyMark.isEmpty() || record.mark != studyMark;
    return bookLine && !bookLine->studyMark.isEmpty() && bookLine->studyMark != studyMark;
}

}  // namespace

void CMervaneDoc::StartPtvRecording() { BeginPtvRecording(); }

void CMervaneDoc::BeginPtvRecording()
{
    {
        std::lock_guard lock(m_ScanLock);
        m_PtvBeatCount = 0;
    }
    m_Ptv.BeginPtvRecording();
}

void CMervaneDoc::SavePtvRecording() { WritePtvSignalFile(); }

BOOL CMervaneDoc::WritePtvSignalFile() { return m_Ptv.WritePtvSignalFile() ? TRUE : FALSE; }

BYTE CMervaneDoc::IsStudyEnded() const
{
    return m_RecordingFinished || (m_ScanStarted && !IsScanning()) ? TRUE : FALSE;
}

zave::analysis::PtvHeaderValues CMervaneDoc::GetPtvHeaderValues()
{
    zave::analysis::PtvHeaderValues values;
    // The study's own patient, never whoever took their number.
    TPatientData patient;
    try {
        if (ReadPatientData(patient)) {
            values.patientId = patient.patientId.toStdString();
            values.firstName = patient.firstName.toStdString();
            values.familyName = patient.familyName.toStdString();
            values.address = patient.address.toStdString();
            values.city = patient.city.toStdString();
            values.phone = patient.phone.toStdString();
            values.email = patient.email.toStdString();
            values.sex = patient.sex.toStdString();
            values.birthDate = ToPtvDateTime(patient.birthDate);
        }
    } catch (const CDBException& error) {
        ReportDatabaseError(error.m_strError, error.m_strStatement);
    }
    values.height = GetHeightString();
    values.weight = m_Weight;
    values.studyDateTime = ToPtvDateTime(m_StudyDateTime);
    const TInstitutionHeader institution = GetInstitution();
    values.institutionName = institution.name;
    values.institutionAddress = institution.address;
    values.institutionPhone = institution.telephone;
    values.institutionEmail = institution.email;
    values.referringPhysician = m_ReferringPhysician;
    values.attendantName = m_AttendantName;
    return values;
}

// ---- what the recording asks of the study ----

UINT CMervaneDoc::PtvLink::GetCurrentTime() { return m_Document.GetCurrentTime(); }
BOOL CMervaneDoc::PtvLink::IsScanning() { return m_Document.IsScanning(); }
UINT CMervaneDoc::PtvLink::GetLastRWave() { return m_Document.GetLastQrsFrame(); }
UINT CMervaneDoc::PtvLink::GetCurrentPosition() { return m_Document.GetCurrentPosition(); }
zave::com::ComPtr<ISampler> CMervaneDoc::PtvLink::GetSampler() { return m_Document.GetSampler(); }
int CMervaneDoc::PtvLink::GetStudyId() { return m_Document.GetStudyId(); }
BYTE CMervaneDoc::PtvLink::IsStoredStudy() { return m_Document.IsStoredStudy() ? TRUE : FALSE; }
BYTE CMervaneDoc::PtvLink::IsStudyEnded() { return m_Document.IsStudyEnded(); }
void CMervaneDoc::PtvLink::ApplyFirstLeadProtocol() { m_Document.ApplyFirstProtocolWithId(); }
int CMervaneDoc::PtvLink::GetPtvLibrary() { return m_Document.GetPreferences().ptvLibrary; }
zave::analysis::PtvHeaderValues CMervaneDoc::PtvLink::GetPtvHeaderValues() { return m_Document.GetPtvHeaderValues(); }
void CMervaneDoc::PtvLink::ShowMessage(const std::string& text) { AfxMessageBox(text, MB_OK); }
bool CMervaneDoc::PtvLink::PrepareStudyFolder(const std::filesystem::path& folder, zave::analysis::PtvFolderUse use)
{
    namespace fs = std::filesystem;
    constexpr StudySideKind kind = StudySideKind::LatePotentials;
    CMervaneDoc& doc = m_Document;
    const bool ours = doc.m_StudyId > 0 && folder == doc.WorkingCopyOf(kind, doc.m_StudyId);
    std::error_code ec;
    // A record without its folder is what a stop left while the folder went aside: it would name
    // the next recording made there, before the import or after it.
    if (std::string why; ours && !RemoveRecordWithoutFile(folder, &why)) {
        doc.TellAll({FormatResourceString(kSideFileNotWrittenText, zave::paths::WholePath(folder).string().c_str(),
                                          why.c_str())});
        return false;
    }
    // Until this workstation's folders are taken in, the study's folder may hold a recording an
    // earlier build wrote there for another study; the next start's import gives it to that
    // study, and nothing here may make it this one's: it is kept aside, with its record, before
    // the analysis or a recording writes there.
    if (ours && !doc.m_SideDataImported && fs::exists(fs::symlink_status(folder, ec))) {
        std::optional<TWorkingCopy> bookLine;
        {
            BookHold hold(doc);
            bookLine = doc.Book().Find(kind, doc.m_StudyId);
        }
        if (NamedForAnotherStudy(folder, bookLine, QString::fromStdString(doc.m_StudyMark)))
            return doc.KeepPtvFolderForItsStudy(folder, bookLine ? bookLine->studyMark : QString(), use);
    }
    // Before the analysis or a recording writes there, the study's folder is brought in step with
    // the database; a folder that holds what the database does not keep is never removed.
    if (ours)
        doc.RefreshWorkingCopy(kind);
    // A folder left as it is may be the study's own (this workstation's folders are not taken in
    // yet, and nothing names another study for it, or it was changed here): the analysis runs on
    // it, and its end stores it, as Open Study would.
    if (!fs::exists(fs::symlink_status(folder, ec)) ||
        (ours && (doc.m_SideCopy.count(kind) || doc.m_CopiesLeft.count(kind))))
        return true;
    // Not known to be this study's (under another number): kept aside, and told.
    std::vector<std::string> told;
    const bool kept = doc.KeepCopyAside(kind, doc.m_StudyId, folder, kCopyNotTheStudysText, told);
    doc.TellAll(told);
    return kept;
}

void CMervaneDoc::PtvLink::LatePotentialsAnalysed(int studyId) { m_Document.LatePotentialsAnalysed(studyId); }

bool CMervaneDoc::KeepPtvFolderForItsStudy(const std::filesystem::path& folder, const QString& mark,
                                           zave::analysis::PtvFolderUse use)
{
    constexpr StudySideKind kind = StudySideKind::LatePotentials;
    // The study the message names: the one the record names, read before the folder moves.
    const TSideRecord record = ReadSideRecord(folder);
    const QString named = record.present ? record.mark : mark;
    std::string why;
    const std::optional<std::filesystem::path> aside = KeepAsideForImport(folder, mark, &why);
    if (!aside) {
        zave::log::Error("the late-potential folder " + folder.string() + " cannot be kept aside: " + why);
        TellAll({FormatResourceString(kSideFileNotWrittenText, zave::paths::WholePath(folder).string().c_str(),
                                      why.c_str())});
        return false;
    }
    zave::log::Warning("the late-potential folder " + folder.string() + " was written for another study than " +
                       std::to_string(m_StudyId) + "; it is kept as " + aside->string() +
                       " for the next start's import");
    // The study rows that hold that mark; none when they cannot be read.
    std::optional<std::vector<int>> studies = std::vector<int>();
    try {
        if (!named.isEmpty())
            studies = StudiesWithMark(m_Database, named);
    } catch (const CDBException& e) {
        studies.reset();
        zave::log::Warning("the study of the mark " + named.toStdString() + " cannot be read: " + e.m_strError.toStdString());
    }
    const std::string self = StudyNamed(m_StudyId);
    const std::string where = zave::paths::WholePath(*aside).string();
    std::string text;
    if (studies && studies->size() == 1) {
        const int other = studies->front();
        text = FormatResourceString(kPtvRecordedForText, m_StudyId, self.c_str(), other, StudyNamed(other).c_str()) +
               " " + FormatResourceString(kPtvGoesToItsStudyText, where.c_str(), other);
    } else if (studies && studies->empty()) {
        text = FormatResourceString(kPtvRecordedForNoStudyText, m_StudyId, self.c_str()) + " " +
               FormatResourceString(kPtvGoesApartText, where.c_str());
    } else {
        // The import takes in no folder whose mark more than one study holds.
        text = FormatResourceString(kPtvRecordedForAnotherText, m_StudyId, self.c_str()) + " " +
               FormatResourceString(studies ? kPtvGoesApartText : kPtvGoesToItsStudyOrApartText, where.c_str());
    }
    // The folder takes what the database keeps for this study: the analysis runs on that, or not
    // at all. Run on an empty folder, its end would store that over what the database keeps.
    m_SideCopy.erase(kind);
    m_CopiesLeft.erase(kind);
    std::vector<std::string> told;
    TSideStored stored;
    QString failed;
    try {
        stored = StoredKind(ReadStudySideVersions(m_Database, m_StudyId, QString::fromStdString(m_StudyMark)), kind);
        BringCopyInStep(kind, stored, true, true, told);
    } catch (const CDBException& e) {
        failed = e.m_strError;
    }
    const bool inStep = failed.isEmpty() && m_SideCopy.count(kind) > 0;
    bool goesOn = inStep;
    if (inStep && use == zave::analysis::PtvFolderUse::Analysis) {
        // The analysis runs on this study's own recording, as the database keeps it, or not at all.
        goesOn = zave::analysis::PtvRecording::HoldsRecording(folder);
        text += "\n\n" + (goesOn ? FormatResourceString(kPtvRunsOnStoredText, m_StudyId)
                                  : zave::analysis::PtvRecording::NoRecordingText(m_StudyId, folder));
    } else if (!inStep) {
        std::string reason = failed.toStdString();
        for (const std::string& line : told)
            reason += (reason.empty() ? "" : " ") + line;
        told.clear();
        zave::log::Warning("the late-potential analysis of study " + std::to_string(m_StudyId) + " is not started: " +
                           reason);
        text += "\n\n" + FormatResourceString(kPtvNotStartedText, m_StudyId, reason.c_str());
    }
    told.insert(told.begin(), text);
    TellAll(told);
    return goesOn;
}

