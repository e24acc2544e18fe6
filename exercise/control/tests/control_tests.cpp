// The exercise-device control with its treadmills: the driver the settings choose, the port
// search, commands on their own threads against simulated devices, failures and lock time-outs.

#include "control_fixture.h"
#include "zave/devices/device_frames.h"
#include "zave/devices/sim/bonte_device.h"
#include "zave/devices/sim/kip_device.h"
#include "zave/devices/sim/sender_devices.h"
#include "zave/devices/sim/track_master_device.h"
#include "zave/devices/track_master.h"
#include "zave/devices/treadmill_bonte.h"
#include "zave/devices/treadmill_digistress.h"
#include "zave/devices/treadmill_india.h"
#include "zave/exercise/protocols_file.h"
#include "zave/core/settings.h"
#include "zave/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <typeinfo>

using namespace control_test;
using namespace std::chrono_literals;
using zave::devices::KipFrame;
using zave::devices::sim::Reply;
using zave::devices::testing::CountFrames;
using zave::devices::testing::FrameBytes;
using zave::exercise::DocumentDeviceControl;

namespace {

class TreadmillControl : public ControlTest {
protected:
    TreadmillControl()
    {
        kip_.MapAs("COM3");
        SetDeviceTypes(1, 0);
        RunOutWaitsOn(kip_, {Reply::None});
    }

    // A control whose treadmill was found and started.
    std::unique_ptr<DocumentDeviceControl> Started(int replyMs = kReplyMs, int commandLockMs = 1000)
    {
        auto control = MakeControl(replyMs, commandLockMs);
        control->StartTreadmill(100, 0);
        control->WaitForCommands();
        EXPECT_TRUE(kip_.Running());
        kip_.ClearFrames();
        return control;
    }

    // Waits until the notifier has shown `count` messages.
    bool WaitForMessages(std::size_t count)
    {
        for (int i = 0; i < 10000 && notifier_.Messages().size() < count; ++i) {
            std::this_thread::sleep_for(1ms);
        }
        return notifier_.Messages().size() >= count;
    }

    zave::devices::sim::KipDevice kip_{1};
};

std::string Kip(const char* command)
{
    return KipFrame(1, command);
}

}  // namespace

