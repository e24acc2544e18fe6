// Protocol stages: the archive of every kind, the settings that pre-effort and recovery stages
// take, the load texts in the user's units and the METs of a stage.
#include "fixtures.h"

#include "zave/exercise/ergo_protocol_stage.h"

#include <functional>

namespace {

using namespace exercise_test;
using zave::exercise::SetUnitPreferenceSource;
using zave::exercise::UnitPreferences;

// Clears the unit preference source so that a source set in one test cannot change another test's
// load texts.
class Stages : public FirstRun {
protected:
    void TearDown() override
    {
        SetUnitPreferenceSource(nullptr);
        FirstRun::TearDown();
    }
};

// The stage body the file holds: duration, description, reserved, kind, O2 consumption.
std::string StageBody(int duration, const std::string& description, std::uint32_t reserved, int kind, int o2)
{
    // The body shared by every stage class. A subclass's own fields follow it.
    return Dword(duration) + Text(description) + Dword(reserved) + Dword(kind) + Dword(o2);
}

// Reads one object, and the AtEnd check fails the test if the object left bytes behind.
template <class Stage>
std::shared_ptr<Stage> Read(const std::string& bytes)
{
    zave::CArchive ar(bytes);
    auto stage = ar.ReadObject<Stage>();
    EXPECT_TRUE(ar.AtEnd());
    return stage;
}

TEST_F(Stages, EffortStagesArchiveTheirFieldsInFileOrder)
{
    const CErgoProtocolStageTreadmill treadmill(270, 1000, "Stage 1", 180, 46);
    // The treadmill kind is 8. The constructor takes the speed first, but the archive holds the
    // grade before the speed.
    const std::string treadmillBytes =
        NewClass("CErgoProtocolStageTreadmill") + StageBody(180, "Stage 1", 0, 8, 46) + Dword(1000) + Dword(270);
    EXPECT_EQ(Store(treadmill), treadmillBytes);
    auto readTreadmill = Read<CErgoProtocolStageTreadmill>(treadmillBytes);
    ASSERT_TRUE(readTreadmill);
    EXPECT_EQ(readTreadmill->GetSpeed(), 270);
    EXPECT_EQ(readTreadmill->GetGrade(), 1000);
    EXPECT_EQ(readTreadmill->GetDescription(), "Stage 1");
    EXPECT_EQ(readTreadmill->GetDuration(), 180);
    EXPECT_EQ(readTreadmill->GetO2Consumption(), 46);
    EXPECT_EQ(readTreadmill->GetKind(), CErgoProtocolStage::kKindTreadmill);

    const CErgoProtocolStageBycicle bicycle(75, "Stage 3", 120, 13000);
    // The bicycle kind is 1, and its load follows the body.
    const std::string bicycleBytes =
        NewClass("CErgoProtocolStageBycicle") + StageBody(120, "Stage 3", 0, 1, 13000) + Dword(75);
    EXPECT_EQ(Store(bicycle), bicycleBytes);
    auto readBicycle = Read<CErgoProtocolStageBycicle>(bicycleBytes);
    ASSERT_TRUE(readBicycle);
    EXPECT_EQ(readBicycle->GetLoad(), 75);
    EXPECT_EQ(readBicycle->GetO2Consumption(), 13000);
    EXPECT_EQ(readBicycle->GetKind(), CErgoProtocolStage::kKindBicycle);
}

TEST_F(Stages, TheReservedValueIsWrittenBackAndTheClassKeepsItsKind)
{
    // A base stage with a reserved value and a plain treadmill stage whose stored kind claims a
    // recovery stage.
    const std::string base = NewClass("CErgoProtocolStage") + StageBody(60, "Warm-up", 0xCAFEBABE, 0, 20);
    auto stage = Read<CErgoProtocolStage>(base);
    ASSERT_TRUE(stage);
    EXPECT_EQ(stage->GetKind(), CErgoProtocolStage::kKindStage);
    // A base stage has no load, so both load texts are empty.
    EXPECT_EQ(stage->GetLoadText(), "");
    EXPECT_EQ(stage->GetLoadShortText(), "");
    EXPECT_EQ(Store(*stage), base);

    // The stored kind is 32, the recovery kind. Reading it as a plain treadmill stage still
    // reports kKindTreadmill, so the kind follows the class, not the file.
    const std::string claimed =
        NewClass("CErgoProtocolStageTreadmill") + StageBody(60, "Stage", 0, 32, 20) + Dword(0) + Dword(100);
    auto treadmill = Read<CErgoProtocolStageTreadmill>(claimed);
    ASSERT_TRUE(treadmill);
    EXPECT_EQ(treadmill->GetKind(), CErgoProtocolStage::kKindTreadmill);
}

TEST_F(Stages, ADurationOutsideTheClockIsADamagedStage)
{
    // 2,147,484 is the smallest number of seconds whose thousandfold exceeds 2,147,483,647.
    // 0xFFFFFFFF is the largest value the dword can hold.
    for (std::uint32_t duration : {0xFFFFFFFFu, 2'147'484u}) {
        const std::string bytes =
            NewClass("CErgoProtocolStageTreadmill") + StageBody(0, "Stage", 0, 8, 0).replace(0, 4, Dword(duration)) +
            Dword(0) + Dword(100);
        zave::CArchive ar(bytes);
        EXPECT_THROW(ar.ReadObject<CErgoProtocolStage>(), zave::ArchiveError) << duration;
    }
}

// Each pre-effort and recovery class, with the settings values it must end up with (those of a
// first run, RecoveryNumber 1).
struct SettingsStageCase {
    const char* className;
    int kind;
    bool bicycle;
    int load;  // or speed
    int grade;
    const char* description;
    int duration;
    int o2;
};

// The kinds are 2, 4, 16 and 32. The expected values are those the settings give on a first run.
const SettingsStageCase kSettingsStages[] = {
    {"CErgoProtocolStageByciclePreEffort", 2, true, 25, 0, "Pre-Esfuerzo", 120, 5000},
    {"CErgoProtocolStageBycicleRecovery", 4, true, 25, 0, "Recuperacion", 60, 5000},
    {"CErgoProtocolStageTreadmillPreEffort", 16, false, 272, 0, "Pre-Esfuerzo", 120, 25},
    {"CErgoProtocolStageTreadmillRecovery", 32, false, 150, 0, "Recuperacion", 60, 20},
};

std::string SettingsStageBytes(const SettingsStageCase& c, int load, int grade, const std::string& description,
                               int duration, int o2)
{
    std::string bytes = NewClass(c.className) + StageBody(duration, description, 0, c.kind, o2);
    // Bicycle stages end with the load alone. Treadmill stages end with the grade, then the speed.
    return c.bicycle ? bytes + Dword(load) : bytes + Dword(grade) + Dword(load);
}

TEST_F(Stages, PreEffortAndRecoveryStagesReadTheSettingsNotTheFile)
{
    for (const SettingsStageCase& c : kSettingsStages) {
        SCOPED_TRACE(c.className);
        // Even a duration no stage could have: the settings replace it.
        const std::string fromFile = SettingsStageBytes(c, 999, 777, "from the file", -1, 9);
        zave::CArchive ar(fromFile);
        auto stage = ar.ReadObject<CErgoProtocolStage>();
        ASSERT_TRUE(stage);
        EXPECT_EQ(stage->GetRuntimeClass()->Name(), c.className);
        EXPECT_EQ(stage->GetKind(), c.kind);
        EXPECT_EQ(stage->GetDescription(), c.description);
        EXPECT_EQ(stage->GetDuration(), c.duration);
        EXPECT_EQ(stage->GetO2Consumption(), c.o2);
        if (c.bicycle) {
            EXPECT_EQ(dynamic_cast<CErgoProtocolStageBycicle&>(*stage).GetLoad(), c.load);
        } else {
            EXPECT_EQ(dynamic_cast<CErgoProtocolStageTreadmill&>(*stage).GetSpeed(), c.load);
            EXPECT_EQ(dynamic_cast<CErgoProtocolStageTreadmill&>(*stage).GetGrade(), c.grade);
        }
        // Written back, the stage holds the settings' values.
        EXPECT_EQ(Store(*stage), SettingsStageBytes(c, c.load, c.grade, c.description, c.duration, c.o2));
    }
}

TEST_F(Stages, ChangedSettingsReachANewAndARefreshedStage)
{
    // Settings changed before construction are picked up by the new stage.
    SetDword("PreEffortTreadmillSpeed", 320);
    SetDword("PreEffortTreadmillAngle", 250);
    SetString("PreEffortTreadmillDescription", "Warm-up walk");
    CErgoProtocolStageTreadmillPreEffort stage;
    EXPECT_EQ(stage.GetSpeed(), 320);
    EXPECT_EQ(stage.GetGrade(), 250);
    EXPECT_EQ(stage.GetDescription(), "Warm-up walk");

    // A change made after construction reaches the stage only through RefreshStageFromSettings.
    // That call returns false for a plain effort stage, which takes nothing from the settings.
    SetDword("PreEffortTreadmillExpectedDuration", 90);
    EXPECT_TRUE(zave::exercise::RefreshStageFromSettings(stage));
    EXPECT_EQ(stage.GetDuration(), 90);

    CErgoProtocolStageTreadmill effort(500, 0, "Stage", 60, 30);
    EXPECT_FALSE(zave::exercise::RefreshStageFromSettings(effort));
}

TEST_F(Stages, RecoveryNumberChoosesTheRecoveryDuration)
{
    const char* names[] = {"RecoveryDuration1", "RecoveryDuration2", "RecoveryDuration3", "RecoveryDuration4",
                           "RecoveryDuration5"};
    for (int i = 0; i < 5; ++i) {
        // The durations 61 to 65 make each slot identifiable by its value.
        SetDword(names[i], static_cast<DWORD>(61 + i));
    }
    struct Case {
        DWORD number;
        int duration;
    };
    // RecoveryNumber values 1 to 5 pick their own slot. The values 0, 6 and 0xFFFFFFFF all fall to
    // the fifth.
    for (const Case& c : {Case{1, 61}, Case{3, 63}, Case{5, 65}, Case{0, 65}, Case{6, 65}, Case{0xFFFFFFFF, 65}}) {
        SetDword("RecoveryNumber", c.number);
        EXPECT_EQ(CErgoProtocolStageTreadmillRecovery().GetDuration(), c.duration) << c.number;
        EXPECT_EQ(CErgoProtocolStageBycicleRecovery().GetDuration(), c.duration) << c.number;
    }

    // The recovery stage of a running test lasts the next period once RecoveryNumber moves on.
    SetDword("RecoveryNumber", 1);
    // The stage keeps the duration it was built with until ReadSettings is called again.
    CErgoProtocolStageTreadmillRecovery recovery;
    SetDword("RecoveryNumber", 2);
    recovery.ReadSettings();
    EXPECT_EQ(recovery.GetDuration(), 62);
}

TEST_F(Stages, MissingSettingsGiveZeroesAndAnEmptyDescription)
{
    // Deleting all four bicycle pre-effort values leaves zeroes and an empty description.
    for (const char* name : {"PreEffortBicycleLoad", "PreEffortBicycleDescription", "PreEffortBicycleExpectedDuration",
                             "PreEffortBicycleO2cons"}) {
        DeleteValue(name);
    }
    const CErgoProtocolStageByciclePreEffort stage;
    EXPECT_EQ(stage.GetLoad(), 0);
    EXPECT_EQ(stage.GetDescription(), "");
    EXPECT_EQ(stage.GetDuration(), 0);
    EXPECT_EQ(stage.GetO2Consumption(), 0);
}

TEST_F(Stages, LoadTextsFollowTheUnitPreferences)
{
    const CErgoProtocolStageBycicle bicycle(75, "Stage", 120, 0);
    const CErgoProtocolStageTreadmill treadmill(270, 1000, "Stage", 180, 46);

    // From the settings, as before the document exists.
    SetDword("PreferedW", 1);
    SetDword("PreferedKM", 1);
    EXPECT_EQ(bicycle.GetLoadText(), "Load: 75 W");
    EXPECT_EQ(bicycle.GetLoadShortText(), "Load: 75 W");
    EXPECT_EQ(treadmill.GetLoadText(), "2.70 km/h 10.00 %");
    EXPECT_EQ(treadmill.GetLoadShortText(), "2.7-10.0");
    SetDword("PreferedW", 0);
    SetDword("PreferedKM", 0);
    // 75 W shows as 75 × 6 = 450 Kgm/min. 2.70 km/h / 1.6 = 1.6875, shown as 1.69 mi/h and 1.7 in
    // the short text.
    EXPECT_EQ(bicycle.GetLoadText(), "450 Kgm/min");
    EXPECT_EQ(treadmill.GetLoadText(), "1.69 mi/h 10.00 %");
    EXPECT_EQ(treadmill.GetLoadShortText(), "1.7-10.0");

    // From the document's preferences once it gives them.
    SetUnitPreferenceSource([] { return UnitPreferences{true, true}; });
    EXPECT_EQ(bicycle.GetLoadShortText(), "Load: 75 W");
    EXPECT_EQ(treadmill.GetLoadText(), "2.70 km/h 10.00 %");
}

TEST(StageMets, TreadmillStagesHoldThemBicycleStagesAreConvertedByWeight)
{
    const CErgoProtocolStageTreadmill treadmill(270, 1000, "Stage", 180, 46);
    const CErgoProtocolStageBycicle bicycle(100, "Stage", 120, 15700);
    // Treadmill stages, of either protocol type, return their stored O2 value as METs times 10.
    EXPECT_EQ(zave::exercise::StageMets("Treadmill", treadmill, 70.0f), 46);
    EXPECT_EQ(zave::exercise::StageMets("Treadmill_Rampa", treadmill, 70.0f), 46);
    // 15700 is ml/min times 10. 1570 / 70 / 3.5 = 6.41 METs, giving 64.
    EXPECT_EQ(zave::exercise::StageMets("Bicycle", bicycle, 70.0f), 64);  // 1570 ml/min / 70 kg / 3.5
    // A weight of zero gives 0 METs instead of a division by zero.
    EXPECT_EQ(zave::exercise::StageMets("Bicycle", bicycle, 0.0f), 0);
}

}  // namespace
