// Patients, attendants, professions and titles: reads through the catalogue's queries and
// writes through its statements, every value bound.

#include "zave/database/ui/people_records.h"

#include "zave/database/pending_sql.h"
#include "zave/database/ui/texts.h"

#include <zave/core/helpers.h>
#include <zave/log.h>

#include <system_error>

using zave::dbui::ResText;

// This is the same fixed midnight date-time on every call.
QDateTime ZeroDate()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QString SexCode(const QString& sexText, UINT maleStringId)
{
    // Any text other than the male text maps to "F", including an empty text.
    return sexText == ResText(maleStringId) ? QStringLiteral("M") : QStringLiteral("F");
}

QString SexText(const QString& code, UINT maleStringId, UINT femaleStringId)
{
    // Any code other than "M" maps to the female text.
    return ResText(code == QStringLiteral("M") ? maleStringId : femaleStringId);
}

void CNameRecordset::DoFieldExchange(CFieldExchange& fx)
{
    fx.Long(m_ID);
    fx.Text(m_Name);
    // The third column is exchanged only when m_WithDni is set.
    if (m_WithDni)
        fx.Text(m_Dni);
}

namespace {

WriteRefusal RefusalOf(const CZaveDatabase& db, const CDBException& e)
{
    // The database decides whether the exception was a duplicate key.
    return {e.m_strError, db.IsDuplicateKey(e)};
}

// Runs a write; a refusal is logged with its statement and its driver code returned, what the
// database said in *refusal when asked.
int RunWrite(CZaveDatabase* db, const QString& statement, const QVariantList& args, int success = TRUE,
             WriteRefusal* refusal = nullptr)
{
    try {
        db->Execute(statement, args);
        // The success value is chosen by the caller. Updates pass 1, and other writes use the
        // default of TRUE.
        return success;
    } catch (const CDBException& e) {
        zave::log::Warning(QStringLiteral("%1 refused: %2").arg(statement, e.m_strError).toStdString());
        if (refusal)
            *refusal = RefusalOf(*db, e);
        return e.m_nRetCode;
    }
}

// An insert of a new person: when the database refuses it, the statement with its values is
// kept in the pending file for the next start, unless the person's id text is another row's:
// that refusal would come again at every start.
int InsertOrKeep(CZaveDatabase* db, const QString& statement, const QVariantList& args, QString* pendingEntry,
                 WriteRefusal* refusal)
{
    try {
        db->Execute(statement, args);
        return 1;
    } catch (const CDBException& e) {
        const WriteRefusal said = RefusalOf(*db, e);
        if (refusal)
            *refusal = said;
        // A driver code that is not negative becomes -1, so a refusal always returns a negative
        // value and success returns 1.
        const int code = e.m_nRetCode < 0 ? e.m_nRetCode : -1;
        if (said.duplicateKey) {
            zave::log::Warning(QStringLiteral("%1 refused for a duplicate key: %2").arg(statement, e.m_strError).toStdString());
            return code;
        }
        zave::log::Warning(QStringLiteral("%1 refused, kept for the next start: %2")
                               .arg(statement, e.m_strError)
                               .toStdString());
        // The entry holds the statement with its bound values, so it can be run again as it was.
        const PendingRecord record = PendingRecord::Entry(statement, args);
        try {
            // If writing the pending file fails, the failure is reported and *pendingEntry is left
            // unset.
            AppendPendingSql(*db, record);
            if (pendingEntry)
                *pendingEntry = record.entryId;
        } catch (const std::system_error& fileError) {
            ReportDatabaseError(QString::fromStdString(FormatResourceString(kStrRefusedChangeNotKept, fileError.what())),
                                statement);
        }
        return code;
    }
}

QDateTime DateOnly(const QDateTime& value)
{
    // The time of day is dropped. An invalid value stays a null date-time.
    return value.isValid() ? QDateTime(value.date(), QTime(0, 0)) : QDateTime();
}

}  // namespace

// ---- Patients ---------------------------------------------------------------------------------

CDB_Pacientes::CDB_Pacientes(CZaveDatabase* database) : CRecordset(database) {}

