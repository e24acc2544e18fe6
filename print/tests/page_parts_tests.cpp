// The parts of the printed pages drawn on the recording canvas: traces around their selected
// beat, the patient header in both forms, the stage line, the measurement boxes, the page
// frames with the logo, and the compressed ECG.

#include "zave/print/print_menu_view.h"

#include "page_test_support.h"
#include "zave/core/settings.h"
#include "zave/paths.h"
#include "zave/registry.h"

#include <fstream>
#include <set>

using namespace zave::print;
using namespace zave::print::testing;
using quenvar::beatPoints::CBeatPoints;
namespace bp = quenvar::beatPoints;

namespace {

// A recording whose every lead holds frame % 1000 microvolts: a point's height tells its frame.
void RampRecording(FakeStudy& study, unsigned int frames)
{
    study.words.resize(static_cast<size_t>(frames) * 16);
    for (unsigned int f = 0; f < frames; ++f)
        for (int lead = 0; lead < 16; ++lead)
            study.words[static_cast<size_t>(f) * 16 + static_cast<size_t>(lead)] = static_cast<SHORT>(1024 + f % 1000);
}

// A beat measured in every lead: P 0.15 mV from R - 200 to R - 120, QRS from R - 40 (Q -0.10,
// R 1.20, S -0.30) to J at R + 40, ST 0.05 rising 2 mV/s, T 0.30 from R + 200 to R + 360.
CBeatPoints MeasuredBeat(DWORD r, DWORD previousR)
{
    CBeatPoints beat(r, previousR, r + (r - previousR));
    const auto at = [&](int lead, int point, int offset, int microvolts) {
        beat.SetPoint(lead, point, static_cast<DWORD>(static_cast<long long>(r) + offset),
                      static_cast<SHORT>(1024 + microvolts));
    };
    for (int lead = 0; lead < bp::kLeadCount; ++lead) {
        at(lead, bp::kPOnset, -200, 0);
        at(lead, bp::kPPeak, -160, 150);
        at(lead, bp::kPEnd, -120, 0);
        at(lead, bp::kIsoelectric, -60, 0);
        at(lead, bp::kQrsOnset, -40, 0);
        at(lead, bp::kQ, -20, -100);
        at(lead, bp::kR, 0, 1200);
        at(lead, bp::kS, 20, -300);
        at(lead, bp::kJ, 40, 0);
        at(lead, bp::kST1, 80, 50);
        at(lead, bp::kST2, 100, 90);
        at(lead, bp::kTOnset, 200, 0);
        at(lead, bp::kTPeak, 280, 300);
        at(lead, bp::kTEnd, 360, 0);
    }
    return beat;
}

class Pages : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        study.normal = CPrintFormat(3, 4, 1, 25, 1, 0, 0x100, 100, 0, 0, 0, 0);
        study.job.flags = {.PrintCurrentEcgJob = true, .PrintByComposer = true};
        study.patient = Patient("Ana", "Souza");
        study.patient->identity = "12345";
        study.patient->sex = "Female";
        study.patient->birthDate = QDate(2000, 3, 6);
        study.weight = "82.5";
        study.height = "1.72";
        study.operatorName = "Dr. Lima";
        study.attendant = "Nurse Rey";
        study.referring = "Dr. Paz";
        study.interpretation = "Normal sinus rhythm";
    }

    // The texts of the stage line the composer draws above a strip of the study as it stands.
    std::set<std::string> StageLineTexts()
    {
        recorder.Clear();
        Page p(recorder);
        Composer()->DrawCurrentStageLine(&p.dc, RECT{200, -4550, 29600, -5100}, 0, 0, 0);
        std::set<std::string> texts;
        for (const PageText& t : Texts(recorder))
            texts.insert(t.text);
        return texts;
    }

    static void WriteTemporary(const TConfigPrint& config)
    {
        CPrintMenuControl control;
        control.SetConfigName(CPrintMenuControl::kTemporaryConfig);
        control.RemoveConfig();
        control.WriteConfig(config);
    }
};

}  // namespace

