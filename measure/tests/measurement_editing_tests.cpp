// The dialog's screens and mouse handling without a window: clicks and moves go straight to the
// dialog, what it asks of its window is recorded, and its screens are painted into a recording
// device whose texts and fonts the tests read.

#include "beat_fixture.h"
#include "measurement_dlg.h"
#include "point_rules.h"
#include "recording_host.h"

#include "zave/draw/dc.h"
#include "zave/draw/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zave::measure {
namespace {

using namespace ::peltrix;
using fixtures::HandMadeBeat;
using fixtures::RecordingHost;

constexpr int kInLargeView = 300;  // a y inside the large view of every screen

POINT Centre(const RECT& r)
{
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class EditingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int lead = 0; lead < kLeadCount; ++lead) {
            dialog.GetLeadInformation()[lead] = beat.Lead(lead);
        }
        dialog.SetSignalLength(1000);
    }

    SLeadInformation& Lead(int lead) { return dialog.GetLeadInformation()[lead]; }

    void Initialise(int screenCode = 0, int lead = 0)
    {
        dialog.SetMode(screenCode, lead, false);
        dialog.OnInitDialog(host);
    }

    void Click(const RECT& r)
    {
        const POINT c = Centre(r);
        dialog.OnLButtonDown(c.x, c.y);
        dialog.OnLButtonUp(c.x, c.y);
    }

    void MoveOnto(const RECT& r)
    {
        const POINT c = Centre(r);
        dialog.OnMouseMove(c.x, c.y);
    }

    int SampleUnder(int x) const
    {
        const RECT view = dialog.GetLargeView();
        const DisplayTransform& t = dialog.GetTransform();
        return SampleAtX(x, view.left, dialog.GetBeatXOffset(), t.largeXScale, t.inverseLargeXScale);
    }

    // Paints the current screen into the recorder; its texts in drawing order.
    std::vector<std::string> Paint()
    {
        recorder.Clear();
        CDC dc(recorder);
        EXPECT_TRUE(dialog.PaintScreen(dc));
        return recorder.Texts();
    }

    static int Count(const std::vector<std::string>& texts, const std::string& text)
    {
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }

    static int CountEnding(const std::vector<std::string>& texts, const std::string& end)
    {
        return static_cast<int>(std::count_if(texts.begin(), texts.end(), [&end](const std::string& text) {
            return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
        }));
    }

    // The text painted in a rectangle, empty when none.
    std::string TextIn(const RECT& r) const
    {
        for (const auto& p : recorder.OfKind(zave::draw::PrimitiveKind::DrawText)) {
            if (p.rect.left == r.left && p.rect.top == r.top && p.rect.right == r.right && p.rect.bottom == r.bottom) {
                return p.text;
            }
        }
        return {};
    }

    // Weights of the painted texts equal to `text`.
    std::vector<LONG> WeightsOf(const std::string& text) const
    {
        std::vector<LONG> weights;
        for (const auto& p : recorder.OfKind(zave::draw::PrimitiveKind::DrawText)) {
            if (p.text == text) {
                weights.push_back(p.font.GetLogFont().lfWeight);
            }
        }
        return weights;
    }

    HandMadeBeat beat = HandMadeBeat::Complete();
    CMeasurementDlg dialog;
    RecordingHost host;
    zave::draw::Recorder recorder;
};

