#include "zave/signal/pulse_rate.h"
#include "zave/signal/r_wave_detector.h"

#include "zave/testing/signal/library_recording.h"
#include "zave/testing/signal/synthetic_ecg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace zave::detect;
using beat_testing::Frame;

namespace {

// Lead II of a stored frame.
constexpr int kLeadII = 1;

std::vector<UINT> Detect(const std::vector<Frame>& frames, int word = kLeadII)
{
    RWaveState state;
    std::vector<UINT> found;
    for (UINT f = 0; f < frames.size(); ++f)
        if (RWaveStep(state, f, frames[f][word] - kSampleOffset))
            found.push_back(f);
    return found;
}

// The detection nearest to `peak`, and how many lie within `window` frames of it.
int CountNear(const std::vector<UINT>& found, int peak, int window)
{
    int n = 0;
    for (UINT f : found)
        if (std::abs(int(f) - peak) <= window)
            ++n;
    return n;
}

}  // namespace

// A minute of the acquisition library's own ECG (80 a minute). The filters start from rest, so
// the first beat may fall to their start-up; from the first second on every beat is found
// once, on a frame that is a multiple of 4, nothing else is, and the averaged rate is 80
// give or take the one beat a minute that the detection point wandering within a QRS makes.
TEST(RWaveDetector, FindsEveryBeatOfTheLibrarysEcgOnce)
{
    constexpr int kFrames = 60000;
    constexpr UINT kSettled = 1000;
    const std::vector<UINT> all = Detect(beat_testing::LibraryRecording(kFrames));
    std::vector<UINT> found;
    for (UINT f : all) {
        EXPECT_EQ(f % 4, 0u) << f;
        if (f >= kSettled)
            found.push_back(f);
    }
    std::vector<int> peaks;
    for (int peak : beat_testing::LibraryRPeaks(kFrames))
        if (peak >= int(kSettled))
            peaks.push_back(peak);
    ASSERT_EQ(peaks.size(), 79u);
    for (int peak : peaks)
        EXPECT_EQ(CountNear(found, peak, 60), 1) << "beat at " << peak;
    EXPECT_EQ(found.size(), peaks.size());

    PulseAverager averager;
    int reports = 0;
    for (UINT f : found)
        if (std::optional<int> mean = averager.OnBeat(f)) {
            EXPECT_NEAR(HeartRateFromInterval(*mean), 80, 1) << "mean interval " << *mean << " at " << f;
            ++reports;
        }
    EXPECT_EQ(reports, 26);
}

TEST(RWaveDetector, OnlyEveryFourthFrameIsExamined)
{
    RWaveState state;
    const RWaveState before = state;
    for (UINT f : {1u, 2u, 3u, 4001u, 4003u}) {
        EXPECT_FALSE(RWaveStep(state, f, 5000.0));
        EXPECT_EQ(state.x[0], before.x[0]);
        EXPECT_EQ(state.peak, before.peak);
    }
}

// A second R wave 150 frames after the first lies in the refractory period: it is not
// detected, and the beats around it still are.
TEST(RWaveDetector, ASecondBeatWithinTheRefractoryPeriodIsNotDetected)
{
    const std::vector<int> beats = {1000, 1800, 2600, 3400, 3550, 4400, 5200};
    const std::vector<UINT> found = Detect(beat_testing::SyntheticRecording(6000, beats));
    for (int peak : {1800, 2600, 3400, 4400, 5200})
        EXPECT_EQ(CountNear(found, peak, 60), 1) << peak;
    EXPECT_EQ(CountNear(found, 3550, 60), 0);
    for (std::size_t i = 1; i < found.size(); ++i)
        EXPECT_GE(found[i] - found[i - 1], kRefractoryFrames);
}

// A disconnected lead reads flat: it must not report a beat every 192 frames.
TEST(RWaveDetector, AFlatLeadDetectsNothing)
{
    RWaveState state;
    int detections = 0;
    for (UINT f = 0; f < 20000; ++f)
        detections += RWaveStep(state, f, 0.0);
    EXPECT_EQ(detections, 0);
}

// After more than 2000 frames without an R wave the peak halves, so a beat at half the old
// height is found again.
TEST(RWaveDetector, AfterALongPauseSmallerBeatsAreFound)
{
    std::vector<Frame> frames = beat_testing::SyntheticRecording(20000, {1000, 1800, 2600, 3400});
    const std::vector<Frame> small = beat_testing::SyntheticRecording(20000, {9000, 9800, 10600});
    for (std::size_t f = 8000; f < frames.size(); ++f)
        for (int w = 0; w < 15; ++w)
            frames[f][w] = SHORT(kSampleOffset + (small[f][w] - kSampleOffset) / 2);
    const std::vector<UINT> found = Detect(frames);
    for (int peak : {9000, 9800, 10600})
        EXPECT_EQ(CountNear(found, peak, 60), 1) << peak;
}

