/*
 * Exercises the counter's connection point from the client side: finding it through the container,
 * advising and unadvising sinks, and the reference counts each step leaves. Two kinds of sink are
 * used: a ComObject-based recorder that counts calls and keeps the last total, and a struct with a
 * function table laid out as a C client would build it. Each test gets a counter from the fixture,
 * fires events through Add, and checks which sinks saw them, including sinks that change the list
 * during their own call and events fired from several threads at once.
 */
#include "com_test_support.h"

#include "zave/com/server.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using zave::com::ComObject;
using zave::com::ComPtr;

namespace {

// A client's sink for the counter's events.
class RecordingSink final : public ComObject<RecordingSink, ICounterEvents> {
public:
    // Attach adopts the new object without adding a reference, so the returned pointer holds its
    // only one, as the later counts of 1 show.
    static ComPtr<RecordingSink> Make(std::function<void(LONG)> onChanged = {})
    {
        return ComPtr<RecordingSink>::Attach(new RecordingSink(std::move(onChanged)));
    }

    // The counter calls Changed directly through the table, so these dispatch methods are never
    // reached and only refuse.
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    // The count is raised before the callback runs, so the callback already sees it; the fields
    // are atomic because Add may fire from several threads.
    HRESULT Changed(LONG total) override
    {
        ++calls;
        last = total;
        if (onChanged_)
            onChanged_(total);
        return S_OK;
    }

    // Reads the count without changing it: AddRef raises it by one and Release returns the value
    // after lowering it again, so a sink held only by its pointer reports 1.
    ULONG References()
    {
        AddRef();
        return Release();
    }

    std::atomic<int> calls{0};
    std::atomic<LONG> last{0};

private:
    explicit RecordingSink(std::function<void(LONG)> onChanged) : onChanged_(std::move(onChanged)) {}
    std::function<void(LONG)> onChanged_;
};

// Reaches the counter's connection point for ICounterEvents by first asking the counter for its
// container interface.
ComPtr<IConnectionPoint> EventsPoint(const ComPtr<ICounter>& counter)
{
    ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(counter.As(container), S_OK);
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(ICounterEvents::iid, point.Put()), S_OK);
    return point;
}

// A sink written as a C client would write it: a struct whose first member points to a
// table of functions in the slot order of the outgoing interface.
extern "C" {
struct CSink;
// The slots run IUnknown, then IDispatch, then Changed, so the counter's call to Changed lands on
// the eighth entry.
struct CSinkVtbl {
    HRESULT (*QueryInterface)(CSink* self, const IID* riid, void** ppv);
    ULONG (*AddRef)(CSink* self);
    ULONG (*Release)(CSink* self);
    HRESULT (*GetTypeInfoCount)(CSink* self, UINT* count);
    HRESULT (*GetTypeInfo)(CSink* self, UINT index, LCID lcid, void** info);
    HRESULT (*GetIDsOfNames)(CSink* self, const IID* riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids);
    HRESULT (*Invoke)(CSink* self, DISPID id, const IID* riid, LCID lcid, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* exception, UINT* argError);
    HRESULT (*Changed)(CSink* self, LONG total);
};
// vtbl must be the first member so the struct's address can pass as an interface pointer; Release
// never frees, because the sink lives on the test's stack.
struct CSink {
    const CSinkVtbl* vtbl;
    ULONG references;
    LONG last;
};
}

