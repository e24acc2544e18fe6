// The late-potential display's rules, and its drawings on the recorder from a processed result.
#include "zave/testing/ptv/ptv_signal.h"
#include "zave/testing/temp_data_root.h"
#include "zave/analysis/ptv_config.h"
#include "zave/analysis/ptv_display.h"
#include "zave/draw/dc.h"
#include "zave/draw/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

namespace {

using namespace zave::analysis;
using zave::draw::Primitive;
using zave::draw::PrimitiveKind;
using zave::draw::Recorder;

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(200, 0, 0);

TEST(PtvDisplayRules, ResultColoursNumberTextsAndMagnitudeClasses)
{
    // Each bound belongs to the blue side: QRSd up to 120 and LAS40 up to 38 are blue, above them
    // red. RMS40 runs the other way: 20 and above is blue, below 20 is red.
    EXPECT_EQ(QrsdColor(120), kBlue);
    EXPECT_EQ(QrsdColor(121), kRed);
    EXPECT_EQ(Las40Color(38), kBlue);
    EXPECT_EQ(Las40Color(39), kRed);
    EXPECT_EQ(Rms40Color(20.0f), kBlue);
    EXPECT_EQ(Rms40Color(19.9f), kRed);

    const struct {
        double value;
        int digits;
        const char* text;
    } numbers[] = {{0.4567, 2, "0.46"}, {12.3, 2, "12"},   {123.4, 2, "123"}, {0, 2, "0"},     {9.996, 2, "10"},
                   {-0.4567, 2, "-0.46"}, {1.5, 3, "1.5"}, {20, 3, "20"},     {0.00123, 2, "0.0012"}, {3.14159, 4, "3.142"}};
    for (const auto& n : numbers)
        EXPECT_EQ(FormatSignificant(n.value, n.digits), n.text) << n.value;

    // Each class holds what lies above its lower bound, up to and with its upper one.
    const struct {
        float percent;
        COLORREF color;
    } classes[] = {{100, RGB(255, 0, 0)},   {30.5f, RGB(255, 0, 0)}, {30, RGB(128, 0, 0)},  {15.5f, RGB(128, 0, 0)},
                   {15, RGB(255, 0, 255)},  {3, RGB(0, 255, 0)},     {1.5f, RGB(255, 255, 0)}, {0.8f, RGB(0, 126, 125)},
                   {0.51f, RGB(0, 126, 125)}, {0.5f, RGB(0, 0, 255)}, {0, RGB(0, 0, 255)}};
    for (const auto& c : classes)
        EXPECT_EQ(MagnitudeClassColor(c.percent), c.color) << c.percent;
    // An all-zero default map gives a drawing maximum of 1 rather than 0.
    EXPECT_EQ(DrawingMaximum(PtvSpectralMap{}), 1.0f);
}

TEST(PtvConfigRules, EditTextsGiveTheirLeadingDigitsAndTheLastChoiceWins)
{
    const std::pair<const char*, int> texts[] = {{"350", 350}, {"400abc", 400}, {"abc", 0},
                                                 {"", 0},      {" 12", 0},      {"99999999999", INT_MAX}};
    for (const auto& [text, value] : texts)
        EXPECT_EQ(LeadingNumber(text), value) << text;

    PtvParameters earlier;
    earlier.matchingLead = kPtvLeadY;
    earlier.windowFunction = kPtvHamming;
    // OK without changes: the dialog opened with X and Blackman.
    PtvParameters after = ApplyPtvConfig(PtvConfigChoices{}, earlier);
    EXPECT_EQ(after, PtvParameters{});

    PtvConfigChoices choices;
    choices.beatsText = "200x";
    choices.noiseText = "none";
    choices.renewalText = "10";
    // When several flags are set, the last in the order X, Y, Z wins, and likewise in the order
    // Blackman, Hamming, Hanning.
    choices.leadY = choices.leadZ = 1;      // Z comes last
    choices.hamming = choices.blackman = 1;  // Hamming comes after Blackman
    after = ApplyPtvConfig(choices, earlier);
    EXPECT_EQ(after.beatsToProcess, 200);
    EXPECT_EQ(after.noiseBeats, 0);
    EXPECT_EQ(after.renewalInterval, 10);
    EXPECT_EQ(after.matchingLead, kPtvLeadZ);
    EXPECT_EQ(after.windowFunction, kPtvHamming);
    // Without a set flag, lead and window stay.
    choices.leadX = choices.leadY = choices.leadZ = 0;
    choices.blackman = choices.hamming = choices.hanning = 0;
    after = ApplyPtvConfig(choices, earlier);
    EXPECT_EQ(after.matchingLead, kPtvLeadY);
    EXPECT_EQ(after.windowFunction, kPtvHamming);
}

// ---- drawings ----------------------------------------------------------------------------------

// One processed recording with a late potential, shared by the drawing tests.
class PtvDrawings : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The recording is processed once for the whole suite; the temporary folder goes away when
        // this function returns, while the analysis keeps its results in memory until
        // TearDownTestSuite.
        zave::testing::TempDir dir;
        const auto file = dir.path() / "ECG.DAT";
        ptv_testing::WriteFile(file, ptv_testing::MakeRecording(300, 800, ptv_testing::BeatShape{10, 3}));
        s_Analysis = new PtvAnalysis;
        ASSERT_TRUE(s_Analysis->ProcessFile(file));
        s_Analysis->AnalyseTimeDomain();
        s_Analysis->ComputeSpectra();
    }
    static void TearDownTestSuite() { delete s_Analysis; }

    static const PtvTimeDomain& Result() { return s_Analysis->GetTimeDomain(); }
    static std::array<PtvSpectralMap, 3> Maps()
    {
        return {s_Analysis->GetSpectralMap(0), s_Analysis->GetSpectralMap(1), s_Analysis->GetSpectralMap(2)};
    }
    static const Primitive* FindText(const Recorder& recorder, const std::string& text)
    {
        for (const Primitive& p : recorder.Primitives())
            if (p.kind == PrimitiveKind::TextOut && p.text == text)
                return &p;
        return nullptr;
    }

    Recorder screen;
    // Each test gets fresh recorders: one for the screen and one built with the printer's
    // settings, which is the paper case.
    Recorder paper{Recorder::Printer()};
    PtvDisplayTexts texts;
    static inline PtvAnalysis* s_Analysis = nullptr;
};

