// The page frames with the institution's logo, the compressed continuous ECG, and print runs
// of each job kind: their page totals and the pages the view draws itself.

#include "zave/print/logo_file.h"
#include "zave/print/print_run.h"

#include "page_test_support.h"
#include "zave/core/settings.h"
#include "zave/paths.h"

#include <QByteArray>

#include <fstream>

using namespace zave::print;
using namespace zave::print::testing;
using zave::draw::PrimitiveKind;

namespace {

void Le16(std::string& out, int value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Le32(std::string& out, long long value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A Windows bitmap file: `gap` bytes lie between the colour table and the pixels, which the
// file header's pixel offset skips.
std::string Bitmap(int width, int height, int bitCount, const std::string& palette, const std::string& pixels,
                   int gap = 0, long long offset = -1)
{
    const long long pixelOffset = offset >= 0 ? offset : 14 + 40 + static_cast<long long>(palette.size()) + gap;
    std::string file = "BM";
    Le32(file, pixelOffset + static_cast<long long>(pixels.size()));
    Le32(file, 0);
    Le32(file, pixelOffset);
    Le32(file, 40);
    Le32(file, width);
    Le32(file, height);
    Le16(file, 1);
    Le16(file, bitCount);
    for (int i = 0; i < 6; ++i)
        Le32(file, 0);  // BI_RGB, image size, resolutions, colours used and important
    file += palette;
    file += std::string(static_cast<size_t>(gap), '\xAB');
    file += pixels;
    return file;
}

// Two pixels, red and green, in one row of 24 bits padded to 8 bytes.
std::string RedGreen(int gap = 0, long long offset = -1)
{
    return Bitmap(2, 1, 24, "", std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8), gap, offset);
}

// One pixel of colour 1 of a full 256-entry table (colours used 0), colour 1 blue.
std::string BluePixel()
{
    std::string palette(1024, '\0');
    palette[4] = '\xFF';  // entry 1: blue, green, red, reserved
    return Bitmap(1, 1, 8, palette, std::string("\x01\x00\x00\x00", 4));
}

class Frames : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        study.institution = PrintInstitution{"Clinica Central", "555-1234", "", "info@clinica.org", "Av. Central 1"};
        study.patient = Patient("Ana", "Souza");
    }
    std::filesystem::path WriteFile(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path file = zave::paths::DataRoot() / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    static void SetLogo(const std::string& path)
    {
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey), ERROR_SUCCESS);
        ASSERT_EQ(key.SetStringValue("LogoFileName", path.c_str()), ERROR_SUCCESS);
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

TEST_F(Frames, TheLogoIsReadWhereItsHeaderPutsThePixelsAndADamagedOneIsLeftOut)
{
    const struct {
        const char* name;
        std::string bytes;
        QRgb pixel;  // of (0, 0); 0 when no logo is expected
    } cases[] = {
        {"24-bit", RedGreen(), qRgb(255, 0, 0)},
        {"24-bit, pixels past a gap", RedGreen(10), qRgb(255, 0, 0)},
        {"8-bit, full table", BluePixel(), qRgb(0, 0, 255)},
        {"not a bitmap", "GIF89a" + std::string(60, '\0'), 0},
        {"too short", "BM", 0},
        {"pixels beyond the file", RedGreen(0, 4000), 0},
        {"pixels inside the header", RedGreen(0, 20), 0},
        {"rows cut off", Bitmap(2, 50, 24, "", std::string(8, '\0')), 0},
        {"huge", Bitmap(100000, 100000, 24, "", std::string(8, '\0')), 0},
    };
    for (const auto& c : cases) {
        const LogoFile logo = LoadLogoFile(WriteFile("logo.bmp", c.bytes));
        EXPECT_EQ(logo.image.has_value(), c.pixel != 0) << c.name << ": " << logo.problem;
        EXPECT_EQ(logo.problem.empty(), c.pixel != 0) << c.name;
        if (logo.image) {
            EXPECT_EQ(logo.image->pixel(0, 0) & 0xFFFFFF, c.pixel & 0xFFFFFF) << c.name;
        }
    }
    const LogoFile missing = LoadLogoFile(zave::paths::DataRoot() / "none.bmp");
    EXPECT_FALSE(missing.image);
    EXPECT_FALSE(missing.problem.empty());
    EXPECT_TRUE(missing.missing);
    EXPECT_TRUE(LoadLogoFile({}).problem.empty()) << "no logo named: nothing to say";

    // A good logo fills the square at the header's left, whatever its shape.
    SetLogo(WriteFile("logo.bmp", RedGreen()).string());
    {
        Page page(recorder);
        Composer()->DrawPlainInstitutionHeader(&page.dc, &page.info, FALSE);
    }
    const auto images = recorder.OfKind(PrimitiveKind::Image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].rect, (RECT{300, 0, 1800, -1500}));
    EXPECT_TRUE(study.messages.empty());

