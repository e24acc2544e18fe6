// What follows a recording in the running program: the plot bar during a test, the results
// table after it, the measurement dialog on a beat, and the trends when the recording reaches
// its maximum length.
#include "fast_signal_fixture.h"
#include "zave/testing/when_modal.h"

#include "zave/analysis/ergo_plot.h"
#include "zave/analysis/ergo_plot_tendencies.h"
#include "zave/analysis/ergo_results_dlg.h"
#include "zave/core/stage_names.h"
#include "zave/docview/main_thread.h"
#include "zave/docview/wnd.h"
#include "zave/exercise/ergo_bar_rules.h"
#include "zave/exercise/ergo_protocol.h"
#include "zave/exercise/ergo_protocol_stage.h"
#include "zave/grid/grid_ctrl.h"
#include "zave/shell/frame_bars.h"
#include "zave/sound.h"
#include "zave/testing/recording_player.h"

#include <QApplication>
#include <QPushButton>

#include <atomic>
#include <thread>

using namespace shell_test;
using zave::analysis::ErgoPlotRules;
namespace ergo_bar = zave::exercise::ergo_bar;

namespace {

constexpr UINT kScanStart = 32771;
constexpr UINT kErgoResultsButton = 1512;
constexpr UINT kAdjustMeasurements = 1514;

using zave::testing::WhenModal;

class AfterTheTest : public FastSignalFixture {
protected:
    AfterTheTest() { previous_ = zave::sound::SetPlayer(std::make_shared<zave::sound::RecordingPlayer>()); }
    ~AfterTheTest() override
    {
        if (document && document->IsScanning())
            document->OnScanStop();
        Stop();
        zave::sound::SetPlayer(previous_);
    }
    void StartScanning(DWORD frames)
    {
        ASSERT_TRUE(frame->SendCommand(kScanStart));
        ASSERT_TRUE(WaitFor([&] { return document->GetRecordedFrames() >= frames; }, 60000));
    }
    void Save(QWidget* widget, const char* name) const
    {
        widget->grab().save(QString::fromStdString(std::string(ZAVE_TEST_OUTPUT_DIR) + "/" + name + ".png"));
    }
    bool Enabled(UINT command) const
    {
        CCmdUI ui(command);
        frame->OnCmdMsg(command, CommandPhase::Update, &ui);
        return ui.IsEnabled();
    }

private:
    std::shared_ptr<zave::sound::Player> previous_;
};

// The stage names the results table lists in its second column.
std::vector<std::string> StageColumn(CGridCtrl& grid)
{
    std::vector<std::string> names;
    for (int row = 1; row < grid.GetRowCount(); ++row)
        names.push_back(grid.GetItemText(row, 1));
    return names;
}

}  // namespace

