// The readers of study and stage rows.

#include "zave/database/study_records.h"

#include "zave/database/pending_sql.h"
#include "zave/database/side_versions.h"

#include <zave/log.h>

#include <QRegularExpression>

#include <algorithm>
#include <optional>

double TextToNumber(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)"));
    const auto m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

CDB_Estudios::CDB_Estudios(CZaveDatabase* database) : CRecordset(database) {}

void CDB_Estudios::DoFieldExchange(CFieldExchange& fx)
{
    fx.Long(m_ID);
    fx.Date(m_fecha);
    fx.Text(m_Paciente);
    fx.Text(m_PacienteDNI);
    fx.Int(m_PacienteId);
    fx.Text(m_Solicitante);
    fx.Int(m_TipoEstudio);
    fx.Text(m_Analista);
    fx.Text(m_Operador);
    fx.Text(m_Peso);
    fx.Text(m_Altura);
    fx.Int(m_AnalistaId);
    fx.Text(m_Reporte, 64000);
    fx.Text(m_Medicacion);
    fx.Text(m_Adicional);
    fx.Text(m_Institucion);
    fx.Int(m_InstitucionId);
    fx.Text(m_NombreProtocolo);
    fx.Text(m_DescProtocolo);
    fx.Text(m_TipoProtocolo);
    fx.Text(m_Observaciones, 64000);
    fx.Int(m_SaveFormat);
    fx.Int(m_TimeSaved);
    fx.Text(m_PrintConfig);
    fx.Text(m_secure);
    fx.Text(m_StudyMark);
    fx.Text(m_SaveMark);
    fx.Int(m_TestEnd);
}

BOOL CDB_Estudios::GetStudyData4(int studyId, TStudyData& s)
{
    if (!OpenWithViewFallback(QStringLiteral("{call GetStudyData4(?)}"), {studyId}))
        return FALSE;
    if (IsEOF()) {
        Close();
        return FALSE;
    }
    s.m_nStudyId = m_ID;
    s.m_nStudyType = m_TipoEstudio;
    s.m_strPatientName = m_Paciente;
    s.m_strPatientDni = m_PacienteDNI;
    s.m_strOperator = m_Operador;
    // A study without an attendant names none (the view joins two empty names).
    s.m_strAttendantName = m_Analista.trimmed() == QStringLiteral(",") ? QString() : m_Analista;
    s.m_nAttendantId = m_AnalistaId;
    s.m_strReferring = m_Solicitante;
    s.m_strWeight = m_Peso;
    s.m_strHeight = m_Altura;
    s.m_nPatientId = m_PacienteId;
    s.m_nInstitutionId = m_InstitucionId;
    s.m_strInstitutionName = m_Institucion;
    s.m_Date = m_fecha;
    s.m_strInterpretation = m_Reporte;
    s.m_strMedication = m_Medicacion;
    s.m_strAdditionalInfo = m_Adicional;
    s.m_strProtocolDescription = m_DescProtocolo;
    s.m_strProtocolName = m_NombreProtocolo;
    s.m_strProtocolType = m_TipoProtocolo;
    s.m_strObservations = m_Observaciones;
    s.m_nSaveFormat = static_cast<std::int16_t>(m_SaveFormat);
    s.m_nTimeSaved = static_cast<std::int16_t>(m_TimeSaved);
    s.m_nTestEnd = std::max(0, m_TestEnd);
    s.m_strPrintConfig = m_PrintConfig;
    s.m_strInsurance = m_secure;
    s.m_strStudyMark = m_StudyMark;
    Close();
    if (s.m_strStudyMark.isEmpty()) {
        // A row an earlier version stored, or wrote since this one marked the rows: it takes
        // its mark now, the one every workstation that reads it gives it.
        try {
            s.m_strStudyMark = MarkStudyRow(*m_pDatabase, s.m_nStudyId);
        } catch (const CDBException& e) {
            zave::log::Warning("the row of study " + std::to_string(s.m_nStudyId) +
                               " cannot take its mark now: " + e.m_strError.toStdString());
        }
        // Without its write the study still knows its row by the mark every workstation
        // derives for it; a row that names no file has none, and a save then stores the study
        // anew rather than write over a row it cannot tell its own.
        if (s.m_strStudyMark.isEmpty()) {
            try {
                s.m_strStudyMark = FreeDerivedRowMark(*m_pDatabase, s.m_nStudyId);
            } catch (const CDBException&) {
            }
        }
    }
    // The version read: a later save writes over the row only while it still holds it (or
    // another version this study wrote itself).
    s.m_KnownVersions.clear();
    s.m_strRowVersion.clear();
    try {
        s.m_strRowVersion = StudyRowVersion(*m_pDatabase, s.m_nStudyId, m_SaveMark);
        s.m_KnownVersions.insert(s.m_strRowVersion);
        s.m_bRowVersionRecorded = RowSaveRecorded(*m_pDatabase, s.m_nStudyId, s.m_strStudyMark, s.m_strRowVersion);
    } catch (const CDBException& e) {
        // Without it, a save asks before it writes over whatever version the row holds.
        zave::log::Warning("the version of study " + std::to_string(s.m_nStudyId) +
                           " cannot be read now: " + e.m_strError.toStdString());
    }
    return TRUE;
}

