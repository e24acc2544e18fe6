// The measurement-picture pages: the stage pages of the three measurement lists and the
// current-ECG measurement pages, drawn through the print run on the recorder.

#include "zave/print/print_run.h"

#include "page_test_support.h"

#include <gtest/gtest.h>

using namespace zave::print;
using namespace zave::print::testing;
using quenvar::beatPoints::CBeatPoints;
using zave::draw::PrimitiveKind;

namespace {

CBeatPoints BeatAt(DWORD r) { return CBeatPoints(r, r - 800, r + 800); }

// The dialog's pictures are 1021 x 679: 20299 wide in a box 13500 tall, centred on 29700.
constexpr RECT kPictureBox{4701, -5700, 25000, -19200};

class StagePages : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        study.rendered = QImage(1021, 679, QImage::Format_RGB32);
        study.rendered.fill(Qt::darkGreen);
        study.testTime = 300000;
    }

    // A live test of two stages after the basal one; the beat pages of stage 1, its table page
    // and the comparison page of stage 2 are chosen.
    void PlanTwoStages()
    {
        study.events = {Event("Basal", 0), Event("Etapa 1", 120000, 46), Event("Etapa 2", 240000, 70)};
        study.events[1].printPercentage = 6;  // the beat 6 x 800 ms into the stage's window
        study.events[2].printPercentage = 3;
        TConfigPrint config = CPrintMenuControl::GetDefaultConfig();
        config.Ecg.fill(0);
        config.UltimaEcg = config.MaximoEcg = 0;
        config.BeepMetrics[1] = config.TableMetrics[1] = config.BeepCompear[2] = 1;
        CPrintMenuControl control;
        control.SetConfigName(CPrintMenuControl::kTemporaryConfig);
        control.WriteConfig(config);
        study.job.flags = {.PrintStagePagesJob = true, .PrintByComposer = true};
    }

    // Draws page `page` of the run on a fresh recording; the picture boxes drawn.
    std::vector<RECT> DrawRunPage(PrintRun& run, int page)
    {
        recorder.Clear();
        Page p(recorder);
        p.info.m_nCurPage = static_cast<UINT>(page);
        p.info.SetMaxPage(static_cast<UINT>(run.GetPageTotal()));
        run.PrintPage(p.dc, p.info);
        EXPECT_EQ(p.dc.GetWindowOrg(), (POINT{0, 0}));
        std::vector<RECT> boxes;
        for (const auto& image : recorder.OfKind(PrimitiveKind::Image)) {
            EXPECT_EQ(image.source, (RECT{0, 0, 1021, 679}));
            boxes.push_back(image.rect);
        }
        return boxes;
    }
};

TEST_F(StagePages, EachMeasurementListPrintsTheScreenOfItsStagesBeatUnderTheHeaderAndStageLine)
{
    PlanTwoStages();
    study.beats = {BeatAt(20000), BeatAt(124800), BeatAt(242400)};
    PrintRun run(study);
    run.SetClock(clock);
    ASSERT_EQ(run.Begin(RECT{0, 0, 21000, -29700}), 3);
    // The measurement lead of each page is its stage's own.
    study.job.stageTables.BeatRows[1].Lead = 4;
    study.job.stageTables.TableRows[1].Lead = 7;
    study.job.stageTables.CompareRows[2].Lead = 11;

    const struct {
        int page;
        int kind;  // noted for the preview: 1 beat measurements, 2 table, 3 comparison
        FakeStudy::PictureCall call;
        const char* stage;
    } cases[] = {
        {1, 1, {124800, 1, 4}, "Etapa 1"},
        {2, 2, {124800, 2, 7}, "Etapa 1"},
        {3, 3, {242400, 3, 11}, "Etapa 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        study.pictureCalls.clear();
        EXPECT_EQ(DrawRunPage(run, c.page), std::vector<RECT>{kPictureBox});
        EXPECT_EQ(study.pictureCalls, std::vector<FakeStudy::PictureCall>{c.call});
        EXPECT_EQ(study.job.pageKind, c.kind);
        EXPECT_EQ(study.job.indexInRange, 0);

        // Header, stage line and footer frame the page 10 mm lower than its top.
        const std::vector<PageLine> lines = Lines(recorder);
        const auto header = Frame({200, -1200, 29600, -4500});
        ASSERT_GE(lines.size(), 8u);
        EXPECT_EQ(std::vector<PageLine>(lines.begin(), lines.begin() + 4), header);
        const auto texts = Texts(recorder);
        EXPECT_NE(FindText(texts, c.stage), nullptr);
        const PageText* number = FindText(texts, "Page " + std::to_string(c.page) + " of 3");
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->at, (POINT{29600, -20500}));
    }
    // Only the comparison page sets the basal beat, from the beat 20 s into the recording.
    EXPECT_EQ(study.basalAskedAt, std::vector<int>{20000});
}

