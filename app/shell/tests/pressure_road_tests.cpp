// The blood pressures of a test in the running program: each one typed at its own prompt, then
// read back from every place that shows it (the results table, the printed stage table, the
// pressure bar, the report editor's exchange and its BP tab), and the times those places give.
#include "shell_fixture.h"

#include "zave/document/comment_dlg.h"
#include "zave/analysis/ergo_results_dlg.h"
#include "zave/docview/wnd.h"
#include "zave/exercise/ergo_protocol.h"
#include "zave/exercise/ui/blood_pressure_dlg.h"
#include "zave/exercise/ui/ui_ids.h"
#include "zave/grid/grid_ctrl.h"
#include "zave/paths.h"
#include "zave/print/stage_table_rows.h"
#include "zave/shell/frame_bars.h"
#include "zave/shell/own_controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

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
                // The recovery's pressure takes 5 s to answer; its stage has begun meanwhile.
                if (caption == "[Recovery] Enter Blood Pressure") {
                    frame->GetStressTestBar()->OnSample(document->GetCurrentTime());
                    Record(5000);
                }
            } else if (auto* caption = FindControl<QLabel>(modal, CCommentDlg::kCaptionText)) {
                commentCaption = caption->text().toStdString();
                FindControl<QLineEdit>(modal, CCommentDlg::kCommentEdit)->setText(QStringLiteral("Dizzy"));
            } else if (auto* results = dynamic_cast<CErgoResultsDlg*>(modal)) {
                CGridCtrl& grid = results->GetGrid();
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
            }
        };
    }

    // The document's clock moved on by `ms` of recording.
    void Record(int ms) { document->OnSweepEnd(DWORD(ms)); }

    ui::BasalValues basal_{128, 82, 130, 84, 126, 80};
    std::map<std::string, std::pair<int, int>> typed_{{"[Stage 1] Enter Blood Pressure", {142, 84}},
                                                       {"[Stage 2] Enter Blood Pressure", {156, 86}},
                                                       {"[Recovery] Enter Blood Pressure", {138, 80}},
                                                       {"[Test completed] Enter Blood Pressure", {124, 78}}};
    std::vector<std::string> prompts;
    std::string commentCaption;
    std::vector<Shown> resultsRows;
    std::map<std::string, int> editorSpins;
};

}  // namespace

TEST_F(PressureRoad, EveryPlaceShowsThePressureEnteredAtItsOwnPromptAndTheTimeOfTheTestClock)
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
    EXPECT_EQ(prompts, (std::vector<std::string>{"[Stage 1] Enter Blood Pressure", "[Stage 2] Enter Blood Pressure",
                                                 "[Recovery] Enter Blood Pressure",
                                                 "[Test completed] Enter Blood Pressure"}));

    // What was entered, row by row, with its test time.
    const std::vector<Shown> entered = {
        {"Lying basal", "128", "82", "-00:10"},  {"Seated basal", "130", "84", "-00:10"},
        {"Standing basal", "126", "80", "-00:10"}, {"Warm up", "126", "80", "00:00"},
        {"Stage 1", "142", "84", "01:00"},         {"Dizzy", "", "", "01:40"},
        {"Stage 2", "156", "86", "04:00"},         {"Recovery", "138", "80", "07:00"},
        {"Test completed", "124", "78", "08:00"}};

    // The results table on screen.
    frame->OnErgoResults();
    EXPECT_EQ(resultsRows, entered);

    // The printed stage table.
    std::vector<Shown> printed;
    for (const zave::print::TStageTableRow& row : zave::print::BuildStageTableRows(document->GetErgoEventArray(), true))
        printed.push_back({Trim(row.columns[1]), Trim(row.columns[4]), Trim(row.columns[5]), Trim(row.columns[0])});
    EXPECT_EQ(printed, entered);

    // The pressure bar shows the last reading, and a normal diastolic does not blink.
    bar->UpdateTimes(LONG(document->GetCurrentTime()));
    CPressBar* pressure = frame->GetPressBar();
    pressure->OnTimer(1456);
    EXPECT_EQ(FindControl<CDisplayWnd>(pressure->GetBody(), 1385)->text(), QStringLiteral("124"));
    EXPECT_EQ(FindControl<CDisplayWnd>(pressure->GetBody(), 1386)->text(), QStringLiteral("78"));
    EXPECT_EQ(FindControl<CDisplayWnd>(pressure->GetBody(), 1386)->GetTextColor(), RGB(0, 255, 0));

    // The report editor: its exchange file and the basal pressures of its BP tab.
    frame->OpenReportEditor(TRUE);
    const std::string exchange = ReadBytes(zave::paths::MapWindowsPath("c:\\laudo\\comunica.dat"));
    std::vector<std::string> lines;
    for (const char* line : {"paSisAntesAcostado=128", "paDiaAntesAcostado=82", "paSisAntesSentado=130",
                             "paDiaAntesSentado=84", "paSisAntesDepie=126", "paDiaAntesDepie=80", "PAPoints=8",
                             "PASist4=142", "PADias4=84", "PASist7=124", "PADias7=78"})
        EXPECT_NE(exchange.find(std::string("\r\n") + line + "\r\n"), std::string::npos) << line;
    EXPECT_EQ(editorSpins, (std::map<std::string, int>{{"se_PresionSistolicaAcostado", 128},
                                                        {"se_PresionDiastolicaAcostado", 82},
                                                        {"se_PresionSistolicaSentado", 130},
                                                        {"se_PresionDiastolicaSentado", 84},
                                                        {"se_PresionSistolicaParado", 126},
                                                        {"se_PresionDiastolicaParado", 80}}));
}
