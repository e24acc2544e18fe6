/*
 * Test support shared by the database tests. A global environment loads the English language
 * library before any test and clears it afterwards. DatabaseTest::SetUp opens a new database for
 * each test, either a SQLite file in a temporary folder or a PostgreSQL database of the test
 * process, and creates the schema. It skips PostgreSQL runs when no server is given. Sql and
 * TrySql run a test's own statements through db_'s handle, and MessageRecorder captures the
 * database layer's messages from construction until destruction.
 */
#include "zave/testing/database/db_test_support.h"

#include "zave/database/database_settings.h"

#include <zave/registry.h>
#include <zave/resources.h>

#include <QSqlError>

namespace dbtest {

namespace {

// The texts the database layer shows come from the English language library, as in a program
// started in English.
class EnglishTexts : public ::testing::Environment {
public:
    void SetUp() override
    {
        // A library that fails to load stops the environment with its error text.
        auto loaded = zave::resources::LoadLanguageLibrary("ZAVE-Eng");
        ASSERT_TRUE(loaded.library) << loaded.error;
        zave::resources::SetResourceLibrary(loaded.library);
    }
    // The resource library is cleared after the last test.
    void TearDown() override { zave::resources::SetResourceLibrary(nullptr); }
};

// Registering at static initialisation lets the environment run without any code in main, and
// googletest takes ownership of it.
[[maybe_unused]] const ::testing::Environment* const kEnglishTexts =
    ::testing::AddGlobalTestEnvironment(new EnglishTexts);

}  // namespace

// Gives names such as "Engines/CatalogueTest.X/PostgreSQL".
std::string EngineLabel(const ::testing::TestParamInfo<DatabaseEngine>& info)
{
    return info.param == DatabaseEngine::PostgreSQL ? "PostgreSQL" : "SQLite";
}

MessageRecorder::MessageRecorder()
{
    // The handler in place before is kept, so the destructor can put it back.
    previous_ = SetDatabaseMessageHandler([this](const QString& text) { messages.push_back(text); });
}

MessageRecorder::~MessageRecorder()
{
    SetDatabaseMessageHandler(previous_);
}

void DatabaseTest::SetUp()
{
    // The temporary folder comes first, since it holds the SQLite file and the pending file on
    // both engines.
    dir_ = std::make_unique<zave::testing::TempDir>();
    settings_.engine = GetParam();
    if (GetParam() == DatabaseEngine::SQLite) {
        settings_.sqliteFile = dir_->path() / "test.db";
    } else {
        // GTEST_SKIP returns from SetUp, and the test body is skipped.
        if (!zave::testing::PostgresTestDatabase::ServerGiven()) {
            GTEST_SKIP() << "PostgreSQL tests skipped: ZAVE_TEST_PG_HOST is not set "
                            "(source scripts/postgres-test-server.sh to start a test server)";
        }
        // Each test process has a database of its own, so parallel runs never meet.
        pg_ = std::make_unique<zave::testing::PostgresTestDatabase>();
        ASSERT_TRUE(pg_->Error().empty()) << pg_->Error();
        // The whole settings are taken from the test database, not just the name.
        settings_ = pg_->Settings();
        pgDatabase_ = settings_.databaseName;
    }
    ASSERT_TRUE(db_.Open(settings_)) << db_.LastError().toStdString();
    // The pending file is kept in the test's folder.
    db_.SetPendingFilePath(dir_->path() / "sql_pend.dat");
    ASSERT_TRUE(db_.CreateSchema()) << db_.LastError().toStdString();
}

void DatabaseTest::TearDown()
{
    // db_ closes its connection before pg_ is destroyed.
    db_.Close();
    pg_.reset();
}

QSqlQuery DatabaseTest::Sql(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db_.Handle());
    if (values.isEmpty()) {  // schema statements cannot be prepared on PostgreSQL
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q;
    }
    // Each '?' is bound in turn to the value at the same position.
    EXPECT_TRUE(q.prepare(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    for (const QVariant& v : values)
        q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return q;
}

// Unlike Sql, a failure here does not fail the test.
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

// For example, Count("Estudios", "paciente_id = ?", {3}) runs "SELECT COUNT(*) FROM Estudios WHERE
// paciente_id = ?". It returns -1 when no row comes back.
int DatabaseTest::Count(const QString& table, const QString& where, const QVariantList& values)
{
    QSqlQuery q = Sql(QStringLiteral("SELECT COUNT(*) FROM %1%2")
                          .arg(table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                      values);
    return q.next() ? q.value(0).toInt() : -1;
}

int DatabaseTest::AddPatient(const QString& first, const QString& family, const QString& dni)
{
    // RETURNING ID gives the new patient's key, or -1 when the insert fails.
    QSqlQuery q = Sql(QStringLiteral("INSERT INTO Pacientes (nombre, apellido, dni) VALUES (?, ?, ?) RETURNING ID"),
                      {first, family, dni});
    return q.next() ? q.value(0).toInt() : -1;
}

void DatabaseTest::UseDataDir()
{
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kSettingsKey), ERROR_SUCCESS);
    // The trailing '/' follows the folder name in the stored DataDir value.
    const std::string folder = SignalFolder().string() + "/";
    ASSERT_EQ(key.SetStringValue("DataDir", folder.c_str()), ERROR_SUCCESS);
    // A fresh folder numbers its files afresh, whatever an earlier test of the process left.
    key.DeleteValue("Last_FileName");
}

std::set<QString> DatabaseTest::FilesInFolder() const
{
    std::set<QString> names;
    // Only regular files are listed, so folders inside are left out.
    for (const auto& entry : std::filesystem::directory_iterator(SignalFolder()))
        if (entry.is_regular_file())
            names.insert(QString::fromStdString(entry.path().filename().string()));
    return names;
}

std::vector<int> DatabaseTest::HeartRates(int studyId)
{
    // Ordering by ID returns the rates in the order the stage rows were written.
    QSqlQuery q = Sql(QStringLiteral("SELECT pulsaciones FROM Etapa_Estudio WHERE estudio_id = ? ORDER BY ID"),
                      {studyId});
    std::vector<int> rates;
    while (q.next())
        rates.push_back(q.value(0).toInt());
    return rates;
}

std::set<QString> DatabaseTest::NamedByRows()
{
    std::set<QString> names;
    QSqlQuery q = Sql(QStringLiteral("SELECT DataPath FROM SenalEtapa"));
    while (q.next())
        names.insert(q.value(0).toString());
    return names;
}

}  // namespace dbtest
