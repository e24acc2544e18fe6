#pragma once
// Placing text the way the drawing code expects: TextOut at a reference point with the text
// alignment, DrawText in a rectangle with its format. Positions are worked out in device
// pixels (where text is upright) and given back as logical points.

#include "device_font.h"
#include "zave/draw/device.h"

#include <string_view>

namespace zave::draw {

struct TextPlacement {
    std::vector<TextLine> lines;
    LONG lineHeight = 0;  // logical
    int height = 0;       // DrawText's result, logical
    RECT calcRect{};      // DT_CALCRECT's rectangle
};

TextPlacement PlaceTextOut(int x, int y, std::string_view text, UINT align, const DeviceFont& font,
                           const Mapping& mapping);
TextPlacement PlaceDrawText(std::string_view text, const RECT& rect, UINT format, const DeviceFont& font,
                            const Mapping& mapping);

}  // namespace zave::draw
