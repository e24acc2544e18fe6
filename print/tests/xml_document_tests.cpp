/*
 * Tests of the XML kit: integer scanning that reports how the text read, child elements found and
 * removed by tag, element names that would not read back refused, a text round trip through GetXml
 * and LoadXml, and file loading. A failed load tells a missing file from a damaged one, keeps the
 * content the document already had, and the next save sets the damaged bytes aside in a ".damaged"
 * copy.
 */
#include "zave/print/xml_document.h"

#include "zave/testing/temp_data_root.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>

namespace fs = std::filesystem;
using zave::print::IntText;
using zave::print::ScanInt;
using zave::print::XmlDocument;
using zave::print::XmlLoadResult;

namespace {

void WriteBytes(const fs::path& file, const std::string& bytes)
{
    // The temporary stream writes the bytes unchanged in binary mode and is flushed and closed at
    // the end of the statement.
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file back byte for byte, so the ".damaged" copy can be compared exactly with
    // what was written.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(XmlKit, IntegersReadTheWayPercentDScansThem)
{
    const struct {
        const char* text;
        int value;
        IntText kind;
    } cases[] = {
        {"1", 1, IntText::Number},          {" 1", 1, IntText::Number},        {"-7 ", -7, IntText::Number},
        {"+3", 3, IntText::Number},         {"12abc", 12, IntText::Trailing},  {"word", 0, IntText::NotNumber},
        {"-", 0, IntText::NotNumber},       {"", 0, IntText::Empty},            {"   ", 0, IntText::Empty},
        {"99999999999", INT_MAX, IntText::OutOfRange}, {"-99999999999", INT_MIN, IntText::OutOfRange},
    };
    for (const auto& c : cases) {
        // The sentinel 12345 shows that each case overwrites the target: with 0 when nothing
        // reads, and with INT_MAX or INT_MIN when the number is out of range.
        int value = 12345;
        EXPECT_EQ(ScanInt(c.text, value), c.kind) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
}

TEST(XmlKit, ChildrenAreFoundByTagAndTheFirstOneCounts)
{
    XmlDocument doc;
    EXPECT_EQ(doc.GetTag(), "unnamed");
    EXPECT_TRUE(doc.ChildTags().empty());
    doc.NewChildInt("count", 2);
    doc.NewChild("Name0", "Bruce");
    doc.NewChild("Name0", "second");
    doc.NewChild("Nombre", "Caf\xc3\xa9 <&>");
    int value = -1;
    EXPECT_EQ(doc.GetChildIntValue("count", value), IntText::Number);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(doc.GetChildIntValue("missing", value), std::nullopt);
    EXPECT_EQ(value, 2) << "a missing element leaves the target";
    // Of the two "Name0" children, the first one added is the one read.
    EXPECT_EQ(doc.GetChildContent("Name0"), "Bruce");
    EXPECT_EQ(doc.GetChildContent("missing"), std::nullopt);
    // RemoveChildren returns how many it removed, here both "Name0" children.
    EXPECT_EQ(doc.RemoveChildren("Name0"), 2);
    EXPECT_EQ(doc.ChildTags(), (std::vector<std::string>{"count", "Nombre"}));

    // Names that could not be read back are never written.
    doc.NewChild("1abc", "x");
    doc.NewChild("a b", "x");
    doc.NewChild("", "x");
    EXPECT_EQ(doc.ChildTags(), (std::vector<std::string>{"count", "Nombre"}));
    XmlDocument back;
    // The round trip shows that the UTF-8 text and the markup characters survive escaping.
    ASSERT_TRUE(back.LoadXml(doc.GetXml())) << back.LastError();
    EXPECT_EQ(back.GetChildContent("Nombre"), "Caf\xc3\xa9 <&>");
    EXPECT_EQ(doc.GetXml().rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << doc.GetXml();
}

TEST(XmlKit, ADamagedFileIsAClearErrorKeepsTheContentAndIsKeptAsideBeforeASave)
{
    zave::testing::TempDir dir;
    const fs::path file = dir.path() / "NameConfigPrint.xml";
    const char* damaged[] = {
        "",
        "not xml at all",
        "<unnamed><count>2</count>",
        "<a/><b/>",
        "<unnamed>\x01\x02\xff</unnamed\n",
    };
    for (const char* bytes : damaged) {
        XmlDocument doc;
        doc.NewChild("kept", "yes");
        WriteBytes(file, bytes);
        // Each damaged file fails the same way: Damaged, a non-empty error, and the child added
        // before the load still in place.
        EXPECT_FALSE(doc.LoadXmlFile(file)) << bytes;
        EXPECT_EQ(doc.LastLoadResult(), XmlLoadResult::Damaged) << bytes;
        EXPECT_FALSE(doc.LastError().empty()) << bytes;
        EXPECT_EQ(doc.GetChildContent("kept"), "yes") << bytes;

        // Saving over the damaged file keeps its original bytes beside it as file + ".damaged",
        // and the new file then loads.
        ASSERT_TRUE(doc.SaveXml(file)) << doc.LastError();
        EXPECT_EQ(ReadBytes(fs::path(file.string() + ".damaged")), bytes);
        XmlDocument reread;
        EXPECT_TRUE(reread.LoadXmlFile(file));
        EXPECT_EQ(reread.GetChildContent("kept"), "yes");
    }

    XmlDocument doc;
    EXPECT_FALSE(doc.LoadXmlFile(dir.path() / "absent.xml"));
    EXPECT_EQ(doc.LastLoadResult(), XmlLoadResult::Missing);
    // A folder path counts as damaged, not missing.
    EXPECT_FALSE(doc.LoadXmlFile(dir.path())) << "a folder is not a document";
    EXPECT_EQ(doc.LastLoadResult(), XmlLoadResult::Damaged);
    EXPECT_FALSE(doc.SaveXml(dir.path() / "no-such-folder" / "x.xml"));
    EXPECT_FALSE(doc.LastError().empty());
}

TEST(XmlKit, TextsInAnOlderCodePageReadAsUtf8)
{
    XmlDocument doc;
    // The bytes that are not valid UTF-8 are read in the older code page and come back as UTF-8,
    // though the declaration says utf-8.
    ASSERT_TRUE(doc.LoadXml("<?xml version=\"1.0\" encoding=\"utf-8\"?><Config><P>Rampa a\xe7\xe3o</P></Config>"))
        << doc.LastError();
    EXPECT_EQ(doc.GetTag(), "Config");
    EXPECT_EQ(doc.GetChildContent("P"), "Rampa a\xc3\xa7\xc3\xa3o");
}
