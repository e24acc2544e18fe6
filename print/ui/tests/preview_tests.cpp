// The print commands as the main view runs them, offscreen: the preview's pages and bars by
// page kind, bar commands drawing the page again, the print menu coming back after a job from
// it, and printing on paper (a PDF file) through the print dialog.

#include "zave/print/ui/print_commands.h"
#include "zave/print/ui/print_output.h"
#include "zave/print/ui/print_preview_bars.h"

#include "zave/testing/english_texts.h"
#include "zave/testing/print/fake_study.h"
#include "zave/print/format_layout.h"
#include "zave/print/page_output.h"
#include "zave/testing/temp_data_root.h"
#include "zave/docview/wnd.h"
#include "zave/registry.h"
#include "zave/resources.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QSlider>
#include <gtest/gtest.h>

using namespace zave::print;
using zave::docview::FindControl;
using zave::print::testing::Event;
using zave::print::testing::FakeStudy;

namespace {

struct RecordingHost : PrintHost {
    explicit RecordingHost(PrintStudy& study) : run(study) {}

    PrintRun run;  // the main view's print steps
    // The main window: the preview's parent and the owner of the job's timers, which go with
    // the test.
    QWidget window;
    std::vector<std::string> statuses;
    std::vector<bool> printing;
    std::vector<UINT> commands;
    std::vector<int> menuEnds;
    std::function<int()> menu;  // what the user does in the print menu
    QString pdf;                 // the print dialog's choice: this file
    bool print = true;
    UINT disabledCommand = 0;  // a command the main window does not carry out now
    std::optional<QMarginsF> margins;               // the paper's margins the dialog leaves, in mm
    std::optional<QPageLayout::Orientation> turn;   // the orientation the user chooses in the dialog
    std::optional<QPageLayout::Orientation> offered;  // the one the dialog showed

    QWidget* GetMainWindow() override { return &window; }
    PrintJobSteps& GetPrintSteps() override { return run; }
    bool IsCommandEnabled(UINT command) override { return command != disabledCommand; }
    bool HasPrintMenu() override { return true; }
    void SetStatusText(const std::string& text) override { statuses.push_back(text); }
    void SetPrinting(bool value) override { printing.push_back(value); }
    void SendCommand(UINT command) override { commands.push_back(command); }
    bool RunPrintDialog(QPrinter& printer, int, int) override
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        if (margins)
            printer.setPageMargins(*margins, QPageLayout::Millimeter);
        offered = printer.pageLayout().orientation();
        if (turn)
            printer.setPageOrientation(*turn);
        return print;
    }
    int RunPrintMenu() override { return menu ? menu() : 2; }
    void EndPrintMenu(int result) override { menuEnds.push_back(result); }
};

// Waits, with a generous limit, for something the event loop brings.
bool WaitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

QString PdfInfo(const QString& file)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {file});
    return process.waitForFinished(60000) ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
}

class Preview : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zave::testing::UseEnglishTexts());
        study.started = true;
        study.testComplete = true;
        study.patient = zave::print::testing::Patient("Ana", "Souza");
        study.events = {Event("Basal", 0), Event("Etapa 1", 180000, 46), Event("Etapa 2", 360000, 70)};
        // A finished test saved whole: the Stop laid each stage out from its start, at beat 6.
        for (TErgoEvent& event : study.events)
            event.printPercentage = 6;
        study.testTime = 400000;
        commands.SetPageSize(QPageSize(QPageSize::A4));
        // A folder of the test's own: CTest runs the cases side by side, and one case must never
        // find (or remove) the file of another.
        host.pdf = QString::fromStdString((output.path() / "preview_print.pdf").string());
    }
    void TearDown() override
    {
        if (CPrintPreviewWnd* preview = commands.GetPreview())
            preview->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
    bool Shown(int id) const
    {
        QWidget* control = FindControl<QWidget>(commands.GetPreview(), id);
        return control && control->isVisibleTo(commands.GetPreview());
    }
    void Click(int id)
    {
        auto* button = FindControl<QAbstractButton>(commands.GetPreview(), id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
    }

    zave::testing::TempDataRoot root;
    zave::testing::TempDir output;
    FakeStudy study;
    RecordingHost host{study};
    PrintCommands commands{study, host};
};

}  // namespace

