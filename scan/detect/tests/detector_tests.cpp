#include "pulse_rate.h"
#include "r_wave_detector.h"

#include "library_recording.h"
#include "synthetic_ecg.h"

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
