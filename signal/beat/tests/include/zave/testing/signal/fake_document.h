#pragma once
// Frames for the tests' sampler, and a document that hands a sampler out and records the
// messages it shows: enough for the beat search and the beat analyser.

#include "zave/signal/beat_analysis_document.h"
#include "zave/testing/fake_sampler.h"

#include <mutex>
#include <string>
#include <vector>

namespace beat_testing {

using zave::testing::FakeSampler;
using Frame = FakeSampler::Frame;

// A frame with every lead word at `value` (stored units) and word 15 at the offset alone.
inline Frame FlatFrame(SHORT value)
{
    Frame frame;
    frame.fill(value);
    frame[15] = kSampleOffset;
    return frame;
}

class FakeDocument final : public BeatAnalysisDocument {
public:
    explicit FakeDocument(zave::com::ComPtr<ISampler> sampler = {}) : sampler_(std::move(sampler)) {}

    zave::com::ComPtr<ISampler> GetSampler() override
    {
        std::lock_guard lock(mutex_);
        return sampler_;
    }
    void SetSampler(zave::com::ComPtr<ISampler> sampler)
    {
        std::lock_guard lock(mutex_);
        sampler_ = std::move(sampler);
    }
    void ShowMessage(const std::string& text) override
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(text);
    }
    std::vector<std::string> Messages()
    {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    std::mutex mutex_;
    zave::com::ComPtr<ISampler> sampler_;
    std::vector<std::string> messages_;
};

}  // namespace beat_testing
