#pragma once
// A device control that drives nothing and keeps every command it is given, in order, so tests
// of the exercise test see what would have reached the treadmill or the ergometer. Safe from
// any thread: a protocol's ramp thread sends to it too.

#include "zave/exercise/device_control.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace zave::exercise {

struct DeviceCommand {
    std::string operation;  // the operation's name: "SetTreadmillValues", "SetBicycleLoad", ...
    int first = 0;          // speed, or load, or flag
    int second = 0;         // grade; 0 for one-value operations

    friend bool operator==(const DeviceCommand&, const DeviceCommand&) = default;
    friend std::ostream& operator<<(std::ostream& out, const DeviceCommand& command)
    {
        return out << command.operation << "(" << command.first << ", " << command.second << ")";
    }
};

class RecordingDeviceControl : public ExerciseDeviceControl {
public:
    void ConnectExerciseDevice() override { Record("ConnectExerciseDevice", 0, 0); }
    void StartTreadmill(int speed, int grade) override { Record("StartTreadmill", speed, grade); }
    void SetTreadmillValues(int speed, int grade) override { Record("SetTreadmillValues", speed, grade); }
    void StopExerciseDevices() override { Record("StopExerciseDevices", 0, 0); }
    void StartBicycle(int load) override { Record("StartBicycle", load, 0); }
    void SetBicycleLoad(int load) override { Record("SetBicycleLoad", load, 0); }
    BYTE ResendBicycleLoad(BYTE flag) override
    {
        Record("ResendBicycleLoad", flag, 0);
        return flag;
    }

    // A copy of the commands so far.
    std::vector<DeviceCommand> Commands() const
    {
        const std::lock_guard lock(mutex_);
        return commands_;
    }
    std::size_t Count() const
    {
        const std::lock_guard lock(mutex_);
        return commands_.size();
    }
    void Clear()
    {
        const std::lock_guard lock(mutex_);
        commands_.clear();
    }
    // Waits until at least `count` commands have arrived; false when that took longer than
    // timeoutMs.
    bool WaitForCount(std::size_t count, std::uint32_t timeoutMs) const
    {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return commands_.size() >= count; });
    }

private:
    void Record(const char* operation, int first, int second)
    {
        {
            const std::lock_guard lock(mutex_);
            commands_.push_back({operation, first, second});
        }
        arrived_.notify_all();
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<DeviceCommand> commands_;
};

}  // namespace zave::exercise
