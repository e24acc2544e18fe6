// The printed trend chart on a recording device: its labels, its time axis, the resampled and
// clipped curve, the event limits and the pressure bars.

#include "zave/analysis/ergo_plot_tendencies_print.h"

#include "zave/draw/dc.h"
#include "zave/draw/recorder.h"
#include "zave/registry.h"
#include "zave/resources.h"

#include "zave/testing/english_texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <set>

namespace {

using zave::draw::PrimitiveKind;
using zave::draw::Recorder;

class PrintChart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zave::testing::UseEnglishTexts());
    }
    void TearDown() override
    {
        zave::resources::SetResourceLibrary(nullptr);
        zave::registry::ResetForTests();
    }

    // Texts by their y, each with its x.
    std::map<int, std::pair<std::string, int>> TextsByY() const
    {
        std::map<int, std::pair<std::string, int>> texts;
        for (const auto& p : recorder.OfKind(PrimitiveKind::TextOut))
            texts[p.points[0].y] = {p.text, p.points[0].x};
        return texts;
    }
    std::vector<zave::draw::Primitive> CurveRuns() const
    {
        std::vector<zave::draw::Primitive> runs;
        for (const auto& p : recorder.OfKind(PrimitiveKind::Polyline))
            if (p.pen.GetColor() == CErgoPlotTendenciesWndPrint::kCurveColor)
                runs.push_back(p);
        return runs;
    }

    Recorder recorder;
    CDC dc{recorder};
    CErgoPlotTendenciesWndPrint chart;
};

std::string F(const char* format, double v)
{
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

TEST_F(PrintChart, ValueLabelsStandAtTheFixedLevelsOfTheFrame)
{
    // Heart rate: a label on every level, 0 to 210 by 30, 240 at the top.
    chart.SetPrintArea(dc, nullptr, 2000, -3200, 20000, -6200, true, "Heart Rate");
    recorder.Clear();
    chart.DrawValueAxis(dc, 0, 240, "Bottom", 0);
    auto texts = TextsByY();
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[-6200 + 150].first, "  0");
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(texts[-6200 + i * 3000 / 8 + 100].first, F("%3.0f", 30 * i)) << i;
    EXPECT_EQ(texts[-3200 + 50].first, "240");
    EXPECT_EQ(texts[-3200 + 50].second, 2000 - 700);
    EXPECT_EQ(chart.ValueY(0), -6200);
    EXPECT_EQ(chart.ValueY(240), -3200);

    // Lead charts: five labels; a bound or mid that is exactly 0 prints without decimals.
    const struct {
        float minimum, maximum;
        const char* origin;
        short decimals;
        std::string bottom, top, mid, upper, lower;
        int zeroY;
    } cases[] = {
        {-0.5f, 0.5f, "Mid", 1, "-0.5", "0.5", "  0", F("%3.1f", 0.25), F("%3.1f", -0.25), -8500 + 600},
        {-1, 0, "Top", 2, "-1.00", "  0", "-0.50", "-0.25", "-0.75", -7300},
        {0, 200, "Bottom", 0, "  0", "200", "100", "150", " 50", -8500},
        {-10, 10, "Mid", 0, "-10", " 10", "  0", "  5", " -5", -8500 + 600},
        {0, 2, "Bottom", 5, "  0", "", "", "", "", -8500},  // no format for 5 decimals
    };
    for (const auto& c : cases) {
        chart.SetPrintArea(dc, nullptr, 2000, -7300, 20000, -8500, false, "V5");
        recorder.Clear();
        chart.DrawValueAxis(dc, c.minimum, c.maximum, c.origin, c.decimals);
        texts = TextsByY();
        EXPECT_EQ(texts[-8500 + 150].first, c.bottom) << c.minimum;
        EXPECT_EQ(texts[-7300 + 50].first, c.top) << c.minimum;
        EXPECT_EQ(texts[(-7300 - 8500) / 2 + 100].first, c.mid) << c.minimum;
        EXPECT_EQ(texts[1200 * 3 / 4 - 8500 + 100].first, c.upper) << c.minimum;
        EXPECT_EQ(texts[1200 / 4 - 8500 + 100].first, c.lower) << c.minimum;
        EXPECT_EQ(chart.ValueY(0), c.zeroY) << c.minimum;
    }
    EXPECT_EQ(dc.GetCurrentPen(), CPen()) << "the page's pen comes back";
    EXPECT_EQ(dc.GetCurrentFont(), CFont());
}

