/*
 * Implements IEvent with its own reference count and records each Fire tick and state change, and
 * counts ends of session and data losts. Fire, EndOfSession and StateChange first run the test's
 * optional hook, then record, so a hook that blocks or calls back into the sampler does so before
 * anything is recorded and without holding the mutex. Getters copy under the same mutex, letting a
 * test thread read while the sampler's worker fires. Objects come only from Make, which hands the
 * starting reference to a ComPtr.
 */
#pragma once
// An IEvent sink that records what it receives and can run a test's code inside each event.

#include "zave/com/com_ptr.h"
#include "zave/sampler.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class RecordingSink final : public IEvent {
public:
    static zave::com::ComPtr<RecordingSink> Make() { return zave::com::ComPtr<RecordingSink>::Attach(new RecordingSink); }

    // Run inside the event, on the caller's thread, before it is recorded.
    std::function<void(UINT uTick)> onFire;
    std::function<void()> onEndOfSession;
    std::function<void(INT state)> onStateChange;

    std::vector<UINT> Ticks()
    {
        std::lock_guard lock(mutex_);
        return ticks_;
    }
    std::size_t FireCount()
    {
        std::lock_guard lock(mutex_);
        return ticks_.size();
    }
    int EndOfSessions() const { return endOfSessions_; }
    int DataLosts() const { return dataLosts_; }
    std::vector<INT> States()
    {
        std::lock_guard lock(mutex_);
        return states_;
    }
    std::thread::id LastThread()
    {
        std::lock_guard lock(mutex_);
        return lastThread_;
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // IUnknown, IDispatch and IEvent are answered, all with the same IEvent pointer; any other
        // id clears *ppv and fails.
        if (!(riid == IUnknown::iid) && !(riid == IDispatch::iid) && !(riid == IEvent::iid))
            return E_NOINTERFACE;
        *ppv = static_cast<IEvent*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    // Deletes itself when the last reference goes; the private destructor rules out destruction
    // any other way.
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

    HRESULT Fire(UINT uTick) override
    {
        // The hook runs before the lock is taken, so the tick is recorded only after the hook
        // returns; a blocked hook delays FireCount.
        if (onFire)
            onFire(uTick);
        std::lock_guard lock(mutex_);
        ticks_.push_back(uTick);
        lastThread_ = std::this_thread::get_id();
        return S_OK;
    }
    HRESULT EndOfSession() override
    {
        if (onEndOfSession)
            onEndOfSession();
        // The counters are atomics, so these events take no lock.
        ++endOfSessions_;
        return S_OK;
    }
    HRESULT DataLost() override
    {
        ++dataLosts_;
        return S_OK;
    }
    HRESULT StateChange(INT state) override
    {
        if (onStateChange)
            onStateChange(state);
        std::lock_guard lock(mutex_);
        states_.push_back(state);
        return S_OK;
    }

private:
    RecordingSink() = default;
    ~RecordingSink() = default;

    // Starts at one for the reference Make hands over.
    std::atomic<ULONG> refs_{1};
    std::mutex mutex_;
    std::vector<UINT> ticks_;
    std::vector<INT> states_;
    std::thread::id lastThread_;
    std::atomic<int> endOfSessions_{0};
    std::atomic<int> dataLosts_{0};
};