TEST_F(PtvDrawings, ResultsTextShowsTheMeasurementsInTheirColoursOnScreenAndPaper)
{
    const PtvTimeDomain& r = Result();
    ASSERT_TRUE(r.edgesFound);
    CDC dc(screen);
    // On screen the rows are 23 apart with the label at x 0, the value at 160 and the unit at 240.
    // The noise rows start at 92 after a blank row at 69, with values at 180, so Z Noise, the
    // fourth noise row, lands at 92 + 3 * 23 = 161.
    DrawPtvResults(dc, PtvCanvas::Screen(), 0, 0, r);
    const struct {
        std::string text;
        POINT at;
        COLORREF color;
    } expected[] = {
        {"QRSd", {0, 0}, RGB(0, 0, 0)},
        {std::to_string(r.qrsd), {160, 0}, QrsdColor(r.qrsd)},
        {"ms", {240, 0}, RGB(0, 0, 0)},
        {std::to_string(r.las40), {160, 23}, Las40Color(r.las40)},
        {std::to_string(int(r.rms40)), {160, 46}, Rms40Color(r.rms40)},
        {"VM Noise", {0, 92}, RGB(0, 0, 0)},  // after one blank row
        {FormatSignificant(r.noiseVm, 2), {180, 92}, kBlue},
        {"Z Noise", {0, 161}, RGB(0, 0, 0)},
        {"uV", {260, 161}, RGB(0, 0, 0)},
    };
    for (const auto& e : expected) {
        bool found = false;
        for (const Primitive& p : screen.OfKind(PrimitiveKind::TextOut))
            if (p.text == e.text && p.points[0].x == e.at.x && p.points[0].y == e.at.y) {
                EXPECT_EQ(p.textColor, e.color) << e.text;
                EXPECT_EQ(p.font.GetLogFont().lfHeight, 20);
                found = true;
            }
        EXPECT_TRUE(found) << e.text << " at " << e.at.x << "," << e.at.y;
    }

    // On paper the rows go down the page, 540 apart, in cells of 350.
    CDC pdc(paper);
    // On paper LAS40, the second row, sits at -4940 - 540 = -5480. X Noise, after a blank row, is
    // at row 5 (-7640), and its value lies 9 cells to the right, at 2920 + 3150 = 6070.
    DrawPtvResults(pdc, PtvCanvas::Paper(), 2920, -4940, r);
    const Primitive* las = FindText(paper, "LAS40");
    ASSERT_NE(las, nullptr);
    EXPECT_EQ(las->points[0].x, 2920);
    EXPECT_EQ(las->points[0].y, -5480);
    EXPECT_EQ(las->font.GetLogFont().lfHeight, 450);
    const Primitive* noise = FindText(paper, "X Noise");
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(noise->points[0].y, -4940 - 5 * 540);
    const Primitive* noiseValue = FindText(paper, FormatSignificant(r.noiseX, 2));
    ASSERT_NE(noiseValue, nullptr);
    EXPECT_EQ(noiseValue->points[0].x, 2920 + 9 * 350);
}