TEST_F(TreadmillControl, TheTreadmillTypeChoosesTheDriver)
{
    const struct {
        int type;
        const std::type_info* driver;
    } cases[] = {
        {0, nullptr},
        {1, &typeid(CKipTreadmill)},
        {2, &typeid(CTrackMaster)},
        {3, &typeid(CTreadmill_Digistress)},
        {4, &typeid(CTreadmill_Bonte)},
        {5, &typeid(CTreadmill_India)},
        {6, nullptr},
        {-1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const std::unique_ptr<CKipTreadmill> driver = zave::exercise::CreateTreadmillDriver(c.type, Context(50));
        if (!c.driver) {
            EXPECT_EQ(driver, nullptr);
            continue;
        }
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(typeid(*driver), *c.driver);
    }

    // No treadmill in the settings: the treadmill is not controlled and nothing is searched.
    for (DWORD type : {0u, 6u}) {
        SetDeviceTypes(type, 0);
        auto control = MakeControl();
        control->SetTreadmillConnected(1);
        control->StartTreadmill(100, 0);
        EXPECT_EQ(control->IsTreadmillConnected(), 0);
        EXPECT_FALSE(control->HasTreadmillDriver());
    }
    EXPECT_TRUE(kip_.Frames().empty());
}

TEST_F(TreadmillControl, StartValuesAndStopReachTheTreadmill)
{
    auto control = MakeControl();
    control->StopExerciseDevices();  // nothing controlled yet: nothing happens
    EXPECT_EQ(control->PendingCommands(), 0u);

    control->StartTreadmill(500, 250);
    EXPECT_EQ(MessageIds(), std::vector<UINT>{2144});
    EXPECT_EQ(host_.loads, 1);
    EXPECT_EQ(control->GetTreadmillType(), 1);
    EXPECT_EQ(control->IsTreadmillConnected(), 1);
    control->WaitForCommands();
    EXPECT_EQ(FrameBytes(kip_), (std::vector<std::string>{";149:", Kip("GO"), Kip("E0025"), Kip("V0050")}));

    kip_.ClearFrames();
    control->SetTreadmillValues(600, -150);
    control->WaitForCommands();
    control->SetTreadmillValues(-1, 0);  // the grade alone
    control->WaitForCommands();
    control->StopExerciseDevices();
    control->WaitForCommands();
    EXPECT_EQ(FrameBytes(kip_), (std::vector<std::string>{Kip("E-015"), Kip("V0060"), Kip("E0000"), Kip("ST"),
                                                          Kip("E0000")}));
    EXPECT_FALSE(kip_.Running());
    EXPECT_EQ(control->IsTreadmillConnected(), 1);
    EXPECT_EQ(MessageIds(), std::vector<UINT>{2144});
}

TEST_F(TreadmillControl, TheTreadmillIsSearchedOncePerScan)
{
    auto control = MakeControl();
    control->StartTreadmill(100, 0);
    control->StartTreadmill(200, 0);
    control->WaitForCommands();
    EXPECT_EQ(CountFrames(kip_, ";149:"), 1u);
    EXPECT_EQ(MessageIds(), std::vector<UINT>{2144});

    control->ReleaseTreadmillDriver();  // the scan stopped
    EXPECT_FALSE(control->HasTreadmillDriver());
    control->SetTreadmillValues(300, 0);  // no driver: nothing is sent
    EXPECT_EQ(control->PendingCommands(), 0u);
    control->StartTreadmill(100, 0);
    control->WaitForCommands();
    EXPECT_EQ(CountFrames(kip_, ";149:"), 2u);
    EXPECT_EQ(MessageIds(), (std::vector<UINT>{2144, 2144}));
}

TEST_F(TreadmillControl, ATreadmillThatDoesNotAnswerIsLeftToTheUser)
{
    kip_.SetDefaultReply(Reply::None);
    auto control = MakeControl();
    control->StartTreadmill(100, 0);
    EXPECT_EQ(MessageIds(), std::vector<UINT>{2145});
    EXPECT_EQ(notifier_.Messages()[0].text, "No Treadmill found. You will need to manually control the Treadmill.");
    EXPECT_EQ(control->IsTreadmillConnected(), 0);
    EXPECT_TRUE(control->HasTreadmillDriver());  // held, and not searched again in this scan
    control->SetTreadmillValues(300, 100);
    control->StopExerciseDevices();
    EXPECT_EQ(control->PendingCommands(), 0u);
    EXPECT_EQ(FrameBytes(kip_), std::vector<std::string>{";149:"});
}

TEST_F(TreadmillControl, FailedCommandsTellTheUserAndEndAutomaticControl)
{
    {
        // The start and its resend go unanswered.
        kip_.Script({Reply::Ack, Reply::None, Reply::None});
        auto control = MakeControl();
        control->StartTreadmill(300, 100);
        control->WaitForCommands();
        EXPECT_EQ(MessageIds(), (std::vector<UINT>{2144, 2170}));
        EXPECT_EQ(control->IsTreadmillConnected(), 0);
        EXPECT_EQ(CountFrames(kip_, Kip("E0010")), 0u);
    }
    {
        // A grade that is not acknowledged skips the speed; the message shows both values.
        auto control = Started();
        kip_.Script({Reply::None, Reply::None});
        control->SetTreadmillValues(400, 350);
        control->WaitForCommands();
        ASSERT_EQ(MessageIds().back(), 2169u);
        EXPECT_EQ(notifier_.Messages().back().text,
                  "The Treadmill could not be controlled!.\nPlease use manual controls to set\n\tSpeed at 4.0 "
                  "km/h\n\tAngle at 3.5 %.");
        EXPECT_EQ(FrameBytes(kip_), (std::vector<std::string>{Kip("E0035"), Kip("E0035")}));
        EXPECT_EQ(control->IsTreadmillConnected(), 0);
        control->SetTreadmillValues(500, 0);  // no longer controlled
        EXPECT_EQ(control->PendingCommands(), 0u);
    }
    {
        auto control = Started();
        kip_.Script({Reply::None, Reply::None});
        control->StopExerciseDevices();
        control->WaitForCommands();
        EXPECT_EQ(MessageIds().back(), 2171u);
        EXPECT_EQ(control->IsTreadmillConnected(), 0);
        EXPECT_EQ(FrameBytes(kip_), (std::vector<std::string>{Kip("ST"), Kip("ST")}));
    }
}

TEST_F(TreadmillControl, CommandsReachTheTreadmillInTurnEachWithItsOwnValues)
{
    // A command whose echo comes late: the next one waits for its turn, however long that
    // takes (here past the drivers' lock time-out), and then sends its own values.
    auto control = Started(kHeldMs, 50);
    kip_.HoldLateAnswers();
    kip_.Script({Reply::Late});
    control->SetTreadmillValues(200, 100);
    ASSERT_TRUE(kip_.WaitForFrames(1));
    control->SetTreadmillValues(300, 200);
    control->SetTreadmillValues(400, 300);
    EXPECT_EQ(FrameBytes(kip_), std::vector<std::string>{Kip("E0010")});
    kip_.ReleaseLateAnswers();
    control->WaitForCommands();
    EXPECT_EQ(FrameBytes(kip_), (std::vector<std::string>{Kip("E0010"), Kip("V0020"), Kip("E0020"), Kip("V0030"),
                                                          Kip("E0030"), Kip("V0040")}));
    EXPECT_EQ(MessageIds(), std::vector<UINT>{2144});
    EXPECT_EQ(control->IsTreadmillConnected(), 1);
}

// A treadmill that stops answering with its line open: the first command that fails tells the
// user once, and the commands queued behind it find the treadmill no longer controlled.
TEST_F(TreadmillControl, AFrozenTreadmillIsToldOnce)
{
    {
        auto control = Started();
        kip_.SetDefaultReply(Reply::None);
        for (int speed : {200, 300, 400})
            control->SetTreadmillValues(speed, 100);
        control->WaitForCommands();
        EXPECT_EQ(MessageIds(), (std::vector<UINT>{2144, 2169}));
        EXPECT_EQ(FrameBytes(kip_), (std::vector<std::string>{Kip("E0010"), Kip("E0010")}));
        EXPECT_EQ(control->IsTreadmillConnected(), 0);
    }
    zave::devices::sim::TrackMasterDevice trackMaster;
    trackMaster.MapAs("COM2");
    RunOutWaitsOn(trackMaster, {Reply::None});
    SetDeviceTypes(2, 0);
    auto control = MakeControl();
    control->StartTreadmill(300, 0);
    control->WaitForCommands();
    ASSERT_EQ(control->IsTreadmillConnected(), 1);
    const std::size_t before = notifier_.Messages().size();
    trackMaster.SetDefaultReply(Reply::None);
    for (int speed : {400, 500, 600, 700, 800})
        control->SetTreadmillValues(speed, 100);
    control->StopExerciseDevices();
    control->WaitForCommands();
    ASSERT_EQ(notifier_.Messages().size(), before + 1);
    EXPECT_EQ(notifier_.Messages().back().id, 2169u);
    EXPECT_EQ(control->IsTreadmillConnected(), 0);
}

// A ramp on the Track Master starts below the treadmill's minimum of 1.5 mph (2.4 km/h), and
// the recovery stage (1.5 km/h) is below it too: each speed is raised to the minimum, the user is
// told once a test, not at every step, and the test keeps its treadmill. The next test tells it
// again.
TEST_F(TreadmillControl, TheTrackMastersMinimumSpeedIsToldOnceATest)
{
    zave::devices::sim::TrackMasterDevice trackMaster;
    trackMaster.MapAs("COM2");
    RunOutWaitsOn(trackMaster, {Reply::None});
    SetDeviceTypes(2, 0);
    auto control = MakeControl();
    const auto minimumNotices = [&] {
        const std::vector<UINT> ids = MessageIds();
        return std::count(ids.begin(), ids.end(), 2290u);
    };
    control->StartTreadmill(100, 0);
    for (int speed = 120; speed <= 300; speed += 20)  // the ramp's steps
        control->SetTreadmillValues(speed, 100);
    control->SetTreadmillValues(150, 0);  // recovery
    control->WaitForCommands();
    EXPECT_EQ(minimumNotices(), 1);
    EXPECT_EQ(control->IsTreadmillConnected(), 1);
    const std::vector<std::string> speeds =
        FramesWhere(trackMaster, [](const std::string& bytes) { return !bytes.empty() && bytes[0] == '\xA3'; });
    ASSERT_EQ(speeds.size(), 12u);
    for (const std::string& speed : speeds)
        EXPECT_GE(speed, "\xA3" "0015");

    control->StartTreadmill(100, 0);  // the next test on the same treadmill
    control->WaitForCommands();
    EXPECT_EQ(minimumNotices(), 2);
}

// The protocols a first run ships give their stages in mi/h. The Track Master, which takes
// mi/h to the tenth, runs each effort stage at its published speed.
TEST_F(TreadmillControl, TheShippedStagesRunATrackMasterAtTheirPublishedSpeeds)
{
    const struct {
        const char* protocol;
        std::vector<const char*> tenthsOfMph;  // the speed frame's digits, stage by stage
    } cases[] = {
        {"Bruce", {"0017", "0025", "0034", "0042", "0050", "0055", "0060"}},
        {"Modified Bruce", {"0017", "0017", "0017", "0025", "0034", "0042", "0050", "0055", "0060"}},
        {"Naughton", {"0020", "0020", "0020", "0020", "0020", "0020", "0020"}},
        {"Ellestad", {"0017", "0030", "0040", "0050", "0050", "0060", "0070", "0080"}},
    };
    zave::devices::sim::TrackMasterDevice trackMaster;
    trackMaster.MapAs("COM2");
    RunOutWaitsOn(trackMaster, {Reply::None});
    SetDeviceTypes(2, 0);
    const zave::exercise::ErgoProtocolArray shipped =
        zave::exercise::ReadErgoProtocols(zave::exercise::GetErgoProtocolsFileName());
    auto control = MakeControl();
    control->StartTreadmill(400, 0);
    control->WaitForCommands();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocol);
        const auto protocol = std::find_if(shipped.begin(), shipped.end(),
                                           [&](const auto& p) { return p->GetName() == c.protocol; });
        ASSERT_NE(protocol, shipped.end());
        trackMaster.ClearFrames();
        std::vector<std::string> expected;
        for (int i = 0; i < (*protocol)->GetStageCount(); ++i) {
            const auto* stage = dynamic_cast<const CErgoProtocolStageTreadmill*>((*protocol)->GetStage(i));
            ASSERT_NE(stage, nullptr);
            if (stage->GetKind() != CErgoProtocolStage::kKindTreadmill)
                continue;  // the pre-effort and recovery stages come from the settings
            control->SetTreadmillValues(stage->GetSpeed(), stage->GetGrade());
            control->WaitForCommands();
            const std::size_t n = expected.size();
            expected.push_back(std::string("\xA3") + (n < c.tenthsOfMph.size() ? c.tenthsOfMph[n] : "none"));
        }
        const auto speedFrame = [](const std::string& bytes) { return !bytes.empty() && bytes[0] == '\xA3'; };
        EXPECT_EQ(FramesWhere(trackMaster, speedFrame), expected);
    }
    EXPECT_EQ(control->IsTreadmillConnected(), 1);
}

