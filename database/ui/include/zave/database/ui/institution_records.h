#pragma once
// Institutions: the record that carries one between the dialogs, the settings page, the
// document and the page headers, and the recordset over table Instituciones.

#include "zave/database/recordset.h"
#include "zave/wintypes.h"

#include <QString>

struct TInstitutionData {
    int ID = 0;  // 0 for a record not read from the database
    QString nombre;
    QString telefono;
    QString fax;
    QString email;
    QString direccion;
};

class CDB_Instituciones : public CDB_BaseClass {
public:
    explicit CDB_Instituciones(CZaveDatabase* database) : CDB_BaseClass(database) {}

    // Every institution, on the first row. A failure reaches the caller as CDBException.
    void OpenAll();

    int GetRecordId() const { return m_ID; }
    QString GetNameField() const { return m_Nombre; }
    QString GetTel() const { return m_tel; }
    QString GetFax() const { return m_fax; }
    QString GetEmail() const { return m_email; }
    QString GetDir() const { return m_dir; }

    // TRUE, or the driver's negative code when refused (no message).
    int InsertInstitution(const TInstitutionData* p);
    // Rewrites the five texts of the row with the record's ID.
    int UpdateInstitution(const TInstitutionData* p);
    // TRUE, FALSE when refused.
    int DeleteInstitution(const TInstitutionData* p);

    int m_ID = 0;
    QString m_Nombre, m_tel, m_fax, m_email, m_dir;

protected:
    void DoFieldExchange(CFieldExchange& fx) override;
};
