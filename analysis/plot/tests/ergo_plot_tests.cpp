// The plot bar's rules with a recorded document, its drawing through a recording device, and
// the window grabbed to a picture.

#include "zave/testing/memory_recording.h"

#include "zave/analysis/ergo_plot.h"
#include "zave/analysis/ergo_plot_rules.h"
#include "zave/docview/wnd.h"
#include "zave/draw/dc.h"
#include "zave/draw/recorder.h"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace zave::analysis;
using zave::analysis::testing::Frame;
using zave::analysis::testing::MemoryRecording;
using R = ErgoPlotRules;

class FakeDocument : public ErgoPlotHost {
public:
    DWORD GetRecordedFrames() override { return recording.GetRecordedFrames(); }
    bool ReadFrames(DWORD first, DWORD count, SHORT* words) override { return recording.ReadFrames(first, count, words); }
    UINT GetCurrentTime() override { return clock; }
    std::optional<QDate> GetPatientBirthDate() override { return birth; }
    QDate GetToday() override { return today; }
    float GetTargetHrFraction() override { return fraction; }
    void SetLeadFrecuency(int lead) override { leads.push_back(lead); }

    MemoryRecording recording;
    UINT clock = 0;
    std::optional<QDate> birth = QDate(1960, 6, 15);
    QDate today = QDate(2024, 6, 14);
    float fraction = 0.85f;
    std::vector<int> leads;
};

class Protocol : public PlotLeadProtocol {
public:
    std::string GetLeadName(int lead) override { return names[lead]; }
    std::vector<std::string> names = {"I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2",
                                      "V3", "V4", "V5", "V6", "X", "Y", "Z"};
};

class PlotTest : public ::testing::Test {
protected:
    // The first trend paint reads the age; values count only after it.
    void StartTrends() { rules.PrepareTrendPaint(); }
    void HeartRates(std::initializer_list<int> rates, UINT at)
    {
        document.clock = at;
        for (int rate : rates)
            rules.AddHeartRate(rate);
    }

    FakeDocument document;
    ErgoPlotRules rules{document};
};

TEST(PlotScales, ValuesOutsideTheAreasLieOnTheirEdges)
{
    const std::pair<int, LONG> rates[] = {{250, 5}, {220, 5}, {120, 142 - 68}, {20, 142}, {10, 142}};
    for (const auto& [rate, y] : rates)
        EXPECT_EQ(R::HeartRateY(rate), y) << rate;
    const std::pair<double, LONG> st[] = {{3.0, 154}, {2.0, 154}, {0.0, 154 + 27}, {-1.0, 154 + 40}, {-4.0, 235}, {-6.0, 235}};
    for (const auto& [value, y] : st)
        EXPECT_EQ(R::StY(value), y) << value;
    const std::pair<UINT, LONG> times[] = {{1000, 20}, {1000 + 1200000, 20 + 101}, {1000 + 2399999, 222}};
    for (const auto& [time, x] : times)
        EXPECT_EQ(R::TimeX(time, 1000), x) << time;
}

TEST(PlotAge, IsTheCalendarAge)
{
    const QDate birth(1960, 6, 15);
    EXPECT_EQ(CalendarAge(birth, QDate(2024, 6, 14)), 63);
    EXPECT_EQ(CalendarAge(birth, QDate(2024, 6, 15)), 64);
    EXPECT_EQ(CalendarAge(birth, QDate(2024, 1, 1)), 63);
    EXPECT_EQ(CalendarAge(QDate(2000, 2, 29), QDate(2023, 2, 28)), 22);
    EXPECT_EQ(CalendarAge(QDate(2000, 2, 29), QDate(2023, 3, 1)), 23);
}

