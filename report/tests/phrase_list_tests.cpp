// Phrase files: loading, the add check, sorted medication, deleting and saving.

#include "zave/lodamir/phrase_list.h"

#include "fixtures.h"

#include <gtest/gtest.h>

using namespace zave::report;
using zave::report::fixtures::ReadBytes;
using zave::report::fixtures::WriteBytes;

// The file mixes CRLF and LF, holds an empty line and has no line end after the last line. Loading
// replaces the initial phrases with the file's lines in file order, keeping the empty entry and
// the unterminated last line. Saving ends every line, the last one too, with CRLF.
TEST(PhraseList, LoadsLinesInFileOrderAndSavesThemBack)
{
    zave::testing::TempDir dir;
    const auto file = dir.path() / "motivo.box";
    WriteBytes(file, "Dor tor\xe1" "cica\r\nAvalia\xe7\xe3o pr\xe9-operat\xf3ria\nCheck-up\r\n\r\nlast");
    PhraseList list(file, false, {QStringLiteral("initial")});
    ASSERT_TRUE(list.Load(nullptr));
    EXPECT_EQ(list.Entries(), (QStringList{QStringLiteral("Dor torácica"), QStringLiteral("Avaliação pré-operatória"),
                                           QStringLiteral("Check-up"), QString(), QStringLiteral("last")}));
    EXPECT_TRUE(list.Save(nullptr));
    EXPECT_EQ(ReadBytes(file),
              "Dor tor\xe1" "cica\r\nAvalia\xe7\xe3o pr\xe9-operat\xf3ria\r\nCheck-up\r\n\r\nlast\r\n");
}

// Before Load the list holds the ten initial phrases. A failed load empties it and names the path
// in the message. Saving into a folder that does not exist fails and does not create the folder.
TEST(PhraseList, AMissingFileLeavesTheListEmptyWithAMessage)
{
    zave::testing::TempDir dir;
    PhraseList list(dir.path() / "none.box", false, InitialPhrases(12));
    EXPECT_EQ(list.Entries().size(), 10);
    QString error;
    EXPECT_FALSE(list.Load(&error));
    EXPECT_TRUE(list.Entries().isEmpty());
    EXPECT_EQ(error, QStringLiteral("Cannot open file %1").arg(QString::fromStdString((dir.path() / "none.box").string())));

    PhraseList unwritable(dir.path() / "no folder" / "x.box", false);
    unwritable.Add(QStringLiteral("a"));
    EXPECT_FALSE(unwritable.Save(&error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot create file ")));
}

// ChequeoFrase refuses empty text and an exact duplicate, but accepts a phrase that differs only
// in case. An unsorted list appends at the end, so Add returns 1. The memo check ignores case
// instead.
TEST(PhraseList, AddCheckCountsCaseButTheMemoCheckDoesNot)
{
    zave::testing::TempDir dir;
    PhraseList list(dir.path() / "x.box", false, {QStringLiteral("Angina")});
    EXPECT_FALSE(list.ChequeoFrase(QString()));
    EXPECT_FALSE(list.ChequeoFrase(QStringLiteral("Angina")));
    EXPECT_TRUE(list.ChequeoFrase(QStringLiteral("ANGINA")));
    EXPECT_EQ(list.Add(QStringLiteral("ANGINA")), 1);

    QStringList memo{QStringLiteral("angina")};
    EXPECT_FALSE(AppendPhraseToMemo(memo, QStringLiteral("ANGINA")));
    EXPECT_FALSE(AppendPhraseToMemo(memo, QString()));
    EXPECT_TRUE(AppendPhraseToMemo(memo, QStringLiteral("Dispneia")));
    EXPECT_FALSE(AppendPhraseToMemo(memo, QStringLiteral("dispneia")));
    EXPECT_EQ(memo, (QStringList{QStringLiteral("angina"), QStringLiteral("Dispneia")}));

    // Out-of-range indexes, negative or past the end, remove nothing and return false.
    EXPECT_FALSE(list.Remove(-1));
    EXPECT_FALSE(list.Remove(2));
    EXPECT_TRUE(list.Remove(0));
    EXPECT_EQ(list.Entries(), QStringList{QStringLiteral("ANGINA")});
}

// With sorting on, loading orders the lines without regard to case. Add inserts in that order, so
// "Amiodarona" lands at index 1, between "AAS" and "atenolol".
TEST(PhraseList, MedicationIsSortedWithoutRegardToCase)
{
    zave::testing::TempDir dir;
    const auto file = dir.path() / "medicamento.box";
    WriteBytes(file, "captopril\r\nAAS\r\nBeta-bloqueador\r\natenolol\r\n");
    PhraseList list(file, true);
    ASSERT_TRUE(list.Load(nullptr));
    EXPECT_EQ(list.Entries(), (QStringList{"AAS", "atenolol", "Beta-bloqueador", "captopril"}));
    EXPECT_EQ(list.Add(QStringLiteral("Amiodarona")), 1);
    ASSERT_TRUE(list.Save(nullptr));
    EXPECT_EQ(ReadBytes(file), "AAS\r\nAmiodarona\r\natenolol\r\nBeta-bloqueador\r\ncaptopril\r\n");
}
