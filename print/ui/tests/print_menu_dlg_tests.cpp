// The print menu's window offscreen: its buttons hand their commands to the main window, a
// click in a grid reaches its rules, and Generate asks for the new configuration's name.

#include "zave/print/ui/print_menu_dlg.h"

#include "zave/testing/english_texts.h"
#include "zave/testing/print/fake_study.h"
#include "zave/testing/grid_click.h"
#include "zave/testing/temp_data_root.h"
#include "zave/docview/app.h"
#include "zave/docview/wnd.h"
#include "zave/registry.h"
#include "zave/resources.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zave::print;
using zave::docview::FindControl;
using zave::print::testing::Event;
using zave::print::testing::FakeStudy;

namespace {

// Test double for both host interfaces. SendCommand only records each command so tests can compare
// them. Every other query gives a fixed answer: no main window, the print dialog is declined, the
// print menu returns 2, the only protocol is "Bruce" with no stage descriptions and no
// configuration, and yes/no questions are answered no.
struct MenuHost : PrintHost, PrintMenuSite {
    explicit MenuHost(PrintStudy& study) : run(study) {}

    // Built from the study and handed out by GetPrintSteps.
    PrintRun run;
    // Every command the window sent, in order; tests clear it before each click.
    std::vector<UINT> commands;

    QWidget* GetMainWindow() override { return nullptr; }
    PrintJobSteps& GetPrintSteps() override { return run; }
    void SetStatusText(const std::string&) override {}
    void SetPrinting(bool) override {}
    void SendCommand(UINT command) override { commands.push_back(command); }
    bool IsCommandEnabled(UINT) override { return true; }
    bool RunPrintDialog(QPrinter&, int, int) override { return false; }
    bool HasPrintMenu() override { return true; }
    int RunPrintMenu() override { return 2; }
    void EndPrintMenu(int) override {}

    std::vector<std::string> GetProtocolNames() override { return {"Bruce"}; }
    std::optional<std::vector<std::string>> GetProtocolStageDescriptions(const std::string&) override
    {
        return std::nullopt;
    }
    std::string GetPrintConfigByProtocol(const std::string&) override { return PrintConfigNames::kNoConfig; }
    bool AskYesNo(const std::string&) override { return false; }
    void ShowMessage(const std::string&) override {}
};

// Records a fatal failure and returns without clicking when the button is missing, disabled or
// hidden inside parent, so a test cannot pass by clicking a control a user could not reach.
void Click(QWidget* parent, int id)
{
    auto* button = FindControl<QAbstractButton>(parent, id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->isEnabled() && button->isVisibleTo(parent)) << id;
    button->click();
}

// Writes the widget's current rendering as "<name>.png" under ZAVE_TEST_OUTPUT_DIR so a run leaves
// pictures to look at.
void Save(QWidget* window, const char* name)
{
    window->grab().save(QString::fromStdString(std::string(ZAVE_TEST_OUTPUT_DIR) + "/" + name + ".png"));
}

// A finished test of four events of the protocol Bruce, whose configuration is "Bruce".
class PrintMenuWindow : public ::testing::Test {
protected:
    // English texts come first so the labels and titles the tests compare are the English ones.
    // The "Bruce" configuration is created before OnInitDialog so the menu finds it when it fills
    // its controls, and processEvents lets show() take effect.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zave::testing::UseEnglishTexts());
        study.started = study.testComplete = true;
        study.protocolStages = 4;
        study.events = {Event("Basal", 0), Event("Etapa 1", 180000, 46), Event("Etapa 2", 360000, 70),
                        Event("Recuperacion", 400000)};
        study.testTime = 460000;
        study.lastProtocol = "Bruce";
        study.lastConfig = "Bruce";
        PrintConfigNames().CreateConfigForProtocol("Bruce", study);
        menu.OnInitDialog();
        menu.show();
        QApplication::processEvents();
    }
    // Clears the resource library and the registry so the next test starts from nothing.
    void TearDown() override
    {
        menu.hide();
        zave::resources::SetResourceLibrary(nullptr);
        zave::registry::ResetForTests();
    }

    // Members are built in declaration order, so the data root exists before anything that stores
    // data and is destroyed last. rules needs study and host, and menu needs rules and host, so
    // this order must stay.
    zave::testing::TempDataRoot root;
    FakeStudy study;
    MenuHost host{study};
    PrintMenuRules rules{study, host};
    CPrintMenuEcgDlg menu{rules, host};
};

}  // namespace

TEST_F(PrintMenuWindow, ItsButtonsHandTheirCommandsToTheMainWindow)
{
    // Each button id is paired with the one command that must reach the host when it is clicked.
    const std::pair<int, UINT> buttons[] = {{CPrintMenuEcgDlg::kPrintButton, 33987},
                                            {CPrintMenuEcgDlg::kFullPreviewButton, 57609},
                                            {CPrintMenuEcgDlg::kPreviewHorizontalButton, 33982},
                                            {CPrintMenuEcgDlg::kPreviewVerticalButton, 33983},
                                            {CPrintMenuEcgDlg::kFormatOptionsButton, 1161},
                                            {CPrintMenuEcgDlg::kExitButton, 33979}};
    for (const auto& [button, command] : buttons) {
        // Cleared per button so each click is checked on its own: exactly one command, and the
        // right one.
        host.commands.clear();
        Click(&menu, button);
        EXPECT_EQ(host.commands, std::vector<UINT>{command}) << button;
    }
    // The window must hide once the dialog ends.
    menu.EndDialog(1);
    EXPECT_FALSE(menu.isVisible());
}

