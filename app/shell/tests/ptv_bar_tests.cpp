// The late-potential bar in the running program: the Toolbars dialog shows it, its buttons run
// the view's late-potential commands on a live recording, its labels count the beats, and it
// opens the analysis dialog. Pictures of the bar and the dialog go to the test's folder.
#include "fast_signal_fixture.h"

#include "zave/views/mervane_view.h"
#include "zave/testing/ptv/ptv_signal.h"
#include "zave/analysis/ptv_dlg.h"
#include "zave/database/ui/study_dialogs.h"
#include "zave/exercise/ergo_bar_rules.h"
#include "zave/grid/grid_ctrl.h"
#include "zave/draw/recorder.h"
#include "zave/print/page_geometry.h"
#include "zave/print/print_run.h"
#include "zave/print/ui/print_commands.h"
#include "zave/print/ui/print_preview_wnd.h"
#include "zave/docview/wnd.h"
#include "zave/paths.h"
#include "zave/shell/ptv_ctrl_bar.h"
#include "zave/shell/resource_ids.h"
#include "zave/sound.h"
#include "zave/testing/recording_player.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <fstream>
#include <iterator>
#include <set>

using namespace shell_test;
namespace fs = std::filesystem;

namespace {

constexpr UINT kScanStart = 32771;
constexpr UINT kScanStop = 32830;
constexpr UINT kEcgPrintPreview = 33942;

class PtvBar : public FastSignalFixture {
protected:
    PtvBar() { previous_ = zave::sound::SetPlayer(std::make_shared<zave::sound::RecordingPlayer>()); }
    ~PtvBar() override
    {
        if (document && document->IsScanning())
            document->OnScanStop();
        Stop();
        zave::sound::SetPlayer(previous_);
    }
    CPtvCtrlBar* Bar() const { return frame->GetPtvCtrlBar(); }
    QPushButton* Button(UINT id) const { return zave::docview::FindControl<QPushButton>(Bar()->GetBody(), int(id)); }
    std::string Label(int id) const
    {
        return zave::docview::FindControl<QLabel>(Bar()->GetBody(), id)->text().toStdString();
    }
    void Refresh() const { frame->UpdateCommandStates(); }
    static fs::path Base() { return zave::paths::DataRoot() / "Db" / "DataDir" / "Ptv"; }
    // Shows the bar as the user does: View, Toolbars, its entry checked, OK.
    void ShowBarFromTheToolbarsDialog()
    {
        QTimer::singleShot(0, [] {
            auto* list = zave::docview::FindControl<QListWidget>(QApplication::activeModalWidget(),
                                                                 int(zave::shell::ids::IDC_BAR_LIST));
            ASSERT_NE(list, nullptr);
            QListWidgetItem* last = list->item(list->count() - 1);
            EXPECT_EQ(last->text(), "Late Potentials");
            EXPECT_EQ(last->checkState(), Qt::Unchecked);
            last->setCheckState(Qt::Checked);
            qobject_cast<QDialog*>(QApplication::activeModalWidget())->accept();
        });
        ASSERT_TRUE(frame->SendCommand(zave::shell::ids::ID_VIEW_TOOLBARS));
    }

private:
    std::shared_ptr<zave::sound::Player> previous_;
};

TEST_F(PtvBar, ButtonsRecordTheLiveSignalAndCountItsBeats)
{
    Start();
    ASSERT_NE(Bar(), nullptr);
    EXPECT_FALSE(Bar()->isVisible());
    ShowBarFromTheToolbarsDialog();
    EXPECT_TRUE(Bar()->isVisible());

    Refresh();
    EXPECT_TRUE(Button(33991)->isEnabled());
    EXPECT_TRUE(Button(33992)->isEnabled());
    EXPECT_FALSE(Button(33993)->isEnabled());  // nothing recorded to process
    EXPECT_TRUE(Button(33994)->isEnabled());
    EXPECT_TRUE(Button(33996)->isEnabled());
    EXPECT_EQ(Label(1559), "Beat process : 0");
    EXPECT_EQ(Label(1560), "Beat accept : 0");

    // STOP PTV before START PTV.
    Button(33992)->click();
    ASSERT_FALSE(app->messages.empty());
    EXPECT_EQ(app->messages.back(), "You must enable PTV acquisition before you select this option");

    // A live recording: START PTV after three seconds, STOP PTV two seconds later.
    ASSERT_TRUE(frame->SendCommand(kScanStart));
    ASSERT_TRUE(WaitFor([&] { return document->GetCurrentTime() >= 3000; }, 60000));
    Button(33991)->click();
    EXPECT_TRUE(document->IsPtvRecording());
    const DWORD start = DWORD(document->GetPtvStart());
    EXPECT_GE(start, 3000u);
    ASSERT_TRUE(WaitFor([&] { return document->GetCurrentTime() >= start + 2000 && document->GetPtvBeatCount() > 0; },
                        60000));
    Refresh();
    EXPECT_EQ(Label(1559), "Beat process : " + std::to_string(document->GetPtvBeatCount()));
    EXPECT_TRUE(Button(33993)->isEnabled());
    Button(33992)->click();
    const fs::path file = Base() / "new-1" / "ECG.DAT";
    ASSERT_TRUE(fs::exists(file));
    const auto size = fs::file_size(file);
    EXPECT_GE(size, 2000u * 6u);
    EXPECT_EQ(size % 6, 0u);
    // The synthesized leads X, Y, Z are not flat.
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::set<std::string> values;
    for (std::size_t i = 0; i + 6 <= bytes.size(); i += 600)
        values.insert(bytes.substr(i, 6));
    EXPECT_GT(values.size(), 3u);

    // PROCESS while the study runs waits for its end.
    Button(33993)->click();
    EXPECT_EQ(app->messages.back(), "Wait until the study has ended");
    document->OnScanStop();
    // After the end, a recording of five minutes or less is refused.
    Button(33993)->click();
    EXPECT_EQ(app->messages.back(),
              "The recording is too short for the late-potential analysis: it must be longer than 5 minutes.");

    // ELECTRODE names a program that is not there, and starts one that is.
    const fs::path missing = dataRoot.path() / "Electrode.exe";
    SetSetting("ElectrodeProgram", missing.string().c_str());
    Button(33994)->click();
    EXPECT_EQ(app->messages.back(), "The program " + missing.string() + " cannot be found or cannot be run.");
    const fs::path mark = dataRoot.path() / "electrode.ran";
    std::ofstream(missing) << "#!/bin/sh\n: > '" << mark.string() << "'\n";
    fs::permissions(missing, fs::perms::owner_all);
    const std::size_t told = app->messages.size();
    Button(33994)->click();
    EXPECT_TRUE(WaitFor([&] { return fs::exists(mark); }, 20000));
    EXPECT_EQ(app->messages.size(), told);

    Bar()->grab().save(QString::fromUtf8(ZAVE_TEST_OUTPUT_DIR) + "/ptv_bar.png");
    Grab("ptv_bar_in_frame");
}

TEST_F(PtvBar, AnalysisOpensTheDialogOfTheActiveView)
{
    Start();
    Bar()->show();
    Refresh();
    auto* view = dynamic_cast<CMervaneView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetPtvDlg(), nullptr);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CPtvDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = dialog == view->GetPtvDlg();
        EXPECT_TRUE(zave::docview::FindControl<QPushButton>(dialog, CPtvDlg::kPrintButton)->isEnabled());
        dialog->grab().save(QString::fromUtf8(ZAVE_TEST_OUTPUT_DIR) + "/ptv_analysis_dialog.png");
        dialog->reject();
    });
    Button(33996)->click();
    EXPECT_TRUE(shown);
}

