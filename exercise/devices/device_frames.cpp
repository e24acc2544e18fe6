/*
 * Builds the byte sequences the devices take. Kip commands are ASCII frames ending in a two-digit
 * decimal checksum, with values in fixed-width fields. Bonte frames are binary and end with a
 * CRC-16/ARC, low byte first.
 */
#include "zave/devices/device_frames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zave::devices {

int TruncateScaled(double value, int factor)
{
    const double scaled = value * factor;
    // With 4.1f the scaled value is 40.999999; floor(41.000999) gives 41. With -1.5 the result is
    // -15, since ceil(-15.001) is -15.
    return static_cast<int>(scaled >= 0 ? std::floor(scaled + 1e-3) : std::ceil(scaled - 1e-3));
}

std::string KipChecksum(int address, std::string_view command)
{
    int sum = '0' + address;
    for (char c : command)
        sum += static_cast<signed char>(c);
    // The bytes are signed, so characters above 127 can make the sum negative. The double modulo
    // maps it into 0..255: for example, -10 becomes 246.
    sum = ((sum % 256) + 256) % 256;
    char text[8];
    std::snprintf(text, sizeof text, "%.2d", sum);
    const std::string digits = text;
    // "%.2d" pads to at least two digits and the substring keeps the last two: 246 gives "46" and
    // 7 gives "07".
    return digits.substr(digits.size() - 2);
}

std::string KipFrame(int address, std::string_view command)
{
    return ";" + std::to_string(address) + std::string(command) + KipChecksum(address, command) + ":";
}

std::string KipValueCommand(char letter, float value)
{
    int tenths = TruncateScaled(value, 10);
    // These limits keep the field at four characters after the letter: 9999 prints "9999" and -999
    // prints "-999".
    tenths = std::clamp(tenths, -999, 9999);
    char text[16];
    // For -1.5, tenths is -15, which prints "E-015".
    if (tenths < 0)
        std::snprintf(text, sizeof text, "%c-%02d%01d", letter, -tenths / 10, -tenths % 10);
    else
        std::snprintf(text, sizeof text, "%c%03d%01d", letter, tenths / 10, tenths % 10);
    return text;
}

std::string KipLoadCommand(int watts)
{
    char text[16];
    std::snprintf(text, sizeof text, "N%04d", std::clamp(watts, 0, 9999));
    return text;
}

std::string TrackMasterDigits(double value)
{
    const int tenths = std::clamp(TruncateScaled(value, 10), 0, 9999);
    char text[16];
    std::snprintf(text, sizeof text, "%03d%01d", tenths / 10, tenths % 10);
    return text;
}

WORD Crc16Arc(std::string_view bytes)
{
    WORD crc = 0;
    for (char c : bytes) {
        crc ^= static_cast<BYTE>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<WORD>((crc >> 1) ^ 0xA001) : static_cast<WORD>(crc >> 1);
    }
    return crc;
}

namespace {

std::string WithCrc(std::string frame)
{
    const WORD crc = Crc16Arc(frame);
    frame.push_back(static_cast<char>(crc & 0xFF));
    frame.push_back(static_cast<char>(crc >> 8));
    return frame;
}

}  // namespace

std::string BonteCommandFrame(BYTE command)
{
    return WithCrc(std::string{'\xAC', '\x01', static_cast<char>(command), '\x00', '\x00'});
}

std::string BonteDataFrame(int speedTenths, int grade)
{
    // Speed is byte 9 and grade byte 11 of these 18 bytes; the CRC makes 20.
    std::string frame{'\xAC', '\x01', '\x09', '\x00', '\x0D', '\x01', '\x00', '\x03', '\x00',
                      static_cast<char>(ClampToByte(speedTenths)), '\x00', static_cast<char>(ClampToByte(grade)),
                      '\x88', '\x00', '\x32', '\x00', '\x5A', '\x09'};
    return WithCrc(std::move(frame));
}

}  // namespace zave::devices
