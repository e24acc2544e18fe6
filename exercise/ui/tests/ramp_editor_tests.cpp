// The ramp editor's rules on a grid without a window: the values a row shows, the spins and
// their limits, contiguous age ranges, the two tables, and the ramp files they are saved to
// and restored from.

#include "ui_fixture.h"

#include "zave/exercise/ui/ramp_editor.h"
#include "zave/exercise/ui/ui_ids.h"

#include <fstream>

namespace exercise_ui_test {
namespace {

using namespace zave::exercise::ui;
using zave::exercise::RampTable;

// Builds a ramp row. Every row gets interval 15 and a stored uptake of 300, so any other uptake a
// test sees was computed by the editor. carried defaults to 0.
rampa Row(short minAge, short maxAge, int length, short steps, int s, int e, int g0, int g1, short carried = 0)
{
    rampa row;
    row.minAge = minAge;
    row.maxAge = maxAge;
    row.length = length;
    row.interval = 15;
    row.steps = steps;
    row.startSpeed = s;
    row.endSpeed = e;
    row.startGrade = g0;
    row.endGrade = g1;
    row.carried = carried;
    row.reachedVo2 = 300;
    return row;
}

class RampEditorTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Men's rows in use cover ages 1 to 100 without a gap; the first row carries 7 so the save
        // can be shown to keep it.
        men.rows = {Row(1, 10, 60, 4, 20, 60, 0, 100, 7), Row(11, 30, 45, 3, 20, 80, 0, 120),
                    Row(31, 50, 90, 5, 20, 195, 0, 150), Row(51, 100, 60, 4, 20, 100, 0, 100)};
        // A row starting at 101 with zero length follows the rows in use in both tables; the grid
        // never shows it, and the save writes it back with its carried 99.
        rampa unused = Row(101, 120, 0, 0, 0, 0, 0, 0, 99);
        men.rows.push_back(unused);
        women.rows = {Row(1, 40, 60, 4, 20, 80, 0, 50), Row(41, 100, 48, 4, 10, 50, 0, 80), unused};
        // Every test starts from this file, written again before each test under the test's own
        // data root.
        zave::exercise::WriteRampFile(zave::exercise::GetRampFilePath(zave::exercise::kRampFileName), men, women);
    }

    std::string Text(int id) const { return editor.GetText(id); }
    // OnSpin with -1 raises a value and +1 lowers it: length 60 goes to 61 with -1, and forty +1
    // spins bring it down to 30.
    void Spin(int id, int delta, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            editor.OnSpin(id, delta);
    }
    // Reads back the file the editor saved and returns only the men's table.
    RampTable SavedMen()
    {
        RampTable m;
        RampTable w;
        zave::exercise::ReadRampFile(zave::exercise::GetRampFilePath(zave::exercise::kRampFileName), m, w);
        return m;
    }

    RampTable men;
    RampTable women;
    zave::grid::GridEngine grid;
    MessageBoxes boxes;
    // Declared after boxes, so the message function, which keeps a pointer to boxes, refers to an
    // object that is already built.
    RampEditor editor{grid, boxes.Fn()};
};

