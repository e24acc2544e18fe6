#include "signal_file_loader.h"

#include "database/signal_files.h"
#include "database/study_records.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace signal_file {

namespace {

// The most one load can hand over to the recording store.
constexpr std::uint64_t kMostBytes = 0xFFFFFFF0u;

// Reads exactly `bytes` at `offset`; false when the file ends or fails first.
bool ReadExactly(int fd, unsigned char* into, std::uint64_t bytes, std::uint64_t offset)
{
    while (bytes > 0) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, 1u << 30));
        const ssize_t got = ::pread(fd, into, piece, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        bytes -= static_cast<std::uint64_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

}  // namespace

StudySignalLoad::StudySignalLoad(bool compact) : compact_(compact) {}

StudySignalLoad::~StudySignalLoad()
{
    for (const File& file : files_)
        ::close(file.fd);
}

bool StudySignalLoad::AddFile(const std::filesystem::path& path, const QString& name,
                              const std::optional<Check>& recorded)
{
    File& added = files_.emplace_back();
    added.name = name;
    added.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (added.fd < 0) {
        files_.pop_back();
        return false;
    }
    // From here on the file is closed with the load.
    struct stat info {};
    const std::uint64_t size = ::fstat(added.fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    if (size < 4 || !ReadExactly(added.fd, added.word, 4, 0))
        throw ReadError{QStringLiteral("The signal file %1 has no length word").arg(name)};
    added.length = ReadLengthWord(added.word);
    const std::uint64_t frames = added.length / kFrameBytes;
    added.stored = compact_ ? frames * kCompactFrameBytes : added.length;
    added.added = compact_ ? frames * kFrameBytes : added.length;
    if (size - 4 < added.stored)
        throw ReadError{QStringLiteral("The signal file %1 is shorter than its length word says").arg(name)};
    // A recorded file is read whole: exactly its length word and the bytes it promises.
    if (recorded && (std::uint64_t(recorded->length) != size || size - 4 != added.stored))
        throw ReadError{QStringLiteral("The signal file %1 is not the file its record names").arg(name)};
    added.recorded = recorded;
    if (total_ + added.added > kMostBytes)
        throw ReadError{QStringLiteral("The study's signal is too long to load")};
    added.offset = total_;
    total_ += added.added;
    // The disk starts on every file now, while the ones before are being widened.
    ::posix_fadvise(added.fd, 4, static_cast<off_t>(added.stored), POSIX_FADV_WILLNEED);
    return true;
}

void StudySignalLoad::ReadInto(unsigned char* block, const std::function<void(std::uint64_t filled)>& read)
{
    for (const File& file : files_) {
        unsigned char* place = block + file.offset;
        // A compact file lands in the second half of its place and is widened there.
        unsigned char* into = compact_ ? place + file.added - file.stored : place;
        if (!ReadExactly(file.fd, into, file.stored, 4))
            throw ReadError{QStringLiteral("The signal file %1 could not be read").arg(file.name)};
        if (file.recorded && Crc32(into, file.stored, Crc32(file.word, 4)) != file.recorded->crc)
            throw ReadError{QStringLiteral("The signal file %1 is not the file its record names").arg(file.name)};
        if (compact_)
            RebuildCompactFrames(into, reinterpret_cast<std::int16_t*>(place), file.stored / kCompactFrameBytes);
        if (read)
            read(file.offset + file.added);
    }
}

}  // namespace signal_file

namespace {
constexpr std::size_t kHugePage = 2u << 20;
}  // namespace

void* AllocateSignalMemory(std::size_t bytes)
{
    if (bytes < kHugePage)
        return ::operator new(bytes);
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    madvise(block, bytes, MADV_HUGEPAGE);  // hints: refused is fine
#ifdef MADV_POPULATE_WRITE
    madvise(block, bytes, MADV_POPULATE_WRITE);
#endif
    return block;
}

void FreeSignalMemory(void* block, std::size_t bytes) noexcept
{
    if (bytes < kHugePage)
        ::operator delete(block);
    else
        munmap(block, bytes);
}
