/*
 * Checks the database catalogue on SQLite and on PostgreSQL: which call escapes are accepted, how
 * search text is folded and wrapped into a pattern, that every statement runs and returns its
 * listed columns, and how filtered study searches treat quotes, accents, wildcards and date
 * bounds. It also checks that a view dropped from the schema is created again when it is read, and
 * that a view that cannot be created shows its message on each read. Further tests check that
 * wrong argument counts are refused and that side data written per study reads back byte for byte.
 * Every test gets a fresh database from DatabaseTest. ServerBinaryTest runs only on PostgreSQL.
 */
#include "zave/testing/database/db_test_support.h"

#include "zave/database/catalogue.h"
#include "zave/database/recordset.h"
#include "zave/database/study_records.h"
#include "zave/database/study_side_data.h"

#include <QDateTime>
#include <QSqlError>

#include <set>

using dbtest::DatabaseTest;

namespace {

// A call is accepted only when each argument is a '?' marker. The keyword may be in either case,
// and spaces may stand around a marker. A literal such as 5 or a quoted name is refused, and so
// are a second statement after the call and plain SELECT text. A bare name with no braces gives -1
// markers, while "{call X}" and "{call X()}" both give 0.
TEST(CallEscape, AcceptsOnlyCallsWhoseArgumentsAreBound)
{
    // name and markers are compared only for accepted cases; refused cases leave them empty.
    const struct {
        const char* text;
        bool accepted;
        const char* name;
        int markers;
    } cases[] = {
        {"{call GetStudiesShort}", true, "GetStudiesShort", 0},
        {"{call GetStudiesData2()}", true, "GetStudiesData2", 0},
        {"{CALL GetStudyData4( ? )}", true, "GetStudyData4", 1},
        {"{call GetStudiesFilteredBothDates2(?,?,?,?,?,?)}", true, "GetStudiesFilteredBothDates2", 6},
        {"MaxStudyID", true, "MaxStudyID", -1},
        {"{call GetStudyData4(5)}", false, "", 0},
        {"{call GetStudiesFiltered('O''Neill',?,?,?)}", false, "", 0},
        {"{call GetStudyData4(?); DROP TABLE Estudios}", false, "", 0},
        {"SELECT * FROM Estudios", false, "", 0},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseCallEscape(QString::fromLatin1(c.text));
        // ASSERT_EQ ends the test at the first case whose acceptance differs, so the cases after
        // it are not checked.
        ASSERT_EQ(parsed.has_value(), c.accepted) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->name, QString::fromLatin1(c.name)) << c.text;
            EXPECT_EQ(parsed->markers, c.markers) << c.text;
        }
    }
}

// Folding lowers case and drops accents. ContainsPattern wraps the folded text in '%' and escapes
// '%', '_' and '!' with '!', so "5%_!" becomes "%5!%!_!!%". An empty text gives a lone "%", which
// matches everything, and the quote in O'Neill is kept.
TEST(SearchFolding, IgnoresCaseAndTheAccentsOfSpanishAndPortugueseNames)
{
    EXPECT_EQ(FoldForSearch(QStringLiteral("JOSÉ Muñoz Conceição Ü")), QStringLiteral("jose munoz conceicao u"));
    EXPECT_EQ(ContainsPattern(QString()), QStringLiteral("%"));
    EXPECT_EQ(ContainsPattern(QStringLiteral("O'Neill")), QStringLiteral("%o'neill%"));
    EXPECT_EQ(ContainsPattern(QStringLiteral("5%_!")), QStringLiteral("%5!%!_!!%"));
}

// A fixture of its own, so that this suite is instantiated for both engines at the end of the
// file.
class CatalogueTest : public DatabaseTest {};

// One value for each parameter kind, so that any statement can be called with exactly as many
// values as it declares. Filter takes the same text as Text.
QVariant SampleValue(SqlParam param)
{
    switch (param) {
    case SqlParam::Int: return 1;
    case SqlParam::Double: return 1.5;
    case SqlParam::DateTime: return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
    case SqlParam::Text:
    case SqlParam::Filter: return QStringLiteral("x");
    case SqlParam::Binary: return QByteArray("\x00\x01", 2);
    }
    return {};
}