    // A damaged one is left out of every page of a job, and the user hears of it once.
    SetLogo(WriteFile("logo.bmp", RedGreen(0, 4000)).string());
    study.job.flags = {.PrintResultsJob = true, .PrintOutsideMenu = true};
    PrintRun run(study);
    run.Begin(RECT{0, 0, 21000, -29700});
    recorder.Clear();
    for (int pageNumber = 1; pageNumber <= 2; ++pageNumber) {
        Page page(recorder);
        run.PrintPage(page.dc, page.info);
    }
    EXPECT_TRUE(recorder.OfKind(PrimitiveKind::Image).empty());
    ASSERT_EQ(study.messages.size(), 1u);
    EXPECT_NE(study.messages[0].find("logo.bmp"), std::string::npos) << study.messages[0];
}

TEST_F(Frames, InstitutionHeadersAndTheFooterFrameThePage)
{
    TConfigPrint config = CPrintMenuControl::GetDefaultConfig();
    config.InstitutionAddress = config.InstitutionTelephone = config.InstitutionFax = 0;
    WriteTemporary(config);
    const auto header = [&](bool configured, BOOL firstPage, int& result) {
        recorder.Clear();
        Page page(recorder);
        page.info.m_rectDraw = {0, 0, 21000, -29700};
        result = configured ? Composer()->DrawInstitutionHeader(&page.dc, &page.info, firstPage)
                            : Composer()->DrawPlainInstitutionHeader(&page.dc, &page.info, firstPage);
        return Texts(recorder);
    };
    int result = 0;
    auto texts = header(true, TRUE, result);
    EXPECT_EQ(result, 3100);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "Clinica Central");
    EXPECT_EQ(texts[0].at, (POINT{10500, -100}));
    EXPECT_EQ(texts[0].color, RGB(120, 0, 250));
    EXPECT_EQ(texts[1].text, "COMPUTERIZED CARDIAC STRESS TEST");
    EXPECT_EQ(texts[1].at, (POINT{10500, -1900}));
    EXPECT_EQ(texts[2].text, "   E-Mail:  info@clinica.org") << "only the switched-on items";
    EXPECT_EQ(texts[2].at, (POINT{10500, -1050}));
    EXPECT_EQ(texts[2].height, 300);
    EXPECT_EQ(study.job.institutionItems, std::vector<int>{3});
    EXPECT_EQ(recorder.OfKind(PrimitiveKind::FillRect)[0].rect, (RECT{300, 0, 20700, -1500}));

    texts = header(true, FALSE, result);
    EXPECT_EQ(result, 2100);
    EXPECT_EQ(texts.size(), 2u) << "no title after the first page";

    // The plain header prints every item that has a value, in the colours it is given.
    texts = header(false, TRUE, result);
    EXPECT_EQ(result, -1600);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[2].text, "Av. Central 1     Tel: 555-1234    e-mail: info@clinica.org");
    EXPECT_EQ(texts[0].color, RGB(0, 0, 0));
    header(false, FALSE, result);
    EXPECT_EQ(result, -600);

    // Without the institution's row the contact line is empty.
    study.institution.reset();
    texts = header(true, FALSE, result);
    EXPECT_EQ(texts.back().text, "");

    // The footer: page number ending 3 mm from the right, the patient and the study date.
    recorder.Clear();
    {
        Page page(recorder);
        page.info.m_rectDraw = {0, 0, 21000, -29700};
        page.info.m_nCurPage = 2;
        page.info.SetMaxPage(3);
        EXPECT_EQ(Composer()->DrawStudyFooter(&page.dc, &page.info, TRUE), -29700);
    }
    texts = Texts(recorder);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "Page 2 of 3");
    EXPECT_EQ(texts[0].at, (POINT{20700, -28700}));
    EXPECT_EQ(texts[0].align, static_cast<UINT>(TA_RIGHT | TA_TOP));
    EXPECT_EQ(texts[1].text, "  Ana Souza");
    EXPECT_EQ(texts[1].at, (POINT{8000, -28700}));
    EXPECT_EQ(texts[2].text, "Jan 2, 2024");
    EXPECT_GT(texts[2].at.x, 8300);
}

