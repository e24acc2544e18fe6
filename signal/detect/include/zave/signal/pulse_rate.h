#pragma once
// The pulse-rate averager and the heart-rate rules, as plain values: the mean of three R-R
// intervals, beats per minute, the alarm's start and end, and the share of the age-predicted
// maximal rate.

#include "zave/wintypes.h"

#include <cstdint>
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

// What the rate display is to show when beats stop coming (an asystole, or a lead gone flat):
// a rate that falls as the time since the last R wave implies, and no number at all after 10 s.
struct ShownRate {
    bool hasNumber = true;     // false: the display shows no number
    int rate = 0;              // beats a minute, when it has a number
    bool bradycardia = false;  // the bradycardia alarm condition holds
    bool operator==(const ShownRate&) const = default;
};

// The pulse rate with its watch for beats that stop, fed on the sampler's worker thread: every
// R wave (OnBeat, which averages the intervals as PulseAverager does) and every frame the
// detector saw (OnFrame). Frames are milliseconds. When no R wave has come for longer than
// the R-R interval of the bradycardia limit (3 s when no limit is set), each frame whose
// elapsed time changes the rate it implies (60000 / elapsed, rounded down, so below the limit)
// gives that rate with the bradycardia condition; from 10 s on, no number. The next R wave ends
// it. A pause counts as an interval of the average like any other (a rhythm slower than the
// limit is one), except one that reached no number: the averaging then starts afresh.
struct PulseRateWatch {
    static constexpr UINT kNoLimitMs = 3000;
    static constexpr UINT kNoNumberMs = 10000;

    PulseAverager averager;
    UINT lastBeat = 0;  // frame of the last R wave, or the first frame seen
    bool started = false;
    bool stopped = false;  // beats have stopped: the display follows this watch
    ShownRate shown;       // what this watch last gave

    // The mean interval of every third interval, as PulseAverager::OnBeat.
    std::optional<int> OnBeat(UINT r)
    {
        if (stopped && !shown.hasNumber)
            averager.Reset();
        stopped = false;
        started = true;
        lastBeat = r;
        return averager.OnBeat(r);
    }

    // A frame: what the display is to show, when beats have stopped and that changed.
    // bradycardiaLimit: beats a minute, 0 or less when none is set.
    std::optional<ShownRate> OnFrame(UINT frame, int bradycardiaLimit)
    {
        if (!started || frame < lastBeat) {
            started = true;
            lastBeat = frame;
            return std::nullopt;
        }
        const UINT elapsed = frame - lastBeat;
        const bool beyondLimit = bradycardiaLimit > 0 ? std::uint64_t(elapsed) * UINT(bradycardiaLimit) > 60000u
                                                      : elapsed > kNoLimitMs;
        if (!beyondLimit)
            return std::nullopt;
        ShownRate now;
        now.bradycardia = true;
        if (elapsed >= kNoNumberMs)
            now.hasNumber = false;
        else
            now.rate = int(60000u / elapsed);
        if (stopped && now == shown)
            return std::nullopt;
        stopped = true;
        shown = now;
        return now;
    }

    void Reset() { *this = PulseRateWatch{}; }
};

enum class AlarmChange { None, Start, End };
// A rate equal to a limit neither starts nor ends an alarm.
AlarmChange DecideAlarm(bool active, int rate, int tachy, int brady);

// The rate as a percentage of the age-predicted maximum, 220 - age for every patient, in whole
// numbers (rate * 100 / (220 - age), the remainder dropped); 0 when the age is unknown (0 or
// less) or leaves no maximum (220 or more).
int PercentOfPredictedMaximum(int rate, int age);

}  // namespace zave::detect
