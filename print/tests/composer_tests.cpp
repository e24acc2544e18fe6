/*
 * Tests the composed print pages: a fixture draws one page onto a Recorder, and the tests compare
 * the recorded lines, texts, images and polylines with coordinates in hundredths of a millimetre,
 * y running negative down the page. The fixture's SetUp chooses a current-ECG job through the
 * composer; each test may overwrite the study's flags, formats and data before calling
 * DrawOnRecorder. The last test runs a whole job through PrintRun into a PDF, reads its page sizes
 * and texts back with the poppler tools, and renders the preview to check the footer's ink.
 */
#include "zave/print/page_output.h"
#include "zave/print/print_menu_view.h"
#include "zave/print/print_run.h"

#include "page_test_support.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <fstream>
#include <gtest/gtest.h>

using namespace zave::print;
using namespace zave::print::testing;
using zave::draw::PrimitiveKind;
using zave::draw::Recorder;

namespace {

// Keeps each preview-bar setting a page asks for, in order, so a test can compare the whole
// sequence of page kinds.
struct RecordingBar : PreviewBarControl {
    std::vector<PreviewBarSetting> settings;
    void ShowBarFor(PreviewBarSetting setting) override { settings.push_back(setting); }
};

// Waits up to 60 s; a timeout, a program that never started or a non-zero exit code all give an
// empty string, which the callers treat as the tool being unreadable.
QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

class Composer : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // Every test starts from a current-ECG job printed by the composer; tests needing another
        // job replace the whole flags struct.
        study.job.flags.PrintCurrentEcgJob = study.job.flags.PrintByComposer = true;
    }

    // Draws page 1 of 1 of the job on a recorder; returns the page rectangle as the page left it.
    RECT DrawOnRecorder()
    {
        CDC dc(recorder);
        CPrintInfo info;
        info.SetMaxPage(1);
        PreparePrintingDC(dc, info);
        // A landscape A4 page of 297 x 210 mm, with y going down from 0 to -21000.
        EXPECT_EQ(info.m_rectDraw, (RECT{0, 0, 29700, -21000}));
        PrintComposedPage(study, plan, dc, info, &bar, clock);
        // A routine that shifts the window origin and leaves it shifted would move everything
        // drawn after it.
        EXPECT_EQ(dc.GetWindowOrg(), (POINT{0, 0})) << "every routine puts the origin back";
        return info.m_rectDraw;
    }

    RecordingBar bar;
};

// The lines a 12-lead page draws before its cells: the header's frame and the stage line's.
std::vector<PageLine> HeaderAndStageLine()
{
    // Each Frame gives four lines, which is why the later counts add 2 * 4 for the header and the
    // stage line.
    std::vector<PageLine> lines = Frame({200, -1200, 29600, -4500});
    const auto stage = Frame({200, -4550, 29600, -5100});
    lines.insert(lines.end(), stage.begin(), stage.end());
    return lines;
}

}  // namespace

