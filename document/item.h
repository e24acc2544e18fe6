#pragma once
// CItem: the base of the annotation items drawn on the signal views (rectangles, lines, pen
// strokes, texts, calipers). This holds what a channel protocol needs of an item: it is
// archived in the protocol's item list and drawn at a time origin and paper speed. The item
// kinds with their fields, drawing and editing come with the annotation items.

#include "wintypes.h"
#include "zave/archive.h"
#include "zave/draw/dc.h"

#include <string_view>

class CMervaneDoc;

class CItem : public zave::Serial<CItem> {
public:
    static constexpr std::string_view kClassName = "CItem";
    static constexpr WORD kSchema = 1;

    CItem() = default;
    ~CItem() override = default;

    // Draws the item with `origin` (ms) at the left edge and `speed` mm/s; the base draws
    // nothing.
    virtual void DrawAt(CDC* /*dc*/, DWORD /*origin*/, SHORT /*speed*/) {}

    // What the signal views ask of every item; the item kinds fill them in.
    // The study the item belongs to, set when it is added or pasted; not owned.
    void SetDocument(CMervaneDoc* document) { m_pDocument = document; }
    CMervaneDoc* GetDocument() const { return m_pDocument; }
    // 1 while the item is the selected one.
    virtual void Select(BOOL selected) { m_Selected = selected; }
    BOOL IsSelected() const { return m_Selected; }
    // Outline and fill colours (0x00BBGGRR); the base item has neither.
    virtual void SetLineColor(COLORREF /*color*/) {}
    virtual void SetFillColor(COLORREF /*color*/) {}
    // The item's extent in logical units, normalised; empty for the base item.
    virtual RECT GetBounds() { return RECT{}; }

private:
    CMervaneDoc* m_pDocument = nullptr;
    BOOL m_Selected = FALSE;
};
