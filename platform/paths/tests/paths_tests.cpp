/*
 * These tests cover the path helpers: where the data root lies for a given environment, what first
 * use seeds there, how drive-letter paths map into the root, how a path is made whole, and how
 * files are written, moved and cleaned up after interrupted writes. TempDir gives each test a
 * throwaway folder. TempDataRoot does the same for the data root, and the tests treat root.path()
 * and DataRoot() as one folder. Tests that change process-wide state, such as environment
 * variables or the current directory, set it up themselves.
 */
#include "zave/paths.h"

#include "zave/testing/temp_data_root.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using zave::paths::DataRoot;
using zave::paths::MapWindowsPath;

// Each variable wins only while the ones before it are unset: ZAVE_HOME is used as given,
// XDG_DATA_HOME gets "zave" appended, and HOME gets ".local/share/zave".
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

    // ZAVE_HOME is put back only if it was set when the test began.
    if (oldHome)
        setenv("ZAVE_HOME", saved.c_str(), 1);
}

TEST(DataRoot, FirstUseSeedsDefaultsAndKeepsUserFiles)
{
    zave::testing::TempDataRoot root;
    const fs::path reg = DataRoot() / "registry" / "HKEY_LOCAL_MACHINE.reg";
    ASSERT_TRUE(fs::exists(reg));
    // Seeding leaves the temp folder existing but empty, with no marker file inside it.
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
    // Each expected result is built from root.path(), so it depends on where this run's data root
    // is.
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

TEST(WholePath, NamesThePlaceFromTheRootWithoutDotsOrAClosingSlash)
{
    zave::testing::TempDir dir;
    const fs::path before = fs::current_path();
    fs::create_directories(dir.path() / "Program");
    // Relative cases resolve against the current directory, so the test moves into a known
    // "Program" folder first.
    fs::current_path(dir.path() / "Program");
    struct Case {
        fs::path in;
        fs::path out;
    } cases[] = {
        {"../Db/DataDir/Ptv/00000003/ECG.DAT", dir.path() / "Db" / "DataDir" / "Ptv" / "00000003" / "ECG.DAT"},
        {"../Db/DataDir/Ptv/", dir.path() / "Db" / "DataDir" / "Ptv"},
        {"side-data-not-imported", dir.path() / "Program" / "side-data-not-imported"},
        {"/srv/zave/./data/../data/", "/srv/zave/data"},
        {"/", "/"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zave::paths::WholePath(c.in), c.out) << c.in;
    // The working directory is process-wide, so it is restored for the tests that run after this
    // one.
    fs::current_path(before);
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
    // Exactly one entry in the folder shows that no temporary file was left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    // A missing parent folder makes the write throw instead of creating the folder.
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
            // Each writer's text is 4096 copies of its own letter, 'a' to 'd'. Any mix of letters
            // in the final file would show a partial or interleaved write.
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
    // The file must be entirely the first character's letter, whichever writer finished last.
    EXPECT_EQ(std::count(text.begin(), text.end(), text[0]), 4096);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(WriteFileIfAbsent, CreatesAMissingFileAndNeverReplacesOne)
{
    zave::testing::TempDir dir;
    const fs::path file = dir.path() / "HKEY_CURRENT_USER.reg";
    // The result is true only when this call created the file. When any file is already there, the
    // result is false and the content is left as it was.
    EXPECT_TRUE(zave::paths::WriteFileIfAbsent(file, "default"));
    zave::paths::WriteFileAtomically(file, "changed by another process");
    EXPECT_FALSE(zave::paths::WriteFileIfAbsent(file, "default"));
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), "changed by another process");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_THROW(zave::paths::WriteFileIfAbsent(dir.path() / "missing" / "f", "x"), std::system_error);
}

// A move never replaces what is at the target: it is kept beside under the first free name; a
// missing source is nothing to move; a move that cannot be made says why and leaves the source.
TEST(MoveWithoutReplacing, KeepsWhatIsThereAndLeavesTheSourceWhenItCannotMove)
{
    zave::testing::TempDir dir;
    const fs::path from = dir.path() / "00000007", to = dir.path() / "00000009";
    // aside(k) names the target with "-old-k" appended. Because "-old-1" already exists, the
    // displaced target must land in "-old-2".
    const auto aside = [&](int k) { return fs::path(to.string() + "-old-" + std::to_string(k)); };
    auto write = [](const fs::path& file, const char* text) { std::ofstream(file) << text; };
    auto read = [](const fs::path& file) {
        std::stringstream text;
        text << std::ifstream(file).rdbuf();
        return text.str();
    };
    write(from, "ours");
    write(to, "left by another history");
    write(aside(1), "kept before");
    std::string error;
    EXPECT_TRUE(zave::paths::MoveWithoutReplacing(from, to, aside, &error)) << error;
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(read(to), "ours");
    EXPECT_EQ(read(aside(1)), "kept before");
    EXPECT_EQ(read(aside(2)), "left by another history");

    // A folder moves whole.
    fs::create_directories(dir.path() / "a" / "inner");
    EXPECT_TRUE(zave::paths::MoveWithoutReplacing(dir.path() / "a", dir.path() / "b", aside, &error)) << error;
    EXPECT_TRUE(fs::exists(dir.path() / "b" / "inner"));

    // A source that does not exist still counts as success, and nothing is created at the target.
    EXPECT_TRUE(zave::paths::MoveWithoutReplacing(dir.path() / "none", dir.path() / "c", aside, &error));
    EXPECT_FALSE(fs::exists(dir.path() / "c"));

    write(from, "ours again");
    error.clear();
    // The target's parent folder does not exist, so the move fails, the error text names the
    // missing path, and the source stays in place.
    EXPECT_FALSE(zave::paths::MoveWithoutReplacing(from, dir.path() / "missing" / "x", aside, &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_EQ(read(from), "ours again");
}

// The temporary files of writes that a process did not finish: those of processes that are no
// longer running go at the next start, in the data root and every folder below it; those of a
// running process and files that only look alike stay.
TEST(InterruptedWrites, TemporaryFilesOfEndedProcessesAreRemovedAtStart)
{
    zave::testing::TempDataRoot root;
    // A child that exits at once and is reaped gives a pid whose process has ended.
    pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        _exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(ended, &status, 0), ended);
    const std::string dead = std::to_string(ended);
    const std::string alive = std::to_string(getpid());

    const fs::path deep = DataRoot() / "c" / "zave" / "config";
    // Stale names take the form name.tmp-PID-N with an ended PID, both in the root and in a nested
    // folder.
    const std::vector<fs::path> stale = {DataRoot() / ("a.txt.tmp-" + dead + "-1"),
                                         deep / ("Protocols.dat.tmp-" + dead + "-12")};
    // These names stay: the running test's own pid, a pid that is not a number, a missing counter,
    // an empty base name, and an empty counter.
    const std::vector<fs::path> kept = {DataRoot() / ("a.txt.tmp-" + alive + "-2"), deep / "b.tmp-x-1",
                                        deep / ("b.tmp-" + dead), deep / (".tmp-" + dead + "-1"),
                                        deep / ("b.tmp-" + dead + "-")};
    for (const fs::path& file : stale)
        std::ofstream(file) << "half";
    for (const fs::path& file : kept)
        std::ofstream(file) << "keep";

    // One folder alone reaches nothing below it.
    EXPECT_EQ(zave::paths::RemoveInterruptedWrites(deep.parent_path(), false), std::vector<fs::path>{});
    std::vector<fs::path> removed = zave::paths::CleanUpInterruptedWrites();
    // Sorting makes the comparison independent of the order in which the directory walk visits
    // files.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, stale);
    for (const fs::path& file : stale)
        EXPECT_FALSE(fs::exists(file)) << file;
    for (const fs::path& file : kept)
        EXPECT_TRUE(fs::exists(file)) << file;

    long pid = 0;
    EXPECT_TRUE(zave::paths::IsInterruptedWriteName("HKEY_LOCAL_MACHINE.reg.tmp-4242-3", &pid));
    EXPECT_EQ(pid, 4242);
}
