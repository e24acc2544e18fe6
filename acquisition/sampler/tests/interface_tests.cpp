// The sampler's interfaces as a client compiled apart sees them: slots, dispatch ids and the
// interfaces the object answers.
#include "sampler_fixture.h"

#include "zave/com/runtime.h"

using zave::com::ComPtr;

namespace {

// ISampler's function table as a C client lays it out: IUnknown, IDispatch, then the nine
// methods with EcgConfiguration before LoadFromSavedData.
extern "C" {
// Mirrors the function table slot by slot, so each call below checks a method's position rather
// than its C++ name; a misordered slot would reach another method and fail the expectations.
struct SamplerVtbl {
    HRESULT (*QueryInterface)(void* self, const IID* riid, void** ppv);
    ULONG (*AddRef)(void* self);
    ULONG (*Release)(void* self);
    HRESULT (*GetTypeInfoCount)(void* self, UINT* count);
    HRESULT (*GetTypeInfo)(void* self, UINT index, LCID lcid, void** info);
    HRESULT (*GetIDsOfNames)(void* self, const IID* riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids);
    HRESULT (*Invoke)(void* self, DISPID id, const IID* riid, LCID lcid, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* exception, UINT* argError);
    HRESULT (*BeginSampling)(void* self);
    HRESULT (*EndSampling)(void* self);
    HRESULT (*GetSize)(void* self, UINT* size);
    HRESULT (*GetSample)(void* self, UINT frame, SHORT word, SHORT* value);
    HRESULT (*GetRawSampleBlock)(void* self, UINT index, SHORT* values, UINT count);
    HRESULT (*GetRTBlock)(void* self, INT index, SHORT* values, UINT count);
    HRESULT (*QRSDetected)(void* self);
    HRESULT (*EcgConfiguration)(void* self, EcgConfig* config);
    HRESULT (*LoadFromSavedData)(void* self, SHORT* data, INT bytes);
};
// A COM object's first word is its function table pointer, which is all this C view needs.
struct SamplerObject {
    const SamplerVtbl* vtbl;
};
}

// Returns a VARIANT with only its type set; the caller fills the matching union member before
// passing it.
VARIANT Value(VARTYPE type)
{
    VARIANT value;
    VariantInit(&value);
    value.vt = type;
    return value;
}

}  // namespace

TEST_F(SamplerTest, SlotsFollowTheInterfaceOrder)
{
    ComPtr<ISampler> sampler = MakeSampler();
    auto sink = RecordingSink::Make();
    Advise(sampler, sink);
    // Reinterprets the interface pointer as the C object, so the calls that follow go through the
    // raw slots.
    auto* object = reinterpret_cast<SamplerObject*>(sampler.Get());

    // The recorded call shows the fields after the first, so {0, 2, 1, 1} is recorded as "config 2
    // 1 1".
    EcgConfig config{0, 2, 1, 1};
    EXPECT_EQ(object->vtbl->EcgConfiguration(object, &config), S_OK);
    EXPECT_EQ(object->vtbl->QRSDetected(object), S_OK);
    EXPECT_EQ(fake_.Calls(), (std::vector<std::string>{"config 2 1 1", "qrs"}));

    std::vector<SHORT> saved(160, 1024 + 7);
    // 320 bytes are 160 words, ten frames of 16 words, hence tick 10; GetRTBlock with index -1 and
    // 64 bytes then loads two frames, so the ticks are {10, 2} and the size is 2.
    EXPECT_EQ(object->vtbl->LoadFromSavedData(object, saved.data(), 320), S_OK);
    EXPECT_EQ(object->vtbl->GetRTBlock(object, -1, saved.data(), 64), S_OK);  // reaches LoadFromSavedData
    EXPECT_EQ(sink->Ticks(), (std::vector<UINT>{10, 2}));
    UINT size = 0;
    EXPECT_EQ(object->vtbl->GetSize(object, &size), S_OK);
    EXPECT_EQ(size, 2u);
    SHORT value = 0;
    // Frame 1, word 3 is saved word 19, and every saved word holds 1024 + 7.
    EXPECT_EQ(object->vtbl->GetSample(object, 1, 3, &value), S_OK);
    EXPECT_EQ(value, 1024 + 7);
    EXPECT_EQ(object->vtbl->GetRawSampleBlock(object, 0, saved.data(), 4), S_OK);
    // The single "start" recorded by the fake shows that the BeginSampling slot reached the
    // library.
    EXPECT_EQ(object->vtbl->BeginSampling(object), S_OK);
    EXPECT_EQ(object->vtbl->EndSampling(object), S_OK);
    EXPECT_EQ(fake_.Count("start"), 1);
}