TEST_F(PrintChart, TheFrameHasItsGridTicksAndTitle)
{
    // The lead's title left of its labels; the heart rate's upright beside the chart, with its
    // caption, clear of the label column at x 1300.
    chart.SetPrintArea(dc, nullptr, 2000, -7300, 20000, -8500, false, "D1");
    EXPECT_EQ(TextsByY().at(1200 / 2 - 8500 + 150), (std::pair<std::string, int>{"D1", 500}));
    recorder.Clear();
    chart.SetPrintArea(dc, nullptr, 2000, -3200, 20000, -6200, true, "Heart Rate");
    const auto titles = recorder.OfKind(PrimitiveKind::TextOut);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0].text, "Heart Rate");
    EXPECT_EQ(titles[1].text, "(bpm)");
    for (const auto& t : titles) {
        EXPECT_EQ(t.font.GetLogFont().lfEscapement, 900);
        EXPECT_LE(t.points[0].x + 300, 1300) << t.text;
        EXPECT_LT(t.points[0].y, -4700) << "centred on the chart";
    }
    int ticks = 0, dashes = 0;
    for (const auto& p : recorder.OfKind(PrimitiveKind::Line)) {
        ticks += p.pen.GetWidth() == 60;
        dashes += p.pen.GetColor() == CErgoPlotTendenciesWndPrint::kGridColor;
    }
    EXPECT_EQ(ticks, 9) << "a tick on every level of the heart-rate chart";
    EXPECT_EQ(dashes, 9 * 120);

    recorder.Clear();
    chart.SetPrintArea(dc, nullptr, 2000, -7300, 20000, -8500, false, "D1");
    ticks = 0;
    for (const auto& p : recorder.OfKind(PrimitiveKind::Line))
        ticks += p.pen.GetWidth() == 60;
    EXPECT_EQ(ticks, 5) << "every second level on a lead chart";
    EXPECT_EQ(TextsByY().size(), 1u) << "no caption under a lead's title";

    // A title too wide for its place ends clear of the value labels at x 1300.
    recorder.Clear();
    chart.SetPrintArea(dc, nullptr, 2000, -7300, 20000, -8500, false, "AVR (ms) long");
    const auto wide = recorder.OfKind(PrimitiveKind::TextOut);
    ASSERT_EQ(wide.size(), 1u);
    ASSERT_EQ(wide[0].lines.size(), 1u);
    EXPECT_LT(wide[0].points[0].x, 500);
    EXPECT_LE(wide[0].points[0].x + wide[0].lines[0].width, 1300 - 100);
    EXPECT_EQ(dc.GetTextAlign(), UINT(TA_LEFT | TA_TOP));
}

TEST_F(PrintChart, TheTimeAxisMarksEveryMinuteAndTheEnd)
{
    const struct {
        bool heartRate;
        int points;
        std::vector<std::string> texts;
    } cases[] = {
        // The last minute's mark would stand on the end time: the end time alone is printed.
        {true, 900, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "14:58  "}},
        {false, 420, {"0", "1", "2", "3", "4", "5", "6", "07:00  "}},
        {false, 150, {"0", "1", "2", "02:30  "}},
        {true, 1, {"0", "00:00  "}},  // shorter than the two seconds it leaves out
        {false, 0, {"0", "00:00  "}},
    };
    for (const auto& c : cases) {
        chart.SetPrintArea(dc, nullptr, 2000, -3200, 20000, -6200, c.heartRate, "");
        chart.SetPointCount(c.points);
        recorder.Clear();
        chart.DrawTimeAxis(dc);
        std::multiset<std::string> drawn;
        for (const auto& p : recorder.OfKind(PrimitiveKind::TextOut)) {
            drawn.insert(p.text);
            EXPECT_EQ(p.points[0].y, -6200 - 200);
        }
        EXPECT_EQ(drawn, std::multiset<std::string>(c.texts.begin(), c.texts.end())) << c.points;
    }
    // Minute 1 of 15 over 18000 units.
    chart.SetPointCount(900);
    recorder.Clear();
    chart.DrawTimeAxis(dc);
    EXPECT_EQ(TextsByY().size(), 1u);
    bool found = false;
    for (const auto& p : recorder.OfKind(PrimitiveKind::TextOut))
        found |= p.text == "1" && p.points[0].x == 1200 + 2000 - 100;
    EXPECT_TRUE(found);
}