bool TStudyDeletion::Here() const { return workstation == ThisWorkstation(); }

std::optional<TStudyDeletion> ReadStudyDeletion(CZaveDatabase& db, const QString& studyMark)
{
    if (studyMark.isEmpty())
        return std::nullopt;
    const StatementResult found = db.Execute(QStringLiteral("GetStudyDeletion"), {studyMark});
    if (found.rows.empty())
        return std::nullopt;
    const QVariantList& row = found.rows.front();
    TStudyDeletion deletion;
    const QVariant when = row.value(0);
    deletion.when = when.typeId() == QMetaType::QDateTime ? when.toDateTime()
                                                          : QDateTime::fromString(when.toString(), Qt::ISODate);
    deletion.workstation = row.value(1).toString();
    deletion.studyId = row.value(2).toInt();
    return deletion;
}

int CDB_Estudios::DeleteStudy(int studyId)
{
    Close();
    m_strDeleteError.clear();
    std::vector<int> stageKeys;
    bool ownTransaction = false;
    try {
        // All of the study's rows go together or none does, its findings values with them.
        std::optional<CZaveDatabase::Transaction> transaction;
        if (!m_pDatabase->InTransaction())
            transaction.emplace(*m_pDatabase);
        for (const QVariantList& row : m_pDatabase->Execute(QStringLiteral("GetStudyStageKeys"), {studyId}).rows)
            stageKeys.push_back(row.value(0).toInt());
        // The deletion is a fact of the study's mark, which a workstation still holding it reads.
        // A row without a mark is known by the one its files derive, read while they are named.
        const TStudyRowMarks marks = ReadStudyRowMarks(*m_pDatabase, studyId);
        const QString mark = !marks.exists ? QString()
                             : marks.studyMark.isEmpty() ? DerivedRowMark(*m_pDatabase, studyId)
                                                         : marks.studyMark;
        if (!mark.isEmpty())
            m_pDatabase->Execute(QStringLiteral("RecordStudyDeletion"),
                                 {mark, QDateTime::currentDateTime(), ThisWorkstation(), studyId});
        for (const char* statement : {"DeleteStudySideData", "DeleteStudySideStores", "DeleteSignalRows",
                                      "DeleteErgoStudyStages", "DeleteErgoStudyLaudo", "DeleteStudy", "DeleteStudyData"})
            m_pDatabase->Execute(QString::fromLatin1(statement), {studyId});
        if (transaction) {
            transaction->Commit();
            ownTransaction = true;
        }
    } catch (const CDBException& e) {
        m_strDeleteError = e.m_strError;
        return e.m_nRetCode;
    }
    // Its entries waiting in the pending file go too, so that the next start writes no row of
    // it. Inside a caller's transaction that is the caller's step, after its commit. When the
    // file cannot be rewritten the replay drops them, as rows of a study that is gone.
    if (ownTransaction) {
        try {
            DropPendingEntriesOfStudy(*m_pDatabase, studyId, stageKeys);
        } catch (const std::exception& e) {
            zave::log::Warning("the pending entries of the deleted study " + std::to_string(studyId) +
                               " stay until the next start drops them: " + e.what());
        }
    }
    return 1;
}

