#pragma once
// The database a benchmark runs on: a file of its own under its data root, or, with --postgres,
// a database of its own on the PostgreSQL test server that scripts/postgres-test-server.sh starts.

#include "zave/database/zave_database.h"
#include "zave/testing/postgres_test_database.h"

#include <cstdio>
#include <filesystem>
#include <memory>

struct TBenchDatabase {
    CZaveDatabase db;
    std::unique_ptr<zave::testing::PostgresTestDatabase> server;

    // Opens it with its tables made; 0, or the exit status of a benchmark that cannot run, having
    // said why.
    int Open(const std::filesystem::path& root, bool postgres)
    {
        DatabaseSettings settings;
        settings.sqliteFile = root / "bench.db";
        if (postgres) {
            if (!zave::testing::PostgresTestDatabase::ServerGiven()) {
                std::fprintf(stderr, "--postgres needs the test server of scripts/postgres-test-server.sh\n");
                return 2;
            }
            server = std::make_unique<zave::testing::PostgresTestDatabase>();
            if (!server->Error().empty()) {
                std::fprintf(stderr, "the server's database cannot be made: %s\n", server->Error().c_str());
                return 1;
            }
            settings = server->Settings();
        }
        if (!db.Open(settings) || !db.CreateSchema()) {
            std::fprintf(stderr, "the database cannot be made: %s\n", db.LastError().toStdString().c_str());
            return 1;
        }
        db.SetPendingFilePath(root / "sql_pend.dat");
        return 0;
    }
};