TEST_F(EditingTest, DraggedPointStopsAtItsNeighboursAndRecomputesItsMeasurements)
{
    Initialise(0, kII);
    const int rX = dialog.LargeX(320);
    dialog.OnLButtonDown(rX, kInLargeView);
    ASSERT_TRUE(dialog.IsDraggingPoint());
    ASSERT_EQ(dialog.GetDraggedIndex(), kR);
    EXPECT_EQ(dialog.GetWaveLabel(3).GetValueText(), "0.80 mV");

    const int x = rX - 3;
    const int target = SampleUnder(x);
    ASSERT_GT(target, 300);
    ASSERT_LT(target, 320);
    dialog.OnMouseMove(x, kInLargeView);
    EXPECT_EQ(Lead(kII).R, target);
    // R now lies on a flat sample, and RR counts from it.
    EXPECT_EQ(dialog.GetWaveLabel(3).GetValueText(), "0.00 mV");
    EXPECT_EQ(dialog.GetIntervalLabel(1).GetValueText(), std::to_string(target + 500) + " ms");
    EXPECT_FLOAT_EQ(dialog.GetResults().Result(kII, kSlotRr), target + 500.0f);
    EXPECT_FLOAT_EQ(dialog.GetResults().Result(kI, kSlotRr), 820.0f);  // other leads keep theirs

    // Onto Q and beyond it, and out of the large view: R stays.
    for (int away : {dialog.LargeX(300), dialog.LargeX(290), dialog.GetLargeView().left - 5}) {
        dialog.OnMouseMove(away, kInLargeView);
        EXPECT_EQ(Lead(kII).R, target);
    }
    // While a point is dragged no point shows its name.
    const std::vector<std::string> texts = Paint();
    EXPECT_EQ(Count(texts, "Pi"), 0);
    dialog.OnLButtonUp(x, kInLargeView);
    EXPECT_FALSE(dialog.IsDraggingPoint());
    EXPECT_EQ(Count(Paint(), "Pi"), 1);
}

TEST_F(EditingTest, BaselineWinsAnEqualPickAndItsValuesFollowAtTheRelease)
{
    // Pi six pixels right of the baseline (sample 10 at x 240).
    Lead(kII).Pi = 30;
    for (int i = 190; i <= 210; ++i) {
        beat.Sample(kII, i, 100.0f);  // a raised stretch around P to put the baseline on
    }
    Initialise(0, kII);
    ASSERT_EQ(dialog.LargeX(10), 240);
    ASSERT_EQ(dialog.LargeX(30), 246);

    struct Pick {
        int x;
        bool picked;
        int index;
    };
    for (const Pick& pick : {Pick{243, true, kBaselineIndex}, Pick{244, true, kPi}, Pick{236, false, 0}}) {
        SCOPED_TRACE(pick.x);
        dialog.OnLButtonDown(pick.x, kInLargeView);
        EXPECT_EQ(dialog.IsDraggingPoint(), pick.picked);
        if (pick.picked) {
            EXPECT_EQ(dialog.GetDraggedIndex(), pick.index);
        }
        dialog.OnLButtonUp(pick.x, kInLargeView);
    }

    dialog.OnLButtonDown(243, kInLargeView);
    const int x = dialog.LargeX(200);
    dialog.OnMouseMove(x, kInLargeView);
    const int baseline = SampleUnder(x);
    ASSERT_GE(baseline, 190);
    ASSERT_LE(baseline, 210);
    EXPECT_EQ(Lead(kII).baseline, baseline);
    EXPECT_EQ(dialog.GetWaveLabel(0).GetValueText(), "0.10 mV");  // still the stored value
    dialog.OnLButtonUp(x, kInLargeView);
    EXPECT_EQ(dialog.GetWaveLabel(0).GetValueText(), "0.00 mV");
    EXPECT_EQ(dialog.GetWaveLabel(3).GetValueText(), "0.70 mV");
    EXPECT_EQ(dialog.GetStLabel(1).GetValueText(), "-0.10 mV");
    // The trace is drawn against the new baseline.
    EXPECT_EQ(dialog.GetDisplay(kII).largeY[200], dialog.GetLargeView().top + 235);
}