// A full job chosen in the print menu: two report pages and a results page upright, three 12-lead
// stage pages and a beat-measurement page lying, each with its own bars; closing the preview
// brings the menu back.
TEST_F(Preview, AFullJobFromTheMenuShowsEachPageWithItsBarsAndReopensTheMenu)
{
    TConfigPrint config = CPrintMenuControl::GetDefaultConfig();
    config.BeepMetrics[1] = 1;
    config.AmplitudeR = 1;
    WriteTemporary(config);
    // In the menu the user presses Full Preview, which ends it with 1.
    host.menu = [&] {
        EXPECT_TRUE(commands.OnCommand(57609));
        return 1;
    };
    host.disabledCommand = bar::kErgoResults;  // the main window has no results dialog now
    ASSERT_TRUE(commands.OnCommand(33977));
    EXPECT_EQ(host.menuEnds, std::vector<int>{1});
    CPrintPreviewWnd* preview = commands.GetPreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->GetPageTotal(), 7);
    EXPECT_EQ(host.printing, std::vector<bool>{true});
    int renders = 0;
    preview->onPageRendered = [&](int) { ++renders; };

    using namespace bar;
    const struct {
        int page;
        bool upright;
        std::vector<int> shown, hidden;
        bool slider;
    } pages[] = {
        {1, true, {}, {kNextBeat, kNextLead, kAdjustment}, false},
        {3, true, {}, {kSetup, kNextBeat, kInterpretation, kPatientInfo, kNextLead}, false},
        {4, false, {kSetup, kNextBeat, kPreviousBeat, kInterpretation, kAdjustment}, {kNextLead, kReportGenerator}, true},
        {6, false, {kNextBeat, kAdjustment}, {kMedication}, true},
        {7, false, {kNextLead, kPreviousLead, kInterpretation}, {kNextBeat, kSetup, kAdjustment}, false},
    };
    for (const auto& p : pages) {
        preview->GoToPage(p.page);
        const QImage& image = preview->GetPageImage();
        EXPECT_EQ(image.height() > image.width(), p.upright) << "page " << p.page;
        for (int id : p.shown)
            EXPECT_TRUE(Shown(id)) << "page " << p.page << " control " << id;
        for (int id : p.hidden)
            EXPECT_FALSE(Shown(id)) << "page " << p.page << " control " << id;
        EXPECT_EQ(Shown(kSlider), p.slider) << "page " << p.page;
    }
    EXPECT_FALSE(FindControl<QAbstractButton>(preview, CPrintPreviewWnd::kNextButton)->isEnabled())
        << "no page after the last";
    EXPECT_FALSE(FindControl<QAbstractButton>(preview, bar::kErgoResults)->isEnabled());
    EXPECT_TRUE(FindControl<QAbstractButton>(preview, bar::kPatientInfo)->isEnabled());

    // The first 12-lead stage page: its beat steps forward, its window moves; each draws again.
    preview->GoToPage(4);
    const QImage before = preview->GetPageImage();
    renders = 0;
    Click(kNextBeat);
    EXPECT_EQ(study.job.stageTables.EcgRows[0].BeatStep, 7);
    EXPECT_EQ(renders, 1);
    Click(kPatientInfo);
    EXPECT_EQ(host.commands, std::vector<UINT>{1511}) << "the editors are the main window's";
    EXPECT_EQ(renders, 2);
    auto* slider = FindControl<QSlider>(preview, kSlider);
    ASSERT_NE(slider, nullptr);
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(study.job.stageTables.EcgRows[0].WindowStart, 180000 - 180000 * 80 / 100);
    EXPECT_EQ(FindControl<QLabel>(preview, kSliderText)->text(), QStringLiteral("20"));
    EXPECT_EQ(renders, 3);
    EXPECT_EQ(study.events[0].printTime, 36000) << "the window is kept with the study";
    QApplication::processEvents();
    preview->grab().save(QString::fromUtf8(ZAVE_TEST_OUTPUT_DIR "/preview_window.png"));

    // Closing ends the job; a job from the menu brings the menu back.
    preview->close();
    EXPECT_EQ(host.printing, (std::vector<bool>{true, false}));
    EXPECT_TRUE(WaitFor([&] { return !host.commands.empty() && host.commands.back() == 33977; }));
}

