/*
 * Describes three phrase tables, each by its read call, its insert and delete statements, and the
 * texts reported when a read or an insert fails. CDB_Phrases reads a table's rows as id and text
 * pairs and runs that table's insert or delete statement with a single parameter.
 */
#include "zave/database/ui/phrase_records.h"

#include <zave/log.h>

const PhraseTable kReportPhrases{"{call GetReports()}", "InsertReport", "DeleteReport", "CatCH GetReports",
                                 "CATCH REPORT"};
const PhraseTable kMedicationPhrases{"{call GetMedication()}", "InsertMedication", "DeleteMedication",
                                     "CatCH GetMedication", "CATCH REPORT"};
const PhraseTable kAditionalInfoPhrases{"{call GetAditionalInfo()}", "InsertAditionalInfo",
                                        "DeleteAditionalInfo", "CatCH GetAditionalInfo", "CATCH AditionalInfo"};

void CDB_Phrases::DoFieldExchange(CFieldExchange& fx)
{
    // Binds the id column first and the text column second.
    fx.Long(m_id);
    fx.Text(m_Text);
}

void CDB_Phrases::OpenAll()
{
    const QString call = QString::fromLatin1(m_Table.readCall);
    // A failed open is reported with the table's read-failure text and the call, and the recordset
    // is left unread.
    if (!OpenWithViewFallback(call))
        ReportDatabaseError(QString::fromLatin1(m_Table.readFailure), call);
}

// Returns TRUE when the statement runs, otherwise the exception's return code. The failure is
// logged and also reported with the table's insert-failure text.
int CDB_Phrases::AddPhrase(const QString& text)
{
    // The recordset is closed before the statement runs through the database object.
    Close();
    const QString statement = QString::fromLatin1(m_Table.insertStatement);
    try {
        m_pDatabase->Execute(statement, {text});
        return TRUE;
    } catch (const CDBException& e) {
        zave::log::Warning(QStringLiteral("%1 refused: %2").arg(statement, e.m_strError).toStdString());
        ReportDatabaseError(QString::fromLatin1(m_Table.insertFailure), statement);
        return e.m_nRetCode;
    }
}

// Returns TRUE or the exception's return code like AddPhrase, but a failure is only logged, never
// reported.
int CDB_Phrases::DeletePhrase(int id)
{
    Close();
    const QString statement = QString::fromLatin1(m_Table.deleteStatement);
    try {
        m_pDatabase->Execute(statement, {id});
        return TRUE;
    } catch (const CDBException& e) {
        zave::log::Warning(QStringLiteral("%1 refused: %2").arg(statement, e.m_strError).toStdString());
        return e.m_nRetCode;
    }
}