// 30 strips a page of one figure of frames, from the strips' width: an upright A4 page holds
// 17730 frames (17.73 s at 10 mm/s) a strip.
TEST_F(Frames, TheCompressedEcgRunsItsStripsAndTimesFromOneFiguresOfFrames)
{
    recorder = zave::draw::Recorder(A4(true));
    study.job.flags = {.PrintCompressedJob = true, .PrintByComposer = true};
    study.job.compressedPages = 2;
    study.Record(60000, 1000);
    study.lineWidth = 7;
    DrawPage(1, 2);

    const auto strips = Polylines(recorder);
    ASSERT_EQ(strips.size(), 4u);
    EXPECT_EQ(strips[0].points.size(), 17730u);
    EXPECT_EQ(strips[3].points.size(), 60000u - 3 * 17730);
    EXPECT_EQ(strips[0].pen, CPen(PS_SOLID, 7, 0xFA0000));
    // Strip i starts 10 mm into the strip area on the middle of its band, 826 units tall; 1 mV
    // at gain 1.0 is 2000 of 4096 of a band.
    const size_t first = [&] {
        for (size_t i = 0; i < recorder.Primitives().size(); ++i)
            if (recorder.Primitives()[i].kind == PrimitiveKind::Polyline)
                return i;
        return size_t(0);
    }();
    EXPECT_EQ(OnPage(recorder, first, strips[0].points[0]), (POINT{2200, -4300 - 413 + 403}));
    EXPECT_EQ(OnPage(recorder, first, strips[0].points[1]).x, 2201);

    const auto texts = Texts(recorder);
    ASSERT_NE(FindText(texts, "D2"), nullptr);
    EXPECT_EQ(FindText(texts, "D2")->at, (POINT{100, -3600}));
    EXPECT_EQ(FindText(texts, "D2")->color, 0x960096u);
    EXPECT_NE(FindText(texts, " Speed: 10 mm/s   Gain: 1.0 mV/cm"), nullptr);
    const struct {
        int strip;
        const char* time;
    } labels[] = {{0, "00 :00"}, {1, "00 :17"}, {4, "01 :10"}, {29, "08 :34"}};
    for (const auto& label : labels) {
        const PageText* text = FindText(texts, label.time);
        ASSERT_NE(text, nullptr) << label.time;
        EXPECT_EQ(text->at, (POINT{100, -826 * label.strip - 4400})) << label.time;
    }
    ASSERT_NE(FindText(texts, "Page 1 of 2"), nullptr);
    EXPECT_EQ(FindText(texts, "Page 1 of 2")->at.x, 20900);

    // The next page starts where the first one's 30 strips end.
    recorder.Clear();
    DrawPage(2, 2);
    EXPECT_TRUE(Polylines(recorder).empty());
    EXPECT_NE(FindText(Texts(recorder), "08 :51"), nullptr);

    // A stored recording shorter than a strip: one strip, without its last 3 s.
    recorder.Clear();
    study.stored = true;
    study.openedFrames = 20000;
    study.Record(20000);
    DrawPage(1, 1);
    ASSERT_EQ(Polylines(recorder).size(), 1u);
    EXPECT_EQ(Polylines(recorder)[0].points.size(), 17000u);

    // A Normal format without rhythm strip: header and footer only.
    recorder.Clear();
    study.normal = CPrintFormat(3, 4, 1, 25, 1, 256, 0xE00, 100, 0, 0, 0, 0);
    DrawPage(1, 1);
    EXPECT_TRUE(Polylines(recorder).empty());
    EXPECT_EQ(FindText(Texts(recorder), "D2"), nullptr);
    EXPECT_NE(FindText(Texts(recorder), "Page 1 of 1"), nullptr);
}

