#pragma once
// The rules of the main frame's blood-pressure bar (CPressBar): the latest reading and its change
// from the previous one, the pressure alarms against the limits of the settings, the blinking
// of the fields in alarm and the alarm sound in the three seconds after a reading. The bar's
// window forwards its timers and check boxes here and shows what it is told through
// PressureBarWindow. User-interface thread only.
//
// Display entries: 0 systolic (control 1385), 1 diastolic (1386), 2 systolic change (1388),
// 3 diastolic change (1389).

#include "zave/wintypes.h"

#include <array>
#include <functional>
#include <string>

namespace zave::exercise::ui {

// The alarm values of the settings key, each read at every evaluation.
struct PressureAlarmSettings {
    int sist = 0;        // AlarmSist: upper limit of both pressures
    int diast = 0;       // AlarmDiast: lower limit of both pressures
    int sistIncre = 0;   // AlarmSistIncre: largest systolic rise
    int diastIncre = 0;  // AlarmDiastIncre
    int sistDecre = 0;   // AlarmSistDecre: largest systolic fall
    int diastDecre = 0;  // AlarmDiastDecre
    bool beeping = false;   // AlarmBeeping
    bool blinking = false;  // AlarmBlinking
};

// Where the bar's settings live. Read updates only the values it can read.
struct PressureSettingsIo {
    std::function<void(PressureAlarmSettings&)> read;
    std::function<void(const char* name, DWORD value)> write;
};

// The settings key (HKLM "Software\Quenvar\ZAVE\General").
PressureSettingsIo RegistryPressureSettings();

// What the bar's window does for the rules.
class PressureBarWindow {
public:
    virtual ~PressureBarWindow() = default;
    virtual void SetTimer(UINT id, UINT elapseMs) = 0;
    virtual void KillTimer(UINT id) = 0;
    // The field's text; its colour follows IsInAlarm (red in alarm, green otherwise).
    virtual void SetFieldText(int entry, const std::string& text) = 0;
    virtual void SetCheckBoxes(bool blinking, bool beeping) = 0;
    // The alarm sound, played asynchronously.
    virtual void PlayAlarmSound() = 0;
};

class PressureBarRules {
public:
    static constexpr UINT kBlinkTimer = 1456;    // every 500 ms from the first reading
    static constexpr UINT kSilenceTimer = 1457;  // 3000 ms after each reading
    static constexpr int kFieldIds[4] = {1385, 1386, 1388, 1389};
    static constexpr COLORREF kAlarmColour = RGB(255, 0, 0);
    static constexpr COLORREF kNormalColour = RGB(0, 255, 0);

    PressureBarRules(PressureBarWindow& window, PressureSettingsIo io = RegistryPressureSettings());

    // Bar creation: the blinking and beeping flags from the settings.
    void OnCreate();
    // Stops the blinking timer; all four fields show "..." without alarm; no readings.
    void Reset();
    // A reading; restartCount non-zero counts it as the first of a new series.
    void SetPressure(int systolic, int diastolic, BYTE restartCount);
    void OnTimer(UINT id);
    // Check box 1421 and 1422: the flag is toggled and written to AlarmBlinking or AlarmBeeping.
    void OnToggleBlinking();
    void OnToggleBeeping();

    bool IsInAlarm(int entry) const { return entries_[std::size_t(entry)].alarm; }
    COLORREF GetFieldColour(int entry) const { return IsInAlarm(entry) ? kAlarmColour : kNormalColour; }
    int GetValue(int entry) const { return values_[std::size_t(entry)].value; }
    short GetReadingCount() const { return readings_; }
    bool IsBlinking() const { return settings_.blinking; }
    bool IsBeeping() const { return settings_.beeping; }
    const PressureAlarmSettings& GetSettings() const { return settings_; }

private:
    struct DisplayEntry {
        bool alarm = false;
        bool shown = true;
    };
    struct ValueEntry {
        bool positive = true;
        int value = 0;
    };

    void EvaluateAlarms();
    std::string ValueText(int entry) const;

    PressureBarWindow& window_;
    PressureSettingsIo io_;
    bool silenced_ = false;
    short readings_ = 0;
    PressureAlarmSettings settings_;
    std::array<DisplayEntry, 4> entries_{};
    std::array<ValueEntry, 4> values_{};
};

}  // namespace zave::exercise::ui
