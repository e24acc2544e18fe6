// The Track Master driver against a simulated treadmill on a pseudo-terminal.

#include "zave/testing/exercise/device_test_support.h"
#include "zave/devices/sim/track_master_device.h"
#include "zave/devices/track_master.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <future>
#include <thread>

using namespace zave::devices;
using namespace zave::devices::testing;
using sim::Reply;
using sim::TrackMasterDevice;
using namespace std::chrono_literals;

namespace {

// The fixture puts the treadmill on COM2, and a silent reply runs the driver's wait out, so the
// failure cases do not sit through the full answer budget.
class TrackMaster : public DeviceTest {
protected:
    TrackMaster()
    {
        device_.MapAs("COM2");
        RunOutWaitsOn(device_, {Reply::None});
    }

    // Probe and start frames are cleared, so the frame counts that follow see only the command
    // under test.
    std::unique_ptr<CTrackMaster> Started()
    {
        auto driver = std::make_unique<CTrackMaster>(Context());
        EXPECT_EQ(driver->FindPort(), 2);
        EXPECT_TRUE(driver->Start());
        device_.ClearFrames();
        return driver;
    }

    TrackMasterDevice device_;
};

}  // namespace

TEST_F(TrackMaster, TheSearchFindsTheTreadmillOrReportsNone)
{
    CTrackMaster driver(Context());
    EXPECT_EQ(driver.FindPort(), 2);
    // The search sends the probe byte once, on COM2 only, because the search stops at the first
    // port that answers.
    EXPECT_EQ(FrameBytes(device_), std::vector<std::string>{"\xC0"});
    const termios line = device_.LineSettings();
    EXPECT_EQ(cfgetospeed(&line), B4800);

    device_.SetDefaultReply(Reply::None);
    CTrackMaster silent(Context());
    EXPECT_EQ(silent.FindPort(), -1);
}

TEST_F(TrackMaster, CommandsReachTheTreadmillAsItsBytes)
{
    CTrackMaster driver(Context());
    ASSERT_EQ(driver.FindPort(), 2);
    device_.ClearFrames();
    // When stopped, a speed command succeeds without sending, which is why the expected frames
    // begin with the start byte.
    EXPECT_TRUE(driver.SetSpeed(4.0f));  // not running: nothing sent
    EXPECT_TRUE(driver.Start());
    // 4 km/h converts to 2.5 mph, which goes out as "0025".
    EXPECT_TRUE(driver.SetSpeed(4.0f));   // 2.5 mph
    EXPECT_TRUE(driver.SetGrade(12.5f));  // whole percent
    EXPECT_TRUE(driver.SetGrade(3.7f));
    // A negative grade is sent as zero, because the driver sends no negative grade.
    EXPECT_TRUE(driver.SetGrade(-2.0f));
    EXPECT_FALSE(driver.SetSpeed(-1.0f));
    // A speed of 0 goes through Stop, so the stop byte is what appears in the frame list.
    EXPECT_TRUE(driver.SetSpeed(0.0f));  // a speed of 0 stops the treadmill
    EXPECT_FALSE(driver.IsRunning());
    // ForceGrade sends even while stopped, which gives the final grade frame.
    EXPECT_TRUE(driver.ForceGrade(0.0f));
    EXPECT_EQ(FrameBytes(device_), (std::vector<std::string>{"\xA1", "\xA3" "0025", "\xA4" "0120", "\xA4" "0030",
                                                             "\xA4" "0000", "\xA2", "\xA4" "0000"}));
    EXPECT_TRUE(notifier_.Messages().empty());
}

TEST_F(TrackMaster, StartAcceptsTheReflectedStartByte)
{
    CTrackMaster driver(Context());
    ASSERT_EQ(driver.FindPort(), 2);
    device_.Script({Reply::AltAck});
    EXPECT_TRUE(driver.Start());
    EXPECT_EQ(CountFrames(device_, "\xA1"), 1u);
}

