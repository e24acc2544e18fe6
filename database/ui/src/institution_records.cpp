/*
 * All institutions are read through one stored call and written through named statements, with
 * every value bound. Run returns TRUE on success. On a refusal it logs the statement and returns
 * the driver's code for an insert or an update, and FALSE for a delete. The bound values follow
 * each statement's own order, so the insert and the update list the fields differently.
 */
#include "zave/database/ui/institution_records.h"

#include <zave/log.h>

void CDB_Instituciones::DoFieldExchange(CFieldExchange& fx)
{
    fx.Long(m_ID);
    fx.Text(m_Nombre);
    fx.Text(m_tel);
    fx.Text(m_fax);
    fx.Text(m_email);
    fx.Text(m_dir);
}

void CDB_Instituciones::OpenAll()
{
    Open(QStringLiteral("{call GetInstitutionsData}"));
}

namespace {

int Run(CZaveDatabase* db, const QString& statement, const QVariantList& args, bool codeOnFailure)
{
    try {
        db->Execute(statement, args);
        return TRUE;
    } catch (const CDBException& e) {
        zave::log::Warning(QStringLiteral("%1 refused: %2").arg(statement, e.m_strError).toStdString());
        return codeOnFailure ? e.m_nRetCode : FALSE;
    }
}

}  // namespace

int CDB_Instituciones::InsertInstitution(const TInstitutionData* p)
{
    Close();
    return Run(m_pDatabase, QStringLiteral("InsertInstitution"),
               {p->nombre, p->telefono, p->fax, p->email, p->direccion}, true);
}

int CDB_Instituciones::UpdateInstitution(const TInstitutionData* p)
{
    Close();
    return Run(m_pDatabase, QStringLiteral("UpdateInstitution"),
               {p->nombre, p->direccion, p->telefono, p->fax, p->email, p->ID}, true);
}

int CDB_Instituciones::DeleteInstitution(const TInstitutionData* p)
{
    Close();
    return Run(m_pDatabase, QStringLiteral("DeleteInstitution"), {p->ID}, false);
}
