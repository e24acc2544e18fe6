// A small in-process server built the way a real one is: one class with a dual interface,
// an outgoing interface behind a connection point, and self-registration.
#include "counter.h"
#include "zave/com/exports.h"
#include "zave/com/server.h"

#include <mutex>

using namespace zave::com;

namespace {

// The ids must match the cases in Invoke, where 1 is Add and 2 is GetTotal.
const DispatchMember kMembers[] = {{u"Add", 1}, {u"GetTotal", 2}};

class CCounter final : public ComObject<CCounter, ICounter, IConnectionPointContainer, ISupportErrorInfo> {
public:
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        return DispatchIdsOfNames(kMembers, names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT* argError) override
    {
        switch (id) {
        // Add through dispatch takes exactly one argument, read as VT_I4; amount is dereferenced
        // only when both checks succeeded.
        case 1: {
            VARIANTARG* amount = nullptr;
            HRESULT hr = CheckDispatchArguments(params, 1);
            if (SUCCEEDED(hr))
                hr = DispatchArgument(params, 0, VT_I4, &amount, argError);
            return SUCCEEDED(hr) ? Add(amount->lVal) : hr;
        }
        case 2: {
            if (const HRESULT hr = CheckDispatchArguments(params, 0); FAILED(hr))
                return hr;
            LONG total = 0;
            GetTotal(&total);
            // A caller may pass no result slot; the total is then dropped, but the call still
            // succeeds.
            if (result) {
                VariantInit(result);
                result->vt = VT_I4;
                result->lVal = total;
            }
            return S_OK;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

    HRESULT Add(LONG amount) override
    {
        LONG total = 0;
        {
            std::lock_guard lock(mutex_);
            total = total_ += amount;
        }
        // Each event goes to the sinks Sinks returns at this moment, so a sink advised during the
        // loop waits for the next Add.
        for (const auto& sink : events_.Sinks<ICounterEvents>())
            sink->Changed(total);
        return S_OK;
    }
    HRESULT GetTotal(LONG* total) override
    {
        if (!total)
            return E_POINTER;
        std::lock_guard lock(mutex_);
        *total = total_;
        return S_OK;
    }

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override
    {
        if (points)
            *points = nullptr;
        return E_NOTIMPL;
    }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override { return events_.Find(riid, point); }

    // Only ICounter reports error information; every other interface gets S_FALSE.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return riid == ICounter::iid ? S_OK : S_FALSE; }

private:
    std::mutex mutex_;
    LONG total_ = 0;
    // Takes the object itself as its owner; the tests show a point that is still held keeps this
    // object alive.
    ConnectionPoint events_{*this, ICounterEvents::iid};
};

// Used only for its address, which lies inside this library and is what ModulePathOf is handed.
const char kInsideThisLibrary = 0;

ClassRegistration Registration()
{
    return {CLSID_Counter, "Counter Class", "Counter.Counter.1", "Counter.Counter", ModulePathOf(&kInsideThisLibrary)};
}

}  // namespace

HRESULT DllGetClassObject(const CLSID& rclsid, const IID& riid, void** ppv)
{
    return ServeClassObject<CCounter>(CLSID_Counter, rclsid, riid, ppv);
}

HRESULT DllCanUnloadNow()
{
    return ModuleCanUnloadNow();
}

HRESULT DllRegisterServer()
{
    const ClassRegistration entry = Registration();
    // The type library is registered only after the class registration succeeded, and it reuses
    // that entry's library path.
    if (const HRESULT hr = RegisterInprocClass(entry); FAILED(hr))
        return hr;
    return RegisterTypeLibrary({LIBID_CounterLib, 1, 0, 0x409, "Counter 1.0 Type Library", entry.library});
}

HRESULT DllUnregisterServer()
{
    return UnregisterInprocClass(Registration());
}
