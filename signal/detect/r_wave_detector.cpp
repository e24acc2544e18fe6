#include "zave/signal/r_wave_detector.h"

#include <cmath>

namespace zave::detect {

namespace {

void Shift(double (&history)[2], double value)
{
    history[1] = history[0];
    history[0] = value;
}

}  // namespace

bool RWaveStep(RWaveState& s, UINT frame, double x)
{
    if (!IsExaminedFrame(frame))
        return false;
    const double y1 = x + s.x[1] + (450.0 * s.y1[0] - 211.0 * s.y1[1] - 160.0 * s.x[0]) / 256.0;
    const double y2 = y1 + s.y1[1] + (470.0 * s.y2[0] - 223.0 * s.y2[1] - 511.0 * s.y1[0]) / 256.0;
    const double y3 = y2 + s.y2[0] + 198.0 * s.y3[0] / 256.0;
    // The fourth stage feeds back the third stage's older value, not its own.
    const double y4 = y3 - s.y3[0] + 208.0 * s.y3[1] / 256.0;
    const double e = std::fabs(y4 + s.y4[1]);

    const UINT d = frame - s.last;  // unsigned on purpose: frames before L wrap to large values
    if (d < kRefractoryFrames) {
        if (e > s.peak)
            s.peak = e;
        s.threshold = s.peak;
    } else if (e >= s.threshold && e >= kThresholdFloor) {
        // A detection leaves the filter histories where they were.
        s.peak = s.threshold;
        s.last = frame;
        return true;
    } else if (s.threshold > 0.5 * s.peak) {
        s.threshold = s.peak * std::exp(-1.666 * (d * 0.001 - 0.19));
        if (s.threshold < kThresholdFloor)
            s.threshold = kThresholdFloor;
    } else {
        s.threshold = 0.5 * s.peak;
        if (d > 2000) {
            s.peak = 0.5 * s.peak;
            s.last = frame - kRefractoryFrames;
        }
    }
    Shift(s.x, x);
    Shift(s.y1, y1);
    Shift(s.y2, y2);
    Shift(s.y3, y3);
    Shift(s.y4, y4);
    return false;
}

}  // namespace zave::detect
