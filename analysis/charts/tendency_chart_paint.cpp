// A tendency chart through the device context: its background, its plot and what lies over
// them.

#include "zave/analysis/tendency_chart.h"

#include "zave/core/helpers.h"
#include "zave/draw/dc.h"

#include <algorithm>
#include <cmath>

namespace zave::analysis {

namespace {

// Arial of a 14-pixel cell, light: the labels, titles and read-outs of the charts.
CFont ChartFont()
{
    CFont font;
    font.CreateFont(14, 300, "Arial");
    return font;
}

void Line(CDC& dc, LONG x1, LONG y1, LONG x2, LONG y2)
{
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
}

void Polyline(CDC& dc, std::initializer_list<POINT> points)
{
    dc.Polyline(points.begin(), int(points.size()));
}

}  // namespace

void TendencyChart::Paint(CDC& dc) const
{
    // Saving and restoring the device context hands back the pens, brushes, fonts, colours and
    // text alignment that the three painting steps select. The steps run in order, so the plot
    // draws over the background and the overlay draws over both.
    const int saved = dc.SaveDC();
    PaintBackground(dc);
    PaintPlot(dc);
    PaintOverlay(dc);
    dc.RestoreDC(saved);
}

void TendencyChart::PaintBackground(CDC& dc) const
{
    // The whole client area is filled even for Background::None. That case then returns at once,
    // so it draws no frame, grid, labels, scale, time labels or read-out.
    dc.FillSolidRect(&m_Client, kBackgroundColour);
    if (m_Background == Background::None)
        return;
    const RECT& p = m_Plot;
    dc.FillSolidRect(&p, RGB(0, 0, 0));
    dc.SelectObject(CPen(PS_SOLID, 1, kGridColour));
    dc.SelectObject(CBrush::Stock(NULL_BRUSH));
    // The closed outline repeats its first corner. The null brush keeps the black plot fill from
    // being painted over.
    Polyline(dc, {{p.left, p.top}, {p.right, p.top}, {p.right, p.bottom}, {p.left, p.bottom}, {p.left, p.top}});

    // Grid dots every 4 pixels on the middle line and a quarter of the height above and below.
    const LONG mid = (p.top + p.bottom) / 2;
    // For a plot 40 pixels high, quarter is 10. The dot rows then sit at mid - 10, mid and mid +
    // 10, one dot every 4 pixels across the plot.
    const LONG quarter = (p.bottom - p.top) / 4;
    for (LONG x = p.left; x < p.right; x += 4)
        for (LONG y : {mid - quarter, mid, mid + quarter}) {
            const RECT dot{x, y, x + 1, y + 1};
            dc.FillSolidRect(&dot, kGridColour);
        }

    dc.SelectObject(ChartFont());
    dc.SetTextColor(kGridColour);
    dc.SetBkColor(RGB(0, 0, 0));
    dc.SetBkMode(OPAQUE);
    if (m_Background == Background::Lead) {
        const std::string maximum = FormatCLocale("%3.1f", m_Maximum);
        const std::string minimum = FormatCLocale("%3.1f", m_Minimum);
        dc.SetTextAlign(TA_RIGHT | TA_TOP);
        dc.TextOut(p.left - 4, p.top - 3, maximum);
        dc.SetTextAlign(TA_RIGHT | TA_BASELINE);
        dc.TextOut(p.left - 4, p.bottom, minimum);
        // The title keeps clear of the wider of the two labels: "AVR" never runs into "200.0".
        const LONG labels = std::max(dc.GetTextExtent(maximum).cx, dc.GetTextExtent(minimum).cx);
        const LONG half = (dc.GetTextExtent(m_Title).cx + 1) / 2;
        // The title's centre takes the smaller of two x values: a fixed spot left of the plot, and
        // the spot that leaves 3 pixels between the title and the wider label. For example, with
        // client left 0, plot left 70, labels 30 wide and half a title 12 wide, the result is
        // min(22, 21) = 21.
        const LONG centre = std::min<LONG>((m_Client.left + p.left) / 4 + 5, p.left - 4 - labels - 3 - half);
        dc.SetTextAlign(TA_CENTER | TA_BASELINE);
        // The max keeps the title's left half inside the client area, even if that makes it
        // overlap the labels.
        dc.TextOut(std::max<LONG>(centre, m_Client.left + half), (p.top + p.bottom) / 2 - 5, m_Title);
    } else {
        dc.SetTextAlign(TA_CENTER | TA_BASELINE);
        // The title and the two pressure labels are centred on the same x, 20 pixels apart
        // vertically.
        dc.TextOut(m_Client.left + 10, p.top + 15, m_Title + ":");
        dc.TextOut(m_Client.left + 10, p.top + 35, m_SystolicLabel);
        dc.TextOut(m_Client.left + 10, p.top + 55, m_DiastolicLabel);
    }

    if (m_ScaleDrawn) {
        dc.SetTextAlign(TA_RIGHT | TA_TOP);
        dc.TextOut(p.left - 4, p.top - 5, FormatCLocale("%.*f", m_Decimals, m_Maximum));
        dc.SetTextAlign(TA_RIGHT | TA_BASELINE);
        dc.TextOut(p.left - 4, p.top + p.bottom / 4 + 4, FormatCLocale("%3.0d", 180));
        dc.TextOut(p.left - 4, p.top + p.bottom / 2 + 2, FormatCLocale("%3.0d", 120));
        dc.TextOut(p.left - 4, p.top + 3 * p.bottom / 4 + 2, FormatCLocale("%3.0d", 60));
    }
    if (m_TimeLabelsDrawn) {
        dc.SetTextAlign(TA_LEFT | TA_TOP);
        dc.TextOut(p.left, p.bottom + 2, "0");
        // The length is in seconds. For 65 the seconds are under 10, so the zero-padding format
        // prints "1:05"; 900 prints "15:00".
        const int minutes = m_LabelledLength / 60;
        const int seconds = m_LabelledLength % 60;
        dc.SetTextAlign(TA_RIGHT | TA_TOP);
        dc.TextOut(p.right, p.bottom + 2, FormatCLocale(seconds < 10 ? "    %d:0%d" : "    %d:%d", minutes, seconds));
    }
    if (!m_Readout.empty()) {
        dc.SetTextColor(kPlotColour);
        dc.SetTextAlign(TA_CENTER | TA_BASELINE);
        for (const Text& text : m_Readout) {
            // Runs of blanks only wiped the previous read-out off a kept picture; the background
            // is drawn afresh at every paint, and their black would cut the plot's frame.
            if (text.text.find_first_not_of(' ') == std::string::npos)
                continue;
            dc.TextOut(text.x, text.y, text.text);
        }
    }
}

void TendencyChart::PaintPlot(CDC& dc) const
{
    dc.SelectObject(CPen(PS_SOLID, 1, kPlotColour));
    for (const Segment& s : VisibleSegments())
        Line(dc, s.x1, s.y1, s.x2, s.y2);
}

void TendencyChart::PaintOverlay(CDC& dc) const
{
    const RECT& p = m_Plot;
    // The owner may be absent. Event limits and pressure bars appear only on the heart-rate chart,
    // with events enabled and at least one row.
    const std::vector<TErgoEvent>* rows = m_Owner ? &m_Owner->GetErgoEvents() : nullptr;
    const bool events = m_HeartRate && m_Events && rows && !rows->empty();
    if (events) {
        dc.SelectObject(CPen(PS_SOLID, 1, kEventLimitColour));
        // The first and last rows' times bound the events. Their lines stop 2 pixels short of the
        // plot's top and bottom.
        for (const TErgoEvent* row : {&rows->front(), &rows->back()}) {
            const LONG x = TimeX(double(row->time));
            Line(dc, x, p.bottom - 2, x, p.top + 2);
        }
    }

    dc.SelectObject(CPen(PS_SOLID, 1, kCursorColour));
    // The cursor is two pixels wide: down at m_CursorX, across one pixel, up at m_CursorX + 1.
    Polyline(dc, {{m_CursorX, p.top}, {m_CursorX, p.bottom}, {m_CursorX + 1, p.bottom}, {m_CursorX + 1, p.top}});

    if (events) {
        dc.SelectObject(CPen(PS_SOLID, 1, kPressureColour));
        // Every reading, the first (a basal one) too; a comment or a 0/0 row holds none.
        for (const TErgoEvent& row : *rows) {
            if (row.stage < 0 || (row.systolic == 0 && row.diastolic == 0))
                continue;
            const LONG x = TimeX(double(row.time));
            // Values rise upward from the plot bottom by m_VerticalFactor pixels per unit.
            // std::trunc drops the fraction before the LONG conversion.
            const LONG yd = LONG(std::trunc(p.bottom - row.diastolic * m_VerticalFactor));
            const LONG ys = LONG(std::trunc(p.bottom - row.systolic * m_VerticalFactor));
            // One polyline draws the diastolic tick, returns to the centre, rises to the systolic
            // level and draws the systolic tick.
            Polyline(dc, {{x - 2, yd}, {x + 2, yd}, {x, yd}, {x, ys}, {x - 2, ys}, {x + 2, ys}});
        }
    }

    if (m_HeartRate && m_Owner) {
        dc.SelectObject(CPen(PS_SOLID, 1, kMarkColour));
        // Every mark sits at the height of value 3, just above the plot bottom. Each is a cross
        // with two nested outlines around it.
        const LONG y = LONG(std::trunc(p.bottom - 3.0 * m_VerticalFactor));
        for (UINT mark : m_Owner->GetMarks()) {
            const LONG x = TimeX(double(mark));
            Line(dc, x - 3, y, x + 3, y);
            Line(dc, x, y + 3, x, y - 3);
            Polyline(dc, {{x - 2, y + 1}, {x + 2, y + 1}, {x + 2, y - 1}, {x - 2, y - 1}});
            Polyline(dc, {{x - 1, y + 2}, {x + 1, y + 2}, {x + 1, y - 2}, {x - 1, y - 2}});
        }
    }
}

}  // namespace zave::analysis
