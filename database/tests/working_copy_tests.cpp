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

// A version is the mark of the store that wrote it. From the database's history and the copy's
// own, the rule tells whether the copy is in step, the database moved on from it, or the database
// went back to one of its earlier versions, whatever bytes either holds and however many versions
// ago; where neither history shows it, both are kept.
TEST(SideVersionsTest, AStoredVersionIsTheCopysALaterOneAnEarlierOneOrOneItCannotPlace)
{
    const auto versions = [](const char* made, std::vector<const char*> lineage) {
        TSideVersions known;
        known.made = QString::fromLatin1(made);
        for (const char* mark : lineage)
            known.lineage.push_back(QString::fromLatin1(mark));
        return known;
    };
    const auto stored = [](const char* version) { return TSideStored{QString::fromLatin1(version), QStringLiteral("bytes")}; };
    // Ours was stored as m5, written over m4, itself over m1 to m3.
    const TSideVersions ours = versions("m5", {"m1", "m2", "m3", "m4", "m5"});
    // A copy made before the database's stores had marks: its versions are the digests of their
    // bytes, which the same bytes stored again took too.
    const QString d1(64, u'1'), d2(64, u'2');
    TSideVersions byBytes;
    byBytes.made = d2;
    byBytes.lineage = {d1, d2};
    TSideVersions marksAfterBytes = byBytes;
    marksAfterBytes.Wrote(QStringLiteral("m7"));
    const struct {
        const char* what;
        TSideVersions versions;
        TSideStored stored;
        bool historyHoldsMade;
        SideStoredBy by;
    } cases[] = {
        {"ours", ours, stored("m5"), true, SideStoredBy::Made},
        {"a later version, bytes set back included", ours, stored("m7"), true, SideStoredBy::Later},
        {"put back one version ago", ours, stored("m4"), false, SideStoredBy::Earlier},
        {"put back many versions ago", ours, stored("m1"), false, SideStoredBy::Earlier},
        {"put back from before any store", ours, TSideStored(), false, SideStoredBy::Earlier},
        {"put back, then another workstation stored", ours, stored("x6"), false, SideStoredBy::Apart},
        {"a copy whose history is not known, put back", versions("m5", {"m5"}), stored("m4"), false,
         SideStoredBy::Apart},
        {"a version named by its bytes, which may have come again later", byBytes, TSideStored{d1, d1}, false,
         SideStoredBy::Apart},
        {"the same, a marked store of the copy's after it", marksAfterBytes, TSideStored{d1, d1}, false,
         SideStoredBy::Earlier},
        {"a copy made before the marks, another version now", byBytes, stored("m1"), false, SideStoredBy::Apart},
        {"the same, the history holding the copy's version", byBytes, stored("m1"), true, SideStoredBy::Later},
        {"a copy made of nothing, nothing kept", TSideVersions(), TSideStored(), false, SideStoredBy::Made},
        {"a copy made of nothing, a store since", TSideVersions(), stored("m1"), false, SideStoredBy::Later},
        {"stored as nothing after ours", ours, TSideStored{QStringLiteral("m6"), QString()}, true, SideStoredBy::Later},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ClassifyStored(c.versions, c.stored, c.historyHoldsMade), c.by);
    }
    // Ours went aside for x6, written over m2: the copy that takes x6 still counts ours, and what
    // it was written over, as written over, so that the database gone back to ours is no
    // stranger's.
    TSideVersions taken = versions("x6", {"m1", "m2", "x6"});
    taken.Keep(ours.lineage, false);
    EXPECT_EQ(taken.lineage, versions("x6", {"m3", "m4", "m5", "m1", "m2", "x6"}).lineage);
    // Those the database's history may lack go with the copy's next store.
    EXPECT_EQ(taken.Unshared(), versions("", {"m3", "m4", "m5"}).lineage);
    EXPECT_EQ(ClassifyStored(taken, stored("m5"), false), SideStoredBy::Earlier);
    EXPECT_EQ(ClassifyStored(taken, stored("y3"), false), SideStoredBy::Apart);
    // A copy that only held m5, another workstation's, went aside: nothing here was written over
    // m5, so it never counts as written over (its author's copy would give way to our next store
    // untold); what m5 was written over still does.
    TSideVersions held = versions("x6", {"m1", "m2", "x6"});
    held.Keep(ours.lineage, true);
    EXPECT_EQ(held.lineage, versions("x6", {"m3", "m4", "m1", "m2", "x6"}).lineage);
    EXPECT_EQ(held.Unshared(), versions("", {"m3", "m4"}).lineage);
    EXPECT_EQ(ClassifyStored(held, stored("m5"), false), SideStoredBy::Apart);
    EXPECT_EQ(ClassifyStored(held, stored("m4"), false), SideStoredBy::Earlier);
}