// A screen lower than the preview's own size (the offscreen platform's 800 x 600, smaller than
// a laptop's 1366 x 768): the preview lies on it whole, its buttons and bars with it.
TEST_F(Preview, ThePreviewFitsAScreenSmallerThanItsOwnSize)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(available.height(), 850);
    WriteTemporary(CPrintMenuControl::GetDefaultConfig());
    ASSERT_TRUE(commands.OnCommand(57609));
    CPrintPreviewWnd* preview = commands.GetPreview();
    ASSERT_NE(preview, nullptr);
    QApplication::processEvents();
    const QRect frame = preview->frameGeometry();
    EXPECT_TRUE(available.contains(frame)) << "the preview lies at " << frame.x() << "," << frame.y() << " size "
                                           << frame.width() << "x" << frame.height();
    const QWidget* parts[] = {preview->GetButtonBar(), preview->GetSliderBar(),
                              FindControl<QWidget>(preview, CPrintPreviewWnd::kCloseButton)};
    for (const QWidget* part : parts) {
        ASSERT_NE(part, nullptr);
        EXPECT_TRUE(available.contains(QRect(part->mapToGlobal(QPoint(0, 0)), part->size())))
            << part->metaObject()->className();
    }
    preview->grab().save(QString::fromUtf8(ZAVE_TEST_OUTPUT_DIR "/preview_on_small_screen.png"));
}

// Full Preview from the main menu, with no print menu open, previews the full job at once.
TEST_F(Preview, FullPreviewFromTheMainMenuOpensThePreview)
{
    WriteTemporary(CPrintMenuControl::GetDefaultConfig());
    ASSERT_TRUE(commands.OnCommand(57609));
    ASSERT_NE(commands.GetPreview(), nullptr);
    EXPECT_TRUE(host.menuEnds.empty());
    EXPECT_EQ(commands.GetPreview()->GetPageTotal(), 5) << "two report pages, then the stages 0 to 2 on 12-lead pages";
    EXPECT_TRUE(study.job.flags.PrintFullJob);
}

// The ECG print preview outside the menu: the current ECG, or the compressed ECG while the
// full-disclosure review is on, each with its bars; closing leaves the menu closed.
TEST_F(Preview, TheEcgPreviewFollowsTheReviewAndLeavesTheMenuClosed)
{
    const struct {
        bool fullDisclosure;
        bool upright;
        bool speedGain;
    } cases[] = {{false, false, false}, {true, true, true}};
    for (const auto& c : cases) {
        study.fullDisclosure = c.fullDisclosure;
        ASSERT_TRUE(commands.OnCommand(33942));
        CPrintPreviewWnd* preview = commands.GetPreview();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->GetPageTotal(), 1);
        EXPECT_EQ(preview->GetPageImage().height() > preview->GetPageImage().width(), c.upright);
        EXPECT_EQ(Shown(bar::kSpeedText), c.speedGain);
        EXPECT_FALSE(Shown(bar::kSlider));
        if (c.fullDisclosure) {
            EXPECT_EQ(FindControl<QLabel>(preview, bar::kSpeedText)->text(), QStringLiteral("10 mm/s "));
            EXPECT_EQ(FindControl<QLabel>(preview, bar::kGainText)->text(), QStringLiteral("1.0 mV/cm"));
            EXPECT_FALSE(FindControl<QAbstractButton>(preview, 1575)->isEnabled()) << "its arrows change nothing";
            Click(bar::kNextLead);
            EXPECT_EQ(study.fullDisclosureLead, 2);
        }
        EXPECT_TRUE(commands.OnCommand(1062)) << "another command waits for the preview";
        EXPECT_TRUE(study.job.flags.PrintCurrentEcgJob || study.job.flags.PrintCompressedJob);
        preview->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(commands.GetPreview(), nullptr);
        EXPECT_FALSE(study.job.flags.PrintMenuPending);
    }
    EXPECT_TRUE(host.commands.empty());
    EXPECT_EQ(host.menuEnds, (std::vector<int>{2, 2})) << "an open menu would end";
}

