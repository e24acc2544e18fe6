// The Configuration pages' rules on a study document: conversions that come back as they were
// stored, the checks of typed values, the Part's edge cases of each page, and an untouched page
// that writes nothing.

#include "zave/settings_pages/format_page.h"
#include "zave/settings_pages/plain_pages.h"
#include "zave/settings_pages/stage_pages.h"

#include "zave/testing/document/document_fixture.h"
#include "zave/core/settings.h"
#include "zave/registry.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace zave::settings_pages;
using document_test::DocumentFixture;

// Every value of the settings key as text, to see that nothing was written.
std::map<std::string, std::string> SettingsSnapshot()
{
    // Opens the general settings key for reading and records each value with a type tag, "s:" for
    // text and "d:" for a DWORD. A value rewritten with another type therefore shows as a change.
    // Values of other types are left out, and a key that cannot be opened gives an empty map.
    std::map<std::string, std::string> values;
    CRegKey key;
    key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_READ);
    std::string name;
    // EnumValue fails past the last value, which ends the loop.
    for (DWORD i = 0; key.EnumValue(i, name) == ERROR_SUCCESS; ++i) {
        std::string text;
        DWORD number = 0;
        if (key.QueryStringValue(name.c_str(), text) == ERROR_SUCCESS)
            values[name] = "s:" + text;
        else if (key.QueryDWORDValue(name.c_str(), number) == ERROR_SUCCESS)
            values[name] = "d:" + std::to_string(number);
    }
    return values;
}

std::string Label(int control)
{
    // Labels only the controls these tests expect to be refused. Any other control gets an empty
    // label, and its message then stands without one.
    static const std::map<int, std::string> labels = {
        {1229, "Tachycardia:"}, {StagePage::kLoad, "Load:"}, {StagePage::kSpeed, "Speed:"}, {1250, "Duration:"}};
    const auto found = labels.find(control);
    return found == labels.end() ? std::string() : found->second;
}

class Pages : public DocumentFixture {
protected:
    // A missing setting reads as ~0ul, which no expected value equals, so a value that was never
    // written fails the check.
    unsigned long Stored(const char* name) { return ReadSettingNumber(Document(), name).value_or(~0ul); }
};

TEST(StageUnits, ShownValuesComeBackAsTheyWereStored)
{
    using namespace units;
    // 100 W is 600 kgm/min; a typed load is rounded to whole watts.
    EXPECT_EQ(ShowLoad(100, false), "600");
    EXPECT_EQ(ParseLoad("600", false), 100);
    // At the 600-for-100 ratio above, 100 kgm/min is about 16.67 W, rounded to 17. 17 W shows as
    // 102, and 102 reads back as 17, so a round trip can change the typed text but never the
    // stored watts.
    EXPECT_EQ(ParseLoad("100", false), 17);
    EXPECT_EQ(ShowLoad(17, false), "102");
    EXPECT_EQ(ParseLoad("102", false), 17);
    // 16.00 km/h is 10.00 mi/h; the grade keeps its hundredths.
    EXPECT_EQ(ShowSpeed(1600, false), "10.00");
    EXPECT_EQ(ParseSpeed("10.00", false), 1600);
    // A comma is read as the decimal mark as well.
    EXPECT_EQ(ParseSpeed("10,00", false), 1600);
    EXPECT_EQ(ShowGrade(275), "2.75");
    EXPECT_EQ(ParseGrade("2.75"), 275);
    // Stored values are hundredths. Each one must come back unchanged after being shown and read
    // again, with speeds in km/h.
    for (int stored : {0, 150, 270, 1604, 1610, 2999}) {
        EXPECT_EQ(ParseSpeed(ShowSpeed(stored, true), true), stored) << stored;
        EXPECT_EQ(ParseGrade(ShowGrade(stored)), stored) << stored;
    }
    for (int watts : {0, 25, 99, 999})
        EXPECT_EQ(ParseLoad(ShowLoad(watts, false), false), watts) << watts;
    // What no stage can hold is refused.
    for (const char* text : {"abc", "-1", "30.01", "1.2.3", "5 km"})
        EXPECT_FALSE(ParseSpeed(text, true).has_value()) << text;
    // 1000 W is past the greatest load and a grade of 40 past the greatest grade, so both are
    // refused.
    EXPECT_FALSE(ParseLoad("1000", true).has_value());
    EXPECT_FALSE(ParseGrade("40").has_value());
    // ReadWhole trims spaces, gives the default for empty text and refuses trailing letters.
    EXPECT_EQ(ReadWhole(" 42 ", 0), 42);
    EXPECT_EQ(ReadWhole("", 7), 7);
    EXPECT_FALSE(ReadWhole("12x", 0).has_value());
}

