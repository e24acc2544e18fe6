#pragma once
// A PostgreSQL server of one test's own, made from the same server programs as the shared test
// server (scripts/postgres-test-server.sh), for what no test may do to the shared one: stop it,
// copy its data folder, and start it again from an older copy, as a restore from a backup or a
// standby promoted without the last commits would. Its user and password are those of the shared
// server (ZAVE_TEST_PG_USER, its line of PGPASSFILE), so the password file that admits any port
// (PasswordFileForAnyPort) admits this server too. As root the server runs as `postgres`.

#include "zave/database/database_settings.h"

#include <filesystem>
#include <string>

namespace zave::testing {

class PrivatePostgresServer {
public:
    // Makes the cluster and starts it on a free port of 127.0.0.1, with one database for the
    // program. Error() says why when that failed (no server programs, no shared server given).
    PrivatePostgresServer();
    // Stops the server and removes its folder.
    ~PrivatePostgresServer();
    PrivatePostgresServer(const PrivatePostgresServer&) = delete;
    PrivatePostgresServer& operator=(const PrivatePostgresServer&) = delete;

    const std::string& Error() const { return error_; }
    // The program's database on this server.
    const DatabaseSettings& Settings() const { return settings_; }

    // Each returns false with Error() set when the server programs failed.
    bool Stop();
    bool Start();
    // With the server stopped: a copy of its data folder as it is now, under `name`.
    bool CopyData(const std::string& name);
    // With the server stopped: the data folder replaced by the copy of that name (the copy stays).
    bool PutBackData(const std::string& name);

private:
    bool Run(const std::string& command);

    std::filesystem::path folder_;
    std::string bin_;
    std::string runAs_;  // "runuser -u postgres -- " as root
    DatabaseSettings settings_;
    std::string error_;
};

}  // namespace zave::testing