TEST_P(CatalogueTest, EveryStatementRunsAndReturnsItsColumnsInOrder)
{
    // This statement is never run here, since the set marks it as a write with side effects.
    const std::set<QString> writesWithSideEffects = {QStringLiteral("PendingReplayedRecord")};
    for (const CatalogueStatement& statement : AllStatements()) {
        if (writesWithSideEffects.count(statement.name))
            continue;
        QVariantList args;
        for (SqlParam p : statement.params)
            args << SampleValue(p);
        StatementResult result;
        // A statement that throws is reported by name, and the loop goes on, so one run lists
        // every failing statement.
        try {
            result = db_.Execute(statement.name, args);
        } catch (const CDBException& e) {
            ADD_FAILURE() << statement.name.toStdString() << ": " << e.what();
            continue;
        }
        // Statements that list no columns are only run, not checked.
        if (statement.columns.isEmpty())
            continue;
        // The result may carry more columns than the catalogue lists. Only the listed ones are
        // compared, in order and lowercased, so the case each engine gives to names does not
        // matter.
        ASSERT_GE(result.columns.size(), statement.columns.size()) << statement.name.toStdString();
        for (qsizetype i = 0; i < statement.columns.size(); ++i) {
            EXPECT_EQ(result.columns[i].toLower(), statement.columns[i].toLower())
                << statement.name.toStdString() << " column " << i;
        }
    }
}

TEST_P(CatalogueTest, NamesWithQuotesAndAccentsAreStoredAsTypedAndFound)
{
    const int oneill = AddPatient(QStringLiteral("Sean"), QStringLiteral("O'Neill"), QStringLiteral("IE-7"));
    const int munoz = AddPatient(QStringLiteral("José"), QStringLiteral("Muñoz"), QStringLiteral("ES-1"));
    const int joao = AddPatient(QStringLiteral("JOÃO"), QStringLiteral("Conceição"), QStringLiteral("PT-2"));
    const QDateTime when(QDate(2023, 4, 30), QTime(23, 59, 59));
    // All three studies share one moment, 30 April at 23:59:59. O'Neill's referring doctor is "Dr.
    // D'Arcy", and the other two have "Dra. Peña".
    for (int patient : {oneill, munoz, joao}) {
        Sql(QStringLiteral("INSERT INTO Estudios (fecha, paciente_id, solicitante, tipo_estudio) VALUES (?, ?, ?, 1)"),
            {when.toString(Qt::ISODate), patient, patient == oneill ? QStringLiteral("Dr. D'Arcy") : QStringLiteral("Dra. Peña")});
    }

    auto search = [&](const QString& first, const QString& family, const QString& dni, const QString& referring) {
        CRecordset rs(&db_);
        // The four values are first name, family name, dni and referring doctor, in that order. An
        // empty value matches every row, as the first check shows with 3 rows.
        rs.Open(QStringLiteral("{call GetStudiesFiltered(?,?,?,?)}"), {first, family, dni, referring});
        QStringList names;
        for (; !rs.IsEOF(); rs.MoveNext())
            names << rs.GetFieldValue(QStringLiteral("Paciente")).toString();
        return names;
    };
    EXPECT_EQ(search({}, {}, {}, {}).size(), 3);
    EXPECT_EQ(search({}, QStringLiteral("o'neill"), {}, {}), QStringList{QStringLiteral("O'Neill, Sean")});
    EXPECT_EQ(search(QStringLiteral("jose"), QStringLiteral("MUNOZ"), {}, {}), QStringList{QStringLiteral("Muñoz, José")});
    // "joão" matches "JOÃO" once both are folded, "ceica" matches inside "conceicao", and "pt"
    // matches "PT-2". All three filters must match.
    EXPECT_EQ(search(QStringLiteral("joão"), QStringLiteral("ceica"), QStringLiteral("pt"), {}),
              QStringList{QStringLiteral("Conceição, JOÃO")});
    // "PENA" folds to "pena" and matches "Peña", which is on two of the studies.
    EXPECT_EQ(search({}, {}, {}, QStringLiteral("PENA")).size(), 2);
    EXPECT_EQ(search({}, {}, {}, QStringLiteral("d'arcy")).size(), 1);
    // Wildcards typed by the user are plain characters.
    EXPECT_TRUE(search(QStringLiteral("%"), {}, {}, {}).isEmpty());
    EXPECT_TRUE(search(QStringLiteral("_"), {}, {}, {}).isEmpty());

    // The date bounds are inclusive; the study search passes the day after its last day.
    auto byDates = [&](const QDateTime& from, const QDateTime& to) {
        CRecordset rs(&db_);
        rs.Open(QStringLiteral("{call GetStudiesFilteredBothDates2(?,?,?,?,?,?)}"),
                {QString(), QStringLiteral("o'n"), QString(), QString(), from, to});
        return rs.GetRecordCount();
    };
    // 30 April 00:00 to 1 May 00:00 takes in 23:59:59 on 30 April, and 1 May to 2 May does not.
    // With both bounds equal to the study's moment it still finds the study, so both bounds are
    // inclusive.
    EXPECT_EQ(byDates(QDateTime(QDate(2023, 4, 30), QTime(0, 0)), QDateTime(QDate(2023, 5, 1), QTime(0, 0))), 1);
    EXPECT_EQ(byDates(QDateTime(QDate(2023, 5, 1), QTime(0, 0)), QDateTime(QDate(2023, 5, 2), QTime(0, 0))), 0);
    EXPECT_EQ(byDates(when, when), 1);

    CRecordset start(&db_);
    start.Open(QStringLiteral("{call GetStudiesFilteredStartDate2(?,?,?,?,?)}"),
               {QString(), QString(), QString(), QString(), QDateTime(QDate(2023, 5, 1), QTime(0, 0))});
    // The start-date search from 1 May finds nothing, since every study lies before it, while the
    // end-date search up to 1 May finds all 3.
    EXPECT_EQ(start.GetRecordCount(), 0);
    CRecordset end(&db_);
    end.Open(QStringLiteral("{call GetStudiesFilteredEndDate2(?,?,?,?,?)}"),
             {QString(), QString(), QString(), QString(), QDateTime(QDate(2023, 5, 1), QTime(0, 0))});
    ASSERT_EQ(end.GetRecordCount(), 3);
    // The date as text, the same on both engines.
    EXPECT_EQ(end.GetFieldValue(1).toString(), QStringLiteral("2023-04-30T23:59:59"));
}