CDB_EtapasEstudio::CDB_EtapasEstudio(CZaveDatabase* database) : CDB_BaseClass(database) {}

void CDB_EtapasEstudio::DoFieldExchange(CFieldExchange& fx)
{
    fx.Long(m_ID);
    fx.Int(m_Pulsaciones);
    fx.Int(m_Sistolica);
    fx.Int(m_Diastolica);
    fx.Long(m_TickInicio);
    fx.Int(m_EtapaNum);
    fx.Int(m_O2cons);
    fx.Text(m_Comentario);
    fx.Int(m_Tipoentrada);
    fx.Text(m_Carga);
    fx.Text(m_Descripcion);
    fx.Text(m_NombreEtapa);
    fx.Long(m_EstudioID);
    fx.Int(m_PorcentPrint);
    fx.Text(m_InterpretacionEcg);
    fx.Long(m_TickPrint);
    fx.Int(m_lead_dlg);
    fx.Int(m_lead_compear);
}

void CDB_EtapasEstudio::GetErgoEvents(const TStudyData& study)
{
    Close();
    Open(QStringLiteral("{call GetErgoEvents(?)}"), {study.m_nStudyId});
}

CDB_GetConfigByProtocol::CDB_GetConfigByProtocol(CZaveDatabase* database) : CRecordset(database) {}

void CDB_GetConfigByProtocol::DoFieldExchange(CFieldExchange& fx)
{
    fx.Long(m_data.m_nStudyId);
    fx.Date(m_data.m_Date);
    fx.Text(m_data.m_strProtocolName);
    fx.Text(m_data.m_strProtocolDescription);
    fx.Text(m_data.m_strProtocolType);
    fx.Text(m_data.m_strPrintConfig);
}

QString CDB_GetConfigByProtocol::GetPrintConfig(const QString& protocolName)
{
    QString result = QStringLiteral("NoUsed");
    Close();
    if (!OpenWithViewFallback(QStringLiteral("{call GetPrintConfig}"))) {
        ReportDatabaseError(QStringLiteral("CatCH GetPrintConfig"));
        return result;
    }
    for (; !IsEOF(); MoveNext()) {
        if (m_data.m_strProtocolName == protocolName)
            result = m_data.m_strPrintConfig;
    }
    Close();
    return result;
}

CDB_GetLastStageID::CDB_GetLastStageID(CZaveDatabase* database) : CRecordset(database) {}

void CDB_GetLastStageID::DoFieldExchange(CFieldExchange& fx)
{
    fx.Long(m_MaxID);
}

int CDB_GetLastStageID::GetLastStudyID()
{
    try {
        Open(QStringLiteral("{call MaxStudyID}"));
        if (IsEOF())
            return 0;
        return GetFieldValue(QStringLiteral("MaxID")).toString().toInt();
    } catch (const CDBException& e) {
        ReportDatabaseError(e.m_strError, e.m_strStatement);
        return 0;
    }
}

int CDB_GetLastStageID::GetLastStageID()
{
    Close();
    try {
        Open(QStringLiteral("{call MaxStageID}"));
        return m_MaxID;
    } catch (const CDBException& e) {
        ReportDatabaseError(e.m_strError, e.m_strStatement);
        return 0;
    }
}

CDB_StudiesData2::CDB_StudiesData2(CZaveDatabase* database) : CRecordset(database) {}

void CDB_StudiesData2::DoFieldExchange(CFieldExchange& fx)
{
    fx.Long(m_id);
    fx.Text(m_ProtocolName);
}

void CDB_StudiesData2::GetStudiesData2()
{
    if (!OpenWithViewFallback(QStringLiteral("{call GetStudiesData2()}")))
        ReportDatabaseError(QStringLiteral("CatCH GetStudiesData2"));
}
