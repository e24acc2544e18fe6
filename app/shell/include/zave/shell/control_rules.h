#pragma once
// Rules of the shell's own controls and small dialogs, kept apart from their widgets: the
// progress percentage, the position text, the slider's geometry and zone dragging, the colour
// shades of the slider, the save-preference seconds and the band a floating bar must lie in.

#include "wintypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zave::shell {

// Progress dialog: (position - lower) * 100 / (upper - lower), then, unless it is 100, taken
// modulo 100, so only a position beyond the range changes. An empty range gives 0.
int ProgressPercent(int position, int lower, int upper);
std::string ProgressText(int percent);

// Position dialog: "mm:ss" from 00:00 to 59:59, exactly five characters; the position in ms,
// or nothing when the text is refused.
std::optional<LONG> ParsePositionText(const std::string& text);
// The text shown for a position: never below 00:00, minutes within the hour.
std::string PositionText(LONG positionMs);

// Custom slider: positions and pixels along a control of `length` pixels.
struct SliderGeometry {
    LONG min = 0;
    LONG max = 100;
    int length = 0;

    int PixelOf(LONG position) const;
    LONG PositionAt(int pixel) const;
};

// A store zone as the slider sees it, in frames.
struct ZoneSpan {
    DWORD start = 0;
    DWORD end = 0;
    bool Shown() const { return start < end; }
};

// Where a dragged zone marker may go: the new position, or nothing when the drag is refused
// (outside the slider's range, a start reaching its end or an end reaching its start, or inside
// another zone).
std::optional<DWORD> AcceptZoneDrag(const std::vector<ZoneSpan>& zones, int zone, bool startMarker, LONG position,
                                    LONG min, LONG max);

struct MarkerHit {
    int zone = -1;
    bool startMarker = true;
};

// The zone marker under a point of the slider's client rectangle, if any. Start markers are
// 10-pixel triangles at the zone's start, end markers end 4 pixels before the zone's end,
// both along the bottom 10 pixels.
std::optional<MarkerHit> HitZoneMarker(const std::vector<ZoneSpan>& zones, const SliderGeometry& geometry,
                                       const RECT& client, POINT point);

// Shades of a colour: each component moves by n unless that would leave 0 to 255.
COLORREF LightenColor(COLORREF color, int n);
COLORREF DarkenColor(COLORREF color, int n);

// Save preferences: the seconds after an up-down change. The up arrow reports -1.
int SecondsAfterSpin(int seconds, int delta, int minimum, int maximum);

// A floating bar is kept when its client area's top lies within this screen band.
bool IsFloatingBarReachable(int screenTop);

}  // namespace zave::shell
