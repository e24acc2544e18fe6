// Printing in the running program: the real sampler records the acquisition's ECG (played
// faster than real time), and the print commands of the menus preview and print it. With no
// printer installed the print dialog writes a PDF file, which the status bar names and pdfinfo
// and pdftotext read back.
#include "zave/testing/grid_click.h"
#include "fast_signal_fixture.h"

#include "zave/core/settings.h"
#include "zave/core/stage_names.h"
#include "zave/document/comment_dlg.h"
#include "zave/docview/command.h"
#include "zave/docview/wnd.h"
#include "zave/paths.h"
#include "zave/exercise/ergo_bar_rules.h"
#include "zave/print/config_print.h"
#include "zave/print/preview_bars.h"
#include "zave/grid/grid_ctrl.h"
#include "zave/print/ui/print_commands.h"
#include "zave/print/ui/print_menu_dlg.h"
#include "zave/print/ui/print_preview_bars.h"
#include "zave/print/ui/print_preview_wnd.h"
#include "zave/shell/choose_printer_dialog.h"
#include "zave/database/ui/study_dialogs.h"
#include "zave/shell/frame_bars.h"
#include "zave/shell/resource_ids.h"
#include "zave/shell/settings_dialog.h"
#include "zave/shell/status_splash.h"
#include "zave/sound.h"
#include "zave/testing/recording_player.h"
#include "zave/testing/foreign_words.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QStringList>

#include <cstdlib>
#include <optional>
#include <set>
#include <utility>

using namespace shell_test;

namespace {

constexpr UINT kScanStart = 32771;
constexpr UINT kScanStop = 32830;
constexpr UINT kEcgPrintPreview = 33942;
constexpr UINT kPrintLastSeconds = 1062;
constexpr UINT kFullPreview = 57609;
constexpr UINT kFilePrint = 57607;
constexpr UINT kPrintMenu = 33977;
constexpr UINT kStandardReport = 33939;
constexpr UINT kFormatOptions = 1161;
constexpr UINT kPrintSetup = 57606;

// Chooses an entry of a list of the Format Options dialog as the user does.
void Choose(QWidget* dialog, int list, const char* text)
{
    auto* combo = zave::docview::FindControl<QComboBox>(dialog, list);
    ASSERT_NE(combo, nullptr) << list;
    const int index = combo->findText(QString::fromLatin1(text));
    ASSERT_GE(index, 0) << text;
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

void Click(QWidget* dialog, int button)
{
    auto* control = zave::docview::FindControl<QAbstractButton>(dialog, button);
    ASSERT_NE(control, nullptr) << button;
    control->click();
}

QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
}

// The size of each page of a PDF file in points, as pdfinfo gives it.
std::vector<QSizeF> PageSizes(const QString& file)
{
    std::vector<QSizeF> sizes;
    const QStringList lines = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                              QStringLiteral("-l"), QStringLiteral("99"), file})
                                  .split(u'\n');
    for (const QString& line : lines) {
        // "Page    1 size: 841.89 x 595.28 pts (A4)"
        if (!line.startsWith(QStringLiteral("Page")) || !line.contains(QStringLiteral(" size:")))
            continue;
        const QStringList words = line.section(QStringLiteral("size:"), 1).simplified().split(u' ');
        if (words.size() >= 3)
            sizes.emplace_back(words[0].toDouble(), words[2].toDouble());
    }
    return sizes;
}

bool IsA4(QSizeF points)
{
    if (points.width() > points.height())
        points.transpose();
    return std::abs(points.width() - 595.3) < 2 && std::abs(points.height() - 841.9) < 2;
}

class Printing : public FastSignalFixture {
protected:
    Printing()
    {
        // The PDF of a machine without printers goes to the user's documents folder: here the
        // fixture's own home.
        previous_ = zave::sound::SetPlayer(std::make_shared<zave::sound::RecordingPlayer>());
    }
    ~Printing() override
    {
        if (frame)
            if (zave::print::PrintCommands* commands = frame->GetPrintCommands())
                if (CPrintPreviewWnd* preview = commands->GetPreview())
                    preview->close();
        if (document && document->IsScanning())
            document->OnScanStop();
        Stop();
        zave::sound::SetPlayer(previous_);
    }

    // The study's patient, as the New Study dialog would have chosen her.
    void ChoosePatient()
    {
        QSqlQuery insert(document->GetDatabase().Handle());
        ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO Pacientes (ID, nombre, apellido, sexo, nacimiento) "
                                               "VALUES (7, 'Ana', 'Souza', 'F', '1970-03-04T00:00:00')")));
        TStudyActors actors;
        actors.patientName = "Souza, Ana";
        actors.patientId = 7;
        document->TakeStudyActors(actors);
    }
    void ScanUntil(UINT frames)
    {
        if (!document->IsScanning()) {
            ASSERT_TRUE(frame->SendCommand(kScanStart));
        }
        ASSERT_TRUE(WaitFor([&] { return document->GetRecordedFrames() >= frames; }, 240000)) << frames;
    }
    bool Enabled(UINT command)
    {
        CCmdUI ui(command);
        frame->OnCmdMsg(command, CommandPhase::Update, &ui);
        return zave::docview::QueryCommandState(*frame, command).IsEnabled();
    }
    // The file the status bar says the pages went to, in the chosen language.
    QString PrintedFile() const
    {
        const QString message = frame->GetStatusBar()->currentMessage();
        const QString prefix = QString::fromStdString(FormatResourceString(4471, "")).trimmed() + u' ';
        return message.startsWith(prefix) ? message.mid(prefix.size()) : QString();
    }
    // The Normal format with the measurement boxes under the rhythm strip, and a configuration
    // that asks for the R and T amplitude results pages besides the stages.
    void UseStagePagesWithResults()
    {
        document->SetNormalPrintFormat(CPrintFormat(3, 4, 1, 25, 1, 0, 0xE00, 100, 0, 1, 0, 0));
        TConfigPrint config = CPrintMenuControl::GetDefaultConfig();
        config.AmplitudeR = config.AmplitudeT = 1;
        CPrintMenuControl control;
        control.SetConfigName(CPrintMenuControl::kTemporaryConfig);
        control.WriteConfig(config);
    }
    // A test of more than a minute with two stages after the basal one, stopped, and the
    // physician's findings as the report editor saves them.
    void RunATestWithFindings(UINT lastStageUntil = 0)
    {
        ScanUntil(2000);
        // Start Test: the protocol choice and the basal pressures are answered with their first
        // choices; two stages more follow.
        ASSERT_TRUE(frame->SendCommand(zave::exercise::ergo_bar::kStartButton));
        ASSERT_TRUE(document->IsTestStarted());
        ScanUntil(20000);
        ASSERT_TRUE(frame->SendCommand(zave::exercise::ergo_bar::kNextButton));
        ScanUntil(40000);
        ASSERT_TRUE(frame->SendCommand(zave::exercise::ergo_bar::kNextButton));
        if (lastStageUntil)
            ScanUntil(lastStageUntil);
        ASSERT_TRUE(WaitFor([&] { return document->GetLastQrsFrame() > CMervaneDoc::kLeastSavedQrsFrame; }, 240000));
        app->yesNoAnswer = IDYES;
        ASSERT_TRUE(frame->SendCommand(kScanStop));
        ASSERT_FALSE(document->IsScanning());
        ASSERT_TRUE(document->IsTestComplete());
        // The physician's findings as the report editor saves them, stored as it closes.
        ASSERT_NE(document->GetReportId(), 0);
        zave::paths::WriteFileAtomically(CMervaneDoc::FindingsFilePath(document->GetReportId()),
                                         "[Laudo]\r\nSave=Yes\r\nn_Motivos=1\r\nMotivo0=Dolor precordial\r\n"
                                         "n_Conclusion=1\r\nConclusion0=Prueba negativa\r\n");
        document->StoreEditedFindings();
    }
    // File > Open Study of the one study the database holds.
    void OpenTheOnlyStudy()
    {
        seeDialog = [](QWidget* modal) {
            if (auto* search = dynamic_cast<CSearchTest*>(modal)) {
                CGridCtrl* grid = search->GetGrid();
                ASSERT_EQ(grid->GetRowCount(), 2);
                grid->SetSelectedRange(1, 0, 1, grid->GetColumnCount() - 1);
                search->OnOK();
            }
        };
        ASSERT_TRUE(frame->SendCommand(CMervaneDoc::kOpenStudyCommand));
        seeDialog = nullptr;
    }
    CPrintPreviewWnd* Preview() const { return frame->GetPrintCommands()->GetPreview(); }
    std::string GrabPreview(const char* name)
    {
        CPrintPreviewWnd* preview = Preview();
        preview->resize(1400, 950);
        WaitFor([&] { return preview->isVisible(); }, 5000);
        QCoreApplication::processEvents();
        const std::string path = std::string(ZAVE_TEST_OUTPUT_DIR) + "/" + name + ".png";
        preview->grab().save(QString::fromStdString(path));
        return path;
    }


