#include "zave/analysis/ergo_tendencies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace quenvar::beatPoints;
using zave::analysis::SmoothHeartRate;
using zave::analysis::SmoothParameter;
using T = CErgoTendencies;

// A beat measured on leads 0 to 11: reference at 1024, R at 1024 + r + lead, Q at 1024 - q,
// P peak 100 above the reference, P from -160 to -100, QRS onset at -40.
std::unique_ptr<CBeatPoints> Beat(DWORD r, DWORD prev, DWORD next, int rAmplitude, int qDepth = 300)
{
    auto beat = std::make_unique<CBeatPoints>(r, prev, next);
    for (int lead = 0; lead < 12; ++lead) {
        beat->SetPoint(lead, kPOnset, r - 160, 1030);
        beat->SetPoint(lead, kPPeak, r - 130, 1124);
        beat->SetPoint(lead, kPEnd, r - 100, 1030);
        beat->SetPoint(lead, kIsoelectric, r - 60, 1024);
        beat->SetPoint(lead, kQrsOnset, r - 40, 1024);
        beat->SetPoint(lead, kQ, r - 20, static_cast<SHORT>(1024 - qDepth));
        beat->SetPoint(lead, kR, r, static_cast<SHORT>(1024 + rAmplitude + lead));
    }
    return beat;
}

int At(const T& t, int parameter, int row, int lead) { return t.m_ParameterLists[parameter].at(row * 12 + lead); }

TEST(ErgoTendencies, EachSecondTakesTheBeatWhoseNextRFollowsIt)
{
    CBeatPointsList list;
    list.push_back(Beat(1500, 800, 2300, 900, 300));
    list.push_back(Beat(2300, 1500, 3100, 1000, 301));
    list.push_back(Beat(3100, 2300, 3800, 1101, 302));

    T t;
    t.Compute(list);

    EXPECT_EQ(t.m_Seconds, 3);
    // Second 2 from the beat at 1500 (120000 / 1500), second 3 from the beat at 2300 (/ 1600);
    // the second before the first beat repeats the first.
    EXPECT_EQ(t.m_HeartRateList, (std::vector<int>{80, 80, 75}));
    ASSERT_EQ(t.m_ParameterLists[T::kRAmplitude].size(), 36u);
    for (int lead = 0; lead < 12; ++lead) {
        EXPECT_EQ(At(t, T::kRAmplitude, 0, lead), 950 + lead);
        EXPECT_EQ(At(t, T::kRAmplitude, 1, lead), 950 + lead);
        EXPECT_EQ(At(t, T::kRAmplitude, 2, lead), 1050 + lead);  // 1050.5 truncated
        EXPECT_EQ(At(t, T::kQAmplitude, 2, lead), -301);         // -301.5 toward zero
        EXPECT_EQ(At(t, T::kPAmplitude, 2, lead), 100);
        EXPECT_EQ(At(t, T::kPRInterval, 2, lead), 120);
        EXPECT_EQ(At(t, T::kTAmplitude, 2, lead), 0);  // no T measured
    }
    for (int k = 0; k < T::kParameterCount; ++k) {
        EXPECT_EQ(t.m_ParameterLists[k].size(), 36u) << k;
        EXPECT_EQ(t.m_ParametersRaw[k].size(), 36u) << k;
        EXPECT_EQ(t.m_Parameters[k], t.m_ParametersRaw[k]) << k;  // too short to smooth
    }
    EXPECT_EQ(t.m_HeartRateRaw, (std::vector<float>{80, 80, 75}));
    EXPECT_EQ(t.m_HeartRate, t.m_HeartRateRaw);
}

TEST(ErgoTendencies, APointMissingInEitherBeatGivesZero)
{
    CBeatPointsList list;
    list.push_back(Beat(1500, 800, 2300, 900));
    list.push_back(Beat(2300, 1500, 3100, 1000));
    list.push_back(Beat(3100, 2300, 3800, 1100));
    list[1]->ClearPoint(4, kPEnd);         // lead 4 of the second beat lacks its P end
    list[2]->ClearPoint(7, kIsoelectric);  // lead 7 of the third lacks its reference

    T t;
    t.Compute(list);

    for (int k : {T::kPAmplitude, T::kPDuration, T::kPRSegment, T::kPRInterval}) {
        EXPECT_EQ(At(t, k, 0, 4), 0) << k;
        EXPECT_EQ(At(t, k, 2, 4), 0) << k;
        EXPECT_NE(At(t, k, 0, 3), 0) << k;
    }
    EXPECT_EQ(At(t, T::kRAmplitude, 2, 7), 0);
    EXPECT_EQ(At(t, T::kPDuration, 2, 7), 60);  // durations need no reference
    EXPECT_EQ(At(t, T::kRAmplitude, 0, 7), 957);
    for (const auto& series : t.m_ParameterLists)
        for (int value : series)
            EXPECT_NE(value, 30000);
}

