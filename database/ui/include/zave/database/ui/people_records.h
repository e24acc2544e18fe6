#pragma once
// Patients, attendants and their pick lists (professions, titles): the records the rest of the
// program reads and the recordsets that read and write them.

#include "zave/database/recordset.h"
#include "zave/wintypes.h"

#include <QDateTime>
#include <QString>

// The birth date a record starts with: 30 December 1899, the zero date of the stored dates.
QDateTime ZeroDate();

// One patient.
struct TPatientData {
    int id = 0;
    QString firstName;      // nombre
    QString familyName;     // apellido
    QString nationality;    // nacionalidad
    QString patientId;      // dni: the identifier the users see and type
    QString address;        // direccion
    QString city;           // ciudad
    QString state;          // provincia
    QString zipCode;        // cod_postal
    QString phone;          // telefono
    QString email;
    QString fax;
    QString sex;            // string 2088 "Male" or 2089 "Female"
    QString profession;     // the profession's name; filled by reading, not written
    int professionId = 0;   // profesion_id, 0 for none; filled by the editor, not by reading
    QDateTime birthDate = ZeroDate();  // nacimiento
    QString insurance;      // secure
};

// One attendant.
struct TOperatorData {
    int id = 0;
    QString firstName;
    QString familyName;
    QString attendantId;    // dni
    QString address;
    QString city;
    QString state;
    QString zipCode;
    QString phone;          // telefono
    QString email;
    QString sex;            // string 2086 "Male" or 2087 "Female"
    QDateTime birthDate = ZeroDate();
    QString title;          // the title's text; filled by reading
    int titleId = 0;        // titulo_id, 0 for none
};

// What the database said of a write of a person it refused.
struct WriteRefusal {
    QString words;              // the database's own words
    bool duplicateKey = false;  // a value the database keeps unique (the id text) is another row's
};

// The stored sex code: "M" when the text is the language's "Male" (maleStringId), else "F".
QString SexCode(const QString& sexText, UINT maleStringId);
// The text of a stored code: "M" gives the male string, anything else the female one.
QString SexText(const QString& code, UINT maleStringId, UINT femaleStringId);

// A list of names: the row id, the name text and, for people, their identification text.
class CNameRecordset : public CRecordset {
public:
    int GetRecordId() const { return m_ID; }
    QString GetNameField() const { return m_Name; }
    QString GetDniField() const { return m_Dni; }

    int m_ID = 0;
    QString m_Name;
    QString m_Dni;

protected:
    CNameRecordset(CZaveDatabase* database, bool withDni) : CRecordset(database), m_WithDni(withDni) {}
    void DoFieldExchange(CFieldExchange& fx) override;

private:
    bool m_WithDni;
};

class CDB_Pacientes : public CRecordset {
public:
    explicit CDB_Pacientes(CZaveDatabase* database);

    // TRUE and the record filled (all but the profession id) when the patient exists. A
    // missing view is created once; a read that still fails gives FALSE, with the database's
    // words in *why when asked.
    BOOL GetPatientData2(int id, TPatientData* out, QString* why = nullptr);
    // 1 when inserted. A refused insert is kept in the pending file for the next start
    // (its entry id in *pendingEntry) and the driver's negative code is returned; what the
    // database said goes to *refusal when asked. An insert refused because its patient ID is
    // another row's is not kept: it would be refused at every start.
    int InsertPatient(const TPatientData* p, QString* pendingEntry = nullptr, WriteRefusal* refusal = nullptr);
    // 1 when the update ran, 0 when the database refused it (nothing is kept).
    int UpdatePatient(const TPatientData* p, WriteRefusal* refusal = nullptr);

    int m_ID = 0;
    QString m_Nombre, m_Apellido, m_Nacionalidad, m_dni, m_Direccion, m_Ciudad, m_Provincia;
    QString m_CodPostal, m_telefono, m_email, m_fax, m_sexo, m_profesion;
    QDateTime m_nacimiento;
    QString m_secure;

protected:
    void DoFieldExchange(CFieldExchange& fx) override;
};

// Patients' names for the lists and the search: ID, Nombre_Pat ("family, first"), dni.
class CDB_PatientsNames : public CNameRecordset {
public:
    explicit CDB_PatientsNames(CZaveDatabase* database) : CNameRecordset(database, true) {}
    void GetPatientsNames();
    // The patients whose first name, family name and patient ID contain the texts, without
    // regard to case or accents; an empty text matches every patient.
    BOOL GetPatientsFiltered(const QString& firstName, const QString& familyName, const QString& patientId);
};

class CDB_Operadores : public CRecordset {
public:
    explicit CDB_Operadores(CZaveDatabase* database);

    // TRUE and the record filled when the attendant exists; an empty or invalid stored birth
    // date reads as today.
    BOOL GetOperatorData(int id, TOperatorData* out);
    // As for patients.
    int InsertOperator(const TOperatorData* p, QString* pendingEntry = nullptr, WriteRefusal* refusal = nullptr);
    int UpdateOperator(const TOperatorData* p, WriteRefusal* refusal = nullptr);

    int m_ID = 0;
    QString m_Nombre, m_Apellido, m_dni, m_direccion, m_ciudad, m_provincia, m_cod_postal;
    QString m_telefono_part, m_sexo, m_Titulo;
    QDateTime m_nacimiento;
    int m_titulo_id = 0;
    QString m_email;

protected:
    void DoFieldExchange(CFieldExchange& fx) override;
};

class CDB_operatorNames : public CNameRecordset {
public:
    explicit CDB_operatorNames(CZaveDatabase* database) : CNameRecordset(database, true) {}
    void GetOperatorsNames();
    BOOL GetOperatorsFiltered(const QString& firstName, const QString& familyName, const QString& attendantId);
};

// One attendant's name.
class CDB_OnlyTheOperatorName : public CNameRecordset {
public:
    explicit CDB_OnlyTheOperatorName(CZaveDatabase* database) : CNameRecordset(database, false) {}
    // The printed name from GetOperatorName; empty when there is no row. Stays open.
    QString GetOperatorName(int id);
    // Title, first name and family name; empty when there is no row (an attendant without a
    // title has none) or the view cannot be made.
    QString GetOperatorNameStraight(int id);
};

// The next row id of the patient or attendant table, for automatic ids.
class CDB_NextID : public CRecordset {
public:
    explicit CDB_NextID(CZaveDatabase* database) : CRecordset(database) {}
    // The largest ID plus one of "Pacientes" or "Operadores" (0 for an empty table); -1 for any
    // other table name.
    int GetNextID(const QString& table);

    int m_MAX_ID = -1;

protected:
    void DoFieldExchange(CFieldExchange& fx) override;
};

class CDB_ProfessionsNames : public CNameRecordset {
public:
    explicit CDB_ProfessionsNames(CZaveDatabase* database) : CNameRecordset(database, false) {}
    void OpenAll();
    // TRUE, or the driver's negative code when refused (no message).
    int InsertProfession(const QString& name);
    int UpdateProfession(const QString& name, int id);
};

class CDB_titleNames : public CNameRecordset {
public:
    explicit CDB_titleNames(CZaveDatabase* database) : CNameRecordset(database, false) {}
    void OpenAll();
};
