// The results table's rows, what Apply writes back, and the dialog around them.

#include "zave/analysis/ergo_results_dlg.h"
#include "zave/analysis/ergo_results_table.h"

#include "zave/docview/app.h"
#include "zave/docview/wnd.h"
#include "zave/grid/grid_ctrl.h"
#include "zave/registry.h"
#include "zave/resources.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "zave/testing/english_texts.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace zave::analysis;
using T = ErgoResultsTable;

// Builds one event field by field; the load text defaults to empty, as the comment and end events
// leave it.
TErgoEvent Stage(int time, const std::string& name, int stage, int systolic, int diastolic, int heartRate, int mets,
                 const std::string& load = "")
{
    TErgoEvent e;
    e.time = time;
    e.name = name;
    e.stage = stage;
    e.systolic = systolic;
    e.diastolic = diastolic;
    e.heartRate = heartRate;
    e.mets = mets;
    e.loadText = load;
    return e;
}

TErgoEvent Comment(int time, const std::string& text, int heartRate = 95)
{
    // A comment is an event with stage -1, no pressure and METs -1; its heart rate of 95 lets the
    // Apply test check that a comment line's rate is never written.
    return Stage(time, text, -1, 0, 0, heartRate, -1);
}

// A Bruce-like test: basal, two stages with a comment between, the end row.
std::vector<TErgoEvent> TestEvents()
{
    // Build turns these five events into four lines: basal closed by Stage 1's reading, the
    // comment, Stage 1 closed by Stage 2's, and Stage 2 closed by the end event. METs are stored
    // times ten, so 46 is 4.6.
    return {Stage(0, "Basal", 0, 120, 80, 70, 0),
            Stage(60000, "Stage 1", 1, 130, 80, 100, 46, "2.7-10"),
            Comment(100000, "Chest pain"),
            Stage(240000, "Stage 2", 2, 150, 85, 130, 70, "4.0-12"),
            Stage(420000, "Test completed", 3, 170, 90, 160, -1)};
}

// Collects one column's text from every row, so a whole column can be compared at once.
std::vector<std::string> Column(const std::vector<ResultsRow>& rows, int column)
{
    std::vector<std::string> texts;
    for (const ResultsRow& row : rows)
        texts.push_back(row.cells[column].text);
    return texts;
}

// What the user sees, with some cells typed over.
std::vector<std::array<std::string, T::kColumns>> Shown(const std::vector<ResultsRow>& rows)
{
    // Starts from exactly the shown texts, so a test changes only the cells it types over and
    // Apply sees the rest untouched.
    std::vector<std::array<std::string, T::kColumns>> typed(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < T::kColumns; ++c)
            typed[r][c] = rows[r].cells[c].text;
    return typed;
}

class ResultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every expected header and label is English text, so the texts are switched before each
        // test and the resource library reset after it.
        ASSERT_NO_FATAL_FAILURE(zave::testing::UseEnglishTexts());
    }
    void TearDown() override { zave::resources::SetResourceLibrary(nullptr); }

    // Default-constructed; the cases below overwrite it, and under these defaults Apply reads the
    // oxygen column as METs.
    ResultsSettings settings;
};

