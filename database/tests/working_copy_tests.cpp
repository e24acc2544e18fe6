// The working copies of what studies keep beside their rows: what a version found in the database
// is to a copy, how a copy looks on the disk, and what becomes of a copy against what the database
// keeps.

#include "zave/database/working_copy.h"

#include "zave/testing/temp_data_root.h"

#include <zave/paths.h>

#include <gtest/gtest.h>

namespace working_copy_tests {
namespace {

namespace fs = std::filesystem;

// A version is the mark of the store that wrote it; the database's history of the kind says
// whether a store came after the copy's, and the orders which of two came first when the history
// lost the copy's: whatever bytes either holds, and however many stores ago.
TEST(SideVersionsTest, AStoredVersionIsTheCopysAnOlderOneOrAnotherWorkstations)
{
    // The copy made from `made`, the database's history then being `lineage`.
    const auto versions = [](const char* made, qint64 order, std::vector<const char*> lineage) {
        TSideVersions known{QString::fromLatin1(made), order, {}};
        for (const char* mark : lineage)
            known.lineage.push_back(QString::fromLatin1(mark));
        return known;
    };
    const auto stored = [](const char* version, qint64 order, std::vector<const char*> history) {
        TSideStored kept{QString::fromLatin1(version), order, QStringLiteral("bytes"), {}};
        for (const char* mark : history)
            kept.history.push_back(QString::fromLatin1(mark));
        return kept;
    };
    // Ours was stored as m5, the fifth store of the kind.
    const TSideVersions ours = versions("m5", 500, {"m1", "m2", "m3", "m4", "m5"});
    // The history kept only the latest of its stores.
    std::vector<const char*> long_(TSideVersions::kLineageKept, "m0");
    long_.back() = "m5";
    const struct {
        const char* what;
        TSideVersions versions;
        TSideStored stored;
        SideStoredBy by;
    } cases[] = {
        {"ours", ours, stored("m5", 500, {"m1", "m2", "m3", "m4", "m5"}), SideStoredBy::Made},
        {"a later store, bytes set back included", ours, stored("m7", 700, {"m1", "m4", "m5", "m6", "m7"}),
         SideStoredBy::Another},
        {"put back one store ago", ours, stored("m4", 400, {"m1", "m2", "m3", "m4"}), SideStoredBy::Older},
        {"put back many stores ago", ours, stored("m1", 100, {"m1"}), SideStoredBy::Older},
        {"put back from before any store", ours, TSideStored(), SideStoredBy::Older},
        {"put back, holding a store made beside ours before it", ours, stored("t4", 450, {"m1", "m2", "m3", "t4"}),
         SideStoredBy::OlderBeside},
        {"the same, the copy's lineage not known", versions("m5", 500, {}), stored("t4", 450, {"m1", "t4"}),
         SideStoredBy::Older},
        {"put back farther than the lineage the copy kept", versions("m5", 500, long_), stored("m1", 100, {"m1"}),
         SideStoredBy::Older},
        {"put back, then another workstation stored", ours, stored("x6", 900, {"m1", "m2", "m3", "m4", "x6"}),
         SideStoredBy::OlderThenAnother},
        {"put back, then stored in the same microsecond", ours, stored("x6", 500, {"m1", "x6"}),
         SideStoredBy::OlderThenAnother},
        {"put back from a copy taken before the upgrade", ours, stored("d0", 0, {"d0"}), SideStoredBy::Older},
        {"a copy made before the upgrade, another version now", versions("d3", 0, {}), stored("d2", 0, {"d2"}),
         SideStoredBy::Another},
        {"the same, the version stored after the upgrade", versions("d3", 0, {}), stored("m1", 100, {"d2", "m1"}),
         SideStoredBy::Another},
        {"a copy made before the upgrade, the database keeping nothing", versions("d3", 0, {}), TSideStored(),
         SideStoredBy::Older},
        {"a copy made of nothing, nothing kept", TSideVersions(), TSideStored(), SideStoredBy::Made},
        {"a copy made of nothing, a store since", TSideVersions(), stored("m1", 100, {"m1"}), SideStoredBy::Another},
        {"stored as nothing after ours", ours, TSideStored{QStringLiteral("m6"), 600, QString(), {{"m5"}, {"m6"}}},
         SideStoredBy::Another},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ClassifyStored(c.versions, c.stored), c.by);
    }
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
    // The copy was made from m1 (bytes d1), the database's second store of the kind.
    TWorkingCopy made;
    made.studyMark = mark;
    made.made = QStringLiteral("m1");
    made.madeOrder = 100;
    made.digest = d1;
    TWorkingCopy other = made;
    other.studyMark = QStringLiteral("another-study");
    const auto stored = [](const char* version, qint64 order, const QString& digest, std::vector<const char*> history) {
        TSideStored kept{QString::fromLatin1(version), order, digest, {}};
        for (const char* mark : history)
            kept.history.push_back(QString::fromLatin1(mark));
        return kept;
    };
    const TSideStored m0 = stored("m0", 50, d0, {"m0"}), m1 = stored("m1", 100, d1, {"m0", "m1"}),
                      m2 = stored("m2", 200, d2, {"m0", "m1", "m2"});
    // Another workstation stored again the bytes the database kept first: still a later store.
    const TSideStored m3 = stored("m3", 300, d0, {"m0", "m1", "m2", "m3"});
    // The database put back from before m1, then another workstation stored.
    const TSideStored x1 = stored("x1", 400, d2, {"m0", "x1"});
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
        {"unchanged, made otherwise than the version it names", made, d1, stored("m1", 100, d2, {"m1"}), true, false,
         Step::Replace, false, false},
        {"unchanged, the database back, then another version stored", made, d1, x1, true, false, Step::SetAside, true,
         false},
        {"changed here, the database as the copy was made", made, d9, m1, true, false, Step::TakeIn, false, false},
        {"changed here, the database older", made, d9, m0, true, false, Step::TakeIn, true, false},
        {"changed here, another version stored elsewhere", made, d9, m2, true, false, Step::SetAside, false, true},
        {"changed here, earlier bytes stored again elsewhere", made, d9, m3, true, false, Step::SetAside, false, true},
        {"changed here, the database back, then another version stored", made, d9, x1, true, false, Step::SetAside,
         true, true},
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
