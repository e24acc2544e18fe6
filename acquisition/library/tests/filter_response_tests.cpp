// Frequency responses of the pipeline's filters, measured by running sines through the
// filters' own code at 1000 frames a second.

#include "zave/zanthe/filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

using namespace zave::acquisition;

namespace {

using Runner = std::function<void(double v[kSignalChannels])>;

// Amplitude gain at `hz` after `settleSeconds`, from the RMS over the following window (a
// whole number of periods).
double Gain(const Runner& run, double hz, int settleSeconds, int windowSeconds = 1)
{
    // Both counts are in frames at 1000 a second: settleSeconds 5 discards the first 5000 outputs,
    // and the default window sums the next 1000.
    const int settle = settleSeconds * 1000;
    const int window = windowSeconds * 1000;
    double sumSquares = 0;
    for (int n = 0; n < settle + window; ++n) {
        double v[kSignalChannels];
        const double x = std::sin(2 * std::numbers::pi * hz * n / 1000.0);
        // Every channel gets the same sample, so the check below can demand identical outputs, and
        // the gain is read from channel 0 alone.
        for (double& c : v)
            c = x;
        run(v);
        for (int c = 1; c < kSignalChannels; ++c)
            EXPECT_EQ(v[c], v[0]) << "channels filter alike";
        if (n >= settle)
            sumSquares += v[0] * v[0];
    }
    // A sine of amplitude A has mean square A²/2, so this recovers the output amplitude, which for
    // a unit input is the gain. For example, amplitude 0.5 sums to 0.125 per frame and gives
    // sqrt(0.25) = 0.5.
    return std::sqrt(2 * sumSquares / window);
}

double Decibels(double gain)
{
    return 20 * std::log10(gain);
}

Runner Mains(int choice)
{
    // The filter is held by shared_ptr so that copies of the std::function share one filter, whose
    // state carries from call to call.
    auto filter = std::make_shared<MainsFilter>(CreateMainsFilter());
    EXPECT_TRUE(SetMainsFilter(*filter, choice));
    return [filter](double v[kSignalChannels]) { RunMainsFilter(*filter, v); };
}

Runner Artifact()
{
    auto filter = std::make_shared<ArtifactFilter>(CreateArtifactFilter());
    EXPECT_TRUE(SetArtifactFilter(*filter, 1));
    return [filter](double v[kSignalChannels]) { RunArtifactFilter(*filter, v); };
}

Runner HighPass(int choice)
{
    auto state = std::make_shared<SectionState<2>>();
    ResetSection(*state);
    const Biquad coefficients = HighPassCoefficients(choice);
    return [state, coefficients](double v[kSignalChannels]) { RunSection(coefficients, *state, v); };
}

}  // namespace

TEST(MainsFilter, NotchesMainsAndHarmonicsAndPassesTheEcgBand)
{
    struct Case {
        int choice;
        double mains;
    } cases[] = {{1, 50}, {2, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mains);
        for (int harmonic = 1; harmonic <= 4; ++harmonic)
            EXPECT_LT(Decibels(Gain(Mains(c.choice), c.mains * harmonic, 5)), -30) << harmonic << ". harmonic";
        EXPECT_GT(Decibels(Gain(Mains(c.choice), 10, 5)), -0.1);
        EXPECT_GT(Decibels(Gain(Mains(c.choice), 1, 5)), -0.1);
        EXPECT_GT(Decibels(Gain(Mains(c.choice), c.mains * 0.8, 5)), -1.0);
    }
}

TEST(MainsFilter, SectionsFollowTheNotchDesign)
{
    const Biquad s = NotchSection(100, 3);
    // k comes from the second argument through tan(pi * 3 / 1000); the first argument sets the
    // cosine term of b[1] at 1000 frames a second.
    const double k = 1 / (1 + std::tan(3.14159265358979 * 3 / 1000));
    EXPECT_DOUBLE_EQ(s.b[0], k);
    EXPECT_DOUBLE_EQ(s.b[2], k);
    EXPECT_DOUBLE_EQ(s.b[1], -2 * k * std::cos(2 * 3.14159265358979 * 100 / 1000));
    EXPECT_DOUBLE_EQ(s.a[1], s.b[1]);
    EXPECT_DOUBLE_EQ(s.a[2], 2 * k - 1);
}

TEST(ArtifactFilter, LowPassIsThreeDecibelsDownAt27Hz)
{
    EXPECT_NEAR(Decibels(Gain(Artifact(), 27, 1)), -3.0, 0.3);
    EXPECT_GT(Decibels(Gain(Artifact(), 5, 1)), -0.5);
    EXPECT_LT(Decibels(Gain(Artifact(), 75, 1)), -40);

    // Unity gain at 0 Hz.
    auto run = Artifact();
    double v[kSignalChannels] = {};
    // A constant input of 1 held for 2000 frames lets the low-pass settle, so its last output is
    // its gain at 0 Hz.
    for (int n = 0; n < 2000; ++n) {
        for (double& c : v)
            c = 1.0;
        run(v);
    }
    EXPECT_NEAR(v[0], 1.0, 1e-9);
}

TEST(HighPassFilter, EveryChoicePassesOneHertzAndBlocksTheBaseline)
{
    // At its corner frequency a biquad high-pass has the gain Q: 0 dB for the 0.05 Hz choice
    // (Q 1), -3 dB for the others (Q 1/sqrt 2).
    struct Case {
        double cutoff;
        double q;
        int window;
    } cases[] = {{0.05, 1, 20}, {0.15, std::numbers::sqrt2 / 2, 20}, {0.5, std::numbers::sqrt2 / 2, 2}};
    for (int choice = 0; choice < 3; ++choice) {
        SCOPED_TRACE(choice);
        EXPECT_GT(Decibels(Gain(HighPass(choice), 1, 40)), -0.3);
        // 200 seconds of settling (200000 frames) let the slow start-up transient of these low
        // corners die out before measuring.
        EXPECT_NEAR(Gain(HighPass(choice), cases[choice].cutoff, 200, cases[choice].window), cases[choice].q, 0.02);
        const Biquad& c = HighPassCoefficients(choice);
        // The b coefficients sum to the numerator at z = 1, which sets the response to a constant
        // input.
        EXPECT_NEAR(c.b[0] + c.b[1] + c.b[2], 0.0, 1e-12) << "no gain at 0 Hz";
    }
}
