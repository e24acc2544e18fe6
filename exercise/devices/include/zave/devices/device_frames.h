#pragma once
// The bytes the exercise devices take, built in one place: the Kip ASCII frames, the Track
// Master value digits and the Bonte binary frames. Values are clamped to what each field can
// carry, so a value out of range never wraps into a different command.

#include "zave/wintypes.h"

#include <string>
#include <string_view>

namespace zave::devices {

// value x factor truncated toward zero, after forgiving the float's last-digit error (4.1 is
// stored as 4.0999999, whose tenths would otherwise truncate to 40).
int TruncateScaled(double value, int factor);

// Kip: the two checksum digits of a frame: ('0' + address + the command's characters) modulo
// 256, in decimal, last two digits.
std::string KipChecksum(int address, std::string_view command);
// ";" + address + command + checksum + ":".
std::string KipFrame(int address, std::string_view command);
// "V0050" for 5.0, "E0025" for 2.5, "E-015" for -1.5; clamped to -99.9 .. 999.9.
std::string KipValueCommand(char letter, float value);
// "N0100" for 100 W; clamped to 0 .. 9999.
std::string KipLoadCommand(int watts);

// Track Master: the integer part in three digits and the tenths digit ("0025" for 2.5);
// clamped to 0 .. 999.9.
std::string TrackMasterDigits(double value);

// Bonte: CRC-16/ARC (polynomial 0x8005 reflected, initial 0, no final XOR).
WORD Crc16Arc(std::string_view bytes);
constexpr BYTE kBonteData = 0x09;
constexpr BYTE kBonteProbe = 0x0A;
constexpr BYTE kBonteStart = 0x0B;
constexpr BYTE kBonteStop = 0x0C;
// AC 01 command 00 00 and the CRC, low byte first.
std::string BonteCommandFrame(BYTE command);
// The 20-byte data frame; speed in tenths of km/h and grade in whole percent, each clamped to
// its byte (0 .. 25.5 km/h, 0 .. 255 %).
std::string BonteDataFrame(int speedTenths, int grade);

// A value clamped into one byte's range 0 .. 255.
constexpr int ClampToByte(int value)
{
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

}  // namespace zave::devices