// Hands out the same struct for all three accepted interfaces and raises the count as AddRef does;
// any other interface gets null and E_NOINTERFACE.
HRESULT CSinkQueryInterface(CSink* self, const IID* riid, void** ppv)
{
    if (*riid == IID_IUnknown || *riid == IID_IDispatch || *riid == ICounterEvents::iid) {
        *ppv = self;
        ++self->references;
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}
ULONG CSinkAddRef(CSink* self) { return ++self->references; }
ULONG CSinkRelease(CSink* self) { return --self->references; }
HRESULT CSinkGetTypeInfoCount(CSink*, UINT*) { return E_NOTIMPL; }
HRESULT CSinkGetTypeInfo(CSink*, UINT, LCID, void**) { return E_NOTIMPL; }
HRESULT CSinkGetIDsOfNames(CSink*, const IID*, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
HRESULT CSinkInvoke(CSink*, DISPID, const IID*, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return E_NOTIMPL;
}
HRESULT CSinkChanged(CSink* self, LONG total)
{
    self->last = total;
    return S_OK;
}
const CSinkVtbl kCSinkVtbl = {CSinkQueryInterface, CSinkAddRef,       CSinkRelease, CSinkGetTypeInfoCount,
                              CSinkGetTypeInfo,    CSinkGetIDsOfNames, CSinkInvoke,  CSinkChanged};

}  // namespace

TEST_F(ComServerTest, ConnectionPointIsFoundByItsInterface)
{
    ComPtr<ICounter> counter = NewCounter();
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(counter.As(container), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(ICounterEvents::iid, point.Put()), S_OK);
    IID iid{};
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, ICounterEvents::iid);
    ComPtr<IConnectionPointContainer> back;
    EXPECT_EQ(point->GetConnectionPointContainer(back.Put()), S_OK);
    EXPECT_EQ(back.Get(), container.Get());

    // Preset to a non-null junk value to prove a failed lookup writes null into the out parameter.
    IConnectionPoint* none = reinterpret_cast<IConnectionPoint*>(1);
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &none), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(container->FindConnectionPoint(ICounterEvents::iid, nullptr), E_POINTER);
    IEnumConnectionPoints* points = nullptr;
    EXPECT_EQ(container->EnumConnectionPoints(&points), E_NOTIMPL);
    IEnumConnections* connections = nullptr;
    EXPECT_EQ(point->EnumConnections(&connections), E_NOTIMPL);

    // The point keeps its object alive.
    counter.Reset();
    container.Reset();
    back.Reset();
    EXPECT_EQ(ServerCanUnloadNow(), S_FALSE);
    auto sink = RecordingSink::Make();
    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    point.Reset();
    EXPECT_EQ(ServerCanUnloadNow(), S_OK);
}

TEST_F(ComServerTest, AdvisedSinksAreCalledInOrderUntilUnadvised)
{
    ComPtr<ICounter> counter = NewCounter();
    ComPtr<IConnectionPoint> point = EventsPoint(counter);
    std::mutex orderMutex;
    std::vector<int> order;
    auto first = RecordingSink::Make([&](LONG) { std::lock_guard lock(orderMutex); order.push_back(1); });
    auto second = RecordingSink::Make([&](LONG) { std::lock_guard lock(orderMutex); order.push_back(2); });

    DWORD cookie1 = 0, cookie2 = 0;
    // Cookies come back nonzero and distinct, so 0 never names a connection and is refused further
    // down.
    ASSERT_EQ(point->Advise(first.Get(), &cookie1), S_OK);
    ASSERT_EQ(point->Advise(second.Get(), &cookie2), S_OK);
    EXPECT_NE(cookie1, 0u);
    EXPECT_NE(cookie2, 0u);
    EXPECT_NE(cookie1, cookie2);
    EXPECT_EQ(first->References(), 2u);  // the point holds one while connected

    // Sinks are called in the order they were advised, each with the new total 3.
    counter->Add(3);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(first->last.load(), 3);
    EXPECT_EQ(second->last.load(), 3);

    EXPECT_EQ(point->Unadvise(cookie1), S_OK);
    EXPECT_EQ(first->References(), 1u);
    // Only the second sink gets this event, and its total climbs to 3 + 4 = 7.
    counter->Add(4);
    EXPECT_EQ(first->calls.load(), 1);
    EXPECT_EQ(second->calls.load(), 2);
    EXPECT_EQ(second->last.load(), 7);

    EXPECT_EQ(point->Unadvise(cookie1), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Unadvise(0), CONNECT_E_NOCONNECTION);
    // The preset 5 shows that a refused Advise still writes 0.
    DWORD cookie = 5;
    EXPECT_EQ(point->Advise(nullptr, &cookie), E_POINTER);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(point->Advise(first.Get(), nullptr), E_POINTER);
    ComPtr<ICounter> notASink = NewCounter();
    cookie = 5;
    // An object that does not offer ICounterEvents is refused with CONNECT_E_CANNOTCONNECT.
    EXPECT_EQ(point->Advise(notASink.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);

    // An object that goes away lets go of the sinks still connected.
    EXPECT_EQ(second->References(), 2u);
    // Destroying the object drops the second sink's connection reference from 2 to 1 without any
    // Unadvise.
    point.Reset();
    counter.Reset();
    EXPECT_EQ(second->References(), 1u);
}

TEST_F(ComServerTest, SinkWrittenAsACClientIsCalledThroughItsTable)
{
    ComPtr<ICounter> counter = NewCounter();
    ComPtr<IConnectionPoint> point = EventsPoint(counter);
    // The count starts at 1 for the test's own hold; Advise takes it to 2 and Unadvise brings it
    // back to 1.
    CSink sink{&kCSinkVtbl, 1, 0};
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(reinterpret_cast<IUnknown*>(&sink), &cookie), S_OK);
    EXPECT_EQ(sink.references, 2u);
    counter->Add(6);
    EXPECT_EQ(sink.last, 6);
    EXPECT_EQ(sink.references, 2u);  // the call's own reference is given back
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(sink.references, 1u);
}

