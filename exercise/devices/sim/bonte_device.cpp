/*
 * Simulates the Bonte treadmill's side of the line. Parse takes the bytes received so far and cuts
 * them into frames at each AC 01 sync. It checks each frame's length and CRC and records every
 * frame, and every discarded run, with a reason. Data frames (command 0x09) update the stored
 * speed and grade. Probe, start and stop (0x0A to 0x0C) require zero argument bytes, and start and
 * stop set the running flag. Accepted frames are answered with a status frame of the same command,
 * and data frames only while data answers are enabled.
 */
#include "zave/devices/sim/bonte_device.h"

namespace zave::devices::sim {

namespace {

std::string WithCrc(std::string frame)
{
    // The CRC is appended low byte first, the order Parse uses when it checks incoming frames.
    const unsigned crc = BonteDevice::Crc(frame);
    frame.push_back(static_cast<char>(crc & 0xFF));
    frame.push_back(static_cast<char>((crc >> 8) & 0xFF));
    return frame;
}

// The constant bytes of a data frame; positions 9 and 11 carry speed and grade.
const std::string kDataTemplate("\xAC\x01\x09\x00\x0D\x01\x00\x03\x00\x00\x00\x00\x88\x00\x32\x00\x5A\x09", 18);

}  // namespace

BonteDevice::BonteDevice()
{
    StartThread();
}

BonteDevice::~BonteDevice()
{
    StopThread();
}

unsigned BonteDevice::Crc(std::string_view bytes)
{
    unsigned crc = 0;
    // A bitwise reflected CRC-16 that starts from zero and keeps the low 16 bits.
    for (char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc & 0xFFFF;
}

void BonteDevice::Parse(std::string& received)
{
    for (;;) {
        // Unconsumed bytes stay in received for the next call, so a frame split across reads is
        // completed later.
        const size_t sync = received.find("\xAC\x01");
        if (sync == std::string::npos) {
            // Keep a trailing 0xAC: it may start the next frame.
            const size_t keep = !received.empty() && received.back() == '\xAC' ? 1 : 0;
            if (received.size() > keep)
                Record(received.substr(0, received.size() - keep), false, "noise");
            received.erase(0, received.size() - keep);
            return;
        }
        if (sync > 0) {
            Record(received.substr(0, sync), false, "noise");
            received.erase(0, sync);
        }
        if (received.size() < 3)
            return;
        const auto command = static_cast<unsigned char>(received[2]);
        // Lengths include the two CRC bytes: 20 for a data frame and 7 for the other commands. Any
        // other command byte drops only the sync and the command, and the search starts again.
        const size_t length = command == 0x09 ? 20 : (command >= 0x0A && command <= 0x0C) ? 7 : 0;
        if (length == 0) {
            Record(received.substr(0, 3), false, "unknown command");
            received.erase(0, 3);
            continue;
        }
        // A frame that has not fully arrived is left in place.
        if (received.size() < length)
            return;
        const std::string frame = received.substr(0, length);
        received.erase(0, length);
        if (Crc(std::string_view(frame).substr(0, length - 2)) !=
            (static_cast<unsigned char>(frame[length - 2]) | static_cast<unsigned>(static_cast<unsigned char>(frame[length - 1])) << 8)) {
            Record(frame, false, "bad CRC");
            continue;
        }
        std::string what;
        bool answer = true;
        if (command == 0x09) {
            std::string constant = frame.substr(0, 18);
            const int speed = static_cast<unsigned char>(constant[9]);
            const int grade = static_cast<unsigned char>(constant[11]);
            // Zeroing the speed and grade bytes lets any values there match the template, so only
            // the other bytes are compared.
            constant[9] = constant[11] = '\0';
            if (constant != kDataTemplate) {
                Record(frame, false, "data frame with wrong constant bytes");
                continue;
            }
            // The values are stored as raw bytes, from 0 to 255.
            speedTenths_ = speed;
            grade_ = grade;
            what = "data speed " + std::to_string(speed) + " grade " + std::to_string(grade);
            // With data answers off, the frame is still recorded and applied, but nothing is sent
            // back.
            answer = answerData_;
        } else if (frame[3] != '\0' || frame[4] != '\0') {
            Record(frame, false, "command with non-zero arguments");
            continue;
        } else {
            what = command == 0x0A ? "probe" : command == 0x0B ? "start" : "stop";
            if (command == 0x0B)
                running_ = true;
            if (command == 0x0C)
                running_ = false;
        }
        Record(frame, true, what);
        if (!answer)
            continue;
        const std::string status = WithCrc(std::string{'\xAC', '\x01', static_cast<char>(command), '\x00', '\x00'});
        std::string damaged = status;
        // Flipping the last byte corrupts the CRC's high byte, so this copy fails a CRC check.
        damaged.back() = static_cast<char>(damaged.back() ^ 0xFF);
        const std::string other = WithCrc(std::string("\xAC\x01\x0D\x00\x00", 5));
        // Answer receives NextReply's value and these candidates: the status (twice), a status for
        // another command, the damaged copy and a three-byte fragment.
        Answer(NextReply(), frame, status, status, other, damaged, std::string("\x00\xFF\x13", 3));
    }
}

}  // namespace zave::devices::sim