// After the view is dropped, GetStudyData4 still returns the study, and HasSchema holds again,
// which means the read created the view anew.
TEST_P(CatalogueTest, MissingViewIsCreatedOnceWhenItIsRead)
{
    const int patient = AddPatient(QStringLiteral("Ana"), QStringLiteral("Ruiz"), QStringLiteral("9"));
    Sql(QStringLiteral("INSERT INTO Estudios (paciente_id, tipo_estudio, fecha) VALUES (?, 1, '2010-01-01T00:00:00')"),
        {patient});
    Sql(QStringLiteral("DROP VIEW GetStudyData4"));
    CDB_Estudios studies(&db_);
    TStudyData data;
    // The newest study is the one inserted above.
    const int id = CDB_GetLastStageID(&db_).GetLastStudyID();
    EXPECT_TRUE(studies.GetStudyData4(id, data));
    EXPECT_EQ(data.m_strPatientName, QStringLiteral("Ruiz, Ana"));
    EXPECT_TRUE(db_.HasSchema());

    // The study search's date views come back together, whichever of them was read.
    Sql(QStringLiteral("DROP VIEW GetStudiesFilteredStartDate2"));
    Sql(QStringLiteral("DROP VIEW GetStudiesFilteredEndDate2"));
    CRecordset search(&db_);
    // Only the start-date view is read, yet HasSchema holds afterwards, so the end-date view was
    // recreated with it.
    ASSERT_TRUE(search.OpenWithViewFallback(QStringLiteral("{call GetStudiesFilteredStartDate2(?,?,?,?,?)}"),
                                            {QString(), QStringLiteral("ruiz"), QString(), QString(),
                                             QDateTime(QDate(2000, 1, 1), QTime(0, 0))}));
    EXPECT_EQ(search.GetRecordCount(), 1);
    EXPECT_TRUE(db_.HasSchema());
    // A view that could be created shows no message.
    EXPECT_TRUE(messages_.messages.empty());
}

