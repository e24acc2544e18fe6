#pragma once
// Shared by the driver tests: a notifier that records, two test clocks, and a fixture that
// gives every test its own settings with COM1 to COM4 pointing at nothing, so that no test
// ever touches a real serial port of the machine.
//
// No test races a device against the wall clock: a driver waits for an answer as long as a
// loaded machine may need (seconds), and a wait that must run out without an answer is run
// out by the clock the moment the simulated device has chosen not to give one.

#include "zave/testing/temp_data_root.h"
#include "zave/devices/device_context.h"
#include "zave/devices/sim/pty_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zave::devices::testing {

struct Message {
    UINT id;
    std::string text;
    NoticeKind kind;
};

class RecordingNotifier : public DeviceNotifier {
public:
    void ShowMessage(UINT stringId, const std::string& text, NoticeKind kind) override;
    void SetTreadmillConnected(int connected) override;
    void DeviceLost(CKipTreadmill& driver) override;
    std::vector<Message> Messages() const;
    int LossReports() const;
    // Waits (generously) until `count` losses were reported; false when they never were.
    bool WaitForLossReports(int count) const;
    std::vector<int> ConnectedCalls() const;
    // Called inside ShowMessage, as a message box would keep the caller until it is closed.
    std::function<void()> whileShown;

private:
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
    std::vector<int> connected_;
    mutable std::condition_variable lossReported_;
    int losses_ = 0;
};

// Time that passes only when someone sleeps: a wait with no device costs nothing.
class VirtualClock : public DeviceClock {
public:
    std::chrono::steady_clock::time_point Now() override;
    void Sleep(std::chrono::milliseconds duration) override;
    std::chrono::milliseconds Slept() const;

private:
    mutable std::mutex mutex_;
    std::chrono::milliseconds slept_{0};
};

// Real time, except that a wait can be run out at once: after ExpireNextWait the next sleep
// moves the clock an hour on instead of sleeping, past the deadline of the wait that sleeps.
// With the fixture's context a driver that talks with its device sleeps only inside its waits
// for answers, so the expiry ends the wait in progress or, when the driver has not begun it
// yet, the next one. Before it moves on, the clock waits until the device's answers are read
// from the line: an answer the driver does not take then never shares its chunk with the
// answer to the resend.
class ExpiringClock : public DeviceClock {
public:
    std::chrono::steady_clock::time_point Now() override;
    void Sleep(std::chrono::milliseconds duration) override;
    void ExpireNextWait();
    // Expiries no wait has taken yet.
    int PendingExpiries() const { return expiries_.load(); }
    // Tells whether the device's answers have been read; set before the driver runs.
    void SetAnswersDelivered(std::function<bool()> delivered) { delivered_ = std::move(delivered); }

private:
    std::atomic<int> expiries_{0};
    std::atomic<std::chrono::steady_clock::duration::rep> offset_{0};
    std::function<bool()> delivered_;
};

class DeviceTest : public ::testing::Test {
protected:
    DeviceTest();
    ~DeviceTest() override;

    // No sleeps but the waits for answers, on the fixture's clock; `replyMs` is how long each
    // attempt waits for an answer.
    DriverContext Context(int replyMs = kReplyMs);
    // The driver's wait for an answer runs out as soon as the device chooses one of these
    // answers (ones the driver will not take) for a frame.
    void RunOutWaitsOn(sim::PtyDevice& device, std::vector<sim::Reply> answers);

    // Long enough for any answer on a loaded machine; only a wait that is run out ends sooner.
    static constexpr int kReplyMs = 5000;
    // For a wait that must outlast whatever the test does meanwhile; the test runs it out.
    static constexpr int kHeldMs = 60000;
    // The port the Bonte, Digistress and India treadmills open: COM(index + 1).
    static void SetConfiguredPortIndex(DWORD index);
    static std::string DebugLog();
    // Points the port at a device that does not exist.
    static void MapNowhere(const std::string& portName);

    zave::testing::TempDataRoot root_;
    RecordingNotifier notifier_;
    ExpiringClock clock_;
};

// The valid frames' bytes, in order.
std::vector<std::string> FrameBytes(const sim::PtyDevice& device);
// How many valid frames equal the bytes.
size_t CountFrames(const sim::PtyDevice& device, const std::string& bytes);

}  // namespace zave::devices::testing
