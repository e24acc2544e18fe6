/*
 * Checks schema creation and database connection setup. The parameterised tests run once for
 * SQLite and once for PostgreSQL through the shared fixture. They check that creating the schema
 * makes the expected columns, keeps existing rows and makes a dropped view again, that text
 * columns refuse one character beyond their width, and that deleted keys are not reused. The
 * remaining tests build a CZaveDatabase directly from settings: the default embedded file and
 * pending file, the range of the row-wait setting, SQLite page sizes, and how an unreachable
 * server is reported.
 */
#include "zave/testing/database/db_test_support.h"

#include "zave/database/pending_sql.h"
#include "zave/database/recordset.h"

#include <zave/paths.h>
#include <zave/registry.h>

#include <QSqlRecord>

using dbtest::DatabaseTest;

namespace {

class SchemaTest : public DatabaseTest {};

TEST_P(SchemaTest, CreatesEveryTableAndViewOnceAndKeepsWhatIsThere)
{
    EXPECT_TRUE(db_.HasSchema());
    // The table name is given in lower case so the lookup matches on both engines, since
    // PostgreSQL folds unquoted identifiers to lower case.
    const QSqlRecord stages = db_.Handle().record(QStringLiteral("etapa_estudio"));
    for (const char* column : {"ID", "estudio_id", "inicio", "nombre_etapa", "PorcentPrint", "interpretacion_ecg",
                               "tick_print", "lead_dlg", "lead_compear"})
        EXPECT_GE(stages.indexOf(QString::fromLatin1(column)), 0) << column;
    const QSqlRecord studies = db_.Handle().record(QStringLiteral("estudios"));
    for (const char* column : {"fecha", "SaveFormat", "TimeSaved", "print_config", "observaciones"})
        EXPECT_GE(studies.indexOf(QString::fromLatin1(column)), 0) << column;

    const int patient = AddPatient(QStringLiteral("Ana"), QStringLiteral("Lopez"), QStringLiteral("1"));
    // A second CreateSchema on a database that already holds rows must succeed and leave the
    // patient row in place, so the count stays 1.
    ASSERT_TRUE(db_.CreateSchema());
    EXPECT_EQ(Count(QStringLiteral("Pacientes"), QStringLiteral("ID = ?"), {patient}), 1);

    // A view that went missing is created again, and nothing else changes.
    Sql(QStringLiteral("DROP VIEW GetPrintConfig"));
    // With only GetPrintConfig gone, HasSchema already reports false, so it checks views as well
    // as tables and columns.
    EXPECT_FALSE(db_.HasSchema());
    ASSERT_TRUE(db_.CreateSchema());
    EXPECT_TRUE(db_.HasSchema());
}

TEST_P(SchemaTest, TextWidthsRefuseLongerTextsAsAccessDid)
{
    const struct {
        const char* column;
        int width;
    } cases[] = {{"print_config", 50}, {"operador", 255}};
    for (const auto& c : cases) {
        const QString sql = QStringLiteral("INSERT INTO Estudios (%1) VALUES (?)").arg(QString::fromLatin1(c.column));
        // The accepted text is filled with 'é', a non-ASCII character, so the limit counts
        // characters rather than bytes: 50 'é' take 100 bytes in UTF-8 yet fit print_config, while
        // 51 'x' are refused.
        EXPECT_TRUE(TrySql(sql, {QString(c.width, u'é')})) << c.column;
        EXPECT_FALSE(TrySql(sql, {QString(c.width + 1, u'x')})) << c.column;
    }
    // Memo columns take long texts.
    EXPECT_TRUE(TrySql(QStringLiteral("INSERT INTO Estudios (reporte) VALUES (?)"), {QString(70000, u'r')}));
}

TEST_P(SchemaTest, KeysAreNeverReused)
{
    auto insert = [&] {
        QSqlQuery q = Sql(QStringLiteral("INSERT INTO Estudios (operador) VALUES ('x') RETURNING ID"));
        // Returns -1 when the insert yields no row, which fails the comparisons below.
        return q.next() ? q.value(0).toInt() : -1;
    };
    const int first = insert();
    const int second = insert();
    Sql(QStringLiteral("DELETE FROM Estudios WHERE ID = ?"), {second});
    // With keys 1 and 2 handed out and 2 deleted, the next insert must get a key above 2, never 2
    // again.
    EXPECT_GT(insert(), second);
    EXPECT_GT(second, first);
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), dbtest::EngineLabel);

