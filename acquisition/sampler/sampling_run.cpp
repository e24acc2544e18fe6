/*
 * Implements the run flag and the process-wide queue of worker tickets. Ending a run wakes both
 * its own sleeper and every worker waiting for a turn, which then looks at its run again.
 */
#include "zave/sampler/sampling_run.h"

#include <algorithm>

namespace zave::sampler {

void SamplingRun::End()
{
    {
        std::lock_guard lock(mutex_);
        // Stored under mutex_, so a WaitForEnd between its check and its sleep cannot miss the
        // notify.
        sampling_.store(false, std::memory_order_release);
    }
    ended_.notify_all();
    ReaderTurns::Instance().Wake();
}

bool SamplingRun::WaitForEnd(std::chrono::milliseconds pause)
{
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, pause, [this] { return !IsOn(); });
}

ReaderTurns& ReaderTurns::Instance()
{
    // Never destroyed: a worker may still be leaving while the process ends.
    static ReaderTurns* const turns = new ReaderTurns;
    return *turns;
}

std::uint64_t ReaderTurns::Join()
{
    std::lock_guard lock(mutex_);
    queue_.push_back(next_);
    return next_++;
}

bool ReaderTurns::WaitTurn(std::uint64_t ticket, const SamplingRun& run)
{
    std::unique_lock lock(mutex_);
    // The waiter's own ticket stays in the queue until Leave, so front() is never taken from an
    // empty queue.
    changed_.wait(lock, [&] { return !run.IsOn() || queue_.front() == ticket; });
    return run.IsOn();
}

void ReaderTurns::Leave(std::uint64_t ticket)
{
    {
        std::lock_guard lock(mutex_);
        // A ticket is removed wherever it stands, so an ended worker leaves from the middle of the
        // queue.
        queue_.erase(std::remove(queue_.begin(), queue_.end(), ticket), queue_.end());
    }
    changed_.notify_all();
}

void ReaderTurns::Wake()
{
    // Taking the lock orders the run's end before a waiter's next look at it.
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

std::size_t ReaderTurns::LiveWorkers()
{
    std::lock_guard lock(mutex_);
    return queue_.size();
}

bool ReaderTurns::WaitUntilIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return queue_.empty(); });
}

}  // namespace zave::sampler