// Both reads fall back to "NoUsed", and each one records its own message, so a failed creation is
// tried again and reported on every read rather than only once.
TEST_P(CatalogueTest, ViewThatCannotBeCreatedShowsItsMessageOnEveryRead)
{
    // A table in the view's place: the read fails and so does creating the view.
    Sql(QStringLiteral("DROP VIEW GetPrintConfig"));
    Sql(QStringLiteral("CREATE TABLE GetPrintConfig (x INTEGER)"));
    CDB_GetConfigByProtocol config(&db_);
    EXPECT_EQ(config.GetPrintConfig(QStringLiteral("Bruce")), QStringLiteral("NoUsed"));
    EXPECT_EQ(config.GetPrintConfig(QStringLiteral("Bruce")), QStringLiteral("NoUsed"));
    EXPECT_EQ(messages_.messages, (std::vector<QString>{QStringLiteral("CatCH GetPrintConfig"),
                                                        QStringLiteral("CatCH GetPrintConfig")}));
}

// Three refusals: a call with one marker but no values, a name the catalogue lacks, and two values
// for a statement that takes one. Each throws CDBException.
TEST_P(CatalogueTest, CallWithTheWrongNumberOfValuesIsRefused)
{
    CRecordset rs(&db_);
    EXPECT_THROW(rs.Open(QStringLiteral("{call GetStudyData4(?)}"), {}), CDBException);
    EXPECT_THROW(rs.Open(QStringLiteral("{call NoSuchQuery}")), CDBException);
    EXPECT_THROW(db_.Execute(QStringLiteral("GetStudyData4"), {1, 2}), CDBException);
}

// What a study keeps beside its rows comes back byte for byte: every byte value, an empty file,
// a large one, names with accents, inside a transaction and outside one; and a refused write
// inside a transaction is undone alone.
TEST_P(CatalogueTest, BytesKeptBesideAStudysRowsComeBackAsTheyWereStored)
{
    // 768 bytes that run through every value from 0 to 255 three times.
    QByteArray every(256 * 3, '\0');
    for (int i = 0; i < every.size(); ++i)
        every[i] = char(i % 256);
    // 3 MiB filled from the top eight bits of i times the constant, a product that wraps modulo
    // 2^32, so the bytes vary across the buffer.
    QByteArray large(3 << 20, '\0');
    for (int i = 0; i < large.size(); ++i)
        large[i] = char((i * 2654435761u) >> 24);
    // A large file, a name with a folder and accented letters, and an empty file.
    const SideFiles folder = {{QStringLiteral("ECG.DAT"), large},
                              {QStringLiteral("sub/Açúcar.xml"), QByteArray("<x/>")},
                              {QStringLiteral("empty"), QByteArray()}};
    {
        CZaveDatabase::Transaction transaction(db_);
        // Findings holds a single item, stored under an empty name.
        WriteStudySideKind(db_, 7, QStringLiteral("mark-7"), StudySideKind::Findings, {{QString(), every}});
        WriteStudySideKind(db_, 7, QStringLiteral("mark-7"), StudySideKind::LatePotentials, folder);
        // The same file twice breaks the key: refused alone, the transaction goes on.
        const QVariantList again = {7, QStringLiteral("mark-7"), QStringLiteral("ptv"), QStringLiteral("empty"),
                                    QByteArray("x"), QStringLiteral("d"), QStringLiteral("store")};
        // Both "ptv" and "empty" were just written by the line above, so this insert breaks the
        // key. The refusal throws, but the transaction stays usable.
        EXPECT_THROW(db_.Execute(QStringLiteral("InsertStudySideItem"), again), CDBException);
        // Statements that stand or fall together: the refusal undoes the group's other ones, and
        // the transaction still goes on.
        {
            // Inside the group, the delete of "findings" is undone when the insert fails, which is
            // why Findings still reads back as `every` below.
            CZaveDatabase::StatementGroup group(db_);
            db_.Execute(QStringLiteral("DeleteStudySideKind"), {7, QStringLiteral("findings")});
            EXPECT_THROW(db_.Execute(QStringLiteral("InsertStudySideItem"), again), CDBException);
        }
        // The commit keeps Findings and LatePotentials.
        transaction.Commit();
    }
    // Marks is written outside any transaction, as four zero bytes.
    WriteStudySideKind(db_, 7, QStringLiteral("mark-7"), StudySideKind::Marks, {{QString(), QByteArray("\0\0\0\0", 4)}});
    std::map<StudySideKind, SideDigests> digests;
    const StudySideData read = ReadStudySideData(db_, 7, QStringLiteral("mark-7"), &digests);
    // Three kinds are read back: Findings, LatePotentials and Marks.
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read.at(StudySideKind::Findings).at(QString()), every);
    EXPECT_EQ(read.at(StudySideKind::LatePotentials), folder);
    EXPECT_EQ(read.at(StudySideKind::Marks).at(QString()), QByteArray("\0\0\0\0", 4));
    // The digests filled in through the pointer match those computed from the same files.
    EXPECT_EQ(digests.at(StudySideKind::LatePotentials), DigestsOf(folder));
    EXPECT_EQ(ReadStudySideKind(db_, 7, QStringLiteral("mark-7"), StudySideKind::LatePotentials), folder);
    // Another study's mark under the same key reads nothing.
    EXPECT_TRUE(ReadStudySideData(db_, 7, QStringLiteral("another")).empty());
}

