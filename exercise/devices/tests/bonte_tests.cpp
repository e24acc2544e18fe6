// The Bonte driver against a simulated treadmill on a pseudo-terminal.

#include "zave/testing/exercise/device_test_support.h"
#include "zave/devices/device_frames.h"
#include "zave/devices/sim/bonte_device.h"
#include "zave/devices/treadmill_bonte.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <atomic>
#include <thread>

using namespace zave::devices;
using namespace zave::devices::testing;
using sim::BonteDevice;
using sim::Reply;
using namespace std::chrono_literals;

namespace {

class Bonte : public DeviceTest {
protected:
    Bonte()
    {
        device_.MapAs("COM2");
        SetConfiguredPortIndex(1);  // COM2
        RunOutWaitsOn(device_, {Reply::None});
    }

    std::unique_ptr<CTreadmill_Bonte> Connected(const DriverContext& context)
    {
        auto driver = std::make_unique<CTreadmill_Bonte>(context);
        EXPECT_EQ(driver->FindPort(), 2);
        device_.ClearFrames();
        return driver;
    }
    std::unique_ptr<CTreadmill_Bonte> Connected() { return Connected(Context()); }
    // A driver that finds out at once that the treadmill leaves its data frames unanswered:
    // the device hears them and says nothing, so no wait of the fixture's clock is run out.
    std::unique_ptr<CTreadmill_Bonte> ConnectedToASilentDataLine()
    {
        DriverContext context = Context();
        context.timing.bonteProbe = {2, 50};
        return Connected(context);
    }

    BonteDevice device_;
};

}  // namespace

TEST_F(Bonte, OpensItsConfiguredPortAndTheSearchFindsTheTreadmill)
{
    CTreadmill_Bonte driver(Context());
    EXPECT_TRUE(driver.IsPortOpen());
    const termios line = device_.LineSettings();
    EXPECT_EQ(cfgetospeed(&line), B19200);
    EXPECT_EQ(driver.FindPort(), 2);
    EXPECT_EQ(FrameBytes(device_), std::vector<std::string>{BonteCommandFrame(kBonteProbe)});
    EXPECT_FALSE(driver.HasReply());

    device_.SetDefaultReply(Reply::None);
    CTreadmill_Bonte silent(Context());
    EXPECT_EQ(silent.FindPort(), -1);
}

TEST_F(Bonte, SpeedAndGradeTravelTogetherInOneDataFrame)
{
    auto driver = Connected();
    // What the device control sends right after connecting: grade 0, then speed 0.
    EXPECT_TRUE(driver->SetGrade(0.0f));
    EXPECT_TRUE(driver->SetSpeed(0.0f));
    EXPECT_TRUE(driver->SetSpeed(5.0f));
    EXPECT_TRUE(driver->SetGrade(2.9f));  // whole percent
    EXPECT_TRUE(driver->SetValues(400.0f, 2.0f));
    // Out of range: held at the byte's ends instead of wrapping to a slow or steep value.
    EXPECT_TRUE(driver->SetSpeed(30.0f));
    EXPECT_TRUE(driver->SetGrade(-3.0f));
    ASSERT_TRUE(device_.WaitForFrames(7));
    EXPECT_EQ(FrameBytes(device_), (std::vector<std::string>{BonteDataFrame(20, 0), BonteDataFrame(0, 0),
                                                             BonteDataFrame(50, 0), BonteDataFrame(50, 2),
                                                             BonteDataFrame(50, 2), BonteDataFrame(255, 2),
                                                             BonteDataFrame(255, 0)}));
    EXPECT_EQ(device_.Frames()[3].bytes.substr(18), "\xF3\x88");
    EXPECT_FLOAT_EQ(driver->GetSpeed(), 255.0f);  // tenths of km/h
    EXPECT_FLOAT_EQ(driver->GetGrade(), 0.0f);
}

TEST_F(Bonte, StartWaitsForAnAnswerToItsOwnFrame)
{
    const struct {
        const char* name;
        std::vector<Reply> script;
        BOOL result;
        size_t sends;
    } cases[] = {
        {"answered", {Reply::Ack}, TRUE, 1},
        {"any answer will do", {Reply::WrongChecksum}, TRUE, 1},
        {"late within the wait", {Reply::Late}, TRUE, 1},
        {"no answer, then one", {Reply::None, Reply::Ack}, TRUE, 2},
        {"no answer twice", {Reply::None, Reply::None}, FALSE, 2},
    };
    for (const auto& c : cases) {
        auto driver = Connected();
        // Answers to data frames are still queued when the start goes out: they do not count.
        driver->SetSpeed(3.0f);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!driver->HasReply() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(driver->HasReply());
        device_.SetLateDelay(std::chrono::milliseconds(50));
        device_.Script(c.script);
        EXPECT_EQ(driver->Start(), c.result) << c.name;
        EXPECT_EQ(driver->IsRunning(), c.result != FALSE) << c.name;
        EXPECT_EQ(CountFrames(device_, BonteCommandFrame(kBonteStart)), c.sends) << c.name;
    }
}

