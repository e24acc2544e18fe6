#pragma once
// The sampler object: ISampler with its dispatch table, the connection point of IEvent, and
// error-information support. The work is done by its Recorder.

#include "zave/sampler/recorder.h"
#include "zave/com/server.h"
#include "zave/sampler.h"

#include <memory>

namespace zave::sampler {

class CSampler final
    : public zave::com::ComObject<CSampler, ISampler, IConnectionPointContainer, ISupportErrorInfo, ISamplerResume,
                                  ISamplerLoad> {
public:
    // The object the class factory makes: it records from libZanthe.so.
    CSampler();
    explicit CSampler(const RecorderOptions& options);
    ~CSampler();

    // IDispatch, by dispatch id; no type information is offered.
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;

    // ISampler
    HRESULT BeginSampling() override;
    HRESULT EndSampling() override;
    HRESULT GetSize(UINT* size) override;
    HRESULT GetSample(UINT frame, SHORT word, SHORT* value) override;
    HRESULT GetRawSampleBlock(UINT index, SHORT* pValues, UINT nValues) override;
    HRESULT GetRTBlock(INT index, SHORT* values, UINT count) override;
    HRESULT QRSDetected() override;
    HRESULT EcgConfiguration(EcgConfig* config) override;
    HRESULT LoadFromSavedData(SHORT* data, INT data_len) override;

    // ISamplerResume
    HRESULT ResumeSampling() override;

    // ISamplerLoad
    HRESULT PrepareSavedData(UINT bytes, SHORT** block) override;

    // IConnectionPointContainer: one connection point, for IEvent.
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    // ISupportErrorInfo: S_OK for ISampler only.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

private:
    HRESULT InvokeMember(DISPID id, DISPPARAMS* params, VARIANT* result, UINT* argError);

    zave::com::ConnectionPoint events_{*this, IEvent::iid};
    std::shared_ptr<Recorder> recorder_;
};

}  // namespace zave::sampler
