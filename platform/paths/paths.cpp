#include "zave/paths.h"

#include "zave/log.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

namespace zave::seed {
struct EmbeddedFile {
    const char* path;
    const unsigned char* data;
    std::size_t size;
};
extern const EmbeddedFile kFiles[];
extern const std::size_t kFileCount;
}  // namespace zave::seed

namespace zave::paths {

namespace fs = std::filesystem;

namespace {

fs::path ResolveRoot()
{
    if (const char* home = std::getenv("ZAVE_HOME"); home && *home)
        return fs::path(home);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return fs::path(xdg) / "zave";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".local" / "share" / "zave";
}

std::mutex g_seedMutex;
std::set<fs::path> g_seededRoots;

// Returns the problems met; the caller logs them once the seeding lock is released, since
// the log itself resolves the data root.
std::vector<std::string> Seed(const fs::path& root)
{
    std::vector<std::string> problems;
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec) {
        problems.push_back("Cannot create the data folder " + root.string() + ": " + ec.message());
        return problems;
    }
    for (std::size_t i = 0; i < seed::kFileCount; ++i) {
        const auto& file = seed::kFiles[i];
        const fs::path target = root / file.path;
        // A ".keep" file only says that its folder belongs to a new data root.
        if (target.filename() == ".keep") {
            fs::create_directories(target.parent_path(), ec);
            if (ec)
                problems.push_back("Cannot create the folder " + target.parent_path().string() + ": " + ec.message());
            continue;
        }
        if (fs::exists(target, ec))
            continue;
        try {
            fs::create_directories(target.parent_path());
            // Another process starting at the same moment may seed the same file and already
            // have changed it: what exists by now is never replaced.
            WriteFileIfAbsent(target, std::string_view(reinterpret_cast<const char*>(file.data), file.size));
        } catch (const std::exception& e) {
            problems.push_back("Cannot write the default file " + target.string() + ": " + e.what());
        }
    }
    return problems;
}

}  // namespace

void EnsureDataRoot()
{
    const fs::path root = ResolveRoot();
    std::vector<std::string> problems;
    {
        std::lock_guard lock(g_seedMutex);
        if (g_seededRoots.count(root) && fs::exists(root))
            return;
        problems = Seed(root);
        if (problems.empty())
            g_seededRoots.insert(root);
    }
    for (const auto& problem : problems)
        log::Error(problem);
}

std::optional<std::string_view> DefaultFile(std::string_view relativePath)
{
    for (std::size_t i = 0; i < seed::kFileCount; ++i) {
        const auto& file = seed::kFiles[i];
        if (relativePath == file.path)
            return std::string_view(reinterpret_cast<const char*>(file.data), file.size);
    }
    return std::nullopt;
}

fs::path DataRoot()
{
    EnsureDataRoot();
    return ResolveRoot();
}

fs::path MapWindowsPath(std::string_view windowsPath)
{
    std::string text(windowsPath);
    std::replace(text.begin(), text.end(), '\\', '/');
    const bool hasDrive = text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
    if (!hasDrive)
        return fs::path(text);
    const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    std::string rest = text.substr(2);
    while (!rest.empty() && rest.front() == '/')
        rest.erase(rest.begin());
    fs::path mapped = DataRoot() / std::string(1, drive);
    if (!rest.empty())
        mapped /= rest;
    return mapped;
}

fs::path WholePath(const fs::path& path)
{
    if (path.empty())
        return path;
    std::error_code ec;
    fs::path whole = fs::absolute(path, ec);
    if (ec)
        return path;
    whole = whole.lexically_normal();
    if (whole.has_relative_path() && whole.filename().empty())
        whole = whole.parent_path();
    return whole;
}

fs::path ProgramDir()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

namespace {

// Writes the bytes to a new temporary file beside `file`, flushed to disk, and returns its path.
fs::path WriteTemporary(const fs::path& file, std::string_view bytes, fs::perms permissions)
{
    // The process id and a counter, so two threads replacing the same file never share a
    // temporary file.
    static std::atomic<unsigned> s_serial{0};
    const fs::path temp = file.string() + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(++s_serial);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          static_cast<mode_t>(permissions));
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "cannot create " + temp.string());
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            throw std::system_error(err, std::generic_category(), "cannot write " + temp.string());
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    if (!synced || ::close(fd) != 0) {
        const int err = synced ? errno : syncError;
        if (!synced)
            ::close(fd);
        ::unlink(temp.c_str());
        throw std::system_error(err, std::generic_category(), "cannot flush " + temp.string());
    }
    return temp;
}

}  // namespace

