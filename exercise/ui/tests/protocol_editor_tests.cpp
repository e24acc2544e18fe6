// The protocol editor's rules on a grid without a window: what the grid shows, how its rows
// become stages, the commands and the protocols file they write.

#include "ui_fixture.h"

#include "zave/exercise/ui/protocol_editor.h"
#include "zave/docview/app.h"
#include "zave/paths.h"

#include <optional>

namespace exercise_ui_test {
namespace {

using namespace zave::exercise::ui;
using zave::exercise::ReadErgoProtocols;

// The host holds Bruce, Astrand and Naughton in that order while the editor lists names sorted;
// Saved reads what the editor wrote to the host's file.
class ProtocolEditor : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Treadmill speed and grade are kept times 100 and uptake in tenths of a MET: 270 shows as
        // 2.70, 1000 as 10.00 and 46 as 4.6.
        host.protocols.push_back(Treadmill("Bruce", {{270, 1000, "Stage 1", 180, 46}, {400, 1200, "Stage 2", 180, 70}}));
        // Bicycle loads are in watts and O2 in tenths of ml/min: 9000 shows as 900 and 15000 as
        // 1500.
        host.protocols.push_back(Bicycle("Astrand", {{50, "50 W", 120, 9000}, {100, "100 W", 120, 15000}}));
        host.protocols.push_back(Treadmill("Naughton", {{320, 0, "N1", 120, 30}}));
    }

    struct TreadmillRow {
        int speed, grade;
        const char* name;
        int duration, mets;
    };
    struct BicycleRow {
        int load;
        const char* name;
        int duration, o2;
    };

    static std::shared_ptr<CErgoProtocol> Treadmill(const char* name, std::vector<TreadmillRow> rows)
    {
        auto p = std::make_shared<CErgoProtocol>(name, std::string(name) + " protocol", "Treadmill");
        // Each protocol is framed by a pre-effort and a recovery stage, so effort stage i is
        // protocol stage i and grid row i, under the header row 0.
        p->AddStage(std::make_shared<CErgoProtocolStageTreadmillPreEffort>());
        for (const auto& r : rows)
            p->AddStage(std::make_shared<CErgoProtocolStageTreadmill>(r.speed, r.grade, r.name, r.duration, r.mets));
        p->AddStage(std::make_shared<CErgoProtocolStageTreadmillRecovery>());
        return p;
    }

    static std::shared_ptr<CErgoProtocol> Bicycle(const char* name, std::vector<BicycleRow> rows)
    {
        auto p = std::make_shared<CErgoProtocol>(name, std::string(name) + " protocol", "Bicycle");
        p->AddStage(std::make_shared<CErgoProtocolStageByciclePreEffort>());
        for (const auto& r : rows)
            p->AddStage(std::make_shared<CErgoProtocolStageBycicle>(r.load, r.name, r.duration, r.o2));
        p->AddStage(std::make_shared<CErgoProtocolStageBycicleRecovery>());
        return p;
    }

    // The cells of a grid row.
    std::vector<std::string> Row(int r)
    {
        std::vector<std::string> cells;
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            cells.push_back(grid.GetItemText(r, c));
        return cells;
    }

    // Writes from column 0 onward; columns beyond the cells given keep their text.
    void Type(int r, std::vector<std::string> cells)
    {
        for (std::size_t c = 0; c < cells.size(); ++c)
            grid.SetItemText(r, int(c), cells[c]);
    }

    // The index passed is the name's position in the sorted list, not in the host's list; a failed
    // ASSERT here only leaves this helper, not the test.
    void Select(const std::string& name)
    {
        const auto& names = editor.GetListNames();
        const auto at = std::find(names.begin(), names.end(), name);
        ASSERT_NE(at, names.end()) << name;
        editor.OnSelectionChange(int(at - names.begin()));
    }

