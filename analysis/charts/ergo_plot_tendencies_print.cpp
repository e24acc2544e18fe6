// A trend chart of a printed results page, drawn through the page's device context.

#include "zave/analysis/ergo_plot_tendencies_print.h"

#include "zave/core/helpers.h"
#include "zave/draw/dc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr BYTE kSwissFamily = 0x20;
// The value labels stand this far left of the chart; a title or a minute keeps kLabelGap clear
// of the texts beside it (0.01 mm).
constexpr int kLabelColumn = 700;
constexpr int kLabelGap = 100;

// Arial of a height and weight; the escapement turns the line (tenths of a degree).
CFont ChartFont(int height, int weight, int escapement = 0)
{
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfEscapement = escapement;
    font.lfOrientation = 90;
    font.lfPitchAndFamily = kSwissFamily;
    std::strncpy(font.lfFaceName, "Arial", LF_FACESIZE - 1);
    return CFont(font);
}

void Line(CDC& dc, int x1, int y1, int x2, int y2)
{
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
}

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string FormatInt(const char* format, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Selects a pen and a font for a scope and puts back what was selected before.
class PenAndFont {
public:
    explicit PenAndFont(CDC& dc) : dc_(dc), pen_(dc.GetCurrentPen()), font_(dc.GetCurrentFont()) {}
    ~PenAndFont()
    {
        dc_.SelectObject(pen_);
        dc_.SelectObject(font_);
    }
    PenAndFont(const PenAndFont&) = delete;
    PenAndFont& operator=(const PenAndFont&) = delete;

private:
    CDC& dc_;
    CPen pen_;
    CFont font_;
};

}  // namespace

void CErgoPlotTendenciesWndPrint::SetPrintArea(CDC& dc, const CPrintInfo*, int left, int top, int right, int bottom,
                                               bool heartRate, const std::string& title)
{
    m_Left = left;
    m_Top = top;
    m_Right = right;
    m_Bottom = bottom;
    m_Width = right - left;
    m_TitleHeight = 300;
    m_LabelHeight = 200;
    m_HeartRate = heartRate;

    const PenAndFont kept(dc);
    dc.SelectObject(CPen(PS_SOLID, 15, RGB(0, 0, 0)));
    dc.MoveTo(left, top);
    dc.LineTo(right, top);
    dc.LineTo(right, bottom);
    dc.LineTo(left, bottom);
    dc.LineTo(left, top);
    m_TitleY = (top - bottom) / 2 + bottom + 150;

    dc.SelectObject(CPen(PS_SOLID, 0, kGridColor));
    for (int k = 0; k <= kLevels; ++k)
        for (int x = left; x < right - 50; x += 150)
            Line(dc, x, LevelY(k), x + 50, LevelY(k));
    dc.SelectObject(CPen(PS_SOLID, 60, RGB(0, 0, 0)));
    for (int k = 0; k <= kLevels; k += heartRate ? 1 : 2)
        Line(dc, left, LevelY(k), left + 50, LevelY(k));
    DrawTitle(dc, title);
}

void CErgoPlotTendenciesWndPrint::DrawTitle(CDC& dc, const std::string& title)
{
    const PenAndFont kept(dc);
    dc.SelectObject(ChartFont(m_TitleHeight, 300));
    if (!m_HeartRate) {
        // A title too long for its place moves left rather than run into the value labels.
        const int width = static_cast<int>(dc.GetTextExtent(title).cx);
        dc.TextOut(std::min(m_Left - 1500, m_Left - kLabelColumn - kLabelGap - width), m_TitleY, title);
        return;
    }
    // The heart-rate chart labels every level, so a title across the label column would run
    // into its numbers: its title and caption stand upright beside the chart, centred on it.
    const std::string caption = FormatResourceString(kHeartRateCaption);
    const int titleLength = static_cast<int>(dc.GetTextExtent(title).cx);
    const int captionLength = static_cast<int>(dc.GetTextExtent(caption).cx);
    const UINT align = dc.SetTextAlign(TA_LEFT | TA_TOP);
    dc.SelectObject(ChartFont(m_TitleHeight, 300, 900));
    const int middle = (m_Top + m_Bottom) / 2;
    dc.TextOut(m_Left - 1500, middle - titleLength / 2, title);
    dc.TextOut(m_Left - 1500 + 400, middle - captionLength / 2, caption);
    dc.SetTextAlign(align);
}

