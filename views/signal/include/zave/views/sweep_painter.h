#pragma once
// Draws the live sweep's page for one clip area: the paper, the grid of each channel strip and
// the channels' traces from the sweep's buffers. The window gathers what it needs from the
// document; keeping the drawing apart lets it run on any image.

#include "zave/views/sweep_state.h"
#include "zave/draw/dc.h"

#include <vector>

struct SweepPageChannel {
    int buffer = 0;         // the descriptor's index: its point buffer
    float gain = 0.0f;
    COLORREF color = 0;
};

struct SweepPage {
    RECT area{};            // logical, left < right, top > bottom
    COLORREF background = 0;
    bool showGrid = true;
    bool drawTraces = true; // false while the sampler holds no frames
    SHORT speed = 25;
    LONG channelHeight = 0;
    int lineWidth = 0;
    std::vector<SweepPageChannel> channels;  // the visible channels, top to bottom
};

inline constexpr COLORREF kSweepGridColor = 0xB06114;

// The grid of one channel strip whose bottom edge lies at y `base`: the baseline at half the
// strip's height and lines every 0.1 mV above and below it while inside the strip, drawn from
// `left` to `right`, and vertical lines over the strip's height at each x of `verticals`.
// Nothing for a gain of 0. Both signal views draw their grid with it.
void DrawStripGrid(CDC* dc, LONG base, LONG height, float gain, LONG left, LONG right,
                   const std::vector<LONG>& verticals);
// One channel's trace as a polyline; the points are in the strip's own y (0 at its bottom
// edge) and are moved to the strip whose bottom edge lies at `base`.
void DrawStripTrace(CDC* dc, std::vector<POINT>& points, LONG base, int lineWidth, COLORREF color);

// Returns TRUE when the sweep reported a completed restart (the other views follow).
bool DrawSweepPage(CDC* dc, const SweepPage& page, CSweep& sweep);
