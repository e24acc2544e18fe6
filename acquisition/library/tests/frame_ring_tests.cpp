// The ring and its hand-over, push by push, without threads.

#include "zave/zanthe/frame_ring.h"

#include <zave/zanthe.h>

#include <gtest/gtest.h>

#include <vector>

using namespace zave::acquisition;

namespace {

// A frame that carries its sequence number in words 0 and 1.
Frame Numbered(int n)
{
    Frame f{};
    // Word 0 keeps the low 15 bits, so it is never negative, and word 1 keeps the rest: 60004 is
    // stored as 27236 and 1.
    f.words[0] = static_cast<std::int16_t>(n & 0x7FFF);
    f.words[1] = static_cast<std::int16_t>(n >> 15);
    return f;
}

int NumberAt(const std::vector<std::int16_t>& block, int frame)
{
    // Reassembles the number: 27236 | (1 << 15) = 60004.
    return block[frame * kFrameWords] | (block[frame * kFrameWords + 1] << 15);
}

class FrameRingTest : public ::testing::Test {
protected:
    // Pushes frames numbered from next_ on; returns how many pushes served a request.
    int Push(int count)
    {
        int served = 0;
        for (int i = 0; i < count; ++i)
            served += ring_.Push(Numbered(next_++)) ? 1 : 0;
        return served;
    }

    FrameRing ring_;
    int next_ = 0;
    // Prefilled with -7 so that any word the ring never wrote stays recognisable; it has room for
    // 50 frames.
    std::vector<std::int16_t> block_ = std::vector<std::int16_t>(50 * kFrameWords, -7);
};

}  // namespace

TEST_F(FrameRingTest, ServesARequestAtThePushThatCompletesIt)
{
    Push(49);
    const auto ticket = ring_.Arm(block_.data(), 50);
    // Pushing nothing serves nothing, because arming alone never copies; only the 50th frame
    // completes the request.
    EXPECT_EQ(Push(0), 0);
    EXPECT_EQ(Push(1), 1);
    EXPECT_EQ(ring_.Collect(ticket), SAMPLES_OK);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(NumberAt(block_, i), i);
    EXPECT_EQ(ring_.Available(), 0);
}

TEST_F(FrameRingTest, FramesAlreadyThereGoOutWithTheNextPushOldestFirst)
{
    Push(120);
    const auto ticket = ring_.Arm(block_.data(), 50);
    EXPECT_EQ(block_[0], -7) << "nothing is copied before a push";
    EXPECT_EQ(Push(1), 1);
    EXPECT_EQ(ring_.Collect(ticket), SAMPLES_OK);
    EXPECT_EQ(NumberAt(block_, 0), 0);
    EXPECT_EQ(NumberAt(block_, 49), 49);
    // 121 frames pushed minus the 50 served leaves 71.
    EXPECT_EQ(ring_.Available(), 71);
}

TEST_F(FrameRingTest, OverflowKeepsTheNewestFramesAndIsReportedOnce)
{
    // 60005 frames numbered 0 to 60004 go into a ring of 59999, so the first 6 are dropped and the
    // loss is flagged.
    Push(FrameRing::kSlots + 5);
    EXPECT_EQ(ring_.Available(), FrameRing::kCapacity);
    EXPECT_TRUE(ring_.Overflowed());

    // The ring holds frames 6 to 60004; the next push drops frame 6 and serves 7 to 56, across
    // the end of the block.
    auto ticket = ring_.Arm(block_.data(), 50);
    ASSERT_EQ(Push(1), 1);
    // DATALOST because frames were dropped before this outcome; collecting clears the flag, so the
    // next request below reports SAMPLES_OK.
    EXPECT_EQ(ring_.Collect(ticket), DATALOST);
    EXPECT_EQ(NumberAt(block_, 0), 7);
    EXPECT_EQ(NumberAt(block_, 49), 56);

    ticket = ring_.Arm(block_.data(), 50);
    ASSERT_EQ(Push(1), 1);
    EXPECT_EQ(ring_.Collect(ticket), SAMPLES_OK);
    // The ring held 59949 frames after serving, so frame 60006 is added without a drop and the
    // push serves 57 to 106.
    EXPECT_EQ(NumberAt(block_, 0), 57);

    // A call that times out clears the loss without reporting it.
    Push(FrameRing::kSlots);
    // A request for kSlots frames exceeds kCapacity and so is never served.
    ticket = ring_.Arm(block_.data(), FrameRing::kSlots);
    EXPECT_EQ(ring_.Collect(ticket), TIMEOUT);
    EXPECT_FALSE(ring_.Overflowed());
}

TEST_F(FrameRingTest, TimedOutRequestIsWithdrawnAndNeverFilled)
{
    Push(20);
    auto ticket = ring_.Arm(block_.data(), 50);
    // Only 20 frames are there, so the request is still pending and Collect withdraws it.
    EXPECT_EQ(ring_.Collect(ticket), TIMEOUT);
    EXPECT_EQ(Push(200), 0);
    EXPECT_EQ(block_.front(), -7);
    EXPECT_EQ(block_.back(), -7);

    // A request served after its caller stopped waiting still counts as served.
    ticket = ring_.Arm(block_.data(), 50);
    // With 220 frames waiting, the first push after arming serves the new request.
    ASSERT_EQ(Push(1), 1);
    EXPECT_EQ(ring_.Collect(ticket), SAMPLES_OK);
}

TEST_F(FrameRingTest, ARequestTheRingCannotServeIsNeverServed)
{
    const struct {
        int frames;
        bool withDestination;
    } cases[] = {{0, true}, {-5, true}, {FrameRing::kSlots, true}, {FrameRing::kCapacity + 1, true}, {50, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        const auto ticket = ring_.Arm(c.withDestination ? block_.data() : nullptr, c.frames);
        // There are more pushes than slots, so the ring stays full and still never serves.
        EXPECT_EQ(Push(FrameRing::kSlots + 10), 0);
        EXPECT_EQ(ring_.Collect(ticket), TIMEOUT);
    }
    EXPECT_EQ(block_.front(), -7);
}

TEST_F(FrameRingTest, ResetEmptiesTheRingAndWithdrawsTheRequestButKeepsTheLoss)
{
    Push(FrameRing::kSlots + 3);
    const auto ticket = ring_.Arm(block_.data(), 50);
    ring_.Reset();
    EXPECT_EQ(ring_.Available(), 0);
    EXPECT_TRUE(ring_.Overflowed());
    EXPECT_EQ(Push(100), 0);
    EXPECT_EQ(ring_.Collect(ticket), TIMEOUT) << "a withdrawn request is not reported as served";

    const auto next = ring_.Arm(block_.data(), 50);
    ASSERT_EQ(Push(1), 1);
    EXPECT_EQ(ring_.Collect(next), SAMPLES_OK);
    // After the reset the ring holds the 100 pushed frames plus one, and the request takes the
    // oldest, which is 101 before next_.
    EXPECT_EQ(NumberAt(block_, 0), next_ - 101);
}

TEST_F(FrameRingTest, ALaterRequestReplacesAnEarlierOne)
{
    std::vector<std::int16_t> earlier(50 * kFrameWords, -7);
    const auto first = ring_.Arm(earlier.data(), 50);
    const auto second = ring_.Arm(block_.data(), 10);
    ASSERT_EQ(Push(10), 1);
    EXPECT_EQ(ring_.Collect(second), SAMPLES_OK);
    // Arming the second request replaced the first, so the first destination is never written.
    EXPECT_EQ(ring_.Collect(first), TIMEOUT);
    EXPECT_EQ(earlier.front(), -7);
}
