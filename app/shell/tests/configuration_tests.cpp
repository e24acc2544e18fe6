// The settings and channel windows in the running program: Options > Configuration with every
// page, a treadmill and its port chosen there and kept across a restart, the colour palette,
// the monitoring channel buttons with their properties window, the lead list and Protocol
// Setup.

#include "shell_fixture.h"

#include "zave/views/channel_properties.h"
#include "zave/views/channels_grid.h"
#include "zave/document/items.h"
#include "zave/views/mervane_view.h"
#include "zave/document/palette_colors.h"
#include "zave/views/protocols_list.h"
#include "zave/core/settings.h"
#include "zave/devices/device_frames.h"
#include "zave/devices/sim/bonte_device.h"
#include "zave/exercise/document_device_control.h"
#include "zave/exercise/ui/port_dialog.h"
#include "zave/serial_port.h"
#include "zave/shell/frame_bars.h"
#include "zave/shell/settings_dialog.h"
#include "zave/shell/review_channels.h"
#include "zave/shell/side_windows.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <fstream>
#include <map>
#include <vector>

namespace shell_test {
namespace {

using zave::docview::FindControl;

// Every value of the settings and print-format keys as text.
std::map<std::string, std::string> SettingsSnapshot()
{
    // Keys are "path/name". Text is marked "s:" for a string and "d:" for a DWORD, so a number and
    // a string with the same text still differ. Two snapshots compare equal only if every value
    // under the three keys is the same.
    std::map<std::string, std::string> values;
    for (const char* path : {zave::settings::kGeneralKey, zave::settings::kNormalPrintFormatKey,
                             zave::settings::kFlashPrintFormatKey}) {
        CRegKey key;
        key.Open(HKEY_LOCAL_MACHINE, path, KEY_READ);
        std::string name;
        // Enumeration ends at the first index EnumValue does not answer with ERROR_SUCCESS.
        for (DWORD i = 0; key.EnumValue(i, name) == ERROR_SUCCESS; ++i) {
            std::string text;
            DWORD number = 0;
            // A value that reads as neither a string nor a DWORD is left out, so a change to it
            // goes unnoticed by the comparison.
            if (key.QueryStringValue(name.c_str(), text) == ERROR_SUCCESS)
                values[std::string(path) + "/" + name] = "s:" + text;
            else if (key.QueryDWORDValue(name.c_str(), number) == ERROR_SUCCESS)
                values[std::string(path) + "/" + name] = "d:" + std::to_string(number);
        }
    }
    return values;
}

// Drive answers the program's modal dialogs from a timer while a command runs modal. SavePicture
// and PicturePages write what is shown as PNG files for inspection.
class Configuration : public ShellFixture {
protected:
    // The program's dialogs are driven by the test: `drive` runs once on each modal dialog as
    // it shows, with its count (0 for the first), also on a dialog the drive itself opens. A
    // dialog is driven once only: when the drive closes a dialog it opened, the one beneath
    // becomes the active modal widget again, still closing.
    void Drive(std::function<void(QDialog*, int)> drive)
    {
        // The fixture's own answering timer is stopped, so only this drive handles dialogs. The
        // restart test starts it again after resetting driver.
        answerDialogs->stop();
        driven.clear();
        // A second Drive call replaces the timer and forgets the dialogs already driven, so the
        // new drive begins from scratch.
        driver = std::make_unique<QTimer>();
        QObject::connect(driver.get(), &QTimer::timeout, [this, drive] {
            // A modal widget that is not a QDialog comes back null from qobject_cast and is left
            // alone.
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // A dialog gone is null here, so one made later at its address counts as new.
            if (!modal || std::any_of(driven.begin(), driven.end(), [&](const QPointer<QDialog>& d) { return d == modal; }))
                return;
            // The dialog is recorded before the drive runs, so the next tick 20 ms later does not
            // start it twice. shown++ in the capture numbers dialogs in the order they appeared.
            // Because modal is the context object, a dialog destroyed before the single shot fires
            // gets no call.
            driven.emplace_back(modal);
            // Run from the event loop, so that this timer keeps firing while the drive waits
            // in a dialog it opened.
            QTimer::singleShot(0, modal, [drive, modal, count = shown++] { drive(modal, count); });
        });
        driver->start(20);
    }
    void SavePicture(QWidget* widget, const std::string& name)
    {
        // The file goes to ZAVE_TEST_OUTPUT_DIR as name + ".png", e.g. "configuration_page_3.png".
        widget->grab().save(QString::fromStdString(std::string(ZAVE_TEST_OUTPUT_DIR) + "/" + name + ".png"));
    }
    // Each page of the dialog to a picture; the tab titles as shown.
    QStringList PicturePages(CProperties* sheet, const std::string& prefix)
    {
        QStringList titles;
        QTabWidget* tabs = sheet->GetTabs();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            // Events are processed after each tab switch, so the page is laid out and painted
            // before it is grabbed.
            QApplication::processEvents();
            SavePicture(sheet, prefix + std::to_string(i));
            titles << tabs->tabText(i);
        }
        // The sheet is left on its first page, as it opened, for whatever the drive does next.
        tabs->setCurrentIndex(0);
        return titles;
    }

