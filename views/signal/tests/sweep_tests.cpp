// The live sweep's rules on a scripted host: sweep end, pause, trigger mode and refill.

#include "zave/views/sweep_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A host whose store is a vector of frames and which records every call. Each call out
// checks from another thread that the sweep lock is free.
class ScriptedHost : public SweepHost {
public:
    explicit ScriptedHost(CSweep& sweep) : sweep_(sweep)
    {
        settings.channelCount = 16;
        for (int c = 0; c < 16; ++c)
            settings.channels[std::size_t(c)] = SweepChannel{c, 1.0f, true};
        settings.channelHeight = 1583;
        settings.speed = 25;
        settings.widthMs = 1000;
    }

    // Frames 0 to `frames` - 1 at the baseline.
    void Record(int frames) { store.assign(std::size_t(frames) * 16, CSweep::kBaselineWord); }
    void SetWord(int frame, int word, SHORT value) { store[std::size_t(frame) * 16 + std::size_t(word)] = value; }

    void OnFrame(UINT) override {}
    bool IsPaused() override { return paused; }
    bool IsPauseRequested() override
    {
        CheckUnlocked("IsPauseRequested");
        return pauseRequested;
    }
    void Pause() override
    {
        CheckUnlocked("Pause");
        calls.push_back("pause");
        pauseRequested = false;
        paused = true;
    }
    void OnSweepEnd(DWORD frames) override
    {
        CheckUnlocked("OnSweepEnd");
        calls.push_back("sweep end");
        sweepEnds.push_back(frames);
    }
    void TriggerBeep() override
    {
        CheckUnlocked("TriggerBeep");
        ++beeps;
    }
    void NotifyMainFrame(WPARAM code, LPARAM value) override
    {
        CheckUnlocked("NotifyMainFrame");
        notices.emplace_back(code, value);
    }
    void InvalidateStrip(LONG, LONG) override { ++strips; }
    void InvalidateAll() override { ++wholeRepaints; }
    bool ReadWords(INT index, SHORT* words, UINT count) override
    {
        CheckUnlocked("ReadWords");
        reads.push_back(index);
        EXPECT_GE(index, 0);
        for (UINT i = 0; i < count; ++i) {
            const std::size_t at = std::size_t(index) + i;
            words[i] = at < store.size() ? store[at] : SHORT(0);
        }
        return true;
    }
    UINT RecordedFrames() override { return UINT(store.size() / 16); }
    SweepSettings ReadSettings() override { return settings; }

    SweepSettings settings;
    std::vector<SHORT> store;
    bool paused = false;
    bool pauseRequested = false;
    std::vector<std::string> calls;
    std::vector<DWORD> sweepEnds;
    std::vector<std::pair<WPARAM, LPARAM>> notices;
    std::vector<INT> reads;
    int beeps = 0;
    int strips = 0;
    int wholeRepaints = 0;

private:
    void CheckUnlocked(const char* call)
    {
        bool free = false;
        std::thread([&] {
            free = sweep_.Lock().try_lock();
            if (free)
                sweep_.Lock().unlock();
        }).join();
        EXPECT_TRUE(free) << call << " was called with the sweep lock held";
    }

    CSweep& sweep_;
};

class SweepTest : public ::testing::Test {
protected:
    SweepTest() { host.Record(40000); }

    // Feeds the blocks from frame `first` on; returns the frame after the last.
    UINT Feed(UINT first, int blocks)
    {
        for (int b = 0; b < blocks; ++b, first += CSweep::kBlockFrames)
            sweep.OnSamplesReady(first, host);
        return first;
    }

    CSweep sweep;
    ScriptedHost host{sweep};
};

