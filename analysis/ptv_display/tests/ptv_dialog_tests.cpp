// The analysis dialog and the options dialog as the user drives them: buttons, a processing
// run on its thread, the views, the options and the chosen language. Pictures of the dialogs
// and of the printed variants go to the test's output folder.
#include "zave/testing/ptv/ptv_signal.h"
#include "zave/testing/temp_data_root.h"
#include "zave/analysis/ptv_config.h"
#include "zave/analysis/ptv_dlg.h"
#include "zave/core/settings.h"
#include "zave/docview/app.h"
#include "zave/docview/wnd.h"
#include "zave/draw/dc.h"
#include "zave/draw/painter_device.h"
#include "zave/registry.h"
#include "zave/resources.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <thread>

namespace {

using namespace zave::analysis;
using zave::docview::FindControl;

// Stands in for the application's message box: each text that would be shown is appended to
// messages in order and the answer is always IDOK, so tests can compare exactly which messages a
// dialog raised and how many.
class MessageApp : public CWinApp {
public:
    int DoMessageBox(const std::string& text, UINT) override
    {
        messages.push_back(text);
        return IDOK;
    }
    std::vector<std::string> messages;
};

// Polls the condition while pumping Qt events in slices of up to 10 ms plus a 1 ms sleep, so
// signals queued from a processing thread are delivered between polls; returns false once more
// than 60000 ms have passed without the condition holding.
bool WaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Each test starts with the English resource library and its own TempDataRoot; TearDown clears the
// resource library so a language switched to inside one test does not carry into the next.
class PtvDialogTest : public ::testing::Test {
protected:
    void SetUp() override { UseLanguage("ZAVE-Eng"); }
    void TearDown() override { zave::resources::SetResourceLibrary(nullptr); }

    static void UseLanguage(const char* name)
    {
        // A failed load is reported with the loader's own error text; on success the library
        // becomes the one that the dialogs read their texts from.
        auto loaded = zave::resources::LoadLanguageLibrary(name);
        ASSERT_TRUE(loaded.library) << loaded.error;
        zave::resources::SetResourceLibrary(loaded.library);
    }
    static CRegKey General()
    {
        // Creates the general settings key if it is absent and opens it; each call returns a new
        // key object over the same stored values.
        CRegKey key;
        key.Create(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey);
        return key;
    }
    // The input file of "Procesar": a recording with a late potential, in a folder that the
    // setting PtvPath names.
    std::filesystem::path WriteInput(int seconds)
    {
        const auto folder = root.path() / "ptv";
        std::filesystem::create_directories(folder);
        ptv_testing::WriteFile(folder / "ECG.DAT",
                               ptv_testing::MakeRecording(seconds, 800, ptv_testing::BeatShape{10, 3}));
        // Pointing PtvPath at the folder is what makes a later "Process" click read this ECG.DAT.
        UseInputFolder(folder);
        return folder / "ECG.DAT";
    }
    static void UseInputFolder(const std::filesystem::path& folder)
    {
        // The folder is stored with a trailing slash, so the setting followed by the file name
        // gives the path that the error text in AnInputThatCannotBeOpenedIsNamed expects.
        General().SetStringValue("PtvPath", (folder.string() + "/").c_str());
    }
    static QPushButton* Button(const QWidget& dialog, int id) { return FindControl<QPushButton>(&dialog, id); }
    static bool IsBlank(const QImage& image)
    {
        // Only every third pixel in each direction is sampled; any sampled pixel that is not pure
        // white makes the image non-blank, and an image with no pixels counts as blank.
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    return false;
        return true;
    }
    static void Save(QWidget& widget, const char* name)
    {
        // Showing the widget and processing pending events lets it lay out and paint before grab()
        // captures it; the PNG overwrites any earlier one of the same name.
        widget.show();
        QCoreApplication::processEvents();
        widget.grab().save(QString::fromUtf8(ZAVE_TEST_OUTPUT_DIR) + "/" + name + ".png");
    }
    // A landscape page of 297 x 210 mm in hundredths of a millimetre, y upwards, with the
    // late-potential page's plot rectangle.
    static void SavePage(const char* name, const std::function<void(CDC&, const RECT&)>& draw)
    {
        // The image is the page at 5 pixels per millimetre, and the window extent is the page in
        // hundredths of a millimetre; the negative viewport height flips y, so logical y grows
        // upwards and the page lies at negative y. For example, logical (500, -5000) maps to pixel
        // (25, 250).
        QImage page(1485, 1050, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            zave::draw::PainterDevice device(painter, zave::draw::PainterDevice::ForImage(page));
            CDC dc(device);
            dc.SetMapMode(MM_ANISOTROPIC);
            dc.SetWindowExt(29700, 21000);
            dc.SetViewportExt(page.width(), -page.height());
            draw(dc, RECT{500, -5000, 29200, -19000});
        }
        page.save(QString::fromUtf8(ZAVE_TEST_OUTPUT_DIR) + "/" + name + ".png");
    }

