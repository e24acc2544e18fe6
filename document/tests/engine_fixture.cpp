/*
 * Sets up each engine-parameterised document test: SQLite needs nothing extra here, while
 * PostgreSQL needs a test server named in the environment and is skipped without one.
 */
#include "engine_fixture.h"

namespace document_test {

void EngineDocumentFixture::SetUp()
{
    if (GetParam() != DatabaseEngine::PostgreSQL)
        return;
    if (!zave::testing::PostgresTestDatabase::ServerGiven())
        GTEST_SKIP() << "PostgreSQL tests skipped: ZAVE_TEST_PG_HOST is not set "
                        "(source scripts/postgres-test-server.sh to start a test server)";
    server = std::make_unique<zave::testing::PostgresTestDatabase>();
    // If the server database reports an error, setup stops here and shows that message.
    ASSERT_TRUE(server->Error().empty()) << server->Error();
    server->WriteProgramSettings();
}

void EngineDocumentFixture::TearDown()
{
    document.reset();
    server.reset();
}

std::string EngineName(const ::testing::TestParamInfo<DatabaseEngine>& info)
{
    return info.param == DatabaseEngine::PostgreSQL ? "PostgreSQL" : "SQLite";
}

}  // namespace document_test
