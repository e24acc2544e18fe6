/*
 * Tests for the preview toolbar: which controls each page kind shows, how beat and lead steps
 * change the page on display within their bounds, and how the slider moves a 12-lead stage's
 * printed window. Each test builds a FakeStudy and gets the page on display from DisplayedPage. It
 * then calls the function under test and checks both its return value and the fields it writes
 * into the job's stage tables and the study's events. StagedStudy's page counts put the 12-lead
 * page at page 1, the beat page at page 2 and the comparison page at page 3.
 */
#include "zave/print/preview_bars.h"

#include "zave/testing/print/fake_study.h"

#include <gtest/gtest.h>

using namespace zave::print;
using zave::print::testing::Event;
using zave::print::testing::FakeStudy;
using Scroll = PrintWindowSlider::Scroll;

namespace {

// The caller sorts each expected list before comparing, so the visible ids must come out of
// state.shown in ascending order.
std::vector<int> Shown(const PreviewBarState& state)
{
    std::vector<int> shown;
    for (const auto& [id, visible] : state.shown)
        if (visible)
            shown.push_back(id);
    return shown;
}

// A full job whose 12-lead list holds stage 1 (180 s to 360 s) and whose beat and comparison
// lists hold stage 0.
FakeStudy StagedStudy()
{
    FakeStudy study;
    study.started = true;
    // The event times are in milliseconds, so stage 1 runs from 180000 to 360000.
    study.events = {Event("Basal", 0), Event("Etapa 1", 180000), Event("Etapa 2", 360000)};
    // The test time ends the last stage: the slider at 100 on stage 2 moves its window to 400000.
    study.testTime = 400000;
    TStageTables& t = study.job.stageTables;
    // Every table gets three rows, and row i points at event i, with its stage time and window
    // start at that event's time.
    for (auto* rows : {&t.EcgRows, &t.BeatRows, &t.TableRows, &t.CompareRows}) {
        rows->resize(3);
        for (int i = 0; i < 3; ++i) {
            (*rows)[static_cast<size_t>(i)].EventIndex = i;
            (*rows)[static_cast<size_t>(i)].StageTime = study.events[static_cast<size_t>(i)].time;
            (*rows)[static_cast<size_t>(i)].WindowStart = study.events[static_cast<size_t>(i)].time;
        }
    }
    // The page lists choose which row each page prints: the 12-lead page prints row 1 and the
    // others print row 0.
    t.EcgPages = {t.EcgRows[1]};
    t.BeatPages = {t.BeatRows[0]};
    t.ComparePages = {t.CompareRows[0]};
    study.job.flags = {.PrintFullJob = true, .PrintByComposer = true};
    study.job.reportPages = 0;
    study.job.ecgStagePages = 1;
    study.job.beatStagePages = 1;
    study.job.compareStagePages = 1;
    return study;
}

}  // namespace

TEST(PreviewBars, EachPageKindShowsItsControls)
{
    using namespace bar;
    FakeStudy study;
    study.job.flags.PrintFullJob = true;
    const struct {
        PreviewBarSetting setting;
        std::vector<int> shown;
        bool speedGain, slider;
    } cases[] = {
        {PreviewBarSetting::CompressedEcg,
         {kSetup, kInterpretation, kPatientInfo, kErgoResults, kNextLead, kPreviousLead, kMedication, kObservations},
         true, false},
        {PreviewBarSetting::BeatPage, {kInterpretation, kPatientInfo, kErgoResults, kNextLead, kPreviousLead}, false, false},
        {PreviewBarSetting::TablePage, {kInterpretation, kPatientInfo, kErgoResults}, false, false},
        {PreviewBarSetting::EcgPage,
         {kSetup, kNextBeat, kPreviousBeat, kInterpretation, kPatientInfo, kErgoResults, kAdjustment}, false, true},
        {PreviewBarSetting::ReportPage, {kPatientInfo, kErgoResults, kReportGenerator}, false, false},
        {PreviewBarSetting::ResultPage, {}, false, false},
    };
    for (const auto& c : cases) {
        const PreviewBarState state = PreviewBarStateFor(c.setting, study);
        std::vector<int> expected = c.shown;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Shown(state), expected) << static_cast<int>(c.setting);
        // Every state carries twelve control entries, whether visible or not.
        EXPECT_EQ(state.shown.size(), 12u);
        EXPECT_EQ(state.speedGainShown, c.speedGain);
        EXPECT_EQ(state.sliderShown, c.slider);
    }
    EXPECT_EQ(PreviewBarStateFor(PreviewBarSetting::CompressedEcg, study).speedText, "10 mm/s ");
    EXPECT_EQ(PreviewBarStateFor(PreviewBarSetting::CompressedEcg, study).gainText, "1.0 mV/cm");
    EXPECT_EQ(PreviewBarStateFor(PreviewBarSetting::BeatPage, study).gainText, "");
    // A current-ECG page has no stage window to move.
    study.job.flags = {.PrintLastSecondsJob = true};
    EXPECT_FALSE(PreviewBarStateFor(PreviewBarSetting::EcgPage, study).sliderShown);
}