    // The polling timer, the dialogs already driven (null once destroyed) and the count of dialogs
    // driven so far.
    std::unique_ptr<QTimer> driver;
    std::vector<QPointer<QDialog>> driven;
    int shown = 0;
};

TEST_F(Configuration, EveryPageOpensFinishedAndOkWithoutChangesWritesNothing)
{
    Start();
    // Taken after Start, so only what the Configuration command writes can make the snapshots
    // differ.
    const auto before = SettingsSnapshot();
    QStringList titles;
    int portDialogs = 0;
    // Any dialog other than the sheet is counted as a port dialog and rejected. OK with nothing
    // changed must open none.
    Drive([&](QDialog* dialog, int) {
        if (auto* sheet = dynamic_cast<CProperties*>(dialog)) {
            titles = PicturePages(sheet, "configuration_page_");
            FindControl<QPushButton>(sheet, IDOK)->click();
        } else {
            ++portDialogs;
            dialog->reject();
        }
    });
    // Returns only after the drive has closed the sheet, which is why titles is already filled
    // when checked.
    EXPECT_TRUE(frame->OnCommand(CMainFrame::kConfigurationCommand));
    // Joining with '|' checks all eleven titles and their order in one comparison.
    EXPECT_EQ(titles.join(u'|'), QStringLiteral("Filter|Normal Print Format|Flash Print Format|Institution|Alarms|"
                                                "Pat/Op|Units|Recovery|Pre-Effort|Ergo|Basal"));
    EXPECT_EQ(portDialogs, 0);
    EXPECT_EQ(SettingsSnapshot(), before);
}

TEST_F(Configuration, PagesSpeakTheChosenLanguage)
{
    Start("ZAVE-Esp");
    QStringList titles;
    QString caption;
    Drive([&](QDialog* dialog, int) {
        if (auto* sheet = dynamic_cast<CProperties*>(dialog)) {
            caption = sheet->windowTitle();
            titles = PicturePages(sheet, "configuration_esp_page_");
        }
        // Every dialog, the sheet included, is rejected, so nothing is saved by this test.
        dialog->reject();
    });
    frame->OnCommand(CMainFrame::kConfigurationCommand);
    EXPECT_EQ(caption, QStringLiteral("Configuración"));
    // Asserted so that titles[8] is never read from a shorter list.
    ASSERT_EQ(titles.size(), 11);
    EXPECT_EQ(titles[0], QStringLiteral("Filtro"));
    EXPECT_EQ(titles[8], QStringLiteral("Pre-esfuerzo"));
}

// The one road through the program: Configuration opened, India chosen with the port of a
// simulated line, the program restarted, the choice kept.
TEST_F(Configuration, ATreadmillAndItsPortChosenThereAreKeptAcrossARestart)
{
    zave::testing::TempDir machine;
    // An empty file in a temporary directory is the device path that COM2 is mapped to below.
    const std::string line = (machine.path() / "pts-sim").string();
    std::ofstream(line) << "";
    Start();
    CRegKey map;
    // Written after Start, under the serial port map key, as COM2 → that path.
    ASSERT_EQ(map.Create(HKEY_LOCAL_MACHINE, zave::serial::kPortMapKey), ERROR_SUCCESS);
    map.SetStringValue("COM2", line.c_str());

    QStringList ports;
    Drive([&](QDialog* dialog, int) {
        if (auto* sheet = dynamic_cast<CProperties*>(dialog)) {
            // Index 9 is "Ergo" in the title order checked above (0 is "Filter", 10 is "Basal").
            sheet->GetTabs()->setCurrentIndex(9);
            auto* treadmills = FindControl<QComboBox>(sheet, CPropTabErgo::kTreadmills);
            treadmills->setCurrentIndex(5);
            // setCurrentIndex does not emit activated, which comes only from user choices. It is
            // emitted by hand so the sheet reacts as to the user, and here that opens the port
            // dialog.
            emit treadmills->activated(5);
            FindControl<QPushButton>(sheet, IDOK)->click();
            return;
        }
        // Any dialog other than the sheet is taken for the port dialog. An ASSERT here returns
        // from the drive only.
        auto* list = FindControl<QListWidget>(dialog, CTreadDigistres_SetPortName::kPortList);
        ASSERT_NE(list, nullptr);
        SavePicture(dialog, "port_dialog_in_program");
        for (int row = 0; row < list->count(); ++row) {
            ports << list->item(row)->text();
            // All rows are gathered for the failure message below, and the one for COM2 is
            // selected.
            if (list->item(row)->text().startsWith(QStringLiteral("COM2 ")))
                list->setCurrentRow(row);
        }
        FindControl<QPushButton>(dialog, IDOK)->click();
    });
    frame->OnCommand(CMainFrame::kConfigurationCommand);
    // Dialog 0 was the sheet, dialog 1 the port dialog it opened.
    EXPECT_EQ(shown, 2) << "the configuration, then the port dialog once";
    // The row reads "COM2" padded with spaces to eight characters, then the mapped path.
    EXPECT_TRUE(ports.contains(QStringLiteral("COM2    ") + QString::fromStdString(line))) << ports.join(u'|').toStdString();
    EXPECT_EQ(document->GetTreadmillType(), 5);

    Stop();
    // No drive answers during the restart. The fixture's answering timer takes over again.
    driver.reset();
    answerDialogs->start(50);
    Start();
    EXPECT_EQ(document->GetTreadmillType(), 5);
    // Index 1 is COM2, the same index the next test saves for COM2.
    EXPECT_EQ(zave::exercise::ReadSerialPortIndex(), 1);
    EXPECT_EQ(zave::serial::DevicePathForPort("COM2"), line);

    // Opened again and left with OK, the list untouched: no port dialog.
    shown = 0;
    QString chosen;
    Drive([&](QDialog* dialog, int) {
        if (auto* sheet = dynamic_cast<CProperties*>(dialog)) {
            chosen = FindControl<QComboBox>(sheet, CPropTabErgo::kTreadmills)->currentText();
            FindControl<QPushButton>(sheet, IDOK)->click();
        } else {
            dialog->reject();
        }
    });
    frame->OnCommand(CMainFrame::kConfigurationCommand);
    EXPECT_EQ(chosen, QStringLiteral("India"));
    // shown was reset to 0 before this drive, so 1 means only the sheet appeared.
    EXPECT_EQ(shown, 1);
}

// A treadmill unplugged while the program controls it: the user is told once, plugs it in
// again and leaves Configuration with OK, which finds it and controls it again.
TEST_F(Configuration, ALostTreadmillIsSearchedForAgainWhenConfigurationIsLeftWithOk)
{
    Start();
    // Port index 1 and treadmill type 4 are saved before any control starts, so the later search
    // on OK looks for a Bonte on COM2.
    ASSERT_TRUE(zave::exercise::SaveSerialPortIndex(1));  // COM2
    SetSetting("SearchTreadmillOnStartup", DWORD(4));   // Bonte
    auto bonte = std::make_unique<zave::devices::sim::BonteDevice>();
    bonte->MapAs("COM2");
    document->SetDeviceType("Treadmill");
    zave::exercise::DocumentDeviceControl& control = document->GetDocumentDeviceControl();
    control.StartTreadmill(300, 200);
    // The connection is checked only after the control has worked through the commands already
    // sent.
    control.WaitForCommands();
    ASSERT_EQ(control.IsTreadmillConnected(), 1);

    // Counted before unplugging, so the wait below looks only for a message that came afterwards.
    const std::size_t before = app->messages.size();
    bonte->Unplug();
    ASSERT_TRUE(WaitFor([&] { return app->messages.size() > before; }));
    control.WaitForCommands();
    EXPECT_EQ(app->messages.back(), "Contact with the Treadmill (Bonte on COM2) was lost. You will need to manually "
                                    "control the Treadmill. When it is connected again, choose OK in Configuration "
                                    "to search for it.");
    EXPECT_EQ(control.IsTreadmillConnected(), 0);

    zave::devices::sim::BonteDevice again;
    // A fresh simulated device mapped to COM2 is the treadmill plugged in again.
    again.MapAs("COM2");
    Drive([&](QDialog* dialog, int) {
        if (auto* sheet = dynamic_cast<CProperties*>(dialog))
            FindControl<QPushButton>(sheet, IDOK)->click();
        else
            dialog->reject();
    });
    frame->OnCommand(CMainFrame::kConfigurationCommand);
    control.WaitForCommands();
    // The found message may arrive after OnCommand returns, so it is waited for rather than
    // checked at once.
    EXPECT_TRUE(WaitFor([&] {
        return app->messages.back() == "A Treadmill was found and it will be automatically controlled.";
    }));
    // Exactly two messages since the unplug: lost once, then found. No message was repeated.
    EXPECT_EQ(app->messages.size(), before + 2);
    EXPECT_EQ(control.IsTreadmillConnected(), 1);
    // Control is proven by the device receiving a BonteDataFrame(0, 0) frame.
    EXPECT_TRUE(again.WaitForFrame(
        [](const zave::devices::sim::Frame& f) { return f.bytes == zave::devices::BonteDataFrame(0, 0); }));
    EXPECT_EQ(shown, 1);
}

TEST_F(Configuration, ARefusedValueKeepsTheDialogOpenOnItsField)
{
    Start();
    // The refused value must leave every setting as it was, checked against this snapshot at the
    // end.
    const auto before = SettingsSnapshot();
    int sheets = 0;
    Drive([&](QDialog* dialog, int) {
        auto* sheet = dynamic_cast<CProperties*>(dialog);
        if (!sheet) {
            dialog->reject();
            return;
        }
        ++sheets;
        // Page 4 is "Alarms". Control 1229 is the field the message below names Tachycardia, and
        // "fast" is not an integer.
        FindControl<QLineEdit>(sheet->GetPage(4), 1229)->setText(QStringLiteral("fast"));
        FindControl<QPushButton>(sheet, IDOK)->click();
        // The click on OK leaves the sheet open and on the page of the refused field.
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->GetTabs()->currentIndex(), 4);
        // The drive cancels the sheet itself, which ends OnCommand.
        sheet->reject();
    });
    frame->OnCommand(CMainFrame::kConfigurationCommand);
    // One sheet only: the refusal did not close and reopen it.
    EXPECT_EQ(sheets, 1);
    ASSERT_FALSE(app->messages.empty());
    EXPECT_EQ(app->messages.back(), "Tachycardia: Please enter an integer between 0 and 300.");
    EXPECT_EQ(SettingsSnapshot(), before);
}

