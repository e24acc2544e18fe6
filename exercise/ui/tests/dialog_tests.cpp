// Each dialog run as the program runs it (DoModal), offscreen: it opens finished, its picture
// is saved, a control is driven and the dialog is closed.

#include "ui_fixture.h"

#include "zave/docview/wnd.h"
#include "zave/exercise/ui/blood_pressure_dlg.h"
#include "zave/exercise/ui/next_stage_dlg.h"
#include "zave/exercise/ui/port_dialog.h"
#include "zave/exercise/ui/protocol_choice.h"
#include "zave/exercise/ui/protocol_editor_dlg.h"
#include "zave/exercise/ui/ramp_editor_dlg.h"
#include "zave/exercise/ui/ui_ids.h"
#include "zave/grid/grid_ctrl.h"
#include "zave/paths.h"
#include "zave/exercise/document_device_control.h"
#include "zave/testing/temp_data_root.h"

#include <fstream>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace exercise_ui_test {
namespace {

using namespace zave::exercise::ui;
using zave::docview::FindControl;

template <class T = QWidget>
T* Control(QWidget* dialog, int id)
{
    // Finds the control with id below dialog and records a test failure naming the id when there
    // is none. The null result is still returned, so callers check it.
    T* control = FindControl<T>(dialog, id);
    EXPECT_NE(control, nullptr) << id;
    return control;
}

void Click(QWidget* dialog, int id)
{
    if (auto* button = Control<QAbstractButton>(dialog, id))
        button->click();
}

void ClickSpin(QWidget* dialog, int id, const char* arrow)
{
    // Spin controls hold tool buttons named after their arrow, "up" or "down", and clicking one
    // runs the spin's callback as a user click would.
    if (auto* spin = Control(dialog, id))
        spin->findChild<QToolButton*>(QLatin1String(arrow))->click();
}

void ClickCell(CGridCtrl& grid, int row, int col)
{
    RECT rect{};
    ASSERT_TRUE(grid.GetCellRect(row, col, &rect));
    const QPointF at((rect.left + rect.right) / 2.0, (rect.top + rect.bottom) / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &event);
    }
    Settle();
}

// The picture is saved and is not blank: the dialog was laid out and painted.
void ExpectPicture(QDialog* dialog, const std::string& name)
{
    // Grabs the dialog to a PNG and loads it back; the size checks rule out an empty widget or one
    // that was never laid out.
    const auto path = GrabToPng(dialog, name);
    const QImage image(QString::fromStdString(path.string()));
    ASSERT_FALSE(image.isNull()) << path;
    EXPECT_GT(image.width(), 100);
    EXPECT_GT(image.height(), 50);
}

class Dialogs : public UiTest {};

TEST_F(Dialogs, ProtocolChoiceOffersTheNamesSortedAndTakesThePercentage)
{
    CSelectErgoProtocol choice;
    for (const char* name : {"Naughton", "Bruce", "astrand", "Protocolo Rampa"})
        choice.AddProtocolName(name);
    // Names are listed without regard to case, so "astrand" comes first. The dialog opens on the
    // first name with 85 percent.
    WhenModal([](QDialog* dialog) {
        ExpectPicture(dialog, "select_protocol");
        auto* names = Control<QComboBox>(dialog, IDC_PROTOCOL_NAMES);
        auto* percentages = Control<QComboBox>(dialog, IDC_PERCENTAGES);
        QStringList shown;
        for (int i = 0; i < names->count(); ++i)
            shown << names->itemText(i);
        EXPECT_EQ(shown, (QStringList{"astrand", "Bruce", "Naughton", "Protocolo Rampa"}));
        EXPECT_EQ(names->currentIndex(), 0);
        EXPECT_EQ(percentages->currentText(), QStringLiteral("85"));
        names->setCurrentIndex(1);
        // Percentage index 5 gives a target fraction of 0.95.
        percentages->setCurrentIndex(5);
        Click(dialog, IDC_OK);
    });
    EXPECT_EQ(choice.DoModal(), IDOK);
    EXPECT_EQ(choice.GetProtocolName(), "Bruce");
    EXPECT_FLOAT_EQ(choice.GetTargetHrFraction(), 0.95f);

    // Cancel starts nothing; without a change the fraction is 0.85.
    CSelectErgoProtocol unchanged;
    unchanged.AddProtocolName("Bruce");
    WhenModal([](QDialog* dialog) { Click(dialog, IDC_OK); });
    EXPECT_EQ(unchanged.DoModal(), IDOK);
    EXPECT_FLOAT_EQ(unchanged.GetTargetHrFraction(), 0.85f);
    WhenModal([](QDialog* dialog) { Click(dialog, IDC_CANCEL); });
    EXPECT_EQ(unchanged.DoModal(), IDCANCEL);

    // A name that is a key is listed by what the language shows for it, and chosen as the key.
    CSelectErgoProtocol keyed;
    for (const char* name : {"Bruce", "Naughton"})
        keyed.AddProtocolName(name);
    // The second argument is what the list shows; choosing that entry returns the first argument.
    keyed.AddProtocolName("Protocolo Rampa", "Ramp protocol");
    WhenModal([](QDialog* dialog) {
        auto* names = Control<QComboBox>(dialog, IDC_PROTOCOL_NAMES);
        QStringList shown;
        for (int i = 0; i < names->count(); ++i)
            shown << names->itemText(i);
        EXPECT_EQ(shown, (QStringList{"Bruce", "Naughton", "Ramp protocol"}));
        names->setCurrentIndex(2);
        Click(dialog, IDC_OK);
    });
    EXPECT_EQ(keyed.DoModal(), IDOK);
    EXPECT_EQ(keyed.GetProtocolName(), "Protocolo Rampa");
}