void CDB_Pacientes::DoFieldExchange(CFieldExchange& fx)
{
    fx.Long(m_ID);
    fx.Text(m_Nombre);
    fx.Text(m_Apellido);
    fx.Text(m_Nacionalidad);
    fx.Text(m_dni);
    fx.Text(m_Direccion);
    fx.Text(m_Ciudad);
    fx.Text(m_Provincia);
    fx.Text(m_CodPostal);
    fx.Text(m_telefono);
    fx.Text(m_email);
    fx.Text(m_fax);
    fx.Text(m_sexo);
    fx.Text(m_profesion);
    fx.Date(m_nacimiento);
    fx.Text(m_secure);
}

BOOL CDB_Pacientes::GetPatientData2(int id, TPatientData* out, QString* why)
{
    // A failed open, as well as an empty result further down, returns FALSE and leaves *out
    // untouched.
    if (!OpenWithViewFallback(QStringLiteral("{call GetPatientData2(?)}"), {id}, {}, why))
        return FALSE;
    if (IsEOF()) {
        Close();
        return FALSE;
    }
    out->id = m_ID;
    out->firstName = m_Nombre;
    out->familyName = m_Apellido;
    out->nationality = m_Nacionalidad;
    out->patientId = m_dni;
    out->address = m_Direccion;
    out->city = m_Ciudad;
    out->state = m_Provincia;
    out->zipCode = m_CodPostal;
    out->phone = m_telefono;
    out->email = m_email;
    out->fax = m_fax;
    // The stored code becomes the patient's male or female text.
    out->sex = SexText(m_sexo, kStrPatientMale, kStrPatientFemale);
    out->profession = m_profesion;
    out->birthDate = m_nacimiento;
    out->insurance = m_secure;
    Close();
    return TRUE;
}

namespace {

QVariantList PatientValues(const TPatientData& p)
{
    // The order must match the parameters of InsertPatient. UpdatePatient adds the id after the
    // last of these.
    return {p.firstName, p.familyName, p.address, p.city, p.state, p.zipCode, p.fax, p.phone, p.email,
            SexCode(p.sex, kStrPatientMale), p.professionId, p.nationality, p.patientId,
            DateOnly(p.birthDate), p.insurance};
}

QVariantList OperatorValues(const TOperatorData& p)
{
    return {p.firstName, p.familyName, p.address, p.city, p.state, p.zipCode, p.phone, p.email,
            SexCode(p.sex, kStrOperatorMale), p.titleId, p.attendantId, DateOnly(p.birthDate)};
}

}  // namespace

int CDB_Pacientes::InsertPatient(const TPatientData* p, QString* pendingEntry, WriteRefusal* refusal)
{
    Close();
    return InsertOrKeep(m_pDatabase, QStringLiteral("InsertPatient"), PatientValues(*p), pendingEntry, refusal);
}

int CDB_Pacientes::UpdatePatient(const TPatientData* p, WriteRefusal* refusal)
{
    QVariantList args = PatientValues(*p);
    // The id goes last, after the same values the insert uses.
    args << p->id;
    const int result = RunWrite(m_pDatabase, QStringLiteral("UpdatePatient"), args, 1, refusal);
    Close();
    // RunWrite returns 1 on success and the driver's code on a refusal, so only success gives 1
    // here. A refusal, even one with a positive code, gives 0.
    return result > 0 ? 1 : 0;
}

void CDB_PatientsNames::GetPatientsNames()
{
    Open(QStringLiteral("{call GetPatientsNames}"));
}

BOOL CDB_PatientsNames::GetPatientsFiltered(const QString& firstName, const QString& familyName,
                                            const QString& patientId)
{
    Open(QStringLiteral("{call GetPatientsFiltered(?,?,?)}"), {firstName, familyName, patientId});
    // The result is TRUE whether or not any patient matched.
    return TRUE;
}

// ---- Attendants -------------------------------------------------------------------------------

CDB_Operadores::CDB_Operadores(CZaveDatabase* database) : CRecordset(database) {}

void CDB_Operadores::DoFieldExchange(CFieldExchange& fx)
{
    fx.Long(m_ID);
    fx.Text(m_Nombre);
    fx.Text(m_Apellido);
    fx.Text(m_dni);
    fx.Text(m_direccion);
    fx.Text(m_ciudad);
    fx.Text(m_provincia);
    fx.Text(m_cod_postal);
    fx.Text(m_telefono_part);
    fx.Text(m_sexo);
    fx.Text(m_Titulo);
    fx.Date(m_nacimiento);
    fx.Int(m_titulo_id);
    fx.Text(m_email);
}

