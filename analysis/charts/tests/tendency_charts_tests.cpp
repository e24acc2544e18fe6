// The tendency charts: bucketing a series, the parameter list, the cursor and its read-out,
// clicks and drags (also in a study kept as stage segments), drawn through a recording device
// and grabbed from the bar.

#include "zave/analysis/ergo_plot_tendencies.h"
#include "zave/analysis/tendencies_bar_rules.h"
#include "zave/analysis/tendency_chart.h"

#include "zave/draw/dc.h"
#include "zave/draw/recorder.h"
#include "zave/registry.h"
#include "zave/resources.h"

#include <QComboBox>
#include <QPushButton>

#include "zave/testing/english_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

namespace {

using namespace zave::analysis;
using zave::draw::PrimitiveKind;
using zave::draw::Recorder;

class FakeDocument : public TendenciesBarHost {
public:
    DWORD GetRecordingLength() override { return length; }
    const std::vector<TErgoEvent>& GetErgoEventArray() override { return events; }
    bool IsSegmentedStudy() override { return segmented; }
    std::vector<int> GetFirstFrames() override { return firstFrames; }
    DWORD GetCurrentPosition() override { return position; }
    void SetCurrentPosition(DWORD p) override
    {
        position = p;
        positions.push_back(p);
        if (onPosition)
            onPosition(p);
    }
    void SetSelectedTrendParameter(int index) override { selected = index; }
    std::vector<UINT> GetMarks() override { return marks; }

    DWORD length = 900000;
    std::vector<TErgoEvent> events;
    bool segmented = false;
    std::vector<int> firstFrames;
    DWORD position = 0;
    std::vector<DWORD> positions;
    std::function<void(DWORD)> onPosition;
    int selected = -2;
    std::vector<UINT> marks;
};

// A chart as the bar makes its lead charts, over a chart time of `span` ms.
struct LeadChart {
    explicit LeadChart(float span = 900000.0f)
    {
        chart.SetClientSize(371, 42);
        chart.SetTitle("V5", false);
        chart.SetRange(0, 1000, 0);
        chart.SetSpan(span);
    }
    void Series(int count, const std::function<float(int)>& value)
    {
        chart.SetPointCount(count);
        for (int i = 0; i < count; ++i)
            chart.Raw()[i] = value(i);
        chart.DrawSeries();
    }
    TendencyChart chart;
};

std::vector<std::string> Painted(const TendencyChart& chart)
{
    Recorder recorder;
    CDC dc(recorder);
    chart.Paint(dc);
    return recorder.Texts();
}

TErgoEvent Row(int time, const std::string& name, int stage, int systolic, int diastolic)
{
    TErgoEvent e;
    e.time = time;
    e.name = name;
    e.stage = stage;
    e.systolic = systolic;
    e.diastolic = diastolic;
    return e;
}

class ChartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zave::testing::UseEnglishTexts());
    }
    void TearDown() override { zave::resources::SetResourceLibrary(nullptr); }
};

TEST(TendencyChart, SeriesAreBucketedIntoTheirMeansAndShortOnesStretchedFirst)
{
    LeadChart chart;
    // 900 values: no stretch, six to a bucket, the last six not drawn.
    chart.Series(900, [](int i) { return float(i); });
    const std::vector<float>& display = chart.chart.GetDisplay();
    EXPECT_EQ(display[0], 0.0f);
    EXPECT_EQ(display[2], 2.5f);  // values 0 to 5
    EXPECT_EQ(display[3], 2.5f);
    EXPECT_EQ(display[298], 890.5f);  // values 888 to 893
    EXPECT_EQ(display[299], 890.5f);
    EXPECT_DOUBLE_EQ(chart.chart.GetPixelsPerMs(), 296 / 900000.0);
    // 298 one-pixel segments scroll over a plot of 296: the last 296 show.
    const auto segments = chart.chart.VisibleSegments();
    ASSERT_EQ(segments.size(), 296u);
    EXPECT_EQ(segments.front().x1, 70);
    EXPECT_EQ(segments.back().x2, 366);
    EXPECT_EQ(segments.back().y2, chart.chart.ValueY(890.5));

    // 100 values are stretched to 400 (each four times): the first bucket holds value 0 twice.
    LeadChart stretched;
    stretched.Series(100, [](int i) { return float(i * 4); });
    EXPECT_EQ(stretched.chart.GetPointCount(), 100);
    EXPECT_EQ(stretched.chart.GetDisplay()[2], 0.0f);
    // The last bucket: stretched values 394 to 396, of 98, 98 and 99.
    EXPECT_FLOAT_EQ(stretched.chart.GetDisplay()[298], (392.0f + 392.0f + 396.0f) / 3);

    // An empty series and a span of nothing draw nothing.
    LeadChart empty;
    empty.Series(0, [](int) { return 1.0f; });
    LeadChart noSpan(0.0f);
    noSpan.Series(50, [](int) { return 1.0f; });
    EXPECT_TRUE(empty.chart.VisibleSegments().empty());
    EXPECT_TRUE(noSpan.chart.VisibleSegments().empty());
    empty.chart.SetCursorTime(5000);
    EXPECT_EQ(empty.chart.GetCursorX(), 70);
}

