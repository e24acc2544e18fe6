/*
 * Models one strip chart as state rather than pixels: the background kind and what has been drawn
 * on it, the cursor read-out texts, and a queue of plotted segments' y values. Rebuilding either
 * background clears the plot and the read-out, so a range or title change needs the series drawn
 * again. DrawSeries averages the series into buckets, and each mean is appended twice through
 * AppendPoint. VisibleSegments places each segment by its age from the right edge. Presses, moves
 * and releases become owner calls; moves are throttled by a 10 ms timer, and a drag ends by a 50
 * ms timer.
 */
#include "zave/analysis/tendency_chart.h"

#include "zave/core/helpers.h"
#include "zave/core/stage_names.h"

#include <algorithm>
#include <cmath>

namespace zave::analysis {

// The display holds 300 zeros so the cursor can read it before any series is drawn.
TendencyChart::TendencyChart() : m_Display(kDisplaySize, 0.0f) {}

void TendencyChart::SetClientSize(int width, int height)
{
    m_Client = {0, 0, width, height};
    m_Plot = {20, 5, width - 5, height - 5};
    // m_VerticalFactor is pixels per value unit. A 42-pixel lead chart has a 32-pixel plot, so the
    // default range of 2 gives 16.
    m_VerticalFactor = (m_Plot.bottom - m_Plot.top) / m_Range;
}

void TendencyChart::UseHeartRateLayout()
{
    // With a height of 90 the plot ends at 75, leaving 15 pixels below it; 70 pixels over a range
    // of 240 gives about 0.29 pixels a beat.
    m_Plot.bottom = m_Client.bottom - 15;
    m_VerticalFactor = (m_Plot.bottom - m_Plot.top) / m_Range;
}

void TendencyChart::BuildBackground()
{
    m_HeartRate = false;
    m_Background = Background::Lead;
    // The 70 pixels left of the plot hold the read-out and labels. Pixels per ms, taken later from
    // the plot width, depend on this left edge.
    m_Plot.left = 70;
    m_ScaleDrawn = false;
    m_TimeLabelsDrawn = false;
    m_Readout.clear();
    m_Segments.clear();
    if (m_Window)
        m_Window->Invalidate();
}

void TendencyChart::BuildHeartRateBackground()
{
    m_Background = Background::HeartRate;
    m_Plot.left = 70;
    m_ScaleDrawn = false;
    m_TimeLabelsDrawn = false;
    m_Readout.clear();
    m_Segments.clear();
    if (m_Window)
        m_Window->Invalidate();
}

void TendencyChart::SetRange(double minimum, double maximum, int decimals)
{
    m_Minimum = minimum;
    m_Maximum = maximum;
    m_Decimals = decimals;
    m_Range = maximum - minimum;
    m_VerticalFactor = (m_Plot.bottom - m_Plot.top) / m_Range;
    // The rebuild clears the heart-rate flag, so a heart-rate chart must set its title and flag
    // afterwards.
    BuildBackground();
}

void TendencyChart::SetTitle(const std::string& title, bool heartRate)
{
    m_Title = title;
    if (heartRate)
        BuildHeartRateBackground();
    else
        BuildBackground();
}

void TendencyChart::SetHeartRateLabels(const std::string& systolic, const std::string& diastolic)
{
    m_SystolicLabel = systolic;
    m_DiastolicLabel = diastolic;
}

void TendencyChart::SetPointCount(int count)
{
    m_PointCount = std::max(count, 0);
    // A negative count gives an empty series; the zeros stand until the caller writes values.
    m_Raw.assign(m_PointCount, 0.0f);
}

void TendencyChart::DrawHeartRateScale() { m_ScaleDrawn = true; }

void TendencyChart::DrawTimeLabels()
{
    m_TimeLabelsDrawn = true;
    m_LabelledLength = m_Length;
}

// ---- the series -------------------------------------------------------------------------------

void TendencyChart::DrawSeries()
{
    // An empty series or a span of nothing has nothing to draw (and nothing to divide by).
    if (m_PointCount <= 0 || m_Raw.empty() || !(m_Span > 0.0f))
        return;
    if (m_PointCount < kDisplaySize) {
        // A short series is repeated to reach at least 300 values; 120 values are each repeated 3
        // times, giving 360. m_Raw is replaced by the stretched copy.
        const int repeat = kDisplaySize / m_PointCount + 1;
        std::vector<float> stretched;
        stretched.reserve(m_Raw.size() * repeat);
        for (float value : m_Raw)
            stretched.insert(stretched.end(), repeat, value);
        m_Raw = std::move(stretched);
    }
    const std::size_t a = m_Raw.size();
    // With at least 300 values, b is at least 2, so every bucket holds at least two values. The
    // 149 buckets end at trunc(149 * b): with 360 values, b is 2.4 and values 357 to 359 are not
    // used. Display entries 0 and 1 are not written.
    const float b = float(a / 150.0);
    m_PixelsPerMs = (m_Plot.right - m_Plot.left) / double(m_Span);

    std::size_t s = 0;
    for (int j = 1; j < kBuckets; ++j) {
        const std::size_t e = std::size_t(std::trunc(j * double(b)));
        double sum = 0.0;
        for (std::size_t i = s; i < e; ++i)
            sum += m_Raw[i];
        const double mean = e > s ? sum / double(e - s) : 0.0;
        AppendPoint(mean);
        m_Display[2 * j] = float(mean);
        AppendPoint(mean);
        m_Display[2 * j + 1] = float(mean);
        s = e;
    }
}

double TendencyChart::AppendPoint(double value)
{
    m_Previous = m_Current;
    m_Current = value;
    // The plot scrolls left by the shift; the new segment ends at its right edge.
    m_Segments.push_back({ValueY(m_Previous), ValueY(m_Current)});
    // With the bar's 296-pixel plots, 297 segments are kept out of 298 appended. The dropped one
    // is the oldest, which joined the previous series' last value.
    const std::size_t kept = std::size_t(std::max<LONG>(m_Plot.right - m_Plot.left, 0) / m_Shift + 1);
    while (m_Segments.size() > kept)
        m_Segments.pop_front();
    m_Previous = m_Current;
    if (m_Window)
        m_Window->Invalidate();
    return m_Previous;
}

LONG TendencyChart::ValueY(double value) const
{
    // The result is truncated toward zero. With a range of -0.5 to 0.5 on a plot running from 5 to
    // 37, 0.25 maps to 37 - 24 = 13. Values out of range fall outside the plot.
    return m_Plot.bottom - LONG(std::trunc((value - m_Minimum) * m_VerticalFactor));
}

LONG TendencyChart::TimeX(double time) const { return LONG(std::trunc(time * m_PixelsPerMs + m_Plot.left)); }

std::vector<TendencyChart::Segment> TendencyChart::VisibleSegments() const
{
    std::vector<Segment> segments;
    const std::size_t n = m_Segments.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The newest segment ends at the right edge, and each older one lies one shift further
        // left. Segments starting left of the plot are not drawn.
        const LONG age = LONG(n - 1 - i) * m_Shift;
        const LONG x1 = m_Plot.right - m_PixelsPerPoint - age;
        const LONG x2 = m_Plot.right - m_HalfShift - age;
        if (x1 < m_Plot.left)
            continue;
        // The plot picture scrolls only its rows inside the plot: a segment is cut there.
        const auto inside = [this](LONG y) { return std::clamp(y, m_Plot.top + 1, m_Plot.bottom); };
        segments.push_back({x1, inside(m_Segments[i].y1), x2, inside(m_Segments[i].y2)});
    }
    return segments;
}

