#include "zave/paths.h"

#include "temp_data_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using zave::paths::DataRoot;
using zave::paths::MapWindowsPath;

TEST(DataRoot, FollowsZaveHomeThenXdgThenHome)
{
    zave::testing::TempDir dir;
    const char* oldHome = std::getenv("ZAVE_HOME");
    const std::string saved = oldHome ? oldHome : "";

    setenv("ZAVE_HOME", (dir.path() / "a").c_str(), 1);
    EXPECT_EQ(DataRoot(), dir.path() / "a");

    unsetenv("ZAVE_HOME");
    setenv("XDG_DATA_HOME", (dir.path() / "xdg").c_str(), 1);
    EXPECT_EQ(DataRoot(), dir.path() / "xdg" / "zave");

    unsetenv("XDG_DATA_HOME");
    setenv("HOME", (dir.path() / "home").c_str(), 1);
    EXPECT_EQ(DataRoot(), dir.path() / "home" / ".local" / "share" / "zave");

    if (oldHome)
        setenv("ZAVE_HOME", saved.c_str(), 1);
}

TEST(DataRoot, FirstUseSeedsDefaultsAndKeepsUserFiles)
{
    zave::testing::TempDataRoot root;
    const fs::path reg = DataRoot() / "registry" / "HKEY_LOCAL_MACHINE.reg";
    ASSERT_TRUE(fs::exists(reg));
    EXPECT_TRUE(fs::is_directory(root.path() / "c" / "zave" / "temp"));
    EXPECT_FALSE(fs::exists(root.path() / "c" / "zave" / "temp" / ".keep"));

    { std::ofstream(reg, std::ios::trunc) << "user's own"; }
    fs::remove(root.path() / "registry" / "HKEY_CLASSES_ROOT.reg");
    zave::paths::EnsureDataRoot();
    std::stringstream text;
    text << std::ifstream(reg).rdbuf();
    EXPECT_EQ(text.str(), "user's own");
}

TEST(MapWindowsPath, DrivePathsGoUnderTheDataRoot)
{
    zave::testing::TempDataRoot root;
    struct Case {
        const char* in;
        fs::path out;
    } cases[] = {
        {"c:\\laudo\\comunica.dat", root.path() / "c" / "laudo" / "comunica.dat"},
        {"C:/laudo/DB/12.txt", root.path() / "c" / "laudo" / "DB" / "12.txt"},
        {"D:\\", root.path() / "d"},
        {"c:\\err_dump.txt", root.path() / "c" / "err_dump.txt"},
        {"sql_pend.dat", "sql_pend.dat"},
        {"..\\Lib\\ZAVE-Eng", "../Lib/ZAVE-Eng"},
        {"/already/absolute", "/already/absolute"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapWindowsPath(c.in), c.out) << c.in;
}

TEST(WriteFileAtomically, ReplacesWholeAndLeavesNoTemporary)
{
    zave::testing::TempDir dir;
    const fs::path file = dir.path() / "f.txt";
    zave::paths::WriteFileAtomically(file, "first");
    zave::paths::WriteFileAtomically(file, "second");
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), "second");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_THROW(zave::paths::WriteFileAtomically(dir.path() / "missing" / "f", "x"), std::system_error);
}

TEST(WriteFileAtomically, ThreadsReplacingOneFileEachLeaveAWholeVersion)
{
    zave::testing::TempDir dir;
    const fs::path file = dir.path() / "settings.reg";
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            const std::string text(4096, static_cast<char>('a' + t));
            for (int i = 0; i < 50; ++i) {
                try {
                    zave::paths::WriteFileAtomically(file, text);
                } catch (const std::system_error&) {
                    ++failures;
                }
            }
        });
    for (auto& writer : writers)
        writer.join();

    EXPECT_EQ(failures, 0);
    std::stringstream stream;
    stream << std::ifstream(file).rdbuf();
    const std::string text = stream.str();
    ASSERT_EQ(text.size(), 4096u);
    EXPECT_EQ(std::count(text.begin(), text.end(), text[0]), 4096);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(WriteFileIfAbsent, CreatesAMissingFileAndNeverReplacesOne)
{
    zave::testing::TempDir dir;
    const fs::path file = dir.path() / "HKEY_CURRENT_USER.reg";
    EXPECT_TRUE(zave::paths::WriteFileIfAbsent(file, "default"));
    zave::paths::WriteFileAtomically(file, "changed by another process");
    EXPECT_FALSE(zave::paths::WriteFileIfAbsent(file, "default"));
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), "changed by another process");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_THROW(zave::paths::WriteFileIfAbsent(dir.path() / "missing" / "f", "x"), std::system_error);
}
