/*
 * Implements the Kip serial protocol for the Kip treadmill and the drivers built on it: ';'-to-':'
 * text frames carrying address_, where the device echoes each command. KipReaderThread passes raw
 * bytes to OnReceive, which cuts them into frames and queues them as replies under receiveLock_.
 * Commands are serialized by the timed command lock. Each one sends a frame with SendFrame and
 * uses PollFor to watch the queue until a matching reply arrives or the time budget runs out.
 * portMutex_ guards the port pointer. A short write or a failed wait marks the line lost, which
 * blocks further writes until a reopen.
 */
#include "zave/devices/kip_treadmill.h"

#include "device_texts.h"
#include "zave/devices/device_frames.h"
#include "zave/paths.h"
#include "zave/serial_port.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

using namespace zave::devices;

namespace {

// Query returns this when the lock, the reply or the parse fails.
constexpr float kQueryFailed = -10.0f;

// One mutex for all driver instances, because they all append to the same debug file.
std::mutex g_debugLogMutex;

}  // namespace

DWORD KipReaderThread(void* context)
{
    auto* reader = static_cast<KipReaderContext*>(context);
    CSerialPort* port = reader->port;
    // Only received characters wake the wait, and the wait is re-armed at the end of each pass.
    port->SetEventMask(EV_RXCHAR);
    if (!port->ArmEventWait())
        return static_cast<DWORD>(-1);
    // A wait or a read that fails (not one ended by the port's closing, which leaves no error
    // or the mask's) means the line is gone.
    const auto failed = [port] {
        const DWORD error = port->GetLastError();
        return error != 0 && error != zave::serial::error::InvalidParameter;
    };
    bool lost = false;
    for (;;) {
        // A zero event set means the wait ended without data, either by the port closing or by a
        // failure. failed() tells the two apart.
        const DWORD events = port->GetEvent(TRUE);
        if (events == 0) {
            lost = failed();
            break;
        }
        if (events & EV_RXCHAR) {
            char buffer[1024];
            const DWORD count = port->Read(buffer, sizeof buffer, FALSE);
            if (count > 0)
                reader->owner->OnReceive(buffer, static_cast<int>(count));
            else if (failed()) {
                lost = true;
                break;
            }
        }
        port->ArmEventWait();
    }
    // OnPortLost is called only for a real failure, so a normal ReleasePort ends the thread
    // quietly.
    if (lost)
        reader->owner->OnPortLost();
    return 0;
}

CKipTreadmill::CKipTreadmill(const DriverContext& context) : context_(context)
{
    // A context without a clock gets the steady clock, so Sleep and PollFor can always dereference
    // it.
    if (!context_.timing.clock)
        context_.timing.clock = &SteadyDeviceClock();
}

CKipTreadmill::~CKipTreadmill()
{
    // Derived drivers release the port first, so the reader never calls into a half-destroyed
    // driver; this covers the Kip treadmill itself.
    ReleasePort();
}

DeviceNotifier& CKipTreadmill::Notifier() const
{
    return context_.notifier ? *context_.notifier : DefaultNotifier();
}

void CKipTreadmill::Sleep(int ms) const
{
    // Zero or negative delays return at once without touching the clock.
    if (ms > 0)
        context_.timing.clock->Sleep(std::chrono::milliseconds(ms));
}

bool CKipTreadmill::PollFor(const PollBudget& budget, const std::function<bool()>& poll) const
{
    DeviceClock& clock = *context_.timing.clock;
    // The poll runs before the deadline check, so a zero budget still polls once. For example,
    // totalMs 100 with intervalMs 10 gives about eleven polls. An interval below 1 is raised to 1
    // ms.
    const auto deadline = clock.Now() + std::chrono::milliseconds(budget.totalMs);
    for (;;) {
        if (poll())
            return true;
        if (clock.Now() >= deadline)
            return false;
        clock.Sleep(std::chrono::milliseconds(std::max(budget.intervalMs, 1)));
    }
}

