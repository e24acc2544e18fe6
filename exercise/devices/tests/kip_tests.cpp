// The Kip treadmill and ergometer drivers against a simulated device on a pseudo-terminal.

#include "zave/testing/exercise/device_test_support.h"
#include "zave/devices/device_frames.h"
#include "zave/devices/kip_bicycle.h"
#include "zave/devices/sim/kip_device.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <thread>

using namespace zave::devices;
using namespace zave::devices::testing;
using sim::KipDevice;
using sim::Reply;
using namespace std::chrono_literals;

namespace {

class KipTreadmill : public DeviceTest {
protected:
    KipTreadmill()
    {
        device_.MapAs("COM3");
        RunOutWaitsOn(device_, {Reply::None});
    }

    // A driver connected to the device (found on COM3), its probe forgotten.
    std::unique_ptr<CKipTreadmill> Connected(int replyMs = kReplyMs)
    {
        auto driver = std::make_unique<CKipTreadmill>(Context(replyMs));
        EXPECT_EQ(driver->FindPort(), 3);
        EXPECT_TRUE(device_.WaitForFrames(1));
        device_.ClearFrames();
        return driver;
    }

    KipDevice device_{1};
};

}  // namespace

TEST_F(KipTreadmill, TheSearchFindsTheDeviceOnItsPortAndKeepsThatPortOpen)
{
    CKipTreadmill driver(Context());
    EXPECT_EQ(driver.FindPort(), 3);
    EXPECT_TRUE(driver.IsPortOpen());
    EXPECT_EQ(FrameBytes(device_), std::vector<std::string>{";149:"});
    const termios line = device_.LineSettings();
    EXPECT_EQ(cfgetospeed(&line), B4800);
    EXPECT_FALSE(line.c_lflag & (ICANON | ECHO));
    EXPECT_FALSE(line.c_iflag & (IXON | IXOFF));
    EXPECT_FALSE(line.c_cflag & CRTSCTS);
    EXPECT_FALSE(driver.HasReply());  // the search empties the reply list
}

TEST_F(KipTreadmill, TheSearchReportsNoDeviceWhenNoneAnswers)
{
    device_.SetDefaultReply(Reply::None);
    CKipTreadmill driver(Context());
    EXPECT_EQ(driver.FindPort(), -1);
    EXPECT_EQ(FrameBytes(device_), std::vector<std::string>{";149:"});  // probed once, on COM3

    // With nothing attached at all.
    MapNowhere("COM3");
    CKipTreadmill alone(Context());
    EXPECT_EQ(alone.FindPort(), -1);
    EXPECT_FALSE(alone.IsPortOpen());
}

TEST_F(KipTreadmill, EveryCommandReachesTheDeviceAsItsFrame)
{
    auto driver = Connected();
    // Not started: the set commands and Stop succeed without sending.
    EXPECT_TRUE(driver->SetSpeed(5.0f));
    EXPECT_TRUE(driver->SetGrade(2.0f));
    EXPECT_TRUE(driver->Stop());
    EXPECT_TRUE(device_.Frames().empty());

    EXPECT_TRUE(driver->Start());
    EXPECT_TRUE(driver->IsRunning());
    EXPECT_TRUE(driver->SetSpeed(5.0f));
    EXPECT_TRUE(driver->SetGrade(-1.5f));
    EXPECT_TRUE(driver->SetGrade(2.5f));
    EXPECT_FALSE(driver->SetSpeed(-1.0f));  // refused without sending
    EXPECT_TRUE(driver->Stop());
    EXPECT_FALSE(driver->IsRunning());
    EXPECT_TRUE(driver->ForceGrade(0.0f));  // also when stopped
    EXPECT_EQ(FrameBytes(device_), (std::vector<std::string>{";1GO99:", ";1V005076:", ";1E-01557:",
                                                             KipFrame(1, "E0025"), ";1ST16:", KipFrame(1, "E0000")}));
    EXPECT_EQ(device_.Frames().size(), 6u);  // nothing the device could not read
    EXPECT_FALSE(device_.Running());
    EXPECT_EQ(device_.SpeedTenths(), 50);
    EXPECT_EQ(device_.GradeTenths(), 0);

    const std::string log = DebugLog();
    EXPECT_NE(log.find("] ->59|3B|;1GO99:\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] ->86|56|V0050\n"), std::string::npos) << log;
}

TEST_F(KipTreadmill, StartAcceptsTheRunningStatusAsWellAsTheEcho)
{
    auto driver = Connected();
    device_.Script({Reply::AltAck});
    EXPECT_TRUE(driver->Start());
    EXPECT_EQ(CountFrames(device_, ";1GO99:"), 1u);
}

