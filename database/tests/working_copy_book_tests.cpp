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
    EXPECT_EQ(KindDigestOf(one), DigestsOf(one).begin()->second);
    EXPECT_EQ(KindDigestOf({}), QString());
    const SideFiles folder = {{QStringLiteral("ECG.DAT"), QByteArray("a")}, {QStringLiteral("Header.xml"), QByteArray("b")}};
    const SideFiles renamed = {{QStringLiteral("ECG.DAT"), QByteArray("a")}, {QStringLiteral("Other.xml"), QByteArray("b")}};
    const SideFiles moved = {{QStringLiteral("ECG.DAT"), QByteArray("b")}, {QStringLiteral("Header.xml"), QByteArray("a")}};
    EXPECT_EQ(KindDigestOf(folder).size(), 64);
    EXPECT_NE(KindDigestOf(folder), KindDigestOf(renamed));
    EXPECT_NE(KindDigestOf(folder), KindDigestOf(moved));
    EXPECT_EQ(KindDigestOf(folder), KindDigestOf(SideFiles(folder)));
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

}  // namespace
}  // namespace working_copy_book_tests
