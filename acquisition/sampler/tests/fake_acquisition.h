#pragma once
// A stand-in for the acquisition library that tests script: it hands out blocks only when
// the test grants them, or answers whatever the test's own function answers, and it records
// every call.

#include "zave/sampler/acquisition_library.h"
#include "zave/wintypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class FakeAcquisition {
public:
    using Answer = std::function<int(SHORT* destination, int frames, std::uint32_t timeoutMs)>;

    static FakeAcquisition& Instance();
    static zave::sampler::AcquisitionLibrary Library();

    // The word the fake writes for frame `frame` (counted over every block it hands out).
    static SHORT Value(std::uint64_t frame, int word) { return static_cast<SHORT>((frame % 1000) * 16 + word); }

    // Back to the start: StartEcgAcq succeeds, no call recorded, no block granted.
    void Reset();

    void SetStartSucceeds(bool succeeds) { startSucceeds_ = succeeds; }
    // Replaces the default answer of GetSamples: the next granted block, waiting for a grant
    // until the acquisition is stopped (then TIMEOUT, as a wait cut short by a stop ends).
    void SetAnswer(Answer answer);
    // Lets `blocks` more blocks through, each answered with `result` (SAMPLES_OK or DATALOST).
    void Grant(int blocks, int result = 0);
    // Fills a block with the next frames, as the default answer does.
    void FillNextBlock(SHORT* destination, int frames);
    // The default answer, for a test's own answer to fall back on.
    int GrantedBlock(SHORT* destination, int frames);

    // Calls in order: "start", "stop", "config <LineFilter> <HighPass> <Artifact>", "qrs".
    std::vector<std::string> Calls();
    int Count(const std::string& call);
    int GetSamplesCalls() const { return getSamplesCalls_; }
    // The most GetSamples calls that were ever running at the same time.
    int MostConcurrentReaders() const { return mostConcurrent_; }

private:
    FakeAcquisition() = default;

    static EcgBool Start();
    static EcgBool Stop();
    static int GetSamples(SHORT* destination, int frames, std::uint32_t timeoutMs);
    static EcgBool SetConfiguration(const EcgConfig* config);
    static EcgBool SendQrs();

    void Record(std::string call);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> calls_;
    std::deque<int> grants_;
    std::uint64_t stops_ = 0;
    std::uint64_t nextFrame_ = 0;
    Answer answer_;
    std::atomic<bool> startSucceeds_{true};
    std::atomic<int> getSamplesCalls_{0};
    std::atomic<int> concurrent_{0};
    std::atomic<int> mostConcurrent_{0};
};

// Polls `done` until it holds or `timeout` passes; the answer of its last call.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20));