// Each cell reads the window that fits its width, centred on the selected beat; a trace as wide
// as the page keeps the window's start; near either end of the recording the window moves
// inside it. The highlighted 500 ms run from 250 ms before R.
TEST_F(Pages, TracesShowTheirWindowAroundTheSelectedBeatWithinTheRecording)
{
    const struct {
        const char* name;
        bool lastSeconds;
        unsigned int current, displayed;
        int step;
        DWORD r;
        long long cellStart, stripStart;
    } cases[] = {
        {"middle", false, 20000, 0, 6, 24900, 23460, 20000},
        {"last seconds", true, 0, 30000, 6, 24900, 23460, 20000},
        {"near the end", false, 55000, 0, 6, 59700, 60000 - 2881, 60000 - 11761},
        {"at the start", false, 0, 0, 1, 900, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.Clear();
        study.reads.clear();
        RampRecording(study, 60000);
        study.beats = {MeasuredBeat(c.r, c.r - 800)};
        study.job.flags = {.PrintCurrentEcgJob = !c.lastSeconds, .PrintLastSecondsJob = c.lastSeconds,
                           .PrintByComposer = true};
        // The Flash format's selected-beat colour plays no part: the Normal format's counts.
        study.flash = CPrintFormat(3, 4, 1, 25, 1, 0, 0x100, 100, 0, 0, 0, 1);
        study.currentPosition = c.current;
        study.displayedSamples = c.displayed;
        study.job.currentEcgBeatStep = c.step;
        DrawPage();

        for (const auto& [first, count] : study.reads)
            EXPECT_LE(first + count, 60000u) << "nothing is read past the recording";
        const auto lines = Polylines(recorder);
        ASSERT_EQ(lines.size(), 13u * 3) << "strip and twelve cells, each before, in and after its beat";
        // The strip: 29400 wide, 11761 frames at 25 mm/s, baseline 16 mm above its bottom.
        const long long strip = lines[0].points[0].y - 1600;
        EXPECT_EQ(strip, c.stripStart % 1000);
        EXPECT_EQ(lines[0].points.size() + lines[1].points.size() + lines[2].points.size(), 11761u);
        EXPECT_EQ(static_cast<long long>(lines[0].points.size()), c.r - 250 - c.stripStart);
        // Cell 0 (D1): 7200 wide, 2881 frames.
        const long long cell = lines[3].points[0].y - 1883;
        EXPECT_EQ(cell, c.cellStart % 1000);
        EXPECT_EQ(static_cast<long long>(lines[3].points.size()), c.r - 250 - c.cellStart);
        EXPECT_EQ(lines[4].points.size(), 500u);
        EXPECT_EQ(lines[4].points[0].x, lines[3].points.size() * 25 / 10);
        EXPECT_EQ(lines[3].pen, CPen(PS_SOLID, 20, 0xFF0000));
        EXPECT_EQ(lines[4].pen, CPen(PS_SOLID, 20, 0xFA0000));
        EXPECT_EQ(lines[5].pen, lines[3].pen);
        ASSERT_FALSE(study.beatsAskedAt.empty());
        EXPECT_EQ(study.beatsAskedAt.back(),
                  (c.lastSeconds ? c.displayed - 10000 : c.current) + static_cast<unsigned>(c.step) * 800);
    }

    // The Normal format's colour marks the beat in red with a thicker pen.
    recorder.Clear();
    study.normal = CPrintFormat(3, 4, 1, 25, 1, 0, 0x100, 100, 0, 0, 0, 1);
    DrawPage();
    EXPECT_EQ(Polylines(recorder)[4].pen, CPen(PS_SOLID, 40, 0x0000FF));

    // Without an analysed beat where the page looks, the signal still prints (a blank page would
    // read as asystole): each cell's window lies where it would around that beat, unmarked.
    recorder.Clear();
    study.beats.clear();
    study.currentPosition = 20000;
    study.job.currentEcgBeatStep = 6;  // the beat looked for at 24800
    DrawPage();
    const auto lines = Polylines(recorder);
    ASSERT_EQ(lines.size(), 13u) << "strip and twelve cells, one run each";
    EXPECT_EQ(lines[0].points.size(), 11761u);
    EXPECT_EQ(lines[0].points[0].y - 1600, 20000 % 1000) << "the strip keeps the window's start";
    EXPECT_EQ(lines[1].points.size(), 2881u);
    EXPECT_EQ(lines[1].points[0].y - 1883, (24800 - 2881 / 2) % 1000) << "centred where the beat was looked for";
    for (const auto& line : lines)
        EXPECT_EQ(line.pen, CPen(PS_SOLID, 20, 0xFF0000)) << "no beat highlighted";
    const auto texts = Texts(recorder);
    for (const char* label : {"D1", "aVF", "V6", "D2"})
        EXPECT_NE(FindText(texts, label), nullptr) << label;
}

// A stage page prints its stage's window; for a study stored per stage the window lies in the
// stored stretch of that stage, and the beat found there in recording time is found in it.
TEST_F(Pages, AStagePagePrintsItsStagesWindowInTheStoredData)
{
    study.events = {Event("Basal", 0), Event("Etapa 1", 120000), Event("Etapa 2", 240000)};
    study.job.flags = {.PrintFullJob = true, .PrintByComposer = true};
    study.job.reportPages = 0;
    study.job.ecgStagePages = 1;
    TStageRow row;
    row.EventIndex = 1;
    row.WindowStart = 230000;
    row.BeatStep = 6;
    row.Interpretation = "ST depression 1 mm";
    study.job.stageTables.EcgRows = {TStageRow(), row, TStageRow()};
    study.job.stageTables.EcgPages = {row};
    study.job.eventCount = 3;
    RampRecording(study, 60000);

    const struct {
        bool stored;
        long long stripStart;
        DWORD beatR;
        long long cellStart;
    } cases[] = {
        // The whole recording: the stage's window as it stands.
        {false, 230000 - 200000, 234900 - 200000, 234900 - 200000 - 1440},
        // Stored per stage (10 s a stage): stage 1's stretch is 10000 to 20000 of the stored data,
        // the last that holds any; the strip ends with it.
        {true, 20000 - 11761, 234900, 14900 - 1440},
    };
    for (const auto& c : cases) {
        recorder.Clear();
        study.stored = c.stored;
        study.saveMode = c.stored ? 1 : 0;
        // The whole recording loaded here starts 200 s into the test, so that it fits the fake.
        if (!c.stored) {
            study.job.stageTables.EcgRows[1].WindowStart = 30000;
            study.job.stageTables.EcgPages[0].WindowStart = 30000;
        } else {
            study.job.stageTables.EcgRows[1].WindowStart = 230000;
            // Stage 1 ends at 240000 on the recording's clock, its stretch at 20000.
        }
        study.beats = {MeasuredBeat(c.beatR, c.beatR - 800)};
        DrawPage();
        const auto lines = Polylines(recorder);
        ASSERT_EQ(lines.size(), 13u * 3);
        EXPECT_EQ(lines[0].points[0].y - 1600, c.stripStart % 1000);
        EXPECT_EQ(lines[3].points[0].y - 1883, c.cellStart % 1000);
        EXPECT_NE(FindText(Texts(recorder), "ST depression 1 mm"), nullptr) << "the stage's interpretation";
    }
}

TEST_F(Pages, TheEcgHeaderListsThePatientAndTheStudyBesideTheInterpretation)
{
    DrawPage();
    const auto texts = Texts(recorder);
    // The institution's name above the frame, in the lying page's top margin.
    const PageText* name = FindText(texts, "Clinica Central");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->at.y, -1200 + 950);
    EXPECT_EQ(name->height, 800);
    const struct {
        const char* label;
        const char* value;
    } rows[] = {
        {"Patient:", "Souza, Ana"}, {"ID:", "12345"},          {"Sex:", "Female"},
        {"Birth date:", "Mar 6, 2000"}, {"Weight / Height:", "82.5kg / 1.72 m"}, {"Operator:", "Dr. Lima"},
        {"Attendant:", "Nurse Rey"}, {"Referring physician:", "Dr. Paz"},
    };
    // The values share one column at x = 2900 or right of the longest label, never on a label.
    const PageText* first = FindText(texts, rows[0].value);
    ASSERT_NE(first, nullptr);
    const int valueX = first->at.x;
    EXPECT_GE(valueX, 2900);
    for (int row = 0; row < 8; ++row) {
        const PageText* label = FindText(texts, rows[row].label);
        const PageText* value = FindText(texts, rows[row].value);
        ASSERT_NE(label, nullptr) << rows[row].label;
        ASSERT_NE(value, nullptr) << rows[row].value;
        EXPECT_EQ(label->at, (POINT{300, -1300 - 380 * row})) << rows[row].label;
        EXPECT_EQ(value->at, (POINT{valueX, -1300 - 380 * row})) << rows[row].value;
        EXPECT_GE(value->at.x, label->at.x + label->width + 100) << rows[row].label << " reaches its value";
        EXPECT_EQ(label->color, RGB(120, 0, 250));
        EXPECT_EQ(label->weight, FW_BOLD);
        EXPECT_EQ(value->weight, row == 0 ? FW_BOLD : FW_NORMAL) << "the name stays in the label font";
    }
    const PageText* interpretation = FindText(texts, "Normal sinus rhythm");
    ASSERT_NE(interpretation, nullptr);
    EXPECT_EQ(interpretation->at, (POINT{200 + 100 + 2 * 7350, -1200 - 480}));

    // A stage page leaves out the rows the configuration turns off; later rows move up.
    recorder.Clear();
    plan.config.PatientSex = 0;
    plan.config.PatientDateOfBirth = 1;
    {
        Page page(recorder);
        Composer()->DrawStagePageHeader(&page.dc, RECT{200, -1200, 29600, -4500}, 0, 4);
    }
    std::vector<std::string> labels;
    for (const PageText& t : Texts(recorder))
        if (t.at.x == 300)
            labels.push_back(t.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"Patient:", "ID:", "Birth date:", "Weight / Height:", "Operator:",
                                                "Attendant:", "Referring physician:"}));

    // The main view's twin shows the medication and additional information too, in the colour
    // it is given; an upright page has no room above the frame for the institution.
    recorder = zave::draw::Recorder(A4(true));
    study.medication = "Atenolol 50 mg";
    {
        Page page(recorder);
        Composer()->DrawPrintHeader(&page.dc, RECT{1200, -200, 20900, -3500});
    }
    const auto view = Texts(recorder);
    EXPECT_EQ(FindText(view, "Clinica Central"), nullptr);
    const PageText* medication = FindText(view, "Medication: ");
    ASSERT_NE(medication, nullptr);
    EXPECT_EQ(medication->at, (POINT{1200 + 100 + 4925, -300}));
    ASSERT_NE(FindText(view, "Atenolol 50 mg"), nullptr);
    ASSERT_NE(FindText(view, "Additional Information: "), nullptr);
    for (const PageText& t : view)
        EXPECT_EQ(t.color, RGB(0, 0, 0)) << t.text;

    // An upright ECG page (the compressed ECG's) heads the frame's free second column with it.
    recorder = zave::draw::Recorder(A4(true));
    {
        Page page(recorder);
        Composer()->DrawEcgPageHeader(&page.dc, RECT{1200, -200, 20900, -3500}, 0, 5);
    }
    const std::vector<PageText> uprightTexts = Texts(recorder);
    const PageText* upright = FindText(uprightTexts, "Clinica Central");
    ASSERT_NE(upright, nullptr);
    EXPECT_EQ(upright->at, (POINT{1200 + 100 + 4925, -300}));
    EXPECT_EQ(upright->weight, FW_BOLD);
}