TEST(ProtocolChoiceRules, NeedsBothSelectionsAndMapsTheIndexToAFraction)
{
    // Accept needs a name and both indices. Index 0 gives 0.70, and a failed Accept sets the
    // fraction back to 0.85.
    ProtocolChoice choice;
    EXPECT_FALSE(choice.Accept("", -1, 3));
    EXPECT_FLOAT_EQ(choice.GetTargetHrFraction(), 0.85f);
    EXPECT_TRUE(choice.Accept("Bruce", 0, 0));
    EXPECT_FLOAT_EQ(choice.GetTargetHrFraction(), 0.70f);
    EXPECT_FALSE(choice.Accept("Bruce", 0, -1));
    EXPECT_FLOAT_EQ(choice.GetTargetHrFraction(), 0.85f);
}

TEST_F(Dialogs, NextStageQuestionAndNoticeEndAsTheyAreAnswered)
{
    CNextStageDlg question;
    WhenModal([](QDialog* dialog) {
        ExpectPicture(dialog, "next_stage");
        EXPECT_EQ(Control<QPushButton>(dialog, IDC_OK)->text(), QStringLiteral("Yes"));
        Click(dialog, IDC_CANCEL);
    });
    EXPECT_EQ(question.DoModal(), IDCANCEL);

    auto notice = CreateNextStageDialog(IDD_STAGE_END_NOTICE);
    WhenModal([](QDialog* dialog) {
        ExpectPicture(dialog, "stage_end_notice");
        EXPECT_EQ(FindControl<QPushButton>(dialog, IDC_CANCEL), nullptr) << "the notice has OK only";
        Click(dialog, IDC_OK);
    });
    EXPECT_EQ(notice->DoModal(), IDOK);

    // The stage end ends a dialog that is still open, from inside its loop.
    WhenModal([&question](QDialog*) { question.EndDialog(IDCANCEL); });
    EXPECT_EQ(question.DoModal(), IDCANCEL);
    // Ending a dialog that is not running makes its next DoModal return that code at once.
    question.EndDialog(IDCANCEL);
    EXPECT_EQ(question.DoModal(), IDCANCEL) << "ended before it was shown, it does not show";
}

