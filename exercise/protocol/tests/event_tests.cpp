// Exercise events: their archives alone and in a change list, their markers on the strips, and
// the document's time-ordered stage table.
#include "fixtures.h"

#include "zave/draw/recorder.h"
#include "zave/exercise/ergo_event_table.h"
#include "zave/exercise/ergo_events.h"

#include <array>

namespace {

using namespace exercise_test;
using zave::draw::PrimitiveKind;
using zave::draw::Recorder;

// Each TEST_F in this group runs with the FirstRun fixture from fixtures.h.
class Events : public FirstRun {};

TEST_F(Events, EachEventArchivesItsTimeAndItsOwnValues)
{
    struct Case {
        std::shared_ptr<CChannelChange> event;
        std::string bytes;
    };
    // The base event archives only its time. Each subclass adds its own values after the time. The
    // reading CPAEvent(120, 80, 3, time) stores time, systolic and diastolic, and its stage of 3
    // is not archived.
    const Case cases[] = {
        {std::make_shared<CErgoEvent>(1000), NewClass("CErgoEvent") + Dword(1000)},
        {std::make_shared<CPAEvent>(120, 80, 3, 0x00012345),
         NewClass("CPAEvent") + Dword(0x00012345) + Dword(120) + Dword(80)},
        {std::make_shared<CStageChange>("Stage 2", 180000), NewClass("CStageChange") + Dword(180000) + Text("Stage 2")},
        {std::make_shared<CErgoComment>("Chest pain", 200500),
         NewClass("CErgoComment") + Dword(200500) + Text("Chest pain")},
    };
    // Each case checks both directions. Storing gives the bytes. Reading them back gives the same
    // class and time with nothing left over. Storing the object that was read gives the same bytes
    // again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event->GetRuntimeClass()->Name());
        EXPECT_EQ(Store(*c.event), c.bytes);
        zave::CArchive ar(c.bytes);
        auto read = ar.ReadObject<CChannelChange>();
        ASSERT_TRUE(read);
        EXPECT_TRUE(ar.AtEnd());
        EXPECT_EQ(read->GetRuntimeClass(), c.event->GetRuntimeClass());
        EXPECT_EQ(read->GetTime(), c.event->GetTime());
        EXPECT_EQ(Store(*read), c.bytes);
    }
}

TEST_F(Events, AReadingReadBackHasNoStage)
{
    const std::string bytes = NewClass("CPAEvent") + Dword(5000) + Dword(135) + Dword(85);
    zave::CArchive ar(bytes);
    auto reading = ar.ReadObject<CPAEvent>();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->GetSystolic(), 135);
    EXPECT_EQ(reading->GetDiastolic(), 85);
    // The stage is never archived, so a reading loaded from bytes reports -1.
    EXPECT_EQ(reading->GetStage(), -1);
}

TEST_F(Events, EventsTravelInTheChangeListWithClassReferences)
{
    std::vector<std::shared_ptr<CChannelChange>> changes;
    // Each Add call appends one event to `changes`, in call order; the time is the last argument.
    zave::exercise::ChangeListEvents events(changes);
    events.AddStageChangeAt("Basal", 0);
    events.AddPAEventAt(120, 80, 0, 0);
    events.AddStageChangeAt("Pre-Esfuerzo", 10000);
    events.AddErgoCommentAt("ok", 12000);
    events.AddPAEventAt(130, 85, 1, 10000);

    zave::MemoryStream stream;
    {
        zave::CArchive ar(stream, zave::CArchive::store);
        zave::SerializeArray(ar, changes);
        ar.Close();
    }
    // Indices: CStageChange 1, its object 2, CPAEvent 3, object 4, object 5, CErgoComment 6,
    // object 7, object 8.
    const std::string expected = Bytes({5, 0}) + NewClass("CStageChange") + Dword(0) + Text("Basal") +
                                 NewClass("CPAEvent") + Dword(0) + Dword(120) + Dword(80) + ClassRef(1) +
                                 Dword(10000) + Text("Pre-Esfuerzo") + NewClass("CErgoComment") + Dword(12000) +
                                 Text("ok") + ClassRef(3) + Dword(10000) + Dword(130) + Dword(85);
    // The later stage change and the later reading carry a class reference in place of a second
    // class header.
    EXPECT_EQ(stream.Bytes(), expected);

    std::vector<std::shared_ptr<CChannelChange>> read;
    zave::CArchive ar(stream.Bytes());
    zave::SerializeArray(ar, read);
    ASSERT_EQ(read.size(), 5u);
    // The events are read back in stored order: the second stage change is index 2, and the second
    // reading is last.
    EXPECT_EQ(dynamic_cast<CStageChange&>(*read[2]).GetName(), "Pre-Esfuerzo");
    EXPECT_EQ(dynamic_cast<CErgoComment&>(*read[3]).GetComment(), "ok");
    EXPECT_EQ(dynamic_cast<CPAEvent&>(*read[4]).GetSystolic(), 130);
}