TEST_F(ResultsTest, AStagesLineShowsTheReadingThatClosedItAndACommentGetsItsOwnLine)
{
    const std::vector<TErgoEvent> events = {Stage(0, "Stage 0", 0, 120, 80, 90, 10, "1.7-10"), Comment(40000, "Dizzy"),
                                            Stage(60000, "Stage 1", 1, 140, 80, 120, 46)};
    // Three events give two lines: the comment at 40 s gets its own line first, and Stage 0's line
    // is stamped 01:00, the time of Stage 1, whose reading closed it.
    const std::vector<ResultsRow> rows = T::Build(events, settings);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].comment);
    EXPECT_EQ(Column(rows, T::kTime), (std::vector<std::string>{"00:40", "01:00"}));
    EXPECT_EQ(Column(rows, T::kStage), (std::vector<std::string>{"Dizzy", "Stage 0"}));
    EXPECT_EQ(Column(rows, T::kLoad), (std::vector<std::string>{"", "1.7-10"}));
    // Stage 0's line: label, load and 1.0 METs (10 / 10) from event 0; heart rate 120 and pressure
    // 140/80 from event 2; PRP 16800 = 120 x 140.
    const std::array<std::string, 8> stage = {"01:00", "Stage 0", "1.7-10", "120", "140", "80", "16800", "1.0"};
    for (int c = 0; c < T::kColumns; ++c) {
        EXPECT_EQ(rows[1].cells[c].text, stage[c]) << c;
        // Only the heart rate, the two pressures and the oxygen uptake of a stage line can be
        // typed; the PRP is derived, and a comment line has no editable cell.
        EXPECT_EQ(rows[1].cells[c].editable, c >= T::kHeartRate && c != T::kPressureRate) << c;
        EXPECT_FALSE(rows[0].cells[c].editable) << c;
    }
    // metsEvent points at the event whose METs the line shows, valueEvent at the event whose
    // reading closed it, past the comment at index 1.
    EXPECT_EQ(rows[1].metsEvent, 0);
    EXPECT_EQ(rows[1].valueEvent, 2);

    // A stage closed without a reading (0/0) shows none, but keeps its line and its rate.
    std::vector<TErgoEvent> unread = events;
    // The end event carries heart rate 130 but no pressure, so the third line shows 130 and leaves
    // both pressures and the PRP blank.
    unread.push_back(Stage(240000, "Test completed", 1, 0, 0, 130, -1));
    const std::vector<ResultsRow> withEnd = T::Build(unread, settings);
    ASSERT_EQ(withEnd.size(), 3u);
    EXPECT_EQ(withEnd[2].cells[T::kStage].text, "Stage 1");
    EXPECT_EQ(withEnd[2].cells[T::kHeartRate].text, "130");
    EXPECT_EQ(withEnd[2].cells[T::kSystolic].text, "");
    EXPECT_EQ(withEnd[2].cells[T::kDiastolic].text, "");
    EXPECT_EQ(withEnd[2].cells[T::kPressureRate].text, "");
    EXPECT_TRUE(withEnd[2].cells[T::kSystolic].editable) << "a missed reading may still be typed";

    // A single event: the header alone. A time before the test's start keeps its sign.
    EXPECT_TRUE(T::Build({events[0]}, settings).empty());
    // The start is subtracted from the time: 5000 - 15000 = -10000 ms prints as -00:10, and 75000
    // - 15000 as 01:00.
    EXPECT_EQ(T::FormatStageTime(5000, 15000), "-00:10");
    EXPECT_EQ(T::FormatStageTime(75000, 15000), "01:00");
}

TEST_F(ResultsTest, ColumnsFollowTheUnitsAndTheRowsTheirEvents)
{
    struct Case {
        bool met, w, km;
        const char* type;
        const char* load;
        const char* oxygen;
        const char* stageOne;  // V'O2 of the line Stage 1 opened
    };
    // Each case fixes the unit flags and the test type; 16.1 ml/min*Kg is Stage 1's 4.6 METs times
    // 3.5, and 24.5 is Stage 2's 7.0 likewise.
    const Case cases[] = {
        {true, true, true, "Treadmill", "Load\n(km/h-%)", "V'O2\n(METs)", "4.6"},
        {false, true, false, "Treadmill_Rampa", "Load\n(mi/h-%)", "V'O2\n(ml/min*Kg)", "16.1"},
        {true, true, true, "Bicycle", "Load\n(W)", "V'O2\n(METs)", "4.6"},
        {true, false, true, "Bicycle", "Load\n(Kgm/min)", "V'O2\n(METs)", "4.6"},
    };
    for (const Case& c : cases) {
        settings = {c.met, c.w, c.km, c.type, 0};
        const auto headers = T::Headers(settings);
        EXPECT_EQ(headers[T::kLoad], c.load);
        EXPECT_EQ(headers[T::kOxygen], c.oxygen);
        const std::vector<ResultsRow> rows = T::Build(TestEvents(), settings);
        ASSERT_EQ(rows.size(), 4u);
        // The comment line has no oxygen value, and the basal line shows basal's 0 METs as 0.0 in
        // every unit.
        EXPECT_EQ(Column(rows, T::kOxygen), (std::vector<std::string>{"0.0", "", c.stageOne, c.met ? "7.0" : "24.5"}));
    }
    EXPECT_EQ(T::Headers(settings)[T::kTime], "Time");
    EXPECT_EQ(T::Headers(settings)[T::kPressureRate], "PRP\n(mmHg*bpm)");

    // A heart rate above 500 shows 0, but its product is the product of the stored rate.
    std::vector<TErgoEvent> events = TestEvents();
    // 600 is stored on Stage 1, whose reading closes the basal line, so row 0 is checked; 78000 =
    // 600 x 130.
    events[1].heartRate = 600;
    const std::vector<ResultsRow> rows = T::Build(events, settings);
    EXPECT_EQ(rows[0].cells[T::kHeartRate].text, "0");
    EXPECT_EQ(rows[0].cells[T::kPressureRate].text, "78000");
    // Untouched, Apply leaves it stored as it was.
    T::Apply(events, rows, Shown(rows), settings);
    EXPECT_EQ(events, [] {
        std::vector<TErgoEvent> e = TestEvents();
        e[1].heartRate = 600;
        return e;
    }());
}