TEST_F(PlotTest, RateLinesFollowTheAgeAndTheTargetFraction)
{
    EXPECT_FALSE(rules.MaximalRateY());
    StartTrends();
    EXPECT_EQ(rules.GetAge(), 63);  // one day before the 64th birthday
    EXPECT_EQ(rules.MaximalRateY(), 5 + 137 * 63 / 200);
    // 220 - 157 x 0.85 = 86.55 below the top of 220: 137 x 86.55 / 200 = 59.2.
    EXPECT_EQ(rules.TargetRateY(), 5 + 59);
    document.fraction = 0.5f;
    document.birth = QDate(1990, 1, 1);
    StartTrends();
    EXPECT_EQ(rules.GetAge(), 63);  // read once
    EXPECT_EQ(rules.TargetRateY(), 5 + 96);  // 137 x 141.5 / 200 = 96.9

    // A patient without a birth date: the trends are gathered but no rate lines are drawn.
    ErgoPlotRules unknown(document);
    document.birth.reset();
    unknown.PrepareTrendPaint();
    EXPECT_EQ(unknown.GetAge(), -1);
    EXPECT_FALSE(unknown.TargetRateY());
    document.clock = 100;
    for (int i = 0; i < 5; ++i)
        unknown.AddHeartRate(100);
    EXPECT_EQ(unknown.GetHeartRatePoints().size(), 1u);
}

TEST_F(PlotTest, EveryFifthHeartRateAddsTheirMeanOnceTheAgeIsKnown)
{
    HeartRates({90, 90, 90, 90, 90}, 500);
    EXPECT_TRUE(rules.GetHeartRatePoints().empty());  // before the first trend paint
    EXPECT_EQ(rules.GetTimeOrigin(), -1);

    StartTrends();
    HeartRates({100, 101, 102, 103}, 60000);
    EXPECT_TRUE(rules.GetHeartRatePoints().empty());
    EXPECT_EQ(rules.GetTimeOrigin(), 60000);
    HeartRates({104}, 60000 + 600000);
    ASSERT_EQ(rules.GetHeartRatePoints().size(), 1u);
    EXPECT_EQ(rules.GetHeartRatePoints()[0], (POINT{R::TimeX(660000, 60000), R::HeartRateY(102)}));

    // ST points the same way, their mean at the time of the fifth.
    for (double st : {-1.0, -1.0, -2.0, -2.0})
        rules.AddST(st);
    document.clock = 700000;
    rules.AddST(-4.0);
    ASSERT_EQ(rules.GetStPoints().size(), 1u);
    EXPECT_EQ(rules.GetStPoints()[0], (POINT{R::TimeX(700000, 60000), R::StY(-2.0)}));
}

TEST_F(PlotTest, CurvesStopAfterFortyMinutesWhileTheOverlayFollowsTheBeats)
{
    document.recording.frames.assign(2500000 + 2000, Frame{});
    StartTrends();
    HeartRates({80, 80, 80, 80, 80}, 1000);
    HeartRates({80, 80, 80, 80, 80}, 1000 + R::kTrendSpanMs - 1);
    HeartRates({80, 80, 80, 80, 80}, 1000 + R::kTrendSpanMs);
    EXPECT_EQ(rules.GetHeartRatePoints().size(), 2u);
    rules.AddPressure(150, 90, 1000 + R::kTrendSpanMs);
    EXPECT_TRUE(rules.GetSystolicPoints().empty());

    rules.SetBeat(2500000);
    rules.SetBeat(2500800);
    EXPECT_EQ(rules.GetCurrentBeat().size(), 200u);
}

TEST_F(PlotTest, TheOverlayShowsTheBeatOfTheCallBeforeAndNeverAFrameNotYetRecorded)
{
    // Lead word 1 rises by one unit a frame from the offset: 0.1 pixel a microvolt.
    for (int n = 0; n < 3000; ++n) {
        Frame frame{};
        frame[1] = SHORT(1024 + n);
        document.recording.frames.push_back(frame);
    }
    StartTrends();
    rules.SetBeat(600);
    EXPECT_TRUE(rules.GetCurrentBeat().empty());  // the first call only stores
    EXPECT_TRUE(document.recording.requests.empty());

    rules.SetBeat(1400);
    ASSERT_EQ(document.recording.requests.size(), 1u);
    EXPECT_EQ(document.recording.requests[0].first, 600u);
    EXPECT_EQ(document.recording.requests[0].count, 800u);
    const std::vector<POINT>& beat = rules.GetCurrentBeat();
    ASSERT_EQ(beat.size(), 200u);
    // Values 60 ... 139 (frames 600 + 4i, tenths truncated) around their mean of 99.4: the
    // last point lies 39 - (-39) pixels above the first.
    EXPECT_EQ(beat[0].x, 20);
    EXPECT_EQ(beat[199].x, 219);
    EXPECT_EQ(beat[0].y - beat[199].y, 78);
    EXPECT_EQ(beat[0].y, 5 + rules.GetBeatOffset() + 39);

    // Heart-rate points never draw the overlay, even at a clock past the recording.
    HeartRates({80, 80, 80, 80, 80}, 9000);
    EXPECT_EQ(document.recording.requests.size(), 1u);

    // A beat whose 800 frames are not all recorded yet draws nothing and reads nothing.
    rules.SetBeat(2800);  // shows 1400 to 2199: recorded
    rules.SetBeat(3400);  // would show 2800 to 3599
    ASSERT_EQ(document.recording.requests.size(), 2u);
    EXPECT_EQ(document.recording.requests[1].first, 1400u);
    EXPECT_EQ(rules.GetPreviousBeat()[0].y - rules.GetPreviousBeat()[199].y, 78);
}

