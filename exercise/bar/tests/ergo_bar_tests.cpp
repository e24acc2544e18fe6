// The test-control bar's rules: a whole test on a simulated acquisition clock, the stage timing,
// the enabling of the buttons, and the tick on a worker thread while the user moves the test.
#include "zave/exercise/ergo_bar_rules.h"

#include "zave/testing/temp_data_root.h"
#include "zave/core/frame_messages.h"
#include "zave/core/helpers.h"
#include "zave/core/settings.h"
#include "zave/exercise/ergo_protocol.h"
#include "zave/exercise/protocol_host.h"
#include "zave/exercise/recording_device_control.h"
#include "zave/registry.h"
#include "zave/resources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace zave::exercise;
using namespace zave::exercise::ergo_bar;
using zave::exercise::ui::PressureReading;

class View : public ErgoBarView {
public:
    void SetControlText(int id, const std::string& text) override { texts[id] = text; }
    void EnableControl(int id, bool enable) override { enabled[id] = enable; }
    std::map<int, std::string> texts;
    std::map<int, bool> enabled;
};

// Answers at once, unless what happens while it stands open (a message handled in its loop)
// ends it first; tells `ends` how it was ended.
class AnsweredDialog : public NextStageDialog {
public:
    AnsweredDialog(int answer, std::function<void()> whileOpen, std::vector<int>& ends)
        : answer_(answer), whileOpen_(std::move(whileOpen)), ends_(ends)
    {
    }
    int DoModal() override
    {
        if (whileOpen_)
            whileOpen_();
        return ended_.value_or(answer_);
    }
    void EndDialog(int result) override
    {
        ended_ = result;
        ends_.push_back(result);
    }

private:
    int answer_;
    std::function<void()> whileOpen_;
    std::vector<int>& ends_;
    std::optional<int> ended_;
};

// The document, the main frame and the dialogs around the bar and its protocol. The clock is
// the last frame ticked; timing messages wait in a queue until the test's "frame" handles them.
class Host : public ErgoBarHost, public ProtocolHost {
public:
    // ErgoBarHost
    UINT GetCurrentTime() override { return now.load(); }
    std::optional<ui::BasalValues> AskBasalPressures(const std::string& title) override
    {
        captions.push_back(title);
        return basal;
    }
    std::optional<std::pair<int, int>> AskBloodPressure(const std::string& stage) override
    {
        captions.push_back(stage);
        // What happens while the prompt stands open (a message handled in its loop).
        if (auto during = std::exchange(whileAsking, nullptr))
            during();
        if (pressures.empty())
            return std::nullopt;
        auto next = pressures.front();
        pressures.pop_front();
        return next;
    }
    std::vector<ui::TypedPressure> CloseBloodPressurePrompts() override
    {
        ++promptCloses;
        return std::exchange(typed, {});
    }
    void TellUser(const std::string& text) override { told.push_back(text); }
    ui::BasalPositions GetBasalPositions() override { return positions; }
    void SetBasalPressures(const ui::BasalValues& values) override { storedBasal = values; }
    void AddPAEventAt(const PressureReading& reading) override { rows.push_back(reading); }
    void AddStageChangeAt(const std::string& name, int time) override { events.push_back({name, time}); }
    float GetWeight() override { return 80.0f; }
    bool GetAutoPrintNextStage() override { return autoPrint; }
    void SendPrintCommand() override { ++prints; }
    void StopExerciseDevices() override { devices.StopExerciseDevices(); }
    void ResendBicycleLoad() override { devices.ResendBicycleLoad(1); }
    void SetTestEndTime() override { ++endTimes; }
    int GetRecoveryNumber() override { return ReadRecoveryNumber(); }
    void SetRecoveryNumber(int number) override { WriteRecoveryNumber(number); }
    void AddRecoveryStages() override { protocol->AddRecoveryStage(); }
    void SendTimingMessage(WPARAM code) override
    {
        const std::lock_guard lock(queueMutex);
        queue.push_back({code, now.load()});
        sent.push_back({code, now.load()});
    }

