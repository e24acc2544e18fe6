/*
 * Serializes protocol stages to and from a study archive and formats each stage's load for
 * display. The base stage writes duration, description, a reserved value, kind and O2 consumption
 * as DWORDs. Bicycle stages then append the load, and treadmill stages append grade then speed, so
 * loading must read the fields in that same order. Pre-effort and recovery stages read their
 * values from the general settings key when constructed and again after each load, so the key
 * replaces the stored values of every field it holds. Unit preferences come from an installed
 * source when one is set, and otherwise from the settings key on each call.
 */
#include "zave/exercise/ergo_protocol_stage.h"

#include "zave/core/helpers.h"
#include "zave/core/settings.h"
#include "zave/registry.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <mutex>

namespace {

constexpr unsigned kLoadWattsText = 2107;  // "Load: %d W"
constexpr unsigned kLoadKgmText = 2293;    // "%d Kgm/min"

// The description values are read into a buffer of this many bytes, terminator included.
constexpr ULONG kDescriptionBuffer = 100;

// Numbers with a decimal point whatever the user's locale.
std::string FormatNumbers(const char* format, ...)
{
    // Created on the first call and kept. uselocale changes only the calling thread's locale, so
    // other threads keep theirs while this one formats.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const locale_t previous = uselocale(cLocale);
    char buffer[128];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the whole text would need. Text longer than 127 characters is
    // cut off, which the min below accounts for.
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // Restored before either return, so the thread never stays in the C locale.
    uselocale(previous);
    if (length < 0) {
        return {};
    }
    return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1));
}

// The settings key, opened directly for one stage's reading and closed with the object.
class StageSettings {
public:
    // If the key does not open, every Read leaves its target unchanged, so the caller's current
    // value stands.
    StageSettings() { key_.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_ALL_ACCESS); }

    void Read(const char* name, int& value) const
    {
        DWORD stored = 0;
        // On any failed query the target keeps the value it had.
        if (key_.IsOpen() && key_.QueryDWORDValue(name, stored) == ERROR_SUCCESS) {
            value = static_cast<int>(stored);
        }
    }
    void Read(const char* name, std::string& value) const
    {
        char buffer[kDescriptionBuffer];
        // size goes in as the buffer's capacity. A value that does not fit makes the query fail
        // and leaves the target unchanged.
        ULONG size = sizeof buffer;
        if (key_.IsOpen() && key_.QueryStringValue(name, buffer, &size) == ERROR_SUCCESS) {
            value = buffer;
        }
    }

    // RecoveryNumber 1 to 5 selects RecoveryDuration1 to 5; any other number the fifth.
    int ReadRecoveryDuration(int (&durations)[5]) const
    {
        static const char* const kNames[5] = {"RecoveryDuration1", "RecoveryDuration2", "RecoveryDuration3",
                                              "RecoveryDuration4", "RecoveryDuration5"};
        for (int i = 0; i < 5; ++i) {
            Read(kNames[i], durations[i]);
        }
        // number starts at 0, so a missing RecoveryNumber picks the fifth duration. For example, 3
        // returns durations[2] and 7 returns durations[4]. All five durations are read into the
        // caller's array either way.
        int number = 0;
        Read("RecoveryNumber", number);
        return (number >= 1 && number <= 5) ? durations[number - 1] : durations[4];
    }

private:
    CRegKey key_;
};

// Guards unitSource. GetUnitPreferences copies it under the lock and calls the copy after
// releasing it, so a source may itself call SetUnitPreferenceSource.
std::mutex unitSourceMutex;
std::function<zave::exercise::UnitPreferences()> unitSource;

zave::exercise::UnitPreferences UnitPreferencesFromSettings()
{
    zave::exercise::UnitPreferences preferences;
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_READ) == ERROR_SUCCESS) {
        // A failed query leaves the field at its UnitPreferences default. Only a stored 0 sets it
        // false.
        DWORD value = 1;
        if (key.QueryDWORDValue("PreferedW", value) == ERROR_SUCCESS) {
            preferences.watts = value != 0;
        }
        value = 1;
        if (key.QueryDWORDValue("PreferedKM", value) == ERROR_SUCCESS) {
            preferences.kmh = value != 0;
        }
    }
    return preferences;
}

}  // namespace

// ---- base ----

