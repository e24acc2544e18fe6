/*
 * Tests the text form of registry files: ParseRegFile reads text into a RegKeyNode tree under a
 * given root name, and FormatRegFile writes a tree back to text. ParseRegFile throws RegFileError
 * on input it cannot handle. The tests check that key and value lookups ignore case, and that
 * escaped strings, dwords and hex bytes decode. They also check that formatting a parsed tree
 * gives the same text after a second parse.
 */
#include "zave/registry/reg_tree.h"

#include "zave/registry.h"

#include <gtest/gtest.h>

using namespace zave::registry;

TEST(RegFile, RoundTripsEveryValueKind)
{
    // Each doubled backslash in the C++ literal is one backslash in the file text, so the file
    // holds escaped backslashes and quotes that the parser must undo. The @ line names the default
    // value, which is found below under the empty name.
    const std::string text =
        "Windows Registry Editor Version 5.00\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Quenvar\\ZAVE\\General]\n"
        "\"DataDir\"=\"c:\\\\zave\\\\data\\\\\"\n"
        "\"Quote\"=\"say \\\"hi\\\"\"\n"
        "\"Duration\"=dword:0000000a\n"
        "\"Blob\"=hex:00,ff,10\n"
        "@=\"default\"\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Quenvar\\ZAVE\\NormalPrintFormat]\n"
        "\"Rows\"=dword:00000004\n";
    RegKeyNode root;
    ParseRegFile(text, "HKEY_LOCAL_MACHINE", root);
    // The lookups use a different case from the file's spelling, so this passes only if subkey
    // names match without regard to case.
    RegKeyNode* general = root.FindSubkey("software")->FindSubkey("QUENVAR")->FindSubkey("Zave")->FindSubkey("General");
    ASSERT_NE(general, nullptr);
    const RegValue* dataDir = general->FindValue("datadir");
    ASSERT_NE(dataDir, nullptr);
    EXPECT_EQ(std::string(dataDir->data.begin(), dataDir->data.end()), "c:\\zave\\data\\");
    const RegValue* quote = general->FindValue("Quote");
    EXPECT_EQ(std::string(quote->data.begin(), quote->data.end()), "say \"hi\"");
    // dword:0000000a is 10, stored as four bytes with the lowest first: {10, 0, 0, 0}.
    EXPECT_EQ(general->FindValue("Duration")->data, (std::vector<BYTE>{10, 0, 0, 0}));
    EXPECT_EQ(general->FindValue("Blob")->data, (std::vector<BYTE>{0, 0xff, 0x10}));
    EXPECT_EQ(general->FindValue("")->type, REG_SZ);

    // Formatting, parsing the output and formatting again must give identical text. The find below
    // shows the dword is written back as eight hex digits.
    const std::string formatted = FormatRegFile(root, "HKEY_LOCAL_MACHINE");
    RegKeyNode again;
    ParseRegFile(formatted, "HKEY_LOCAL_MACHINE", again);
    EXPECT_EQ(FormatRegFile(again, "HKEY_LOCAL_MACHINE"), formatted);
    EXPECT_NE(formatted.find("\"Duration\"=dword:0000000a"), std::string::npos);
}

TEST(RegFile, ReadsHexContinuationLinesAndCrLf)
{
    // The trailing backslash continues the hex list on the next line, whose leading spaces are
    // skipped. Every line here ends in CR LF.
    const std::string text =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CLASSES_ROOT\\X]\r\n"
        "\"B\"=hex:01,02,\\\r\n"
        "  03,04\r\n";
    RegKeyNode root;
    ParseRegFile(text, "HKEY_CLASSES_ROOT", root);
    EXPECT_EQ(root.FindSubkey("X")->FindValue("B")->data, (std::vector<BYTE>{1, 2, 3, 4}));
}

TEST(RegFile, RejectsWhatItDoesNotUnderstand)
{
    const char* header = "Windows Registry Editor Version 5.00\n";
    // Each entry must throw. They are: empty text, text without the header, a value with no key
    // above it, a key under a root other than the one passed, and a key without its closing
    // bracket. Then come a nine-digit dword too wide for 32 bits, a dword that is not hex, an
    // unterminated string, hex bytes of one digit and an unquoted value name.
    const std::string bad[] = {
        "",
        "not a registry file\n",
        std::string(header) + "\"v\"=dword:1\n",                      // value before a key
        std::string(header) + "[HKEY_CURRENT_USER\\X]\n",             // another root
        std::string(header) + "[HKEY_LOCAL_MACHINE\\X\n",             // unclosed key
        std::string(header) + "[HKEY_LOCAL_MACHINE\\X]\n\"v\"=dword:123456789\n",
        std::string(header) + "[HKEY_LOCAL_MACHINE\\X]\n\"v\"=dword:zz\n",
        std::string(header) + "[HKEY_LOCAL_MACHINE\\X]\n\"v\"=\"open\n",
        std::string(header) + "[HKEY_LOCAL_MACHINE\\X]\n\"v\"=hex:1,2\n",
        std::string(header) + "[HKEY_LOCAL_MACHINE\\X]\nv=1\n",
    };
    for (const auto& text : bad) {
        RegKeyNode root;
        // Each case gets a fresh root, and the streamed text names the input that failed to throw.
        EXPECT_THROW(ParseRegFile(text, "HKEY_LOCAL_MACHINE", root), RegFileError) << text;
    }
}