TEST(TendencyChart, ValuesOutsideTheRangeAreCutAtThePlotEdges)
{
    LeadChart chart;
    chart.Series(300, [](int i) { return i < 150 ? 5000.0f : -5000.0f; });
    for (const auto& s : chart.chart.VisibleSegments()) {
        EXPECT_GE(std::min(s.y1, s.y2), chart.chart.GetPlotRect().top + 1);
        EXPECT_LE(std::max(s.y1, s.y2), chart.chart.GetPlotRect().bottom);
    }
}

TEST_F(ChartsTest, TheBarShowsTheHeartRateThenTheStLevelAndAChosenParameterWithItsRange)
{
    FakeDocument document;
    document.events = {Row(0, "Basal", 0, 120, 80), Row(300000, "Stage 1", 1, 150, 85),
                       Row(600000, "Stage 2", 2, 170, 90)};
    TendenciesBarRules bar(document);
    bar.CreateCharts({});
    auto tendencies = std::make_shared<CErgoTendencies>();
    tendencies->m_HeartRate.assign(900, 100.0f);
    for (auto& series : tendencies->m_Parameters)
        series.assign(900 * 12, 0.0f);
    for (int row = 0; row < 900; ++row)
        for (int lead = 0; lead < 12; ++lead) {
            tendencies->m_Parameters[kStParameter][row * 12 + lead] = float(-10 * lead);
            tendencies->m_Parameters[13][row * 12 + lead] = float(380 + lead);
        }
    bar.SetTendencies(tendencies);

    EXPECT_TRUE(bar.Chart(0).IsHeartRate());
    EXPECT_TRUE(bar.Chart(0).HasEvents());
    EXPECT_EQ(bar.Chart(0).GetDisplay()[100], 100.0f);
    EXPECT_EQ(bar.GetSelectedParameter(), kStParameter);
    EXPECT_EQ(document.selected, kStParameter);
    EXPECT_EQ(bar.Chart(3).GetDisplay()[100], -0.02f);  // microvolts to millivolts
    const std::vector<std::string> heartRate = Painted(bar.Chart(0));
    for (const char* text : {"FC:", "PS:", "PD:", "240", "180", "120", " 60", "0", "    15:00"})
        EXPECT_NE(std::find(heartRate.begin(), heartRate.end(), text), heartRate.end()) << text;
    std::vector<std::string> st = Painted(bar.Chart(1));
    EXPECT_EQ(std::vector<std::string>(st.begin(), st.begin() + 3), (std::vector<std::string>{"0.5", "-0.5", "D1"}));

    bar.OnSelectParameter(13);  // "  QT        [mseg]"
    EXPECT_EQ(document.selected, 13);
    st = Painted(bar.Chart(1));
    EXPECT_EQ(std::vector<std::string>(st.begin(), st.begin() + 2), (std::vector<std::string>{"500.0", "0.0"}));
    EXPECT_EQ(bar.Chart(12).GetDisplay()[100], 391.0f);
    // The lead's name ends left of its widest label.
    {
        Recorder recorder;
        CDC dc(recorder);
        bar.Chart(4).Paint(dc);
        std::map<std::string, zave::draw::TextLine> drawn;
        for (const auto& p : recorder.OfKind(zave::draw::PrimitiveKind::TextOut))
            if (!p.lines.empty())
                drawn.emplace(p.text, p.lines[0]);
        ASSERT_TRUE(drawn.count("AVR") && drawn.count("500.0") && drawn.count("0.0"));
        EXPECT_LT(drawn["AVR"].origin.x + drawn["AVR"].width, drawn["500.0"].origin.x);
        EXPECT_LT(drawn["AVR"].origin.x + drawn["AVR"].width, drawn["0.0"].origin.x);
    }

    // No entry chosen: the document keeps -1 and the charts stay.
    bar.OnSelectParameter(-1);
    EXPECT_EQ(document.selected, -1);
    EXPECT_EQ(bar.Chart(12).GetDisplay()[100], 391.0f);
}