void CErgoProtocolStage::Serialize(zave::CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_Duration);
        ar << m_Description;
        ar << m_Reserved << static_cast<DWORD>(m_Kind) << static_cast<DWORD>(m_O2Consumption);
        return;
    }
    // Taken before any read, so an out-of-range error points at the start of this stage's record.
    const std::uint64_t offset = ar.Offset();
    DWORD duration = 0;
    DWORD kind = 0;
    DWORD o2 = 0;
    ar >> duration;
    std::string description = ar.ReadString();
    ar >> m_Reserved >> kind >> o2;
    // Pre-effort and recovery stages take their duration from the settings right after this.
    constexpr int kFromSettings =
        kKindBicyclePreEffort | kKindBicycleRecovery | kKindTreadmillPreEffort | kKindTreadmillRecovery;
    // The check uses this object's own m_Kind, set by its constructor. The kind just read from the
    // archive is not stored.
    const bool checked = (m_Kind & kFromSettings) == 0;
    // A stored DWORD above INT_MAX casts to a negative int and is rejected. On a throw, duration,
    // description and O2 consumption keep their old values, but m_Reserved has already been read.
    if (checked && (static_cast<int>(duration) < 0 || static_cast<int>(duration) > kMaxDuration)) {
        throw zave::ArchiveError(zave::ArchiveError::Cause::badLength,
                                 "stage duration " + std::to_string(static_cast<int>(duration)) + " s out of range",
                                 offset);
    }
    m_Duration = static_cast<int>(duration);
    m_Description = std::move(description);
    m_O2Consumption = static_cast<int>(o2);
}

// ---- bicycle ----

void CErgoProtocolStageBycicle::Serialize(zave::CArchive& ar)
{
    CErgoProtocolStage::Serialize(ar);
    if (ar.IsStoring()) {
        // Written after the base fields; the loading branch reads it at the same position.
        ar << static_cast<DWORD>(m_Load);
    } else {
        DWORD load = 0;
        ar >> load;
        m_Load = static_cast<int>(load);
    }
}

std::string CErgoProtocolStageBycicle::GetLoadText() const
{
    if (zave::exercise::GetUnitPreferences().watts) {
        return FormatResourceString(kLoadWattsText, m_Load);
    }
    // The Kgm/min figure is derived from the stored watts and truncated to int.
    return FormatResourceString(kLoadKgmText, static_cast<int>(WattsToKgm(m_Load)));
}

std::string CErgoProtocolStageBycicle::GetLoadShortText() const
{
    return GetLoadText();
}

// Reading at construction gives a new stage the current settings.
CErgoProtocolStageByciclePreEffort::CErgoProtocolStageByciclePreEffort() : Serial(kKindBicyclePreEffort)
{
    ReadSettings();
}

void CErgoProtocolStageByciclePreEffort::Serialize(zave::CArchive& ar)
{
    CErgoProtocolStageBycicle::Serialize(ar);
    // The stored load, description, duration and O2 consumption are replaced by whatever the key
    // holds, so a reopened study shows the current settings for those fields.
    if (ar.IsLoading()) {
        ReadSettings();
    }
}

void CErgoProtocolStageByciclePreEffort::ReadSettings()
{
    const StageSettings settings;
    settings.Read("PreEffortBicycleLoad", m_Load);
    settings.Read("PreEffortBicycleDescription", m_Description);
    settings.Read("PreEffortBicycleExpectedDuration", m_Duration);
    settings.Read("PreEffortBicycleO2cons", m_O2Consumption);
}

CErgoProtocolStageBycicleRecovery::CErgoProtocolStageBycicleRecovery() : Serial(kKindBicycleRecovery)
{
    ReadSettings();
}

void CErgoProtocolStageBycicleRecovery::Serialize(zave::CArchive& ar)
{
    CErgoProtocolStageBycicle::Serialize(ar);
    if (ar.IsLoading()) {
        ReadSettings();
    }
}

void CErgoProtocolStageBycicleRecovery::ReadSettings()
{
    const StageSettings settings;
    settings.Read("RecoveryBicycleLoad", m_Load);
    settings.Read("RecoveryBicycleDescription", m_Description);
    // Fills all five m_RecoveryDurations and keeps the one RecoveryNumber selects as the stage
    // duration.
    m_Duration = settings.ReadRecoveryDuration(m_RecoveryDurations);
    settings.Read("RecoveryBicycleO2cons", m_O2Consumption);
}

// ---- treadmill ----

void CErgoProtocolStageTreadmill::Serialize(zave::CArchive& ar)
{
    CErgoProtocolStage::Serialize(ar);
    if (ar.IsStoring()) {
        // Grade is written before speed, and the loading branch reads them in the same order.
        ar << static_cast<DWORD>(m_Grade) << static_cast<DWORD>(m_Speed);
    } else {
        DWORD grade = 0;
        DWORD speed = 0;
        ar >> grade >> speed;
        m_Grade = static_cast<int>(grade);
        m_Speed = static_cast<int>(speed);
    }
}