    zave::testing::TempDataRoot root;
    MessageApp app;
};

TEST_F(PtvDialogTest, ViewsAskForAProcessingFirstAndPrintWaitsForItsCaller)
{
    // Before any processing the Print button is disabled, and each view button only raises "First
    // select PROCESS" without drawing anything on the canvas.
    CPtvDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "LPA");
    const std::pair<int, const char*> buttons[] = {{1550, "Process"}, {1551, "Temporal"}, {1552, "Frontal"},
                                                   {1553, "Phase"},     {1562, "Config"},   {1554, "Print"},
                                                   {2, "Exit"}};
    for (const auto& [id, text] : buttons) {
        ASSERT_NE(Button(dialog, id), nullptr) << id;
        EXPECT_EQ(Button(dialog, id)->text(), text);
    }
    EXPECT_FALSE(Button(dialog, 1554)->isEnabled());
    for (int id : {1551, 1552, 1553})
        Button(dialog, id)->click();
    EXPECT_EQ(app.messages, std::vector<std::string>(3, "First select PROCESS"));
    EXPECT_TRUE(IsBlank(dialog.GetCanvas()));
    // With Print enabled but nothing yet printed by a caller, a click raises a fourth message and
    // leaves the dialog's result at 0 instead of accepting it.
    dialog.EnablePrint(true);
    Button(dialog, 1554)->click();
    EXPECT_EQ(app.messages.size(), 4u);
    EXPECT_EQ(dialog.result(), 0);
}

TEST_F(PtvDialogTest, ProcessingShowsItsProgressThenEveryView)
{
    WriteInput(300);
    CPtvDlg dialog;
    dialog.show();
    // The run goes on a thread: the button is disabled at once, and WaitForProcessing blocks until
    // the run ends and its success message has arrived.
    Button(dialog, 1550)->click();
    EXPECT_FALSE(Button(dialog, 1550)->isEnabled());  // one run at a time
    dialog.WaitForProcessing();
    EXPECT_EQ(app.messages, std::vector<std::string>{"PROCESSED SUCCESSFULLY"});
    EXPECT_TRUE(Button(dialog, 1550)->isEnabled());
    EXPECT_TRUE(dialog.IsProcessed());
    // The last progress: labels, counts and the three averaged beats.
    const QImage& canvas = dialog.GetCanvas();
    // QImage::copy takes x, y, width and height: the first region holds the labels and counts, the
    // second the three averaged beats.
    EXPECT_FALSE(IsBlank(canvas.copy(0, 40, 160, 140)));
    EXPECT_FALSE(IsBlank(canvas.copy(170, 100, 550, 400)));
    Save(dialog, "ptv_dialog_progress");

    PtvParameters changed;
    changed.beatsToProcess = 100;
    changed.matchingLead = kPtvLeadZ;
    changed.windowFunction = kPtvHanning;
    // Parameters set just before a view click are discarded, because each of the Frontal and Phase
    // views resets them to the defaults.
    dialog.SetParameters(changed);
    Button(dialog, 1552)->click();
    EXPECT_EQ(dialog.GetParameters(), PtvParameters{});  // "Frontal" starts from the defaults
    EXPECT_TRUE(dialog.IsTimeDomainCurrent());
    Save(dialog, "ptv_dialog_frontal");
    dialog.SetParameters(changed);
    Button(dialog, 1553)->click();
    EXPECT_EQ(dialog.GetParameters(), PtvParameters{});
    Save(dialog, "ptv_dialog_phase");
    Button(dialog, 1551)->click();
    Save(dialog, "ptv_dialog_temporal");
    // After a successful run the view clicks raise no further messages, so only the success
    // message remains.
    EXPECT_EQ(app.messages.size(), 1u);

    // The printed variants, on a landscape page.
    SavePage("ptv_print_time_domain", [&](CDC& dc, const RECT& plot) { dialog.PrintTimeDomain(&dc, plot); });
    // The spectra are computed here, before the two frequency-domain prints; the time-domain print
    // above needs only the time-domain result.
    dialog.ComputeSpectra();
    SavePage("ptv_print_frontal", [&](CDC& dc, const RECT& plot) { dialog.PrintFrontal(&dc, plot); });
    SavePage("ptv_print_phase", [&](CDC& dc, const RECT& plot) { dialog.PrintPhase(&dc, plot); });

    // Print closes with OK once the caller prints.
    dialog.EnablePrint(true);
    Button(dialog, 1554)->click();
    // Once printing is enabled, Print accepts the dialog, and the caller then does the printing.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(PtvDialogTest, AnInputThatCannotBeOpenedIsNamed)
{
    // The folder exists but holds no ECG.DAT, so the run fails while opening its input and names
    // the full path it tried.
    const auto folder = root.path() / "empty";
    std::filesystem::create_directories(folder);
    UseInputFolder(folder);
    CPtvDlg dialog;
    Button(dialog, 1550)->click();
    dialog.WaitForProcessing();
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0], "The input file " + (folder / "ECG.DAT").string() + " cannot be opened.");
    EXPECT_FALSE(dialog.IsProcessed());
}