private:
    std::shared_ptr<zave::sound::Player> previous_;
};

}  // namespace

// A few seconds of scan are enough for the 12-lead page of the last 10 s: the page reads the
// frames the sampler holds, which a minute would only make more of.
TEST_F(Printing, TheLastSecondsOfAScanPrintOnATwelveLeadPageOfAPdfFile)
{
    Start();
    ChoosePatient();
    EXPECT_FALSE(Enabled(kFilePrint)) << "no job to print again yet";
    for (UINT command : {kEcgPrintPreview, kPrintLastSeconds, kFullPreview, UINT(30009), kStandardReport, kPrintMenu})
        EXPECT_TRUE(Enabled(command)) << command;
    ScanUntil(12000);
    EXPECT_FALSE(Enabled(kPrintMenu)) << "not while the scan runs";

    // Print last 10 seconds prints at once: the print dialog (accepted) writes the PDF.
    ASSERT_TRUE(frame->SendCommand(kPrintLastSeconds));
    const QString pdf = PrintedFile();
    ASSERT_FALSE(pdf.isEmpty()) << frame->GetStatusBar()->currentMessage().toStdString();
    ASSERT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString();
    EXPECT_TRUE(pdf.startsWith(QString::fromStdString(home.path().string()))) << pdf.toStdString();
    const std::vector<QSizeF> pages = PageSizes(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(IsA4(pages[0]));
    EXPECT_GT(pages[0].width(), pages[0].height()) << "the 12-lead page lies";
    const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Souza"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Ana"))) << text.toStdString();
    for (const char* lead : {"D1", "D2", "D3", "aVr", "aVl", "aVf", "V1", "V2", "V3", "V4", "V5", "V6"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(lead))) << lead;
    EXPECT_TRUE(Enabled(kFilePrint)) << "the last job can be printed again";

    // The ECG print preview shows the current page with its bars.
    ASSERT_TRUE(frame->SendCommand(kEcgPrintPreview));
    CPrintPreviewWnd* preview = Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetPageTotal(), 1);
    EXPECT_GT(preview->GetPageImage().width(), preview->GetPageImage().height());
    GrabPreview("print_preview_ecg");
    // Its Setup edits the Normal format over the preview, which then draws the page again.
    auto* setup = zave::docview::FindControl<QPushButton>(preview, kFormatOptions);
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(setup->isEnabled() && setup->isVisibleTo(preview));
    const QImage before = preview->GetPageImage();
    QWidget* seen = nullptr;
    seeDialog = [&](QWidget* dialog) {
        if (seen || !dynamic_cast<CFormatOptionsDlg*>(dialog))
            return;
        seen = dialog;
        EXPECT_EQ(dialog->parentWidget(), preview);
        Click(dialog, 1253);
    };
    setup->click();
    seeDialog = nullptr;
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(document->GetNormalPrintFormat()->GetBkFormat() & 0x600, 0) << "no grid";
    EXPECT_NE(preview->GetPageImage(), before);
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Preview(), nullptr);
    EXPECT_FALSE(frame->IsPrinting());

    // In the full-disclosure review the same command previews the compressed ECG of the chosen
    // lead, upright, with its speed and gain.
    ASSERT_TRUE(frame->SendCommand(33997 + 2));
    ASSERT_TRUE(document->IsFullDisclosure());
    ASSERT_TRUE(frame->SendCommand(kEcgPrintPreview));
    preview = Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_GT(preview->GetPageImage().height(), preview->GetPageImage().width());
    auto* speed = zave::docview::FindControl<QLabel>(preview, zave::print::bar::kSpeedText);
    ASSERT_NE(speed, nullptr);
    EXPECT_TRUE(speed->isVisibleTo(preview));
    EXPECT_EQ(speed->text(), QStringLiteral("10 mm/s "));
    GrabPreview("print_preview_compressed");
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(document->GetFullDisclosureLead(), 2);
}