TEST_F(Composer, ATwelveLeadPageLaysItsCellsStripAndFooterOutInHundredthsOfAMillimetre)
{
    // Frames only, so every line is a cell's or the strip's outline.
    study.normal = CPrintFormat(3, 4, 1, 25, 1, 0, 0x100, 100, 0, 0, 0, 0);
    EXPECT_EQ(DrawOnRecorder(), (RECT{0, 1000, 29700, -21000})) << "a lying page keeps a 10 mm top margin";

    // Cells 7200 wide and 3966 tall, 2 mm apart, column by column, then the rhythm strip.
    std::vector<PageLine> expected = HeaderAndStageLine();
    // Column by column, with a column pitch of 7400 (7200 wide plus 200 between) and a row pitch
    // of 3966; i = 1, j = 2 gives {7600, -13232, 14800, -16998}, the last cell ending about 2 mm
    // above the strip's -17200.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            const auto frame = Frame({200 + 7400 * i, -5300 - 3966 * j, 7400 + 7400 * i, -9066 - 3966 * j});
            expected.insert(expected.end(), frame.begin(), frame.end());
        }
    // The strip spans the same 200 to 29600 as the header and the stage line.
    const auto strip = Frame({200, -17200, 29600, -20400});
    expected.insert(expected.end(), strip.begin(), strip.end());
    EXPECT_EQ(Lines(recorder), expected);

    const auto texts = recorder.OfKind(PrimitiveKind::TextOut);
    // At least four texts, so texts.size() - 4 cannot wrap around below zero.
    ASSERT_GE(texts.size(), 4u);
    const struct {
        const char* text;
        POINT at;
        UINT align;
        LONG height, weight;
    } footer[] = {
        {"25mm/sec    10mm/mV    Filters: B-0.15Hz L:60 M:Off", {200, -20500}, TA_LEFT, 300, FW_NORMAL},
        {"Print Date: Mar 5, 2024 14:30", {24600, -20500}, TA_RIGHT, 300, FW_NORMAL},
        {"Study Date: Jan 2, 2024 09:15", {14900, -20500}, TA_CENTER, 300, FW_BOLD},
        {"Page 1 of 1", {29600, -20500}, TA_RIGHT, 250, FW_NORMAL},
    };
    // The footer is the page's last line of texts.
    size_t k = 0;
    // Counts every text primitive and skips all but the last four, while k walks the footer table
    // in drawing order.
    size_t textsSeen = 0;
    for (size_t i = 0; i < recorder.Primitives().size(); ++i) {
        const auto& p = recorder.Primitives()[i];
        if (p.kind != PrimitiveKind::TextOut || ++textsSeen <= texts.size() - 4)
            continue;
        EXPECT_EQ(p.text, footer[k].text);
        const POINT at = OnPage(recorder, i, p.points[0]);
        EXPECT_EQ(at.x, footer[k].at.x) << p.text;
        EXPECT_EQ(at.y, footer[k].at.y) << p.text;
        // Each footer alignment is expected with TA_TOP added.
        EXPECT_EQ(p.textAlign, footer[k].align | TA_TOP) << p.text;
        EXPECT_EQ(p.font.GetLogFont().lfHeight, footer[k].height) << p.text;
        EXPECT_EQ(p.font.GetLogFont().lfWeight, footer[k].weight) << p.text;
        EXPECT_EQ(std::string(p.font.GetLogFont().lfFaceName), "Arial");
        ++k;
    }
    EXPECT_EQ(study.captionAskedAt, 12345u) << "filters as they were where the print starts";
    // The bar is asked exactly once, for an ECG page.
    EXPECT_EQ(bar.settings, std::vector<PreviewBarSetting>{PreviewBarSetting::EcgPage});
}

TEST_F(Composer, TheFormatOfTheJobDecidesTheLayout)
{
    // The last-seconds job uses the Flash format; with its boxes, cells leave 20 mm under the strip.
    study.job.flags = {.PrintLastSecondsJob = true, .PrintByComposer = true};
    study.flash = CPrintFormat(3, 4, 1, 25, 1, 0, 0x100, 200, 0, 1, 0, 0);
    study.studyDate.reset();
    DrawOnRecorder();
    const std::vector<PageLine> lines = Lines(recorder);
    // 8 lines of header and stage line, 12 cells and the strip at 4 lines each, and 4 for the
    // boxes: 64.
    ASSERT_EQ(lines.size(), 2u * 4 + 13 * 4 + 4) << "header, stage line, cells, strip and the boxes' frame";
    EXPECT_EQ(lines[8 + 4], (PageLine{{200, -5100 - 3300 - 200}, {7400, -5100 - 3300 - 200}})) << "cells 3300 tall";
    // Index 8 + 12 * 4 = 56 is the first line after the twelve cell frames, so the strip's frame;
    // 60 follows it with the boxes.
    EXPECT_EQ(lines[8 + 48].from, (POINT{200, -15200})) << "the strip sits 18 mm above the boxes";
    EXPECT_EQ(lines[8 + 52].from, (POINT{200, -18700})) << "the boxes under the strip";
    const std::vector<std::string> all = recorder.Texts();
    ASSERT_GE(all.size(), 4u);
    // The footer's four texts are the last ones drawn, so index 0 is the caption and 2 the centred
    // study date.
    const std::vector<std::string> texts(all.end() - 4, all.end());
    EXPECT_EQ(texts[0], "25mm/sec    20mm/mV    Filters: B-0.15Hz L:60 M:Off");
    EXPECT_EQ(texts[2], "Study Date: Mar 5, 2024 14:30") << "no valid study date: the time of printing";

    // A D2-V2-V5 page: three cells across the page, no strip.
    recorder.Clear();
    study.flash = CPrintFormat(3, 4, 1, 25, 1, 256, 0x100, 100, 0, 1, 0, 0);
    DrawOnRecorder();
    const std::vector<PageLine> three = Lines(recorder);
    // Header, stage line and three cell frames only: no strip and no boxes, although the format
    // still carries the 1 that gave boxes above.
    ASSERT_EQ(three.size(), 2u * 4 + 3 * 4);
    // The first cell's top line runs the whole page width, from 200 to 29600.
    EXPECT_EQ(three[8], (PageLine{{200, -5300}, {29600, -5300}}));
}

