// The ramp files and the ramp builder: the file layout against hand-made bytes, damaged files,
// the row a patient gets, and the protocol built from it.

#include "zave/exercise/default_ramp_tables.h"
#include "fixtures.h"
#include "zave/exercise/ergo_protocol_rampa_tread.h"
#include "zave/paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace exercise_test;
using namespace std::chrono;
using zave::exercise::RampFileError;
using zave::exercise::RampTable;

namespace {

// Writes the value as two little-endian bytes, low byte first. A negative value keeps its low 16
// bits, so -3 becomes FD FF.
std::string Short(int value)
{
    return Bytes({value & 0xFF, (value >> 8) & 0xFF});
}

// Goes through uint32_t, so a negative value is written as its two's complement. For example, -5
// becomes FB FF FF FF, the byte pattern of the -0.5 % grade in the first test.
std::string Int(int value)
{
    return Dword(static_cast<std::uint32_t>(value));
}

// One ramp row in the test's own field order. The ages have no default, so a brace list such as
// {1, 50} sets the ages and keeps every other default. A longer list fills the fields in the order
// declared here, not the file order.
struct Row {
    int minAge;
    int maxAge;
    int length = 60;
    int steps = 4;
    int interval = 15;
    int startSpeed = 20;
    int endSpeed = 60;
    int startGrade = 0;
    int endGrade = 100;
    int reachedVo2 = 400;
    int carried = 0;
};

// One row in the file's field order.
std::string RowBytes(const Row& r)
{
    // Each row takes 2 + 4 + 2 + 2 + 2 + 2 + 5 × 4 = 34 bytes. The carried value comes first and
    // the reached VO2 last.
    return Short(r.carried) + Int(r.length) + Short(r.interval) + Short(r.steps) + Short(r.minAge) +
           Short(r.maxAge) + Int(r.startSpeed) + Int(r.endSpeed) + Int(r.startGrade) + Int(r.endGrade) +
           Int(r.reachedVo2);
}

// The header holds two 16-bit counts, men's then women's. The men's rows follow it, then the
// women's, with nothing between the tables.
std::string FileBytes(const std::vector<Row>& men, const std::vector<Row>& women)
{
    std::string bytes = Short(static_cast<int>(men.size())) + Short(static_cast<int>(women.size()));
    for (const Row& row : men) {
        bytes += RowBytes(row);
    }
    for (const Row& row : women) {
        bytes += RowBytes(row);
    }
    return bytes;
}

std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A local date and time to measure ages from.
const local_days kToday{2024y / June / 15};
// Midday of kToday, so ages are measured against a time within that day.
const local_seconds kNow = kToday + 12h;

// The birthday falls on kToday's month and day, so the calendar age comes out as exactly the given
// number of years.
year_month_day BornYearsAgo(int years) { return year_month_day{year{2024 - years}, June, 15d}; }

// The builder is a fixture member, so tests can inspect the row, age and sex it chose after each
// CreateProtocol.
class RampFiles : public FirstRun {
protected:
    // The path the builder reads from. With the fixture's settings it resolves under
    // config/ProtoloRampa, as the path test checks.
    std::filesystem::path RampFile() const { return zave::exercise::GetRampFilePath(zave::exercise::kRampFileName); }

    void WriteRampFile(const std::string& bytes) const
    {
        zave::paths::WriteFileAtomically(RampFile(), bytes);
    }

    // A patient's protocol from a file holding these tables.
    std::shared_ptr<CErgoProtocol> Build(const std::vector<Row>& men, const std::vector<Row>& women,
                                         const std::string& sex, int age)
    {
        // Rewrites the file before each build, so every protocol comes from exactly the tables
        // passed in.
        WriteRampFile(FileBytes(men, women));
        return builder.CreateProtocol(sex, BornYearsAgo(age), kNow);
    }

    CErgoProtocolRampaTread builder;
};

}  // namespace

