// The test-control bar and the blood-pressure bar in the running program: a stage timed on the
// sampler's thread reaching the frame and the study, and the pressure alarms on the bar.
#include "shell_fixture.h"

#include "zave/core/frame_messages.h"
#include "zave/docview/wnd.h"
#include "zave/document/comment_dlg.h"
#include "zave/exercise/ergo_protocol.h"
#include "zave/exercise/ui/blood_pressure_dlg.h"
#include "zave/exercise/ui/next_stage_dlg.h"
#include "zave/exercise/ui/ui_ids.h"
#include "zave/shell/frame_bars.h"
#include "zave/shell/own_controls.h"
#include "zave/sound.h"
#include "zave/testing/recording_player.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <thread>

using namespace shell_test;
using zave::docview::FindControl;

namespace {

class ErgoBars : public ShellFixture {
protected:
    ErgoBars() { previous_ = zave::sound::SetPlayer(player); }
    ~ErgoBars() override
    {
        Stop();
        zave::sound::SetPlayer(previous_);
    }
    QString Text(QWidget* bar, int id) const { return FindControl<QLabel>(bar, id)->text(); }
    CDisplayWnd* Field(int id) const { return FindControl<CDisplayWnd>(frame->GetPressBar()->GetBody(), id); }
    void SaveBar(QWidget* bar, const char* name) const
    {
        bar->grab().save(QString::fromStdString(std::string(ZAVE_TEST_OUTPUT_DIR) + "/" + name + ".png"));
    }

    // The started program's bar set as the frame's Start Test sets it for a one-stage treadmill
    // walk; the bar's StartTest then runs it (its basal dialog is answered at once).
    CErgoBar* BarWithWalk()
    {
        walk.AddStage(std::make_shared<CErgoProtocolStageTreadmill>(300, 500, "Stage 1", 120, 40));
        walk.AddPreEffortStage();
        walk.AddRecoveryStage();
        CErgoBar* bar = frame->GetStressTestBar();
        bar->Reset();
        bar->SetTestStartTime(0);
        bar->SetStageStartTime(0);
        bar->SetTestRunning(TRUE);
        bar->SetProtocol(&walk);
        return bar;
    }

    std::shared_ptr<zave::sound::RecordingPlayer> player = std::make_shared<zave::sound::RecordingPlayer>();
    CErgoProtocol walk{"Walk", "", "Treadmill"};

private:
    std::shared_ptr<zave::sound::Player> previous_;
};

}  // namespace

TEST_F(ErgoBars, AStageTimedOnTheSamplersThreadMovesTheTestAndRecordsItsPressure)
{
    SetSetting("PreEffortTreadmillExpectedDuration", DWORD(40));
    SetSetting("PreEffortTreadmillDescription", "Warm up");
    Start();
    CErgoBar* bar = BarWithWalk();
    bar->StartTest();
    EXPECT_EQ(Text(bar->GetBody(), 1171), QStringLiteral("Walk"));
    EXPECT_EQ(Text(bar->GetBody(), 1179), QStringLiteral("Warm up"));
    EXPECT_EQ(FindControl<QPushButton>(bar->GetBody(), 60100)->text(), QStringLiteral("Recovery"));
    const std::size_t basalRows = document->GetErgoEventArray().size();
    ASSERT_GE(basalRows, 2u);

    // The notice and the end of the 40-s stage arrive from the sampler's thread; the notice is
    // still open when the stage ends, and the end closes it and moves on.
    std::thread sampler([bar] {
        for (UINT t = 1; t <= 45000; ++t)
            bar->OnSample(t);
    });
    sampler.join();
    ASSERT_TRUE(WaitFor([&] { return document->GetErgoEventArray().size() > basalRows; }));
    EXPECT_EQ(walk.GetCurrentStageIndex(), 1);
    EXPECT_EQ(document->GetErgoEventArray().back().name, "Stage 1");
    EXPECT_EQ(Text(bar->GetBody(), 1179), QStringLiteral("Stage 1"));
    // The next frame starts the new stage's clock.
    bar->OnSample(45001);
    bar->UpdateTimes(50000);
    EXPECT_EQ(Text(bar->GetBody(), 1177), QStringLiteral("00:04"));
    // The test clock counts the exercise from the warm-up's last frame, 45000; the comment
    // prompt offers the time it shows.
    EXPECT_EQ(Text(bar->GetBody(), 1175), QStringLiteral("00:05"));
    std::string commentCaption;
    seeDialog = [&](QWidget* modal) {
        if (auto* caption = FindControl<QLabel>(modal, CCommentDlg::kCaptionText)) {
            commentCaption = caption->text().toStdString();
            FindControl<QLineEdit>(modal, CCommentDlg::kCommentEdit)->setText(QStringLiteral("Dizzy"));
        }
    };
    document->OnSweepEnd(50000 - document->GetCurrentTime());
    ASSERT_TRUE(frame->OnCmdMsg(1186, CommandPhase::Execute, nullptr));
    EXPECT_EQ(commentCaption, "Add new comment at time: 00:05");
    seeDialog = nullptr;
    SaveBar(bar, "ergo_bar");

    bar->EndTest();
    bar->SetTestRunning(FALSE);
    EXPECT_EQ(Text(bar->GetBody(), 1173), QStringLiteral("Test completed"));
    EXPECT_EQ(document->GetErgoEventArray().back().mets, -1);
    EXPECT_TRUE(bar->IsTestEnded());
}

