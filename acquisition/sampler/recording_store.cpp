#include "recording_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace zave::sampler {

std::uint64_t RecordingStore::CapacityFor(DWORD hours, std::uint64_t bytesPerHour)
{
    return std::uint64_t{hours == 0 ? 1u : hours} * bytesPerHour;
}

RecordingStore::~RecordingStore()
{
    Free();
}

bool RecordingStore::Allocate(std::uint64_t bytes)
{
    Free();
    if (bytes == 0)
        return true;
    if (bytes > std::numeric_limits<std::size_t>::max())
        return false;
    // Anonymous pages come zero-filled and are committed only as the recording reaches them,
    // so an hour-long store costs nothing until it is written; a size the system cannot give
    // fails here instead of ending the process.
    void* block = mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
    if (block == MAP_FAILED)
        return false;
    base_ = static_cast<std::byte*>(block);
    capacity_ = bytes;
    return true;
}

void RecordingStore::Free()
{
    ++recording_;
    if (base_)
        munmap(base_, static_cast<std::size_t>(capacity_));
    base_ = nullptr;
    capacity_ = 0;
    recorded_ = 0;
}

UINT RecordingStore::FramesRecorded() const
{
    return static_cast<UINT>((recorded_ + kFrameBytes / 2) / kFrameBytes);
}

bool RecordingStore::StageBlock(const void* block, std::size_t bytes, Staged& staged)
{
    if (bytes > capacity_ - recorded_)
        return false;
    staged = {recording_, recorded_};
    std::memcpy(base_ + recorded_, block, bytes);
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
        std::memcpy(base_, data, static_cast<std::size_t>(taken));
    recorded_ = taken;
    return taken;
}

SHORT RecordingStore::WordAt(std::int64_t index) const
{
    if (index < 0 || static_cast<std::uint64_t>(index) >= capacity_ / sizeof(SHORT))
        return 0;
    SHORT word;
    std::memcpy(&word, base_ + static_cast<std::uint64_t>(index) * sizeof(SHORT), sizeof word);
    return word;
}

void RecordingStore::CopyWords(std::uint64_t index, SHORT* destination, std::uint64_t count) const
{
    const std::uint64_t words = capacity_ / sizeof(SHORT);
    const std::uint64_t inside = index < words ? std::min(count, words - index) : 0;
    if (inside > 0)
        std::memcpy(destination, base_ + index * sizeof(SHORT), static_cast<std::size_t>(inside * sizeof(SHORT)));
    std::fill(destination + inside, destination + count, SHORT{0});
}

}  // namespace zave::sampler
