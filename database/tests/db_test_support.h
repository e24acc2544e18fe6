#pragma once
// A database for each test, on SQLite always and on PostgreSQL when a test server is given
// (scripts/postgres-test-server.sh exports ZAVE_TEST_PG_HOST, ZAVE_TEST_PG_PORT and
// ZAVE_TEST_PG_USER; the password comes from PGPASSFILE).

#include "database/signal_files.h"
#include "database/zave_database.h"
#include "temp_data_root.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <ostream>

// Test messages show texts as texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(DatabaseEngine engine, std::ostream* os)
{
    *os << (engine == DatabaseEngine::PostgreSQL ? "PostgreSQL" : "SQLite");
}

namespace dbtest {

std::string EngineLabel(const ::testing::TestParamInfo<DatabaseEngine>& info);

// Records the messages the database layer shows.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    std::vector<QString> messages;

private:
    DatabaseMessageHandler previous_;
};

class DatabaseTest : public ::testing::TestWithParam<DatabaseEngine> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs SQL of the test itself (fixtures, checks) with bound values; fails the test on error.
    QSqlQuery Sql(const QString& sql, const QVariantList& values = {});
    // Same, but returns whether the database accepted it.
    bool TrySql(const QString& sql, const QVariantList& values = {});
    int Count(const QString& table, const QString& where = QString(), const QVariantList& values = {});
    int AddPatient(const QString& first, const QString& family, const QString& dni);
    // Points the setting DataDir at a folder of the test.
    void UseDataDir();

    std::unique_ptr<zave::testing::TempDir> dir_;
    CZaveDatabase db_;
    DatabaseSettings settings_;
    QString pgDatabase_;
    MessageRecorder messages_;
};

// The recording store of a sampler: frames given by the test, and what the readers hand back.
// With offersBlock it gives the readers a block of its own (filled with a pattern, so nothing
// relies on it being zero) and counts the loads that hand that very block back.
class FakeSampler : public ISamplerBlocks {
public:
    explicit FakeSampler(int frames = 0);
    HRESULT GetRTBlock(UINT wordIndex, short* destination, UINT count) override;
    short* SavedFramesBlock(UINT bytes) override;

    std::vector<std::int16_t> store;    // 16 words a frame
    std::vector<std::int16_t> loaded;   // the block handed over with the index -1
    std::vector<UINT> chunkFrames;      // frames of each read
    int loads = 0;
    bool offersBlock = false;
    std::vector<std::int16_t> block;    // the block it gave out
    int blockLoads = 0;                 // loads of that block
    int blocksGivenBack = 0;
    std::function<void()> onBlock;      // runs as the block is given out
};

// A frame whose words all differ from frame to frame.
std::int16_t WordOf(int frame, int word);

}  // namespace dbtest
