#pragma once
// Every signal file name a committed row of the test's database has given, kept by a trigger of
// the test's own: the files a committed save replaced stay in the data folder for a day
// (kReplacedSignalKept), so a folder that holds what its rows name and nothing else holds
// exactly these.

#include "zave/database/database_settings.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <set>
#include <string>

namespace zave::testing {

// Adds the table NamedSignalFiles and the trigger that fills it on each row of SenalEtapa
// written from now on, with the names the rows already give. Empty when it went through, else
// the database's words.
inline std::string RecordNamedSignalFiles(QSqlDatabase db, DatabaseEngine engine)
{
    const bool server = engine == DatabaseEngine::PostgreSQL;
    const char* statements[] = {
        "CREATE TABLE NamedSignalFiles (DataPath VARCHAR(255) PRIMARY KEY)",
        "INSERT INTO NamedSignalFiles SELECT DISTINCT DataPath FROM SenalEtapa WHERE DataPath IS NOT NULL",
        server ? "CREATE FUNCTION NoteNamedSignalFile() RETURNS trigger AS $$ BEGIN "
                 "INSERT INTO NamedSignalFiles VALUES (NEW.DataPath) ON CONFLICT DO NOTHING; RETURN NEW; END $$ "
                 "LANGUAGE plpgsql"
               : nullptr,
        server ? "CREATE TRIGGER NamedSignalFile AFTER INSERT OR UPDATE ON SenalEtapa FOR EACH ROW "
                 "WHEN (NEW.DataPath IS NOT NULL) EXECUTE FUNCTION NoteNamedSignalFile()"
               : "CREATE TRIGGER NamedSignalFileInserted AFTER INSERT ON SenalEtapa WHEN NEW.DataPath IS NOT NULL "
                 "BEGIN INSERT OR IGNORE INTO NamedSignalFiles VALUES (NEW.DataPath); END",
        server ? nullptr
               : "CREATE TRIGGER NamedSignalFileUpdated AFTER UPDATE ON SenalEtapa WHEN NEW.DataPath IS NOT NULL "
                 "BEGIN INSERT OR IGNORE INTO NamedSignalFiles VALUES (NEW.DataPath); END",
    };
    for (const char* statement : statements) {
        if (!statement)
            continue;
        QSqlQuery query(db);
        if (!query.exec(QString::fromLatin1(statement)))
            return statement + std::string(": ") + query.lastError().text().toStdString();
    }
    return {};
}

// The names recorded so far: every name a row gives now, and every name a committed row gave.
inline std::set<QString> SignalFilesEverNamed(QSqlDatabase db)
{
    std::set<QString> names;
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT DataPath FROM NamedSignalFiles")))
        while (query.next())
            names.insert(query.value(0).toString());
    return names;
}

}  // namespace zave::testing
