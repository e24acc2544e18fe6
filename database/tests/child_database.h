#pragma once
// The database a test's child process opens: "sqlite" and a database file, or "postgresql" and a
// database name on the test server that ZAVE_TEST_PG_HOST, _PORT and _USER name.

#include "zave/database/database_settings.h"

#include <QString>

#include <cstdlib>
#include <string>

inline DatabaseSettings ChildDatabaseSettings(const std::string& engine, const char* nameOrFile)
{
    DatabaseSettings settings;
    if (engine == "sqlite") {
        settings.sqliteFile = nameOrFile;
        return settings;
    }
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::string(value) : std::string();
    };
    settings.engine = DatabaseEngine::PostgreSQL;
    settings.databaseName = QString::fromLocal8Bit(nameOrFile);
    settings.host = QString::fromStdString(variable("ZAVE_TEST_PG_HOST"));
    settings.port = std::atoi(variable("ZAVE_TEST_PG_PORT").c_str());
    settings.user = QString::fromStdString(variable("ZAVE_TEST_PG_USER"));
    return settings;
}