// ---- the cursor -------------------------------------------------------------------------------

void TendencyChart::SetCursorTime(UINT time)
{
    m_CursorX = LONG(std::trunc(time * m_PixelsPerMs + m_Plot.left));
    // The display index is about 10 slots right of the cursor's pixel offset, kept within the 300
    // entries. At 0.000493 pixels a ms, 300000 ms gives x 217 and index 157.
    int index = int(std::int16_t(std::trunc(time * m_PixelsPerMs + 10.0)));
    index = std::clamp(index, 0, int(m_Display.size()) - 1);
    ShowCursorValue(m_Display[index], time);
    if (m_Window)
        m_Window->Invalidate();
}

int TendencyChart::GetCursorTime() const
{
    // Truncation loses part of a pixel: x 217 reads back as about 298174 ms, not 300000. It reads
    // 0 before any series sets the scale.
    return m_PixelsPerMs > 0.0 ? int(std::trunc((m_CursorX - m_Plot.left) / m_PixelsPerMs)) : 0;
}

void TendencyChart::ShowCursorValue(double value, UINT time)
{
    // The read-out is drawn into the background over the one before it, which it covers.
    m_Readout.clear();
    if (!m_HeartRate) {
        // A lead chart shows the value with two decimals at x 22 when the plot starts at 70.
        m_Readout.push_back({(m_Client.left + m_Plot.left) / 4 + 5, m_Plot.bottom - 2, FormatCLocale("   %2.2f   ", value)});
        return;
    }
    const LONG left = m_Client.left;
    m_Readout.push_back({left + 30, m_Plot.top + 15, FormatCLocale(" %3.0f ", value)});
    const std::string wide(48, ' ');
    if (m_Events && m_Owner) {
        // The row the cursor lies in (the last one starting at or before it) and the reading
        // that closed its stage (the next row that is not a comment); after the last stage's
        // end nothing is shown.
        const std::vector<TErgoEvent>& rows = m_Owner->GetErgoEvents();
        std::size_t i = 0;
        // A cursor before the first row gives i = 0, which takes the blank branch.
        while (i < rows.size() && std::uint32_t(rows[i].time) <= time)
            ++i;
        const auto closing = i > 0 ? zave::exercise::ClosingRowOf(rows, i - 1) : std::nullopt;
        if (closing) {
            const TErgoEvent& reading = rows[*closing];
            const bool has = zave::exercise::HasReading(reading);
            m_Readout.push_back({left + 30, m_Plot.top + 35, has ? FormatCLocale(" %d ", reading.systolic) : " - "});
            m_Readout.push_back({left + 30, m_Plot.top + 55, has ? FormatCLocale(" %d ", reading.diastolic) : " - "});
            m_Readout.push_back({left + 210, m_Plot.top + 76, wide});
            m_Readout.push_back({left + 212, m_Plot.top + 76, zave::stage_names::StageDisplayName(rows[i - 1].name)});
            return;
        }
    }
    // The blanks cover the values and stage name of an earlier read-out.
    m_Readout.push_back({left + 30, m_Plot.top + 35, std::string(7, ' ')});
    m_Readout.push_back({left + 30, m_Plot.top + 55, std::string(7, ' ')});
    m_Readout.push_back({left + 210, m_Plot.top + 76, wide});
}

