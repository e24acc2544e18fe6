// The main menu as the running frame shows it, a few of the frame's commands through the
// command routing, and closing.

#include "shell_fixture.h"

#include "zave/views/mervane_view.h"
#include "zave/core/frame_messages.h"
#include "zave/shell/resource_ids.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

namespace shell_test {
namespace {

// The titles are read from the running frame's menu bar, so a change to either the layout's popups
// or the language library's texts changes this joined string.
TEST_F(ShellFixture, MenuBarShowsEveryMenuWithTheLibraryTexts)
{
    Start();
    QStringList titles;
    for (QAction* action : frame->menuBar()->actions())
        titles << action->text();
    EXPECT_EQ(titles.join(u'|'), QStringLiteral("&File|&Edit|&View|&Scan|&Review|&Leads|S&tudy|&Ergo|&Print|"
                                                "&Options|&Help"));
    // Menus are looked up by the layout's popup key, such as "popup_scan", rather than by their
    // translated titles.
    QMenu* scan = TopMenu(frame, "popup_scan");
    ASSERT_NE(scan, nullptr);
    // Item states are read only after Open, since these menus are filled as they open.
    Open(scan);
    ASSERT_NE(ItemOf(scan, 32840), nullptr);
    // The tab separates the shortcut label in the text; the next check shows the shortcut is also
    // bound as a key sequence, not only printed.
    EXPECT_EQ(ItemOf(scan, 32840)->text(), QStringLiteral("&Trigger Mode\tCtrl+T"));
    EXPECT_EQ(ItemOf(scan, 32840)->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));

    QMenu* options = TopMenu(frame, "popup_setup");
    Open(options);
    EXPECT_TRUE(ItemOf(options, 33909)->isEnabled());  // Configuration
    EXPECT_TRUE(ItemOf(options, 33995)->isEnabled());  // Operating System
    QMenu* leads = TopMenu(frame, "popup_leads");
    Open(leads);
    EXPECT_TRUE(ItemOf(leads, 32842)->isEnabled());  // Monitoring Screen Lead List
    EXPECT_TRUE(ItemOf(leads, 32864)->isEnabled());  // Lead List Editor
    QMenu* ergo = TopMenu(frame, "popup_test");
    Open(ergo);
    EXPECT_TRUE(ItemOf(ergo, 33921)->isEnabled());  // Ergo Protocol Setup

    // The paper-speed menu offers four speeds and ticks the document's.
    QMenu* speed = SubMenu(scan, "popup_speed");
    ASSERT_NE(speed, nullptr);
    Open(speed);
    QStringList speeds;
    for (QAction* action : speed->actions())
        speeds << action->text() + (action->isChecked() ? "*" : "");
    // Only one speed may carry the asterisk; with the document's speed at start it is 25 mm/s.
    EXPECT_EQ(speeds.join(u'|'), QStringLiteral("10 mm/s|25 mm/s*|50 mm/s|100 mm/s"));