TEST_F(PtvDrawings, VectorMagnitudePlotMarksTheQrsEdgesAndTheLastFortyMilliseconds)
{
    const PtvTimeDomain& r = Result();
    CDC dc(screen);
    const double scale = DrawVectorMagnitudePlot(dc, PtvCanvas::Screen(), 0, 0, 850, 600, r, texts);
    // Sample n maps to x = 119 + n * 0.72 * width / 400 and a magnitude to y = 516 - vm * scale.
    // For example, X(25) = 119 + 38.25, rounded to 157.
    const auto X = [](int n) { return int(std::lround(119 + n * 0.72 * 850 / 400)); };
    const auto Y = [&](double vm) { return int(std::lround(516 - vm * scale)); };

    const auto curves = screen.OfKind(PrimitiveKind::Polyline);
    // The curve is drawn in three polylines: from sample 25 up to the last 40 ms of the QRS, that
    // red stretch from offset - 40 to offset, and the rest up to sample 339.
    ASSERT_EQ(curves.size(), 3u);
    EXPECT_EQ(curves[0].points.front().x, X(25));
    EXPECT_EQ(curves[0].points.front().y, Y(r.vm[25]));
    EXPECT_EQ(curves[0].pen.GetWidth(), 0);
    // The last 40 ms of the QRS: wide and red.
    EXPECT_EQ(curves[1].pen.GetColor(), RGB(250, 0, 13));
    EXPECT_EQ(curves[1].pen.GetWidth(), 2);
    EXPECT_EQ(curves[1].points.front().x, X(r.offset - 40));
    EXPECT_EQ(curves[1].points.back().x, X(r.offset));
    EXPECT_EQ(curves[2].points.back().x, X(339));
    // The largest VM of samples 2 to 349 reaches the top margin.
    int top = 600;
    for (const auto& c : curves)
        for (const POINT& p : c.points)
            top = std::min<int>(top, p.y);
    float maximum = 0;
    for (int n = 25; n < 340; ++n)
        maximum = std::max(maximum, r.vm[std::size_t(n)]);
    EXPECT_EQ(top, Y(maximum));
    // The scale is fitted to the largest VM of samples 2 to 349, which then spans the height less
    // two margins of 84, that is 432 pixels; the highest drawn point is the largest VM among
    // samples 25 to 339.
    EXPECT_NEAR(scale * *std::max_element(r.vm.begin() + 2, r.vm.begin() + 350), 600 - 2 * 84, 1e-3);

    // Dotted blue markers at onset and offset with their sample numbers; 40 uV across.
    std::vector<int> markers;
    bool level = false;
    for (const Primitive& p : screen.OfKind(PrimitiveKind::Line)) {
        if (p.pen.GetStyle() == PS_DOT) {
            EXPECT_EQ(p.pen.GetColor(), RGB(0, 10, 255));
            EXPECT_EQ(p.points[0].y - p.points[1].y, 60);
            markers.push_back(p.points[0].x);
        }
        // The level line runs at Y(32) from X(400) to x 238.
        if (p.points[0].y == Y(32) && p.points[1].y == Y(32) && p.points[0].x == X(400) && p.points[1].x == 238)
            level = true;
    }
    EXPECT_EQ(markers, (std::vector<int>{X(r.onset), X(r.offset)}));
    EXPECT_TRUE(level);
    for (const std::string& text : {std::to_string(r.onset), std::to_string(r.offset), std::string("40 uV"),
                                   std::string("ms"), std::string("uV"), std::string("Vector Magnitude Plot")})
        EXPECT_NE(FindText(screen, text), nullptr) << text;

    // Printed: framed, with the printed title and the wide pens of paper, y growing upwards.
    const int R = 29200, B = -19000;
    CDC pdc(paper);
    // With the page's plot extents this gives a = 1460, b = -3800, c = 27740 and d = 17100. The
    // frame spans from y -3800 down to -20900, and the title sits at 1.3 * b = -4940.
    const int a = int(0.05 * R), b = int(0.2 * B), c = int(0.95 * R), d = int(0.9 * -B);
    DrawVectorMagnitudePlot(pdc, PtvCanvas::Paper(), a, b, c, d, r, texts);
    const auto frames = paper.OfKind(PrimitiveKind::Rectangle);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].rect.top, b);
    EXPECT_EQ(frames[0].rect.bottom, b - d);
    const Primitive* title = FindText(paper, "Ventricular Late Potential - Time Domain ");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->points[0].y, int(std::lround(1.3 * b)));
    const auto printed = paper.OfKind(PrimitiveKind::Polyline);
    ASSERT_EQ(printed.size(), 3u);
    // On paper the red QRS stretch is drawn 20 wide and the last polyline 10 wide, against 2 and 0
    // on screen.
    EXPECT_EQ(printed[1].pen.GetWidth(), 20);
    EXPECT_EQ(printed[2].pen.GetWidth(), 10);
    for (const auto& p : printed)
        for (const POINT& point : p.points) {
            EXPECT_LE(point.y, b);
            EXPECT_GE(point.y, b - d);
        }
}

