// A protocol during a test: stage moves by command, by the clock and to recovery, what reaches
// the exercise device and the study at each, and the ramp thread on a simulated clock.
#include "fixtures.h"

#include "zave/exercise/ergo_protocol.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using namespace exercise_test;
using zave::exercise::DeviceCommand;
using zave::exercise::kDialogCancel;
using zave::exercise::kDialogOk;

constexpr std::uint32_t kGenerousMs = 30000;

DeviceCommand Treadmill(int speed, int grade)
{
    return {"SetTreadmillValues", speed, grade};
}

DeviceCommand Load(int watts)
{
    return {"SetBicycleLoad", watts, 0};
}

class ProtocolRun : public FirstRun {
protected:
    // Pre-effort (2.7 km/h, 0 %), two effort stages and recovery (1.5 km/h, 0 %).
    void MakeTreadmill()
    {
        protocol = std::make_unique<CErgoProtocol>("Walk", "", "Treadmill");
        protocol->AddStage(std::make_shared<CErgoProtocolStageTreadmill>(300, 500, "Stage 1", 120, 40));
        protocol->AddStage(std::make_shared<CErgoProtocolStageTreadmill>(400, 1000, "Stage 2", 120, 60));
        Attach();
    }
    // Pre-effort (25 W), 50 W, 75 W, recovery (25 W).
    void MakeBicycle()
    {
        protocol = std::make_unique<CErgoProtocol>("Bike", "", "Bicycle");
        protocol->AddStage(std::make_shared<CErgoProtocolStageBycicle>(50, "Stage 1", 120, 10300));
        protocol->AddStage(std::make_shared<CErgoProtocolStageBycicle>(75, "Stage 2", 120, 13000));
        Attach();
    }
    // A ramp of 600 s from 2 to 6 km/h and 0 to 10 %, in four steps, commanding every `interval`.
    void MakeRamp(int intervalMs)
    {
        protocol = std::make_unique<CErgoProtocol>("Protocolo de Rampa", "Rampa", "Treadmill_Rampa");
        for (int i = 1; i <= 4; ++i) {
            protocol->AddStage(std::make_shared<CErgoProtocolStageTreadmill>(
                200 + 100 * i, 250 * i, "Rampa " + std::to_string(i), 150, 0));
        }
        rampa row;
        row.length = 60;
        row.interval = 15;
        row.steps = 4;
        row.startSpeed = 20;
        row.endSpeed = 60;
        row.startGrade = 0;
        row.endGrade = 100;
        protocol->SetRampRow(row);
        EXPECT_EQ(protocol->GetRampInterval(), 15000);
        protocol->SetRampInterval(intervalMs);
        Attach();
    }
    void Attach()
    {
        protocol->AddPreEffortStage();
        protocol->AddRecoveryStage();
        protocol->SetHost(&host);
        protocol->Rewind();
    }

    FakeHost host;
    std::unique_ptr<CErgoProtocol> protocol;
};

TEST_F(ProtocolRun, EachMoveSendsTheStageToTheTreadmillAndRecordsIt)
{
    MakeTreadmill();
    host.Answer(kDialogOk);
    EXPECT_TRUE(protocol->NextStage(0));
    EXPECT_TRUE(protocol->AutoNextStage());
    EXPECT_TRUE(protocol->AutoNextStage());  // into recovery
    EXPECT_EQ(protocol->GetCurrentStageIndex(), 3);
    EXPECT_TRUE(protocol->AutoNextStage());  // the next recovery period
    EXPECT_EQ(protocol->GetCurrentStageIndex(), 3);

    EXPECT_EQ(host.devices.Commands(), (std::vector<DeviceCommand>{Treadmill(300, 500), Treadmill(400, 1000),
                                                                   Treadmill(150, 0), Treadmill(150, 0)}));
    EXPECT_EQ(host.stageChanges,
              (std::vector<std::string>{"Stage 1", "Stage 2", "Recuperacion", "Recuperacion"}));
    EXPECT_EQ(host.dialogTemplates, (std::vector<UINT>{246}));

    // On the last stage Next only ends the test's time; End Test sends nothing to a treadmill.
    EXPECT_FALSE(protocol->NextStage(0));
    EXPECT_EQ(host.endTimes, 1);
    EXPECT_EQ(host.dialogTemplates.size(), 1u);
    protocol->EndTest();
    EXPECT_EQ(host.stageChanges.back(), "Test completed");
    EXPECT_EQ(host.devices.Count(), 4u);
    EXPECT_EQ(protocol->GetCurrentStageIndex(), 3);
}

TEST_F(ProtocolRun, TheNoticeAndARefusedQuestionMoveNothing)
{
    MakeTreadmill();
    host.Answer(kDialogOk);
    EXPECT_TRUE(protocol->NextStage(1));  // the 30-second notice
    host.Answer(kDialogCancel);
    EXPECT_FALSE(protocol->NextStage(0));  // "No"
    EXPECT_EQ(host.dialogTemplates, (std::vector<UINT>{270, 246}));
    EXPECT_EQ(protocol->GetCurrentStageIndex(), 0);
    EXPECT_EQ(host.devices.Count(), 0u);
    EXPECT_TRUE(host.stageChanges.empty());
}

