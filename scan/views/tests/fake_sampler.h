/*
 * Gives the signal views' tests an ISampler over a fixed recording of frames of 16 words each, all
 * built in the constructor. It also counts block reads that ask for a negative word index. Reads
 * past the recording return 0 with S_OK instead of failing. The reference count starts at 0, and
 * the object deletes itself on its last Release, so it must be made with new and held through
 * AddRef and Release.
 */
#pragma once
// A sampler for the signal views' tests: it holds a made-up recording and counts the reads
// that asked for saved data (a negative word index).

#include "zave/sampler.h"

#include <atomic>
#include <cmath>
#include <vector>

namespace views_test {

// A sampler that holds a made-up ECG: a beat every 800 ms, each word with its own R height.
class FakeSampler final : public ISampler {
public:
    // Word w of frame f is stored at f * 16 + w.
    explicit FakeSampler(UINT frames) : frames_(frames), words_(std::size_t(frames) * 16)
    {
        for (UINT f = 0; f < frames; ++f) {
            // Position inside the beat, one frame per millisecond. The signal is bumps at 100, 200
            // and 430 frames, with a negative one of 0.3 of r at 214.
            const double t = f % 800;
            for (int w = 0; w < 16; ++w) {
                // R height grows by 40 per word: word 0 has 250, word 15 has 850.
                const double r = 250 + 40 * w;
                const double v = 50 * std::exp(-std::pow((t - 100) / 20, 2)) + r * std::exp(-std::pow((t - 200) / 6, 2)) -
                                 0.3 * r * std::exp(-std::pow((t - 214) / 6, 2)) + 110 * std::exp(-std::pow((t - 430) / 40, 2));
                // Baseline sits at 1024. At t = 200, word 0 is 1024 + 250 = 1274, since the other
                // terms round away.
                words_[std::size_t(f) * 16 + std::size_t(w)] = SHORT(1024 + std::lround(v));
            }
        }
    }

    // Raised once for each negative GetRTBlock index, which then fails with E_FAIL; it is atomic,
    // so it can be read from another thread.
    std::atomic<int> negativeReads{0};

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // IUnknown, IDispatch and ISampler all get the same ISampler pointer, though every
        // IDispatch method returns E_NOTIMPL.
        if (!(riid == IUnknown::iid) && !(riid == IDispatch::iid) && !(riid == ISampler::iid))
            return E_NOINTERFACE;
        *ppv = static_cast<ISampler*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        // The result comes from the decrement itself, not from reading refs_ again, because the
        // object may already be deleted.
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

    HRESULT BeginSampling() override { return S_OK; }
    HRESULT EndSampling() override { return S_OK; }
    HRESULT GetSize(UINT* size) override
    {
        *size = frames_;
        return S_OK;
    }
    HRESULT GetSample(UINT frame, SHORT word, SHORT* value) override
    {
        *value = frame < frames_ && word >= 0 && word < 16 ? words_[std::size_t(frame) * 16 + std::size_t(word)] : 0;
        return S_OK;
    }
    // Index and count are in words, not frames.
    HRESULT GetRawSampleBlock(UINT index, SHORT* values, UINT count) override { return Copy(index, values, count); }
    HRESULT GetRTBlock(INT index, SHORT* values, UINT count) override
    {
        if (index < 0) {
            ++negativeReads;
            return E_FAIL;
        }
        return Copy(UINT(index), values, count);
    }
    HRESULT QRSDetected() override { return S_OK; }
    HRESULT EcgConfiguration(EcgConfig*) override { return S_OK; }
    HRESULT LoadFromSavedData(SHORT*, INT) override { return E_NOTIMPL; }

private:
    HRESULT Copy(UINT index, SHORT* values, UINT count)
    {
        // Words past the end read 0, so a read running off the recording still succeeds.
        for (UINT i = 0; i < count; ++i)
            values[i] = std::size_t(index) + i < words_.size() ? words_[std::size_t(index) + i] : 0;
        return S_OK;
    }

    UINT frames_;
    std::vector<SHORT> words_;
    std::atomic<ULONG> refs_{0};
};

}  // namespace views_test