TEST_F(KipTreadmill, ScriptedFaultsAreHandledAndFailuresReported)
{
    const struct {
        const char* name;
        std::vector<Reply> script;
        BOOL result;
        size_t sends;  // frames of the command the device received
    } cases[] = {
        {"echo", {Reply::Echo}, TRUE, 1},
        {"late within the wait", {Reply::Late}, TRUE, 1},
        {"split over two writes", {Reply::Split}, TRUE, 1},
        {"status and echo in one write", {Reply::TwoFrames}, TRUE, 1},
        {"noise before the echo", {Reply::Garbage}, TRUE, 1},
        {"no reply, then the echo", {Reply::None, Reply::Ack}, TRUE, 2},
        {"wrong checksum, then the echo", {Reply::WrongChecksum, Reply::Ack}, TRUE, 2},
        {"a status frame is no echo", {Reply::AltAck, Reply::Ack}, TRUE, 2},
        {"no reply twice", {Reply::None, Reply::None}, FALSE, 2},
        {"wrong checksum twice", {Reply::WrongChecksum, Reply::WrongChecksum}, FALSE, 2},
    };
    // A damaged echo or a status frame is no echo either.
    RunOutWaitsOn(device_, {Reply::None, Reply::WrongChecksum, Reply::AltAck});
    for (const auto& c : cases) {
        auto driver = Connected();
        ASSERT_TRUE(driver->Start()) << c.name;
        device_.ClearFrames();
        device_.SetLateDelay(std::chrono::milliseconds(50));
        device_.Script(c.script);
        EXPECT_EQ(driver->SetSpeed(7.5f), c.result) << c.name;
        EXPECT_EQ(CountFrames(device_, KipFrame(1, "V0075")), c.sends) << c.name;
        EXPECT_TRUE(driver->IsRunning()) << c.name;
    }
}

TEST_F(KipTreadmill, AnEchoThatComesLateStillCountsInTheResend)
{
    // The first wait runs out before the echo of the first frame comes; it comes while the
    // driver waits after the resend, which the device does not answer.
    auto driver = Connected();
    ASSERT_TRUE(driver->Start());
    device_.HoldLateAnswers();
    device_.SetAnswerListener([&](Reply reply) {
        if (reply == Reply::Late)
            clock_.ExpireNextWait();
        else
            device_.ReleaseLateAnswers();
    });
    device_.Script({Reply::Late, Reply::None});
    EXPECT_TRUE(driver->SetGrade(3.0f));
    EXPECT_EQ(CountFrames(device_, KipFrame(1, "E0030")), 2u);
}

TEST_F(KipTreadmill, AFailedStopKeepsTheTreadmillRunning)
{
    auto driver = Connected();
    ASSERT_TRUE(driver->Start());
    device_.SetDefaultReply(Reply::None);
    EXPECT_FALSE(driver->Stop());
    EXPECT_TRUE(driver->IsRunning());
    EXPECT_FALSE(driver->Start());  // an unanswered start clears the running flag
    EXPECT_FALSE(driver->IsRunning());
}

TEST_F(KipTreadmill, QueriesDecodeTheDevicesValuesAndFailOnDamage)
{
    auto driver = Connected();
    device_.SetSpeedTenths(123);
    device_.SetGradeTenths(-25);
    EXPECT_FLOAT_EQ(driver->GetSpeed(), 12.3f);
    EXPECT_FLOAT_EQ(driver->GetGrade(), -2.5f);
    device_.Script({Reply::WrongChecksum});
    EXPECT_FLOAT_EQ(driver->GetSpeed(), -10.0f);
    device_.Script({Reply::None});
    EXPECT_FLOAT_EQ(driver->GetGrade(), -10.0f);
    EXPECT_EQ(FrameBytes(device_), (std::vector<std::string>{KipFrame(1, "V?"), KipFrame(1, "E?"), KipFrame(1, "V?"),
                                                             KipFrame(1, "E?")}));
}

TEST_F(KipTreadmill, CommandsTakeTurnsAndGiveUpAfterTheLockTimeout)
{
    DriverContext context = Context(kHeldMs);
    context.timing.commandLockMs = 50;
    CKipTreadmill driver(context);
    ASSERT_EQ(driver.FindPort(), 3);
    ASSERT_TRUE(driver.Start());
    // The first command waits for an echo that never comes, holding the command lock, until
    // the test runs its two waits out.
    device_.SetAnswerListener({});
    device_.SetDefaultReply(Reply::None);
    std::thread slow([&] { EXPECT_FALSE(driver.SetSpeed(6.0f)); });
    ASSERT_TRUE(device_.WaitForFrame([](const sim::Frame& f) { return f.bytes == KipFrame(1, "V0060"); }));
    EXPECT_FALSE(driver.SetGrade(1.0f));
    EXPECT_TRUE(driver.ForceGrade(1.0f));  // the stop path's grade reports success all the same
    EXPECT_FLOAT_EQ(driver.GetSpeed(), -10.0f);
    clock_.ExpireNextWait();
    clock_.ExpireNextWait();
    slow.join();
    EXPECT_EQ(CountFrames(device_, KipFrame(1, "E0010")), 0u);
}

