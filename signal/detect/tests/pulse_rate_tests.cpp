#include "zave/signal/pulse_rate.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zave::detect;

TEST(PulseAverager, ReportsTheMeanOfEveryThreeIntervals)
{
    PulseAverager averager;
    // R 1 to 4 give three intervals (800, 810, 790), R 5 to 7 the next three.
    const UINT beats[] = {1000, 1800, 2610, 3400, 4000, 4600, 5200, 5900};
    std::vector<std::pair<int, int>> reports;  // (beat number, mean)
    for (int i = 0; i < 8; ++i)
        if (auto mean = averager.OnBeat(beats[i]))
            reports.push_back({i + 1, *mean});
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{4, 800}, {7, 600}}));

    // After a reset the next R only starts the count again.
    averager.Reset();
    EXPECT_FALSE(averager.OnBeat(10000));
    EXPECT_FALSE(averager.OnBeat(10500));
    EXPECT_FALSE(averager.OnBeat(11000));
    EXPECT_EQ(averager.OnBeat(11501), 500);  // 1501 / 3, integer
}

TEST(HeartRate, IntervalsBecomeBeatsPerMinuteRounded)
{
    const std::pair<int, int> cases[] = {{500, 120}, {750, 80}, {300, 200}, {799, 75}, {480, 125},
                                         {1090, 55}, {1091, 55}, {0, 0}, {-3, 0}};
    for (auto [rr, rate] : cases)
        EXPECT_EQ(HeartRateFromInterval(rr), rate) << rr;
    EXPECT_EQ(HeartRateFromInterval(96), 625);
    EXPECT_EQ(HeartRateFromInterval(160), 375);
    EXPECT_EQ(HeartRateFromInterval(1600), 38);  // 37.5 rounds up
}

TEST(HeartRate, TheAlarmStartsAndEndsOnlyStrictlyOutsideAndInside)
{
    struct Case {
        bool active;
        int rate;
        AlarmChange change;
    };
    // Limits: tachycardia 120, bradycardia 40.
    const Case cases[] = {
        {false, 120, AlarmChange::None},  {false, 121, AlarmChange::Start}, {false, 40, AlarmChange::None},
        {false, 39, AlarmChange::Start},  {false, 80, AlarmChange::None},   {true, 120, AlarmChange::None},
        {true, 40, AlarmChange::None},    {true, 119, AlarmChange::End},    {true, 41, AlarmChange::End},
        {true, 150, AlarmChange::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideAlarm(c.active, c.rate, 120, 40), c.change) << c.active << " " << c.rate;
    // rr 500 is 120 a minute: no alarm with a limit of 120, an alarm with 119.
    EXPECT_EQ(DecideAlarm(false, HeartRateFromInterval(500), 120, 40), AlarmChange::None);
    EXPECT_EQ(DecideAlarm(false, HeartRateFromInterval(500), 119, 40), AlarmChange::Start);
}

// The rate bar's percentage: of 220 - age whoever the patient is, the remainder dropped.
TEST(HeartRate, PercentOfTheAgePredictedMaximum)
{
    const struct {
        int rate, age, percent;
    } cases[] = {
        {150, 40, 83},     // 15000 / 180
        {151, 40, 83},     // 83.9: not rounded up
        {136, 50, 80},     // 13600 / 170
        {180, 40, 100},
        {150, 219, 15000},
        {150, 0, 0},       // age unknown
        {150, -1, 0},
        {150, 220, 0},     // no maximum left
        {150, 300, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentOfPredictedMaximum(c.rate, c.age), c.percent) << c.rate << " at " << c.age;
}
