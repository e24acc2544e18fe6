/*
 * Drives a Track Master treadmill over a serial port with bare command bytes, with no address or
 * checksum framing. Each received chunk is stored whole as one reply. Start, Stop, speed and grade
 * each take the command lock and then send through SendWithRetry, which accepts a reply only if it
 * matches the expected acknowledgement byte. Queries send one byte, wait for any reply and read
 * four decimal digits as tenths. The running_ flag gates most commands, and minimumSpeedTold_
 * limits the minimum-speed notice to once per started test.
 */
#include "zave/devices/track_master.h"

#include "device_texts.h"
#include "zave/core/helpers.h"
#include "zave/devices/device_frames.h"

#include <cctype>

using namespace zave::devices;

namespace {

constexpr char kStart = '\xA1';
constexpr char kStop = '\xA2';
constexpr char kSpeed = '\xA3';
constexpr char kGrade = '\xA4';
constexpr char kStarted = '\xB1';
constexpr char kStopped = '\xB2';
constexpr char kSpeedSet = '\xB3';
constexpr char kGradeSet = '\xB4';
constexpr char kProbe = '\xC0';
constexpr char kSpeedQuery = '\xC1';
constexpr char kGradeQuery = '\xC2';
constexpr double kMinimumMph = 1.5;

}  // namespace

CTrackMaster::CTrackMaster(const DriverContext& context) : CKipTreadmill(context)
{
    // address_ is set only so that inherited code finds a value; no frame built here carries it.
    address_ = 1;  // not sent by this protocol
}

CTrackMaster::~CTrackMaster()
{
    ReleasePort();
}

void CTrackMaster::OnReceive(const char* data, int length)
{
    // The whole chunk becomes one reply, so an acknowledgement byte that arrives together with
    // other bytes never matches a single-byte expectation.
    StoreChunkAsReply(data, length);
}

std::string CTrackMaster::FormatFrame(const std::string& command)
{
    return command;
}

// The command is written as it is, and only while the port is open. The third argument is ignored,
// and the returned string is the command itself.
std::string CTrackMaster::SendFrame(const std::string& command, DWORD* written, int)
{
    WriteDebugLog(command);
    if (IsPortOpen()) {
        const DWORD count = WritePort(command);
        if (written)
            *written = count;
    }
    return command;
}

int CTrackMaster::FindPort()
{
    int found = -1;
    // Ports COM1 to COM4 are tried in order, and the loop ends at the first one that gives any
    // reply to the probe within trackMasterReply.
    for (int n = 1; n <= 4 && found < 0; ++n) {
        OpenPort("COM" + std::to_string(n));
        if (IsPortOpen()) {
            DWORD written = 0;
            SendFrame(std::string(1, kProbe), &written, 0);
            if (PollFor(Timing().trackMasterReply, [this] { return HasReply() != FALSE; }))
                found = n;
        }
        // This runs on every port, including the one found, so the search always leaves the reply
        // list empty.
        ClearReplies();
    }
    return found;
}

BOOL CTrackMaster::SendAcknowledged(const std::string& command, char acknowledgement)
{
    const std::string expected(1, acknowledgement);
    // A reply counts only if it is exactly the one acknowledgement byte. In the shown cases, a
    // command is sent at most twice before the call fails.
    return SendWithRetry(command, Timing().trackMasterReply,
                         [&](const std::string&) { return MatchReply(expected) != FALSE; });
}

BOOL CTrackMaster::Start()
{
    auto lock = TakeCommandLock();
    if (!lock.owns_lock())
        return FALSE;
    // The treadmill reflects the start byte or answers 0xB1; either means it started.
    const BOOL started = SendWithRetry(std::string(1, kStart), Timing().trackMasterReply, [this](const std::string&) {
        std::string reply;
        // Each reply is popped as it is checked, so a wrong reply is consumed rather than left for
        // the next command.
        return TryPopReply(reply) && (reply == std::string(1, kStart) || reply == std::string(1, kStarted));
    });
    // A start that fails clears running_, even if the treadmill had been running before.
    running_ = started ? 1 : 0;
    // A new test: its first speed below the minimum is told again.
    if (started)
        minimumSpeedTold_ = false;
    return started;
}