TEST_F(Pages, PreEffortShowsThePreferredUnitsAndStoresWhatWasTyped)
{
    CMervaneDoc& doc = Document();
    doc.SetPreferedW(0);   // kgm/min
    doc.SetPreferedKM(0);  // mi/h
    // Settings hold the document's own units: watts, and hundredths of km/h.
    SetSetting("PreEffortBicycleLoad", DWORD(100));
    SetSetting("PreEffortTreadmillSpeed", DWORD(1600));
    PreEffortPage page(doc);
    // The page shows them in the preferred units: 100 W as 600 kgm/min, and 1600 as 10.00 mi/h.
    EXPECT_EQ(page.Text(StagePage::kLoad), "600");
    EXPECT_EQ(page.Text(StagePage::kSpeed), "10.00");
    EXPECT_EQ(page.LoadUnit(), "Kgm/min");
    EXPECT_EQ(page.SpeedUnit(), "mi/h");

    page.SetText(StagePage::kLoad, "100");
    page.SetText(StagePage::kGrade, "2.75");
    // A duration of 5 and an empty one both pass Check. Both are stored as 20, and the field then
    // shows 20 too.
    page.SetText(PreEffortPage::kTreadmillDuration, "5");
    page.SetText(PreEffortPage::kBicycleDuration, "");
    page.SetText(StagePage::kBicycleDescription, "Warm-up");
    EXPECT_FALSE(page.Check(Label).has_value());
    page.Save(doc);
    // The typed 100 kgm/min is stored as 17 W, the untouched speed keeps 1600, and the grade 2.75
    // becomes 275.
    EXPECT_EQ(Stored("PreEffortBicycleLoad"), 17u);
    EXPECT_EQ(Stored("PreEffortTreadmillSpeed"), 1600u);
    EXPECT_EQ(Stored("PreEffortTreadmillAngle"), 275u);
    EXPECT_EQ(Stored("PreEffortTreadmillExpectedDuration"), 20u);
    EXPECT_EQ(Stored("PreEffortBicycleExpectedDuration"), 20u);
    EXPECT_EQ(page.Text(PreEffortPage::kTreadmillDuration), "20");
    EXPECT_EQ(ReadSettingText(doc, "PreEffortBicycleDescription").text, "Warm-up");

    PreEffortPage again(doc);
    // A fresh page reads the stored 17 W, so it shows 102 rather than the 100 that was typed.
    EXPECT_EQ(again.Text(StagePage::kLoad), "102");
    EXPECT_EQ(again.Text(StagePage::kGrade), "2.75");
}

TEST_F(Pages, TypedValuesAreCheckedWithTheFieldsLabel)
{
    CMervaneDoc& doc = Document();
    doc.SetPreferedKM(0);
    PreEffortPage page(doc);
    page.SetText(StagePage::kSpeed, "fast");
    // The refused field is reported with its control, and its label comes before the range
    // message. In mi/h the range quotes the greatest speed converted and shown to two places.
    std::optional<Refusal> refusal = page.Check(Label);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->control, StagePage::kSpeed);
    EXPECT_EQ(refusal->message, "Speed: Please enter a number between 0.00 and 18.75.");
    page.SetText(StagePage::kSpeed, "3.50");
    // Once the speed reads, a duration past 3600 is the next refusal.
    page.SetText(PreEffortPage::kTreadmillDuration, "4000");
    refusal = page.Check(Label);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->message, "Duration: Please enter an integer between 20 and 3600.");

    // The alarms are a plain array of texts, loaded from and saved to the document without a page
    // object.
    AlarmsPage::Texts alarms = AlarmsPage::Load(doc);
    alarms[0] = "abc";
    refusal = AlarmsPage::Check(alarms, Label);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->control, 1229);
    EXPECT_EQ(refusal->message, "Tachycardia: Please enter an integer between 0 and 300.");
    // 301 is just past the greatest rate, so it is refused.
    alarms[0] = "301";
    EXPECT_TRUE(AlarmsPage::Check(alarms, Label).has_value());
    alarms[0] = "";  // an empty field stands for 0
    EXPECT_FALSE(AlarmsPage::Check(alarms, Label).has_value());
}