TEST_F(Composer, AStudyWithNothingToPrintGetsAnEmptyPage)
{
    study.started = false;
    DrawOnRecorder();
    // Not even a header or a footer is drawn.
    EXPECT_TRUE(recorder.Primitives().empty());
    study.scanning = true;
    study.job.flags = {.PrintFullJob = true, .PrintByComposer = true};
    // One stage page asked for, still nothing while the study is scanning.
    study.job.ecgStagePages = 1;
    recorder.Clear();
    DrawOnRecorder();
    EXPECT_TRUE(recorder.Primitives().empty()) << "the full job waits for the end of the test";
}

// A recording in which no test was started prints its ECG while it runs and once it was
// stopped alike: the current-ECG and last-seconds pages draw its traces; the full job, made of
// a test's pages, draws nothing.
TEST_F(Composer, ARecordingWithoutATestPrintsItsEcgRunningOrStopped)
{
    study.started = false;
    study.Record(15000, 300);
    study.displayedSamples = 15000;
    study.normal = study.flash = CPrintFormat(3, 4, 1, 25, 1, 0, 0xE00, 100, 0, 0, 0, 0);
    const PrintJobFlags ecg{.PrintCurrentEcgJob = true, .PrintByComposer = true};
    const PrintJobFlags lastSeconds{.PrintLastSecondsJob = true, .PrintByComposer = true};
    const PrintJobFlags full{.PrintFullJob = true, .PrintByComposer = true};
    const struct {
        bool scanning;
        PrintJobFlags flags;
        bool traces;
    } cases[] = {{true, ecg, true},
                 {false, ecg, true},
                 {true, lastSeconds, true},
                 {false, lastSeconds, true},
                 {false, full, false}};
    for (const auto& c : cases) {
        // Labels each case in failure output with its scanning state and the two job flags.
        SCOPED_TRACE(::testing::Message() << c.scanning << " " << c.flags.PrintLastSecondsJob << c.flags.PrintFullJob);
        study.scanning = c.scanning;
        study.job.flags = c.flags;
        // Set again for every case, since each flags assignment above replaces the job's settings.
        study.job.ecgStagePages = 1;
        recorder.Clear();
        DrawOnRecorder();
        // The full job draws no traces at all, not a reduced set.
        EXPECT_EQ(Polylines(recorder).size(), c.traces ? 13u : 0u) << "twelve leads and the rhythm strip";
    }
}

TEST_F(Composer, TheCellGridDrawsFrameCalibrationDotsAndLinesFromTheBaseline)
{
    CDC dc(recorder);
    CPrintInfo info;
    PreparePrintingDC(dc, info);
    CPrintMenuView composer(study);
    // A grid 2000 wide and 1000 tall, so its baseline lies in the middle, at -1500.
    composer.DrawCellGrid(&dc, RECT{1000, -1000, 3000, -2000}, 0x20 | 0x200 | 0x400 | 0x800);
    const std::vector<PageLine> lines = Lines(recorder);
    // Four calibration lines, two lines for each of the 9 * 13 crosses, then the four dotted
    // lines.
    ASSERT_EQ(lines.size(), 4u + 9 * 13 * 2 + 4);
    EXPECT_EQ(lines[0], (PageLine{{1000, -1000}, {1750, -1000}})) << "calibration box 7.5 mm wide";
    // Light crosses of 0.1 mm from the baseline, 1 mm apart, right of the calibration box.
    EXPECT_EQ(lines[4], (PageLine{{1745, -1500}, {1755, -1500}}));
    EXPECT_EQ(lines[5], (PageLine{{1750, -1505}, {1750, -1495}}));
    const auto& dot = recorder.Primitives()[5];
    EXPECT_EQ(dot.pen.GetColor(), RGB(0x99, 0x99, 0x99));
    // One dotted 5-mm line across at the baseline and three down.
    const size_t first = lines.size() - 4;
    EXPECT_EQ(lines[first], (PageLine{{1000, -1500}, {3000, -1500}}));
    EXPECT_EQ(lines[first + 1], (PageLine{{1750, -1000}, {1750, -2000}}));
    EXPECT_EQ(lines[first + 3].from.x, 2750);
    EXPECT_EQ(recorder.Primitives().back().pen.GetStyle(), PS_DOT);
    EXPECT_EQ(recorder.Primitives().back().pen.GetColor(), RGB(0x55, 0x55, 0x55));
}

