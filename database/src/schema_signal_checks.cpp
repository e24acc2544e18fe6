#include "schema_signal_checks.h"

#include <QSqlRecord>

namespace schema {

namespace {

// Column names compare without regard to case: PostgreSQL keeps them in lower case.
const char* const kColumns[] = {"DataLength", "DataCrc"};

}  // namespace

bool HasSignalFileChecks(const QSqlDatabase& db)
{
    return SignalFileCheckSteps(db).isEmpty();
}

QStringList SignalFileCheckSteps(const QSqlDatabase& db)
{
    // In lower case: PostgreSQL folds the unquoted names it was given, SQLite ignores case.
    const QSqlRecord columns = db.record(QStringLiteral("senaletapa"));
    QStringList steps;
    for (const char* column : kColumns) {
        if (columns.indexOf(QString::fromLatin1(column)) < 0)
            steps << QStringLiteral("ALTER TABLE SenalEtapa ADD COLUMN %1 INTEGER").arg(QString::fromLatin1(column));
    }
    return steps;
}

}  // namespace schema
