// The main frame on a small screen: it opens maximised as the program opens it, and the frame,
// its status bar and every bar shown lie on the screen. The screen's size is chosen when the
// platform starts, so each size runs this program again on an offscreen screen of that size.

#include "shell_fixture.h"

#include "zave/docview/wnd.h"
#include "zave/shell/frame_bars.h"
#include "zave/shell/ptv_ctrl_bar.h"
#include "zave/shell/resource_ids.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

namespace shell_test {
namespace {

constexpr const char* kScreenVariable = "ZAVE_TEST_SCREEN";

QRect OnScreen(QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }

// The frame, its status bar and every bar shown lie on the screen, in width as in height.
void ExpectOnScreen(CMainFrame* frame, const QRect& available, const char* after)
{
    SCOPED_TRACE(after);
    // The layout settles through posted events.
    WaitFor([&] { return available.contains(frame->frameGeometry()); }, 5000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(available.contains(frame->frameGeometry()))
        << "the frame lies at " << frame->frameGeometry().x() << "," << frame->frameGeometry().y() << " size "
        << frame->frameGeometry().width() << "x" << frame->frameGeometry().height() << ", at least "
        << frame->minimumSizeHint().width() << "x" << frame->minimumSizeHint().height();
    EXPECT_LE(frame->minimumSizeHint().width(), available.width());
    EXPECT_LE(frame->minimumSizeHint().height(), available.height());
    QStatusBar* status = frame->statusBar();
    ASSERT_TRUE(status->isVisible());
    EXPECT_TRUE(available.contains(OnScreen(status)));
    for (QLabel* pane : status->findChildren<QLabel*>()) {
        if (pane->isVisible()) {
            EXPECT_TRUE(available.contains(OnScreen(pane))) << "the status bar's field " << pane->text().toStdString();
        }
    }
    for (QToolBar* bar : frame->findChildren<QToolBar*>()) {
        if (!bar->isVisible() || bar->isWindow() || bar->window() != frame)
            continue;
        EXPECT_TRUE(available.contains(OnScreen(bar)))
            << bar->windowTitle().toStdString() << " lies at " << OnScreen(bar).x() << "," << OnScreen(bar).y()
            << " size " << bar->width() << "x" << bar->height();
    }
    for (int pane = 0; pane < 2; ++pane) {
        if (QWidget* widget = frame->GetPane(pane); widget && widget->isVisible() && widget->width() > 0) {
            EXPECT_TRUE(available.contains(OnScreen(widget))) << "pane " << pane;
        }
    }
}

// A bar that scrolls its body shows all of it where the screen has room, and on a small screen
// enough of it to scroll through.
void ExpectBodyShown(CDialogBar* bar, const QRect& available)
{
    ASSERT_TRUE(bar->isVisible());
    QWidget* body = bar->GetBody();
    const QSize shown = body->parentWidget()->size();
    const bool along = bar->orientation() == Qt::Horizontal;
    const int whole = along ? body->minimumSizeHint().width() : body->minimumSizeHint().height();
    const int seen = along ? shown.width() : shown.height();
    const int across = along ? body->minimumSizeHint().height() : body->minimumSizeHint().width();
    EXPECT_GE(along ? shown.height() : shown.width(), across) << bar->windowTitle().toStdString();
    if (available.width() >= 1920) {
        EXPECT_GE(seen, whole) << bar->windowTitle().toStdString();
    } else {
        EXPECT_GE(seen, whole / 3) << bar->windowTitle().toStdString();
    }
}

// Runs only inside the program started by the test below, on the screen it was given.
TEST_F(ShellFixture, OnItsScreenTheFrameAndEveryBarFit)
{
    if (!qEnvironmentVariableIsSet(kScreenVariable))
        GTEST_SKIP() << "run by ScreenFit.TheMainFrameFitsSmallScreens";
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(QStringLiteral("%1x%2").arg(available.width()).arg(available.height()),
              qEnvironmentVariable(kScreenVariable));
    // The frame fits the screen itself: the fixture's fixed size would not fit it.
    fixedSize = false;
    Start();
    frame->showMaximized();
    ASSERT_TRUE(WaitFor([&] { return frame->isMaximized() && frame->frameGeometry().height() <= available.height(); },
                        5000))
        << "the frame is " << frame->frameGeometry().height() << " high, at least "
        << frame->minimumSizeHint().height();
    QCoreApplication::processEvents();
    ExpectOnScreen(frame, available, "start-up");
    int shown = 0;
    for (QToolBar* bar : frame->findChildren<QToolBar*>())
        shown += bar->isVisible() && !bar->isWindow() && bar->window() == frame;
    EXPECT_GE(shown, 10);
    Grab(qPrintable(QStringLiteral("frame_on_%1").arg(qEnvironmentVariable(kScreenVariable))));

    // A stopped test's trends, a reopened study's review, then File > New: a new study. Beside
    // the bottom bars of a screen 768 pixels high, the trends bar's charts scroll.
    frame->ShowTendenciesLayout();
    ExpectOnScreen(frame, available, "the trends");
    ExpectBodyShown(frame->GetTrendsDialogBar(), available);
    Grab(qPrintable(QStringLiteral("trends_on_%1").arg(qEnvironmentVariable(kScreenVariable))));
    frame->ShowReviewPane(false);
    ExpectOnScreen(frame, available, "the review");
    ASSERT_TRUE(frame->SendCommand(ID_FILE_NEW));
    ExpectOnScreen(frame, available, "File > New");

    // The late-potential bar shown from the Toolbars dialog: beside the three columns of bars a
    // screen 768 pixels high needs, its buttons scroll.
    QTimer::singleShot(0, [] {
        auto* list = zave::docview::FindControl<QListWidget>(QApplication::activeModalWidget(),
                                                             int(zave::shell::ids::IDC_BAR_LIST));
        ASSERT_NE(list, nullptr);
        list->item(list->count() - 1)->setCheckState(Qt::Checked);
        qobject_cast<QDialog*>(QApplication::activeModalWidget())->accept();
    });
    ASSERT_TRUE(frame->SendCommand(zave::shell::ids::ID_VIEW_TOOLBARS));
    ASSERT_TRUE(frame->GetPtvCtrlBar()->isVisible());
    ExpectOnScreen(frame, available, "the late-potential bar shown");
    ExpectBodyShown(frame->GetPtvCtrlBar(), available);
    Grab(qPrintable(QStringLiteral("late_potentials_on_%1").arg(qEnvironmentVariable(kScreenVariable))));
}

TEST(ScreenFit, TheMainFrameFitsSmallScreens)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const auto& [width, height] : {std::pair{1366, 768}, std::pair{1920, 1080}}) {
        const QString config = folder.filePath(QStringLiteral("screen_%1x%2.json").arg(width).arg(height));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": %1, "height": %2,
                                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                       .arg(width)
                       .arg(height)
                       .toUtf8());
        file.close();

        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        environment.insert(QString::fromLatin1(kScreenVariable), QStringLiteral("%1x%2").arg(width).arg(height));
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=ShellFixture.OnItsScreenTheFrameAndEveryBarFit")});
        ASSERT_TRUE(run.waitForFinished(300000));
        const QString output = QString::fromUtf8(run.readAll());
        EXPECT_EQ(run.exitCode(), 0) << width << "x" << height << ":\n" << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    }
}

}  // namespace
}  // namespace shell_test