TEST_F(Configuration, PaletteCellsChooseTheColoursAndRecolourTheSelectedItem)
{
    Start();
    frame->OnCommand(32824);
    auto* palette = frame->GetColorsFrame();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->isVisible());
    // Four columns, four rows, black first, white last.
    EXPECT_EQ(palette->GetCell(5)->pos(), QPoint(18, 48));
    EXPECT_EQ(palette->GetCell(15)->pos(), QPoint(54, 84));

    auto* view = dynamic_cast<CMervaneView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    // The item is selected, so palette clicks recolour it as well as changing the current choice.
    auto item = std::make_shared<CRectItem>(0, 0, 1000, -1000);
    view->AddItem(item);
    view->SelectItem(item.get());
    // Only a press is sent, at (8, 8) inside the cell, with its global position mapped from the
    // cell.
    auto click = [&](int cell, Qt::MouseButton button) {
        CColorWnd* target = palette->GetCell(cell);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(8, 8), target->mapToGlobal(QPointF(8, 8)), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    };
    click(12, Qt::RightButton);
    // The right button sets the line colour. RGB keeps red in the low byte, so RGB(255, 0, 0)
    // equals the pen's 0x0000FF.
    EXPECT_EQ(GetSelectedLineColor(), RGB(255, 0, 0));
    EXPECT_EQ(item->GetLogPen().lopnColor, COLORREF(0x0000FF));
    click(9, Qt::LeftButton);
    // The left button sets the fill colour, and RGB(0, 0, 255) is 0xFF0000 on the brush.
    EXPECT_EQ(GetSelectedFillColor(), RGB(0, 0, 255));
    EXPECT_EQ(item->GetLogBrush().lbColor, COLORREF(0xFF0000));
    SavePicture(palette, "colour_palette");

    // Without a selected item the choice is kept for the next new one.
    CMervaneView::ClearSelection();
    click(2, Qt::LeftButton);
    // With nothing selected, the fill chosen from cell 2 shows on an item made afterwards.
    EXPECT_EQ(CRectItem(0, 0, 10, 10).GetLogBrush().lbColor, RGB(0, 128, 0));
    palette->ToggleRolledUp();
    // Two toggles return the frame to unrolled with its cells shown.
    palette->ToggleRolledUp();
    EXPECT_FALSE(palette->IsRolledUp());
    EXPECT_TRUE(palette->GetCell(0)->isVisible());
    SelectPaletteLineIndex(15);
    SelectPaletteFillIndex(1);
}