// The scan stops while a pressure prompt stands open: the reading typed in it is the stage's. A
// prompt answered without a reading keeps its row, and the pressure bar never shows it as 0/0.
TEST_F(ErgoBars, AReadingTypedInAPromptStillOpenWhenTheScanStopsIsKept)
{
    SetSetting("PreEffortTreadmillDescription", "Warm up");
    SetSetting("AlarmBlinking", DWORD(0));
    Start();
    CErgoBar* bar = BarWithWalk();
    bar->StartTest();
    std::string caption;
    seeDialog = [&](QWidget* modal) {
        if (!dynamic_cast<CBloodPressure*>(modal))
            return;
        caption = modal->windowTitle().toStdString();
        FindControl<QLineEdit>(modal, zave::exercise::ui::IDC_SYSTOLIC)->setText(QStringLiteral("133"));
        FindControl<QLineEdit>(modal, zave::exercise::ui::IDC_DIASTOLIC)->setText(QStringLiteral("87"));
        frame->EndStagePrompts();
    };
    const std::size_t rows = document->GetErgoEventArray().size();
    bar->NextStage(0);
    seeDialog = nullptr;
    EXPECT_EQ(caption, "[Warm up] Enter Blood Pressure");
    ASSERT_EQ(document->GetErgoEventArray().size(), rows + 1) << "recorded once";
    const TErgoEvent& row = document->GetErgoEventArray().back();
    EXPECT_EQ(row.name, "Stage 1");
    EXPECT_EQ(std::pair(row.systolic, row.diastolic), std::pair(133, 87));

    seeDialog = [&](QWidget* modal) {
        if (dynamic_cast<CBloodPressure*>(modal))
            for (int id : {zave::exercise::ui::IDC_SYSTOLIC, zave::exercise::ui::IDC_DIASTOLIC})
                FindControl<QLineEdit>(modal, id)->setText(QStringLiteral("00"));
    };
    bar->EndTest();
    bar->SetTestRunning(FALSE);
    seeDialog = nullptr;
    ASSERT_EQ(document->GetErgoEventArray().size(), rows + 2);
    EXPECT_FALSE(zave::exercise::HasReading(document->GetErgoEventArray().back()));
    frame->OnErgoResults();
    frame->GetPressBar()->OnTimer(1456);
    EXPECT_EQ(Field(1385)->text(), QStringLiteral("133"));
    EXPECT_EQ(Field(1386)->text(), QStringLiteral("87"));
}