// A recording stopped without Start Test still prints its last seconds on a 12-lead page of the
// PDF, and neither File > Exit nor File > New lets it go until the user says so: each asks the
// loss question, whose No (the default) keeps it. The new study that replaces it starts with a
// status bar that no longer names the PDF.
TEST_F(Printing, ARecordingStoppedWithoutATestPrintsItsLastSecondsAndIsKeptUntilTheUserLetsItGo)
{
    Start();
    ChoosePatient();
    ScanUntil(4750);
    app->yesNoAnswer = IDYES;
    ASSERT_TRUE(frame->SendCommand(kScanStop));
    ASSERT_FALSE(document->IsScanning());
    ASSERT_FALSE(document->IsTestStarted());

    ASSERT_TRUE(frame->SendCommand(kPrintLastSeconds));
    const QString pdf = PrintedFile();
    ASSERT_FALSE(pdf.isEmpty()) << frame->GetStatusBar()->currentMessage().toStdString();
    EXPECT_EQ(PageSizes(pdf).size(), 1u);
    const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Souza"))) << text.toStdString();
    for (const char* lead : {"D1", "aVr", "V6"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(lead))) << lead;

    const UINT recorded = document->GetRecordedFrames();
    const std::string lost = "No stress test was started in this recording, so it is not saved as a study: a study "
                             "is saved when Stop ends a test begun with Start Test.\n";
    // File > Exit: Yes to closing the study, then No (the default) to losing the recording.
    std::size_t shown = app->messages.size();
    app->questionAnswers = {IDYES, IDNO};
    frame->close();
    EXPECT_EQ(app->GetMainWnd(), frame) << "the program stays open";
    ASSERT_EQ(app->messages.size(), shown + 2);
    EXPECT_EQ(app->messages[shown], "Do you want to close the current study?");
    EXPECT_EQ(app->messageTypes[shown], UINT(MB_YESNO | MB_ICONQUESTION)) << "Yes is its default";
    EXPECT_EQ(app->messages[shown + 1], lost + "Close the program and lose the recording?");
    EXPECT_EQ(app->messageTypes[shown + 1], UINT(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)) << "No is its default";
    EXPECT_EQ(document->GetRecordedFrames(), recorded) << "No keeps the recording";

    shown = app->messages.size();
    app->yesNoAnswer = IDNO;
    frame->SendCommand(ID_FILE_NEW);
    ASSERT_EQ(app->messages.size(), shown + 1);
    EXPECT_EQ(app->messages.back(), lost + "Replace it with another study and lose the recording?");
    EXPECT_EQ(document->GetRecordedFrames(), recorded) << "No keeps the recording";
    EXPECT_EQ(PrintedFile(), pdf) << "the study kept, the status bar still names its pages";
    app->yesNoAnswer = IDYES;
    frame->SendCommand(ID_FILE_NEW);
    EXPECT_EQ(document->GetRecordedFrames(), 0u) << "a new study";
    EXPECT_TRUE(frame->GetStatusBar()->currentMessage().isEmpty())
        << frame->GetStatusBar()->currentMessage().toStdString();
}

// One desk's everyday road through the window: the Stop saves the test, a text is corrected
// through its Study menu dialog, and File > New asks before the study goes; Yes stores the
// correction in the study's row.
TEST_F(Printing, ACorrectionAfterTheStopIsAskedAboutAtFileNewAndYesStoresIt)
{
    Start();
    ChoosePatient();
    RunATestWithFindings();
    const int id = document->GetStudyId();
    ASSERT_GT(id, 0);
    ASSERT_FALSE(document->IsModified());
    const QString typed = QStringLiteral("Sin cambios del ST");
    seeDialog = [&](QWidget* modal) {
        if (modal->windowTitle() == QLatin1String("ECG Interpretation"))
            modal->findChild<QPlainTextEdit*>()->setPlainText(typed);
    };
    ASSERT_TRUE(frame->SendCommand(CMervaneDoc::kEcgInterpretationCommand));
    seeDialog = nullptr;
    ASSERT_TRUE(document->IsModified());

    const std::size_t shown = app->messages.size();
    app->questionAnswers = {IDYES};
    frame->SendCommand(ID_FILE_NEW);
    ASSERT_EQ(app->messages.size(), shown + 2) << app->messages.back();
    EXPECT_EQ(app->messages[shown], CMervaneDoc::MessageText(CMervaneDoc::kSaveBeforeReplacingText));
    EXPECT_EQ(app->messages[shown + 1], "Data saved correctly");
    EXPECT_NE(document->GetStudyId(), id) << "a new study";
    QSqlQuery stored(document->GetDatabase().Handle());
    ASSERT_TRUE(stored.exec(QStringLiteral("SELECT Reporte FROM Estudios WHERE ID = %1").arg(id)));
    ASSERT_TRUE(stored.next());
    EXPECT_EQ(stored.value(0).toString(), typed);
}

// Format Options, from the Print Setup bar's button as from the preview's Setup: OK gives the
// document the format the dialog shows, which it saves; Cancel leaves it as it was.
TEST_F(Printing, FormatOptionsEditTheNormalFormat)
{
    Start();
    ASSERT_TRUE(Enabled(kFormatOptions));
    document->SetNormalPrintFormat(CPrintFormat(3, 1, 1, 50, 0xFFFF, 6, 0xE00, 100, 0, 0, 0, 0));

    // A 1:3 format starting at V1 shows what it holds; a new layout offers its own first leads.
    bool seen = false;
    seeDialog = [&](QWidget* dialog) {
        if (std::exchange(seen, true))
            return;
        ASSERT_NE(dynamic_cast<CFormatOptionsDlg*>(dialog), nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Format Options"));
        auto* first = zave::docview::FindControl<QComboBox>(dialog, 1168);
        auto* rhythm = zave::docview::FindControl<QComboBox>(dialog, 1058);
        ASSERT_TRUE(first && rhythm);
        EXPECT_EQ(first->currentText(), QStringLiteral("V1"));
        EXPECT_EQ(first->count(), 4);
        EXPECT_EQ(rhythm->currentText(), QStringLiteral("None"));
        EXPECT_TRUE(zave::docview::FindControl<QRadioButton>(dialog, 1254)->isChecked());
        Choose(dialog, 1057, "2 : 1 ");
        EXPECT_EQ(first->count(), 11);
        Choose(dialog, 1168, "V5");
        Choose(dialog, 1058, "V2");
        Choose(dialog, 1341, "20");
        Click(dialog, 1255);
        Click(dialog, 1304);
        Click(dialog, 1585);
        const std::string path = std::string(ZAVE_TEST_OUTPUT_DIR) + "/format_options.png";
        dialog->grab().save(QString::fromStdString(path));
    };
    ASSERT_TRUE(frame->SendCommand(kFormatOptions));
    seeDialog = nullptr;
    ASSERT_TRUE(seen);
    EXPECT_EQ(*document->GetNormalPrintFormat(), CPrintFormat(1, 2, 0, 25, 7, 10, 0x600, 200, 1, 0, 0, 1));
    EXPECT_EQ(CPrintFormat::Load(zave::settings::kNormalPrintFormatKey), *document->GetNormalPrintFormat());

    // The D2-V2-V5 page: its lists wait; Cancel keeps the format.
    const CPrintFormat kept = *document->GetNormalPrintFormat();
    answerDialogs->stop();
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CFormatOptionsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        Click(dialog, 1280);
        EXPECT_FALSE(zave::docview::FindControl<QComboBox>(dialog, 1057)->isEnabled());
        Click(dialog, IDCANCEL);
        if (dialog->isVisible())
            dialog->reject();
    });
    ASSERT_TRUE(frame->SendCommand(kFormatOptions));
    EXPECT_EQ(*document->GetNormalPrintFormat(), kept);
    answerDialogs->start(50);
}