// A first run's pre-effort stage walks at the pace of the shipped protocols' slowest stage:
// 1.7 mi/h on a Track Master, whether the stage is new or read with a shipped protocol.
TEST_F(TreadmillControl, AFirstRunsPreEffortStageRunsATrackMasterAt1Point7Mph)
{
    zave::devices::sim::TrackMasterDevice trackMaster;
    trackMaster.MapAs("COM2");
    RunOutWaitsOn(trackMaster, {Reply::None});
    SetDeviceTypes(2, 0);
    const CErgoProtocolStageTreadmillPreEffort fresh;
    std::vector<const CErgoProtocolStageTreadmill*> stages{&fresh};
    const zave::exercise::ErgoProtocolArray shipped =
        zave::exercise::ReadErgoProtocols(zave::exercise::GetErgoProtocolsFileName());
    for (const auto& protocol : shipped)
        for (int i = 0; i < protocol->GetStageCount(); ++i)
            if (protocol->GetStage(i)->GetKind() == CErgoProtocolStage::kKindTreadmillPreEffort)
                stages.push_back(dynamic_cast<const CErgoProtocolStageTreadmill*>(protocol->GetStage(i)));
    ASSERT_GT(stages.size(), 1u);

    auto control = MakeControl();
    control->StartTreadmill(400, 0);
    control->WaitForCommands();
    for (const CErgoProtocolStageTreadmill* stage : stages) {
        ASSERT_NE(stage, nullptr);
        trackMaster.ClearFrames();
        control->SetTreadmillValues(stage->GetSpeed(), stage->GetGrade());
        control->WaitForCommands();
        const auto speedFrame = [](const std::string& bytes) { return !bytes.empty() && bytes[0] == '\xA3'; };
        EXPECT_EQ(FramesWhere(trackMaster, speedFrame), std::vector<std::string>{"\xA3" "0017"});
    }
    const std::vector<UINT> ids = MessageIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 2290u), 0);  // not raised to the minimum
    EXPECT_EQ(control->IsTreadmillConnected(), 1);
}

