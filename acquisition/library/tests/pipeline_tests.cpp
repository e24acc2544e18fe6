// The pipeline computed frame by frame, without threads.

#include "zave/zanthe/ecg_pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace zave::acquisition;

namespace {

// Computes one frame with ProduceFrame, which advances the pipeline's state by one frame.
Frame Next(EcgPipeline& pipeline)
{
    Frame frame;
    ProduceFrame(pipeline, frame);
    return frame;
}

void Advance(EcgPipeline& pipeline, int frames)
{
    for (int i = 0; i < frames; ++i)
        Next(pipeline);
}

template <class T>
bool SameBytes(const T& a, const T& b)
{
    // Compares object representations byte for byte, so states and coefficients must match
    // exactly, not only within a tolerance.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

TEST(Pipeline, DerivedLeadsFollowEinthovenGoldbergerAndTheChannelDifferences)
{
    EcgPipeline pipeline = CreateEcgPipeline();
    // 6000 frames run the 3000-row stored waveform twice.
    for (int n = 0; n < 6000; ++n) {
        const Frame f = Next(pipeline);
        const auto w = [&](int i) { return static_cast<double>(f.words[i]); };
        // word, expected from other words; each word is truncated on its own, hence the slack.
        const struct {
            int word;
            double expected;
        } cases[] = {
            {2, w(1) - w(0)},         {3, -(w(0) + w(1)) / 2}, {4, w(0) - w(1) / 2}, {5, w(1) - w(0) / 2},
            {7, w(6) - w(12)},        {9, w(8) - w(13)},       {11, w(10) - w(14)},
        };
        for (const auto& c : cases)
            ASSERT_LE(std::fabs(w(c.word) - c.expected), 2.0) << "word " << c.word << " frame " << n;
        ASSERT_EQ(f.words[15], 0);
    }
}

TEST(Pipeline, DerivesLeadsFromChannelsInMicrovoltsTruncatedTowardZero)
{
    const double channels[kSignalChannels] = {0.0019, -0.0019, 1.2345, 0.2, -0.5, 0.1, 0.9999, -3.0};
    Frame f;
    DeriveLeads(channels, f);
    // Millivolts become microvolts and are truncated after the arithmetic. So 0.0019 gives 1.9 and
    // then 1, and word 2 is -1.9 - 1.9 = -3.8 and then -3, not -4. Word 4 is 1.9 + 0.95 = 2.85 and
    // then 2, and word 11 is 999.9 + 3000 = 3999.9 and then 3999.
    const std::int16_t expected[16] = {1, -1, -3, 0, 2, -2, 1234, 1034, -500, -600, 999, 3999, 200, 100, -3000, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(f.words[i], expected[i]) << "word " << i;
}

TEST(Pipeline, RawSignalRepeatsEvery60000Frames)
{
    EcgPipeline pipeline = CreateEcgPipeline();
    double first[100][kSignalChannels];
    double raw[kSignalChannels];
    // Records the first 100 raw rows, then plays on to the end of one playback period.
    for (auto& row : first)
        PlayBack(pipeline, row);
    for (int n = 100; n < kPlaybackPeriod; ++n)
        PlayBack(pipeline, raw);
    // The next 100 rows must equal the first ones bit for bit.
    for (int n = 0; n < 100; ++n) {
        PlayBack(pipeline, raw);
        for (int c = 0; c < kSignalChannels; ++c)
            ASSERT_EQ(raw[c], first[n][c]);
    }
    // One waveform period on, the wander has moved the signal.
    EcgPipeline other = CreateEcgPipeline();
    // After 3000 frames the stored waveform is back at its first row, yet the value differs from
    // the first by more than 0.1 mV, so the raw signal repeats only with the full playback period.
    for (int n = 0; n < 3000; ++n)
        PlayBack(other, raw);
    PlayBack(other, raw);
    EXPECT_GT(std::fabs(raw[0] - first[0][0]), 0.1);
}

TEST(Pipeline, HighPassChangeTakesEffectAfterOneFrameAndContinuesWithoutAJump)
{
    EcgPipeline changed = CreateEcgPipeline();
    Advance(changed, 5000);
    // A copy with the same state runs on with the old filter as the reference.
    EcgPipeline unchanged = changed;
    ASSERT_TRUE(SetHighPass(changed, 1));

    // The frame computed next still runs the old filter.
    EXPECT_TRUE(SameBytes(Next(changed), Next(unchanged)));
    EXPECT_FALSE(changed.highPass.changePending);
    EXPECT_TRUE(SameBytes(changed.highPass.coefficients, HighPassCoefficients(1)));

    // The frame after it runs the new filter from rest, continuing from the old output.
    const Frame a = Next(changed);
    const Frame b = Next(unchanged);
    for (int i = 0; i < 15; ++i)
        EXPECT_LE(std::abs(a.words[i] - b.words[i]), 3) << "word " << i;

    // The offset that carries the hand-over decays towards the threshold and then stays.
    const double handedOver = changed.offset[0];
    EXPECT_GT(std::fabs(handedOver), 0.01);
    Advance(changed, 1000);
    // The offset shrinks by the factor 0.999686078 each frame, so 1000 frames leave about 0.73 of
    // the handed-over value.
    EXPECT_NEAR(changed.offset[0], handedOver * std::pow(0.999686078, 1000), 1e-9);
    Advance(changed, 60000);
    // Plain decay over 60000 more frames would leave a vanishing value; these bounds show that the
    // decay stopped at the first step that took the offset to 0.00025 or below.
    EXPECT_LE(std::fabs(changed.offset[0]), 0.00025);
    EXPECT_GT(std::fabs(changed.offset[0]), 0.00025 * 0.999686078);
}

TEST(Pipeline, ArtifactWarmUpPassesThirtyFramesAndIsNotRestartedByASecondOn)
{
    // A fast signal, so every filtered value differs from its input.
    const auto input = [](int n, double v[kSignalChannels]) {
        for (int c = 0; c < kSignalChannels; ++c)
            v[c] = std::sin(n * 0.9 + c);
    };
    struct Case {
        const char* name;
        int secondOnAt;  // frame at which "on" is set again; -1 none
    } cases[] = {{"one on", -1}, {"on twice", 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArtifactFilter filter = CreateArtifactFilter();
        ASSERT_TRUE(SetArtifactFilter(filter, 1));
        // A reference section filtered from frame 0 shows that the warm-up frames still feed the
        // filter's state while they pass unfiltered.
        SectionState<4> reference;
        ResetSection(reference);
        for (int n = 0; n < 40; ++n) {
            // A second on at frame 10 must not restart the warm-up; if it did, frames up to 39
            // would still pass unfiltered and the check below would fail.
            if (n == c.secondOnAt) {
                ASSERT_TRUE(SetArtifactFilter(filter, 1));
            }
            double v[kSignalChannels], in[kSignalChannels], filtered[kSignalChannels];
            input(n, v);
            input(n, in);
            input(n, filtered);
            RunSection(ArtifactCoefficients(), reference, filtered);
            RunArtifactFilter(filter, v);
            if (n < kArtifactWarmUpFrames)
                ASSERT_EQ(v[3], in[3]) << "frame " << n << " passes unfiltered";
            else
                ASSERT_EQ(v[3], filtered[3]) << "frame " << n << " is filtered with the state built so far";
            // Input and filtered output differ at every frame, so the two branches above can tell
            // them apart.
            ASSERT_NE(filtered[3], in[3]);
        }
    }

    // Off clears the state and restarts the warm-up for the next on.
    ArtifactFilter filter = CreateArtifactFilter();
    SetArtifactFilter(filter, 1);
    for (int n = 0; n < 50; ++n) {
        double v[kSignalChannels] = {1, 2, 3, 4, 5, 6, 7, 8};
        RunArtifactFilter(filter, v);
    }
    SetArtifactFilter(filter, 0);
    // Off sets the warm-up back to its full count and the state back to that of a default filter.
    EXPECT_EQ(filter.warmUp, kArtifactWarmUpFrames);
    EXPECT_TRUE(SameBytes(filter.state, ArtifactFilter{}.state));
    double v[kSignalChannels] = {1, 2, 3, 4, 5, 6, 7, 8};
    RunArtifactFilter(filter, v);
    EXPECT_EQ(v[0], 1) << "off passes everything";
}

TEST(Pipeline, MainsChoiceChangesKeepStateAndOffClearsIt)
{
    MainsFilter filter = CreateMainsFilter();
    ASSERT_TRUE(SetMainsFilter(filter, 1));
    for (int n = 0; n < 100; ++n) {
        double v[kSignalChannels] = {std::sin(n * 0.3), 1, 2, 3, 4, 5, 6, 7};
        RunMainsFilter(filter, v);
    }
    const MainsFilter at50 = filter;

    ASSERT_TRUE(SetMainsFilter(filter, 2));
    EXPECT_EQ(filter.choice, 2);
    // Switching from 50 to 60 Hz keeps the running states and replaces only the sections.
    EXPECT_TRUE(SameBytes(filter.states, at50.states));
    EXPECT_TRUE(SameBytes(filter.sections[0], NotchSection(59.94, 0.9)));
    EXPECT_TRUE(SameBytes(filter.sections[4], NotchSection(240, 14.4)));

    EXPECT_FALSE(SetMainsFilter(filter, 3));
    EXPECT_FALSE(SetMainsFilter(filter, -1));
    EXPECT_EQ(filter.choice, 2) << "a rejected choice changes nothing";
    EXPECT_TRUE(SameBytes(filter.sections[0], NotchSection(59.94, 0.9)));

    ASSERT_TRUE(SetMainsFilter(filter, 0));
    EXPECT_EQ(filter.choice, 0);
    // Choice 0 clears the states, so a later on starts from rest.
    EXPECT_TRUE(SameBytes(filter.states, MainsFilter{}.states));
    double v[kSignalChannels] = {1, 2, 3, 4, 5, 6, 7, 8};
    RunMainsFilter(filter, v);
    EXPECT_EQ(v[7], 8) << "off passes everything";
}

TEST(Pipeline, SettersRejectChoicesOutOfRange)
{
    EcgPipeline pipeline = CreateEcgPipeline();
    EXPECT_FALSE(SetHighPass(pipeline, 3));
    EXPECT_FALSE(SetHighPass(pipeline, -1));
    EXPECT_FALSE(SetArtifactFilter(pipeline, 2));
    EXPECT_FALSE(SetArtifactFilter(pipeline, -1));
    EXPECT_FALSE(SetMainsFilter(pipeline, 3));
    // Each rejected setter leaves the defaults in place: no pending high-pass change, artifact off
    // with a full warm-up, and mains choice 0.
    EXPECT_FALSE(pipeline.highPass.changePending);
    EXPECT_FALSE(pipeline.artifact.on);
    EXPECT_EQ(pipeline.artifact.warmUp, kArtifactWarmUpFrames);
    EXPECT_EQ(pipeline.mains.choice, 0);
}

TEST(Pipeline, StartStateClearsFilterStatesAndKeepsSettingsAndPositions)
{
    EcgPipeline pipeline = CreateEcgPipeline();
    SetMainsFilter(pipeline, 2);
    SetArtifactFilter(pipeline, 1);
    SetHighPass(pipeline, 2);
    Advance(pipeline, 1234);
    // Leaves a high-pass change pending across the restart.
    SetHighPass(pipeline, 1);

    EcgPipeline restarted = pipeline;
    ResetForStart(restarted);
    // The active coefficients go back to choice 0, while the pending change to choice 1 is kept
    // and takes effect like any other change.
    EXPECT_TRUE(SameBytes(restarted.highPass.coefficients, HighPassCoefficients(0)));
    EXPECT_TRUE(SameBytes(restarted.highPass.state, SectionState<2>{}));
    EXPECT_TRUE(SameBytes(restarted.mains.states, MainsFilter{}.states));
    EXPECT_TRUE(SameBytes(restarted.artifact.state, SectionState<4>{}));
    EXPECT_TRUE(restarted.highPass.changePending);
    EXPECT_EQ(restarted.highPass.pendingChoice, 1);
    EXPECT_EQ(restarted.mains.choice, 2);
    EXPECT_TRUE(restarted.artifact.on);
    // warmUp, already run down after 1234 frames, is still 0 after the restart.
    EXPECT_EQ(restarted.artifact.warmUp, 0);
    // The playback row, wander step and offset carry over, so the signal continues where it left
    // off.
    EXPECT_EQ(restarted.row, 1234);
    EXPECT_EQ(restarted.wanderStep, 1234);
    EXPECT_TRUE(SameBytes(restarted.offset, pipeline.offset));
}
