/*
 * Provides ByteStream over an in-memory string and over a POSIX file descriptor. MemoryStream
 * reads forward from readPos_ and appends writes at the end. FileStream opens the file for
 * reading, truncating creation or appending, and retries calls interrupted by EINTR. It turns
 * failures into std::system_error carrying errno and the path. For regular files opened to read,
 * it records the size so RemainingSize can tell a loading archive how many bytes are left.
 */
#include "zave/byte_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace zave {

// Returns fewer bytes than asked at the end and 0 once exhausted; writes append regardless of
// readPos_.
std::size_t MemoryStream::Read(void* data, std::size_t size)
{
    const std::size_t n = std::min(size, bytes_.size() - readPos_);
    std::memcpy(data, bytes_.data() + readPos_, n);
    readPos_ += n;
    return n;
}

void MemoryStream::Write(const void* data, std::size_t size)
{
    bytes_.append(static_cast<const char*>(data), size);
}

// create truncates an existing file, and append keeps its contents; new files get mode 0644 before
// umask.
FileStream::FileStream(const std::filesystem::path& path, Mode mode) : path_(path)
{
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::read: flags |= O_RDONLY; break;
    case Mode::create: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case Mode::append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    }
    do {
        fd_ = ::open(path.c_str(), flags, 0644);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        Fail("cannot open");
    }
    if (mode == Mode::read) {
        struct stat info {};
        if (::fstat(fd_, &info) != 0) {
            // errno is saved and restored around close so Fail reports the fstat error, not one
            // from close.
            const int error = errno;
            ::close(fd_);
            fd_ = -1;
            errno = error;
            Fail("cannot examine");
        }
        // Only a regular file's st_size is taken as its length; other files give an unknown size.
        sizeKnown_ = S_ISREG(info.st_mode);
        size_ = sizeKnown_ ? static_cast<std::uint64_t>(info.st_size) : 0;
    }
}

FileStream::~FileStream()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void FileStream::Fail(std::string_view what) const
{
    throw std::system_error(errno, std::generic_category(), std::string(what) + " " + path_.string());
}

// Returns 0 at end of file. position_ counts the bytes read so far, for RemainingSize.
std::size_t FileStream::Read(void* data, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(fd_, data, size);
        if (got >= 0) {
            position_ += static_cast<std::uint64_t>(got);
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            Fail("cannot read");
        }
    }
}

void FileStream::Write(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    // write may accept only part of the bytes, so the loop continues from where it stopped.
    while (size > 0) {
        const ssize_t put = ::write(fd_, bytes, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            Fail("cannot write");
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
}

// The size recorded at open minus the bytes read; min keeps the result at zero if more was read
// than the recorded size.
std::optional<std::uint64_t> FileStream::RemainingSize() const
{
    // A file that shrinks meanwhile is caught by the archive's end-of-input checks.
    if (!sizeKnown_) {
        return std::nullopt;
    }
    return size_ - std::min(size_, position_);
}

void FileStream::Close()
{
    if (fd_ >= 0) {
        const int fd = fd_;
        // fd_ is cleared before close, so the destructor never closes the descriptor again, even
        // if Close throws. EINTR from close is treated as closed.
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) {
            Fail("cannot close");
        }
    }
}

}  // namespace zave