TEST_F(PlotTest, ResetsClearWhatTheyOwn)
{
    document.recording.frames.assign(3000, Frame{});
    StartTrends();
    HeartRates({80, 80, 80, 80, 80}, 1000);
    rules.AddPressure(150, 90, 2000);
    rules.SetBeat(100);
    rules.SetBeat(900);
    rules.ToggleMode();
    ASSERT_EQ(rules.GetMode(), R::kBeatMode);

    // Start Test: the curves go, the pressure marks and the overlay stay.
    rules.ResetTrends();
    EXPECT_TRUE(rules.GetHeartRatePoints().empty());
    EXPECT_EQ(rules.GetTimeOrigin(), -1);
    EXPECT_EQ(rules.GetSystolicPoints().size(), 1u);
    EXPECT_EQ(rules.GetCurrentBeat().size(), 200u);
    EXPECT_EQ(rules.GetMode(), R::kBeatMode);
    // The sums start again: four more rates add nothing.
    HeartRates({80, 80, 80, 80}, 3000);
    EXPECT_TRUE(rules.GetHeartRatePoints().empty());

    // A new document: everything, and the age is read again at the next trend paint.
    rules.ResetAll();
    EXPECT_TRUE(rules.GetSystolicPoints().empty());
    EXPECT_TRUE(rules.GetCurrentBeat().empty());
    EXPECT_EQ(rules.GetPendingBeat(), 0u);
    EXPECT_EQ(rules.GetMode(), R::kTrendMode);
    EXPECT_EQ(rules.GetAge(), -1);
    EXPECT_FALSE(rules.IsAgeRead());
    EXPECT_EQ(rules.GetLeadWord(), 1);
}

TEST_F(PlotTest, TheLeadListChoosesTheWordAndTheDocumentsHeartRateLead)
{
    Protocol protocol;
    const R::LeadList list = rules.FillLeadCombo(&protocol, 10);
    EXPECT_EQ(list.names, protocol.names);
    EXPECT_EQ(list.selected, 10);
    EXPECT_EQ(rules.GetLeadWord(), 10);
    EXPECT_TRUE(document.leads.empty());

    // A choice is kept as the lead's place in the lead table, whichever display channel shows
    // it (or none): the kind of index the rate bar keeps and a new study's lists read back.
    rules.OnLeadSelected(10);  // V5
    EXPECT_EQ(rules.GetLeadWord(), 10);
    EXPECT_EQ(document.leads, std::vector<int>{10});
    rules.OnLeadSelected(7);  // V2
    EXPECT_EQ(rules.GetLeadWord(), 7);
    EXPECT_EQ(document.leads, (std::vector<int>{10, 7}));
    for (int outside : {-1, R::kLeadCount})
        rules.OnLeadSelected(outside);
    EXPECT_EQ(rules.GetLeadWord(), 7);
    EXPECT_EQ(document.leads, (std::vector<int>{10, 7}));
    EXPECT_EQ(rules.FillLeadCombo(&protocol, document.leads.back()).selected, 7);
}