    // The effort stages of a protocol read back from the file.
    std::shared_ptr<CErgoProtocol> Saved(const std::string& name)
    {
        for (const auto& p : ReadErgoProtocols(host.File()))
            if (p->GetName() == name)
                return p;
        return nullptr;
    }

    // Everything the editor is built from is declared above it; the name prompt records the fixed
    // type it was given and returns `nameAnswer`, an empty answer acting as a prompt closed
    // without a name.
    FakeEditorHost host{zave::paths::DataRoot() / "ErgoProtocols.dat"};
    zave::grid::GridEngine grid;
    MessageBoxes boxes;
    std::optional<ProtocolNameFields> nameAnswer;
    std::vector<std::string> nameTypesAsked;
    ErgoProtocolsEditor editor{host, grid,
                               [this](const std::string& fixedType) {
                                   nameTypesAsked.push_back(fixedType);
                                   return nameAnswer;
                               },
                               boxes.Fn()};
};

// The grid always has 100 rows with one fixed header row, and the rows past the last stage read "-
// No data -" with empty cells.
TEST_F(ProtocolEditor, OpensOnTheFirstNameAndShowsItsEffortStages)
{
    editor.OnInitDialog();
    EXPECT_EQ(editor.GetListNames(), (std::vector<std::string>{"Astrand", "Bruce", "Naughton"}));
    EXPECT_EQ(editor.GetSelectedName(), "Astrand");
    EXPECT_EQ(editor.GetTypeText(), "Type: Bicycle");
    EXPECT_EQ(editor.GetDescriptionText(), "Astrand protocol");
    EXPECT_EQ(grid.GetRowCount(), 100);
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
    EXPECT_EQ(Row(0), (std::vector<std::string>{"Description", "Duration\n(sec)", "Load\n(Watts)", "O2 Cons.\n(ml/min)",
                                                "V'O2\n(METs)"}));
    EXPECT_EQ(Row(2), (std::vector<std::string>{"100 W", "120", "100", "1500", "6.1"}));
    EXPECT_EQ(Row(3), (std::vector<std::string>{"- No data -", "", "", "", ""}));
    // A bicycle stage's uptake cell is read-only, while a "- No data -" row's cell stays editable.
    EXPECT_EQ(grid.GetCell(2, 4)->editable, 0) << "the bicycle's uptake follows from its O2";
    EXPECT_EQ(grid.GetCell(3, 4)->editable, 1);
    EXPECT_EQ(grid.GetCell(2, 0)->format, UINT(DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS));
    // The header row is one and a half times the height of a data row.
    EXPECT_EQ(grid.GetRowHeight(0), grid.GetRowHeight(1) * 3 / 2);

    // Other units: kgm/min, mi/h and ml/kg/min.
    host.units = {false, false, false};
    Select("Astrand");
    EXPECT_EQ(Row(0)[2], "Load\n(Kgm/min)");
    EXPECT_EQ(Row(0)[4], "V'O2\n(ml/min*Kg)");
    EXPECT_EQ(Row(1), (std::vector<std::string>{"50 W", "120", "300", "900", "12.9"}));
    Select("Bruce");
    EXPECT_EQ(editor.GetTypeText(), "Type: Treadmill");
    EXPECT_EQ(Row(0), (std::vector<std::string>{"Description", "Duration\n(sec)", "Speed\n(mi/h)", "Angle\n(%)",
                                                "V'O2\n(ml/min*Kg)"}));
    EXPECT_EQ(Row(1), (std::vector<std::string>{"Stage 1", "180", "1.69", "10.00", "16.1"}));
    // Units are read when a protocol is shown, so Bruce is selected again to redraw with the
    // defaults.
    host.units = {};
    Select("Bruce");
    EXPECT_EQ(Row(1), (std::vector<std::string>{"Stage 1", "180", "2.70", "10.00", "4.6"}));
}

