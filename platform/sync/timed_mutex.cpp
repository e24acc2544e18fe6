/*
 * A lock that can be waited for with a deadline, built from an inner std::mutex, a locked_ flag
 * and the released_ condition variable. Every acquiring path sets locked_ under mutex_; unlock
 * clears it and wakes one waiter.
 */
#include "zave/sync.h"

namespace zave::sync {

bool TimedMutex::TryLockFor(std::uint32_t timeoutMs)
{
    if (timeoutMs == kInfinite) {
        lock();
        return true;
    }
    return try_lock_for(std::chrono::milliseconds(timeoutMs));
}

void TimedMutex::lock()
{
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return !locked_; });
    locked_ = true;
}

bool TimedMutex::try_lock()
{
    std::lock_guard lock(mutex_);
    if (locked_)
        return false;
    locked_ = true;
    return true;
}

bool TimedMutex::try_lock_until(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(mutex_);
    if (!released_.wait_until(lock, deadline, [this] { return !locked_; }))
        return false;
    locked_ = true;
    return true;
}

void TimedMutex::unlock()
{
    {
        std::lock_guard lock(mutex_);
        locked_ = false;
    }
    released_.notify_one();
}

}  // namespace zave::sync