TEST_F(Pages, ThePatientInformationBlockFollowsTheConfigurationAndCountsCalendarYears)
{
    const struct {
        bool all;
        size_t patientRows, contactRows;
        int height;
    } cases[] = {{false, 5, 0, 3500}, {true, 8, 7, 5000}};
    for (const auto& c : cases) {
        TConfigPrint config = CPrintMenuControl::GetDefaultConfig();
        for (int* flag : {&config.PatientNationality, &config.PatientSex, &config.PatientDateOfBirth,
                          &config.PatientAddress, &config.PatientTelephone, &config.PatientProfetion,
                          &config.PatientEmail})
            *flag = c.all ? 1 : 0;
        WriteTemporary(config);
        CPrintMenuView composer(study);
        EXPECT_EQ(composer.BuildPatientFieldLists(), c.height);
        EXPECT_EQ(study.job.patientFields.size(), c.patientRows);
        EXPECT_EQ(study.job.contactFields.size(), c.contactRows);
    }
    EXPECT_EQ(study.job.patientFields, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

    const struct {
        QDate birth;
        std::string weight, height;
        const char* age;
        const char* weightHeight;
    } people[] = {
        // 8765 days: 24 years of 365 days, but the 24th birthday is tomorrow.
        {QDate(2000, 3, 6), "82.5", "1.72", "  23 years", "   82.5kg / 1.72 m"},
        {QDate(2023, 3, 5), "0.0", "172", "  1 year ", "   ... / 172 m"},
        {QDate(2023, 3, 6), "82.5", "0", "  0 years", "   82.5kg / ..."},
    };
    for (const auto& person : people) {
        recorder.Clear();
        study.patient->birthDate = person.birth;
        study.weight = person.weight;
        study.height = person.height;
        Page page(recorder);
        page.info.m_rectDraw = {0, 0, 21000, -29700};
        EXPECT_EQ(Composer()->DrawPatientInformation(&page.dc, &page.info, 3500), -3500 - 8 * 500);
        EXPECT_EQ(page.info.m_rectDraw.top, -3500);
        const auto texts = Texts(recorder);
        const PageText* age = FindText(texts, person.age);
        ASSERT_NE(age, nullptr) << person.age;
        EXPECT_EQ(age->at.y, -3500 - 1800 - 500 * 4);
        EXPECT_NE(FindText(texts, person.weightHeight), nullptr) << person.weightHeight;
        const PageText* label = FindText(texts, "  Age: ");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->at, (POINT{400, age->at.y}));
        ASSERT_NE(FindText(texts, "  Address: "), nullptr);
        EXPECT_EQ(FindText(texts, "  Address: ")->at, (POINT{10000, -3500 - 1800}));
        const PageText* title = FindText(texts, "Patient Information");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->at.y, -3500 - 700);
    }
}