TEST_F(EditingTest, WaveCheckSwitchesItsPointsAndTheirMeasurements)
{
    Initialise(0, kII);
    const CCheckLabel& p = dialog.GetWaveLabel(0);
    ASSERT_TRUE(p.GetChecked());
    // Inside the frame but beside the check box: nothing.
    dialog.OnLButtonDown(p.GetFrame().right - 5, p.GetFrame().top + 5);
    EXPECT_TRUE(Lead(kII).present[kP]);

    Click(p.GetCheckBox());
    EXPECT_FALSE(p.GetChecked());
    EXPECT_FALSE(Lead(kII).present[kPi] || Lead(kII).present[kP] || Lead(kII).present[kPf]);
    EXPECT_EQ(p.GetValueText(), "-");
    EXPECT_EQ(dialog.GetIntervalLabel(0).GetValueText(), "-");  // Pd
    EXPECT_EQ(dialog.GetIntervalLabel(7).GetValueText(), "-");  // PR Int.
    EXPECT_EQ(dialog.GetAxisLabel(0).GetValueText(), "45.00 \u00B0");  // from leads I and aVF alone
    EXPECT_FALSE(host.timers.empty());

    Click(p.GetCheckBox());
    EXPECT_TRUE(p.GetChecked());
    EXPECT_EQ(Lead(kII).P, 145);
    EXPECT_EQ(Lead(kII).Pi, 72);
    EXPECT_EQ(Lead(kII).Pf, 217);
    EXPECT_EQ(dialog.GetIntervalLabel(0).GetValueText(), "145 ms");
    EXPECT_EQ(dialog.GetIntervalLabel(6).GetValueText(), "73 ms");  // PR Seg. 290 - 217
}

TEST_F(EditingTest, ZoomButtonsStepTheGainAndAClickBesideAPointAlsoPicksIt)
{
    Lead(kII).Tf = 960;  // under the zoom-out button
    Initialise(0, kII);
    const ScreenGeometry& g = dialog.GetGeometry();
    const int rise = dialog.GetDisplay(kII).largeY[10] - dialog.GetDisplay(kII).largeY[320];
    Click(g.zoomIn);
    EXPECT_EQ(dialog.GetDisplay(kII).gain, 2.0f);
    EXPECT_NEAR(dialog.GetDisplay(kII).largeY[10] - dialog.GetDisplay(kII).largeY[320], 2 * rise, 1);
    EXPECT_EQ(Count(Paint(), "x 2"), 2);  // the large view and the small view
    Click(g.zoomIn);
    EXPECT_EQ(dialog.GetDisplay(kII).gain, 2.0f);
    Click(g.zoomOut);
    Click(g.zoomOut);
    EXPECT_EQ(dialog.GetDisplay(kII).gain, 0.5f);
    Click(g.zoomOut);
    EXPECT_EQ(dialog.GetDisplay(kII).gain, 0.5f);
    EXPECT_EQ(Count(Paint(), "x 1/2"), 2);
    EXPECT_EQ(dialog.GetDisplay(kI).gain, 1.0f);

    Click(g.zoomIn);
    const int tfX = dialog.LargeX(960);
    ASSERT_TRUE(Contains(g.zoomOut, tfX + 2, g.zoomOut.top + 5));
    dialog.OnLButtonDown(tfX + 2, g.zoomOut.top + 5);
    EXPECT_EQ(dialog.GetDisplay(kII).gain, 0.5f);
    EXPECT_TRUE(dialog.IsDraggingPoint());
    EXPECT_EQ(dialog.GetDraggedIndex(), kTf);
}

TEST_F(EditingTest, SmallViewClickMakesItsLeadCurrentWithItsValues)
{
    beat.Sample(kAVL, 320, 400.0f);
    Lead(kAVL).present[kQ] = false;
    Initialise(0, kI);
    EXPECT_EQ(dialog.GetWaveLabel(3).GetValueText(), "0.80 mV");
    Click(SmallView(kAVL));
    EXPECT_EQ(dialog.GetCurrentLead(), kAVL);
    EXPECT_EQ(dialog.GetWaveLabel(3).GetValueText(), "0.40 mV");
    EXPECT_FALSE(dialog.GetWaveLabel(2).GetChecked());
    Paint();
    EXPECT_EQ(TextIn(dialog.GetGeometry().titleBox), "AVL");
}