// Print of a processed analysis previews the late-potential pages the print options choose,
// lying, each under the print header with its plots.
TEST_F(PtvBar, PrintOfTheAnalysisPreviewsTheChosenPages)
{
    const fs::path folder = dataRoot.path() / "ptv-input";
    fs::create_directories(folder);
    ptv_testing::WriteFile(folder / "ECG.DAT", ptv_testing::MakeRecording(300, 800, ptv_testing::BeatShape{10, 3}));
    SetSetting("PtvPath", (folder.string() + "/").c_str());
    SetSetting("PtvPrintTemporal", DWORD(1));
    SetSetting("PtvPrintFrontal", DWORD(0));
    SetSetting("PtvPrintFase", DWORD(1));
    Start();
    Bar()->show();
    Refresh();

    // The dialog is driven here, not answered by the fixture, while it processes.
    answerDialogs->stop();
    bool printed = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CPtvDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        zave::docview::FindControl<QPushButton>(dialog, CPtvDlg::kProcessButton)->click();
        dialog->WaitForProcessing();
        ASSERT_TRUE(dialog->IsProcessed());
        zave::docview::FindControl<QPushButton>(dialog, CPtvDlg::kPrintButton)->click();
        printed = dialog->result() == QDialog::Accepted;
    });
    Button(33996)->click();
    answerDialogs->start(50);
    ASSERT_TRUE(printed);

    CPrintPreviewWnd* preview = frame->GetPrintCommands()->GetPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(document->GetPrintJobState().flags.PrintPtvJob);
    ASSERT_EQ(preview->GetPageTotal(), 2) << "the time domain and the phase view";
    // Ink in the plot area, and coloured ink (the phase view's colour maps) only on page 2.
    const auto count = [](const QImage& page, bool coloured) {
        int n = 0;
        for (int y = page.height() / 4; y < page.height() * 3 / 4; y += 2)
            for (int x = 0; x < page.width(); x += 2) {
                const QColor c = page.pixelColor(x, y);
                n += coloured ? c.saturation() > 100 && c.value() > 60 : qGray(c.rgb()) < 128;
            }
        return n;
    };
    std::vector<QImage> pages;
    for (int page = 1; page <= 2; ++page) {
        preview->GoToPage(page);
        pages.push_back(preview->GetPageImage());
        EXPECT_GT(pages.back().width(), pages.back().height()) << "page " << page << " lies";
        EXPECT_GT(count(pages.back(), false), 200) << "page " << page;
        pages.back().save(QString::fromUtf8(ZAVE_TEST_OUTPUT_DIR) + QStringLiteral("/ptv_print_page_%1.png").arg(page));
    }
    EXPECT_GT(count(pages[1], true), 20 * count(pages[0], true) + 100);
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->GetPrintCommands()->GetPreview(), nullptr);

    // With no page chosen Print says so and nothing opens.
    for (const char* name : {"PtvPrintTemporal", "PtvPrintFrontal", "PtvPrintFase"})
        SetSetting(name, DWORD(0));
    answerDialogs->stop();
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CPtvDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        zave::docview::FindControl<QPushButton>(dialog, CPtvDlg::kPrintButton)->click();
    });
    Button(33996)->click();
    answerDialogs->start(50);
    EXPECT_EQ(app->messages.back(), "No late-potential page is chosen for printing (Config).");
    EXPECT_EQ(frame->GetPrintCommands()->GetPreview(), nullptr);
}