std::unique_lock<zave::devices::RecursiveTimedMutex> CKipTreadmill::TakeCommandLock()
{
    // The lock is only tried, for commandLockMs. Callers must check owns_lock() and give up when
    // it is false, because the returned lock then guards nothing.
    std::unique_lock lock(commandLock_, std::defer_lock);
    (void)lock.try_lock_for(std::chrono::milliseconds(Timing().commandLockMs));
    return lock;
}

// ---- the port ----

bool CKipTreadmill::IsPortOpen() const
{
    std::lock_guard lock(portMutex_);
    return port_ != nullptr;
}

void CKipTreadmill::ReleasePort()
{
    CSerialPort* port = nullptr;
    {
        std::lock_guard lock(portMutex_);
        port = port_;
        port_ = nullptr;
        // Deleting under the lock keeps a concurrent write from using the closing port; the
        // reader it stops never takes this lock.
        delete port;
    }
}

DWORD CKipTreadmill::WritePort(const std::string& bytes)
{
    std::lock_guard lock(portMutex_);
    // Once lost_ is set, nothing more is written until OpenPortWithLine clears it. A short write
    // is what sets it here.
    if (!port_ || bytes.empty() || lost_)
        return 0;
    const DWORD written = port_->Write(bytes.data(), static_cast<int>(bytes.size()));
    if (written != bytes.size())
        lost_ = true;
    return written;
}

bool CKipTreadmill::TakeLoss()
{
    // The exchange lets only the first caller after a loss see true. A reopen resets lossTaken_.
    return lost_ && !lossTaken_.exchange(true);
}

void CKipTreadmill::OnPortLost()
{
    // lost_ is set before the notification, so any write made from the handler is already refused.
    lost_ = true;
    Notifier().DeviceLost(*this);
}

std::string CKipTreadmill::PortName() const
{
    std::lock_guard lock(portMutex_);
    return portName_;
}

bool CKipTreadmill::OpenPortWithLine(const std::string& name, DWORD baud, BYTE parity, BYTE dataBits,
                                     BYTE stopBits, DWORD flowFlags, bool startReader)
{
    // Any previous port and its reader are closed before the new port opens.
    ReleasePort();
    Sleep(Timing().portReopenMs);
    auto* port = new CSerialPort(name.c_str());
    if (!port->IsOpen()) {
        delete port;
        return false;
    }
    port->SetBaudRate(baud);
    port->SetFormat(parity, dataBits, stopBits);
    port->SetFlowControl(flowFlags, 100, 100, 17, 19);
    // The reader starts before port_ is published. If it fails to start, the port is deleted and
    // never published.
    if (startReader) {
        readerContext_.port = port;
        readerContext_.owner = this;
        if (!port->StartReader(KipReaderThread, &readerContext_)) {
            delete port;
            Notifier().ShowMessage(
                2134, TableText(2134, "Impossible to start new thread for Comm Port ( %s )", name.c_str()),
                NoticeKind::Error);
            return false;
        }
    }
    std::lock_guard lock(portMutex_);
    port_ = port;
    portName_ = name;
    // A fresh port starts not lost and with its loss not yet reported.
    lost_ = false;
    lossTaken_ = false;
    return true;
}

void CKipTreadmill::OpenPort(const std::string& name)
{
    // Kip line settings: 4800 baud, 8 data bits, no parity, one stop bit and no flow flags, with a
    // reader thread that collects replies.
    OpenPortWithLine(name, 4800, NOPARITY, 8, ONESTOPBIT, 0, true);
}

// ---- replies ----

void CKipTreadmill::StoreReply(std::string reply)
{
    // The caller holds the receive lock.
    replies_.push_back(std::move(reply));
    // The queue holds at most kMaxReplies entries and drops the oldest, so unread replies cannot
    // make it grow without bound.
    while (replies_.size() > kMaxReplies)
        replies_.pop_front();
}