// A test of more than a minute, stopped: the full preview shows the findings report, then its
// 12-lead stage pages with the patient header, the stage line, the measurement boxes and the page
// frame, and the bars follow the pages; printing it writes the report and results pages upright
// and the stage pages lying.
TEST_F(Printing, AFinishedTestPreviewsAndPrintsItsStagePages)
{
    SetSetting("InstitutionName", "Clinica Central");
    Start();
    ChoosePatient();
    UseStagePagesWithResults();

    RunATestWithFindings();
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(frame->SendCommand(kFullPreview));
    CPrintPreviewWnd* preview = Preview();
    ASSERT_NE(preview, nullptr);
    const zave::print::TPrintJobState& job = document->GetPrintJobState();
    EXPECT_EQ(job.reportPages, 2);
    EXPECT_EQ(job.resultsPages, 2);
    ASSERT_GE(job.ecgStagePages, 2);
    const int upright = job.reportPages + job.resultsPages;
    ASSERT_EQ(preview->GetPageTotal(), upright + job.ecgStagePages);
    // The report and results pages stand, the stage pages lie, each with its bars.
    preview->GoToPage(1);
    EXPECT_GT(preview->GetPageImage().height(), preview->GetPageImage().width());
    EXPECT_TRUE(preview->GetSliderBar()->GetSlider()->isHidden());
    GrabPreview("print_preview_report");
    preview->GoToPage(job.reportPages + 1);
    GrabPreview("print_preview_results");
    preview->GoToPage(upright + 1);
    EXPECT_GT(preview->GetPageImage().width(), preview->GetPageImage().height());
    EXPECT_FALSE(preview->GetSliderBar()->GetSlider()->isHidden()) << "the stage's window moves";
    GrabPreview("print_preview_stage");
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // File Print prints the full job again: one PDF, upright and lying pages.
    ASSERT_TRUE(frame->SendCommand(kFilePrint));
    const QString pdf = PrintedFile();
    ASSERT_TRUE(QFileInfo::exists(pdf)) << frame->GetStatusBar()->currentMessage().toStdString();
    const std::vector<QSizeF> pages = PageSizes(pdf);
    ASSERT_EQ(int(pages.size()), upright + job.ecgStagePages);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_TRUE(IsA4(pages[i])) << i;
        EXPECT_EQ(pages[i].height() > pages[i].width(), int(i) < upright) << "page " << i + 1;
    }
    const auto pageText = [&](const QString& file, int first, int last) {
        return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(first), QStringLiteral("-l"),
                                                     QString::number(last), file, QStringLiteral("-")});
    };
    // The report closes page 1 with the stage table of the test's events.
    const QString report = pageText(pdf, 1, 2);
    for (const char* phrase : {"Dolor precordial", "Prueba negativa", "Conclusion", "Study details", "Stage / Comment",
                               "Standing basal", "00:00"})
        EXPECT_TRUE(report.contains(QString::fromUtf8(phrase))) << phrase << " in: " << report.toStdString();
    // Then the results pages of the R and T amplitudes, charted from the beats of the test.
    const QString results = pageText(pdf, 3, 4);
    for (const char* phrase : {"Beat Measurement Trends", "R amplitude (mV)", "T amplitude (mV)", "Heart Rate", "AVF",
                               "V6", "Page 3 of", "Page 4 of"})
        EXPECT_TRUE(results.contains(QString::fromUtf8(phrase))) << phrase << " in: " << results.toStdString();
    const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Souza"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Clinica Central")));
    EXPECT_TRUE(text.contains(QStringLiteral("QTc(ms)"))) << "the stage pages carry the measurement boxes";

    // The Standard Report previews the report pages alone, and File Print prints them.
    ASSERT_TRUE(Enabled(kStandardReport));
    ASSERT_TRUE(frame->SendCommand(kStandardReport));
    ASSERT_NE(Preview(), nullptr);
    EXPECT_EQ(Preview()->GetPageTotal(), 2);
    GrabPreview("print_preview_standard_report");
    Preview()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(frame->SendCommand(kFilePrint));
    const QString standard = PrintedFile();
    ASSERT_TRUE(QFileInfo::exists(standard)) << frame->GetStatusBar()->currentMessage().toStdString();
    EXPECT_EQ(PageSizes(standard).size(), 2u);
    const QString standardText = pageText(standard, 1, 2);
    for (const char* phrase : {"Dolor precordial", "Study details", "Prueba negativa", "Page 2 of 2"})
        EXPECT_TRUE(standardText.contains(QString::fromUtf8(phrase))) << phrase << " in: " << standardText.toStdString();
}

// The paper handed out right after the test is the stored study's, in every save format and
// wherever the test was stopped, also after a comment in its last stage or a File > Save during it:
// the recording workstation's Print Menu > Print right after the Stop, and again once the study is
// opened from the list, give the same pages, pixel for pixel, but for the beat's "Time:", which
// only the workstation that ran the test prints; and every stage prints from its own end.
struct PaperCase {
    const char* what;
    DWORD format;   // the Save Format last chosen with OK
    DWORD seconds;  // its seconds per stage
    enum Stop { InStage, InRecovery, AfterNext } stop;
    enum During { Nothing, CommentInTheLastStage, SaveInAStage } during = Nothing;
};

class PaperAfterTheStop : public Printing, public ::testing::WithParamInterface<PaperCase> {
protected:
    // Print Menu > Print: the job the menu composes, to a PDF file.
    QString PrintFromTheMenu()
    {
        int opened = 0;
        seeDialog = [&](QWidget* modal) {
            auto* menu = dynamic_cast<CPrintMenuEcgDlg*>(modal);
            if (!menu || !menu->isVisible())
                return;
            Click(menu, ++opened == 1 ? CPrintMenuEcgDlg::kPrintButton : CPrintMenuEcgDlg::kExitButton);
        };
        const QString before = PrintedFile();
        EXPECT_TRUE(frame->SendCommand(kPrintMenu));
        EXPECT_TRUE(WaitFor([&] { return opened >= 2 && !QApplication::activeModalWidget(); }, 60000)) << opened;
        seeDialog = nullptr;
        const QString pdf = PrintedFile();
        EXPECT_NE(pdf, before);
        return pdf;
    }
    // The pages of a PDF file at 100 dots per inch, the beat's time on each left blank; kept as
    // compared under the case's name (cases run side by side).
    std::vector<QImage> Pages(const QString& pdf, const char* name)
    {
        const QString prefix = QString::fromStdString(std::string(ZAVE_TEST_OUTPUT_DIR) + "/paper_" + GetParam().what +
                                                      "_" + name);
        QDir folder(QFileInfo(prefix).absolutePath());
        for (const QString& old : folder.entryList({QFileInfo(prefix).fileName() + QStringLiteral("*")}, QDir::Files))
            folder.remove(old);
        QFile::copy(pdf, prefix + QStringLiteral(".pdf"));
        RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"), pdf, prefix});
        const QString boxes = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        std::vector<std::vector<QRectF>> blanks;
        const QRegularExpression word(QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                                                     "yMax=\"([0-9.]+)\">([^<]*)</word>"));
        // The beat's time and the date of printing, to the end of its line.
        QString previous;
        std::optional<double> lineBlanked;
        bool afterTime = false;
        for (auto m = word.globalMatch(boxes); m.hasNext();) {
            const QRegularExpressionMatch w = m.next();
            if (w.captured(0).startsWith(QStringLiteral("<page"))) {
                blanks.emplace_back();
                lineBlanked.reset();
                continue;
            }
            const QString text = w.captured(5);
            const double top = w.captured(2).toDouble();
            if (text == QStringLiteral("Date:") && previous == QStringLiteral("Print"))
                lineBlanked = top;
            else if (lineBlanked && *lineBlanked != top)
                lineBlanked.reset();
            const bool time = text == QStringLiteral("Time:");
            if ((time || afterTime || lineBlanked) && !blanks.empty()) {
                const double k = 100.0 / 72.0;
                blanks.back().push_back(QRectF(QPointF(w.captured(1).toDouble() * k - 1, top * k - 1),
                                               QPointF(w.captured(3).toDouble() * k + 1, w.captured(4).toDouble() * k + 1)));
            }
            afterTime = time;
            previous = text;
        }
        std::vector<QImage> pages;
        const QStringList files = QDir(QFileInfo(prefix).absolutePath())
                                      .entryList({QFileInfo(prefix).fileName() + QStringLiteral("-*.png")}, QDir::Files, QDir::Name);
        for (const QString& file : files) {
            QImage page(QFileInfo(prefix).absolutePath() + u'/' + file);
            page = page.convertToFormat(QImage::Format_RGB32);
            QPainter painter(&page);
            if (pages.size() < blanks.size())
                for (const QRectF& blank : blanks[pages.size()])
                    painter.fillRect(blank, Qt::white);
            painter.end();
            page.save(QFileInfo(prefix).absolutePath() + u'/' + file);  // as compared
            pages.push_back(page);
        }
        return pages;
    }
};

