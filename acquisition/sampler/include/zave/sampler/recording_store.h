#pragma once
// The whole recording in one zero-filled block of memory: frames back to back, the bytes
// recorded so far, and reads by word index that give zeros wherever the block does not reach.
// The store has no lock of its own; the sampler guards it with its store lock.

#include "zave/wintypes.h"

#include <cstddef>
#include <cstdint>

namespace zave::sampler {

// Anonymous memory: zero until written and committed only as it is written, so an hour-long
// block costs nothing until the recording reaches it. A size the system cannot give leaves the
// block empty instead of ending the process. Large blocks ask for huge pages: a block of
// small pages pays a fault and a translation miss every 4 KB, which on some virtual machines
// costs more than the copy itself.
class MappedBlock {
public:
    MappedBlock() = default;
    explicit MappedBlock(std::uint64_t bytes);
    ~MappedBlock();
    MappedBlock(MappedBlock&& other) noexcept;
    MappedBlock& operator=(MappedBlock&& other) noexcept;
    MappedBlock(const MappedBlock&) = delete;
    MappedBlock& operator=(const MappedBlock&) = delete;

    // Commits the first `bytes` now, in one call, for a caller about to write them all.
    void Commit(std::uint64_t bytes);

    std::byte* Base() const { return base_; }
    std::uint64_t Size() const { return size_; }
    explicit operator bool() const { return base_ != nullptr; }

private:
    std::byte* base_ = nullptr;
    std::uint64_t size_ = 0;
};

class RecordingStore {
public:
    // An hour of frames: 3600 s x 1000 frames x 32 bytes.
    static constexpr std::uint64_t kBytesPerHour = 115'200'000;
    static constexpr std::uint64_t kFrameBytes = 32;

    // The capacity for a recording of `hours`, 0 counting as 1. The product is taken in 64
    // bits, so long recordings do not wrap round to a small store.
    static std::uint64_t CapacityFor(DWORD hours, std::uint64_t bytesPerHour = kBytesPerHour);

    RecordingStore() = default;
    RecordingStore(const RecordingStore&) = delete;
    RecordingStore& operator=(const RecordingStore&) = delete;

    // Replaces the block with a zero-filled one of `bytes` and clears the bytes recorded.
    // False when the memory cannot be had; the store is then empty (capacity 0).
    bool Allocate(std::uint64_t bytes);
    void Free();

    std::uint64_t Capacity() const { return capacity_; }
    std::uint64_t BytesRecorded() const { return recorded_; }
    // Bytes recorded / 32, rounded to the nearest frame.
    UINT FramesRecorded() const;

    // Where a staged block went, and in which recording.
    struct Staged {
        std::uint64_t recording = 0;
        std::uint64_t offset = 0;
    };
    // Copies a block behind the bytes recorded, adding `offset` to every word on the way, without
    // counting it yet, so readers see it while the bytes recorded still end before it; false
    // (nothing written) when it does not fit. `bytes` is even.
    bool StageBlock(const SHORT* block, std::size_t bytes, SHORT offset, Staged& staged);
    // Counts a staged block as recorded, unless the recording has been replaced, reloaded or
    // has grown since it was staged.
    void CommitBlock(const Staged& staged, std::size_t bytes);

    // Replaces the recording with saved bytes, cut to the capacity; returns the bytes taken.
    std::uint64_t Load(const void* data, std::uint64_t bytes);
    // Replaces the recording with a block already holding saved bytes, without copying them:
    // the block becomes the store, `capacity` bytes of it readable (at most its size), its
    // first `bytes` recorded (cut to that capacity). `block` is left holding the store's old
    // block, for the caller to free outside its lock. Returns the bytes taken.
    std::uint64_t Adopt(MappedBlock& block, std::uint64_t capacity, std::uint64_t bytes);

    // The word at a word index; 0 outside the block.
    SHORT WordAt(std::int64_t index) const;
    // count words from a word index; what lies outside the block reads as 0.
    void CopyWords(std::uint64_t index, SHORT* destination, std::uint64_t count) const;

private:
    MappedBlock block_;
    std::uint64_t capacity_ = 0;
    std::uint64_t recorded_ = 0;
    std::uint64_t recording_ = 0;  // counts the replacements of the recording
};

}  // namespace zave::sampler