TEST_F(ChartsTest, TheHeartRateReadOutShowsThePressuresOfTheRowThatClosesTheCursorsStage)
{
    FakeDocument document;
    document.events = {Row(0, "Basal", 0, 120, 80), Row(60000, "Stage 1", 1, 130, 82),
                       Row(180000, "Stage 2", 2, 150, 85), Row(360000, "Stage 3", 3, 170, 90)};
    TendenciesBarRules bar(document);
    bar.CreateCharts({});
    auto tendencies = std::make_shared<CErgoTendencies>();
    tendencies->m_HeartRate.assign(900, 120.0f);
    bar.SetTendencies(tendencies);

    bar.SetCurrentTime(200000);  // between the third and the fourth row
    EXPECT_EQ(bar.GetTimeText(), "03:20  ");
    const std::vector<std::string> texts = Painted(bar.Chart(0));
    const std::vector<std::string> readOut(texts.end() - 4, texts.end());
    EXPECT_EQ(readOut, (std::vector<std::string>{" 120 ", " 170 ", " 90 ", "Stage 2"}));

    // A stage closed without a reading shows a dash, never 0.
    document.events[3].systolic = document.events[3].diastolic = 0;
    bar.SetCurrentTime(200000);
    const std::vector<std::string> unread = Painted(bar.Chart(0));
    EXPECT_EQ(std::vector<std::string>(unread.end() - 4, unread.end()),
              (std::vector<std::string>{" 120 ", " - ", " - ", "Stage 2"}));

    // After the last row the pressures and the name are blank: only the rate is painted, and
    // the plot's frame stays whole.
    bar.SetCurrentTime(400000);
    const std::vector<std::string> after = Painted(bar.Chart(0));
    EXPECT_EQ(after.back(), " 120 ");
}

TEST_F(ChartsTest, APressNearTheCursorDragsAndOnlyAMoveMovesTheReview)
{
    FakeDocument document;
    TendenciesBarRules bar(document);
    bar.CreateCharts({});
    auto tendencies = std::make_shared<CErgoTendencies>();
    tendencies->m_HeartRate.assign(900, 100.0f);
    for (auto& series : tendencies->m_Parameters)
        series.assign(900 * 12, 0.0f);
    bar.SetTendencies(tendencies);
    bar.SetCurrentTime(450000);  // the cursor at x 70 + 148
    TendencyChart& chart = bar.Chart(5);
    ASSERT_EQ(chart.GetCursorX(), 218);
    document.positions.clear();

    chart.OnLButtonDown(221, 20);  // within 3 pixels: a drag, no move
    EXPECT_TRUE(bar.IsDragging());
    EXPECT_TRUE(document.positions.empty());
    chart.OnMouseMove(240, 20);
    chart.OnTimer(TendencyChart::kMoveTimer);
    EXPECT_EQ(document.positions, std::vector<DWORD>{DWORD((240 - 70) / (296 / 900000.0))});
    chart.OnLButtonUp();
    chart.OnTimer(TendencyChart::kDragEndTimer);
    EXPECT_FALSE(bar.IsDragging());

    chart.OnLButtonDown(100, 20);  // away from the cursor: the review goes there at once
    EXPECT_EQ(document.positions.back(), DWORD(30 / (296 / 900000.0)));
    chart.OnLButtonUp();
}

// Three stage files of 20 s: rows at 0 (basal), 100 s (stage 1), 180 s (a comment), 250 s
// (stage 2) and 400 s (end); the files start at frames 0, 20000, 40000, 40000 and 60000.
void SegmentedStudy(FakeDocument& document)
{
    document.segmented = true;
    document.events = {Row(0, "Basal", 0, 120, 80), Row(100000, "Stage 1", 1, 140, 80), Row(180000, "Pain", -1, 0, 0),
                       Row(250000, "Stage 2", 2, 160, 85), Row(400000, "End", 3, 170, 90)};
    document.firstFrames = {0, 20000, 40000, 40000, 60000};
}

TEST_F(ChartsTest, InASegmentedStudyADragJumpsBetweenTheStageFilesAndStaysInsideOne)
{
    FakeDocument document;
    SegmentedStudy(document);
    document.position = 25000;
    TendenciesBarRules bar(document);
    bar.CreateCharts({});

    // A drag that begins in stage 1's interval (100 s to 180 s) and stays there keeps the review.
    bar.SetDragging(true);
    bar.MoveDocumentTo(120000);
    bar.MoveDocumentTo(150000);
    EXPECT_EQ(document.positions, (std::vector<DWORD>{25000, 25000}));
    // Into the interval after the comment (180 s to 250 s, begun by stage 1's row): its file.
    bar.MoveDocumentTo(200000);
    EXPECT_EQ(document.positions.back(), 20000u);
    // On into stage 2's interval, and again within it: its file each time.
    bar.MoveDocumentTo(300000);
    bar.MoveDocumentTo(320000);
    EXPECT_EQ(document.positions, (std::vector<DWORD>{25000, 25000, 20000, 40000, 40000}));
    // Past the last row, and back before the first.
    bar.MoveDocumentTo(450000);
    EXPECT_EQ(document.positions.back(), 60000u);
    bar.MoveDocumentTo(0);
    EXPECT_EQ(document.positions.back(), 0u);
    bar.SetDragging(false);

    // A click goes to the file of its stage too, not to the chart time as a frame.
    bar.MoveDocumentTo(300000);
    EXPECT_EQ(document.positions.back(), 40000u);
}