TEST_F(Pages, TheStageLineTellsTheStageItsReadingsAndTimes)
{
    // Each page prints the pressure of the reading that closed its stage.
    study.events = {Event("Basal", 0, 0, 120, 80),          Event("Etapa 1", 180000, 46, 140, 82),
                    Event("Etapa 2", 360000, 70, 160, 85),  Event("Recuperacion", 540000, 0, 150, 90),
                    Event("Estudio completado", 600000, -1, 125, 78)};
    for (int i = 1; i < 5; ++i)
        study.events[static_cast<size_t>(i)].stage = i;
    // The recording runs 10:10; the test clock counted the effort from Etapa 2 to the end, 04:00.
    study.testTime = 610000;
    study.job.eventCount = 5;
    study.job.stageTables.EcgRows.resize(5);
    for (int i = 0; i < 5; ++i) {
        TStageRow& row = study.job.stageTables.EcgRows[static_cast<size_t>(i)];
        row.EventIndex = i;
        row.WindowStart = study.events[static_cast<size_t>(i)].time;
        row.BeatStep = 6;
    }
    study.job.stageTables.EcgPages = {study.job.stageTables.EcgRows[2], study.job.stageTables.EcgRows[4]};
    const RECT box{200, -4550, 29600, -5100};  // K = 1470
    const auto line = [&](int page) {
        recorder.Clear();
        Page p(recorder);
        Composer()->DrawStageLine(&p.dc, box, 0, page, 4);
        std::map<std::string, POINT> texts;
        for (const PageText& t : Texts(recorder))
            texts[t.text] = t.at;
        return texts;
    };

    auto texts = line(0);
    const std::map<std::string, POINT> etapa2{
        {"SP: 150", {300, -4650}},           {"DP: 90", {300 + 2 * 1470, -4650}},
        {"Bruce", {300 + 4 * 1470, -4650}},  {"Etapa 2", {300 + 6 * 1470, -4650}},
        {"7.0 (METs)", {300 + 8 * 1470 + 800, -4650}},
        {"Stage time: 03:00", {300 + 11 * 1470, -4650}},
        {"Time: 06:04", {300 + 14 * 1470, -4650}}, {"Test time: 04:00", {300 + 16 * 1470, -4650}},
    };
    EXPECT_EQ(texts, etapa2);
    study.preferedMET = false;
    EXPECT_TRUE(line(0).count("24.5 (ml/min*Kg)"));
    // A stage closed without a reading prints a dash.
    study.events[3].systolic = study.events[3].diastolic = 0;
    texts = line(0);
    EXPECT_TRUE(texts.count("SP: -") && texts.count("DP: -"));

    // The end of the test: no METs and no stage time; the beat's time only when the test was
    // run in this session, the test time only once acquisition stopped.
    const struct {
        bool started, stored, scanning;
        bool tiempo, testTime;
    } last[] = {{true, false, false, true, true}, {true, false, true, true, false}, {false, true, false, false, true}};
    for (const auto& c : last) {
        study.started = c.started;
        study.stored = c.stored;
        study.scanning = c.scanning;
        texts = line(1);
        EXPECT_EQ(texts.count("Time: 10:04"), c.tiempo ? 1u : 0u);
        EXPECT_EQ(texts.count("Test time: 04:00"), c.testTime ? 1u : 0u);
        EXPECT_TRUE(texts.count("Test completed")) << "the completion's name as the language shows it";
        EXPECT_EQ(texts.size(), 4u + c.tiempo + c.testTime) << "SP, DP, protocol and stage name";
    }
    // During acquisition a live study's test time is not printed for any stage.
    study.stored = false;
    study.started = true;
    study.scanning = true;
    EXPECT_FALSE(line(0).count("Test time: 04:00"));

    // Neither stored nor tested: the frame alone.
    study.started = study.scanning = false;
    EXPECT_TRUE(line(0).empty());
    EXPECT_EQ(Lines(recorder), Frame(box));
}