TEST_F(EditingTest, ScreenButtonsSwitchScreensAndEachScreenHasItsTooltips)
{
    Initialise(0, kII);
    ASSERT_EQ(dialog.GetCurrentScreen(), kMeasurementScreen);
    EXPECT_EQ(dialog.TooltipAt(375, 43), "Go to measurement screen");
    EXPECT_EQ(dialog.TooltipAt(430, 43), "");  // print has no tooltip
    EXPECT_EQ(dialog.TooltipAt(540, 540), "Zoom in");
    const std::size_t requests = host.timers.size();

    Click(kMeasurementScreenButton);  // already showing
    Click(kComparisonScreenButton);   // no basal beat
    EXPECT_EQ(dialog.GetCurrentScreen(), kMeasurementScreen);
    EXPECT_EQ(host.timers.size(), requests);

    Click(kManualScreenButton);
    EXPECT_EQ(dialog.GetCurrentScreen(), kManualScreen);
    EXPECT_EQ(dialog.GetLargeView().left, 24);
    EXPECT_EQ(dialog.GetGeometry().smallViews[kV6].right, 995);
    EXPECT_EQ(dialog.TooltipAt(415, 617), "Zoom in");
    EXPECT_EQ(dialog.TooltipAt(392, 617), "Zoom out");

    Click(kTableScreenButton);
    EXPECT_EQ(dialog.GetCurrentScreen(), kTableScreen);
    EXPECT_EQ(dialog.GetTools().size(), 7u);
    EXPECT_EQ(dialog.TooltipAt(415, 617), "");
    EXPECT_EQ(dialog.GetLargeView().left, 24);  // the table keeps the views before it
    // The table screen ignores clicks but for the buttons.
    dialog.OnLButtonDown(100, 300);
    dialog.OnRButtonDown(100, 300);
    EXPECT_FALSE(dialog.IsDraggingPoint() || dialog.IsDraggingBeat());

    // Back on the measurement screen: its views, no dragged point, the labels of the lead.
    Lead(kII).present[kQ] = false;
    Click(kMeasurementScreenButton);
    EXPECT_EQ(dialog.GetCurrentScreen(), kMeasurementScreen);
    EXPECT_EQ(dialog.GetLargeView().left, 208);
    EXPECT_EQ(dialog.GetDraggedIndex(), 0);
    EXPECT_FALSE(dialog.GetWaveLabel(2).GetChecked());

    Click(kPrintButton);
    Click(kCancelButton);
    Click(kAcceptButton);
    EXPECT_EQ(host.ended, (std::vector<int>{kResultPicture, kResultCancelled, kResultAccepted}));
    EXPECT_EQ(dialog.GetPrintInfo().screen, kMeasurementScreen);
}

TEST_F(EditingTest, LabelUnderTheMousePreviewsItsMarkerInPlaceOfThePoints)
{
    Initialise(0, kII);
    // RR: the twelve values, and the points stay.
    MoveOnto(IntervalLabel(1));
    EXPECT_TRUE(dialog.IsHoverPreviewOn());
    EXPECT_TRUE(dialog.GetIntervalLabel(1).IsHovered());
    std::vector<std::string> texts = Paint();
    EXPECT_EQ(Count(texts, "820 ms"), 13);  // the label and the value column
    EXPECT_EQ(Count(texts, "Pi"), 1);
    EXPECT_EQ(WeightsOf("RR"), std::vector<LONG>{FW_BOLD});

    // QT: the marker with its end labels hides the points.
    MoveOnto(IntervalLabel(3));
    EXPECT_FALSE(dialog.GetIntervalLabel(1).IsHovered());
    texts = Paint();
    EXPECT_EQ(Count(texts, "400 ms"), 13);
    EXPECT_EQ(Count(texts, "QT"), 2);  // the label and the marker
    EXPECT_EQ(Count(texts, "Qi"), 2);  // the wave check label and the marker's end
    EXPECT_EQ(Count(texts, "Pi"), 0);
    EXPECT_EQ(Count(texts, "820 ms"), 1);

    // Qi: no marker and no values.
    MoveOnto(WaveLabel(1));
    texts = Paint();
    EXPECT_EQ(Count(texts, "Pi"), 1);
    EXPECT_EQ(Count(texts, "400 ms"), 1);

    // P carries the value itself; without P in the lead nothing but the points.
    MoveOnto(WaveLabel(0));
    EXPECT_EQ(Count(Paint(), "0.10 mV"), 12 + 2);
    Click(dialog.GetWaveLabel(0).GetCheckBox());
    MoveOnto(WaveLabel(0));
    texts = Paint();
    EXPECT_EQ(Count(texts, "0.10 mV"), 0);
    EXPECT_EQ(Count(texts, "Qi"), 2);

    // ST slope: the slope line and the values.
    MoveOnto(StLabel(2));
    EXPECT_EQ(dialog.GetHoverRoutine(), kFirstStMarker + 2);
    EXPECT_EQ(Count(Paint(), "0.00 mV/s"), 13);

    dialog.OnMouseMove(700, 200);
    EXPECT_FALSE(dialog.IsHoverPreviewOn());
    EXPECT_FALSE(dialog.GetStLabel(2).IsHovered());
}