TEST_F(ChartsTest, InASegmentedStudyTheCursorStandsAtTheStartOfTheStageOfTheReviewPosition)
{
    FakeDocument document;
    SegmentedStudy(document);
    TendenciesBarRules bar(document);
    bar.CreateCharts({});
    auto tendencies = std::make_shared<CErgoTendencies>();
    tendencies->m_HeartRate.assign(400, 100.0f);
    document.length = 400000;
    bar.SetTendencies(tendencies);

    struct Case {
        DWORD position;
        const char* time;
    };
    const Case cases[] = {
        {5000, "00:00  "},    // the basal file
        {19750, "00:00  "},
        {19751, "01:40  "},   // the last frames of a file count for the next one
        {30000, "01:40  "},
        {45000, "04:10  "},   // stage 2's file: the comment's is empty
        {59900, "06:40  "},   // the last file
    };
    for (const Case& c : cases) {
        bar.SetCurrentTime(c.position);
        EXPECT_EQ(bar.GetTimeText(), c.time) << c.position;
    }
    // A cursor put inside the stage by a drag stays while the review moves within its file.
    bar.SetDragging(true);
    bar.MoveDocumentTo(130000);
    bar.SetCurrentTime(document.position);
    EXPECT_EQ(bar.GetTimeText(), "02:10  ");
    bar.SetDragging(false);
    bar.SetCurrentTime(30000);
    EXPECT_EQ(bar.GetTimeText(), "02:10  ");
}

TEST_F(ChartsTest, TheBarIsGrabbedToAPictureWithItsListAndDisabledZoomButtons)
{
    FakeDocument document;
    document.events = {Row(0, "Basal", 0, 120, 80), Row(180000, "Stage 1", 1, 140, 82),
                       Row(360000, "Stage 2", 2, 160, 85), Row(540000, "Stage 3", 3, 185, 88),
                       Row(720000, "Recovery", 4, 150, 80)};
    document.marks = {400000};
    CErgoPlotTendencies bar(document);
    document.onPosition = [&bar](DWORD p) { bar.SetCurrentTime(p); };
    auto tendencies = std::make_shared<CErgoTendencies>();
    for (int s = 0; s < 900; ++s)
        tendencies->m_HeartRate.push_back(s < 720 ? 80.0f + s / 7.0f : 183.0f - (s - 720) / 3.0f);
    for (auto& series : tendencies->m_Parameters)
        for (int s = 0; s < 900; ++s)
            for (int lead = 0; lead < 12; ++lead)
                series.push_back(float(-(s < 720 ? s : 1440 - 2 * s) * (lead + 1) / 4));
    bar.SetTendencies(tendencies);
    bar.SetCurrentTime(450000);
    bar.resize(bar.minimumSize());

    auto* list = zave::docview::FindControl<QComboBox>(&bar, CErgoPlotTendencies::kParameterCombo);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 14);
    EXPECT_EQ(list->currentText(), "  ST        [mV]");
    for (int id : {CErgoPlotTendencies::kZoomInButton, CErgoPlotTendencies::kZoomOutButton}) {
        auto* zoom = zave::docview::FindControl<QPushButton>(&bar, id);
        ASSERT_NE(zoom, nullptr);
        EXPECT_FALSE(zoom->isEnabled());
    }
    const auto output = std::filesystem::path(ZAVE_TEST_OUTPUT_DIR);
    const QImage picture = bar.grab().toImage();
    EXPECT_TRUE(picture.save(QString::fromStdString((output / "tendencies_bar.png").string())));
    // The cursor in red across the heart-rate plot.
    const int cursor = 10 + bar.GetRules().Chart(0).GetCursorX();
    EXPECT_EQ(picture.pixelColor(cursor, 10 + 40), QColor(255, 0, 0));

    // A click in a lead chart moves the review, and the cursor follows it.
    document.positions.clear();
    bar.GetRules().Chart(4).OnLButtonDown(70 + 74, 20);
    bar.GetRules().Chart(4).OnLButtonUp();
    ASSERT_EQ(document.positions.size(), 1u);
    EXPECT_EQ(bar.GetRules().GetTimeText(), "03:45  ");

    emit list->activated(13);
    EXPECT_EQ(document.selected, 13);
    EXPECT_TRUE(bar.grab().toImage().save(QString::fromStdString((output / "tendencies_bar_qt.png").string())));
}

}  // namespace