TEST_F(RampFiles, TheFileReadsFieldByFieldAndStoresBackTheSameBytes)
{
    // Counts 2 and 2; the men's first row spelled out byte by byte.
    const std::string firstRow = Bytes({0xBC, 0x7A,            // carried value 0x7ABC
                                        0x3C, 0, 0, 0,         // D 60
                                        0x0F, 0,               // interval 15 s
                                        0x04, 0,               // 4 steps
                                        0x01, 0, 0x0A, 0,      // ages 1 to 10
                                        0x14, 0, 0, 0,         // S 2.0 km/h
                                        0x3C, 0, 0, 0,         // E 6.0 km/h
                                        0xFB, 0xFF, 0xFF, 0xFF,  // G0 -0.5 %
                                        0x64, 0, 0, 0,         // G1 10.0 %
                                        0x08, 0x02, 0, 0});    // V 52.0 ml/(kg.min)
    // The hand-spelled row must have the library's row size. Otherwise the rows built with
    // RowBytes after it would sit at the wrong offsets.
    ASSERT_EQ(firstRow.size(), zave::exercise::kRampRowBytes);
    // The counts are 2 and 2. Each table's second row is read and stored but is not in use, so
    // GetRowsInUse reports one fewer than GetCount.
    const std::string bytes = Bytes({2, 0, 2, 0}) + firstRow + RowBytes({11, 100, 90, 10, 20, 200, 300, 300, 0, 0}) +
                              RowBytes({1, 50}) + RowBytes({51, 100});
    const std::filesystem::path file = root.path() / "ramp";
    zave::paths::WriteFileAtomically(file, bytes);

    RampTable men;
    RampTable women;
    zave::exercise::ReadRampFile(file, men, women);
    ASSERT_EQ(men.GetCount(), 2);
    ASSERT_EQ(women.GetCount(), 2);
    EXPECT_EQ(men.GetRowsInUse(), 1);
    const rampa& row = men.rows[0];
    EXPECT_EQ(row.carried, 0x7ABC);
    EXPECT_EQ(row.length, 60);
    EXPECT_EQ(row.interval, 15);
    EXPECT_EQ(row.steps, 4);
    EXPECT_EQ(row.minAge, 1);
    EXPECT_EQ(row.maxAge, 10);
    // (1 + 10) / 2 in integer arithmetic gives 5.
    EXPECT_EQ(row.meanAge, 5);  // set on reading, not stored
    EXPECT_EQ(row.startSpeed, 20);
    EXPECT_EQ(row.endSpeed, 60);
    // The four bytes FB FF FF FF read back sign-extended as -5, that is -0.5 %.
    EXPECT_EQ(row.startGrade, -5);
    EXPECT_EQ(row.endGrade, 100);
    EXPECT_EQ(row.reachedVo2, 520);
    // The step duration has no place in the file, so a freshly read row holds zero there.
    EXPECT_EQ(row.stepDuration, 0);
    EXPECT_EQ(men.rows[1].maxAge, 100);
    EXPECT_EQ(men.rows[1].startGrade, 300);
    EXPECT_EQ(women.rows[1].minAge, 51);

    // Storing rebuilds the input byte for byte, including the carried value and the unused rows.
    // Writing the file yields the same bytes on disk.
    EXPECT_EQ(zave::exercise::StoreRampTables(men, women), bytes);
    const std::filesystem::path copy = root.path() / "copy";
    zave::exercise::WriteRampFile(copy, men, women);
    EXPECT_EQ(ReadBytes(copy), bytes);
}