// Printing on paper goes through the print dialog; the status bar names the file the pages
// went to. Printing from the preview prints its job and closes it.
TEST_F(Preview, PrintingWritesTheJobThroughThePrintDialogAndNamesTheFile)
{
    study.Record(60000);
    study.displayedSamples = 30000;
    study.flash = CPrintFormat(3, 4, 1, 25, 1, 0, 0xE00, 100, 0, 0, 1, 0);  // and its table page
    host.print = false;
    ASSERT_TRUE(commands.OnCommand(1062));
    EXPECT_FALSE(QFileInfo::exists(host.pdf)) << "cancelled";
    EXPECT_TRUE(host.statuses.empty());
    EXPECT_EQ(host.printing, (std::vector<bool>{true, false}));

    host.print = true;
    ASSERT_TRUE(commands.OnCommand(1062));
    ASSERT_TRUE(QFileInfo::exists(host.pdf));
    ASSERT_EQ(host.statuses.size(), 1u);
    EXPECT_EQ(host.statuses[0], "The pages were written to " + host.pdf.toStdString());
    const QString info = PdfInfo(host.pdf);
    EXPECT_TRUE(info.contains(QStringLiteral("Pages:           2"))) << info.toStdString();

    QFile::remove(host.pdf);
    host.printing.clear();
    ASSERT_TRUE(commands.OnCommand(33942));
    ASSERT_NE(commands.GetPreview(), nullptr);
    Click(CPrintPreviewWnd::kPrintButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(commands.GetPreview(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(host.pdf));
    EXPECT_EQ(host.printing, (std::vector<bool>{true, false, true, false})) << "one end for the job";
}

// The size of each page of a PDF file, as pdfinfo gives it ("Page    1 size: 595.276 x 841.89 pts").
std::vector<QSizeF> PdfPageSizes(const QString& file)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                              QStringLiteral("99"), file});
    std::vector<QSizeF> sizes;
    if (!process.waitForFinished(60000))
        return sizes;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        if (words.size() >= 6 && words[0] == QLatin1String("Page") && words[2] == QLatin1String("size:"))
            sizes.emplace_back(words[3].toDouble(), words[5].toDouble());
    }
    return sizes;
}

// The compressed ECG counts its pages on the area it is drawn on, the printable area of the
// paper the print dialog left: a recording that fills two whole sheets needs a third page on
// paper with margins, and its end is printed. An orientation the user chooses in the dialog
// prints every page, the pages then counted on the paper turned across.
TEST_F(Preview, PagesAreCountedOnTheAreaTheyAreDrawnOnAndTheChosenOrientationPrints)
{
    study.fullDisclosureSpeed = 50;
    const auto framesPerPage = [&](RECT page) {
        ShiftForBinding(page);
        return kCompressedStrips * CompressedFramesPerStrip(CompressedStripArea(page, study.normal), 50);
    };
    const RECT sheet = UprightPageRect(QPageSize(QPageSize::A4));
    study.Record(static_cast<unsigned int>(2 * framesPerPage(sheet)));
    ASSERT_EQ(CountCompressedJobPages(study, sheet), 2);
    host.margins = QMarginsF(12, 12, 12, 12);
    QPrinter paper(QPrinter::HighResolution);
    paper.setOutputFormat(QPrinter::PdfFormat);
    paper.setPageSize(QPageSize(QPageSize::A4));
    paper.setPageMargins(*host.margins, QPageLayout::Millimeter);

    const struct {
        std::optional<QPageLayout::Orientation> turn;
        bool portrait;
    } cases[] = {{std::nullopt, true}, {QPageLayout::Landscape, false}};
    for (const auto& c : cases) {
        QFile::remove(host.pdf);
        host.turn = c.turn;
        study.job.flags = PrintJobFlags();
        study.job.flags.PrintCompressedJob = true;
        const PrintOutcome outcome = PrintJobToPrinter(study, host);
        ASSERT_TRUE(outcome.printed) << outcome.error;
        EXPECT_EQ(host.offered, QPageLayout::Portrait) << "the compressed ECG prints upright";
        const int expected = CountCompressedJobPages(study, PrintableRect(paper, c.portrait));
        if (c.portrait) {
            EXPECT_EQ(expected, 3) << "the margins leave the end of the recording to a third page";
        }
        const std::vector<QSizeF> sizes = PdfPageSizes(host.pdf);
        ASSERT_EQ(static_cast<int>(sizes.size()), expected);
        for (const QSizeF& size : sizes)
            EXPECT_EQ(size.width() < size.height(), c.portrait) << size.width() << " x " << size.height();
    }
}