TEST_F(KipTreadmill, RunsAtTheDevicesOwnTimings)
{
    VirtualClock clock;
    DriverContext context;  // the device's own budgets: 200 ms for each answer, 10 ms between ports
    context.notifier = &notifier_;
    context.timing.clock = &clock;
    device_.SetAnswerListener({});
    device_.SetDefaultReply(Reply::None);
    CKipTreadmill driver(context);
    // COM1, COM2 and COM4 do not open; the probe on COM3 waits its 200 ms.
    EXPECT_EQ(driver.FindPort(), -1);
    EXPECT_GE(clock.Slept(), 4 * 10ms + 200ms);
    EXPECT_LT(clock.Slept(), 4 * 10ms + 300ms);
    ASSERT_TRUE(device_.WaitForFrames(1));
    EXPECT_EQ(FrameBytes(device_), std::vector<std::string>{";149:"});
}

// ---- the ergometer ----

namespace {

class KipErgometer : public DeviceTest {
protected:
    KipErgometer() { device_.MapAs("COM2"); }
    KipDevice device_{2};
};

}  // namespace

TEST_F(KipErgometer, TheSearchShowsItsNoticeAndFindsTheErgometer)
{
    CKipBicycle driver(Context());
    EXPECT_EQ(driver.FindPort(), 2);
    ASSERT_EQ(notifier_.Messages().size(), 1u);
    EXPECT_EQ(notifier_.Messages()[0].id, 2243u);
    EXPECT_EQ(notifier_.Messages()[0].text,
              "Searching for the Bicycle ergometer. Make sure it is connected and switched on.");
    EXPECT_EQ(FrameBytes(device_), std::vector<std::string>{";2GO00:"});
    EXPECT_FALSE(driver.HasReply());
}

TEST_F(KipErgometer, TheSearchWaitsOnEveryPortBeforeGivingUp)
{
    VirtualClock clock;
    DriverContext context = Context(200);
    context.timing.clock = &clock;
    context.timing.ergometerSettleMs = 3000;
    MapNowhere("COM2");  // nothing on COM1 to COM4
    CKipBicycle driver(context);
    EXPECT_EQ(driver.FindPort(), -1);
    EXPECT_GE(clock.Slept(), std::chrono::milliseconds(4 * 3000));
    EXPECT_EQ(notifier_.Messages().size(), 1u);
}

TEST_F(KipErgometer, LoadsReachTheErgometerAndStopSetsZeroLoad)
{
    CKipBicycle driver(Context());
    ASSERT_EQ(driver.FindPort(), 2);
    device_.ClearFrames();
    EXPECT_TRUE(driver.SetLoad(100));
    EXPECT_EQ(device_.Load(), 100);
    EXPECT_FALSE(driver.SetLoad(-5));
    EXPECT_EQ(driver.GetLoad(), 100);
    // The ergometer was never started; its stop must still take the load off.
    EXPECT_TRUE(driver.Stop());
    EXPECT_EQ(device_.Load(), 0);
    EXPECT_EQ(FrameBytes(device_), (std::vector<std::string>{";2N010065:", KipFrame(2, "E?"), KipFrame(2, "N0000")}));
}

TEST_F(KipErgometer, ASingleLoadAttemptFailsWhereTheRetryingOneReportsSuccess)
{
    RunOutWaitsOn(device_, {Reply::None});
    CKipBicycle driver(Context());
    ASSERT_EQ(driver.FindPort(), 2);
    device_.ClearFrames();
    device_.SetDefaultReply(Reply::None);
    EXPECT_FALSE(driver.SetLoad(50));
    EXPECT_EQ(CountFrames(device_, KipFrame(2, "N0050")), 1u);  // no resend
    EXPECT_TRUE(driver.SetLoadWithRetry(60));
    EXPECT_EQ(CountFrames(device_, KipFrame(2, "N0060")), 2u);
    EXPECT_FALSE(driver.Stop());
    EXPECT_EQ(driver.GetLoad(), -10);
}

TEST_F(KipErgometer, RunsAtTheErgometersOwnTimings)
{
    VirtualClock clock;
    DriverContext context;  // 3 s on each port before the probe, 200 ms for each answer
    context.notifier = &notifier_;
    context.timing.clock = &clock;
    device_.SetDefaultReply(Reply::None);
    CKipBicycle driver(context);
    EXPECT_EQ(driver.FindPort(), -1);
    // Four ports of 10 ms and 3 s each, and the probe's 200 ms on COM2.
    EXPECT_GE(clock.Slept(), 4 * 3010ms + 200ms);
    EXPECT_LT(clock.Slept(), 4 * 3010ms + 300ms);
    ASSERT_TRUE(device_.WaitForFrames(1));
    EXPECT_EQ(FrameBytes(device_), std::vector<std::string>{";2GO00:"});
}