TEST_F(RampFiles, ADamagedOrMissingFileIsReportedAndTheTablesKeepWhatTheyHeld)
{
    // Each table has one row in use, covering ages 1 to 50, followed by the unused 51-100 row.
    const std::vector<Row> good = {{1, 50}, {51, 100}};
    const std::filesystem::path file = root.path() / "ramp";
    zave::paths::WriteFileAtomically(file, FileBytes(good, good));
    RampTable men;
    RampTable women;
    zave::exercise::ReadRampFile(file, men, women);
    // A snapshot of the good tables. Every failing read below is compared against it, to show a
    // failure leaves the tables as they were.
    const std::string held = zave::exercise::StoreRampTables(men, women);

    // The row after the rows in use may hold anything.
    Row unused{0, 0};
    // With ages 0 to 0 and zero length, steps and interval, this row would fail the row checks if
    // it were in use. Reading succeeds, so only rows in use are checked.
    unused.length = 0;
    unused.steps = 0;
    unused.interval = 0;
    zave::paths::WriteFileAtomically(file, FileBytes({{1, 100}, unused}, {{1, 100}, unused}));
    EXPECT_NO_THROW(zave::exercise::ReadRampFile(file, men, women));
    // Restores the good tables so they match the snapshot again before the damaged cases.
    zave::paths::WriteFileAtomically(file, FileBytes(good, good));
    zave::exercise::ReadRampFile(file, men, women);

    // Each faulty row is placed first in its table, the only row in use, where it is checked.
    Row noSteps{1, 50};
    noSteps.steps = 0;
    Row noLength{1, 50};
    noLength.length = 0;
    Row noInterval{1, 50};
    noInterval.interval = -1;
    Row endless{1, 50};
    // 10 × 300,000,000 = 3,000,000,000, which exceeds a 32-bit int's 2,147,483,647.
    endless.length = 300'000'000;  // 10 x D seconds would not fit
    const std::string full = FileBytes(good, good);
    // The damaged cases and the text each error must contain. Three bytes hold only one full
    // count. Dropping one byte leaves 3 whole rows of the 4 counted. A table needs at least two
    // rows. A count is read as a signed 16-bit value, so FD FF is -3.
    const struct {
        const char* name;
        std::string bytes;
        std::string says;
    } cases[] = {
        {"no counts", Bytes({2, 0, 2}), "ends before its row counts"},
        {"shorter than its counts", full.substr(0, full.size() - 1), "holds 3 of its 4 rows"},
        {"bytes after the last row", full + "x", "1 bytes follow its last row"},
        {"a table of one row", FileBytes({{1, 100}}, good), "1 men's and 2 women's rows"},
        {"a negative count", Short(-3) + Short(2) + RowBytes({1, 50}) + RowBytes({51, 100}), "-3 men's"},
        {"a ramp without steps", FileBytes({noSteps, {51, 100}}, good), "row 1 of the men's table has 0 steps"},
        {"a ramp without length", FileBytes(good, {noLength, {51, 100}}), "row 1 of the women's table has a ramp length of 0"},
        {"a ramp without interval", FileBytes(good, {noInterval, {51, 100}}), "control interval of -1 s"},
        {"a ramp too long to time", FileBytes({endless, {51, 100}}, good), "ramp length of 300000000"},
    };
    // Each case must throw RampFileError with cause damaged. Its message must name the fault and
    // the file's path, and the tables must hold the snapshot afterwards.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zave::paths::WriteFileAtomically(file, c.bytes);
        try {
            zave::exercise::ReadRampFile(file, men, women);
            ADD_FAILURE() << "read";
        } catch (const RampFileError& error) {
            EXPECT_EQ(error.GetCause(), RampFileError::Cause::damaged);
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
        }
        EXPECT_EQ(zave::exercise::StoreRampTables(men, women), held);
    }

    // A missing file gives cause cannotOpen and a fixed message that does not include the path.
    // The tables are still untouched.
    std::filesystem::remove(file);
    try {
        zave::exercise::ReadRampFile(file, men, women);
        ADD_FAILURE() << "read";
    } catch (const RampFileError& error) {
        EXPECT_EQ(error.GetCause(), RampFileError::Cause::cannotOpen);
        EXPECT_STREQ(error.what(), "Unable to open signal file");
    }
    EXPECT_EQ(zave::exercise::StoreRampTables(men, women), held);

    // Tables no file could be read back from are not written.
    RampTable one;
    // A one-row table and one row over kMaxRampRows are both refused before anything is written.
    // The file removed above therefore still does not exist.
    one.rows.push_back(men.rows[0]);
    EXPECT_THROW(zave::exercise::WriteRampFile(file, one, women), RampFileError);
    RampTable huge;
    huge.rows.assign(zave::exercise::kMaxRampRows + 1, men.rows[0]);
    EXPECT_THROW(zave::exercise::StoreRampTables(men, huge), RampFileError);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(RampFiles, TheFilesLieInTheFolderOfTheSettingWithTheNameAppended)
{
    // With the fixture's settings, the file lies under DataRoot in c/zave/config.
    EXPECT_EQ(RampFile(), zave::paths::DataRoot() / "c" / "zave" / "config" / "ProtoloRampa");
    // The drive letter becomes a folder under DataRoot. The file name is joined straight onto
    // "ramps", giving "rampsProtoloRampaDefault".
    SetString("ErgoProtocolRampaPath", "d:\\ramps");  // no separator is inserted
    EXPECT_EQ(zave::exercise::GetRampFilePath(zave::exercise::kRampDefaultsFileName),
              zave::paths::DataRoot() / "d" / "rampsProtoloRampaDefault");
    // Without the setting, the path is just the bare, relative file name.
    DeleteValue("ErgoProtocolRampaPath");
    EXPECT_EQ(RampFile(), std::filesystem::path("ProtoloRampa"));
}

