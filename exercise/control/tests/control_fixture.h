#pragma once
// What the device-control tests share: the program around the control (its device type and
// settings), a control with short device timings, and the frames a simulated device received.

#include "zave/testing/exercise/device_test_support.h"
#include "zave/devices/sim/pty_device.h"
#include "zave/exercise/document_device_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace control_test {

// The document and main frame as far as the control needs them: the device type of the chosen
// protocol, and settings reloaded from the settings key as the document does.
class FakeHost : public zave::exercise::DeviceControlHost {
public:
    std::string GetDeviceType() override;
    void LoadSettings() override;
    void SetDeviceType(std::string type);

    zave::exercise::ExerciseDeviceControl* control = nullptr;
    std::atomic<int> loads{0};

private:
    std::mutex mutex_;
    std::string type_ = "Treadmill";
};

class ControlTest : public zave::devices::testing::DeviceTest {
protected:
    // The device types in the settings, as the settings page stores them.
    static void SetDeviceTypes(DWORD treadmill, DWORD bicycle);

    // A control whose drivers wait up to replyMs for each answer and whose load ramps step
    // every loadStepMs.
    std::unique_ptr<zave::exercise::DocumentDeviceControl> MakeControl(int replyMs = kReplyMs,
                                                                        int commandLockMs = 1000, int loadStepMs = 2);

    // The ids of the messages shown so far.
    std::vector<UINT> MessageIds() const;

    FakeHost host_;
};

// The valid frames' bytes that satisfy the filter, in order.
std::vector<std::string> FramesWhere(const zave::devices::sim::PtyDevice& device,
                                     bool (*filter)(const std::string& bytes));

}  // namespace control_test
