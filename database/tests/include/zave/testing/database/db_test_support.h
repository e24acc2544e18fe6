#pragma once
// A database for each test, on SQLite always and on PostgreSQL when a test server is given
// (scripts/postgres-test-server.sh exports ZAVE_TEST_PG_HOST, ZAVE_TEST_PG_PORT and
// ZAVE_TEST_PG_USER; the password comes from PGPASSFILE).

#include "zave/database/study_side_data.h"
#include "zave/database/zave_database.h"
#include "zave/testing/temp_data_root.h"
#include "zave/testing/postgres_test_database.h"
#include "zave/testing/stored_study.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <ostream>

// Test messages show texts as texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << '"';
}

inline void PrintTo(StudySideKind kind, std::ostream* os)
{
    *os << StudySideKindName(kind).toStdString();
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
    std::filesystem::path SignalFolder() const { return dir_->path() / "signal"; }
    // The signal files in that folder (not those set aside), and the files the rows name.
    std::set<QString> FilesInFolder() const;
    std::set<QString> NamedByRows();
    // The heart rates of a study's stage rows, in the order they were written.
    std::vector<int> HeartRates(int studyId);

    std::unique_ptr<zave::testing::TempDir> dir_;
    CZaveDatabase db_;
    DatabaseSettings settings_;
    std::unique_ptr<zave::testing::PostgresTestDatabase> pg_;  // on PostgreSQL only
    QString pgDatabase_;
    MessageRecorder messages_;
};

}  // namespace dbtest