// The last seconds of a study reopened from its stage files lie after the end of the test: the
// page names the last recovery period, with the reading that ended the test and its length.
TEST_F(Pages, TheLastSecondsOfAReopenedStudyNameTheLastRecoveryWithTheReadingThatEndedIt)
{
    study.stored = true;
    study.started = false;
    study.saveMode = 1;  // 10 s of each stage stored
    study.events = {Event("Etapa 1", 0, 46, 130, 80), Event("Recuperacion", 180000, 0, 150, 86),
                    Event("Recuperacion", 240000, 0, 144, 84), Event("Test completed", 330000, -1, 138, 82)};
    study.testTime = 335000;
    study.displayedSamples = 4 * 10000;
    study.job.flags.PrintLastSecondsJob = true;
    const std::set<std::string> texts = StageLineTexts();
    for (const char* expected : {"Recovery", "SP: 138", "DP: 82", "Stage time: 01:30"})
        EXPECT_TRUE(texts.count(expected)) << expected;
}

// The last seconds of a test stopped with Scan > Stop lie in the stage it was stopped in (its
// last row's: recovery, or the effort stage), live and reopened; after End Test they lie in the
// last recovery, which the completion row closed.
TEST_F(Pages, TheLastSecondsNameTheStageTheTestStoppedIn)
{
    const std::vector<TErgoEvent> effort = {Event("Etapa 2", 0, 70, 150, 86), Event("Etapa 3", 180000, 101, 160, 88)};
    const struct {
        const char* what;
        bool stored;
        std::vector<TErgoEvent> after;
        const char* stage;
        const char* notShown;
    } cases[] = {
        {"stopped in recovery", false, {Event("Recuperacion", 360000, 0, 170, 90)}, "Recovery", "Etapa 3"},
        {"stopped in recovery, reopened", true, {Event("Recuperacion", 360000, 0, 170, 90)}, "Recovery", "Etapa 3"},
        {"stopped in an effort stage", false, {}, "Etapa 3", "Etapa 2"},
        {"ended by End Test", false,
         {Event("Recuperacion", 360000, 0, 170, 90), Event("Test completed", 400000, -1, 140, 82)}, "Recovery",
         "Etapa 3"},
    };
    for (const auto& c : cases) {
        study.events = effort;
        study.events.insert(study.events.end(), c.after.begin(), c.after.end());
        study.stored = c.stored;
        study.started = !c.stored;
        study.testTime = study.displayedSamples = 420000;
        study.job.flags = {.PrintLastSecondsJob = true, .PrintByComposer = true};
        const std::set<std::string> texts = StageLineTexts();
        EXPECT_TRUE(texts.count(c.stage)) << c.what;
        EXPECT_FALSE(texts.count(c.notShown)) << c.what;
        EXPECT_FALSE(texts.count("SP: 170")) << c.what << ": the peak's reading is not the last seconds'";
    }
}