TEST_P(PaperAfterTheStop, IsThePaperTheStoredStudyPrints)
{
    const PaperCase c = GetParam();
    SetSetting("SaveFormat", c.format);
    SetSetting("TimeResume", c.seconds);
    Start();
    ChoosePatient();
    // A basal stretch, the test's stages with a comment, as a user runs them.
    ScanUntil(25000);
    seeDialog = [](QWidget* modal) {
        if (auto* names = zave::docview::FindControl<QComboBox>(modal, 1190))
            names->setCurrentIndex(names->findText(QStringLiteral("Bruce")));
    };
    ASSERT_TRUE(frame->SendCommand(zave::exercise::ergo_bar::kStartButton));
    ASSERT_TRUE(document->IsTestStarted());
    ASSERT_EQ(document->GetErgoProtocolName(), "Bruce");
    ScanUntil(40000);
    seeDialog = [](QWidget* modal) {
        if (auto* comment = zave::docview::FindControl<QLineEdit>(modal, CCommentDlg::kCommentEdit))
            comment->setText(QStringLiteral("Dizzy"));
    };
    ASSERT_TRUE(frame->OnCmdMsg(zave::exercise::ergo_bar::kCommentButton, CommandPhase::Execute, nullptr));
    seeDialog = nullptr;
    ScanUntil(55000);
    ASSERT_TRUE(frame->SendCommand(zave::exercise::ergo_bar::kNextButton));
    ScanUntil(75000);
    // File > Save, its Save Format dialog answered with OK as offered.
    if (c.during == PaperCase::SaveInAStage) {
        ASSERT_TRUE(frame->SendCommand(ID_FILE_SAVE));
    }
    ASSERT_TRUE(frame->SendCommand(zave::exercise::ergo_bar::kNextButton));
    if (c.stop == PaperCase::AfterNext) {
        ScanUntil(76500);
    } else {
        ScanUntil(95000);
        if (c.stop == PaperCase::InRecovery) {
            ASSERT_TRUE(frame->SendCommand(zave::exercise::ergo_bar::kStartButton));
            ScanUntil(100000);
            if (c.during == PaperCase::CommentInTheLastStage) {
                seeDialog = [](QWidget* modal) {
                    if (auto* comment = zave::docview::FindControl<QLineEdit>(modal, CCommentDlg::kCommentEdit))
                        comment->setText(QStringLiteral("ST depression"));
                };
                ASSERT_TRUE(frame->OnCmdMsg(zave::exercise::ergo_bar::kCommentButton, CommandPhase::Execute, nullptr));
                seeDialog = nullptr;
                ASSERT_EQ(document->GetErgoEventArray().back().name, "ST depression");
            }
            ScanUntil(112000);
        }
    }
    app->yesNoAnswer = IDYES;
    ASSERT_TRUE(frame->SendCommand(kScanStop));
    ASSERT_FALSE(document->IsScanning());
    ASSERT_TRUE(document->IsTestComplete());
    ASSERT_GT(document->GetStudyId(), 0) << "saved at the Stop";
    // Each stage ends where the next stage begins, the last one at the last R wave; it keeps all of
    // that (Complete) or its last seconds, and its window is its start (Complete) or lies its
    // format's seconds before its end.
    const std::vector<TErgoEvent>& rows = document->GetErgoEventArray();
    UINT kept = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::size_t next = i + 1;
        while (next < rows.size() && rows[next].stage < 0)
            ++next;
        if (rows[i].stage < 0)
            continue;
        const int start = i == 0 ? 0 : rows[i].time;
        const int end = next < rows.size() ? rows[next].time : int(document->GetLastQrsFrame());
        const int seconds = c.format == 1 || i == 0 ? 10 : int(c.seconds);
        kept += UINT(end - (c.format == 0 ? start : std::max(start, end - (c.format == 1 ? 10 : int(c.seconds)) * 1000)));
        EXPECT_EQ(rows[i].printTime, c.format == 0 ? rows[i].time : end - seconds * 1000) << rows[i].name;
    }
    const std::vector<QImage> afterTheStop = Pages(PrintFromTheMenu(), "stop");
    ASSERT_GE(afterTheStop.size(), 3u);

    // The study as the Stop's save stored it: No to saving it again.
    app->yesNoAnswer = IDNO;
    OpenTheOnlyStudy();
    ASSERT_TRUE(document->IsStoredStudy());
    ASSERT_FALSE(document->IsOpenedWithoutSignal());
    EXPECT_EQ(document->GetRecordedFrames(), kept);
    const std::vector<QImage> opened = Pages(PrintFromTheMenu(), "opened");
    ASSERT_EQ(opened.size(), afterTheStop.size());
    for (std::size_t page = 0; page < opened.size(); ++page) {
        ASSERT_EQ(opened[page].size(), afterTheStop[page].size());
        int differing = 0;
        for (int y = 0; y < opened[page].height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(opened[page].constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(afterTheStop[page].constScanLine(y));
            for (int x = 0; x < opened[page].width(); ++x)
                differing += a[x] != b[x];
        }
        EXPECT_EQ(differing, 0) << "page " << page + 1 << " of " << opened.size();
    }
}