TEST_F(SweepTest, BuffersReadAsTheFlatLineBeforeAndAfterTheirFirstBlock)
{
    // Before any block the buffers read as points (i, h/2); the first block fills its 50
    // points and leaves the others at that line.
    sweep.Initialize(1000);
    for (const bool fed : {false, true}) {
        SCOPED_TRACE(fed ? "after a block" : "before any block");
        if (fed) {
            host.SetWord(0, 0, 1024 + 400);
            Feed(0, 1);
        }
        const std::vector<POINT> points = sweep.CopyChannel(0);
        ASSERT_EQ(points.size(), std::size_t(CSweep::kPoints));
        EXPECT_EQ(points[0].y, fed ? CSweep::ScaleValue(1024 + 400, 1.0f, 1583, true) : 500);
        for (const int i : {60, 29999})
            EXPECT_EQ((std::pair{points[std::size_t(i)].x, points[std::size_t(i)].y}), (std::pair<LONG, LONG>{i, 500}));
        // The slice runs while the lead's x grows: the whole span, or the block's 50 points.
        const CSweep::DrawSlice slice = sweep.TakeDrawSlice(100, 400, {0, 15}, 25);
        ASSERT_EQ(slice.channels.size(), 2u);
        ASSERT_EQ(slice.channels[1].size(), fed ? 50u : 300u);
        EXPECT_EQ((std::pair{slice.channels[1][0].x, slice.channels[1][0].y}), (std::pair<LONG, LONG>{slice.firstMs, 500}));
    }
}

TEST_F(SweepTest, AFreeSweepEndsAtTheBlockPastItsWidthPlus50EvenWhenWiderThanTheBuffers)
{
    struct Case {
        int widthMs;
        int blocksBeforeEnd;  // blocks that leave the sweep running
    };
    // 1000 ms: the 22nd block takes the position to 1100 > 1050. A view wider than the
    // buffers hold sweeps 29900 ms, so its last block still ends at point 29999.
    for (const Case c : {Case{1000, 21}, Case{40000, 599}}) {
        CSweep local;
        ScriptedHost h(local);
        h.Record(40000);
        h.settings.widthMs = c.widthMs;
        UINT frame = 0;
        for (int b = 0; b < c.blocksBeforeEnd; ++b, frame += 50)
            local.OnSamplesReady(frame, h);
        EXPECT_TRUE(h.sweepEnds.empty()) << c.widthMs;
        local.OnSamplesReady(frame, h);
        ASSERT_EQ(h.sweepEnds, std::vector<DWORD>{DWORD(c.blocksBeforeEnd + 1) * 50}) << c.widthMs;
        EXPECT_EQ(local.GetPosition(), 0);
        const std::vector<POINT> points = local.CopyChannel(0);
        const int last = std::min(c.blocksBeforeEnd * 50 + 49, CSweep::kPoints - 1);
        EXPECT_EQ(points[std::size_t(last)].x, CSweep::XOfMs(last, 25)) << c.widthMs;
    }
}

TEST_F(SweepTest, APauseRequestedDuringASweepTakesEffectAtItsEnd)
{
    Feed(0, 10);
    host.pauseRequested = true;
    Feed(500, 11);
    EXPECT_TRUE(host.calls.empty());
    Feed(1050, 1);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"pause", "sweep end"}));
    EXPECT_TRUE(host.paused);
}

TEST_F(SweepTest, ATenSecondPauseEndsNoSweepAndTheNextEndCarriesItsFrames)
{
    UINT frame = Feed(0, 22);
    ASSERT_EQ(host.sweepEnds, std::vector<DWORD>{1100});
    frame = Feed(frame, 5);
    host.paused = true;
    frame = Feed(frame, 200);  // 10,000 frames
    EXPECT_EQ(host.sweepEnds.size(), 1u);
    EXPECT_EQ(sweep.GetPosition(), 250);
    host.paused = false;
    Feed(frame, 17);
    EXPECT_EQ(host.sweepEnds, (std::vector<DWORD>{1100, (5 + 200 + 17) * 50}));
}

TEST_F(SweepTest, TriggerModeWithoutATriggerChannelNeitherDrawsNorCounts)
{
    host.settings.triggerMode = true;
    const std::vector<POINT> before = sweep.CopyChannel(3);
    Feed(0, 60);
    EXPECT_EQ(sweep.GetPosition(), 0);
    EXPECT_TRUE(host.sweepEnds.empty());
    EXPECT_TRUE(host.notices.empty());
    EXPECT_EQ(host.strips + host.wholeRepaints, 0);
    EXPECT_EQ(sweep.CopyChannel(3), before);
}