// The Bonte treadmill answers its data frames as well: frozen with its line open, it is told
// once and left to the user, like the others.
TEST_F(TreadmillControl, AFrozenBonteTreadmillIsToldOnce)
{
    SetConfiguredPortIndex(1);  // COM2
    zave::devices::sim::BonteDevice bonte;
    bonte.MapAs("COM2");
    RunOutWaitsOn(bonte, {Reply::None});
    SetDeviceTypes(4, 0);
    auto control = MakeControl();
    control->StartTreadmill(300, 0);
    control->WaitForCommands();
    ASSERT_EQ(control->IsTreadmillConnected(), 1);
    ASSERT_TRUE(bonte.Running());
    const std::size_t before = notifier_.Messages().size();
    bonte.SetDefaultReply(Reply::None);
    for (int speed : {400, 500, 600})
        control->SetTreadmillValues(speed, 100);
    control->WaitForCommands();
    ASSERT_EQ(notifier_.Messages().size(), before + 1);
    EXPECT_EQ(notifier_.Messages().back().id, 2169u);
    EXPECT_EQ(control->IsTreadmillConnected(), 0);
    bonte.SetDefaultReply(Reply::Ack);  // the driver's last stop frame, which waits for nothing
}

TEST_F(TreadmillControl, ADriverGoesOnlyAfterTheCommandsUsingIt)
{
    auto control = Started();
    kip_.SetLateDelay(300ms);
    kip_.Script({Reply::Late});
    control->SetTreadmillValues(200, 100);
    ASSERT_TRUE(kip_.WaitForFrames(1));
    control->ReleaseTreadmillDriver();
    // The command finished on the driver before it went: its speed followed the late echo.
    EXPECT_EQ(control->PendingCommands(), 0u);
    EXPECT_FALSE(control->HasTreadmillDriver());
    EXPECT_EQ(FrameBytes(kip_), (std::vector<std::string>{Kip("E0010"), Kip("V0020")}));
}