// Which print commands are offered: print again once a job was chosen, the print menu when
// there is one and no scan runs.
TEST_F(Preview, PrintCommandsAreOfferedWhenTheyCanPrint)
{
    EXPECT_FALSE(commands.IsEnabled(57607)) << "no job yet";
    for (UINT id : {33942u, 1062u, 30009u, 57609u, 33939u})
        EXPECT_TRUE(commands.IsEnabled(id)) << id;
    EXPECT_FALSE(commands.IsEnabled(1161)) << "not a print command";
    EXPECT_TRUE(commands.IsEnabled(33977));
    study.scanning = true;
    EXPECT_FALSE(commands.IsEnabled(33977)) << "the print menu waits for the scan";
    study.scanning = false;

    ASSERT_TRUE(commands.OnCommand(33942));
    commands.GetPreview()->close();
    EXPECT_TRUE(commands.IsEnabled(57607)) << "the ECG preview's job prints again";
}

// Print requests that come while a preview is open (the automatic print of a stage change, the
// measurement dialog's picture) wait for it and then run in their order; the last-seconds print
// prints the seconds before it was asked for, not those before the preview closed.
TEST_F(Preview, PrintsAskedForDuringAPreviewWaitForItToClose)
{
    study.Record(60000);
    study.displayedSamples = 30000;
    study.flash = CPrintFormat(3, 4, 1, 25, 1, 0, 0xE00, 100, 0, 0, 1, 0);
    ASSERT_TRUE(commands.OnCommand(33942));
    CPrintPreviewWnd* preview = commands.GetPreview();
    ASSERT_NE(preview, nullptr);

    ASSERT_TRUE(commands.OnCommand(1062));
    commands.PreviewMeasurementPicture();
    EXPECT_EQ(commands.GetWaitingCount(), 2);
    EXPECT_EQ(commands.GetPreview(), preview);
    EXPECT_TRUE(study.job.flags.PrintCurrentEcgJob) << "the preview's job is left as it is";
    EXPECT_FALSE(QFileInfo::exists(host.pdf));
    ASSERT_FALSE(host.statuses.empty());
    EXPECT_EQ(host.statuses.back(), "The print waits for the print preview to close.");

    study.displayedSamples = 50000;  // the test goes on
    study.reads.clear();
    // The next preview may take the closed one's address: what counts is that one went.
    const QPointer<CPrintPreviewWnd> closed(preview);
    preview->close();
    ASSERT_TRUE(WaitFor([&] { return closed.isNull() && commands.GetPreview() != nullptr; }))
        << "the picture's preview follows the print";
    EXPECT_TRUE(QFileInfo::exists(host.pdf));
    EXPECT_EQ(host.statuses.back(), "The pages were written to " + host.pdf.toStdString());
    EXPECT_TRUE(study.job.flags.PrintPictureJob);
    EXPECT_EQ(commands.GetWaitingCount(), 0);
    EXPECT_FALSE(study.job.lastSecondsEnd.has_value());
    ASSERT_FALSE(study.reads.empty());
    for (const auto& [first, count] : study.reads)
        EXPECT_LT(first + count, 32000u) << "the ten seconds before 30000, around its beat step";
}

// Cancelling the print dialog prints nothing but ends the job all the same: a job from the
// print menu, printed at once or from its preview, brings the menu back.
TEST_F(Preview, ACancelledPrintDialogStillBringsThePrintMenuBack)
{
    WriteTemporary(CPrintMenuControl::GetDefaultConfig());
    host.print = false;
    for (const bool fromPreview : {false, true}) {
        SCOPED_TRACE(fromPreview ? "from the preview" : "at once");
        host.commands.clear();
        host.printing.clear();
        host.menu = [&] {
            EXPECT_TRUE(commands.OnCommand(fromPreview ? 57609 : 33987));
            return 1;
        };
        ASSERT_TRUE(commands.OnCommand(33977));
        if (fromPreview) {
            ASSERT_NE(commands.GetPreview(), nullptr);
            Click(CPrintPreviewWnd::kPrintButton);
        }
        EXPECT_FALSE(QFileInfo::exists(host.pdf));
        EXPECT_EQ(host.printing.back(), false);
        EXPECT_TRUE(WaitFor([&] { return !host.commands.empty() && host.commands.back() == 33977; }));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(commands.GetPreview(), nullptr);
    }
}