TEST_F(RampFiles, APatientGetsTheRowOfHisAgeInTheTableOfHisSex)
{
    // Rows in use 1-10, 11-30, 31-50, 51-100, then a row that is never chosen whatever it
    // covers; the start speed tells the rows apart (10 + row for men, 20 + row for women).
    auto table = [](int first) {
        // The last row {0, 200} covers every age but is not in use. An age of 0 therefore falls to
        // the first row, and an age of 120 to the last row in use.
        std::vector<Row> rows = {{1, 10}, {11, 30}, {31, 50}, {51, 100}, {0, 200}};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i].startSpeed = first + static_cast<int>(i) + 1;
        }
        return rows;
    };
    // The cases check the row boundaries: 10 gives row 1, 11 gives row 2, and 100 gives row 4.
    // Only the exact string "Male" picks the men's table; "" and "male" both get the women's rows.
    // GetSex returns the string exactly as passed.
    const struct {
        const char* sex;
        int age;
        int row;
    } cases[] = {
        {"Male", 40, 13}, {"Male", 0, 11}, {"Male", 120, 14}, {"Male", 10, 11}, {"Male", 11, 12},
        {"Male", 100, 14}, {"Female", 40, 23}, {"", 40, 23}, {"male", 5, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sex) + " of " + std::to_string(c.age));
        ASSERT_NE(Build(table(10), table(20), c.sex, c.age), nullptr);
        EXPECT_EQ(builder.GetAge(), c.age);
        EXPECT_EQ(builder.GetSex(), c.sex);
        EXPECT_EQ(builder.GetCurrentRow().startSpeed, c.row);
    }
    // Each reading replaces the rows read before.
    EXPECT_EQ(builder.GetMenTable().GetCount(), 5);
    EXPECT_EQ(builder.GetWomenTable().GetCount(), 5);
}

