/*
 * Exposes a Recorder as the COM sampler object. Each interface method checks its pointers and
 * hands the work to the shared recorder_. IDispatch clients reach the same ISampler methods
 * through the name table kMembers and InvokeMember, which checks each argument's type. The IEvent
 * connection point is given to the recorder at construction. The destructor calls Shutdown,
 * because a worker thread can keep the recorder alive after this object is gone.
 */
#include "zave/sampler/sampler_object.h"

#include "zave/com/runtime.h"

namespace zave::sampler {

using zave::com::CheckDispatchArguments;
using zave::com::DispatchArgument;

namespace {

// GetIDsOfNames maps only these names, so ResumeSampling and PrepareSavedData are reached only
// through their interfaces.
const zave::com::DispatchMember kMembers[] = {
    {u"BeginSampling", DISPID_BeginSampling},
    {u"EndSampling", DISPID_EndSampling},
    {u"GetSize", DISPID_GetSize},
    {u"GetSample", DISPID_GetSample},
    {u"GetRawSampleBlock", DISPID_GetRawSampleBlock},
    {u"GetRTBlock", DISPID_GetRTBlock},
    {u"QRSDetected", DISPID_QRSDetected},
    {u"EcgConfiguration", DISPID_EcgConfiguration},
    {u"LoadFromSavedData", DISPID_LoadFromSavedData},
};

// Arguments in the order of the method's parameters, each checked for its type.
template <std::size_t N>
HRESULT TakeArguments(DISPPARAMS* params, const VARTYPE (&types)[N], VARIANTARG* (&args)[N], UINT* argError)
{
    // A failed count check returns before any argument is taken.
    if (const HRESULT hr = CheckDispatchArguments(params, N); FAILED(hr))
        return hr;
    for (std::size_t i = 0; i < N; ++i) {
        if (const HRESULT hr = DispatchArgument(params, static_cast<UINT>(i), types[i], &args[i], argError); FAILED(hr))
            return hr;
    }
    return S_OK;
}

}  // namespace

CSampler::CSampler() : CSampler(RecorderOptions{}) {}

CSampler::CSampler(const RecorderOptions& options) : recorder_(std::make_shared<Recorder>(options))
{
    // The recorder keeps a plain pointer to events_, a member of this object; the destructor's
    // Shutdown clears it before the member goes away.
    recorder_->AttachEvents(&events_);
}

CSampler::~CSampler()
{
    recorder_->Shutdown();
}

HRESULT CSampler::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CSampler::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT CSampler::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    return zave::com::DispatchIdsOfNames(kMembers, names, count, ids);
}

