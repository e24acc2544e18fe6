// The shell's small dialogs: the bar list.

#include "shell_fixture.h"

#include "zave/shell/review_channels.h"
#include "zave/shell/side_windows.h"
#include "zave/shell/small_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QToolBar>

namespace shell_test {
namespace {

TEST(ToolBarsDialog, ListsEachBarOnceAfterACancel)
{
    QToolBar first(QStringLiteral("First"));
    QToolBar second(QStringLiteral("Second"));
    CToolBarsDialog bars;
    bars.AddBar(&first);
    bars.AddBar(&second);
    std::unique_ptr<QDialog> dialog(bars.CreateDialogWindow());
    dialog->reject();
    EXPECT_TRUE(bars.GetBars().empty());
    bars.AddBar(&first);
    bars.AddBar(&second);
    EXPECT_EQ(bars.GetBars().size(), 2u);
    bars.ApplyChecks({false, true});
    EXPECT_TRUE(first.isHidden());
    EXPECT_FALSE(second.isHidden());
    EXPECT_TRUE(bars.GetBars().empty());
}

class ReviewChannelWindow : public ShellFixture {};

// Esc in the review channel-properties window leaves its dialog in place: the next button
// shows the window with the dialog, not an empty frame.
TEST_F(ReviewChannelWindow, EscLeavesTheDialogInItsWindow)
{
    Start();
    CStaticChannelsFrameWnd* window = frame->GetStaticChannelsFrame();
    ASSERT_NE(window, nullptr);
    frame->ApplyStaticViewProtocol(0);
    ASSERT_TRUE(window->isVisible());
    CStaticChannelsProperties* dialog = window->GetDialog();
    ASSERT_TRUE(dialog->isVisible());
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(dialog, &press);
        EXPECT_TRUE(dialog->isVisible()) << key;
    }
    frame->ApplyStaticViewProtocol(0);  // the same button hides the window
    EXPECT_FALSE(window->isVisible());
    frame->ApplyStaticViewProtocol(1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(dialog->isVisible());
}

}  // namespace
}  // namespace shell_test
