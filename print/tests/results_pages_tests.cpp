// The stage table of the first report page and the results pages, from hand-made studies on the
// recording canvas.

#include "zave/print/print_menu_view.h"
#include "zave/print/print_run.h"
#include "zave/print/stage_table_rows.h"

#include "page_test_support.h"

#include <gtest/gtest.h>

using namespace zave::print;
using namespace zave::print::testing;
using zave::draw::PrimitiveKind;

namespace {

// Strips blanks from both ends only, keeping inner ones; a string of blanks or an empty one gives
// an empty string, and "  03:00     " becomes 03:00.
std::string Trim(const std::string& s)
{
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Trims all eight columns of every row, so expected rows can be written without the printed
// padding, which other checks test on their own.
std::vector<std::array<std::string, 8>> Trimmed(const std::vector<TStageTableRow>& rows)
{
    std::vector<std::array<std::string, 8>> out;
    for (const TStageTableRow& row : rows) {
        std::array<std::string, 8> columns;
        for (size_t c = 0; c < 8; ++c)
            columns[c] = Trim(row.columns[c]);
        out.push_back(columns);
    }
    return out;
}

// A stage reading: seconds become milliseconds for Event, mets is in tenths (46 is 4.6), and
// stage, load text and heart rate are set afterwards.
TErgoEvent Reading(const std::string& name, int seconds, int stage, const std::string& load, int mets, int rate,
                   int systolic, int diastolic)
{
    TErgoEvent e = Event(name, seconds * 1000, mets, systolic, diastolic);
    e.stage = stage;
    e.loadText = load;
    e.heartRate = rate;
    return e;
}

// A comment is an event with mets -1 and stage -1; the table gives it a row marked comment with
// every value column empty.
TErgoEvent Comment(const std::string& text, int seconds)
{
    TErgoEvent e = Event(text, seconds * 1000, -1);
    e.stage = -1;
    return e;
}

// Basal, two stages with a comment in the first, and the recovery reading that ends the test.
std::vector<TErgoEvent> TestEvents()
{
    // Five events at 0, 60, 90, 240 and 420 seconds; the last reading closes Etapa 2 and gets no
    // row.
    return {Reading("Basal", 0, 0, "", 0, 72, 120, 80), Reading("Etapa 1", 60, 1, "2.7-10", 46, 101, 130, 80),
            Comment("Dolor leve", 90), Reading("Etapa 2", 240, 2, "4.0-12", 70, 132, 150, 85),
            Reading("Recuperacion", 420, 3, "", -1, 118, 140, 80)};
}

}  // namespace

TEST(StageTable, EachStagePrintsTheReadingThatEndsItAndCommentsHaveRowsOfTheirOwn)
{
    // As the results table shows them: a stage's row carries the time, heart rate and pressures
    // of the row that closed it; the last row closes the last stage and has no row of its own.
    // Times run from the second event (Etapa 1 here).
    using Row = std::array<std::string, 8>;
    // A stage row takes its values from the event after it and its METs from its own: the Basal
    // row shows Etapa 1's 101 bpm and 130/80, product 101 × 130 = 13130, with Basal's 0.0 METs.
    // Its time is the closing event's less the origin of 60 s: Basal closed at 60 shows 00:00,
    // Etapa 2 closed at 420 shows 06:00, while the comment at 90 keeps its own time, 00:30.
    EXPECT_EQ(Trimmed(BuildStageTableRows(TestEvents(), true)),
              (std::vector<Row>{{"00:00", "Basal", "", "101", "130", "80", "13130", "0.0"},
                                {"00:30", "Dolor leve", "", "", "", "", "", ""},
                                {"03:00", "Etapa 1", "2.7-10", "132", "150", "85", "19800", "4.6"},
                                {"06:00", "Etapa 2", "4.0-12", "118", "140", "80", "16520", "7.0"}}));
    const std::vector<TStageTableRow> rows = BuildStageTableRows(TestEvents(), true);
    EXPECT_TRUE(rows[1].comment);
    EXPECT_FALSE(rows[2].comment);
    // The columns keep their printed widths.
    EXPECT_EQ(rows[2].columns[0], "  03:00     ");
    EXPECT_EQ(rows[2].columns[1], " Etapa 1" + std::string(13, ' '));
    EXPECT_EQ(rows[2].columns[2], "    2.7-10");
    EXPECT_EQ(rows[2].columns[3], "    132");

    // Oxygen uptake or METs, a heart rate out of range, no reading, and the rows that cannot be made.
    const struct {
        const char* what;
        std::vector<TErgoEvent> events;
        bool mets;
        std::vector<Row> rows;
    } cases[] = {
        {"80 tenths of a MET as oxygen uptake",
         {Reading("Etapa 1", 0, 1, "25 W", 80, 100, 130, 80), Reading("Etapa 2", 60, 2, "50 W", 90, 110, 140, 80)},
         false,
         {{"00:00", "Etapa 1", "25 W", "110", "140", "80", "15400", "28.0"}}},
        {"80 tenths of a MET as METs",
         {Reading("Etapa 1", 0, 1, "25 W", 80, 100, 130, 80), Reading("Etapa 2", 60, 2, "50 W", 90, 110, 140, 80)},
         true,
         {{"00:00", "Etapa 1", "25 W", "110", "140", "80", "15400", "8.0"}}},
        {"a heart rate over 500 prints 0, also in the product",
         {Reading("Basal", 0, 0, "", 0, 0, 0, 0), Reading("Etapa 1", 30, 1, "", -1, 900, 130, 80)},
         true,
         {{"00:00", "Basal", "", "0", "130", "80", "0", "0.0"}}},
        {"a stage closed without a reading prints a dash, never 0",
         {Reading("Etapa 1", 0, 1, "", 46, 100, 130, 80), Reading("Etapa 2", 60, 2, "", 70, 110, 0, 0)},
         true,
         {{"00:00", "Etapa 1", "", "110", "-", "-", "-", "4.6"}}},
        {"one event: no row", {Reading("Basal", 0, 0, "", 0, 72, 120, 80)}, true, {}},
        {"no event: no row", {}, true, {}},
        {"a comment as the second event is the origin, and one that ends the events",
         {Reading("Basal", 10, 0, "", 0, 72, 120, 80), Comment("Inicio", 20), Reading("Etapa 1", 40, 1, "", 46, 101, 130, 80),
          Comment("Fin", 130)},
         true,
         {{"00:00", "Inicio", "", "", "", "", "", ""},
          {"00:20", "Basal", "", "101", "130", "80", "13130", "0.0"},
          {"01:50", "Fin", "", "", "", "", "", ""}}},
        {"a comment first leaves its own row's values empty",
         {Comment("Nota", 0), Reading("Basal", 5, 0, "", 0, 72, 120, 80), Reading("Etapa 1", 65, 1, "", 46, 90, 130, 80)},
         true,
         {{"00:00", "Nota", "", "", "", "", "", ""}, {"01:00", "Basal", "", "90", "130", "80", "11700", "0.0"}}},
        {"three basal positions, all at one time before the pre-effort row: the clock starts with them",
         {Reading("Basal Acostado", 20, 0, "", 0, 70, 0, 0), Reading("Basal Sentado", 20, 0, "", 0, 70, 120, 80),
          Reading("Basal Parado", 20, 0, "", 0, 70, 125, 82), Reading("Pre-Esfuerzo", 30, 1, "", 0, 75, 130, 85),
          Reading("Etapa 1", 90, 2, "", 46, 100, 150, 88)},
         true,
         {{"00:00", "Basal Acostado", "", "70", "120", "80", "8400", "0.0"},
          {"00:00", "Basal Sentado", "", "70", "125", "82", "8750", "0.0"},
          {"00:10", "Basal Parado", "", "75", "130", "85", "9750", "0.0"},
          {"01:10", "Pre-Esfuerzo", "", "100", "150", "88", "15000", "0.0"}}},
        {"one basal position: the clock starts at the pre-effort row",
         {Reading("Basal", 20, 0, "", 0, 70, 0, 0), Reading("Pre-Esfuerzo", 30, 1, "", 0, 75, 130, 85),
          Reading("Etapa 1", 90, 2, "", 46, 100, 150, 88)},
         true,
         {{"00:00", "Basal", "", "75", "130", "85", "9750", "0.0"},
          {"01:00", "Pre-Esfuerzo", "", "100", "150", "88", "15000", "0.0"}}},
    };
    // With a comment second, the origin is Inicio at 20 s: Basal, closed at 40, shows 00:20 and
    // Fin at 130 shows 01:50, while Etapa 1, the last reading, gets no row. With three basal
    // positions the origin is Basal Sentado at 20 s: both rows closed at 20 show 00:00, and
    // Pre-Esfuerzo, closed at 90, shows 01:10. With one basal position the origin is Pre-Esfuerzo
    // at 30 s.
    for (const auto& c : cases)
        EXPECT_EQ(Trimmed(BuildStageTableRows(c.events, c.mets)), c.rows) << c.what;
}

// Each case is a load type, the km and W preferences and the padded unit expected: a treadmill
// type gives mi/h or km/h by the km preference alone, a bicycle W or Kgm/min by the W preference
// alone, and an empty type with W chosen gives W.
TEST(StageTable, TheLoadUnitFollowsTheLoadTypeAndThePreferences)
{
    const struct {
        const char* type;
        bool km, w;
        const char* unit;
    } cases[] = {
        {"Treadmill", false, true, "      (mi/h-%)"}, {"Treadmill", true, false, "    (km/h-%)"},
        {"Treadmill_Rampa", false, false, "      (mi/h-%)"}, {"Bicycle", true, true, "      (W)"},
        {"Bicycle", true, false, " (Kgm/min)"},           {"", false, true, "      (W)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StageTableLoadUnit(c.type, c.km, c.w), c.unit) << c.type << c.km << c.w;
}

// A study with the five test events and every detail the block prints, from attendant to protocol.
class StageTablePage : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        study.events = TestEvents();
        study.attendant = "Dra. Lima";
        study.operatorName = "Juan Perez";
        study.referring = "Dr. Gomez";
        study.description = "Control anual";
        study.protocolName = "Bruce";
    }
};

TEST_F(StageTablePage, TheBlockHasItsDetailsHeadersRowsAndGrid)
{
    // Miles and oxygen uptake: the unit row shows mi/h-% and ml/min*Kg, and Etapa 1's 4.6 METs
    // print as 16.1, that is 4.6 × 3.5.
    study.preferedKM = false;
    study.preferedMET = false;
    // events[3] is Etapa 2, whose row is the fourth, checked below as Recovery.
    study.events[3].name = "Recuperacion";  // a stored key, shown in the language of the page
    zave::draw::Recorder portrait(A4(true));
    Page page(portrait);
    auto composer = Composer();
    const int t = 10000;
    // The planned height counts 4200 plus 500 for each of the five events, though the last event
    // has no row of its own.
    EXPECT_EQ(composer->GetStageTableHeight(), 4200 + 5 * 500);
    // Draws the block from t below the page top and returns the y of the grid's bottom; it also
    // sets the draw rectangle's top to -t.
    const int bottom = composer->DrawStageTable(&page.dc, &page.info, t);
    EXPECT_EQ(bottom, -t - 4700 - 5 * 500) << "500 deeper than the height planning keeps";
    EXPECT_EQ(page.info.m_rectDraw.top, -t);

    const auto texts = Texts(portrait);
    const auto at = [&](const std::string& text) -> POINT {
        const PageText* found = FindText(texts, text);
        EXPECT_NE(found, nullptr) << text;
        return found ? found->at : POINT{};
    };
    // Texts are placed from -t down: the details title at 750, the date line at 1700, operator and
    // protocol at 2400, description and referrer at 2900, column headers at 4250 and units at
    // 4750.
    EXPECT_EQ(at("Study details").y, -t - 750);
    EXPECT_EQ(at("Study performed on Jan 2, 2024 by Dra. Lima"), (POINT{700, -t - 1700}));
    EXPECT_EQ(at("Start time: 09:15").y, -t - 1700);
    EXPECT_EQ(at("Operator:"), (POINT{700, -t - 2400}));
    EXPECT_EQ(at("Juan Perez").y, -t - 2400);
    EXPECT_EQ(at("Bruce").y, -t - 2400);
    EXPECT_EQ(at("Control anual").y, -t - 2900);
    EXPECT_EQ(at("Dr. Gomez").y, -t - 2900);
    // Each value starts clear of its bold label.
    for (const auto& [label, value] : {std::pair{"Operator:", "Juan Perez"}, std::pair{"Referring physician:", "Dr. Gomez"},
                                       std::pair{"Protocol used:     ", "Bruce"}, std::pair{"Description:     ", "Control anual"}}) {
        const PageText* l = FindText(texts, label);
        const PageText* v = FindText(texts, value);
        ASSERT_TRUE(l && v) << label;
        // width is the label's drawn width, so each value must start at least 100 past the label's
        // end.
        EXPECT_GE(v->at.x, l->at.x + l->width + 100) << label << " reaches " << value;
    }
    EXPECT_EQ(at("  Time      "), (POINT{800, -t - 4250}));
    EXPECT_EQ(at("   V'O2      "), (POINT{17200, -t - 4250}));
    EXPECT_EQ(at("      (mi/h-%)"), (POINT{7500, -t - 4750}));
    EXPECT_EQ(at(" (ml/min*Kg)"), (POINT{17500, -t - 4750}));
    EXPECT_EQ(at(" (bpm)").x, 9900);
    // Rows: the comment row 50 lower than a stage row; oxygen uptake of 4.6 METs.
    const auto name = [](std::string text) { return " " + text.append(20 - text.size(), ' '); };
    // Rows start 5250 below the top, 500 apart; the comment row, second, sits 50 lower than a
    // stage row would in its place.
    EXPECT_EQ(at(name("Basal")).y, -t - 5250);
    EXPECT_EQ(at(name("Dolor leve")).y, -t - 5300 - 500);
    EXPECT_EQ(at(name("Etapa 1")).y, -t - 5250 - 1000);
    EXPECT_EQ(at(name("Recovery")).y, -t - 5250 - 1500) << "the stored key in the language shown";
    EXPECT_EQ(at("    16.1"), (POINT{17200, -t - 5250 - 1000}));

    // Nine vertical lines down to the bottom, rules under the rows.
    int verticals = 0, rules = 0;
    for (const PageLine& line : Lines(portrait)) {
        if (line.from.x == line.to.x && line.from.y == -t - 4100 && line.to.y == bottom)
            ++verticals;
        if (line.from.y == line.to.y && line.from.x == 800)
            ++rules;
    }
    EXPECT_EQ(verticals, 9);
    EXPECT_EQ(rules, 4 + 2) << "one under each row, the top and the bottom";
}

TEST_F(StageTablePage, WithoutEventsOnlyTheFrameIsDrawn)
{
    study.events.clear();
    zave::draw::Recorder portrait(A4(true));
    Page page(portrait);
    // With no events the block is its details and headers alone: its bottom is 4700 below t, and
    // no text lies below the units row at 4750.
    const int bottom = Composer()->DrawStageTable(&page.dc, &page.info, 5000);
    EXPECT_EQ(bottom, -5000 - 4700);
    for (const PageText& text : Texts(portrait))
        EXPECT_GE(text.at.y, -5000 - 4750) << text.text;
}

namespace {

// Trends of 600 seconds: the heart rate at 120 and, for every item, lead l at `value(l)`.
std::shared_ptr<CErgoTendencies> Trends(int item, int (*value)(int))
{
    auto trends = std::make_shared<CErgoTendencies>();
    // Six hundred seconds of data, one heart rate value a second.
    trends->m_Seconds = 600;
    trends->m_HeartRate.assign(600, 120.0f);
    // Every item's series holds the 12 leads of each second side by side, so lead l of second s
    // sits at s × 12 + l.
    for (auto& series : trends->m_Parameters)
        series.assign(600 * 12, 0.0f);
    // Only the chosen item is set; every other item stays 0 in all leads.
    for (size_t s = 0; s < 600; ++s)
        for (int l = 0; l < 12; ++l)
            trends->m_Parameters[static_cast<size_t>(item)][s * 12 + static_cast<size_t>(l)] =
                static_cast<float>(value(l));
    return trends;
}

}  // namespace

// A complete test, since DrawResultsPage draws nothing otherwise, with the five test events and a
// named patient for the header.
class ResultsPage : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        study.events = TestEvents();
        study.testComplete = true;
        study.patient = Patient("Ana", "Souza");
    }
};

