// The blood pressures of a test in the running program: each one typed at the prompt that names
// the stage ending, then read back on that stage's line from every place that shows it (the
// results table, the printed stage table, the ECG pages' stage line, the pressure bar, the
// report editor's exchange and its BP tab), with the times those places give; and a stored study
// written as Start Test and the stage moves write it, read the same way.
#include "shell_fixture.h"

#include "zave/document/comment_dlg.h"
#include "zave/analysis/ergo_results_dlg.h"
#include "zave/database/ui/study_dialogs.h"
#include "zave/docview/command.h"
#include "zave/docview/wnd.h"
#include "zave/exercise/ergo_protocol.h"
#include "zave/exercise/ui/blood_pressure_dlg.h"
#include "zave/exercise/ui/ui_ids.h"
#include "zave/grid/grid_ctrl.h"
#include "zave/paths.h"
#include "zave/draw/recorder.h"
#include "zave/print/print_menu_view.h"
#include "zave/print/stage_table_rows.h"
#include "zave/shell/frame_bars.h"
#include "zave/shell/own_controls.h"
#include "zave/testing/stored_study.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QSqlQuery>

#include <fstream>
#include <iterator>
#include <map>

using namespace shell_test;
using zave::docview::FindControl;
namespace ui = zave::exercise::ui;

