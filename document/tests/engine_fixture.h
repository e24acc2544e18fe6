#pragma once
// The study document with the database the program opens on each engine: the embedded file
// always, and a database of the test's own on the PostgreSQL test server when one is given
// (scripts/postgres-test-server.sh; skipped otherwise).

#include "zave/testing/document/document_fixture.h"

#include "zave/database/database_settings.h"
#include "zave/testing/postgres_test_database.h"

#include <memory>
#include <string>

namespace document_test {

class EngineDocumentFixture : public DocumentFixture, public ::testing::WithParamInterface<DatabaseEngine> {
protected:
    void SetUp() override;
    // The document goes before its server database does.
    void TearDown() override;

    std::unique_ptr<zave::testing::PostgresTestDatabase> server;
};

std::string EngineName(const ::testing::TestParamInfo<DatabaseEngine>& info);

}  // namespace document_test