// A job with no page is neither previewed nor printed as an empty sheet: the user is told why
// once, and nothing else happens. The ECG of a recording without a test prints.
TEST_F(Preview, AJobWithoutPagesSaysWhyAndNeitherPreviewsNorPrints)
{
    study.started = study.testComplete = false;
    WriteTemporary(CPrintMenuControl::GetDefaultConfig());
    const struct {
        unsigned int frames;
        UINT command;     // from the main menu; 33987 and 33982 from the print menu
        const char* why;  // the start of the message; none: the job prints
    } cases[] = {
        {0, 1062, "There is nothing to print: nothing has been recorded"},
        {0, 33942, "There is nothing to print: nothing has been recorded"},
        {4750, 30009, "There is nothing to print: the report, results and stage pages come from a stress test"},
        {4750, 33987, "There is nothing to print: the report, results and stage pages come from a stress test"},
        {4750, 33982, "There is nothing to print: the report, results and stage pages come from a stress test"},
        {4750, 1062, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frames << " " << c.command);
        study.Record(c.frames);
        study.messages.clear();
        host.printing.clear();
        QFile::remove(host.pdf);
        const bool fromMenu = c.command == 33987 || c.command == 33982;
        host.menu = [&] {
            EXPECT_TRUE(commands.OnCommand(c.command));
            return 1;
        };
        ASSERT_TRUE(commands.OnCommand(fromMenu ? 33977 : c.command));
        EXPECT_EQ(commands.GetPreview(), nullptr);
        if (c.why) {
            ASSERT_EQ(study.messages.size(), 1u);
            EXPECT_EQ(study.messages[0].rfind(c.why, 0), 0u) << study.messages[0];
            EXPECT_TRUE(host.printing.empty()) << "no job began";
            EXPECT_FALSE(QFileInfo::exists(host.pdf));
        } else {
            EXPECT_TRUE(study.messages.empty());
            EXPECT_TRUE(QFileInfo::exists(host.pdf));
        }
    }
}

// A live study's stage page whose beat and window the user moved in the preview prints with
// them: printing from the preview does not plan the job again.
TEST_F(Preview, PrintingFromThePreviewPrintsTheStageWindowsAndBeatsSetThere)
{
    WriteTemporary(CPrintMenuControl::GetDefaultConfig());
    ASSERT_TRUE(commands.OnCommand(57609));
    CPrintPreviewWnd* preview = commands.GetPreview();
    ASSERT_NE(preview, nullptr);
    preview->GoToPage(3);  // stage 0 ("Basal") on its 12-lead page: window at 0, beat step 6
    ASSERT_EQ(preview->GetPageSlot().routine, PageRoutine::StageEcgPage);
    Click(bar::kNextBeat);
    FindControl<QSlider>(preview, bar::kSlider)->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ASSERT_EQ(study.job.stageTables.EcgRows[0].BeatStep, 7);
    ASSERT_EQ(study.job.stageTables.EcgRows[0].WindowStart, 36000);

    study.beatsAskedAt.clear();
    Click(CPrintPreviewWnd::kPrintButton);
    ASSERT_TRUE(QFileInfo::exists(host.pdf));
    EXPECT_EQ(study.job.stageTables.EcgRows[0].BeatStep, 7);
    EXPECT_EQ(study.job.stageTables.EcgRows[0].WindowStart, 36000);
    const auto asked = [&](unsigned int frame) {
        return std::find(study.beatsAskedAt.begin(), study.beatsAskedAt.end(), frame) != study.beatsAskedAt.end();
    };
    EXPECT_TRUE(asked(36000 + 7 * 800)) << "the page prints the beat chosen in the preview";
    EXPECT_FALSE(asked(6 * 800)) << "not the one planning would choose";
}