// Typed text is read back in stored units: "14.5" becomes 1450 and "9.9" METs becomes 99, while
// rows not typed into keep their values.
TEST_F(ProtocolEditor, SaveRebuildsTheStagesAndWritesTheFile)
{
    editor.OnInitDialog();
    Select("Bruce");
    Type(3, {"Stage 3", "120", "2.3", "14.5", "9.9"});
    editor.OnSave();
    EXPECT_EQ(host.saves, 1);

    const auto saved = Saved("Bruce");
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->GetStageCount(), 5) << "pre-effort, three effort stages, recovery";
    EXPECT_EQ(saved->GetStage(0)->GetKind(), CErgoProtocolStage::kKindTreadmillPreEffort);
    EXPECT_EQ(saved->GetStage(4)->GetKind(), CErgoProtocolStage::kKindTreadmillRecovery);
    const auto* third = dynamic_cast<const CErgoProtocolStageTreadmill*>(saved->GetStage(3));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->GetDescription(), "Stage 3");
    EXPECT_EQ(third->GetDuration(), 120);
    // 2.3 × 100 in floating point falls just below 230 before truncation, so 229 is kept and later
    // shown as 2.29.
    EXPECT_EQ(third->GetSpeed(), 229) << "2.3 x 100 truncated";
    EXPECT_EQ(third->GetGrade(), 1450);
    EXPECT_EQ(third->GetO2Consumption(), 99);
    const auto* first = dynamic_cast<const CErgoProtocolStageTreadmill*>(saved->GetStage(1));
    EXPECT_EQ(first->GetSpeed(), 270);
    EXPECT_EQ(first->GetGrade(), 1000);
    EXPECT_EQ(first->GetO2Consumption(), 46);
    EXPECT_EQ(saved->GetName(), "Bruce");
    EXPECT_EQ(saved->GetDescription(), "Bruce protocol");

    // The grid shows the stored speed.
    Select("Naughton");
    Select("Bruce");
    EXPECT_EQ(Row(3)[2], "2.29");
}

// Row 2's empty duration ends the stages there, so only pre-effort, stage 1 and recovery are
// saved, and the typed row 3 is dropped too.
TEST_F(ProtocolEditor, AnEmptyCellEndsTheStages)
{
    editor.OnInitDialog();
    Select("Bruce");
    Type(2, {"Stage 2", "", "4.0", "12.0", "7.0"});
    Type(3, {"Stage 3", "120", "5.0", "14.0", "10.0"});
    editor.OnSave();
    EXPECT_EQ(Saved("Bruce")->GetStageCount(), 3) << "row 2 and every row after it are dropped";

    // A bicycle row typed into a "- No data -" row needs text in its uptake column too.
    Select("Astrand");
    // An empty uptake cell ends the stages as well, so Astrand keeps its two effort stages.
    Type(3, {"150 W", "120", "150", "2100", ""});
    editor.OnSave();
    EXPECT_EQ(Saved("Astrand")->GetStageCount(), 4);
    // The uptake text is not used as a number: "x" passes, "2100" is kept as 21000, and the uptake
    // column is recomputed as 8.6.
    Type(3, {"150 W", "120", "150", "2100", "x"});
    editor.OnSave();
    const auto astrand = Saved("Astrand");
    ASSERT_EQ(astrand->GetStageCount(), 5);
    EXPECT_EQ(dynamic_cast<const CErgoProtocolStageBycicle*>(astrand->GetStage(3))->GetLoad(), 150);
    EXPECT_EQ(astrand->GetStage(3)->GetO2Consumption(), 21000);
    EXPECT_EQ(Row(3)[4], "8.6") << "the uptake column is rewritten from the O2";

    // Durations stay within what a protocols file can hold, so the file stays readable.
    Select("Naughton");
    // A negative duration is saved as 0 and one past kMaxDuration as kMaxDuration.
    Type(1, {"N1", "-20", "3.2", "0", "3.0"});
    Type(2, {"N2", "99999999999", "3.2", "0", "3.0"});
    editor.OnSave();
    const auto naughton = Saved("Naughton");
    EXPECT_EQ(naughton->GetStage(1)->GetDuration(), 0);
    EXPECT_EQ(naughton->GetStage(2)->GetDuration(), CErgoProtocolStage::kMaxDuration);
}