    // ProtocolHost
    ExerciseDeviceControl& GetDeviceControl() override { return devices; }
    void AddStageChange(const std::string& name) override { events.push_back({name, int(now.load())}); }
    int GetDisplayedSamples() override { return int(now.load()); }
    std::unique_ptr<NextStageDialog> CreateNextStageDlg(UINT templateId) override
    {
        dialogs.push_back(templateId);
        return std::make_unique<AnsweredDialog>(kDialogOk, std::exchange(whileDialog, nullptr), dialogEnds);
    }

    struct Sent {
        WPARAM code;
        UINT time;
        bool operator==(const Sent&) const = default;
    };
    struct Event {
        std::string name;
        int time;
        bool operator==(const Event&) const = default;
    };

    std::atomic<UINT> now{0};
    CErgoProtocol* protocol = nullptr;
    std::optional<ui::BasalValues> basal;
    ui::BasalPositions positions;
    std::deque<std::pair<int, int>> pressures;
    std::function<void()> whileAsking;
    int promptCloses = 0;
    std::vector<ui::TypedPressure> typed;  // what the open prompts hold when they are closed
    std::vector<std::string> told;
    bool autoPrint = false;
    int prints = 0;
    int endTimes = 0;
    std::optional<ui::BasalValues> storedBasal;
    std::vector<std::string> captions;
    std::vector<PressureReading> rows;
    std::vector<Event> events;
    std::vector<UINT> dialogs;
    std::function<void()> whileDialog;  // runs while the next next-stage dialog stands open
    std::vector<int> dialogEnds;        // the results next-stage dialogs were ended with
    RecordingDeviceControl devices;
    std::mutex queueMutex;
    std::deque<Sent> queue;
    std::vector<Sent> sent;  // ticking thread only, read after it
};

class ErgoBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        zave::registry::ResetForTests();
        ASSERT_EQ(settings.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
        auto english = zave::resources::LoadLanguageLibrary("ZAVE-Eng");
        ASSERT_NE(english.library, nullptr) << english.error;
        zave::resources::SetResourceLibrary(english.library);
        settings.SetDWORDValue("PreEffortTreadmillExpectedDuration", 60);
        settings.SetStringValue("PreEffortTreadmillDescription", "Pre-effort");
        settings.SetStringValue("RecoveryTreadmillDescription", "Recovery");
        settings.SetDWORDValue("RecoveryDuration1", 90);
        settings.SetDWORDValue("RecoveryDuration2", 150);
        settings.SetDWORDValue("RecoveryNumber", 1);

        protocol = std::make_unique<CErgoProtocol>("Walk", "", "Treadmill");
        protocol->AddStage(std::make_shared<CErgoProtocolStageTreadmill>(300, 500, "Stage 1", 120, 40));
        protocol->AddStage(std::make_shared<CErgoProtocolStageTreadmill>(400, 1000, "Stage 2", 120, 60));
        protocol->AddPreEffortStage();
        protocol->AddRecoveryStage();
        protocol->SetHost(&host);
        host.protocol = protocol.get();
        rules.Reset();
    }
    void TearDown() override
    {
        zave::resources::SetResourceLibrary(nullptr);
        settings.Close();
        zave::registry::ResetForTests();
    }

    // The main frame's Start Test after the protocol was chosen, at frame t.
    void StartTest(UINT t)
    {
        host.now = t;
        rules.SetTestStartTime(int(t));
        rules.SetStageStartTime(int(t));
        rules.SetTestRunning(TRUE);
        rules.SetProtocol(protocol.get());
        rules.StartTest();
    }
    // The main frame handles the bar field so.
    void Handle(WPARAM code)
    {
        if (code == zave::frame::kStageWarningField && rules.IsTestRunning())
            rules.NextStage(1);
        else if (code == zave::frame::kStageEndField)
            rules.AutoNextStage();
    }
    void HandleQueued()
    {
        std::deque<Host::Sent> pending;
        {
            const std::lock_guard lock(host.queueMutex);
            pending.swap(host.queue);
        }
        for (const Host::Sent& message : pending)
            Handle(message.code);
    }
    // Frames up to and including `last`; their messages wait.
    void TickWithoutHandling(UINT last)
    {
        for (UINT t = host.now + 1; t <= last; ++t) {
            host.now = t;
            rules.ProcessTick(t);
        }
    }
    // Frames up to and including `last`, each followed by the messages it sent.
    void TickTo(UINT last)
    {
        for (UINT t = host.now + 1; t <= last; ++t) {
            host.now = t;
            rules.ProcessTick(t);
            HandleQueued();
        }
    }
    // The main frame's End Test.
    void EndTest()
    {
        rules.EndTest();
        rules.SetTestRunning(FALSE);
    }

    zave::testing::TempDataRoot root;
    CRegKey settings;
    Host host;
    View view;
    std::unique_ptr<CErgoProtocol> protocol;
    ErgoBarRules rules{view, host};
};

