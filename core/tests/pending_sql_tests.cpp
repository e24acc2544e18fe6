#include "zave/core/helpers.h"

#include "zave/testing/temp_data_root.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace {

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

TEST(PendingSql, AFileThatCannotBeOpenedThrows)
{
    zave::testing::TempDataRoot root;
    std::filesystem::create_directories(zave::core::PendingSqlFilePath());  // a folder in its place
    EXPECT_THROW(AppendPendingSql("x"), std::system_error);
}

}  // namespace