TEST_F(Events, AReadingDrawsItsPressuresRightAlignedBeforeItsTime)
{
    Recorder screen;
    CDC dc(screen);
    dc.SetTextColor(RGB(1, 2, 3));
    CPAEvent reading(120, 80, 2, 3000);
    // The expected x values in these drawing tests fit (time - origin) x scale / 10: here (3000 -
    // 1000) x 25 / 10 = 5000. The text ends 50 to the left, at 4950.
    reading.DrawAt(&dc, 1000, 25, 4750, nullptr);  // 2 s after the origin: x = 5000

    const auto texts = screen.OfKind(PrimitiveKind::TextOut);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "B.P. Syst: 120 - Dia: 80");
    EXPECT_EQ(texts[0].points.at(0).x, 4950);
    EXPECT_EQ(texts[0].points.at(0).y, -100);
    EXPECT_EQ(texts[0].textAlign, TA_RIGHT);
    // The pressures are drawn white on a transparent background whatever the dc's colour; the
    // checks below show that alignment and colour are put back afterwards.
    EXPECT_EQ(texts[0].textColor, RGB(255, 255, 255));
    EXPECT_EQ(texts[0].bkMode, TRANSPARENT);
    EXPECT_EQ(dc.GetTextAlign(), TA_LEFT | TA_TOP);
    EXPECT_EQ(dc.GetTextColor(), RGB(1, 2, 3));
}

TEST_F(Events, AStageChangeDrawsABarAndItsNameBlackOnPaper)
{
    Recorder paper(Recorder::Printer());
    CDC dc(paper);
    const CPen pen(PS_DOT, 0, RGB(9, 9, 9));
    dc.SelectObject(pen);
    CStageChange change("Stage 2", 4000);
    // The expected x is 4000 x 50 / 10 = 20000.
    change.DrawAt(&dc, 0, 50, 1583, nullptr);  // x = 20000

    const auto bars = paper.OfKind(PrimitiveKind::Rectangle);
    ASSERT_EQ(bars.size(), 1u);
    // The bar is 100 units wide. It is drawn with a solid black pen and a white brush on the
    // printer, whatever pen was selected before, and that pen is selected again afterwards. The
    // name starts 150 units right of the bar.
    EXPECT_EQ(bars[0].rect.left, 20000);
    EXPECT_EQ(bars[0].rect.top, 100);
    EXPECT_EQ(bars[0].rect.right, 20100);
    EXPECT_EQ(bars[0].rect.bottom, -20000);
    EXPECT_EQ(bars[0].pen, CPen(PS_SOLID, 1, RGB(0, 0, 0)));
    EXPECT_EQ(bars[0].brush, CBrush(RGB(255, 255, 255)));
    const auto texts = paper.OfKind(PrimitiveKind::TextOut);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Stage 2");
    EXPECT_EQ(texts[0].points.at(0).x, 20150);
    EXPECT_EQ(texts[0].textColor, RGB(0, 0, 0));
    EXPECT_EQ(dc.GetCurrentPen(), pen);
}

// The strips show a recorded stage key in the chosen language and a described stage as it is.
TEST_F(Events, AStageChangeShowsItsKeyInTheChosenLanguage)
{
    // The recorded Spanish keys, including a numbered ramp stage, are shown translated. Text that
    // is not a key, like "Stage 2", is shown unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"Basal Acostado", "Lying basal"}, {"Pre-Esfuerzo", "Pre-effort"}, {"Recuperacion", "Recovery"},
        {"Rampa 3", "Ramp 3"}, {"Stage 2", "Stage 2"}};
    for (const auto& [key, shown] : cases) {
        Recorder screen;
        CDC dc(screen);
        CStageChange(key, 4000).DrawAt(&dc, 0, 50, 1583, nullptr);
        const auto texts = screen.OfKind(PrimitiveKind::TextOut);
        ASSERT_EQ(texts.size(), 1u) << key;
        EXPECT_EQ(texts[0].text, shown) << key;
    }
}