TEST_F(ErgoBar, RunsATestFromStartThroughTwoStagesAndRecoveryToItsEnd)
{
    host.basal = ui::BasalValues{120, 80, 125, 82, 130, 85};
    host.pressures = {{140, 85}, {150, 88}, {165, 90}, {150, 85}, {125, 78}};
    StartTest(5000);
    EXPECT_EQ(view.texts[kProtocolText], "Walk");
    EXPECT_EQ(view.texts[kDescriptionText], "Pre-effort");
    EXPECT_EQ(view.texts[kStartButton], "Recovery");
    // Each row holds the reading that closes the line before it: the first basal row none, the
    // pre-effort row the standing one. The scan is younger than 10 s.
    ASSERT_EQ(host.rows.size(), 4u);
    EXPECT_EQ(host.rows[0], (PressureReading{0, 0, 0, "Basal Acostado", 0, "", 0}));
    EXPECT_EQ(host.rows[1], (PressureReading{120, 80, 0, "Basal Sentado", 0, "", 0}));
    EXPECT_EQ(host.rows[2], (PressureReading{125, 82, 0, "Basal Parado", 0, "", 0}));
    EXPECT_EQ(host.rows[3], (PressureReading{130, 85, 1, "Pre-effort", 5000, protocol->GetStage(0)->GetLoadShortText(), 0}));
    EXPECT_EQ(host.events, (std::vector<Host::Event>{{"Basal", 0}, {"Pre-Esfuerzo", 5000}}));

    // Pre-effort of 60 s: the notice at the first frame past 30 s, the move at the first past 60 s.
    TickTo(95000);
    EXPECT_EQ(host.sent, (std::vector<Host::Sent>{{zave::frame::kStageWarningField, 35001}, {zave::frame::kStageEndField, 65001}}));
    EXPECT_EQ(host.dialogs, (std::vector<UINT>{kStageEndNoticeTemplate}));
    EXPECT_EQ(rules.GetStageIndex(), 1);
    EXPECT_EQ(view.texts[kDescriptionText], "Stage 1");
    EXPECT_EQ(host.rows.back(), (PressureReading{140, 85, 1, "Stage 1", 65001, protocol->GetStage(1)->GetLoadShortText(), 40}));
    EXPECT_EQ(rules.GetStageStartTime(), 65002);
    EXPECT_EQ(rules.GetEffortStartTime(), 65001);
    rules.UpdateTimes(95000);
    EXPECT_EQ(view.texts[kTestClock], "00:29");  // the exercise time, since the pre-effort ended
    EXPECT_EQ(view.texts[kStageClock], "00:29");
    EXPECT_EQ(rules.TestTime(95000), 95000 - 65001);

    // The user moves on before the stage is over; stage 2 then runs its full 120 s.
    rules.NextStage(0);
    EXPECT_EQ(host.dialogs.back(), kNextStageTemplate);
    EXPECT_EQ(protocol->GetCurrentStageIndex(), 2);
    EXPECT_EQ(host.rows.back().name, "Stage 2");
    TickTo(300000);
    ASSERT_EQ(host.sent.size(), 5u);
    EXPECT_EQ(host.sent[2], (Host::Sent{zave::frame::kStageWarningField, 95001 + 90001}));
    EXPECT_EQ(host.sent[3], (Host::Sent{zave::frame::kStageEndField, 95001 + 120001}));
    EXPECT_EQ(host.sent[4], (Host::Sent{zave::frame::kStageWarningField, 215003 + 60001}));

    // The end of the last effort stage moves into recovery: its first period, End Test armed.
    EXPECT_EQ(protocol->GetCurrentStageIndex(), 3);
    EXPECT_EQ(rules.GetStageIndex(), 3);
    EXPECT_TRUE(rules.IsInLastStage());
    EXPECT_EQ(ReadRecoveryNumber(), 1);
    EXPECT_EQ(protocol->GetCurrentStage()->GetDuration(), 90);
    EXPECT_EQ(view.texts[kStartButton], "End Test");
    EXPECT_FALSE(view.enabled[kNextButton]);
    EXPECT_EQ(host.rows.back().name, "Recovery");
    // The second period lasts RecoveryDuration2.
    TickTo(400000);
    EXPECT_EQ(ReadRecoveryNumber(), 2);
    EXPECT_EQ(protocol->GetCurrentStage()->GetDuration(), 150);
    EXPECT_EQ(host.sent.back(), (Host::Sent{zave::frame::kStageEndField, 215003 + 90001}));

    // End Test; a stage end already on its way arrives after it and moves nothing.
    const std::size_t rows = host.rows.size();
    {
        const std::lock_guard lock(host.queueMutex);
        host.queue.push_back({zave::frame::kStageEndField, host.now});
    }
    const auto devices = host.devices.Count();
    const auto events = host.events.size();
    EndTest();
    EXPECT_EQ(host.rows.size(), rows + 1);
    EXPECT_EQ(host.rows.back(), (PressureReading{125, 78, 3, "Test completed", 400000, "", -1}));
    EXPECT_EQ(host.events.back(), (Host::Event{"Test completed", 400000}));
    EXPECT_EQ(host.devices.Commands().at(devices).operation, "StopExerciseDevices");
    EXPECT_EQ(host.endTimes, 1);
    EXPECT_TRUE(rules.IsTestEnded());
    EXPECT_EQ(view.texts[kStageText], "Test completed");
    for (int id : {kStartButton, kNextButton, kCommentButton})
        EXPECT_FALSE(view.enabled[id]) << id;
    const auto afterEnd = host.devices.Count();
    HandleQueued();
    rules.NextStage(1);
    EXPECT_FALSE(rules.GoToRecovery(0));
    TickTo(1000000);
    EXPECT_EQ(host.rows.size(), rows + 1);
    EXPECT_EQ(host.events.size(), events + 1);
    EXPECT_EQ(host.devices.Count(), afterEnd);
    EXPECT_EQ(ReadRecoveryNumber(), 2);
    EXPECT_EQ(host.sent.size(), 6u);
    EXPECT_FALSE(rules.IsInLastStage());
    // Every prompt named the stage that ended, whose line shows its reading; End Test names the
    // last recovery period.
    EXPECT_EQ(host.captions,
              (std::vector<std::string>{"Basal", "Pre-effort", "Stage 1", "Stage 2", "Recovery", "Recovery"}));
}