TEST_F(ResultsTest, ApplyWritesWhatTheUserTypedIntoTheRowsItBelongsTo)
{
    std::vector<TErgoEvent> events = TestEvents();
    const std::vector<ResultsRow> rows = T::Build(events, settings);
    auto typed = Shown(rows);
    typed[0][T::kHeartRate] = "105";  // the row Stage 1 closed: event 1
    typed[0][T::kSystolic] = "x";     // not a number: 0
    typed[3][T::kDiastolic] = "92";   // the end row: event 4
    typed[2][T::kOxygen] = "12.5";    // shows Stage 1's METs, behind the comment row
    typed[3][T::kOxygen] = "7.3";     // Stage 2's
    typed[1][T::kHeartRate] = "77";   // the comment row has no such cell
    T::Apply(events, rows, typed, settings);

    // Rows map to events 1 and 4 through the reading that closed them; the oxygen cells map to the
    // stage's own event, 12.5 becoming 125 and 7.3 becoming 73.
    EXPECT_EQ(events[1].heartRate, 105);
    EXPECT_EQ(events[1].systolic, 0);
    EXPECT_EQ(events[4].diastolic, 92);
    EXPECT_EQ(events[1].mets, 125);
    EXPECT_EQ(events[3].mets, 73);
    EXPECT_EQ(events[2].heartRate, 95);  // the comment keeps its rate
    EXPECT_EQ(events[2].mets, -1);
    EXPECT_EQ(events[0].mets, 0);

    // METs of 0, of 30 and more, and text that is no number leave the stored value.
    for (const char* refused : {"0", "30", "35", "abc"}) {
        // A fresh copy of the events for each text, so every refusal is checked against Stage 1's
        // original 46.
        std::vector<TErgoEvent> again = TestEvents();
        auto t = Shown(rows);
        t[2][T::kOxygen] = refused;
        T::Apply(again, rows, t, settings);
        EXPECT_EQ(again[1].mets, 46) << refused;
    }
}

TEST_F(ResultsTest, AnOxygenUptakeTypedInMlKgMinIsStoredAsMets)
{
    // With METs not preferred, the oxygen column is typed in ml/kg/min and divided by 3.5 before
    // being stored in tenths.
    settings.preferedMET = false;
    struct Case {
        const char* typed;
        int mets;  // x 10
    };
    // 43.75 / 3.5 = 12.5 METs, stored as 125; 104.9 / 3.5 gives 299.7 tenths, kept as 299; 105
    // reaches 30 METs and 0 is none, so both keep 46.
    const Case cases[] = {{"43.75", 125}, {"35", 100}, {"0.7", 2}, {"104.9", 299}, {"105", 46}, {"0", 46}};
    for (const Case& c : cases) {
        std::vector<TErgoEvent> events = TestEvents();
        const std::vector<ResultsRow> rows = T::Build(events, settings);
        auto typed = Shown(rows);
        typed[2][T::kOxygen] = c.typed;
        T::Apply(events, rows, typed, settings);
        EXPECT_EQ(events[1].mets, c.mets) << c.typed;
    }

    // Values shown rounded to a tenth of ml/kg/min come back unchanged when left alone.
    for (int mets = 1; mets < 300; ++mets) {
        // The loop covers every stored value from 1 to 299, up to just below the 30 METs limit.
        std::vector<TErgoEvent> events = TestEvents();
        events[1].mets = mets;
        const std::vector<ResultsRow> rows = T::Build(events, settings);
        T::Apply(events, rows, Shown(rows), settings);
        ASSERT_EQ(events[1].mets, mets);
    }
}

