#pragma once
// A sampler over frames held in memory, and a document that hands it out: enough of both for
// the beat search and the beat analyser. The sampler records every block it is asked for, can
// be told to fail, and can hold a read until the test lets it go.

#include "beat_analysis_document.h"
#include "zave/com/server.h"
#include "zave/sampler.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace beat_testing {

using Frame = std::array<SHORT, 16>;

// A frame with every lead word at `value` (stored units) and word 15 at the offset alone.
inline Frame FlatFrame(SHORT value)
{
    Frame frame;
    frame.fill(value);
    frame[15] = kSampleOffset;
    return frame;
}

class FakeSampler final : public zave::com::ComObject<FakeSampler, ISampler> {
public:
    struct Request {
        INT index;
        UINT count;
    };

    static zave::com::ComPtr<FakeSampler> Make(std::vector<Frame> frames = {})
    {
        auto sampler = zave::com::ComPtr<FakeSampler>::Attach(new FakeSampler);
        sampler->frames_ = std::move(frames);
        return sampler;
    }

    // Frames may only change while no search runs.
    std::vector<Frame>& Frames() { return frames_; }

    void SetFailing(bool failing)
    {
        std::lock_guard lock(mutex_);
        failing_ = failing;
    }

    // Holds every read at its start until Release; WaitForHeldRead returns once one is held.
    void HoldReads()
    {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void WaitForHeldRead()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return held_ > 0; });
    }
    void ReleaseReads()
    {
        std::lock_guard lock(mutex_);
        holding_ = false;
        changed_.notify_all();
    }

    std::vector<Request> Requests()
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT BeginSampling() override { return E_NOTIMPL; }
    HRESULT EndSampling() override { return E_NOTIMPL; }
    HRESULT GetSize(UINT* size) override
    {
        *size = static_cast<UINT>(frames_.size());
        return S_OK;
    }
    HRESULT GetSample(UINT, SHORT, SHORT*) override { return E_NOTIMPL; }
    HRESULT GetRawSampleBlock(UINT, SHORT*, UINT) override { return E_NOTIMPL; }
    HRESULT GetRTBlock(INT index, SHORT* values, UINT count) override
    {
        std::unique_lock lock(mutex_);
        requests_.push_back({index, count});
        if (holding_) {
            ++held_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !holding_; });
        }
        // A negative index would load saved data over the recording: never asked for here.
        if (failing_ || index < 0)
            return E_FAIL;
        lock.unlock();
        for (UINT i = 0; i < count; ++i) {
            const std::uint64_t word = static_cast<std::uint64_t>(index) + i;
            const std::uint64_t frame = word / 16;
            values[i] = frame < frames_.size() ? frames_[frame][word % 16] : SHORT{0};
        }
        return S_OK;
    }
    HRESULT QRSDetected() override { return E_NOTIMPL; }
    HRESULT EcgConfiguration(EcgConfig*) override { return E_NOTIMPL; }
    HRESULT LoadFromSavedData(SHORT*, INT) override { return E_NOTIMPL; }

private:
    FakeSampler() = default;
    friend class zave::com::ComObject<FakeSampler, ISampler>;

    std::vector<Frame> frames_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool failing_ = false;
    bool holding_ = false;
    int held_ = 0;
    std::vector<Request> requests_;
};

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
