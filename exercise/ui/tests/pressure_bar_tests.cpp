// The pressure bar's rules: alarms against the settings' limits, the change display, blinking
// and the alarm sound in the three seconds after a reading.

#include "ui_fixture.h"

#include "zave/exercise/ui/pressure_bar_rules.h"

#include <map>

namespace exercise_ui_test {
namespace {

using namespace zave::exercise::ui;

// Stands in for the window: it keeps each timer's period by id, the text of the four entries by
// index, the two checkbox states and a count of alarm sounds, so a test reads back what the rules
// asked for.
class FakeBar : public PressureBarWindow {
public:
    // Setting the same id again overwrites its period; KillTimer erases it, so a count of zero for
    // an id means the timer is stopped.
    void SetTimer(UINT id, UINT elapseMs) override { timers[id] = elapseMs; }
    void KillTimer(UINT id) override { timers.erase(id); }
    // As the tests read them, entries 0 and 1 hold the systolic and diastolic values and entries 2
    // and 3 their changes since the previous reading.
    void SetFieldText(int entry, const std::string& text) override { fields[std::size_t(entry)] = text; }
    void SetCheckBoxes(bool blink, bool beep) override
    {
        blinking = blink;
        beeping = beep;
    }
    // Only counted: the tests compare this count after a number of blink ticks.
    void PlayAlarmSound() override { ++sounds; }

    std::map<UINT, UINT> timers;
    std::array<std::string, 4> fields;
    bool blinking = false;
    bool beeping = false;
    int sounds = 0;
};

// Keeps the rules' settings in memory: the reader copies `stored` into the rules and the writer
// records each value by name in `written`.
class PressureBar : public ::testing::Test {
protected:
    PressureBar()
    {
        // A band of 60 to 180, steps of at most 20 up or down for both pressures, with blinking
        // and beeping both on.
        stored.sist = 180;
        stored.diast = 60;
        stored.sistIncre = 20;
        stored.diastIncre = 20;
        stored.sistDecre = 20;
        stored.diastDecre = 20;
        stored.blinking = true;
        stored.beeping = true;
    }

    // The reader copies `stored` each time it is called, so a later change to `stored` reaches the
    // rules at their next read, while `written` is never read back.
    PressureSettingsIo Io()
    {
        return {[this](PressureAlarmSettings& s) { s = stored; },
                [this](const char* name, DWORD value) { written[name] = value; }};
    }