BOOL CTrackMaster::Stop()
{
    // When not running, Stop succeeds without taking the lock or sending anything. running_ is
    // cleared only once the stop byte is acknowledged.
    if (!running_)
        return TRUE;
    auto lock = TakeCommandLock();
    if (!lock.owns_lock())
        return FALSE;
    if (!SendAcknowledged(std::string(1, kStop), kStopped))
        return FALSE;
    running_ = 0;
    return TRUE;
}

BOOL CTrackMaster::SetSpeed(float kmh)
{
    if (!running_)
        return TRUE;
    double mph = KmhToMph(kmh);
    if (mph < 0)
        return FALSE;
    // A speed of 0 is sent as the stop byte, not as a speed frame, and the running flag is cleared
    // as a result.
    if (mph == 0)
        return Stop();
    // For example, 2 km/h is about 1.25 mph, which is raised to 1.5 mph and sent as "0015". The
    // notice is shown before the lock is taken, so Stop can run while it is open.
    if (mph < kMinimumMph) {
        mph = kMinimumMph;
        // Told once a test: a ramp or a recovery stage below the minimum asks for it again and
        // again, and the technician must not be stopped by the same box each time. The notice
        // is handed over without waiting for the user.
        if (!minimumSpeedTold_.exchange(true))
            Notifier().ShowMessage(2290, TableText(2290, "The Track Master minimum speed is 1.5 mph"),
                                   NoticeKind::Information);
    }
    auto lock = TakeCommandLock();
    if (!lock.owns_lock())
        return FALSE;
    const std::string command = kSpeed + TrackMasterDigits(mph);
    WriteDebugLog(command);
    return SendAcknowledged(command, kSpeedSet);
}

BOOL CTrackMaster::SendGrade(float percent)
{
    // Whole percent with a zero tenths digit; the treadmill takes no negative grade.
    const std::string command = percent <= 0 ? std::string(1, kGrade) + "0000"
                                             : kGrade + TrackMasterDigits(static_cast<int>(percent));
    WriteDebugLog(command);
    return SendAcknowledged(command, kGradeSet);
}

BOOL CTrackMaster::SetGrade(float percent)
{
    if (!running_)
        return TRUE;
    auto lock = TakeCommandLock();
    if (!lock.owns_lock())
        return FALSE;
    return SendGrade(percent);
}

BOOL CTrackMaster::ForceGrade(float percent)
{
    auto lock = TakeCommandLock();
    // Without the lock this still reports success, even though nothing is sent.
    if (!lock.owns_lock())
        return TRUE;
    return SendGrade(percent);
}

float CTrackMaster::Query(char command)
{
    auto lock = TakeCommandLock();
    // The value -10.0f signals any failure: the lock was not taken, no reply came in time, or the
    // reply could not be parsed.
    if (!lock.owns_lock())
        return -10.0f;
    DWORD written = 0;
    SendFrame(std::string(1, command), &written, 0);
    if (!PollFor(Timing().trackMasterReply, [this] { return HasReply() != FALSE; }))
        return -10.0f;
    KipReply reply;
    reply.text = PopReply();
    if (!ParseReply(&reply))
        return -10.0f;
    return command == kSpeedQuery ? reply.speed : reply.grade;
}

float CTrackMaster::GetSpeed()
{
    return Query(kSpeedQuery);
}

float CTrackMaster::GetGrade()
{
    return Query(kGradeQuery);
}

BOOL CTrackMaster::ParseReply(KipReply* reply)
{
    // Byte 0 is skipped, and bytes 1 to 4 must all be digits; for example, "x0025" gives 25, which
    // is 2.5. The same value is stored in both speed and grade.
    if (!reply || reply->text.size() < 5)
        return FALSE;
    int value = 0;
    for (int i = 1; i <= 4; ++i) {
        const char c = reply->text[static_cast<size_t>(i)];
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return FALSE;
        value = value * 10 + (c - '0');
    }
    reply->speed = reply->grade = static_cast<float>(value) / 10.0f;
    return TRUE;
}