INSTANTIATE_TEST_SUITE_P(
    FormatsAndStops, PaperAfterTheStop,
    ::testing::Values(PaperCase{"CompleteInAStage", 0, 10, PaperCase::InStage},
                      PaperCase{"CompleteInRecovery", 0, 10, PaperCase::InRecovery},
                      PaperCase{"CompleteAfterNext", 0, 10, PaperCase::AfterNext},
                      PaperCase{"StandardInAStage", 1, 10, PaperCase::InStage},
                      PaperCase{"StandardInRecovery", 1, 10, PaperCase::InRecovery},
                      PaperCase{"StandardAfterNext", 1, 10, PaperCase::AfterNext},
                      PaperCase{"Summary10InAStage", 2, 10, PaperCase::InStage},
                      PaperCase{"Summary20InRecovery", 2, 20, PaperCase::InRecovery},
                      PaperCase{"Summary20AfterNext", 2, 20, PaperCase::AfterNext},
                      PaperCase{"CompleteCommentInRecovery", 0, 10, PaperCase::InRecovery, PaperCase::CommentInTheLastStage},
                      PaperCase{"StandardCommentInRecovery", 1, 10, PaperCase::InRecovery, PaperCase::CommentInTheLastStage},
                      PaperCase{"StandardSaveInAStage", 1, 10, PaperCase::InStage, PaperCase::SaveInAStage},
                      PaperCase{"Summary20SaveInAStage", 2, 20, PaperCase::InStage, PaperCase::SaveInAStage}),
    [](const ::testing::TestParamInfo<PaperCase>& info) { return std::string(info.param.what); });

// A finished test whose signal files are then moved away out of the data folder: opened again,
// the study says that its signal is missing, and no page prints an empty ECG grid. Print last
// 10 seconds prints nothing and says why; the full job leaves the stage pages out, says so, and
// writes the report and results pages to the PDF. Opening the study takes the previous PDF's
// name off the status bar.
TEST_F(Printing, AStudyOpenedWithoutItsSignalPrintsItsReportAndResultsAndNoEmptyGrid)
{
    Start();
    ChoosePatient();
    UseStagePagesWithResults();
    RunATestWithFindings();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(frame->SendCommand(kPrintLastSeconds));
    ASSERT_FALSE(PrintedFile().isEmpty()) << frame->GetStatusBar()->currentMessage().toStdString();

    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_READ), ERROR_SUCCESS);
    std::string dataDir;
    ASSERT_EQ(key.QueryStringValue("DataDir", dataDir), ERROR_SUCCESS);
    std::filesystem::path data = zave::paths::MapWindowsPath(dataDir);
    if (!data.has_filename())
        data = data.parent_path();
    ASSERT_TRUE(std::filesystem::is_directory(data)) << data;
    std::filesystem::rename(data, data.string() + "-moved");

    const int id = document->GetStudyId();
    OpenTheOnlyStudy();
    ASSERT_EQ(document->GetStudyId(), id);
    ASSERT_TRUE(document->IsOpenedWithoutSignal());
    EXPECT_EQ(app->messages.back().rfind("The study was opened without its signal", 0), 0u) << app->messages.back();
    EXPECT_TRUE(frame->GetStatusBar()->currentMessage().isEmpty()) << "the previous study's PDF is not named";

    ASSERT_TRUE(frame->SendCommand(kPrintLastSeconds));
    EXPECT_EQ(app->messages.back(), "There is nothing to print: these pages draw the study's ECG, and the study was "
                                    "opened without its signal. Its report, stage table and results print with "
                                    "\"Preview\" and \"Standard Report Generator\".");
    EXPECT_TRUE(PrintedFile().isEmpty()) << "nothing printed";

    const std::string leftOut = "The stages' ECG and beat-measurement pages are left out: the study was opened "
                                "without its signal. Its report, stage table and results print.";
    ASSERT_TRUE(frame->SendCommand(kFullPreview));
    EXPECT_EQ(app->messages.back(), leftOut);
    ASSERT_NE(Preview(), nullptr);
    const zave::print::TPrintJobState& job = document->GetPrintJobState();
    EXPECT_EQ(job.reportPages, 2);
    EXPECT_EQ(job.resultsPages, 2);
    EXPECT_EQ(Preview()->GetPageTotal(), job.reportPages + job.resultsPages);
    Preview()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const std::size_t told = app->messages.size();
    ASSERT_TRUE(frame->SendCommand(kFilePrint));
    EXPECT_EQ(app->messages.size(), told + 1) << "told once as the job begins";
    EXPECT_EQ(app->messages.back(), leftOut);
    const QString pdf = PrintedFile();
    ASSERT_TRUE(QFileInfo::exists(pdf)) << frame->GetStatusBar()->currentMessage().toStdString();
    const std::vector<QSizeF> pages = PageSizes(pdf);
    ASSERT_EQ(pages.size(), 4u);
    for (const QSizeF& page : pages)
        EXPECT_GT(page.height(), page.width()) << "report and results pages stand; no ECG page lies";
    const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const char* phrase : {"Dolor precordial", "Prueba negativa", "Stage / Comment", "Beat Measurement Trends"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(phrase))) << phrase;
    EXPECT_FALSE(text.contains(QStringLiteral("QTc(ms)"))) << "no stage page with its measurement boxes";
}