TEST_F(Composer, TheMeasurementPictureKeepsItsAspectInA135MillimetreBoxCentredOnThePage)
{
    CDC dc(recorder);
    CPrintInfo info;
    PreparePrintingDC(dc, info);
    ShiftForBinding(info.m_rectDraw);
    // A 2:1 picture, so the box width comes out twice its height.
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::black);
    DrawMeasurementPicture(dc, info.m_rectDraw, picture);
    const auto images = recorder.OfKind(PrimitiveKind::Image);
    ASSERT_EQ(images.size(), 1u);
    // Height 13500 gives width 27000; centred on the 29700-wide page, the left edge is (29700 -
    // 27000) / 2 = 1350.
    EXPECT_EQ(images[0].rect, (RECT{1350, -5100, 28350, -18600}));
    EXPECT_EQ(images[0].source, (RECT{0, 0, 200, 100}));
    EXPECT_EQ(MeasurementPictureBox(info.m_rectDraw, 200, 0), std::nullopt) << "no height: no picture";
    // Centred within the rectangle's own span: width 13500 on a page from 1000 to 21000 gives 1000
    // + (20000 - 13500) / 2 = 4250.
    EXPECT_EQ(MeasurementPictureBox(RECT{1000, 0, 21000, -29700}, 100, 100), (RECT{4250, -5100, 17750, -18600}));
}