TEST_F(AfterTheTest, ATestWithTheDefaultProtocolPlotsItsRateAndTheResultsListItsStages)
{
    Start();
    CErgoPlot* plot = frame->GetErgoPlot();
    ASSERT_NE(plot, nullptr);
    const ErgoPlotRules& rules = plot->GetRules();
    // The bar shows with the test's layout; its first paint reads the patient's age.
    ASSERT_TRUE(WaitFor([&] { return rules.IsAgeRead(); }, 10000));

    StartScanning(3000);
    CErgoBar* bar = frame->GetStressTestBar();
    // The protocol choice (its first protocol) and the basal pressures are answered.
    ASSERT_TRUE(frame->SendCommand(ergo_bar::kStartButton));
    ASSERT_TRUE(bar->IsTestRunning());
    CErgoProtocol* protocol = bar->GetProtocol();
    ASSERT_NE(protocol, nullptr);

    // The heart rate of the synthesized ECG (80 a minute) plots as the test runs, a point for
    // every five beats.
    ASSERT_TRUE(WaitFor([&] { return rules.GetHeartRatePoints().size() >= 2u; }, 60000));
    const POINT first = rules.GetHeartRatePoints().front();
    EXPECT_NEAR(first.y, ErgoPlotRules::HeartRateY(80), 3);
    EXPECT_GE(first.x, ErgoPlotRules::kUpperArea.left);
    EXPECT_LT(first.x, ErgoPlotRules::kUpperArea.left + 5);
    // The ST level of every measured beat of lead D2 gathers into the lower area's ST curve: the
    // mean of three or more at a heart-rate notice, a point for every five of those. The
    // synthesized ECG's ST segment lies near the baseline.
    ASSERT_TRUE(WaitFor([&] { return !rules.GetStPoints().empty(); }, 120000));
    const POINT st = rules.GetStPoints().front();
    EXPECT_GE(st.x, ErgoPlotRules::kLowerArea.left);
    EXPECT_LT(st.x, ErgoPlotRules::kLowerArea.left + 5);
    EXPECT_GE(st.y, ErgoPlotRules::StY(0.5));
    EXPECT_LE(st.y, ErgoPlotRules::StY(-0.5));

    // Two stages by hand, each with its reading, then recovery and the end of the test.
    const int stage = protocol->GetCurrentStageIndex();
    std::vector<std::string> expected;
    for (int i = 0; i < 2; ++i) {
        expected.push_back(zave::stage_names::StageDisplayName(protocol->GetCurrentStage()->GetDescription()));
        ASSERT_TRUE(frame->SendCommand(ergo_bar::kNextButton));
    }
    EXPECT_EQ(protocol->GetCurrentStageIndex(), stage + 2);
    ASSERT_TRUE(frame->SendCommand(ergo_bar::kStartButton));  // recovery
    ASSERT_TRUE(frame->SendCommand(ergo_bar::kStartButton));  // end
    EXPECT_TRUE(bar->IsTestEnded());
    EXPECT_GE(rules.GetSystolicPoints().size(), 3u);
    Save(frame->GetErgoPlotBar(), "plot_bar_trends");
    // Toggle View shows the overlay of the last two beats, drawn from their R waves.
    zave::docview::FindControl<QPushButton>(plot, CErgoPlot::kToggleViewButton)->click();
    EXPECT_EQ(rules.GetMode(), ErgoPlotRules::kBeatMode);
    ASSERT_TRUE(WaitFor([&] { return rules.GetPreviousBeat().size() == 200u; }, 20000));
    Save(frame->GetErgoPlotBar(), "plot_bar_beats");

    // Ergo > ERGO Results lists the stages of the test; Cancel changes nothing.
    answerDialogs->stop();
    EXPECT_TRUE(Enabled(CMainFrame::kErgoResultsCommand));
    const std::vector<TErgoEvent> events = document->GetErgoEventArray();
    std::vector<std::string> listed;
    int rows = 0;
    WhenModal results([&](QDialog* shown) {
        auto* dialog = dynamic_cast<CErgoResultsDlg*>(shown);
        ASSERT_NE(dialog, nullptr);
        rows = dialog->GetGrid().GetRowCount();
        listed = StageColumn(dialog->GetGrid());
        dialog->resize(dialog->sizeHint());
        Save(dialog, "results_table");
        zave::docview::FindControl<QPushButton>(dialog, CErgoResultsDlg::kCancelButton)->click();
    });
    ASSERT_TRUE(frame->SendCommand(CMainFrame::kErgoResultsCommand));
    ASSERT_EQ(results.runs, 1);
    EXPECT_EQ(rows, int(events.size())) << "the header and a line for every event but the end of the test";
    for (const std::string& name : expected)
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
    EXPECT_EQ(document->GetErgoEventArray(), events);

    // The preview bar's Ergo Results opens the same table; Apply stores it and marks the study.
    WhenModal again([&](QDialog* shown) {
        rows = dynamic_cast<CErgoResultsDlg&>(*shown).GetGrid().GetRowCount();
        zave::docview::FindControl<QPushButton>(shown, CErgoResultsDlg::kApplyButton)->click();
    });
    ASSERT_TRUE(frame->SendCommand(kErgoResultsButton));
    ASSERT_EQ(again.runs, 1);
    EXPECT_EQ(rows, int(events.size())) << "the header and a line for every event but the end of the test";
    EXPECT_TRUE(document->IsStudyChanged());
    answerDialogs->start();
}

