// The INI files of the editor follow the Windows profile rules.

#include "zave/lodamir/number_text.h"
#include "zave/lodamir/profile_file.h"

#include "fixtures.h"

#include <gtest/gtest.h>

using namespace zave::report;
using zave::report::fixtures::ReadBytes;
using zave::report::fixtures::WriteBytes;

namespace {

CProfileFile Loaded(const zave::testing::TempDir& dir, const std::string& bytes)
{
    WriteBytes(dir.path() / "p.ini", bytes);
    CProfileFile file(dir.path() / "p.ini");
    EXPECT_TRUE(file.Load());
    return file;
}

}  // namespace

// Section and key names match without regard to case. Only the first [Laudo] section is searched,
// and the first of two equal keys wins. Spaces around "=" are trimmed, and matching quotes are
// stripped while an unmatched one is kept. KeyCount is 7: the line without "=" is not counted, but
// the duplicate "patid" is.
TEST(ProfileFile, NamesMatchWithoutCaseAndTheFirstOneWins)
{
    zave::testing::TempDir dir;
    const CProfileFile file = Loaded(dir,
                                     "; comment line\r\n"
                                     "[Laudo]\r\n"
                                     "PatID=123\r\n"
                                     "Language = 2\r\n"
                                     "VO2ConsMax= 10.5\r\n"
                                     "quoted=\"  kept inside  \"\r\n"
                                     "single='x'\r\n"
                                     "half=\"open\r\n"
                                     "no equals sign\r\n"
                                     "patid=second\r\n"
                                     "[laudo]\r\n"
                                     "Other=in the second section\r\n"
                                     "[Next]\n"
                                     "name=Jo\xe3o\n");
    EXPECT_EQ(file.ReadString("laudo", "PatId"), QStringLiteral("123"));
    EXPECT_EQ(file.ReadString("LAUDO", "language"), QStringLiteral("2"));
    EXPECT_EQ(file.ReadInteger("laudo", "Language", 0), 2);
    EXPECT_EQ(file.ReadString("laudo", "VO2ConsMax"), QStringLiteral("10.5"));
    EXPECT_EQ(file.ReadString("laudo", "quoted"), QStringLiteral("  kept inside  "));
    EXPECT_EQ(file.ReadString("laudo", "single"), QStringLiteral("x"));
    EXPECT_EQ(file.ReadString("laudo", "half"), QStringLiteral("\"open"));
    EXPECT_FALSE(file.Find("laudo", "Other"));
    EXPECT_FALSE(file.Find("laudo", "no equals sign"));
    EXPECT_FALSE(file.Find("missing", "PatID"));
    EXPECT_EQ(file.ReadString("laudo", "missing", QStringLiteral("fallback")), QStringLiteral("fallback"));
    EXPECT_EQ(file.ReadInteger("laudo", "PatID", 0), 123);
    // "10.5" is not an integer, so the default -1 is returned.
    EXPECT_EQ(file.ReadInteger("laudo", "VO2ConsMax", -1), -1);
    EXPECT_EQ(file.ReadString("next", "NAME"), QStringLiteral("João"));
    EXPECT_EQ(file.KeyCount("Laudo"), 7);
}

// In UTF-8 a character is a 16-bit unit of the text, and a pair is never cut in half.
TEST(ProfileFile, ValuesAreReadUpTo2047Characters)
{
    // Each Cyrillic letter is two UTF-8 bytes but one unit; each face is four bytes and two units.
    // With a limit of 2047 units, 1023 faces fill 2046 units. The 1024th face would need units
    // 2047 and 2048, so it is dropped whole, which is why the expected value is the first 1023×4
    // bytes.
    std::string cyrillic, faces;
    for (int i = 0; i < 3000; ++i)
        cyrillic += "\xD0\x96";
    for (int i = 0; i < 1100; ++i)
        faces += "\xF0\x9F\x98\x80";  // two units each: the 1024th would be halved
    const struct {
        const char* mark;
        std::string value;
        QString read;
    } cases[] = {
        {"", std::string(3000, 'a'), QString(2047, u'a')},
        {"\xEF\xBB\xBF", cyrillic, QString(2047, QChar(0x416))},
        {"\xEF\xBB\xBF", faces, QString::fromUtf8(faces.substr(0, 1023 * 4))},
    };
    for (const auto& c : cases) {
        // An empty path is enough, because LoadBytes parses from memory and never opens a file.
        CProfileFile file{std::filesystem::path()};
        ASSERT_TRUE(file.LoadBytes(c.mark + std::string("[s]\r\nlong=") + c.value + "\r\n"));
        EXPECT_EQ(file.ReadString("s", "long"), c.read);
        EXPECT_EQ(file.ReadBack(QString::fromStdString(c.value)), c.read);
    }
}

