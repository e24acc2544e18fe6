#include "zave/core/helpers.h"

#include "zave/archive.h"
#include "zave/byte_stream.h"
#include "zave/paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace zave::core {
namespace {

[[noreturn]] void Fail(int error, const char* what, const std::filesystem::path& file)
{
    throw std::system_error(error, std::generic_category(), std::string(what) + " " + file.string());
}

// Closes a descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace

std::filesystem::path PendingSqlFilePath()
{
    return paths::DataRoot() / "sql_pend.dat";
}

PendingSqlFileLock::PendingSqlFileLock(const std::filesystem::path& file) : lockPath_(file.string() + ".lock")
{
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    for (;;) {
        fd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            Fail(errno, "cannot open", lockPath_);
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const int error = errno;
                ::close(fd_);
                Fail(error, "cannot lock", lockPath_);
            }
        }
        // The holder before removes the file as it lets go (below): a lock taken on the file it
        // removed guards nothing, so the lock is taken again on the file the name now gives.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd_, &held) != 0) {
            const int error = errno;
            ::close(fd_);
            Fail(error, "cannot lock", lockPath_);
        }
        if (::stat(lockPath_.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            return;
        ::close(fd_);
    }
}

PendingSqlFileLock::~PendingSqlFileLock()
{
    // Removed while it is still held, so never under another holder: a program waiting on it
    // then takes a new one, and no lock file stays in the data root once the program is gone.
    ::unlink(lockPath_.c_str());
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

std::string EncodePendingRecords(const std::vector<std::string>& texts)
{
    zave::MemoryStream bytes;
    {
        zave::CArchive ar(bytes, zave::CArchive::store);
        for (const std::string& text : texts)
            ar << text;  // the archive writes the text in Windows-1252
        ar.Close();
    }
    return bytes.TakeBytes();
}

void AppendPendingRecords(const std::filesystem::path& file, const std::vector<std::string>& texts)
{
    const std::string bytes = EncodePendingRecords(texts);
    PendingSqlFileLock lock(file);
    // The records hold patient data: the file is its owner's alone, whatever mode an older
    // file was left with.
    Descriptor out{::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)};
    if (out.fd < 0)
        Fail(errno, "cannot open", file);
    if (::fchmod(out.fd, 0600) != 0)
        Fail(errno, "cannot restrict", file);
    // One write of all the records, so appends from two programs never interleave.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(out.fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            Fail(errno ? errno : EIO, "cannot write", file);
        done += static_cast<std::size_t>(written);
    }
    if (::fsync(out.fd) != 0)
        Fail(errno, "cannot write", file);
}

}  // namespace zave::core

void AppendPendingSql(std::string statement)
{
    zave::core::AppendPendingRecords(zave::core::PendingSqlFilePath(), {statement});
}