// The one rule of the save, the stores outside it and the working copies: what becomes of a copy
// that holds other bytes than the database keeps.
TEST(SideVersionsTest, WhatBecomesOfACopyFollowsWhereTheDatabaseStandsAndWhetherItWasChangedHere)
{
    using By = SideStoredBy;
    using Action = SideAction;
    const struct {
        By by;
        bool changed;
        Action action;
    } cases[] = {
        {By::Made, false, Action::TakeTheirs},    {By::Made, true, Action::StoreOurs},
        {By::Earlier, false, Action::StoreAgain}, {By::Earlier, true, Action::StoreAgain},
        {By::Later, false, Action::TakeTheirs},   {By::Later, true, Action::KeepBoth},
        {By::Apart, false, Action::KeepBoth},     {By::Apart, true, Action::KeepBoth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.by) << (c.changed ? " changed" : " unchanged"));
        EXPECT_EQ(DecideSideAction(c.by, c.changed), c.action);
    }
}

// A version names the workstation that wrote it, and only that workstation takes it for its own.
TEST(SideVersionsTest, AVersionNamesTheWorkstationThatWroteIt)
{
    zave::testing::TempDataRoot here;
    const QString ours = NewSideVersion();
    EXPECT_EQ(WorkstationOf(ours), ThisWorkstation());
    EXPECT_NE(NewSideVersion(), ours);
    EXPECT_LE(ours.size(), 64);  // the width of the database's column
    EXPECT_FALSE(WrittenElsewhere(ours));
    // Written before versions named their workstation: nowhere that can be told.
    for (const QString& unknown : {QStringLiteral("0f5d1c9e-2b1a-4c1e-9d0f-3a2b1c0d9e8f"), QString(64, u'a'),
                                   QStringLiteral("earlier-12"), QStringLiteral("wxyz-12"), QString()}) {
        EXPECT_TRUE(WorkstationOf(unknown).isEmpty()) << unknown.toStdString();
        EXPECT_FALSE(WrittenElsewhere(unknown)) << unknown.toStdString();
    }
    zave::testing::TempDataRoot elsewhere;
    EXPECT_NE(WorkstationOf(ours), ThisWorkstation());
    EXPECT_TRUE(WrittenElsewhere(ours));
    EXPECT_EQ(WorkstationOf(NewSideVersion()), ThisWorkstation());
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
    using By = SideStoredBy;
    const QString mark = QStringLiteral("our-study");
    const QString d0(64, u'0'), d1(64, u'1'), d2(64, u'2'), d9(64, u'9');
    // The copy was made from m1 (bytes d1), written over m0.
    TWorkingCopy made;
    made.studyMark = mark;
    made.made = QStringLiteral("m1");
    made.lineage = {QStringLiteral("m0"), QStringLiteral("m1")};
    made.digest = d1;
    TWorkingCopy other = made;
    other.studyMark = QStringLiteral("another-study");
    // Lines this workstation's book wrote name it; an earlier version's name none.
    zave::testing::TempDataRoot here;
    made.workstation = ThisWorkstation();
    TWorkingCopy theirLine = made, earlierLine = made;
    theirLine.workstation = QStringLiteral("0123456789abcdef");
    earlierLine.workstation.clear();
    TWorkingCopy theirOther = theirLine;
    theirOther.studyMark = other.studyMark;
    const auto stored = [](const char* version, const QString& digest) {
        return TSideStored{QString::fromLatin1(version), digest};
    };
    const TSideStored m0 = stored("m0", d0), m1 = stored("m1", d1), m2 = stored("m2", d2);
    // Another workstation stored again the bytes the database kept first: still a later version.
    const TSideStored m3 = stored("m3", d0);
    // The database put back from before m1, then another workstation stored.
    const TSideStored x1 = stored("x1", d2);
    const TSideStored nothing;
    const std::optional<QString> none;
    const struct {
        const char* what;
        std::optional<TWorkingCopy> record;
        std::optional<QString> copy;
        TSideStored stored;
        bool historyHolds;  // the database's history holds m1
        bool importDone;
        bool beforeReading;
        TCopyStep expected;
    } cases[] = {
        {"no copy, nothing kept", made, none, nothing, false, true, false, {Step::Keep}},
        {"no copy", made, none, m2, true, true, false, {Step::Place}},
        {"the copy holds what is kept", std::nullopt, d2, m2, false, true, false, {Step::Keep}},
        {"unchanged, a later version kept", made, d1, m2, true, true, false, {Step::Replace, By::Later}},
        {"unchanged, earlier bytes stored again elsewhere", made, d1, m3, true, true, false, {Step::Replace, By::Later}},
        {"the same before a reader", made, d1, m2, true, true, true, {Step::Replace, By::Later}},
        {"unchanged, the database back at an older version", made, d1, m0, false, true, false, {Step::TakeIn, By::Earlier}},
        {"unchanged, the database back from before it kept any", made, d1, nothing, false, true, false,
         {Step::TakeIn, By::Earlier}},
        {"unchanged, made otherwise than the version it names", made, d1, stored("m1", d2), true, true, false,
         {Step::Replace, By::Made}},
        {"unchanged, the database back, then another version stored", made, d1, x1, false, true, false,
         {Step::SetAside, By::Apart}},
        {"changed here, the database as the copy was made", made, d9, m1, true, true, false,
         {Step::TakeIn, By::Made, true}},
        {"changed here, the database older", made, d9, m0, false, true, false, {Step::TakeIn, By::Earlier, true}},
        {"changed here, another version stored elsewhere", made, d9, m2, true, true, false,
         {Step::SetAside, By::Later, true}},
        {"changed here, earlier bytes stored again elsewhere", made, d9, m3, true, true, false,
         {Step::SetAside, By::Later, true}},
        {"changed here, the database back, then another version stored", made, d9, x1, false, true, false,
         {Step::SetAside, By::Apart, true}},
        {"changed here, before a reader", made, d9, m2, true, true, true, {Step::Leave, By::Later, true}},
        {"a copy the book does not know", std::nullopt, d9, m2, false, true, false,
         {Step::SetAside, By::Made, false, true}},
        {"the same, the database keeping nothing", std::nullopt, d9, nothing, false, true, false,
         {Step::SetAside, By::Made, false, true}},
        {"a copy made for another study under the number", other, d1, m2, true, true, false,
         {Step::SetAside, By::Made, false, true}},
        {"the folders not yet taken in", std::nullopt, d9, m2, false, false, false, {Step::Leave}},
        // A book copied here from another workstation: its line names the bytes of a version,
        // never a change made here.
        {"another workstation's line, the copy as it names", theirLine, d1, m2, true, true, false,
         {Step::Replace, By::Later}},
        {"another workstation's line, the database back", theirLine, d1, m0, false, true, false,
         {Step::TakeIn, By::Earlier}},
        {"another workstation's line, the copy otherwise", theirLine, d9, m2, true, true, false,
         {Step::SetAside, By::Made, false, true, true}},
        {"the same, the database as the line was made", theirLine, d9, m1, true, true, false,
         {Step::SetAside, By::Made, false, true, true}},
        {"another workstation's line for another study", theirOther, d9, m2, true, true, false,
         {Step::SetAside, By::Made, false, true}},
        {"an earlier version's line, changed here", earlierLine, d9, m1, true, true, false,
         {Step::TakeIn, By::Made, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TCopyStep step =
            DecideWorkingCopy(c.record, mark, c.copy, c.stored, c.historyHolds, c.importDone, c.beforeReading);
        EXPECT_EQ(step.step, c.expected.step);
        EXPECT_EQ(step.by, c.expected.by);
        EXPECT_EQ(step.changed, c.expected.changed);
        EXPECT_EQ(step.notTheStudys, c.expected.notTheStudys);
        EXPECT_EQ(step.lineOfAnotherBook, c.expected.lineOfAnotherBook);
    }
}

}  // namespace
}  // namespace working_copy_tests
