#pragma once
// The rules of editing a beat by hand, apart from any window: where a switched-on wave is
// placed, how far a dragged point may go, which point or caliper a click picks, the gain
// steps, how a mouse x becomes a sample, and which table row lies under the mouse.

#include "zave/peltrix.h"

#include <optional>
#include <span>
#include <vector>

namespace zave::measure {

// A pick takes the candidate nearest the mouse when it is closer than this, in pixels.
inline constexpr int kPickDistance = 4;

// The point numbers of the wave check labels P, Qi, Q, R, S, J, T.
inline constexpr int kWaveLabelPoints[7] = {peltrix::kP, peltrix::kQi, peltrix::kQ, peltrix::kR,
                                            peltrix::kS, peltrix::kJ,  peltrix::kT};

// The nearest present point before (k-1 down to 0) or after (k+1 up to 10) point k.
std::optional<int> PresentPointBefore(const SLeadInformation& lead, int point);
std::optional<int> PresentPointAfter(const SLeadInformation& lead, int point);

// Halfway between the nearest present neighbours of the point, the buffer's ends standing in
// for missing ones.
int MidpointIndex(const SLeadInformation& lead, int point, int signalLength);

// Sets the presence of a wave's point as its check label does: P and T bring their onset and
// end with them, and every point switched on is placed by the midpoint rule (the peak first).
void SwitchWave(SLeadInformation& lead, int point, bool present, int signalLength);

// Moves a point to a sample unless that leaves the buffer or reaches a present neighbour;
// never moves another point. True when it moved.
bool MovePoint(SLeadInformation& lead, int point, int index, int signalLength);

// 0.5 -> 1.0 -> 2.0 in, the reverse out; the ends stay.
float ZoomedGain(float gain, bool zoomIn);

// The candidate (screen x, absent when it cannot be picked) nearest to the mouse x and closer
// than kPickDistance; an earlier one wins a tie. -1 when none.
int PickNearest(std::span<const std::optional<int>> candidateXs, int mouseX);

// The sample under mouse x in a view starting at `left` that shows the beat shifted by
// xOffset samples.
int SampleAtX(int mouseX, int left, int xOffset, float xScale, float inverseXScale);

// The table row (1 to 16, by results slot + 1) whose name box holds y strictly inside, or -1.
int TableRowAt(int y);

}  // namespace zave::measure
