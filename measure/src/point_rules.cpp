/*
 * Edits and hit-tests one lead's fiducial points apart from any window. Both neighbour searches
 * over the present flags serve two callers: the midpoint placement of switched-on points and the
 * bounds of a dragged point. Edits made here therefore keep present points between their
 * neighbours. The other helpers map the mouse to a candidate, a sample or a table row, and step
 * the gain.
 */
#include "point_rules.h"

#include "lead_points.h"
#include "measurement_layout.h"

#include <cmath>
#include <cstdlib>

namespace zave::measure {

std::optional<int> PresentPointBefore(const SLeadInformation& lead, int point)
{
    for (int k = point - 1; k >= 0; --k) {
        if (lead.present[k]) {
            return k;
        }
    }
    return std::nullopt;
}

std::optional<int> PresentPointAfter(const SLeadInformation& lead, int point)
{
    for (int k = point + 1; k < peltrix::kPointCount; ++k) {
        if (lead.present[k]) {
            return k;
        }
    }
    return std::nullopt;
}

int MidpointIndex(const SLeadInformation& lead, int point, int signalLength)
{
    const std::optional<int> before = PresentPointBefore(lead, point);
    const std::optional<int> after = PresentPointAfter(lead, point);
    const int previous = before ? PointIndex(lead, *before) : 0;
    const int next = after ? PointIndex(lead, *after) : signalLength - 1;
    // Rounds down: neighbours at 300 and 341 give 320.
    return (previous + next) / 2;
}

void SwitchWave(SLeadInformation& lead, int point, bool present, int signalLength)
{
    using namespace ::peltrix;
    const auto place = [&](int k) {
        lead.present[k] = true;
        PointIndex(lead, k) = MidpointIndex(lead, k, signalLength);
    };
    if (!present) {
        lead.present[point] = false;
        if (point == kP || point == kT) {
            lead.present[point - 1] = lead.present[point + 1] = false;
        }
        return;
    }
    // The peak goes first, so the onset and end then take it as their neighbour and fall on either
    // side of it.
    place(point);
    if (point == kP || point == kT) {
        place(point - 1);
        place(point + 1);
    }
}

bool MovePoint(SLeadInformation& lead, int point, int index, int signalLength)
{
    if (point < 0 || point >= peltrix::kPointCount || index < 0 || index >= signalLength) {
        return false;
    }
    const std::optional<int> before = PresentPointBefore(lead, point);
    const std::optional<int> after = PresentPointAfter(lead, point);
    // Reaching a neighbour counts as a collision: with Q at 300 and S at 342, R may move only to
    // 301 through 341.
    if ((before && PointIndex(lead, *before) >= index) || (after && PointIndex(lead, *after) <= index)) {
        return false;
    }
    PointIndex(lead, point) = index;
    return true;
}

float ZoomedGain(float gain, bool zoomIn)
{
    if (zoomIn) {
        // From 1.0, zooming in gives 2.0 and zooming out gives 0.5.
        return gain == 0.5f ? 1.0f : 2.0f;
    }
    return gain == 2.0f ? 1.0f : 0.5f;
}

int PickNearest(std::span<const std::optional<int>> candidateXs, int mouseX)
{
    int best = -1;
    int bestDistance = 0;
    for (std::size_t i = 0; i < candidateXs.size(); ++i) {
        if (!candidateXs[i]) {
            continue;
        }
        const int distance = std::abs(mouseX - *candidateXs[i]);
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    // A tie keeps the earlier candidate; a distance of 3 pixels picks, 4 does not.
    return best >= 0 && bestDistance < kPickDistance ? best : -1;
}

int SampleAtX(int mouseX, int left, int xOffset, float xScale, float inverseXScale)
{
    // Left 10, offset 5, scale 2, inverse 0.5 and mouse 27 give (27 - 20) * 0.5 = 3.5, truncated
    // to 3.
    return static_cast<int>((mouseX - (left + xOffset * xScale)) * inverseXScale);
}

int TableRowAt(int y)
{
    for (int slot = 0; slot < kTableRowCount; ++slot) {
        const RECT box = TableRowNameBox(slot);
        if (y > box.top && y < box.bottom) {
            // Rows count from 1, and a y exactly on a box edge falls in no row.
            return slot + 1;
        }
    }
    return -1;
}

}  // namespace zave::measure