TEST_F(ResultsPage, EachLeadChartPlotsTheItemsTrendOfItsLeadOnTheItemsAxis)
{
    // Each case gives the item, the value of lead l, the chart's title and bottom label, and how
    // far above its chart's bottom lead l's curve must start. Lead 0 of R amplitude holds 125,
    // 0.125 mV, times 600 gives 75; lead 0 of ST slope holds 500, 0.5 after the division, and 1200
    // over a range of 20 gives 60 a unit, so 600 for the zero plus 30.
    const struct {
        int item;
        int (*value)(int);
        std::string title;
        std::string bottomLabel;
        // y of lead l's curve above its chart's bottom
        int (*rise)(int);
    } cases[] = {
        // R amplitude: microvolts plotted as millivolts on 0 to 2 (600 units a mV).
        {2, [](int l) { return 125 * (l + 1); }, "R amplitude (mV)", "  0", [](int l) { return 75 * (l + 1); }},
        // ST slope: divided by 1000 too, on -10 to 10 with the zero in the middle, no decimals.
        {7, [](int l) { return 500 * (l + 1); }, "ST slope (mV/s)", "-10", [](int l) { return 600 + 30 * (l + 1); }},
        // P duration: ms as they are, on 0 to 200.
        {8, [](int l) { return 10 * (l + 1); }, "P duration (ms)", "  0", [](int l) { return 60 * (l + 1); }},
    };
    for (const auto& c : cases) {
        recorder = zave::draw::Recorder(A4(true));
        study.tendencies = Trends(c.item, c.value);
        Page page(recorder);
        // The page number and total must show in the footer as Page 3 of 4.
        page.info.m_nCurPage = 3;
        page.info.SetMaxPage(4);
        Composer()->DrawResultsPage(&page.dc, &page.info, c.item);
        // Drawing records in the job which item the page showed.
        EXPECT_EQ(study.job.resultsItem, c.item);

        const auto texts = Texts(recorder);
        for (const char* text : {"Beat Measurement Trends", "Heart Rate", "(bpm)", "D1", "AVF", "V6", "Page 3 of 4",
                                 "  Ana Souza", "09:58  ", "10:00  "})
            EXPECT_NE(FindText(texts, text), nullptr) << text << " item " << c.item;
        const PageText* title = FindText(texts, c.title);
        ASSERT_NE(title, nullptr) << c.item;
        EXPECT_EQ(title->at.y, -6800);
        // Chart 1 (D1) is 1200 high from -7300; V6 ends at -25300.
        const PageText* label = nullptr;
        // The bottom label of chart 1 sits 150 above its bottom, -7300 - 1200 = -8500.
        for (const PageText& t : texts)
            if (t.text == c.bottomLabel && t.at.y == -8500 + 150)
                label = &t;
        EXPECT_NE(label, nullptr) << c.item;

        // One red run a chart: the heart rate, then the twelve leads in order.
        std::vector<zave::draw::Primitive> curves;
        // Only polylines in the curve colour count, so whatever else is drawn as polylines in
        // other colours is left out.
        for (const auto& p : recorder.OfKind(PrimitiveKind::Polyline))
            if (p.pen.GetColor() == CErgoPlotTendenciesWndPrint::kCurveColor)
                curves.push_back(p);
        ASSERT_EQ(curves.size(), 13u) << c.item;
        EXPECT_EQ(curves[0].points.front().y, -6200 + 1500) << "120 bpm halfway up 0 to 240";
        for (int j = 1; j <= 12; ++j) {
            // Charts are 1200 high and 1500 apart, with 300 more after the sixth lead: lead 12
            // ends at -7300 - 11 × 1500 - 300 - 1200 = -25300.
            const int bottom = -7300 - (j - 1) * 1500 - (j > 6 ? 300 : 0) - 1200;
            EXPECT_EQ(curves[static_cast<size_t>(j)].points.front().y, bottom + c.rise(j - 1)) << c.item << " " << j;
            // Every lead's curve spans the same x range, 2002 to 19999, over the 600 seconds.
            EXPECT_EQ(curves[static_cast<size_t>(j)].points.front().x, 2002);
            EXPECT_EQ(curves[static_cast<size_t>(j)].points.back().x, 19999);
        }
    }
}

