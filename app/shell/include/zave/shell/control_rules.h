#pragma once
// Rules of the shell's own controls, kept apart from their widgets: the slider's geometry and
// zone dragging, the colour shades of the slider and the band a floating bar must lie in.

#include "zave/wintypes.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zave::shell {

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

// A floating bar is kept when its client area's top lies within this screen band.
bool IsFloatingBarReachable(int screenTop);

}  // namespace zave::shell
