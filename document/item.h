#pragma once
// CItem: the base of the annotation items drawn on the signal views (rectangles, lines, pen
// strokes, texts, calipers). This holds what a channel protocol needs of an item: it is
// archived in the protocol's item list and drawn at a time origin and paper speed. The item
// kinds with their fields, drawing and editing come with the annotation items.

#include "wintypes.h"
#include "zave/archive.h"
#include "zave/draw/dc.h"

#include <string_view>

class CItem : public zave::Serial<CItem> {
public:
    static constexpr std::string_view kClassName = "CItem";
    static constexpr WORD kSchema = 1;

    CItem() = default;
    ~CItem() override = default;

    // Draws the item with `origin` (ms) at the left edge and `speed` mm/s; the base draws
    // nothing.
    virtual void DrawAt(CDC* /*dc*/, DWORD /*origin*/, SHORT /*speed*/) {}
};
