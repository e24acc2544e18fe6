/*
 * Event keeps its state in one flag guarded by a mutex: Set raises it and wakes the waiters, Reset
 * clears it, and Wait blocks on the condition variable until the flag is up or the deadline
 * passes.
 */
#include "zave/sync.h"

namespace zave::sync {

Event::Event(ResetMode mode, bool initiallySignalled)
    : manual_(mode == ResetMode::Manual), signalled_(initiallySignalled)
{
}

void Event::Set()
{
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    // Every waiter re-checks under the lock, so an auto-reset signal still goes to one only.
    changed_.notify_all();
}

void Event::Reset()
{
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

WaitResult Event::Wait(std::uint32_t timeoutMs)
{
    std::unique_lock lock(mutex_);
    const auto isSignalled = [this] { return signalled_; };
    if (timeoutMs == kInfinite) {
        changed_.wait(lock, isSignalled);
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        if (!changed_.wait_until(lock, deadline, isSignalled))
            return WaitResult::TimedOut;
    }
    // Clearing under the same lock that saw the flag means only one waiter takes an auto-reset
    // signal.
    if (!manual_)
        signalled_ = false;
    return WaitResult::Signalled;
}

}  // namespace zave::sync