TEST_F(Pages, AlarmsAndRecoveryStoreTheirValuesAndTheLiveLimitsFollow)
{
    CMervaneDoc& doc = Document();
    // Save gets the loaded texts as well as the typed ones, so it can tell which fields changed.
    const AlarmsPage::Texts loaded = AlarmsPage::Load(doc);
    EXPECT_EQ(loaded[0], "180");
    AlarmsPage::Texts typed = loaded;
    typed[0] = "170";
    // An emptied field is stored as 0.
    typed[1] = "";
    AlarmsPage::Save(doc, typed, loaded);
    EXPECT_EQ(Stored("AlarmTachy"), 170u);
    EXPECT_EQ(Stored("AlarmBrady"), 0u);
    // The document's live limit follows the saved value at once.
    EXPECT_EQ(doc.GetAlarmTachy(), 170);

    RecoveryPage recovery(doc);
    recovery.SetText(RecoveryPage::kFirstDuration, "5");
    EXPECT_FALSE(recovery.Check(Label).has_value());
    recovery.Save(doc);
    EXPECT_EQ(Stored("RecoveryDuration1"), 5u) << "recovery lengths have no least value";
}

TEST_F(Pages, UntouchedPagesWriteNothing)
{
    CMervaneDoc& doc = Document();
    doc.SetPreferedKM(0);
    SetSetting("RecoveryTreadmillSpeed", DWORD(1604));  // shows 10.03 or 10.02 mi/h, neither exact
    // The snapshot is taken first, and then every page is loaded and saved untouched. An unchanged
    // field must not be written back, or the inexact 1604 would be replaced by a rounded value.
    const auto before = SettingsSnapshot();
    PreEffortPage preEffort(doc);
    RecoveryPage recovery(doc);
    EXPECT_FALSE(preEffort.Check(Label).has_value());
    preEffort.Save(doc);
    recovery.Save(doc);
    const AlarmsPage::Texts alarms = AlarmsPage::Load(doc);
    AlarmsPage::Save(doc, alarms, alarms);
    const ActorsPage::Fields actors = ActorsPage::Load(doc);
    ActorsPage::Save(doc, actors, actors);
    // FilterPage gets its loaded value twice, once as typed and once as loaded.
    FilterPage::Save(doc, FilterPage::Load(doc), FilterPage::Load(doc));
    EXPECT_EQ(SettingsSnapshot(), before);
}

// The first-run descriptions are stage keys: the fields show them in the chosen language, an
// untouched field keeps the key, a typed one stores what was typed.
TEST_F(Pages, StageKeysShowTheirNamesAndStayStored)
{
    CMervaneDoc& doc = Document();
    PreEffortPage preEffort(doc);
    // Each description field shows the stage key's name in the chosen language.
    EXPECT_EQ(preEffort.Text(StagePage::kBicycleDescription), "Pre-effort");
    EXPECT_EQ(preEffort.Text(StagePage::kTreadmillDescription), "Pre-effort");
    RecoveryPage recovery(doc);
    EXPECT_EQ(recovery.Text(StagePage::kTreadmillDescription), "Recovery");
    preEffort.Save(doc);
    recovery.SetText(StagePage::kBicycleDescription, "Cool-down");
    recovery.Save(doc);
    // An untouched field stores the key itself, not the name it showed; only the typed field
    // stores its text.
    EXPECT_EQ(ReadSettingText(doc, "PreEffortBicycleDescription").text, "Pre-Esfuerzo");
    EXPECT_EQ(ReadSettingText(doc, "PreEffortTreadmillDescription").text, "Pre-Esfuerzo");
    EXPECT_EQ(ReadSettingText(doc, "RecoveryTreadmillDescription").text, "Recuperacion");
    EXPECT_EQ(ReadSettingText(doc, "RecoveryBicycleDescription").text, "Cool-down");
}