TEST_F(SweepTest, TriggersFurtherThan100FramesApartBeepAndTellTheirDistance)
{
    host.settings.triggerMode = true;
    host.settings.widthMs = 8000;
    host.settings.trigger = SweepTrigger{1, 1.0f, 400};
    // (2 * 2024 - 2048) * 1 = 2000 exceeds 2048 - 400.
    for (int frame : {1000, 1080, 1680})
        host.SetWord(frame, 1, 2024);
    Feed(0, 20);
    EXPECT_EQ(sweep.GetPosition(), 0) << "nothing is drawn before the first trigger";
    Feed(1000, 21);

    std::vector<LPARAM> distances;
    int fired = 0;
    for (const auto& [code, value] : host.notices) {
        if (code == zave::frame::kTriggerNoticeField)
            distances.push_back(value);
        if (code == zave::frame::kTriggerCaptureField)
            ++fired;
    }
    // The first trigger is measured from frame 0; 1080 is too close to 1000; 1680 is 600 on.
    EXPECT_EQ(distances, (std::vector<LPARAM>{1000, 600}));
    EXPECT_EQ(host.beeps, 2);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(sweep.GetPosition(), 21 * 50);
}

TEST_F(SweepTest, ATriggerInsideABlockStartsTheSweepThere)
{
    host.settings.triggerMode = true;
    host.settings.widthMs = 8000;
    host.settings.trigger = SweepTrigger{1, 1.0f, 400};
    host.SetWord(1030, 1, 2024);
    host.SetWord(1031, 0, 1024 + 512);
    Feed(1000, 1);
    EXPECT_EQ(sweep.GetPosition(), 20);
    const std::vector<POINT> points = sweep.CopyChannel(0);
    EXPECT_EQ(points[1].y, CSweep::ScaleValue(1024 + 512, 1.0f, 1583, true));
    EXPECT_EQ(points[1].x, CSweep::XOfMs(1, 25));
}

TEST(SweepScaling, TheChannelHeightSpans2048MicrovoltsAtGainOne)
{
    struct Case {
        SHORT word;
        float gain;
        bool clipped;
        LONG y;
    };
    for (const Case c : {Case{1024, 1.0f, true, 2048}, Case{1024 + 1024, 1.0f, false, 4096},
                         Case{1024 - 1024, 1.0f, false, 0}, Case{1024 + 1024, 2.0f, true, 4096},
                         Case{1024 + 1024, 2.0f, false, 6144}, Case{1024 + 100, 0.0f, true, 2048}})
        EXPECT_EQ(CSweep::ScaleValue(c.word, c.gain, 4096, c.clipped), c.y) << c.word << " " << c.gain;
}

TEST(SweepRefill, TheRangeStaysWithinFrameZeroTheBuffersAndTheRecording)
{
    struct Case {
        DWORD t;
        int position;
        DWORD origin;
        int widthMs;
        UINT recorded;
        UINT first;
        UINT frames;
    };
    for (const Case c : {Case{12000, 500, 20000, 8000, 40000, 12000, 11500},  // the usual case
                         Case{3000, 500, 2000, 8000, 40000, 0, 2500},          // origin within the first width
                         Case{100, 500, 9000, 8000, 40000, 1000, 30000},       // t behind the position
                         Case{90000, 0, 90000, 8000, 200000, 82000, 30000},
                         Case{12000, 500, 11950, 8000, 12000, 3950, 8050},     // a stopped scan
                         Case{12000, 500, 11950, 8000, 3950, 3950, 0}})        // nothing recorded there
    {
        const CSweep::FrameRange range = CSweep::RefillRange(c.t, c.position, c.origin, c.widthMs, c.recorded);
        EXPECT_EQ(range.first, c.first) << c.t << " " << c.origin << " " << c.recorded;
        EXPECT_EQ(range.frames, c.frames) << c.t << " " << c.origin << " " << c.recorded;
    }
}

