#include "zave/print/print_menu_view.h"
#include "zave/print/print_planning.h"

#include "zave/testing/english_texts.h"
#include "zave/testing/print/fake_study.h"
#include "zave/testing/temp_data_root.h"
#include "zave/registry.h"
#include "zave/resources.h"

#include <gtest/gtest.h>

using namespace zave::print;
using zave::print::testing::Event;
using zave::print::testing::FakeStudy;

namespace {

// A first run of its own, the English texts, and a study whose test has started.
class Planning : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zave::testing::UseEnglishTexts());
        study.started = true;
    }
    void TearDown() override
    {
        zave::resources::SetResourceLibrary(nullptr);
        zave::registry::ResetForTests();
    }

    static void WriteTemporary(const TConfigPrint& config)
    {
        CPrintMenuControl control;
        control.SetConfigName(CPrintMenuControl::kTemporaryConfig);
        control.RemoveConfig();
        control.WriteConfig(config);
    }
    static TConfigPrint Nothing()
    {
        TConfigPrint c = CPrintMenuControl::GetDefaultConfig();
        c.Ecg = {};
        c.UltimaEcg = c.MaximoEcg = 0;
        return c;
    }
    std::vector<int> PageEvents(StagePageKind kind) const
    {
        std::vector<int> events;
        for (const TStageRow& row : study.job.stageTables.Pages(kind))
            events.push_back(row.EventIndex);
        return events;
    }

    zave::testing::TempDataRoot root;
    FakeStudy study;
};

}  // namespace

TEST_F(Planning, ResultsPagesFollowTheChosenMeasurementsAmplitudeBeforeSlope)
{
    const struct {
        void (*choose)(TConfigPrint&);
        std::vector<int> items;
    } cases[] = {
        {[](TConfigPrint& c) { c.AnalysisSlope = c.AnalysisAmplitud = 1; }, {6, 7}},
        {[](TConfigPrint& c) { c.IntervalQT = 1; }, {13}},
        {[](TConfigPrint& c) { c.AmplitudeP = c.IntervalPd = c.AmplitudeQRS = 1; }, {0, 5, 8}},
        {[](TConfigPrint&) {}, {}},
    };
    for (const auto& c : cases) {
        TConfigPrint config = Nothing();
        c.choose(config);
        WriteTemporary(config);
        CPrintMenuView composer(study);
        EXPECT_EQ(composer.PlanResultPages(), static_cast<int>(c.items.size()));
        EXPECT_EQ(composer.GetPlan().resultItems, c.items);
        EXPECT_EQ(study.job.resultsPages, static_cast<int>(c.items.size()));
    }
    // Before a test, nothing is chosen whatever the configuration says.
    study.started = false;
    CPrintMenuView composer(study);
    EXPECT_EQ(composer.PlanResultPages(), 0);
}