TEST_F(RampEditorTest, OpensOnTheMensRowForSevenYears)
{
    ASSERT_TRUE(editor.Open());
    EXPECT_EQ(editor.GetSex(), RampEditor::kMen);
    // Grid row 1 is the first body row; row 0 is the heading.
    EXPECT_EQ(editor.GetSelectedRow(), 1);
    // Lengths count 10-second units, so 60 shows 10:00 and 4 steps split it into 02:30. Speeds and
    // grades are in tenths, so 20 shows 2.0 and 100 shows 10.0. The rates are per minute: (6.0 -
    // 2.0) / 10 = 0.4 km/h and 10.0 / 10 = 1.0 %.
    EXPECT_EQ(Text(IDC_RAMP_LENGTH), "10:00  ");
    EXPECT_EQ(Text(IDC_RAMP_STEPS), "4");
    EXPECT_EQ(Text(IDC_RAMP_STEP_DURATION), "02:30  ");
    EXPECT_EQ(Text(IDC_RAMP_MIN_AGE), "1");
    EXPECT_EQ(Text(IDC_RAMP_MAX_AGE), "10");
    EXPECT_EQ(Text(IDC_RAMP_START_SPEED), "2.0");
    EXPECT_EQ(Text(IDC_RAMP_END_SPEED), "6.0");
    EXPECT_EQ(Text(IDC_RAMP_SPEED_RATE), "0.4");
    EXPECT_EQ(Text(IDC_RAMP_START_GRADE), "0.0");
    EXPECT_EQ(Text(IDC_RAMP_END_GRADE), "10.0");
    EXPECT_EQ(Text(IDC_RAMP_GRADE_RATE), "1.0");
    EXPECT_EQ(Text(IDC_RAMP_INTERVAL), "15");
    EXPECT_EQ(Text(IDC_RAMP_REACHED_VO2), "32.6") << "recomputed from the end speed and grade";
    EXPECT_EQ(Text(IDC_RAMP_PREDICTED_VO2), "63.5");

    // The grid: the heading and the four rows in use, never the fifth row.
    EXPECT_EQ(grid.GetRowCount(), 5);
    // The first, fixed column holds the age range label, such as "11-30".
    EXPECT_EQ(grid.GetColumnCount(), 7);
    EXPECT_EQ(grid.GetFixedColumnCount(), 1);
    EXPECT_EQ(grid.GetItemText(0, 1), "Start\nspeed\n(km/h)");
    EXPECT_EQ(grid.GetItemText(2, 0), "11-30");
    // Row 2's length 45 is 450 seconds, shown as 07:30; row 3's 90 shows as 15:00.
    EXPECT_EQ(grid.GetItemText(2, 5), "07:30  ");
    EXPECT_EQ(grid.GetItemText(3, 5), "15:00  ");
    EXPECT_EQ(grid.GetItemText(3, 6), "47.6 - 36.0");
    // The heading cell and the last body cell share one format.
    EXPECT_EQ(grid.GetCell(0, 3)->format, 0x8005u);
    EXPECT_EQ(grid.GetCell(4, 6)->format, 0x8005u);
    EXPECT_EQ(grid.GetRowHeight(2), 33);
    EXPECT_EQ(grid.GetColumnWidth(6), 70);

    editor.OnGridClick(3);
    EXPECT_EQ(Text(IDC_RAMP_PREDICTED_VO2), "42.2") << "at the mean age, 40";
    EXPECT_EQ(Text(IDC_RAMP_LENGTH), "15:00  ");
    // Row 3 is already at 90 units, the largest length, so raising it leaves 15:00.
    Spin(IDC_RAMP_LENGTH_SPIN, -1);
    EXPECT_EQ(Text(IDC_RAMP_LENGTH), "15:00  ") << "15 minutes at most";
    editor.OnGridClick(0);
    EXPECT_EQ(editor.GetSelectedRow(), 3) << "the heading row selects nothing";
}

TEST_F(RampEditorTest, ValuesStayWithinTheirLimits)
{
    ASSERT_TRUE(editor.Open());
    // The length falls one unit per spin from 60 and stops at 30 (05:00), so the last ten spins
    // change nothing.
    Spin(IDC_RAMP_LENGTH_SPIN, 1, 40);
    EXPECT_EQ(editor.GetCurrentRow().length, 30);
    EXPECT_EQ(Text(IDC_RAMP_LENGTH), "05:00  ");
    // Steps fall from 4 to 1, and one step fills the whole 05:00.
    Spin(IDC_RAMP_STEPS_SPIN, 1, 10);
    EXPECT_EQ(editor.GetCurrentRow().steps, 1);
    EXPECT_EQ(Text(IDC_RAMP_STEP_DURATION), "05:00  ");
    Spin(IDC_RAMP_STEPS_SPIN, -1, 20);
    EXPECT_EQ(editor.GetCurrentRow().steps, 10);
    // The interval rises from 15 and stops at 20; the thirty lowering spins that follow stop it at
    // 5.
    Spin(IDC_RAMP_INTERVAL_SPIN, -1, 20);
    EXPECT_EQ(Text(IDC_RAMP_INTERVAL), "20");
    Spin(IDC_RAMP_INTERVAL_SPIN, 1, 30);
    EXPECT_EQ(Text(IDC_RAMP_INTERVAL), "5");
    // Start grade is already at its floor of 0; end grade rises from 100 and stops at 300.
    Spin(IDC_RAMP_START_GRADE_SPIN, 1, 5);
    EXPECT_EQ(editor.GetCurrentRow().startGrade, 0);
    Spin(IDC_RAMP_END_GRADE_SPIN, -1, 400);
    EXPECT_EQ(editor.GetCurrentRow().endGrade, 300);

    // A start speed never passes the end speed, nor an end speed the start speed.
    Spin(IDC_RAMP_START_SPEED_SPIN, -1, 100);
    // Start speed climbs from 20 and stops at the end speed, 60, which leaves a rate of 0.0.
    EXPECT_EQ(editor.GetCurrentRow().startSpeed, 60);
    EXPECT_EQ(Text(IDC_RAMP_SPEED_RATE), "0.0");
    Spin(IDC_RAMP_END_SPEED_SPIN, 1, 5);
    EXPECT_EQ(editor.GetCurrentRow().endSpeed, 60);
}