TEST_F(SamplerTest, TheObjectAnswersItsInterfaces)
{
    ComPtr<ISampler> sampler = MakeSampler();
    ComPtr<IUnknown> unknown;
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(sampler.As(unknown), S_OK);
    ASSERT_EQ(sampler.As(dispatch), S_OK);
    // The dual interface's dispatch part is the same pointer as ISampler, which begins with the
    // IDispatch slots.
    EXPECT_EQ(static_cast<void*>(dispatch.Get()), static_cast<void*>(sampler.Get()));  // the dual's dispatch

    ComPtr<ISupportErrorInfo> errorInfo;
    ASSERT_EQ(sampler.As(errorInfo), S_OK);
    // Rich error information is declared for ISampler; IEvent gets S_FALSE.
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(ISampler::iid), S_OK);
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IEvent::iid), S_FALSE);

    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(sampler.As(container), S_OK);
    ComPtr<IConnectionPoint> point;
    // Only the IEvent connection point exists; asking with another interface id gives
    // CONNECT_E_NOCONNECTION.
    EXPECT_EQ(container->FindConnectionPoint(ISampler::iid, point.Put()), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(container->FindConnectionPoint(IEvent::iid, point.Put()), S_OK);
    IID iid{};
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, IEvent::iid);

    // IEvent is the outgoing interface that sinks implement, so the sampler does not answer it
    // itself.
    ComPtr<IEvent> notAnEvent;
    EXPECT_EQ(sampler.As(notAnEvent), E_NOINTERFACE);
}

TEST_F(SamplerTest, DispatchCallsReachTheMethodsByTheirIds)
{
    ComPtr<ISampler> sampler = MakeSampler();
    struct Name {
        const OLECHAR* name;
        DISPID id;
    };
    // The lower-case "ecgconfiguration" still resolves to id 9, so names match without regard to
    // case.
    for (const Name n : {Name{u"BeginSampling", 1}, Name{u"GetRTBlock", 6}, Name{u"QRSDetected", 7},
                         Name{u"LoadFromSavedData", 8}, Name{u"ecgconfiguration", 9}}) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(n.name)};
        DISPID id = 0;
        EXPECT_EQ(sampler->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
        EXPECT_EQ(id, n.id);
    }

    std::vector<SHORT> saved(32);
    for (int i = 0; i < 32; ++i)
        saved[i] = static_cast<SHORT>(1024 + i);
    ASSERT_EQ(sampler->LoadFromSavedData(saved.data(), 64), S_OK);

    // GetSample(1, 2, &value): arguments come last first.
    SHORT value = 0;
    // IDispatch passes arguments last first: args[2] is the frame, args[1] the word and args[0]
    // the by-reference output.
    VARIANT args[3] = {Value(VT_BYREF | VT_I2), Value(VT_I2), Value(VT_UI4)};
    args[0].piVal = &value;
    args[1].iVal = 2;
    args[2].uintVal = 1;
    DISPPARAMS params{args, nullptr, 3, 0};
    EXPECT_EQ(sampler->Invoke(DISPID_GetSample, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
    // Frame 1, word 2 is saved word 1 * 16 + 2 = 18, which holds 1024 + 18.
    EXPECT_EQ(value, 1024 + 18);

    UINT argError = 99;
    // With the word argument typed VT_I4 instead of VT_I2, the call is refused and argError names
    // index 1 of the reversed array.
    args[1].vt = VT_I4;
    EXPECT_EQ(sampler->Invoke(DISPID_GetSample, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, &argError),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argError, 1u);

    // The configuration travels as a VT_RECORD whose pvRecord points at the struct; {0, 1, 0, 0}
    // is recorded as "config 1 0 0".
    VARIANT record = Value(VT_RECORD);
    EcgConfig config{0, 1, 0, 0};
    record.brecVal.pvRecord = &config;
    DISPPARAMS one{&record, nullptr, 1, 0};
    EXPECT_EQ(sampler->Invoke(DISPID_EcgConfiguration, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(fake_.Calls(), std::vector<std::string>{"config 1 0 0"});
    // An id that names no method gives DISP_E_MEMBERNOTFOUND.
    EXPECT_EQ(sampler->Invoke(42, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
}