void WriteFileAtomically(const fs::path& file, std::string_view bytes, fs::perms permissions)
{
    const fs::path temp = WriteTemporary(file, bytes, permissions);
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        throw std::system_error(err, std::generic_category(), "cannot replace " + file.string());
    }
}

bool WriteFileIfAbsent(const fs::path& file, std::string_view bytes, fs::perms permissions)
{
    const fs::path temp = WriteTemporary(file, bytes, permissions);
    // A hard link never replaces an existing name, so a file that another process created
    // meanwhile is kept; the complete temporary only gets the name when nothing has it yet.
    bool linked = ::link(temp.c_str(), file.c_str()) == 0;
    int err = errno;
    if (!linked && (err == EPERM || err == EOPNOTSUPP || err == EMLINK)) {
        // A file system without hard links: the narrow window of a plain check remains.
        struct stat info {};
        if (::stat(file.c_str(), &info) != 0) {
            linked = ::rename(temp.c_str(), file.c_str()) == 0;
            err = linked ? 0 : errno;
        } else {
            err = EEXIST;
        }
    }
    ::unlink(temp.c_str());
    if (!linked && err != EEXIST)
        throw std::system_error(err, std::generic_category(), "cannot create " + file.string());
    return linked;
}

bool RenameNoReplace(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link never replaces a name either (files only).
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

namespace {

constexpr int kMaxAsideNames = 100000;  // far more than a folder ever holds; a bound only

}  // namespace

bool MoveWithoutReplacing(const fs::path& from, const fs::path& to, const std::function<fs::path(int)>& aside,
                          std::string* error)
{
    auto failed = [&](const char* what, const fs::path& path, int code) {
        if (error)
            *error = std::string(what) + " " + path.string() + ": " + std::generic_category().message(code);
        return false;
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (RenameNoReplace(from, to))
            return true;
        const int code = errno;
        if (code == ENOENT && ::access(from.c_str(), F_OK) != 0)
            return true;  // nothing to move
        if (code != EEXIST || attempt > 0)
            return failed("cannot move to", to, code);
        // Something already has the name: it is kept beside, under a name of its own.
        bool keptAside = false;
        for (int k = 1; k <= kMaxAsideNames && !keptAside; ++k) {
            if (RenameNoReplace(to, aside(k))) {
                keptAside = true;
                log::Info(to.string() + " is kept as " + aside(k).string() + " to make room for " + from.string());
            } else if (errno == ENOENT) {
                keptAside = true;  // gone meanwhile: nothing to keep
            } else if (errno != EEXIST) {
                return failed("cannot put aside", to, errno);
            }
        }
        if (!keptAside)
            return failed("cannot put aside", to, EEXIST);
    }
    return failed("cannot move to", to, EEXIST);
}

bool IsInterruptedWriteName(std::string_view name, long* pid)
{
    // "<file>.tmp-<pid>-<n>", as WriteTemporary names them.
    const std::size_t at = name.rfind(".tmp-");
    if (at == std::string_view::npos || at == 0)
        return false;
    const std::string_view rest = name.substr(at + 5);
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size() || dash > 10)
        return false;
    const auto digits = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1)))
        return false;
    if (pid)
        *pid = std::stol(std::string(rest.substr(0, dash)));
    return true;
}

namespace {

bool ProcessIsRunning(long pid)
{
    if (pid <= 0 || pid > 0x3FFFFFFF)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Removes the file when it is a stale temporary file; true when it did.
bool RemoveIfInterrupted(const fs::directory_entry& entry)
{
    long pid = 0;
    std::error_code ec;
    if (!entry.is_regular_file(ec) || !IsInterruptedWriteName(entry.path().filename().string(), &pid) ||
        ProcessIsRunning(pid))
        return false;
    return fs::remove(entry.path(), ec);
}

}  // namespace

std::vector<fs::path> RemoveInterruptedWrites(const fs::path& folder, bool recursive)
{
    std::vector<fs::path> removed;
    std::error_code ec;
    if (recursive) {
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            if (RemoveIfInterrupted(*it))
                removed.push_back(it->path());
        }
    } else {
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (RemoveIfInterrupted(*it))
                removed.push_back(it->path());
        }
    }
    return removed;
}

std::vector<fs::path> CleanUpInterruptedWrites()
{
    const std::vector<fs::path> removed = RemoveInterruptedWrites(DataRoot(), true);
    for (const fs::path& file : removed)
        log::Info("removed " + file.string() + ", left by a write that did not finish");
    return removed;
}

}  // namespace zave::paths