void CErgoPlotTendenciesWndPrint::DrawValueAxis(CDC& dc, float minimum, float maximum, const std::string& origin,
                                                short decimals)
{
    m_Minimum = minimum;
    m_Maximum = maximum;
    m_Range = maximum - minimum;
    // An empty range puts every value on the origin instead of dividing by zero.
    m_Scale = m_Range != 0 ? static_cast<float>(m_Top - m_Bottom) / m_Range : 0.0f;
    if (origin == "Top")
        m_Origin = static_cast<float>(m_Top);
    else if (origin == "Bottom")
        m_Origin = static_cast<float>(m_Bottom);
    else if (origin == "Mid")
        m_Origin = static_cast<float>((m_Top - m_Bottom) / 2 + m_Bottom);

    const PenAndFont kept(dc);
    dc.SelectObject(ChartFont(m_LabelHeight, 300));
    const int x = m_Left - kLabelColumn;
    if (m_HeartRate) {
        const int step = static_cast<int>((maximum - minimum) / kLevels);
        dc.TextOut(x, m_Bottom + 150, Format("%3.0f", minimum));
        dc.TextOut(x, m_Top + 50, Format("%3.0f", maximum));
        for (int i = 1; i < kLevels; ++i)
            dc.TextOut(x, LevelY(i) + 100, Format("%3.0f", static_cast<double>(i * step) + minimum));
        return;
    }
    const float mid = (maximum + minimum) / 2;
    const float upper = minimum + (maximum - minimum) * 3 / 4;
    const float lower = minimum + (maximum - minimum) / 4;
    static const char* const formats[] = {"%3.0f", "%3.1f", "%3.2f"};
    const char* format = decimals >= 0 && decimals <= 2 ? formats[decimals] : nullptr;
    const auto text = [&](float value) { return format ? Format(format, value) : std::string(); };
    // A label that is exactly 0 prints without decimals.
    const auto bound = [&](float value) { return value == 0 ? Format("%3.0f", 0) : text(value); };
    dc.TextOut(x, m_Bottom + 150, bound(minimum));
    dc.TextOut(x, m_Top + 50, bound(maximum));
    dc.TextOut(x, (m_Top + m_Bottom) / 2 + 100, bound(mid));
    dc.TextOut(x, (m_Top - m_Bottom) * 3 / 4 + m_Bottom + 100, text(upper));
    dc.TextOut(x, (m_Top - m_Bottom) / 4 + m_Bottom + 100, text(lower));
}

void CErgoPlotTendenciesWndPrint::SetPointCount(int n)
{
    m_PointCount = n > 0 ? n : 0;
    m_Points.assign(static_cast<size_t>(m_PointCount), 0.0f);
    // The stage marks may come before the curve: they need the horizontal step already.
    m_UnitsPerPoint = m_PointCount > 0 ? static_cast<float>(m_Width) / static_cast<float>(m_PointCount) : 0.0f;
}

int CErgoPlotTendenciesWndPrint::ValueY(float value) const
{
    return static_cast<int>(value * m_Scale + m_Origin);
}

void CErgoPlotTendenciesWndPrint::DrawTimeAxis(CDC& dc)
{
    m_Width = m_Right - m_Left;
    const float minutes = static_cast<float>(m_PointCount) / 60.0f;
    const PenAndFont kept(dc);
    dc.SelectObject(ChartFont(m_LabelHeight, 300));
    const int endX = m_Right - 100;
    if (minutes > 0) {
        const float unitsPerMinute = static_cast<float>(m_Width) / minutes;
        for (int m = 1; static_cast<float>(m) <= minutes; ++m) {
            const int x = static_cast<int>(static_cast<float>(m) * unitsPerMinute + static_cast<float>(m_Left) - 100);
            const std::string minute = FormatInt("%d", m);
            // A minute that would run into the end time is left to it.
            if (x + static_cast<int>(dc.GetTextExtent(minute).cx) + kLabelGap > endX)
                continue;
            dc.TextOut(x, m_Bottom - 200, minute);
        }
    }
    dc.TextOut(m_Left - 100, m_Bottom - 200, FormatInt("%d", 0));
    // The heart-rate series ends two seconds early; a series that short shows no time.
    int s = m_HeartRate ? m_PointCount - 2 : m_PointCount;
    if (s < 0)
        s = 0;
    char end[32];
    std::snprintf(end, sizeof end, "%02d:%02d  ", s / 60, s % 60);
    dc.TextOut(endX, m_Bottom - 200, end);
}

void CErgoPlotTendenciesWndPrint::Resample()
{
    m_Width = m_Right - m_Left;
    m_Display.assign(m_Width > 0 ? static_cast<size_t>(m_Width) : 0, 0.0f);
    if (m_PointCount <= 0 || m_Width < 4)
        return;
    m_UnitsPerPoint = static_cast<float>(m_Width) / static_cast<float>(m_PointCount);
    // A series shorter than the width is stretched by repeating each value.
    std::vector<float> raw(m_Points.begin(), m_Points.begin() + std::min<size_t>(m_Points.size(), m_PointCount));
    raw.resize(static_cast<size_t>(m_PointCount), 0.0f);
    if (m_PointCount < m_Width) {
        const int r = m_Width / m_PointCount + 1;
        std::vector<float> stretched;
        stretched.reserve(raw.size() * static_cast<size_t>(r));
        for (const float v : raw)
            stretched.insert(stretched.end(), static_cast<size_t>(r), v);
        raw = std::move(stretched);
    }
    const int half = m_Width / 2;
    const float b = static_cast<float>(static_cast<int>(raw.size()) / half);
    int s = 0;
    for (int j = 1; j <= half - 1; ++j) {
        const int e = static_cast<int>(static_cast<float>(j) * b);
        double sum = 0;
        for (int i = s; i < e; ++i)
            sum += raw[static_cast<size_t>(i)];
        const float mean = e > s ? static_cast<float>(sum / (e - s)) : 0.0f;
        m_Display[static_cast<size_t>(2 * j)] = mean;
        m_Display[static_cast<size_t>(2 * j + 1)] = mean;
        s = e;
    }
}

