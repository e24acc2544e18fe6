/*
 * Keeps the sinks connected to one outgoing interface of an object, each under a cookie, in a
 * vector guarded by a mutex. Reference counting is forwarded to the container, so a reference on
 * the point keeps its container alive. Advise asks the sink for the outgoing interface and keeps
 * that reference. Unadvise and the destructor take entries out under the lock and release them
 * only after it is dropped.
 */
#include "zave/com/server.h"

#include <algorithm>

namespace zave::com {

ConnectionPoint::ConnectionPoint(IConnectionPointContainer& container, REFIID sinkIid)
    : container_(container), sinkIid_(sinkIid)
{
}

ConnectionPoint::~ConnectionPoint()
{
    std::vector<Connection> sinks;
    {
        std::lock_guard lock(mutex_);
        // Swapping the list out lets each sink's Release run with the mutex already free.
        sinks.swap(sinks_);
    }
    for (const auto& sink : sinks)
        sink.pointer->Release();
}

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!(riid == IUnknown::iid) && !(riid == IConnectionPoint::iid))
        return E_NOINTERFACE;
    *ppv = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

ULONG ConnectionPoint::AddRef()
{
    // The point has no count of its own; its lifetime is the container's.
    return container_.AddRef();
}

ULONG ConnectionPoint::Release()
{
    return container_.Release();
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* pIID)
{
    if (!pIID)
        return E_POINTER;
    *pIID = sinkIid_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC)
{
    if (!ppCPC)
        return E_POINTER;
    *ppCPC = &container_;
    container_.AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie)
{
    if (pdwCookie)
        *pdwCookie = 0;
    if (!pUnkSink || !pdwCookie)
        return E_POINTER;
    // Asked before the lock is taken: the sink's QueryInterface is the sink's own code.
    void* sink = nullptr;
    if (FAILED(pUnkSink->QueryInterface(sinkIid_, &sink)) || !sink)
        return CONNECT_E_CANNOTCONNECT;
    std::lock_guard lock(mutex_);
    // With nextCookie_ at 0xFFFFFFFF that cookie is handed out and nextCookie_ wraps to 0; the
    // next Advise skips 0 and tries 1, 2 and so on past live cookies.
    DWORD cookie = nextCookie_;
    // Cookies wrap after four billion connections; skip 0 and any still in use.
    while (cookie == 0 || std::any_of(sinks_.begin(), sinks_.end(), [&](const Connection& c) { return c.cookie == cookie; }))
        ++cookie;
    nextCookie_ = cookie + 1;
    // The reference QueryInterface added above is the one the connection holds, so no AddRef is
    // needed.
    sinks_.push_back({cookie, static_cast<IUnknown*>(sink)});
    *pdwCookie = cookie;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD dwCookie)
{
    IUnknown* sink = nullptr;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(sinks_.begin(), sinks_.end(), [&](const Connection& c) { return c.cookie == dwCookie; });
        if (it == sinks_.end())
            return CONNECT_E_NOCONNECTION;
        // Kept so the reference can be released once the lock is gone.
        sink = it->pointer;
        sinks_.erase(it);
    }
    sink->Release();  // may run the sink's own clean-up: never under the lock
    return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** ppEnum)
{
    if (ppEnum)
        *ppEnum = nullptr;
    return E_NOTIMPL;
}

HRESULT ConnectionPoint::Find(REFIID riid, IConnectionPoint** ppCP)
{
    if (!ppCP)
        return E_POINTER;
    *ppCP = nullptr;
    if (!(riid == sinkIid_))
        return CONNECT_E_NOCONNECTION;
    *ppCP = this;
    AddRef();
    return S_OK;
}

}  // namespace zave::com