TEST(PreviewBars, BeatAndLeadStepsChangeThePageOnDisplayWithinTheirRanges)
{
    FakeStudy study = StagedStudy();
    const PageSlot ecg = DisplayedPage(study, 1);
    ASSERT_EQ(ecg.routine, PageRoutine::StageEcgPage);
    TStageRow& row = study.job.stageTables.EcgRows[1];
    // Starting at 11, one step up reaches 12, the top, so a second step up is refused.
    row.BeatStep = 11;
    study.job.currentEcgBeatStep = 11;
    EXPECT_TRUE(StepPrintedBeat(study, ecg, 1));
    EXPECT_EQ(row.BeatStep, 12);
    EXPECT_EQ(study.events[1].printPercentage, 12) << "handed to the events";
    EXPECT_FALSE(StepPrintedBeat(study, ecg, 1)) << "12 is the last";
    // Twenty steps down run past the bottom; the step stops at 1, and the job's current step
    // follows the row.
    for (int i = 0; i < 20; ++i)
        StepPrintedBeat(study, ecg, -1);
    EXPECT_EQ(row.BeatStep, 1);
    EXPECT_EQ(study.job.currentEcgBeatStep, 1);

    const PageSlot beat = DisplayedPage(study, 2);
    ASSERT_EQ(beat.routine, PageRoutine::StageBeatPage);
    // Fifteen steps up stop at lead 11, and the row, the job's current lead and event 0's
    // measurement lead all take it.
    for (int i = 0; i < 15; ++i)
        StepPrintedLead(study, beat, 1);
    EXPECT_EQ(study.job.stageTables.BeatRows[0].Lead, 11);
    EXPECT_EQ(study.job.currentEcgLead, 11);
    EXPECT_EQ(study.events[0].measurementLead, 11);
    const PageSlot compare = DisplayedPage(study, 3);
    ASSERT_EQ(compare.routine, PageRoutine::StageComparePage);
    // The comparison row's lead starts at 0, so a step down is refused and a step up gives 1.
    EXPECT_FALSE(StepPrintedLead(study, compare, -1)) << "0 is the first";
    EXPECT_TRUE(StepPrintedLead(study, compare, 1));
    EXPECT_EQ(study.job.stageTables.CompareRows[0].Lead, 1);
    EXPECT_EQ(study.job.currentEcgLead, 11) << "the comparison lead is the stage's own";
    EXPECT_FALSE(StepPrintedLead(study, ecg, 1)) << "a 12-lead page has no lead to step";

    PageSlot compressed{PageRoutine::CompressedPage, 0, PreviewBarSetting::CompressedEcg, -1};
    // With 14 as the top, stepping up is refused and stepping down gives 13.
    study.fullDisclosureLead = 14;
    EXPECT_FALSE(StepPrintedLead(study, compressed, 1));
    EXPECT_TRUE(StepPrintedLead(study, compressed, -1));
    EXPECT_EQ(study.fullDisclosureLead, 13);

    // The adjustment of measurements opens the beat the page prints.
    row.BeatStep = 2;
    // BeatStep 2 of the row whose stage starts at 180000 gives 180000 plus 2 times 800.
    EXPECT_EQ(PrintedBeatFrame(study, ecg), 180000u + 2 * 800);
    EXPECT_EQ(PrintedBeatFrame(study, beat), std::nullopt);
    study.saveMode = 1;
    study.stored = true;
    row.WindowStart = 355000;  // 5 s before the stage's end: 15 s into the stored data
    EXPECT_EQ(PrintedBeatFrame(study, ecg), 15000u + 2 * 800) << "in the stored stretch of the stage";
    // Turn storage off again so that the later checks see a live study.
    study.stored = false;
    study.saveMode = 0;

    row.Interpretation = "Normal";
    ASSERT_NE(InterpretationRowOfPage(study, ecg), nullptr);
    EXPECT_EQ(InterpretationRowOfPage(study, ecg)->Interpretation, "Normal");
    // The beat page's stage row 0 points at the 12-lead table's row 0; a compressed page has no
    // row.
    EXPECT_EQ(InterpretationRowOfPage(study, beat), &study.job.stageTables.EcgRows[0]);
    EXPECT_EQ(InterpretationRowOfPage(study, compressed), nullptr);
}

