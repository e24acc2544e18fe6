#include "zave/process.h"

#include "zave/testing/temp_data_root.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using zave::process::FindProgram;
using zave::process::StartProgram;
using zave::process::StartProgramWatched;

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

// How a watched start calls back: whether and how often, on which thread, and when its call is
// gone for good (the watcher has dropped it, so no call can come any more). The call holds the
// state it reports to, so it may outlive the test's own view of it.
class CallBack {
public:
    CallBack()
        : state_(std::make_shared<State>()), called(state_->called.get_future()), released(state_->released.get_future())
    {
    }

    // A call that counts (after running also), and whose last copy tells when it is destroyed.
    std::function<void()> Make(std::function<void()> also = {})
    {
        struct Release {
            std::shared_ptr<State> state;
            ~Release() { state->released.set_value(); }
        };
        std::shared_ptr<Release> release(new Release{state_});
        return [release, also = std::move(also)] {
            if (also)
                also();
            if (++release->state->calls == 1)
                release->state->called.set_value(std::this_thread::get_id());
        };
    }
    int Calls() const { return state_->calls; }

private:
    struct State {
        std::atomic<int> calls{0};
        std::promise<std::thread::id> called;
        std::promise<void> released;
    };
    std::shared_ptr<State> state_;

public:
    std::future<std::thread::id> called;
    std::future<void> released;
};

constexpr auto kGenerous = std::chrono::seconds(60);

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(StartProgramWatched, CallsBackOnceOnAThreadOfItsOwnAfterTheProgramHasEnded)
{
    zave::testing::TempDir dir;
    const fs::path out = dir.path() / "out.txt";
    auto seen = std::make_shared<std::string>();
    CallBack back;

    // The program's last words are on disk by the time the call comes.
    const auto result = StartProgramWatched({"/bin/sh", "-c", "printf ended > \"$0\"", out.string()},
                                            back.Make([seen, out] { *seen = ReadFile(out); }));

    ASSERT_TRUE(result) << result.error;
    EXPECT_TRUE(result.error.empty());
    ASSERT_EQ(back.called.wait_for(kGenerous), std::future_status::ready);
    EXPECT_NE(back.called.get(), std::this_thread::get_id());
    EXPECT_EQ(*seen, "ended");
    ASSERT_EQ(back.released.wait_for(kGenerous), std::future_status::ready);
    EXPECT_EQ(back.Calls(), 1);
}

TEST(StartProgramWatched, AProgramThatCannotBeStartedNeverCallsBack)
{
    zave::testing::TempDir dir;
    WriteScript(dir.path() / "not-executable", kEcho, fs::perms::owner_read | fs::perms::owner_write);
    WriteScript(dir.path() / "garbage", std::string("\x7f" "ELF nonsense"));
    const std::vector<fs::path> cases = {dir.path() / "missing", dir.path() / "not-executable", dir.path() / "garbage"};
    for (const fs::path& program : cases) {
        CallBack back;
        const auto result = StartProgramWatched({program.string()}, back.Make());
        EXPECT_FALSE(result.started) << program;
        EXPECT_FALSE(result.error.empty()) << program;
        ASSERT_EQ(back.released.wait_for(kGenerous), std::future_status::ready) << program;
        EXPECT_EQ(back.Calls(), 0) << program;
    }
}

// A program that runs until the file $0 appears, with its own PATH (a test here changes ours)
// and no hold on our output. Should the test end first, its gate opens as it goes (and, should
// it crash, the program gives up after five minutes or so).
const char* kUntilGate = "exec >/dev/null 2>&1; PATH=/usr/bin:/bin; i=0; "
                         "while [ ! -e \"$0\" ] && [ $i -lt 6000 ]; do sleep 0.05; i=$((i+1)); done";

