/*
 * Tests the print preview commands on a CMervaneDoc: each test sets fields of the document's
 * preview state and stage tables, calls a step command or a query, and checks the state fields and
 * table cells it changes or the value it returns. Every test starts from the fixture's tables,
 * which hold 2 in cell (kind, 0, 7) of the four stage page kinds and 6 in cell (4, 2, 10), with
 * the job set to a test report.
 */
#include "zave/shell/print_preview_commands.h"

#include "mervane_doc.h"

#include <gtest/gtest.h>

namespace {

using namespace zave::shell;

// A test report whose current pages show stage row 2 on every kind of stage page.
struct PreviewFixture : ::testing::Test {
    PreviewFixture()
    {
        TStageTables& tables = document.GetStageTables();
        for (int kind = 0; kind < 4; ++kind)
            tables.At(kind, 0, 7).value = 2;
        tables.At(4, 2, 10).value = 6;
        state().job = PrintJobKind::TestReport;
    }
    TPrintPreviewState& state() { return document.GetPrintPreviewState(); }
    TStageTables& tables() { return document.GetStageTables(); }

    CMervaneDoc document;
};

TEST_F(PreviewFixture, BeatStepsStopAt12And1)
{
    // Seven steps from the fixture's 6 would reach 13, so the stop at 12 is reached; fifteen steps
    // back would pass below 1.
    for (int i = 0; i < 7; ++i)
        PreviewBeatNext(document);
    EXPECT_EQ(state().printedBeat, 12);
    EXPECT_EQ(tables().At(4, 2, 10).value, 12);
    for (int i = 0; i < 15; ++i)
        PreviewBeatPrevious(document);
    EXPECT_EQ(state().printedBeat, 1);
    EXPECT_EQ(tables().At(4, 2, 10).value, 1);
}

TEST_F(PreviewFixture, LeadStepsFollowTheKindOfPage)
{
    state().stagePageKind = 1;  // measurement table
    PreviewLeadNext(document);
    EXPECT_EQ(state().tableLead, 1);
    EXPECT_EQ(tables().At(5, 2, 11).value, 1);
    // The shared tableLead stays 1 while the comparison page's own cell (7, 2, 11) becomes 1.
    state().stagePageKind = 3;  // beat comparison: only its own lead
    PreviewLeadNext(document);
    EXPECT_EQ(state().tableLead, 1);
    EXPECT_EQ(tables().At(7, 2, 11).value, 1);
    state().stagePageKind = 0;  // ECG page: no table changes
    const TStageTables before = tables();
    PreviewLeadNext(document);
    EXPECT_EQ(tables(), before);
}

TEST_F(PreviewFixture, LeadPreviousAtZeroStaysAndFullDisclosureStepsToo)
{
    state().stagePageKind = 1;
    PreviewLeadPrevious(document);
    EXPECT_EQ(state().tableLead, 0);
    EXPECT_EQ(tables().At(5, 2, 11).value, 0);
    state().stagePageKind = 2;  // beat measurement: no table, but full disclosure steps
    state().fullDisclosure = TRUE;
    state().fullDisclosureLead = 13;
    // Two steps from 13 end at 14, so the full-disclosure lead stops there.
    PreviewLeadNext(document);
    PreviewLeadNext(document);
    EXPECT_EQ(state().fullDisclosureLead, 14);
}

TEST_F(PreviewFixture, TheCurrentPageGivesTheInterpretationRow)
{
    // 1 report page, 1 result page, 2 ECG, 2 measurement-table, 2 beat-measurement, 2 comparison.
    state().pageCount = {1, 1, 2, 2, 2, 2};
    tables().At(0, 1, 7).value = 3;
    tables().At(1, 0, 7).value = 4;
    tables().At(2, 1, 7).value = 5;
    tables().At(3, 1, 7).value = 6;
    state().stagePageIndex = {1, 0, 1, 1};
    struct Case {
        int page, row;
    };
    // Pages 2-3 are ECG, 4-5 measurement-table, 6-7 beat-measurement and 8-9 comparison; page 6,
    // for example, is a beat-measurement page whose stagePageIndex is 1, so its row is cell (2, 1,
    // 7), which is 5.
    for (const Case& c : {Case{0, 3}, Case{3, 3}, Case{4, 4}, Case{5, 4}, Case{6, 5}, Case{7, 5}, Case{8, 6}, Case{9, 6}}) {
        state().currentPage = c.page;
        EXPECT_EQ(InterpretationStageRow(state(), tables()), c.row) << c.page;
    }
}

TEST_F(PreviewFixture, AdjustmentPositionFollowsThePrintWindowMode)
{
    tables().At(4, 2, 3).value = 50'000;
    tables().At(4, 3, 2).value = 7'000;
    state().stageLength = 30;
    struct Case {
        int mode;
        LONG position;
    };
    // Mode 0 gives the 50,000 of cell (4, 2, 3) plus 4,800, the same 800 × 6 the ECG job adds;
    // mode 1 also adds the 30 s stage length as 30,000 and takes off the 7,000 of cell (4, 3, 2);
    // mode 5 takes off only that 7,000.
    for (const Case& c : {Case{0, 54'800}, Case{1, 54'800 + 30'000 - 7'000}, Case{2, 54'800 + 70'000 - 7'000},
                          Case{5, 54'800 - 7'000}}) {
        state().printWindowMode = c.mode;
        EXPECT_EQ(AdjustmentPosition(document), c.position) << c.mode;
    }
    state().job = PrintJobKind::Ecg;
    document.SetCurrentPosition(1'000);
    EXPECT_EQ(AdjustmentPosition(document), 1'000 + 800 * 6);
}

}  // namespace
