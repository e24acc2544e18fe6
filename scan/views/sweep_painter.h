#pragma once
// Draws the live sweep's page for one clip area: the paper, the grid of each channel strip and
// the channels' traces from the sweep's buffers. The window gathers what it needs from the
// document; keeping the drawing apart lets it run on any image.

#include "sweep_state.h"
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

// Returns TRUE when the sweep reported a completed restart (the other views follow).
bool DrawSweepPage(CDC* dc, const SweepPage& page, CSweep& sweep);