namespace {

struct Shown {
    std::string name;
    std::string systolic;
    std::string diastolic;
    std::string time;
    bool operator==(const Shown&) const = default;
    friend void PrintTo(const Shown& s, std::ostream* os)
    {
        *os << '{' << s.name << ", " << s.systolic << ", " << s.diastolic << ", " << s.time << '}';
    }
};

std::string Trim(const std::string& s)
{
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PressureRoad : public ShellFixture {
protected:
    PressureRoad()
    {
        // Every prompt gets the pressures typed for it, by its caption.
        seeDialog = [this](QWidget* modal) {
            const std::string caption = modal->windowTitle().toStdString();
            if (auto* basal = dynamic_cast<CBloodPresureBasal*>(modal)) {
                const int ids[6] = {ui::IDC_LYING_SYSTOLIC,  ui::IDC_LYING_DIASTOLIC,    ui::IDC_SEATED_SYSTOLIC,
                                    ui::IDC_SEATED_DIASTOLIC, ui::IDC_STANDING_SYSTOLIC, ui::IDC_STANDING_DIASTOLIC};
                for (int i = 0; i < 6; ++i)
                    FindControl<QLineEdit>(basal, ids[i])->setText(QString::number(basal_[std::size_t(i)]));
            } else if (auto* prompt = dynamic_cast<CBloodPressure*>(modal)) {
                const auto typed = typed_.find(caption);
                ASSERT_NE(typed, typed_.end()) << caption;
                FindControl<QLineEdit>(prompt, ui::IDC_SYSTOLIC)->setText(QString::number(typed->second.first));
                FindControl<QLineEdit>(prompt, ui::IDC_DIASTOLIC)->setText(QString::number(typed->second.second));
                prompts.push_back(caption);
                // The pressure asked at the move into recovery takes 5 s to answer; the recovery
                // has begun meanwhile.
                if (caption == "[Stage 2] Enter Blood Pressure") {
                    frame->GetStressTestBar()->OnSample(document->GetCurrentTime());
                    Record(5000);
                }
            } else if (auto* caption = FindControl<QLabel>(modal, CCommentDlg::kCaptionText)) {
                commentCaption = caption->text().toStdString();
                FindControl<QLineEdit>(modal, CCommentDlg::kCommentEdit)->setText(QStringLiteral("Dizzy"));
            } else if (auto* search = dynamic_cast<CSearchTest*>(modal)) {
                // Open Study: the one stored study.
                CGridCtrl* grid = search->GetGrid();
                ASSERT_EQ(grid->GetRowCount(), 2);
                grid->SetSelectedRange(1, 0, 1, grid->GetColumnCount() - 1);
                search->OnOK();
            } else if (auto* results = dynamic_cast<CErgoResultsDlg*>(modal)) {
                CGridCtrl& grid = results->GetGrid();
                resultsLoad = grid.GetItemText(0, 2);
                resultsRows.clear();
                for (int r = 1; r < grid.GetRowCount(); ++r)
                    resultsRows.push_back({grid.GetItemText(r, 1), grid.GetItemText(r, 4), grid.GetItemText(r, 5),
                                           grid.GetItemText(r, 0)});
            } else if (modal->objectName() == QStringLiteral("FrmStress")) {
                for (const char* name : {"se_PresionSistolicaAcostado", "se_PresionDiastolicaAcostado",
                                         "se_PresionSistolicaSentado", "se_PresionDiastolicaSentado",
                                         "se_PresionSistolicaParado", "se_PresionDiastolicaParado"})
                    if (auto* spin = modal->findChild<QSpinBox*>(QString::fromLatin1(name)))
                        editorSpins[name] = spin->value();
                for (const char* name : {"rb_Acostado", "rb_Deitado", "rb_EmPe"})
                    if (auto* button = modal->findChild<QAbstractButton*>(QString::fromLatin1(name)))
                        editorPositions[name] = button->text().toStdString();
            }
        };
    }

    // The document's clock moved on by `ms` of recording.
    void Record(int ms) { document->OnSweepEnd(DWORD(ms)); }

    // The rows of the printed stage table: name, pressures and time.
    std::vector<Shown> PrintedStageTable() const
    {
        std::vector<Shown> printed;
        for (const zave::print::TStageTableRow& row : zave::print::BuildStageTableRows(document->GetErgoEventArray(), true))
            printed.push_back({Trim(row.columns[1]), Trim(row.columns[4]), Trim(row.columns[5]), Trim(row.columns[0])});
        return printed;
    }

    // A stored treadmill study (Bruce) of one patient, with these rows over `frames` frames.
    void StoreStudy(std::vector<zave::testing::StoredRow> rows, int frames)
    {
        CZaveDatabase& db = document->GetDatabase();
        QSqlQuery patient(db.Handle());
        ASSERT_TRUE(patient.exec(QStringLiteral(
            "INSERT INTO Pacientes (nombre, apellido, dni) VALUES ('Ana', 'Lima', 'BR-9') RETURNING ID")));
        ASSERT_TRUE(patient.next());
        zave::testing::StoredStudy study;
        study.patientId = patient.value(0).toInt();
        study.rows = std::move(rows);
        zave::testing::FakeSamplerBlocks recorded{frames};
        zave::testing::SaveStoredStudy(db, study, recorded);
    }

    // The texts of the stage line an ECG page of the recording position `position` carries.
    std::vector<std::string> StageLineTexts(unsigned int position)
    {
        zave::draw::Recorder recorder;
        CDC dc(recorder);
        CPrintMenuView composer(document->GetPrintStudy());
        composer.DrawPositionStageLine(&dc, RECT{200, -4550, 29600, -5100}, position);
        std::vector<std::string> texts;
        for (const auto& text : recorder.OfKind(zave::draw::PrimitiveKind::TextOut))
            texts.push_back(text.text);
        return texts;
    }

    // The stage line of the page at `position`: the stage it names and the pressures it shows.
    Shown StageLineAt(unsigned int position)
    {
        const std::vector<std::string> texts = StageLineTexts(position);
        if (texts.size() < 4)
            return {};
        return {texts[3], texts[0].substr(4), texts[1].substr(4), ""};
    }

    ui::BasalValues basal_{128, 82, 132, 86, 126, 80};
    // Each prompt names the stage that ends; its reading shows on that stage's line.
    std::map<std::string, std::pair<int, int>> typed_{{"[Warm up] Enter Blood Pressure", {142, 84}},
                                                       {"[Stage 1] Enter Blood Pressure", {156, 86}},
                                                       {"[Stage 2] Enter Blood Pressure", {168, 88}},
                                                       {"[Recovery] Enter Blood Pressure", {124, 78}}};
    std::vector<std::string> prompts;
    std::string commentCaption;
    std::vector<Shown> resultsRows;
    std::string resultsLoad;  // the header of the load column
    std::map<std::string, int> editorSpins;
    std::map<std::string, std::string> editorPositions;
};

}  // namespace

TEST_F(PressureRoad, EachReadingShowsOnTheLineOfTheStageItsPromptNamedInEveryPlace)
{
    SetSetting("PreEffortTreadmillDescription", "Warm up");
    SetSetting("RecoveryTreadmillDescription", "Recovery");
    SetSetting("AlarmSist", DWORD(220));
    SetSetting("AlarmDiast", DWORD(60));
    SetSetting("AlarmBlinking", DWORD(1));
    Start();
    CErgoBar* bar = frame->GetStressTestBar();
    CErgoProtocol protocol("Walk", "", "Treadmill");
    protocol.AddStage(std::make_shared<CErgoProtocolStageTreadmill>(270, 1000, "Stage 1", 180, 40));
    protocol.AddStage(std::make_shared<CErgoProtocolStageTreadmill>(400, 1200, "Stage 2", 180, 60));
    protocol.AddPreEffortStage();
    protocol.AddRecoveryStage();

    // The frame's Start Test 30 s into the recording; the stages follow one another.
    Record(30000);
    bar->Reset();
    bar->SetTestStartTime(30000);
    bar->SetStageStartTime(30000);
    bar->SetTestRunning(TRUE);
    bar->SetProtocol(&protocol);
    bar->StartTest();
    Record(60000);
    bar->NextStage(0);
    Record(40000);
    // The comment is offered at the time the test clock shows.
    bar->UpdateTimes(LONG(document->GetCurrentTime()));
    EXPECT_EQ(FindControl<QLabel>(bar->GetBody(), 1175)->text(), QStringLiteral("01:40"));
    ASSERT_TRUE(frame->OnCmdMsg(1186, CommandPhase::Execute, nullptr));
    EXPECT_EQ(commentCaption, "Add new comment at time: 01:40");
    Record(140000);
    bar->NextStage(0);
    Record(180000);
    // Recovery from the bar's button; its clock runs from the recovery's start, also after
    // the prompt that took 5 s.
    ASSERT_TRUE(frame->OnCmdMsg(zave::exercise::ergo_bar::kStartButton, CommandPhase::Execute, nullptr));
    bar->UpdateTimes(LONG(document->GetCurrentTime()));
    EXPECT_EQ(FindControl<QLabel>(bar->GetBody(), 1177)->text(), QStringLiteral("00:05"));
    EXPECT_EQ(FindControl<QLabel>(bar->GetBody(), 1175)->text(), QStringLiteral("07:05"));
    Record(55000);
    // The control panel's Time field runs with the recording.
    frame->SendUserMessage(zave::frame::WM_RECORDING_SIZE, 0, LPARAM(document->GetCurrentTime()));
    EXPECT_EQ(FindControl<CDisplayWnd>(frame->GetControlPanel()->GetBody(), zave::frame::kTimeField)->text(),
              QStringLiteral("0:08:30:000 "));
    EXPECT_EQ(FindControl<QLabel>(bar->GetBody(), 1175)->text(), QStringLiteral("08:00"));
    bar->EndTest();
    bar->SetTestRunning(FALSE);
    // Each prompt named the stage that ended; End Test the last recovery period.
    EXPECT_EQ(prompts, (std::vector<std::string>{"[Warm up] Enter Blood Pressure", "[Stage 1] Enter Blood Pressure",
                                                 "[Stage 2] Enter Blood Pressure",
                                                 "[Recovery] Enter Blood Pressure"}));

    // Each stage's line with the reading typed at the prompt that named it, and the time its
    // stage ended on the test clock; each basal position's line its own position's pressures.
    const std::vector<Shown> lines = {
        {"Lying basal", "128", "82", "-00:10"},    {"Seated basal", "132", "86", "-00:10"},
        {"Standing basal", "126", "80", "00:00"}, {"Warm up", "142", "84", "01:00"},
        {"Dizzy", "", "", "01:40"},                {"Stage 1", "156", "86", "04:00"},
        {"Stage 2", "168", "88", "07:00"},         {"Recovery", "124", "78", "08:00"}};

    // The results table on screen.
    frame->OnErgoResults();
    EXPECT_EQ(resultsRows, lines);

    // The printed stage table: the same lines on a clock that starts at the second row, where
    // the basal rows were taken 10 s before the test bar's start.
    EXPECT_EQ(PrintedStageTable(), (std::vector<Shown>{{"Lying basal", "128", "82", "00:00"},
                                                       {"Seated basal", "132", "86", "00:00"},
                                                       {"Standing basal", "126", "80", "00:10"},
                                                       {"Warm up", "142", "84", "01:10"},
                                                       {"Dizzy", "", "", "01:50"},
                                                       {"Stage 1", "156", "86", "04:10"},
                                                       {"Stage 2", "168", "88", "07:10"},
                                                       {"Recovery", "124", "78", "08:10"}}));

    // The stage line of an ECG page within each stage, and after the end of the test.
    const std::vector<std::pair<unsigned int, Shown>> pages = {
        {25000, {"Standing basal", "126", "80", ""}}, {60000, {"Warm up", "142", "84", ""}},
        {100000, {"Stage 1", "156", "86", ""}},       {300000, {"Stage 2", "168", "88", ""}},
        {480000, {"Recovery", "124", "78", ""}},      {520000, {"Recovery", "124", "78", ""}}};
    for (const auto& [position, line] : pages)
        EXPECT_EQ(StageLineAt(position), line) << position;

    // The pressure bar shows the last reading, and a normal diastolic does not blink.
    bar->UpdateTimes(LONG(document->GetCurrentTime()));
    CPressBar* pressure = frame->GetPressBar();
    pressure->OnTimer(1456);
    EXPECT_EQ(FindControl<CDisplayWnd>(pressure->GetBody(), 1385)->text(), QStringLiteral("124"));
    EXPECT_EQ(FindControl<CDisplayWnd>(pressure->GetBody(), 1386)->text(), QStringLiteral("78"));
    EXPECT_EQ(FindControl<CDisplayWnd>(pressure->GetBody(), 1386)->GetTextColor(), RGB(0, 255, 0));

    // The report editor: its exchange file (each line's pressure in order) and the basal
    // pressures of its BP tab, each under its own position's name.
    frame->OpenReportEditor(TRUE);
    const std::string exchange = ReadBytes(zave::paths::MapWindowsPath("c:\\laudo\\comunica.dat"));
    for (const char* line : {"paSisAntesAcostado=128", "paDiaAntesAcostado=82", "paSisAntesSentado=132",
                             "paDiaAntesSentado=86", "paSisAntesDepie=126", "paDiaAntesDepie=80", "PAPoints=7",
                             "PASist0=128", "PASist3=142", "PADias3=84", "PASist6=124", "PADias6=78"})
        EXPECT_NE(exchange.find(std::string("\r\n") + line + "\r\n"), std::string::npos) << line;
    EXPECT_EQ(editorSpins, (std::map<std::string, int>{{"se_PresionSistolicaAcostado", 128},
                                                        {"se_PresionDiastolicaAcostado", 82},
                                                        {"se_PresionSistolicaSentado", 132},
                                                        {"se_PresionDiastolicaSentado", 86},
                                                        {"se_PresionSistolicaParado", 126},
                                                        {"se_PresionDiastolicaParado", 80}}));
    EXPECT_EQ(editorPositions, (std::map<std::string, std::string>{
                                   {"rb_Acostado", "Resting"}, {"rb_Deitado", "Seated"}, {"rb_EmPe", "Standing"}}));
}

// A study stored as Start Test and the stage moves write it: the basal edge case of lying 120/80,
// seated 125/82, standing 130/85 ("Basal Acostado" 0/0, "Basal Sentado" 120/80, "Basal Parado"
// 125/82, the pre-effort row 130/85), then a stage, the recovery and the end of the test. Opened,
// every line shows what the prompt that named it was answered with.
TEST_F(PressureRoad, AStoredStudyReadsAsItWasRecorded)
{
    Start();
    StoreStudy({{0, 0, 1000, "Basal Acostado", 0, 0, 0},
                {0, 1000, 2000, "Basal Sentado", 120, 80, 0},
                {0, 2000, 3000, "Basal Parado", 125, 82, 0},
                {0, 3000, 4000, "Pre-Esfuerzo", 130, 85, 1},
                {0, 4000, 5000, "Etapa 1", 150, 88, 2},
                {0, 5000, 6000, "Recuperacion", 140, 82, 3},
                {0, 6000, 7000, "Test completed", 118, 76, 3}},
               7000);
    document->OnOpenStudy();
    ASSERT_TRUE(document->IsStoredStudy());
    ASSERT_EQ(document->GetErgoEventArray().size(), 7u) << "no row dropped, the one without a reading neither";

    const std::vector<Shown> lines = {
        {"Lying basal", "120", "80", "-00:02"}, {"Seated basal", "125", "82", "-00:01"},
        {"Standing basal", "130", "85", "00:00"}, {"Pre-effort", "150", "88", "00:01"},
        {"Etapa 1", "140", "82", "00:02"},        {"Recovery", "118", "76", "00:03"}};
    frame->OnErgoResults();
    EXPECT_EQ(resultsRows, lines);
    // On paper the clock starts at the second row (1 s).
    std::vector<Shown> printed = lines;
    for (std::size_t i = 0; i < printed.size(); ++i)
        printed[i].time = "00:0" + std::to_string(i);
    EXPECT_EQ(PrintedStageTable(), printed);
    EXPECT_EQ(StageLineAt(3500), (Shown{"Pre-effort", "150", "88", ""}));
    EXPECT_EQ(StageLineAt(5500), (Shown{"Recovery", "118", "76", ""}));

    frame->OpenReportEditor(TRUE);
    const std::string exchange = ReadBytes(zave::paths::MapWindowsPath("c:\\laudo\\comunica.dat"));
    for (const char* line : {"paSisAntesAcostado=120", "paSisAntesSentado=125", "paSisAntesDepie=130", "PAPoints=6",
                             "PASist3=150", "PASist5=118"})
        EXPECT_NE(exchange.find(std::string("\r\n") + line + "\r\n"), std::string::npos) << line;
    EXPECT_EQ(editorSpins, (std::map<std::string, int>{{"se_PresionSistolicaAcostado", 120},
                                                        {"se_PresionDiastolicaAcostado", 80},
                                                        {"se_PresionSistolicaSentado", 125},
                                                        {"se_PresionDiastolicaSentado", 82},
                                                        {"se_PresionSistolicaParado", 130},
                                                        {"se_PresionDiastolicaParado", 85}}));
}

// A stored treadmill study opened after a bicycle test of the same session reads as it does when
// nothing ran before: its results table in its own load unit and from its own test start, and its
// printed pages alike, although the test-control bar still holds the bicycle test.
TEST_F(PressureRoad, AStoredStudyReadsItsOwnTestWhateverRanBeforeIt)
{
    Start();
    // Its test was stopped in recovery (Scan > Stop), so that its last page is its last stage's.
    StoreStudy({{0, 0, 10000, "Basal Acostado", 0, 0, 0},
                {0, 10000, 20000, "Basal Parado", 120, 80, 0},
                {0, 20000, 45000, "Pre-Esfuerzo", 125, 82, 1},
                {0, 45000, 100000, "Recuperacion", 150, 88, 2}},
               100000);
    const std::vector<Shown> lines = {{"Lying basal", "120", "80", "-00:10"},
                                      {"Standing basal", "125", "82", "00:00"},
                                      {"Pre-effort", "150", "88", "00:25"}};
    // The stage lines of its printed pages, in a stage and in the last one.
    const auto printedLines = [this] { return std::vector{StageLineTexts(30000), StageLineTexts(99000)}; };

    // Opened first thing, as nothing ran before it.
    document->OnOpenStudy();
    ASSERT_TRUE(document->IsStoredStudy());
    frame->OnErgoResults();
    EXPECT_EQ(resultsLoad, "Load\n(km/h-%)");
    EXPECT_EQ(resultsRows, lines);
    const std::vector<std::vector<std::string>> printed = printedLines();

    // File > New (the stored study goes as it was stored) and a bicycle test: its table reads
    // the bar's protocol and start.
    app->questionAnswers = {IDNO};
    ASSERT_TRUE(frame->SendCommand(ID_FILE_NEW));
    ASSERT_FALSE(document->IsStoredStudy());
    const auto road = seeDialog;
    seeDialog = [road](QWidget* modal) {
        if (auto* names = FindControl<QComboBox>(modal, 1190))
            names->setCurrentIndex(names->findText(QStringLiteral("Bicycle 25 W")));
        else if (!dynamic_cast<CBloodPressure*>(modal))  // the fixture types a reading
            road(modal);
    };
    CErgoBar* bar = frame->GetStressTestBar();
    Record(4000);
    ASSERT_TRUE(frame->OnCmdMsg(zave::exercise::ergo_bar::kStartButton, CommandPhase::Execute, nullptr));
    ASSERT_TRUE(bar->IsTestRunning());
    ASSERT_EQ(bar->GetProtocol()->GetType(), "Bicycle");
    Record(30000);
    ASSERT_TRUE(frame->OnCmdMsg(zave::exercise::ergo_bar::kStartButton, CommandPhase::Execute, nullptr));  // recovery
    Record(10000);
    ASSERT_TRUE(frame->OnCmdMsg(zave::exercise::ergo_bar::kStartButton, CommandPhase::Execute, nullptr));  // end
    ASSERT_TRUE(bar->IsTestEnded());
    frame->OnErgoResults();
    EXPECT_EQ(resultsLoad, "Load\n(W)");

    // The stored study opened again (the bicycle test, too short to keep, is let go).
    app->yesNoAnswer = IDYES;
    document->OnOpenStudy();
    ASSERT_TRUE(document->IsStoredStudy());
    ASSERT_EQ(bar->GetProtocol()->GetType(), "Bicycle");
    frame->OnErgoResults();
    EXPECT_EQ(resultsLoad, "Load\n(km/h-%)");
    EXPECT_EQ(resultsRows, lines);
    EXPECT_EQ(document->GetPrintStudy().GetLoadType(), "Treadmill");
    EXPECT_EQ(printedLines(), printed);
}
