/*
 * Implements the offscreen dialog fixture: a CWinApp that answers and records message boxes, an
 * event pump, picture capture, a poller that drives nested modal dialogs, and grid clicks.
 */
#include "dialog_fixture.h"
#include "zave/testing/grid_click.h"

#include "zave/grid/grid_ctrl.h"

#include <QApplication>
#include <QTimer>

#include <filesystem>

namespace uitest {

// Each message is answered with the front of the queued answers, in order.
int RecordingApp::DoMessageBox(const std::string& text, UINT)
{
    messages.push_back(text);
    shownOver.push_back(QApplication::activeWindow());
    if (answers.empty())
        return IDOK;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

void DialogTest::SetUp()
{
    UiDatabaseTest::SetUp();
    app_ = std::make_unique<RecordingApp>();
}

void DialogTest::TearDown()
{
    app_.reset();
    UiDatabaseTest::TearDown();
}

void DialogTest::Settle()
{
    // Runs several rounds because handling one event can post another. Deferred deletes, such as
    // the poller's deleteLater, are only carried out when sent explicitly like this.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

std::string DialogTest::Grab(QWidget* widget, const char* name)
{
    widget->show();
    Settle();
    const std::filesystem::path folder = std::filesystem::path(ZAVE_TEST_OUTPUT_DIR) / "pictures";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (std::string(name) + ".png")).string();
    // A failed save marks the test as failed, but the path is still returned.
    EXPECT_TRUE(widget->grab().save(QString::fromStdString(path)));
    return path;
}

void DialogTest::WhenModalOpens(QWidget* current, std::function<void(QWidget*)> drive)
{
    // The timer has no parent and frees itself with deleteLater once it fires on a new modal.
    // Because exec() blocks the caller, the 20 ms poll runs inside the modal's own event loop.
    // With `current` null, any modal dialog qualifies.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, current, drive] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == current)
            return;
        timer->stop();
        timer->deleteLater();
        drive(modal);
    });
    timer->start();
}

void DialogTest::ClickCell(CGridCtrl* grid, int row, int col)
{
    // ASSERT_NO_FATAL_FAILURE returns only from this helper. Settle then delivers the notification
    // the click posted.
    ASSERT_NO_FATAL_FAILURE(zave::testing::ClickGridCell(grid, row, col));
    Settle();
}

}  // namespace uitest
