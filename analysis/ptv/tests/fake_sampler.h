/*
 * Stands in for an ISampler in the tests by computing each value from the recording function
 * instead of storing samples. GetRTBlock treats its index as a running word count with 16 words to
 * a frame. It logs every block request, including those it rejects, and fails them all while
 * failing is set. GetSize reports the frame count. Every other interface method returns E_NOTIMPL.
 * The constructor is private, so instances come only from Make, which sets the frame count and the
 * recording.
 */
#pragma once
// A sampler whose recording is a formula of the frame and word, so a long recording costs no
// memory; it records the blocks asked for and can be told to fail.

#include "zave/com/server.h"
#include "zave/sampler.h"

#include <functional>
#include <vector>

namespace ptv_testing {

class FakeSampler final : public zave::com::ComObject<FakeSampler, ISampler> {
public:
    struct Request {
        INT index;
        UINT count;
    };
    using Recording = std::function<SHORT(std::uint64_t frame, int word)>;

    static zave::com::ComPtr<FakeSampler> Make(UINT frames, Recording recording)
    {
        auto sampler = zave::com::ComPtr<FakeSampler>::Attach(new FakeSampler);
        sampler->frames_ = frames;
        sampler->recording_ = std::move(recording);
        return sampler;
    }

    // Tests set this to make every following GetRTBlock call return E_FAIL.
    bool failing = false;
    // Holds one entry per GetRTBlock call, in call order, so tests can check which blocks were
    // read.
    std::vector<Request> requests;

    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    HRESULT BeginSampling() override { return E_NOTIMPL; }
    HRESULT EndSampling() override { return E_NOTIMPL; }
    HRESULT GetSize(UINT* size) override
    {
        *size = frames_;
        return S_OK;
    }
    HRESULT GetSample(UINT, SHORT, SHORT*) override { return E_NOTIMPL; }
    HRESULT GetRawSampleBlock(UINT, SHORT*, UINT) override { return E_NOTIMPL; }
    HRESULT GetRTBlock(INT index, SHORT* values, UINT count) override
    {
        // The request is logged before the failure checks, so rejected calls show up in requests
        // as well.
        requests.push_back({index, count});
        if (failing || index < 0)
            return E_FAIL;
        for (UINT i = 0; i < count; ++i) {
            // The index counts words, not frames. For example, index 35 with i = 0 gives frame 2,
            // word 3. Words past the last frame read as 0 rather than failing.
            const std::uint64_t word = static_cast<std::uint64_t>(index) + i;
            const std::uint64_t frame = word / 16;
            values[i] = frame < frames_ ? recording_(frame, static_cast<int>(word % 16)) : SHORT{0};
        }
        return S_OK;
    }
    HRESULT QRSDetected() override { return E_NOTIMPL; }
    HRESULT EcgConfiguration(EcgConfig*) override { return E_NOTIMPL; }
    HRESULT LoadFromSavedData(SHORT*, INT) override { return E_NOTIMPL; }

private:
    FakeSampler() = default;
    friend class zave::com::ComObject<FakeSampler, ISampler>;
    UINT frames_ = 0;
    Recording recording_;
};

}  // namespace ptv_testing
