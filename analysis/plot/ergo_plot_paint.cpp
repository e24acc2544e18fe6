// The plot bar's drawing through the device context: the beat overlay on its grid, or the two
// trend areas with their axes.

#include "zave/analysis/ergo_plot_rules.h"

#include "zave/draw/dc.h"

#include <string>

namespace zave::analysis {

namespace {

// Grid lines in both modes use this grey.
constexpr COLORREF kGrey = RGB(100, 100, 100);
constexpr COLORREF kBlack = RGB(0, 0, 0);

LONG AreaHeight(const RECT& r) { return r.bottom - r.top; }
LONG AreaWidth(const RECT& r) { return r.right - r.left; }

void Line(CDC& dc, LONG x1, LONG y1, LONG x2, LONG y2)
{
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
}

// A series with fewer than two points draws nothing, so a single trend point is not visible until
// the second arrives.
void Polyline(CDC& dc, const std::vector<POINT>& points)
{
    if (points.size() > 1)
        dc.Polyline(points.data(), int(points.size()));
}

// 7-point Arial, as the labels of the trend areas are.
CFont LabelFont()
{
    CFont font;
    font.CreateFont(-9, FW_NORMAL, "Arial");
    return font;
}

// Value labels right-aligned on their baseline left of the area, 5 pixels below their level;
// time labels centred below the area.
void Labels(CDC& dc, const RECT& area, const std::vector<const char*>& values)
{
    dc.SetTextAlign(TA_RIGHT | TA_BASELINE);
    const int steps = int(values.size()) - 1;
    for (int i = 0; i <= steps; ++i)
        dc.TextOut(area.left - 2, area.top + AreaHeight(area) * i / steps + 5, values[i]);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    const char* minutes[] = {"0", "10", "20", "30", "40"};
    for (int i = 0; i < 5; ++i)
        dc.TextOut(area.left + AreaWidth(area) * i / 4, area.bottom + 1, minutes[i]);
}

}  // namespace

void ErgoPlotRules::Paint(CDC& dc) const
{
    // Restoring the saved state gives back the pens, font, alignment and background mode selected
    // during either paint.
    const int saved = dc.SaveDC();
    if (m_Mode == kBeatMode)
        PaintBeat(dc);
    else
        PaintTrends(dc);
    dc.RestoreDC(saved);
}

void ErgoPlotRules::PaintBeat(CDC& dc) const
{
    const RECT& area = kBeatArea;
    dc.FillSolidRect(&area, kBlack);
    // The zero line follows the offset SetBeat adjusts; with the initial 137 it lies at 142.
    const LONG zero = area.top + m_BeatOffset;
    dc.SelectObject(CPen(PS_SOLID, 0, kGrey));
    Line(dc, area.left, zero, area.right, zero);
    dc.SelectObject(CPen(PS_DASH, 0, kGrey));
    // Dashed lines every 50 pixels above and below the zero line, stopping short of the edges,
    // then verticals at 70, 120, 170 and 220.
    for (LONG y = zero - 50; y > area.top; y -= 50)
        Line(dc, area.left, y, area.right, y);
    for (LONG y = zero + 50; y < area.bottom; y += 50)
        Line(dc, area.left, y, area.right, y);
    for (LONG x = area.left + 50; x < area.right; x += 50)
        Line(dc, x, area.top, x, area.bottom);
    // The previous beat goes first in dark green, so the current bright one is drawn over it where
    // they cross.
    dc.SelectObject(CPen(PS_SOLID, 0, RGB(0, 100, 0)));
    Polyline(dc, m_PreviousBeat);
    dc.SelectObject(CPen(PS_SOLID, 0, RGB(0, 255, 0)));
    Polyline(dc, m_CurrentBeat);
}

void ErgoPlotRules::PaintTrends(CDC& dc) const
{
    const RECT& upper = kUpperArea;
    const RECT& lower = kLowerArea;
    // The labels lie left of and below the areas, so filling the areas afterwards does not cover
    // them.
    dc.SetBkMode(TRANSPARENT);
    dc.SelectObject(LabelFont());
    Labels(dc, upper, {"220", "170", "120", "70", "20"});
    Labels(dc, lower, {"2", "1", "0", "-1", "-2", "-3", "-4"});

    dc.FillSolidRect(&upper, kBlack);
    dc.FillSolidRect(&lower, kBlack);
    dc.SelectObject(CPen(PS_DASH, 0, kGrey));
    // Quarters of the upper area match the labels 170, 120 and 70. Sixths 2 and 4 of the lower
    // area are the ST levels 0 and -2.
    for (int i = 1; i < 4; ++i) {
        const LONG y = upper.top + AreaHeight(upper) * i / 4;
        Line(dc, upper.left, y, upper.right, y);
    }
    for (int i : {2, 4}) {
        const LONG y = lower.top + AreaHeight(lower) * i / 6;
        Line(dc, lower.left, y, lower.right, y);
    }
    for (int i = 1; i < 4; ++i) {
        Line(dc, upper.left + AreaWidth(upper) * i / 4, upper.top, upper.left + AreaWidth(upper) * i / 4, upper.bottom);
        Line(dc, lower.left + AreaWidth(lower) * i / 4, lower.top, lower.left + AreaWidth(lower) * i / 4, lower.bottom);
    }

    // Both rate lines are drawn only once the age is known.
    if (const std::optional<LONG> y = MaximalRateY()) {
        dc.SelectObject(CPen(PS_SOLID, 0, RGB(200, 0, 0)));
        Line(dc, upper.left, *y, upper.right, *y);
    }
    if (const std::optional<LONG> y = TargetRateY()) {
        dc.SelectObject(CPen(PS_SOLID, 0, RGB(200, 200, 0)));
        Line(dc, upper.left, *y, upper.right, *y);
    }

    dc.SelectObject(CPen(PS_SOLID, 0, RGB(0, 200, 0)));
    Polyline(dc, m_HeartRatePoints);
    Polyline(dc, m_StPoints);

    dc.SelectObject(CPen(PS_SOLID, 0, RGB(255, 255, 255)));
    // Each reading is a 3-pixel tick at the systolic and at the diastolic level joined by a
    // vertical line. This relies on AddPressure filling both vectors together, so they have the
    // same length.
    for (std::size_t i = 0; i < m_SystolicPoints.size(); ++i) {
        const POINT s = m_SystolicPoints[i];
        const POINT d = m_DiastolicPoints[i];
        Line(dc, s.x - 1, s.y, s.x + 2, s.y);
        Line(dc, s.x, s.y, d.x, d.y);
        Line(dc, d.x - 1, d.y, d.x + 2, d.y);
    }
}

}  // namespace zave::analysis