    PressureAlarmSettings stored;
    std::map<std::string, DWORD> written;
    FakeBar bar;
    // Members are built in declaration order, so `stored`, `written` and `bar` exist before
    // `rules` binds to them; declaring `rules` above them would hand it unbuilt objects.
    PressureBarRules rules{bar, Io()};
};

TEST_F(PressureBar, BothPressuresAreHeldToOneBand)
{
    // Each limit applies to both values: a systolic of 55 is below the lower limit and a diastolic
    // of 185 above the upper one.
    struct Case {
        int systolic, diastolic;
        bool systolicAlarm, diastolicAlarm;
    };
    // The band 60 (AlarmDiast) up to 180 (AlarmSist); a value on a limit is inside it.
    for (const Case& c : {Case{190, 80, true, false}, Case{120, 55, false, true}, Case{55, 40, true, true},
                          Case{180, 60, false, false}, Case{120, 78, false, false}, Case{150, 185, false, true}}) {
        // Reset before each case makes every reading a first one, so no change is computed and
        // only the band decides.
        rules.Reset();
        rules.SetPressure(c.systolic, c.diastolic, 0);
        EXPECT_EQ(rules.IsInAlarm(0), c.systolicAlarm) << c.systolic << "/" << c.diastolic;
        EXPECT_EQ(rules.IsInAlarm(1), c.diastolicAlarm) << c.systolic << "/" << c.diastolic;
        // Only the systolic field's colour is checked, against its own alarm.
        EXPECT_EQ(rules.GetFieldColour(0), c.systolicAlarm ? PressureBarRules::kAlarmColour : PressureBarRules::kNormalColour);
    }
}

TEST_F(PressureBar, ChangesShowFromTheThirdReadingAndAlarmOnTooLargeAStep)
{
    // OnCreate comes before Reset; after Reset all four entries show "..." until readings arrive.
    rules.OnCreate();
    rules.Reset();
    EXPECT_EQ(bar.fields, (std::array<std::string, 4>{"...", "...", "...", "..."}));
    rules.SetPressure(120, 80, 0);
    rules.SetPressure(130, 82, 0);
    // The second reading starts both timers: the 500 ms blink tick that redraws the entries and
    // the 3000 ms timer that ends the alarm sound.
    EXPECT_EQ(bar.timers[PressureBarRules::kBlinkTimer], 500u);
    EXPECT_EQ(bar.timers[PressureBarRules::kSilenceTimer], 3000u);
    rules.OnTimer(PressureBarRules::kBlinkTimer);
    EXPECT_EQ(bar.fields, (std::array<std::string, 4>{"130", "82", "...", "..."})) << "+10 is known but not shown";
    EXPECT_FALSE(rules.IsInAlarm(2));

    // 155 - 130 = 25 exceeds the largest rise of 20, so the systolic change alarms; the diastolic
    // +2 stays within 20.
    rules.SetPressure(155, 84, 0);
    EXPECT_TRUE(rules.IsInAlarm(2));
    EXPECT_FALSE(rules.IsInAlarm(3));
    // The entries are redrawn only on a blink tick, and an entry in alarm alternates between blank
    // and its text on successive ticks.
    rules.OnTimer(PressureBarRules::kBlinkTimer);
    EXPECT_EQ(bar.fields[2], "") << "a field in alarm blinks";
    EXPECT_EQ(bar.fields[3], "+ 2");
    rules.OnTimer(PressureBarRules::kBlinkTimer);
    EXPECT_EQ(bar.fields[2], "+ 25");

    // A fall beyond the largest fall.
    rules.SetPressure(130, 84, 0);
    rules.OnTimer(PressureBarRules::kBlinkTimer);
    EXPECT_TRUE(rules.IsInAlarm(2));
    rules.OnTimer(PressureBarRules::kBlinkTimer);
    EXPECT_EQ(bar.fields[2], "- 25");
    // The same reading twice gives a change of zero, shown as "+ 0" and not in alarm.
    rules.SetPressure(130, 84, 0);
    rules.OnTimer(PressureBarRules::kBlinkTimer);
    EXPECT_EQ(bar.fields[2], "+ 0");

    // A restarted count is a first reading again from the next tick on.
    rules.SetPressure(100, 70, 1);
    // A third argument of 1 restarts the count, so this reading counts as the first and its change
    // field goes back to "...".
    EXPECT_EQ(rules.GetReadingCount(), 1);
    rules.OnTimer(PressureBarRules::kBlinkTimer);
    EXPECT_FALSE(rules.IsInAlarm(2));
    EXPECT_EQ(bar.fields[2], "...");
}

TEST_F(PressureBar, TheAlarmSoundsUntilThreeSecondsAfterTheReading)
{
    rules.OnCreate();
    rules.Reset();
    // 200 is above the upper limit of 180, so the systolic value alarms from this one reading.
    rules.SetPressure(200, 80, 0);
    for (int i = 0; i < 5; ++i)
        rules.OnTimer(PressureBarRules::kBlinkTimer);
    // One sound per blink tick while the alarm is not yet silenced.
    EXPECT_EQ(bar.sounds, 5);
    // Once the silence timer fires, ticks play nothing more, but the value stays in alarm and
    // keeps blinking.
    rules.OnTimer(PressureBarRules::kSilenceTimer);
    rules.OnTimer(PressureBarRules::kBlinkTimer);
    EXPECT_EQ(bar.sounds, 5);
    EXPECT_TRUE(rules.IsInAlarm(0)) << "silenced, the field still blinks";
    rules.SetPressure(200, 80, 0);
    rules.OnTimer(PressureBarRules::kBlinkTimer);
    EXPECT_EQ(bar.sounds, 6) << "the next reading sounds again";

    // Without beeping no sound, the fields still blink.
    rules.OnToggleBeeping();
    EXPECT_EQ(written["AlarmBeeping"], 0u);
    stored.beeping = false;
    rules.SetPressure(200, 80, 0);
    rules.OnTimer(PressureBarRules::kBlinkTimer);
    EXPECT_EQ(bar.sounds, 6);
    EXPECT_TRUE(rules.IsInAlarm(0));
}

// With blinking off nothing counts as in alarm, even 200/50, so the entry stays steady, keeps the
// normal colour and plays no sound although beeping is still on.
TEST_F(PressureBar, WithoutBlinkingNoValueIsInAlarm)
{
    rules.OnCreate();
    rules.Reset();
    rules.SetPressure(200, 50, 0);
    rules.OnToggleBlinking();
    EXPECT_EQ(written["AlarmBlinking"], 0u);
    stored.blinking = false;
    rules.OnTimer(PressureBarRules::kBlinkTimer);
    EXPECT_FALSE(rules.IsInAlarm(0));
    EXPECT_FALSE(rules.IsInAlarm(1));
    EXPECT_EQ(bar.fields[0], "200");
    rules.OnTimer(PressureBarRules::kBlinkTimer);
    EXPECT_EQ(bar.fields[0], "200") << "steady";
    EXPECT_EQ(rules.GetFieldColour(0), PressureBarRules::kNormalColour);
    EXPECT_EQ(bar.sounds, 0);

    // Reset stops the blink timer, puts "..." back in every entry and zeroes the values.
    rules.Reset();
    EXPECT_EQ(bar.timers.count(PressureBarRules::kBlinkTimer), 0u);
    EXPECT_EQ(bar.fields, (std::array<std::string, 4>{"...", "...", "...", "..."}));
    EXPECT_EQ(rules.GetValue(0), 0);
}

// Uses the settings key UiTest provides, which the rules read when built without an IO pair.
class PressureBarSettings : public UiTest {};

// A first run's band: exercise readings, a low diastolic among them, stay quiet; a pressure
// that has really fallen, or risen past the upper limit, alarms.
TEST_F(PressureBarSettings, TheFirstRunBandAlarmsOnlyOnAlarmingReadings)
{
    // From these cases the default band lets 200 and 40 pass, while 230 and 35 alarm on either
    // value.
    FakeBar bar;
    PressureBarRules rules(bar);
    rules.OnCreate();
    struct Case {
        int systolic, diastolic;
        bool systolicAlarm, diastolicAlarm;
    };
    for (const Case& c : {Case{120, 80, false, false}, Case{185, 70, false, false}, Case{200, 45, false, false},
                          Case{90, 40, false, false}, Case{230, 90, true, false}, Case{80, 35, false, true},
                          Case{35, 20, true, true}}) {
        rules.Reset();
        rules.SetPressure(c.systolic, c.diastolic, 0);
        EXPECT_EQ(rules.IsInAlarm(0), c.systolicAlarm) << c.systolic << "/" << c.diastolic;
        EXPECT_EQ(rules.IsInAlarm(1), c.diastolicAlarm) << c.systolic << "/" << c.diastolic;
    }
}

TEST_F(PressureBarSettings, LimitsAndFlagsComeFromTheSettingsKey)
{
    // The values are written before the rules are built and OnCreate runs, so those are what the
    // rules read.
    SetDword("AlarmSist", 170);
    SetDword("AlarmDiast", 90);
    SetDword("AlarmBlinking", 1);
    SetDword("AlarmBeeping", 0);
    FakeBar bar;
    PressureBarRules rules(bar);
    rules.OnCreate();
    EXPECT_TRUE(rules.IsBlinking());
    EXPECT_FALSE(rules.IsBeeping());
    // 175 is above the upper limit of 170 and 85 below the lower limit of 90, so both alarm.
    rules.SetPressure(175, 85, 0);  // above the upper limit, below the lower one
    EXPECT_EQ(rules.GetSettings().sist, 170);
    EXPECT_EQ(rules.GetSettings().diast, 90);
    EXPECT_TRUE(rules.IsInAlarm(0));
    EXPECT_TRUE(rules.IsInAlarm(1));
    // Beeping was 0, so the toggle writes 1 to the key, read back below.
    rules.OnToggleBeeping();
    DWORD beeping = 0;
    ASSERT_EQ(settings.QueryDWORDValue("AlarmBeeping", beeping), ERROR_SUCCESS);
    EXPECT_EQ(beeping, 1u);
}

}  // namespace
}  // namespace exercise_ui_test
