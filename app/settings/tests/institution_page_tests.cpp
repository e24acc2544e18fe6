// The Institution page's road through the database: listing and choosing, a new institution
// read back with its id, changes and deletions that say whether they went through.

#include "zave/settings_pages/institution_page.h"

#include "zave/testing/database/db_test_support.h"
#include "zave/database/ui/institution_records.h"

#include <gtest/gtest.h>

namespace {

using zave::settings_pages::InstitutionPage;

// Each test runs once per engine given by GetParam, on the database reached through db_. Add and
// RefuseDeletes change that database outside the page, so the page sees their effect only through
// its own reads.
class InstitutionRoad : public dbtest::DatabaseTest {
protected:
    // Inserts one row through the records class, not through the page, so the page lists it only
    // after Load or Reload.
    void Add(const QString& name, const QString& phone)
    {
        TInstitutionData record;
        record.nombre = name;
        record.telefono = phone;
        ASSERT_EQ(CDB_Instituciones(&db_).InsertInstitution(&record), TRUE);
    }
    // The database refuses every delete from the institutions from now on.
    void RefuseDeletes()
    {
        // SQLite can abort from the trigger body itself. PostgreSQL needs a trigger function that
        // raises, fired for each row. On either engine every delete from Instituciones then fails
        // with 'kept'.
        if (GetParam() == DatabaseEngine::SQLite) {
            Sql(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON Instituciones BEGIN SELECT RAISE(ABORT, 'kept'); END"));
        } else {
            Sql(QStringLiteral("CREATE OR REPLACE FUNCTION zave_keep() RETURNS trigger AS $$ "
                               "BEGIN RAISE EXCEPTION 'kept'; END $$ LANGUAGE plpgsql"));
            Sql(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON Instituciones FOR EACH ROW EXECUTE FUNCTION zave_keep()"));
        }
    }
};

TEST_P(InstitutionRoad, ANewInstitutionCarriesItsIdSoChangesAndDeletesReachItsRow)
{
    Add(QStringLiteral("Zona Sur"), QStringLiteral("1"));
    Add(QStringLiteral("Clínica Ángel"), QStringLiteral("2"));
    InstitutionPage page(&db_);
    // All institutions are listed whatever name is given, and the lower-case "zona" still chooses
    // "Zona Sur" and shows its phone.
    ASSERT_TRUE(page.Load(QStringLiteral("zona")));
    ASSERT_EQ(page.List().Entries().Count(), 2);
    EXPECT_EQ(page.Shown().name, QStringLiteral("Zona Sur"));
    EXPECT_EQ(page.Shown().phone, QStringLiteral("1"));

    // The editor inserts the row; the page reads it back and chooses it.
    Add(QStringLiteral("Mater O'Brien"), QStringLiteral("3"));
    // The name holds a quote, which the read-back has to carry through. A positive ID shows that
    // the chosen entry carries the row's id from the database.
    ASSERT_TRUE(page.Reload(QStringLiteral("Mater O'Brien")));
    ASSERT_EQ(page.Shown().name, QStringLiteral("Mater O'Brien"));
    EXPECT_GT(page.List().Entries().At(page.GetSelection()).data.ID, 0);

    InstitutionTexts details;
    details.phone = QStringLiteral("555-0199");
    details.email = QStringLiteral("m@x.org");
    // Only the chosen row changes: it keeps its name and takes the typed phone, while Zona Sur
    // keeps phone "1".
    EXPECT_EQ(page.SaveChanges(details), InstitutionPage::Outcome::Done);
    EXPECT_EQ(Count(QStringLiteral("Instituciones"), QStringLiteral("nombre = ? AND telefono = ?"),
                    {QStringLiteral("Mater O'Brien"), QStringLiteral("555-0199")}),
              1);
    EXPECT_EQ(Count(QStringLiteral("Instituciones"), QStringLiteral("telefono = ?"), {QStringLiteral("1")}), 1)
        << "no other row changed";

    // After a delete that went through, two rows remain listed and the first of them is chosen.
    EXPECT_EQ(page.DeleteChosen(), InstitutionPage::Outcome::Done);
    EXPECT_EQ(Count(QStringLiteral("Instituciones")), 2);
    EXPECT_EQ(Count(QStringLiteral("Instituciones"), QStringLiteral("nombre = ?"), {QStringLiteral("Zona Sur")}), 1);
    EXPECT_EQ(page.List().Entries().Count(), 2);
    EXPECT_EQ(page.GetSelection(), 0);
}

TEST_P(InstitutionRoad, AFailedDeleteKeepsTheInstitutionListedAndChosen)
{
    Add(QStringLiteral("Zona Sur"), QStringLiteral("1"));
    InstitutionPage page(&db_);
    ASSERT_TRUE(page.Load(QStringLiteral("Zona Sur")));
    // The trigger is added after Load, so the list still reads and only the delete fails.
    RefuseDeletes();
    // A refused delete reports Failed and leaves the list, the shown fields and the table as they
    // were.
    EXPECT_EQ(page.DeleteChosen(), InstitutionPage::Outcome::Failed);
    EXPECT_EQ(page.List().Entries().Count(), 1);
    EXPECT_EQ(page.Shown().name, QStringLiteral("Zona Sur"));
    EXPECT_EQ(Count(QStringLiteral("Instituciones")), 1);
}

TEST_P(InstitutionRoad, NothingChosenChangesNothingAndAnUnmatchedNameChoosesNone)
{
    Add(QStringLiteral("Zona Sur"), QStringLiteral("1"));
    InstitutionPage page(&db_);
    // A name that matches no entry leaves the selection at -1 and every shown field empty. Saving
    // and deleting then report NothingChosen and touch no row.
    ASSERT_TRUE(page.Load(QStringLiteral("Hospital")));
    EXPECT_EQ(page.GetSelection(), -1);
    EXPECT_TRUE(page.Shown().name.isEmpty());
    EXPECT_TRUE(page.Shown().phone.isEmpty());
    EXPECT_EQ(page.SaveChanges({}), InstitutionPage::Outcome::NothingChosen);
    EXPECT_EQ(page.DeleteChosen(), InstitutionPage::Outcome::NothingChosen);
    EXPECT_EQ(Count(QStringLiteral("Instituciones")), 1);

    // Deleting the last institution leaves nothing chosen.
    page.Select(0);
    EXPECT_EQ(page.DeleteChosen(), InstitutionPage::Outcome::Done);
    EXPECT_EQ(page.GetSelection(), -1);
    EXPECT_TRUE(page.Shown().phone.isEmpty());
}

TEST_P(InstitutionRoad, AListThatCannotBeReadIsReportedAndLeftEmpty)
{
    // PostgreSQL needs CASCADE to drop a table that other objects depend on; SQLite takes the
    // plain statement.
    Sql(GetParam() == DatabaseEngine::SQLite ? QStringLiteral("DROP TABLE Instituciones")
                                             : QStringLiteral("DROP TABLE Instituciones CASCADE"));
    InstitutionPage page(&db_);
    EXPECT_FALSE(page.Load(QStringLiteral("x")));
    EXPECT_EQ(page.List().Entries().Count(), 0);
    // The failed read is reported exactly once, with a message that starts with the reading
    // method's name.
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_TRUE(messages_.messages[0].startsWith(QStringLiteral("GetInstitutionsData: ")));
}

// EngineLabel names each instance by its engine in the test output.
INSTANTIATE_TEST_SUITE_P(Engines, InstitutionRoad,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), dbtest::EngineLabel);

}  // namespace