TEST_F(RampEditorTest, RateSpinsMoveTheEndValueUntilALimit)
{
    ASSERT_TRUE(editor.Open());
    editor.OnGridClick(3);  // D = 90: the rate is per 15 of its units
    // Row 3 runs 15 minutes: (19.5 - 2.0) / 15 = 1.17, which shows as 1.1.
    EXPECT_EQ(Text(IDC_RAMP_SPEED_RATE), "1.1");
    // One raising spin adds 0.1 to the rate: 1.2 × 15 = 18.0 km/h above the 2.0 start gives 20.0,
    // so endSpeed is 200.
    Spin(IDC_RAMP_SPEED_RATE_SPIN, -1);
    EXPECT_EQ(editor.GetCurrentRow().endSpeed, 200);
    // A rate of 1.3 would give 21.5 km/h, which is past the 200 limit, so the end speed stays.
    Spin(IDC_RAMP_SPEED_RATE_SPIN, -1);
    EXPECT_EQ(editor.GetCurrentRow().endSpeed, 200) << "20 km/h at most";
    EXPECT_EQ(Text(IDC_RAMP_SPEED_RATE), "1.2") << "the rate recomputed from the end and start speeds";

    editor.OnGridClick(1);
    // From 0.4, four lowering spins bring the rate to 0.0 and the end speed to 20; the last two
    // find it already at the start speed.
    Spin(IDC_RAMP_SPEED_RATE_SPIN, 1, 6);
    EXPECT_EQ(editor.GetCurrentRow().endSpeed, 20) << "never below the start speed";
    EXPECT_EQ(Text(IDC_RAMP_SPEED_RATE), "0.0");

    // Each raising spin adds 0.1 % a minute from 1.0. At 3.0 the end grade is 30.0 % over 10
    // minutes, the 300 limit, so the last five spins change nothing.
    Spin(IDC_RAMP_GRADE_RATE_SPIN, -1, 25);
    EXPECT_EQ(editor.GetCurrentRow().endGrade, 300);
    EXPECT_EQ(Text(IDC_RAMP_GRADE_RATE), "3.0");
}

TEST_F(RampEditorTest, AgeRangesOfNeighbouringRowsStayContiguous)
{
    ASSERT_TRUE(editor.Open());
    // Row 2 covers 11-30. Lowering its minimum moves the previous row's maximum with it, so no age
    // is left out.
    editor.OnGridClick(2);
    Spin(IDC_RAMP_MIN_AGE_SPIN, 1);
    EXPECT_EQ(editor.GetCurrentRow().minAge, 10);
    EXPECT_EQ(editor.GetWorkingTable().rows[0].maxAge, 9);
    EXPECT_EQ(grid.GetItemText(1, 0), "1-9");
    // From 10 the minimum stops at 2, because row 1 keeps at least its single year.
    Spin(IDC_RAMP_MIN_AGE_SPIN, 1, 20);
    EXPECT_EQ(editor.GetCurrentRow().minAge, 2);
    EXPECT_EQ(grid.GetItemText(1, 0), "1-1");
    EXPECT_EQ(grid.GetItemText(2, 0), "2-30");

    // Raising row 2's maximum from 30 to 31 pushes row 3's minimum to 32.
    Spin(IDC_RAMP_MAX_AGE_SPIN, -1);
    EXPECT_EQ(editor.GetWorkingTable().rows[2].minAge, 32);
    EXPECT_EQ(grid.GetItemText(3, 0), "32-50");
    // The maximum stops at 49 once row 3 is down to 50-50.
    Spin(IDC_RAMP_MAX_AGE_SPIN, -1, 40);
    EXPECT_EQ(editor.GetCurrentRow().maxAge, 49) << "the next row keeps one year";
    EXPECT_EQ(grid.GetItemText(3, 0), "50-50");

    // The last row in use ends at 100 and has no following row to move.
    editor.OnGridClick(4);
    Spin(IDC_RAMP_MAX_AGE_SPIN, -1, 5);
    EXPECT_EQ(editor.GetCurrentRow().maxAge, 100);
    // The row not in use keeps its minimum of 101.
    EXPECT_EQ(editor.GetWorkingTable().rows[4].minAge, 101);
}

