#pragma once
// How the database layer reports trouble: a database exception for a refused statement or a
// failed read, and one reporting function for the messages the user must see.

#include <QString>

#include <functional>
#include <stdexcept>

// A statement or read the database refused. The text is the driver's own message.
class CDBException : public std::runtime_error {
public:
    CDBException(const QString& error, const QString& statement, int retCode);

    QString m_strError;      // the database's message
    QString m_strStatement;  // the catalogue statement (or schema text) that failed
    int m_nRetCode;          // the driver's native error as a negative number, -1 when unknown
};

// Logs the message (with the statement, when given) and hands the message to the handler
// that shows it to the user. Without a handler the message is only logged.
void ReportDatabaseError(const QString& text, const QString& sql = QString());
// Only logs it, as ReportDatabaseError does: for a failure its caller tells the user itself.
void LogDatabaseError(const QString& text, const QString& sql = QString());

// The program installs the handler that shows a message box; tests install one that
// records. Returns the previous handler.
using DatabaseMessageHandler = std::function<void(const QString& text)>;
DatabaseMessageHandler SetDatabaseMessageHandler(DatabaseMessageHandler handler);