std::string CErgoProtocolStageTreadmill::GetLoadText() const
{
    const bool kmh = zave::exercise::GetUnitPreferences().kmh;
    // m_Speed is km/h x 100 and m_Grade % x 100. For example, 650 and 200 give "6.50 km/h 2.00 %".
    const double speed = kmh ? m_Speed / 100.0 : KmhToMph(m_Speed / 100.0);
    return FormatNumbers("%.2f %s %.2f %%", speed, kmh ? "km/h" : "mi/h", m_Grade / 100.0);
}

std::string CErgoProtocolStageTreadmill::GetLoadShortText() const
{
    const bool kmh = zave::exercise::GetUnitPreferences().kmh;
    const double speed = kmh ? m_Speed / 100.0 : KmhToMph(m_Speed / 100.0);
    // The same values in one-decimal short form: 650 and 200 give "6.5-2.0".
    return FormatNumbers("%.1f-%.1f", speed, m_Grade / 100.0);
}

CErgoProtocolStageTreadmillPreEffort::CErgoProtocolStageTreadmillPreEffort() : Serial(kKindTreadmillPreEffort)
{
    ReadSettings();
}

void CErgoProtocolStageTreadmillPreEffort::Serialize(zave::CArchive& ar)
{
    CErgoProtocolStageTreadmill::Serialize(ar);
    if (ar.IsLoading()) {
        ReadSettings();
    }
}

void CErgoProtocolStageTreadmillPreEffort::ReadSettings()
{
    const StageSettings settings;
    // The Angle setting fills the grade.
    settings.Read("PreEffortTreadmillAngle", m_Grade);
    settings.Read("PreEffortTreadmillSpeed", m_Speed);
    settings.Read("PreEffortTreadmillDescription", m_Description);
    settings.Read("PreEffortTreadmillExpectedDuration", m_Duration);
    settings.Read("PreEffortTreadmillO2cons", m_O2Consumption);
}

CErgoProtocolStageTreadmillRecovery::CErgoProtocolStageTreadmillRecovery() : Serial(kKindTreadmillRecovery)
{
    ReadSettings();
}

void CErgoProtocolStageTreadmillRecovery::Serialize(zave::CArchive& ar)
{
    CErgoProtocolStageTreadmill::Serialize(ar);
    if (ar.IsLoading()) {
        ReadSettings();
    }
}

void CErgoProtocolStageTreadmillRecovery::ReadSettings()
{
    const StageSettings settings;
    settings.Read("RecoveryTreadmillAngle", m_Grade);
    settings.Read("RecoveryTreadmillSpeed", m_Speed);
    settings.Read("RecoveryTreadmillDescription", m_Description);
    m_Duration = settings.ReadRecoveryDuration(m_RecoveryDurations);
    settings.Read("RecoveryTreadmillO2cons", m_O2Consumption);
}

// ---- helpers ----

namespace zave::exercise {

void SetUnitPreferenceSource(std::function<UnitPreferences()> source)
{
    const std::lock_guard lock(unitSourceMutex);
    unitSource = std::move(source);
}

UnitPreferences GetUnitPreferences()
{
    std::function<UnitPreferences()> source;
    {
        const std::lock_guard lock(unitSourceMutex);
        source = unitSource;
    }
    // With no source set, every call opens and reads the settings key.
    return source ? source() : UnitPreferencesFromSettings();
}

bool RefreshStageFromSettings(CErgoProtocolStage& stage)
{
    if (auto* s = dynamic_cast<CErgoProtocolStageByciclePreEffort*>(&stage)) {
        s->ReadSettings();
    } else if (auto* s = dynamic_cast<CErgoProtocolStageBycicleRecovery*>(&stage)) {
        s->ReadSettings();
    } else if (auto* s = dynamic_cast<CErgoProtocolStageTreadmillPreEffort*>(&stage)) {
        s->ReadSettings();
    } else if (auto* s = dynamic_cast<CErgoProtocolStageTreadmillRecovery*>(&stage)) {
        s->ReadSettings();
    } else {
        // Any other stage type is left untouched.
        return false;
    }
    return true;
}

int StageMets(std::string_view protocolType, const CErgoProtocolStage& stage, float weightKg)
{
    // For every protocol type other than "Bicycle", the stage's O2 value is returned as it is.
    if (protocolType != "Bicycle") {
        return stage.GetO2Consumption();
    }
    // Written as a negated comparison so that a NaN weight returns 0, as zero and negative weights
    // do.
    if (!(weightKg > 0.0f)) {
        return 0;
    }
    // O2 per kg is converted, truncated toward zero and clamped, so the int cast cannot overflow.
    const double mets = std::trunc(Vo2ToMets(stage.GetO2Consumption() / weightKg));
    return static_cast<int>(std::clamp(mets, double{INT_MIN}, double{INT_MAX}));
}

}  // namespace zave::exercise
