#pragma once
// Simulated treadmills that never answer and hear their command continuously: the Digistress
// (three bytes: command 0xA0 run or 0xAA stop, speed, grade) and the India (two bytes: command
// 0xA0 start, 0xA3 speed or 0xA4 grade, then the value).

#include "zave/devices/sim/pty_device.h"

#include <set>

namespace zave::devices::sim {

class FixedFrameDevice : public PtyDevice {
public:
    ~FixedFrameDevice() override;

protected:
    FixedFrameDevice(size_t frameLength, std::set<unsigned char> commands);
    void Parse(std::string& received) override;
    virtual std::string Describe(const std::string& frame) const = 0;

private:
    const size_t frameLength_;
    const std::set<unsigned char> commands_;
};

class DigistressDevice : public FixedFrameDevice {
public:
    DigistressDevice();
    ~DigistressDevice() override;

protected:
    std::string Describe(const std::string& frame) const override;
};

class IndiaDevice : public FixedFrameDevice {
public:
    IndiaDevice();
    ~IndiaDevice() override;

protected:
    std::string Describe(const std::string& frame) const override;
};

}  // namespace zave::devices::sim
