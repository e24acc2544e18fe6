/*
 * Converts points between logical and device coordinates for one device context. SetMapMode fixes
 * the extents of the fixed modes from the resolution given at construction. SetWindowExt and
 * SetViewportExt take effect only after the mode is MM_ISOTROPIC or MM_ANISOTROPIC, and the
 * isotropic mode refits the viewport after every change. Each conversion subtracts the origin of
 * its source frame, scales by the ratio of extents through ScaleRound, and adds the origin of its
 * target frame, so every conversion reads the same extents and origins.
 */
#include "zave/draw/mapping.h"

#include "zave/draw/gdi.h"

#include <cstdlib>

namespace zave::draw {

namespace {

// (value * numerator / denominator) rounded to the nearest, halves away from zero, with no
// overflow for any 32-bit inputs.
LONG ScaleRound(std::int64_t value, std::int64_t numerator, std::int64_t denominator)
{
    std::int64_t product = value * numerator;
    // Making the denominator positive lets the product's sign alone pick the rounding direction.
    // For example, 3 * 1 / -2 becomes -3 / 2, which gives (-3 - 1) / 2 = -2. A zero denominator is
    // never guarded here; the extents are kept nonzero for this reason.
    if (denominator < 0) {
        product = -product;
        denominator = -denominator;
    }
    const std::int64_t half = denominator / 2;
    // Integer division truncates toward zero, so moving the product half a divisor away from zero
    // first rounds to the nearest with halves going outwards. For example, 1 / 2 gives (1 + 1) / 2
    // = 1, and -1 / 2 gives -1.
    const std::int64_t result = product >= 0 ? (product + half) / denominator : (product - half) / denominator;
    return static_cast<LONG>(result);
}

}  // namespace

// A resolution of zero or below falls back to 96 dots per inch.
Mapping::Mapping(int dpiX, int dpiY) : dpiX_(dpiX > 0 ? dpiX : 96), dpiY_(dpiY > 0 ? dpiY : 96) {}

int Mapping::SetMapMode(int mode)
{
    // An unknown mode returns 0 and leaves the mode and the extents as they were.
    const int previous = mode_;
    // The metric modes: so many logical units to the inch, y growing upwards.
    auto perInch = [&](int units) {
        windowExt_ = {units, units};
        // The negative viewport height makes logical y grow upwards. At 600 dpi in MM_HIMETRIC,
        // 2540 units map to 600 pixels and y -2540 maps to +600.
        viewportExt_ = {dpiX_, -dpiY_};
    };
    switch (mode) {
    case MM_TEXT:
        // One logical unit is one device pixel, with y growing downwards.
        windowExt_ = {1, 1};
        viewportExt_ = {1, 1};
        break;
    case MM_LOMETRIC: perInch(254); break;
    case MM_HIMETRIC: perInch(2540); break;
    case MM_LOENGLISH: perInch(100); break;
    case MM_HIENGLISH: perInch(1000); break;
    case MM_TWIPS: perInch(1440); break;
    case MM_ISOTROPIC:
        // The current extents are refitted at once so that logical units are square from the
        // moment this mode is set.
        mode_ = mode;
        FitIsotropic();
        return previous;
    case MM_ANISOTROPIC: break;  // keeps the extents of the mode before
    default: return 0;
    }
    mode_ = mode;
    return previous;
}

SIZE Mapping::SetWindowExt(int cx, int cy)
{
    const SIZE previous = windowExt_;
    // Outside the two scalable modes the call changes nothing but still returns the current
    // extent. A zero in either component also rejects the whole call.
    if ((mode_ == MM_ISOTROPIC || mode_ == MM_ANISOTROPIC) && cx != 0 && cy != 0) {
        windowExt_ = {cx, cy};
        if (mode_ == MM_ISOTROPIC)
            FitIsotropic();
    }
    return previous;
}

SIZE Mapping::SetViewportExt(int cx, int cy)
{
    const SIZE previous = viewportExt_;
    if ((mode_ == MM_ISOTROPIC || mode_ == MM_ANISOTROPIC) && cx != 0 && cy != 0) {
        viewportExt_ = {cx, cy};
        if (mode_ == MM_ISOTROPIC)
            FitIsotropic();
    }
    return previous;
}

// In the isotropic mode one logical unit is as long on both axes: the viewport extent of the
// axis with the larger scale shrinks, keeping its sign.
void Mapping::FitIsotropic()
{
    // Example: window 1000 x 1000 and viewport 400 x -200 give scales of 0.4 and 0.2. The x extent
    // then becomes 400 * (200 * 1000) / (400 * 1000) = 200, so both axes map 1000 units to 200
    // pixels.
    const double sx = std::abs(ScaleX());
    const double sy = std::abs(ScaleY());
    if (sx > sy)
        viewportExt_.cx = ScaleRound(viewportExt_.cx, std::abs(viewportExt_.cy) * std::int64_t(std::abs(windowExt_.cx)),
                                     std::abs(viewportExt_.cx) * std::int64_t(std::abs(windowExt_.cy)));
    else if (sy > sx)
        viewportExt_.cy = ScaleRound(viewportExt_.cy, std::abs(viewportExt_.cx) * std::int64_t(std::abs(windowExt_.cy)),
                                     std::abs(viewportExt_.cy) * std::int64_t(std::abs(windowExt_.cx)));
    // Rounding a tiny scale can yield 0. Clamping to 1 keeps the extents nonzero, which the
    // divisions in ScaleRound and in ScaleX and ScaleY need.
    if (viewportExt_.cx == 0)
        viewportExt_.cx = 1;
    if (viewportExt_.cy == 0)
        viewportExt_.cy = 1;
}

// Origins are accepted in every mode and take any value.
POINT Mapping::SetWindowOrg(int x, int y)
{
    const POINT previous = windowOrg_;
    windowOrg_ = {x, y};
    return previous;
}

POINT Mapping::SetViewportOrg(int x, int y)
{
    const POINT previous = viewportOrg_;
    viewportOrg_ = {x, y};
    return previous;
}

POINT Mapping::OffsetWindowOrg(int dx, int dy)
{
    // The return value is the origin before the offset.
    return SetWindowOrg(windowOrg_.x + dx, windowOrg_.y + dy);
}

// The subtraction is done in 64 bits so that far points do not overflow. Example: window 10000 x
// -19000 and viewport 960 x 500 map y -19000 to -19000 * 500 / -19000 = 500.
POINT Mapping::LPtoDP(POINT p) const
{
    return {ScaleRound(std::int64_t(p.x) - windowOrg_.x, viewportExt_.cx, windowExt_.cx) + viewportOrg_.x,
            ScaleRound(std::int64_t(p.y) - windowOrg_.y, viewportExt_.cy, windowExt_.cy) + viewportOrg_.y};
}

// Both directions round, so a round trip can move a point. With window 2 x 2 and viewport 1 x -1,
// logical (1, 1) becomes device (1, -1), which converts back to (2, 2).
POINT Mapping::DPtoLP(POINT p) const
{
    return {ScaleRound(std::int64_t(p.x) - viewportOrg_.x, windowExt_.cx, viewportExt_.cx) + windowOrg_.x,
            ScaleRound(std::int64_t(p.y) - viewportOrg_.y, windowExt_.cy, viewportExt_.cy) + windowOrg_.y};
}

// The corners are converted independently and left unsorted, so a y-up mapping can return top
// below bottom. With window 2 x 2 and viewport 1 x -1, {0, 0, 5, -5} becomes {0, 0, 3, 3}.
RECT Mapping::LPtoDP(const RECT& r) const
{
    const POINT a = LPtoDP(POINT{r.left, r.top});
    const POINT b = LPtoDP(POINT{r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

RECT Mapping::DPtoLP(const RECT& r) const
{
    const POINT a = DPtoLP(POINT{r.left, r.top});
    const POINT b = DPtoLP(POINT{r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

// Lengths use the scale only, with no origins and no rounding, and keep the axis sign: a y length
// turns negative when y grows up.
double Mapping::LogicalToDeviceX(double x) const { return x * ScaleX(); }
double Mapping::LogicalToDeviceY(double y) const { return y * ScaleY(); }
double Mapping::DeviceToLogicalX(double x) const { return x / ScaleX(); }
double Mapping::DeviceToLogicalY(double y) const { return y / ScaleY(); }

}  // namespace zave::draw