TEST_F(Events, ACommentDrawsItsTextAndTheBaseEventNothing)
{
    Recorder screen;
    CDC dc(screen);
    CErgoComment comment("Chest pain", 1000);
    comment.DrawAt(&dc, 0, 25, 100, nullptr);
    CErgoEvent bare(1000);
    bare.DrawAt(&dc, 0, 25, 100, nullptr);
    // The base event draws nothing, so the only primitive is the comment, at 1000 x 25 / 10 + 150
    // = 2650.
    ASSERT_EQ(screen.Primitives().size(), 1u);
    EXPECT_EQ(screen.Primitives()[0].text, "Chest pain");
    EXPECT_EQ(screen.Primitives()[0].points.at(0).x, 2650);
}

// The document and the frame around the stage table.
class TableHost : public zave::exercise::ErgoEventHost {
public:
    // This host records ShowPressure calls, supplies a settable clock and heart rate, and
    // withholds the review event list when withReview is false.
    TableHost() : events(changes) {}

    zave::exercise::ExerciseEventList* GetReviewEvents() override { return withReview ? &events : nullptr; }
    int GetHeartRate() override { return heartRate; }
    UINT GetCurrentTime() override { return now; }
    void ShowPressure(int systolic, int diastolic, int time) override { shown.push_back({systolic, diastolic, time}); }

    std::vector<std::shared_ptr<CChannelChange>> changes;
    zave::exercise::ChangeListEvents events;
    bool withReview = true;
    int heartRate = 72;
    UINT now = 0;
    std::vector<std::array<int, 3>> shown;
};

std::vector<std::string> Names(const std::vector<TErgoEvent>& rows)
{
    std::vector<std::string> names;
    for (const TErgoEvent& row : rows) {
        names.push_back(row.name);
    }
    return names;
}

// Rows arrive out of time order. The basal rows stamped 10000 go before the pre-effort row at
// 20000. Among equal times, arrival decides: lying before seated, and the pre-effort row before
// the comment at 20000.
TEST_F(Events, TheStageTableKeepsRowsInTimeOrderAndEqualTimesInArrivalOrder)
{
    TableHost host;
    zave::exercise::ErgoEventTable table(host);
    // The pre-effort row at t, then the basal rows stamped 10 s earlier, then a stage.
    table.AddPAEventAt(130, 85, 1, "Pre-Esfuerzo", 20000, "4.0-0.0", 0);
    table.AddPAEventAt(118, 78, 0, "Basal Acostado", 10000, "", 0);
    table.AddPAEventAt(120, 80, 0, "Basal Sentado", 10000, "", 0);
    table.AddComment("Dizzy", 20000);
    // The heart rate stored in a row is the host's at the moment the row is added, so the last row
    // holds 131.
    host.heartRate = 131;
    table.AddPAEventAt(150, 90, 2, "Stage 1", 200000, "2.7-10.0", 46);

    EXPECT_EQ(Names(table.GetErgoEventArray()),
              (std::vector<std::string>{"Basal Acostado", "Basal Sentado", "Pre-Esfuerzo", "Dizzy", "Stage 1"}));

    TErgoEvent expected;
    expected.time = 200000;
    expected.systolic = 150;
    expected.diastolic = 90;
    expected.name = "Stage 1";
    expected.stage = 2;
    expected.heartRate = 131;
    expected.loadText = "2.7-10.0";
    expected.mets = 46;
    expected.printTime = 200000;
    expected.printPercentage = 10;
    EXPECT_EQ(table.GetErgoEventArray().back(), expected);

    table.RemoveAllErgoEvents();
    EXPECT_TRUE(table.GetErgoEventArray().empty());
}

