// The main frame on a small screen: it opens maximised as the program opens it, and the frame,
// its status bar and every bar shown lie on the screen. The screen's size is chosen when the
// platform starts, so each size runs this program again on an offscreen screen of that size.

#include "shell_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>

namespace shell_test {
namespace {

constexpr const char* kScreenVariable = "ZAVE_TEST_SCREEN";

QRect OnScreen(QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }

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

    EXPECT_TRUE(available.contains(frame->frameGeometry()));
    QStatusBar* status = frame->statusBar();
    ASSERT_TRUE(status->isVisible());
    EXPECT_TRUE(available.contains(OnScreen(status)));
    int shown = 0;
    for (QToolBar* bar : frame->findChildren<QToolBar*>()) {
        if (!bar->isVisible() || bar->isWindow() || bar->window() != frame)
            continue;
        ++shown;
        EXPECT_TRUE(available.contains(OnScreen(bar)))
            << bar->windowTitle().toStdString() << " lies at " << OnScreen(bar).x() << "," << OnScreen(bar).y()
            << " size " << bar->width() << "x" << bar->height();
    }
    EXPECT_GE(shown, 10);
    Grab(qPrintable(QStringLiteral("frame_on_%1").arg(qEnvironmentVariable(kScreenVariable))));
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
