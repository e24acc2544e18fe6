#include "zave/devices/treadmill_bonte.h"

#include "zave/devices/device_frames.h"
#include "zave/registry.h"
#include "zave/serial_port.h"

#include <cctype>

using namespace zave::devices;

namespace zave::devices {

std::string ConfiguredPortName()
{
    DWORD index = 0;
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE\\General", KEY_READ) == ERROR_SUCCESS)
        key.QueryDWORDValue("SerialPortNumber", index);
    return "COM" + std::to_string(static_cast<unsigned long long>(index) + 1);
}

int PortNumberOf(const std::string& name)
{
    if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "COM") != 0)
        return 0;
    int number = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return 0;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

}  // namespace zave::devices

CTreadmill_Bonte::CTreadmill_Bonte(const DriverContext& context) : CKipTreadmill(context)
{
    OpenPortWith({GetPortName(), 19200, 0, 8, 0, 0});
    running_ = 0;
}

CTreadmill_Bonte::~CTreadmill_Bonte()
{
    Stop();
    ReleasePort();
}

std::string CTreadmill_Bonte::GetPortName()
{
    return ConfiguredPortName();
}

void CTreadmill_Bonte::OpenPortWith(PortSettings settings)
{
    if (OpenPortWithLine(settings.portName, settings.baudRate, static_cast<BYTE>(settings.parity),
                         static_cast<BYTE>(settings.dataBits), static_cast<BYTE>(settings.stopBits),
                         settings.flowControl, true))
        Sleep(Timing().bontePortSettleMs);
}

void CTreadmill_Bonte::OnReceive(const char* data, int length)
{
    StoreChunkAsReply(data, length);
}

bool CTreadmill_Bonte::WriteFrame(const std::string& frame)
{
    std::lock_guard lock(valuesLock_);
    WritePort(frame);
    return !IsLost();
}

int CTreadmill_Bonte::FindPort()
{
    int found = -1;
    for (int n = 1; n <= 4 && found < 0; ++n) {
        OpenPortWith({"COM" + std::to_string(n), 19200, 0, 8, 0, 0});
        if (IsPortOpen()) {
            WriteFrame(BonteCommandFrame(kBonteProbe));
            if (PollFor(Timing().bonteProbe, [this] { return HasReply() != FALSE; }))
                found = n;
        }
        ClearReplies();
    }
    return found;
}

std::string CTreadmill_Bonte::FormatFrame(const std::string& command)
{
    return command;
}

std::string CTreadmill_Bonte::SendFrame(const std::string&, DWORD*, int)
{
    return "0";
}

BOOL CTreadmill_Bonte::Start()
{
    auto lock = TakeCommandLock();
    if (!lock.owns_lock())
        return FALSE;
    // Answers to earlier data frames are still queued; only an answer to this start counts.
    ClearReplies();
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 2 && !started; ++attempt) {
        if (!WriteFrame(BonteCommandFrame(kBonteStart)))
            break;  // the treadmill is lost: no answer can come
        started = PollFor(Timing().bonteStart, [this] {
            std::string reply;
            return TryPopReply(reply);
        }) ? TRUE : FALSE;
    }
    running_ = started ? 1 : 0;
    {
        // Whether this treadmill answers its data frames is found out again in each test.
        std::lock_guard values(valuesLock_);
        dataAnswerAsked_ = false;
        answersData_ = false;
    }
    return started;
}

BOOL CTreadmill_Bonte::Stop()
{
    if (!running_)
        return TRUE;
    running_ = 0;
    Sleep(Timing().bonteStopDelayMs);
    // Under the values lock, so that a speed or grade frame is never written to a port that
    // is closing.
    std::lock_guard lock(valuesLock_);
    WritePort(BonteCommandFrame(kBonteStop));
    ReleasePort();
    return IsLost() ? FALSE : TRUE;
}

BOOL CTreadmill_Bonte::SetSpeed(float kmh)
{
    Sleep(Timing().bonteValueSpacingMs);
    return SetValues(kmh, 500.0f);
}

BOOL CTreadmill_Bonte::SetGrade(float percent)
{
    Sleep(Timing().bonteValueSpacingMs);
    return SetValues(400.0f, percent);
}

BOOL CTreadmill_Bonte::SetValues(float kmh, float percent)
{
    std::lock_guard lock(valuesLock_);
    if (kmh != 400.0f)
        speed_ = static_cast<short>(ClampToByte(TruncateScaled(kmh, 10)));
    if (percent != 500.0f)
        grade_ = static_cast<short>(ClampToByte(TruncateScaled(percent, 1)));
    const bool running = running_ && IsPortOpen();
    if (running)
        ClearReplies();  // only an answer to this frame counts
    WritePort(BonteDataFrame(speed_, grade_));
    if (IsLost())
        return FALSE;
    return !running || DataFrameAnswered() ? TRUE : FALSE;
}

bool CTreadmill_Bonte::DataFrameAnswered()
{
    const auto answered = [this] {
        std::string reply;
        return TryPopReply(reply);
    };
    if (!dataAnswerAsked_) {
        // The first frame of a test: a treadmill that does not answer data frames at all is
        // never taken for a frozen one.
        dataAnswerAsked_ = true;
        answersData_ = PollFor(Timing().bonteProbe, answered);
        return true;
    }
    if (!answersData_)
        return true;
    // The commands of the device control take turns, so the lock held here delays no other.
    return PollFor(Timing().bonteData, answered);
}

BOOL CTreadmill_Bonte::ForceGrade(float)
{
    Notifier().SetTreadmillConnected(0);
    return TRUE;
}

float CTreadmill_Bonte::GetSpeed()
{
    std::lock_guard lock(valuesLock_);
    return speed_;
}

float CTreadmill_Bonte::GetGrade()
{
    std::lock_guard lock(valuesLock_);
    return grade_;
}

BOOL CTreadmill_Bonte::ParseReply(KipReply*)
{
    return TRUE;
}