TEST_F(RampEditorTest, ReachedUptakeFollowsTheEquationOrSetsTheEndValues)
{
    ASSERT_TRUE(editor.Open());
    editor.OnGridClick(4);  // E 10 km/h, G1 10 %
    EXPECT_EQ(Text(IDC_RAMP_REACHED_VO2), "52.0");
    // Walking recomputes the uptake from end speed 100 and end grade 100: 1.675 × 100 + 0.3015 ×
    // 100 × 10 + 35 = 504.
    editor.OnEquation(RampEditor::kWalking);
    EXPECT_EQ(editor.GetCurrentRow().reachedVo2, 504);

    editor.OnSex(RampEditor::kWomen);  // row 1: E 8 km/h, G1 5 %
    editor.OnGridClick(1);
    EXPECT_EQ(Text(IDC_RAMP_REACHED_VO2), "28.9");
    editor.OnEquation(RampEditor::kRunning);

    // Setting the uptake moves the end grade, then the end speed.
    editor.OnSex(RampEditor::kMen);
    // Back on men's row 1, the uptake is still the 326 computed at opening, shown as 32.6.
    editor.OnGridClick(1);
    EXPECT_EQ(editor.GetCurrentRow().reachedVo2, 326);
    // Two raising spins give 32.8 by lifting the end grade one tenth, to 101, while the end speed
    // stays at 60.
    Spin(IDC_RAMP_REACHED_VO2_SPIN, -1, 2);
    EXPECT_EQ(Text(IDC_RAMP_REACHED_VO2), "32.8");
    EXPECT_EQ(editor.GetCurrentRow().endGrade, 101);
    EXPECT_EQ(editor.GetCurrentRow().endSpeed, 60);
    // Raised far enough, the grade stops at 300 and then the speed at 200, and the uptake stops at
    // 1609 there.
    Spin(IDC_RAMP_REACHED_VO2_SPIN, -1, 2000);
    EXPECT_EQ(editor.GetCurrentRow().endGrade, 300);
    EXPECT_EQ(editor.GetCurrentRow().endSpeed, 200);
    EXPECT_EQ(editor.GetCurrentRow().reachedVo2, 1609) << "no more than 20 km/h at 30 % reach";
    // Lowering undoes both, down to grade 0 at the start speed of 20.
    Spin(IDC_RAMP_REACHED_VO2_SPIN, 1, 3000);
    EXPECT_EQ(editor.GetCurrentRow().endGrade, 0);
    EXPECT_EQ(editor.GetCurrentRow().endSpeed, 20);
    EXPECT_EQ(editor.GetCurrentRow().reachedVo2, 103) << "no less than the start speed on the level reaches";
}

TEST_F(RampEditorTest, EachSexKeepsItsOwnEditedTable)
{
    ASSERT_TRUE(editor.Open());
    // Row 4's length goes from 60 to 61 with one raising spin.
    editor.OnGridClick(4);
    Spin(IDC_RAMP_LENGTH_SPIN, -1);
    editor.OnSex(RampEditor::kWomen);
    EXPECT_EQ(editor.GetSelectedRow(), 2) << "the women's table has two rows in use";
    EXPECT_EQ(grid.GetRowCount(), 3);
    // The fields follow women's row 2, whose minimum age is 41.
    EXPECT_EQ(Text(IDC_RAMP_MIN_AGE), "41");
    EXPECT_EQ(Text(IDC_RAMP_PREDICTED_VO2), "24.5");
    // Women's row 2 goes from 4 steps to 3.
    Spin(IDC_RAMP_STEPS_SPIN, 1);
    // Switching back keeps both edits: men's rows[3] is still 61 and women's rows[1] is still 3.
    editor.OnSex(RampEditor::kMen);
    EXPECT_EQ(editor.GetWorkingTable().rows[3].length, 61);
    EXPECT_EQ(editor.GetWomenTable().rows[1].steps, 3);
}