// Stages keep the names the protocols file and the settings hold ("Pre-Esfuerzo", "Rampa 1",
// "Recuperacion"): the study records them so, the bar and the pressure prompt show the chosen
// language's names for them.
TEST_F(ErgoBar, StoredStageNamesAreRecordedAsTheyAreAndShownInTheChosenLanguage)
{
    settings.SetStringValue("PreEffortTreadmillDescription", "Pre-Esfuerzo");
    settings.SetStringValue("RecoveryTreadmillDescription", "Recuperacion");
    protocol = std::make_unique<CErgoProtocol>("Walk", "", "Treadmill");
    protocol->AddStage(std::make_shared<CErgoProtocolStageTreadmill>(300, 500, "Rampa 1", 120, 40));
    protocol->AddPreEffortStage();
    protocol->AddRecoveryStage();
    protocol->SetHost(&host);
    host.protocol = protocol.get();
    rules.Reset();
    host.basal = ui::BasalValues{120, 80, 125, 82, 130, 85};
    host.pressures = {{140, 85}, {150, 88}, {160, 90}};

    StartTest(5000);
    EXPECT_EQ(view.texts[kDescriptionText], "Pre-effort");
    EXPECT_EQ(host.rows.back().name, "Pre-Esfuerzo");
    EXPECT_EQ(host.events, (std::vector<Host::Event>{{"Basal", 0}, {"Pre-Esfuerzo", 5000}}));
    rules.NextStage(0);
    EXPECT_EQ(view.texts[kDescriptionText], "Ramp 1");
    EXPECT_EQ(host.captions.back(), "Pre-effort") << "the prompt names the stage that ended";
    EXPECT_EQ(host.rows.back().name, "Rampa 1");
    rules.NextStage(0);
    EXPECT_EQ(view.texts[kDescriptionText], "Recovery");
    EXPECT_EQ(host.captions.back(), "Ramp 1");
    EXPECT_EQ(host.rows.back().name, "Recuperacion");
    EndTest();
    EXPECT_EQ(host.rows.back().name, "Test completed");
}