TEST_F(PtvDialogTest, ClosingTheDialogEndsARunWithoutATale)
{
    WriteInput(300);
    CPtvDlg dialog;
    dialog.show();
    // Exit is clicked while the run is still going: the run must already be stopped when the click
    // returns, and the dialog hidden.
    Button(dialog, 1550)->click();
    Button(dialog, 2)->click();
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_FALSE(dialog.isVisible());
    QElapsedTimer settle;
    settle.start();
    // WaitFor serves here as a 200 ms wait that keeps pumping events, so any message or button
    // change still queued from the stopped thread would arrive before the checks below.
    WaitFor([&] { return settle.elapsed() > 200; });
    EXPECT_TRUE(app.messages.empty());
    EXPECT_TRUE(Button(dialog, 1550)->isEnabled());
}

TEST_F(PtvDialogTest, ThePrintChoicesGiveThePagesOfAPrintJob)
{
    // Pages 1, 2 and 3 stand for the temporal, frontal and phase prints, in that order. Any
    // non-zero setting counts as chosen (7 gives page 1), and no choice gives an empty job.
    const struct {
        DWORD temporal, frontal, phase;
        std::vector<int> pages;
    } cases[] = {
        {1, 1, 1, {1, 2, 3}},
        {0, 1, 0, {2}},
        {7, 0, 1, {1, 3}},
        {0, 0, 0, {}},
    };
    CRegKey key = General();
    for (const auto& c : cases) {
        key.SetDWORDValue("PtvPrintTemporal", c.temporal);
        key.SetDWORDValue("PtvPrintFrontal", c.frontal);
        key.SetDWORDValue("PtvPrintFase", c.phase);
        EXPECT_EQ(ChosenPtvPrintPages(), c.pages) << c.temporal << c.frontal << c.phase;
    }
}

