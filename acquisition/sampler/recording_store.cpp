#include "zave/sampler/recording_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace zave::sampler {

namespace {

// Copies of up to a few kilobytes (a block appended, a block the sweep reads) are done in
// plain 64-byte moves: measured on our machines, the C library's vector copy takes about
// twice as long for them when the source streams from memory, as the store always does.
// Longer copies go to the library, which is faster there.
constexpr std::size_t kShortCopy = 8192;

constexpr std::uint64_t kHugePage = 2u << 20;

void CopyBytes(std::byte* to, const std::byte* from, std::size_t bytes)
{
    if (bytes > kShortCopy) {
        std::memcpy(to, from, bytes);
        return;
    }
    std::size_t i = 0;
    for (; i + 64 <= bytes; i += 64)
        __builtin_memcpy(to + i, from + i, 64);
    if (i < bytes)
        std::memcpy(to + i, from + i, bytes - i);
}

// Eight words at a time with the offset added on the way: one pass over the block that the
// compiler turns into vector loads, adds and stores on any target. Unsigned, so a word that
// overflows wraps as the 16-bit sum does.
using EightWords = std::uint16_t __attribute__((vector_size(16)));
constexpr std::size_t kWordsPerGroup = sizeof(EightWords) / sizeof(SHORT);

// Both loops count what they copy, worked out before they start: the whole groups of eight,
// then the fewer than eight words after them.
void CopyWithOffset(std::byte* to, const SHORT* from, std::size_t words, SHORT offset)
{
    const auto add = static_cast<std::uint16_t>(offset);
    const std::size_t groups = words / kWordsPerGroup;
    const std::size_t rest = words % kWordsPerGroup;
    for (std::size_t g = 0; g < groups; ++g) {
        EightWords v;
        std::memcpy(&v, from, sizeof v);
        v += add;
        std::memcpy(to, &v, sizeof v);
        from += kWordsPerGroup;
        to += sizeof v;
    }
    for (std::size_t r = 0; r < rest; ++r) {
        const auto word = static_cast<std::uint16_t>(static_cast<std::uint16_t>(from[r]) + add);
        std::memcpy(to + r * sizeof word, &word, sizeof word);
    }
}

}  // namespace

MappedBlock::MappedBlock(std::uint64_t bytes)
{
    if (bytes == 0 || bytes > std::numeric_limits<std::size_t>::max())
        return;
    void* block = mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return;
    base_ = static_cast<std::byte*>(block);
    size_ = bytes;
    if (bytes >= kHugePage)
        madvise(block, static_cast<std::size_t>(bytes), MADV_HUGEPAGE);  // a hint; refused is fine
}

void MappedBlock::Commit(std::uint64_t bytes)
{
    // Kernels before 5.14 do not know the advice; the pages then come as they are written.
#ifdef MADV_POPULATE_WRITE
    if (base_ && bytes > 0)
        madvise(base_, static_cast<std::size_t>(std::min(bytes, size_)), MADV_POPULATE_WRITE);
#else
    (void)bytes;
#endif
}

MappedBlock::~MappedBlock()
{
    if (base_)
        munmap(base_, static_cast<std::size_t>(size_));
}

MappedBlock::MappedBlock(MappedBlock&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)), size_(std::exchange(other.size_, 0))
{
}

MappedBlock& MappedBlock::operator=(MappedBlock&& other) noexcept
{
    if (this != &other) {
        MappedBlock gone(std::move(*this));
        base_ = std::exchange(other.base_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

std::uint64_t RecordingStore::CapacityFor(DWORD hours, std::uint64_t bytesPerHour)
{
    return std::uint64_t{hours == 0 ? 1u : hours} * bytesPerHour;
}

bool RecordingStore::Allocate(std::uint64_t bytes)
{
    Free();
    if (bytes == 0)
        return true;
    MappedBlock block(bytes);
    if (!block)
        return false;
    block_ = std::move(block);
    capacity_ = bytes;
    return true;
}

void RecordingStore::Free()
{
    ++recording_;
    block_ = MappedBlock();
    capacity_ = 0;
    recorded_ = 0;
}

UINT RecordingStore::FramesRecorded() const
{
    return static_cast<UINT>((recorded_ + kFrameBytes / 2) / kFrameBytes);
}

bool RecordingStore::StageBlock(const SHORT* block, std::size_t bytes, SHORT offset, Staged& staged)
{
    if (bytes > capacity_ - recorded_)
        return false;
    staged = {recording_, recorded_};
    CopyWithOffset(block_.Base() + recorded_, block, bytes / sizeof(SHORT), offset);
    return true;
}

void RecordingStore::CommitBlock(const Staged& staged, std::size_t bytes)
{
    if (staged.recording == recording_ && staged.offset == recorded_ && bytes <= capacity_ - recorded_)
        recorded_ += bytes;
}

std::uint64_t RecordingStore::Load(const void* data, std::uint64_t bytes)
{
    ++recording_;
    const std::uint64_t taken = std::min(bytes, capacity_);
    if (taken > 0)
        std::memcpy(block_.Base(), data, static_cast<std::size_t>(taken));
    recorded_ = taken;
    return taken;
}

std::uint64_t RecordingStore::Adopt(MappedBlock& block, std::uint64_t capacity, std::uint64_t bytes)
{
    ++recording_;
    std::swap(block_, block);
    capacity_ = std::min(capacity, block_.Size());
    recorded_ = std::min(bytes, capacity_);
    return recorded_;
}

SHORT RecordingStore::WordAt(std::int64_t index) const
{
    if (index < 0 || static_cast<std::uint64_t>(index) >= capacity_ / sizeof(SHORT))
        return 0;
    SHORT word;
    std::memcpy(&word, block_.Base() + static_cast<std::uint64_t>(index) * sizeof(SHORT), sizeof word);
    return word;
}

void RecordingStore::CopyWords(std::uint64_t index, SHORT* destination, std::uint64_t count) const
{
    const std::uint64_t words = capacity_ / sizeof(SHORT);
    const std::uint64_t inside = index < words ? std::min(count, words - index) : 0;
    if (inside > 0)
        CopyBytes(reinterpret_cast<std::byte*>(destination), block_.Base() + index * sizeof(SHORT),
                  static_cast<std::size_t>(inside * sizeof(SHORT)));
    if (inside < count)
        std::fill(destination + inside, destination + count, SHORT{0});
}

}  // namespace zave::sampler