// The age in calendar years: a year more on each birthday, leap days or not.
TEST_F(RampFiles, TheAgeIsTheCalendarAge)
{
    // 14,600 days divided by 365 would give 40, but the birthday is still ten days off. A 29
    // February birth has passed its birthday by June, giving 44. A birth date in the future gives
    // -1.
    struct Case {
        year_month_day birth;
        short age;
    } cases[] = {
        {1984y / June / 15, 40},  // 14,610 days: the birthday is today
        {1984y / June / 16, 39},  // tomorrow
        {1984y / June / 25, 39},  // 14,600 days, which over 365 would read 40
        {1980y / February / 29, 44},
        {2024y / June / 15, 0},
        {2025y / June / 15, -1},  // a date not reached yet
    };
    for (const Case& c : cases)
        EXPECT_EQ(CErgoProtocolRampaTread::AgeInYears(c.birth, kNow), c.age) << int(c.birth.year());
}

TEST_F(RampFiles, TheProtocolHoldsOneStagePerStepBetweenPreEffortAndRecovery)
{
    // Each step lasts 10 × 60 / 4 = 150 s. The speed rises 400 hundredths over 4 steps and the
    // grade 1000 hundredths. The first step already sits one increment above the start: 300
    // hundredths of km/h and 250 hundredths of a percent.
    Row ramp{1, 100};  // D 60, 4 steps, S 2.0 -> E 6.0 km/h, G 0 -> 10 %, interval 15 s, V 40.0
    ramp.carried = 77;
    const std::shared_ptr<CErgoProtocol> protocol = Build({ramp, {1, 100}}, {ramp, {1, 100}}, "Male", 40);
    ASSERT_NE(protocol, nullptr);
    EXPECT_EQ(protocol->GetName(), "Protocolo de Rampa");
    EXPECT_EQ(protocol->GetDescription(), "Rampa");
    EXPECT_EQ(protocol->GetType(), "Treadmill_Rampa");
    // Six stages: the pre-effort stage, the four steps, and the recovery stage.
    ASSERT_EQ(protocol->GetStageCount(), 6);
    EXPECT_EQ(protocol->GetStage(0)->GetKind(), CErgoProtocolStage::kKindTreadmillPreEffort);
    EXPECT_EQ(protocol->GetStage(5)->GetKind(), CErgoProtocolStage::kKindTreadmillRecovery);
    const int speeds[] = {300, 400, 500, 600};
    const int grades[] = {250, 500, 750, 1000};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto* stage = dynamic_cast<const CErgoProtocolStageTreadmill*>(protocol->GetStage(i + 1));
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->GetKind(), CErgoProtocolStage::kKindTreadmill);
        EXPECT_EQ(stage->GetDescription(), "Rampa " + std::to_string(i + 1));
        EXPECT_EQ(stage->GetSpeed(), speeds[i]);
        EXPECT_EQ(stage->GetGrade(), grades[i]);
        EXPECT_EQ(stage->GetDuration(), 150);
        // Each step's O2 value comes from RampStageO2Consumption for the chosen row and that
        // step's index.
        EXPECT_EQ(stage->GetO2Consumption(), zave::exercise::RampStageO2Consumption(builder.GetCurrentRow(), i));
    }
    // This is the last step. 40.0 / 3.5 = 11.43 METs, and times 10 it gives 114.
    EXPECT_EQ(protocol->GetStage(4)->GetO2Consumption(), 114);  // 40.0 ml/(kg.min) as METs x 10
    // The 15 s control interval is held in milliseconds.
    EXPECT_EQ(protocol->GetRampInterval(), 15000);
    // The protocol keeps the chosen row, including the carried value that nothing else uses.
    EXPECT_EQ(protocol->GetRampRow().carried, 77);
    EXPECT_EQ(protocol->GetRampRow().endGrade, 100);
    EXPECT_EQ(protocol->GetRampSpeed(600), 600);

    // Three steps of a 500-s ramp last 166 s each.
    Row thirds{1, 100};
    thirds.steps = 3;
    thirds.length = 50;
    const auto shorter = Build({thirds, {1, 100}}, {thirds, {1, 100}}, "Female", 30);
    ASSERT_EQ(shorter->GetStageCount(), 5);
    EXPECT_EQ(shorter->GetStage(3)->GetDuration(), 166);
    EXPECT_EQ(builder.GetStepDuration(0), 166);

    // Values the ramp reaches exactly are kept exactly: 2.3 km/h and 0.7 % are 230 and 70.
    Row level{1, 100};
    // With the start equal to the end, every one of the 10 steps gets 230 and 70, with no drift
    // from rounding.
    level.startSpeed = level.endSpeed = 23;
    level.startGrade = level.endGrade = 7;
    level.steps = 10;
    const auto flat = Build({level, {1, 100}}, {level, {1, 100}}, "Male", 30);
    for (short i = 0; i < 10; ++i) {
        EXPECT_EQ(builder.GetStepSpeed(i), 230);
        EXPECT_EQ(builder.GetStepGrade(i), 70);
    }
    // A falling ramp truncates toward zero as well: 6.0 -> 2.0 km/h in 3 steps.
    Row down{1, 100};
    // Step 1 is 600 - 400 / 3 = 466.67, kept as 466. The last step lands exactly on 200.
    down.startSpeed = 60;
    down.endSpeed = 20;
    down.steps = 3;
    Build({down, {1, 100}}, {down, {1, 100}}, "Male", 30);
    EXPECT_EQ(builder.GetStepSpeed(0), 466);
    EXPECT_EQ(builder.GetStepSpeed(2), 200);
}