// A missing file loads as an empty profile and reports success. A path naming a folder fails
// instead.
TEST(ProfileFile, AMissingFileIsAnEmptyProfile)
{
    zave::testing::TempDir dir;
    CProfileFile file(dir.path() / "none.ini");
    QString error;
    EXPECT_TRUE(file.Load(&error));
    EXPECT_FALSE(file.Exists());
    EXPECT_FALSE(file.HasSection("laudo"));

    CProfileFile folder(dir.path());
    EXPECT_FALSE(folder.Load(&error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot open file")));
}

TEST(ProfileFile, WritingReplacesInPlaceAppendsToTheSectionAndKeepsTheRest)
{
    zave::testing::TempDir dir;
    CProfileFile file = Loaded(dir,
                               "[Laudo]\n"
                               "Save=No\n"
                               "Keep=this\n"
                               "\n"
                               "[Other]\n"
                               "a=1\n");
    // "SAVE" matches "Save" and replaces that line in place, and the line takes the name as
    // written now. New keys go after the section's last key, ahead of the blank line. An unknown
    // section is added at the end of the file.
    file.WriteString("laudo", "SAVE", QStringLiteral("Yes"));
    file.WriteString("Laudo", "n_Motivos", QStringLiteral("1"));
    // Each character of the line break turns into a space, so the CRLF here becomes two spaces.
    file.WriteString("Laudo", "Motivo0", QStringLiteral("Dor torácica\r\nsegunda linha"));
    file.WriteString("Config", "PrintPA", QStringLiteral("1"));
    file.UpdateFile();
    EXPECT_EQ(ReadBytes(file.Path()),
              "[Laudo]\r\n"
              "SAVE=Yes\r\n"
              "Keep=this\r\n"
              "n_Motivos=1\r\n"
              "Motivo0=Dor tor\xe1" "cica  segunda linha\r\n"
              "\r\n"
              "[Other]\r\n"
              "a=1\r\n"
              "[Config]\r\n"
              "PrintPA=1\r\n");
}

TEST(ProfileFile, WritingCreatesTheFolderAndReportsAFileItCannotWrite)
{
    zave::testing::TempDir dir;
    // Writing creates the missing DB folder.
    CProfileFile file(dir.path() / "DB" / "17.txt");
    ASSERT_TRUE(file.Load());
    file.WriteString("Laudo", "Save", QStringLiteral("Yes"));
    file.UpdateFile();
    EXPECT_EQ(ReadBytes(dir.path() / "DB" / "17.txt"), "[Laudo]\r\nSave=Yes\r\n");

    WriteBytes(dir.path() / "blocker", "a file where a folder should be");
    CProfileFile blocked(dir.path() / "blocker" / "17.txt");
    blocked.WriteString("Laudo", "Save", QStringLiteral("Yes"));
    try {
        // When a file blocks the folder, UpdateFile throws a ReportError rather than failing
        // silently.
        blocked.UpdateFile();
        FAIL();
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.Text().startsWith(QStringLiteral("Unable to write to "))) << e.what();
    }
}

// A file begun with the UTF-8 byte-order mark, as text editors of other systems write it, is
// UTF-8, line by line: a line a program wrote into it in Windows-1252 reads as such. It keeps
// its mark and the bytes of every line not written, and what is written goes in UTF-8. A file
// without the mark is Windows-1252 throughout.
TEST(ProfileFile, AFileKeepsTheEncodingItCameIn)
{
    const std::string mark = "\xEF\xBB\xBF";
    const std::string head = "[Laudo]\r\nSave=Yes\r\n";
    const struct {
        const char* what;
        std::string bytes;
        std::string added;  // the line WriteString appends for the value below
    } cases[] = {
        {"UTF-8 after the mark", mark + head + "Motivo0=Dor tor\xC3\xA1" "cica\r\nMotivo1=\xD0\x96\r\n",
         "Nota=\xCE\x94 \xE2\x89\xA4 5 \xE2\x80\x94 \xC3\xB1\r\n"},
        {"a line in Windows-1252 after the mark", mark + head + "Motivo0=Dor tor\xE1" "cica\r\nMotivo1=\xD0\x96\r\n",
         "Nota=\xCE\x94 \xE2\x89\xA4 5 \xE2\x80\x94 \xC3\xB1\r\n"},
        {"no mark", head + "Motivo0=Dor tor\xE1" "cica\r\nMotivo1=\xD0\x96\r\n", "Nota=? ? 5 \x97 \xF1\r\n"},
    };
    // Of these characters only "—" and "ñ" exist in Windows-1252. In the file without the mark the
    // other two become "?", so ReadBack(written) differs from written only in that case.
    const QString written = QStringLiteral("Δ ≤ 5 — ñ");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CProfileFile file{std::filesystem::path()};
        ASSERT_TRUE(file.LoadBytes(c.bytes));
        EXPECT_TRUE(file.HasSection("Laudo"));
        // Three keys: Save, Motivo0 and Motivo1. Four content lines: those three plus the section
        // header.
        EXPECT_EQ(file.KeyCount("Laudo"), 3);
        EXPECT_EQ(file.ContentLineCount(), 4);
        EXPECT_EQ(file.ReadString("Laudo", "Motivo0"), QStringLiteral("Dor torácica"));
        // The bytes of Motivo1 read as one Cyrillic letter only after the mark. Without the mark,
        // each byte is read as a Windows-1252 character of its own.
        EXPECT_EQ(file.ReadString("Laudo", "Motivo1"),
                  c.bytes.starts_with(mark) ? QStringLiteral("Ж") : QString::fromUtf8("\xC3\x90\xE2\x80\x93"));
        // Writing the value the key already holds changes nothing, so the bytes stay exactly as
        // loaded and Changed stays false.
        file.WriteString("Laudo", "Save", QStringLiteral("Yes"));
        EXPECT_FALSE(file.Changed());
        EXPECT_EQ(file.Bytes(), c.bytes);
        file.WriteString("Laudo", "Nota", written);
        EXPECT_TRUE(file.Changed());
        EXPECT_EQ(file.Bytes(), c.bytes + c.added);
        EXPECT_EQ(file.ReadString("Laudo", "Nota"), file.ReadBack(written));
        EXPECT_EQ(file.ReadBack(written) == written, c.bytes.starts_with(mark));
    }
}