// A full job through the printer: the report and results pages upright, the stage pages lying,
// each with the texts it prints, read back from the PDF.
TEST_F(Composer, AMixedJobPrintsToPdfWithEachPagesOrientationAndTexts)
{
    study.testComplete = true;
    study.patient = Patient("Ana", "Souza");
    study.events = {Event("Basal", 0), Event("Etapa 1", 180000, 46), Event("Etapa 2", 360000, 70)};
    study.testTime = 400000;
    {
        TConfigPrint config = CPrintMenuControl::GetDefaultConfig();  // stages 0 to 2 on 12-lead pages
        config.AmplitudeR = 1;                                        // one results page
        CPrintMenuControl control;
        // Written under the temporary configuration name, which the run is expected to read back.
        control.SetConfigName(CPrintMenuControl::kTemporaryConfig);
        control.WriteConfig(config);
    }
    study.findingsFile = std::filesystem::path(ZAVE_TEST_OUTPUT_DIR) / "composer_full_job_findings.txt";
    {
        std::ofstream findings(*study.findingsFile, std::ios::binary | std::ios::trunc);
        // CRLF-separated sections of the findings file; the reason and the conclusion are looked
        // for on pages 1 and 2 below.
        findings << "[Laudo]\r\nSave=Yes\r\nn_Motivos=1\r\nMotivo0=Dolor precordial\r\n"
                    "n_Conclusion=1\r\nConclusion0=Prueba negativa\r\n";
    }
    {
        // Seven minutes of trends: the heart rate climbing, R amplitudes that differ by lead.
        auto trends = std::make_shared<CErgoTendencies>();
        // 420 one-second samples, which the results page's 06:58 axis label reflects.
        for (int t = 0; t < 420; ++t) {
            trends->m_HeartRate.push_back(80.0f + static_cast<float>(t) / 4);
            for (int l = 0; l < 12; ++l)
                trends->m_Parameters[CErgoTendencies::kRAmplitude].push_back(
                    static_cast<float>(400 + 100 * l + (t % 60) * 5));
        }
        study.tendencies = trends;
    }
    study.job.flags = {.PrintFullJob = true, .PrintByComposer = true};
    PrintRun run(study);
    run.SetClock(clock);
    // Begin plans six pages for an upright A4 rectangle; three of them are upright.
    ASSERT_EQ(run.Begin(RECT{0, 0, 21000, -29700}), 6);
    EXPECT_EQ(study.job.portraitPages, 3);

    const QString file = QString::fromUtf8(ZAVE_TEST_OUTPUT_DIR "/composer_full_job.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    std::string error;
    // The orientation callback lets each printed page turn independently of the others.
    ASSERT_TRUE(PrintPages(
        printer, 1, run.GetPageTotal(), [&](int page) { return run.IsPortrait(page); },
        [&](CDC& dc, CPrintInfo& info) { run.PrintPage(dc, info, &bar); }, &error))
        << error;
    // Two report pages, one results page and three ECG stage pages, in printing order.
    EXPECT_EQ(bar.settings,
              (std::vector<PreviewBarSetting>{PreviewBarSetting::ReportPage, PreviewBarSetting::ReportPage,
                                              PreviewBarSetting::ResultPage, PreviewBarSetting::EcgPage,
                                              PreviewBarSetting::EcgPage, PreviewBarSetting::EcgPage}));
    EXPECT_EQ(study.job.pageKind, 0);
    EXPECT_EQ(study.job.pageIndex, 5);
    // The job state is left as the last page set it.
    EXPECT_EQ(study.job.indexInRange, 2);

    const QString info = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QStringLiteral("6"), file});
    ASSERT_FALSE(info.isEmpty()) << "pdfinfo (poppler-utils) could not read the file";
    // A4 in points is 595 x 842; the patterns also accept 841 and any fraction.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page +1 size: +595(\\.\\d+)? x 84[12](\\.\\d+)? pts"))))
        << info.toStdString();
    for (const char* page : {"4", "6"})
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page +%1 size: +84[12](\\.\\d+)? x 595(\\.\\d+)? pts")
                                                         .arg(QString::fromLatin1(page)))))
            << info.toStdString();
    // simplified() collapses runs of spaces, so the footer caption drawn with four spaces is
    // matched with single ones.
    const auto pageText = [&](const char* page) {
        return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::fromLatin1(page), QStringLiteral("-l"),
                                                     QString::fromLatin1(page), file, QStringLiteral("-")})
            .simplified();
    };
    // The history fits under the headers of page 1; the conclusion goes on page 2.
    // The stage table closes page 1; page 3 is the results page of the R amplitude.
    for (const auto& [page, expected] : {std::pair{"1", "Dolor precordial"}, std::pair{"1", "Page 1 of 6"},
                                         std::pair{"1", "Study details"}, std::pair{"1", "Etapa 1"},
                                         std::pair{"2", "Prueba negativa"}, std::pair{"2", "Page 2 of 6"},
                                         std::pair{"3", "Beat Measurement Trends"}, std::pair{"3", "R amplitude (mV)"},
                                         std::pair{"3", "Heart Rate"}, std::pair{"3", "AVF"}, std::pair{"3", "06:58"},
                                         std::pair{"3", "Page 3 of 6"}})
        EXPECT_TRUE(pageText(page).contains(QString::fromUtf8(expected))) << expected << " on page " << page;
    const QString text = pageText("5");
    for (const char* expected : {"Page 5 of 6", "Print Date: Mar 5, 2024 14:30", "Souza, Ana", "Etapa 1", "SP: -",
                                 "25mm/sec 10mm/mV Filters: B-0.15Hz L:60 M:Off", "D1", "aVF", "V6"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " in: " << text.toStdString();

    // ... and the preview's picture of the same page, lying.
    const QImage page = RenderPage(QPageSize(QPageSize::A4), run.IsPortrait(5), 100, 5, run.GetPageTotal(),
                                   [&](CDC& dc, CPrintInfo& info) { run.PrintPage(dc, info, &bar); });
    page.save(QString::fromUtf8(ZAVE_TEST_OUTPUT_DIR "/composer_preview.png"));
    // These two pages are only saved for viewing; nothing checks them.
    for (const int upright : {1, 3})
        RenderPage(QPageSize(QPageSize::A4), true, 100, upright, run.GetPageTotal(),
                   [&](CDC& dc, CPrintInfo& info) { run.PrintPage(dc, info, &bar); })
            .save(QString::fromUtf8(ZAVE_TEST_OUTPUT_DIR "/composer_page_%1.png").arg(upright));
    // Transposed because page 5 lies.
    ASSERT_EQ(page.size(), QPageSize(QPageSize::A4).sizePixels(100).transposed());
    // The footer's texts stand 2 to 5 mm above the bottom edge.
    int ink = 0;
    // At 100 dpi a pixel is 0.254 mm, so rows 8 to 20 pixels above the bottom cover about 2 to 5
    // mm; dark pixels there can only come from the footer.
    for (int y = page.height() - 20; y < page.height() - 8; ++y)
        for (int x = 0; x < page.width(); ++x)
            ink += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(ink, 500);
}