TEST_F(Planning, EffortRecoveryLastStageAndPeakChooseTheStagePages)
{
    study.events = {Event("Basal", 0),           Event("Etapa 1", 180000, 46), Event("Etapa 2", 360000, 70),
                    Event("Etapa 3", 540000, 101), Event("Recuperacion", 720000), Event("Recuperacion", 780000),
                    Event("Estudio completado", 840000, -1)};
    study.protocolStages = 5;
    TConfigPrint config = Nothing();
    config.UltimaEcg = 1;       // the last recovery period: event 5
    config.MaximoEcg = 1;       // the peak: Etapa 3
    config.Ecg[5] = 1;          // the first recovery event: row K + 0
    config.MaximoBeep = 1;      // the peak: Etapa 3
    config.TableMetrics[0] = 1;
    config.BeepCompear[6] = 1;  // never the completion event
    WriteTemporary(config);

    CPrintMenuView composer(study);
    composer.BuildStagePageLists(1);
    EXPECT_EQ(PageEvents(StagePageKind::Ecg), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(PageEvents(StagePageKind::Beat), (std::vector<int>{3}));
    EXPECT_EQ(PageEvents(StagePageKind::Table), (std::vector<int>{0}));
    EXPECT_EQ(PageEvents(StagePageKind::Compare), (std::vector<int>{5}));
    EXPECT_EQ(study.job.ecgStagePages, 3);
    EXPECT_EQ(study.job.beatStagePages, 1);
    EXPECT_EQ(study.job.effortCount, 4);
    EXPECT_EQ(study.job.recoveryCount, 3);
    EXPECT_EQ(study.job.eventCount, 7);
    EXPECT_TRUE(study.job.studyCompleted);
    ASSERT_EQ(study.job.stageTables.EcgRows.size(), 7u);
    // A live study prints each stage from its start with the middle beat, the peak and the last
    // recovery at their ends (the last 10 s before the rows that closed them); the page carries
    // the event's columns.
    const TStageRow& page = study.job.stageTables.EcgPages[0];
    EXPECT_EQ(page.StageName, "Etapa 3");
    EXPECT_EQ(page.WindowStart, 720000 - 10000);
    EXPECT_EQ(page.BeatStep, 6);
    EXPECT_EQ(page.Mets, 101);
    EXPECT_EQ(study.job.stageTables.EcgPages[1].WindowStart, 720000);
    EXPECT_EQ(study.job.stageTables.EcgPages[2].WindowStart, 840000 - 10000);
    EXPECT_EQ(study.job.stageTables.BeatRows[3].BeatStep, 10) << "the beat pages keep the event's step";

    // "Recuperacion 1" is not a recovery name: every event but the completion is effort.
    study.events[4].name = "Recuperacion 1";
    study.events[5].name = "Recuperacion 2";
    composer.BuildStagePageLists(1);
    EXPECT_EQ(study.job.effortCount, 6);
    EXPECT_EQ(PageEvents(StagePageKind::Ecg), (std::vector<int>{3, 5})) << "row 5 is now the last effort stage";
}

// The Last recovery tick plans the last stage row before the end of the test: a comment after
// it is no stage, with or without the completion row; a test that never reached recovery gives
// its last effort stage, a comment after it neither. The page shows its stage's last 10 s.
TEST_F(Planning, TheLastRecoveryPageIsTheLastStageRowNeverAComment)
{
    TErgoEvent comment = Event("Dolor leve", 0, -1);
    comment.stage = -1;
    const auto at = [](TErgoEvent e, int time) {
        e.time = e.printTime = time;
        return e;
    };
    const std::vector<TErgoEvent> recovered = {
        Event("Basal", 0),           Event("Etapa 1", 180000, 46), Event("Etapa 2", 360000, 70),
        Event("Recuperacion", 540000), Event("Recuperacion", 600000), at(comment, 630000)};
    const std::vector<TErgoEvent> effort = {Event("Basal", 0), Event("Etapa 1", 180000, 46),
                                            Event("Etapa 2", 360000, 70), at(comment, 400000)};
    const struct {
        const char* what;
        std::vector<TErgoEvent> events;
        bool completed;
        int page;
        int windowStart;
    } cases[] = {
        {"recovery, a comment, Test completed", recovered, true, 4, 660000 - 10000},
        {"recovery and a comment, stopped", recovered, false, 4, 640000 - 10000},  // the test's end
        {"effort and a comment, Test completed", effort, true, 2, 360000},
        {"effort and a comment, stopped", effort, false, 2, 360000},
    };
    TConfigPrint config = Nothing();
    config.UltimaEcg = 1;
    WriteTemporary(config);
    study.protocolStages = 4;
    study.testTime = 640000;
    for (const auto& c : cases) {
        study.events = c.events;
        if (c.completed)
            study.events.push_back(Event("Test completed", c.events.back().time + 30000, -1));
        CPrintMenuView composer(study);
        composer.BuildStagePageLists(1);
        EXPECT_EQ(PageEvents(StagePageKind::Ecg), std::vector<int>{c.page}) << c.what;
        ASSERT_EQ(study.job.stageTables.EcgPages.size(), 1u) << c.what;
        EXPECT_EQ(study.job.stageTables.EcgPages[0].WindowStart, c.windowStart) << c.what;
    }
}

// More events than the old fixed tables held, selection rows past the last, no effort event at
// all, and a protocol the list does not know.
TEST_F(Planning, TablesAreAsLongAsTheEventsAndRowsOutsideTheSelectionsAreNeverPlanned)
{
    TConfigPrint config = Nothing();
    config.Ecg.fill(1);
    config.UltimaEcg = config.UltimaTable = 1;
    WriteTemporary(config);

    for (int i = 0; i < 30; ++i)
        study.events.push_back(Event(i < 24 ? "Etapa" : "Recuperacion", i * 60000, 10 + i));
    study.protocolStages = 20;  // recovery rows 20, 21, ... : only 20 exists
    CPrintMenuView composer(study);
    composer.BuildStagePageLists(1);
    ASSERT_EQ(study.job.stageTables.EcgRows.size(), 30u);
    EXPECT_EQ(study.job.stageTables.EcgRows[29].EventIndex, 29);
    std::vector<int> expected;
    for (int i = 0; i < 21; ++i)
        expected.push_back(i);
    expected.push_back(24);  // the first recovery event, row 20
    expected.push_back(29);  // the last recovery period, which the Last recovery tick asks for
    EXPECT_EQ(PageEvents(StagePageKind::Ecg), expected);

    study.protocolStages.reset();
    composer.BuildStagePageLists(1);
    EXPECT_EQ(PageEvents(StagePageKind::Ecg).back(), 29) << "an unknown protocol maps no recovery row";
    EXPECT_EQ(PageEvents(StagePageKind::Ecg)[20], 20);

    // A test that went straight into recovery: its last recovery period.
    study.events = {Event("Recuperacion", 0), Event("Recuperacion", 60000)};
    study.protocolStages = 0;
    config = Nothing();
    config.UltimaEcg = config.UltimaTable = 1;
    WriteTemporary(config);
    composer.BuildStagePageLists(1);
    EXPECT_EQ(study.job.effortCount, 0);
    EXPECT_EQ(PageEvents(StagePageKind::Ecg), (std::vector<int>{1}));
    EXPECT_EQ(PageEvents(StagePageKind::Table), (std::vector<int>{1}));
}

TEST_F(Planning, AStoredStudyReadsItsPrintSettingsBackFromTheEvents)
{
    study.stored = true;
    study.events = {Event("Basal", 0), Event("Etapa 1", 180000), Event("Etapa 2", 360000)};
    study.events[1].printTime = 175000;
    study.events[1].printPercentage = 3;
    study.events[1].interpretation = "ST depression";
    study.events[1].measurementLead = 7;
    study.events[1].comparisonLead = 4;
    study.events[2].printPercentage = 99;   // damaged: held to the bar's range
    study.events[2].measurementLead = -5;
    WriteTemporary(CPrintMenuControl::GetDefaultConfig());
    CPrintMenuView composer(study);
    composer.BuildStagePageLists(1);
    const TStageTables& t = study.job.stageTables;
    EXPECT_EQ(t.EcgRows[1].WindowStart, 175000);
    EXPECT_EQ(t.EcgRows[1].BeatStep, 3);
    EXPECT_EQ(t.EcgRows[1].Interpretation, "ST depression");
    EXPECT_EQ(t.BeatRows[1].Lead, 7);
    EXPECT_EQ(t.CompareRows[1].Lead, 4);
    EXPECT_EQ(t.EcgRows[2].BeatStep, 12);
    EXPECT_EQ(t.BeatRows[2].Lead, 0);
}

TEST_F(Planning, ThePeakIsTheFirstHighestMets)
{
    EXPECT_EQ(GetPeakStageIndex({}), 0);
    EXPECT_EQ(GetPeakStageIndex({Event("a", 0, 0), Event("b", 1, -1)}), 0);
    EXPECT_EQ(GetPeakStageIndex({Event("a", 0, 40), Event("b", 1, 90), Event("c", 2, 90), Event("d", 3, 50)}), 1);
}

TEST_F(Planning, ThePrintStartStaysWithinTheTest)
{
    const struct {
        bool stored;
        unsigned position, testTime, expected;
    } cases[] = {
        {true, 90000, 100000, 4000},  {false, 90000, 100000, 86000}, {false, 2000, 100000, 4000},
        {false, 50000, 100000, 50000}, {false, 16000, 16000, 2000}, {false, 3000, 10000, 4000},
    };
    for (const auto& c : cases) {
        study.stored = c.stored;
        study.currentPosition = c.position;
        study.testTime = c.testTime;
        EXPECT_EQ(GetPrintStartPosition(study), c.expected) << c.position << " of " << c.testTime;
    }
}

// A study saved per stage keeps, for each stage, the stretch before the stage's end; positions
// keep their distance to that end, both ways.
TEST_F(Planning, StoredPositionsMapBothWaysForEveryStretchLength)
{
    study.stored = true;
    study.events = {Event("Basal", 0), Event("Etapa 1", 120000), Event("Etapa 2", 240000), Event("Etapa 3", 360000)};
    study.testTime = 500000;
    CPrintMenuView composer(study);

    study.saveMode = 1;
    EXPECT_EQ(composer.MapToStoredPosition(2, 355000), 30000 - 5000);

    study.saveMode = 2;
    study.storedSeconds = 20;
    EXPECT_EQ(composer.MapToStoredPosition(0, 120000), 20000) << "the save keeps N s of the first stage too";
    EXPECT_EQ(composer.MapToStoredPosition(1, 240000), 40000);
    EXPECT_EQ(composer.MapToStoredPosition(3, 500000), 80000) << "the last stage ends with the test";

    for (const int mode : {1, 2}) {
        study.saveMode = mode;
        for (int e = 0; e < 4; ++e) {
            const int end = e < 3 ? study.events[static_cast<size_t>(e) + 1].time : 500000;
            const int length = mode == 1 || e == 0 ? 10000 : 20000;
            for (const int before : {length - 1, length / 2, 1, 0}) {
                const int stored = composer.MapToStoredPosition(e, end - before);
                EXPECT_EQ(composer.MapToRecordingPosition(stored), end - before) << "mode " << mode << " stage " << e;
                EXPECT_EQ(composer.GetStageIndexAt(stored), e);
            }
            // A stretch's first frame is also its predecessor's last.
            if (e > 0) {
                EXPECT_EQ(composer.GetStageIndexAt(composer.MapToStoredPosition(e, end - length)), e - 1);
            }
        }
    }

    // The whole recording stored, or a live study: positions are the recording's.
    study.saveMode = 0;
    EXPECT_EQ(composer.MapToStoredPosition(2, 300000), 300000);
    EXPECT_EQ(composer.MapToRecordingPosition(300000), 300000);
    EXPECT_EQ(composer.GetStageIndexAt(300000), 2);
    EXPECT_EQ(composer.GetStageIndexAt(900000), 3) << "past the last row of a test never ended: that row's stage";
    EXPECT_EQ(composer.GetStageIndexAt(0), 0);

    // Stored per stage and ended by End Test: the stretch after the end lies in the last stage.
    study.saveMode = 1;
    study.events.back().name = "Test completed";
    EXPECT_EQ(composer.GetStageIndexAt(composer.MapToStoredPosition(3, 495000)), 2);

    // A stage shorter than the seconds kept is kept whole, and a comment keeps nothing: stage 1
    // (15 s, its comment in it) keeps 120000 to 135000, after the basal's 20 s.
    TErgoEvent comment = Event("Dolor", 130000);
    comment.stage = -1;
    study.events = {Event("Basal", 0), Event("Etapa 1", 120000), comment, Event("Etapa 2", 135000),
                    Event("Etapa 3", 360000)};
    study.saveMode = 2;
    // A stretch's first frame is also its predecessor's last.
    const struct {
        int e, position, stored, stage;
    } kept[] = {{0, 119999, 19999, 0}, {1, 120000, 20000, 0},  {1, 130000, 30000, 1}, {1, 134999, 34999, 1},
                {3, 340001, 35001, 3}, {3, 359999, 54999, 3}, {4, 480001, 55001, 4}};
    for (const auto& k : kept) {
        EXPECT_EQ(composer.MapToStoredPosition(k.e, k.position), k.stored) << k.position;
        EXPECT_EQ(composer.MapToRecordingPosition(k.stored), k.position) << k.stored;
        EXPECT_EQ(composer.GetStageIndexAt(k.stored), k.stage) << k.stored;
    }
}

// A position after the last row lies in that row's stage when the test was stopped without End
// Test (in recovery, or in the effort stage the stop fell in); a completion row closes the stage
// before it. The same live, reopened whole and reopened per stage.
TEST_F(Planning, PastTheLastRowLiesInItsStageUnlessTheRowCompletedTheTest)
{
    const struct {
        const char* what;
        const char* lastRow;
        int stage;
    } ends[] = {
        {"stopped in recovery", "Recuperacion", 3},
        {"stopped in an effort stage", "Etapa 4", 3},
        {"ended by End Test", "Test completed", 2},
    };
    const struct {
        const char* what;
        bool stored;
        int saveMode;
    } studies[] = {{"live", false, 0}, {"reopened whole", true, 0}, {"reopened per stage", true, 1}};
    for (const auto& end : ends) {
        study.events = {Event("Etapa 1", 0), Event("Etapa 2", 120000), Event("Etapa 3", 240000),
                        Event(end.lastRow, 360000)};
        study.testTime = 400000;
        for (const auto& kind : studies) {
            study.stored = kind.stored;
            study.saveMode = kind.saveMode;
            CPrintMenuView composer(study);
            // Where a study stored per stage keeps a position of stage e of the recording.
            const auto kept = [&](int e, int position) {
                return kind.saveMode == 0 ? position : composer.MapToStoredPosition(e, position);
            };
            EXPECT_EQ(composer.GetStageIndexAt(kept(3, 395000)), end.stage) << end.what << ", " << kind.what;
            EXPECT_EQ(composer.GetStageIndexAt(kept(2, 355000)), 2) << end.what << ", " << kind.what;
        }
    }
}

TEST_F(Planning, StageWindowsFollowTheSaveModeUpToTheTestsEnd)
{
    // A comment in the last stage ends nothing.
    TErgoEvent comment = Event("ST depression", 380000);
    comment.stage = -1;
    study.events = {Event("Basal", 0), Event("Etapa 1", 180000), Event("Etapa 2", 360000), comment};
    study.testTime = 400000;
    WriteTemporary(CPrintMenuControl::GetDefaultConfig());
    CPrintMenuView(study).BuildStagePageLists(1);
    const struct {
        int mode, seconds;
        std::vector<int> windows;
    } cases[] = {
        {0, 10, {0, 180000, 360000}},
        {1, 10, {170000, 350000, 390000}},
        {2, 30, {170000, 330000, 370000}},
    };
    for (const auto& c : cases) {
        study.saveMode = c.mode;
        study.storedSeconds = c.seconds;
        const int handed = study.tablesHandedToEvents;
        ResetStagePrintWindows(study, c.mode, c.seconds, study.testTime);
        std::vector<int> windows;
        for (const TStageRow& row : study.job.stageTables.EcgRows)
            if (row.StageIndex >= 0)
                windows.push_back(row.WindowStart);
        EXPECT_EQ(windows, c.windows) << "mode " << c.mode;
        EXPECT_EQ(study.tablesHandedToEvents, handed + 1);
        EXPECT_EQ(study.events[1].printTime, c.windows[1]) << "the windows are saved with the events";
    }
}

// A stored study ends where its save ended it, unless its files hold less than that: a study an
// earlier build stored with its last stage cut at a comment, or one that kept no end, ends where
// its frames put it, and its pages print inside what it holds.
TEST(StoredTestEnd, IsWhereTheSaveEndedItWithinWhatTheFilesHold)
{
    TErgoEvent comment = Event("ST depression", 70000);
    comment.stage = -1;
    const std::vector<TErgoEvent> events = {Event("Basal", 0), Event("Etapa 1", 30000), Event("Recuperacion", 60000),
                                            comment};
    const struct {
        const char* what;
        int mode, seconds;
        unsigned int frames, storedEnd, end;
    } cases[] = {
        {"whole", 0, 0, 88800, 88800, 88800},
        {"whole, cut at the comment", 0, 0, 70000, 88800, 70000},
        {"Standard", 1, 10, 30000, 88800, 88800},
        {"a summary of 20 s", 2, 20, 60000, 88800, 88800},
        {"a summary of 20 s, its last stage cut at the comment", 2, 20, 50000, 88800, 70000},
        {"a summary of 20 s that kept no end", 2, 20, 50000, 0, 70000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoredTestEnd(events, c.mode, c.seconds, c.frames, c.storedEnd), c.end) << c.what;
}

// A stage page prints its window from where the stored signal keeps it; a window that begins
// before the stored signal does prints from its first frame, and a frame where two stretches meet
// is the later stretch's.
TEST(PrintedWindowStart, IsTheMomentTheStoredSignalHoldsFirst)
{
    // Two basal stages of 3 s, then stages of 30 s up to the test's end at 66 s; or stages of 60 s.
    const struct Test {
        std::vector<TErgoEvent> events;
        unsigned int end;
    } basals{{Event("Basal Acostado", 0), Event("Basal Sentado", 3000), Event("Etapa 1", 6000),
              Event("Etapa 2", 36000)},
             66000},
        minutes{{Event("Basal", 0), Event("Etapa 1", 60000), Event("Etapa 2", 120000)}, 180000};
    const struct {
        const char* what;
        const Test& test;
        int mode, seconds, e, window, prints;
    } cases[] = {
        {"whole, before the start", basals, 0, 0, 0, -7000, 0},
        {"whole", basals, 0, 0, 1, 3000, 3000},
        {"Standard, 7 s before the start", basals, 1, 10, 0, -7000, 0},
        {"Standard, before the start in the second stage", basals, 1, 10, 1, -4000, 0},
        {"Standard, where the stage's stretch begins", basals, 1, 10, 2, 26000, 26000},
        {"Standard, in the stage's stretch", basals, 1, 10, 3, 58000, 58000},
        {"summary of 5 s, the first stage's last 10 s", minutes, 2, 5, 0, 50000, 55000},
        {"summary of 5 s, before the stretch, into the one before", minutes, 2, 5, 1, 112000, 57000},
        {"summary of 5 s, in the stretch", minutes, 2, 5, 1, 117000, 117000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintedWindowStart(c.test.events, c.e, c.mode, c.seconds, c.test.end, c.window), c.prints) << c.what;
}

TEST_F(Planning, ResultsPagesCountOnlyForACompleteTestInTheTotalAsInTheNumbering)
{
    TPrintJobState& s = study.job;
    s.reportPages = 2;
    s.resultsPages = 3;
    s.ecgStagePages = 2;
    s.tableStagePages = 1;
    CPrintMenuView composer(study);
    const struct {
        PrintJobFlags flags;
        bool complete;
        int pages;
    } cases[] = {
        {{.PrintReportPagesJob = true}, false, 2}, {{.PrintReportPagesJob = true}, true, 5},
        {{.PrintStagePagesJob = true}, false, 3},  {{.PrintFullJob = true}, false, 5},
        {{.PrintFullJob = true}, true, 8},         {{.PrintCurrentEcgJob = true}, true, 0},
    };
    for (const auto& c : cases) {
        s.flags = c.flags;
        study.testComplete = c.complete;
        EXPECT_EQ(composer.CountPages(), c.pages);
        // The last page of the job is drawn, the one after it is empty.
        if (c.pages > 0 && !c.flags.PrintCurrentEcgJob) {
            EXPECT_NE(ResolvePage(s, true, false, c.complete, c.pages).routine, PageRoutine::Empty);
            EXPECT_EQ(ResolvePage(s, true, false, c.complete, c.pages + 1).routine, PageRoutine::Empty);
        }
    }
    study.testComplete = false;
    EXPECT_EQ(composer.GetTotalPageCount(), 5);
}
