#pragma once
// A simulated Kip treadmill (address 1) or Kip bicycle ergometer (address 2).

#include "zave/devices/sim/pty_device.h"

#include <atomic>
#include <string_view>

namespace zave::devices::sim {

class KipDevice : public PtyDevice {
public:
    explicit KipDevice(int address = 1);
    ~KipDevice() override;

    // The two checksum digits over the address digit and the command text.
    static std::string Checksum(int address, std::string_view command);
    static std::string Frame(int address, std::string_view command);

    bool Running() const { return running_; }
    int SpeedTenths() const { return speedTenths_; }
    int GradeTenths() const { return gradeTenths_; }
    int Load() const { return load_; }
    // What the queries answer.
    void SetSpeedTenths(int tenths) { speedTenths_ = tenths; }
    void SetGradeTenths(int tenths) { gradeTenths_ = tenths; }
    void SetLoad(int watts) { load_ = watts; }

protected:
    void Parse(std::string& received) override;

private:
    void Handle(const std::string& frame);
    std::string ValueFrame(char letter, int tenths) const;
    std::string LoadFrame() const;

    const int address_;
    std::atomic<bool> running_{false};
    std::atomic<int> speedTenths_{0};
    std::atomic<int> gradeTenths_{0};
    std::atomic<int> load_{0};
};

}  // namespace zave::devices::sim