bool CKipTreadmill::TryPopReply(std::string& reply)
{
    std::unique_lock lock(receiveLock_, std::defer_lock);
    // False means either the lock was not taken within kipReceiveLockMs or nothing is queued.
    // Callers cannot tell which.
    if (!lock.try_lock_for(std::chrono::milliseconds(Timing().kipReceiveLockMs)) || replies_.empty())
        return false;
    reply = std::move(replies_.front());
    replies_.pop_front();
    return true;
}

void CKipTreadmill::ClearReplies()
{
    std::unique_lock lock(receiveLock_, std::defer_lock);
    if (lock.try_lock_for(std::chrono::milliseconds(Timing().kipReceiveLockMs)))
        replies_.clear();
}

BOOL CKipTreadmill::HasReply()
{
    std::unique_lock lock(receiveLock_, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(Timing().kipReceiveLockMs)))
        return FALSE;
    return replies_.empty() ? FALSE : TRUE;
}

std::string CKipTreadmill::PopReply()
{
    std::string reply;
    // An empty string stands for no reply.
    TryPopReply(reply);
    return reply;
}

BOOL CKipTreadmill::MatchReply(const std::string& expected)
{
    std::string reply;
    // The reply is consumed even when it does not match, so each poll through MatchReply discards
    // one stray reply.
    if (!TryPopReply(reply))
        return FALSE;
    return reply == expected ? TRUE : FALSE;
}

void CKipTreadmill::StoreChunkAsReply(const char* data, int length)
{
    if (!data || length <= 0)
        return;
    {
        std::unique_lock lock(receiveLock_, std::defer_lock);
        // If the lock is not taken within chunkReceiveLockMs, the chunk is dropped and not logged.
        if (!lock.try_lock_for(std::chrono::milliseconds(Timing().chunkReceiveLockMs)))
            return;
        // The chunk is one reply, kept as text up to its first zero byte.
        const size_t textLength = strnlen(data, static_cast<size_t>(length));
        StoreReply(std::string(data, textLength));
        // Any partial frame waiting in the receive buffer is discarded along with the chunk.
        receiveCount_ = 0;
    }
    // The log gets every byte, including those after a zero byte, and is written outside the
    // receive lock.
    WriteDebugLog(std::string(data, static_cast<size_t>(length)));
}

void CKipTreadmill::OnReceive(const char* data, int length)
{
    if (!data || length <= 0)
        return;
    {
        std::unique_lock lock(receiveLock_, std::defer_lock);
        // If the lock is not taken in time, the bytes are dropped and not logged.
        if (!lock.try_lock_for(std::chrono::milliseconds(Timing().kipReceiveLockMs)))
            return;
        int offset = 0;
        while (offset < length) {
            // Only what fits in the buffer is copied. Extracting frames then frees room, so a
            // chunk larger than the buffer is handled over several passes.
            const int stored = std::min(length - offset, kReceiveBufferSize - receiveCount_);
            std::memcpy(receiveBuffer_ + receiveCount_, data + offset, static_cast<size_t>(stored));
            receiveCount_ += stored;
            offset += stored;
            ExtractKipFrames();
            // A full buffer without a complete frame holds nothing worth keeping.
            if (receiveCount_ == kReceiveBufferSize)
                receiveCount_ = 0;
        }
    }
    WriteDebugLog(std::string(data, static_cast<size_t>(length)));
}

void CKipTreadmill::ExtractKipFrames()
{
    // Every complete ";...:" becomes a reply; bytes before a ';' are line noise, and a ';'
    // inside an unfinished frame starts the frame afresh.
    char* const begin = receiveBuffer_;
    char* const end = receiveBuffer_ + receiveCount_;
    char* cursor = begin;
    for (;;) {
        char* start = std::find(cursor, end, ';');
        if (start == end) {
            cursor = end;
            break;
        }
        char* stop = std::find(start + 1, end, ':');
        if (stop == end) {
            // An unfinished frame stays in the buffer, starting at its ';', until later bytes
            // complete it. For example, "ab;X:;Y" stores ";X:" and keeps ";Y".
            cursor = start;
            break;
        }
        // The search walks back from the ':' to the last ';' before it, so the buffered bytes
        // "ab;X;Y:" give the reply ";Y:" and skip ";X".
        start = std::find(std::make_reverse_iterator(stop), std::make_reverse_iterator(start), ';').base() - 1;
        StoreReply(std::string(start, stop + 1));
        cursor = stop + 1;
    }
    const int consumed = static_cast<int>(cursor - begin);
    // Unconsumed bytes move to the front, so receiveCount_ counts only what remains.
    std::memmove(receiveBuffer_, cursor, static_cast<size_t>(receiveCount_ - consumed));
    receiveCount_ -= consumed;
}