TEST_F(Pages, FilterPrefixesAndDevicesFollowTheirRules)
{
    CMervaneDoc& doc = Document();
    // A line-filter value outside 1 to 3 shows 50 Hz and is stored as 1.
    for (int value : {0, 4}) {
        doc.SetLineFilterDefault(value);
        const int shown = FilterPage::Load(doc);
        // Both stray values load as the same choice, and saving that choice stores 1 even though
        // it was not changed.
        EXPECT_EQ(shown, 1192);
        FilterPage::Save(doc, shown, shown);
        EXPECT_EQ(Stored("LineFilterDefault"), 1u);
    }

    ActorsPage::Fields actors = ActorsPage::Load(doc);
    const ActorsPage::Fields loaded = actors;
    // A fifteen-letter patient prefix is kept whole.
    actors.patientPrefix = "ABCDEFGHIJKLMNO";
    actors.operatorPrefix = "OPR";
    ActorsPage::Save(doc, actors, loaded);
    EXPECT_EQ(ActorsPage::Load(doc).patientPrefix, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(ActorsPage::Load(doc).operatorPrefix, "OPR");

    // The port dialog is due only after India or Digistress was chosen in the list.
    ErgoPage::Fields ergo = ErgoPage::Load(doc);
    ergo.treadmill = ErgoPage::kIndia;
    // Save returns whether the port dialog is due. It is true for India chosen from the list,
    // false when the third argument says the list was not used, and false for type 2.
    EXPECT_TRUE(ErgoPage::Save(doc, ergo, true));
    EXPECT_EQ(doc.GetTreadmillType(), ErgoPage::kIndia);
    EXPECT_FALSE(ErgoPage::Save(doc, ergo, false));
    ergo.treadmill = 2;
    EXPECT_FALSE(ErgoPage::Save(doc, ergo, true));
    // The list offers six treadmills, with India last.
    EXPECT_EQ(ErgoPage::TreadmillNames().size(), 6u);
    EXPECT_EQ(ErgoPage::TreadmillNames().back(), "India");
}

TEST(PrintFormatPage, AThreeLeadFormatComesBackAsItWasAndLayoutsOfferTheirFirstLeads)
{
    // The arguments are 3 rows, 1 column, format 1, speed 25, no rhythm strip, the D2V2V5 first
    // lead, background 0xE00 and scale 100, with the measurements and beat colour at 0.
    const CPrintFormat threeLeads(3, 1, 1, 25, CPrintFormat::kNoRhythmStrip, CPrintFormat::kD2V2V5Layout, 0xE00, 100, 0,
                                  0, 0, 0);
    PrintFormatChoices choices;
    choices.SetPrintFormat(threeLeads);
    EXPECT_TRUE(choices.IsThreeLeadPage());
    EXPECT_EQ(choices.GetLayout(), "1 : 3 ");
    // With nothing changed, the made format equals the one that was set, field for field.
    EXPECT_EQ(choices.CreatePrintFormat(), threeLeads) << "an untouched page keeps its format";
    // Turning on the beat measurements changes only that field; the layout, first lead and rhythm
    // strip stay as they were.
    choices.SetMeasurements(true, false, false);
    const CPrintFormat made = choices.CreatePrintFormat();
    EXPECT_EQ(made.GetRows(), 3);
    EXPECT_EQ(made.GetColums(), 1);
    EXPECT_EQ(made.GetFirstLead(), CPrintFormat::kD2V2V5Layout);
    EXPECT_EQ(made.GetRithmCh(), CPrintFormat::kNoRhythmStrip);
    EXPECT_EQ(made.GetMeasurementsBeat(), 1);

    // Each layout offers its own first leads: four for "1 : 3 ", two for "6 : 1 " and eleven for
    // "2 : 1 ".
    EXPECT_EQ(PrintFormatChoices::FirstLeadsOf("1 : 3 "), (std::vector<std::string>{"D1", "AVR", "V1", "V4"}));
    EXPECT_EQ(PrintFormatChoices::FirstLeadsOf("6 : 1 "), (std::vector<std::string>{"D1", "V1"}));
    EXPECT_EQ(PrintFormatChoices::FirstLeadsOf("2 : 1 ").size(), 11u);
    // Both 4 by 7 and 9 by 9 come back as "4 : 3 ".
    EXPECT_EQ(PrintFormatChoices::LayoutTextOf(4, 7), "4 : 3 ");
    EXPECT_EQ(PrintFormatChoices::LayoutTextOf(9, 9), "4 : 3 ");

    choices.SetThreeLeadPage(false);
    // The layout text gives columns first: "2 : 6 " makes two columns of six rows.
    choices.SetLayout("2 : 6 ");
    choices.SetGrid(0);
    choices.SetScale("20");
    const CPrintFormat twoBySix = choices.CreatePrintFormat();
    EXPECT_EQ(twoBySix.GetColums(), 2);
    EXPECT_EQ(twoBySix.GetRows(), 6);
    // SetGrid(0) clears the 0x600 bits that the 0xE00 background had set.
    EXPECT_EQ(twoBySix.GetBkFormat() & 0x600, 0);
    // A scale of "20" is stored as 200.
    EXPECT_EQ(twoBySix.GetmmPermV(), 200);
    EXPECT_EQ(twoBySix.GetBeatSelectColor(), 0);
    // The beat select colour stays 0 until it is set, and is 1 afterwards.
    choices.SetBeatSelectColor(true);
    EXPECT_EQ(choices.CreatePrintFormat().GetBeatSelectColor(), 1);
}

}  // namespace
