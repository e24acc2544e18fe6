/*
 * Decides what the pressure bar shows and sounds: the latest systolic and diastolic values, their
 * changes since the previous reading, and which of the four fields are in alarm. SetPressure
 * stores a reading and starts a blink timer and a silence timer. On each tick OnTimer re-reads the
 * limits through the PressureSettingsIo callbacks, blinks alarmed fields and may beep until the
 * silence timer fires. RegistryPressureSettings supplies those callbacks from the registry, and
 * the two toggles write their flags back through them.
 */
#include "zave/exercise/ui/pressure_bar_rules.h"

#include "zave/core/settings.h"
#include "zave/registry.h"

#include <cstdlib>

namespace zave::exercise::ui {

namespace {

constexpr const char* kNoValue = "...";

// Copies the value only when it can be read, so a missing value leaves the caller's default in
// place.
void ReadDword(CRegKey& key, const char* name, int& value)
{
    DWORD read = 0;
    if (key.QueryDWORDValue(name, read) == ERROR_SUCCESS)
        value = static_cast<int>(read);
}

// Any non-zero DWORD reads as true; a failed read leaves the flag untouched.
void ReadFlag(CRegKey& key, const char* name, bool& flag)
{
    DWORD read = 0;
    if (key.QueryDWORDValue(name, read) == ERROR_SUCCESS)
        flag = read != 0;
}

}  // namespace

PressureSettingsIo RegistryPressureSettings()
{
    PressureSettingsIo io;
    // When the key cannot be opened nothing is read, and every field of s keeps its earlier value.
    io.read = [](PressureAlarmSettings& s) {
        CRegKey key;
        if (key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_ALL_ACCESS) != ERROR_SUCCESS)
            return;
        ReadDword(key, "AlarmSist", s.sist);
        ReadDword(key, "AlarmDiast", s.diast);
        ReadDword(key, "AlarmSistIncre", s.sistIncre);
        ReadDword(key, "AlarmDiastIncre", s.diastIncre);
        ReadDword(key, "AlarmSistDecre", s.sistDecre);
        ReadDword(key, "AlarmDiastDecre", s.diastDecre);
        ReadFlag(key, "AlarmBeeping", s.beeping);
        ReadFlag(key, "AlarmBlinking", s.blinking);
    };
    // A failed open drops the write and does not tell the caller.
    io.write = [](const char* name, DWORD value) {
        CRegKey key;
        if (key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_ALL_ACCESS) == ERROR_SUCCESS)
            key.SetDWORDValue(name, value);
    };
    return io;
}

PressureBarRules::PressureBarRules(PressureBarWindow& window, PressureSettingsIo io)
    : window_(window), io_(std::move(io))
{
}

void PressureBarRules::OnCreate()
{
    // Reads into a copy and keeps only the two flags; the limits in settings_ stay as they are
    // until EvaluateAlarms reads them.
    PressureAlarmSettings read = settings_;
    if (io_.read)
        io_.read(read);
    settings_.beeping = read.beeping;
    settings_.blinking = read.blinking;
}

void PressureBarRules::Reset()
{
    // No blink ticks come until the next SetPressure restarts the timer, and meanwhile every field
    // shows the no-value text.
    window_.KillTimer(kBlinkTimer);
    for (int i = 0; i < 4; ++i) {
        entries_[std::size_t(i)] = DisplayEntry{false, true};
        values_[std::size_t(i)].value = 0;
        window_.SetFieldText(i, kNoValue);
    }
    window_.SetCheckBoxes(settings_.blinking, settings_.beeping);
    // With the values zeroed, the first change after a reset is the whole pressure, and a
    // readings_ below 2 keeps that change from alarming.
    readings_ = 0;
}

void PressureBarRules::SetPressure(int systolic, int diastolic, BYTE restartCount)
{
    silenced_ = false;
    // Each change must be taken before values_[0] and values_[1] are overwritten: 120 then 135
    // gives +15, and 135 then 128 gives -7.
    values_[2].value = systolic - values_[0].value;
    values_[2].positive = values_[2].value >= 0;
    values_[3].value = diastolic - values_[1].value;
    values_[3].positive = values_[3].value >= 0;
    values_[0].value = systolic;
    values_[1].value = diastolic;
    // This runs before readings_ counts the new reading, and the next timer tick evaluates again
    // with the new count.
    EvaluateAlarms();
    // A non-zero restartCount makes this reading the first one counted, so its change fields
    // cannot alarm.
    if (restartCount)
        readings_ = 0;
    ++readings_;
    // Because silenced_ was cleared above, beeping is allowed again from this reading until the
    // silence timer fires.
    window_.SetTimer(kBlinkTimer, 500);
    window_.SetTimer(kSilenceTimer, 3000);
}

