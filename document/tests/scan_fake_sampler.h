/*
 * Stands in for the sampler in scan tests, counting starts, resumes and ends, keeping each
 * configuration it is sent, and reporting a frame count the test writes. BeginSampling zeroes that
 * count, so a test sets frames after the scan starts its recording. Every sample it hands out
 * reads as kSampleOffset.
 */
#pragma once
// A sampler that only counts what the scan commands ask of it: starts, resumes, ends, the
// configurations sent, and a recorded-frame count the test sets.

#include "zave/com/server.h"
#include "zave/sampler.h"

#include <mutex>
#include <vector>

namespace document_test {

class ScanFakeSampler final : public zave::com::ComObject<ScanFakeSampler, ISampler, ISamplerResume> {
public:
    // The constructor is private, so Make is the only way to get one, already held by a ComPtr.
    static zave::com::ComPtr<ScanFakeSampler> Make()
    {
        return zave::com::ComPtr<ScanFakeSampler>::Attach(new ScanFakeSampler);
    }

    // The size GetSize reports.
    UINT frames = 0;
    int begins = 0;
    int resumes = 0;
    int ends = 0;
    std::vector<EcgConfig> configs;

    // The dispatch methods all return E_NOTIMPL.
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT BeginSampling() override
    {
        ++begins;
        frames = 0;  // a new recording
        return S_OK;
    }
    HRESULT ResumeSampling() override
    {
        ++resumes;
        return S_OK;
    }
    HRESULT EndSampling() override
    {
        ++ends;
        return S_OK;
    }
    HRESULT GetSize(UINT* size) override
    {
        *size = frames;
        return S_OK;
    }
    HRESULT GetSample(UINT, SHORT, SHORT* value) override
    {
        *value = kSampleOffset;
        return S_OK;
    }
    // Ignores its index and fills the block as GetRTBlock does at index 0.
    HRESULT GetRawSampleBlock(UINT, SHORT* values, UINT count) override { return GetRTBlock(0, values, count); }
    HRESULT GetRTBlock(INT index, SHORT* values, UINT count) override
    {
        // A negative index fails before anything is written to values.
        if (index < 0)
            return E_FAIL;
        for (UINT i = 0; i < count; ++i)
            values[i] = kSampleOffset;
        return S_OK;
    }
    HRESULT QRSDetected() override { return S_OK; }
    HRESULT EcgConfiguration(EcgConfig* config) override
    {
        // Each configuration is copied in call order, so a test can check every one sent.
        configs.push_back(*config);
        return S_OK;
    }
    HRESULT LoadFromSavedData(SHORT*, INT) override { return E_NOTIMPL; }

private:
    ScanFakeSampler() = default;
    friend class zave::com::ComObject<ScanFakeSampler, ISampler, ISamplerResume>;
};

}  // namespace document_test
