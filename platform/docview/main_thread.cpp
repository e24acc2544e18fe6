/*
 * Sent calls go into one process-wide queue of shared requests. A sender queues its request, asks
 * the application object's event loop to drain the queue, and sleeps until its request is marked
 * done. The main thread drains the queue from that queued call or from the serving waits,
 * whichever comes first, so a later drain may find the queue empty. WatchApplication reopens the
 * queue for each new application object and registers a post routine that closes it when that
 * object is destroyed, which releases waiting senders unrun. Posted calls skip the queue and use
 * Qt's queued invocation directly.
 */
#include "zave/docview/main_thread.h"

#include "zave/log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace zave::docview {

namespace {

void WatchApplication();

// A request is shared between its sender and whoever serves it, and done and ran change only under
// the dispatcher's mutex. ran stays false when Close releases the request without running it, and
// that is how Call returns false.
struct Request {
    std::function<void()> fn;
    bool done = false;
    bool ran = false;
    std::exception_ptr error;
};

// The queue of calls sent to the main thread. Requests are served by a queued call on the
// application object (the normal event loop) or by a waiting helper, whichever comes first.
class Dispatcher {
public:
    static Dispatcher& Instance()
    {
        static Dispatcher* dispatcher = new Dispatcher;  // lives to the end: workers may outlive main
        return *dispatcher;
    }

    // On the main thread fn runs in place, so its exceptions propagate directly. Otherwise the
    // request is queued unless Close has already run. The sender then wakes a main thread sleeping
    // in WaitForWork, queues a drain on the event loop, and blocks until its request is done.
    bool Call(const std::function<void()>& fn)
    {
        if (IsMainThread()) {
            fn();
            return true;
        }
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return false;
        auto request = std::make_shared<Request>();
        request->fn = fn;
        {
            std::lock_guard lock(mutex_);
            if (closed_)
                return false;
            queue_.push_back(request);
        }
        wake_.notify_all();
        // There is one queued drain per request. The lambda also runs WatchApplication, because
        // CallOnMainThread's own call to it does nothing on a worker thread.
        QMetaObject::invokeMethod(
            app,
            [] {
                WatchApplication();
                Instance().Serve();
            },
            Qt::QueuedConnection);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return request->done; });
        lock.unlock();
        if (request->error)
            std::rethrow_exception(request->error);
        return request->ran;
    }

    // Each request is popped under the lock but run outside it, so senders can keep queueing while
    // fn runs. Results are stored under the lock before notify_all, which wakes every sender, and
    // each sender checks only its own request.
    void Serve()
    {
        for (;;) {
            std::shared_ptr<Request> request;
            {
                std::lock_guard lock(mutex_);
                if (queue_.empty())
                    return;
                request = queue_.front();
                queue_.pop_front();
            }
            try {
                request->fn();
            } catch (...) {
                request->error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                request->ran = true;
                request->done = true;
            }
            done_.notify_all();
        }
    }

    // Sleeps until a request arrives or the time passes.
    void WaitForWork(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, timeout, [&] { return !queue_.empty(); });
    }

    // The application is going away: nothing will serve the queue any more, so every waiting
    // sender is released with its call not run.
    void Close()
    {
        std::deque<std::shared_ptr<Request>> pending;
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            pending.swap(queue_);
            // Requests that Serve has already taken are not in the queue, so they finish normally.
            for (auto& request : pending)
                request->done = true;
        }
        done_.notify_all();
    }

    void Open()
    {
        std::lock_guard lock(mutex_);
        closed_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Request>> queue_;
    bool closed_ = false;
};

void CloseDispatcher() { Dispatcher::Instance().Close(); }

// Ties the dispatcher's life to the application object's, once per application.
void WatchApplication()
{
    // The last application watched is remembered, so an application object made after an earlier
    // one is reopened and gets its own post routine.
    static QCoreApplication* watched = nullptr;
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app != watched && IsMainThread()) {
        watched = app;
        Dispatcher::Instance().Open();
        qAddPostRoutine(CloseDispatcher);
    }
}

}  // namespace

bool IsMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool CallOnMainThread(const std::function<void()>& fn)
{
    WatchApplication();
    return Dispatcher::Instance().Call(fn);
}

void PostToMainThread(std::function<void()> fn, QObject* context)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(context ? context : app, std::move(fn), Qt::QueuedConnection);
}

void ServeMainThreadRequests()
{
    if (IsMainThread()) {
        WatchApplication();
        Dispatcher::Instance().Serve();
    }
}

bool WaitServingMainThreadRequests(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const bool unbounded = timeout == kWaitForever;
    // Time point max stands for no deadline, because now() plus milliseconds::max() would
    // overflow.
    const Clock::time_point deadline = unbounded ? Clock::time_point::max() : Clock::now() + timeout;
    const bool serving = IsMainThread();
    constexpr std::chrono::milliseconds step(5);
    for (;;) {
        // Serving comes before the check, so a worker blocked in a send can finish and set what
        // done() reads.
        if (serving)
            Dispatcher::Instance().Serve();
        if (done())
            return true;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;
        // The wait is at most 5 ms, or the time left rounded up. duration_cast truncates, so 2.7
        // ms left becomes 2 ms, and the added 1 ms makes 3 ms, which wakes at or past the
        // deadline.
        const auto left = unbounded ? step : std::min<std::chrono::milliseconds>(
            step, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) + std::chrono::milliseconds(1));
        if (serving)
            Dispatcher::Instance().WaitForWork(left);
        else
            std::this_thread::sleep_for(left);
    }
}

WorkerThread::~WorkerThread()
{
    if (!thread_.joinable())
        return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();  // destroyed by its own body: nothing can wait for itself
        return;
    }
    Stop();
}

void WorkerThread::Start(std::function<void(const std::atomic<bool>& stop)> body)
{
    if (thread_.joinable())
        Stop();
    // The flags are reset before the thread starts, so IsRunning is true once Start returns and
    // the new body does not see the earlier stop.
    stop_ = false;
    finished_ = false;
    thread_ = std::thread([this, body = std::move(body)] {
        try {
            body(stop_);
        } catch (const std::exception& e) {
            zave::log::Error(std::string("worker thread ended by an exception: ") + e.what());
        }
        finished_ = true;
    });
}

bool WorkerThread::Stop(std::chrono::milliseconds timeout)
{
    stop_ = true;
    if (!thread_.joinable())
        return true;
    // The wait rule: the worker may be blocked sending to the main thread, so the wait serves.
    if (!WaitServingMainThreadRequests([this] { return finished_.load(); }, timeout))
        return false;
    thread_.join();
    return true;
}

}  // namespace zave::docview
