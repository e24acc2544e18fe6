/*
 * Tests for the print job logic. ResolvePage maps a page number to a routine, an index within that
 * routine's range, a toolbar setting and a trailing number. ApplyPrintCommand rewrites the job
 * flags for a command and returns the follow-up action; AfterPrintMenu and EndPrinting then decide
 * whether to print, preview or reopen the menu. Further tests cover portrait or landscape
 * orientation per page, and FindPageBreak, which splits content blocks against a page limit.
 */
#include "zave/print/print_job.h"
#include "zave/print/print_menu_view.h"

#include <gtest/gtest.h>

using namespace zave::print;
using A = PrintCommandAction;

namespace {

// Resolves pages 1 to count in order, always passing true as the fourth argument.
std::vector<PageSlot> Pages(const TPrintJobState& s, bool storedOrStarted, bool scanning, int count)
{
    std::vector<PageSlot> pages;
    for (int p = 1; p <= count; ++p)
        pages.push_back(ResolvePage(s, storedOrStarted, scanning, true, p));
    return pages;
}

}  // namespace

TEST(PageDispatch, TheFullJobRunsReportResultsAndTheFourStageRangesInOrder)
{
    TPrintJobState s;
    s.flags.PrintFullJob = true;
    s.reportPages = 2;
    s.resultsPages = 1;
    s.ecgStagePages = 3;
    s.beatStagePages = 0;
    s.tableStagePages = 2;
    s.compareStagePages = 0;
    using R = PageRoutine;
    using B = PreviewBarSetting;
    // There are 2 report pages, 1 results page, 3 12-lead pages and 2 table pages, which makes 8,
    // so pages 9 and 10 resolve to empty slots. The last field is -1 for report and results pages,
    // and 0 for 12-lead or 2 for table pages.
    const std::vector<PageSlot> expected{
        {R::ReportPage, 0, B::ReportPage, -1},  {R::ReportPage, 1, B::ReportPage, -1},
        {R::ResultsPage, 0, B::ResultPage, -1}, {R::StageEcgPage, 0, B::EcgPage, 0},
        {R::StageEcgPage, 1, B::EcgPage, 0},    {R::StageEcgPage, 2, B::EcgPage, 0},
        {R::StageTablePage, 0, B::TablePage, 2}, {R::StageTablePage, 1, B::TablePage, 2},
        {}, {},
    };
    EXPECT_EQ(Pages(s, true, false, 10), expected);
    // A study that is not stored or started but is scanning gets an empty slot for every page.
    EXPECT_EQ(Pages(s, false, true, 3), std::vector<PageSlot>(3)) << "no full job for a live study";

    s.beatStagePages = 1;
    s.compareStagePages = 1;
    // Page 7 is 2 + 1 + 3 + 1, the single beat page; page 10 is the comparison page after the 2
    // table pages, and it uses the beat page's toolbar.
    EXPECT_EQ(ResolvePage(s, true, false, true, 7), (PageSlot{R::StageBeatPage, 0, B::BeatPage, 1}));
    EXPECT_EQ(ResolvePage(s, true, false, true, 10), (PageSlot{R::StageComparePage, 0, B::BeatPage, 3}));

    // The print menu's previews show their part of the full job from page 1.
    s.flags = {};
    s.flags.PrintStagePagesJob = true;
    // A stage-pages job begins with the 12-lead range at page 1. A report-pages job holds report
    // and results only, so page 3 is results and page 4 is empty.
    EXPECT_EQ(ResolvePage(s, true, false, true, 1), (PageSlot{R::StageEcgPage, 0, B::EcgPage, 0}));
    s.flags = {};
    s.flags.PrintReportPagesJob = true;
    EXPECT_EQ(ResolvePage(s, true, false, true, 3), (PageSlot{R::ResultsPage, 0, B::ResultPage, -1}));
    EXPECT_EQ(ResolvePage(s, true, false, true, 4), PageSlot{});
}

