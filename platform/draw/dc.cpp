/*
 * Implements the device context. It keeps a current State (mapping, pen, brush, font, colours and
 * modes) that the setters swap and that SaveDC and RestoreDC push onto and pop from a stack. Each
 * drawing call stamps a Primitive with that state through Make and passes it, with the mapping, to
 * the device through Emit. Coordinates stay logical, and the device applies the mapping. Text
 * calls first resolve the selected font for the current mapping and the device's vertical dpi,
 * then place the text, so the lines handed over are already laid out. The device's info is read
 * only once, at construction.
 */
#include "zave/draw/dc.h"

#include "device_font.h"
#include "text_layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

using zave::draw::Primitive;
using zave::draw::PrimitiveKind;

CDC::CDC(zave::draw::DrawDevice& device) : device_(device), info_(device.Info())
{
    // The initial mapping is built from the device's dpi, which is taken here along with the rest
    // of the device info.
    state_.mapping = zave::draw::Mapping(info_.dpiX, info_.dpiY);
}

int CDC::GetDeviceCaps(int index) const
{
    switch (index) {
    case HORZRES: return info_.horzRes;
    case VERTRES: return info_.vertRes;
    case LOGPIXELSX: return info_.dpiX;
    case LOGPIXELSY: return info_.dpiY;
    // Millimetres from pixels and dots per inch, at 25.4 mm to the inch: 1920 pixels at 96 dpi
    // give MulDiv(1920, 254, 960) = 508.
    case HORZSIZE: return MulDiv(info_.horzRes, 254, info_.dpiX * 10);
    case VERTSIZE: return MulDiv(info_.vertRes, 254, info_.dpiY * 10);
    case PHYSICALWIDTH: return info_.physicalWidth;
    case PHYSICALHEIGHT: return info_.physicalHeight;
    case PHYSICALOFFSETX: return info_.physicalOffsetX;
    case PHYSICALOFFSETY: return info_.physicalOffsetY;
    // Indexes not listed report 0.
    default: return 0;
    }
}

void CDC::LPtoDP(POINT* points, int count) const
{
    for (int i = 0; i < count; ++i)
        points[i] = state_.mapping.LPtoDP(points[i]);
}

void CDC::LPtoDP(RECT* rect) const { *rect = state_.mapping.LPtoDP(*rect); }

void CDC::DPtoLP(POINT* points, int count) const
{
    for (int i = 0; i < count; ++i)
        points[i] = state_.mapping.DPtoLP(points[i]);
}

void CDC::DPtoLP(RECT* rect) const { *rect = state_.mapping.DPtoLP(*rect); }

// Each selection copies the object in and returns the one it replaced, which the caller can select
// back later.
CPen CDC::SelectObject(const CPen& pen) { return std::exchange(state_.pen, pen); }
CBrush CDC::SelectObject(const CBrush& brush) { return std::exchange(state_.brush, brush); }
CFont CDC::SelectObject(const CFont& font) { return std::exchange(state_.font, font); }

// Ids not listed return false and leave the state as it was; a known id replaces only the slot of
// its own kind.
bool CDC::SelectStockObject(int stockObject)
{
    switch (stockObject) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH: state_.brush = CBrush::Stock(stockObject); return true;
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN: state_.pen = CPen::Stock(stockObject); return true;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    case DEFAULT_GUI_FONT: state_.font = CFont::Stock(stockObject); return true;
    default: return false;
    }
}

COLORREF CDC::SetTextColor(COLORREF color) { return std::exchange(state_.textColor, color); }
COLORREF CDC::SetBkColor(COLORREF color) { return std::exchange(state_.bkColor, color); }

int CDC::SetBkMode(int mode)
{
    // Modes other than TRANSPARENT and OPAQUE return 0 and change nothing; otherwise the previous
    // mode is returned.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return std::exchange(state_.bkMode, mode);
}

UINT CDC::SetTextAlign(UINT align) { return std::exchange(state_.textAlign, align); }

int CDC::SetROP2(int mode)
{
    // Only R2_BLACK through R2_WHITE (1 to 16) are taken; outside that range, 0 is returned and
    // the mode stays.
    if (mode < R2_BLACK || mode > R2_WHITE)
        return 0;
    return std::exchange(state_.rop2, mode);
}

// The returned id is the stack depth after the push, so the first save is 1.
int CDC::SaveDC()
{
    saved_.push_back(state_);
    return int(saved_.size());
}

bool CDC::RestoreDC(int savedDC)
{
    // Negative ids count back from the top: with three saves, -1 gives index 3 and -3 gives index
    // 1. Zero or any id out of range fails.
    const int index = savedDC < 0 ? int(saved_.size()) + savedDC + 1 : savedDC;
    if (index < 1 || index > int(saved_.size()))
        return false;
    // Restoring takes the chosen state and drops it together with every state saved after it:
    // restoring 2 of 3 leaves one saved state.
    state_ = saved_[size_t(index - 1)];
    saved_.resize(size_t(index - 1));
    return true;
}

// Every primitive carries a copy of the whole current state, so later selections do not change
// what has already been emitted.
Primitive CDC::Make(PrimitiveKind kind) const
{
    Primitive p;
    p.kind = kind;
    p.pen = state_.pen;
    p.brush = state_.brush;
    p.font = state_.font;
    p.textColor = state_.textColor;
    p.bkColor = state_.bkColor;
    p.bkMode = state_.bkMode;
    p.textAlign = state_.textAlign;
    p.rop2 = state_.rop2;
    return p;
}

// The mapping travels with each primitive, so the device converts the logical coordinates itself.
void CDC::Emit(const Primitive& primitive) { device_.Draw(primitive, state_.mapping); }

// Only the current position moves, and the old one is returned; nothing is drawn.
POINT CDC::MoveTo(int x, int y) { return std::exchange(position_, POINT{x, y}); }