TEST(DatabaseConnection, EmbeddedDatabaseLiesUnderTheDataRootByDefault)
{
    const DatabaseSettings settings = ReadDatabaseSettings();
    EXPECT_EQ(settings.engine, DatabaseEngine::SQLite);
    EXPECT_EQ(settings.sqliteFile, zave::paths::MapWindowsPath("c:\\zave\\database\\zave.db"));
    // rfind with position 0 only matches at the start, so a result of 0 means the file path begins
    // with the data root.
    EXPECT_EQ(settings.sqliteFile.string().rfind(zave::paths::DataRoot().string(), 0), 0u);
    CZaveDatabase db;
    ASSERT_TRUE(db.OpenFromSettings()) << db.LastError().toStdString();
    ASSERT_TRUE(db.CreateSchema());
    EXPECT_TRUE(std::filesystem::exists(settings.sqliteFile));
    EXPECT_EQ(db.PendingFile().Path(), zave::paths::DataRoot() / "sql_pend.dat");
}

// The bound of a wait for a row another connection holds: the setting in milliseconds, ten
// seconds without one or with one out of range.
TEST(DatabaseConnection, TheRowWaitIsTheSettingWithinItsRange)
{
    // Each pair is a stored value and the wait expected in milliseconds: no value, 0 and 600001
    // fall back to 10000, while 250 and the upper bound 600000 are kept.
    const std::pair<std::optional<DWORD>, long> cases[] = {
        {std::nullopt, 10000}, {DWORD(250), 250}, {DWORD(0), 10000}, {DWORD(600000), 600000}, {DWORD(600001), 10000}};
    for (const auto& [setting, wait] : cases) {
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kSettingsKey), ERROR_SUCCESS);
        // The value is set or deleted on every pass, so no case inherits the value of the previous
        // one.
        if (setting)
            key.SetDWORDValue("DatabaseRowWait", *setting);
        else
            key.DeleteValue("DatabaseRowWait");
        EXPECT_EQ(ReadDatabaseSettings().rowWait.count(), wait) << (setting ? long(*setting) : -1L);
    }
    // Removes the value afterwards so later tests read the default wait.
    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, kSettingsKey), ERROR_SUCCESS);
    key.DeleteValue("DatabaseRowWait");
}

TEST(DatabaseConnection, ANewFileTakesLargePagesAndAFileWithPagesKeepsTheirSize)
{
    const zave::testing::TempDir dir;
    const auto pageSize = [](CZaveDatabase& db) {
        QSqlQuery query(db.Handle());
        return query.exec(QStringLiteral("PRAGMA page_size")) && query.next() ? query.value(0).toInt() : -1;
    };
    DatabaseSettings settings;
    settings.sqliteFile = dir.path() / "new.db";
    CZaveDatabase made;
    ASSERT_TRUE(made.Open(settings) && made.CreateSchema());
    EXPECT_EQ(pageSize(made), 16384);

    // A file an earlier version made, with pages of 4 KB and a row in them.
    settings.sqliteFile = dir.path() / "earlier.db";
    {
        // The scope destroys the QSqlDatabase and QSqlQuery before removeDatabase, which Qt needs
        // in order to drop the "earlier" connection while nothing still uses it.
        QSqlDatabase earlier = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("earlier"));
        earlier.setDatabaseName(QString::fromStdString(settings.sqliteFile.string()));
        ASSERT_TRUE(earlier.open());
        QSqlQuery query(earlier);
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA page_size = 4096")));
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE Kept (x INTEGER)")));
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO Kept (x) VALUES (7)")));
        query.finish();
        earlier.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("earlier"));
    CZaveDatabase opened;
    ASSERT_TRUE(opened.Open(settings) && opened.CreateSchema());
    // Opening and CreateSchema keep the file's 4096-byte pages and its existing row rather than
    // rebuilding the file.
    EXPECT_EQ(pageSize(opened), 4096);
    QSqlQuery kept(opened.Handle());
    ASSERT_TRUE(kept.exec(QStringLiteral("SELECT x FROM Kept")) && kept.next());
    EXPECT_EQ(kept.value(0).toInt(), 7);
}

TEST(DatabaseConnection, ServerThatCannotBeReachedIsReportedNotFatal)
{
    DatabaseSettings settings;
    settings.engine = DatabaseEngine::PostgreSQL;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = 1;  // nothing listens there
    settings.databaseName = QStringLiteral("zave");
    CZaveDatabase db;
    // Open reports the failure by returning false with a message instead of throwing, while
    // Execute on the unopened database throws CDBException.
    EXPECT_FALSE(db.Open(settings));
    EXPECT_FALSE(db.LastError().isEmpty());
    EXPECT_FALSE(db.IsOpen());
    EXPECT_THROW(db.Execute(QStringLiteral("MaxStudyID")), CDBException);
}

}  // namespace