TEST(PageDispatch, FormatJobsCompressedAndReportJobs)
{
    using R = PageRoutine;
    using B = PreviewBarSetting;
    TPrintJobState s;
    s.flags.PrintLastSecondsJob = true;
    // With only screen2Mark set, the 12-lead page is followed by the table page; setting
    // screen1Mark inserts a beat page, which pushes the table page to page 3.
    s.screen2Mark = true;  // a Flash format with only MeasurementsTable set
    EXPECT_EQ(Pages(s, false, true, 3), (std::vector<PageSlot>{{R::CurrentEcgPage, 0, B::EcgPage, -1},
                                                               {R::CurrentTablePage, 0, B::TablePage, 2},
                                                               {}}));
    s.screen1Mark = true;
    EXPECT_EQ(ResolvePage(s, false, false, true, 2), (PageSlot{R::CurrentBeatPage, 0, B::BeatPage, 1}));
    EXPECT_EQ(ResolvePage(s, false, false, true, 3), (PageSlot{R::CurrentTablePage, 0, B::TablePage, 2}));

    s = {};
    s.flags.PrintCompressedJob = true;
    s.compressedPages = 2;
    // A compressed job gives exactly compressedPages pages and then empty slots.
    EXPECT_EQ(Pages(s, true, false, 3),
              (std::vector<PageSlot>{{R::CompressedPage, 0, B::CompressedEcg, -1},
                                     {R::CompressedPage, 1, B::CompressedEcg, -1},
                                     {}}));

    s = {};
    s.flags.PrintReportJob = true;
    // A report job resolves while scanning even when the study is not stored or started; with both
    // false it resolves to nothing.
    EXPECT_EQ(ResolvePage(s, false, true, true, 2), (PageSlot{R::ReportPage, 1, B::ReportPage, -1}));
    EXPECT_EQ(ResolvePage(s, false, false, true, 1), PageSlot{}) << "a new study has no report";
}

TEST(PrintCommands, EachCommandLeavesItsFlagsAndAction)
{
    const struct {
        int command;
        bool review;
        A action;
        PrintJobFlags flags;
    } cases[] = {
        {33942, false, {A::OpenPreview}, {.PrintCurrentEcgJob = true, .PrintOutsideMenu = true, .PrintByComposer = true}},
        {33942, true, {A::OpenPreview}, {.PrintCompressedJob = true, .PrintOutsideMenu = true, .PrintByComposer = true}},
        {1062, false, {A::PrintNow}, {.PrintLastSecondsJob = true, .PrintOutsideMenu = true, .PrintByComposer = true}},
        {33939, false, {A::OpenPreview}, {.PrintReportJob = true, .PrintOutsideMenu = true, .PrintByComposer = true}},
        {30009, false, {A::OpenPreview}, {.PrintFullJob = true, .PrintReportPreviewJob = true, .PrintByComposer = true}},
        {57609, false, {A::EndPrintMenu, 1}, {.PrintFullJob = true, .PrintByComposer = true}},
        {33987, false, {A::EndPrintMenu, 1}, {.PrintMenuDirect = true, .PrintOutsideMenu = true, .PrintByComposer = true}},
        {33982, false, {A::EndPrintMenu, 1}, {.PrintStagePagesJob = true, .PrintOutsideMenu = true, .PrintByComposer = true}},
        {33983, false, {A::EndPrintMenu, 1}, {.PrintReportPagesJob = true, .PrintOutsideMenu = true, .PrintByComposer = true}},
        {33979, false, {A::EndPrintMenu, 2, true}, {.PrintOutsideMenu = true}},
        {1380, false, {A::OpenPreview}, {.PrintResultsJob = true, .PrintOutsideMenu = true}},
        {33977, false, {A::RunPrintMenu}, {.PrintFullJob = true, .PrintMenuDirect = true, .PrintReportPreviewJob = true}},
        {57607, false, {A::PrintNow}, {.PrintCurrentEcgJob = true, .PrintFullJob = true, .PrintMenuDirect = true,
                                       .PrintReportPreviewJob = true, .PrintOutsideMenu = true}},
    };
    for (const auto& c : cases) {
        // What a previous job may have left.
        PrintJobFlags flags{.PrintCurrentEcgJob = true, .PrintFullJob = true, .PrintMenuDirect = true,
                            .PrintReportPreviewJob = true, .PrintOutsideMenu = true};
        EXPECT_EQ(ApplyPrintCommand(flags, c.command, c.review, false), c.action) << c.command;
        EXPECT_EQ(flags, c.flags) << c.command;
    }

    PrintJobFlags flags{.PrintCurrentEcgJob = true};
    // With the last argument true, the command gives an empty action and leaves the flags
    // untouched.
    EXPECT_EQ(ApplyPrintCommand(flags, 33977, false, true), A{}) << "the print menu waits while scanning";
    EXPECT_EQ(flags, PrintJobFlags{.PrintCurrentEcgJob = true});

    flags = {.PrintMenuDirect = true, .PrintByComposer = true};
    // Result 1 after a menu-direct job prints at once and adds PrintFullJob. After a stage-pages
    // job it opens the preview, and result 2 gives no action.
    EXPECT_EQ(AfterPrintMenu(flags, 1), A{A::PrintNow});
    EXPECT_TRUE(flags.PrintFullJob);
    flags = {.PrintStagePagesJob = true};
    EXPECT_EQ(AfterPrintMenu(flags, 1), A{A::OpenPreview});
    EXPECT_EQ(AfterPrintMenu(flags, 2), A{});

    // These calls replace the flags wholesale rather than adding to them.
    EXPECT_EQ(PreviewMeasurementPicture(flags), A{A::OpenPreview});
    EXPECT_EQ(flags, (PrintJobFlags{.PrintPictureJob = true, .PrintOutsideMenu = true}));
    EXPECT_EQ(PreviewPtvPages(flags), A{A::OpenPreview});
    EXPECT_EQ(flags, (PrintJobFlags{.PrintPtvJob = true, .PrintOutsideMenu = true}));
    EXPECT_EQ(EndPrinting(flags), (EndPrintingAction{.endMenuWith2 = true, .startViewTimer = true}))
        << "the late-potential pages never reopen the print menu";
}