void CErgoPlotTendenciesWndPrint::DrawCurve(CDC& dc)
{
    Resample();
    if (m_PointCount <= 0)
        return;
    {
        const PenAndFont kept(dc);
        dc.SelectObject(CPen(PS_SOLID, 40, kCurveColor));
        // Segments that join end to end go out as one polyline.
        std::vector<POINT> run;
        const auto flush = [&] {
            if (run.size() >= 2)
                dc.Polyline(run.data(), static_cast<int>(run.size()));
            run.clear();
        };
        const float lo = m_Minimum;
        const float hi = m_Maximum;
        for (int r = 3; r <= m_Width - 1; ++r) {
            float p = m_Display[static_cast<size_t>(r - 1)];
            float q = m_Display[static_cast<size_t>(r)];
            bool draw = lo < p && p < hi && lo < q && q < hi;
            if (!draw) {
                // A segment that crosses a limit is cut at it; one wholly outside is left out.
                if (p > lo && q < lo) {
                    q = lo;
                    draw = true;
                }
                if (p < lo && q > lo) {
                    p = lo;
                    draw = true;
                }
                if (p < hi && q > hi) {
                    q = hi;
                    draw = true;
                }
                if (p > hi && q < hi) {
                    p = hi;
                    draw = true;
                }
            }
            if (!draw) {
                flush();
                continue;
            }
            const POINT from{m_Left + r - 1, ValueY(p)};
            const POINT to{m_Left + r, ValueY(q)};
            if (run.empty() || run.back().x != from.x || run.back().y != from.y) {
                flush();
                run.push_back(from);
            }
            run.push_back(to);
        }
        flush();
    }
    // A dashed line a minute in the page's pen.
    const float minutes = static_cast<float>(m_PointCount) / 60.0f;
    for (int m = 1; static_cast<float>(m) <= minutes; ++m) {
        const int x = static_cast<int>(static_cast<float>(m) * static_cast<float>(m_Width) / minutes +
                                       static_cast<float>(m_Left));
        for (int y = m_Bottom; y < m_Top - 30; y += 40)
            Line(dc, x, y, x, y + 20);
    }
}

void CErgoPlotTendenciesWndPrint::DrawStageMarks(CDC& dc, const std::vector<TErgoEvent>& rows)
{
    if (rows.empty())
        return;
    const PenAndFont kept(dc);
    dc.SelectObject(CPen(PS_SOLID, 20, kStageMarkColor));
    const auto x = [&](const TErgoEvent& row, int shift) {
        return static_cast<int>(static_cast<float>(row.time / 1000) * m_UnitsPerPoint + static_cast<float>(m_Left + shift));
    };
    const int first = x(rows.front(), 0);
    const int last = x(rows.back(), 50);
    Line(dc, first, m_Bottom + 200, first, m_Top - 200);
    Line(dc, last, m_Bottom + 200, last, m_Top - 200);
}

void CErgoPlotTendenciesWndPrint::DrawTrend(CDC& dc, const std::vector<TErgoEvent>& rows)
{
    DrawStageMarks(dc, rows);
    const PenAndFont kept(dc);
    dc.SelectObject(CPen(PS_SOLID, 50, kPressureColor));
    const float lo = m_Minimum;
    const float hi = m_Maximum;
    // Every reading at its own time, the first (a basal one) too; a comment or a 0/0 row holds
    // no reading.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].stage < 0 || (rows[i].systolic == 0 && rows[i].diastolic == 0))
            continue;
        const int x = static_cast<int>(static_cast<float>(rows[i].time / 1000) * m_UnitsPerPoint +
                                       static_cast<float>(m_Left));
        int d = rows[i].diastolic;
        int s = rows[i].systolic;
        const auto in = [&](int v) { return lo <= static_cast<float>(v) && static_cast<float>(v) <= hi; };
        const auto inside = [&](int v) { return lo < static_cast<float>(v) && static_cast<float>(v) < hi; };
        bool systolicTick = false;
        bool diastolicTick = false;
        if (in(d) && in(s)) {
            systolicTick = diastolicTick = true;
        } else if (inside(d) && static_cast<float>(s) > hi) {
            s = static_cast<int>(hi);
            diastolicTick = true;
        } else if (static_cast<float>(d) < lo && inside(s)) {
            d = static_cast<int>(lo);
            systolicTick = true;
        } else {
            continue;
        }
        const int ys = ValueY(static_cast<float>(s));
        const int yd = ValueY(static_cast<float>(d));
        Line(dc, x, yd, x, ys);
        if (systolicTick)
            Line(dc, x - 100, ys, x + 100, ys);
        if (diastolicTick)
            Line(dc, x - 100, yd, x + 100, yd);
    }
}