void PressureBarRules::EvaluateAlarms()
{
    // Every limit and both flags are re-read on each call, so stored changes take effect at the
    // next evaluation.
    if (io_.read)
        io_.read(settings_);
    const PressureAlarmSettings& s = settings_;
    const int systolic = values_[0].value;
    const int diastolic = values_[1].value;
    // Both pressures are held to one band, AlarmDiast (lower) up to AlarmSist (upper): a
    // systolic that falls below the lower limit alarms as a diastolic above the upper one
    // does. A value on a limit is not in alarm.
    entries_[0].alarm = systolic > s.sist || systolic < s.diast;
    entries_[1].alarm = diastolic < s.diast || diastolic > s.sist;
    // Change alarms need at least two counted readings; before that, the change was taken from
    // zero or from a reading before a restart.
    if (readings_ < 2) {
        entries_[2].alarm = false;
        entries_[3].alarm = false;
        return;
    }
    // A rise, including zero, is checked against the rise limit, and a fall is checked by its size
    // against the fall limit. With sistDecre 10, a change of -12 alarms and -10 does not.
    const auto changeAlarm = [](const ValueEntry& change, int rise, int fall) {
        return change.positive ? change.value > rise : std::abs(change.value) > fall;
    };
    entries_[2].alarm = changeAlarm(values_[2], s.sistIncre, s.sistDecre);
    entries_[3].alarm = changeAlarm(values_[3], s.diastIncre, s.diastDecre);
}

std::string PressureBarRules::ValueText(int entry) const
{
    const ValueEntry& v = values_[std::size_t(entry)];
    if (entry < 2)
        return std::to_string(v.value);
    // Changes are shown with a sign and a space: +15 gives "+ 15", -7 gives "- 7" and 0 gives "+
    // 0".
    return v.positive ? "+ " + std::to_string(v.value) : "- " + std::to_string(std::abs(v.value));
}

void PressureBarRules::OnTimer(UINT id)
{
    // With blinking off no value is ever in alarm, red or sounded.
    if (settings_.blinking) {
        EvaluateAlarms();
    } else {
        for (DisplayEntry& e : entries_)
            e.alarm = false;
    }
    // Alarmed fields flip between empty and their value on each blink tick, and the rest are shown
    // steadily. Change fields show the no-value text before the third counted reading unless they
    // alarm.
    if (id == kBlinkTimer) {
        bool someAlarm = false;
        for (int i = 0; i < 4; ++i) {
            DisplayEntry& e = entries_[std::size_t(i)];
            if (e.alarm) {
                someAlarm = true;
                if (e.shown) {
                    window_.SetFieldText(i, {});
                    e.shown = false;
                } else {
                    window_.SetFieldText(i, ValueText(i));
                    e.shown = true;
                }
            } else {
                window_.SetFieldText(i, i >= 2 && readings_ < 3 ? std::string(kNoValue) : ValueText(i));
                e.shown = true;
            }
            window_.SetCheckBoxes(settings_.blinking, settings_.beeping);
        }
        // Beeps once per tick while beeping is on, some field alarms and the silence timer has not
        // fired since the last reading.
        if (settings_.beeping && someAlarm && !silenced_)
            window_.PlayAlarmSound();
    } else if (id == kSilenceTimer) {
        silenced_ = true;
    }
}

void PressureBarRules::OnToggleBlinking()
{
    // EvaluateAlarms re-reads this flag through io_.read, so it is the stored value that governs
    // later ticks.
    settings_.blinking = !settings_.blinking;
    if (io_.write)
        io_.write("AlarmBlinking", settings_.blinking ? 1 : 0);
}

void PressureBarRules::OnToggleBeeping()
{
    settings_.beeping = !settings_.beeping;
    if (io_.write)
        io_.write("AlarmBeeping", settings_.beeping ? 1 : 0);
}

}  // namespace zave::exercise::ui
