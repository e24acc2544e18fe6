#include "zave/devices/one_way_treadmill.h"

#include "device_texts.h"
#include "sender_thread.h"
#include "zave/devices/device_frames.h"
#include "zave/serial_port.h"

using namespace zave::devices;

COneWayTreadmill::COneWayTreadmill(const DriverContext& context, const char* kind, DWORD baudRate, WORD command,
                                   short speed, short grade)
    : CKipTreadmill(context), grade_(grade), speed_(speed), command_(command),
      frames_(std::make_unique<PendingFrames>()), sender_(std::make_unique<SenderThread>()), kind_(kind)
{
    OpenPortWith({GetPortName(), baudRate, 0, 8, 0, 0});
}

COneWayTreadmill::~COneWayTreadmill()
{
    sender_.reset();
    ReleasePort();
}

void COneWayTreadmill::RunLoop()
{
    {
        std::lock_guard lock(valuesLock_);
        stop_ = false;
    }
    sender_->StartIfIdle([this] { SenderLoop(); });
}

void COneWayTreadmill::OnReceive(const char*, int)
{
}

std::string COneWayTreadmill::GetPortName()
{
    return ConfiguredPortName();
}

void COneWayTreadmill::OpenPortWith(PortSettings settings)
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

int COneWayTreadmill::FindPort()
{
    return IsPortOpen() && portNumber_ > 0 ? portNumber_ : -1;
}

std::string COneWayTreadmill::SendFrame(const std::string&, DWORD*, int)
{
    return "0";
}

void COneWayTreadmill::SenderLoop()
{
    for (;;) {
        Sleep(Timing().senderIntervalMs);
        bool last = false;
        {
            std::lock_guard lock(valuesLock_);
            // The loop ends once every frame queued before the stop has been written: the
            // treadmill always hears the stop, and every value given before it.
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

float COneWayTreadmill::GetSpeed()
{
    std::lock_guard lock(valuesLock_);
    return speed_;
}

float COneWayTreadmill::GetGrade()
{
    std::lock_guard lock(valuesLock_);
    return grade_;
}

BOOL COneWayTreadmill::ParseReply(KipReply*)
{
    return TRUE;
}
