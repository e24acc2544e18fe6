// The recording store on its own: its size, staged blocks, loads and reads at its edges.
#include "recording_store.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using zave::sampler::RecordingStore;

TEST(RecordingStore, CapacityIsTakenInSixtyFourBitsWithZeroHoursCountingAsOne)
{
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
    ASSERT_TRUE(store.StageBlock(block.data(), 1600, first));
    EXPECT_EQ(store.FramesRecorded(), 0u);
    EXPECT_EQ(store.WordAt(799), 800);
    store.CommitBlock(first, 1600);
    EXPECT_EQ(store.FramesRecorded(), 50u);

    RecordingStore::Staged second;
    ASSERT_TRUE(store.StageBlock(block.data(), 1600, second));
    EXPECT_EQ(second.offset, 1600u);
    store.CommitBlock(second, 1600);
    RecordingStore::Staged third;
    EXPECT_FALSE(store.StageBlock(block.data(), 1600, third)) << "3200 of 4000 bytes are used";
    EXPECT_EQ(store.BytesRecorded(), 3200u);

    // A block staged before the recording was replaced does not count in the new one.
    RecordingStore::Staged stale;
    ASSERT_TRUE(store.Allocate(4000));
    ASSERT_TRUE(store.StageBlock(block.data(), 1600, stale));
    store.Load(block.data(), 0);
    store.CommitBlock(stale, 1600);
    EXPECT_EQ(store.BytesRecorded(), 0u);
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

    EXPECT_EQ(store.WordAt(-1), 0);
    EXPECT_EQ(store.WordAt(31), 32);
    EXPECT_EQ(store.WordAt(32), 0);
    std::vector<SHORT> out(8, 0x5555);
    store.CopyWords(28, out.data(), 8);
    EXPECT_EQ(out, (std::vector<SHORT>{29, 30, 31, 32, 0, 0, 0, 0}));
    std::fill(out.begin(), out.end(), SHORT{0x5555});
    store.CopyWords(0xFFFFFFFFFFull, out.data(), 8);
    EXPECT_EQ(out, std::vector<SHORT>(8, 0));
}

TEST(RecordingStore, AStoreThatCannotBeHadIsEmpty)
{
    RecordingStore store;
    ASSERT_TRUE(store.Allocate(64));
    EXPECT_FALSE(store.Allocate(RecordingStore::CapacityFor(0xFFFFFFFF)));
    EXPECT_EQ(store.Capacity(), 0u);
    SHORT block[16] = {};
    RecordingStore::Staged staged;
    EXPECT_FALSE(store.StageBlock(block, sizeof block, staged));
    EXPECT_EQ(store.Load(block, sizeof block), 0u);
    EXPECT_EQ(store.WordAt(0), 0);
}