TEST_F(Configuration, AChannelButtonShowsItsChannelAndTheSameButtonHidesIt)
{
    Start();
    CChannelsBar* bar = frame->GetChannelsBar();
    CChannelsFrameWnd* channels = frame->GetChannelsFrame();
    EXPECT_EQ(channels->windowTitle(), QStringLiteral("Monitoring Screen Lead"));
    // Button index 3 is channel 3 of the monitoring protocol read below.
    frame->OnCommand(CMainFrame::kFirstChannelButton + 3);
    EXPECT_TRUE(channels->isVisible());
    EXPECT_EQ(bar->GetChannelButton(3)->GetHighlight(), 1);
    const CChannelDescriptor* channel = document->GetMonitoringProtocol()->GetChannelDescriptor(3);
    // The properties frame shows the input of the channel whose button was pressed.
    EXPECT_EQ(FindControl<QComboBox>(channels, CChannelPropertiesDialog::kLeadCombo)->currentText().toStdString(),
              channel->GetInput());
    EXPECT_TRUE(bar->GetChannelButton(3)->text().startsWith(QString::fromStdString(channel->GetShortLabel())));
    QApplication::processEvents();
    SavePicture(channels, "channel_properties_frame");
    // The trigger panel is shown for a second picture, then set back to 0.
    channels->GetDialog()->SetTriggerPanel(1);
    QApplication::processEvents();
    SavePicture(channels, "channel_properties_frame_trigger");
    channels->GetDialog()->SetTriggerPanel(0);

    // Another button moves the highlight. Pressing the same button again hides the frame and
    // forgets the button.
    frame->OnCommand(CMainFrame::kFirstChannelButton + 5);
    EXPECT_EQ(bar->GetChannelButton(3)->GetHighlight(), 0);
    EXPECT_EQ(bar->GetChannelButton(5)->GetHighlight(), 1);
    frame->OnCommand(CMainFrame::kFirstChannelButton + 5);
    EXPECT_FALSE(channels->isVisible());
    EXPECT_EQ(bar->GetChannelButton(5)->GetHighlight(), 0);
    EXPECT_FALSE(channels->GetRememberedButton().has_value());
}

