#pragma once
// The logical-to-device mapping of a device context: mapping mode, window and viewport
// extents and origins, and the conversions between logical and device points with the
// rounding the drawing code was written against (to the nearest, halves away from zero).

#include "zave/wintypes.h"

namespace zave::draw {

class Mapping {
public:
    // The metric and English modes need the device's resolution in dots per inch.
    explicit Mapping(int dpiX = 96, int dpiY = 96);

    int SetMapMode(int mode);  // returns the previous mode, 0 for an unknown one
    int GetMapMode() const { return mode_; }

    // Extents change only in the isotropic and anisotropic modes and never become 0; each
    // call returns the previous value.
    SIZE SetWindowExt(int cx, int cy);
    SIZE SetViewportExt(int cx, int cy);
    POINT SetWindowOrg(int x, int y);
    POINT SetViewportOrg(int x, int y);
    POINT OffsetWindowOrg(int dx, int dy);
    SIZE GetWindowExt() const { return windowExt_; }
    SIZE GetViewportExt() const { return viewportExt_; }
    POINT GetWindowOrg() const { return windowOrg_; }
    POINT GetViewportOrg() const { return viewportOrg_; }

    POINT LPtoDP(POINT p) const;
    POINT DPtoLP(POINT p) const;
    RECT LPtoDP(const RECT& r) const;
    RECT DPtoLP(const RECT& r) const;

    // Device units per logical unit along each axis, signed: ScaleY() < 0 when y grows upwards.
    double ScaleX() const { return double(viewportExt_.cx) / windowExt_.cx; }
    double ScaleY() const { return double(viewportExt_.cy) / windowExt_.cy; }
    // Exact conversions of lengths with the signs of the axes.
    double LogicalToDeviceX(double x) const;
    double LogicalToDeviceY(double y) const;
    double DeviceToLogicalX(double x) const;
    double DeviceToLogicalY(double y) const;
    bool YGrowsUp() const { return ScaleY() < 0; }

    friend bool operator==(const Mapping&, const Mapping&) = default;

private:
    void FitIsotropic();

    int dpiX_;
    int dpiY_;
    int mode_ = 1;
    SIZE windowExt_{1, 1};
    SIZE viewportExt_{1, 1};
    POINT windowOrg_{};
    POINT viewportOrg_{};
};

}  // namespace zave::draw
