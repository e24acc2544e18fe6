/*
 * Tests the start-up rules that need no running program. These are the disk space each hour of
 * recording needs and where "short" begins, the text shown when the resource library fails to
 * open, and whether Qt's own texts get a translation for the chosen library.
 */
#include "zave/shell/startup_rules.h"

#include "zave/testing/temp_data_root.h"

#include <QLibraryInfo>

#include <gtest/gtest.h>

namespace {

using namespace zave::shell;

TEST(DiskSpace, OneHourNeeds288MillionBytesToTheByte)
{
    // One hour needs 288,000,000 bytes, and space is short only when strictly below that:
    // 287,999,999 is short, while exactly 288,000,000 is not.
    EXPECT_EQ(DiskSpaceNeed(1), 288'000'000u);
    EXPECT_TRUE(IsDiskSpaceShort(287'999'999, 1));
    EXPECT_FALSE(IsDiskSpaceShort(288'000'000, 1));
    EXPECT_FALSE(IsDiskSpaceShort(288'000'001, 1));
}

TEST(DiskSpace, LongRecordingsDoNotWrapAround)
{
    // 15 hours is 4,320,000,000 bytes: past what 32 bits hold.
    EXPECT_EQ(DiskSpaceNeed(15), 4'320'000'000u);
    EXPECT_TRUE(IsDiskSpaceShort(4'319'999'999ull, 15));
    // 0xFFFFFFFF hours times 288,000,000 must come out whole in 64 bits; zero hours needs zero
    // bytes, so zero free bytes is not short.
    EXPECT_EQ(DiskSpaceNeed(0xFFFFFFFF), 0xFFFFFFFFull * 288'000'000ull);
    EXPECT_FALSE(IsDiskSpaceShort(0, 0));
}

TEST(ResourceLibraryMessage, NamesThePathWhole)
{
    // A 300-character folder checks that the message carries the path untruncated.
    const std::string longPath = "/opt/" + std::string(300, 'x') + "/Lib/ZAVE-Eng.so";
    const std::string text = ResourceLibraryFailureMessage(longPath);
    EXPECT_EQ(text,
              "The Resource Library could not be opened. The Application will shut down.\n\n"
              "Description: Impossible to open file '" + longPath + "'");
}

TEST(ResourceLibraryMessage, AnEmptyNameNamesTheLibraryFolder)
{
    // With an empty name, the library folder with a trailing slash is shown instead of the ".so"
    // path.
    EXPECT_EQ(ResourceLibraryShownPath("", "/p/Lib/.so", "/p/Lib"), "/p/Lib/");
    EXPECT_EQ(ResourceLibraryShownPath("ZAVE-Xyz", "/p/Lib/ZAVE-Xyz.so", "/p/Lib"), "/p/Lib/ZAVE-Xyz.so");
}

// Qt's own buttons and dialogs follow the chosen library where Qt's translations are installed
// (the setup script installs them); without them, or in English, Qt stays English.
TEST(QtTranslation, SpanishAndPortugueseTranslateQtsOwnTexts)
{
    const QString installed = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const std::pair<const char*, const char*> cases[] = {{"ZAVE-Esp", "Cancelar"}, {"ZAVE-Por", "Cancelar"}};
    for (const auto& [library, cancel] : cases) {
        const std::unique_ptr<QTranslator> translator = LoadQtTranslation(library, installed);
        ASSERT_NE(translator, nullptr) << library << ": no Qt translation in " << installed.toStdString();
        EXPECT_EQ(translator->translate("QPlatformTheme", "Cancel"), QString::fromUtf8(cancel)) << library;
    }
    // English asks for no translator, and a folder without the translation files gives none.
    EXPECT_EQ(LoadQtTranslation("ZAVE-Eng", installed), nullptr);
    const zave::testing::TempDir empty;
    EXPECT_EQ(LoadQtTranslation("ZAVE-Esp", QString::fromStdString(empty.path().string())), nullptr)
        << "a missing translation leaves Qt in English";
}

}  // namespace

