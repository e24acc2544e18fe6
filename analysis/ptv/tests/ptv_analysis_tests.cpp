#include "zave/testing/ptv/ptv_signal.h"
#include "zave/analysis/ptv_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using namespace zave::analysis;
using ptv_testing::BeatShape;
using ptv_testing::MakeAveragedBeat;

PtvBeat Filled(float value)
{
    PtvBeat beat;
    beat.fill(value);
    return beat;
}

TEST(PtvAnalysis, StoredBytesAreBitReversed)
{
    struct Case {
        std::uint8_t low, high;
        std::int16_t sample;
    };
    for (const Case& c : {Case{0x80, 0x00, 1}, Case{0x04, 0x00, 32}, Case{0x00, 0x01, -32768}, Case{0x00, 0x00, 0},
                          Case{0xFF, 0xFF, -1}, Case{0x01, 0x00, 128}, Case{0x00, 0x80, 256}}) {
        EXPECT_EQ(PtvAnalysis::DecodeSample(c.low, c.high), c.sample);
        std::uint8_t low, high;
        ptv_testing::EncodeSample(c.sample, low, high);
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
    }
}

TEST(PtvAnalysis, Las40AndRms40FollowTheOffset)
{
    PtvBeat vm = Filled(10);
    for (int n = 150; n <= 240; ++n)
        vm[n] = 200;
    // Below 40 uV from 241 to the offset at 270: 30 ms.
    EXPECT_EQ(PtvAnalysis::MeasureLas40(vm, 270), 30);
    vm[270] = 32;
    EXPECT_EQ(PtvAnalysis::MeasureLas40(vm, 270), 0);  // the offset itself reaches 40 uV
    EXPECT_EQ(PtvAnalysis::MeasureLas40(Filled(31.9f), 300), 0);  // never reaches it
    EXPECT_EQ(PtvAnalysis::MeasureLas40(vm, -1), 0);
    EXPECT_EQ(PtvAnalysis::MeasureLas40(vm, 400), 0);

    PtvBeat flat = Filled(0);
    for (int n = 260; n < 300; ++n)
        flat[n] = 50;
    EXPECT_FLOAT_EQ(PtvAnalysis::MeasureRms40(flat, 300), 62.5f);
    EXPECT_FLOAT_EQ(PtvAnalysis::MeasureRms40(flat, 280), 62.5f / std::sqrt(2.0f));
    // Nearer the start than 40 samples: the samples there are.
    EXPECT_FLOAT_EQ(PtvAnalysis::MeasureRms40(Filled(8), 10), 10.0f);
    EXPECT_FLOAT_EQ(PtvAnalysis::MeasureRms40(Filled(8), 0), 0.0f);

    PtvBeat noise = Filled(0);
    for (int n = 290; n < 330; ++n)
        noise[n] = (n % 2) ? 4 : -4;
    EXPECT_FLOAT_EQ(PtvAnalysis::MeasureNoiseRms(noise), 5.0f);
}

TEST(PtvAnalysis, QrsEdgesRiseAboveThreeDeviations)
{
    PtvBeat vm = Filled(0);
    for (int n = 0; n < 400; ++n)
        vm[n] = (n % 2) ? 1.0f : -1.0f;  // mean 0, deviation 1: threshold 3
    vm[150] = 3.0f;                       // not strictly above
    vm[151] = 3.5f;
    vm[300] = 4.0f;
    EXPECT_EQ(PtvAnalysis::FindQrsEdge(vm, true, 60, 20), 151);
    EXPECT_EQ(PtvAnalysis::FindQrsEdge(vm, false, 350, 30), 300);
    EXPECT_EQ(PtvAnalysis::FindQrsEdge(vm, false, 250, 30), 151);
    // Nothing above the threshold, or a window outside the beat.
    EXPECT_EQ(PtvAnalysis::FindQrsEdge(Filled(5), true, 60, 20), -1);
    EXPECT_EQ(PtvAnalysis::FindQrsEdge(vm, false, 380, 30), -1);
    EXPECT_EQ(PtvAnalysis::FindQrsEdge(vm, true, -1, 20), -1);
}

