/*
 * Simulates the treadmill's side of the serial line: Parse consumes the bytes received so far and
 * answers each complete command. One-byte commands act at once; the two set commands need four
 * ASCII digits after them, and a set command with fewer than four bytes behind it stays in the
 * buffer for the next call. Start, stop and the two set commands update running_, speedTenths_ and
 * gradeTenths_, which the two query commands read back. For every accepted frame the device
 * records it and hands the correct answer, with several alternative answers, to Answer, where
 * NextReply picks which one goes out. The constructor starts the device thread and the destructor
 * stops it.
 */
#include "zave/devices/sim/track_master_device.h"

#include <cctype>
#include <cstdio>

namespace zave::devices::sim {

TrackMasterDevice::TrackMasterDevice()
{
    StartThread();
}

TrackMasterDevice::~TrackMasterDevice()
{
    StopThread();
}

// Works through received from its front and erases each command it handles, so the bytes left
// behind are only an incomplete set frame.
void TrackMasterDevice::Parse(std::string& received)
{
    while (!received.empty()) {
        const auto command = static_cast<unsigned char>(received[0]);
        std::string frame(1, received[0]);
        std::string answer;
        std::string what;
        switch (command) {
        case 0xA1: running_ = true; answer = "\xB1"; what = "start"; break;
        case 0xA2: running_ = false; answer = "\xB2"; what = "stop"; break;
        case 0xA3:
        case 0xA4: {
            // Returning rather than erasing keeps the partial frame, so the bytes of the next read
            // can complete it.
            if (received.size() < 5)
                return;  // the digits follow
            frame = received.substr(0, 5);
            bool digits = true;
            for (size_t i = 1; i < 5; ++i)
                digits = digits && std::isdigit(static_cast<unsigned char>(frame[i]));
            // Only the command byte is dropped, so the four bytes after it are read again as
            // commands of their own.
            if (!digits) {
                Record(frame.substr(0, 1), false, "command without digits");
                received.erase(0, 1);
                continue;
            }
            // The four digits are tenths: "0025" gives 25.
            const int tenths = std::stoi(frame.substr(1));
            (command == 0xA3 ? speedTenths_ : gradeTenths_) = tenths;
            answer = command == 0xA3 ? "\xB3" : "\xB4";
            what = (command == 0xA3 ? "speed " : "grade ") + frame.substr(1);
            break;
        }
        case 0xC0: answer = "\xD0"; what = "probe"; break;
        case 0xC1:
        case 0xC2: {
            char text[8];
            // The value is taken modulo 10000 so that it fits the four digits: 25 becomes "0025",
            // and 12345 becomes "2345".
            std::snprintf(text, sizeof text, "%04d", (command == 0xC1 ? speedTenths_ : gradeTenths_).load() % 10000);
            answer = std::string(1, command == 0xC1 ? '\xD1' : '\xD2') + text;
            what = command == 0xC1 ? "speed query" : "grade query";
            break;
        }
        default:
            Record(frame, false, "unknown byte");
            received.erase(0, 1);
            continue;
        }
        // frame is one byte long, or five for a set command, so this erases exactly the bytes of
        // the command.
        received.erase(0, frame.size());
        Record(frame, true, what);
        std::string damaged = answer;
        damaged[0] = static_cast<char>(damaged[0] ^ 0x01);  // no checksum here: a wrong answer byte
        // The correct answer, an echo of the command byte, a fixed byte, the damaged answer and a
        // two-byte string are the alternatives offered for this frame.
        Answer(NextReply(), frame, answer, frame.substr(0, 1), "\xD0", damaged, std::string("\x00\x7F", 2));
    }
}

}  // namespace zave::devices::sim
