#pragma once
// An IEvent sink that records what the sampler tells it, and can run a test's code inside
// each event. Safe to call from any thread.

#include "zave/com/server.h"
#include "zave/sampler.h"

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zave::testing {

class RecordingSink final : public zave::com::ComObject<RecordingSink, IEvent> {
public:
    static zave::com::ComPtr<RecordingSink> Make();

    // Run inside the event, on the caller's thread, before it is recorded. Set them before the
    // sink is advised.
    std::function<void(UINT uTick)> onFire;
    std::function<void()> onEndOfSession;
    std::function<void(INT state)> onStateChange;

    std::vector<UINT> Ticks() const;
    std::size_t FireCount() const;
    int EndOfSessions() const;
    int DataLosts() const;
    std::vector<INT> States() const;
    // The thread of the latest Fire.
    std::thread::id LastThread() const;

    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT Fire(UINT uTick) override;
    HRESULT EndOfSession() override;
    HRESULT DataLost() override;
    HRESULT StateChange(INT state) override;

private:
    RecordingSink() = default;
    friend class zave::com::ComObject<RecordingSink, IEvent>;

    mutable std::mutex mutex_;
    std::vector<UINT> ticks_;
    std::vector<INT> states_;
    std::thread::id lastThread_;
    int endOfSessions_ = 0;
    int dataLosts_ = 0;
};

}  // namespace zave::testing
