#include "zave/process.h"

#include "zave/paths.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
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

StartResult StartProgram(const std::vector<std::string>& arguments)
{
    StartResult result;
    if (arguments.empty()) {
        result.error = "no program named";
        return result;
    }
    const auto program = FindProgram(arguments.front());
    if (!program) {
        result.error = "program not found: " + arguments.front();
        return result;
    }

    // Everything the children need is prepared here: after fork only async-signal-safe calls.
    const std::string file = program->string();
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // The grandchild reports a failed exec through this pipe; a successful exec closes it.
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
            ::execve(file.c_str(), argv.data(), environ);
            ReportErrno(report[1], errno);
            ::_exit(127);
        }
        ::_exit(0);
    }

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

}  // namespace zave::process