TEST_F(ComServerTest, SinkMayAdviseAndUnadviseFromInsideItsCall)
{
    ComPtr<ICounter> counter = NewCounter();
    ComPtr<IConnectionPoint> point = EventsPoint(counter);
    DWORD cookie = 0;
    auto late = RecordingSink::Make();
    DWORD lateCookie = 0;
    // Within its own Changed call the sink removes itself and adds another; both must succeed
    // while Add is still dispatching.
    auto leaving = RecordingSink::Make([&](LONG) {
        EXPECT_EQ(point->Unadvise(cookie), S_OK);
        EXPECT_EQ(point->Advise(late.Get(), &lateCookie), S_OK);
    });
    ASSERT_EQ(point->Advise(leaving.Get(), &cookie), S_OK);

    counter->Add(1);
    EXPECT_EQ(leaving->calls.load(), 1);
    EXPECT_EQ(late->calls.load(), 0);  // advised after this call's snapshot was taken
    // The second Add sees the changed list: the departed sink is skipped and the late one is
    // called once.
    counter->Add(1);
    EXPECT_EQ(leaving->calls.load(), 1);
    EXPECT_EQ(late->calls.load(), 1);
    EXPECT_EQ(point->Unadvise(lateCookie), S_OK);
}

TEST_F(ComServerTest, EventsFromManyThreadsWhileSinksComeAndGo)
{
    ComPtr<ICounter> counter = NewCounter();
    ComPtr<IConnectionPoint> point = EventsPoint(counter);
    auto steady = RecordingSink::Make();
    DWORD steadyCookie = 0;
    ASSERT_EQ(point->Advise(steady.Get(), &steadyCookie), S_OK);

    // 4 threads of 500 adds give 2000 events, and the steady sink must see every one.
    constexpr int kThreads = 4;
    constexpr int kAdds = 500;
    std::vector<std::thread> firing;
    for (int t = 0; t < kThreads; ++t)
        firing.emplace_back([&] {
            for (int i = 0; i < kAdds; ++i)
                counter->Add(1);
        });
    auto passing = RecordingSink::Make();
    // Meanwhile this thread advises and unadvises another sink 500 times, racing the senders'
    // walks over the list.
    for (int i = 0; i < kAdds; ++i) {
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(passing.Get(), &cookie), S_OK);
        ASSERT_EQ(point->Unadvise(cookie), S_OK);
    }
    for (auto& thread : firing)
        thread.join();

    LONG total = 0;
    counter->GetTotal(&total);
    EXPECT_EQ(total, kThreads * kAdds);
    EXPECT_EQ(steady->calls.load(), kThreads * kAdds);
    // A count of 1 shows that every reference taken for the passing sink, by Advise or by a
    // dispatch in flight, was given back.
    EXPECT_EQ(passing->References(), 1u);
    EXPECT_EQ(point->Unadvise(steadyCookie), S_OK);
}
