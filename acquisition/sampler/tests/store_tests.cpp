// The recording store on its own: its size, staged blocks, loads and reads at its edges.
#include "zave/sampler/recording_store.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using zave::sampler::RecordingStore;

TEST(RecordingStore, CapacityIsTakenInSixtyFourBitsWithZeroHoursCountingAsOne)
{
    // Each hour takes 115,200,000 bytes, computed in 64 bits: 37 hours already needs
    // 4,262,400,000, which is past the 32-bit range.
    struct Case {
        DWORD hours;
        std::uint64_t bytes;
    };
    for (const Case c : {Case{0, 115'200'000}, Case{1, 115'200'000}, Case{37, 4'262'400'000},
                         Case{38, 4'377'600'000}, Case{0xFFFFFFFF, 0xFFFFFFFFull * 115'200'000}})
        EXPECT_EQ(RecordingStore::CapacityFor(c.hours), c.bytes) << c.hours;
}

TEST(RecordingStore, AStagedBlockIsReadableButCountedOnlyWhenCommitted)
{
    RecordingStore store;
    ASSERT_TRUE(store.Allocate(4000));
    std::vector<SHORT> block(800);
    std::iota(block.begin(), block.end(), SHORT{1});

    RecordingStore::Staged first;
    // 1600 bytes (800 words) are staged with 1024 added to each word. The words can be read at
    // once, while FramesRecorded stays 0 until the commit.
    ASSERT_TRUE(store.StageBlock(block.data(), 1600, 1024, first));
    EXPECT_EQ(store.FramesRecorded(), 0u);
    EXPECT_EQ(store.WordAt(0), 1 + 1024);
    EXPECT_EQ(store.WordAt(799), 800 + 1024);
    // Committing 1600 bytes gives 50 frames, that is 32 bytes per frame.
    store.CommitBlock(first, 1600);
    EXPECT_EQ(store.FramesRecorded(), 50u);

    RecordingStore::Staged second;
    // The next block is placed after the committed one, at byte 1600.
    ASSERT_TRUE(store.StageBlock(block.data(), 1600, 0, second));
    EXPECT_EQ(second.offset, 1600u);
    store.CommitBlock(second, 1600);
    RecordingStore::Staged third;
    // A third block would reach 4800 bytes, past the 4000 allocated, so staging it fails.
    EXPECT_FALSE(store.StageBlock(block.data(), 1600, 0, third)) << "3200 of 4000 bytes are used";
    EXPECT_EQ(store.BytesRecorded(), 3200u);

    // A block staged before the recording was replaced does not count in the new one.
    RecordingStore::Staged stale;
    // A new allocation followed by a load of zero bytes replaces the recording. The block staged
    // in between then adds nothing when it is committed.
    ASSERT_TRUE(store.Allocate(4000));
    ASSERT_TRUE(store.StageBlock(block.data(), 1600, 0, stale));
    store.Load(block.data(), 0);
    store.CommitBlock(stale, 1600);
    EXPECT_EQ(store.BytesRecorded(), 0u);
}

TEST(RecordingStore, TheOffsetIsAddedToEveryWordAsASixteenBitSum)
{
    RecordingStore store;
    ASSERT_TRUE(store.Allocate(64));
    // 13 words: a run of eight and a tail, with sums that wrap either way.
    const std::vector<SHORT> block = {0, 1, -1, -1024, 31743, 31744, 32767, -32768, 5, -5, 32000, -1025, 7};
    RecordingStore::Staged staged;
    ASSERT_TRUE(store.StageBlock(block.data(), block.size() * sizeof(SHORT), 1024, staged));
    for (std::size_t i = 0; i < block.size(); ++i)
        EXPECT_EQ(store.WordAt(static_cast<std::int64_t>(i)), static_cast<SHORT>(block[i] + 1024)) << i;
    // Word 13 was never staged, and the fresh allocation reads as zero there.
    EXPECT_EQ(store.WordAt(13), 0);
}

TEST(RecordingStore, CopiesOfEverySizeMatchTheStore)
{
    constexpr std::uint64_t kWords = 10000;
    RecordingStore store;
    ASSERT_TRUE(store.Allocate(kWords * sizeof(SHORT)));
    std::vector<SHORT> data(kWords);
    // Word i holds i - 5000.
    std::iota(data.begin(), data.end(), SHORT{-5000});
    store.Load(data.data(), kWords * sizeof(SHORT));
    struct Case {
        std::uint64_t index;
        std::uint64_t count;
    };
    // Below, at and past a 64-byte move, a sweep block, past the short-copy limit, across the end.
    for (const Case c : {Case{0, 1}, Case{3, 31}, Case{5, 32}, Case{7, 33}, Case{160, 800}, Case{1, 4097},
                         Case{9990, 20}, Case{kWords, 3}}) {
        std::vector<SHORT> out(c.count, 0x5555);
        store.CopyWords(c.index, out.data(), c.count);
        for (std::uint64_t i = 0; i < c.count; ++i) {
            const std::uint64_t at = c.index + i;
            ASSERT_EQ(out[i], at < kWords ? data[at] : 0) << c.index << "+" << i;
        }
    }
}

TEST(RecordingStore, AnAdoptedBlockBecomesTheRecordingCutToTheCapacity)
{
    RecordingStore store;
    ASSERT_TRUE(store.Allocate(64));
    std::vector<SHORT> old(32, 3);
    store.Load(old.data(), 64);
    RecordingStore::Staged stale;
    // This block is staged against the old recording, before the adoption below.
    ASSERT_TRUE(store.Load(old.data(), 32) == 32 && store.StageBlock(old.data(), 32, 0, stale));

    zave::sampler::MappedBlock block(256);
    ASSERT_TRUE(block);
    auto* words = reinterpret_cast<SHORT*>(block.Base());
    EXPECT_EQ(words[127], 0) << "a fresh block reads as zeros";
    std::iota(words, words + 128, SHORT{1});

    // The 200 bytes offered are cut to the 128-byte capacity, giving 4 frames of 32 bytes. The
    // store's old 64-byte block is swapped into `block`.
    EXPECT_EQ(store.Adopt(block, 128, 200), 128u);
    EXPECT_EQ(block.Size(), 64u) << "the old block comes back to be freed";
    EXPECT_EQ(store.Capacity(), 128u);
    EXPECT_EQ(store.FramesRecorded(), 4u);
    EXPECT_EQ(store.WordAt(63), 64);
    // A capacity of 128 bytes is 64 words, so word 64 cannot be read even though the block holds
    // 128 words.
    EXPECT_EQ(store.WordAt(64), 0) << "the block beyond the capacity is not readable";
    store.CommitBlock(stale, 32);
    EXPECT_EQ(store.BytesRecorded(), 128u) << "a block staged before does not count";

    zave::sampler::MappedBlock shorter(64);
    // A 64-byte block caps the capacity at 64 bytes, although 128 were asked for; all 40 bytes of
    // data fit.
    EXPECT_EQ(store.Adopt(shorter, 128, 40), 40u);
    EXPECT_EQ(store.Capacity(), 64u) << "never more than the block holds";
}

TEST(RecordingStore, LoadsAreCutToTheCapacityAndFramesRoundToNearest)
{
    RecordingStore store;
    ASSERT_TRUE(store.Allocate(100));
    std::vector<SHORT> data(100, 9);
    struct Case {
        std::uint64_t bytes;
        std::uint64_t taken;
        UINT frames;
    };
    // At 32 bytes per frame, rounded to nearest: 15 bytes is 0.47 and gives 0, 16 is 0.5 and gives
    // 1, and 48 is 1.5 and gives 2. The 200 bytes are cut to 100, which is 3.1 and gives 3.
    for (const Case c : {Case{15, 15, 0}, Case{16, 16, 1}, Case{48, 48, 2}, Case{200, 100, 3}}) {
        EXPECT_EQ(store.Load(data.data(), c.bytes), c.taken);
        EXPECT_EQ(store.FramesRecorded(), c.frames) << c.bytes;
    }
}

TEST(RecordingStore, ReadsBeyondTheBlockGiveZeros)
{
    RecordingStore store;
    ASSERT_TRUE(store.Allocate(64));  // 32 words
    std::vector<SHORT> data(32);
    std::iota(data.begin(), data.end(), SHORT{1});
    store.Load(data.data(), 64);

    // A negative index reads as zero rather than reaching before the block.
    EXPECT_EQ(store.WordAt(-1), 0);
    EXPECT_EQ(store.WordAt(31), 32);
    EXPECT_EQ(store.WordAt(32), 0);
    std::vector<SHORT> out(8, 0x5555);
    store.CopyWords(28, out.data(), 8);
    EXPECT_EQ(out, (std::vector<SHORT>{29, 30, 31, 32, 0, 0, 0, 0}));
    std::fill(out.begin(), out.end(), SHORT{0x5555});
    // An index far past the end must not wrap back into the block.
    store.CopyWords(0xFFFFFFFFFFull, out.data(), 8);
    EXPECT_EQ(out, std::vector<SHORT>(8, 0));
}

TEST(RecordingStore, AStoreThatCannotBeHadIsEmpty)
{
    RecordingStore store;
    ASSERT_TRUE(store.Allocate(64));
    // The failed allocation leaves capacity 0 rather than the earlier 64 bytes. Staging, loading
    // and reading then behave as on an empty store.
    EXPECT_FALSE(store.Allocate(RecordingStore::CapacityFor(0xFFFFFFFF)));
    EXPECT_EQ(store.Capacity(), 0u);
    SHORT block[16] = {};
    RecordingStore::Staged staged;
    EXPECT_FALSE(store.StageBlock(block, sizeof block, 0, staged));
    EXPECT_EQ(store.Load(block, sizeof block), 0u);
    EXPECT_EQ(store.WordAt(0), 0);
}
