/*
 * Drives a Kip bicycle ergometer through the Kip treadmill's framing, reply queue and retry
 * helpers, addressing every frame to unit 2. Each command first takes the timed command lock and
 * gives up when it cannot. Load is set with a load command that the ergometer must echo, and it is
 * read back from an "E?" query whose reply ParseLoadReply decodes. Start and Stop keep the running
 * state in ergometerRunning_, and FindPort probes COM1 to COM4 with a GO frame.
 */
#include "zave/devices/kip_bicycle.h"

#include "device_texts.h"
#include "zave/devices/device_frames.h"

#include <cctype>

using namespace zave::devices;

namespace {

// The cast keeps bytes above 0x7F from reaching isdigit as negative values.
bool IsAsciiDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

CKipBicycle::CKipBicycle(const DriverContext& context) : CKipTreadmill(context)
{
    // FormatFrame builds every frame with address_, so all frames from this driver go to unit 2.
    address_ = 2;
}

CKipBicycle::~CKipBicycle()
{
    // Releasing the port here, before the base destructor runs, stops the reader thread while the
    // bicycle part of the object still exists.
    ReleasePort();
}

BOOL CKipBicycle::Start()
{
    auto lock = TakeCommandLock();
    if (!lock.owns_lock()) {
        ergometerRunning_ = 0;
        return FALSE;
    }
    const std::string status = FormatFrame("RN");
    // Either the echoed GO or a running status frame counts as started. Each poll pops one reply,
    // so any other reply is dropped while waiting.
    const BOOL started = SendWithRetry("GO", Timing().kipReply, [&](const std::string& sent) {
        std::string reply;
        return TryPopReply(reply) && (reply == sent || reply == status);
    });
    ergometerRunning_ = started ? 1 : 0;
    return started;
}

BOOL CKipBicycle::Stop()
{
    auto lock = TakeCommandLock();
    if (!lock.owns_lock())
        return FALSE;
    // Stopping is done by setting the load to 0, with the usual two tries. ergometerRunning_ is
    // cleared only when the echo arrives.
    const std::string command = KipLoadCommand(0);
    WriteDebugLog(command);
    const BOOL stopped = SendWithRetry(command, Timing().kipReply,
                                       [this](const std::string& sent) { return MatchReply(sent) != FALSE; });
    if (stopped)
        ergometerRunning_ = 0;
    return stopped;
}

int CKipBicycle::FindPort()
{
    Notifier().ShowMessage(
        2243, TableText(2243, "Searching for the Bicycle ergometer. Make sure it is connected and switched on."),
        NoticeKind::Information);
    int found = -1;
    for (int n = 1; n <= 4 && found < 0; ++n) {
        OpenPort("COM" + std::to_string(n));
        Sleep(Timing().ergometerSettleMs);
        if (IsPortOpen()) {
            WritePort(FormatFrame("GO"));
            if (PollFor(Timing().kipReply, [this] { return HasReply() != FALSE; }))
                found = n;
        }
        ClearReplies();
    }
    return found;
}

BOOL CKipBicycle::SetLoad(int watts)
{
    auto lock = TakeCommandLock();
    if (!lock.owns_lock() || watts < 0)
        return FALSE;
    const std::string command = KipLoadCommand(watts);
    WriteDebugLog(command);
    DWORD written = 0;
    const std::string sent = SendFrame(command, &written, 0);
    // One send and no retry: the result is TRUE only when a reply popped within kipReply equals
    // the sent frame exactly.
    return PollFor(Timing().kipReply, [&] { return MatchReply(sent) != FALSE; }) ? TRUE : FALSE;
}

BOOL CKipBicycle::SetLoadWithRetry(int watts)
{
    auto lock = TakeCommandLock();
    // Every path returns TRUE, including a missed lock, negative watts and a missing echo, so the
    // result says nothing about the exchange.
    if (!lock.owns_lock() || watts < 0)
        return TRUE;
    const std::string command = KipLoadCommand(watts);
    WriteDebugLog(command);
    SendWithRetry(command, Timing().kipReply, [this](const std::string& sent) { return MatchReply(sent) != FALSE; });
    return TRUE;
}

int CKipBicycle::GetLoad()
{
    auto lock = TakeCommandLock();
    if (!lock.owns_lock())
        return -10;
    DWORD written = 0;
    SendFrame("E?", &written, 0);
    if (!PollFor(Timing().kipReply, [this] { return HasReply() != FALSE; }))
        return -10;
    KipLoadReply reply;
    reply.text = PopReply();
    if (!ParseLoadReply(&reply))
        return -10;
    return reply.load;
}

BOOL CKipBicycle::ParseLoadReply(KipLoadReply* reply)
{
    if (!reply)
        return FALSE;
    const std::string& text = reply->text;
    if (text.size() < 5 || text.front() != ';' || text.back() != ':' || !IsAsciiDigit(text[1]))
        return FALSE;
    reply->address = text[1] - '0';
    const char kind = text[2];
    if (kind != 'V' && kind != 'N')
        return FALSE;
    if (text.size() < 10 || !IsAsciiDigit(text[4]) || !IsAsciiDigit(text[5]) || !IsAsciiDigit(text[6]))
        return FALSE;
    // Example: value chars "0150" give leading 0 and digits 150, so the load is 150. For a V
    // frame, "-123" gives 123 tenths, negated to -12.3.
    const int digits = (text[4] - '0') * 100 + (text[5] - '0') * 10 + (text[6] - '0');
    const int leading = IsAsciiDigit(text[3]) ? text[3] - '0' : 0;
    if (kind == 'V') {
        float speed = static_cast<float>(leading * 1000 + digits) / 10.0f;
        reply->speed = text[3] == '-' ? -speed : speed;
    } else {
        // The load frame carries "N%04d" as the load command does.
        reply->load = leading * 1000 + digits;
    }
    // The checksum covers the five chars from the kind on. It must equal the two chars just before
    // the closing ':'. At the minimum size of 10 those are chars 7 and 8.
    const std::string checksum = KipChecksum(reply->address, std::string_view(text).substr(2, 5));
    return text.compare(text.size() - 3, 2, checksum) == 0 ? TRUE : FALSE;
}
