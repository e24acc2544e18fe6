/*
 * Supplies the exercise drivers' default notifier and clock, and string-table text with an English
 * fallback. DefaultNotifier() returns one forwarder. On each call, it copies the notifier pointer
 * under g_defaultLock and then makes the call with the lock released. When no notifier is set, the
 * call goes to a notifier that writes the diagnostic log. SetDefaultNotifier replaces the pointer
 * under that same lock, so it can run while driver threads are calling.
 */
#include "zave/devices/device_context.h"

#include "device_texts.h"
#include "zave/core/helpers.h"
#include "zave/log.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace zave::devices {

// The base answer to a loss does nothing, so a notifier that does not care about losses need not
// override it.
void DeviceNotifier::DeviceLost(CKipTreadmill&) {}

namespace {

class LogNotifier final : public DeviceNotifier {
public:
    void ShowMessage(UINT stringId, const std::string& text, NoticeKind kind) override
    {
        const std::string line = "Exercise device message " + std::to_string(stringId) + ": " + text;
        if (kind == NoticeKind::Error)
            log::Error(line);
        else if (kind == NoticeKind::Warning)
            log::Warning(line);
        else
            log::Info(line);
    }
    void SetTreadmillConnected(int) override {}
    void DeviceLost(CKipTreadmill&) override { log::Error("An exercise device was lost: its port failed"); }
};

class SteadyClock final : public DeviceClock {
public:
    std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }
    void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

LogNotifier g_logNotifier;
SteadyClock g_steadyClock;
std::mutex g_defaultLock;
// Empty until SetDefaultNotifier is called; read and written only under g_defaultLock.
std::shared_ptr<DeviceNotifier> g_defaultNotifier;

// Each call goes to the notifier set when it is made, held for the call (no lock is held while
// it runs: a notice on the main thread may show a message box).
class DefaultForwarder final : public DeviceNotifier {
public:
    void ShowMessage(UINT stringId, const std::string& text, NoticeKind kind) override
    {
        // The copy keeps the notifier alive for the whole call, even if SetDefaultNotifier
        // replaces it meanwhile, and the call runs without the lock held.
        const std::shared_ptr<DeviceNotifier> notifier = Current();
        (notifier ? *notifier : g_logNotifier).ShowMessage(stringId, text, kind);
    }
    void SetTreadmillConnected(int connected) override
    {
        const std::shared_ptr<DeviceNotifier> notifier = Current();
        (notifier ? *notifier : g_logNotifier).SetTreadmillConnected(connected);
    }
    void DeviceLost(CKipTreadmill& driver) override
    {
        const std::shared_ptr<DeviceNotifier> notifier = Current();
        (notifier ? *notifier : g_logNotifier).DeviceLost(driver);
    }

private:
    static std::shared_ptr<DeviceNotifier> Current()
    {
        // The lock is held only to copy the pointer.
        std::lock_guard guard(g_defaultLock);
        return g_defaultNotifier;
    }
};

DefaultForwarder g_defaultForwarder;

}  // namespace

void SetDefaultNotifier(std::shared_ptr<DeviceNotifier> notifier)
{
    std::lock_guard guard(g_defaultLock);
    g_defaultNotifier.swap(notifier);
    // The notifier set before goes with the last call that still holds it, after the lock.
}

DeviceNotifier& DefaultNotifier()
{
    return g_defaultForwarder;
}

DeviceClock& SteadyDeviceClock()
{
    return g_steadyClock;
}

}  // namespace zave::devices

namespace zave::devices {

std::string TableText(UINT id, const char* english, const char* argument)
{
    // An empty result means the table has no such string, so the English text is used instead.
    std::string text = argument ? FormatResourceString(id, argument) : FormatResourceString(id);
    if (!text.empty())
        return text;
    // Text longer than the buffer is cut short by snprintf rather than overrunning it.
    char buffer[512];
    if (argument)
        std::snprintf(buffer, sizeof buffer, english, argument);
    else
        std::snprintf(buffer, sizeof buffer, "%s", english);
    return buffer;
}

}  // namespace zave::devices
