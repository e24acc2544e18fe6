#pragma once
// A mutex that the thread holding it may take again, with a timed take: the drivers' receive
// and command locks. Built on a plain mutex and a condition variable, which every thread
// checker understands (the standard timed mutexes wait in a call some of them do not see).

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zave::devices {

class RecursiveTimedMutex {
public:
    void lock()
    {
        std::unique_lock guard(mutex_);
        const auto me = std::this_thread::get_id();
        free_.wait(guard, [&] { return count_ == 0 || owner_ == me; });
        owner_ = me;
        ++count_;
    }

    bool try_lock()
    {
        std::lock_guard guard(mutex_);
        const auto me = std::this_thread::get_id();
        if (count_ != 0 && owner_ != me)
            return false;
        owner_ = me;
        ++count_;
        return true;
    }

    template <typename Rep, typename Period>
    bool try_lock_for(const std::chrono::duration<Rep, Period>& timeout)
    {
        std::unique_lock guard(mutex_);
        const auto me = std::this_thread::get_id();
        if (!free_.wait_for(guard, timeout, [&] { return count_ == 0 || owner_ == me; }))
            return false;
        owner_ = me;
        ++count_;
        return true;
    }

    void unlock()
    {
        {
            std::lock_guard guard(mutex_);
            if (--count_ != 0)
                return;
            owner_ = std::thread::id();
        }
        free_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable free_;
    std::thread::id owner_;
    unsigned count_ = 0;
};

}  // namespace zave::devices
