// The exercise-device control with the Kip bicycle ergometer: connection at the first start,
// the ten-step load ramps, the echo check before a ramp, and ramps that end early.

#include "control_fixture.h"
#include "zave/devices/device_frames.h"
#include "zave/devices/sim/kip_device.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace control_test;
using zave::devices::KipFrame;
using zave::devices::KipLoadCommand;
using zave::devices::sim::Reply;

namespace {

class ErgometerControl : public ControlTest {
protected:
    ErgometerControl()
    {
        ergometer_.MapAs("COM2");
        SetDeviceTypes(0, 1);
        host_.SetDeviceType("Bicycle");
        RunOutWaitsOn(ergometer_, {Reply::None});
    }

    // The load frames the ergometer received, in order.
    std::vector<std::string> LoadFrames() const
    {
        return FramesWhere(ergometer_, [](const std::string& bytes) { return bytes.size() == 10 && bytes[2] == 'N'; });
    }

    static std::vector<std::string> Loads(std::initializer_list<int> watts)
    {
        std::vector<std::string> frames;
        for (int w : watts) {
            frames.push_back(KipFrame(2, KipLoadCommand(w)));
        }
        return frames;
    }

    // A control whose ergometer was connected by a start at 50 W.
    std::unique_ptr<zave::exercise::DocumentDeviceControl> Started(int loadStepMs = 2)
    {
        auto control = MakeControl(kReplyMs, 1000, loadStepMs);
        control->StartBicycle(50);
        control->WaitForCommands();
        ergometer_.ClearFrames();
        return control;
    }

    zave::devices::sim::KipDevice ergometer_{2};
};

}  // namespace

TEST_F(ErgometerControl, TheFirstStartConnectsTheErgometerAndLoadsRampInTenSteps)
{
    auto control = MakeControl(kReplyMs, 1000, 20);
    control->StartBicycle(50);
    EXPECT_EQ(MessageIds(), (std::vector<UINT>{2243, 2241}));
    EXPECT_EQ(control->GetCurrentLoad(), 50);
    EXPECT_EQ(control->IsErgometerFirstStart(), 0);
    control->WaitForCommands();
    // The ramp to 0 W of the connection and the ramp to the start load: both end at 50 W.
    EXPECT_EQ(LoadFrames().size(), 20u);
    EXPECT_EQ(ergometer_.Load(), 50);
    control.reset();

    control = Started();
    const struct {
        int load;
        std::vector<std::string> frames;
    } changes[] = {
        // The present load is checked first, then ten steps a second apart.
        {125, Loads({50, 57, 65, 72, 80, 87, 95, 102, 110, 117, 125})},
        {50, Loads({125, 118, 110, 103, 95, 88, 80, 73, 65, 58, 50})},
        // To 0 W without the check.
        {0, Loads({45, 40, 35, 30, 25, 20, 15, 10, 5, 0})},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.load);
        ergometer_.ClearFrames();
        control->SetBicycleLoad(change.load);
        control->WaitForCommands();
        EXPECT_EQ(LoadFrames(), change.frames);
        EXPECT_EQ(control->GetCurrentLoad(), change.load);
    }
    EXPECT_EQ(control->IsBicycleConnected(), 1);

    // A second start in the same study only loads.
    ergometer_.ClearFrames();
    control->StartBicycle(30);
    control->WaitForCommands();
    EXPECT_EQ(LoadFrames(), Loads({3, 6, 9, 12, 15, 18, 21, 24, 27, 30}));
    EXPECT_EQ(MessageIds(), (std::vector<UINT>{2243, 2241, 2243, 2241}));
}

TEST_F(ErgometerControl, AnUnechoedLoadCancelsTheRampAndAFailedStepEndsControlSilently)
{
    auto control = Started();
    EXPECT_EQ(control->ResendBicycleLoad(1), 1);
    EXPECT_EQ(control->ResendBicycleLoad(0), 0);
    EXPECT_EQ(LoadFrames(), Loads({50}));

    ergometer_.ClearFrames();
    ergometer_.Script({Reply::None});
    control->SetBicycleLoad(100);
    EXPECT_EQ(control->PendingCommands(), 0u);
    EXPECT_EQ(LoadFrames(), Loads({50}));
    EXPECT_EQ(control->GetCurrentLoad(), 50);
    EXPECT_EQ(control->IsBicycleConnected(), 1);

    ergometer_.ClearFrames();
    ergometer_.Script({Reply::Ack, Reply::Ack, Reply::None});  // the check, step 1, then step 2 fails
    control->SetBicycleLoad(60);
    control->WaitForCommands();
    EXPECT_EQ(LoadFrames(), Loads({50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60}));
    EXPECT_EQ(control->GetCurrentLoad(), 60);
    EXPECT_EQ(control->IsBicycleConnected(), 0);
    EXPECT_EQ(MessageIds(), (std::vector<UINT>{2243, 2241}));
    EXPECT_EQ(control->ResendBicycleLoad(1), 0);
    control->SetBicycleLoad(70);
    EXPECT_EQ(control->PendingCommands(), 0u);
}

