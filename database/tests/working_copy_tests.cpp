// The working copies of what studies keep beside their rows: the versions a workstation knows of
// a kind, how a copy looks on the disk, and what becomes of a copy against what the database keeps.

#include "zave/database/working_copy.h"

#include "zave/testing/temp_data_root.h"

#include <zave/paths.h>

#include <gtest/gtest.h>

namespace working_copy_tests {
namespace {

namespace fs = std::filesystem;

TEST(SideVersionsTest, OnlyTheLatestVersionsSeenAreKept)
{
    TSideVersions versions;
    for (std::size_t i = 0; i < TSideVersions::kSeenKept + 3; ++i)
        versions.See(QString::number(i));
    versions.See(QStringLiteral("5"));
    ASSERT_EQ(versions.seen.size(), TSideVersions::kSeenKept);
    EXPECT_EQ(versions.seen.back(), QStringLiteral("5"));
    EXPECT_FALSE(versions.Saw(QStringLiteral("2")));
    EXPECT_TRUE(versions.Saw(QStringLiteral("3")));
}

// A version is the mark of the store that wrote it: one seen before is the database put back,
// one never seen another workstation's store, whatever bytes either holds.
TEST(SideVersionsTest, AStoredVersionIsTheCopysAnOlderOneOrAnotherWorkstations)
{
    TSideVersions versions;
    versions.See(QStringLiteral("m0"));
    versions.See(QStringLiteral("m1"));
    versions.made = QStringLiteral("m1");
    EXPECT_EQ(ClassifyStored(versions, QStringLiteral("m1")), SideStoredBy::Made);
    EXPECT_EQ(ClassifyStored(versions, QStringLiteral("m0")), SideStoredBy::Older);
    EXPECT_EQ(ClassifyStored(versions, QString()), SideStoredBy::Older);
    EXPECT_EQ(ClassifyStored(versions, QStringLiteral("m2")), SideStoredBy::Another);
    // A holder that knows nothing of a kind made no copy of it.
    EXPECT_EQ(ClassifyStored(TSideVersions(), QString()), SideStoredBy::Made);
    EXPECT_EQ(ClassifyStored(TSideVersions(), QStringLiteral("m2")), SideStoredBy::Another);
}

// A copy's stamp changes whenever it is written again, and a folder's whenever one of its files
// is, is added or goes.
TEST(WorkingCopyTest, ACopyWrittenAgainLooksOtherwiseOnTheDisk)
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

}

// What becomes of a working copy against what the database keeps, for every history that matters.
TEST(DecideWorkingCopyTest, ACopyIsReplacedOnlyWhileItHoldsNothingTheDatabaseDidNotKeep)
{
    using Step = TCopyStep::Step;
    const QString mark = QStringLiteral("our-study");
    const QString d0(64, u'0'), d1(64, u'1'), d2(64, u'2'), d9(64, u'9');
    // The copy was made from m1 (bytes d1), after the database was seen keeping m0 and m1.
    TWorkingCopy made;
    made.studyMark = mark;
    made.made = QStringLiteral("m1");
    made.digest = d1;
    made.See(QStringLiteral("m0"));
    made.See(QStringLiteral("m1"));
    TWorkingCopy other = made;
    other.studyMark = QStringLiteral("another-study");
    const TSideStored m0{QStringLiteral("m0"), d0}, m1{QStringLiteral("m1"), d1}, m2{QStringLiteral("m2"), d2};
    // Another workstation stored again the bytes the database kept first: still a later store.
    const TSideStored m3{QStringLiteral("m3"), d0};
    const TSideStored nothing;
    const std::optional<QString> none;
    const struct {
        const char* what;
        std::optional<TWorkingCopy> record;
        std::optional<QString> copy;
        TSideStored stored;
        bool importDone;
        bool beforeReading;
        Step step;
        bool databaseOlder;
        bool bothChanged;
    } cases[] = {
        {"no copy, nothing kept", made, none, nothing, true, false, Step::Keep, false, false},
        {"no copy", made, none, m2, true, false, Step::Place, false, false},
        {"the copy holds what is kept", std::nullopt, d2, m2, true, false, Step::Keep, false, false},
        {"unchanged, a later version kept", made, d1, m2, true, false, Step::Replace, false, false},
        {"unchanged, earlier bytes stored again elsewhere", made, d1, m3, true, false, Step::Replace, false, false},
        {"the same before a reader", made, d1, m2, true, true, Step::Replace, false, false},
        {"unchanged, the database back at an older version", made, d1, m0, true, false, Step::TakeIn, true, false},
        {"unchanged, the database back from before it kept any", made, d1, nothing, true, false, Step::TakeIn, true,
         false},
        {"unchanged, made otherwise than the version it names", made, d1, TSideStored{QStringLiteral("m1"), d2}, true,
         false, Step::Replace, false, false},
        {"changed here, the database as the copy was made", made, d9, m1, true, false, Step::TakeIn, false, false},
        {"changed here, the database older", made, d9, m0, true, false, Step::TakeIn, true, false},
        {"changed here, another version stored elsewhere", made, d9, m2, true, false, Step::SetAside, false, true},
        {"changed here, earlier bytes stored again elsewhere", made, d9, m3, true, false, Step::SetAside, false, true},
        {"changed here, before a reader", made, d9, m2, true, true, Step::Leave, false, false},
        {"a copy the book does not know", std::nullopt, d9, m2, true, false, Step::SetAside, false, false},
        {"the same, the database keeping nothing", std::nullopt, d9, nothing, true, false, Step::SetAside, false,
         false},
        {"a copy made for another study under the number", other, d1, m2, true, false, Step::SetAside, false, false},
        {"the folders not yet taken in", std::nullopt, d9, m2, false, false, Step::Leave, false, false},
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
}  // namespace working_copy_tests