TEST_F(PtvDialogTest, OptionsRoundTripThroughTheSettingsAndTheNextRun)
{
    CRegKey key = General();
    key.SetDWORDValue("PtvPrintTemporal", 1);
    key.SetDWORDValue("PtvPrintFrontal", 0);
    key.SetDWORDValue("PtvPrintFase", 1);
    // A stored 0 reads back as FALSE.
    EXPECT_EQ(CPtvConfig::GetPtvPrintFrontal(), FALSE);
    key.DeleteValue("PtvPrintFase");
    // A missing value reads as TRUE.
    EXPECT_EQ(CPtvConfig::GetPtvPrintFase(), TRUE);  // missing: the first run's choice
    key.SetDWORDValue("PtvPrintFase", 1);

    {
        CPtvConfig config;
        config.OnInitDialog();
        // Checkboxes 1563 to 1565 mirror PtvPrintTemporal, PtvPrintFrontal and PtvPrintFase, which
        // were stored above as 1, 0 and 1. The edit boxes open at their default texts.
        EXPECT_TRUE(FindControl<QCheckBox>(&config, 1563)->isChecked());
        EXPECT_FALSE(FindControl<QCheckBox>(&config, 1564)->isChecked());
        EXPECT_TRUE(FindControl<QCheckBox>(&config, 1565)->isChecked());
        EXPECT_EQ(FindControl<QLineEdit>(&config, 1566)->text(), "350");
        EXPECT_EQ(FindControl<QLineEdit>(&config, 1567)->text(), "50");
        EXPECT_EQ(FindControl<QLineEdit>(&config, 1568)->text(), "15");
        // Buttons 1569 to 1571 choose lead X, Y or Z and 1572 to 1574 choose Blackman, Hamming or
        // Hanning. They are exclusive, so choosing Y unchecks X.
        FindControl<QPushButton>(&config, 1570)->click();  // Y
        FindControl<QPushButton>(&config, 1573)->click();  // Hamming
        EXPECT_FALSE(FindControl<QPushButton>(&config, 1569)->isChecked());
        EXPECT_TRUE(FindControl<QPushButton>(&config, 1570)->isChecked());
        EXPECT_EQ(config.GetChoices().leadY, 1);
        EXPECT_EQ(config.GetChoices().hamming, 1);
        EXPECT_EQ(config.GetChoices().blackman, 0);
        // Opened again: X and Blackman, whatever was chosen before.
        config.OnInitDialog();
        EXPECT_TRUE(FindControl<QPushButton>(&config, 1569)->isChecked());
        EXPECT_TRUE(FindControl<QPushButton>(&config, 1572)->isChecked());
        EXPECT_EQ(config.GetChoices().leadY, 0);
        Save(config, "ptv_options");
    }

    // Through the analysis dialog's Config button, with the real options dialog.
    CPtvDlg dialog;
    // Clicking Config blocks inside the options dialog's modal loop, so this zero-delay timer runs
    // only once that loop is running. It drives the dialog found as the active modal widget and
    // closes it with OK (id 1). A failed ASSERT here ends only the lambda.
    QTimer::singleShot(0, [] {
        auto* config = dynamic_cast<CPtvConfig*>(QApplication::activeModalWidget());
        ASSERT_NE(config, nullptr);
        FindControl<QCheckBox>(config, 1564)->click();
        FindControl<QCheckBox>(config, 1563)->click();
        // "400abc" keeps its leading digits, giving 400 beats, and the empty renewal text gives 0.
        // The noise edit is left alone, so its value stays at the default.
        FindControl<QLineEdit>(config, 1566)->setText("400abc");
        FindControl<QLineEdit>(config, 1568)->setText("");
        FindControl<QPushButton>(config, 1571)->click();  // Z
        FindControl<QPushButton>(config, 1574)->click();  // Hanning
        FindControl<QPushButton>(config, 1)->click();
    });
    Button(dialog, 1562)->click();
    PtvParameters expected;
    expected.beatsToProcess = 400;
    expected.renewalInterval = 0;
    expected.matchingLead = kPtvLeadZ;
    expected.windowFunction = kPtvHanning;
    EXPECT_EQ(dialog.GetParameters(), expected);
    // The checkbox clicks above turned temporal off and frontal on; the phase choice was not
    // touched and stays stored as TRUE.
    EXPECT_EQ(CPtvConfig::GetPtvPrintTemporal(), FALSE);
    EXPECT_EQ(CPtvConfig::GetPtvPrintFrontal(), TRUE);
    EXPECT_EQ(CPtvConfig::GetPtvPrintFase(), TRUE);

    // Cancel changes nothing.
    QTimer::singleShot(0, [] {
        auto* config = dynamic_cast<CPtvConfig*>(QApplication::activeModalWidget());
        ASSERT_NE(config, nullptr);
        FindControl<QCheckBox>(config, 1565)->click();
        // Id 2 is Cancel: the phase checkbox was toggled just before, but neither the parameters
        // nor the stored settings may change.
        FindControl<QPushButton>(config, 2)->click();
    });
    Button(dialog, 1562)->click();
    EXPECT_EQ(dialog.GetParameters(), expected);
    EXPECT_EQ(CPtvConfig::GetPtvPrintFase(), TRUE);
}

TEST_F(PtvDialogTest, TextsFollowTheChosenLanguage)
{
    // LanguageTexts and the controls read whatever library is loaded at the time of the call, so
    // switching the language affects only dialogs and texts created afterwards.
    UseLanguage("ZAVE-Esp");
    CPtvDlg dialog;
    EXPECT_EQ(Button(dialog, 1554)->text(), "Imprimir");
    EXPECT_EQ(Button(dialog, 2)->text(), "Salir");
    EXPECT_EQ(CPtvDlg::LanguageTexts().vectorMagnitudeTitle, "Magnitud vectorial");
    CPtvConfig config;
    EXPECT_EQ(FindControl<QPushButton>(&config, 1574)->text(), "Hanning");
    Save(config, "ptv_options_esp");

    UseLanguage("ZAVE-Por");
    EXPECT_EQ(CPtvDlg::LanguageTexts().acceptedLabel, "Aceitos         :");
    // The input is written after the switch; the Portuguese run must raise its success message in
    // Portuguese.
    WriteInput(300);
    CPtvDlg portuguese;
    Button(portuguese, 1550)->click();
    portuguese.WaitForProcessing();
    EXPECT_EQ(app.messages, std::vector<std::string>{"PROCESSADO CORRETAMENTE"});
    Button(portuguese, 1551)->click();
    Save(portuguese, "ptv_dialog_temporal_por");
}

}  // namespace
