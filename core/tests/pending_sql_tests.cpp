/*
 * Tests the pending-SQL file. Appended statements are length-prefixed and follow each other in a
 * file only its owner may read or write. An older file keeps its contents and has its mode
 * narrowed to 0600. The lock file exists only while held and is never held twice. A path that
 * cannot be opened throws.
 */
#include "zave/core/helpers.h"

#include "zave/testing/temp_data_root.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

// Reads the whole file as bytes; a missing file gives an empty string.
std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PendingSql, TwoStatementsFollowEachOtherInAnOwnerOnlyFile)
{
    zave::testing::TempDataRoot root;
    const std::string statement(300, 'S');
    AppendPendingSql(statement);
    AppendPendingSql("update Pacientes set nombre='Jos\xC3\xA9'");

    const auto file = zave::core::PendingSqlFilePath();
    EXPECT_EQ(file, root.path() / "sql_pend.dat");
    const std::string second = "update Pacientes set nombre='Jos\xE9'";
    // The 300-byte statement is preceded by 0xFF and then 300 in two little-endian bytes, 0x2C and
    // 0x01. The short one has a single length byte. Its UTF-8 é is stored as the one Latin-1 byte
    // 0xE9, so its length counts the converted text.
    EXPECT_EQ(ReadFile(file), "\xFF\x2C\x01" + statement + static_cast<char>(second.size()) + second);

    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(PendingSql, AnOlderFileIsKeptAndNarrowedToItsOwner)
{
    zave::testing::TempDataRoot root;
    const auto file = zave::core::PendingSqlFilePath();
    std::filesystem::create_directories(file.parent_path());
    { std::ofstream(file, std::ios::binary) << "\x03old"; }
    std::filesystem::permissions(file, std::filesystem::perms(0644));

    AppendPendingSql("new");
    EXPECT_EQ(ReadFile(file), "\x03old\x03new");
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0600));
}

// The lock file exists only while someone holds it: an append, or a program that has ended,
// leaves none in the data root; holders that wait on one another never hold it together.
TEST(PendingSql, TheLockFileGoesWithItsLastHolderAndIsNeverHeldTwice)
{
    zave::testing::TempDataRoot root;
    const auto file = zave::core::PendingSqlFilePath();
    const std::filesystem::path lockFile = file.string() + ".lock";
    AppendPendingSql("first");
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(lockFile));

    std::atomic<int> inside{0};
    std::atomic<int> together{0};
    // Six threads lock 300 times each. together counts entries made while another holder was
    // inside.
    std::atomic<int> unnamed{0};  // held while the name gave no file: a removed lock
    std::vector<std::thread> holders;
    for (int t = 0; t < 6; ++t)
        holders.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                zave::core::PendingSqlFileLock lock(file);
                if (inside.fetch_add(1) != 0)
                    ++together;
                if (!std::filesystem::exists(lockFile))
                    ++unnamed;
                inside.fetch_sub(1);
            }
        });
    for (std::thread& holder : holders)
        holder.join();
    EXPECT_EQ(together.load(), 0);
    EXPECT_EQ(unnamed.load(), 0);
    EXPECT_FALSE(std::filesystem::exists(lockFile));
}

TEST(PendingSql, AFileThatCannotBeOpenedThrows)
{
    zave::testing::TempDataRoot root;
    // A folder at the file's path makes opening fail.
    std::filesystem::create_directories(zave::core::PendingSqlFilePath());  // a folder in its place
    EXPECT_THROW(AppendPendingSql("x"), std::system_error);
}

}  // namespace
