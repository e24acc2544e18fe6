#include "port_lock.h"

#include "zave/log.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace zave::serial {

namespace {

std::mutex g_mutex;
std::set<std::string> g_held;  // lock files this process holds

bool ProcessAlive(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// The pid written in a lock file, or 0 when the file cannot be read or holds no pid.
pid_t ReadLockPid(const std::string& lockFile)
{
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[32] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return pid > 0 && pid < 0x7FFFFFFF ? static_cast<pid_t>(pid) : 0;
}

// Writes our pid into a fresh file beside the lock, so the lock appears whole in one link().
std::string WriteTemporary(const std::string& lockFile)
{
    std::string name = lockFile + ".XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return {};
    char text[16];
    const int len = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
    const bool ok = ::write(fd, text, static_cast<size_t>(len)) == len;
    ::fchmod(fd, 0644);
    ::close(fd);
    if (!ok) {
        ::unlink(name.c_str());
        return {};
    }
    return name;
}

}  // namespace

bool AcquireDeviceLock(const std::string& lockFile)
{
    std::lock_guard lock(g_mutex);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string temporary = WriteTemporary(lockFile);
        if (temporary.empty()) {
            log::Warning("Serial port: cannot write the lock file " + lockFile + ": " + std::strerror(errno));
            return false;
        }
        const int linked = ::link(temporary.c_str(), lockFile.c_str());
        const int linkError = errno;
        ::unlink(temporary.c_str());
        if (linked == 0) {
            g_held.insert(lockFile);
            return true;
        }
        if (linkError != EEXIST) {
            log::Warning("Serial port: cannot take the lock file " + lockFile + ": " + std::strerror(linkError));
            return false;
        }
        const pid_t owner = ReadLockPid(lockFile);
        const bool ours = owner == ::getpid();
        if (owner != 0 && ProcessAlive(owner) && (!ours || g_held.count(lockFile) != 0))
            return false;
        // Left by a process that has ended (or by an earlier process that had our pid).
        if (ReadLockPid(lockFile) != owner)
            continue;  // someone else replaced it meanwhile; look again
        log::Info("Serial port: removing the stale lock file " + lockFile);
        ::unlink(lockFile.c_str());
    }
    return false;
}

void ReleaseDeviceLock(const std::string& lockFile)
{
    std::lock_guard lock(g_mutex);
    if (g_held.erase(lockFile) == 0)
        return;
    if (ReadLockPid(lockFile) == ::getpid())
        ::unlink(lockFile.c_str());
}

}  // namespace zave::serial