TEST_F(StagePages, APageWithoutABeatOrPicturePrintsWithoutOneAndNeverWithAnEarlierPagesPicture)
{
    PlanTwoStages();
    study.beats = {BeatAt(124800)};  // none in stage 2
    PrintRun run(study);
    ASSERT_EQ(run.Begin(RECT{0, 0, 21000, -29700}), 3);
    EXPECT_EQ(DrawRunPage(run, 1).size(), 1u);
    EXPECT_TRUE(DrawRunPage(run, 3).empty()) << "the picture of page 1 is still the study's";
    EXPECT_NE(FindText(Texts(recorder), "Page 3 of 3"), nullptr) << "the page itself prints";

    // The dialog made no picture for a beat that is there.
    study.rendered = QImage();
    EXPECT_TRUE(DrawRunPage(run, 2).empty());
    EXPECT_EQ(study.pictureCalls.back(), (FakeStudy::PictureCall{124800, 2, 0}));
}

TEST_F(StagePages, AStudyStoredPerStageAsksForTheBeatInItsStoredStretch)
{
    // Stored with the last 10 s of each stage: stage 1 ends at 240000, its stretch at 20000.
    PlanTwoStages();
    study.stored = true;
    study.saveMode = 1;
    study.events[1].printTime = 232000;  // the window of the stored stretch
    PrintRun run(study);
    ASSERT_EQ(run.Begin(RECT{0, 0, 21000, -29700}), 3);
    DrawRunPage(run, 1);
    ASSERT_EQ(study.pictureCalls.size(), 1u);
    CPrintMenuView composer(study);
    EXPECT_EQ(study.pictureCalls[0].position, composer.MapToStoredPosition(1, 232000 + 6 * 800));
    EXPECT_NE(study.pictureCalls[0].position, 232000 + 6 * 800);
}

TEST_F(StagePages, TheCurrentEcgPagesShowTheBeatOfTheReviewPositionWithinTheLimits)
{
    // The Normal format asks for both measurement pages: 12-lead, screen 1, screen 2.
    study.normal = CPrintFormat(3, 4, 1, 25, 1, 0, 0x100, 100, 1, 0, 1, 0);
    study.job.flags = {.PrintCurrentEcgJob = true, .PrintByComposer = true};
    study.job.currentEcgLead = 9;
    study.testTime = 60000;
    PrintRun run(study);
    ASSERT_EQ(run.Begin(RECT{0, 0, 21000, -29700}), 3);

    // Beat step 6: the beat 4800 after the review position, strictly between 3500 (4000 in a
    // stored study) and the test time - 3500.
    const struct {
        unsigned int position;
        bool stored;
        bool asked;
    } cases[] = {
        {0, false, true},          // 4800
        {0, true, true},           // 4800 > 4000
        {51600, false, true},      // 56400 < 56500
        {51700, false, false},     // 56500: on the upper limit
        {59000, false, false},     // beyond the test
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        study.currentPosition = c.position;
        study.stored = c.stored;
        const int beat = static_cast<int>(c.position) + 4800;
        study.beats = {BeatAt(static_cast<DWORD>(beat))};
        study.pictureCalls.clear();
        const auto boxes = DrawRunPage(run, 2);
        EXPECT_EQ(study.pictureCalls.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(boxes.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(study.pictureCalls[0], (FakeStudy::PictureCall{beat, 1, 9}));
        }
        EXPECT_EQ(study.job.pageKind, 1);
        EXPECT_NE(FindText(Texts(recorder), "Page 2 of 3"), nullptr);
    }
    // Limits 3500 and 4000 at beat step 1 (800 after the position).
    study.job.currentEcgBeatStep = 1;
    for (const auto& [position, stored, asked] :
         {std::tuple{2700u, false, false}, std::tuple{2701u, false, true}, std::tuple{3201u, true, true},
          std::tuple{3200u, true, false}}) {
        study.currentPosition = position;
        study.stored = stored;
        EXPECT_EQ(CurrentPicturePosition(study).has_value(), asked) << position << (stored ? " stored" : " live");
    }

    // Page 3: the table screen, page kind 2.
    study.job.currentEcgBeatStep = 6;
    study.currentPosition = 10000;
    study.stored = false;
    study.beats = {BeatAt(14800)};
    study.pictureCalls.clear();
    EXPECT_EQ(DrawRunPage(run, 3), std::vector<RECT>{kPictureBox});
    EXPECT_EQ(study.pictureCalls, (std::vector<FakeStudy::PictureCall>{{14800, 2, 9}}));
    EXPECT_EQ(study.job.pageKind, 2);
}

TEST(StagePictureBox, KeepsThePicturesAspectAndNeverDividesByAZeroHeight)
{
    const RECT page{0, 1000, 29700, -21000};
    EXPECT_EQ(StagePictureBox(page, 1021, 679), kPictureBox);
    EXPECT_EQ(StagePictureBox(page, 100, 100), (RECT{8100, -5700, 21600, -19200}));
    EXPECT_EQ(StagePictureBox(page, 1021, 0), std::nullopt);
    EXPECT_EQ(StagePictureBox(page, 0, 679), std::nullopt);
    // Wider than the page: as wide as the page, the height following the aspect.
    EXPECT_EQ(StagePictureBox(page, 100000, 1000), (RECT{0, -5700, 29700, -5997}));
}

}  // namespace