TEST_F(ErgoBar, RecoveryFromTheButtonAndStageEndsThatArriveLate)
{
    StartTest(20000);
    TickTo(85000);  // into stage 1, which began at 80002
    ASSERT_EQ(rules.GetStageIndex(), 1);
    // Stage 1's end is sent, and the user presses Next before the frame handles it.
    TickWithoutHandling(80002 + 120001);
    ASSERT_EQ(host.sent.back(), (Host::Sent{zave::frame::kStageEndField, 80002 + 120001}));
    rules.NextStage(0);
    ASSERT_EQ(protocol->GetCurrentStageIndex(), 2);
    const std::size_t rows = host.rows.size();
    HandleQueued();
    EXPECT_EQ(protocol->GetCurrentStageIndex(), 2);
    EXPECT_EQ(rules.GetStageIndex(), 2);
    EXPECT_EQ(host.rows.size(), rows);

    // The frame's Recovery: first period, then the bar's jump; the next-stage question comes first.
    WriteRecoveryNumber(1);
    host.AddRecoveryStages();
    host.pressures = {{150, 90}};
    ASSERT_TRUE(rules.GoToRecovery(0));
    rules.ShowEndTestButton();
    // The recovery's clock starts at its first frame, whenever its pressure is answered.
    const UINT recoveryAt = host.now;
    TickTo(recoveryAt + 5000);
    EXPECT_EQ(rules.GetStageStartTime(), int(recoveryAt) + 1);
    EXPECT_EQ(protocol->GetCurrentStageIndex(), 3);
    EXPECT_TRUE(rules.IsInLastStage());
    EXPECT_FALSE(view.enabled[kNextButton]);
    EXPECT_EQ(host.rows.back().name, "Recovery");
    EXPECT_EQ(host.rows.back().systolic, 150);
    // Recovery again does nothing: the protocol is on its last stage.
    EXPECT_FALSE(rules.GoToRecovery(0));
    // Next on the last stage only arms End Test.
    rules.NextStage(0);
    EXPECT_EQ(view.texts[kStartButton], "End Test");
}

TEST_F(ErgoBar, WithoutTimingNoMessageIsSentAndTheClocksStillRun)
{
    rules.EnableTiming(FALSE);
    StartTest(1000);
    TickTo(200000);
    EXPECT_TRUE(host.sent.empty());
    rules.UpdateTimes(200000);
    EXPECT_EQ(view.texts[kTestClock], "03:19");
    rules.NextStage(0);
    TickTo(260000);
    rules.UpdateTimes(260000);
    EXPECT_EQ(view.texts[kStageClock], "00:59");
    EXPECT_EQ(view.texts[kTestClock], "01:00");  // from the end of the pre-effort stage
    EXPECT_TRUE(host.sent.empty());
    // A clock read before the stage's start never shows a negative time.
    rules.UpdateTimes(100);
    EXPECT_EQ(view.texts[kStageClock], "00:00");
    EXPECT_EQ(view.texts[kTestClock], "00:00");
}