TEST_F(Bonte, StopSendsTheStopFrameAndLeavesTheTreadmillAlone)
{
    auto driver = Connected();
    EXPECT_TRUE(driver->Stop());  // not started: nothing
    ASSERT_TRUE(driver->Start());
    EXPECT_TRUE(driver->Stop());
    EXPECT_FALSE(driver->IsPortOpen());
    EXPECT_TRUE(driver->ForceGrade(0.0f));
    EXPECT_EQ(notifier_.ConnectedCalls(), std::vector<int>{0});
    EXPECT_TRUE(driver->SetSpeed(4.0f));  // reaches nothing now
    EXPECT_TRUE(driver->Stop());
    ASSERT_TRUE(device_.WaitForFrame([](const sim::Frame& f) { return f.what == "stop"; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // room for a frame that should not come
    EXPECT_EQ(FrameBytes(device_), (std::vector<std::string>{BonteCommandFrame(kBonteStart),
                                                             BonteCommandFrame(kBonteStop)}));
}

// A running treadmill that has answered its data frames and then answers nothing, its line
// still open, is frozen: the command fails (the frame went out all the same), so that the
// device control tells the user. A treadmill that never answers data frames is not taken for a
// frozen one.
TEST_F(Bonte, AFrozenTreadmillFailsItsCommands)
{
    auto driver = Connected();
    ASSERT_TRUE(driver->Start());
    EXPECT_TRUE(driver->SetSpeed(4.0f));
    EXPECT_TRUE(driver->SetGrade(2.0f));
    device_.SetDefaultReply(Reply::None);
    EXPECT_FALSE(driver->SetSpeed(5.0f));
    EXPECT_FALSE(driver->SetGrade(3.0f));
    EXPECT_TRUE(driver->IsPortOpen());
    ASSERT_TRUE(device_.WaitForFrames(5));
    EXPECT_EQ(device_.SpeedTenths(), 50);
    EXPECT_EQ(device_.Grade(), 3);

    device_.SetDefaultReply(Reply::Ack);
    driver.reset();

    driver = ConnectedToASilentDataLine();
    device_.SetAnswerDataFrames(false);
    ASSERT_TRUE(driver->Start());
    for (float speed : {3.0f, 4.0f, 5.0f})
        EXPECT_TRUE(driver->SetSpeed(speed));
    EXPECT_TRUE(notifier_.Messages().empty());
}

TEST_F(Bonte, StopWhileValuesAreBeingSentEndsTheFramesCleanly)
{
    auto driver = ConnectedToASilentDataLine();
    ASSERT_TRUE(driver->Start());
    device_.SetAnswerDataFrames(false);
    std::atomic<bool> go{true};
    std::vector<std::thread> senders;
    for (int t = 0; t < 3; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; go && i < 2000; ++i)
                driver->SetValues(static_cast<float>(t + 1), 500.0f);
        });
    ASSERT_TRUE(device_.WaitForFrame([](const sim::Frame& f) { return f.what.rfind("data", 0) == 0; }));
    EXPECT_TRUE(driver->Stop());
    go = false;
    for (std::thread& sender : senders)
        sender.join();
    ASSERT_TRUE(device_.WaitForFrame([](const sim::Frame& f) { return f.what == "stop"; }));
    const std::vector<sim::Frame> frames = device_.Frames();
    EXPECT_EQ(frames.back().what, "stop");  // no frame after the stop, none damaged
    for (const sim::Frame& frame : frames)
        EXPECT_TRUE(frame.valid) << sim::Hex(frame.bytes);
}

TEST_F(Bonte, RunsAtTheTreadmillsOwnTimings)
{
    VirtualClock clock;
    // The treadmill's own timings: 10 ms before its port opens and 100 ms after, 2 s for the
    // answer to a start, 100 ms before each value.
    DriverContext context;
    context.notifier = &notifier_;
    context.timing.clock = &clock;
    device_.SetAnswerListener({});
    device_.SetDefaultReply(Reply::None);
    CTreadmill_Bonte driver(context);
    EXPECT_EQ(clock.Slept(), 110ms);
    EXPECT_FALSE(driver.Start());
    EXPECT_GE(clock.Slept(), 110ms + 2 * 2000ms);
    EXPECT_LT(clock.Slept(), 110ms + 2 * 2100ms);
    const auto started = clock.Slept();
    EXPECT_TRUE(driver.SetGrade(4.0f));
    EXPECT_EQ(clock.Slept() - started, 100ms);
    ASSERT_TRUE(device_.WaitForFrames(3));
    EXPECT_EQ(FrameBytes(device_), (std::vector<std::string>{BonteCommandFrame(kBonteStart),
                                                             BonteCommandFrame(kBonteStart), BonteDataFrame(20, 4)}));
}
