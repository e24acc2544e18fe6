// The book of the working copies a workstation made, and the versions it keeps of them.

#include "zave/database/working_copy_book.h"

#include "zave/testing/file_bytes.h"
#include "zave/testing/temp_data_root.h"

#include <zave/paths.h>

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <system_error>

namespace working_copy_book_tests {
namespace {

namespace fs = std::filesystem;
using K = StudySideKind;

// A single unnamed file's kind digest equals that file's own digest, and no files give an empty
// digest. A folder's digest is 64 characters and pairs names with contents: renaming one file, or
// swapping the contents of two files, changes it, while an equal set gives the same digest.
TEST(SideVersionTest, OneFileIsKnownByItsDigestAFolderByItsNamesWithTheirs)
{
    const SideFiles one = {{QString(), QByteArray("findings")}};
    EXPECT_EQ(KindDigestOf(one), DigestsOf(one).begin()->second);
    EXPECT_EQ(KindDigestOf({}), QString());
    const SideFiles folder = {{QStringLiteral("ECG.DAT"), QByteArray("a")}, {QStringLiteral("Header.xml"), QByteArray("b")}};
    const SideFiles renamed = {{QStringLiteral("ECG.DAT"), QByteArray("a")}, {QStringLiteral("Other.xml"), QByteArray("b")}};
    const SideFiles moved = {{QStringLiteral("ECG.DAT"), QByteArray("b")}, {QStringLiteral("Header.xml"), QByteArray("a")}};
    EXPECT_EQ(KindDigestOf(folder).size(), 64);
    EXPECT_NE(KindDigestOf(folder), KindDigestOf(renamed));
    // The moved set has the same names and the same contents as folder, only paired differently,
    // so only a digest over name and content pairs can tell the two apart.
    EXPECT_NE(KindDigestOf(folder), KindDigestOf(moved));
    EXPECT_EQ(KindDigestOf(folder), KindDigestOf(SideFiles(folder)));
}

// Each is 64 characters, the length of a folder digest above, and they serve as made versions and
// digests throughout.
const QString kA(64, u'a'), kB(64, u'b'), kC(64, u'c');

// Builds a copy as this workstation's book records one just made: made and digest are the same
// version, and lineage holds that version alone. An empty made, as for a study never stored,
// leaves the lineage empty.
TWorkingCopy CopyFor(const QString& mark, const QString& made)
{
    TWorkingCopy copy;
    copy.studyMark = mark;
    copy.made = made;
    copy.digest = made;
    if (!made.isEmpty())
        copy.lineage = {made};
    // As this workstation's book writes it.
    copy.workstation = ThisWorkstation();
    return copy;
}

// A connection to the book's file from outside the book, as another program's.
class OtherConnection {
public:
    // The connection name is fixed, so at most one OtherConnection should exist at a time. The
    // tests open them one after another and close each before the next.
    explicit OtherConnection(const fs::path& file)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(QString::fromStdString(file.string()));
        EXPECT_TRUE(db.open());
    }
    // Queries from Query() must be gone before this runs. Callers declare them after the
    // connection so they are destroyed first.
    ~OtherConnection() { QSqlDatabase::removeDatabase(kName); }
    QSqlQuery Query() const { return QSqlQuery(QSqlDatabase::database(kName)); }

private:
    inline static const QString kName = QStringLiteral("book-test");
};

// Runs one statement through a connection that is closed again before returning. The book's next
// open therefore sees the change as another program's.
void OnFile(const fs::path& file, const QString& sql)
{
    OtherConnection other(file);
    EXPECT_TRUE(other.Query().exec(sql)) << sql.toStdString();
}

// root_ is declared before file_, so the temporary data root exists when file_ is built from its
// path. Each test starts with a fresh, empty root.
class WorkingCopyBookTest : public ::testing::Test {
protected:
    zave::testing::TempDataRoot root_;
    const fs::path file_ = root_.path() / "working-copies.db";
};

TEST_F(WorkingCopyBookTest, EveryFieldIsReadBackByTheNextBookAndACopyWithoutAMarkHasNoLine)
{
    EXPECT_EQ(CWorkingCopyBook::DefaultFile(), file_);
    // full is given a digest, stamp, lineage and unshared count that differ from what CopyFor
    // sets. Any field that is not written and read back then shows in the comparison.
    TWorkingCopy full = CopyFor(QStringLiteral("3f1c-mark"), kA);
    full.digest = kB;
    full.stamp = QStringLiteral("120-1700000000123456789-4242");
    full.lineage = {kC, QStringLiteral("2b1d-store"), kA};
    full.unshared = 1;
    // A copy with a mark but no made version, and so no lineage; its line must still be kept.
    TWorkingCopy none = CopyFor(QStringLiteral("3f1c-mark"), QString());
    {
        CWorkingCopyBook book;
        book.Record(K::Findings, 12, full);
        book.Record(K::LatePotentials, 12, none);
        book.Record(K::Marks, 7, CopyFor(QStringLiteral("m7"), kB));
        book.Forget(K::Marks, 7);
        book.Record(K::Measurements, 8, CopyFor(QStringLiteral("m8"), kB));
        // A study never stored: its copy is no longer the one the line named.
        book.Record(K::Measurements, 8, CopyFor(QString(), kB));
    }
    CWorkingCopyBook book;
    EXPECT_EQ(book.Find(K::Findings, 12), full);
    EXPECT_EQ(book.Find(K::LatePotentials, 12), none);
    EXPECT_FALSE(book.Find(K::Marks, 7));
    EXPECT_FALSE(book.Find(K::Measurements, 8));
    // The same study under another kind, and the same kind under the next study, are both absent,
    // so a lookup needs both parts of the key to match.
    EXPECT_FALSE(book.Find(K::Measurements, 12));
    EXPECT_FALSE(book.Find(K::Findings, 13));
    // Nothing was damaged and no old book was taken in, so there is nothing to report.
    EXPECT_FALSE(book.TakeDamage());
    // A store adds its version to the history; a copy that takes another version takes that one's.
    TWorkingCopy stored = full;
    // The recorded copy must read back with the longer history, through a book opened afresh.
    stored.Wrote(QStringLiteral("4c2e-store"));
    book.Record(K::Findings, 12, stored);
    EXPECT_EQ(CWorkingCopyBook().Find(K::Findings, 12), stored);
    TWorkingCopy taken = full;
    // The copy takes kB's history, kC then kB, in place of its own. A new book must read exactly
    // that back.
    taken.MadeFrom(kB, {kC, kB});
    book.Record(K::Findings, 12, taken);
    EXPECT_EQ(CWorkingCopyBook().Find(K::Findings, 12), taken);
    // Forgotten, its history goes with it.
    book.Forget(K::Findings, 12);
    // The lineage rows are counted through an outside connection. The late potentials copy of
    // study 12 is still recorded, but its lineage is empty, so the count over every kind must be
    // zero.
    OtherConnection other(file_);
    QSqlQuery rows = other.Query();
    // ASSERT stops the test before value(0) is read from a query that has no row.
    ASSERT_TRUE(rows.exec(QStringLiteral("SELECT COUNT(*) FROM lineage WHERE study = 12")) && rows.next());
    EXPECT_EQ(rows.value(0).toInt(), 0);
}

// A book of an earlier version kept on each line what it knew of the history of its copy's
// version: the versions the first version saw, or those the second kept of the database's history
// (on a line it rewrote; on one it never did, what the first saw). Brought up to date, each line
// knows that history, and its version's history only grows from there.
TEST_F(WorkingCopyBookTest, TheHistoryABookOfAnEarlierVersionKnewIsKept)
{
    const QString m1 = QStringLiteral("1a11-store"), m2 = QStringLiteral("2b22-store");
    // The first version's table keeps a line's known history as text in its seen column.
    const char* const firstVersion =
        "CREATE TABLE copies (kind TEXT NOT NULL, study INTEGER NOT NULL, mark TEXT NOT NULL, made TEXT NOT NULL, "
        "digest TEXT NOT NULL, stamp TEXT NOT NULL, seen TEXT NOT NULL, PRIMARY KEY (kind, study)) STRICT, "
        "WITHOUT ROWID";
    // Each case gives the user_version the file claims, the values of findings 5 after its kind
    // and study, and the lineage the book must read. With the arguments m2, kA, m1, a
    // first-version seen of "- m1 m2" gives m1 then m2, and an empty seen gives m2 alone.
    const struct {
        const char* what;
        int version;
        QString line;  // the values of the line of findings 5
        std::vector<QString> lineage;
    } cases[] = {
        {"the first version, with what it saw", 1, QStringLiteral("'m5', '%1', '%2', '', '- %3 %1'").arg(m2, kA, m1),
         {m1, m2}},
        {"the first version, which saw nothing", 1, QStringLiteral("'m5', '%1', '%2', '', ''").arg(m2, kA), {m2}},
        {"the second version, with the database's history", 2,
         QStringLiteral("'m5', '%1', '%2', '', '', 42, '%1', '%3 %1'").arg(m2, kA, m1), {m1, m2}},
        {"the second version, a line it never rewrote", 2,
         QStringLiteral("'m5', '%1', '%2', '', '%3 %1', 0, '', ''").arg(m2, kA, m1), {m1, m2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the root removes the previous case's file, so each case starts from a file made
        // only by the statements below.
        fs::remove_all(root_.path());
        fs::create_directories(root_.path());
        OnFile(file_, QString::fromLatin1(firstVersion));
        // The second version is the first version's table with three more columns added, each with
        // a default, as a migration would add them.
        if (c.version == 2) {
            for (const char* column : {"made_order INTEGER NOT NULL DEFAULT 0", "made_order_of TEXT NOT NULL DEFAULT ''",
                                       "made_lineage TEXT NOT NULL DEFAULT ''"})
                OnFile(file_, QStringLiteral("ALTER TABLE copies ADD COLUMN %1").arg(QString::fromLatin1(column)));
        }
        // The notes line count, the row for findings 5 (in the column order of copies) and
        // user_version tell the book which version wrote the file.
        for (const QString& sql : {QStringLiteral("CREATE TABLE notes (name TEXT NOT NULL PRIMARY KEY, value ANY) STRICT, "
                                                  "WITHOUT ROWID"),
                                   QStringLiteral("INSERT INTO notes (name, value) VALUES ('lines', 1)"),
                                   QStringLiteral("INSERT INTO copies VALUES ('findings', 5, %1)").arg(c.line),
                                   QStringLiteral("PRAGMA user_version = %1").arg(c.version)})
            OnFile(file_, sql);
        CWorkingCopyBook book;
        // Beyond the history, the line is expected to read as a copy this workstation made: mark
        // m5, made m2, digest kA.
        TWorkingCopy expected = CopyFor(QStringLiteral("m5"), m2);
        expected.digest = kA;
        expected.lineage = c.lineage;
        EXPECT_EQ(book.Find(K::Findings, 5), expected);
        // After a store, the history grows from the one that was migrated and reads back through a
        // new book.
        expected.Wrote(QStringLiteral("3c33-store"));
        book.Record(K::Findings, 5, expected);
        EXPECT_EQ(CWorkingCopyBook().Find(K::Findings, 5), expected);
        // Bringing an earlier version's file up to date is not reported as damage.
        EXPECT_FALSE(book.TakeDamage());
    }
}

// A line names the workstation whose book wrote it: a book copied from another workstation's
// data root vouches for none of ours. A book an earlier version wrote is this workstation's, and
// once after it is taken in, each line's history, which may lack versions, is completed from the
// database's.
TEST_F(WorkingCopyBookTest, ALineNamesItsWorkstationAndAnEarlierBooksHistoriesAreCompletedOnce)
{
    const QString m1 = QStringLiteral("1a11-store"), m2 = QStringLiteral("2b22-store"), m3 = QStringLiteral("3c33-store");
    {
        CWorkingCopyBook book;
        book.Record(K::Findings, 5, CopyFor(QStringLiteral("m5"), m3));
    }
    // The line was written by this workstation's book, so it reads as made here.
    EXPECT_TRUE(CWorkingCopyBook().Find(K::Findings, 5)->MadeHere());
    {
        // Under a second data root, the copied file is opened as the book there. The line written
        // under the first root must read as not made here, yet keep its made version.
        zave::testing::TempDataRoot other;
        fs::copy_file(file_, CWorkingCopyBook::DefaultFile());
        const std::optional<TWorkingCopy> theirs = CWorkingCopyBook().Find(K::Findings, 5);
        ASSERT_TRUE(theirs);
        EXPECT_FALSE(theirs->MadeHere());
        EXPECT_EQ(theirs->made, m3);
    }

    // A book of the version before, its line knowing m3 alone and another knowing m2 over m1.
    fs::remove_all(root_.path());
    fs::create_directories(root_.path());
    // A version 3 file keeps the history in its own lineage table, ordered by place. Findings 5
    // knows only m3, and marks 6 knows m1 then m2.
    for (const QString& sql :
         {QStringLiteral("CREATE TABLE copies (kind TEXT NOT NULL, study INTEGER NOT NULL, mark TEXT NOT NULL, made "
                         "TEXT NOT NULL, digest TEXT NOT NULL, stamp TEXT NOT NULL, unshared INTEGER NOT NULL DEFAULT "
                         "0, PRIMARY KEY (kind, study)) STRICT, WITHOUT ROWID"),
          QStringLiteral("CREATE TABLE lineage (kind TEXT NOT NULL, study INTEGER NOT NULL, place INTEGER NOT NULL, "
                         "mark TEXT NOT NULL, PRIMARY KEY (kind, study, place)) STRICT, WITHOUT ROWID"),
          QStringLiteral("CREATE TABLE notes (name TEXT NOT NULL PRIMARY KEY, value ANY) STRICT, WITHOUT ROWID"),
          QStringLiteral("INSERT INTO notes (name, value) VALUES ('lines', 2)"),
          QStringLiteral("INSERT INTO copies VALUES ('findings', 5, 'm5', '%1', '%1', '', 0)").arg(m3),
          QStringLiteral("INSERT INTO lineage VALUES ('findings', 5, 0, '%1')").arg(m3),
          QStringLiteral("INSERT INTO copies VALUES ('marks', 6, 'm6', '%1', '%1', '', 0)").arg(m2),
          QStringLiteral("INSERT INTO lineage VALUES ('marks', 6, 0, '%1'), ('marks', 6, 1, '%2')").arg(m1, m2),
          QStringLiteral("PRAGMA user_version = 3")})
        OnFile(file_, sql);
    CWorkingCopyBook book;
    const std::optional<TWorkingCopy> line = book.Find(K::Findings, 5);
    ASSERT_TRUE(line);
    // A line from an earlier version's file is taken as this workstation's, even though it names
    // no workstation.
    EXPECT_TRUE(line->MadeHere());
    EXPECT_EQ(line->workstation, ThisWorkstation()) << "a copy of this book elsewhere vouches for none";
    // The database holds m3 over m1 and m2; of m2 it holds nothing.
    std::vector<CWorkingCopyBook::Key> asked;
    // Answers with the history the database holds for a line's made version: m1, m2, m3 for m3,
    // and nothing for any other. Every key it is asked about is recorded.
    const auto database = [&](const CWorkingCopyBook::Key& key,
                              const TWorkingCopy& copy) -> std::optional<std::vector<QString>> {
        asked.push_back(key);
        if (copy.made == m3)
            return std::vector<QString>{m1, m2, m3};
        return std::nullopt;
    };
    // Each of the two lines is asked about exactly once.
    EXPECT_TRUE(book.CompleteHistories(database));
    EXPECT_EQ(asked.size(), 2u);
    // Findings 5's history of m3 alone becomes m1, m2, m3, and its unshared count stays 0.
    EXPECT_EQ(CWorkingCopyBook().Find(K::Findings, 5)->lineage, (std::vector<QString>{m1, m2, m3}));
    EXPECT_EQ(CWorkingCopyBook().Find(K::Findings, 5)->unshared, 0u);
    // With no answer from the database, marks 6 keeps the history it already had.
    EXPECT_EQ(CWorkingCopyBook().Find(K::Marks, 6)->lineage, (std::vector<QString>{m1, m2}));
    // Once only.
    asked.clear();
    // A new book on the same file asks nothing, so the completion is remembered in the file
    // itself.
    EXPECT_TRUE(CWorkingCopyBook().CompleteHistories(database));
    EXPECT_TRUE(asked.empty());
}

TEST_F(WorkingCopyBookTest, DeferredChangesAndAChangeAreEachWrittenInOneTransaction)
{
    CWorkingCopyBook book;
    book.Record(K::Findings, 1, CopyFor(QStringLiteral("m1"), kA));
    EXPECT_TRUE(CWorkingCopyBook().Find(K::Findings, 1)) << "a record outside Defer commits at once";

    // Another program's file refuses the third line: neither of the others is written.
    OnFile(file_, QStringLiteral("CREATE TRIGGER refuse AFTER INSERT ON copies WHEN NEW.study = 3 "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // From here on, changes are held by this book until Flush.
    book.Defer();
    book.Forget(K::Findings, 1);
    book.Record(K::Findings, 2, CopyFor(QStringLiteral("m2"), kA));
    book.Record(K::Marks, 3, CopyFor(QStringLiteral("m3"), kB));
    // The deferring book already sees its own pending forget, while a second book still reads the
    // line from the file.
    EXPECT_FALSE(book.Find(K::Findings, 1));
    EXPECT_TRUE(CWorkingCopyBook().Find(K::Findings, 1)) << "deferred: nothing is written before Flush";
    // The trigger aborts on study 3. The forget of findings 1 and the record of findings 2 are
    // lost with it, so all three go in one transaction, and the failure surfaces as
    // std::system_error.
    EXPECT_THROW(book.Flush(), std::system_error);
    {
        CWorkingCopyBook other;
        EXPECT_TRUE(other.Find(K::Findings, 1));
        EXPECT_FALSE(other.Find(K::Findings, 2));
    }
    // The changes are kept for the next Flush.
    EXPECT_TRUE(book.Find(K::Marks, 3));
    OnFile(file_, QStringLiteral("DROP TRIGGER refuse"));
    book.Flush();
    {
        CWorkingCopyBook other;
        EXPECT_FALSE(other.Find(K::Findings, 1));
        EXPECT_TRUE(other.Find(K::Findings, 2));
        EXPECT_TRUE(other.Find(K::Marks, 3));
    }

    // Change: the same.
    OnFile(file_, QStringLiteral("CREATE TRIGGER refuse AFTER DELETE ON copies WHEN OLD.study = 3 "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const std::map<CWorkingCopyBook::Key, TWorkingCopy> record = {{{K::Findings, 4}, CopyFor(QStringLiteral("m4"), kC)},
                                                                  {{K::Findings, 2}, CopyFor(QStringLiteral("m2"), kC)}};
    const std::vector<CWorkingCopyBook::Key> forget = {{K::Findings, 2}, {K::Marks, 3}};
    // The failing delete undoes the whole change: findings 4 is not written and findings 2 keeps
    // kA.
    EXPECT_THROW(book.Change(record, forget), std::system_error);
    EXPECT_FALSE(CWorkingCopyBook().Find(K::Findings, 4));
    EXPECT_EQ(CWorkingCopyBook().Find(K::Findings, 2)->made, kA);
    OnFile(file_, QStringLiteral("DROP TRIGGER refuse"));
    book.Change(record, forget);
    CWorkingCopyBook after;
    EXPECT_TRUE(after.Find(K::Findings, 4));
    EXPECT_EQ(after.Find(K::Findings, 2)->made, kC) << "forgotten, then recorded";
    EXPECT_FALSE(after.Find(K::Marks, 3));
}

TEST_F(WorkingCopyBookTest, ABookThatCannotBeOpenedKnowsNoCopyAndItsChangesThrow)
{
    // With a directory where the book's file should be, the book cannot open its file.
    fs::create_directories(file_);
    CWorkingCopyBook book;
    // Lookups quietly find nothing, while writes throw, whether immediate or deferred until Flush.
    EXPECT_FALSE(book.Find(K::Findings, 1));
    EXPECT_THROW(book.Record(K::Findings, 1, CopyFor(QStringLiteral("m1"), kA)), std::system_error);
    book.Defer();
    book.Record(K::Findings, 1, CopyFor(QStringLiteral("m1"), kA));
    EXPECT_THROW(book.Flush(), std::system_error);
    // The directory is left where it is and is not moved aside as a damaged book.
    EXPECT_TRUE(fs::is_directory(file_));
}

TEST_F(WorkingCopyBookTest, TheTextBookOfAnEarlierVersionIsTakenInOnceCountingTheLinesItCannotRead)
{
    // The earlier version's text book sits next to the database file in the data root.
    const fs::path old = root_.path() / "working-copies";
    const std::string a = kA.toStdString(), b = kB.toStdString();
    // Six lines cannot be read: study 13 with too few fields, the unknown kind, the negative
    // study, the quoted mark, the stray bytes, and the overlong marks 16. The blank line is not
    // counted, and the final line needs no newline to be read.
    zave::paths::WriteFileAtomically(
        old, "findings 12 3f1c-mark " + a + " at-120-17-42 - " + a + "\n" +  // digest = made
                 "ptv 12 3f1c-mark - dg-" + b + " -\n" +                       // no version, a digest
                 "\n"
                 "findings 13 mark\nnothing 14 mark - -\nfindings -1 mark - -\nmarks 15 m'ark - -\n\xff\xfe\n" +
                 "marks 16 mark16 " + std::string(20000, 'f') + "\n" +  // longer than any line written
                 "measurements 16 mark16 - -");
    {
        CWorkingCopyBook book;
        TWorkingCopy findings = CopyFor(QStringLiteral("3f1c-mark"), kA);
        findings.stamp = QStringLiteral("120-17-42");
        EXPECT_EQ(book.Find(K::Findings, 12), findings);
        TWorkingCopy ptv = CopyFor(QStringLiteral("3f1c-mark"), QString());
        ptv.digest = kB;
        // The kind name ptv is read as late potentials, and the dg- prefix marks a digest.
        EXPECT_EQ(book.Find(K::LatePotentials, 12), ptv);
        EXPECT_EQ(book.Find(K::Measurements, 16), CopyFor(QStringLiteral("mark16"), QString()));
        // None of the unreadable lines yields a partial line under any of these studies.
        for (int id : {13, 14, 15, 16})
            EXPECT_FALSE(book.Find(K::Findings, id) || book.Find(K::Marks, id)) << id;
        // Once taken in, the text file is removed, so it is not read again.
        EXPECT_FALSE(fs::exists(old));
        book.Forget(K::Findings, 12);

        // Six unread old lines are reported, with no database lines lost and no file kept aside.
        // The report is given once only.
        const std::optional<TBookDamage> damage = book.TakeDamage();
        ASSERT_TRUE(damage);
        EXPECT_EQ(damage->oldLinesUnread, 6);
        EXPECT_EQ(damage->linesLost, 0);
        EXPECT_TRUE(damage->keptAs.empty());
        EXPECT_FALSE(book.TakeDamage());
    }
    CWorkingCopyBook again;
    // A new book has nothing to report, since both the take-in and its report are done.
    EXPECT_FALSE(again.TakeDamage());
    EXPECT_FALSE(again.Find(K::Findings, 12)) << "taken in once: the line forgotten since stays forgotten";
    EXPECT_TRUE(again.Find(K::LatePotentials, 12));
}

// A book of 1200 lines (many pages of the file), damaged in one of these ways while no book had it
// open.
struct DamageCase {
    const char* what;
    // Edits the book's file in place while no book has it open.
    std::function<void(const fs::path&)> damage;
    bool someRead;  // lines on either side of the damage can still be read
    bool counted;   // the file still tells how many lines it held
};

TEST_F(WorkingCopyBookTest, ADamagedBookIsKeptAsideAndMadeAgainWithTheLinesThatCanBeReadToldOnce)
{
    // 1200 lines fill many pages, so damage in the middle still leaves readable lines on both
    // sides.
    constexpr int kLines = 1200;
    // Replaces length bytes from offset at with a varying byte pattern, stopping at the end of the
    // file. The result is written back as a whole.
    const auto overwrite = [](const fs::path& file, std::uintmax_t at, std::size_t length) {
        std::string bytes = zave::testing::ReadFile(file);
        for (std::size_t i = 0; i < length && at + i < bytes.size(); ++i)
            bytes[at + i] = char(0xA5 ^ (i * 37));
        zave::paths::WriteFileAtomically(file, bytes);
    };
    // The two pages start at a page boundary near the middle. For a file of 40 pages of 4096
    // bytes, 163840 / 4096 / 2 * 4096 gives 81920, so pages 20 and 21 are overwritten.
    const std::vector<DamageCase> cases = {
        {"garbage bytes instead of the book", [&](const fs::path& f) { overwrite(f, 0, fs::file_size(f)); }, false,
         false},
        {"a truncated book", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 4 * 3); }, true, true},
        {"garbage bytes in two of its pages",
         [&](const fs::path& f) { overwrite(f, fs::file_size(f) / 4096 / 2 * 4096, 2 * 4096); }, true, true},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root_.path());
        fs::create_directories(root_.path());
        {
            CWorkingCopyBook book;
            std::map<CWorkingCopyBook::Key, TWorkingCopy> lines;
            for (int i = 1; i <= kLines; ++i)
                lines[{kStudySideKinds[std::size_t(i % 4)], i}] = CopyFor(QStringLiteral("mark-%1").arg(i), kA);
            // All 1200 lines are written in one Change.
            book.Change(lines, {});
        }
        c.damage(file_);
        // The damaged bytes are kept to compare with the file the book sets aside.
        const std::string damaged = zave::testing::ReadFile(file_);
        // The lines SQLite can still find one by one, in a copy of the damaged file.
        int readable = 0;
        {
            // The probe works on a copy, so the book still meets the damaged file exactly as it
            // is.
            const fs::path probe = root_.path() / "probe";
            fs::copy_file(file_, probe);
            OtherConnection other(probe);
            QSqlQuery query = other.Query();
            query.exec(QStringLiteral("PRAGMA writable_schema = ON"));
            for (int i = 1; i <= kLines; ++i) {
                query.prepare(QStringLiteral("SELECT mark FROM copies WHERE kind = ? AND study = ?"));
                query.addBindValue(StudySideKindName(kStudySideKinds[std::size_t(i % 4)]));
                query.addBindValue(i);
                // A line counts only if its query runs and returns a row; an error from a damaged
                // page counts as unreadable.
                readable += query.exec() && query.next();
            }
        }
        // Every line is looked for, as Open Study looks for its study's: the first that meets the
        // damage has the book repaired.
        std::optional<TBookDamage> damage;
        {
            CWorkingCopyBook book;
            for (int i = 1; i <= kLines; ++i)
                book.Find(kStudySideKinds[std::size_t(i % 4)], i);
            // The damage is taken once; the second take is empty.
            damage = book.TakeDamage();
            EXPECT_FALSE(book.TakeDamage());
            // The repaired book must accept new lines.
            book.Record(K::Findings, kLines + 1, CopyFor(QStringLiteral("after"), kB));
        }
        ASSERT_TRUE(damage);
        // Exactly one file is kept aside, in the data root, under the damaged- prefix, with the
        // damaged bytes unchanged.
        ASSERT_EQ(damage->keptAs.size(), 1u);
        EXPECT_EQ(damage->keptAs[0].parent_path(), root_.path());
        EXPECT_TRUE(damage->keptAs[0].filename().string().starts_with("working-copies.db-damaged-"));
        EXPECT_EQ(zave::testing::ReadFile(damage->keptAs[0]), damaged) << "kept as it was";
        // There was no old text book, so no old lines went unread.
        EXPECT_EQ(damage->oldLinesUnread, 0);
        CWorkingCopyBook repaired;
        EXPECT_FALSE(repaired.TakeDamage()) << "told once";
        int still = 0;
        for (int i = 1; i <= kLines; ++i)
            still += repaired.Find(kStudySideKinds[std::size_t(i % 4)], i).has_value();
        // Repair keeps at least every line SQLite can find one by one in the damaged file.
        EXPECT_GE(still, readable) << "a line SQLite can find is in the new book";
        // When the file still tells its count, lost lines are 1200 minus those kept, so 900 kept
        // means 300 lost. When it cannot tell, the count is -1.
        EXPECT_EQ(damage->linesLost, c.counted ? kLines - still : -1);
        if (c.someRead) {
            EXPECT_GT(still, 0);
            EXPECT_LT(still, kLines);
        } else {
            EXPECT_EQ(still, 0);
        }
        EXPECT_TRUE(repaired.Find(K::Findings, kLines + 1));
    }
}

TEST_F(WorkingCopyBookTest, PruneRemovesTheLinesOfCopiesThatAreGoneAFewAtATimeRoundTheBook)
{
    // Each copy's place is a file named kind-id in this folder.
    const fs::path folder = root_.path() / "copies";
    fs::create_directories(folder);
    const auto place = [&](StudySideKind kind, int id) {
        return folder / (StudySideKindName(kind).toStdString() + "-" + std::to_string(id));
    };
    // In the book's order: findings 1 to 4, then marks 1 and 2.
    const auto placeOf = [&](StudySideKind kind, int id) -> fs::path {
        if (kind == K::Findings && id == 4)
            return root_.path() / "drive-not-there" / "findings-4";
        if (kind == K::Marks && id == 2)
            return {};
        return place(kind, id);
    };
    {
        CWorkingCopyBook book;
        for (const auto& [kind, id] : std::vector<CWorkingCopyBook::Key>{
                 {K::Findings, 1}, {K::Findings, 2}, {K::Findings, 3}, {K::Findings, 4}, {K::Marks, 1}, {K::Marks, 2}})
            book.Record(kind, id, CopyFor(QStringLiteral("mark"), kA));
    }
    // Only findings 1 and 3 have files, so findings 2 and marks 1 are gone.
    for (int id : {1, 3})
        zave::paths::WriteFileAtomically(place(K::Findings, id), "copy");

    // Each call checks up to n lines in book order from where the last call stopped, and returns
    // how many it removed. Every call uses a new book, so the position is kept in the file.
    EXPECT_EQ(CWorkingCopyBook().Prune(placeOf, 3), 1);  // findings 1 to 3: 2 is gone
    EXPECT_EQ(CWorkingCopyBook().Prune(placeOf, 3), 1);  // findings 4 (no folder), marks 1 (gone), marks 2
    fs::remove(place(K::Findings, 1));
    // The pass wraps round to the start: findings 1 has now gone, while findings 3 is still there.
    EXPECT_EQ(CWorkingCopyBook().Prune(placeOf, 2), 1);  // round again: findings 1 is gone now, 3 is there
    EXPECT_EQ(CWorkingCopyBook().Prune(placeOf, 10), 0);

    CWorkingCopyBook book;
    // In the end only findings 3, findings 4 and marks 2 remain.
    for (const auto& [kind, id, kept] : std::vector<std::tuple<StudySideKind, int, bool>>{
             {K::Findings, 1, false}, {K::Findings, 2, false}, {K::Findings, 3, true}, {K::Findings, 4, true},
             {K::Marks, 1, false}, {K::Marks, 2, true}})
        EXPECT_EQ(book.Find(kind, id).has_value(), kept) << StudySideKindName(kind).toStdString() << " " << id;
}

}  // namespace
}  // namespace working_copy_book_tests