// The test clock counts the pre-effort stage from its start, then the exercise from the
// pre-effort's end; the stage clock starts again at every stage.
TEST_F(ErgoBar, TheTestClockCountsThePreEffortThenTheExercise)
{
    const struct {
        UINT at;
        const char* test;
        const char* stage;
    } preEffort[] = {{5000, "00:00", "00:00"}, {35000, "00:30", "00:30"}, {64000, "00:59", "00:59"}};
    StartTest(5000);
    for (const auto& c : preEffort) {
        TickTo(c.at);
        rules.UpdateTimes(int(c.at));
        EXPECT_EQ(view.texts[kTestClock], c.test) << c.at;
        EXPECT_EQ(view.texts[kStageClock], c.stage) << c.at;
        EXPECT_EQ(FormatMinutesSeconds(std::uint32_t(rules.TestTime(int(c.at)))), c.test) << c.at;
    }
    // The pre-effort's 60 s end at 65001; stage 1 starts at the next frame.
    host.pressures = {{140, 85}, {150, 88}};
    TickTo(125001);
    rules.UpdateTimes(125001);
    EXPECT_EQ(view.texts[kTestClock], "01:00");
    EXPECT_EQ(view.texts[kStageClock], "00:59");
    // Stage 2 from the Next button: the stage clock restarts, the test clock runs on.
    rules.NextStage(0);
    TickTo(140000);
    rules.UpdateTimes(140000);
    EXPECT_EQ(view.texts[kTestClock], "01:14");
    EXPECT_EQ(view.texts[kStageClock], "00:14");
    EXPECT_EQ(rules.TestTime(140000), 140000 - 65001);

    // The rule itself: before its mark a time reads 0.
    EXPECT_EQ(TestClockMs(9000, true, 5000, 0), 4000);
    EXPECT_EQ(TestClockMs(9000, false, 5000, 7000), 2000);
    EXPECT_EQ(TestClockMs(6000, false, 5000, 7000), 0);
    EXPECT_EQ(TestClockMs(1000, true, 5000, 7000), 0);
}

TEST_F(ErgoBar, APromptStaysOpenForItsRowUntilItsStudyEnds)
{
    StartTest(20000);
    TickTo(85000);  // stage 1 runs since 80002
    ASSERT_EQ(rules.GetStageIndex(), 1);
    const std::size_t rows = host.rows.size();
    const auto row = [&](const std::string& name) {
        const auto found = std::find_if(host.rows.begin() + std::ptrdiff_t(rows), host.rows.end(),
                                        [&](const PressureReading& r) { return r.name == name; });
        return found == host.rows.end() ? PressureReading{} : *found;
    };

    // Stage 1's closing prompt stands open when stage 2 ends: the end moves into recovery and
    // asks for stage 2's closing reading on top. Both answers go to the rows they were asked for.
    host.pressures = {{152, 82}, {151, 81}};
    UINT movedAt = 0;
    host.whileAsking = [&] {
        movedAt = host.now;
        TickWithoutHandling(host.now + 130000);
        HandleQueued();
    };
    rules.NextStage(0);
    ASSERT_EQ(host.rows.size(), rows + 2);
    EXPECT_EQ(row("Stage 2"), (PressureReading{151, 81, 2, "Stage 2", int(movedAt), protocol->GetStage(2)->GetLoadShortText(), 60}));
    EXPECT_EQ(row("Recovery").systolic, 152);
    EXPECT_EQ(host.captions[host.captions.size() - 2], "Stage 1");
    EXPECT_EQ(host.captions.back(), "Stage 2");

    // End Test while the next recovery period's prompt stands open: both rows are recorded; a
    // prompt left without a reading keeps its row, with none.
    host.pressures = {{130, 75}};
    host.whileAsking = [&] { EndTest(); };
    TickTo(host.now + 91000);
    ASSERT_EQ(host.rows.size(), rows + 4);
    EXPECT_EQ(row("Test completed").systolic, 130);
    EXPECT_EQ(host.rows.back().name, "Recovery");
    EXPECT_EQ(host.rows.back().systolic, 0) << "closed without OK: no reading, but the row stays";
    EXPECT_TRUE(host.told.empty());
}

