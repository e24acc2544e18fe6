#include "zave/devices/treadmill_digistress.h"

#include "device_texts.h"
#include "sender_thread.h"
#include "zave/devices/device_frames.h"
#include "zave/serial_port.h"

#include <cstdio>

using namespace zave::devices;

namespace {

constexpr WORD kRun = 160;
constexpr WORD kStop = 170;

}  // namespace

CTreadmill_Digistress::CTreadmill_Digistress(const DriverContext& context)
    : CKipTreadmill(context), frames_(std::make_unique<PendingFrames>()), sender_(std::make_unique<SenderThread>())
{
    OpenPortWith({GetPortName(), 9600, 0, 8, 0, 0});
    command_ = kStop;
}

CTreadmill_Digistress::~CTreadmill_Digistress()
{
    Stop();
    sender_.reset();
    ReleasePort();
}

std::string CTreadmill_Digistress::GetPortName()
{
    return ConfiguredPortName();
}

void CTreadmill_Digistress::OpenPortWith(PortSettings settings)
{
    // The treadmill never answers, so no reader thread listens on its line.
    if (OpenPortWithLine(settings.portName, settings.baudRate, static_cast<BYTE>(settings.parity),
                         static_cast<BYTE>(settings.dataBits), static_cast<BYTE>(settings.stopBits),
                         settings.flowControl, false)) {
        portNumber_ = PortNumberOf(settings.portName);
        return;
    }
    portNumber_ = -1;
    Notifier().ShowMessage(kPortNotOpenedText,
                           TableText(kPortNotOpenedText, "The serial port %s cannot be opened.", settings.portName.c_str()),
                           NoticeKind::Error);
}

int CTreadmill_Digistress::FindPort()
{
    return IsPortOpen() && portNumber_ > 0 ? portNumber_ : -1;
}

std::string CTreadmill_Digistress::SendFrame(const std::string&, DWORD*, int)
{
    return "0";
}

std::string CTreadmill_Digistress::BuildFrame(WORD command, short speed, short grade)
{
    return {static_cast<char>(command & 0xFF), static_cast<char>(speed & 0xFF), static_cast<char>(grade & 0xFF)};
}

void CTreadmill_Digistress::SenderLoop()
{
    for (;;) {
        Sleep(Timing().senderIntervalMs);
        bool last = false;
        {
            std::lock_guard lock(valuesLock_);
            // The stop's frame is the last of the frames waiting, so the frame that ends the
            // loop carries the command Stop set: the treadmill always hears the stop, and every
            // value given before it.
            const std::string& frame = frames_->Next();
            last = stop_ && !frames_->HasPending();
            WritePort(frame);
        }
        if (last)
            break;
        // A frame that did not go out: the treadmill is lost, and nothing more is sent.
        if (IsLost()) {
            Notifier().DeviceLost(*this);
            break;
        }
    }
}

BOOL CTreadmill_Digistress::Start()
{
    std::lock_guard life(sender_->lifecycle);
    {
        std::lock_guard lock(valuesLock_);
        command_ = kRun;
        stop_ = false;
        sending_ = true;
        frames_->Push(BuildFrame(command_, speed_, grade_));
    }
    sender_->StartIfIdle([this] { SenderLoop(); });
    running_ = 1;
    return TRUE;
}

BOOL CTreadmill_Digistress::Stop()
{
    {
        std::lock_guard life(sender_->lifecycle);
        {
            std::lock_guard lock(valuesLock_);
            command_ = kStop;
            stop_ = true;
            if (sending_)
                frames_->Push(BuildFrame(command_, speed_, grade_));
            sending_ = false;
        }
        sender_->Join();
        running_ = 0;
    }
    ReleasePort();
    return TRUE;
}

BOOL CTreadmill_Digistress::SetSpeed(float kmh)
{
    std::lock_guard lock(valuesLock_);
    speed_ = static_cast<short>(ClampToByte(TruncateScaled(kmh, 15)));
    QueueValues();
    return TRUE;
}

BOOL CTreadmill_Digistress::SetGrade(float percent)
{
    std::lock_guard lock(valuesLock_);
    grade_ = static_cast<short>(ClampToByte(TruncateScaled(percent, 2)));
    QueueValues();
    return TRUE;
}

void CTreadmill_Digistress::QueueValues()
{
    // Values set before the start go out with the start's frame.
    if (sending_)
        frames_->Push(BuildFrame(command_, speed_, grade_));
}

BOOL CTreadmill_Digistress::ForceGrade(float percent)
{
    SetGrade(percent);
    SetSpeed(0);
    return Stop();
}

float CTreadmill_Digistress::GetSpeed()
{
    std::lock_guard lock(valuesLock_);
    return speed_;
}

float CTreadmill_Digistress::GetGrade()
{
    std::lock_guard lock(valuesLock_);
    return grade_;
}

BOOL CTreadmill_Digistress::ParseReply(KipReply*)
{
    return TRUE;
}