TEST_F(EditingTest, TableScreenPrintsEveryLeadsMeasurementsWithTheRowUnderTheMouseInBold)
{
    beat.Sample(kI, 200, 153.0f);  // P of lead I 0.153 mV
    Lead(kAVR).present[kP] = false;
    Initialise(peltrix::kPrintTableScreen, kI);
    EXPECT_EQ(host.ended, std::vector<int>{kResultPicture});
    EXPECT_EQ(dialog.GetPrintInfo().screen, kTableScreen);
    ASSERT_FALSE(dialog.GetPrintInfo().picture.IsNull());

    std::vector<std::string> texts = Paint();
    EXPECT_EQ(Count(texts, "400.0"), 12);  // QT
    EXPECT_EQ(Count(texts, "0.15"), 1);
    EXPECT_EQ(Count(texts, "0.10"), 10);
    EXPECT_EQ(Count(texts, "-"), 2);  // P amplitude and duration of aVR
    for (const char* name : {"P (mV)", "ST slope (mV/s)", "QT (ms)", "PR Int. (ms)", "AVR", "V6"}) {
        EXPECT_EQ(Count(texts, name), 1) << name;
    }
    EXPECT_EQ(WeightsOf("400.0"), std::vector<LONG>(12, FW_NORMAL));

    dialog.OnMouseMove(500, TableRowNameBox(kSlotQt).top + 5);
    EXPECT_EQ(dialog.GetHoveredRow(), kSlotQt + 1);
    Paint();
    EXPECT_EQ(WeightsOf("400.0"), std::vector<LONG>(12, FW_BOLD));
    dialog.OnMouseMove(500, 110);  // the header row
    EXPECT_EQ(dialog.GetHoveredRow(), -1);
    Paint();
    EXPECT_EQ(WeightsOf("400.0"), std::vector<LONG>(12, FW_NORMAL));
}