class Gate {
public:
    explicit Gate(fs::path path) : path_(std::move(path)) {}
    ~Gate() { Open(); }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    void Open() { std::ofstream(path_) << ""; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(StartProgramWatched, HasNotCalledBackWhileTheProgramStillRuns)
{
    zave::testing::TempDir dir;
    const fs::path running = dir.path() / "running";
    Gate gate(dir.path() / "gate");
    CallBack back;

    // It marks that it runs, then waits until the test opens the gate.
    const auto result = StartProgramWatched(
        {"/bin/sh", "-c", std::string(": > \"$1.done\"; ") + kUntilGate, gate.path().string(), running.string()},
        back.Make());
    ASSERT_TRUE(result) << result.error;
    WaitForFile(running);
    ASSERT_TRUE(fs::exists(running.string() + ".done"));
    EXPECT_EQ(back.called.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    gate.Open();
    ASSERT_EQ(back.called.wait_for(kGenerous), std::future_status::ready);
    ASSERT_EQ(back.released.wait_for(kGenerous), std::future_status::ready);
    EXPECT_EQ(back.Calls(), 1);
}

// The descriptors this process hands to any program it starts: those without close-on-exec,
// by number, with what they lead to.
std::map<int, std::string> InheritedDescriptors()
{
    std::map<int, std::string> found;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        const int flags = ::fcntl(fd, F_GETFD);
        std::error_code ec;
        if (flags != -1 && !(flags & FD_CLOEXEC))
            found[fd] = fs::read_symlink(entry.path(), ec).string();
    }
    return found;
}

std::string Describe(const std::map<int, std::string>& descriptors)
{
    std::string text;
    for (const auto& [fd, target] : descriptors)
        text += std::to_string(fd) + " " + target + "; ";
    return text;
}

TEST(StartProgramWatched, TheProgramGetsItsLifelineAndNothingElseOfOurs)
{
    // The plain start hands over only what the caller left open; the watched one also the
    // write end of one pipe.
    for (const bool watched : {false, true}) {
        zave::testing::TempDir dir;
        const fs::path out = dir.path() / "fds.txt";
        const std::map<int, std::string> ours = InheritedDescriptors();
        CallBack back;
        const auto result = watched ? StartProgramWatched({ZAVE_FD_LISTER, out.string()}, back.Make())
                                    : StartProgram({ZAVE_FD_LISTER, out.string()});
        ASSERT_TRUE(result) << result.error;
        if (watched) {
            ASSERT_EQ(back.called.wait_for(kGenerous), std::future_status::ready);
        }
        for (int i = 0; i < 3000 && !fs::exists(out); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));

        std::map<int, std::string> theirs;
        std::ifstream in(out);
        int fd;
        std::string target;
        while (in >> fd >> target)
            theirs[fd] = target;
        ASSERT_FALSE(theirs.empty()) << "no list from the program, watched " << watched;

        std::map<int, std::string> extra;
        for (const auto& [number, where] : theirs) {
            if (!ours.count(number))
                extra[number] = where;
        }
        for (const auto& [number, where] : ours)
            EXPECT_TRUE(theirs.count(number)) << number << " " << where;
        ASSERT_EQ(extra.size(), watched ? 1u : 0u) << Describe(extra);
        if (watched) {
            EXPECT_EQ(extra.begin()->second.rfind("pipe:", 0), 0u) << Describe(extra);
        }
    }
}

TEST(StartProgramWatched, ProgramsStartedTogetherFromTwoThreadsCallBackEachForItself)
{
    // A lifeline that leaked into a program another thread started at the same moment would
    // hold its call back until that program ended; the long programs here run until the test
    // lets them end.
    zave::testing::TempDir dir;
    Gate gate(dir.path() / "gate");
    constexpr int kLong = 4;
    constexpr int kShort = 16;
    std::vector<CallBack> longOnes(kLong);
    std::vector<CallBack> shortOnes(kShort);

    std::atomic<int> failed{0};
    std::thread first([&] {
        for (CallBack& back : longOnes) {
            if (!StartProgramWatched({"/bin/sh", "-c", kUntilGate, gate.path().string()}, back.Make()))
                ++failed;
        }
    });
    std::thread second([&] {
        for (CallBack& back : shortOnes) {
            if (!StartProgramWatched({"/bin/sh", "-c", "exit 0"}, back.Make()))
                ++failed;
        }
    });
    first.join();
    second.join();
    ASSERT_EQ(failed, 0);

    // One generous wait for them all.
    auto deadline = std::chrono::steady_clock::now() + kGenerous;
    for (CallBack& back : shortOnes)
        EXPECT_EQ(back.called.wait_until(deadline), std::future_status::ready);
    for (CallBack& back : longOnes)
        EXPECT_EQ(back.called.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    gate.Open();
    deadline = std::chrono::steady_clock::now() + kGenerous;
    for (CallBack& back : longOnes)
        EXPECT_EQ(back.called.wait_until(deadline), std::future_status::ready);
}

}  // namespace
