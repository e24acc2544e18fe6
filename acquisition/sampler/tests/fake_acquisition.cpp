/*
 * A scripted acquisition library for sampler tests: a process-wide singleton whose static
 * functions form the AcquisitionLibrary table. Each call is logged as a string. GetSamples either
 * defers to a test-supplied answer or blocks until the test grants a block, then fills it from a
 * running frame counter. Stop wakes a waiting GetSamples, and Reset restores the defaults between
 * tests.
 */
#include "fake_acquisition.h"

#include <algorithm>

FakeAcquisition& FakeAcquisition::Instance()
{
    // Allocated and never deleted, so the instance stays valid for threads that still call in
    // while the process exits.
    static FakeAcquisition* const fake = new FakeAcquisition;
    return *fake;
}

zave::sampler::AcquisitionLibrary FakeAcquisition::Library()
{
    return {Start, Stop, GetSamples, SetConfiguration, SendQrs};
}

void FakeAcquisition::Reset()
{
    std::lock_guard lock(mutex_);
    calls_.clear();
    grants_.clear();
    nextFrame_ = 0;
    answer_ = nullptr;
    startSucceeds_ = true;
    getSamplesCalls_ = 0;
    // stops_ is left as it is: GrantedBlock compares it only with the value it saw on entry.
    mostConcurrent_ = 0;
}

void FakeAcquisition::SetAnswer(Answer answer)
{
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
}

void FakeAcquisition::Grant(int blocks, int result)
{
    {
        std::lock_guard lock(mutex_);
        // Queues `blocks` copies of result, and each granted GetSamples takes the next one in
        // order. Example: Grant(2, 0) lets two reads return 0.
        grants_.insert(grants_.end(), blocks, result);
    }
    changed_.notify_all();
}

void FakeAcquisition::FillNextBlock(SHORT* destination, int frames)
{
    std::lock_guard lock(mutex_);
    // nextFrame_ runs across blocks from the last Reset, so the second block of 25 frames starts
    // at frame 25.
    for (int f = 0; f < frames; ++f, ++nextFrame_) {
        for (int w = 0; w < 16; ++w)
            destination[f * 16 + w] = Value(nextFrame_, w);
    }
}

std::vector<std::string> FakeAcquisition::Calls()
{
    std::lock_guard lock(mutex_);
    return calls_;
}

int FakeAcquisition::Count(const std::string& call)
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
}

void FakeAcquisition::Record(std::string call)
{
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    changed_.notify_all();
}

EcgBool FakeAcquisition::Start()
{
    Instance().Record("start");
    return Instance().startSucceeds_ ? 1 : 0;
}

EcgBool FakeAcquisition::Stop()
{
    FakeAcquisition& fake = Instance();
    {
        std::lock_guard lock(fake.mutex_);
        ++fake.stops_;
    }
    fake.Record("stop");
    return 1;
}

int FakeAcquisition::GetSamples(SHORT* destination, int frames, std::uint32_t timeoutMs)
{
    FakeAcquisition& fake = Instance();
    ++fake.getSamplesCalls_;
    const int inside = ++fake.concurrent_;
    int most = fake.mostConcurrent_;
    // compare_exchange_weak reloads `most` on failure, so the loop ends once mostConcurrent_ is at
    // least this call's count.
    while (inside > most && !fake.mostConcurrent_.compare_exchange_weak(most, inside)) {
    }
    Answer answer;
    {
        std::lock_guard lock(fake.mutex_);
        // The answer is copied under the lock and called outside it, so it may block or call back
        // into the fake.
        answer = fake.answer_;
    }
    const int result = answer ? answer(destination, frames, timeoutMs) : fake.GrantedBlock(destination, frames);
    --fake.concurrent_;
    return result;
}

int FakeAcquisition::GrantedBlock(SHORT* destination, int frames)
{
    int result = 0;
    {
        std::unique_lock lock(mutex_);
        const std::uint64_t stops = stops_;
        // Wakes on a new grant or on any Stop made after this read began. A Stop made earlier does
        // not release it.
        changed_.wait(lock, [&] { return !grants_.empty() || stops_ != stops; });
        if (grants_.empty())
            return 258;
        result = grants_.front();
        grants_.pop_front();
    }
    FillNextBlock(destination, frames);
    return result;
}

EcgBool FakeAcquisition::SetConfiguration(const EcgConfig* config)
{
    // The call is logged before the range check, so rejected configurations also appear in Calls.
    Instance().Record("config " + std::to_string(config->LineFilter) + " " + std::to_string(config->HighPass) + " " +
                      std::to_string(config->Artifact));
    // As the real library: every field must be in range.
    return config->LineFilter >= 0 && config->LineFilter <= 2 && config->HighPass >= 0 && config->HighPass <= 2 &&
                   config->Artifact >= 0 && config->Artifact <= 1
               ? 1
               : 0;
}

EcgBool FakeAcquisition::SendQrs()
{
    Instance().Record("qrs");
    return 1;
}

// Checks done once more at the deadline, so a condition met during the last 2 ms sleep still
// counts.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
