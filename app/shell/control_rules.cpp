/*
 * Stateless helpers for the shell's controls: they map slider positions to pixels and back, check
 * where a zone marker may be dragged, find which zone marker a point falls on, and shift colours
 * lighter or darker. Every function works only on the values passed in.
 */
#include "zave/shell/control_rules.h"

#include <algorithm>

namespace zave::shell {

int SliderGeometry::PixelOf(LONG position) const
{
    // An empty range has no scale, so every position maps to pixel 0 and no division by zero
    // happens.
    if (max == min)
        return 0;
    // For example, min 0, max 1000, length 200 and position 250 give 200 * 250 / 1000 = 50.
    return int(double(length) * double(position - min) / double(max - min));
}

LONG SliderGeometry::PositionAt(int pixel) const
{
    if (length <= 0)
        return min;
    // This is the inverse of PixelOf, truncated toward zero. With the same slider, pixel 50 gives
    // 50 * 1000 / 200 + 0 = 250.
    return LONG(double(pixel) * double(max - min) / double(length) + double(min));
}

std::optional<DWORD> AcceptZoneDrag(const std::vector<ZoneSpan>& zones, int zone, bool startMarker, LONG position,
                                    LONG min, LONG max)
{
    if (zone < 0 || zone >= int(zones.size()) || position < min || position > max || position < 0)
        return std::nullopt;
    const DWORD p = DWORD(position);
    const ZoneSpan& dragged = zones[std::size_t(zone)];
    if (startMarker && p >= dragged.end)
        return std::nullopt;
    if (!startMarker && p <= dragged.start)
        return std::nullopt;
    // The position may not fall inside another zone, ends included. With zones 10..20 and 30..40,
    // dragging zone 0's end to 30 is refused and dragging it to 25 returns 25.
    for (int i = 0; i < int(zones.size()); ++i) {
        if (i != zone && zones[std::size_t(i)].start <= p && p <= zones[std::size_t(i)].end)
            return std::nullopt;
    }
    return p;
}

std::optional<MarkerHit> HitZoneMarker(const std::vector<ZoneSpan>& zones, const SliderGeometry& geometry,
                                       const RECT& client, POINT point)
{
    // Markers are only in the bottom 10 pixels of the client area. The first shown zone with a
    // matching start or end band wins.
    if (point.y < client.bottom - 10 || point.y > client.bottom)
        return std::nullopt;
    for (int i = 0; i < int(zones.size()); ++i) {
        const ZoneSpan& zone = zones[std::size_t(i)];
        if (!zone.Shown())
            continue;
        const int t = std::max<int>(geometry.PixelOf(LONG(zone.start)), client.left + 2);
        if (point.x >= client.left + t && point.x <= client.left + t + 10)
            return MarkerHit{i, true};
        const int w = std::min<int>(client.right, client.left + geometry.PixelOf(LONG(zone.end)));
        if (point.x >= w - 14 && point.x <= w - 4)
            return MarkerHit{i, false};
    }
    return std::nullopt;
}

namespace {

COLORREF Shade(COLORREF color, int n)
{
    int parts[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
    for (int& part : parts) {
        const int moved = part + n;
        // A channel that would leave 0..255 keeps its old value instead of being clamped. For
        // example, (250, 100, 0) lightened by 10 becomes (250, 110, 10).
        if (moved >= 0 && moved <= 255)
            part = moved;
    }
    return RGB(parts[0], parts[1], parts[2]);
}

}  // namespace

COLORREF LightenColor(COLORREF color, int n) { return Shade(color, n); }
COLORREF DarkenColor(COLORREF color, int n) { return Shade(color, -n); }

bool IsFloatingBarReachable(int screenTop) { return screenTop >= 6 && screenTop <= 858; }

}  // namespace zave::shell
