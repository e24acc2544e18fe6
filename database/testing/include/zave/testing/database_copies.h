#pragma once
// The night's copy of the database as the README takes it while the programs run, and its
// put-back: on SQLite the online backup of `.backup` and `.restore` (the sqlite3 shell's own
// calls), on the server `pg_dump`, `pg_restore` into a database of another name, and the renames
// that give it the database's name. A program with the database open reads the put-back at its
// next statement.

#include "zave/database/database_settings.h"
#include "zave/testing/postgres_test_database.h"

#include <QString>
#include <QVariantList>

#include <sqlite3.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace dbtest {

// The pages of one SQLite file into another as one whole, waiting for a store under way; empty
// when it went through, else why not.
inline std::string BackUpSqlite(const std::filesystem::path& from, const std::filesystem::path& to)
{
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    std::string error;
    if (sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_open(to.c_str(), &target) != SQLITE_OK) {
        error = "cannot open " + from.string() + " or " + to.string();
    } else {
        sqlite3_busy_timeout(source, 10000);
        sqlite3_busy_timeout(target, 10000);
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
        if (!backup) {
            error = sqlite3_errmsg(target);
        } else {
            int step = SQLITE_OK;
            do {
                step = sqlite3_backup_step(backup, -1);
            } while (step == SQLITE_BUSY || step == SQLITE_LOCKED);
            sqlite3_backup_finish(backup);
            if (step != SQLITE_DONE)
                error = sqlite3_errstr(step);
        }
    }
    sqlite3_close(source);
    sqlite3_close(target);
    return error;
}

// A program of the server's client tools run to its end; empty when it ended well.
inline std::string RunClientTool(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return arguments[0] + " could not be started";
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::string() : arguments[0] + " failed";
}

// Statements on the server's maintenance database, in order; empty when all went through.
inline std::string OnTheServer(const DatabaseSettings& s, const std::vector<QString>& statements,
                               const QVariantList& values = {})
{
    for (const QString& sql : statements) {
        const std::string error = zave::testing::Maintenance(s, sql, values);
        if (!error.empty())
            return sql.toStdString() + ": " + error;
    }
    return {};
}

// The copy of the database `s` names, taken while it is open, into the file `copy`.
inline std::string CopyDatabase(const DatabaseSettings& s, const std::filesystem::path& copy)
{
    if (s.engine == DatabaseEngine::SQLite)
        return BackUpSqlite(s.sqliteFile, copy);
    return RunClientTool({"pg_dump", "--format=custom", "--file=" + copy.string(), "-h", s.host.toStdString(), "-p",
                          std::to_string(s.port), "-U", s.user.toStdString(), "-w", s.databaseName.toStdString()});
}

// The copy put back in the place of the database `s` names, while a program has it open.
inline std::string PutBackDatabase(const DatabaseSettings& s, const std::filesystem::path& copy)
{
    if (s.engine == DatabaseEngine::SQLite)
        return BackUpSqlite(copy, s.sqliteFile);
    const QString name = s.databaseName;
    const QString restored = name + QStringLiteral("_restored");
    const QString replaced = name + QStringLiteral("_replaced");
    std::string error = OnTheServer(s, {QStringLiteral("CREATE DATABASE %1").arg(restored)});
    if (error.empty())
        error = RunClientTool({"pg_restore", "--single-transaction", "--no-owner", "-h", s.host.toStdString(), "-p",
                               std::to_string(s.port), "-U", s.user.toStdString(), "-w", "-d",
                               restored.toStdString(), copy.string()});
    if (!error.empty()) {
        OnTheServer(s, {QStringLiteral("DROP DATABASE IF EXISTS %1").arg(restored)});
        return error;
    }
    error = OnTheServer(s, {QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(name)});
    if (error.empty())
        error = OnTheServer(
            s, {QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE datname = ?")},
            {name});
    if (error.empty())
        error = OnTheServer(s, {QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(name, replaced),
                                QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(restored, name),
                                QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(replaced)});
    return error;
}

}  // namespace dbtest
