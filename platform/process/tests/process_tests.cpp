#include "zave/process.h"

#include "zave/testing/temp_data_root.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using zave::process::FindProgram;
using zave::process::StartProgram;

void WriteScript(const fs::path& file, const std::string& body, fs::perms perms = fs::perms::owner_all)
{
    std::ofstream(file) << body;
    fs::permissions(file, perms);
}

// The started program runs on its own; give it a generous while to leave its mark.
std::string WaitForFile(const fs::path& file)
{
    for (int i = 0; i < 1000 && !fs::exists(file.string() + ".done"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program that writes each argument on a line of the file named by its first argument.
const char* kEcho =
    "#!/bin/sh\n"
    "out=\"$1\"\n"
    "shift\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n"
    ": > \"$out.done\"\n";

TEST(StartProgram, PassesEachArgumentAsOneWordWithoutAShell)
{
    zave::testing::TempDir dir;
    const fs::path program = dir.path() / "echo-args";
    WriteScript(program, kEcho);
    const fs::path out = dir.path() / "out.txt";
    const fs::path planted = dir.path() / "planted";

    const auto result = StartProgram(
        {program.string(), out.string(), "two words", "$(touch " + planted.string() + ")", ";", "*"});

    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(WaitForFile(out), "two words\n$(touch " + planted.string() + ")\n;\n*\n");
    EXPECT_FALSE(fs::exists(planted));
}

TEST(StartProgram, FindsABareNameAlongPathButNotInTheCurrentDirectory)
{
    zave::testing::TempDir dir;
    const fs::path bin = dir.path() / "bin";
    const fs::path here = dir.path() / "here";
    fs::create_directories(bin);
    fs::create_directories(here);
    WriteScript(bin / "Ptv.exe", kEcho);
    WriteScript(here / "Only-here", kEcho);
    ASSERT_EQ(::setenv("PATH", ("/nonexistent::" + bin.string()).c_str(), 1), 0);
    ASSERT_EQ(::chdir(here.c_str()), 0);

    EXPECT_EQ(FindProgram("Ptv.exe"), bin / "Ptv.exe");
    EXPECT_FALSE(FindProgram("Only-here"));

    const fs::path out = dir.path() / "out.txt";
    ASSERT_TRUE(StartProgram({"Ptv.exe", out.string(), "x"}));
    EXPECT_EQ(WaitForFile(out), "x\n");
    ASSERT_EQ(::chdir("/"), 0);
}

TEST(StartProgram, ReportsAProgramThatCannotBeStarted)
{
    zave::testing::TempDir dir;
    ASSERT_EQ(::setenv("PATH", dir.path().c_str(), 1), 0);
    WriteScript(dir.path() / "not-executable", kEcho, fs::perms::owner_read | fs::perms::owner_write);
    WriteScript(dir.path() / "garbage", std::string("\x7f" "ELF nonsense"));
    fs::create_directories(dir.path() / "a-folder");

    const std::vector<std::vector<std::string>> cases = {
        {},
        {""},
        {"Electrodo.exe"},
        {(dir.path() / "missing").string()},
        {(dir.path() / "not-executable").string()},
        {(dir.path() / "a-folder").string()},
        {(dir.path() / "garbage").string()},
    };
    for (const auto& arguments : cases) {
        const auto result = StartProgram(arguments);
        EXPECT_FALSE(result.started) << (arguments.empty() ? "(empty)" : arguments.front());
        EXPECT_FALSE(result.error.empty());
    }
}

}  // namespace