TEST(ErgoTendencies, ListEndsGapsAndShortLists)
{
    {  // The last R on a second mark: the last beat stands alone in the last second.
        CBeatPointsList list;
        list.push_back(Beat(1500, 800, 2300, 900));
        list.push_back(Beat(2300, 1500, 3000, 1000));
        list.push_back(Beat(3000, 2300, 4000, 1200));
        T t;
        t.Compute(list);
        EXPECT_EQ(t.m_HeartRateList, (std::vector<int>{80, 80, 70}));
        EXPECT_EQ(At(t, T::kRAmplitude, 2, 0), 1200);
    }
    {  // A beat missing between 1500 and 3100: the computation goes on past the gap.
        CBeatPointsList list;
        list.push_back(Beat(1500, 800, 2300, 900));
        list.push_back(Beat(3100, 2300, 3900, 1000));
        list.push_back(Beat(3900, 3100, 4700, 1100));
        list.push_back(Beat(4700, 3900, 5500, 1200));
        T t;
        t.Compute(list);
        EXPECT_EQ(t.m_Seconds, 4);
        ASSERT_EQ(t.m_HeartRateList.size(), 4u);
        EXPECT_EQ(t.m_ParameterLists[T::kRAmplitude].size(), 48u);
        EXPECT_EQ(At(t, T::kRAmplitude, 3, 0), 1150);
    }
    {  // Fewer than two beats, beats within one second, a beat with no RR span: no failure.
        T one;
        CBeatPointsList single;
        single.push_back(Beat(1500, 800, 2300, 900));
        one.Compute(single);
        EXPECT_TRUE(one.m_HeartRate.empty() && one.m_Parameters[0].empty());

        T none;
        none.Compute({});
        EXPECT_EQ(none.m_Seconds, 0);
        EXPECT_TRUE(none.m_HeartRateList.empty());

        CBeatPointsList close;
        close.push_back(Beat(1100, 1100, 1100, 900));
        close.push_back(Beat(1900, 1100, 1100, 900));
        T t;
        t.Compute(close);
        EXPECT_TRUE(t.m_HeartRateList.empty());

        CBeatPointsList flat;
        flat.push_back(Beat(1500, 2500, 2500, 900));
        flat.push_back(Beat(2500, 1500, 3500, 900));
        T f;
        f.Compute(flat);
        EXPECT_EQ(f.m_HeartRateList, (std::vector<int>{0, 0}));
    }
}

TEST(ErgoTendencies, SmoothersAreCausalAndKeepAConstant)
{
    // Too short: unchanged.
    const std::vector<float> shortSeries(26, 7.0f);
    EXPECT_EQ(SmoothHeartRate(shortSeries), shortSeries);
    const std::vector<float> shortRows(28 * 12 + 5, 3.0f);
    EXPECT_EQ(SmoothParameter(shortRows), std::vector<float>(28 * 12, 3.0f));

    // A constant stays constant: both tables sum to 1.
    for (float v : SmoothHeartRate(std::vector<float>(100, 120.0f)))
        EXPECT_NEAR(v, 120.0f, 1e-3);
    for (float v : SmoothParameter(std::vector<float>(100 * 12, -250.0f)))
        EXPECT_NEAR(v, -250.0f, 1e-3);

    // An impulse comes out as the taps, starting at the impulse and never before it.
    std::vector<float> impulse(80, 0.0f);
    impulse[40] = 1.0f;
    const auto hr = SmoothHeartRate(impulse);
    EXPECT_EQ(hr[39], 0.0f);
    EXPECT_FLOAT_EQ(hr[40 + 13], 0.8403328995437f);
    EXPECT_FLOAT_EQ(hr[40 + 12], 0.147592867088909f);
    EXPECT_FLOAT_EQ(hr[40 + 1], -1.39622772e-07f);
    EXPECT_EQ(hr[40 + 27], 0.0f);

    std::vector<float> rows(80 * 12, 0.0f);
    rows[40 * 12 + 3] = 1.0f;
    const auto p = SmoothParameter(rows);
    EXPECT_FLOAT_EQ(p[(40 + 14) * 12 + 3], 0.149510535804502f);
    EXPECT_FLOAT_EQ(p[(40 + 5) * 12 + 3], 0.000364449652041f);
    EXPECT_EQ(p[39 * 12 + 3], 0.0f);
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (i % 12 != 3) {
            EXPECT_EQ(p[i], 0.0f) << i;
        }
    }
}

TEST(ErgoTendencies, LongRecordingIsSmoothedPerSeries)
{
    // Beats every 800 ms for a minute with a slowly rising R amplitude.
    CBeatPointsList list;
    for (int i = 0; i < 75; ++i) {
        const DWORD r = 1000 + 800 * i;
        list.push_back(Beat(r, r - 800, r + 800, 1000 + 10 * i));
    }
    T t;
    t.Compute(list);
    EXPECT_EQ(t.m_Seconds, 60);
    ASSERT_EQ(t.m_HeartRate.size(), 60u);
    for (float v : t.m_HeartRate)
        EXPECT_NEAR(v, 75.0f, 1e-3);
    const auto& r = t.m_Parameters[T::kRAmplitude];
    ASSERT_EQ(r.size(), 60u * 12);
    // A causal smoother lags a rising series; it still rises.
    EXPECT_LT(r[40 * 12], t.m_ParametersRaw[T::kRAmplitude][40 * 12]);
    EXPECT_GT(r[59 * 12], r[40 * 12]);
}

}  // namespace