TEST_F(PlotTest, TrendsAreDrawnWithTheirAxesAndTheBeatsOnTheirGrid)
{
    document.recording.frames.assign(3000, Frame{});
    StartTrends();
    HeartRates({80, 80, 80, 80, 80}, 1000);
    HeartRates({120, 120, 120, 120, 120}, 400000);
    rules.AddPressure(150, 90, 200000);

    zave::draw::Recorder recorder;
    {
        CDC dc(recorder);
        rules.Paint(dc);
    }
    EXPECT_EQ(recorder.Texts(), (std::vector<std::string>{"220", "170", "120", "70", "20", "0", "10", "20", "30", "40",
                                                          "2", "1", "0", "-1", "-2", "-3", "-4", "0", "10", "20", "30",
                                                          "40"}));
    const auto polylines = recorder.OfKind(zave::draw::PrimitiveKind::Polyline);
    ASSERT_EQ(polylines.size(), 1u);
    EXPECT_EQ(polylines[0].points, rules.GetHeartRatePoints());
    EXPECT_EQ(polylines[0].pen.GetColor(), RGB(0, 200, 0));
    // The maximal rate line in red at its level.
    const auto lines = recorder.OfKind(zave::draw::PrimitiveKind::Line);
    const auto red = std::find_if(lines.begin(), lines.end(), [](const auto& p) { return p.pen.GetColor() == RGB(200, 0, 0); });
    ASSERT_NE(red, lines.end());
    EXPECT_EQ(red->points[0].y, *rules.MaximalRateY());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const auto& p) { return p.pen.GetColor() == RGB(255, 255, 255); }), 3);

    rules.SetBeat(100);
    rules.SetBeat(900);
    rules.SetBeat(1700);
    rules.ToggleMode();
    recorder.Clear();
    {
        CDC dc(recorder);
        rules.Paint(dc);
    }
    const auto beats = recorder.OfKind(zave::draw::PrimitiveKind::Polyline);
    ASSERT_EQ(beats.size(), 2u);
    EXPECT_EQ(beats[0].pen.GetColor(), RGB(0, 100, 0));
    EXPECT_EQ(beats[1].pen.GetColor(), RGB(0, 255, 0));
    EXPECT_TRUE(recorder.Texts().empty());
}

TEST(PlotWindow, ForwardsItsControlsAndIsGrabbedToAPicture)
{
    FakeDocument document;
    for (int n = 0; n < 6000; ++n) {
        Frame frame{};
        const int phase = n % 750;
        frame[1] = SHORT(1024 + (phase > 390 && phase < 410 ? 1200 - 60 * std::abs(phase - 400) : 0) +
                         (phase > 600 && phase < 700 ? 250 : 0));
        document.recording.frames.push_back(frame);
    }
    Protocol protocol;
    CErgoPlot plot(document);
    plot.FillLeadCombo(&protocol, 1);
    plot.resize(plot.minimumSize());
    plot.grab();  // the first trend paint reads the age
    ASSERT_TRUE(plot.GetRules().IsAgeRead());
    for (int minute = 0; minute < 12; ++minute)
        for (int i = 0; i < 5; ++i) {
            document.clock = 1000 + minute * 120000 + i * 1000;
            plot.AddHeartRate(90 + minute * 6);
            plot.AddST(-0.2 * minute / 4);
        }
    plot.AddPressure(120, 80, 1000);
    plot.AddPressure(170, 85, 700000);
    const QImage trends = plot.grab().toImage();
    const auto output = std::filesystem::path(ZAVE_TEST_OUTPUT_DIR);
    EXPECT_TRUE(trends.save(QString::fromStdString((output / "plot_bar_trends.png").string())));
    EXPECT_EQ(trends.pixelColor(100, 100), QColor(0, 0, 0));

    for (DWORD r : {400u, 1150u, 1900u, 2650u})
        plot.SetBeat(r - 400);
    auto* toggle = zave::docview::FindControl<QPushButton>(&plot, CErgoPlot::kToggleViewButton);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), "Toggle View");
    toggle->click();
    EXPECT_EQ(plot.GetRules().GetMode(), ErgoPlotRules::kBeatMode);
    EXPECT_TRUE(plot.grab().toImage().save(QString::fromStdString((output / "plot_bar_beats.png").string())));

    auto* lead = zave::docview::FindControl<QComboBox>(&plot, CErgoPlot::kLeadCombo);
    ASSERT_NE(lead, nullptr);
    EXPECT_EQ(lead->currentText(), "II");
    EXPECT_TRUE(document.leads.empty());
    lead->setCurrentIndex(0);
    emit lead->activated(0);
    EXPECT_EQ(document.leads, std::vector<int>{0});
}

}  // namespace