TEST_F(ProtocolRun, TheStageEndClosesAnOpenQuestionAndMovesOnce)
{
    MakeTreadmill();
    host.Answer(kDialogOk, [&] { protocol->AutoNextStage(); });
    EXPECT_FALSE(protocol->NextStage(0));
    EXPECT_EQ(protocol->GetCurrentStageIndex(), 1);
    EXPECT_EQ(host.devices.Commands(), (std::vector<DeviceCommand>{Treadmill(300, 500)}));
    EXPECT_EQ(host.stageChanges, (std::vector<std::string>{"Stage 1"}));
}

TEST_F(ProtocolRun, RecoveryJumpsToTheLastStageWithItsValues)
{
    MakeTreadmill();
    host.Answer(kDialogOk);
    EXPECT_TRUE(protocol->GoToRecovery(1));  // the notice only
    EXPECT_EQ(protocol->GetCurrentStageIndex(), 0);
    host.Answer(kDialogCancel);
    EXPECT_FALSE(protocol->GoToRecovery(0));
    host.Answer(kDialogOk);
    EXPECT_TRUE(protocol->GoToRecovery(0));
    EXPECT_EQ(protocol->GetCurrentStageIndex(), 3);
    EXPECT_EQ(host.devices.Commands(), (std::vector<DeviceCommand>{Treadmill(150, 0)}));
    EXPECT_EQ(host.stageChanges, (std::vector<std::string>{"Recuperacion"}));
    EXPECT_EQ(host.dialogTemplates, (std::vector<UINT>{270, 246, 246}));

    EXPECT_FALSE(protocol->GoToRecovery(0));  // already there: no question
    EXPECT_EQ(host.dialogTemplates.size(), 3u);
}

TEST_F(ProtocolRun, ABicycleGetsItsLoadsAndZeroAtTheEnd)
{
    MakeBicycle();
    host.Answer(kDialogOk);
    EXPECT_TRUE(protocol->NextStage(0));
    host.Answer(kDialogOk);
    EXPECT_TRUE(protocol->GoToRecovery(0));
    protocol->EndTest();
    EXPECT_EQ(host.devices.Commands(), (std::vector<DeviceCommand>{Load(50), Load(25), Load(0)}));
    EXPECT_EQ(host.stageChanges, (std::vector<std::string>{"Stage 1", "Recuperacion", "Test completed"}));
}

TEST_F(ProtocolRun, WithoutAHostOrStagesNothingIsSentOrBroken)
{
    CErgoProtocol empty("Empty", "", "Treadmill");
    EXPECT_FALSE(empty.NextStage(0));
    EXPECT_TRUE(empty.AutoNextStage());
    EXPECT_FALSE(empty.GoToRecovery(0));
    empty.EndTest();
    EXPECT_EQ(empty.GetCurrentStage(), nullptr);

    empty.SetHost(&host);
    EXPECT_TRUE(empty.AutoNextStage());
    EXPECT_EQ(host.devices.Count(), 0u);
    EXPECT_TRUE(host.stageChanges.empty());
}

TEST_F(ProtocolRun, RampValuesFollowTheLineAndStopAtTheEndValues)
{
    MakeRamp(1000);
    struct Case {
        int seconds;
        int speed;
        int grade;
    };
    for (const Case& c : {Case{0, 200, 0}, Case{300, 400, 500}, Case{600, 600, 1000}, Case{900, 600, 1000},
                          Case{100000, 600, 1000}}) {
        EXPECT_EQ(protocol->GetRampSpeed(c.seconds), c.speed) << c.seconds;
        EXPECT_EQ(protocol->GetRampGrade(c.seconds), c.grade) << c.seconds;
    }

    // A falling ramp stops at its lower end; a ramp without length gives its end values.
    rampa down;
    down.length = 30;
    down.startSpeed = 60;
    down.endSpeed = 25;
    down.startGrade = 50;
    down.endGrade = 0;
    protocol->SetRampRow(down);
    EXPECT_EQ(protocol->GetRampSpeed(0), 600);
    EXPECT_EQ(protocol->GetRampSpeed(150), 425);
    EXPECT_EQ(protocol->GetRampSpeed(301), 250);
    EXPECT_EQ(protocol->GetRampGrade(400), 0);
    down.length = 0;
    protocol->SetRampRow(down);
    EXPECT_EQ(protocol->GetRampSpeed(10), 250);
}