BOOL CDB_Operadores::GetOperatorData(int id, TOperatorData* out)
{
    Open(QStringLiteral("{call GetOperatorData(?)}"), {id});
    if (IsEOF()) {
        Close();
        return FALSE;
    }
    out->id = m_ID;
    out->attendantId = m_dni;
    out->address = m_direccion;
    // A birth date that is not valid is replaced with today at midnight.
    out->birthDate = m_nacimiento.isValid() ? m_nacimiento : QDateTime(QDate::currentDate(), QTime(0, 0));
    out->firstName = m_Nombre;
    out->familyName = m_Apellido;
    out->city = m_ciudad;
    out->zipCode = m_cod_postal;
    out->state = m_provincia;
    out->sex = SexText(m_sexo, kStrOperatorMale, kStrOperatorFemale);
    out->email = m_email;
    out->phone = m_telefono_part;
    out->title = m_Titulo;
    out->titleId = m_titulo_id;
    Close();
    return TRUE;
}

int CDB_Operadores::InsertOperator(const TOperatorData* p, QString* pendingEntry, WriteRefusal* refusal)
{
    Close();
    return InsertOrKeep(m_pDatabase, QStringLiteral("InsertOperator"), OperatorValues(*p), pendingEntry, refusal);
}

int CDB_Operadores::UpdateOperator(const TOperatorData* p, WriteRefusal* refusal)
{
    QVariantList args = OperatorValues(*p);
    args << p->id;
    const int result = RunWrite(m_pDatabase, QStringLiteral("UpdateOperator"), args, 1, refusal);
    Close();
    return result > 0 ? 1 : 0;
}

void CDB_operatorNames::GetOperatorsNames()
{
    Open(QStringLiteral("{call GetOperatorsNames}"));
}

BOOL CDB_operatorNames::GetOperatorsFiltered(const QString& firstName, const QString& familyName,
                                             const QString& attendantId)
{
    Open(QStringLiteral("{call GetOperatorsFiltered(?,?,?)}"), {firstName, familyName, attendantId});
    return TRUE;
}

QString CDB_OnlyTheOperatorName::GetOperatorName(int id)
{
    Open(QStringLiteral("{call GetOperatorName(?)}"), {id});
    // The result is empty when no attendant has that id.
    return IsEOF() ? QString() : m_Name;
}

QString CDB_OnlyTheOperatorName::GetOperatorNameStraight(int id)
{
    if (!OpenWithViewFallback(QStringLiteral("{call GetOperatorNameStraight(?)}"), {id}))
        return QString();
    return IsEOF() ? QString() : m_Name;
}

// ---- Next ids, professions, titles --------------------------------------------------------------

void CDB_NextID::DoFieldExchange(CFieldExchange& fx)
{
    fx.Long(m_MAX_ID);
}

int CDB_NextID::GetNextID(const QString& table)
{
    Close();
    // The table's name picks one of two statements; it never becomes SQL text.
    QString statement;
    // The name is matched without regard to case, so "pacientes" picks GetNextPatientID. Any other
    // table gives -1.
    if (table.compare(QStringLiteral("Pacientes"), Qt::CaseInsensitive) == 0)
        statement = QStringLiteral("GetNextPatientID");
    else if (table.compare(QStringLiteral("Operadores"), Qt::CaseInsensitive) == 0)
        statement = QStringLiteral("GetNextOperatorID");
    else
        return -1;
    Open(statement);
    // A query that did not open gives -1.
    if (!IsOpen())
        return -1;
    const QVariant value = GetFieldValue(0);
    // A null first column gives 0.
    return value.isNull() ? 0 : value.toInt();
}

void CDB_ProfessionsNames::OpenAll()
{
    Open(QStringLiteral("{call GetProfessionsNames}"));
}

int CDB_ProfessionsNames::InsertProfession(const QString& name)
{
    Close();
    // The result is TRUE on success, or the driver's code when the insert is refused.
    return RunWrite(m_pDatabase, QStringLiteral("InsertProfession"), {name});
}

int CDB_ProfessionsNames::UpdateProfession(const QString& name, int id)
{
    Close();
    // The name is bound before the id, which is the order the statement expects.
    return RunWrite(m_pDatabase, QStringLiteral("UpdateProfession"), {name, id});
}

void CDB_titleNames::OpenAll()
{
    Open(QStringLiteral("{call GetTitlesNames}"));
}