TEST_F(AfterTheTest, TheMeasurementCommandOpensTheDialogOnTheBeatAndKeepsTheMovedPoint)
{
    Start();
    StartScanning(9000);
    // The command's beat is measured (the beat analysis runs on a worker of its own) before the
    // scan stops.
    ASSERT_TRUE(WaitFor([&] { return document->GetBeatAt(4800) != nullptr; }));
    app->yesNoAnswer = IDYES;
    document->OnScanStopCommand();
    ASSERT_FALSE(document->IsScanning());

    // The command's beat: 800 x the printed beat (6) after the review position.
    document->SetCurrentPosition(0);
    quenvar::beatPoints::CBeatPoints* beat = document->GetBeatAt(4800);
    ASSERT_NE(beat, nullptr);
    ASSERT_TRUE(beat->IsPointMeasured(1, quenvar::beatPoints::kR));
    const int r = beat->GetPointOffset(1, quenvar::beatPoints::kR);

    answerDialogs->stop();
    WhenModal measure([&](QDialog* shown) {
        CPeltrixInterface* dialog = document->GetPeltrixCaller().GetInterface();
        ASSERT_NE(dialog, nullptr);
        // The user moves R of lead II two samples on.
        dialog->GetLeadInformation()[1].R += 2;
        shown->accept();
    });
    ASSERT_TRUE(frame->SendCommand(kAdjustMeasurements));
    answerDialogs->start();
    ASSERT_EQ(measure.runs, 1);
    EXPECT_EQ(document->GetMeasurementDialogState(), 1);
    EXPECT_EQ(document->GetBeatAt(4800), beat);
    EXPECT_EQ(beat->GetPointOffset(1, quenvar::beatPoints::kR), r + 2);
}

// At the maximum length the sampler's worker stops the scan and computes the trends; the
// tendencies bar gets them on the main thread and shows them in place of the test's bars.
TEST_F(AfterTheTest, TheMaximumRecordingLengthShowsTheTrendsOfTheRecording)
{
    Start();
    StartScanning(8000);
    // The beat analysis measures on a worker of its own, which waits for work in steps of wall
    // time: the beats of the last seconds are measured before the recording ends.
    ASSERT_TRUE(WaitFor([&] { return document->GetBeatAt(6000) != nullptr; }));
    std::atomic<bool> done{false};
    std::thread worker([&] {
        document->OnSamplePending(CMervaneDoc::kMaxScanFrames);
        done = true;
    });
    const bool finished = WaitFor([&] { return done.load(); });
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_FALSE(document->IsScanning());
    // Told from the event loop: the sampler's worker does not wait for the user.
    EXPECT_TRUE(WaitFor([&] {
        return std::find(app->messages.begin(), app->messages.end(), "The study has reached the maximum scan time") !=
               app->messages.end();
    }));

    CErgoPlotTendencies* trends = frame->GetTrendsBar();
    ASSERT_TRUE(WaitFor([&] { return trends->GetRules().GetTendencies() != nullptr; }));
    const CErgoTendencies& shown = *trends->GetRules().GetTendencies();
    EXPECT_GE(shown.m_Seconds, 6);
    ASSERT_FALSE(shown.m_HeartRateList.empty());
    EXPECT_NEAR(shown.m_HeartRateList.back(), 80, 3);
    EXPECT_TRUE(frame->GetTrendsDialogBar()->isVisible());
    EXPECT_FALSE(frame->GetErgoPlotBar()->isVisible());
    // The lead charts show the ST level.
    EXPECT_EQ(trends->GetRules().GetSelectedParameter(), zave::analysis::kStParameter);
    EXPECT_EQ(document->GetSelectedTrendParameter(), zave::analysis::kStParameter);
    Save(frame->GetTrendsDialogBar(), "tendencies_bar");
    Grab("tendencies_layout");
}
