#pragma once
// Where a lead's samples fall on the screen: the display transform of the views, the screen
// y of every sample in the large view and in the lead's small view, and the side on which
// each fiducial point's name is written.

#include "zave/peltrix.h"

#include "zave/wintypes.h"

#include <vector>

namespace zave::measure {

// The large view spans 1200 ms and 4000 µV whatever its size.
inline constexpr float kViewMilliseconds = 1200.0f;
inline constexpr float kViewMicrovolts = 4000.0f;

struct DisplayTransform {
    float largeXScale = 0.0f;  // pixels per sample
    float largeYScale = 0.0f;  // pixels per sample unit
    float smallXScale = 0.0f;
    float smallYScale = 0.0f;
    int largeHalfHeight = 0;
    int smallHalfHeight = 0;
    float inverseLargeXScale = 0.0f;
    float inverseLargeYScale = 0.0f;
};

struct SLeadDisplay {
    std::vector<int> largeY;
    std::vector<int> smallY;
    std::vector<int> basalLargeY;
    std::vector<int> basalSmallY;
    float gain = 1.0f;
    float beatOffset = 0.0f;   // sample units added to the beat
    float basalOffset = 0.0f;  // sample units added to the basal beat
    bool labelAbove[peltrix::kPointCount] = {};
};

DisplayTransform ComputeTransform(const RECT& largeView, const RECT& firstSmallView, float period, float qStep);

// Fills largeY and smallY of a lead from its samples, baseline, gain and offset.
void ComputeBeatDisplay(const SLeadInformation& lead, int signalLength, const DisplayTransform& transform,
                        const RECT& largeView, const RECT& smallView, SLeadDisplay& display);
void ComputeBasalDisplay(const SLeadInformation& lead, int basalSignalLength, const DisplayTransform& transform,
                         const RECT& largeView, const RECT& smallView, SLeadDisplay& display);

// Screen x of sample i in a view whose left edge is `left`.
inline int ScreenX(int left, int sample, int xOffset, float xScale)
{
    return static_cast<int>(left + (sample + xOffset) * xScale);
}

// Sets the label sides of the points of one lead from where its waves lie against the
// baseline; flags of absent points that no rule names keep their values.
void ApplyLabelSideRule(const SLeadInformation& lead, SLeadDisplay& display);

}  // namespace zave::measure