// START PTV shows the orthogonal leads; the paper keeps the channels the screens showed before
// it. The ECG page of the current position carries the same lead labels (rhythm strip D2) before
// START PTV, while the late potentials are recorded, after STOP PTV, after the test's save and in
// the study opened again.
TEST_F(PtvBar, TheRecordingChangesNoPrintedLead)
{
    Start();
    const auto scanUntil = [&](DWORD frames) {
        if (!document->IsScanning()) {
            EXPECT_TRUE(frame->SendCommand(kScanStart));
        }
        EXPECT_TRUE(WaitFor([&] { return document->GetCurrentTime() >= frames; }, 240000)) << frames;
    };
    // The ECG page of the current position as the print run that drives the preview and the
    // printer draws it: its lead labels (the rhythm strip's first, then the cells column by
    // column), and the points of its traces.
    struct Page {
        std::string leads, traces;
    };
    const auto printPage = [&] {
        zave::print::PrintStudy& study = document->GetPrintStudy();
        zave::print::ApplyPrintCommand(study.GetPrintJobState().flags, int(kEcgPrintPreview), false,
                                       document->IsScanning());
        zave::print::PrintRun run(study);
        zave::draw::Recorder recorder(zave::draw::Recorder::Printer(254));
        CDC dc(recorder);
        CPrintInfo info;
        info.SetMaxPage(UINT(run.Begin(RECT{0, 0, 21000, -29700})));
        info.m_nCurPage = 1;
        zave::print::PreparePrintingDC(dc, info);
        run.PrintPage(dc, info);
        static const std::set<std::string> names = {"D1", "D2", "D3", "aVr", "aVl", "aVf", "V1", "V2",
                                                    "V3", "V4", "V5", "V6", "X",   "Y",   "Z"};
        Page page;
        for (const std::string& text : recorder.Texts())
            if (names.count(text))
                page.leads += (page.leads.empty() ? "" : " ") + text;
        for (const zave::draw::Primitive& trace : recorder.OfKind(zave::draw::PrimitiveKind::Polyline)) {
            for (const POINT& point : trace.points)
                page.traces += std::to_string(point.x) + "," + std::to_string(point.y) + " ";
            page.traces += "\n";
        }
        return page;
    };
    const auto printedLeads = [&] { return printPage().leads; };
    const std::string expected = "D2 D1 D2 D3 aVr aVl aVf V1 V2 V3 V4 V5 V6";

    scanUntil(3000);
    EXPECT_EQ(printedLeads(), expected) << "before START PTV";
    ASSERT_TRUE(frame->SendCommand(33991));
    ASSERT_TRUE(document->IsPtvRecording());
    ASSERT_EQ(document->GetMonitoringProtocol()->GetProtocolName(), "X Y Z") << "the screens show X, Y and Z";
    scanUntil(DWORD(document->GetPtvStart()) + 2000);
    EXPECT_EQ(printedLeads(), expected) << "while the late potentials are recorded";
    ASSERT_TRUE(frame->SendCommand(33992));
    ASSERT_TRUE(fs::exists(Base() / "new-1" / "ECG.DAT"));
    EXPECT_EQ(printedLeads(), expected) << "after STOP PTV";

    // A test, whose Stop saves the study.
    ASSERT_TRUE(frame->SendCommand(zave::exercise::ergo_bar::kStartButton));
    ASSERT_TRUE(document->IsTestStarted());
    scanUntil(20000);
    ASSERT_TRUE(frame->SendCommand(zave::exercise::ergo_bar::kNextButton));
    ASSERT_TRUE(WaitFor([&] { return document->GetLastQrsFrame() > CMervaneDoc::kLeastSavedQrsFrame; }, 240000));
    app->yesNoAnswer = IDYES;
    ASSERT_TRUE(frame->SendCommand(kScanStop));
    ASSERT_TRUE(document->IsTestComplete());
    const int id = document->GetStudyId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(printedLeads(), expected) << "after the save";

    // File > Open Study of the stored study.
    seeDialog = [](QWidget* modal) {
        if (auto* search = dynamic_cast<CSearchTest*>(modal)) {
            CGridCtrl* grid = search->GetGrid();
            grid->SetSelectedRange(1, 0, 1, grid->GetColumnCount() - 1);
            search->OnOK();
        }
    };
    ASSERT_TRUE(frame->SendCommand(CMervaneDoc::kOpenStudyCommand));
    seeDialog = nullptr;
    ASSERT_EQ(document->GetStudyId(), id);
    ASSERT_FALSE(document->IsOpenedWithoutSignal());
    ASSERT_EQ(document->GetMonitoringProtocol()->GetProtocolName(), "X Y Z") << "as the study was saved";
    const Page opened = printPage();
    EXPECT_EQ(opened.leads, expected) << "in the study opened again";
    // Its screens switched to the twelve leads, the page is the same, trace for trace: each cell
    // draws the input it names.
    ASSERT_TRUE(frame->SendCommand(CMervaneDoc::kFirstLeadListCommand));
    ASSERT_EQ(document->GetMonitoringProtocol()->GetProtocolName(), "12 Leads");
    const Page twelve = printPage();
    EXPECT_EQ(twelve.leads, expected);
    EXPECT_FALSE(opened.traces.empty());
    EXPECT_TRUE(opened.traces == twelve.traces) << "the traces differ";
}

TEST_F(PtvBar, TextsAreInTheChosenLanguage)
{
    Start("ZAVE-Esp");
    Bar()->show();
    Refresh();
    EXPECT_EQ(Bar()->windowTitle(), "Potenciales tardíos");
    EXPECT_EQ(Button(33993)->text(), "PROCESAR");
    EXPECT_EQ(Button(33996)->text(), "ANÁLISIS");
    EXPECT_EQ(Label(1560), "Latidos aceptados : 0");
    Bar()->grab().save(QString::fromUtf8(ZAVE_TEST_OUTPUT_DIR) + "/ptv_bar_esp.png");
}

}  // namespace
