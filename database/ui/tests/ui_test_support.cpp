/*
 * Test helpers that switch the language library used for resource texts and give database dialog
 * tests ways to make the database fail on purpose, read back the pending file and insert rows.
 * EnglishTexts and TextsOf swap the global resource library in the constructor and undo it in the
 * destructor, so a test holds one for as long as the texts are needed. Refusals are triggers named
 * refuse_<table>_<event>, so each Refuse call must be undone by Accept for the same table and
 * event.
 */
#include "ui_test_support.h"

#include "zave/resources.h"

namespace uitest {

EnglishTexts::EnglishTexts()
{
    // A failed load is reported through EXPECT_NE with the loader's error, but the test keeps
    // running with a null library set.
    const auto loaded = zave::resources::LoadLanguageLibrary("ZAVE-Eng");
    EXPECT_NE(loaded.library, nullptr) << loaded.error;
    zave::resources::SetResourceLibrary(loaded.library);
}

EnglishTexts::~EnglishTexts()
{
    // Clears the library instead of restoring an earlier one; TextsOf restores.
    zave::resources::SetResourceLibrary(nullptr);
}

// before_ is taken in the initializer, before the load below replaces it, so the destructor can
// put it back.
TextsOf::TextsOf(const char* library) : before_(zave::resources::GetResourceLibrary())
{
    const auto loaded = zave::resources::LoadLanguageLibrary(library);
    EXPECT_NE(loaded.library, nullptr) << library << ": " << loaded.error;
    zave::resources::SetResourceLibrary(loaded.library);
}

TextsOf::~TextsOf() { zave::resources::SetResourceLibrary(before_); }

void UiDatabaseTest::SetUp()
{
    DatabaseTest::SetUp();
}

void UiDatabaseTest::Refuse(const QString& table, const char* event)
{
    const QString e = QString::fromLatin1(event);
    // SQLite triggers can raise inline; PostgreSQL needs a trigger function, shared by every table
    // and recreated with OR REPLACE so repeated calls do not fail.
    if (GetParam() == DatabaseEngine::SQLite) {
        Sql(QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .arg(table, e));
    } else {
        Sql(QStringLiteral("CREATE OR REPLACE FUNCTION zave_refuse() RETURNS trigger AS $$ "
                           "BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
        Sql(QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 FOR EACH ROW EXECUTE FUNCTION zave_refuse()")
                .arg(table, e));
    }
}

void UiDatabaseTest::Accept(const QString& table, const char* event)
{
    const QString e = QString::fromLatin1(event);
    // PostgreSQL trigger names belong to a table, so DROP needs ON <table>; SQLite's do not.
    if (GetParam() == DatabaseEngine::SQLite)
        Sql(QStringLiteral("DROP TRIGGER refuse_%1_%2").arg(table, e));
    else
        Sql(QStringLiteral("DROP TRIGGER refuse_%1_%2 ON %1").arg(table, e));
}

void UiDatabaseTest::RefuseInserts(const QString& table)
{
    Refuse(table, "INSERT");
}

void UiDatabaseTest::AcceptInserts(const QString& table)
{
    Accept(table, "INSERT");
}

void UiDatabaseTest::RefuseDeletes(const QString& table)
{
    Refuse(table, "DELETE");
}

void UiDatabaseTest::AcceptDeletes(const QString& table)
{
    Accept(table, "DELETE");
}

std::vector<PendingRecord> UiDatabaseTest::PendingRecords()
{
    std::vector<PendingRecord> records;
    // ReadAll clears this when it could not read the whole file; the records it did return are
    // still decoded.
    bool complete = true;
    for (const std::string& text : db_.PendingFile().ReadAll(&complete)) {
        QString reason;
        const auto record = DecodePendingRecord(text, &reason);
        // An undecodable record fails the test and is left out of the result.
        EXPECT_TRUE(record.has_value()) << reason.toStdString();
        if (record)
            records.push_back(*record);
    }
    EXPECT_TRUE(complete);
    return records;
}

int UiDatabaseTest::Insert(const QString& sql, const QVariantList& values)
{
    // The sql must be a single INSERT without its own RETURNING clause. Returns the new ID, or -1
    // when no row comes back.
    QSqlQuery q = Sql(sql + QStringLiteral(" RETURNING ID"), values);
    return q.next() ? q.value(0).toInt() : -1;
}

int UiDatabaseTest::AddProfession(const QString& name)
{
    return Insert(QStringLiteral("INSERT INTO Profesiones (profesion) VALUES (?)"), {name});
}

int UiDatabaseTest::AddTitle(const QString& name)
{
    return Insert(QStringLiteral("INSERT INTO Titulos (Titulo) VALUES (?)"), {name});
}

int UiDatabaseTest::AddOperator(const QString& first, const QString& family, const QString& dni, int titleId)
{
    return Insert(QStringLiteral("INSERT INTO Operadores (nombre, apellido, dni, titulo_id) VALUES (?, ?, ?, ?)"),
                  {first, family, dni, titleId});
}

}  // namespace uitest