// ---- debug log ----

void CKipTreadmill::WriteDebugLog(const std::string& text)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%x %X", &local);
    const unsigned code = text.empty() ? 0u : static_cast<unsigned char>(text[0]);
    char head[96];
    // The head holds the local time and the first byte of the text in decimal and in hex, or 0 for
    // empty text.
    std::snprintf(head, sizeof head, "[%s] ->%u|%X|", stamp, code, code);

    std::lock_guard lock(g_debugLogMutex);
    // The Windows-form path is mapped to a local one. A missing directory is created, and both
    // errors and a file that will not open are ignored.
    const std::filesystem::path file = zave::paths::MapWindowsPath("C:\\debug_kip.txt");
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream log(file, std::ios::binary | std::ios::app);
    if (log)
        log << head << text << '\n';
}

// ---- the Kip protocol ----

std::string CKipTreadmill::FormatFrame(const std::string& command)
{
    return KipFrame(address_, command);
}

std::string CKipTreadmill::SendFrame(const std::string& command, DWORD* written, int)
{
    // The frame is built and logged even with no port open, in which case written keeps the
    // caller's value. The third argument is unused.
    const std::string frame = FormatFrame(command);
    WriteDebugLog(frame);
    if (IsPortOpen()) {
        const DWORD count = WritePort(frame);
        if (written)
            *written = count;
    }
    // The frame is returned so callers can compare the device's echo with exactly what was sent.
    return frame;
}

BOOL CKipTreadmill::SendWithRetry(const std::string& command, const PollBudget& budget,
                                  const std::function<bool(const std::string&)>& accept)
{
    // At most two sends, each with the full budget, so one command can wait up to twice kipReply.
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD written = 0;
        const std::string sent = SendFrame(command, &written, 0);
        if (IsLost())
            return FALSE;  // nothing went out, so no answer will come
        // accept is called on every poll. The accept functions passed in this code each pop a
        // reply, so non-matching replies are thrown away while waiting.
        if (PollFor(budget, [&] { return accept(sent); }))
            return TRUE;
    }
    return FALSE;
}

BOOL CKipTreadmill::SendEchoed(const std::string& command)
{
    return SendWithRetry(command, Timing().kipReply,
                         [this](const std::string& sent) { return MatchReply(sent) != FALSE; });
}

int CKipTreadmill::FindPort()
{
    int found = -1;
    for (int n = 1; n <= 4 && found < 0; ++n) {
        OpenPort("COM" + std::to_string(n));
        if (IsPortOpen()) {
            // The probe is an empty command frame, and any reply at all identifies the port.
            const std::string probe = FormatFrame("");
            WriteDebugLog(probe);
            WritePort(probe);
            if (PollFor(Timing().kipReply, [this] { return HasReply() != FALSE; }))
                found = n;
        }
        // Clearing after each port keeps probe answers out of the queue for later commands. The
        // loop stops at the first port that answers, which stays open.
        ClearReplies();
    }
    return found;
}

BOOL CKipTreadmill::Start()
{
    auto lock = TakeCommandLock();
    if (!lock.owns_lock()) {
        running_ = 0;
        return FALSE;
    }
    const std::string status = FormatFrame("RN");  // ";1RN09:": the belt runs
    // Either the echoed GO or the running status counts as success. Each poll consumes one reply.
    const BOOL started = SendWithRetry("GO", Timing().kipReply, [&](const std::string& sent) {
        std::string reply;
        return TryPopReply(reply) && (reply == sent || reply == status);
    });
    running_ = started ? 1 : 0;
    return started;
}