TEST(PtvAnalysis, HighPassPassesTheQrsBandOnly)
{
    const auto sine = [](double hz) {
        PtvBeat x;
        for (int n = 0; n < 400; ++n)
            x[n] = static_cast<float>(100 * std::sin(2 * std::numbers::pi * hz * n / 1000.0));
        return x;
    };
    const auto peak = [](const PtvBeat& y, int from, int to) {
        float m = 0;
        for (int n = from; n < to; ++n)
            m = std::max(m, std::fabs(y[n]));
        return m;
    };
    EXPECT_LT(peak(PtvAnalysis::ForwardHighPass(sine(5)), 200, 400), 2.0f);
    EXPECT_NEAR(peak(PtvAnalysis::ForwardHighPass(sine(150)), 200, 400), 100.0f, 5.0f);
    EXPECT_LT(peak(PtvAnalysis::ForwardHighPass(Filled(500)), 100, 400), 0.5f);

    // The first output stands for outputs 1 to 3; output 0 stays 0.
    PtvBeat step = Filled(0);
    step[4] = 1;
    const PtvBeat f = PtvAnalysis::ForwardHighPass(step);
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_FLOAT_EQ(f[4], 0.720912015f);
    EXPECT_EQ(f[1], f[4]);
    EXPECT_EQ(f[3], f[4]);

    // The backward pass runs from 391 down to onset + 51; elsewhere the forward result stays.
    const PtvBeat x = sine(60);
    const PtvBeat forward = PtvAnalysis::ForwardHighPass(x);
    const PtvBeat both = PtvAnalysis::BackwardHighPass(x, forward, 100);
    for (int n = 0; n <= 150; ++n)
        EXPECT_EQ(both[n], forward[n]) << n;
    for (int n = 395; n < 400; ++n)
        EXPECT_EQ(both[n], forward[n]) << n;
    EXPECT_NE(both[151], forward[151]);
    EXPECT_EQ(both[392], both[391]);
    EXPECT_EQ(both[394], both[391]);
    EXPECT_NEAR(peak(both, 160, 330), 100.0f, 15.0f);
    // An onset too late for the pass leaves the forward result whole.
    EXPECT_EQ(PtvAnalysis::BackwardHighPass(x, forward, 341), forward);
}

TEST(PtvAnalysis, TimeDomainSeparatesALatePotential)
{
    // QRS from 160 to 240 ms; the late potential (12 uV a lead) runs on to 280 ms.
    const auto normal = MakeAveragedBeat(BeatShape{0, 0, 0.5f});
    const PtvTimeDomain n = PtvAnalysis::TimeDomainAnalysis(normal[0], normal[1], normal[2]);
    EXPECT_TRUE(n.edgesFound);
    EXPECT_NEAR(n.onset, 160, 2);
    EXPECT_NEAR(n.offset, 240, 3);
    EXPECT_EQ(n.qrsd, n.offset - n.onset);
    EXPECT_LT(n.las40, 10);
    EXPECT_GT(n.rms40, 40.0f);
    EXPECT_NEAR(n.noiseVm, 1.25f * 0.5f * std::sqrt(1.5f), 0.15f);

    const auto late = MakeAveragedBeat(BeatShape{10, 0, 0.5f});
    const PtvTimeDomain l = PtvAnalysis::TimeDomainAnalysis(late[0], late[1], late[2]);
    EXPECT_EQ(l.onset, n.onset);
    EXPECT_NEAR(l.offset, 280, 3);
    EXPECT_GT(l.qrsd, 114);
    EXPECT_GE(l.las40, 38);
    EXPECT_LT(l.rms40, 20.0f);
    // The filtered leads and their magnitude agree.
    for (int i = l.onset + 50; i < 400; ++i)
        EXPECT_NEAR(l.vm[i], std::sqrt(l.x[i] * l.x[i] + l.y[i] * l.y[i] + l.z[i] * l.z[i]), 1e-3f) << i;
}

