#pragma once
// The real-time R-wave detector as a small module: its whole state in one struct and one step
// per frame, so it runs the same on the live recording and on a plain array of frames.
//
// Only every fourth frame is examined (the filters run at 250 Hz). The signal passes four
// integer-coefficient filter stages (coefficients over 256, in double precision); the
// magnitude of the last stage's output is compared with a threshold that follows the last
// peak, with a refractory period of 190 frames after each detection and a slow decay of the
// threshold when no R wave comes.

#include "zave/wintypes.h"

namespace zave::detect {

inline constexpr UINT kRefractoryFrames = 190;
// A detection needs at least this output: the threshold's floor. Without it a flat lead (an
// output of 0 with a peak and threshold of 0) would "detect" every 192 frames for ever.
inline constexpr double kThresholdFloor = 10.0;

struct RWaveState {
    UINT last = 0;           // frame of the last detection (L)
    double threshold = 0.0;  // T
    double peak = 0.0;       // P
    // Filter histories: [0] the previous value, [1] the one before it.
    double x[2] = {0, 0};
    double y1[2] = {0, 0};
    double y2[2] = {0, 0};
    double y3[2] = {0, 0};
    double y4[2] = {0, 0};
};

constexpr bool IsExaminedFrame(UINT frame) { return frame % 4 == 0; }

// One frame: `x` is the watched lead's value (stored word minus the sampler's offset). True
// when `frame` is an R wave; frames that are not examined return false and change nothing.
bool RWaveStep(RWaveState& state, UINT frame, double x);

}  // namespace zave::detect
