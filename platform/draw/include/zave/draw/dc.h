#pragma once
// CDC: the device context the program draws through, in the manner of the Windows one: a
// mapping, selected pen, brush and font, text colour and background, and the drawing calls.
// It lays text out itself (lines, word breaks, alignment, ellipses) so every back end shows
// the same lines, and hands each primitive in logical coordinates to its device.
//
// Text measuring needs Qt's font database, so a QGuiApplication (the offscreen platform is
// enough) must exist before the first text call; shapes need nothing.

#include "zave/draw/device.h"
#include "zave/draw/gdi.h"
#include "zave/draw/mapping.h"

#include <string>
#include <string_view>
#include <vector>

class CDC {
public:
    explicit CDC(zave::draw::DrawDevice& device);
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    bool IsPrinting() const { return info_.printing; }
    int GetDeviceCaps(int index) const;
    const zave::draw::Mapping& GetMapping() const { return state_.mapping; }

    // Mapping.
    int SetMapMode(int mode) { return state_.mapping.SetMapMode(mode); }
    int GetMapMode() const { return state_.mapping.GetMapMode(); }
    SIZE SetWindowExt(int cx, int cy) { return state_.mapping.SetWindowExt(cx, cy); }
    SIZE SetWindowExt(SIZE size) { return SetWindowExt(size.cx, size.cy); }
    SIZE SetViewportExt(int cx, int cy) { return state_.mapping.SetViewportExt(cx, cy); }
    SIZE SetViewportExt(SIZE size) { return SetViewportExt(size.cx, size.cy); }
    POINT SetWindowOrg(int x, int y) { return state_.mapping.SetWindowOrg(x, y); }
    POINT SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
    POINT SetViewportOrg(int x, int y) { return state_.mapping.SetViewportOrg(x, y); }
    POINT SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    POINT OffsetWindowOrg(int dx, int dy) { return state_.mapping.OffsetWindowOrg(dx, dy); }
    SIZE GetWindowExt() const { return state_.mapping.GetWindowExt(); }
    SIZE GetViewportExt() const { return state_.mapping.GetViewportExt(); }
    POINT GetWindowOrg() const { return state_.mapping.GetWindowOrg(); }
    POINT GetViewportOrg() const { return state_.mapping.GetViewportOrg(); }
    void LPtoDP(POINT* points, int count = 1) const;
    void LPtoDP(RECT* rect) const;
    void DPtoLP(POINT* points, int count = 1) const;
    void DPtoLP(RECT* rect) const;

    // Objects: selecting copies the object in and returns the one it replaces.
    CPen SelectObject(const CPen& pen);
    CBrush SelectObject(const CBrush& brush);
    CFont SelectObject(const CFont& font);
    // Selects a stock pen, brush or font; false for an unknown id.
    bool SelectStockObject(int stockObject);
    const CPen& GetCurrentPen() const { return state_.pen; }
    const CBrush& GetCurrentBrush() const { return state_.brush; }
    const CFont& GetCurrentFont() const { return state_.font; }

    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return state_.textColor; }
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return state_.bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return state_.bkMode; }
    UINT SetTextAlign(UINT align);
    UINT GetTextAlign() const { return state_.textAlign; }
    int SetROP2(int mode);

    // Saves mapping, objects, colours and modes; RestoreDC(-1) restores the last saved.
    int SaveDC();
    bool RestoreDC(int savedDC);

    // Lines and shapes, with the selected pen (outline) and brush (fill).
    POINT MoveTo(int x, int y);
    POINT MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    bool LineTo(int x, int y);
    bool LineTo(POINT p) { return LineTo(p.x, p.y); }
    POINT GetCurrentPosition() const { return position_; }
    bool Polyline(const POINT* points, int count);
    bool Polygon(const POINT* points, int count);
    bool Rectangle(int left, int top, int right, int bottom);
    bool Rectangle(const RECT* rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
    bool Ellipse(int left, int top, int right, int bottom);
    bool Ellipse(const RECT* rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
    void FillRect(const RECT* rect, const CBrush& brush);
    void FillSolidRect(const RECT* rect, COLORREF color);
    void DrawFocusRect(const RECT* rect);
    void InvertRect(const RECT* rect);
    // The source rectangle of the image stretched into the destination, as a picture is.
    void StretchImage(const RECT& destination, const QImage& image, const RECT& source);

    // Text in UTF-8, upright whatever way y grows.
    bool TextOut(int x, int y, std::string_view text);
    // Returns the height of the text in logical units (from the rectangle's top to the bottom
    // of the text when it is centred or bottom-aligned); DT_CALCRECT draws nothing and
    // widens or lowers the rectangle to the text.
    int DrawText(std::string_view text, RECT* rect, UINT format);
    SIZE GetTextExtent(std::string_view text) const;
    bool GetTextMetrics(TEXTMETRIC* metrics) const;

private:
    struct State {
        zave::draw::Mapping mapping;
        CPen pen;
        CBrush brush;
        CFont font;
        COLORREF textColor = RGB(0, 0, 0);
        COLORREF bkColor = RGB(255, 255, 255);
        int bkMode = OPAQUE;
        UINT textAlign = TA_LEFT | TA_TOP;
        int rop2 = R2_COPYPEN;
    };

    zave::draw::Primitive Make(zave::draw::PrimitiveKind kind) const;
    void Emit(const zave::draw::Primitive& primitive);

    zave::draw::DrawDevice& device_;
    zave::draw::DeviceInfo info_;
    State state_;
    std::vector<State> saved_;
    POINT position_{};
};
