// The study's late-potential recording: the document's side of START PTV, STOP PTV, PROCESS and
// ELECTRODE, and what the recording asks of the study.

#include "zave/document/mervane_doc.h"

#include "zave/database/database_error.h"
#include "zave/database/ui/people_records.h"
#include "zave/docview/app.h"
#include "zave/log.h"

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
    TPatientData patient;
    try {
        CDB_Pacientes patients(&m_Database);
        if (patients.GetPatientData2(m_PatientId, &patient)) {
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
    values.height = m_Height;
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
bool CMervaneDoc::PtvLink::PrepareStudyFolder(const std::filesystem::path& folder)
{
    constexpr StudySideKind kind = StudySideKind::LatePotentials;
    CMervaneDoc& doc = m_Document;
    const bool ours = doc.m_StudyId > 0 && folder == doc.WorkingCopyOf(kind, doc.m_StudyId);
    // Before the analysis or a recording writes there, the study's folder is brought in step with
    // the database; a folder that holds what the database does not keep is never removed.
    if (ours)
        doc.RefreshWorkingCopy(kind);
    // A folder left as it is may be the study's own (this workstation's folders are not taken in
    // yet, or it was changed here): the analysis runs on it, and its end stores it, as Open Study
    // would.
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder, ec)) ||
        (ours && (doc.m_SideCopy.count(kind) || doc.m_CopiesLeft.count(kind))))
        return true;
    // Not known to be this study's (under another number): kept aside, and told.
    std::vector<std::string> told;
    const bool kept = doc.KeepCopyAside(kind, doc.m_StudyId, folder, kCopyNotTheStudysText, told);
    doc.TellAll(told);
    return kept;
}

void CMervaneDoc::PtvLink::LatePotentialsAnalysed(int studyId) { m_Document.LatePotentialsAnalysed(studyId); }