// After a test the print menu composes the job: its stage rows are the test's events, a click
// adds a measurement-table page and a results page to the count, Full Preview shows that many
// pages, the menu comes back as the job left it, and its Print writes them to a PDF file.
TEST_F(Printing, ThePrintMenuComposesAFinishedTestsJobThatPreviewsAndPrints)
{
    SetSetting("InstitutionName", "Clinica Central");
    Start();
    ChoosePatient();
    RunATestWithFindings();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Enabled(kPrintMenu));
    const std::vector<TErgoEvent> events = document->GetErgoEventArray();
    ASSERT_GE(events.size(), 3u);

    int opened = 0;
    int count = 0;
    std::string firstMenu;
    seeDialog = [&](QWidget* modal) {
        auto* menu = dynamic_cast<CPrintMenuEcgDlg*>(modal);
        if (!menu || !menu->isVisible())
            return;
        ++opened;
        CGridCtrl* stages = menu->GetGrid(CPrintMenuEcgDlg::kStageGrid);
        CGridCtrl* amplitude = menu->GetGrid(CPrintMenuEcgDlg::kAmplitudeGrid);
        ASSERT_TRUE(stages && amplitude);
        if (opened == 1) {
            EXPECT_EQ(menu->windowTitle(), QStringLiteral("Print Menu"));
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_EQ(stages->GetItemText(int(i) + 1, 0), zave::stage_names::StageDisplayName(events[i].name)) << i;
            const int before = menu->GetPageCount();
            EXPECT_GT(before, 0);
            // The measurement table of the second event and the R amplitude results page.
            ASSERT_EQ(stages->GetItemImage(2, 2), 0);
            ASSERT_EQ(amplitude->GetItemImage(3, 1), 0);
            ASSERT_NO_FATAL_FAILURE(zave::testing::ClickGridCell(stages, 2, 2));
            ASSERT_NO_FATAL_FAILURE(zave::testing::ClickGridCell(amplitude, 3, 1));
            EXPECT_EQ(stages->GetItemImage(2, 2), 1);
            EXPECT_EQ(amplitude->GetItemImage(3, 1), 1);
            EXPECT_TRUE(document->GetPrintJobState().configChanged);
            count = menu->GetPageCount();
            EXPECT_EQ(count, before + 2);
            auto* shown = zave::docview::FindControl<QLabel>(menu, CPrintMenuEcgDlg::kPageCount);
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->text().trimmed(), QString::number(count));
            firstMenu = std::string(ZAVE_TEST_OUTPUT_DIR) + "/print_menu.png";
            menu->grab().save(QString::fromStdString(firstMenu));
            Click(menu, CPrintMenuEcgDlg::kFullPreviewButton);
        } else if (opened == 2) {
            // Back after the preview: the grids as the job had them.
            EXPECT_EQ(stages->GetItemImage(2, 2), 1);
            EXPECT_EQ(amplitude->GetItemImage(3, 1), 1);
            EXPECT_EQ(menu->GetPageCount(), count);
            Click(menu, CPrintMenuEcgDlg::kPrintButton);
        } else {
            Click(menu, CPrintMenuEcgDlg::kExitButton);
        }
    };
    ASSERT_TRUE(frame->SendCommand(kPrintMenu));
    ASSERT_EQ(opened, 1);
    CPrintPreviewWnd* preview = Preview();
    ASSERT_NE(preview, nullptr) << "Full Preview opened the preview";
    EXPECT_EQ(preview->GetPageTotal(), count);
    const zave::print::TPrintJobState& job = document->GetPrintJobState();
    EXPECT_EQ(job.resultsPages, 1);
    EXPECT_EQ(job.tableStagePages, 1);
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The menu comes back, prints, comes back again and is left; leaving asks about the
    // unapplied change (No keeps the stored configuration as it was).
    app->yesNoAnswer = IDNO;
    app->messages.clear();
    ASSERT_TRUE(WaitFor([&] { return opened >= 3 && !QApplication::activeModalWidget(); }, 60000)) << opened;
    seeDialog = nullptr;
    EXPECT_NE(std::find(app->messages.begin(), app->messages.end(), "Do you want to save the changes?"), app->messages.end());
    EXPECT_FALSE(job.configChanged);
    const QString pdf = PrintedFile();
    ASSERT_TRUE(QFileInfo::exists(pdf)) << frame->GetStatusBar()->currentMessage().toStdString();
    const std::vector<QSizeF> pages = PageSizes(pdf);
    EXPECT_EQ(int(pages.size()), count);
    const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const char* expected : {"Dolor precordial", "Prueba negativa", "Souza", "Clinica Central"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(firstMenu.empty());
}

// A stage's beat-measurement page in a running test: the measurement dialog renders its screen
// for the stage's beat without showing itself, and the printed page carries that picture.
TEST_F(Printing, AStageBeatMeasurementPagePrintsTheMeasurementDialogsPicture)
{
    Start();
    ChoosePatient();
    // Only the beat-measurement page of the first stage.
    TConfigPrint config = CPrintMenuControl::GetDefaultConfig();
    config.Ecg.fill(0);
    config.UltimaEcg = config.MaximoEcg = 0;
    config.BeepMetrics[0] = 1;
    CPrintMenuControl control;
    control.SetConfigName(CPrintMenuControl::kTemporaryConfig);
    control.WriteConfig(config);

    ScanUntil(2000);
    ASSERT_TRUE(frame->SendCommand(zave::exercise::ergo_bar::kStartButton));
    ASSERT_TRUE(document->IsTestStarted());
    ASSERT_FALSE(document->GetErgoEventArray().empty());
    // The stage's beat lies 10 steps of 800 ms into its window.
    const int beat = document->GetErgoEventArray().front().time + 8000;
    ScanUntil(UINT(beat + 3000));
    ASSERT_TRUE(WaitFor([&] { return document->GetBeatAt(DWORD(beat)) != nullptr; }, 240000));

    // Any dialog but the print dialog of File Print.
    int dialogsSeen = 0;
    seeDialog = [&](QWidget* dialog) {
        if (qobject_cast<QDialog*>(dialog) && !dialog->inherits("QAbstractPrintDialog"))
            ++dialogsSeen;
    };
    ASSERT_TRUE(frame->SendCommand(kFullPreview));
    CPrintPreviewWnd* preview = Preview();
    ASSERT_NE(preview, nullptr);
    const zave::print::TPrintJobState& job = document->GetPrintJobState();
    ASSERT_EQ(job.beatStagePages, 1);
    const int total = preview->GetPageTotal();
    ASSERT_EQ(total, job.reportPages + 1);
    preview->GoToPage(total);
    EXPECT_EQ(job.pageKind, 1);
    GrabPreview("print_preview_stage_beat");
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_TRUE(frame->SendCommand(kFilePrint));
    seeDialog = nullptr;
    EXPECT_EQ(dialogsSeen, 0) << "no dialog opens inside the preview or the print";
    const QString pdf = PrintedFile();
    ASSERT_TRUE(QFileInfo::exists(pdf)) << frame->GetStatusBar()->currentMessage().toStdString();
    ASSERT_EQ(int(PageSizes(pdf).size()), total);
    const QString last = QString::number(total);
    // One picture, of the dialog's 1021 x 679 pixels, on the lying beat page.
    const QString images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), QStringLiteral("-f"), last,
                                                                  QStringLiteral("-l"), last, pdf});
    const QStringList rows = images.split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(rows.size(), 1) << images.toStdString();
    const QStringList columns = rows[0].simplified().split(u' ');
    ASSERT_GE(columns.size(), 5);
    EXPECT_EQ(columns[3], QStringLiteral("1021"));
    EXPECT_EQ(columns[4], QStringLiteral("679"));
    const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), last, QStringLiteral("-l"), last,
                                                               QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Souza"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %1").arg(total))) << text.toStdString();
}