TEST_F(ErgoBar, TheEndOfTheStudyKeepsAReadingTypedInAnOpenPromptOrSaysItWasNot)
{
    StartTest(20000);
    const std::size_t rows = host.rows.size();
    // The scan stops while the prompt stands open: what was typed is the stage's reading; the
    // prompt's own answer comes too late to count twice.
    host.pressures = {{200, 100}};
    host.whileAsking = [&] {
        host.typed = {{"134", "86"}};
        rules.ScanStopped();
    };
    rules.NextStage(0);
    ASSERT_EQ(host.rows.size(), rows + 1);
    EXPECT_EQ(host.rows.back().name, "Stage 1");
    EXPECT_EQ(host.rows.back().systolic, 134);
    EXPECT_EQ(host.rows.back().diastolic, 86);
    EXPECT_TRUE(host.told.empty());

    // A reading typed only in part keeps the row without one, and the user is told.
    host.whileAsking = [&] {
        host.typed = {{"134", ""}};
        rules.ScanStopped();
    };
    rules.NextStage(0);
    ASSERT_EQ(host.rows.size(), rows + 2);
    EXPECT_EQ(host.rows.back().systolic, 0);
    ASSERT_EQ(host.told.size(), 1u);
    EXPECT_NE(host.told[0].find("Stage 1"), std::string::npos) << host.told[0];
    EXPECT_NE(host.told[0].find("134/"), std::string::npos) << host.told[0];

    // A new study: nothing of the old one is recorded in it; a typed reading is told as lost.
    host.whileAsking = [&] {
        host.typed = {{"141", "87"}};
        rules.Reset();
    };
    const std::size_t before = host.rows.size();
    rules.NextStage(0);
    EXPECT_EQ(host.rows.size(), before);
    ASSERT_EQ(host.told.size(), 2u);
    EXPECT_NE(host.told[1].find("141/87"), std::string::npos) << host.told[1];
}

// The scan stops while the 30-second notice stands open: the notice closes. A warning or a
// stage end sent before the stop and handled after it opens nothing and moves nothing, and the
// tick sends nothing more; the next study times its test again.
TEST_F(ErgoBar, TheScansStopEndsTheStageNoticeAndTheStageTiming)
{
    StartTest(5000);
    host.whileDialog = [&] { rules.ScanStopped(); };
    TickTo(35001);
    ASSERT_EQ(host.dialogs, (std::vector<UINT>{kStageEndNoticeTemplate}));
    EXPECT_EQ(host.dialogEnds, (std::vector<int>{kDialogCancel}));
    TickTo(200000);
    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(protocol->GetCurrentStageIndex(), 0);

    // The warning is on its way when the scan stops, the stage end too.
    rules.Reset();
    host.sent.clear();
    host.dialogs.clear();
    StartTest(host.now + 1);
    const UINT start = host.now;
    TickWithoutHandling(start + 30001);
    ASSERT_EQ(host.sent.size(), 1u);
    {
        const std::lock_guard lock(host.queueMutex);
        host.queue.push_back({zave::frame::kStageEndField, host.now});
    }
    const std::size_t rows = host.rows.size();
    const std::size_t events = host.events.size();
    const std::size_t devices = host.devices.Count();
    const std::size_t captions = host.captions.size();
    rules.ScanStopped();
    HandleQueued();
    EXPECT_TRUE(host.dialogs.empty());
    EXPECT_EQ(protocol->GetCurrentStageIndex(), 0);
    EXPECT_EQ(host.rows.size(), rows);
    EXPECT_EQ(host.events.size(), events);
    EXPECT_EQ(host.devices.Count(), devices);
    EXPECT_EQ(host.captions.size(), captions) << "no pressure prompt";

    // The user's own next-stage question open at the stop closes unanswered: nothing moves.
    rules.Reset();
    StartTest(host.now + 1);
    host.whileDialog = [&] { rules.ScanStopped(); };
    rules.NextStage(0);
    EXPECT_EQ(host.dialogs.back(), kNextStageTemplate);
    EXPECT_EQ(protocol->GetCurrentStageIndex(), 0);

    // A new study's test is timed.
    rules.Reset();
    host.sent.clear();
    StartTest(host.now + 1);
    TickTo(host.now + 30001);
    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.dialogs.back(), kStageEndNoticeTemplate);
}