TEST(PrintCommands, TheEndOfAJobFromTheMenuReopensIt)
{
    // A job started from the menu starts the menu timer and sets PrintMenuPending, and OnMenuTimer
    // then answers true.
    PrintJobFlags menuJob{.PrintFullJob = true, .PrintByComposer = true};
    EXPECT_EQ(EndPrinting(menuJob), (EndPrintingAction{.startMenuTimer = true}));
    EXPECT_TRUE(menuJob.PrintMenuPending);
    EXPECT_TRUE(OnMenuTimer(menuJob));

    PrintJobFlags preview{.PrintFullJob = true, .PrintReportPreviewJob = true, .PrintByComposer = true};
    // A preview job ends with no action at all.
    EXPECT_EQ(EndPrinting(preview), EndPrintingAction{});
    PrintJobFlags outside{.PrintCurrentEcgJob = true, .PrintOutsideMenu = true, .PrintByComposer = true};
    // A job from outside the menu ends it with 2 and leaves nothing pending, so the timer answers
    // false.
    EXPECT_EQ(EndPrinting(outside), (EndPrintingAction{.endMenuWith2 = true}));
    EXPECT_FALSE(OnMenuTimer(outside));
    PrintJobFlags results{.PrintResultsJob = true, .PrintOutsideMenu = true};
    EXPECT_EQ(EndPrinting(results), (EndPrintingAction{.endMenuWith2 = true, .startViewTimer = true}));

    // Page 3 is still upright when the second argument is 3, but page 4 is not.
    EXPECT_TRUE(FullJobPageIsPortrait(3, 3));
    EXPECT_FALSE(FullJobPageIsPortrait(4, 3));
}

TEST(PrintCommands, EachJobPrintsItsPagesUprightOrLying)
{
    const struct {
        PrintJobFlags flags;
        std::vector<bool> portrait;  // pages 1 to 4, two of them upright in the full job
    } cases[] = {
        {{.PrintFullJob = true}, {true, true, false, false}},
        {{.PrintFullJob = true, .PrintMenuDirect = true}, {true, true, false, false}},
        {{.PrintReportPagesJob = true}, {true, true, true, true}},
        {{.PrintStagePagesJob = true}, {false, false, false, false}},
        {{.PrintCurrentEcgJob = true}, {false, false, false, false}},
        {{.PrintLastSecondsJob = true}, {false, false, false, false}},
        {{.PrintPictureJob = true}, {false, false, false, false}},
        {{.PrintPtvJob = true}, {false, false, false, false}},
        {{.PrintCompressedJob = true}, {true, true, true, true}},
        {{.PrintReportJob = true}, {true, true, true, true}},
        {{.PrintResultsJob = true}, {true, true, true, true}},
    };
    // In the full job, the second argument 2 makes pages 1 and 2 upright.
    for (const auto& c : cases) {
        std::vector<bool> portrait;
        for (int page = 1; page <= 4; ++page)
            portrait.push_back(JobPageIsPortrait(c.flags, page, 2));
        EXPECT_EQ(portrait, c.portrait);
    }
}

TEST(PageBreaks, TheFirstBlockPastTheLimitStartsTheNextPage)
{
    // The return value is the index of the first block whose running total passes the limit, or 9
    // when none does. 20000 + 1500 = 21500 fits, adding 600 makes 22100 and breaks at block 2,
    // 23000 alone breaks at 0, and 22000 alone fits.
    EXPECT_EQ(CPrintMenuView::FindPageBreak({2000, 2000, 2000, 2000, 2000, 2000, 2000, 2000, 2000}), 9);
    EXPECT_EQ(CPrintMenuView::FindPageBreak({20000, 1500, 600, 0, 0, 0, 0, 0, 0}), 2);
    EXPECT_EQ(CPrintMenuView::FindPageBreak({23000, 0, 0, 0, 0, 0, 0, 0, 0}), 0);
    EXPECT_EQ(CPrintMenuView::FindPageBreak({22000, 0, 0, 0, 0, 0, 0, 0, 0}), 9);
}