    // The lead-list menus list the control panel's lead lists.
    frame->OnUserMessage(zave::frame::WM_SET_BAR_FIELD, zave::frame::kPanelListField, 0);  // filled from the document
    QMenu* active = SubMenu(TopMenu(frame, "popup_leads"), "popup_active_leads");
    Open(active);
    // The menu has one item per channel protocol in the document; with no selection the first one
    // is ticked.
    ASSERT_EQ(active->actions().size(), document->GetChannelProtocolCount());
    EXPECT_EQ(active->actions().front()->text().toStdString(), document->GetChannelProtocolName(0));
    EXPECT_TRUE(active->actions().front()->isChecked());
}

TEST_F(ShellFixture, ViewCommandsToggleGridsBackgroundAndLineWidth)
{
    Start();
    QMenu* view = TopMenu(frame, "popup_view");
    CScanView* scan = frame->GetScanView();
    // The starting value comes from the frame as it started, so the test checks for its inverse
    // rather than for a fixed value.
    const BOOL grid = scan->GetShowGrid();
    EXPECT_TRUE(frame->OnCommand(32862));
    EXPECT_EQ(scan->GetShowGrid(), !grid);
    Open(view);
    EXPECT_EQ(ItemOf(view, 32862)->isChecked(), !grid);

    // The command toggles between black, 0, and the default 0x9C4D00, and the menu item is ticked
    // while black is in use.
    EXPECT_TRUE(frame->OnCommand(32876));
    EXPECT_EQ(frame->GetScanBackgroundColor(), 0u);
    Open(view);
    EXPECT_TRUE(ItemOf(view, 32876)->isChecked());
    frame->OnCommand(32876);
    EXPECT_EQ(frame->GetScanBackgroundColor(), 0x9C4D00u);

    // The second width, 40, is chosen; the width menu always holds two entries, and the second is
    // the one ticked.
    frame->OnCommand(32869);
    EXPECT_EQ(document->GetLineWidth(), 40);
    QMenu* widths = SubMenu(view, "popup_line_width");
    Open(widths);
    ASSERT_EQ(widths->actions().size(), 2);
    EXPECT_EQ(widths->actions()[0]->text(), QStringLiteral("Normal"));
    EXPECT_TRUE(widths->actions()[1]->isChecked());

    // The monitoring channels bar comes and goes with its item.
    const bool shown = frame->GetChannelsBar()->isVisible();
    // The command is given twice, so the bar ends at the visibility it started with.
    frame->OnCommand(32859);
    EXPECT_NE(frame->GetChannelsBar()->isVisible(), shown);
    frame->OnCommand(32859);
    EXPECT_EQ(frame->GetChannelsBar()->isVisible(), shown);
}

// While printing, closing is refused before anything is saved or asked; otherwise the colours and
// settings are saved, then the question is asked, and IDNO keeps the frame.
TEST_F(ShellFixture, ClosingWaitsForThePrintAndForTheAnswer)
{
    Start();
    frame->SetPrinting(TRUE);
    frame->close();
    EXPECT_EQ(app->GetMainWnd(), frame);
    EXPECT_TRUE(app->messages.empty());  // refused silently, nothing asked
    frame->SetPrinting(FALSE);

    // Deleting the value first means that the value read back below can only come from the save
    // done during the close.
    DeleteSetting("MervaneScan_Background");
    frame->OnCommand(32876);  // black
    app->yesNoAnswer = IDNO;
    frame->close();
    EXPECT_EQ(app->GetMainWnd(), frame);
    ASSERT_FALSE(app->messages.empty());
    EXPECT_EQ(app->messages.back(), "Do you want to close the current study?");
    // The settings were saved before the question.
    CRegKey key;
    // The background saved before the question is read back from the settings key: 0, the black
    // set just above.
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE\\General", KEY_READ), ERROR_SUCCESS);
    DWORD colour = 1;
    ASSERT_EQ(key.QueryDWORDValue("MervaneScan_Background", colour), ERROR_SUCCESS);
    EXPECT_EQ(colour, 0u);
}

// The popup is a window of its own, so frame->grab leaves it out; it is painted onto the frame's
// picture at the title's bottom-left, mapped into frame coordinates.
TEST_F(ShellFixture, PictureOfTheScanMenuOpen)
{
    Start();
    QMenu* scan = TopMenu(frame, "popup_scan");
    QAction* title = nullptr;
    for (QAction* action : frame->menuBar()->actions())
        if (action->menu() == scan)
            title = action;
    ASSERT_NE(title, nullptr);
    const QRect at = frame->menuBar()->actionGeometry(title);
    scan->popup(frame->menuBar()->mapToGlobal(at.bottomLeft()));
    // The popup may take a while to show, so the test waits up to 5000 ms.
    ASSERT_TRUE(WaitFor([scan] { return scan->isVisible(); }, 5000));
    QMenu* speed = SubMenu(scan, "popup_speed");
    Open(speed);
    QPixmap picture = frame->grab();
    {
        QPainter painter(&picture);
        const QPoint menuAt = frame->menuBar()->mapTo(frame, at.bottomLeft());
        painter.drawPixmap(menuAt, scan->grab());
    }
    const std::string path = std::string(ZAVE_TEST_OUTPUT_DIR) + "/main_frame_scan_menu.png";
    EXPECT_TRUE(picture.save(QString::fromStdString(path)));
    // Hiding the popup leaves no menu open once the test ends.
    scan->hide();
}

}  // namespace
}  // namespace shell_test
