/*
 * Parses the fixed-length frames of treadmills that only listen. A frame is a known command byte
 * followed by a set number of bytes, and each derived device gives its length, its command bytes
 * and how a frame reads. Every frame is recorded and none is answered.
 */
#include "zave/devices/sim/sender_devices.h"

namespace zave::devices::sim {

FixedFrameDevice::FixedFrameDevice(size_t frameLength, std::set<unsigned char> commands)
    : frameLength_(frameLength), commands_(std::move(commands))
{
}

FixedFrameDevice::~FixedFrameDevice() = default;

void FixedFrameDevice::Parse(std::string& received)
{
    while (!received.empty()) {
        // A byte that is not a command is recorded alone and dropped, so the parser finds the next
        // frame start one byte at a time.
        if (commands_.count(static_cast<unsigned char>(received[0])) == 0) {
            Record(received.substr(0, 1), false, "not a command byte");
            received.erase(0, 1);
            continue;
        }
        // An incomplete frame stays for the next read.
        if (received.size() < frameLength_)
            return;
        const std::string frame = received.substr(0, frameLength_);
        received.erase(0, frameLength_);
        Record(frame, true, Describe(frame));
    }
}

DigistressDevice::DigistressDevice() : FixedFrameDevice(3, {0xA0, 0xAA})
{
    StartThread();
}

DigistressDevice::~DigistressDevice()
{
    StopThread();
}

std::string DigistressDevice::Describe(const std::string& frame) const
{
    const int speed = static_cast<unsigned char>(frame[1]);
    const int grade = static_cast<unsigned char>(frame[2]);
    // Any command other than 0xA0 can only be 0xAA here, since Parse passes no other.
    return std::string(frame[0] == '\xA0' ? "run" : "stop") + " speed " + std::to_string(speed) + " (km/h x 15) grade " +
           std::to_string(grade) + " (% x 2)";
}

IndiaDevice::IndiaDevice() : FixedFrameDevice(2, {0xA0, 0xA3, 0xA4})
{
    StartThread();
}

IndiaDevice::~IndiaDevice()
{
    StopThread();
}

std::string IndiaDevice::Describe(const std::string& frame) const
{
    const int value = static_cast<unsigned char>(frame[1]);
    switch (static_cast<unsigned char>(frame[0])) {
    case 0xA0: return "start " + std::to_string(value);
    case 0xA3: return "speed " + std::to_string(value) + " (tenths of km/h)";
    // Only 0xA4 reaches the default.
    default: return "grade " + std::to_string(value) + " %";
    }
}

}  // namespace zave::devices::sim
