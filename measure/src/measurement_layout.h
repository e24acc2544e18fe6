#pragma once
// The fixed places of the dialog's screens, in client pixels, and the drawing resources of
// the dialog: every screen element, background and paint routine takes them from here.

#include "zave/draw/gdi.h"
#include "zave/peltrix.h"

#include "zave/wintypes.h"

#include <array>

namespace zave::measure {

inline constexpr int kViewCount = peltrix::kLeadCount;

// The views of one screen: the large view of the current lead with its title and gain boxes,
// the twelve small views with their name, gain and value boxes, and the two zoom buttons.
struct ScreenGeometry {
    RECT largeView{};
    RECT titleBox{};
    RECT gainBox{};
    std::array<RECT, kViewCount> smallViews{};
    std::array<RECT, kViewCount> nameBoxes{};
    std::array<RECT, kViewCount> gainBoxes{};
    std::array<RECT, kViewCount> valueBoxes{};
    RECT zoomOut{};
    RECT zoomIn{};
};

inline constexpr RECT kLargeView{208, 94, 559, 564};
inline constexpr RECT kTitleBox{213, 99, 258, 134};
inline constexpr RECT kGainBox{509, 99, 554, 134};
inline constexpr RECT kHeartRateBox{33, 32, 176, 53};

// Small view of lead k = 3c + r on the measurement screen: column c from the left, row r
// from the top.
inline RECT SmallView(int lead)
{
    const int left = 590 + 105 * (lead / 3);
    const int top = 29 + 138 * (lead % 3);
    return {left, top, left + 91, top + 123};
}
inline RECT SmallNameBox(const RECT& view) { return {view.left + 5, view.top + 3, view.left + 50, view.top + 40}; }
inline RECT SmallGainBox(const RECT& view) { return {view.right - 50, view.top + 3, view.right - 3, view.top + 30}; }

// The measurement screen's views.
inline ScreenGeometry MeasurementGeometry()
{
    ScreenGeometry g;
    g.largeView = kLargeView;
    g.titleBox = kTitleBox;
    g.gainBox = kGainBox;
    for (int lead = 0; lead < kViewCount; ++lead) {
        const RECT view = SmallView(lead);
        g.smallViews[lead] = view;
        g.nameBoxes[lead] = SmallNameBox(view);
        g.gainBoxes[lead] = SmallGainBox(view);
        g.valueBoxes[lead] = {view.left + 8, view.bottom - 20, view.left + 100, view.bottom - 3};
    }
    g.zoomOut = {513, 532, 530, 555};
    g.zoomIn = {535, 532, 549, 555};
    return g;
}

// The views of the comparison and manual measurement screens.
inline ScreenGeometry WideGeometry()
{
    ScreenGeometry g;
    g.largeView = {24, 97, 432, 645};
    g.titleBox = {39, 112, 84, 147};
    g.gainBox = {372, 112, 417, 147};
    for (int lead = 0; lead < kViewCount; ++lead) {
        const int left = 466 + 136 * (lead / 3);
        const int top = 110 + 181 * (lead % 3);
        const RECT view{left, top, left + 121, top + 163};
        g.smallViews[lead] = view;
        g.nameBoxes[lead] = SmallNameBox(view);
        g.gainBoxes[lead] = SmallGainBox(view);
        g.valueBoxes[lead] = {view.left + 3, view.bottom - 30, view.left + 50, view.bottom - 3};
    }
    g.zoomOut = {383, 606, 401, 628};
    g.zoomIn = {406, 606, 424, 628};
    return g;
}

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
// The two check labels of the comparison screen.
inline constexpr RECT kAmplitudeCheck{689, 32, 829, 60};
inline constexpr RECT kTimeCheck{853, 32, 993, 60};

// The check image: the left part of a check label, shown when it is checked.
inline constexpr int kCheckSize = 26;

// The buttons of the top row, in the order the left button tests them.
enum DialogButton : int {
    kAcceptButtonId,
    kCancelButtonId,
    kMeasurementScreenButtonId,
    kComparisonScreenButtonId,
    kManualScreenButtonId,
    kTableScreenButtonId,
    kPrintButtonId,
    kDialogButtonCount
};
inline constexpr RECT kAcceptButton{520, 31, 560, 55};
inline constexpr RECT kCancelButton{470, 31, 510, 55};
inline constexpr RECT kMeasurementScreenButton{355, 31, 395, 55};
inline constexpr RECT kComparisonScreenButton{300, 31, 340, 55};
inline constexpr RECT kManualScreenButton{245, 31, 285, 55};
inline constexpr RECT kTableScreenButton{190, 31, 230, 55};
inline constexpr RECT kPrintButton{410, 31, 450, 55};
inline constexpr std::array<RECT, kDialogButtonCount> kDialogButtons = {
    kAcceptButton,        kCancelButton,       kMeasurementScreenButton, kComparisonScreenButton,
    kManualScreenButton, kTableScreenButton, kPrintButton};
// Tooltip ids of the buttons above, then of the zoom buttons.
inline constexpr std::array<int, kDialogButtonCount> kButtonTooltipIds = {20000, 20001, 20002, 20003,
                                                                           20004, 20005, 20006};
inline constexpr int kZoomOutTooltipId = 20007;
inline constexpr int kZoomInTooltipId = 20008;

// The measurements table: twelve lead columns, sixteen rows, one per results slot 0 to 15.
inline constexpr int kTableRowCount = 16;
inline RECT TableHeaderCell(int column)
{
    return {163 + 68 * column, 101, 216 + 68 * column, 120};
}
inline RECT TableRowBand(int slot)
{
    static constexpr int kTops[kTableRowCount] = {145, 175, 205, 235, 265, 309, 339, 369,
                                                  415, 505, 595, 625, 535, 565, 445, 475};
    const int top = kTops[slot];
    return {0, top, 0, top + (slot >= 5 && slot <= 7 ? 17 : 18)};
}
inline RECT TableRowNameBox(int slot)
{
    const RECT band = TableRowBand(slot);
    return {53, band.top, 150, band.bottom};
}
inline RECT TableCell(int slot, int column)
{
    const RECT band = TableRowBand(slot);
    return {163 + 68 * column, band.top, 216 + 68 * column, band.bottom};
}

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