TEST_F(TreadmillControl, TheTreadmillsWithoutASearchAreControlledWhenTheirPortOpens)
{
    // Nothing on the configured port COM1.
    for (DWORD type : {3u, 5u}) {
        SetDeviceTypes(type, 0);
        auto control = MakeControl(50);
        control->StartTreadmill(300, 100);
        EXPECT_EQ(MessageIds().back(), 2145u);
        EXPECT_EQ(control->IsTreadmillConnected(), 0);
    }
}

TEST_F(TreadmillControl, TheBonteTreadmillGetsLevelValuesAndLeavesControlWhenStopped)
{
    SetConfiguredPortIndex(1);  // COM2
    zave::devices::sim::BonteDevice bonte;
    bonte.MapAs("COM2");
    SetDeviceTypes(4, 0);
    auto control = MakeControl();
    control->ConnectExerciseDevice();
    control->WaitForCommands();
    EXPECT_EQ(MessageIds(), std::vector<UINT>{2144});
    using zave::devices::BonteCommandFrame;
    using zave::devices::BonteDataFrame;
    // Frames the treadmill does not acknowledge may still be on their way.
    auto arrived = [&](const std::string& bytes) {
        return bonte.WaitForFrame([&](const zave::devices::sim::Frame& f) { return f.bytes == bytes; });
    };
    ASSERT_TRUE(arrived(BonteDataFrame(0, 0)));
    EXPECT_EQ(FrameBytes(bonte), (std::vector<std::string>{BonteCommandFrame(zave::devices::kBonteProbe),
                                                           BonteDataFrame(20, 0), BonteDataFrame(0, 0)}));

    control->StartTreadmill(300, 200);
    control->WaitForCommands();
    EXPECT_TRUE(arrived(BonteCommandFrame(zave::devices::kBonteStart)));
    EXPECT_TRUE(arrived(BonteDataFrame(30, 2)));
    control->StopExerciseDevices();
    control->WaitForCommands();
    EXPECT_TRUE(arrived(BonteCommandFrame(zave::devices::kBonteStop)));
    EXPECT_EQ(control->IsTreadmillConnected(), 0);  // the driver gave up automatic control
}

