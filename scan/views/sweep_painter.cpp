/*
 * Fills one clip area of the sweep page with its paper colour, draws each channel strip's grid,
 * then each channel's trace from a slice copied out of the sweep. The clip's left and right edges
 * are turned into a millisecond range at the page speed through CSweep::WidthMsOf. That range
 * bounds both the 40 ms grid lines and the slice asked of the sweep. Channel n fills the strip
 * from -(n+1)*channelHeight up to -n*channelHeight. Each pen it selects is put back before it
 * returns.
 */
#include "sweep_painter.h"

#include <algorithm>

bool DrawSweepPage(CDC* dc, const SweepPage& page, CSweep& sweep)
{
    const RECT& area = page.area;
    dc->FillSolidRect(&area, page.background);
    const LONG height = page.channelHeight;
    const SHORT speed = page.speed;
    int firstMs = CSweep::WidthMsOf(std::max<LONG>(area.left, 0), speed);
    // A clip that does not start at the left edge reaches 10 ms further back, never below 0, so
    // points just left of the clip are part of the slice.
    if (area.left > 0)
        firstMs = std::max(firstMs - 10, 0);
    // One millisecond past the one at the clip's right edge.
    const int lastMs = CSweep::WidthMsOf(std::max<LONG>(area.right, 0), speed) + 1;

    // Grid: every 0.1 mV about the middle of each strip, and every 40 ms.
    if (page.showGrid && height > 0) {
        const CPen previous = dc->SelectObject(CPen(PS_SOLID, 0, kSweepGridColor));
        for (std::size_t n = 0; n < page.channels.size(); ++n) {
            const float gain = page.channels[n].gain;
            if (gain == 0.0f)
                continue;
            const LONG base = -LONG(n + 1) * height;
            const LONG middle = base + height / 2;
            dc->MoveTo(area.left, middle);
            dc->LineTo(area.right, middle);
            // Spacing of the 0.1 mV lines in logical units. For example, gain 1.0 and height 1024
            // give MulDiv(200, 1024, 4096) = 50, so lines every 50 units on both sides of the
            // middle, up to half the strip. A step of 0 or less draws no lines.
            const int step = MulDiv(int(gain * 200), height, 4096);
            for (LONG k = step; step > 0 && k <= height / 2; k += step) {
                dc->MoveTo(area.left, middle + k);
                dc->LineTo(area.right, middle + k);
                dc->MoveTo(area.left, middle - k);
                dc->LineTo(area.right, middle - k);
            }
            // Rounds firstMs up to a multiple of 40: 95 becomes 120, and 80 stays 80.
            for (int ms = (firstMs + 39) / 40 * 40; ms <= lastMs; ms += 40) {
                const LONG x = CSweep::XOfMs(ms, speed);
                dc->MoveTo(x, base);
                dc->LineTo(x, base + height);
            }
        }
        dc->SelectObject(previous);
    }

    // Without traces no slice is taken, so no restart is reported.
    if (!page.drawTraces || page.channels.empty())
        return false;
    std::vector<int> buffers;
    for (const SweepPageChannel& channel : page.channels)
        buffers.push_back(channel.buffer);
    // A copy, so nothing is drawn while the sweep lock is held.
    CSweep::DrawSlice slice = sweep.TakeDrawSlice(firstMs, lastMs, buffers, speed);
    const CPen previous = dc->GetCurrentPen();
    for (std::size_t n = 0; n < page.channels.size() && n < slice.channels.size(); ++n) {
        std::vector<POINT>& points = slice.channels[n];
        // Polyline needs at least two points.
        if (points.size() < 2)
            continue;
        const LONG base = -LONG(n + 1) * height;
        // Slice points are relative to their strip; adding base moves them into strip n.
        for (POINT& p : points)
            p.y += base;
        dc->SelectObject(CPen(PS_SOLID, page.lineWidth, page.channels[n].color));
        dc->Polyline(points.data(), int(points.size()));
    }
    dc->SelectObject(previous);
    return slice.restartDone;
}