TEST_F(PtvDrawings, FrequencyViewsColourEveryMagnitudeByItsClass)
{
    const auto maps = Maps();
    const std::set<COLORREF> classes(kPtvClassColors.begin(), kPtvClassColors.end());

    // Waterfalls: bins 2 to 25 over rows 2 to 127 of each map, clipped at the box top.
    CDC dc(screen);
    DrawFrontalView(dc, PtvCanvas::Screen(), FrontalScreenLayout(), maps, texts);
    int traces = 0;
    std::set<COLORREF> used;
    for (const Primitive& p : screen.OfKind(PrimitiveKind::Line)) {
        if (p.pen.GetColor() == RGB(0, 0, 0))
            continue;  // axes
        ++traces;
        used.insert(p.pen.GetColor());
        EXPECT_TRUE(classes.count(p.pen.GetColor()));
        EXPECT_GE(std::min(p.points[0].y, p.points[1].y), 50);
        EXPECT_LE(std::max(p.points[0].y, p.points[1].y), 50 + 400);
    }
    // Every waterfall trace joins a bin's value on two consecutive rows: 3 maps, 24 bins (2 to 25)
    // and 125 steps across rows 2 to 127 give 9000 coloured lines. Black lines are skipped as
    // axes.
    EXPECT_EQ(traces, 3 * 24 * 125);
    EXPECT_GT(used.size(), 3u);
    for (const char* text : {"X", "Y", "Z", "PSD[%]", "[Hz]", "500", "[ms]", "310", "20"})
        EXPECT_NE(FindText(screen, text), nullptr) << text;

    // Colour maps: 130 rows of bins 1 to 31 per map, the map's maximum in red; the legend from
    // red at the top to blue at the bottom.
    screen.Clear();
    DrawPhaseView(dc, PtvCanvas::Screen(), PhaseScreenLayout(), maps, texts);
    const auto cells = screen.OfKind(PrimitiveKind::FillRect);
    // The cells come map by map and row by row, 31 bins per row, followed by the 7 legend cells.
    // This is why the cell for a given row and bin of the first map is at row * 31 + bin - 1.
    ASSERT_EQ(cells.size(), 3u * 130u * 31u + 7u);
    const PtvSpectralMap& x = maps[0];
    int row = 0, bin = 1;
    for (int i = 0; i < 130; ++i)
        for (int k = 1; k < 31; ++k)
            if (x[std::size_t(i)][std::size_t(k)] > x[std::size_t(row)][std::size_t(bin)])
                row = i, bin = k;
    const Primitive& top = cells[std::size_t(row * 31 + bin - 1)];
    EXPECT_EQ(top.brush.GetColor(), RGB(255, 0, 0));
    // A cell's left edge is 84 + (bin - 1) * 2 * 135 / 64 and its top is 80 + row * 420 / 130. The
    // map's largest value is 100 percent of itself and so falls in the red class.
    EXPECT_EQ(top.rect.left, int(std::lround(84 + (bin - 1) * 2.0 * 135 / 64)));
    EXPECT_EQ(top.rect.top, int(std::lround(80 + row * 420 / 130.0)));
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(cells[3 * 130 * 31 + i].brush.GetColor(), kPtvClassColors[i]);
    std::vector<std::string> bounds;
    for (const Primitive& p : screen.OfKind(PrimitiveKind::TextOut))
        if (p.points[0].x < 640 && p.points[0].x > 600)
            bounds.push_back(p.text);
    EXPECT_EQ(bounds, (std::vector<std::string>{"100", "30", "15", "3", "1.5", "0.8", "0.5", "0"}));

    // Printed, side by side in the page's proportions, under their titles.
    const RECT plot = {500, -5000, 29200, -19000};
    const PtvViewLayout layout = PrintLayout(plot);
    // The first map starts at a tenth of the plot's right edge (2920). The next starts 0.283 of
    // that right edge further on (about 11184), and each map is 0.233 of it wide (about 6804).
    EXPECT_EQ(layout.maps[0].left, 2920);
    EXPECT_EQ(layout.maps[1].left, int(std::lround(2920 + 0.283 * 29200)));
    EXPECT_EQ(layout.maps[0].width, int(std::lround(0.233 * 29200)));
    CDC pdc(paper);
    DrawFrontalView(pdc, PtvCanvas::Paper(), layout, maps, texts);
    DrawPhaseView(pdc, PtvCanvas::Paper(), layout, maps, texts);
    for (const char* text : {"   Frecuency Domain - Frontal", "Frecuency Domain - Phase"}) {
        const Primitive* title = FindText(paper, text);
        ASSERT_NE(title, nullptr) << text;
        // Both titles are drawn at x 15000 on the plot's top edge, y -5000, with a font height of
        // 400.
        EXPECT_EQ(title->points[0].x, 15000);
        EXPECT_EQ(title->points[0].y, -5000);
        EXPECT_EQ(title->font.GetLogFont().lfHeight, 400);
    }
}