// A reading goes to the plots through ShowPressure and to the change list. A comment goes only to
// the change list. The comment's row holds stage and METs of -1 and no pressure, but still takes
// the host's heart rate.
TEST_F(Events, AReadingReachesThePlotsACommentDoesNot)
{
    TableHost host;
    zave::exercise::ErgoEventTable table(host);
    table.AddPAEventAt(120, 80, 1, "Stage 1", 5000, "2.7-10.0", 46);
    table.AddComment("Leg pain", 6000);

    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0], (std::array<int, 3>{120, 80, 5000}));
    const TErgoEvent& comment = table.GetErgoEventArray().back();
    EXPECT_EQ(comment.stage, -1);
    EXPECT_EQ(comment.mets, -1);
    EXPECT_EQ(comment.systolic, 0);
    EXPECT_EQ(comment.heartRate, 72);
    EXPECT_EQ(comment.printTime, 6000);

    ASSERT_EQ(host.changes.size(), 2u);
    EXPECT_EQ(dynamic_cast<CPAEvent&>(*host.changes[0]).GetStage(), 1);
    EXPECT_EQ(dynamic_cast<CErgoComment&>(*host.changes[1]).GetComment(), "Leg pain");
}

TEST_F(Events, ARowWithoutAReadingKeepsItsPlaceAndEachLineShowsTheRowThatClosedIt)
{
    TableHost host;
    zave::exercise::ErgoEventTable table(host);
    // The first basal row, and a stage whose prompt was left without a reading: the rows stay
    // in their places, but nothing is drawn or shown for them.
    table.AddPAEventAt(0, 0, 0, "Basal Acostado", 10000, "", 0);
    table.AddPAEventAt(0, 0, 3, "Recovery", 300000, "", 0);
    ASSERT_EQ(table.GetErgoEventArray().size(), 2u);
    EXPECT_FALSE(zave::exercise::HasReading(table.GetErgoEventArray()[1]));
    EXPECT_TRUE(host.changes.empty());
    EXPECT_TRUE(host.shown.empty());
    // A reading with one of its values 0 is still one.
    table.AddPAEventAt(120, 0, 0, "Basal Parado", 10000, "", 0);
    EXPECT_EQ(table.GetErgoEventArray().size(), 3u);
    EXPECT_TRUE(zave::exercise::HasReading(table.GetErgoEventArray()[1]));
    EXPECT_EQ(host.changes.size(), 1u);
    table.RemoveAllErgoEvents();
    table.AddPAEventAt(120, 80, 0, "Basal Parado", 10000, "", 0);

    using zave::exercise::TestStartTime;
    // A comment row doesn't start the test. Once a stage row appears, its time of 20000 is the
    // start time.
    EXPECT_EQ(TestStartTime(table.GetErgoEventArray()), 10000) << "no stage row: the first row";
    table.AddComment("Dizzy", 15000);
    table.AddPAEventAt(130, 85, 1, "Pre-effort", 20000, "", 0);
    EXPECT_EQ(TestStartTime(table.GetErgoEventArray()), 20000);
    EXPECT_EQ(TestStartTime({}), 0);

    // Basal rows by position; the single "Basal" row was asked for standing.
    const auto position = [](const char* name, int stage) {
        TErgoEvent row;
        row.name = name;
        row.stage = stage;
        return zave::exercise::BasalPositionOf(row);
    };
    EXPECT_EQ(position("Basal Acostado", 0), 0);
    EXPECT_EQ(position("Basal Sentado", 0), 1);
    EXPECT_EQ(position("Basal Parado", 0), 2);
    EXPECT_EQ(position("Basal", 0), 2);
    EXPECT_EQ(position("Basal Parado", 1), std::nullopt);
    EXPECT_EQ(position("Dizzy", 0), std::nullopt);

    // A line closes at the next row that is not a comment; each basal position's reading is
    // the one on its line (the edge case of three positions: 120/80, 125/82, 130/85).
    const auto row = [](const char* name, int stage, int systolic, int diastolic) {
        TErgoEvent r;
        r.name = name;
        r.stage = stage;
        r.systolic = systolic;
        r.diastolic = diastolic;
        return r;
    };
    const std::vector<TErgoEvent> rows = {row("Basal Acostado", 0, 0, 0),   row("Basal Sentado", 0, 120, 80),
                                          row("Basal Parado", 0, 125, 82),  row("Pre-effort", 1, 130, 85),
                                          row("Dizzy", -1, 0, 0),           row("Stage 1", 2, 150, 88)};
    using zave::exercise::ClosingRowOf;
    EXPECT_EQ(ClosingRowOf(rows, 0), 1u);
    EXPECT_EQ(ClosingRowOf(rows, 3), 5u) << "past the comment";
    EXPECT_EQ(ClosingRowOf(rows, 4), 5u) << "a comment lies in the stage the next row closes";
    EXPECT_EQ(ClosingRowOf(rows, 5), std::nullopt);
    EXPECT_EQ(zave::exercise::BasalReadings(rows),
              (std::array{std::pair{120, 80}, std::pair{125, 82}, std::pair{130, 85}}));

    // Rows so stored are left alone; rows an earlier version stored with each position's own
    // reading are brought to the same lines, whatever the pre-effort row holds (a reading
    // corrected on its own row since, or a single basal reading).
    std::vector<TErgoEvent> stored = rows;
    // Rows already in line form are reported as unchanged (false) and left as they are.
    EXPECT_FALSE(zave::exercise::MoveOwnBasalReadings(stored));
    EXPECT_EQ(stored, rows);
    using Readings = std::vector<std::pair<int, int>>;
    const struct {
        const char* what;
        std::vector<TErgoEvent> rows;
        Readings moved;
    } earlier[] = {
        {"the pre-effort row repeats the standing reading",
         {row("Basal Acostado", 0, 120, 80), row("Basal Sentado", 0, 125, 82), row("Basal Parado", 0, 130, 85),
          row("Pre-effort", 1, 130, 85), row("Dizzy", -1, 0, 0), row("Stage 1", 2, 150, 88)},
         {{0, 0}, {120, 80}, {125, 82}, {130, 85}, {0, 0}, {150, 88}}},
        {"the standing reading corrected on its own row",
         {row("Basal Acostado", 0, 120, 80), row("Basal Sentado", 0, 125, 82), row("Basal Parado", 0, 132, 86),
          row("Pre-effort", 1, 130, 85)},
         {{0, 0}, {120, 80}, {125, 82}, {130, 85}}},
        {"one basal row", {row("Basal", 0, 130, 85), row("Pre-effort", 1, 130, 85)}, {{0, 0}, {130, 85}}},
        {"one basal row, another pre-effort reading", {row("Basal", 0, 130, 85), row("Pre-effort", 1, 140, 90)},
         {{0, 0}, {140, 90}}},
    };
    const auto readingsOf = [](const std::vector<TErgoEvent>& rows) {
        Readings readings;
        for (const TErgoEvent& r : rows)
            readings.emplace_back(r.systolic, r.diastolic);
        return readings;
    };
    // Each reading moves down to the row that closes its position, and the first basal row is left
    // at 0/0. The value held back is the reading that no line shows, such as the corrected 132/86;
    // restoring with it gives the stored rows exactly.
    for (const auto& c : earlier) {
        std::vector<TErgoEvent> moved = c.rows;
        const auto held = zave::exercise::MoveOwnBasalReadings(moved);
        ASSERT_TRUE(held) << c.what;
        EXPECT_EQ(readingsOf(moved), c.moved) << c.what;
        // Put back as they were stored, the reading no line shows among them.
        EXPECT_TRUE(zave::exercise::RestoreOwnBasalReadings(moved, *held)) << c.what;
        EXPECT_EQ(moved, c.rows) << c.what;
    }

    // Readings changed on their lines since go back where each line's reading came from; rows
    // that are no longer those moved, or a lying reading taken away, are left as they are shown.
    std::vector<TErgoEvent> shown = earlier[1].rows;
    const auto held = zave::exercise::MoveOwnBasalReadings(shown);
    ASSERT_TRUE(held);
    const auto edited = [&](std::size_t k, int systolic, int diastolic) {
        std::vector<TErgoEvent> rows = shown;
        rows[k].systolic = systolic;
        rows[k].diastolic = diastolic;
        return rows;
    };
    std::vector<TErgoEvent> commented = shown;
    commented.insert(commented.begin(), row("Dizzy", -1, 0, 0));
    std::vector<TErgoEvent> renamed = shown;
    renamed[2].name = "Basal Sentado";
    const struct {
        const char* what;
        std::vector<TErgoEvent> rows;
        bool restored;
        Readings stored;
    } changed[] = {
        {"the lying reading", edited(1, 118, 78), true, {{118, 78}, {125, 82}, {132, 86}, {130, 85}}},
        {"the seated reading", edited(2, 126, 83), true, {{120, 80}, {126, 83}, {132, 86}, {130, 85}}},
        {"the standing reading", edited(3, 131, 84), true, {{120, 80}, {125, 82}, {132, 86}, {131, 84}}},
        {"a comment before the rows", commented, true, {{0, 0}, {120, 80}, {125, 82}, {132, 86}, {130, 85}}},
        {"the lying reading taken away", edited(1, 0, 0), false, {{0, 0}, {0, 0}, {125, 82}, {130, 85}}},
        {"other basal rows", renamed, false, {{0, 0}, {120, 80}, {125, 82}, {130, 85}}},
    };
    for (const auto& c : changed) {
        std::vector<TErgoEvent> rows = c.rows;
        EXPECT_EQ(zave::exercise::RestoreOwnBasalReadings(rows, *held), c.restored) << c.what;
        EXPECT_EQ(readingsOf(rows), c.stored) << c.what;
    }
}

