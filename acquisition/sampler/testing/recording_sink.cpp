/*
 * Implements the recording sink. Each event first runs the test's hook, if one is set, then
 * records under mutex_, and every getter returns a copy taken under the same lock. FireCount is
 * the length of the tick list.
 */
#include "zave/testing/recording_sink.h"

namespace zave::testing {

zave::com::ComPtr<RecordingSink> RecordingSink::Make()
{
    return zave::com::ComPtr<RecordingSink>::Attach(new RecordingSink);
}

std::vector<UINT> RecordingSink::Ticks() const
{
    std::lock_guard lock(mutex_);
    return ticks_;
}

std::size_t RecordingSink::FireCount() const
{
    std::lock_guard lock(mutex_);
    return ticks_.size();
}

int RecordingSink::EndOfSessions() const
{
    std::lock_guard lock(mutex_);
    return endOfSessions_;
}

int RecordingSink::DataLosts() const
{
    std::lock_guard lock(mutex_);
    return dataLosts_;
}

std::vector<INT> RecordingSink::States() const
{
    std::lock_guard lock(mutex_);
    return states_;
}

std::thread::id RecordingSink::LastThread() const
{
    std::lock_guard lock(mutex_);
    return lastThread_;
}

HRESULT RecordingSink::Fire(UINT uTick)
{
    // The hook runs before the lock is taken, so it may call the sink's getters without deadlock.
    // The tick it is given is not yet in Ticks.
    if (onFire)
        onFire(uTick);
    std::lock_guard lock(mutex_);
    ticks_.push_back(uTick);
    lastThread_ = std::this_thread::get_id();
    return S_OK;
}

HRESULT RecordingSink::EndOfSession()
{
    if (onEndOfSession)
        onEndOfSession();
    std::lock_guard lock(mutex_);
    ++endOfSessions_;
    return S_OK;
}

HRESULT RecordingSink::DataLost()
{
    // DataLost has no hook, unlike the other three events.
    std::lock_guard lock(mutex_);
    ++dataLosts_;
    return S_OK;
}

HRESULT RecordingSink::StateChange(INT state)
{
    if (onStateChange)
        onStateChange(state);
    std::lock_guard lock(mutex_);
    states_.push_back(state);
    return S_OK;
}

}  // namespace zave::testing
