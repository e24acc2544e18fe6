// The main frame as start-up leaves it: its bars where they belong, the split client area,
// the layouts, the side windows, the keys and the colours of the signal panes.

#include "shell_fixture.h"

#include "zave/views/mervane_view.h"
#include "zave/shell/own_controls.h"
#include "zave/shell/position_bar.h"
#include "zave/shell/resource_ids.h"
#include "zave/shell/side_windows.h"
#include "zave/shell/status_splash.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QSplitter>

namespace shell_test {
namespace {

namespace ids = zave::shell::ids;

QRect FrameRect(CMainFrame* frame, QWidget* widget)
{
    return QRect(widget->mapTo(frame, QPoint(0, 0)), widget->size());
}

TEST_F(ShellFixture, EveryBarStandsWhereTheFrameDocksIt)
{
    Start();
    const auto bars = frame->GetBarList();
    // Top row, left to right: Standard, Scan, Tools, Gain.
    QToolBar* top[] = {bars[0], bars[8], bars[3], bars[10]};
    for (QToolBar* bar : top) {
        EXPECT_EQ(frame->toolBarArea(bar), Qt::TopToolBarArea) << bar->windowTitle().toStdString();
        EXPECT_TRUE(bar->isVisible());
    }
    for (int i = 1; i < 4; ++i)
        EXPECT_LT(FrameRect(frame, top[i - 1]).left(), FrameRect(frame, top[i]).left());
    // Left column, top to bottom: pulse rate, control panel, stress test, pressure, plot.
    QToolBar* left[] = {bars[9], bars[1], bars[5], bars[7], bars[6]};
    for (QToolBar* bar : left) {
        EXPECT_EQ(frame->toolBarArea(bar), Qt::LeftToolBarArea) << bar->windowTitle().toStdString();
        EXPECT_TRUE(bar->isVisible()) << bar->windowTitle().toStdString();
    }
    for (int i = 1; i < 5; ++i)
        EXPECT_LT(FrameRect(frame, left[i - 1]).top(), FrameRect(frame, left[i]).top());
    EXPECT_FALSE(bars[11]->isVisible());  // trends: the test layout hides it
    EXPECT_FALSE(bars[4]->isVisible());   // signals data
    // Bottom row: the Position toolbar, the filters to its right.
    EXPECT_EQ(frame->toolBarArea(frame->GetPositionToolBar()), Qt::BottomToolBarArea);
    EXPECT_EQ(frame->toolBarArea(frame->GetFilterBar()), Qt::BottomToolBarArea);
    EXPECT_LT(FrameRect(frame, frame->GetPositionToolBar()).left(), FrameRect(frame, frame->GetFilterBar()).left());
    // Every bar lies inside the frame and has a title.
    for (QToolBar* bar : bars) {
        EXPECT_FALSE(bar->windowTitle().isEmpty());
        if (bar->isVisible()) {
            EXPECT_TRUE(frame->rect().contains(FrameRect(frame, bar))) << bar->windowTitle().toStdString();
        }
    }
    // The slider of the Position toolbar, 645 pixels wide.
    auto* slider = zave::docview::FindControl<QWidget>(frame->GetPositionToolBar(), ids::IDC_POSITION_SLIDER);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->width(), 645);
}

TEST_F(ShellFixture, StatusBarHasItsPanes)
{
    Start();
    CMervaneStatusBar* bar = frame->GetStatusBar();
    for (UINT id : {ids::ID_INDICATOR_PATIENT, ids::ID_INDICATOR_ATTENDANT, ids::ID_INDICATOR_TIME,
                    ids::ID_INDICATOR_STORED})
        ASSERT_NE(bar->GetPane(id), nullptr) << id;
    EXPECT_EQ(bar->GetPaneText(ids::ID_INDICATOR_TIME), QStringLiteral("0:00:00:000"));
    EXPECT_NE(bar->GetIndicatorPane(), nullptr);
}

TEST_F(ShellFixture, SplitterGivesANewStudy40PercentAndCollapsesForTrends)
{
    Start();
    QSplitter* splitter = frame->GetSplitter();
    ASSERT_EQ(splitter->count(), 2);
    EXPECT_NE(frame->GetScanView(), nullptr);
    EXPECT_NE(frame->GetReviewView(), nullptr);
    auto leftShare = [&] {
        const QList<int> sizes = splitter->sizes();
        return double(sizes[0]) / (sizes[0] + sizes[1]);
    };
    EXPECT_NEAR(leftShare(), 0.4, 0.01);  // the new study of the start-up
    frame->ShowReviewPane(FALSE);         // Open Study
    EXPECT_EQ(splitter->sizes()[0], 0);
    EXPECT_FALSE(frame->GetChannelsBar()->isVisible());
    frame->ShowTendenciesLayout();
    const auto bars = frame->GetBarList();
    EXPECT_EQ(splitter->sizes()[0], 0);
    EXPECT_TRUE(bars[11]->isVisible());
    for (int i : {1, 5, 6, 7, 9})
        EXPECT_FALSE(bars[std::size_t(i)]->isVisible()) << i;
    frame->ShowReviewPane(TRUE);
    EXPECT_NEAR(leftShare(), 0.4, 0.01);
    EXPECT_FALSE(bars[11]->isVisible());
    EXPECT_TRUE(bars[9]->isVisible());
    EXPECT_TRUE(frame->GetChannelsBar()->isVisible());
}

TEST_F(ShellFixture, SideWindowsAreHiddenNotDestroyed)
{
    Start();
    CCapturesFrameWnd* captures = frame->GetCapturesFrame();
    ASSERT_NE(captures, nullptr);
    EXPECT_FALSE(captures->isVisible());
    captures->show();
    captures->close();
    EXPECT_FALSE(captures->isVisible());
    EXPECT_EQ(frame->GetCapturesFrame(), captures);
    captures->AddCapture("tag", 1000);
    EXPECT_EQ(captures->GetCount(), 1);
}

void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
    QApplication::sendEvent(target, &event);
}

