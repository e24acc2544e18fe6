#pragma once
// The fixed places of the measurement screen, in client pixels, and the drawing resources of
// the dialog: every screen element, background and paint routine takes them from here.

#include "zave/draw/gdi.h"

#include "wintypes.h"

#include <array>

namespace zave::measure {

inline constexpr RECT kLargeView{208, 94, 559, 564};
inline constexpr RECT kTitleBox{213, 99, 258, 134};
inline constexpr RECT kGainBox{509, 99, 554, 134};
inline constexpr RECT kHeartRateBox{33, 32, 176, 53};

// Small view of lead k = 3c + r: column c from the left, row r from the top.
inline RECT SmallView(int lead)
{
    const int left = 590 + 105 * (lead / 3);
    const int top = 29 + 138 * (lead % 3);
    return {left, top, left + 91, top + 123};
}
inline RECT SmallNameBox(const RECT& view) { return {view.left + 5, view.top + 3, view.left + 50, view.top + 40}; }
inline RECT SmallGainBox(const RECT& view) { return {view.right - 50, view.top + 3, view.right - 3, view.top + 30}; }

// Labels: Pd, RR, QRSd, QT in the first column, Td, QTc, PR Seg., PR Int. in the second.
inline RECT IntervalLabel(int index)
{
    const int y = 511 + 42 * (index % 4);
    const int left = index < 4 ? 597 : 800;
    return {left, y - 24, left + 187, y};
}
// Wave check labels P, Qi, Q, R, S, J, T.
inline RECT WaveLabel(int index)
{
    const int y = 150 + 40 * index;
    return {35, y - 26, 175, y};
}
// ST labels QRS, ST, ST slope.
inline RECT StLabel(int index)
{
    const int y = 460 + 40 * index;
    return {35, y - 26, 175, y};
}
// Axis labels P, QRS, T.
inline RECT AxisLabel(int index)
{
    const int left = 35 + 180 * index;
    return {left, 614, left + 162, 639};
}

// The check image at the left of a check label.
inline constexpr int kCheckSize = 26;

// Buttons of the top row.
inline constexpr RECT kPrintButton{410, 31, 450, 55};
inline constexpr RECT kCancelButton{470, 31, 510, 55};
inline constexpr RECT kAcceptButton{520, 31, 560, 55};

inline bool Contains(const RECT& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Pens, brush and fonts of the dialog (colours 0x00BBGGRR).
struct DrawingResources {
    CPen tracePen{PS_SOLID, 1, 0x000000};
    CPen currentTracePen{PS_SOLID, 1, 0xF00000};
    CPen basalPen{PS_SOLID, 1, 0x0078DC};
    CPen cursorPen{PS_SOLID, 1, 0xFA0000};
    CPen markPen{PS_DOT, 1, 0x6E8C6E};
    CPen draggedPointPen{PS_DASHDOTDOT, 1, 0xFA6464};
    CPen baselinePen{PS_SOLID, 1, 0x0000C8};
    CPen crossHairPen{PS_DASHDOTDOT, 1, 0x0000FF};
    CPen stPen{PS_SOLID, 1, 0x6464C8};
    CPen stSlopePen{PS_DASHDOTDOT, 1, 0x6464C8};
    CPen guidePen{PS_DOT, 1, 0xC80000};
    CPen arrowPen{PS_SOLID, 1, 0x0000C8};
    CBrush pointBrush{0xFA0000};
    CFont titleFont = Font(20, FW_BOLD);
    CFont gainFont = Font(20, FW_NORMAL);
    CFont smallTitleFont = Font(14, FW_BOLD);
    CFont smallFont = Font(14, FW_NORMAL);
    CFont markFont = Font(16, FW_BOLD);
    CFont buttonFont = Font(16, FW_NORMAL);
    CFont buttonHoverFont = Font(16, FW_BOLD);
    CFont tableFont = Font(14, FW_NORMAL);
    CFont tableBoldFont = Font(14, FW_BOLD);

    static CFont Font(int height, LONG weight)
    {
        CFont font;
        font.CreateFont(height, weight, "Arial");
        return font;
    }
};

}  // namespace zave::measure