HRESULT CSampler::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                         UINT* argError)
{
    // Only method calls are served; a property get or put is answered as not found.
    if (!(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    // No member writes a value into result; it is only cleared.
    if (result)
        VariantInit(result);
    return InvokeMember(id, params, result, argError);
}

// Out and array parameters come by reference, as a client of the type library passes them;
// EcgConfiguration takes its record as VT_RECORD.
HRESULT CSampler::InvokeMember(DISPID id, DISPPARAMS* params, VARIANT*, UINT* argError)
{
    switch (id) {
    case DISPID_BeginSampling:
    case DISPID_EndSampling:
    case DISPID_QRSDetected: {
        if (const HRESULT hr = CheckDispatchArguments(params, 0); FAILED(hr))
            return hr;
        // These three take no arguments.
        return id == DISPID_BeginSampling ? BeginSampling() : id == DISPID_EndSampling ? EndSampling() : QRSDetected();
    }
    case DISPID_GetSize: {
        VARIANTARG* args[1];
        const HRESULT hr = TakeArguments(params, {VARTYPE(VT_BYREF | VT_UI4)}, args, argError);
        return FAILED(hr) ? hr : GetSize(args[0]->puintVal);
    }
    case DISPID_GetSample: {
        VARIANTARG* args[3];
        const HRESULT hr = TakeArguments(params, {VARTYPE(VT_UI4), VARTYPE(VT_I2), VARTYPE(VT_BYREF | VT_I2)}, args, argError);
        return FAILED(hr) ? hr : GetSample(args[0]->uintVal, args[1]->iVal, args[2]->piVal);
    }
    case DISPID_GetRawSampleBlock: {
        VARIANTARG* args[3];
        const HRESULT hr =
            TakeArguments(params, {VARTYPE(VT_UI4), VARTYPE(VT_BYREF | VT_I2), VARTYPE(VT_UI4)}, args, argError);
        return FAILED(hr) ? hr : GetRawSampleBlock(args[0]->uintVal, args[1]->piVal, args[2]->uintVal);
    }
    case DISPID_GetRTBlock: {
        VARIANTARG* args[3];
        const HRESULT hr =
            TakeArguments(params, {VARTYPE(VT_I4), VARTYPE(VT_BYREF | VT_I2), VARTYPE(VT_UI4)}, args, argError);
        return FAILED(hr) ? hr : GetRTBlock(args[0]->lVal, args[1]->piVal, args[2]->uintVal);
    }
    case DISPID_EcgConfiguration: {
        VARIANTARG* args[1];
        const HRESULT hr = TakeArguments(params, {VARTYPE(VT_RECORD)}, args, argError);
        // The record's data pointer is read as the EcgConfig; Configure copies it before use.
        return FAILED(hr) ? hr : EcgConfiguration(static_cast<EcgConfig*>(args[0]->brecVal.pvRecord));
    }
    case DISPID_LoadFromSavedData: {
        VARIANTARG* args[2];
        const HRESULT hr = TakeArguments(params, {VARTYPE(VT_BYREF | VT_I2), VARTYPE(VT_I4)}, args, argError);
        // The buffer comes by reference, and the length is a VT_I4 byte count.
        return FAILED(hr) ? hr : LoadFromSavedData(args[0]->piVal, args[1]->lVal);
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT CSampler::BeginSampling()
{
    return recorder_->BeginSampling();
}

HRESULT CSampler::ResumeSampling()
{
    return recorder_->ResumeSampling();
}

HRESULT CSampler::EndSampling()
{
    return recorder_->EndSampling();
}

HRESULT CSampler::GetSize(UINT* size)
{
    if (!size)
        return E_POINTER;
    *size = recorder_->FramesRecorded();
    return S_OK;
}

HRESULT CSampler::GetSample(UINT frame, SHORT word, SHORT* value)
{
    if (!value)
        return E_POINTER;
    *value = recorder_->WordAt(std::int64_t{frame} * 16 + word);
    return S_OK;
}

HRESULT CSampler::GetRawSampleBlock(UINT index, SHORT* pValues, UINT nValues)
{
    if (!pValues && nValues > 0)
        return E_POINTER;
    // Unlike GetRTBlock, this reads zeros while nothing is recorded.
    recorder_->CopyWords(index, pValues, nValues, true);
    return S_OK;
}

HRESULT CSampler::GetRTBlock(INT index, SHORT* values, UINT count)
{
    // A negative index loads saved data; counts beyond INT_MAX bytes turn negative and are refused there.
    if (index < 0)
        return LoadFromSavedData(values, static_cast<INT>(count));
    if (!values && count > 0)
        return E_POINTER;
    // index is non-negative here, so the cast keeps its value; words beyond the store read as
    // zero.
    recorder_->CopyWords(static_cast<std::uint64_t>(index), values, count, false);
    return S_OK;
}

HRESULT CSampler::QRSDetected()
{
    recorder_->SendQrs();
    return S_OK;
}

HRESULT CSampler::EcgConfiguration(EcgConfig* config)
{
    if (!config)
        return E_POINTER;
    recorder_->Configure(*config);
    return S_OK;
}

HRESULT CSampler::LoadFromSavedData(SHORT* data, INT data_len)
{
    return recorder_->LoadSavedData(data, data_len);
}

HRESULT CSampler::PrepareSavedData(UINT bytes, SHORT** block)
{
    if (!block)
        return E_POINTER;
    *block = recorder_->PrepareSavedData(bytes);
    // A null block is success only for bytes 0; otherwise the block could not be mapped.
    return *block || bytes == 0 ? S_OK : E_OUTOFMEMORY;
}

HRESULT CSampler::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    if (points)
        *points = nullptr;
    return E_NOTIMPL;
}

HRESULT CSampler::FindConnectionPoint(REFIID riid, IConnectionPoint** point)
{
    // Only IEvent is found here; EnumConnectionPoints is not implemented.
    return events_.Find(riid, point);
}

HRESULT CSampler::InterfaceSupportsErrorInfo(REFIID riid)
{
    return riid == ISampler::iid ? S_OK : S_FALSE;
}

}  // namespace zave::sampler
