#pragma once
// A simulated Track Master treadmill: command bytes 0xA1 to 0xA4 and 0xC0 to 0xC2, speed and
// grade as four ASCII digits, one reply byte (or a value reply) per command.

#include "zave/devices/sim/pty_device.h"

#include <atomic>

namespace zave::devices::sim {

class TrackMasterDevice : public PtyDevice {
public:
    TrackMasterDevice();
    ~TrackMasterDevice() override;

    bool Running() const { return running_; }
    int GradeTenths() const { return gradeTenths_; }

protected:
    void Parse(std::string& received) override;

private:
    std::atomic<bool> running_{false};
    std::atomic<int> speedTenths_{0};
    std::atomic<int> gradeTenths_{0};
};

}  // namespace zave::devices::sim
