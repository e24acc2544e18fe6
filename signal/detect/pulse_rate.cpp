/*
 * Computes the beat rate, the alarm decision and the predicted-maximum share in integer
 * arithmetic.
 */
#include "zave/signal/pulse_rate.h"

#include <cstdint>

namespace zave::detect {

int HeartRateFromInterval(int rrMs)
{
    if (rrMs <= 0)
        return 0;
    // Adding half the interval rounds to the nearest beat: 700 ms gives 120700 / 1400 = 86; 64
    // bits keep the sum from overflowing.
    return int((std::int64_t(60000) * 2 + rrMs) / (std::int64_t(2) * rrMs));
}

AlarmChange DecideAlarm(bool active, int rate, int tachy, int brady)
{
    if (!active && (rate > tachy || rate < brady))
        return AlarmChange::Start;
    if (active && rate < tachy && rate > brady)
        return AlarmChange::End;
    return AlarmChange::None;
}

int PercentOfPredictedMaximum(int rate, int age)
{
    if (age <= 0 || age >= 220)
        return 0;
    return rate * 100 / (220 - age);
}

}  // namespace zave::detect
