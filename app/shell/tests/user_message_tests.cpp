// The main frame's user messages, from the main thread and from a worker thread.

#include "shell_fixture.h"

#include "zave/database/database_error.h"
#include "zave/analysis/ergo_plot.h"
#include "zave/core/frame_messages.h"
#include "zave/docview/main_thread.h"
#include "zave/log.h"
#include "zave/devices/device_context.h"
#include "zave/shell/database_messages.h"
#include "zave/shell/device_notices.h"
#include "zave/shell/mac_slider.h"
#include "zave/shell/own_controls.h"
#include "zave/shell/position_bar.h"
#include "zave/shell/resource_ids.h"
#include "zave/shell/status_splash.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace shell_test {
namespace {

using namespace zave::frame;
using namespace zave::shell;
namespace ids = zave::shell::ids;

QString FieldText(CMainFrame* frame, int id)
{
    for (CDialogBar* bar : std::initializer_list<CDialogBar*>{frame->GetControlPanel(), frame->GetRateBar()})
        if (auto* label = zave::docview::FindControl<QLabel>(bar->GetBody(), id))
            return label->text();
    return QStringLiteral("<none>");
}

TEST_F(ShellFixture, BarFieldsShowTheirTexts)
{
    Start();
    struct Case {
        WPARAM code;
        LPARAM value;
        int control;
        const char* text;
    };
    for (const Case& c : {Case{2001, 750, 2001, " 080"}, Case{2001, 300, 2001, " 200"},
                          Case{1004, 25 | (150 << 16), 1004, "25 mm/s  -  x 1.50 "},
                          Case{1600, 3'599'000, 1600, "59:59 "}, Case{1340, 87, 1340, " 87%"}}) {
        EXPECT_EQ(frame->SendUserMessage(WM_SET_BAR_FIELD, c.code, c.value), 0);
        EXPECT_EQ(FieldText(frame, c.control), QString::fromLatin1(c.text)) << c.code;
    }
    // Codes the frame does not know change nothing.
    frame->SendUserMessage(WM_SET_BAR_FIELD, 1046, 750);
    frame->SendUserMessage(WM_SET_BAR_FIELD, 9999, 1);
    EXPECT_EQ(FieldText(frame, 2001), QStringLiteral(" 200"));
}

TEST_F(ShellFixture, HeartRateNoticesPlotTheRateWithTheMeanOfThreeOrMoreStLevels)
{
    using zave::analysis::ErgoPlotRules;
    Start();
    CErgoPlot* plot = frame->GetErgoPlot();
    ASSERT_NE(plot, nullptr);
    plot->grab();  // the first trend paint reads the age; values are gathered from then on
    const ErgoPlotRules& rules = plot->GetRules();

    // Two levels are kept for the next notice; three or more go to the plot as their mean.
    frame->AddStValue(1.0);
    frame->AddStValue(2.0);
    frame->SendUserMessage(WM_SET_BAR_FIELD, 237, 80);
    EXPECT_EQ(frame->GetStCount(), 2u);
    frame->AddStValue(-3.0);
    frame->SendUserMessage(WM_SET_BAR_FIELD, 237, 90);
    EXPECT_EQ(frame->GetStCount(), 0u);
    for (int notice = 0; notice < 4; ++notice) {
        for (int i = 0; i < 3; ++i)
            frame->AddStValue(1.0);
        frame->SendUserMessage(WM_SET_BAR_FIELD, 237, 100);
    }
    // Every five values make one point: the rate's of the first five notices, the ST of the five
    // means (0, 1, 1, 1, 1).
    ASSERT_EQ(rules.GetHeartRatePoints().size(), 1u);
    EXPECT_EQ(rules.GetHeartRatePoints()[0].y, ErgoPlotRules::HeartRateY((80 + 90 + 100 + 100 + 100) / 5));
    ASSERT_EQ(rules.GetStPoints().size(), 1u);
    EXPECT_EQ(rules.GetStPoints()[0].y, ErgoPlotRules::StY(0.8));
}

TEST_F(ShellFixture, AlarmAndTriggerFields)
{
    Start();
    auto* rate = zave::docview::FindControl<CDisplayWnd>(frame->GetRateBar()->GetBody(), 2001);
    ASSERT_NE(rate, nullptr);
    frame->SendUserMessage(WM_SET_BAR_FIELD, 1248, 1);
    EXPECT_EQ(rate->GetAlarm(), 1);
    frame->SendUserMessage(WM_SET_BAR_FIELD, 1248, 0);
    EXPECT_EQ(rate->GetAlarm(), 0);
    // Outside trigger mode a trigger notice changes nothing.
    const QString before = FieldText(frame, 1020);
    frame->SendUserMessage(WM_SET_BAR_FIELD, 1224, 500);
    EXPECT_EQ(FieldText(frame, 1020), before);
}

TEST_F(ShellFixture, FilterStateFollowsTheDocument)
{
    Start();
    CFilterBar* filters = frame->GetFilterBar();
    frame->SendUserMessage(WM_SET_BAR_FIELD, 32884, 2);
    EXPECT_TRUE(filters->IsLineFilterOn());
    frame->SendUserMessage(WM_SET_BAR_FIELD, 32885, 2);  // only 1 ticks the muscle filter
    EXPECT_FALSE(filters->IsMuscleFilterOn());
    frame->SendUserMessage(WM_SET_BAR_FIELD, 32890, 2);
    EXPECT_EQ(filters->GetBaselineFilter(), 2);
    frame->SendUserMessage(WM_SET_BAR_FIELD, 32888, 7);  // no such index
    EXPECT_EQ(filters->GetBaselineFilter(), 2);
}

TEST_F(ShellFixture, RecordingSizeAndReviewPositionMoveTheSlider)
{
    Start();
    CMacSliderCtrl* slider = frame->GetPositionToolBar()->GetSlider();
    frame->SendUserMessage(WM_RECORDING_SIZE, 0, 125'000);
    EXPECT_EQ(frame->GetStatusBar()->GetPaneText(ids::ID_INDICATOR_TIME), QStringLiteral("0:02:05:000"));
    // The control panel's Time field runs with the recording; the review position has its own.
    EXPECT_EQ(FieldText(frame, 1005), QStringLiteral("0:02:05:000 "));
    frame->SendUserMessage(WM_SET_BAR_FIELD, 1005, 3'000);
    EXPECT_EQ(FieldText(frame, 1005), QStringLiteral("0:02:05:000 "));
    EXPECT_EQ(slider->maximum(), 125'000);
    slider->BeginRange(1'000);
    frame->SendUserMessage(WM_REVIEW_POSITION, 0, 60'000);
    EXPECT_EQ(slider->value(), 60'000);
    EXPECT_EQ(slider->GetRangeEnd(), 60'000);
    EXPECT_EQ(document->GetCurrentPosition(), 0u);  // the frame's own move is no user move
    frame->SendUserMessage(WM_SET_POSITION, 0, 42'000);
    EXPECT_EQ(document->GetCurrentPosition(), 42'000u);
}

TEST_F(ShellFixture, AutoSaveBlinksAndShowsTheStoredTime)
{
    Start();
    frame->SendUserMessage(WM_AUTOSAVE_STATE, 1, 61'000);
    EXPECT_TRUE(frame->GetStatusBar()->IsBlinking());
    EXPECT_EQ(frame->GetStatusBar()->GetPaneText(ids::ID_INDICATOR_STORED), QStringLiteral("0:01:01:000"));
    frame->SendUserMessage(WM_AUTOSAVE_STATE, 0, 0);
    EXPECT_FALSE(frame->GetStatusBar()->IsBlinking());
    EXPECT_EQ(frame->GetStatusBar()->GetFrameOffset(), 32);
    frame->SendUserMessage(WM_STORED_TIME, 0, 1'500);
    EXPECT_EQ(frame->GetStatusBar()->GetPaneText(ids::ID_INDICATOR_STORED), QStringLiteral("0:00:01:500"));
}

TEST_F(ShellFixture, ZoneEndsNeedARememberedZone)
{
    Start();
    document->GetStoreZones().push_back(new CStoreZone(100, 200));
    frame->SendUserMessage(WM_SET_ZONE, 10, 20);  // nothing remembered
    EXPECT_EQ(document->GetStoreZones()[0]->GetStart(), 100u);
    frame->SendUserMessage(WM_REMEMBER_ZONE, 0, 0);
    frame->SendUserMessage(WM_SET_ZONE, 500, 300);
    EXPECT_EQ(document->GetStoreZones()[0]->GetStart(), 300u);
    EXPECT_EQ(document->GetStoreZones()[0]->GetEnd(), 500u);
    frame->SendUserMessage(WM_SET_ZONE, 1, 2);  // used up
    EXPECT_EQ(document->GetStoreZones()[0]->GetStart(), 300u);
    EXPECT_EQ(frame->GetRememberedZone(), -1);
}

TEST_F(ShellFixture, AWorkerThreadWaitsUntilTheMainThreadHandledItsMessage)
{
    Start();
    std::atomic<bool> done{false};
    std::atomic<bool> sawText{false};
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            frame->SendUserMessage(WM_SET_BAR_FIELD, 2001, 750 - i);
        // The send returned, so the field already shows the last value.
        sawText = zave::docview::RunOnMainThread([&] { return FieldText(frame, 2001) == QStringLiteral(" 086"); });
        done = true;
    });
    EXPECT_TRUE(zave::docview::WaitServingMainThreadRequests([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(sawText);
}

// The devices' notices reach the user; one that comes while a dialog is up (the treadmill found
// while the basal pressures are asked) is shown after that dialog, not hidden behind it.
TEST_F(ShellFixture, DeviceNoticesAreShownAfterTheDialogThatIsUp)
{
    Start();
    const std::size_t before = app->messages.size();
    zave::devices::DefaultNotifier().ShowMessage(0, "found", zave::devices::NoticeKind::Information);
    ASSERT_EQ(app->messages.size(), before + 1);
    EXPECT_EQ(app->messages.back(), "found");
    EXPECT_EQ(app->messageTypes.back(), UINT(MB_OK | MB_ICONINFORMATION));

    QDialog dialog(frame);
    std::vector<bool> dialogUpAtNotice;
    CDeviceNoticeBoard board([&](const std::string&, UINT) {
        dialogUpAtNotice.push_back(dialog.isVisible());
        return IDOK;
    });
    bool sent = false;
    seeDialog = [&](QWidget* modal) {
        if (modal != &dialog || sent)
            return;
        sent = true;
        // The user closes the dialog a moment later.
        QTimer::singleShot(0, &dialog, &QDialog::accept);
        board.ShowMessage(0, "found", zave::devices::NoticeKind::Information);
    };
    dialog.exec();
    ASSERT_TRUE(WaitFor([&] { return !dialogUpAtNotice.empty(); }));
    EXPECT_EQ(dialogUpAtNotice, std::vector<bool>{false});
}

// A device's command thread hands its notice over and goes on: the main thread may be waiting
// for that very thread (a scan stop waits for the treadmill's commands), here with a plain join
// that serves nothing. Notices sent while a dialog is up wait for it, each text once, and are
// shown in their order.
TEST_F(ShellFixture, ADeviceNoticeFromACommandThreadNeverWaitsForTheWindow)
{
    Start();
    std::vector<std::string> shown;
    CDeviceNoticeBoard board([&](const std::string& text, UINT) {
        shown.push_back(text);
        return IDOK;
    });
    std::thread command([&] { board.ShowMessage(2290, "minimum", zave::devices::NoticeKind::Information); });
    command.join();
    EXPECT_TRUE(shown.empty());
    ASSERT_TRUE(WaitFor([&] { return !shown.empty(); }));
    EXPECT_EQ(shown, std::vector<std::string>{"minimum"});

    QDialog dialog(frame);
    bool sent = false;
    seeDialog = [&](QWidget* modal) {
        if (modal != &dialog || sent)
            return;
        sent = true;
        std::thread burst([&] {
            for (const char* text : {"lost", "not stopped", "lost"})
                board.ShowMessage(0, text, zave::devices::NoticeKind::Error);
        });
        burst.join();
        QTimer::singleShot(0, &dialog, &QDialog::accept);
    };
    dialog.exec();
    ASSERT_TRUE(WaitFor([&] { return shown.size() >= 3; }));
    EXPECT_EQ(shown, (std::vector<std::string>{"minimum", "lost", "not stopped"}));
}

TEST_F(ShellFixture, DatabaseFailuresAreShownOnceInTheChosenLanguageFromAnyThread)
{
    Start("ZAVE-Esp");
    const std::size_t before = app->messages.size();
    // A burst from a worker thread and the main thread: one message box, each text once.
    std::thread worker([] {
        ReportDatabaseError(QStringLiteral("disk I/O error"), QStringLiteral("InsertStageRow"));
        ReportDatabaseError(QStringLiteral("disk I/O error"), QStringLiteral("InsertStageRow"));
    });
    worker.join();
    ReportDatabaseError(QStringLiteral("out of memory"));
    EXPECT_EQ(app->messages.size(), before);  // shown from the event loop, not inside the failing call
    QCoreApplication::processEvents();
    ASSERT_EQ(app->messages.size(), before + 1);
    EXPECT_EQ(app->messages.back(), "La base de datos informó un problema:\ndisk I/O error\nout of memory");
    EXPECT_EQ(app->messageTypes.back(), UINT(MB_OK | MB_ICONSTOP));

    // A later failure is told again.
    ReportDatabaseError(QStringLiteral("disk I/O error"));
    QCoreApplication::processEvents();
    EXPECT_EQ(app->messages.size(), before + 2);
}

// A burst of failures from many threads: each box shows the first few texts, each on one line,
// and how many more there are with the log that keeps them all, so that it fits the screen.
TEST_F(ShellFixture, ABurstOfDatabaseFailuresFitsInABoxOfAFewLines)
{
    Start();
    const std::size_t before = app->messages.size();
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < 100; ++i)
                ReportDatabaseError(QStringLiteral("constraint failed on row %1 of worker %2\nwhile saving the stage tables")
                                        .arg(i)
                                        .arg(t));
        });
    for (std::thread& worker : workers)
        worker.join();
    QCoreApplication::processEvents();
    ASSERT_EQ(app->messages.size(), before + 1);
    const std::string& box = app->messages.back();
    EXPECT_LE(std::count(box.begin(), box.end(), '\n'), CDatabaseMessageBoard::kShownTexts + 1) << box;
    EXPECT_NE(box.find("... and 795 more. Every problem is written in full to the log "), std::string::npos) << box;
    EXPECT_NE(box.find(zave::log::FilePath()), std::string::npos) << box;
    EXPECT_NE(box.find("constraint failed on row 0 of worker"), std::string::npos) << box;

    // A single text of many lines and characters stays a line of bounded length.
    const std::string one = CDatabaseMessageBoard::Compose({QString(1000, QChar('x')) + QStringLiteral("\n\n\ny")}, "log");
    EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 1) << one;
    EXPECT_LT(one.size(), std::size_t(CDatabaseMessageBoard::kShownTexts * 100));
}

// Four threads report as the program ends: the board goes while they are at it. Every report
// under way, and every showing already posted, leaves the board alone once it is gone.
template <class Board>
void GoWhileFourThreadsReport(const std::function<void(Board&)>& install, const std::function<void()>& uninstall,
                              const std::function<void(int)>& report)
{
    std::atomic<int> shown{0};
    auto board = std::make_unique<Board>([&](const std::string&, UINT) {
        ++shown;
        return IDOK;
    });
    install(*board);
    std::atomic<bool> stop{false};
    std::atomic<int> reports{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = 0; !stop; ++i) {
                report(i % 10);
                ++reports;
            }
        });
    EXPECT_TRUE(WaitFor([&] { return shown > 0 && reports > 2000; }));
    uninstall();
    board.reset();
    const int shownBefore = shown;
    const int reportsBefore = reports;
    // The reports go on a while, and what they posted runs.
    EXPECT_TRUE(WaitFor([&] { return reports > reportsBefore + 2000; }));
    stop = true;
    for (std::thread& worker : workers)
        worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, shownBefore);
}

TEST_F(ShellFixture, TheDatabaseMessageBoardGoesSafelyWhileThreadsReport)
{
    // The workers call the handler as ReportDatabaseError does: a copy taken before it was
    // replaced may still be called after.
    DatabaseMessageHandler handler;
    DatabaseMessageHandler previous;
    GoWhileFourThreadsReport<CDatabaseMessageBoard>(
        [&](CDatabaseMessageBoard& board) {
            handler = board.Reporter();
            previous = SetDatabaseMessageHandler(handler);
        },
        [&] { SetDatabaseMessageHandler(previous); },
        [&](int i) { handler(QStringLiteral("disk I/O error %1").arg(i)); });
}

TEST_F(ShellFixture, TheDeviceNoticeBoardGoesSafelyWhileThreadsReport)
{
    GoWhileFourThreadsReport<CDeviceNoticeBoard>(
        [](CDeviceNoticeBoard& board) { zave::devices::SetDefaultNotifier(board.Notifier()); },
        [] { zave::devices::SetDefaultNotifier(nullptr); },
        [](int i) {
            zave::devices::DefaultNotifier().ShowMessage(0, "lost " + std::to_string(i),
                                                         zave::devices::NoticeKind::Error);
        });
}

}  // namespace
}  // namespace shell_test
