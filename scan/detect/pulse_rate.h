#pragma once
// The pulse-rate averager and the heart-rate rules, as plain values: the mean of three R-R
// intervals, beats per minute, the alarm's start and end, and the share of the age-predicted
// maximal rate.

#include "wintypes.h"

#include <optional>

namespace zave::detect {

struct PulseAverager {
    UINT count = 0;  // intervals summed
    UINT last = 0;   // last R frame, 0 = none yet
    UINT sum = 0;    // ms

    // An R wave; the mean of every third interval (integer ms), else nothing.
    std::optional<int> OnBeat(UINT r)
    {
        if (last == 0) {
            last = r;
            return std::nullopt;
        }
        sum += r - last;
        ++count;
        last = r;
        if (count < 3)
            return std::nullopt;
        const int mean = int(sum / 3);
        sum = 0;
        count = 0;
        return mean;
    }

    void Reset() { *this = PulseAverager{}; }
};

// 60000 / rr rounded to the nearest beat a minute; 0 for an interval that is not positive.
int HeartRateFromInterval(int rrMs);

enum class AlarmChange { None, Start, End };
// A rate equal to a limit neither starts nor ends an alarm.
AlarmChange DecideAlarm(bool active, int rate, int tachy, int brady);

// rate * 100 / (220 - age), integer; 0 when the age is unknown (0 or less) or 220 or more.
int PercentOfPredictedMaximum(int rate, int age);

}  // namespace zave::detect