// A click on a cell toggles it and the menu counts the pages again.
TEST_F(PrintMenuWindow, AClickInAGridCountsThePagesAgain)
{
    // Rows 1 to 4 hold the four events, so row 5, past them, shows the placeholder text.
    CGridCtrl* stages = menu.GetGrid(CPrintMenuEcgDlg::kStageGrid);
    ASSERT_NE(stages, nullptr);
    EXPECT_EQ(stages->GetItemText(1, 0), "Basal");
    EXPECT_EQ(stages->GetItemText(5, 0), "- No data -");
    const int before = menu.GetPageCount();
    // (The recovery row's 12-lead page is the last recovery's, which the configuration asks for
    // already; its measurement-table page is new.)
    ASSERT_EQ(stages->GetItemImage(4, 2), 0);
    // Cell (4, 2) goes from image 0 to 1. The configuration must be marked changed, and both the
    // counted pages and the page-count label must rise by exactly one.
    ASSERT_NO_FATAL_FAILURE(zave::testing::ClickGridCell(stages, 4, 2));
    EXPECT_EQ(stages->GetItemImage(4, 2), 1);
    EXPECT_TRUE(study.job.configChanged);
    EXPECT_EQ(menu.GetPageCount(), before + 1) << "the recovery row's measurement-table page";
    EXPECT_EQ(FindControl<QLabel>(&menu, CPrintMenuEcgDlg::kPageCount)->text().trimmed(),
              QString::number(before + 1));
    Save(&menu, "print_menu_window");
}

// Generate: an empty name is refused and the dialog stays; a name of two words is listed as one.
TEST_F(PrintMenuWindow, GenerateAsksForTheNameOfTheNewConfiguration)
{
    // Click on Generate blocks inside the modal dialog, so the checks run from a zero-delay timer
    // once that dialog's loop is running. seen proves the timer ran, because an ASSERT inside the
    // lambda only leaves the lambda.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CPrintConfigNewName*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit Print Config Name"));
        QStringList labels;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            labels << label->text();
        EXPECT_TRUE(labels.contains(QStringLiteral("Name Config:"))) << labels.join(u'|').toStdString();
        EXPECT_TRUE(labels.contains(QStringLiteral("Protocol:")));
        auto* protocols = FindControl<QComboBox>(dialog, CPrintConfigNewName::kProtocolList);
        ASSERT_NE(protocols, nullptr);
        EXPECT_EQ(protocols->count(), 1) << "a finished study offers its own protocol";
        EXPECT_EQ(protocols->currentText(), QStringLiteral("Bruce"));
        // With the name still empty, OK must leave the dialog open.
        Click(dialog, IDOK);
        EXPECT_TRUE(dialog->isVisible()) << "an empty name is refused";
        auto* name = FindControl<QLineEdit>(dialog, CPrintConfigNewName::kNameEdit);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->maxLength(), 20);
        // A name with a space; after OK the menu lists it as "Mi_menu".
        name->setText(QStringLiteral("Mi menu"));
        Save(dialog, "print_config_new_name");
        Click(dialog, IDOK);
        // Closes the dialog if OK did not, so the modal loop ends and the test goes on instead of
        // hanging.
        if (dialog->isVisible())
            dialog->reject();
    });
    Click(&menu, CPrintMenuEcgDlg::kGenerateButton);
    ASSERT_TRUE(seen);
    auto* list = FindControl<QComboBox>(&menu, CPrintMenuEcgDlg::kConfigList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentText(), QStringLiteral("Mi_menu"));
    EXPECT_EQ(study.lastConfig, "Mi_menu");
}

// The ramp protocol is offered by its English name, while the new configuration and the study
// keep the name the protocol is stored under.
TEST_F(PrintMenuWindow, TheNewConfigurationShowsTheRampProtocolByItsNameAndKeepsItsKey)
{
    // The study's protocol is stored as "Protocolo Rampa". The dialog and the menu's label must
    // show the English "Ramp protocol", while the study and the saved configuration keep the
    // stored name.
    study.protocolName = "Protocolo Rampa";
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CPrintConfigNewName*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        auto* protocols = FindControl<QComboBox>(dialog, CPrintConfigNewName::kProtocolList);
        ASSERT_NE(protocols, nullptr);
        ASSERT_EQ(protocols->count(), 1);
        EXPECT_EQ(protocols->currentText(), QStringLiteral("Ramp protocol"));
        FindControl<QLineEdit>(dialog, CPrintConfigNewName::kNameEdit)->setText(QStringLiteral("Ramp"));
        Click(dialog, IDOK);
        if (dialog->isVisible())
            dialog->reject();
    });
    Click(&menu, CPrintMenuEcgDlg::kGenerateButton);
    ASSERT_TRUE(seen);
    EXPECT_EQ(study.lastProtocol, "Protocolo Rampa");
    EXPECT_EQ(study.GetPrintJobState().printProtocolName, "Protocolo Rampa");
    // A fresh control loads "Ramp" from storage, which checks what was written rather than what is
    // in memory.
    CPrintMenuControl stored;
    stored.SetConfigName("Ramp");
    EXPECT_EQ(stored.LoadConfig().ProtocolName, "Protocolo Rampa");
    EXPECT_EQ(FindControl<QLabel>(&menu, CPrintMenuEcgDlg::kProtocolText)->text(), QStringLiteral("Ramp protocol"));
}
