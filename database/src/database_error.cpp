/*
 * Defines the database exception, which keeps the error text, the statement and the return code,
 * and sends database errors both to the log and to an optional process-wide handler.
 * SetDatabaseMessageHandler swaps the handler under a mutex and returns the previous one.
 * ReportDatabaseError logs first, then copies the handler under that mutex.
 */
#include "zave/database/database_error.h"

#include <zave/log.h>

#include <mutex>
#include <utility>

CDBException::CDBException(const QString& error, const QString& statement, int retCode)
    : std::runtime_error(error.toStdString()), m_strError(error), m_strStatement(statement),
      m_nRetCode(retCode)
{
}

namespace {
std::mutex handlerMutex;
DatabaseMessageHandler& Handler()
{
    static DatabaseMessageHandler handler;
    return handler;
}
}  // namespace

DatabaseMessageHandler SetDatabaseMessageHandler(DatabaseMessageHandler handler)
{
    std::lock_guard lock(handlerMutex);
    return std::exchange(Handler(), std::move(handler));
}

void LogDatabaseError(const QString& text, const QString& sql)
{
    QString line = QStringLiteral("database: ") + text;
    // When sql is empty, the bracketed suffix is left out, giving for example "database: timeout".
    if (!sql.isEmpty())
        line += QStringLiteral(" [") + sql + QStringLiteral("]");
    zave::log::Error(line.toStdString());
}

void ReportDatabaseError(const QString& text, const QString& sql)
{
    LogDatabaseError(text, sql);
    DatabaseMessageHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = Handler();
    }
    // Called without the lock held: the handler may show a dialog.
    if (handler)
        handler(text);
}
