#include "fixture.h"

#include <QDialog>
#include <QTimer>

#include <stdexcept>

using namespace docview_test;
using zave::docview::WorkerThread;

namespace {

constexpr UINT kRateMessage = 0x501;

size_t Received(TestFrame* frame)
{
    std::lock_guard lock(frame->mutex);
    return frame->received.size();
}

}  // namespace

TEST_F(DocViewTest, MessagesSentOnTheMainThreadRunAtOnce)
{
    Start();
    EXPECT_EQ(frame->SendUserMessage(kRateMessage, 21, 80), 42);
    ASSERT_EQ(Received(frame), 1u);
    EXPECT_EQ(frame->handlerThreads[0], std::this_thread::get_id());
}

// A worker sends blocking messages in a tight loop, as the sampler's thread does while a scan
// runs; the main thread stops it from a command handler, as Scan Stop does. The stop must not
// deadlock on a worker that is waiting for the main thread, and every message the worker saw
// answered was handled on the main thread.
TEST_F(DocViewTest, MainThreadStopsAWorkerThatIsSendingBlockingMessages)
{
    Start();
    WorkerThread worker;
    std::atomic<int> answered{0};
    std::atomic<bool> wrongAnswer{false};
    constexpr UINT kScanStop = 32781;
    bool stopped = false;
    struct StopCommand : CCmdTarget {
        explicit StopCommand(std::function<void()> run) { AddCommand(kScanStop, std::move(run)); }
    } stopper([&] { stopped = worker.Stop(); });

    worker.Start([&](const std::atomic<bool>& stop) {
        for (WPARAM i = 0; !stop; ++i) {
            if (frame->SendUserMessage(kRateMessage, i, LPARAM(i)) != LRESULT(2 * i))
                wrongAnswer = true;
            ++answered;
        }
    });
    ASSERT_TRUE(WaitFor([&] { return answered >= 50; }));
    stopper.OnCmdMsg(kScanStop, CommandPhase::Execute, nullptr);
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_FALSE(wrongAnswer);
    EXPECT_EQ(Received(frame), size_t(answered.load()));
    for (const std::thread::id& thread : frame->handlerThreads)
        ASSERT_EQ(thread, std::this_thread::get_id());
    // In order, none lost.
    for (size_t i = 0; i < frame->received.size(); ++i)
        ASSERT_EQ(frame->received[i].second, LPARAM(i));
}

TEST_F(DocViewTest, AWorkerGetsTheAnswerOfAModalDialogRunOnTheMainThread)
{
    Start();
    std::atomic<int> result{0};
    std::atomic<int> boxAnswer{0};
    std::thread::id dialogThread;
    WorkerThread worker;
    worker.Start([&](const std::atomic<bool>&) {
        result = zave::docview::RunOnMainThread([&] {
            dialogThread = std::this_thread::get_id();
            QDialog dialog(frame);
            zave::docview::SetControlId(&dialog, 183);
            QTimer::singleShot(0, &dialog, [&] { dialog.done(42); });  // the user's answer
            return dialog.exec();
        });
        boxAnswer = AfxMessageBox("Mark the event?", MB_YESNO);
    });
    app->answers = {IDYES};
    ASSERT_TRUE(zave::docview::WaitServingMainThreadRequests([&] { return boxAnswer != 0; }));
    EXPECT_TRUE(worker.Stop());
    EXPECT_EQ(result, 42);
    EXPECT_EQ(dialogThread, std::this_thread::get_id());
    EXPECT_EQ(boxAnswer, IDYES);
    ASSERT_EQ(app->messageThreads.size(), 1u);
    EXPECT_EQ(app->messageThreads[0], std::this_thread::get_id());
}

TEST_F(DocViewTest, PostedMessagesDoNotWaitAndArriveInOrder)
{
    Start();
    WorkerThread worker;
    std::atomic<bool> posted{false};
    worker.Start([&](const std::atomic<bool>&) {
        for (LPARAM i = 1; i <= 3; ++i)
            frame->PostUserMessage(kRateMessage, 0, i);
        frame->PostCommand(ID_FILE_NEW);
        posted = true;
    });
    // The worker is done before the main thread has looked at its queue.
    ASSERT_TRUE(zave::docview::WaitServingMainThreadRequests([&] { return posted.load(); }));
    EXPECT_EQ(Received(frame), 0u);
    worker.Stop();
    Log().clear();
    ASSERT_TRUE(WaitFor([&] { return Received(frame) == 3 && !Log().empty(); }));
    EXPECT_EQ(frame->received[0].second, 1);
    EXPECT_EQ(frame->received[2].second, 3);
    EXPECT_EQ(Log().front(), "save modified");

    // A message posted to a window destroyed before its turn is dropped.
    auto* doomed = new TestFrame;
    doomed->PostUserMessage(kRateMessage, 0, 9);
    delete doomed;
    QCoreApplication::processEvents();
}

TEST_F(DocViewTest, AFailureOnTheMainThreadReachesTheWorkerThatAsked)
{
    WorkerThread worker;
    std::atomic<bool> caught{false};
    worker.Start([&](const std::atomic<bool>&) {
        try {
            zave::docview::CallOnMainThread([] { throw std::runtime_error("no printer"); });
        } catch (const std::runtime_error& e) {
            caught = std::string(e.what()) == "no printer";
        }
    });
    EXPECT_TRUE(worker.Stop());
    EXPECT_TRUE(caught);
}

TEST_F(DocViewTest, WaitsEndAtTheirTimeOutAndAWorkerIsStoppedWhenItGoes)
{
    EXPECT_FALSE(zave::docview::WaitServingMainThreadRequests([] { return false; }, std::chrono::milliseconds(30)));
    Start();
    std::atomic<int> sent{0};
    {
        WorkerThread worker;
        worker.Start([&](const std::atomic<bool>& stop) {
            while (!stop) {
                frame->SendUserMessage(kRateMessage, 1, 0);
                ++sent;
            }
        });
        ASSERT_TRUE(WaitFor([&] { return sent > 5; }));
    }  // the destructor stops it, serving its last message
    EXPECT_EQ(Received(frame), size_t(sent.load()));
}