TEST(PtvAnalysis, TimeDomainOfAFlatBeatStaysInside)
{
    // No edge rises anywhere: the measurements still lie within the beat.
    const PtvTimeDomain flat = PtvAnalysis::TimeDomainAnalysis(Filled(0), Filled(0), Filled(0));
    EXPECT_FALSE(flat.edgesFound);
    EXPECT_GE(flat.onset, 0);
    EXPECT_LT(flat.offset, 400);
    EXPECT_EQ(flat.las40, 0);
    EXPECT_EQ(flat.rms40, 0.0f);
    // A QRS so late that the offset search would leave the beat.
    PtvBeat x = Filled(0);
    for (int i = 380; i < 400; ++i)
        x[i] = (i % 2) ? 500.0f : -500.0f;
    const PtvTimeDomain end = PtvAnalysis::TimeDomainAnalysis(x, Filled(0), Filled(0));
    EXPECT_FALSE(end.edgesFound);
    EXPECT_LT(end.offset, 400);
}

TEST(PtvAnalysis, FftOfKnownSignals)
{
    float re[8] = {1, 0, 0, 0, 0, 0, 0, 0}, im[8] = {};
    PtvAnalysis::Fft(re, im, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(re[i], 1.0f);
        EXPECT_FLOAT_EQ(im[i], 0.0f);
    }
    float c[64], s[64] = {};
    for (int i = 0; i < 64; ++i)
        c[i] = static_cast<float>(std::cos(2 * std::numbers::pi * 5 * i / 64));
    PtvAnalysis::Fft(c, s, 64);
    for (int b = 0; b < 64; ++b)
        EXPECT_NEAR(std::hypot(c[b], s[b]), (b == 5 || b == 59) ? 32.0f : 0.0f, 1e-3f) << b;
}

TEST(PtvAnalysis, SpectralMapRowsFollowTheSegments)
{
    // 125 Hz is bin 8 at 1000/64 Hz a bin.
    PtvBeat tone;
    for (int n = 0; n < 400; ++n)
        tone[n] = static_cast<float>(10 * std::sin(2 * std::numbers::pi * 125 * n / 1000.0));
    for (int window : {kPtvBlackman, kPtvHamming, kPtvHanning}) {
        const PtvSpectralMap map = PtvAnalysis::ComputeSpectralMap(tone, window);
        for (int row : {0, 67, 134}) {
            const auto& bins = map[row];
            EXPECT_EQ(std::max_element(bins.begin(), bins.end()) - bins.begin(), 8) << window << " " << row;
        }
        for (int row : {135, 136})
            for (float v : map[row])
                EXPECT_EQ(v, 0.0f);
        EXPECT_GT(PtvAnalysis::MapMaximum(map), 0.0f);
    }

    // The last segment starts at 308 and uses the derivative up to 331, that is samples up to
    // 332; segment sample 0 (308, from samples 308 and 309) does not enter the transform.
    PtvBeat flat = Filled(0);
    PtvBeat moved = flat;
    moved[333] = 50;
    EXPECT_EQ(PtvAnalysis::ComputeSpectralMap(moved, kPtvBlackman), PtvAnalysis::ComputeSpectralMap(flat, kPtvBlackman));
    moved[332] = 50;
    EXPECT_NE(PtvAnalysis::ComputeSpectralMap(moved, kPtvBlackman)[134], PtvAnalysis::ComputeSpectralMap(flat, kPtvBlackman)[134]);
    // A flat map scales by nothing; the maximum ignores row 130 on and bin 31.
    PtvSpectralMap map{};
    map[130][0] = 9;
    map[0][31] = 9;
    EXPECT_EQ(PtvAnalysis::MapMaximum(map), 0.0f);
    map[129][30] = 2;
    EXPECT_EQ(PtvAnalysis::MapMaximum(map), 2.0f);
}

}  // namespace