TEST_F(ShellFixture, CKeyAndTwoKeypadDigitsOpenAChannel)
{
    Start();
    QApplication::setActiveWindow(frame);
    frame->setFocus();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame;
    CChannelsFrameWnd* channels = frame->GetChannelsFrame();
    Press(target, Qt::Key_C);
    Press(target, Qt::Key_1, Qt::KeypadModifier);
    Press(target, Qt::Key_6, Qt::KeypadModifier);
    EXPECT_TRUE(channels->isVisible());
    EXPECT_EQ(channels->GetRememberedButton(), 15);
    // With Num Lock off the keypad sends arrows; they are still keypad keys.
    Press(target, Qt::Key_C);
    Press(target, Qt::Key_Insert, Qt::KeypadModifier);
    Press(target, Qt::Key_Down, Qt::KeypadModifier);
    EXPECT_EQ(channels->GetRememberedButton(), 1);
    // C, keypad 1, keypad 7 is no channel.
    Press(target, Qt::Key_C);
    Press(target, Qt::Key_1, Qt::KeypadModifier);
    Press(target, Qt::Key_7, Qt::KeypadModifier);
    EXPECT_EQ(channels->GetRememberedButton(), 1);
    EXPECT_EQ(frame->GetKeySequence().Index(), -1);
    // The main row's digits are not keypad digits.
    Press(target, Qt::Key_C);
    Press(target, Qt::Key_1);
    Press(target, Qt::Key_6);
    EXPECT_EQ(channels->GetRememberedButton(), 1);
}

TEST_F(ShellFixture, AKeyWhileTheSplashShowsOnlyHidesTheSplash)
{
    CSplashWnd::EnableSplashScreen(TRUE);
    Start();
    CSplashWnd::ShowSplashScreen(frame);
    ASSERT_NE(CSplashWnd::GetInstance(), nullptr);
    QApplication::setActiveWindow(frame);
    frame->setFocus();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame;
    Press(target, Qt::Key_C);
    EXPECT_EQ(CSplashWnd::GetInstance(), nullptr);
    EXPECT_EQ(frame->GetKeySequence().State(), 0);  // the frame never saw the C key
    Press(target, Qt::Key_C);
    EXPECT_EQ(frame->GetKeySequence().State(), 1);
}

TEST_F(ShellFixture, ScanColoursDefaultToDarkBlueAndAreSaved)
{
    DeleteSetting("MervaneScan_Background");
    DeleteSetting("MervaneScan_StaticGrid");
    DeleteSetting("MervaneScan_ScanGrid");
    Start();
    EXPECT_EQ(frame->GetScanBackgroundColor(), 0x9C4D00u);
    EXPECT_EQ(frame->GetScanView()->GetBackgroundColor(), 0x9C4D00u);
    EXPECT_TRUE(frame->GetScanView()->GetShowGrid());
    SetSetting("MervaneScan_Background", DWORD(0x000000));
    SetSetting("MervaneScan_ScanGrid", DWORD(0));
    frame->LoadScanColours();
    EXPECT_EQ(frame->GetScanView()->GetBackgroundColor(), 0u);
    EXPECT_FALSE(frame->GetScanView()->GetShowGrid());
    EXPECT_TRUE(frame->GetReviewView()->GetShowGrid());
    frame->GetReviewView()->SetShowGrid(FALSE);
    frame->SaveScanColours();
    CRegKey key;
    key.Open(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE\\General");
    DWORD grid = 1;
    ASSERT_EQ(key.QueryDWORDValue("MervaneScan_StaticGrid", grid), ERROR_SUCCESS);
    EXPECT_EQ(grid, 0u);
}

// Pictures of the frame in English and in Spanish, for a person to look at; the checks only
// make sure something was drawn on the bars and the panes.
TEST_F(ShellFixture, PicturesOfTheMainFrame)
{
    for (const char* library : {"ZAVE-Eng", "ZAVE-Esp"}) {
        Start(library);
        const std::string path = Grab(library == std::string("ZAVE-Eng") ? "main_frame_eng" : "main_frame_esp");
        const QImage image(QString::fromStdString(path));
        ASSERT_FALSE(image.isNull()) << path;
        EXPECT_EQ(image.width(), 1600);
        // The review pane shows the dark blue paper.
        QWidget* review = frame->GetReviewView();
        const QPoint inside = review->mapTo(frame, QPoint(review->width() / 2 + 3, review->height() / 2 + 3));
        const QColor paper = image.pixelColor(inside);
        EXPECT_GT(paper.blue(), paper.red()) << path;
        Stop();
    }
}

}  // namespace
}  // namespace shell_test