// Each CatalogueTest runs once per engine, and EngineLabel names each run.
INSTANTIATE_TEST_SUITE_P(Engines, CatalogueTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), dbtest::EngineLabel);

using ServerBinaryTest = DatabaseTest;

// A server's rows in its binary form come one at a time: a read refused at its first row, of
// several large ones, leaves the connection ready for the next statement, outside a transaction
// and in one, which goes on to its commit.
TEST_P(ServerBinaryTest, AReadRefusedInTheMiddleOfItsRowsLeavesTheConnectionReady)
{
    // Each of the three files is about 1 MiB, and they differ in their last byte, so every row is
    // large.
    QByteArray large(1 << 20, '\0');
    for (int i = 0; i < large.size(); ++i)
        large[i] = char((i * 2654435761u) >> 24);
    const SideFiles folder = {{QStringLiteral("a"), large}, {QStringLiteral("b"), large + "b"}, {QStringLiteral("c"), large + "c"}};
    WriteStudySideKind(db_, 7, QStringLiteral("mark-7"), StudySideKind::LatePotentials, folder);
    // A digest of a type this program does not read refuses the read of the bytes with it.
    Sql(QStringLiteral("ALTER TABLE StudySideData ALTER COLUMN Digest TYPE jsonb USING to_jsonb(Digest)"));
    // ReadStudySideData throws, yet the read right after it returns all three files, so the
    // connection took the next statement.
    EXPECT_THROW(ReadStudySideData(db_, 7, QStringLiteral("mark-7")), CDBException);
    EXPECT_EQ(ReadStudySideKind(db_, 7, QStringLiteral("mark-7"), StudySideKind::LatePotentials), folder);
    {
        CZaveDatabase::Transaction transaction(db_);
        // The same refusal happens inside a transaction, and the delete that follows still runs.
        EXPECT_THROW(ReadStudySideData(db_, 7, QStringLiteral("mark-7")), CDBException);
        db_.Execute(QStringLiteral("DeleteStudySideKind"), {7, QStringLiteral("ptv")});
        transaction.Commit();
    }
    // The kind is empty afterwards, which shows that the delete after the refusal was committed.
    EXPECT_TRUE(ReadStudySideKind(db_, 7, QStringLiteral("mark-7"), StudySideKind::LatePotentials).empty());
}

// Only PostgreSQL is run here, since the refused read depends on a column type change that uses
// PostgreSQL's jsonb.
INSTANTIATE_TEST_SUITE_P(Server, ServerBinaryTest, ::testing::Values(DatabaseEngine::PostgreSQL), dbtest::EngineLabel);

}  // namespace