// Print Setup: its paper and the orientation chosen there reach the next previews, whatever
// orientation a page's job has; its format lists give the Normal format the layout and rhythm
// lead chosen, and keep what they were not asked to change.
TEST_F(Printing, PrintSetupsChoicesChangeTheNextPreview)
{
    using zave::shell::CChoosePrinterDialog;
    Start();
    ScanUntil(6000);
    document->SetNormalPrintFormat(CPrintFormat(3, 4, 0, 25, 1, 0, 0xE00, 100, 0, 0, 0, 0));
    ASSERT_TRUE(frame->SendCommand(kEcgPrintPreview));
    const QImage before = Preview()->GetPageImage();
    EXPECT_NEAR(double(before.width()) / before.height(), 297.0 / 210.0, 0.01) << "A4, lying";
    Preview()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    bool seen = false;
    seeDialog = [&](QWidget* shown) {
        auto* dialog = dynamic_cast<CChoosePrinterDialog*>(shown);
        if (!dialog || std::exchange(seen, true))
            return;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select Printer"));
        auto* first = zave::docview::FindControl<QComboBox>(dialog, CChoosePrinterDialog::kFirstLeadList);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->count(), 1) << "4 : 3 offers D1 alone";
        Choose(dialog, CChoosePrinterDialog::kLayoutList, "2 : 1 ");
        EXPECT_EQ(first->count(), 11);
        Choose(dialog, CChoosePrinterDialog::kRhythmList, "V5");
        auto* paper = zave::docview::FindControl<QComboBox>(dialog, CChoosePrinterDialog::kPaperList);
        ASSERT_NE(paper, nullptr);
        paper->setCurrentIndex(1);  // Letter
        Click(dialog, CChoosePrinterDialog::kLandscapeButton);
        dialog->grab().save(QString::fromUtf8(ZAVE_TEST_OUTPUT_DIR "/select_printer.png"));
    };
    ASSERT_TRUE(frame->SendCommand(kPrintSetup));
    seeDialog = nullptr;
    ASSERT_TRUE(seen);
    EXPECT_EQ(*document->GetNormalPrintFormat(), CPrintFormat(1, 2, 0, 25, 10, 0, 0xE00, 100, 0, 0, 0, 0));

    ASSERT_TRUE(frame->SendCommand(kEcgPrintPreview));
    const QImage after = Preview()->GetPageImage();
    EXPECT_NEAR(double(after.width()) / after.height(), 11.0 / 8.5, 0.01) << "Letter, lying";
    EXPECT_NE(after, before);
    Preview()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The compressed ECG's pages stand upright of themselves; the chosen orientation lays them.
    ASSERT_TRUE(frame->SendCommand(33997 + 2));
    ASSERT_TRUE(frame->SendCommand(kEcgPrintPreview));
    ASSERT_NE(Preview(), nullptr);
    EXPECT_GT(Preview()->GetPageImage().width(), Preview()->GetPageImage().height());
}

// The print position bar shows with the preview and moves the review position, whose page the
// preview then draws; once the preview is closed the bar waits in the frame, and the Toolbars
// dialog offers it and the Print Setup bar.
TEST_F(Printing, ThePrintPositionBarMovesThePreviewedPosition)
{
    Start();
    ScanUntil(12000);
    ASSERT_TRUE(frame->SendCommand(kScanStop));
    ASSERT_TRUE(frame->SendCommand(kEcgPrintPreview));
    CPrintPreviewWnd* preview = Preview();
    ASSERT_NE(preview, nullptr);
    auto* slider = zave::docview::FindControl<QSlider>(preview, CPrintMenuPosition::kSliderId);
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->isVisibleTo(preview));
    EXPECT_EQ(slider->width(), CPrintMenuPosition::kSliderWidth);
    EXPECT_EQ(slider->pageStep(), 2000);
    EXPECT_GE(slider->maximum(), 12000);
    EXPECT_EQ(slider->value(), int(document->GetCurrentPosition()));
    EXPECT_NE(zave::docview::FindControl<QPushButton>(frame->GetPrintSetupBar(), kFormatOptions), nullptr);
    EXPECT_TRUE(frame->GetPrintSetupBar()->isVisibleTo(preview)) << "the Print Setup bar shows with it";

    int redrawn = 0;
    preview->onPageRendered = [&](int) { ++redrawn; };
    const int target = document->GetCurrentPosition() > 6000 ? 3000 : 9000;
    slider->setValue(target);
    EXPECT_EQ(document->GetCurrentPosition(), DWORD(target));
    EXPECT_EQ(redrawn, 1) << "the page of the new position is drawn";
    preview->onPageRendered = nullptr;
    GrabPreview("print_preview_position_bar");

    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Preview(), nullptr);
    EXPECT_EQ(frame->GetPrintPositionBar()->parentWidget(), frame);
    EXPECT_FALSE(frame->GetPrintPositionBar()->isVisible());
    EXPECT_FALSE(frame->GetPrintSetupBar()->isVisible());

    QStringList listed;
    seeDialog = [&](QWidget* dialog) {
        if (auto* list = zave::docview::FindControl<QListWidget>(dialog, zave::shell::ids::IDC_BAR_LIST))
            for (int i = 0; i < list->count(); ++i)
                listed << list->item(i)->text();
    };
    ASSERT_TRUE(frame->SendCommand(zave::shell::ids::ID_VIEW_TOOLBARS));
    seeDialog = nullptr;
    EXPECT_TRUE(listed.contains(QStringLiteral("Print Position"))) << listed.join(u',').toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("Print Setup"))) << listed.join(u',').toStdString();
}

namespace {

class PrintedLanguage : public Printing, public ::testing::WithParamInterface<const char*> {};

}  // namespace

// A finished test's whole job (report, results and stage pages with their measurement boxes)
// printed in each language holds no word of another of the program's languages.
TEST_P(PrintedLanguage, AFinishedTestsPagesShowOnlyTheChosenLanguage)
{
    const std::string library = GetParam();
    Start(library.c_str());
    ChoosePatient();
    UseStagePagesWithResults();
    RunATestWithFindings();
    ASSERT_FALSE(HasFatalFailure());
    // The physician's own words are data of any language: the report holds none here.
    zave::paths::WriteFileAtomically(CMervaneDoc::FindingsFilePath(document->GetReportId()), "[Laudo]\r\nSave=Yes\r\n");

    // The full preview plans the job that File Print prints.
    ASSERT_TRUE(frame->SendCommand(kFullPreview));
    ASSERT_NE(Preview(), nullptr);
    Preview()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(frame->SendCommand(kFilePrint));
    const QString pdf = PrintedFile();
    ASSERT_TRUE(QFileInfo::exists(pdf)) << frame->GetStatusBar()->currentMessage().toStdString();
    const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.contains(QStringLiteral("Souza"))) << "pdftotext (poppler-utils) read the pages";
    const zave::testing::ForeignWords words = zave::testing::ForeignWords::FromLanguageLibraries();
    const auto language = zave::testing::ForeignWords::OfLibrary(library);
    // The protocols' names are the user's words ("Bicycle 25 W"), printed as written.
    std::set<QString> names;
    for (const auto& protocol : frame->GetErgoProtocols())
        for (const QString& word : zave::testing::ForeignWords::Words(QString::fromStdString(protocol->GetName())))
            names.insert(word.toLower());
    QStringList faults;
    for (const QString& line : text.split(u'\n')) {
        QStringList foreign = words.In(line, language);
        foreign.removeIf([&](const QString& word) { return names.count(word.toLower()) != 0; });
        if (!foreign.isEmpty())
            faults << foreign.join(QStringLiteral(", ")) + QStringLiteral(" in \"") + line.simplified() + u'"';
    }
    faults.removeDuplicates();
    EXPECT_TRUE(faults.isEmpty()) << library << ":\n" << faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Libraries, PrintedLanguage, ::testing::Values("ZAVE-Eng", "ZAVE-Esp", "ZAVE-Por"));