TEST_F(ProtocolEditor, EnteredUnitsAreStoredInTheProtocolsOwn)
{
    host.units = {false, false, false};
    editor.OnInitDialog();
    Select("Astrand");
    // In kgm/min, 450 divided by 6 is kept as 75 W.
    Type(1, {"Light", "60", "450", "1200", "x"});
    Select("Astrand");  // a change of selection drops what was typed
    EXPECT_EQ(Row(1)[0], "50 W");
    Type(1, {"Light", "60", "450", "1200", "x"});
    editor.OnSave();
    EXPECT_EQ(dynamic_cast<const CErgoProtocolStageBycicle*>(Saved("Astrand")->GetStage(1))->GetLoad(), 75);

    Select("Naughton");
    // 2.5 mi/h is kept as 400, the 4.00 shown in the default unit, and 17.5 ml/kg/min divided by
    // 3.5 gives 5 METs, kept as 50.
    Type(1, {"N1", "60", "2.5", "5", "17.5"});
    editor.OnSave();
    const auto naughton = Saved("Naughton");
    const auto* stage = dynamic_cast<const CErgoProtocolStageTreadmill*>(naughton->GetStage(1));
    EXPECT_EQ(stage->GetSpeed(), 400) << "2.5 mi/h";
    EXPECT_EQ(stage->GetO2Consumption(), 50) << "17.5 ml/kg/min is 5 METs";
}

// For a bicycle row the O2 and uptake follow from the load (100 W gives 1500 and 6.1 METs); for a
// treadmill row the uptake follows from speed and grade, 4.0 METs or 14.0 ml/kg/min; nothing is
// written.
TEST_F(ProtocolEditor, ComputeFillsTheOxygenColumnsWithoutSaving)
{
    editor.OnInitDialog();
    Select("Astrand");
    Type(1, {"", "", "100", "0", "-"});
    editor.OnComputeOxygen();
    EXPECT_EQ(Row(1)[3], "1500");
    EXPECT_EQ(Row(1)[4], "6.1");
    host.units.mets = false;
    editor.OnComputeOxygen();
    EXPECT_EQ(Row(1)[4], "21.4");

    Select("Bruce");
    Type(1, {"Stage 1", "180", "2.7", "10", "0"});
    host.units.mets = true;
    editor.OnComputeOxygen();
    EXPECT_EQ(Row(1)[4], "4.0");
    host.units.mets = false;
    editor.OnComputeOxygen();
    EXPECT_EQ(Row(1)[4], "14.0");
    EXPECT_EQ(host.saves, 0);
}

// The description typed is stored by Save; leaving a protocol whose grid or description was
// changed asks first: Yes saves the changes, No drops them. Without changes nothing is asked.
TEST_F(ProtocolEditor, LeavingUnsavedChangesAsksAndSaveKeepsTheDescription)
{
    // Moving between protocols without changes shows no question.
    editor.OnInitDialog();
    Select("Bruce");
    Select("Naughton");
    EXPECT_TRUE(boxes.shown.empty());

    Select("Bruce");
    editor.SetDescriptionText("Bruce, modified");
    Type(3, {"Stage 3", "120", "4.0", "14.0", "9.0"});
    // The queued answer is used by the question shown when the selection leaves Bruce.
    boxes.Answer(IDYES);
    Select("Naughton");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, "The protocol \"Bruce\" was changed.\nDo you want to save the changes?");
    EXPECT_EQ(boxes.shown[0].second, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(editor.GetSelectedName(), "Naughton");
    ASSERT_TRUE(Saved("Bruce"));
    EXPECT_EQ(Saved("Bruce")->GetDescription(), "Bruce, modified");
    EXPECT_EQ(Saved("Bruce")->GetStageCount(), 5);

    Type(2, {"N2", "120", "4.0", "0", "3.0"});
    // No drops the typed row: the host's Naughton, last in insertion order, keeps pre-effort, N1
    // and recovery, and reselecting it shows row 2 empty with no further question.
    boxes.Answer(IDNO);
    Select("Astrand");
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(host.protocols.back()->GetStageCount(), 3) << "Naughton keeps its one effort stage";
    Select("Naughton");
    EXPECT_EQ(Row(2)[0], "- No data -");
    EXPECT_EQ(boxes.shown.size(), 2u);

    // Saved changes are no longer changes.
    editor.SetDescriptionText("Naughton, again");
    editor.OnSave();
    Select("Bruce");
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(Saved("Naughton")->GetDescription(), "Naughton, again");
}