// The test clock counts the pre-effort stage from its start, then the effort from the end of the
// pre-effort stage on, as the test-control bar shows it; the rows of a test tell both moments.
TEST(TestClock, CountsThePreEffortThenTheEffortFromTheRows)
{
    const auto row = [](const char* name, int stage, int time) {
        TErgoEvent r;
        r.name = name;
        r.stage = stage;
        r.time = time;
        return r;
    };
    // Basal 10 s before the test; pre-effort from 70 s; the first stage at 250 s; a comment; the
    // recovery; the test ended at 750 s.
    const std::vector<TErgoEvent> test{row("Basal Parado", 0, 60000),   row("Pre-Esfuerzo", 1, 70000),
                                       row("Etapa 1", 1, 250000),       row("Dizzy", -1, 300000),
                                       row("Recuperacion", 4, 600000), row("Test completed", 4, 750000)};
    using zave::exercise::FinalTestClock;
    using zave::exercise::TestClockAt;
    // The clock is 0 before and at the pre-effort row's 70000. It counts from 70000 until the
    // first stage row at 250000, then from 250000 again: 310000 gives 60000, and 750000 gives
    // 500000.
    const struct {
        int t, clock;
    } times[] = {{0, 0}, {69999, 0}, {70000, 0}, {130000, 60000}, {250000, 0}, {310000, 60000}, {750000, 500000}};
    for (const auto& c : times)
        EXPECT_EQ(TestClockAt(test, c.t), c.clock) << c.t;
    // The completion row at 750000 stops the clock at 750000 - 250000, however late the recording
    // stopped.
    EXPECT_EQ(FinalTestClock(test, 900000), 500000) << "the clock stopped with the test, not with the recording";

    const struct {
        const char* what;
        std::vector<TErgoEvent> rows;
        int stopped, clock;
    } ends[] = {
        {"a test never ended: up to where acquisition stopped", {test.begin(), test.end() - 1}, 800000, 550000},
        {"ended in its pre-effort stage", {row("Pre-Esfuerzo", 1, 5000), row("Estudio completado", 1, 65000)}, 90000,
         60000},
        {"a completion row of an earlier version's language", {row("Pre-Esfuerzo", 1, 0), row("Etapa 1", 1, 1000),
                                                                row("Prueba completada", 2, 61000)}, 90000, 60000},
        {"rows later than the recording's end", {row("Pre-Esfuerzo", 1, 0), row("Etapa 1", 1, 100000)}, 50000, 0},
        {"no test", {row("Basal", 0, 0)}, 90000, 0},
        {"nothing", {}, 90000, 0},
    };
    for (const auto& c : ends)
        EXPECT_EQ(FinalTestClock(c.rows, c.stopped), c.clock) << c.what;
}

TEST_F(Events, StageChangesGoToTheReviewProtocolOnlyAtTheClocksTime)
{
    TableHost host;
    zave::exercise::ErgoEventTable table(host);
    // AddStageChange stamps the change with the host's current time, 93000. Stage changes go only
    // to the review change list and never become table rows.
    host.now = 93000;
    table.AddStageChange("Stage 2");
    table.AddStageChangeAt("Basal", 0);
    EXPECT_TRUE(table.GetErgoEventArray().empty());
    ASSERT_EQ(host.changes.size(), 2u);
    EXPECT_EQ(host.changes[0]->GetTime(), 93000u);
    EXPECT_EQ(dynamic_cast<CStageChange&>(*host.changes[1]).GetName(), "Basal");

    // Without a review protocol the rows are still kept.
    host.withReview = false;
    table.AddComment("No strip yet", 100);
    EXPECT_EQ(table.GetErgoEventArray().size(), 1u);
    EXPECT_EQ(host.changes.size(), 2u);
}

}  // namespace
