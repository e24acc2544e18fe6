#pragma once
// Helpers for implementing objects and in-process servers: reference counting and
// QueryInterface, the class factory, a connection point, IDispatch by dispatch id, and the
// registration of classes and type libraries in the settings store.
//
// A server in outline (platform/com/tests/counter_server.cpp is a whole one):
//   class CThing final : public ComObject<CThing, IThing, IConnectionPointContainer> {
//       ... IThing's methods; FindConnectionPoint returns events_.Find(riid, ppCP) ...
//       ConnectionPoint events_{*this, IThingEvents::iid};
//   };
//   HRESULT DllGetClassObject(const CLSID& c, const IID& i, void** p)
//       { return ServeClassObject<CThing>(CLSID_Thing, c, i, p); }
//   HRESULT DllCanUnloadNow() { return ModuleCanUnloadNow(); }
//   DllRegisterServer / DllUnregisterServer: RegisterInprocClass / UnregisterInprocClass
//   with the library's path from ModulePathOf(&some_variable_of_the_library).
// Events go out as: for (auto& sink : events_.Sinks<IThingEvents>()) sink->Fired(...);

#include "zave/com/com_ptr.h"
#include "zave/com/interfaces.h"
#include "zave/com/runtime.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <new>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace zave::com {

// ---- Module lifetime ----

// Live objects and server locks of the library (or program) that includes this header.
// Hidden visibility gives every shared library its own count, which DllCanUnloadNow reports.
[[gnu::visibility("hidden")]] inline std::atomic<long>& ModuleLockCount()
{
    static std::atomic<long> count{0};
    return count;
}
[[gnu::visibility("hidden")]] inline void LockModule() { ModuleLockCount().fetch_add(1, std::memory_order_relaxed); }
[[gnu::visibility("hidden")]] inline void UnlockModule() { ModuleLockCount().fetch_sub(1, std::memory_order_acq_rel); }
// The answer of DllCanUnloadNow.
[[gnu::visibility("hidden")]] inline HRESULT ModuleCanUnloadNow()
{
    return ModuleLockCount().load(std::memory_order_acquire) == 0 ? S_OK : S_FALSE;
}

// ---- Objects ----

// The IUnknown part of an object class Derived (declared final) that implements the listed
// interfaces. An object is born holding one reference for its creator and deletes itself
// when the last is released. QueryInterface answers IUnknown (always the same pointer),
// each listed interface, and IDispatch with the first listed dual interface. Each object
// counts as a live object of its module while it exists.
template <class Derived, class... Interfaces>
class ComObject : public Interfaces... {
    static_assert(sizeof...(Interfaces) > 0);
    using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;

public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid == IUnknown::iid)
            *ppv = static_cast<IUnknown*>(static_cast<First*>(this));
        else if (!(Match<Interfaces>(riid, ppv) || ...) && !(MatchDispatch<Interfaces>(riid, ppv) || ...))
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

    ULONG Release() override
    {
        static_assert(std::is_final_v<Derived>, "objects are deleted as their most derived class");
        const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete static_cast<Derived*>(this);
        return left;
    }

protected:
    ComObject() { LockModule(); }
    ~ComObject() { UnlockModule(); }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

private:
    template <class I>
    bool Match(REFIID riid, void** ppv)
    {
        // An interface that forgot to name its own identifier would answer its base's.
        static_assert(std::is_same_v<I, IUnknown> || !(I::iid == IUnknown::iid), "interface without its own iid");
        static_assert(std::is_same_v<I, IDispatch> || !(I::iid == IDispatch::iid), "interface without its own iid");
        if (!(riid == I::iid))
            return false;
        *ppv = static_cast<I*>(this);
        return true;
    }

    template <class I>
    bool MatchDispatch(REFIID riid, void** ppv)
    {
        if constexpr (std::is_base_of_v<IDispatch, I>) {
            if (riid == IDispatch::iid) {
                *ppv = static_cast<IDispatch*>(static_cast<I*>(this));
                return true;
            }
        }
        return false;
    }

    std::atomic<ULONG> refs_{1};
};

// Makes a new T and hands out its interface riid.
template <class T, class... Args>
HRESULT CreateObject(REFIID riid, void** ppv, Args&&... args)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    T* object = nullptr;
    try {
        object = new T(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

// The class factory of T: each CreateInstance makes a new T (no aggregation).
template <class T>
class ClassFactory final : public ComObject<ClassFactory<T>, IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return CreateObject<T>(riid, ppv);
    }
    HRESULT LockServer(BOOL lock) override
    {
        lock ? LockModule() : UnlockModule();
        return S_OK;
    }
};

// The body of DllGetClassObject for a library serving T under `served`.
template <class T>
HRESULT ServeClassObject(REFCLSID served, REFCLSID requested, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!(requested == served))
        return CLASS_E_CLASSNOTAVAILABLE;
    return CreateObject<ClassFactory<T>>(riid, ppv);
}

