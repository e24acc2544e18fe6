// The Digistress and India drivers against simulated treadmills that only listen.

#include "zave/testing/exercise/device_test_support.h"
#include "zave/devices/sim/sender_devices.h"
#include "zave/devices/treadmill_digistress.h"
#include "zave/devices/treadmill_india.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <atomic>
#include <thread>

using namespace zave::devices;
using namespace zave::devices::testing;

namespace {

std::string FrameBytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

bool HasFrame(const sim::PtyDevice& device, const std::string& bytes)
{
    return device.WaitForFrame([&](const sim::Frame& f) { return f.bytes == bytes; });
}

// A running loop adds a frame every few milliseconds, so it never leaves the count unchanged
// over 200 ms. Frames written before the loop ended may still be on their way on a busy
// machine: the count gets several chances to settle, which only a running loop never does.
bool FramesStopped(const sim::PtyDevice& device)
{
    size_t before = device.Frames().size();
    for (int look = 0; look < 10; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const size_t now = device.Frames().size();
        if (now == before)
            return true;
        before = now;
    }
    return false;
}

class SenderTreadmill : public DeviceTest {
protected:
    SenderTreadmill() { SetConfiguredPortIndex(2); }  // COM3
};

}  // namespace

TEST_F(SenderTreadmill, ATreadmillIsReportedFoundOnlyWhenItsPortOpened)
{
    // Nothing on COM3.
    {
        CTreadmill_Digistress digistress(Context());
        EXPECT_EQ(digistress.FindPort(), -1);
        CTreadmill_India india(Context());
        EXPECT_EQ(india.FindPort(), -1);
        const auto messages = notifier_.Messages();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].text, "The serial port COM3 cannot be opened.");
        EXPECT_EQ(messages[0].kind, NoticeKind::Error);
        // Commands go nowhere but do not fail.
        EXPECT_TRUE(digistress.Start());
        EXPECT_TRUE(india.SetSpeed(3.0f));
    }
    sim::DigistressDevice device;
    device.MapAs("COM3");
    CTreadmill_Digistress digistress(Context());
    EXPECT_EQ(digistress.FindPort(), 3);
    EXPECT_EQ(notifier_.Messages().size(), 2u);
    const termios line = device.LineSettings();
    EXPECT_EQ(cfgetospeed(&line), B9600);
}

TEST_F(SenderTreadmill, DigistressRepeatsItsFrameUntilTheStopFrame)
{
    sim::DigistressDevice device;
    device.MapAs("COM3");
    CTreadmill_Digistress driver(Context());
    EXPECT_TRUE(driver.Stop());  // never started: no wait, nothing sent, the port released
    EXPECT_TRUE(device.Frames().empty());
    EXPECT_FALSE(driver.IsPortOpen());

    CTreadmill_Digistress running(Context());
    EXPECT_TRUE(running.Start());
    EXPECT_TRUE(HasFrame(device, FrameBytes({0xA0, 0, 0})));
    EXPECT_TRUE(running.SetSpeed(5.0f));
    EXPECT_TRUE(running.SetGrade(2.5f));
    EXPECT_TRUE(HasFrame(device, FrameBytes({0xA0, 0x4B, 0x05})));
    EXPECT_TRUE(running.SetSpeed(17.1f));  // 256.5: held at the byte's top, not wrapped to 0
    EXPECT_TRUE(HasFrame(device, FrameBytes({0xA0, 0xFF, 0x05})));
    EXPECT_TRUE(running.Stop());
    EXPECT_FALSE(running.IsPortOpen());
    EXPECT_TRUE(FramesStopped(device));
    const auto frames = device.Frames();
    EXPECT_EQ(frames.back().bytes, FrameBytes({0xAA, 0xFF, 0x05}));  // the stop frame, once, last
    EXPECT_EQ(CountFrames(device, FrameBytes({0xAA, 0xFF, 0x05})), 1u);
    for (const sim::Frame& frame : frames)
        EXPECT_TRUE(frame.valid) << sim::Hex(frame.bytes);
}

TEST_F(SenderTreadmill, DigistressForceGradeSetsTheValuesAndStops)
{
    sim::DigistressDevice device;
    device.MapAs("COM3");
    CTreadmill_Digistress driver(Context());
    ASSERT_TRUE(driver.Start());
    ASSERT_TRUE(driver.SetSpeed(6.0f));
    EXPECT_TRUE(driver.ForceGrade(1.0f));
    EXPECT_TRUE(FramesStopped(device));
    EXPECT_EQ(device.Frames().back().bytes, FrameBytes({0xAA, 0x00, 0x02}));
}

TEST_F(SenderTreadmill, DigistressSendsEveryTenMilliseconds)
{
    sim::DigistressDevice device;
    device.MapAs("COM3");
    DriverContext context;  // the real interval
    context.notifier = &notifier_;
    CTreadmill_Digistress driver(context);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(driver.Start());
    ASSERT_TRUE(device.WaitForFrames(30));
    // Each frame follows a 10 ms sleep, so the 30th cannot come sooner than 300 ms.
    EXPECT_GE(device.Frames()[29].time - started, std::chrono::milliseconds(300));
    EXPECT_TRUE(driver.Stop());
}

