// The blood-pressure entries: what they keep, what they refuse, and the readings Start Test and
// End Test record from them.

#include "ui_fixture.h"

#include "zave/exercise/ui/blood_pressure.h"
#include "zave/exercise/ui/ui_support.h"

namespace exercise_ui_test {
namespace {

using namespace zave::exercise::ui;

// A number may carry one sign and surrounding spaces and must fit an int; empty or blank text, any
// other character, an inner space, a decimal point, a lone sign or a value past 2147483647 is
// refused.
TEST(WholeNumber, ReadsAsTheFrameworkReadsAnInteger)
{
    struct Case {
        const char* text;
        bool taken;
        int value;
    };
    for (const Case& c : {Case{"120", true, 120}, Case{"  80 ", true, 80}, Case{"-5", true, -5}, Case{"+7", true, 7},
                          Case{"0", true, 0}, Case{"2147483647", true, 2147483647}, Case{"", false, 0},
                          Case{"   ", false, 0}, Case{"12a", false, 0}, Case{"1 2", false, 0}, Case{"1.5", false, 0},
                          Case{"-", false, 0}, Case{"2147483648", false, 0}, Case{"99999999999999999999", false, 0}}) {
        // 42 is a sentinel: a refused text must leave the output untouched.
        int value = 42;
        EXPECT_EQ(ParseWholeNumber(c.text, value), c.taken) << c.text;
        EXPECT_EQ(value, c.taken ? c.value : 42) << c.text;
    }
}

class PressureEntry : public UiTest {};

// Accept returns nothing when both texts are taken, and otherwise a refusal naming the message and
// the field index, 0 for systolic and 1 for diastolic; the caption puts the stage name in
// brackets.
TEST_F(PressureEntry, OneReadingNamesItsStageAndRefusesWhatIsNotANumber)
{
    BloodPressureEntry entry;
    entry.SetStageName("Stage 2");
    EXPECT_EQ(entry.GetCaption(), "[Stage 2] Enter Blood Pressure");
    // The leading space in " 85" is accepted, as ParseWholeNumber allows.
    EXPECT_FALSE(entry.Accept("135", " 85"));
    EXPECT_EQ(entry.GetSystolic(), 135);
    EXPECT_EQ(entry.GetDiastolic(), 85);

    const auto systolic = entry.Accept("", "90");
    ASSERT_TRUE(systolic);
    EXPECT_EQ(systolic->message, "Please enter an integer.");
    EXPECT_EQ(systolic->field, 0);
    // "9O" ends in a letter, so the diastolic field, index 1, is refused.
    const auto diastolic = entry.Accept("140", "9O");
    ASSERT_TRUE(diastolic);
    EXPECT_EQ(diastolic->field, 1);
    // A refused OK takes nothing.
    EXPECT_EQ(entry.GetSystolic(), 135);
    EXPECT_EQ(entry.GetDiastolic(), 85);
}

// The pairs enabled follow the positions asked for, in the order lying, seated, standing; when
// none is asked for, only the standing pair is enabled.
TEST_F(PressureEntry, BasalOpensWithTheDocumentsValuesAndItsPositions)
{
    struct Case {
        BasalPositions positions;
        std::array<bool, 3> enabled;
    };
    for (const Case& c : {Case{{true, true, true}, {true, true, true}}, Case{{false, true, false}, {false, true, false}},
                          Case{{false, false, false}, {false, false, true}},
                          Case{{true, false, true}, {true, false, true}}}) {
        BasalPressureEntry entry;
        // Open takes the flag that shows the values, six values in lying, seated, standing order
        // with systolic before diastolic, and the positions.
        entry.Open({false, {}, c.positions});
        for (int p = kLying; p <= kStanding; ++p)
            EXPECT_EQ(entry.IsPairEnabled(BasalPosition(p)), c.enabled[std::size_t(p)]) << p;
    }

    BasalPressureEntry entry;
    entry.SetTitle("Basal");
    EXPECT_EQ(entry.GetCaption(), "[Basal] Enter Blood Pressure");
    entry.Open({false, {120, 80, 125, 82, 130, 85}, {}});
    // With the flag false the fields show "0" instead of the values passed.
    EXPECT_EQ(entry.GetFieldText(0), "0") << "without the document's flag its values are not shown";
    entry.Open({true, {120, 80, 125, 82, 130, 85}, {}});
    EXPECT_EQ(entry.GetFieldText(0), "120");
    EXPECT_EQ(entry.GetFieldText(5), "85");

    // Field 2 is the seated systolic; the refusal stops the whole OK, so the lying pair keeps 120.
    const auto refused = entry.Accept({"110", "70", "x", "72", "115", "75"});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->field, 2);
    EXPECT_EQ(entry.GetLyingSystolic(), 120) << "a refused OK takes nothing";
    EXPECT_FALSE(entry.Accept({"110", "70", "112", "72", "115", "75"}));
    EXPECT_EQ((std::array{entry.GetLyingSystolic(), entry.GetLyingDiastolic(), entry.GetSeatedSystolic(),
                          entry.GetSeatedDiastolic(), entry.GetStandingSystolic(), entry.GetStandingDiastolic()}),
              (std::array{110, 70, 112, 72, 115, 75}));
}

TEST_F(PressureEntry, StartTestRecordsEachPositionsPressuresInTheRowThatClosesItsLine)
{
    // Lying 110/70, seated 112/72, standing 115/75: each row holds the reading of the position
    // before it, the pre-effort row the last one's.
    const BasalValues values{110, 70, 112, 72, 115, 75};
    // The basal rows take the last number, 10000, and the pre-effort row the one before it, 20000,
    // together with the "1.0-0.0" text and a 1 in the third place where basal rows have 0.
    const auto all = BasalStartReadings(values, {true, true, true}, "Pre-Effort", "1.0-0.0", 20000, 10000);
    const std::vector<PressureReading> expected = {
        {0, 0, 0, "Basal Acostado", 10000, "", 0},
        {110, 70, 0, "Basal Sentado", 10000, "", 0},
        {112, 72, 0, "Basal Parado", 10000, "", 0},
        {115, 75, 1, "Pre-Effort", 20000, "1.0-0.0", 0},
    };
    EXPECT_EQ(all, expected);

    // With only seated asked for there are two rows: "Basal Sentado" with 0/0 and the pre-effort
    // row with the seated pair.
    const auto seated = BasalStartReadings(values, {false, true, false}, "Pre-Effort", "", 5000, 0);
    ASSERT_EQ(seated.size(), 2u);
    EXPECT_EQ(seated[0], (PressureReading{0, 0, 0, "Basal Sentado", 0, "", 0}));
    EXPECT_EQ(seated[1], (PressureReading{112, 72, 1, "Pre-Effort", 5000, "", 0}));

    // No position asked for: the standing pair is the one the dialog enabled.
    const auto none = BasalStartReadings(values, {false, false, false}, "Pre-Effort", "", 5000, 0);
    ASSERT_EQ(none.size(), 2u);
    EXPECT_EQ(none[0], (PressureReading{0, 0, 0, "Basal", 0, "", 0}));
    EXPECT_EQ(none[1], (PressureReading{115, 75, 1, "Pre-Effort", 5000, "", 0}));

    // What a prompt closed without OK held: a reading only when both fields are whole numbers.
    EXPECT_EQ(ReadTypedPressure({"132", "84"}), (std::pair{132, 84}));
    EXPECT_EQ(ReadTypedPressure({"132", ""}), std::nullopt);
    // "0" and empty both count as nothing typed; any other text counts.
    EXPECT_FALSE(IsAnythingTyped({"0", "0"}));
    EXPECT_FALSE(IsAnythingTyped({"", "0"}));
    EXPECT_TRUE(IsAnythingTyped({"132", ""}));

    // The end reading keeps the given values and numbers, names itself "Test completed", and puts
    // -1 in the last place where start readings have 0.
    EXPECT_EQ(EndTestReading(150, 90, 7, 600000), (PressureReading{150, 90, 7, "Test completed", 600000, "", -1}));
}

}  // namespace
}  // namespace exercise_ui_test
