#include "signal_file_loader.h"
#include "database_texts.h"

#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace signal_file {

namespace {

// The most one load can hand over to the recording store.
constexpr std::uint64_t kMostBytes = 0xFFFFFFF0u;

// Threads reading the files of one load, one a core up to this: a cold open waits on the disk
// and a warm one on committing and widening, and past eight neither gains.
constexpr std::size_t kMostThreads = 8;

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

// Takes the memory of a file's place at once rather than a page per fault; each thread commits
// the places of its own files.
void CommitPages(unsigned char* place, std::uint64_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(place) / page * page;
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(place) + bytes;
    if (bytes > 0)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)place;
    (void)bytes;
#endif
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
        throw ReadError{dbtext::Text(dbtext::kNoLengthWord, name)};
    added.length = ReadLengthWord(added.word);
    const std::uint64_t frames = added.length / kFrameBytes;
    added.stored = compact_ ? frames * kCompactFrameBytes : added.length;
    added.added = compact_ ? frames * kFrameBytes : added.length;
    if (size - 4 < added.stored)
        throw ReadError{dbtext::Text(dbtext::kShorterThanLengthWord, name)};
    // A recorded file is read whole: exactly its length word and the bytes it promises.
    if (recorded && (std::uint64_t(recorded->length) != size || size - 4 != added.stored))
        throw ReadError{dbtext::Text(dbtext::kNotTheRecordedFile, name)};
    added.recorded = recorded;
    if (total_ + added.added > kMostBytes)
        throw ReadError{dbtext::Text(dbtext::kSignalTooLong)};
    added.offset = total_;
    total_ += added.added;
    // The disk starts on every file now, while the ones before are being widened.
    ::posix_fadvise(added.fd, 4, static_cast<off_t>(added.stored), POSIX_FADV_WILLNEED);
    return true;
}

std::optional<ReadError> StudySignalLoad::ReadFile(const File& file, unsigned char* block) const
{
    unsigned char* place = block + file.offset;
    // A compact file lands in the second half of its place and is widened there.
    unsigned char* into = compact_ ? place + file.added - file.stored : place;
    CommitPages(place, file.added);
    if (!ReadExactly(file.fd, into, file.stored, 4))
        return ReadError{dbtext::Text(dbtext::kSignalFileUnreadable, file.name)};
    if (file.recorded && Crc32(into, file.stored, Crc32(file.word, 4)) != file.recorded->crc)
        return ReadError{dbtext::Text(dbtext::kNotTheRecordedFile, file.name)};
    if (compact_)
        RebuildCompactFrames(into, reinterpret_cast<std::int16_t*>(place), file.stored / kCompactFrameBytes);
    return std::nullopt;
}

void StudySignalLoad::ReadInto(unsigned char* block, const std::function<void(std::uint64_t filled)>& read)
{
    // The files take separate places in the block, so several threads read, check and widen
    // one file each at a time; this thread reports them in their order and stops at the first
    // one (in that order) that fails. A thread that sees a failure takes no new file: every
    // file it leaves lies after the failed one.
    const std::size_t count = files_.size();
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::min({count, kMostThreads, cores});
    if (threads <= 1) {
        for (const File& file : files_) {
            if (std::optional<ReadError> error = ReadFile(file, block))
                throw *error;
            if (read)
                read(file.offset + file.added);
        }
        return;
    }

    std::mutex mutex;
    std::condition_variable finished;
    std::vector<char> done(count, 0);
    std::vector<std::optional<ReadError>> errors(count);
    std::size_t next = 0;
    bool failed = false;
    auto work = [&] {
        for (;;) {
            std::size_t index;
            {
                std::lock_guard lock(mutex);
                if (next == count)
                    return;
                index = next++;
                if (failed) {
                    done[index] = 1;
                    finished.notify_all();
                    continue;
                }
            }
            std::optional<ReadError> error;
            try {
                error = ReadFile(files_[index], block);
            } catch (...) {  // out of memory for a message: still an error of this file
                error = ReadError{dbtext::Text(dbtext::kSignalFileUnreadable, files_[index].name)};
            }
            {
                std::lock_guard lock(mutex);
                done[index] = 1;
                if (error) {
                    failed = true;
                    errors[index] = std::move(error);
                }
            }
            finished.notify_all();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    // The threads are joined before this returns or throws: nothing writes into the block after.
    struct Join {
        std::vector<std::thread>& pool;
        std::mutex& mutex;
        bool& failed;
        ~Join()
        {
            {
                std::lock_guard lock(mutex);
                failed = true;  // when leaving early, no thread starts another file
            }
            for (std::thread& thread : pool)
                thread.join();
        }
    } join{pool, mutex, failed};
    for (std::size_t i = 0; i < threads; ++i) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the threads there are do the work
        }
    }
    if (pool.empty())
        work();

    for (std::size_t index = 0; index < count; ++index) {
        std::optional<ReadError> error;
        {
            std::unique_lock lock(mutex);
            finished.wait(lock, [&] { return done[index] != 0; });
            error = std::move(errors[index]);
        }
        if (error)
            throw *error;
        if (read)
            read(files_[index].offset + files_[index].added);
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
    return block;
}

void FreeSignalMemory(void* block, std::size_t bytes) noexcept
{
    if (bytes < kHugePage)
        ::operator delete(block);
    else
        munmap(block, bytes);
}