TEST_F(ProtocolRun, TheRampDrivesTheTreadmillByTheClockUntilTheRecoveryStage)
{
    MakeRamp(1);
    // The thread's start, then one reading of the clock per command.
    host.SetClock({5000, 305000, 605000, 905000});

    EXPECT_TRUE(protocol->AutoNextStage());  // out of the pre-effort stage: the ramp starts
    EXPECT_TRUE(protocol->IsRampStarted());
    ASSERT_TRUE(host.devices.WaitForCount(4, kGenerousMs));
    const auto first = host.devices.Commands();
    EXPECT_EQ(first[0], Treadmill(400, 500));    // 300 s
    EXPECT_EQ(first[1], Treadmill(600, 1000));   // 600 s: the end of the ramp
    EXPECT_EQ(first[2], Treadmill(600, 1000));   // 900 s: held there
    EXPECT_EQ(first[3], Treadmill(600, 1000));

    for (int i = 0; i < 3; ++i) {
        protocol->AutoNextStage();  // the ramp's later steps send nothing themselves
    }
    EXPECT_EQ(protocol->GetCurrentStageIndex(), 4);
    protocol->AutoNextStage();  // the recovery stage
    EXPECT_EQ(protocol->GetCurrentStageIndex(), 5);

    // The ramp has ended: the recovery values are the last the treadmill gets.
    const auto afterRecovery = host.devices.Commands();
    EXPECT_EQ(afterRecovery.back(), Treadmill(150, 0));
    protocol->AutoNextStage();  // a second recovery period repeats them
    const auto commands = host.devices.Commands();
    ASSERT_EQ(commands.size(), afterRecovery.size() + 1);
    EXPECT_EQ(commands.back(), Treadmill(150, 0));
    EXPECT_EQ(host.stageChanges, (std::vector<std::string>{"Rampa 1", "Rampa 2", "Rampa 3", "Rampa 4",
                                                           "Recuperacion", "Recuperacion"}));
}

TEST_F(ProtocolRun, TheRecoveryCommandStopsTheRampBeforeTheRecoveryValues)
{
    MakeRamp(1);
    host.SetClock({0, 60000});
    host.Answer(kDialogOk);
    EXPECT_TRUE(protocol->NextStage(0));
    ASSERT_TRUE(host.devices.WaitForCount(1, kGenerousMs));
    EXPECT_EQ(host.devices.Commands().front(), Treadmill(240, 100));  // 60 s into the ramp

    host.Answer(kDialogOk);
    EXPECT_TRUE(protocol->GoToRecovery(0));
    const auto commands = host.devices.Commands();
    EXPECT_EQ(commands.back(), Treadmill(150, 0));
    EXPECT_EQ(std::count(commands.begin(), commands.end(), Treadmill(150, 0)), 1);

    // A ramp is started once per protocol: moving again does not restart it.
    protocol->AutoNextStage();
    EXPECT_EQ(host.devices.Commands().size(), commands.size() + 1);
}

TEST_F(ProtocolRun, AProtocolGoingAwayEndsItsRamp)
{
    MakeRamp(60000);
    EXPECT_TRUE(protocol->AutoNextStage());
    ASSERT_TRUE(host.devices.WaitForCount(1, kGenerousMs));  // the start values, at once
    protocol.reset();  // wakes the thread from its wait and waits for it
    EXPECT_EQ(host.devices.Count(), 1u);
}

// The ramp belongs to its test: when the test's automatic control ends (the scan's stop, a new
// or opened study, the driver's release) the ramp ends with it, and a clock restarted below the
// ramp's start reads as the ramp's start, never as its end.
TEST_F(ProtocolRun, TheRampEndsWithItsTestAndNeverRunsAheadOfItsClock)
{
    MakeRamp(1);
    host.SetClock({500000, 1000});  // started late in one scan, read in a new one
    EXPECT_TRUE(protocol->AutoNextStage());
    ASSERT_TRUE(host.devices.WaitForCount(3, kGenerousMs));
    for (const DeviceCommand& command : host.devices.Commands())
        EXPECT_EQ(command, Treadmill(200, 0));
    EXPECT_TRUE(protocol->IsRampRunning());

    host.devices.EndAutomaticControl();
    for (std::uint32_t i = 0; i < kGenerousMs && protocol->IsRampRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(protocol->IsRampRunning());
    const std::size_t sent = host.devices.Count();
    EXPECT_TRUE(protocol->IsRampStarted());
    protocol->AutoNextStage();  // never started twice, so nothing more
    EXPECT_EQ(host.devices.Count(), sent);

    // The next test's ramp runs under the new generation.
    host.devices.Clear();
    MakeRamp(1);
    host.SetClock({0, 60000});
    EXPECT_TRUE(protocol->AutoNextStage());
    ASSERT_TRUE(host.devices.WaitForCount(1, kGenerousMs));
    EXPECT_EQ(host.devices.Commands().front(), Treadmill(240, 100));
}

TEST(RampStages, HoldTheirOxygenCostAsMetsTimesTen)
{
    rampa row;
    row.steps = 4;
    row.reachedVo2 = 350;  // 35 ml/(kg.min): 10 METs at the end of the ramp
    EXPECT_EQ(zave::exercise::RampStageO2Consumption(row, 0), 25);
    EXPECT_EQ(zave::exercise::RampStageO2Consumption(row, 1), 50);
    EXPECT_EQ(zave::exercise::RampStageO2Consumption(row, 3), 100);
    row.steps = 0;
    EXPECT_EQ(zave::exercise::RampStageO2Consumption(row, 0), 0);
}

}  // namespace