TEST_F(Pages, MeasurementBoxesPrintTheSelectedBeatAndDashesForWhatIsMissing)
{
    study.currentPosition = 20000;  // beat step 6: the beat at 24800
    study.beats = {MeasuredBeat(24900, 24100)};
    const RECT box{200, -18700, 29600, -20000};
    const auto draw = [&] {
        recorder.Clear();
        Page page(recorder);
        Composer()->DrawCurrentMeasurementBox(&page.dc, box, 0, 1);
        return Texts(recorder);
    };
    auto texts = draw();
    const std::vector<std::string> expected{
        "HR(bpm) : 75",       "P(mv) :   0.15",    "Q(mv) :   -0.10",   "R(mv) :  1.20",       "S(mv) :  -0.30",
        "T(mv) :  0.30",      "QRS(mv) :     1.50", "ST(mv) :      0.05", "ST slope(mv) : 2.00", "Pd(ms) :   80.00",
        "QRSd(ms) : 80.00",   "Td(ms) :   160.00", "RR(ms) :  800",     "QT(ms) :  400.00",   "QTc(ms) : 447.21",
        "PRseg(ms) :  80.00", "PRint(ms) :  160.00", "------",       "P axis: 45.00",      "QRS axis: 45.00",
        "T axis: 45.00"};
    std::vector<std::string> printed;
    for (const PageText& t : texts)
        printed.push_back(t.text);
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(texts[0].color, 0x0000FAu) << "the rate in red";
    EXPECT_EQ(texts[1].color, RGB(0, 0, 0));
    EXPECT_EQ(FindText(texts, "QTc(ms) : 447.21")->at, (POINT{200 + 100 + 4 * 4000, -18700 - 100 - 2 * 380}));
    EXPECT_EQ(FindText(texts, "T axis: 45.00")->at, (POINT{200 + 100 + 6 * 4000, -18700 - 100 - 2 * 380}));

    // No P wave in the rhythm lead nor in D1: its items and the P axis print dashes, the QRS
    // axis is still measured.
    for (int lead : {0, 1})
        study.beats[0].ClearPoint(lead, bp::kPPeak);
    texts = draw();
    for (const char* text : {"P(mv) : - - -", "Pd(ms) : - - -", "PRseg(ms) : - - -", "PRint(ms) : - - -",
                             "P axis: : - - -", "QRS axis: 45.00"})
        EXPECT_NE(FindText(texts, text), nullptr) << text;

    // No beat: the box says so, in the user's language, instead of standing empty.
    study.beats.clear();
    texts = draw();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "No beat was analysed at this position: the measurements are not available.");
    EXPECT_EQ(texts[0].at, (POINT{200 + 100, -18700 - 100}));
    EXPECT_EQ(Lines(recorder), Frame(box));

    // Bazett's QT correction.
    CBeatPoints slow = MeasuredBeat(2000, 1000);
    CBeatPoints fast = MeasuredBeat(2000, 1360);
    EXPECT_DOUBLE_EQ(CPrintMenuView::GetQtc(slow, 3), 400.0);
    EXPECT_DOUBLE_EQ(CPrintMenuView::GetQtc(fast, 3), 500.0);
    slow.ClearPoint(3, bp::kTEnd);
    EXPECT_EQ(CPrintMenuView::GetQtc(slow, 3), 30000.0);
    EXPECT_EQ(CPrintMenuView::GetQtc(MeasuredBeat(2000, 2000), 3), 30000.0) << "no RR";
}