TEST_F(PrintChart, AShortSeriesIsStretchedAndAveragedOverTheWidth)
{
    // 600 values on 1500 units: each repeated 3 times (1800), then means of 2.
    chart.SetPrintArea(dc, nullptr, 0, 1000, 1500, 0, false, "");
    chart.DrawValueAxis(dc, 0, 1000, "Bottom", 0);
    chart.SetPointCount(600);
    for (int i = 0; i < 600; ++i)
        chart.Points()[static_cast<size_t>(i)] = static_cast<float>(i);
    chart.DrawCurve(dc);
    const auto& display = chart.GetDisplaySeries();
    ASSERT_EQ(display.size(), 1500u);
    EXPECT_EQ(display[0], 0);
    EXPECT_EQ(display[1], 0);
    // Entries 2j and 2j+1 are the mean of stretched values 2(j-1) and 2(j-1)+1.
    for (int j : {1, 2, 3, 100, 749 - 1}) {
        const int a = 2 * (j - 1), b = a + 1;
        const float mean = static_cast<float>(a / 3 + b / 3) / 2;
        EXPECT_EQ(display[static_cast<size_t>(2 * j)], mean) << j;
        EXPECT_EQ(display[static_cast<size_t>(2 * j + 1)], mean) << j;
    }
    EXPECT_EQ(chart.Points().size(), 600u) << "the chart's own series stays as written";
    // One run to the last unit: the leading zeros lie on the minimum and are left out.
    const auto runs = CurveRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].points.front().x, 4);
    EXPECT_EQ(runs[0].points.back().x, 1499);
}

TEST_F(PrintChart, SegmentsLeavingTheRangeAreCutAtItsLimits)
{
    // Values per display unit are set through a series as long as the width (no stretch, means
    // of two equal values).
    const struct {
        const char* what;
        float p, q;
        std::optional<std::pair<float, float>> drawn;
    } cases[] = {
        {"inside", 20, 30, std::make_pair(20.f, 30.f)},
        {"leaves upward: cut at the maximum", 80, 150, std::make_pair(80.f, 100.f)},
        {"comes down from above", 150, 80, std::make_pair(100.f, 80.f)},
        {"leaves downward", 20, -40, std::make_pair(20.f, 0.f)},
        {"comes up from below", -40, 20, std::make_pair(0.f, 20.f)},
        {"both above", 120, 150, std::nullopt},
        {"both below", -20, -10, std::nullopt},
        {"from the minimum exactly", 0, 20, std::nullopt},
    };
    for (const auto& c : cases) {
        chart.SetPrintArea(dc, nullptr, 0, 1000, 40, 0, false, "");
        chart.DrawValueAxis(dc, 0, 100, "Bottom", 0);
        chart.SetPointCount(40);
        // Display pair j is raw values 2(j-1) and 2(j-1)+1: pair 10 (x 20, 21) holds p, pair 11 q.
        for (int i = 0; i < 40; ++i)
            chart.Points()[static_cast<size_t>(i)] = i < 20 ? c.p : c.q;
        recorder.Clear();
        chart.DrawCurve(dc);
        const auto runs = CurveRuns();
        // The step from x 21 (p) to x 22 (q).
        std::optional<std::pair<int, int>> step;
        for (const auto& run : runs)
            for (size_t i = 1; i < run.points.size(); ++i)
                if (run.points[i - 1].x == 21 && run.points[i].x == 22)
                    step = std::make_pair(run.points[i - 1].y, run.points[i].y);
        if (c.drawn) {
            ASSERT_TRUE(step.has_value()) << c.what;
            EXPECT_EQ(step->first, chart.ValueY(c.drawn->first)) << c.what;
            EXPECT_EQ(step->second, chart.ValueY(c.drawn->second)) << c.what;
            EXPECT_EQ(runs.front().pen.GetWidth(), 40);
        } else {
            EXPECT_FALSE(step.has_value()) << c.what;
        }
    }
}