TEST_F(ErgometerControl, TheErgometerTypeDecidesWhetherOneIsSearched)
{
    {
        ergometer_.SetDefaultReply(Reply::None);
        auto control = MakeControl();
        control->StartBicycle(50);
        EXPECT_EQ(MessageIds(), (std::vector<UINT>{2243, 2242}));
        EXPECT_EQ(control->IsBicycleConnected(), 0);
        EXPECT_EQ(control->PendingCommands(), 0u);
    }
    // Types 0 and 2 leave the flag alone; any other unknown type clears it.
    const struct {
        DWORD type;
        int connected;
    } cases[] = {{0, 1}, {2, 1}, {3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        SetDeviceTypes(0, c.type);
        auto control = MakeControl();
        control->SetBicycleConnected(1);
        control->ConnectExerciseDevice();
        EXPECT_EQ(control->IsBicycleConnected(), c.connected);
        EXPECT_FALSE(control->HasErgometerDriver());
    }
    EXPECT_EQ(MessageIds().size(), 2u);
}

TEST_F(ErgometerControl, StoppingOrReleasingTheErgometerEndsItsRamp)
{
    // Steps a minute apart: every ramp is still on its way whenever the test ends it.
    auto control = MakeControl(kReplyMs, 1000, 60000);
    control->StartBicycle(50);
    ergometer_.ClearFrames();
    control->SetBicycleLoad(150);
    ASSERT_TRUE(ergometer_.WaitForFrames(1));  // the check
    control->StopExerciseDevices();
    control->WaitForCommands();
    auto frames = LoadFrames();
    EXPECT_LT(frames.size(), 11u);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), Loads({0})[0]), 1);  // the stop

    // A release in the new-study step ends a ramp at once, and the next start searches again.
    control->SetBicycleConnected(1);
    ergometer_.ClearFrames();
    control->SetBicycleLoad(100);
    ASSERT_TRUE(ergometer_.WaitForFrames(1));
    control->ReleaseErgometerDriver();
    EXPECT_FALSE(control->HasErgometerDriver());
    EXPECT_EQ(control->PendingCommands(), 0u);
    EXPECT_LT(LoadFrames().size(), 11u);
    EXPECT_EQ(control->IsErgometerFirstStart(), 1);
    control->StartBicycle(50);
    EXPECT_EQ(MessageIds(), (std::vector<UINT>{2243, 2241, 2243, 2241}));
}

TEST_F(ErgometerControl, AnErgometerUnpluggedDuringARampIsToldOnceAndItsRampEnds)
{
    auto control = Started(50);
    control->SetBicycleLoad(150);
    ASSERT_TRUE(ergometer_.WaitForFrames(2));  // the echo check and the first step
    const std::size_t before = notifier_.Messages().size();
    ergometer_.Unplug();
    for (int i = 0; i < 20000 && notifier_.Messages().size() == before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    control->WaitForCommands();
    ASSERT_EQ(notifier_.Messages().size(), before + 1);
    EXPECT_EQ(notifier_.Messages().back().id, zave::exercise::kErgometerLostText);
    EXPECT_EQ(notifier_.Messages().back().text,
              "Contact with the Bicycle ergometer (Kip on COM2) was lost. You will need to manually control the load. "
              "When it is connected again, choose OK in Configuration to search for it.");
    EXPECT_EQ(control->IsBicycleConnected(), 0);
    control->SetBicycleLoad(200);
    EXPECT_EQ(control->PendingCommands(), 0u);
    EXPECT_EQ(notifier_.Messages().size(), before + 1);
}

TEST_F(ErgometerControl, ALostErgometerSearchedForDuringATestRampsToTheStagesLoad)
{
    auto control = Started(50);
    ergometer_.Unplug();
    for (int i = 0; i < 20000 && MessageIds().back() != zave::exercise::kErgometerLostText; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    control->WaitForCommands();
    ASSERT_EQ(MessageIds().back(), zave::exercise::kErgometerLostText);

    zave::devices::sim::KipDevice again{2};
    again.MapAs("COM2");
    RunOutWaitsOn(again, {Reply::None});
    EXPECT_TRUE(control->ReconnectLostDevice(zave::exercise::StageDemand{0, 0, 150}));
    control->WaitForCommands();
    EXPECT_EQ(MessageIds().back(), 2241u);  // found
    EXPECT_EQ(control->IsBicycleConnected(), 1);
    // From 0 W (checked first) to the stage's load in ten steps; no ramp to 0 W before it.
    EXPECT_EQ(FramesWhere(again, [](const std::string& bytes) { return bytes.size() == 10 && bytes[2] == 'N'; }),
              Loads({0, 15, 30, 45, 60, 75, 90, 105, 120, 135, 150}));
    EXPECT_EQ(again.Load(), 150);
}