TEST_F(ResultsPage, NothingIsDrawnBeforeTheTestIsCompleteAndNoBeatsDrawNoCurves)
{
    // With the test not complete nothing at all is drawn, and the trends are not computed:
    // tendenciesComputed stays 0.
    study.testComplete = false;
    Page page(recorder);
    Composer()->DrawResultsPage(&page.dc, &page.info, 2);
    EXPECT_TRUE(recorder.Primitives().empty());
    EXPECT_EQ(study.tendenciesComputed, 0);

    study.testComplete = true;
    // Without trends the charts, the item's title and a time axis from 00:00 are drawn, but no
    // curve.
    study.tendencies.reset();
    Composer()->DrawResultsPage(&page.dc, &page.info, 2);
    EXPECT_TRUE(recorder.OfKind(PrimitiveKind::Polyline).empty());
    EXPECT_NE(FindText(Texts(recorder), "R amplitude (mV)"), nullptr);
    EXPECT_NE(FindText(Texts(recorder), "00:00  "), nullptr);

    // An item outside the list draws its charts without curves or title.
    recorder.Clear();
    study.tendencies = Trends(2, [](int) { return 500; });
    // Item 14 lies outside the items, so only the heart rate curve is drawn in the curve colour.
    Composer()->DrawResultsPage(&page.dc, &page.info, 14);
    int red = 0;
    for (const auto& p : recorder.OfKind(PrimitiveKind::Polyline))
        red += p.pen.GetColor() == CErgoPlotTendenciesWndPrint::kCurveColor;
    EXPECT_EQ(red, 1) << "only the heart rate";
    EXPECT_NE(FindText(Texts(recorder), "V6"), nullptr);
}

