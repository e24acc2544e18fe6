#include "zave/core/helpers.h"

#include "zave/archive.h"
#include "zave/byte_stream.h"
#include "zave/paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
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

namespace {

void WriteAll(int fd, std::string_view bytes, const std::filesystem::path& file)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            Fail(errno ? errno : EIO, "cannot write", file);
        done += static_cast<std::size_t>(written);
    }
}

std::string ReadAllFrom(int fd, const std::filesystem::path& file)
{
    std::string bytes;
    char piece[65536];
    for (;;) {
        const ssize_t got = ::read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Fail(errno, "cannot read", file);
        if (got == 0)
            return bytes;
        bytes.append(piece, static_cast<std::size_t>(got));
    }
}

// Where the appended bytes stand in the file now: at their own place in the same file, or, in a
// file rewritten since, where they stand once. npos when they are not there (or not only once).
std::size_t FindAppended(const std::string& bytes, const struct stat& info, const PendingAppendPlace& place)
{
    const std::string& mine = place.bytes;
    if (static_cast<std::uint64_t>(info.st_dev) == place.device && static_cast<std::uint64_t>(info.st_ino) == place.inode &&
        place.begin <= bytes.size() && bytes.compare(static_cast<std::size_t>(place.begin), mine.size(), mine) == 0)
        return static_cast<std::size_t>(place.begin);
    const std::size_t first = bytes.find(mine);
    if (first == std::string::npos || bytes.find(mine, first + 1) != std::string::npos)
        return std::string::npos;
    return first;
}

}  // namespace

PendingAppendPlace AppendPendingRecordsAt(const std::filesystem::path& file, const std::vector<std::string>& texts)
{
    PendingAppendPlace place;
    place.bytes = EncodePendingRecords(texts);
    PendingSqlFileLock lock(file);
    // The records hold patient data: the file is its owner's alone, whatever mode an older
    // file was left with.
    Descriptor out{::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)};
    if (out.fd < 0)
        Fail(errno, "cannot open", file);
    if (::fchmod(out.fd, 0600) != 0)
        Fail(errno, "cannot restrict", file);
    // Under the lock nobody else appends: the records begin where the file ends now.
    struct stat info {};
    if (::fstat(out.fd, &info) != 0)
        Fail(errno, "cannot read", file);
    place.device = static_cast<std::uint64_t>(info.st_dev);
    place.inode = static_cast<std::uint64_t>(info.st_ino);
    place.begin = static_cast<std::uint64_t>(info.st_size);
    // One write of all the records, so appends from two programs never interleave.
    WriteAll(out.fd, place.bytes, file);
    if (::fsync(out.fd) != 0)
        Fail(errno, "cannot write", file);
    return place;
}

void AppendPendingRecords(const std::filesystem::path& file, const std::vector<std::string>& texts)
{
    AppendPendingRecordsAt(file, texts);
}

void RemoveAppendedPendingRecords(const std::filesystem::path& file, const PendingAppendPlace& place)
{
    if (place.bytes.empty())
        return;
    PendingSqlFileLock lock(file);
    Descriptor in{::open(file.c_str(), O_RDWR | O_CLOEXEC)};
    if (in.fd < 0) {
        if (errno == ENOENT)
            return;
        Fail(errno, "cannot open", file);
    }
    struct stat info {};
    if (::fstat(in.fd, &info) != 0)
        Fail(errno, "cannot read", file);
    const std::string bytes = ReadAllFrom(in.fd, file);
    const std::size_t at = FindAppended(bytes, info, place);
    if (at == std::string::npos)
        return;
    const std::size_t end = at + place.bytes.size();
    if (at == 0 && end == bytes.size()) {
        if (::unlink(file.c_str()) != 0 && errno != ENOENT)
            Fail(errno, "cannot remove", file);
        return;
    }
    if (end == bytes.size()) {
        if (::ftruncate(in.fd, static_cast<off_t>(at)) != 0 || ::fsync(in.fd) != 0)
            Fail(errno, "cannot write", file);
        return;
    }
    // Another program's records follow: they stay, whole, in a file written beside and renamed
    // over this one.
    std::string kept = bytes.substr(0, at);
    kept.append(bytes, end, std::string::npos);
    paths::WriteFileAtomically(file, kept, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace zave::core

void AppendPendingSql(std::string statement)
{
    zave::core::AppendPendingRecords(zave::core::PendingSqlFilePath(), {statement});
}