TEST_F(Frames, EachJobBeginsWithItsPageTotal)
{
    const RECT a4{0, 0, 21000, -29700};
    study.Record(600000);
    const struct {
        PrintJobFlags flags;
        CPrintFormat normal, flash;
        int pages;
    } cases[] = {
        {{.PrintCurrentEcgJob = true, .PrintByComposer = true},
         CPrintFormat(3, 4, 1, 25, 1, 0, 0xE00, 100, 1, 0, 1, 0), CPrintFormat(), 3},
        {{.PrintLastSecondsJob = true, .PrintByComposer = true},
         CPrintFormat(3, 4, 1, 25, 1, 0, 0xE00, 100, 1, 0, 1, 0), CPrintFormat(3, 4, 1, 25, 1, 0, 0xE00, 100, 0, 0, 1, 0), 2},
        {{.PrintCompressedJob = true, .PrintByComposer = true}, CPrintFormat(), CPrintFormat(), 2},
        // No findings file: the report's two pages of headers.
        {{.PrintReportJob = true, .PrintByComposer = true}, CPrintFormat(), CPrintFormat(), 2},
        {{.PrintPictureJob = true}, CPrintFormat(), CPrintFormat(), 1},
        {{.PrintResultsJob = true}, CPrintFormat(), CPrintFormat(), 1},
    };
    for (const auto& c : cases) {
        study.job.flags = c.flags;
        study.normal = c.normal;
        study.flash = c.flash;
        PrintRun run(study);
        EXPECT_EQ(run.Begin(a4), c.pages);
        EXPECT_EQ(run.GetPageTotal(), c.pages);
    }
    EXPECT_TRUE(study.job.screen2Mark);
    EXPECT_FALSE(study.job.screen1Mark) << "the last job's Flash format asks for the table page only";
    EXPECT_EQ(study.job.compressedPages, 2);

    // A document without a study still shows one page, empty.
    FakeStudy empty;
    empty.job.flags = {.PrintCurrentEcgJob = true, .PrintByComposer = true};
    PrintRun none(empty);
    EXPECT_EQ(none.Begin(a4), 1);
}