bool CDC::LineTo(int x, int y)
{
    Primitive p = Make(PrimitiveKind::Line);
    p.points = {position_, POINT{x, y}};
    // The start point is already captured in p, so the position can move to the end before
    // emitting; the next LineTo continues from here.
    position_ = {x, y};
    Emit(p);
    return true;
}

bool CDC::Polyline(const POINT* points, int count)
{
    if (count < 2)
        return count >= 0;  // a single point draws nothing
    Primitive p = Make(PrimitiveKind::Polyline);
    p.points.assign(points, points + count);
    Emit(p);
    return true;
}

bool CDC::Polygon(const POINT* points, int count)
{
    // Fewer than two points draw nothing and report failure.
    if (count < 2)
        return false;
    Primitive p = Make(PrimitiveKind::Polygon);
    p.points.assign(points, points + count);
    Emit(p);
    return true;
}

bool CDC::Rectangle(int left, int top, int right, int bottom)
{
    Primitive p = Make(PrimitiveKind::Rectangle);
    p.rect = {left, top, right, bottom};
    Emit(p);
    return true;
}

bool CDC::Ellipse(int left, int top, int right, int bottom)
{
    Primitive p = Make(PrimitiveKind::Ellipse);
    p.rect = {left, top, right, bottom};
    Emit(p);
    return true;
}

void CDC::FillRect(const RECT* rect, const CBrush& brush)
{
    Primitive p = Make(PrimitiveKind::FillRect);
    p.rect = *rect;
    // The given brush replaces the selected one for this primitive only; the selection itself
    // stays as it is.
    p.brush = brush;
    Emit(p);
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color)
{
    // A solid brush of the colour is made for each call.
    FillRect(rect, CBrush(color));
}

void CDC::DrawFocusRect(const RECT* rect)
{
    Primitive p = Make(PrimitiveKind::FocusRect);
    p.rect = *rect;
    Emit(p);
}

void CDC::InvertRect(const RECT* rect)
{
    Primitive p = Make(PrimitiveKind::InvertRect);
    p.rect = *rect;
    Emit(p);
}

void CDC::StretchImage(const RECT& destination, const QImage& image, const RECT& source)
{
    Primitive p = Make(PrimitiveKind::Image);
    p.rect = destination;
    p.image = image;
    p.source = source;
    Emit(p);
}

bool CDC::TextOut(int x, int y, std::string_view text)
{
    // The font is resolved on every call because a change of mapping or font since the last call
    // alters the pixel size.
    const zave::draw::DeviceFont font = zave::draw::ResolveFont(state_.font, state_.mapping, info_.dpiY);
    // The run is placed here from the alignment and the font, so the primitive carries finished
    // lines and the device only paints them.
    const zave::draw::TextPlacement placement =
        zave::draw::PlaceTextOut(x, y, text, state_.textAlign, font, state_.mapping);
    Primitive p = Make(PrimitiveKind::TextOut);
    p.points = {POINT{x, y}};
    p.text = std::string(text);
    p.lines = placement.lines;
    p.lineHeight = placement.lineHeight;
    Emit(p);
    return true;
}

int CDC::DrawText(std::string_view text, RECT* rect, UINT format)
{
    const zave::draw::DeviceFont font = zave::draw::ResolveFont(state_.font, state_.mapping, info_.dpiY);
    const zave::draw::TextPlacement placement = zave::draw::PlaceDrawText(text, *rect, format, font, state_.mapping);
    // With DT_CALCRECT the measured rectangle is written back and nothing reaches the device.
    if (format & DT_CALCRECT) {
        *rect = placement.calcRect;
        return placement.height;
    }
    Primitive p = Make(PrimitiveKind::DrawText);
    p.rect = *rect;
    p.format = format;
    p.text = std::string(text);
    p.lines = placement.lines;
    p.lineHeight = placement.lineHeight;
    Emit(p);
    return placement.height;
}

SIZE CDC::GetTextExtent(std::string_view text) const
{
    const zave::draw::DeviceFont font = zave::draw::ResolveFont(state_.font, state_.mapping, info_.dpiY);
    // Measured as a top-left TextOut at the origin: the width of the one placed run and the cell
    // height of its line.
    const zave::draw::TextPlacement placement =
        zave::draw::PlaceTextOut(0, 0, text, TA_LEFT | TA_TOP, font, state_.mapping);
    return {placement.lines.front().width, placement.lineHeight};
}

bool CDC::GetTextMetrics(TEXTMETRIC* metrics) const
{
    const zave::draw::DeviceFont font = zave::draw::ResolveFont(state_.font, state_.mapping, info_.dpiY);
    const zave::draw::Mapping& m = state_.mapping;
    // Font metrics are in device pixels. These convert them to logical units and take the absolute
    // value, so a mapping that flips an axis still yields positive metrics.
    auto height = [&](double d) { return LONG(std::lround(std::abs(m.DeviceToLogicalY(d)))); };
    auto width = [&](double d) { return LONG(std::lround(std::abs(m.DeviceToLogicalX(d)))); };
    metrics->tmAscent = height(font.ascent);
    metrics->tmDescent = height(font.descent);
    metrics->tmHeight = metrics->tmAscent + metrics->tmDescent;
    // Internal leading is the cell height above the em size, never below 0: an ascent of 11, a
    // descent of 3 and a 12-pixel em give 14 - 12 = 2 at MM_TEXT.
    metrics->tmInternalLeading = std::max<LONG>(0, metrics->tmHeight - height(font.pixelSize));
    metrics->tmExternalLeading = 0;
    metrics->tmAveCharWidth = width(font.averageWidth);
    metrics->tmMaxCharWidth = width(font.maxWidth);
    return true;
}