// A job of all fourteen results pages computes the study's trends once, for its first results
// page; the next job computes them again, so that it prints what the study holds then.
TEST_F(ResultsPage, AJobComputesTheTrendsOnceForAllItsResultsPages)
{
    // Chooses all fourteen results items in a config written under the temporary name, so the full
    // job below plans fourteen results pages, as the assertion checks.
    TConfigPrint config = CPrintMenuControl::GetDefaultConfig();
    ChooseEveryResultsItem(config);
    CPrintMenuControl control;
    control.SetConfigName(CPrintMenuControl::kTemporaryConfig);
    control.WriteConfig(config);
    study.tendencies = Trends(2, [](int l) { return 100 * l; });
    study.job.flags = {.PrintFullJob = true, .PrintByComposer = true};

    // Begin plans the whole job for the given page rectangle and returns its page total; the
    // rectangle's bottom is negative because page y runs downward.
    PrintRun run(study);
    run.SetClock(clock);
    const int total = run.Begin(RECT{0, 0, 21000, -29700});
    ASSERT_EQ(study.job.resultsPages, 14);
    int resultsPages = 0;
    // Prints every page of the job, each on a cleared recorder with its own number and the total,
    // counting the pages that show the results heading.
    for (int p = 1; p <= total; ++p) {
        recorder.Clear();
        Page page(recorder);
        page.info.m_nCurPage = static_cast<UINT>(p);
        page.info.SetMaxPage(static_cast<UINT>(total));
        run.PrintPage(page.dc, page.info);
        resultsPages += FindText(Texts(recorder), "Beat Measurement Trends") != nullptr;
    }
    EXPECT_EQ(resultsPages, 14);
    EXPECT_EQ(study.tendenciesComputed, 1);

    // A second Begin starts a new job; printing its first results page, the one right after the
    // report's pages, computes the trends a second time.
    run.Begin(RECT{0, 0, 21000, -29700});
    Page page(recorder);
    page.info.m_nCurPage = static_cast<UINT>(study.job.reportPages + 1);
    page.info.SetMaxPage(static_cast<UINT>(total));
    run.PrintPage(page.dc, page.info);
    EXPECT_EQ(study.tendenciesComputed, 2);
}
