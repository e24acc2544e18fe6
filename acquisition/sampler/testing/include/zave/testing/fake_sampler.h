#pragma once
// A sampler for tests. Its recording is made by the test: frames held in memory, a formula of
// frame and word (a long recording then costs no memory), or, with neither, a flat line of the
// offset alone whose length the test sets. It records what its users asked of it (the blocks
// read, the sampling calls, the configurations sent), can be told to fail every read, and can
// hold every read at its start until the test lets it go. Safe to call from any thread.

#include "zave/com/server.h"
#include "zave/sampler.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace zave::testing {

class FakeSampler final : public zave::com::ComObject<FakeSampler, ISampler, ISamplerResume> {
public:
    using Frame = std::array<SHORT, 16>;
    using Formula = std::function<SHORT(std::uint64_t frame, int word)>;
    struct Request {
        INT index;
        UINT count;
    };

    // A flat line: every word of a recorded frame reads as the offset; nothing is recorded
    // until the test sets a size.
    static zave::com::ComPtr<FakeSampler> Make();
    // The frames, in order.
    static zave::com::ComPtr<FakeSampler> Make(std::vector<Frame> frames);
    // `frames` frames whose words the formula gives.
    static zave::com::ComPtr<FakeSampler> Make(UINT frames, Formula formula);

    // The frames recorded, as GetSize reports them. Words of later frames read as 0.
    // BeginSampling starts a new recording of 0 frames; ResumeSampling keeps it.
    void SetSize(UINT frames);
    UINT Size() const;

    // Every read fails (E_FAIL) while set.
    void SetFailing(bool failing);
    // Holds every GetRTBlock at its start until ReleaseReads; WaitForHeldRead returns once one
    // is held.
    void HoldReads();
    void WaitForHeldRead();
    void ReleaseReads();

    // Every GetRTBlock call, in order.
    std::vector<Request> Requests() const;
    // GetRTBlock calls with a negative index (which would load saved data over the
    // recording); they fail.
    int NegativeReads() const;
    int Begins() const;
    int Resumes() const;
    int Ends() const;
    // The configurations sent, in order.
    std::vector<EcgConfig> Configs() const;

    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT BeginSampling() override;
    HRESULT EndSampling() override;
    HRESULT GetSize(UINT* size) override;
    HRESULT GetSample(UINT frame, SHORT word, SHORT* value) override;
    HRESULT GetRawSampleBlock(UINT index, SHORT* values, UINT count) override;
    HRESULT GetRTBlock(INT index, SHORT* values, UINT count) override;
    HRESULT QRSDetected() override { return S_OK; }
    HRESULT EcgConfiguration(EcgConfig* config) override;
    HRESULT LoadFromSavedData(SHORT*, INT) override { return E_NOTIMPL; }
    HRESULT ResumeSampling() override;

private:
    FakeSampler() = default;
    friend class zave::com::ComObject<FakeSampler, ISampler, ISamplerResume>;

    // The word at a word index; 0 past the recording. Frames and formula never change after
    // Make, so this runs without the lock.
    SHORT Word(std::uint64_t wordIndex, UINT size) const;
    void Copy(std::uint64_t wordIndex, SHORT* values, UINT count, UINT size) const;

    std::vector<Frame> frames_;
    Formula formula_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    UINT size_ = 0;
    bool failing_ = false;
    bool holding_ = false;
    int held_ = 0;
    std::vector<Request> requests_;
    int negativeReads_ = 0;
    int begins_ = 0;
    int resumes_ = 0;
    int ends_ = 0;
    std::vector<EcgConfig> configs_;
};

}  // namespace zave::testing
