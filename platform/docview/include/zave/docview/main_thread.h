#pragma once
// Calls from other threads into the main (GUI) thread, in the manner of the Windows
// SendMessage and PostMessage the program was written against: a sent call runs on the main
// thread while the sender waits for its result; a posted one is queued and the sender goes on.
//
// THE WAIT RULE. A sender on a worker thread blocks until the main thread runs its call, so
// the main thread must never block waiting for such a worker without serving those calls:
// - Stopping a worker (a scan, a beat analyser, closing the program) sets the worker's stop
//   flag and then waits with WaitServingMainThreadRequests or WorkerThread::Stop, which keep
//   running the worker's sent calls until it has ended; or it does not wait at all.
// - Never join a worker thread, wait on its event or take a lock it holds while it may be
//   sending, from the main thread, by any other means.
// - A worker never holds a lock the main thread may need while it sends.
// - A sent call that opens a dialog or runs an event loop of its own keeps its sender waiting
//   while the user works in that loop; should the main thread, from inside it, wait for the
//   sender (even serving), the call it would need to end lies below on its own stack and never
//   does. So a worker that needs no answer posts (PostToMainThread) and goes on, and a worker
//   that asks a question is one the main thread never waits for while the question is up.
// Every sent call outside tests is listed with its reason in scripts/main-thread-calls.txt.

#include <QObject>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <thread>
#include <type_traits>
#include <utility>

namespace zave::docview {

// The thread of the Qt application object; false for every thread when none exists.
bool IsMainThread();

// Runs fn on the main thread and waits until it has run: at once when called there, else
// queued to the main thread's event loop or to whichever wait of the main thread serves
// requests. An exception thrown by fn reaches the caller. Returns false without running fn
// when there is no application to run it (none made yet, or it has been destroyed).
bool CallOnMainThread(const std::function<void()>& fn);

// CallOnMainThread with a result: a value-initialised result when fn could not run.
template <class F>
auto RunOnMainThread(F&& fn) -> std::invoke_result_t<F>
{
    using Result = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<Result>) {
        CallOnMainThread(std::function<void()>(std::forward<F>(fn)));
    } else {
        Result result{};
        CallOnMainThread([&] { result = fn(); });
        return result;
    }
}

// Queues fn for the main thread's event loop and returns at once. With a context object fn is
// dropped when the context is destroyed before its turn; the context must outlive this call,
// though, so a thread that may race the destruction of what it posts to passes no context and
// lets fn hold what it needs (a shared state that knows when its owner has gone).
void PostToMainThread(std::function<void()> fn, QObject* context = nullptr);

// Runs, on the main thread, every call sent to it so far. A waiting loop that cannot use the
// helpers below calls it between its checks.
void ServeMainThreadRequests();

// Waits until done() is true or the time-out passes, running the calls workers send to the
// main thread meanwhile (on another thread it only waits). done() is checked at least every
// few milliseconds. Returns done()'s last answer.
constexpr std::chrono::milliseconds kWaitForever = std::chrono::milliseconds::max();
bool WaitServingMainThreadRequests(const std::function<bool()>& done,
                                   std::chrono::milliseconds timeout = kWaitForever);

// A worker thread that is stopped by a flag and waited for by the wait rule above.
class WorkerThread {
public:
    WorkerThread() = default;
    // Asks the worker to stop and waits for it, serving its calls when on the main thread.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // body polls the flag it is given and returns when it is set. A worker still running from
    // an earlier start is stopped first.
    void Start(std::function<void(const std::atomic<bool>& stop)> body);
    bool IsRunning() const { return thread_.joinable() && !finished_; }
    // Sets the stop flag and waits for the body to return; false when it is still running at
    // the time-out (it is then waited for again by the next Stop or the destructor).
    bool Stop(std::chrono::milliseconds timeout = kWaitForever);

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{true};
};

}  // namespace zave::docview