// A job that would print no page says why instead: nothing recorded yet, the report, results
// and stage pages of a recording in which no test was started (its ECG prints), or the ECG of a
// study opened without its signal (its report and results print). The full job of such a study
// prints, and says which pages it leaves out.
TEST_F(Frames, AJobWithoutPagesSaysWhyItPrintsNothing)
{
    const std::string nothingRecorded = "There is nothing to print: nothing has been recorded in this study.";
    const std::string noTest =
        "There is nothing to print: the report, results and stage pages come from a stress test, and none was "
        "started in this recording. Its ECG prints with \"Print last 10 seconds\" and \"ECG Print Preview\".";
    const std::string noSignal =
        "There is nothing to print: these pages draw the study's ECG, and the study was opened without its signal. "
        "Its report, stage table and results print with \"Preview\" and \"Standard Report Generator\".";
    const std::string stagesLeftOut = "The stages' ECG and beat-measurement pages are left out: the study was opened "
                                      "without its signal. Its report, stage table and results print.";
    const PrintJobFlags lastSeconds{.PrintLastSecondsJob = true, .PrintByComposer = true};
    const PrintJobFlags full{.PrintFullJob = true, .PrintByComposer = true};
    const PrintJobFlags stagePages{.PrintStagePagesJob = true, .PrintByComposer = true};
    const PrintJobFlags reportPages{.PrintReportPagesJob = true, .PrintByComposer = true};
    const PrintJobFlags menuDirect{.PrintMenuDirect = true, .PrintByComposer = true};
    const PrintJobFlags report{.PrintReportJob = true, .PrintByComposer = true};
    const struct {
        unsigned int frames;
        bool scanning, started, stored, withoutSignal;
        PrintJobFlags flags;
        std::optional<std::string> why;
        std::optional<std::string> leftOut = std::nullopt;
    } cases[] = {
        {0, false, false, false, false, lastSeconds, nothingRecorded},
        {0, false, false, false, false, full, nothingRecorded},
        {0, false, false, false, false, {.PrintPictureJob = true}, std::nullopt},
        {4750, false, false, false, false, lastSeconds, std::nullopt},
        {4750, false, false, false, false, {.PrintCurrentEcgJob = true, .PrintByComposer = true}, std::nullopt},
        {4750, false, false, false, false, report, std::nullopt},
        {4750, false, false, false, false, full, noTest},
        {4750, false, false, false, false, stagePages, noTest},
        {4750, false, false, false, false, reportPages, noTest},
        {4750, false, false, false, false, menuDirect, noTest},
        {4750, true, false, false, false, full, noTest},
        {4750, false, true, false, false, full, std::nullopt},
        {0, false, false, true, false, full, std::nullopt},
        // A stored study opened without its signal: its recording here is empty.
        {0, false, false, true, true, lastSeconds, noSignal},
        {0, false, false, true, true, {.PrintCurrentEcgJob = true, .PrintByComposer = true}, noSignal},
        {0, false, false, true, true, {.PrintCompressedJob = true, .PrintByComposer = true}, noSignal},
        {0, false, false, true, true, stagePages, noSignal},
        {0, false, false, true, true, full, std::nullopt, stagesLeftOut},
        {0, false, false, true, true, menuDirect, std::nullopt, stagesLeftOut},
        {0, false, false, true, true, reportPages, std::nullopt},
        {0, false, false, true, true, report, std::nullopt},
        {0, false, false, true, true, {.PrintResultsJob = true}, std::nullopt},
        {0, false, false, true, true, {.PrintPictureJob = true}, std::nullopt},
    };
    for (const auto& c : cases) {
        FakeStudy study;
        study.Record(c.frames);
        study.scanning = c.scanning;
        study.started = c.started;
        study.stored = c.stored;
        study.withoutSignal = c.withoutSignal;
        study.job.flags = c.flags;
        const auto trace = ::testing::Message() << c.frames << " " << c.scanning << c.started << c.stored
                                                << c.withoutSignal;
        EXPECT_EQ(NothingToPrint(study), c.why) << trace;
        EXPECT_EQ(PagesLeftOut(study), c.leftOut) << trace;
    }
}

