#include "zave/process.h"

#include "zave/log.h"
#include "zave/paths.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <future>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zave::process {

namespace {

bool IsExecutableFile(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Writes all of an int to a pipe from the child; only async-signal-safe calls here.
void ReportErrno(int fd, int error)
{
    const char* bytes = reinterpret_cast<const char*>(&error);
    std::size_t left = sizeof error;
    while (left > 0) {
        const ssize_t n = ::write(fd, bytes, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace

std::optional<std::filesystem::path> FindProgram(std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    if (name.find('/') != std::string_view::npos) {
        std::filesystem::path path(name);
        return IsExecutableFile(path) ? std::optional(path) : std::nullopt;
    }
    if (const auto own = paths::ProgramDir() / name; IsExecutableFile(own))
        return own;
    const char* searchPath = std::getenv("PATH");
    if (!searchPath)
        return std::nullopt;
    std::string_view rest(searchPath);
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // An empty entry would mean the current directory, which is never searched.
        if (!folder.empty()) {
            if (const auto candidate = std::filesystem::path(folder) / name; IsExecutableFile(candidate))
                return candidate;
        }
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

namespace {

// The program that arguments[0] names, or the reason it cannot be started in result.
std::optional<std::filesystem::path> Resolve(const std::vector<std::string>& arguments, StartResult& result)
{
    if (arguments.empty()) {
        result.error = "no program named";
        return std::nullopt;
    }
    auto program = FindProgram(arguments.front());
    if (!program)
        result.error = "program not found: " + arguments.front();
    return program;
}

// Starts the program detached. lifeline, when not -1, is a descriptor (opened close-on-exec)
// that the program alone inherits across exec; it is closed in this process in every case.
StartResult Launch(const std::filesystem::path& program, const std::vector<std::string>& arguments, int lifeline)
{
    // Closed on every way out, an exception included.
    struct Closer {
        int fd;
        ~Closer() { Close(); }
        void Close()
        {
            if (fd != -1)
                ::close(fd);
            fd = -1;
        }
    } ownLifeline{lifeline};
    StartResult result;

    // Everything the children need is prepared here: after fork only async-signal-safe calls.
    const std::string file = program.string();
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int inherited = lifeline;

    // The grandchild reports a failed exec through this pipe; a successful exec closes it.
    // Close-on-exec from the start, so a program another thread starts meanwhile never gets it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        result.error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return result;
    }

    const pid_t middle = ::fork();
    if (middle < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        result.error = std::string("cannot fork: ") + std::strerror(error);
        return result;
    }
    if (middle == 0) {
        // The middle process only forks the program and leaves, so the program is adopted and
        // reaped by the system instead of lingering as our zombie.
        ::close(report[0]);
        const pid_t child = ::fork();
        if (child < 0) {
            ReportErrno(report[1], errno);
            ::_exit(1);
        }
        if (child == 0) {
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            struct sigaction defaults {};
            defaults.sa_handler = SIG_DFL;
            sigemptyset(&defaults.sa_mask);
            ::sigaction(SIGPIPE, &defaults, nullptr);
            // Only here, in the program's own process, does the lifeline outlive exec.
            if (inherited != -1 && ::fcntl(inherited, F_SETFD, 0) != 0) {
                ReportErrno(report[1], errno);
                ::_exit(127);
            }
            ::execve(file.c_str(), argv.data(), environ);
            ReportErrno(report[1], errno);
            ::_exit(127);
        }
        ::_exit(0);
    }

    // From here on only the program (and, until it leaves, the middle process) holds the
    // lifeline's write end.
    ownLifeline.Close();
    ::close(report[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    std::size_t got = 0;
    while (got < sizeof error) {
        const ssize_t n = ::read(report[0], reinterpret_cast<char*>(&error) + got, sizeof error - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(report[0]);
    if (got == sizeof error) {
        result.error = "cannot start " + file + ": " + std::strerror(error);
        return result;
    }
    if (got != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.error = "cannot start " + file;
        return result;
    }
    result.started = true;
    return result;
}

// The watching thread's body: it learns whether the program started, then waits for the
// lifeline to close. It owns everything it touches.
void Watch(int readEnd, std::future<bool> started, std::function<void()> onEnded)
{
    bool ran = false;
    try {
        ran = started.get();
    } catch (const std::future_error&) {
        // The start itself failed with an exception: nothing was started.
    }
    if (ran) {
        char buffer[64];
        for (;;) {
            const ssize_t n = ::read(readEnd, buffer, sizeof buffer);
            // What the program may write into its end is of no interest; end of file (or a
            // pipe that cannot be read any more) is the end.
            if (n > 0 || (n < 0 && errno == EINTR))
                continue;
            break;
        }
        ::close(readEnd);
        try {
            onEnded();
        } catch (const std::exception& error) {
            log::Warning(std::string("the call after a program ended failed: ") + error.what());
        } catch (...) {
            log::Warning("the call after a program ended failed");
        }
        return;
    }
    ::close(readEnd);
}

}  // namespace

StartResult StartProgram(const std::vector<std::string>& arguments)
{
    StartResult result;
    const auto program = Resolve(arguments, result);
    return program ? Launch(*program, arguments, -1) : result;
}

StartResult StartProgramWatched(const std::vector<std::string>& arguments, std::function<void()> onEnded)
{
    StartResult result;
    const auto program = Resolve(arguments, result);
    if (!program)
        return result;
    if (!onEnded)
        return Launch(*program, arguments, -1);

    // Both ends close-on-exec: a program another thread starts meanwhile inherits neither.
    // Launch lets the write end through exec in our program's own process only.
    int lifeline[2];
    if (::pipe2(lifeline, O_CLOEXEC) != 0) {
        result.error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return result;
    }
    // The watcher is made before the program is started, so that nothing can fail once it runs.
    std::promise<bool> started;
    try {
        std::thread(Watch, lifeline[0], started.get_future(), std::move(onEnded)).detach();
    } catch (const std::system_error& error) {
        ::close(lifeline[0]);
        ::close(lifeline[1]);
        result.error = std::string("cannot watch a program: ") + error.what();
        return result;
    }
    result = Launch(*program, arguments, lifeline[1]);
    started.set_value(result.started);
    return result;
}

}  // namespace zave::process
