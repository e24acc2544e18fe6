/*
 * A waitable timer that signals on a fixed schedule: first after firstMs, then every periodMs,
 * with a zero period giving a single expiry. Wait holds mutex_ while it compares the injected
 * clock with due_. It sleeps on changed_ until the nearer of due_ and its own deadline. Cancel
 * sets cancelled_ and wakes every waiter, after which Wait can only time out.
 */
#include "zave/sync.h"

namespace zave::sync {

PeriodicTimer::PeriodicTimer(std::uint32_t firstMs, std::uint32_t periodMs)
    : PeriodicTimer(firstMs, periodMs, [] { return Clock::now(); })
{
}

PeriodicTimer::PeriodicTimer(std::uint32_t firstMs, std::uint32_t periodMs, std::function<Clock::time_point()> now)
    : now_(std::move(now)), due_(now_() + std::chrono::milliseconds(firstMs)), period_(std::chrono::milliseconds(periodMs))
{
}

WaitResult PeriodicTimer::Wait(std::uint32_t timeoutMs)
{
    std::unique_lock lock(mutex_);
    const bool forever = timeoutMs == kInfinite;
    const auto deadline = forever ? Clock::time_point::max() : now_() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto now = now_();
        if (!cancelled_ && now >= due_) {
            // Take this expiry and every one missed with it: the next due time is the first
            // scheduled one still ahead.
            if (period_ == Clock::duration::zero()) {
                due_ = Clock::time_point::max();
            } else {
                // With due_ at 1 ms, a period of 100 ms and now at 350 ms, missed is 3, so due_
                // moves on by 400 ms to 401 ms.
                const auto missed = (now - due_) / period_;
                due_ += period_ * (missed + 1);
            }
            return WaitResult::Signalled;
        }
        if (now >= deadline)
            return WaitResult::TimedOut;
        const auto wake = cancelled_ ? deadline : std::min(due_, deadline);
        if (wake == Clock::time_point::max())
            changed_.wait(lock);
        else
            changed_.wait_until(lock, wake);
    }
}

void PeriodicTimer::Cancel()
{
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_all();
}

}  // namespace zave::sync
