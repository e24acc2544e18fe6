#pragma once
// What a refusal of the database says, as the database layer reports it: the database's own
// words, and its native code as a negative number (-1 when it gave none).

#include <QSqlError>
#include <QString>

namespace sql_errors {

inline int RetCode(const QSqlError& error)
{
    bool ok = false;
    const int native = error.nativeErrorCode().toInt(&ok);
    return ok && native != 0 ? (native < 0 ? native : -native) : -1;
}

inline QString ErrorText(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

}  // namespace sql_errors