// The full job of a study opened without its signal plans its report and results pages and
// none of the stage pages its configuration chooses: no page of the job is a 12-lead or a
// measurement page, so none prints an empty grid.
TEST_F(Frames, AStudyOpenedWithoutItsSignalPlansNoStagePages)
{
    const RECT a4{0, 0, 21000, -29700};
    study.started = false;
    study.stored = true;
    study.testComplete = true;
    study.events = {Event("Basal", 0), Event("Etapa 1", 180000, 46), Event("Etapa 2", 360000, 70),
                    Event("Recuperacion", 540000)};
    study.protocolStages = 2;
    TConfigPrint config = CPrintMenuControl::GetDefaultConfig();
    config.Ecg = {1, 1, 1, 1};
    config.BeepMetrics[1] = config.TableMetrics[2] = config.BeepCompear[3] = 1;
    config.AmplitudeR = 1;
    WriteTemporary(config);
    study.job.flags = {.PrintFullJob = true, .PrintByComposer = true};

    PrintRun withSignal(study);
    study.Record(600000);
    const int all = withSignal.Begin(a4);
    ASSERT_GE(study.job.ecgStagePages, 4);
    ASSERT_GE(study.job.beatStagePages + study.job.tableStagePages + study.job.compareStagePages, 3);
    const int stagePages =
        study.job.ecgStagePages + study.job.beatStagePages + study.job.tableStagePages + study.job.compareStagePages;

    study.Record(0);
    study.withoutSignal = true;
    PrintRun run(study);
    const int total = run.Begin(a4);
    EXPECT_EQ(total, study.job.reportPages + study.job.resultsPages);
    EXPECT_GE(study.job.resultsPages, 1) << "the results print";
    EXPECT_EQ(all - total, stagePages) << "only the stage pages went";
    for (StagePageKind kind : {StagePageKind::Ecg, StagePageKind::Beat, StagePageKind::Table, StagePageKind::Compare})
        EXPECT_EQ(study.job.StagePageCount(kind), 0);
    for (int page = 1; page <= total; ++page) {
        const PageRoutine routine = ResolvePage(study.job, true, false, true, page).routine;
        EXPECT_TRUE(routine == PageRoutine::ReportPage || routine == PageRoutine::ResultsPage) << page;
    }
    EXPECT_EQ(ResolvePage(study.job, true, false, true, total + 1).routine, PageRoutine::Empty);
}

TEST_F(Frames, TheViewDrawsTheMeasurementPictureAndTheResultsPageItself)
{
    study.job.flags = {.PrintPictureJob = true, .PrintOutsideMenu = true};
    study.picture = QImage(400, 200, QImage::Format_RGB32);
    study.picture.fill(Qt::gray);
    PrintRun run(study);
    run.SetClock(clock);
    ASSERT_EQ(run.Begin(RECT{0, 0, 21000, -29700}), 1);
    EXPECT_FALSE(run.IsPortrait(1));
    {
        Page page(recorder);
        page.info.SetMaxPage(1);
        run.PrintPage(page.dc, page.info);
        EXPECT_TRUE(page.info.m_bContinuePrinting);
    }
    const auto images = recorder.OfKind(PrimitiveKind::Image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].rect, (RECT{1350, -5100, 28350, -18600})) << "135 mm tall, centred, aspect kept";
    const auto texts = Texts(recorder);
    EXPECT_NE(FindText(texts, "Souza, Ana"), nullptr);
    EXPECT_NE(FindText(texts, "Medication: "), nullptr);
    EXPECT_NE(FindText(texts, "Print Date: Mar 5, 2024 14:30"), nullptr);
    for (const PageText& t : texts)
        EXPECT_EQ(t.text.rfind("Page ", 0), std::string::npos) << "the view's pages carry no page number";

    // The results page prints under the plain header and ends the job.
    recorder.Clear();
    study.job.flags = {.PrintResultsJob = true, .PrintOutsideMenu = true};
    PrintRun results(study);
    results.Begin(RECT{0, 0, 21000, -29700});
    EXPECT_TRUE(results.IsPortrait(1));
    Page page(recorder);
    results.PrintPage(page.dc, page.info);
    EXPECT_FALSE(page.info.m_bContinuePrinting);
    EXPECT_NE(FindText(Texts(recorder), "Clinica Central"), nullptr);
    EXPECT_NE(FindText(Texts(recorder), "  Ana Souza"), nullptr);
    EXPECT_NE(FindText(Texts(recorder), "Beat Measurement Trends"), nullptr) << "the body of the results item";
    EXPECT_EQ(study.tendenciesComputed, 1);
}
