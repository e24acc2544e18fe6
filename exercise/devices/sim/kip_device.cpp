/*
 * Plays a Kip device on the simulated line, where a frame is ';', the address digit, the command,
 * two checksum digits and ':'. Parse cuts frames out of the byte stream and records noise and
 * broken pieces. Handle checks the address and checksum, applies the command to the atomic state
 * that the getters and setters share with the test side, and picks the normal answer. The base's
 * reply policy then sends that answer, alters it or withholds it. Value answers use the same
 * framing, built by ValueFrame and LoadFrame through the static Frame.
 */
#include "zave/devices/sim/kip_device.h"

#include <cctype>
#include <cstdio>

namespace zave::devices::sim {

namespace {

bool AllDigits(std::string_view text)
{
    if (text.empty())
        return false;
    // The cast keeps bytes above 0x7F from reaching isdigit as negative values.
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// A value command's digits in tenths: "0050" is 50, "-015" is -15; false when malformed.
bool ParseTenths(std::string_view digits, int& tenths)
{
    if (digits.size() != 4)
        return false;
    // The minus takes the first of the four places, so negative values reach only -999 tenths.
    if (digits[0] == '-') {
        if (!AllDigits(digits.substr(1)))
            return false;
        tenths = -std::stoi(std::string(digits.substr(1)));
        return true;
    }
    if (!AllDigits(digits))
        return false;
    tenths = std::stoi(std::string(digits));
    return true;
}

}  // namespace

KipDevice::KipDevice(int address) : address_(address)
{
    StartThread();
}

KipDevice::~KipDevice()
{
    StopThread();
}

std::string KipDevice::Checksum(int address, std::string_view command)
{
    // Example: address 1 and "GO" sum to 49 + 71 + 79 = 199, printed "199", whose last two digits
    // give "99". The double modulo keeps a sum made negative by high bytes within 0 to 255.
    int sum = '0' + address;
    for (char c : command)
        sum += static_cast<signed char>(c);
    char text[8];
    std::snprintf(text, sizeof text, "%02d", ((sum % 256) + 256) % 256);
    std::string digits = text;
    return digits.substr(digits.size() - 2);
}

std::string KipDevice::Frame(int address, std::string_view command)
{
    // Address 1 and "GO" give ";1GO99:".
    return ";" + std::to_string(address) + std::string(command) + Checksum(address, command) + ":";
}

std::string KipDevice::ValueFrame(char letter, int tenths) const
{
    char text[16];
    // Four places in all: 50 tenths gives "V0050" and -15 gives "E-015", the forms ParseTenths
    // reads back; the moduli cut larger values to fit.
    if (tenths < 0)
        std::snprintf(text, sizeof text, "%c-%02d%d", letter, (-tenths / 10) % 100, -tenths % 10);
    else
        std::snprintf(text, sizeof text, "%c%03d%d", letter, (tenths / 10) % 1000, tenths % 10);
    return Frame(address_, text);
}

std::string KipDevice::LoadFrame() const
{
    char text[16];
    // A load of 150 W gives "N0150".
    std::snprintf(text, sizeof text, "N%04d", load_ % 10000);
    return Frame(address_, text);
}

void KipDevice::Parse(std::string& received)
{
    for (;;) {
        const size_t start = received.find(';');
        if (start == std::string::npos) {
            if (!received.empty())
                Record(received, false, "noise");
            received.clear();
            return;
        }
        // Bytes before the first ';' cannot belong to a frame.
        if (start > 0) {
            Record(received.substr(0, start), false, "noise");
            received.erase(0, start);
        }
        const size_t stop = received.find(':');
        if (stop == std::string::npos) {
            // A start without an end is kept for the next read, up to 1024 bytes, so a frame split
            // across reads still parses.
            if (received.size() > 1024) {
                Record(received, false, "unterminated");
                received.clear();
            }
            return;
        }
        // The last ';' before the ':' starts the frame, and an earlier one began a frame that
        // never ended. Example: ";1G;1GO99:" records ";1G" as broken and parses ";1GO99:" on the
        // next turn.
        const size_t restart = received.rfind(';', stop);
        if (restart > 0) {
            Record(received.substr(0, restart), false, "broken frame");
            received.erase(0, restart);
            continue;
        }
        const std::string frame = received.substr(0, stop + 1);
        received.erase(0, stop + 1);
        Handle(frame);
    }
}

void KipDevice::Handle(const std::string& frame)
{
    // Five bytes is the shortest frame: ';', address, two checksum digits and ':' around an empty
    // command, which counts as a probe.
    if (frame.size() < 5 || frame[1] != static_cast<char>('0' + address_)) {
        Record(frame, false, "wrong address or too short");
        return;
    }
    const std::string command = frame.substr(2, frame.size() - 5);
    if (frame.compare(frame.size() - 3, 2, Checksum(address_, command)) != 0) {
        Record(frame, false, "bad checksum");  // a damaged frame gets no answer
        return;
    }

    // Commands that change state, and the probe, are answered by echoing the frame.
    std::string answer = frame;
    int tenths = 0;
    if (command == "GO")
        running_ = true;
    else if (command == "ST")
        running_ = false;
    else if (command == "V?")
        answer = ValueFrame('V', speedTenths_);
    else if (command == "E?")
        answer = address_ == 2 ? LoadFrame() : ValueFrame('E', gradeTenths_);
    else if (command.size() == 5 && command[0] == 'V' && ParseTenths(command.substr(1), tenths))
        speedTenths_ = tenths;
    else if (command.size() == 5 && command[0] == 'E' && ParseTenths(command.substr(1), tenths))
        gradeTenths_ = tenths;
    else if (command.size() == 5 && command[0] == 'N' && AllDigits(command.substr(1)))
        load_ = std::stoi(command.substr(1));
    else if (!command.empty()) {
        Record(frame, false, "unknown command " + command);
        return;
    }
    // Only a valid frame reaches NextReply, so bad frames use up no scripted reply.
    Record(frame, true, command.empty() ? "probe" : command);

    const std::string status = Frame(address_, "RN");
    std::string damaged = answer;
    // Each checksum digit goes up by one, wrapping 9 to 0, so ";1GO99:" becomes ";1GO00:".
    for (size_t i = damaged.size() - 3; i < damaged.size() - 1; ++i)
        damaged[i] = static_cast<char>('0' + (damaged[i] - '0' + 1) % 10);
    // The status frame ";1RN09:" serves both as the alternative acknowledgement and as the other
    // frame. The noise's length is given because it holds a zero byte.
    Answer(NextReply(), frame, answer, status, status, damaged, std::string(":\x11\x13\x00;1X", 8));
}

}  // namespace zave::devices::sim