TEST_F(ErgoBar, StartTestBasalRows)
{
    struct Case {
        ui::BasalPositions positions;
        std::vector<std::string> names;
        int stageSystolic;
    };
    const Case cases[] = {
        {{false, true, false}, {"Basal Sentado", "Pre-effort"}, 125},
        {{false, false, false}, {"Basal", "Pre-effort"}, 130},
        {{true, false, true}, {"Basal Acostado", "Basal Parado", "Pre-effort"}, 130},
    };
    for (const Case& c : cases) {
        host.rows.clear();
        host.events.clear();
        host.positions = c.positions;
        host.basal = ui::BasalValues{120, 80, 125, 82, 130, 85};
        rules.Reset();
        StartTest(30000);
        std::vector<std::string> names;
        for (const PressureReading& row : host.rows)
            names.push_back(row.name);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(host.rows.front().systolic, 0) << "the first basal row holds no reading";
        EXPECT_EQ(host.rows.back().systolic, c.stageSystolic);
        EXPECT_EQ(host.rows.front().time, 20000);
        EXPECT_EQ(host.events.front(), (Host::Event{"Basal", 20000}));
    }
    // A basal dialog left without OK keeps the rows, without readings; the stage changes are
    // still recorded.
    host.rows.clear();
    host.events.clear();
    host.basal.reset();
    host.autoPrint = true;
    StartTest(40000);
    ASSERT_EQ(host.rows.size(), 3u);
    for (const PressureReading& row : host.rows)
        EXPECT_EQ(std::pair(row.systolic, row.diastolic), std::pair(0, 0)) << row.name;
    EXPECT_EQ(host.rows.back().name, "Pre-effort");
    EXPECT_EQ(host.events.size(), 2u);
    EXPECT_EQ(host.prints, 1);
}

TEST_F(ErgoBar, ButtonsAreEnabledByTheTestsState)
{
    struct Case {
        const char* state;
        bool scanning;
        bool start, next, comment;
    };
    auto check = [&](const Case& c) {
        EXPECT_EQ(rules.IsStartEnabled(c.scanning), c.start) << c.state;
        EXPECT_EQ(rules.IsNextEnabled(c.scanning), c.next) << c.state;
        EXPECT_EQ(rules.IsCommentEnabled(c.scanning), c.comment) << c.state;
    };
    check({"idle", false, false, false, false});
    check({"idle scanning", true, true, false, false});
    StartTest(1000);
    check({"running", true, true, true, true});
    check({"running, scan paused off", false, false, false, false});
    TickTo(1000 + 60001 + 1);  // into stage 1
    rules.NextStage(0);
    rules.NextStage(0);  // recovery reached by hand
    rules.NextStage(0);  // on the last stage: arms End Test
    check({"last stage", true, true, false, true});
    EndTest();
    check({"ended", true, false, false, false});
    EXPECT_TRUE(rules.WasTestStarted());
    rules.Reset();
    check({"reset", true, true, false, false});
    EXPECT_EQ(view.texts[kStartButton], "Start Test");
    EXPECT_EQ(view.texts[kStageText], "Stage");
    EXPECT_EQ(view.texts[kProtocolText], "Protocol");
    EXPECT_EQ(rules.GetTestStartTime(), -1);
}

TEST_F(ErgoBar, TicksOnTheSamplersThreadWhileTheUserMovesTheTest)
{
    host.pressures.assign(100, {120, 80});
    StartTest(0);
    std::atomic<bool> done{false};
    std::thread sampler([&] {
        for (UINT t = 1; t <= 400000; ++t) {
            host.now = t;
            rules.ProcessTick(t);
        }
        done = true;
    });
    int moves = 0;
    while (!done) {
        HandleQueued();
        if (moves < 2 && host.now > UINT(70000 * (moves + 1))) {
            rules.NextStage(0);
            ++moves;
        }
        rules.UpdateTimes(int(host.now.load()));
        std::this_thread::yield();
    }
    sampler.join();
    HandleQueued();
    EndTest();
    EXPECT_TRUE(rules.IsTestEnded());
    EXPECT_EQ(host.rows.back().name, "Test completed");
    // Every stage that began got at most one notice and one end.
    EXPECT_LE(host.sent.size(), 2u * 6u);
}

}  // namespace