TEST_F(EditingTest, ComparisonScreenDragsTheNearerTraceAndMeasuresBetweenItsCursors)
{
    for (int lead = 0; lead < kLeadCount; ++lead) {
        SLeadInformation& record = Lead(lead);
        record.basalSamples = beat.Samples(lead).data();
        record.basalBaseline = 10;
        record.basalR = 320;
        record.basalRPresent = true;
    }
    dialog.SetBasalAnalysis(true);
    dialog.SetBasalSignalLength(1000);
    Initialise(peltrix::kPrintComparisonScreen, kI);
    EXPECT_EQ(host.ended, std::vector<int>{kResultPicture});
    EXPECT_EQ(dialog.GetPrintInfo().screen, kComparisonScreen);
    EXPECT_EQ(dialog.GetBasalXOffset(), dialog.GetBeatXOffset());  // the R waves lined up
    EXPECT_EQ(dialog.GetDisplay(kV4).basalLargeY, dialog.GetDisplay(kV4).largeY);

    // Nothing between the cursors until a check is on.
    EXPECT_EQ(Count(Paint(), "332 ms"), 0);
    Click(dialog.GetTimeCheck().GetCheckBox());
    Click(dialog.GetAmplitudeCheck().GetCheckBox());
    std::vector<std::string> texts = Paint();
    EXPECT_EQ(Count(texts, "332 ms"), 1);
    EXPECT_EQ(Count(texts, "0.00 mV"), 1);

    // The two traces lie on each other: a tie drags the basal one.
    dialog.OnRButtonDown(200, kInLargeView);
    EXPECT_TRUE(dialog.IsDraggingBasal());
    EXPECT_FALSE(dialog.IsDraggingBeat());
    const int before = dialog.GetBasalXOffset();
    dialog.OnMouseMove(230, kInLargeView - 20);
    EXPECT_GT(dialog.GetBasalXOffset(), before);
    EXPECT_LT(dialog.GetDisplay(kI).basalLargeY[10], dialog.GetDisplay(kI).largeY[10]);
    dialog.OnRButtonUp(230, kInLargeView - 20);
    EXPECT_FALSE(dialog.IsDraggingBasal());

    // The beat cursor follows the mouse; no marker while it moves.
    const int beatX = dialog.LargeX(dialog.GetBeatCursor());
    dialog.OnLButtonDown(beatX + 1, kInLargeView);
    ASSERT_TRUE(dialog.IsDraggingPoint());
    EXPECT_EQ(dialog.GetDraggedIndex(), 0);
    dialog.OnMouseMove(beatX + 40, kInLargeView);
    EXPECT_EQ(dialog.GetBeatCursor(), SampleUnder(beatX + 40));
    texts = Paint();
    EXPECT_EQ(CountEnding(texts, " mV"), 0);
    EXPECT_EQ(CountEnding(texts, " ms"), 0);
    dialog.OnLButtonUp(beatX + 40, kInLargeView);
    texts = Paint();
    EXPECT_EQ(CountEnding(texts, " mV"), 1);
    EXPECT_EQ(CountEnding(texts, " ms"), 1);
}

TEST_F(EditingTest, ComparisonScreenWithoutABasalBeatShowsTheBeatAlone)
{
    Initialise(peltrix::kPrintComparisonScreen, kV2);
    EXPECT_EQ(dialog.GetPrintInfo().screen, kComparisonScreen);
    EXPECT_FALSE(dialog.GetPrintInfo().picture.IsNull());
    EXPECT_TRUE(dialog.GetDisplay(kV2).basalLargeY.empty());
    EXPECT_EQ(dialog.GetDisplay(kV2).largeY.size(), 1000u);
}

TEST_F(EditingTest, ManualCalipersCrossFreelyAndMeasureTheirIntervalAndAmplitude)
{
    Initialise(0, kII);
    Click(kManualScreenButton);
    ASSERT_EQ(dialog.GetCalipers(), (std::array<int, 2>{333, 666}));
    std::vector<std::string> texts = Paint();
    EXPECT_EQ(Count(texts, "333 ms"), 1);
    EXPECT_EQ(Count(texts, "0.00 mV"), 1);

    const int bX = dialog.LargeX(666);
    dialog.OnLButtonDown(bX - 2, kInLargeView);
    ASSERT_TRUE(dialog.IsDraggingPoint());
    EXPECT_EQ(dialog.GetDraggedIndex(), 1);
    const int x = dialog.LargeX(200);
    dialog.OnMouseMove(x, kInLargeView);
    const int b = SampleUnder(x);
    EXPECT_EQ(dialog.GetCalipers()[1], b);
    EXPECT_EQ(Count(Paint(), std::to_string(333 - b) + " ms"), 0);  // no marker while dragging
    dialog.OnLButtonUp(x, kInLargeView);
    EXPECT_EQ(Count(Paint(), std::to_string(333 - b) + " ms"), 1);

    // A right drag moves the trace of every lead along.
    const int offset = dialog.GetBeatXOffset();
    dialog.OnRButtonDown(100, 400);
    dialog.OnMouseMove(110, 400);
    EXPECT_GT(dialog.GetBeatXOffset(), offset);
    dialog.OnRButtonUp(110, 400);
    EXPECT_FALSE(dialog.IsDraggingBeat());
}

}  // namespace
}  // namespace zave::measure