// Serves as the dialog's host: the dialog reads the events and settings from it and reports each
// change through SetStudyChanged, which is recorded.
class FakeDocument : public ErgoResultsHost {
public:
    std::vector<TErgoEvent>& GetErgoEventArray() override { return events; }
    ResultsSettings GetResultsSettings() override { return settings; }
    void SetStudyChanged(BOOL changed) override { changes.push_back(changed); }

    std::vector<TErgoEvent> events = TestEvents();
    ResultsSettings settings{true, true, true, "Treadmill", 0};
    // One entry per SetStudyChanged call, so the test can count them.
    std::vector<BOOL> changes;
};

void WhenShown(std::function<void(CErgoResultsDlg*)> action)
{
    // DoModal returns only when the dialog closes, so the checks must run from inside its event
    // loop: a 5 ms timer polls until the active modal widget is a visible results dialog.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
        auto* dialog = dynamic_cast<CErgoResultsDlg*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the action runs, so the action fires once even when it clicks a button
        // that closes the dialog.
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start(5);
}

TEST_F(ResultsTest, TheDialogListsTheStagesAndApplyStoresTheCorrections)
{
    FakeDocument document;
    CErgoResultsDlg dialog(document);
    WhenShown([](CErgoResultsDlg* shown) {
        CGridCtrl& grid = shown->GetGrid();
        // Five grid rows are the header plus Build's four lines, so grid row r shows table line r
        // - 1; column 3 is the heart rate.
        EXPECT_EQ(grid.GetRowCount(), 5);
        EXPECT_EQ(grid.GetColumnCount(), 8);
        EXPECT_EQ(grid.GetItemText(0, 3), "HR\n(bpm)");
        EXPECT_EQ(grid.GetItemText(2, 1), "Chest pain");
        EXPECT_EQ(grid.GetItemText(3, 1), "Stage 1");
        EXPECT_EQ(grid.GetItemText(4, 4), "170");  // Stage 2's line: the reading that ended the test
        EXPECT_GE(grid.GetColumnWidth(1), 85);
        // The Stage 1 line's heart rate is editable and the comment line's is not, matching the
        // table's cells.
        EXPECT_EQ(grid.GetCell(3, 3)->editable, 1);
        EXPECT_EQ(grid.GetCell(2, 3)->editable, 0);
        EXPECT_EQ(grid.GetTextBkColor(), CErgoResultsDlg::kCellBackground);
        // Sized to its hint before the grab, so the saved image has the dialog's preferred size.
        shown->resize(shown->sizeHint());
        shown->grab().save(QString::fromStdString(
            (std::filesystem::path(ZAVE_TEST_OUTPUT_DIR) / "results_table.png").string()));
        // Grid cell (3, 7) is the oxygen of Stage 1's line, so Apply stores 11.2 METs as 112 on
        // event 1.
        grid.SetItemText(3, 7, "11.2");  // as the user types it into the cell
        auto* apply = zave::docview::FindControl<QPushButton>(shown, CErgoResultsDlg::kApplyButton);
        ASSERT_NE(apply, nullptr);
        EXPECT_EQ(apply->text(), "&Apply");
        // Clicking Apply ends DoModal with IDOK.
        apply->click();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.windowTitle(), "Cardiac Stress Test Results");
    EXPECT_EQ(document.events[1].mets, 112);
    // Apply reports the study changed exactly once.
    EXPECT_EQ(document.changes, std::vector<BOOL>{TRUE});

    // Cancel writes nothing and leaves the study as it was.
    CErgoResultsDlg again(document);
    WhenShown([](CErgoResultsDlg* shown) {
        // Grid row 1 is the basal line, whose heart rate comes from event 1; after Cancel it is
        // still 100 and no further change is reported.
        shown->GetGrid().SetItemText(1, 3, "200");
        zave::docview::FindControl<QPushButton>(shown, CErgoResultsDlg::kCancelButton)->click();
    });
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_EQ(document.events[1].heartRate, 100);
    EXPECT_EQ(document.changes.size(), 1u);
}

}  // namespace
