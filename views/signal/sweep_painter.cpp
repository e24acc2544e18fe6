/*
 * Paints one page of the live sweep: a background fill, an optional grid in each channel strip,
 * and each channel's trace copied out of a CSweep. Strip n spans y from -(n+1)·height up to
 * -n·height, so strips stack downward from 0. DrawSweepPage turns the area's x range into
 * milliseconds, draws the grids, then takes one DrawSlice from the sweep and passes each channel's
 * points to DrawStripTrace.
 */
#include "zave/views/sweep_painter.h"

#include <algorithm>

void DrawStripGrid(CDC* dc, LONG base, LONG height, float gain, LONG left, LONG right,
                   const std::vector<LONG>& verticals)
{
    if (gain == 0.0f || height <= 0)
        return;
    const CPen previous = dc->SelectObject(CPen(PS_SOLID, 0, kSweepGridColor));
    const LONG half = height / 2;
    const LONG middle = base + half;
    dc->MoveTo(left, middle);
    dc->LineTo(right, middle);
    // This is 100 stored units at this gain, in ScaleValue's terms. For example, height 4096 and
    // gain 1 give 200, so there are ten lines on each side of the middle. A step of 0 or less
    // draws only the middle line.
    const int step = MulDiv(int(gain * 200), height, 4096);
    for (LONG k = step; step > 0 && half + k < height; k += step) {
        dc->MoveTo(left, middle + k);
        dc->LineTo(right, middle + k);
    }
    for (LONG k = step; step > 0 && half - k > 0; k += step) {
        dc->MoveTo(left, middle - k);
        dc->LineTo(right, middle - k);
    }
    for (LONG x : verticals) {
        dc->MoveTo(x, base);
        dc->LineTo(x, base + height);
    }
    dc->SelectObject(previous);
}

void DrawStripTrace(CDC* dc, std::vector<POINT>& points, LONG base, int lineWidth, COLORREF color)
{
    if (points.size() < 2)
        return;
    // Points arrive relative to their strip. Shifting them in place moves them into page
    // coordinates.
    for (POINT& p : points)
        p.y += base;
    const CPen previous = dc->SelectObject(CPen(PS_SOLID, lineWidth, color));
    dc->Polyline(points.data(), int(points.size()));
    dc->SelectObject(previous);
}

bool DrawSweepPage(CDC* dc, const SweepPage& page, CSweep& sweep)
{
    const RECT& area = page.area;
    dc->FillSolidRect(&area, page.background);
    const LONG height = page.channelHeight;
    const SHORT speed = page.speed;
    int firstMs = CSweep::WidthMsOf(std::max<LONG>(area.left, 0), speed);
    // Past the left edge the span starts 10 ms earlier, but never before 0.
    if (area.left > 0)
        firstMs = std::max(firstMs - 10, 0);
    const int lastMs = CSweep::WidthMsOf(std::max<LONG>(area.right, 0), speed) + 1;

    // Grid: every 0.1 mV about the middle of each strip, and every 40 ms.
    if (page.showGrid && height > 0) {
        std::vector<LONG> verticals;
        // Starts at the first multiple of 40 at or after firstMs: 95 gives 120.
        for (int ms = (firstMs + 39) / 40 * 40; ms <= lastMs; ms += 40)
            verticals.push_back(CSweep::XOfMs(ms, speed));
        for (std::size_t n = 0; n < page.channels.size(); ++n)
            DrawStripGrid(dc, -LONG(n + 1) * height, height, page.channels[n].gain, area.left, area.right, verticals);
    }

    // With traces off or no channels, the sweep is not touched and no restart is reported.
    if (!page.drawTraces || page.channels.empty())
        return false;
    std::vector<int> buffers;
    for (const SweepPageChannel& channel : page.channels)
        buffers.push_back(channel.buffer);
    // A copy, so nothing is drawn while the sweep lock is held.
    CSweep::DrawSlice slice = sweep.TakeDrawSlice(firstMs, lastMs, buffers, speed);
    for (std::size_t n = 0; n < page.channels.size() && n < slice.channels.size(); ++n)
        DrawStripTrace(dc, slice.channels[n], -LONG(n + 1) * height, page.lineWidth, page.channels[n].color);
    // This is true only on the call that consumes a finished restart.
    return slice.restartDone;
}