// A machine with a UART on ttyS0 and a USB adapter; the simulator's line is mapped as COM2.
TEST_F(Dialogs, PortDialogListsTheMachinesPortsAndNamesTheOneChosen)
{
    // The machine is faked with device files in a temporary dev directory, plus a pseudo terminal
    // outside it that only the port map names.
    zave::testing::TempDir machine;
    const std::filesystem::path dev = machine.path() / "dev";
    std::filesystem::create_directories(dev);
    std::ofstream(dev / "ttyS0") << "";
    std::ofstream(dev / "ttyUSB0") << "";
    std::ofstream(machine.path() / "pts4") << "";
    const zave::serial::SerialDeviceRoots roots{dev.string(), (machine.path() / "sys").string()};
    CRegKey map;
    // COM2 is mapped in the registry to the pseudo terminal.
    ASSERT_EQ(map.Create(HKEY_LOCAL_MACHINE, zave::serial::kPortMapKey), ERROR_SUCCESS);
    map.SetStringValue("COM2", (machine.path() / "pts4").c_str());
    SetDword("SerialPortNumber", 5);  // COM6, which this machine lacks

    CTreadDigistres_SetPortName dialog(nullptr, roots);
    SerialPortChoice& choice = dialog.GetChoice();
    // There are four rows: COM1 on ttyS0, COM2 on the mapped line, the stored COM6 shown as not
    // connected, and the adapter without a COM name. The stored port is the one selected.
    ASSERT_EQ(choice.Entries().size(), 4u);
    EXPECT_EQ(choice.GetSelection(), 2);
    EXPECT_EQ(choice.RowText(0, "(x)"), "COM1    " + (dev / "ttyS0").string());
    EXPECT_EQ(choice.RowText(2, "(not connected)"), "COM6    /dev/ttyS5  (not connected)");
    EXPECT_EQ(choice.RowText(3, "(x)"), (dev / "ttyUSB0").string());

    // Cancel keeps the stored port, which is then written back unchanged.
    dialog.SetOnShown([](QDialog& shown) {
        ExpectPicture(&shown, "port_dialog");
        Control<QListWidget>(&shown, CTreadDigistres_SetPortName::kPortList)->setCurrentRow(1);
        Click(&shown, IDC_CANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // SavePortNumber after a cancel writes the stored index, 5, again.
    dialog.SavePortNumber();
    EXPECT_EQ(zave::exercise::ReadSerialPortIndex(), 5);

    dialog.SetOnShown([](QDialog& shown) {
        Control<QListWidget>(&shown, CTreadDigistres_SetPortName::kPortList)->setCurrentRow(1);
        Click(&shown, IDC_OK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    dialog.SavePortNumber();
    EXPECT_EQ(zave::exercise::ReadSerialPortIndex(), 1);  // COM2

    // Chosen through the accessibility interface, which selects a row without making it the
    // current one: the port saved is the one the list shows chosen.
    dialog.SetOnShown([](QDialog& shown) {
        auto* list = Control<QListWidget>(&shown, CTreadDigistres_SetPortName::kPortList);
        EXPECT_EQ(list->currentRow(), 1);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list);
        QAccessibleTableInterface* table = accessible ? accessible->tableInterface() : nullptr;
        EXPECT_NE(table, nullptr);
        if (table) {
            EXPECT_TRUE(table->selectRow(0));
        }
        EXPECT_EQ(list->currentRow(), 1);
        Click(&shown, IDC_OK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    dialog.SavePortNumber();
    EXPECT_EQ(zave::exercise::ReadSerialPortIndex(), 0);  // COM1, the row selected

    // The adapter has no name yet: choosing it maps it as COM3 (COM1 is ttyS0, COM2 the line).
    choice.SetSelection(3);
    EXPECT_TRUE(choice.Save());
    EXPECT_EQ(zave::exercise::ReadSerialPortIndex(), 2);
    EXPECT_EQ(zave::serial::DevicePathForPort("COM3"), (dev / "ttyUSB0").string());
    // With no selection nothing is saved, and the stored index stays as it was.
    choice.SetSelection(-1);
    EXPECT_FALSE(choice.Save());
    EXPECT_EQ(zave::exercise::ReadSerialPortIndex(), 2);
}

TEST_F(Dialogs, BloodPressureKeepsTheDialogOpenUntilBothAreNumbers)
{
    MessageBoxes boxes;
    CBloodPressure pressure;
    pressure.SetStageName("Stage 3");
    pressure.SetMessageBox(boxes.Fn());
    // Clearing the systolic field and pressing OK shows one message and keeps the dialog open; two
    // valid numbers then close it with OK.
    WhenModal([&boxes](QDialog* dialog) {
        ExpectPicture(dialog, "blood_pressure");
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("[Stage 3] Enter Blood Pressure"));
        auto* systolic = Control<QLineEdit>(dialog, IDC_SYSTOLIC);
        auto* diastolic = Control<QLineEdit>(dialog, IDC_DIASTOLIC);
        EXPECT_EQ(systolic->text(), QStringLiteral("0"));
        systolic->clear();
        Click(dialog, IDC_OK);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(boxes.shown.size(), 1u);
        systolic->setText(QStringLiteral("145"));
        diastolic->setText(QStringLiteral("88"));
        Click(dialog, IDC_OK);
    });
    EXPECT_EQ(pressure.DoModal(), IDOK);
    EXPECT_EQ(pressure.GetSystolic(), 145);
    EXPECT_EQ(pressure.GetDiastolic(), 88);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, "Please enter an integer.");
}

TEST_F(Dialogs, BasalPressuresShowTheDocumentsValuesInTheEnabledPositions)
{
    // The flags enable only the seated position, whose systolic field shows the third value, 121.
    CBloodPresureBasal basal({true, {118, 76, 121, 79, 0, 0}, {false, true, false}});
    basal.SetTitle("Basal");
    WhenModal([](QDialog* dialog) {
        ExpectPicture(dialog, "basal_pressure");
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("[Basal] Enter Blood Pressure"));
        for (int id : {IDC_LYING_SYSTOLIC, IDC_LYING_DIASTOLIC, IDC_STANDING_SYSTOLIC, IDC_STANDING_DIASTOLIC})
            EXPECT_FALSE(Control(dialog, id)->isEnabled()) << id;
        auto* seated = Control<QLineEdit>(dialog, IDC_SEATED_SYSTOLIC);
        EXPECT_TRUE(seated->isEnabled());
        EXPECT_EQ(seated->text(), QStringLiteral("121"));
        seated->setText(QStringLiteral("125"));
        Click(dialog, IDC_OK);
    });
    EXPECT_EQ(basal.DoModal(), IDOK);
    EXPECT_EQ(basal.GetValues(), (BasalValues{118, 76, 125, 79, 0, 0}));
}

TEST_F(Dialogs, NameDialogFixesTheTypeItIsGiven)
{
    CErgoNameDlg name;
    // A type set before showing is preselected and locked.
    name.SetType("Treadmill");
    WhenModal([](QDialog* dialog) {
        ExpectPicture(dialog, "ergo_name");
        auto* type = Control<QComboBox>(dialog, IDC_NAME_TYPE);
        EXPECT_FALSE(type->isEnabled());
        EXPECT_EQ(type->currentText(), QStringLiteral("Treadmill"));
        Control<QLineEdit>(dialog, IDC_NAME_NAME)->setText(QStringLiteral("Bruce fast"));
        Control<QLineEdit>(dialog, IDC_NAME_DESCRIPTION)->setText(QStringLiteral("quicker steps"));
        Click(dialog, IDC_OK);
    });
    EXPECT_EQ(name.DoModal(), IDOK);
    EXPECT_EQ(name.m_Name, "Bruce fast");
    EXPECT_EQ(name.m_Description, "quicker steps");
    EXPECT_EQ(name.m_Type, "Treadmill");
}

TEST_F(Dialogs, ProtocolEditorSavesTheGridAndCreatesThroughTheNameDialog)
{
    // The host writes to a file under the test data root and starts with the protocols read from
    // the standard file; at least two are needed.
    FakeEditorHost host(zave::paths::DataRoot() / "ErgoProtocols.dat");
    host.protocols = zave::exercise::ReadErgoProtocols(zave::exercise::GetErgoProtocolsFileName());
    ASSERT_GE(host.protocols.size(), 2u);
    // The list is expected in case-insensitive order, so the second name is computed the same way
    // to check what row 1 selects.
    const std::string second = [&] {
        std::vector<std::string> names;
        for (const auto& p : host.protocols)
            names.push_back(p->GetName());
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
        });
        return names[1];
    }();
    CErgoProtocolsDlg editor(host);
    editor.resize(980, 560);
    WhenModal([&](QDialog* dialog) {
        auto* list = Control<QListWidget>(dialog, IDC_PROTOCOL_LIST);
        list->setCurrentRow(1);
        Settle();
        ExpectPicture(dialog, "protocol_editor");
        EXPECT_EQ(editor.GetEditor().GetSelectedName(), second);
        CGridCtrl& grid = editor.GetGrid();
        // The first row whose second column is empty is taken as the first free stage row.
        int row = 1;
        while (grid.GetItemText(row, 1) != "")
            ++row;
        const std::vector<std::string> typed = {"Added", "60", "9.0", "20", "12.0"};
        for (int col = 0; col < 5; ++col)
            grid.SetItemText(row, col, typed[std::size_t(col)]);
        Click(dialog, IDC_SAVE_PROTOCOL);

        // The nested WhenModal, given dialog as its parent, answers the name dialog that Create
        // opens inside the editor's loop. Type index 0 is expected to be Bicycle.
        WhenModal(
            [](QDialog* nameDialog) {
                Control<QLineEdit>(nameDialog, IDC_NAME_NAME)->setText(QStringLiteral("Zeta"));
                Control<QComboBox>(nameDialog, IDC_NAME_TYPE)->setCurrentIndex(0);
                Click(nameDialog, IDC_OK);
            },
            dialog);
        Click(dialog, IDC_CREATE_PROTOCOL);
        EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Zeta"));
        EXPECT_EQ(Control<QLabel>(dialog, IDC_TYPE_TEXT)->text(), QStringLiteral("Type: Bicycle"));
        // The treadmill ramp button calls the host, which counts the call in ramps.
        Click(dialog, IDC_TREADMILL_RAMP);
        Click(dialog, IDC_CANCEL);
    });
    EXPECT_EQ(editor.DoModal(), IDCANCEL);
    EXPECT_EQ(host.ramps, 1);
    // The saved file must hold the typed stage and the new protocol with its type.
    const auto saved = zave::exercise::ReadErgoProtocols(host.File());
    ASSERT_EQ(saved.size(), host.protocols.size());
    bool added = false;
    bool zeta = false;
    for (const auto& p : saved) {
        for (int i = 0; i < p->GetStageCount(); ++i)
            added = added || p->GetStage(i)->GetDescription() == "Added";
        zeta = zeta || (p->GetName() == "Zeta" && p->GetType() == "Bicycle");
    }
    EXPECT_TRUE(added);
    EXPECT_TRUE(zeta);
}

TEST_F(Dialogs, RampEditorEditsAndSavesTheRampFile)
{
    CErgoProtocolRampaTread_Dlg ramp;
    WhenModal([&ramp](QDialog* dialog) {
        ExpectPicture(dialog, "ramp_editor");
        // The dialog opens on the men's table and the first equation, and a steps spin down lowers
        // the shown count by one.
        EXPECT_TRUE(Control<QRadioButton>(dialog, IDC_RAMP_MEN)->isChecked());
        EXPECT_TRUE(Control<QRadioButton>(dialog, IDC_RAMP_EQUATION_0)->isChecked());
        const QString before = Control<QLabel>(dialog, IDC_RAMP_STEPS)->text();
        ClickSpin(dialog, IDC_RAMP_STEPS_SPIN, "down");
        EXPECT_EQ(Control<QLabel>(dialog, IDC_RAMP_STEPS)->text().toInt(), before.toInt() - 1);
        // Grid row 2 is table row 2, since row 0 holds the headings.
        ClickCell(ramp.GetGrid(), 2, 3);
        EXPECT_EQ(ramp.GetEditor().GetSelectedRow(), 2);
        // Switching sex stores the men's edits and keeps row 2 selected, so the length step lands
        // on the women's second row.
        Click(dialog, IDC_RAMP_WOMEN);
        EXPECT_EQ(ramp.GetEditor().GetSex(), RampEditor::kWomen);
        ClickSpin(dialog, IDC_RAMP_LENGTH_SPIN, "down");
        Click(dialog, IDC_RAMP_SAVE);
        Click(dialog, IDC_CANCEL);
    });
    EXPECT_EQ(ramp.DoModal(), IDCANCEL);
    zave::exercise::RampTable men;
    zave::exercise::RampTable women;
    zave::exercise::RampTable seededMen;
    zave::exercise::RampTable seededWomen;
    // The ramp file is compared with the defaults file, which it is taken to match before the
    // test. The edits show as one step less in men's row 1 and in women's row 2.
    zave::exercise::ReadRampFile(zave::exercise::GetRampFilePath(zave::exercise::kRampFileName), men, women);
    zave::exercise::ReadRampFile(zave::exercise::GetRampFilePath(zave::exercise::kRampDefaultsFileName), seededMen,
                                 seededWomen);
    EXPECT_EQ(men.rows[0].steps, seededMen.rows[0].steps - 1);
    EXPECT_EQ(women.rows[1].length, seededWomen.rows[1].length - 1);

    // A ramp file that cannot be read shows its message and no dialog.
    std::filesystem::remove(zave::exercise::GetRampFilePath(zave::exercise::kRampFileName));
    MessageBoxes boxes;
    // The same dialog runs again: Open reads the file anew, fails, shows one message through the
    // box set here and returns IDCANCEL without showing the dialog.
    ramp.GetEditor().SetMessageBox(boxes.Fn());
    EXPECT_EQ(ramp.DoModal(), IDCANCEL);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, "Unable to open signal file");
}

}  // namespace
}  // namespace exercise_ui_test