// Twenty seconds of the library's ECG, then the line goes flat at the baseline, as the
// acquisition's high-pass filter leaves a heart that stopped or a lead that came off. With a
// bradycardia limit of 40 a minute the rate shown falls once 1.5 s have passed without an R
// wave, as the elapsed time implies, with the bradycardia alarm; from 10 s on it shows no
// number. While the beats came nothing of this was shown.
TEST(PulseRateWatch, ARecordingWhoseBeatsStopShowsAFallingRateThenNoNumber)
{
    constexpr int kBeating = 20000;
    constexpr int kFrames = 40000;
    std::vector<Frame> recording = beat_testing::LibraryRecording(kBeating);
    Frame flat;
    flat.fill(kSampleOffset);
    recording.resize(kFrames, flat);

    RWaveState detector;
    PulseRateWatch watch;
    UINT lastR = 0;
    std::vector<std::pair<UINT, ShownRate>> shown;
    int reports = 0;
    for (UINT f = 0; f < kFrames; ++f) {
        if (RWaveStep(detector, f, recording[f][kLeadII] - kSampleOffset)) {
            lastR = f;
            if (watch.OnBeat(f))
                ++reports;
        }
        if (std::optional<ShownRate> now = watch.OnFrame(f, 40))
            shown.push_back({f, *now});
    }
    ASSERT_GT(reports, 3);
    ASSERT_LT(lastR, UINT(kBeating));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().first, lastR + 1501);  // just past 1500 ms, the R-R interval of 40 a minute
    EXPECT_EQ(shown.front().second, (ShownRate{true, 39, true}));
    int previous = 40;
    for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
        const auto& [frame, rate] = shown[i];
        EXPECT_TRUE(rate.hasNumber && rate.bradycardia);
        EXPECT_EQ(rate.rate, int(60000 / (frame - lastR)));
        EXPECT_LT(rate.rate, previous);  // a change each time, falling
        previous = rate.rate;
        // The alarm starts on the first of them, whatever the tachycardia limit.
        if (i == 0) {
            EXPECT_EQ(DecideAlarm(false, rate.rate, 120, 40), AlarmChange::Start);
        }
    }
    EXPECT_EQ(shown[shown.size() - 2].second.rate, 6);  // 60000 / 9999
    EXPECT_EQ(shown.back(), (std::pair<UINT, ShownRate>{lastR + 10000, ShownRate{false, 0, true}}));
}

TEST(PulseRateWatch, WithoutALimitItWaitsThreeSecondsAndTheBeatsComingBackEndIt)
{
    PulseRateWatch watch;
    auto run = [&](UINT from, UINT to, int limit) {
        std::vector<std::pair<UINT, ShownRate>> shown;
        for (UINT f = from; f <= to; ++f)
            if (std::optional<ShownRate> now = watch.OnFrame(f, limit))
                shown.push_back({f, *now});
        return shown;
    };
    // No beat at all since the scan began at frame 500.
    std::vector<std::pair<UINT, ShownRate>> shown = run(500, 3500, 0);
    EXPECT_TRUE(shown.empty());
    shown = run(3501, 3501, 0);
    EXPECT_EQ(shown, (std::vector<std::pair<UINT, ShownRate>>{{3501, {true, 19, true}}}));  // 60000 / 3001

    // A pause with a number: it counts as an interval of the average.
    EXPECT_FALSE(watch.OnBeat(4000));
    EXPECT_FALSE(watch.OnBeat(4800));
    EXPECT_FALSE(watch.OnBeat(5600));
    EXPECT_EQ(watch.OnBeat(6400), 800);
    EXPECT_TRUE(run(6401, 9400, 0).empty());
    EXPECT_FALSE(run(9401, 9401, 0).empty());
    EXPECT_FALSE(watch.OnBeat(10000));  // 3600, 800 ... counted

    // A pause long enough for no number: the average starts again after it.
    ASSERT_FALSE(run(10001, 20000, 0).empty());
    EXPECT_EQ(watch.shown, (ShownRate{false, 0, true}));
    EXPECT_FALSE(watch.OnBeat(21000));
    EXPECT_FALSE(watch.OnBeat(21800));
    EXPECT_FALSE(watch.OnBeat(22600));
    EXPECT_EQ(watch.OnBeat(23400), 800);
    EXPECT_TRUE(run(23401, 24000, 0).empty());

    watch.Reset();
    EXPECT_TRUE(run(100, 3100, 0).empty());
}