// ---- Connection points ----

// One outgoing interface of an object: the connected sinks with their cookies. It lives
// inside its container object and shares the container's reference count. The server calls
// the sinks through Sinks(), a snapshot taken under the lock with a reference on each, after
// the lock is released: Advise and Unadvise from any thread, even from inside a sink's call,
// never wait for a running sink.
class ConnectionPoint final : public IConnectionPoint {
public:
    ConnectionPoint(IConnectionPointContainer& container, REFIID sinkIid);
    ~ConnectionPoint();  // releases the sinks still connected
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetConnectionInterface(IID* pIID) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
    // The sink must answer the outgoing interface; cookies are non-zero and distinct.
    HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
    HRESULT Unadvise(DWORD dwCookie) override;
    HRESULT EnumConnections(IEnumConnections** ppEnum) override;  // E_NOTIMPL

    // The body of FindConnectionPoint for this point: S_OK with a reference when riid is its
    // interface, CONNECT_E_NOCONNECTION otherwise.
    HRESULT Find(REFIID riid, IConnectionPoint** ppCP);

    // The connected sinks, in the order they were advised, as interface Sink (the outgoing
    // interface this point was made for).
    template <class Sink>
    std::vector<ComPtr<Sink>> Sinks() const
    {
        std::vector<ComPtr<Sink>> result;
        std::lock_guard lock(mutex_);
        result.reserve(sinks_.size());
        for (const auto& sink : sinks_)
            result.emplace_back(static_cast<Sink*>(sink.pointer));
        return result;
    }

private:
    struct Connection {
        DWORD cookie;
        IUnknown* pointer;  // the sink's outgoing interface, one reference held
    };
    IConnectionPointContainer& container_;
    const IID sinkIid_;
    mutable std::mutex mutex_;
    std::vector<Connection> sinks_;
    DWORD nextCookie_ = 1;
};

// ---- IDispatch by dispatch id ----

struct DispatchMember {
    const OLECHAR* name;
    DISPID id;
};

// The body of GetIDsOfNames over a table of members: the first name is looked up without
// regard to case; names of parameters are not known (DISP_E_UNKNOWNNAME, DISPID_UNKNOWN).
HRESULT DispatchIdsOfNames(std::span<const DispatchMember> members, LPOLESTR* names, UINT count, DISPID* ids);

// For Invoke: checks that exactly `count` positional arguments came (DISP_E_BADPARAMCOUNT,
// DISP_E_NONAMEDARGS otherwise).
HRESULT CheckDispatchArguments(const DISPPARAMS* params, UINT count);
// The argument at `position` (0 = first, although DISPPARAMS holds them last first) when it
// has type `type`; DISP_E_TYPEMISMATCH otherwise, with *argError set to its index.
HRESULT DispatchArgument(const DISPPARAMS* params, UINT position, VARTYPE type, VARIANTARG** arg,
                         UINT* argError = nullptr);

// ---- Registration ----

// The full path of the shared library (or program) that holds `address`, any address inside
// it; empty when it cannot be found.
std::filesystem::path ModulePathOf(const void* address);

// What an in-process class writes under HKEY_CLASSES_ROOT:
//   <progId>                    = description, with <progId>\CLSID = {clsid}
//   <versionIndependentProgId>  = description, with \CurVer = <progId>
//   CLSID\{clsid}               = description (the key is replaced whole), with
//     \ProgID = <progId>, \VersionIndependentProgID = <versionIndependentProgId>,
//     \Programmable (an empty key) and \InprocServer32 = <library>.
// Empty prog ids leave their keys out.
struct ClassRegistration {
    CLSID clsid{};
    std::string description;
    std::string progId;
    std::string versionIndependentProgId;
    std::filesystem::path library;
};
// S_OK, or SELFREG_E_CLASS when a key cannot be written.
HRESULT RegisterInprocClass(const ClassRegistration& entry);
// Removes the two prog id keys and CLSID\{clsid} with everything below; keys already missing
// are no failure. S_OK.
HRESULT UnregisterInprocClass(const ClassRegistration& entry);

// A type library, written as TypeLib\{libid}\<major>.<minor> = helpString, with
// \<lcid in hex>\linux = file, \FLAGS = "0" and \HELPDIR = the file's folder.
struct TypeLibRegistration {
    GUID libid{};
    WORD majorVersion = 1;
    WORD minorVersion = 0;
    LCID lcid = 0;
    std::string helpString;
    std::filesystem::path file;
};
// S_OK, or SELFREG_E_TYPELIB when a key cannot be written.
HRESULT RegisterTypeLibrary(const TypeLibRegistration& entry);

}  // namespace zave::com
