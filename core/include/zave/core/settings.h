#pragma once
// The program's settings: the catalogue of every value of the settings key, and the document's
// preference block with its load and save.

#include "zave/core/print_format.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zave::settings {

// Keys under HKEY_LOCAL_MACHINE. They are opened, never created.
inline constexpr const char* kGeneralKey = "Software\\Quenvar\\ZAVE\\General";
inline constexpr const char* kNormalPrintFormatKey = "Software\\Quenvar\\ZAVE\\NormalPrintFormat";
inline constexpr const char* kFlashPrintFormatKey = "Software\\Quenvar\\ZAVE\\FlashPrintFormat";

enum class ValueType { Dword, String };

// One value of the General key.
struct SettingDefinition {
    std::string_view name;
    ValueType type;
    std::string_view initial;      // the value a first run starts with (a DWORD in decimal)
    std::string_view whenMissing;  // what its reader holds when the value is missing
    std::string_view owner;        // the part of the program that reads and writes it
};

// Every value of the General key, the preference block first in its reading order.
const std::vector<SettingDefinition>& Catalogue();
const SettingDefinition* FindSetting(std::string_view name);

// The twelve values of each print-format key, in their reading (and writing) order.
inline constexpr std::string_view kPrintFormatValues[12] = {
    "Rows", "Colums", "Speed", "RithmCh", "FirstLead", "Format", "BkFormat", "mmPermV",
    "MeasurementsBeat", "MeasurementsEcg", "MeasurementsTable", "BeatSelectColor"};

// The preferences the document keeps, as it uses them. Three flags are stored inverted:
// MervaneScan_UsePCSpeaker 1 means the PC speaker tone, alarmBeep and beepOn 1 mean off.
// The initial values are those of a first run; a value missing from the key leaves the
// member as it was.
struct PreferenceBlock {
    bool systemBeep = true;     // MervaneScan_UsePCSpeaker: the system's beep, not the PC speaker
    std::uint8_t preferedKM = 1;   // treadmill speed in km/h (else mi/h)
    std::uint8_t preferedW = 1;    // bicycle load in W (else kgm/min)
    std::uint8_t preferedMET = 1;  // oxygen uptake in METs (else ml/kg/min)
    std::uint8_t askNextStage = 1;
    std::uint8_t autoNextStage = 1;
    std::uint8_t autoPrintNextStage = 0;
    std::uint8_t laudoFrasesSeparadas = 0;
    std::uint8_t basalAcostado = 1;
    std::uint8_t basalSentado = 1;
    std::uint8_t basalParado = 1;
    int leadFrecuency = 1;  // lead index the heart rate is taken from
    std::uint8_t isWindowsVista = 0;
    std::uint8_t isSetOS = 0;
    int ptvLibrary = 0;  // language code of the late-potential program; read, never written
    int searchTreadmillOnStartup = 0;
    int searchBicycleOnStartup = 0;
    bool alarmBeep = true;  // alarm beep on
    bool beepOn = true;     // QRS beep on
    std::uint32_t filterBaseLine = 1;  // HighPass of the acquisition configuration: 0.05, 0.15, 0.5 Hz
    std::uint32_t filterL = 2;         // LineFilter: 0 off, 1 50 Hz, 2 60 Hz
    std::uint32_t filterM = 0;         // Artifact: muscle filter
    int lastAttendantPos = 0;          // saved with the block, read by its own accessor

    bool operator==(const PreferenceBlock&) const = default;
};

// Reads the preference block (LastAttendantPos excepted) from the General key, then builds
// the normal and the flash print format from their keys.
void LoadSettings(PreferenceBlock& preferences, CPrintFormat& normalFormat, CPrintFormat& flashFormat);

// Writes the preference block (PtvLibrary excepted, beepOn before alarmBeep, LastAttendantPos
// last), then the flash and the normal print format. Flags are written as 0 or 1. A write that
// fails is reported in the log with the value's name.
void SaveSettings(const PreferenceBlock& preferences, const CPrintFormat& normalFormat,
                  const CPrintFormat& flashFormat);

}  // namespace zave::settings