// Save As offers the current type as fixed and refuses a name already taken regardless of case,
// adding and writing nothing.
TEST_F(ProtocolEditor, SaveAsMakesANewProtocolOfTheSameType)
{
    editor.OnInitDialog();
    Select("Bruce");
    Type(3, {"Stage 3", "60", "5.0", "14", "10"});

    nameAnswer = ProtocolNameFields{"bruce", "copy", "Treadmill"};
    editor.OnSaveAs();
    EXPECT_EQ(nameTypesAsked, (std::vector<std::string>{"Treadmill"}));
    EXPECT_EQ(host.protocols.size(), 3u) << "a name that differs only in case is taken";
    EXPECT_EQ(host.saves, 0);

    nameAnswer = ProtocolNameFields{"Bruce fast", "copy", "Treadmill"};
    // The new protocol takes the typed grid, five stages, and becomes the selection with the
    // answer's description, while Bruce's file entry keeps its four stages.
    editor.OnSaveAs();
    ASSERT_EQ(host.protocols.size(), 4u);
    EXPECT_EQ(editor.GetSelectedName(), "Bruce fast");
    EXPECT_EQ(editor.GetDescriptionText(), "copy");
    const auto copy = Saved("Bruce fast");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetType(), "Treadmill");
    EXPECT_EQ(copy->GetStageCount(), 5);
    EXPECT_EQ(Saved("Bruce")->GetStageCount(), 4) << "the original keeps its stages";
    EXPECT_EQ(Row(3)[0], "Stage 3") << "the grid keeps its rows";

    // An empty answer adds nothing.
    nameAnswer.reset();
    editor.OnSaveAs();
    EXPECT_EQ(host.protocols.size(), 4u);
}

// Create passes an empty fixed type, makes nothing when the answer's type is empty, and writes a
// new protocol at once with only its pre-effort and recovery stages.
TEST_F(ProtocolEditor, CreateMakesAProtocolThatCanBeRunAtOnce)
{
    editor.OnInitDialog();
    nameAnswer = ProtocolNameFields{"Cycle", "new one", ""};
    editor.OnCreate();
    EXPECT_EQ(host.protocols.size(), 3u) << "no type, no protocol";

    nameAnswer = ProtocolNameFields{"Cycle", "new one", "Bicycle"};
    editor.OnCreate();
    EXPECT_EQ(nameTypesAsked.back(), "") << "the type is the user's to choose";
    ASSERT_EQ(host.protocols.size(), 4u);
    EXPECT_EQ(editor.GetSelectedName(), "Cycle");
    EXPECT_EQ(editor.GetTypeText(), "Type: Bicycle");
    // The new bicycle protocol's grid has four columns, against Astrand's five.
    EXPECT_EQ(grid.GetColumnCount(), 4);
    EXPECT_EQ(Row(1), (std::vector<std::string>{"- No data -", "", "", ""}));
    const auto saved = Saved("Cycle");
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->GetStageCount(), 2);
    EXPECT_EQ(saved->GetStage(0)->GetKind(), CErgoProtocolStage::kKindBicyclePreEffort);
    EXPECT_EQ(saved->GetStage(1)->GetKind(), CErgoProtocolStage::kKindBicycleRecovery);

    // Its first stages, typed into the four-column grid.
    Type(1, {"25 W", "120", "25", "600"});
    editor.OnSave();
    EXPECT_EQ(Saved("Cycle")->GetStageCount(), 3);
}

