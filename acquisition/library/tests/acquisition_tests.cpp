// The producer thread and the hand-over in real time. Only lower time bounds are checked
// (frames never come faster than real time, a wait lasts its limit): a loaded machine can
// make anything late, so lateness is left to the benchmarks.

#include "zave/zanthe/ecg_acquisition.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace zave::acquisition;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<std::int16_t> Block(int frames, std::int16_t fill = 0)
{
    return std::vector<std::int16_t>(static_cast<std::size_t>(frames) * kFrameWords, fill);
}

}  // namespace

TEST(Acquisition, AnswersNoDeviceBeforeStartAndAfterStop)
{
    EcgAcquisition acquisition;
    auto block = Block(50);
    // NO_DEVICE, not TIMEOUT: the call never armed a request nor waited for one.
    EXPECT_EQ(acquisition.GetSamples(block.data(), 50, 5000), NO_DEVICE);

    ASSERT_TRUE(acquisition.Start());
    EXPECT_EQ(acquisition.GetSamples(block.data(), 50, 5000), SAMPLES_OK);
    EXPECT_TRUE(acquisition.Stop());
    EXPECT_EQ(acquisition.GetSamples(block.data(), 50, 5000), NO_DEVICE);

    // Stopping what is stopped waits out the confirmation that never comes.
    const auto start = Clock::now();
    EXPECT_TRUE(acquisition.Stop());
    EXPECT_GE(Clock::now() - start, 500ms);
}

TEST(Acquisition, DeliversTheFirstBlockAtOnceThenOneEvery50Ms)
{
    EcgAcquisition acquisition;
    auto block = Block(50);
    ASSERT_TRUE(acquisition.Start());
    // Two bursts, 1 ms apart, right after the start (the ring tests check the burst rule itself).
    ASSERT_EQ(acquisition.GetSamples(block.data(), 50, 5000), SAMPLES_OK);

    // 20 more blocks are 1000 frames: about a second, never faster than real time.
    const auto first = Clock::now();
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(acquisition.GetSamples(block.data(), 50, 5000), SAMPLES_OK) << "block " << i;
    const auto elapsed = Clock::now() - first;
    EXPECT_GE(elapsed, 900ms);
    for (int f = 0; f < 50; ++f)
        EXPECT_EQ(block[f * kFrameWords + 15], 0);
    acquisition.Stop();
}

// A shorter tick plays the ECG faster, at its own pace: 25 frames every 5 ms are 5000 frames
// a second, never more.
TEST(Acquisition, AShorterTickPlaysTheEcgAtItsOwnPace)
{
    EcgAcquisition fast(5);
    auto block = Block(50);
    ASSERT_TRUE(fast.Start());
    ASSERT_EQ(fast.GetSamples(block.data(), 50, 5000), SAMPLES_OK);

    // 100 more blocks are 5000 frames: about a second.
    const auto first = Clock::now();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(fast.GetSamples(block.data(), 50, 5000), SAMPLES_OK) << "block " << i;
    EXPECT_GE(Clock::now() - first, 900ms);
    for (int f = 0; f < 50; ++f)
        EXPECT_EQ(block[f * kFrameWords + 15], 0);
    fast.Stop();
}

TEST(Acquisition, TimedOutRequestIsNeverFilledAndLeavesNoStaleSignal)
{
    EcgAcquisition acquisition;
    ASSERT_TRUE(acquisition.Start());
    auto never = Block(FrameRing::kSlots, 77);
    EXPECT_EQ(acquisition.GetSamples(never.data(), FrameRing::kSlots, 100), TIMEOUT);
    auto none = Block(1, 77);
    EXPECT_EQ(acquisition.GetSamples(none.data(), 0, 50), TIMEOUT);

    auto block = Block(50, 77);
    EXPECT_EQ(acquisition.GetSamples(block.data(), 50, 5000), SAMPLES_OK);
    EXPECT_NE(block[0], 77);
    // A frame wait later, the withdrawn request has still not been touched.
    EXPECT_EQ(acquisition.GetSamples(block.data(), 50, 5000), SAMPLES_OK);
    for (std::int16_t w : never)
        ASSERT_EQ(w, 77);
    EXPECT_EQ(none[0], 77);

    // A short time-out that ends before enough frames arrive answers TIMEOUT, not a signal of
    // an earlier request; the frames stay in the ring for the next call.
    auto large = Block(2000);
    EXPECT_EQ(acquisition.GetSamples(large.data(), 2000, 1), TIMEOUT);
    EXPECT_EQ(acquisition.GetSamples(block.data(), 50, 5000), SAMPLES_OK);
    acquisition.Stop();
}

TEST(Acquisition, RestartsAndKeepsProducing)
{
    EcgAcquisition acquisition;
    auto block = Block(50);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(acquisition.Start());
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(acquisition.GetSamples(block.data(), 50, 5000), SAMPLES_OK);
        EXPECT_TRUE(acquisition.Stop());
    }
    // The playback position runs on across runs: it is never reset.
    EXPECT_GE(acquisition.PipelineSnapshot().row, 450);
}

TEST(Acquisition, ConfigurationAppliesFieldsUntilTheFirstInvalidOneAndStartResetsIt)
{
    EcgAcquisition acquisition;
    EXPECT_FALSE(acquisition.SetConfiguration(EcgConfig{0, 1, 1, 5}));
    EcgPipeline p = acquisition.PipelineSnapshot();
    EXPECT_TRUE(p.highPass.changePending);
    EXPECT_EQ(p.highPass.pendingChoice, 1);
    EXPECT_FALSE(p.artifact.on);
    EXPECT_EQ(p.mains.choice, 0);

    EXPECT_FALSE(acquisition.SetConfiguration(EcgConfig{0, 3, 2, 1}));
    p = acquisition.PipelineSnapshot();
    EXPECT_EQ(p.highPass.pendingChoice, 2);
    EXPECT_TRUE(p.artifact.on);
    EXPECT_EQ(p.mains.choice, 0);

    EXPECT_FALSE(acquisition.SetConfiguration(EcgConfig{0, 1, 7, 1}));
    EXPECT_TRUE(acquisition.SetConfiguration(EcgConfig{-3, 2, 0, 0}));
    EXPECT_EQ(acquisition.PipelineSnapshot().mains.choice, 2);

    // A successful start puts every filter back to its default.
    acquisition.SetConfiguration(EcgConfig{0, 1, 2, 1});
    ASSERT_TRUE(acquisition.Start());
    acquisition.Stop();
    p = acquisition.PipelineSnapshot();
    EXPECT_FALSE(p.artifact.on);
    EXPECT_EQ(p.mains.choice, 0);
    EXPECT_TRUE(!p.highPass.changePending || p.highPass.pendingChoice == 0);
}