TEST_F(SenderTreadmill, IndiaSendsTheLastCommandsValue)
{
    sim::IndiaDevice device;
    device.MapAs("COM3");
    CTreadmill_India driver(Context());
    const termios line = device.LineSettings();
    EXPECT_EQ(cfgetospeed(&line), B4800);
    EXPECT_TRUE(driver.Start());
    EXPECT_TRUE(HasFrame(device, FrameBytes({0xA0, 0x00})));  // start, with the speed field
    EXPECT_TRUE(driver.SetSpeed(5.0f));
    EXPECT_TRUE(HasFrame(device, FrameBytes({0xA3, 0x32})));
    EXPECT_TRUE(driver.SetGrade(2.0f));
    EXPECT_TRUE(HasFrame(device, FrameBytes({0xA4, 0x02})));
    EXPECT_TRUE(driver.SetGrade(-2.0f));  // held at 0, not sent as 0xFE
    EXPECT_TRUE(HasFrame(device, FrameBytes({0xA4, 0x00})));
    EXPECT_TRUE(driver.SetSpeed(30.0f));
    EXPECT_TRUE(HasFrame(device, FrameBytes({0xA3, 0xFF})));
    EXPECT_FLOAT_EQ(driver.GetGrade(), -1.0f);  // the speed was the last command

    EXPECT_TRUE(driver.Stop());
    EXPECT_TRUE(driver.IsPortOpen());
    EXPECT_TRUE(FramesStopped(device));
    EXPECT_EQ(device.Frames().back().bytes, FrameBytes({0xA3, 0x00}));  // the belt brought to speed 0
    for (const sim::Frame& frame : device.Frames())
        EXPECT_TRUE(frame.valid) << sim::Hex(frame.bytes);
}

TEST_F(SenderTreadmill, IndiaStopAndTheDestructorEndTheLoopAGradeRestarted)
{
    sim::IndiaDevice device;
    device.MapAs("COM3");
    auto driver = std::make_unique<CTreadmill_India>(Context());
    ASSERT_TRUE(driver->Start());
    ASSERT_TRUE(driver->Stop());
    // The device control's stop path sends grade 0 right after the stop: the loop runs again.
    ASSERT_TRUE(driver->ForceGrade(7.0f));
    EXPECT_TRUE(HasFrame(device, FrameBytes({0xA4, 0x00})));
    EXPECT_TRUE(driver->Stop());  // not running, and still the loop ends
    EXPECT_TRUE(FramesStopped(device));

    ASSERT_TRUE(driver->ForceGrade(0.0f));
    device.ClearFrames();
    ASSERT_TRUE(device.WaitForFrames(1));
    driver.reset();  // ends the loop before the driver goes
    EXPECT_TRUE(FramesStopped(device));
}

// Real time; once armed, a sleep of the test's own thread (the stop's pause) ends only when the
// device has heard one more frame, so the loop's frames fall into the pause however busy the
// machine is.
class PauseHearsFramesClock : public DeviceClock {
public:
    explicit PauseHearsFramesClock(const sim::PtyDevice& device) : device_(device) {}
    void Arm() { armed_ = true; }
    std::chrono::steady_clock::time_point Now() override { return SteadyDeviceClock().Now(); }
    void Sleep(std::chrono::milliseconds duration) override
    {
        const size_t heard = device_.Frames().size();
        std::this_thread::sleep_for(duration);
        if (armed_ && std::this_thread::get_id() == testThread_) {
            EXPECT_TRUE(device_.WaitForFrames(heard + 1));
        }
    }

private:
    const sim::PtyDevice& device_;
    const std::thread::id testThread_ = std::this_thread::get_id();
    std::atomic<bool> armed_{false};
};

TEST_F(SenderTreadmill, IndiaRunsAtItsOwnTimings)
{
    sim::IndiaDevice device;
    device.MapAs("COM3");
    PauseHearsFramesClock clock(device);
    DriverContext context;  // 10 ms between frames, 300 ms of speed 0 at the stop
    context.notifier = &notifier_;
    context.timing.clock = &clock;
    CTreadmill_India driver(context);
    ASSERT_TRUE(driver.Start());
    ASSERT_TRUE(driver.SetSpeed(4.0f));
    EXPECT_TRUE(HasFrame(device, FrameBytes({0xA3, 0x28})));
    device.ClearFrames();
    clock.Arm();
    const auto stopping = std::chrono::steady_clock::now();
    EXPECT_TRUE(driver.Stop());
    EXPECT_GE(std::chrono::steady_clock::now() - stopping, std::chrono::milliseconds(300));
    EXPECT_TRUE(FramesStopped(device));
    EXPECT_GE(CountFrames(device, FrameBytes({0xA3, 0x00})), 2u);  // the belt heard speed 0 for a while
    EXPECT_EQ(device.Frames().back().bytes, FrameBytes({0xA3, 0x00}));
}
