#pragma once
// A sampling run (one BeginSampling to its end) and the turns its worker takes at the
// acquisition library.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace zave::sampler {

// The sampling flag of one run. Ending a run wakes its worker wherever it waits.
class SamplingRun {
public:
    explicit SamplingRun(bool sampling) : sampling_(sampling) {}
    SamplingRun(const SamplingRun&) = delete;
    SamplingRun& operator=(const SamplingRun&) = delete;

    bool IsOn() const { return sampling_.load(std::memory_order_acquire); }
    void End();
    // Sleeps for `pause` unless the run ends first; true when it has ended.
    bool WaitForEnd(std::chrono::milliseconds pause);

private:
    std::atomic<bool> sampling_;
    std::mutex mutex_;
    std::condition_variable ended_;
};

// The acquisition library serves one reader at a time, and a worker of an ended run may still
// be inside GetSamples or inside a sink for a while. So the workers of the process queue up:
// a worker reads only when every worker started before it has ended, and gives up its place
// as soon as its own run ends. Nobody else ever waits for a worker.
class ReaderTurns {
public:
    static ReaderTurns& Instance();

    // A new worker's place at the back of the queue.
    std::uint64_t Join();
    // Waits until `ticket` is at the front (true) or the run has ended (false).
    bool WaitTurn(std::uint64_t ticket, const SamplingRun& run);
    void Leave(std::uint64_t ticket);
    // Called when a run ends, so a worker waiting for its turn sees it.
    void Wake();

    std::size_t LiveWorkers();
    // Waits at most `timeout` for every worker to end; true when none is left.
    bool WaitUntilIdle(std::chrono::milliseconds timeout);

private:
    ReaderTurns() = default;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::uint64_t> queue_;
    std::uint64_t next_ = 1;
};

}  // namespace zave::sampler