// The scan stops while the 30-second notice stands open: the stop closes it. A warning still on
// its way when the scan stopped opens none.
TEST_F(ErgoBars, TheScansStopClosesTheStageNotice)
{
    SetSetting("PreEffortTreadmillExpectedDuration", DWORD(40));
    Start();
    CErgoBar* bar = BarWithWalk();
    bar->StartTest();
    int notices = 0;
    bool closedByStop = false;
    seeDialog = [&](QWidget* modal) {
        auto* notice = dynamic_cast<CNextStageDlg*>(modal);
        if (!notice || notice->GetTemplateId() != zave::exercise::kStageEndNoticeTemplate)
            return;
        if (++notices == 1) {
            document->OnScanStop();
            closedByStop = !notice->isVisible();
        }
    };
    std::thread sampler([bar] {
        for (UINT t = 1; t <= 10001; ++t)
            bar->OnSample(t);
    });
    sampler.join();
    ASSERT_TRUE(WaitFor([&] { return notices > 0; }));
    EXPECT_TRUE(closedByStop);

    frame->PostUserMessage(zave::frame::WM_SET_BAR_FIELD, zave::frame::kStageWarningField, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(walk.GetCurrentStageIndex(), 0);
    seeDialog = nullptr;
}

TEST_F(ErgoBars, ThePressureBarShowsReadingsAndBlinksAndSoundsTheAlarms)
{
    SetSetting("AlarmSist", DWORD(180));
    SetSetting("AlarmDiast", DWORD(60));
    SetSetting("AlarmSistIncre", DWORD(20));
    SetSetting("AlarmBlinking", DWORD(1));
    SetSetting("AlarmBeeping", DWORD(1));
    Start();
    CPressBar* bar = frame->GetPressBar();
    for (int id : {1385, 1386, 1388, 1389})
        EXPECT_EQ(Field(id)->text(), QStringLiteral("...")) << id;
    EXPECT_TRUE(FindControl<QCheckBox>(bar->GetBody(), 1421)->isChecked());

    // A reading of 190/80: only the systolic field in alarm, red and blinking, with the sound.
    bar->SetPressure(190, 80, 0);
    bar->OnTimer(1456);
    EXPECT_EQ(Field(1385)->text(), QString());
    EXPECT_EQ(Field(1385)->GetTextColor(), RGB(255, 0, 0));
    EXPECT_EQ(Field(1386)->text(), QStringLiteral("80"));
    EXPECT_EQ(Field(1386)->GetTextColor(), RGB(0, 255, 0));
    EXPECT_EQ(Field(1388)->text(), QStringLiteral("..."));
    bar->OnTimer(1456);
    EXPECT_EQ(Field(1385)->text(), QStringLiteral("190"));
    EXPECT_EQ(player->Count(), 2u);
    // Three seconds after the reading the sound stops; the field still blinks.
    bar->OnTimer(1457);
    bar->OnTimer(1456);
    EXPECT_EQ(player->Count(), 2u);
    EXPECT_EQ(Field(1385)->text(), QString());
    SaveBar(bar, "pressure_bar");

    // The third reading shows its change; a rise over 20 is in alarm.
    bar->SetPressure(120, 80, 0);
    bar->SetPressure(145, 82, 0);
    bar->OnTimer(1456);
    EXPECT_EQ(Field(1388)->GetTextColor(), RGB(255, 0, 0));
    bar->OnTimer(1456);
    EXPECT_EQ(Field(1388)->text(), QStringLiteral("+ 25"));
    EXPECT_EQ(Field(1389)->text(), QStringLiteral("+ 2"));

    // Unticking Alarm stops the blinking and the red at the next timer and is kept.
    FindControl<QCheckBox>(bar->GetBody(), 1421)->click();
    bar->OnTimer(1456);
    EXPECT_EQ(Field(1388)->text(), QStringLiteral("+ 25"));
    EXPECT_EQ(Field(1388)->GetTextColor(), RGB(0, 255, 0));
    CRegKey key;
    document->OpenSettingsKey(key);
    DWORD blinking = 1;
    key.QueryDWORDValue("AlarmBlinking", blinking);
    EXPECT_EQ(blinking, 0u);

    bar->Reset();
    EXPECT_EQ(Field(1385)->text(), QStringLiteral("..."));
}
