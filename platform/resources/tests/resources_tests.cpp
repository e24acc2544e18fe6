/*
 * Exercises library loading and the process-wide lookups against test libraries in the folder
 * given by the compile-time ZAVE_TEST_LIB_DIR. The tests cover refused names, missing and foreign
 * files, and the copying of texts with the English fallback for mismatched templates. They also
 * cover the switch from the own table to a set library and back, and replacing the current library
 * while another thread reads. Because the current library is global, the fixture clears it after
 * each test.
 */
#include "zave/resources.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

namespace res = zave::resources;
const std::filesystem::path kTestLibs = ZAVE_TEST_LIB_DIR;

// Every test leaves the process without a resource library, as it found it.
class Resources : public ::testing::Test {
protected:
    // Without this, a library set by one test would answer LoadString in the next test and break
    // its own-table expectations.
    void TearDown() override { res::SetResourceLibrary(nullptr); }
};

TEST_F(Resources, NamesThatLeaveTheLibraryFolderAreRefused)
{
    for (const char* name : {"ZAVE-Eng", "ZAVE-Esp.so", "my lib", ""})
        EXPECT_TRUE(res::IsAcceptableLibraryName(name)) << name;
    for (const char* name : {"../ZAVE-Eng", "..", "a/b", "a\\b", "/usr/lib/libc.so.6", "x..y"})
        EXPECT_FALSE(res::IsAcceptableLibraryName(name)) << name;
    EXPECT_FALSE(res::IsAcceptableLibraryName(std::string_view("ZAVE\0/x", 7)));

    // Refused like a missing library: no file is opened, the message can still name a path.
    const auto result = res::LoadLanguageLibrary("../testlib/ZAVE-Test", kTestLibs);
    EXPECT_EQ(result.library, nullptr);
    // A refused name gets no ".so" appended: the path is the folder joined with the name exactly
    // as given.
    EXPECT_EQ(result.attemptedPath, kTestLibs / "../testlib/ZAVE-Test");
    EXPECT_NE(result.error.find("not a plain file name"), std::string::npos);
}

TEST_F(Resources, MissingOrForeignLibrariesFailWithThePathTried)
{
    auto missing = res::LoadLanguageLibrary("ZAVE-None", kTestLibs);
    EXPECT_EQ(missing.library, nullptr);
    EXPECT_EQ(missing.attemptedPath, kTestLibs / "ZAVE-None.so");
    EXPECT_FALSE(missing.error.empty());

    // An empty setting names the bare folder entry ".so", which is not there.
    auto empty = res::LoadLanguageLibrary("", kTestLibs);
    EXPECT_EQ(empty.library, nullptr);
    EXPECT_EQ(empty.attemptedPath, kTestLibs / ".so");

    auto foreign = res::LoadLanguageLibrary("ZAVE-Empty", kTestLibs);
    EXPECT_EQ(foreign.library, nullptr);
    // ZAVE-Empty opens but lacks the exported symbol, so the error message names that symbol.
    EXPECT_NE(foreign.error.find("ZaveGetLanguageTables"), std::string::npos);
}

TEST_F(Resources, LoadsTextsAndKeepsMismatchedTemplatesInEnglish)
{
    const auto result = res::LoadLanguageLibrary("ZAVE-Test.so", kTestLibs);
    ASSERT_NE(result.library, nullptr) << result.error;
    const auto& lib = *result.library;
    EXPECT_EQ(lib.Language(), "ZAVE-Test");
    EXPECT_EQ(lib.Path(), kTestLibs / "ZAVE-Test.so");

    // The translation asks for the same conversions as the English text, so it is kept.
    EXPECT_EQ(lib.String(2107), "Carga: %d W");
    EXPECT_EQ(lib.String(2293), "%d Kgm/min");                  // "%s" asked for a text
    EXPECT_EQ(lib.String(2192), "Study performed on %s by %s");  // positional arguments
    EXPECT_EQ(lib.String(2500), "Only in this library: %d");     // no English to compare with
    EXPECT_EQ(lib.String(3), "Cut \"here\"\tand\\there\n\xC3\x81");
    EXPECT_EQ(lib.String(4), std::nullopt);
    // Sorted by id, not in table order.
    EXPECT_EQ(lib.ReplacedTemplates(), (std::vector<unsigned>{2192, 2293}));

    EXPECT_EQ(lib.DialogText(100, "caption"), "Acerca de");
    EXPECT_EQ(lib.DialogText(100, 1409), "Versión");
    EXPECT_EQ(lib.DialogText(100, 1), std::nullopt);
    EXPECT_EQ(lib.MenuText(128, 57600), "&Nuevo");
    EXPECT_EQ(lib.MenuText(128, 57601), std::nullopt);
    EXPECT_EQ(lib.StringIds(), (std::vector<unsigned>{3, 2107, 2192, 2293, 2500}));
    // Template 100 has two keys: "caption" and "1409".
    EXPECT_EQ(lib.DialogKeys().size(), 2u);
    EXPECT_EQ(lib.MenuKeys(), (std::vector<std::pair<unsigned, unsigned>>{{128, 57600}}));
}

TEST_F(Resources, OwnTableServesOnlyUntilALibraryIsSet)
{
    EXPECT_EQ(res::LoadString(2143), "Insufficient disk space");
    EXPECT_EQ(res::LoadString(176), "7");
    // 2107 is in neither own-table entry, and dialog texts need a set library.
    EXPECT_EQ(res::LoadString(2107), std::nullopt);
    EXPECT_EQ(res::DialogText(100, "caption"), std::nullopt);

    auto result = res::LoadLanguageLibrary("ZAVE-Test", kTestLibs);
    ASSERT_NE(result.library, nullptr) << result.error;
    res::SetResourceLibrary(result.library);
    EXPECT_EQ(res::GetResourceLibrary(), result.library);
    EXPECT_EQ(res::LoadString(2107), "Carga: %d W");
    EXPECT_EQ(res::LoadString(2143), std::nullopt);  // the own table is not consulted any more
    EXPECT_EQ(res::DialogText(100, 1409), "Versión");
    EXPECT_EQ(res::MenuText(128, 57600), "&Nuevo");

    res::SetResourceLibrary(nullptr);
    EXPECT_EQ(res::LoadString(2143), "Insufficient disk space");
    EXPECT_EQ(res::OwnString(2107), std::nullopt);
    // The compiled-in English table answers whether or not a library is set.
    EXPECT_EQ(res::EnglishString(2303), "Jan");
}

TEST_F(Resources, LibraryStaysUsableWhileAnotherThreadReplacesIt)
{
    auto result = res::LoadLanguageLibrary("ZAVE-Test", kTestLibs);
    ASSERT_NE(result.library, nullptr) << result.error;
    std::thread reader([] {
        for (int i = 0; i < 2000; ++i) {
            const auto text = res::LoadString(2107);
            // The reader sees either no text, while nullptr is current and 2107 is not in the own
            // table, or the library's text. Its own copy of the pointer keeps the library alive
            // for the lookup.
            ASSERT_TRUE(!text || *text == "Carga: %d W");
        }
    });
    for (int i = 0; i < 2000; ++i)
        res::SetResourceLibrary(i % 2 ? result.library : nullptr);
    reader.join();
}

}  // namespace