TEST_F(PtvDrawings, ProgressShowsTheCountsAndTheGrowingBeats)
{
    CDC dc(screen);
    PtvProgressCounts counts;
    counts.heartRate = 75;
    counts.beatsToProcess = 350;
    counts.processed = 12;
    counts.accepted = 10;
    counts.rejected = 2;
    counts.inputNoise = 12.3456f;
    counts.outputNoise = 0.7381f;
    DrawProgressCounts(dc, counts);
    const auto cleared = screen.OfKind(PrimitiveKind::FillRect);
    ASSERT_FALSE(cleared.empty());
    // Before the counts are drawn, the area from x 165 to 725 is cleared.
    EXPECT_EQ(cleared[0].rect.left, 165);
    EXPECT_EQ(cleared[0].rect.right, 725);
    const struct {
        const char* text;
        POINT at;
    } expected[] = {{"75  ", {80, 45}}, {"350", {100, 80}}, {"12", {100, 95}}, {"10", {100, 110}},
                    {"2", {100, 125}},  {"12.35", {120, 145}}, {"0.7381", {120, 160}}};
    for (const auto& e : expected) {
        const Primitive* p = FindText(screen, e.text);
        ASSERT_NE(p, nullptr) << e.text;
        EXPECT_EQ(p->points[0].x, e.at.x) << e.text;
        EXPECT_EQ(p->points[0].y, e.at.y) << e.text;
        EXPECT_EQ(p->textColor, RGB(0, 20, 240));
    }

    screen.Clear();
    // For sample 200 each lead's line runs from sample 199 (x 170 + 199 * 550 / 400, about 444) to
    // x 445. Each line rises value / 140 pixels from that lead's base, 137 apart: 1400 gives 10,
    // -700 gives -5 and 14000 gives 100.
    DrawAveragedSegment(dc, 200, {0, 0, 0}, {1400, -700, 14000});
    const auto lines = screen.OfKind(PrimitiveKind::Line);
    ASSERT_EQ(lines.size(), 3u);
    const int bases[3] = {187, 324, 461};
    const int lifts[3] = {10, -5, 100};
    const COLORREF colors[3] = {RGB(0, 0, 0), RGB(255, 128, 128), RGB(0, 0, 192)};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].points[0].x, int(std::lround(170 + 199 * 550.0 / 400)));
        EXPECT_EQ(lines[i].points[1].x, 170 + 275);
        EXPECT_EQ(lines[i].points[0].y, bases[i]);
        EXPECT_EQ(lines[i].points[1].y, bases[i] - lifts[i]);
        EXPECT_EQ(lines[i].pen.GetColor(), colors[i]);
    }
}

}  // namespace