TEST_F(RampFiles, AFailedReadLeavesNoProtocol)
{
    // With the file gone, CreateProtocol throws the open error before any row is chosen.
    std::filesystem::remove(RampFile());
    try {
        builder.CreateProtocol("Male", BornYearsAgo(40), kNow);
        ADD_FAILURE() << "built";
    } catch (const RampFileError& error) {
        EXPECT_STREQ(error.what(), "Unable to open signal file");
    }
    // Without a row read there is nothing to build from.
    EXPECT_EQ(builder.BuildProtocol(), nullptr);
}

TEST_F(RampFiles, TheShippedFilesHoldTheDefaultTablesAndAFirstRunBuildsFromThem)
{
    // Both shipped files must equal the generated default bytes. The message tells how to
    // regenerate them.
    const std::string generated = zave::exercise::DefaultRampTablesBytes();
    for (const char* name : {"ProtoloRampa", "ProtoloRampaDefault"}) {
        EXPECT_EQ(ReadBytes(std::filesystem::path(ZAVE_SHIPPED_CONFIG_DIR) / name), generated)
            << "regenerate them: make_default_ramp_tables config/c/zave/config";
        RampTable men;
        RampTable women;
        // Reads each file by name through the configured folder, so the parsed tables are checked
        // as well as the bytes.
        zave::exercise::ReadRampFile(zave::exercise::GetRampFilePath(name), men, women);
        for (const RampTable* table : {&men, &women}) {
            // The rows in use cover 1 to 100 years without a gap.
            int next = 1;
            for (int i = 0; i < table->GetRowsInUse(); ++i) {
                EXPECT_EQ(table->rows[static_cast<std::size_t>(i)].minAge, next);
                next = table->rows[static_cast<std::size_t>(i)].maxAge + 1;
            }
            EXPECT_EQ(next, 101);
        }
    }

    // A 45-year-old man gets the default row that starts at 40. Seven stages means 5 steps plus
    // pre-effort and recovery, so stage 5 is the last step.
    const auto protocol = builder.CreateProtocol("Male", BornYearsAgo(45), kNow);
    ASSERT_NE(protocol, nullptr);
    EXPECT_EQ(builder.GetCurrentRow().minAge, 40);
    ASSERT_EQ(protocol->GetStageCount(), 7);
    const auto* last = dynamic_cast<const CErgoProtocolStageTreadmill*>(protocol->GetStage(5));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetSpeed(), 700);
    EXPECT_EQ(last->GetGrade(), 1200);
    EXPECT_EQ(last->GetDuration(), 120);
}