TEST_F(TreadmillControl, ThePortDialogsSettingHoldsCom1ToCom255)
{
    EXPECT_EQ(zave::exercise::ReadSerialPortIndex(), 0);  // a first run: COM1
    EXPECT_TRUE(zave::exercise::SaveSerialPortIndex(4));
    EXPECT_EQ(zave::exercise::ReadSerialPortIndex(), 4);
    EXPECT_FALSE(zave::exercise::SaveSerialPortIndex(-1));  // no port chosen: nothing written
    EXPECT_FALSE(zave::exercise::SaveSerialPortIndex(255));
    EXPECT_EQ(zave::exercise::ReadSerialPortIndex(), 4);
    EXPECT_TRUE(zave::exercise::SaveSerialPortIndex(9));  // COM10, a name the port map gave
    EXPECT_EQ(zave::exercise::ReadSerialPortIndex(), 9);
    SetConfiguredPortIndex(255);
    EXPECT_EQ(zave::exercise::ReadSerialPortIndex(), -1);
    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
    ASSERT_EQ(key.DeleteValue("SerialPortNumber"), ERROR_SUCCESS);
    EXPECT_EQ(zave::exercise::ReadSerialPortIndex(), -1);
}

TEST_F(TreadmillControl, ATreadmillUnpluggedDuringTheTestIsToldOnceAndSearchedForAgainLater)
{
    SetConfiguredPortIndex(1);  // COM2, where each treadmill below is
    const struct {
        DWORD type;
        const char* make;
        std::function<std::unique_ptr<zave::devices::sim::PtyDevice>()> device;
    } cases[] = {
        {1, "Kip", [] { return std::make_unique<zave::devices::sim::KipDevice>(1); }},
        {2, "Track Master", [] { return std::make_unique<zave::devices::sim::TrackMasterDevice>(); }},
        {3, "Digistress", [] { return std::make_unique<zave::devices::sim::DigistressDevice>(); }},
        {4, "Bonte", [] { return std::make_unique<zave::devices::sim::BonteDevice>(); }},
        {5, "India", [] { return std::make_unique<zave::devices::sim::IndiaDevice>(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.make);
        SetDeviceTypes(c.type, 0);
        std::unique_ptr<zave::devices::sim::PtyDevice> device = c.device();
        device->MapAs("COM2");
        auto control = MakeControl(200);
        control->StartTreadmill(300, 100);
        control->WaitForCommands();
        ASSERT_EQ(control->IsTreadmillConnected(), 1);
        const std::size_t before = notifier_.Messages().size();

        device->Unplug();
        ASSERT_TRUE(WaitForMessages(before + 1));
        control->WaitForCommands();
        ASSERT_EQ(notifier_.Messages().size(), before + 1);
        const auto message = notifier_.Messages().back();
        EXPECT_EQ(message.id, zave::exercise::kTreadmillLostText);
        EXPECT_EQ(message.text, "Contact with the Treadmill (" + std::string(c.make) +
                                    " on COM2) was lost. You will need to manually control the Treadmill. When it is "
                                    "connected again, choose OK in Configuration to search for it.");
        EXPECT_EQ(control->IsTreadmillConnected(), 0);
        // Automatic control has ended: no command goes to the treadmill any more.
        control->SetTreadmillValues(500, 200);
        control->StopExerciseDevices();
        EXPECT_EQ(control->PendingCommands(), 0u);
        EXPECT_EQ(notifier_.Messages().size(), before + 1);

        // Plugged in again: the next start searches and controls it.
        std::unique_ptr<zave::devices::sim::PtyDevice> again = c.device();
        again->MapAs("COM2");
        control->StartTreadmill(300, 100);
        control->WaitForCommands();
        EXPECT_EQ(notifier_.Messages().back().id, zave::exercise::kTreadmillFoundText);
        EXPECT_EQ(control->IsTreadmillConnected(), 1);
        EXPECT_TRUE(again->WaitForFrames(1));
        control.reset();
    }
}

TEST_F(TreadmillControl, ALostTreadmillSearchedForDuringATestTakesTheStagesValues)
{
    SetConfiguredPortIndex(1);  // COM2
    SetDeviceTypes(4, 0);
    auto control = MakeControl(200);
    EXPECT_FALSE(control->ReconnectLostDevice(zave::exercise::StageDemand{400, 300, 0}));  // nothing lost
    EXPECT_TRUE(MessageIds().empty());

    auto bonte = std::make_unique<zave::devices::sim::BonteDevice>();
    bonte->MapAs("COM2");
    control->StartTreadmill(300, 200);
    control->WaitForCommands();
    ASSERT_EQ(control->IsTreadmillConnected(), 1);
    bonte->Unplug();
    ASSERT_TRUE(WaitForMessages(2));
    control->WaitForCommands();
    EXPECT_EQ(MessageIds(), (std::vector<UINT>{2144, zave::exercise::kTreadmillLostText}));

    // Plugged in again mid-test: found, started and set to the stage, never levelled first.
    zave::devices::sim::BonteDevice again;
    again.MapAs("COM2");
    EXPECT_TRUE(control->ReconnectLostDevice(zave::exercise::StageDemand{400, 300, 0}));
    control->WaitForCommands();
    EXPECT_EQ(MessageIds().back(), zave::exercise::kTreadmillFoundText);
    EXPECT_EQ(control->IsTreadmillConnected(), 1);
    using zave::devices::BonteCommandFrame;
    using zave::devices::BonteDataFrame;
    ASSERT_TRUE(again.WaitForFrame(
        [](const zave::devices::sim::Frame& f) { return f.bytes == zave::devices::BonteDataFrame(40, 3); }));
    const std::vector<std::string> frames = FrameBytes(again);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), BonteCommandFrame(zave::devices::kBonteStart)), 1);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), BonteDataFrame(0, 0)), 0);
    EXPECT_FALSE(control->ReconnectLostDevice(zave::exercise::StageDemand{400, 300, 0}));  // held again

    // Lost again and searched for outside a test: levelled, as at a first connection.
    again.Unplug();
    ASSERT_TRUE(WaitForMessages(4));
    control->WaitForCommands();
    zave::devices::sim::BonteDevice third;
    third.MapAs("COM2");
    EXPECT_TRUE(control->ReconnectLostDevice(std::nullopt));
    control->WaitForCommands();
    EXPECT_TRUE(third.WaitForFrame(
        [](const zave::devices::sim::Frame& f) { return f.bytes == zave::devices::BonteDataFrame(0, 0); }));
    EXPECT_EQ(MessageIds().back(), zave::exercise::kTreadmillFoundText);
}
