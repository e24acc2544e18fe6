// The report editor: the exchange files written from the study, and the editor's library run
// on them.
#include "zave/document/mervane_doc.h"

#include "zave/database/laudo_exchange.h"
#include "zave/database/laudo_library.h"
#include "zave/database/ui/people_records.h"
#include "zave/analysis/ergo_tendencies.h"
#include "zave/docview/app.h"

#include <mutex>

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The study as the exchange files take it, stored or live.
// For a print (`forPrint`) it reads what the study holds and changes nothing of it: the
// attendant's name is the study's own.
class DocumentLaudoSource final : public ILaudoStudySource {
public:
    explicit DocumentLaudoSource(CMervaneDoc& document, bool forPrint = false)
        : m_Document(document), m_ForPrint(forPrint)
    {
    }

    int GetLanguage() override { return m_Document.GetLanguageIndex(); }
    int GetReportId() override { return m_Document.GetReportId(); }
    QString GetPatientName() override { return Text(m_Document.GetPatientName()); }
    bool GetPatientData(TLaudoPatient& patient) override
    {
        TPatientData row;
        if (!m_Document.GetPatientData(&row))
            return false;
        patient.dni = row.patientId;
        patient.birthDate = row.birthDate;
        patient.sex = row.sex;
        return true;
    }
    QString GetHeightString() override { return Text(m_Document.GetHeightString()); }
    float GetWeight() override { return m_Document.GetWeight(); }
    QString GetReferringPhysician() override { return Text(m_Document.GetReferringPhysician()); }
    QString GetMedication() override { return Text(m_Document.GetMedication()); }
    QString GetAditionalInfo() override { return Text(*m_Document.GetAditionalInfo()); }
    double ComputeMaxMets() override
    {
        m_Document.ComputeMaxMets();
        return m_Document.GetMaxMets();
    }
    int GetAttendantId() override { return m_Document.GetAttendantId(); }
    QString GetOperatorName(int attendantId) override
    {
        if (m_ForPrint)
            return Text(m_Document.GetAttendantName());
        try {
            CDB_OnlyTheOperatorName names(&m_Document.GetDatabase());
            return names.GetOperatorName(attendantId);
        } catch (const CDBException& error) {
            // Said once; the study keeps the name it has.
            ReportDatabaseError(error.m_strError, error.m_strStatement);
            return Text(m_Document.GetAttendantName());
        }
    }
    void SetAttendantName(const QString& name) override
    {
        if (!m_ForPrint)
            m_Document.SetAttendantName(name.toStdString());
    }
    QDateTime GetStudyDate() override { return *m_Document.GetStudyDateTime(); }
    QString GetErgoProtocolName() override { return Text(m_Document.GetErgoProtocolName()); }
    std::vector<TErgoEvent> GetErgoEvents() override { return m_Document.GetErgoEventArray(); }
    int GetBeatCount() override
    {
        CSignalAnalizer* analizer = m_Document.GetSignalAnalizer();
        if (!analizer)
            return 0;
        std::lock_guard lock(analizer->GetLock());
        return int(analizer->GetBeatPointsList().size());
    }
    long long GetLastRWaveFrame() override { return m_Document.GetLastQrsFrame(); }
    TLaudoHeartRate ComputeHeartRate() override
    {
        TLaudoHeartRate rate;
        CSignalAnalizer* analizer = m_Document.GetSignalAnalizer();
        if (!analizer)
            return rate;
        CErgoTendencies trends;
        {
            // The analyser may still be measuring: its list holds still under its lock.
            std::lock_guard lock(analizer->GetLock());
            trends.Compute(analizer->GetBeatPointsList());
        }
        rate.seconds = trends.m_Seconds;
        rate.smoothedRate.assign(trends.m_HeartRate.begin(), trends.m_HeartRate.end());
        return rate;
    }

private:
    CMervaneDoc& m_Document;
    bool m_ForPrint;
};

// The loader's message, an exclamation box.
class LaudoLibraryMessages final : public ILaudoLibraryHost {
public:
    void ShowLibraryMessage(const QString& text) override
    {
        AfxMessageBox(text.toStdString(), MB_OK | MB_ICONEXCLAMATION);
    }
};

}  // namespace

void CMervaneDoc::WriteLaudoFile(BYTE storedOrStarted)
{
    // A failure is logged by the writer; the editor then tells the user which file it lacks.
    DocumentLaudoSource study(*this);
    CLaudoExchange::Write(study, storedOrStarted, LaudoExchangePaths::FromSettings());
}

std::string CMervaneDoc::FormLaudoExchangeForPrint()
{
    DocumentLaudoSource study(*this, true);
    return CLaudoExchange::FormExchange(study, QDateTime::currentDateTime());
}

void CMervaneDoc::OpenLaudoLibrary()
{
    // The editor shows the findings the database keeps now, unless this workstation's copy holds
    // changes of its own, which its close stores.
    m_FindingsAtEditorOpen.reset();
    if (m_ReportId > 0 && m_ReportId == m_StudyId)
        m_FindingsAtEditorOpen = RefreshWorkingCopy(StudySideKind::Findings);
    LaudoLibraryMessages messages;
    CLaudoLibrary::Open(messages);
    // The editor has closed: what it wrote in the study's findings goes into the database.
    StoreEditedFindings();
}

BOOL CMervaneDoc::GetPatientData(TPatientData* patient)
{
    try {
        return ReadPatientData(*patient);
    } catch (const CDBException& error) {
        ReportDatabaseError(error.m_strError, error.m_strStatement);
        return FALSE;
    }
}
