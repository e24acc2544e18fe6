/*
 * Holds the parts shared by all change markers drawn on the signal strips. The parts are the
 * stored time, the label placer that keeps marker texts from overlapping, and the conversion from
 * milliseconds to logical x. DrawAt must be the entry point for drawing: it installs the marker's
 * pen and brush and the drawing context (origin, speed, strip height, document, label rows). It
 * then calls the virtual Draw and restores the device context afterwards. DrawLabel only avoids
 * overlaps during a DrawAt call, because m_pLabels is set just for that call.
 */
#include "zave/document/channel_change.h"

#include <cstdint>
#include <cstdlib>

void CChannelChange::Serialize(zave::CArchive& ar)
{
    // The base part goes first, so the time sits before each derived class's own fields in the
    // archive.
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_Time;
    } else {
        ar >> m_Time;
    }
}

// The y axis grows upward here: a box's bottom is below its top. Two boxes clash when they overlap
// in x and also overlap in y. A clash moves the box down until its top meets the other's bottom.
// For example, taken top -100 and bottom -140 against a box with top -110 and bottom -150 gives
// down = 30, so the box becomes -140..-180. The loop then checks again, because the move may cause
// a new clash.
LONG ChangeLabelRows::Place(RECT box)
{
    // Each step moves the box under a text it meets, and never up again: it ends below all of
    // them at the latest.
    for (bool moved = true; moved;) {
        moved = false;
        for (const RECT& taken : placed_) {
            const bool across = box.left < taken.right && taken.left < box.right;
            const bool along = box.bottom < taken.top && taken.bottom < box.top;
            if (across && along) {
                const LONG down = box.top - taken.bottom;
                box.top -= down;
                box.bottom -= down;
                moved = true;
            }
        }
    }
    // Each placed box stays in the list, so later labels of the same pass avoid it too.
    placed_.push_back(box);
    return box.top;
}

void CChannelChange::DrawLabel(CDC* dc, int x, int y, std::string_view text)
{
    if (m_pLabels) {
        // abs keeps the width and height positive whatever sign the extent has under the current
        // mapping mode.
        const SIZE size = dc->GetTextExtent(text);
        const LONG width = std::abs(size.cx);
        // The mask keeps only the horizontal alignment bits: TA_CENTER, TA_RIGHT or the default
        // left. The left edge of the box is then worked out from x in the same way the text will
        // be drawn.
        const UINT align = dc->GetTextAlign() & TA_CENTER;
        const LONG left = align == TA_CENTER ? x - width / 2 : align == TA_RIGHT ? x - width : x;
        // Only y changes; the text keeps its x and is drawn at the top of the box it was given.
        y = m_pLabels->Place(RECT{left, y, left + width, y - std::abs(size.cy)});
    }
    dc->TextOut(x, y, text);
}

void CChannelChange::DrawAt(CDC* dc, DWORD origin, SHORT speed, LONG stripHeight, CMervaneDoc* document,
                            ChangeLabelRows* labels)
{
    // The objects that were selected before are kept only when this marker selects its own. This
    // lets the context be restored in reverse order afterwards.
    std::optional<CPen> previousPen;
    std::optional<CBrush> previousBrush;
    if (m_Pen) {
        previousPen = dc->SelectObject(*m_Pen);
    }
    if (m_Brush) {
        previousBrush = dc->SelectObject(*m_Brush);
    }
    m_Origin = origin;
    m_Speed = speed;
    m_StripHeight = stripHeight;
    m_pDocument = document;
    m_pLabels = labels;
    Draw(dc);
    // Cleared so that a DrawLabel call outside DrawAt places no labels against a rows object that
    // may no longer exist.
    m_pLabels = nullptr;
    if (previousBrush) {
        dc->SelectObject(*previousBrush);
    }
    if (previousPen) {
        dc->SelectObject(*previousPen);
    }
}

int MsToLogical(DWORD ms, SHORT speed)
{
    // Wraps on purpose: the product is the unsigned 32-bit value the strips have always used.
    const std::uint32_t product = ms * static_cast<std::uint32_t>(static_cast<std::int32_t>(speed));
    // The division is done in double and truncated by the int cast. For example, 1000 ms at speed
    // 25 gives 25000 / 10 = 2500 logical units.
    return static_cast<int>(product / 10.0);
}