TEST_F(RampEditorTest, SaveWritesBothTablesAndKeepsTheRowNotInUse)
{
    ASSERT_TRUE(editor.Open());
    // Row 2 has 3 steps, and one raising spin makes it 4.
    editor.OnGridClick(2);
    Spin(IDC_RAMP_STEPS_SPIN, -1);
    editor.OnEquation(RampEditor::kWalking);  // kept for the save without a further change
    // The size is recorded so the save can be shown to write as many bytes as SetUp wrote: five
    // men's rows and three women's.
    const std::size_t before = std::filesystem::file_size(zave::exercise::GetRampFilePath(zave::exercise::kRampFileName));
    ASSERT_TRUE(editor.SaveTables());
    EXPECT_EQ(std::filesystem::file_size(zave::exercise::GetRampFilePath(zave::exercise::kRampFileName)), before);

    const RampTable saved = SavedMen();
    ASSERT_EQ(saved.GetCount(), 5);
    EXPECT_EQ(saved.rows[1].steps, 4);
    EXPECT_EQ(saved.rows[1].reachedVo2, editor.GetCurrentRow().reachedVo2);
    // Row 2's end speed 80 and grade 120 under walking give 134 + 289.44 + 35 = 458.44, stored as
    // 458.
    EXPECT_EQ(saved.rows[1].reachedVo2, int(1.675 * 80 + 0.3015 * 80 * 12 + 35));
    EXPECT_EQ(saved.rows[0].carried, 7) << "read and written back unchanged";
    EXPECT_EQ(saved.rows[4].minAge, 101);
    EXPECT_EQ(saved.rows[4].length, 0);
    EXPECT_EQ(saved.rows[4].carried, 99);

    // The next opening starts from the file.
    ASSERT_TRUE(editor.Open());
    editor.OnGridClick(2);
    EXPECT_EQ(Text(IDC_RAMP_STEPS), "4");
}

TEST_F(RampEditorTest, RestoreTakesTheDefaultsFile)
{
    RampTable defaultsMen;
    // Men's defaults have two rows in use, 1-60 and 61-100, and a third with zero ages; the
    // women's rows are the fixture's.
    defaultsMen.rows = {Row(1, 60, 30, 2, 10, 40, 0, 60), Row(61, 100, 30, 2, 10, 30, 0, 40), Row(0, 0, 30, 1, 0, 0, 0, 0)};
    zave::exercise::WriteRampFile(zave::exercise::GetRampFilePath(zave::exercise::kRampDefaultsFileName), defaultsMen,
                                  women);
    ASSERT_TRUE(editor.Open());
    // Row 4 is selected before the restore, beyond the two rows the defaults have.
    editor.OnGridClick(4);
    ASSERT_TRUE(editor.RestoreDefaults());
    EXPECT_EQ(editor.GetSelectedRow(), 2) << "the defaults have two rows in use";
    EXPECT_EQ(grid.GetRowCount(), 3);
    EXPECT_EQ(grid.GetItemText(1, 0), "1-60");
    // Row 2's 30 units show as 05:00.
    EXPECT_EQ(Text(IDC_RAMP_LENGTH), "05:00  ");
    EXPECT_EQ(editor.GetMenTable().GetCount(), 3);
    // The women's rows follow all three men's rows of the file.
    ASSERT_EQ(editor.GetWomenTable().GetCount(), women.GetCount());
    EXPECT_EQ(editor.GetWomenTable().rows.front().minAge, women.rows.front().minAge);
    EXPECT_EQ(editor.GetWomenTable().rows.back().endSpeed, women.rows.back().endSpeed);
    ASSERT_TRUE(editor.SaveTables());
    // The save writes the restored table, so the file holds three men's rows.
    EXPECT_EQ(SavedMen().GetCount(), 3);

    // Without the defaults file the restore fails and shows a message box; the first restore
    // showed none.
    std::filesystem::remove(zave::exercise::GetRampFilePath(zave::exercise::kRampDefaultsFileName));
    EXPECT_FALSE(editor.RestoreDefaults());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, "Unable to open signal file");
    EXPECT_EQ(grid.GetItemText(1, 0), "1-60") << "a failed restore changes nothing";
}

TEST_F(RampEditorTest, AFileThatCannotBeReadLeavesNothingToEdit)
{
    // With no ramp file, opening fails after one message box.
    std::filesystem::remove(zave::exercise::GetRampFilePath(zave::exercise::kRampFileName));
    EXPECT_FALSE(editor.Open());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, "Unable to open signal file");
    // After a failed open, spins and clicks change nothing, and the save fails without creating a
    // file.
    editor.OnSpin(IDC_RAMP_LENGTH_SPIN, -1);
    editor.OnGridClick(1);
    EXPECT_FALSE(editor.SaveTables());
    EXPECT_FALSE(std::filesystem::exists(zave::exercise::GetRampFilePath(zave::exercise::kRampFileName)));

    // A damaged file says what is wrong with it.
    std::ofstream(zave::exercise::GetRampFilePath(zave::exercise::kRampFileName), std::ios::binary) << "\x02";
    // A file of one byte also fails to open.
    EXPECT_FALSE(editor.Open());
    EXPECT_NE(boxes.shown.back().first.find("damaged"), std::string::npos) << boxes.shown.back().first;
}

}  // namespace
}  // namespace exercise_ui_test