TEST_F(SweepTest, AGainChangeAfterAStoppedScanRedrawsOnlyTheRecordedFrames)
{
    // A second sweep stopped at position 300: points 300 on still show the first sweep.
    host.Record(1400);
    for (int frame = 0; frame < 1400; ++frame)
        host.SetWord(frame, 2, 1024 + 200);
    Feed(0, 28);
    ASSERT_EQ(sweep.GetPosition(), 300);
    const LONG before = CSweep::ScaleValue(1024 + 200, 1.0f, 1583, true);
    ASSERT_EQ(sweep.CopyChannel(2)[1060].y, before);

    host.settings.channels[2].gain = 2.0f;
    sweep.Refill(100000, host);
    const std::vector<POINT> points = sweep.CopyChannel(2);
    const LONG after = CSweep::ScaleValue(1024 + 200, 2.0f, 1583, true);
    // Frames 350 to 1399 (the origin less the width, up to the last recorded frame).
    for (const int i : {0, 700, 1049})
        EXPECT_EQ(points[std::size_t(i)].y, after) << i;
    // Past the recording the points keep what they showed instead of dropping to a line.
    EXPECT_EQ(points[1060].y, before);
}

TEST_F(SweepTest, RefillAsksNoNegativeIndexAndRecomputesTheFirstPoints)
{
    host.settings.widthMs = 8000;
    host.SetWord(0, 2, 1024 + 300);
    host.SetWord(5, 2, 1024 - 300);
    Feed(0, 4);  // origin 150, far below the width
    host.reads.clear();
    sweep.Refill(600, host);
    ASSERT_EQ(host.reads, std::vector<INT>{0});
    const std::vector<POINT> points = sweep.CopyChannel(2);
    EXPECT_EQ(points[0].y, CSweep::ScaleValue(1024 + 300, 1.0f, 1583, true));
    EXPECT_EQ(points[5].y, CSweep::ScaleValue(1024 - 300, 1.0f, 1583, true));
    EXPECT_EQ(points[399].x, CSweep::XOfMs(399, 25));

    // A block whose word index no longer fits a positive 32-bit number is not read.
    host.reads.clear();
    sweep.OnSamplesReady(200'000'000u, host);
    EXPECT_TRUE(host.reads.empty());
}

}  // namespace

namespace {

// Blocks on a worker while the main thread draws, refills and restarts: the buffers and the
// sweep state are shared only under the sweep lock.
class QuietHost : public SweepHost {
public:
    QuietHost()
    {
        settings.channelCount = 16;
        settings.channelHeight = 1583;
        settings.widthMs = 2000;
    }
    void OnFrame(UINT) override {}
    bool IsPaused() override { return false; }
    bool IsPauseRequested() override { return false; }
    void Pause() override {}
    void OnSweepEnd(DWORD) override { ++sweepEnds; }
    void TriggerBeep() override {}
    void NotifyMainFrame(WPARAM, LPARAM) override {}
    void InvalidateStrip(LONG, LONG) override {}
    void InvalidateAll() override {}
    bool ReadWords(INT, SHORT* words, UINT count) override
    {
        std::fill(words, words + count, SHORT(1500));
        return true;
    }
    UINT RecordedFrames() override { return UINT_MAX; }
    SweepSettings ReadSettings() override { return settings; }

    SweepSettings settings;
    std::atomic<int> sweepEnds{0};
};

TEST(SweepThreads, BlocksOnAWorkerAndDrawingOnTheMainThreadShareTheBuffers)
{
    CSweep sweep;
    QuietHost worker;
    QuietHost main;
    std::atomic<bool> drawing{false};
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        // The blocks begin once the main thread draws; it draws until they end.
        while (!drawing)
            std::this_thread::yield();
        for (UINT frame = 0; frame < 400 * 50; frame += 50)
            sweep.OnSamplesReady(frame, worker);
        done = true;
    });
    int slices = 0;
    do {
        const CSweep::DrawSlice slice = sweep.TakeDrawSlice(0, 2000, {0, 5, 11}, 25);
        drawing = true;
        ASSERT_EQ(slice.channels.size(), 3u);
        sweep.Refill(5000, main);
        sweep.RequestRestart();
        ++slices;
    } while (!done);
    feeder.join();
    EXPECT_EQ(worker.sweepEnds.load(), 400 * 50 / 2100);
    EXPECT_GT(slices, 0);
}

}  // namespace
