#pragma once
// A database of its own on the PostgreSQL test server that scripts/postgres-test-server.sh
// starts (it exports ZAVE_TEST_PG_HOST, ZAVE_TEST_PG_PORT and ZAVE_TEST_PG_USER; the password
// comes from PGPASSFILE), for tests that run the program's own opening of the database.

#include "zave/database/database_settings.h"

#include <QString>
#include <QVariantList>

#include <string>

namespace zave::testing {

// A statement on the maintenance database of the server `s` names, with its values bound when it
// has any; empty when it went through, else the server's words.
std::string Maintenance(const DatabaseSettings& s, const QString& sql, const QVariantList& values = {});

class PostgresTestDatabase {
public:
    // Whether a test server is given.
    static bool ServerGiven();

    // Creates a database named after the process and a counter, so parallel runs never meet;
    // Error() says why when that failed.
    PostgresTestDatabase();
    // Drops the database, closing whatever connection is still open to it.
    ~PostgresTestDatabase();
    PostgresTestDatabase(const PostgresTestDatabase&) = delete;
    PostgresTestDatabase& operator=(const PostgresTestDatabase&) = delete;

    const DatabaseSettings& Settings() const { return settings_; }
    const std::string& Error() const { return error_; }
    // Points the program's settings (DatabaseEngine, DatabaseServer, DatabasePort, DatabaseName,
    // DatabaseUser) at this database.
    void WriteProgramSettings() const;

private:
    DatabaseSettings settings_;
    std::string error_;
    bool created_ = false;
};

}  // namespace zave::testing