TEST_F(TrackMaster, ScriptedFaultsAreHandledAsTheTreadmillAnswers)
{
    const struct {
        const char* name;
        std::vector<Reply> script;
        BOOL result;
        size_t sends;
    } cases[] = {
        {"late within the wait", {Reply::Late}, TRUE, 1},
        // Each chunk is one reply: an acknowledgement that shares its chunk is not recognised.
        {"two replies in one write", {Reply::TwoFrames, Reply::Ack}, TRUE, 2},
        {"noise before the acknowledgement", {Reply::Garbage, Reply::Ack}, TRUE, 2},
        {"a wrong acknowledgement byte", {Reply::WrongChecksum, Reply::Ack}, TRUE, 2},
        {"no reply, then the acknowledgement", {Reply::None, Reply::Ack}, TRUE, 2},
        {"the reflection is no speed acknowledgement", {Reply::Echo, Reply::Echo}, FALSE, 2},
        {"no reply twice", {Reply::None, Reply::None}, FALSE, 2},
    };
    // Answers the speed command does not take run its wait out.
    RunOutWaitsOn(device_, {Reply::None, Reply::WrongChecksum, Reply::TwoFrames, Reply::Garbage, Reply::Echo});
    // Each case gets a freshly started driver, and late answers come after 50 ms, within the wait.
    for (const auto& c : cases) {
        auto driver = Started();
        device_.SetLateDelay(std::chrono::milliseconds(50));
        device_.Script(c.script);
        EXPECT_EQ(driver->SetSpeed(8.0f), c.result) << c.name;
        EXPECT_EQ(CountFrames(device_, "\xA3" "0050"), c.sends) << c.name;
    }

    // A reply in two writes succeeds at the latest on the resend.
    auto driver = Started();
    // With a 100 ms gap, each half is stored as its own reply and neither alone acknowledges, so
    // success may need the resend.
    device_.SetSplitGap(std::chrono::milliseconds(100));
    device_.Script({Reply::Split});
    EXPECT_TRUE(driver->SetGrade(5.0f));
}

TEST_F(TrackMaster, TheMinimumSpeedNoticeDoesNotHoldTheCommandLock)
{
    auto driver = Started();
    std::promise<void> shown;
    std::promise<void> closed;
    std::shared_future<void> closedFuture = closed.get_future().share();
    // The notifier blocks while the notice is open, standing in for a user who has not yet closed
    // it.
    notifier_.whileShown = [&] {
        shown.set_value();
        closedFuture.wait();  // the user has not closed the message yet
    };
    std::thread speed([&] { EXPECT_TRUE(driver->SetSpeed(2.0f)); });  // 1.25 mph
    shown.get_future().wait();
    // While the notice is open, Stop gets the lock and stops the treadmill.
    EXPECT_TRUE(driver->Stop());
    EXPECT_FALSE(device_.Running());
    closed.set_value();
    speed.join();
    ASSERT_EQ(notifier_.Messages().size(), 1u);
    EXPECT_EQ(notifier_.Messages()[0].id, 2290u);
    EXPECT_EQ(notifier_.Messages()[0].text, "The Track Master minimum speed is 1.5 mph");
    // The stop byte comes before the raised speed, "0015", because the notice held the speed
    // command before its lock.
    EXPECT_EQ(FrameBytes(device_), (std::vector<std::string>{"\xA2", "\xA3" "0015"}));
}

TEST_F(TrackMaster, QueriesReadTheValueReplies)
{
    auto driver = Started();
    ASSERT_TRUE(driver->SetSpeed(4.0f));
    ASSERT_TRUE(driver->SetGrade(6.0f));
    // GetSpeed returns mph straight from the reply, not converted back to km/h.
    EXPECT_FLOAT_EQ(driver->GetSpeed(), 2.5f);  // mph, as the treadmill reports it
    EXPECT_FLOAT_EQ(driver->GetGrade(), 6.0f);
    device_.Script({Reply::None});
    EXPECT_FLOAT_EQ(driver->GetSpeed(), -10.0f);
}

TEST_F(TrackMaster, RunsAtTheTreadmillsOwnTimings)
{
    VirtualClock clock;
    DriverContext context;  // the treadmill's own budgets: 2 s for each answer, 10 ms between ports
    context.notifier = &notifier_;
    context.timing.clock = &clock;
    device_.SetAnswerListener({});
    device_.SetDefaultReply(Reply::None);
    CTrackMaster driver(context);
    EXPECT_EQ(driver.FindPort(), -1);
    // That is four ports at 10 ms each, plus one 2 s wait for the unanswered probe on COM2.
    EXPECT_GE(clock.Slept(), 4 * 10ms + 2000ms);
    EXPECT_LT(clock.Slept(), 4 * 10ms + 2100ms);
    ASSERT_TRUE(device_.WaitForFrames(1));
    EXPECT_EQ(FrameBytes(device_), std::vector<std::string>{"\xC0"});
}