// Delete asks with the second button as default; No keeps the list, Yes removes the protocol,
// rewrites the file and selects the first name left.
TEST_F(ProtocolEditor, DeleteAsksAndNeverTakesTheLastProtocol)
{
    editor.OnInitDialog();
    Select("Bruce");
    boxes.Answer(IDNO);
    editor.OnDelete();
    EXPECT_EQ(host.protocols.size(), 3u);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, "Are you sure you want\nto delete this Protocol?");
    EXPECT_EQ(boxes.shown[0].second, UINT(MB_YESNO | MB_ICONQUESTION | kDefaultButton2));

    boxes.Answer(IDYES);
    editor.OnDelete();
    EXPECT_EQ(editor.GetListNames(), (std::vector<std::string>{"Astrand", "Naughton"}));
    EXPECT_EQ(editor.GetSelectedName(), "Astrand");
    EXPECT_EQ(Row(1)[0], "50 W") << "the grid shows the protocol now selected";
    EXPECT_FALSE(Saved("Bruce"));
    EXPECT_TRUE(Saved("Naughton"));

    boxes.Answer(IDYES);
    editor.OnDelete();
    boxes.shown.clear();
    // With one protocol left, only the refusal message is shown, with no question, and nothing is
    // removed.
    editor.OnDelete();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, "The last protocol can't be deleted.");
    EXPECT_EQ(host.protocols.size(), 1u);
}

TEST_F(ProtocolEditor, AFailedSaveIsReportedAndTheListKeepsTheChange)
{
    // A folder where the file should be: nothing can replace it.
    const auto blocked = zave::paths::DataRoot() / "blocked.dat";
    // A folder at the file's path keeps the file from being written.
    std::filesystem::create_directories(blocked / "inside");
    FakeEditorHost unwritable(blocked);
    unwritable.protocols = host.protocols;
    // The editor is built with no name prompt; opening selects Astrand, first in sorted order, so
    // the typed row 3 goes to it.
    ErgoProtocolsEditor failing(unwritable, grid, {}, boxes.Fn());
    failing.OnInitDialog();
    Type(3, {"Extra", "60", "150", "2100", "x"});
    failing.OnSave();
    EXPECT_FALSE(failing.GetLastError().empty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, failing.GetLastError());
    // Astrand is second in the host's insertion order and keeps the added stage despite the
    // failure: pre-effort, three effort stages, recovery.
    EXPECT_EQ(unwritable.protocols[1]->GetName(), "Astrand");
    EXPECT_EQ(unwritable.protocols[1]->GetStageCount(), 5);
}

// With no protocols nothing is selected and the grid has no rows; Save, Delete and Compute write
// nothing, and only Create adds a protocol and saves once.
TEST_F(ProtocolEditor, AnEmptyListOffersOnlyCreate)
{
    host.protocols.clear();
    editor.OnInitDialog();
    EXPECT_EQ(editor.GetSelectedIndex(), -1);
    EXPECT_EQ(grid.GetRowCount(), 0);
    editor.OnSave();
    editor.OnDelete();
    editor.OnComputeOxygen();
    EXPECT_EQ(host.saves, 0);
    nameAnswer = ProtocolNameFields{"Only", "", "Treadmill"};
    editor.OnCreate();
    EXPECT_EQ(editor.GetListNames(), (std::vector<std::string>{"Only"}));
    EXPECT_EQ(host.saves, 1);
}

}  // namespace
}  // namespace exercise_ui_test
