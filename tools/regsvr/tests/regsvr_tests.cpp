/*
 * Runs the registration tool as a child process and checks its exit status and what it leaves in
 * the settings store. RunTool puts the tool's path first in the argument list, sends the child's
 * output and error streams to /dev/null, spawns it with this process's environment and waits for
 * it to end. The first test registers and then unregisters the test server inside a temporary data
 * root, reading RegisteredServerLibrary after each run. The second test runs a set of bad argument
 * lists and libraries and expects a non-zero status from each.
 */
#include "zave/testing/temp_data_root.h"
#include "zave/com/runtime.h"
#include "zave/registry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

// Passed to posix_spawn, so the child sees the same environment as the test, including the
// temporary data root.
extern char** environ;

namespace {

// Runs the tool with the test's environment (and so its data root); its exit status.
int RunTool(std::vector<std::string> args)
{
    args.insert(args.begin(), ZAVE_REGSVR);
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 go to /dev/null, so the tool's messages never mix into the test output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, ZAVE_REGSVR, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn, or a child that did not end through exit, gives -1 rather than one of the
    // tool's own statuses 0, 1 or 2.
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr CLSID kCounter = zave::com::MakeGuid("5D1B7E42-8C2A-4F0E-9B63-2A7D4C1E9F01");

}  // namespace

TEST(RegistrationTool, RegistersAndUnregistersALibrary)
{
    zave::testing::TempDataRoot root;
    zave::registry::ResetForTests();
    EXPECT_EQ(RunTool({ZAVE_TEST_SERVER}), 0);
    // Registration records the library's canonical path, so the comparison resolves the test path
    // the same way.
    EXPECT_EQ(zave::com::RegisteredServerLibrary(kCounter), std::filesystem::canonical(ZAVE_TEST_SERVER));
    EXPECT_EQ(RunTool({"/u", ZAVE_TEST_SERVER}), 0);
    EXPECT_FALSE(zave::com::RegisteredServerLibrary(kCounter));
    zave::registry::ResetForTests();
}

TEST(RegistrationTool, FailuresEndWithANonZeroStatus)
{
    zave::testing::TempDataRoot root;
    const std::string missing = (root.path() / "libMissing.so").string();
    // In order: no library, /u alone, two libraries (both usage errors), a library that does not
    // exist, the same with /u, and a library with no exports.
    const std::vector<std::vector<std::string>> failing = {
        {},
        {"/u"},
        {ZAVE_TEST_SERVER, ZAVE_TEST_SERVER},
        {missing},
        {"/u", missing},
        {ZAVE_LIBRARY_WITHOUT_EXPORTS},
    };
    for (const auto& args : failing) {
        std::string shown;
        for (const auto& arg : args)
            shown += arg + " ";
        EXPECT_NE(RunTool(args), 0) << shown;
    }
}