TEST_F(Configuration, TheLeadListAndProtocolSetupOpenFromTheirCommands)
{
    Start();
    std::vector<std::string> opened;
    Drive([&](QDialog* dialog, int) {
        // The lead list is closed with its own Cancel button, Protocol Setup and any other dialog
        // by reject.
        if (dynamic_cast<CChannelsGridDialog*>(dialog)) {
            opened.push_back("lead list");
            SavePicture(dialog, "lead_list_in_program");
            FindControl<QPushButton>(dialog, IDCANCEL)->click();
        } else if (dynamic_cast<CProtocolsListDlg*>(dialog)) {
            opened.push_back("protocol setup");
            SavePicture(dialog, "protocol_setup_in_program");
            dialog->reject();
        } else {
            dialog->reject();
        }
    });
    EXPECT_TRUE(frame->OnCommand(CMainFrame::kChannelsGridCommand));
    EXPECT_TRUE(frame->OnCommand(CMainFrame::kProtocolSetupCommand));
    // Each command opened its dialog once, in the order the commands were given.
    EXPECT_EQ(opened, (std::vector<std::string>{"lead list", "protocol setup"}));
}

// The review window's channel list opens as large as its table: every column in view, nothing
// beyond the screen.
TEST_F(Configuration, TheReviewChannelListShowsItsWholeTable)
{
    Start();
    bool seen = false;
    Drive([&](QDialog* dialog, int) {
        auto* table = dialog->findChild<QTableWidget*>();
        if (dynamic_cast<CStaticChannelsGridDialog*>(dialog) && table) {
            seen = true;
            // Events are processed so the dialog has its final size before it is measured.
            QApplication::processEvents();
            SavePicture(dialog, "review_channel_list");
            EXPECT_GT(table->rowCount(), 0);
            // A horizontal scroll maximum of 0 means no column reaches beyond the view.
            EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0) << "a column lies out of view";
            int columns = 0;
            // The viewport must be at least as wide as the sum of all column widths.
            for (int c = 0; c < table->columnCount(); ++c)
                columns += table->columnWidth(c);
            EXPECT_GE(table->viewport()->width(), columns);
            // The dialog's frame must fit the screen's available area in both directions.
            const QSize room = dialog->screen()->availableGeometry().size();
            EXPECT_LE(dialog->frameGeometry().width(), room.width());
            EXPECT_LE(dialog->frameGeometry().height(), room.height());
        }
        dialog->reject();
    });
    EXPECT_TRUE(frame->OnCommand(CMainFrame::kReviewChannelsListCommand));
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace shell_test
