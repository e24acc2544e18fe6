/*
 * Moves the document's preference block and its two print formats between memory and the registry.
 * LoadSettings reads the general key through SettingsReader, which touches a field only when its
 * value was read, and then loads the normal and flash formats. SaveSettings writes the block
 * through SettingsWriter, which logs a failed value and goes on, and then saves both formats. The
 * two name lists are not the same: PtvLibrary is only read and LastAttendantPos is only written.
 */
#include "zave/core/settings.h"

#include "zave/log.h"
#include "zave/registry.h"

#include <string>

namespace zave::settings {
namespace {

class SettingsWriter {
public:
    explicit SettingsWriter(CRegKey& key) : key_(key) {}

    void Dword(const char* name, DWORD value)
    {
        if (const LONG result = key_.SetDWORDValue(name, value); result != ERROR_SUCCESS)
            log::Error(std::string("Setting ") + name + " was not saved (error " + std::to_string(result) + ")");
    }
    void Flag(const char* name, bool on) { Dword(name, on ? 1 : 0); }
    // The three inverted flags: 1 means off (or, for the speaker, the PC speaker).
    void Inverted(const char* name, bool on) { Dword(name, on ? 0 : 1); }
    // A negative int is stored as its unsigned pattern: -1 is written as 4294967295.
    void Int(const char* name, int value) { Dword(name, static_cast<DWORD>(value)); }

private:
    CRegKey& key_;
};

// Holds the key by reference, so the key must outlive the reader.
class SettingsReader {
public:
    explicit SettingsReader(const CRegKey& key) : key_(key) {}

    // Each read leaves the destination as it was when the value is missing.
    void Flag(const char* name, std::uint8_t& flag)
    {
        // Any nonzero DWORD reads as set: a stored 5 leaves the flag at 1.
        if (DWORD value; Read(name, value))
            flag = value != 0;
    }
    void Inverted(const char* name, bool& on)
    {
        // Only exactly 1 reads as off; 0 and any other number, such as 2, read as on, which
        // matches the writer's 0 for on.
        if (DWORD value; Read(name, value))
            on = value != 1;
    }
    void Int(const char* name, int& number)
    {
        if (DWORD value; Read(name, value))
            number = static_cast<int>(value);
    }
    void Dword(const char* name, std::uint32_t& number)
    {
        if (DWORD value; Read(name, value))
            number = value;
    }

private:
    // A read counts only when the query returns ERROR_SUCCESS; any other result, a missing value
    // included, leaves the caller's field alone.
    bool Read(const char* name, DWORD& value) { return key_.QueryDWORDValue(name, value) == ERROR_SUCCESS; }

    const CRegKey& key_;
};

}  // namespace

void LoadSettings(PreferenceBlock& p, CPrintFormat& normalFormat, CPrintFormat& flashFormat)
{
    CRegKey key;
    // A missing key only warns: p keeps its incoming values, and the print formats are still
    // loaded below.
    if (key.Open(HKEY_LOCAL_MACHINE, kGeneralKey, KEY_ALL_ACCESS) != ERROR_SUCCESS)
        log::Warning(std::string("Settings key ") + kGeneralKey + " is missing; the preferences keep their values");
    SettingsReader read(key);  // an unopened key fails every read
    // The value holds 1 for the PC speaker, so a stored 1 leaves systemBeep false and a stored 0
    // makes it true.
    read.Inverted("MervaneScan_UsePCSpeaker", p.systemBeep);
    read.Flag("PreferedKM", p.preferedKM);
    read.Flag("PreferedW", p.preferedW);
    read.Flag("PreferedMET", p.preferedMET);
    read.Flag("AskNextStage", p.askNextStage);
    read.Flag("AutoNextStage", p.autoNextStage);
    read.Flag("AutoPrintNextStage", p.autoPrintNextStage);
    read.Flag("LaudoFrasesSeparadas", p.laudoFrasesSeparadas);
    read.Flag("BasalAcostado", p.basalAcostado);
    read.Flag("BasalSentado", p.basalSentado);
    read.Flag("BasalParado", p.basalParado);
    read.Int("LeadFrecuency", p.leadFrecuency);
    read.Flag("IsWindowsVista", p.isWindowsVista);
    read.Flag("IsSetOS", p.isSetOS);
    // PtvLibrary is read here, but SaveSettings never writes it back.
    read.Int("PtvLibrary", p.ptvLibrary);
    read.Int("SearchTreadmillOnStartup", p.searchTreadmillOnStartup);
    read.Int("SearchBicycleOnStartup", p.searchBicycleOnStartup);
    read.Inverted("alarmBeep", p.alarmBeep);
    read.Inverted("beepOn", p.beepOn);
    read.Dword("FilterBaseLine", p.filterBaseLine);
    read.Dword("FilterL", p.filterL);
    read.Dword("FilterM", p.filterM);
    key.Close();

    // Each format falls back to its own defaults whether or not the general key opened.
    normalFormat = CPrintFormat::Load(kNormalPrintFormatKey);
    flashFormat = CPrintFormat::Load(kFlashPrintFormatKey);
}

void SaveSettings(const PreferenceBlock& p, const CPrintFormat& normalFormat, const CPrintFormat& flashFormat)
{
    CRegKey key;
    // When the general key fails, only the preference block is skipped; both print formats are
    // still saved below.
    if (const LONG result = key.Open(HKEY_LOCAL_MACHINE, kGeneralKey, KEY_ALL_ACCESS); result != ERROR_SUCCESS) {
        log::Error(std::string("Settings key ") + kGeneralKey + " cannot be opened (error " + std::to_string(result) +
                   "); the preferences are not saved");
    } else {
        SettingsWriter write(key);
        write.Inverted("MervaneScan_UsePCSpeaker", p.systemBeep);
        write.Flag("PreferedKM", p.preferedKM);
        write.Flag("PreferedW", p.preferedW);
        write.Flag("PreferedMET", p.preferedMET);
        write.Flag("AskNextStage", p.askNextStage);
        write.Flag("AutoNextStage", p.autoNextStage);
        write.Flag("AutoPrintNextStage", p.autoPrintNextStage);
        write.Flag("LaudoFrasesSeparadas", p.laudoFrasesSeparadas);
        write.Flag("BasalAcostado", p.basalAcostado);
        write.Flag("BasalSentado", p.basalSentado);
        write.Flag("BasalParado", p.basalParado);
        write.Int("LeadFrecuency", p.leadFrecuency);
        write.Flag("IsWindowsVista", p.isWindowsVista);
        write.Flag("IsSetOS", p.isSetOS);
        write.Int("SearchTreadmillOnStartup", p.searchTreadmillOnStartup);
        write.Int("SearchBicycleOnStartup", p.searchBicycleOnStartup);
        write.Inverted("beepOn", p.beepOn);
        write.Inverted("alarmBeep", p.alarmBeep);
        write.Dword("FilterBaseLine", p.filterBaseLine);
        write.Dword("FilterL", p.filterL);
        write.Dword("FilterM", p.filterM);
        // LoadSettings does not read LastAttendantPos back into p.
        write.Int("LastAttendantPos", p.lastAttendantPos);
    }
    flashFormat.Save(kFlashPrintFormatKey);
    normalFormat.Save(kNormalPrintFormatKey);
}

}  // namespace zave::settings
