#pragma once
// Kernel-style synchronisation with millisecond time-outs: events that a thread waits on,
// a periodic timer a thread waits on tick by tick, and a mutex whose lock can give up.
// Every time-out runs on std::chrono::steady_clock, so a change of the wall clock never
// shortens or stretches a wait.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace zave::sync {

// A time-out that never ends.
inline constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

enum class WaitResult { Signalled, TimedOut };

// An event is signalled by Set and cleared by Reset. An auto-reset event lets exactly one
// waiter through per Set and clears itself as it does; a manual-reset event lets every
// waiter through until it is reset.
class Event {
public:
    enum class ResetMode { Auto, Manual };

    explicit Event(ResetMode mode, bool initiallySignalled = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // Returns at once when the event is signalled (taking the signal of an auto-reset event),
    // else waits at most timeoutMs (kInfinite: without limit). A time-out of 0 only tests.
    WaitResult Wait(std::uint32_t timeoutMs);

private:
    const bool manual_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_;
};

// A waitable periodic timer: it expires firstMs after construction and then every periodMs
// on a fixed schedule (period 0: once only). An expiry signals the timer until one Wait takes
// it; expiries that pass while nobody waits collapse into that one signal, so a late waiter
// gets one tick at once and then waits for the next scheduled expiry, never a burst.
class PeriodicTimer {
public:
    using Clock = std::chrono::steady_clock;

    PeriodicTimer(std::uint32_t firstMs, std::uint32_t periodMs);
    // A timer that reads the time from `now` instead of the steady clock, for tests that move
    // time themselves; its waits should then only test (a time-out of 0).
    PeriodicTimer(std::uint32_t firstMs, std::uint32_t periodMs, std::function<Clock::time_point()> now);
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Signalled when an expiry was taken, TimedOut when none came within timeoutMs.
    WaitResult Wait(std::uint32_t timeoutMs);
    // Stops the timer: it is no longer signalled and later waits run to their time-out.
    void Cancel();

private:
    const std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Clock::time_point due_;
    const Clock::duration period_;
    bool cancelled_ = false;
};

// A mutex whose lock can be given up after a time-out. It meets the standard's TimedLockable
// requirements, so std::lock_guard and std::unique_lock work with it.
class TimedMutex {
public:
    TimedMutex() = default;
    TimedMutex(const TimedMutex&) = delete;
    TimedMutex& operator=(const TimedMutex&) = delete;

    // True when the mutex was taken within timeoutMs (kInfinite: without limit).
    bool TryLockFor(std::uint32_t timeoutMs);

    void lock();
    bool try_lock();
    void unlock();
    template <class Rep, class Period>
    bool try_lock_for(const std::chrono::duration<Rep, Period>& timeout)
    {
        return try_lock_until(std::chrono::steady_clock::now() +
                              std::chrono::ceil<std::chrono::steady_clock::duration>(timeout));
    }
    bool try_lock_until(std::chrono::steady_clock::time_point deadline);

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool locked_ = false;
};

}  // namespace zave::sync