// The slider moves the printed window of the 12-lead stage on display between the start the
// save mode gives it (0) and the stage's end (100).
TEST(PreviewBars, TheSliderMovesTheStagesWindowByPageStepsAndTheThumb)
{
    FakeStudy study = StagedStudy();
    study.saveMode = 1;  // the last 10 s: stage 1 (ending at 360 s) starts its window at 350 s
    const PageSlot ecg = DisplayedPage(study, 1);
    // This is a reference, so each check sees the window start the slider writes.
    const int& start = study.job.stageTables.EcgRows[1].WindowStart;
    PrintWindowSlider slider;

    // Page left at position 0 stays at 0 but still resets the window to the save mode's start.
    EXPECT_TRUE(slider.OnHScroll(study, ecg, Scroll::PageLeft, 0));
    EXPECT_EQ(slider.GetPosition(), 0);
    EXPECT_EQ(start, 350000) << "page left at 0: the mode's start again";
    EXPECT_EQ(slider.GetText(), "0");

    EXPECT_TRUE(slider.OnHScroll(study, ecg, Scroll::ThumbTrack, 30));
    std::vector<int> positions;
    for (int i = 0; i < 4; ++i) {
        // After the thumb is placed at 30, each page right adds 20, and the position is capped at
        // 100.
        slider.OnHScroll(study, ecg, Scroll::PageRight, 0);
        positions.push_back(slider.GetPosition());
    }
    EXPECT_EQ(positions, (std::vector<int>{50, 70, 90, 100}));
    EXPECT_EQ(start, 360000) << "100: the stage's end";
    EXPECT_EQ(study.events[1].printTime, 360000);

    EXPECT_FALSE(slider.OnHScroll(study, ecg, Scroll::LineLeft, 0)) << "the arrow keys leave the window";
    EXPECT_EQ(slider.GetPosition(), 100);
    // Position 50 lies halfway between 350000 and 360000, which gives 355000.
    slider.OnHScroll(study, ecg, Scroll::ThumbTrack, 50);
    EXPECT_EQ(start, 355000);

    // Mode 0 starts at the stage's start; the last stage ends with the test.
    study.saveMode = 0;
    slider.OnHScroll(study, ecg, Scroll::ThumbTrack, 0);
    EXPECT_EQ(start, 180000);
    // Showing row 2, the last stage, makes its end the test time.
    study.job.stageTables.EcgPages = {study.job.stageTables.EcgRows[2]};
    slider.OnHScroll(study, DisplayedPage(study, 1), Scroll::ThumbTrack, 100);
    EXPECT_EQ(study.job.stageTables.EcgRows[2].WindowStart, 400000);

    // Any other page has no window to move.
    EXPECT_FALSE(slider.OnHScroll(study, DisplayedPage(study, 2), Scroll::ThumbPosition, 0));
}