// ---- mouse ------------------------------------------------------------------------------------

UINT TendencyChart::TimeAtX(int x) const
{
    if (!(m_PixelsPerMs > 0.0))
        return 0;
    return UINT(std::max(0.0, std::trunc((x - m_Plot.left) / m_PixelsPerMs)));
}

void TendencyChart::OnLButtonDown(int x, int)
{
    m_ButtonDown = true;
    if (!m_Owner)
        return;
    // A press within 3 pixels of the cursor starts a drag without moving. Any other press moves
    // the review at once. The button state is kept even without an owner.
    if (std::abs(x - m_CursorX) < 4)
        m_Owner->SetDragging(true);
    else
        m_Owner->MoveDocumentTo(TimeAtX(x));
}

void TendencyChart::OnMouseMove(int x, int)
{
    if (!m_ButtonDown || x <= m_Plot.left || x >= m_Plot.right || x == m_CursorX)
        return;
    m_LastMouseX = x;
    // Only one move timer is pending at a time; moves within those 10 ms just update the x, so the
    // owner gets the latest one. Without a window, no move is ever sent.
    if (m_DragTimerIdle && m_Window) {
        m_DragTimerIdle = false;
        m_Window->SetTimer(kMoveTimer, 10);
    }
}

void TendencyChart::OnLButtonUp()
{
    if (!m_ButtonDown)
        return;
    m_ButtonDown = false;
    if (m_Window)
        m_Window->SetTimer(kDragEndTimer, 50);
}

void TendencyChart::OnTimer(UINT id)
{
    if (id == kMoveTimer) {
        // Window timers repeat until killed, so each is killed on its first tick.
        if (m_Window)
            m_Window->KillTimer(kMoveTimer);
        m_DragTimerIdle = true;
        if (m_Owner)
            m_Owner->MoveDocumentTo(TimeAtX(m_LastMouseX));
    } else if (id == kDragEndTimer) {
        if (m_Window)
            m_Window->KillTimer(kDragEndTimer);
        if (m_Owner)
            m_Owner->SetDragging(false);
    }
}

}  // namespace zave::analysis
