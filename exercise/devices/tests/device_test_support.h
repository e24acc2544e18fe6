#pragma once
// Shared by the driver tests: a notifier that records, a virtual clock, and a fixture that
// gives every test its own settings with COM1 to COM4 pointing at nothing, so that no test
// ever touches a real serial port of the machine.

#include "temp_data_root.h"
#include "zave/devices/device_context.h"
#include "zave/devices/sim/pty_device.h"

#include <gtest/gtest.h>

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

class DeviceTest : public ::testing::Test {
protected:
    DeviceTest();
    ~DeviceTest() override;

    // Short waits everywhere; `replyMs` is how long each attempt waits for an answer.
    DriverContext Context(int replyMs = 5000);
    // The port the Bonte, Digistress and India treadmills open: COM(index + 1).
    static void SetConfiguredPortIndex(DWORD index);
    static std::string DebugLog();
    // Points the port at a device that does not exist.
    static void MapNowhere(const std::string& portName);

    zave::testing::TempDataRoot root_;
    RecordingNotifier notifier_;
};

// The valid frames' bytes, in order.
std::vector<std::string> FrameBytes(const sim::PtyDevice& device);
// How many valid frames equal the bytes.
size_t CountFrames(const sim::PtyDevice& device, const std::string& bytes);

}  // namespace zave::devices::testing