BOOL CKipTreadmill::Stop()
{
    // Nothing is sent when the belt is not known to be running.
    if (!running_)
        return TRUE;
    auto lock = TakeCommandLock();
    if (!lock.owns_lock())
        return FALSE;
    if (!SendEchoed("ST"))
        return FALSE;
    running_ = 0;
    return TRUE;
}

BOOL CKipTreadmill::SetSpeed(float kmh)
{
    // While not running, speed changes are accepted without sending anything. Once running,
    // negative speeds are rejected.
    if (!running_)
        return TRUE;
    auto lock = TakeCommandLock();
    if (!lock.owns_lock() || kmh < 0)
        return FALSE;
    const std::string command = KipValueCommand('V', kmh);
    WriteDebugLog(command);
    return SendEchoed(command);
}

BOOL CKipTreadmill::SetGrade(float percent)
{
    // Grade follows the same rule as speed, except that a grade of any sign is sent.
    if (!running_)
        return TRUE;
    auto lock = TakeCommandLock();
    if (!lock.owns_lock())
        return FALSE;
    const std::string command = KipValueCommand('E', percent);
    WriteDebugLog(command);
    return SendEchoed(command);
}

BOOL CKipTreadmill::ForceGrade(float percent)
{
    // Unlike SetGrade, this sends whatever running_ says, and it returns TRUE when the lock cannot
    // be taken.
    auto lock = TakeCommandLock();
    if (!lock.owns_lock())
        return TRUE;
    const std::string command = KipValueCommand('E', percent);
    WriteDebugLog(command);
    return SendEchoed(command);
}

float CKipTreadmill::Query(const std::string& command, bool speed)
{
    auto lock = TakeCommandLock();
    if (!lock.owns_lock())
        return kQueryFailed;
    DWORD written = 0;
    SendFrame(command, &written, 0);
    // Whatever reply comes first is popped and parsed, so a status frame or another command's echo
    // makes the query fail.
    if (!PollFor(Timing().kipReply, [this] { return HasReply() != FALSE; }))
        return kQueryFailed;
    KipReply reply;
    reply.text = PopReply();
    if (!ParseReply(&reply))
        return kQueryFailed;
    return speed ? reply.speed : reply.grade;
}

float CKipTreadmill::GetSpeed()
{
    return Query("V?", true);
}

float CKipTreadmill::GetGrade()
{
    return Query("E?", false);
}

namespace {

bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

BOOL CKipTreadmill::ParseReply(KipReply* reply)
{
    if (!reply)
        return FALSE;
    const std::string& text = reply->text;
    if (text.size() < 5 || text.front() != ';' || text.back() != ':' || !IsDigit(text[1]))
        return FALSE;
    reply->address = text[1] - '0';
    const char kind = text[2];
    if (kind != 'V' && kind != 'E')
        return FALSE;  // status frames (";1RN09:") and anything else carry no value
    if (text.size() < 10 || !IsDigit(text[4]) || !IsDigit(text[5]) || !IsDigit(text[6]))
        return FALSE;
    const char sign = text[3];
    // Example: value chars "1234" give 23.4 from the last three chars plus 100 from the leading
    // digit, so 123.4. "-055" gives 5.5, negated to -5.5.
    float value = static_cast<float>((text[4] - '0') * 10 + (text[5] - '0')) + static_cast<float>(text[6] - '0') / 10.0f;
    if (IsDigit(sign))
        value += static_cast<float>((sign - '0') * 100);
    if (sign == '-')
        value = -value;
    if (kind == 'V')
        reply->speed = value;
    else
        reply->grade = value;
    // The checksum covers the kind and the four value chars. It must equal the two chars just
    // before the closing ':'.
    const std::string checksum = KipChecksum(reply->address, std::string_view(text).substr(2, 5));
    return text.compare(text.size() - 3, 2, checksum) == 0 ? TRUE : FALSE;
}
