// The book of the working copies a workstation made, and the versions it keeps of them.

#include "zave/database/working_copy_book.h"

#include "zave/testing/file_bytes.h"
#include "zave/testing/temp_data_root.h"

#include <zave/paths.h>

#include <gtest/gtest.h>

namespace working_copy_book_tests {
namespace {

namespace fs = std::filesystem;

TEST(SideVersionTest, OneFileIsKnownByItsDigestAFolderByItsNamesWithTheirs)
{
    const SideFiles one = {{QString(), QByteArray("findings")}};
    EXPECT_EQ(SideVersionOf(one), DigestsOf(one).begin()->second);
    EXPECT_EQ(SideVersionOf({}), QString());
    const SideFiles folder = {{QStringLiteral("ECG.DAT"), QByteArray("a")}, {QStringLiteral("Header.xml"), QByteArray("b")}};
    const SideFiles renamed = {{QStringLiteral("ECG.DAT"), QByteArray("a")}, {QStringLiteral("Other.xml"), QByteArray("b")}};
    const SideFiles moved = {{QStringLiteral("ECG.DAT"), QByteArray("b")}, {QStringLiteral("Header.xml"), QByteArray("a")}};
    EXPECT_EQ(SideVersionOf(folder).size(), 64);
    EXPECT_NE(SideVersionOf(folder), SideVersionOf(renamed));
    EXPECT_NE(SideVersionOf(folder), SideVersionOf(moved));
    EXPECT_EQ(SideVersionOf(folder), SideVersionOf(SideFiles(folder)));
}

TEST(WorkingCopyBookTest, ARecordIsReadBackByTheNextBookAndABadLineOnlyForgetsItsCopy)
{
    zave::testing::TempDataRoot root;
    const fs::path file = root.path() / "working-copies";
    const QString a(64, u'a'), b(64, u'b');
    {
        CWorkingCopyBook book(file);
        TWorkingCopy copy;
        copy.studyMark = QStringLiteral("3f1c-mark");
        copy.made = a;
        copy.See(QString());
        copy.See(a);
        book.Record(StudySideKind::Findings, 12, copy);
        copy.made = QString();
        book.Record(StudySideKind::LatePotentials, 12, copy);
        copy.made = b;
        book.Record(StudySideKind::Marks, 7, copy);
        book.Forget(StudySideKind::Marks, 7);
    }
    CWorkingCopyBook book(file);
    const std::optional<TWorkingCopy> findings = book.Find(StudySideKind::Findings, 12);
    ASSERT_TRUE(findings);
    EXPECT_EQ(findings->studyMark, QStringLiteral("3f1c-mark"));
    EXPECT_EQ(findings->made, a);
    EXPECT_EQ(findings->seen, (std::vector<QString>{QString(), a}));
    ASSERT_TRUE(book.Find(StudySideKind::LatePotentials, 12));
    EXPECT_EQ(book.Find(StudySideKind::LatePotentials, 12)->made, QString());
    EXPECT_FALSE(book.Find(StudySideKind::Marks, 7));
    EXPECT_FALSE(book.Find(StudySideKind::Measurements, 12));

    // Damaged lines: each only makes its own copy unknown.
    std::string text = zave::testing::ReadFile(file);
    text += "findings 13 mark\nnothing 14 mark - -\nfindings -1 mark - -\nmarks 15 m'ark - -\n\xff\xfe\n"
            "measurements 16 mark16 - -\n";
    zave::paths::WriteFileAtomically(file, text);
    CWorkingCopyBook damaged(file);
    EXPECT_TRUE(damaged.Find(StudySideKind::Findings, 12));
    for (int id : {13, 14, 15})
        EXPECT_FALSE(damaged.Find(StudySideKind::Findings, id) || damaged.Find(StudySideKind::Marks, id));
    ASSERT_TRUE(damaged.Find(StudySideKind::Measurements, 16));
    EXPECT_EQ(damaged.Find(StudySideKind::Measurements, 16)->seen, std::vector<QString>{QString()});
}

// A copy's stamp changes whenever it is written again, and a folder's whenever one of its files
// is, is added or goes; the book keeps it with the copy.
TEST(WorkingCopyBookTest, ACopyWrittenAgainLooksOtherwiseOnTheDisk)
{
    zave::testing::TempDir dir;
    const fs::path file = dir.path() / "12.txt";
    EXPECT_EQ(CopyStamp(file), QString());
    zave::paths::WriteFileAtomically(file, "findings");
    const QString made = CopyStamp(file);
    ASSERT_FALSE(made.isEmpty());
    EXPECT_EQ(CopyStamp(file), made);
    zave::paths::WriteFileAtomically(file, "findings");  // the same bytes, written again
    EXPECT_NE(CopyStamp(file), made);

    const fs::path folder = dir.path() / "00000012";
    fs::create_directories(folder / "sub");
    zave::paths::WriteFileAtomically(folder / "ECG.DAT", "recording");
    const QString folderMade = CopyStamp(folder);
    ASSERT_FALSE(folderMade.isEmpty());
    EXPECT_EQ(CopyStamp(folder), folderMade);
    zave::paths::WriteFileAtomically(folder / "sub" / "Header.xml", "<h/>");
    const QString withHeader = CopyStamp(folder);
    EXPECT_NE(withHeader, folderMade);
    fs::remove(folder / "sub" / "Header.xml");
    zave::paths::WriteFileAtomically(folder / "ECG.DAT", "recording");
    EXPECT_NE(CopyStamp(folder), folderMade);
    EXPECT_NE(CopyStamp(folder), withHeader);

    CWorkingCopyBook book(dir.path() / "working-copies");
    TWorkingCopy copy;
    copy.studyMark = QStringLiteral("mark");
    copy.stamp = made;
    book.Record(StudySideKind::Findings, 12, copy);
    EXPECT_EQ(CWorkingCopyBook(dir.path() / "working-copies").Find(StudySideKind::Findings, 12)->stamp, made);
}

TEST(WorkingCopyBookTest, OnlyTheLatestVersionsSeenAreKept)
{
    TWorkingCopy copy;
    for (std::size_t i = 0; i < TSideVersions::kSeenKept + 3; ++i)
        copy.See(QString::number(i));
    copy.See(QStringLiteral("5"));
    ASSERT_EQ(copy.seen.size(), TSideVersions::kSeenKept);
    EXPECT_EQ(copy.seen.back(), QStringLiteral("5"));
    EXPECT_FALSE(copy.Saw(QStringLiteral("2")));
    EXPECT_TRUE(copy.Saw(QStringLiteral("3")));
}

// What becomes of a working copy against what the database keeps, for every history that matters.
TEST(DecideWorkingCopyTest, ACopyIsReplacedOnlyWhileItHoldsNothingTheDatabaseDidNotKeep)
{
    using Step = TCopyStep::Step;
    const QString mark = QStringLiteral("our-study"), v0(64, u'0'), v1(64, u'1'), v2(64, u'2'), v9(64, u'9');
    // The copy was made from v1, after the database was seen keeping v0 and v1.
    TWorkingCopy made;
    made.studyMark = mark;
    made.made = v1;
    made.See(v0);
    made.See(v1);
    TWorkingCopy other = made;
    other.studyMark = QStringLiteral("another-study");
    const std::optional<QString> none;
    const struct {
        const char* what;
        std::optional<TWorkingCopy> record;
        std::optional<QString> copy;
        QString stored;
        bool importDone;
        bool beforeReading;
        Step step;
        bool databaseOlder;
        bool bothChanged;
    } cases[] = {
        {"no copy, nothing kept", made, none, QString(), true, false, Step::Keep, false, false},
        {"no copy", made, none, v2, true, false, Step::Place, false, false},
        {"the copy is what is kept", std::nullopt, v2, v2, true, false, Step::Keep, false, false},
        {"unchanged, a later version kept", made, v1, v2, true, false, Step::Replace, false, false},
        {"the same before a reader", made, v1, v2, true, true, Step::Replace, false, false},
        {"unchanged, the database back at an older version", made, v1, v0, true, false, Step::TakeIn, true, false},
        {"unchanged, the database back from before it kept any", made, v1, QString(), true, false, Step::TakeIn, true,
         false},
        {"changed here, the database as the copy was made", made, v9, v1, true, false, Step::TakeIn, false, false},
        {"changed here, the database older", made, v9, v0, true, false, Step::TakeIn, true, false},
        {"changed here, another version stored elsewhere", made, v9, v2, true, false, Step::SetAside, false, true},
        {"changed here, before a reader", made, v9, v2, true, true, Step::Leave, false, false},
        {"a copy the book does not know", std::nullopt, v9, v2, true, false, Step::SetAside, false, false},
        {"the same, the database keeping nothing", std::nullopt, v9, QString(), true, false, Step::SetAside, false,
         false},
        {"a copy made for another study under the number", other, v1, v2, true, false, Step::SetAside, false, false},
        {"the folders not yet taken in", std::nullopt, v9, v2, false, false, Step::Leave, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TCopyStep step = DecideWorkingCopy(c.record, mark, c.copy, c.stored, c.importDone, c.beforeReading);
        EXPECT_EQ(step.step, c.step);
        EXPECT_EQ(step.databaseOlder, c.databaseOlder);
        EXPECT_EQ(step.bothChanged, c.bothChanged);
    }
}

}  // namespace
}  // namespace working_copy_book_tests