TEST_F(PrintChart, EmptyChartsDrawTheirFrameAndNoCurve)
{
    // No analysed beats, or an empty value range: nothing divides by zero and no curve is drawn.
    chart.SetPrintArea(dc, nullptr, 2000, -7300, 20000, -8500, false, "D1");
    chart.DrawValueAxis(dc, 1, 1, "Mid", 1);
    EXPECT_EQ(chart.ValueY(50), -7900);
    chart.SetPointCount(0);
    recorder.Clear();
    chart.DrawCurve(dc);
    chart.DrawStageMarks(dc, {});
    chart.DrawTrend(dc, {});
    EXPECT_TRUE(recorder.Primitives().empty());
}

TEST_F(PrintChart, EventLimitsAndPressureBarsFollowTheTime)
{
    chart.SetPrintArea(dc, nullptr, 2000, -3200, 20000, -6200, true, "Heart Rate");
    chart.DrawValueAxis(dc, 0, 240, "Bottom", 0);
    // 600 s over 18000 units: 30 units a second. The limits come before the curve.
    chart.SetPointCount(600);
    std::vector<TErgoEvent> rows(5);
    const int times[] = {0, 60500, 90000, 240000, 420000};
    const int pressures[][2] = {{120, 70}, {130, 80}, {0, 0}, {260, 90}, {150, -10}};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].time = times[i];
        rows[i].systolic = pressures[i][0];
        rows[i].diastolic = pressures[i][1];
    }
    rows[2].stage = -1;  // a comment
    recorder.Clear();
    chart.DrawTrend(dc, rows);
    std::vector<std::pair<POINT, POINT>> limits, pressure;
    for (const auto& p : recorder.OfKind(PrimitiveKind::Line)) {
        const auto line = std::make_pair(p.points[0], p.points[1]);
        if (p.pen.GetColor() == CErgoPlotTendenciesWndPrint::kStageMarkColor)
            limits.push_back(line);
        else if (p.pen.GetColor() == CErgoPlotTendenciesWndPrint::kPressureColor)
            pressure.push_back(line);
    }
    const auto L = [](int x1, int y1, int x2, int y2) { return std::make_pair(POINT{x1, y1}, POINT{x2, y2}); };
    EXPECT_EQ(limits, (std::vector<std::pair<POINT, POINT>>{L(2000, -6000, 2000, -3400),
                                                             L(2000 + 420 * 30 + 50, -6000, 2000 + 420 * 30 + 50, -3400)}));
    const auto y = [&](int v) { return chart.ValueY(static_cast<float>(v)); };
    const int x0 = 2000, x1 = 2000 + 60 * 30, x3 = 2000 + 240 * 30, x4 = 2000 + 420 * 30;
    EXPECT_EQ(pressure, (std::vector<std::pair<POINT, POINT>>{
                            // the first reading (a basal one) is drawn too
                            L(x0, y(70), x0, y(120)), L(x0 - 100, y(120), x0 + 100, y(120)),
                            L(x0 - 100, y(70), x0 + 100, y(70)),
                            // a reading: bar, systolic and diastolic ticks
                            L(x1, y(80), x1, y(130)), L(x1 - 100, y(130), x1 + 100, y(130)),
                            L(x1 - 100, y(80), x1 + 100, y(80)),
                            // a comment holds no reading: nothing
                            // a systolic over the range: cut at the top, only the diastolic tick
                            L(x3, y(90), x3, y(240)), L(x3 - 100, y(90), x3 + 100, y(90)),
                            // a diastolic under the range: cut at 0, only the systolic tick
                            L(x4, y(0), x4, y(150)), L(x4 - 100, y(150), x4 + 100, y(150))}));
}

}  // namespace
