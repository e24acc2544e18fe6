/*
 * Exercises Event, PeriodicTimer and TimedMutex through their public calls, mostly on real threads
 * and the steady clock. Timing checks assert only lower bounds, and Eventually polls with a
 * ten-second guard so that a slow machine does not fail a test.
 */
#include "zave/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using zave::sync::Event;
using zave::sync::kInfinite;
using zave::sync::PeriodicTimer;
using zave::sync::TimedMutex;
using zave::sync::WaitResult;
using Clock = std::chrono::steady_clock;

namespace {

// Polls until the predicate holds or a generous limit passes; the limit is no timing assertion.
template <class Predicate>
bool Eventually(Predicate predicate)
{
    const auto limit = Clock::now() + 10s;
    while (!predicate()) {
        if (Clock::now() > limit)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

}  // namespace

TEST(Event, AutoResetLetsOneWaitThroughPerSet)
{
    Event event(Event::ResetMode::Auto);
    // A fresh auto-reset event is unsignalled; each Set lets one zero-timeout Wait through, and a
    // Reset withdraws a Set that no Wait has taken yet.
    EXPECT_EQ(event.Wait(0), WaitResult::TimedOut);
    event.Set();
    EXPECT_EQ(event.Wait(0), WaitResult::Signalled);
    EXPECT_EQ(event.Wait(0), WaitResult::TimedOut);

    event.Set();
    event.Reset();
    EXPECT_EQ(event.Wait(0), WaitResult::TimedOut);
}

TEST(Event, AutoResetReleasesOneOfTwoWaitingThreads)
{
    Event event(Event::ResetMode::Auto);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] {
            if (event.Wait(20000) == WaitResult::Signalled)
                ++released;
        });

    event.Set();
    // After one Set, exactly one of the two waiters returns; the 50 ms pause gives any further
    // release time to show up before the count is checked again.
    ASSERT_TRUE(Eventually([&] { return released == 1; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(released, 1);

    // The second Set frees the remaining waiter, so both joins finish long before the 20 s wait
    // limit.
    event.Set();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released, 2);
}

TEST(Event, ManualResetStaysSignalledUntilReset)
{
    // Constructed already signalled; a manual event stays so across any number of Waits, including
    // kInfinite ones.
    Event event(Event::ResetMode::Manual, true);
    EXPECT_EQ(event.Wait(0), WaitResult::Signalled);
    EXPECT_EQ(event.Wait(kInfinite), WaitResult::Signalled);
    event.Reset();
    EXPECT_EQ(event.Wait(0), WaitResult::TimedOut);

    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (event.Wait(kInfinite) == WaitResult::Signalled)
                ++released;
        });
    // A single Set releases all three waiters, since nothing resets the event in between.
    event.Set();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released, 3);
}

TEST(Event, TimedWaitRunsAtLeastItsTimeOut)
{
    Event event(Event::ResetMode::Auto);
    const auto start = Clock::now();
    EXPECT_EQ(event.Wait(30), WaitResult::TimedOut);
    // Only a lower bound: the wait may overrun, but it must not return early.
    EXPECT_GE(Clock::now() - start, 30ms);
}

TEST(PeriodicTimer, TicksOnItsScheduleFirstExpiryThenPeriod)
{
    const auto start = Clock::now();
    PeriodicTimer timer(1, 20);
    ASSERT_EQ(timer.Wait(5000), WaitResult::Signalled);
    EXPECT_GE(Clock::now() - start, 1ms);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(timer.Wait(5000), WaitResult::Signalled);
    // Six expiries: the first at 1 ms and five periods after it.
    EXPECT_GE(Clock::now() - start, 101ms);
}

TEST(PeriodicTimer, MissedPeriodsGiveOneTickNotABurst)
{
    // Time moves only when the test moves it.
    Clock::time_point now{};
    // The lambda reads `now` by reference, so the first expiry falls at 1 ms on this clock, which
    // starts at zero.
    PeriodicTimer timer(1, 100, [&] { return now; });
    // Expiries at 1, 101, 201 and 301 ms pass unseen; the next is due at 401 ms.
    now += 350ms;
    EXPECT_EQ(timer.Wait(0), WaitResult::Signalled);
    // The catch-up took every missed expiry at once, so an immediate second Wait finds 401 ms
    // still ahead.
    EXPECT_EQ(timer.Wait(0), WaitResult::TimedOut);
    // The next tick keeps the original schedule.
    now += 50ms;
    // At 400 ms the tick due at 401 ms is still 1 ms off; one more millisecond makes it due.
    EXPECT_EQ(timer.Wait(0), WaitResult::TimedOut);
    now += 1ms;
    EXPECT_EQ(timer.Wait(0), WaitResult::Signalled);
}

TEST(PeriodicTimer, CancelledTimerOnlyTimesOut)
{
    PeriodicTimer timer(1, 5);
    std::this_thread::sleep_for(20ms);
    // Several expiries have passed by now, yet after Cancel a Wait still reports TimedOut rather
    // than a pending tick.
    timer.Cancel();
    EXPECT_EQ(timer.Wait(30), WaitResult::TimedOut);

    PeriodicTimer waiting(10000, 10000);
    std::thread canceller([&] {
        std::this_thread::sleep_for(20ms);
        waiting.Cancel();
    });
    // Cancel during the wait wakes it, but with the due time 10 s away the wait then runs on to
    // its own 50 ms deadline.
    EXPECT_EQ(waiting.Wait(50), WaitResult::TimedOut);
    canceller.join();

    // A zero period gives one expiry; after it due_ is the clock's maximum, so the next Wait can
    // only time out.
    PeriodicTimer once(1, 0);
    EXPECT_EQ(once.Wait(5000), WaitResult::Signalled);
    EXPECT_EQ(once.Wait(30), WaitResult::TimedOut);
}

TEST(TimedMutex, LockGivesUpAfterItsTimeOutAndSucceedsOnceReleased)
{
    TimedMutex mutex;
    Event held(Event::ResetMode::Manual);
    Event release(Event::ResetMode::Manual);
    std::thread holder([&] {
        std::lock_guard lock(mutex);
        held.Set();
        release.Wait(kInfinite);
    });
    held.Wait(kInfinite);

    const auto start = Clock::now();
    // The holder thread keeps the mutex until release is set, so this attempt must fail, and not
    // before 30 ms.
    EXPECT_FALSE(mutex.TryLockFor(30));
    EXPECT_GE(Clock::now() - start, 30ms);
    EXPECT_FALSE(mutex.try_lock());

    release.Set();
    EXPECT_TRUE(mutex.TryLockFor(20000));
    mutex.unlock();
    holder.join();

    // Constructing unique_lock with a duration calls the mutex's try_lock_for, so TimedMutex works
    // with standard lock wrappers too.
    std::unique_lock lock(mutex, 10ms);
    EXPECT_TRUE(lock.owns_lock());
}

TEST(TimedMutex, KeepsOutConcurrentWriters)
{
    TimedMutex mutex;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                // kInfinite takes the blocking lock() path, which returns true; 4 threads of 2000
                // increments reach 8000 only if the lock keeps the writers apart.
                ASSERT_TRUE(mutex.TryLockFor(kInfinite));
                ++counter;
                mutex.unlock();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 8000);
}
