#include "db_test_support.h"

#include "database/database_settings.h"

#include <zave/registry.h>
#include <zave/resources.h>

#include <QSqlDatabase>
#include <QSqlError>

#include <atomic>
#include <cstdlib>

#include <unistd.h>

namespace dbtest {

namespace {

// The texts the database layer shows come from the English language library, as in a program
// started in English.
class EnglishTexts : public ::testing::Environment {
public:
    void SetUp() override
    {
        auto loaded = zave::resources::LoadLanguageLibrary("ZAVE-Eng");
        ASSERT_TRUE(loaded.library) << loaded.error;
        zave::resources::SetResourceLibrary(loaded.library);
    }
    void TearDown() override { zave::resources::SetResourceLibrary(nullptr); }
};

[[maybe_unused]] const ::testing::Environment* const kEnglishTexts =
    ::testing::AddGlobalTestEnvironment(new EnglishTexts);

}  // namespace

std::string EngineLabel(const ::testing::TestParamInfo<DatabaseEngine>& info)
{
    return info.param == DatabaseEngine::PostgreSQL ? "PostgreSQL" : "SQLite";
}

MessageRecorder::MessageRecorder()
{
    previous_ = SetDatabaseMessageHandler([this](const QString& text) { messages.push_back(text); });
}

MessageRecorder::~MessageRecorder()
{
    SetDatabaseMessageHandler(previous_);
}

namespace {

std::atomic<int> databaseCounter{0};

QString Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? QString::fromLocal8Bit(value) : QString();
}

// A statement on the server's maintenance database, for creating and dropping a test's own.
bool Maintenance(const DatabaseSettings& s, const QString& sql, QString* error)
{
    const QString name = QStringLiteral("zave_test_maintenance");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setUserName(s.user);
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok && error)
                *error = q.lastError().text();
        } else if (error) {
            *error = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

}  // namespace

void DatabaseTest::SetUp()
{
    dir_ = std::make_unique<zave::testing::TempDir>();
    settings_.engine = GetParam();
    if (GetParam() == DatabaseEngine::SQLite) {
        settings_.sqliteFile = dir_->path() / "test.db";
    } else {
        settings_.host = Env("ZAVE_TEST_PG_HOST");
        if (settings_.host.isEmpty()) {
            GTEST_SKIP() << "PostgreSQL tests skipped: ZAVE_TEST_PG_HOST is not set "
                            "(source scripts/postgres-test-server.sh to start a test server)";
        }
        settings_.port = Env("ZAVE_TEST_PG_PORT").toInt();
        settings_.user = Env("ZAVE_TEST_PG_USER");
        // Each test process has a database of its own, so parallel runs never meet.
        pgDatabase_ = QStringLiteral("zave_test_%1_%2").arg(::getpid()).arg(databaseCounter.fetch_add(1));
        settings_.databaseName = pgDatabase_;
        QString error;
        ASSERT_TRUE(Maintenance(settings_, QStringLiteral("CREATE DATABASE %1").arg(pgDatabase_), &error))
            << error.toStdString();
    }
    ASSERT_TRUE(db_.Open(settings_)) << db_.LastError().toStdString();
    db_.SetPendingFilePath(dir_->path() / "sql_pend.dat");
    ASSERT_TRUE(db_.CreateSchema()) << db_.LastError().toStdString();
}

void DatabaseTest::TearDown()
{
    db_.Close();
    if (!pgDatabase_.isEmpty())
        Maintenance(settings_, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgDatabase_), nullptr);
}

QSqlQuery DatabaseTest::Sql(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db_.Handle());
    if (values.isEmpty()) {  // schema statements cannot be prepared on PostgreSQL
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q;
    }
    EXPECT_TRUE(q.prepare(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    for (const QVariant& v : values)
        q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return q;
}

bool DatabaseTest::TrySql(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db_.Handle());
    if (values.isEmpty())
        return q.exec(sql);
    if (!q.prepare(sql))
        return false;
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}

int DatabaseTest::Count(const QString& table, const QString& where, const QVariantList& values)
{
    QSqlQuery q = Sql(QStringLiteral("SELECT COUNT(*) FROM %1%2")
                          .arg(table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                      values);
    return q.next() ? q.value(0).toInt() : -1;
}

int DatabaseTest::AddPatient(const QString& first, const QString& family, const QString& dni)
{
    QSqlQuery q = Sql(QStringLiteral("INSERT INTO Pacientes (nombre, apellido, dni) VALUES (?, ?, ?) RETURNING ID"),
                      {first, family, dni});
    return q.next() ? q.value(0).toInt() : -1;
}

void DatabaseTest::UseDataDir()
{
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kSettingsKey), ERROR_SUCCESS);
    const std::string folder = (dir_->path() / "signal").string() + "/";
    ASSERT_EQ(key.SetStringValue("DataDir", folder.c_str()), ERROR_SUCCESS);
}

}  // namespace dbtest
