/*
 * Drives a treadmill that only listens, with frames of three bytes (command, speed, grade) pushed
 * to the base class's frame queue for its sender loop to write. Start queues a run frame and
 * starts the loop. Stop queues a stop frame, sets stop_, joins the sender and then releases the
 * port. Setters store values under the values lock and queue a frame only while sending_ is set.
 */
#include "zave/devices/treadmill_digistress.h"

#include "sender_thread.h"
#include "zave/devices/device_frames.h"

using namespace zave::devices;

namespace {

constexpr WORD kRun = 160;
constexpr WORD kStopCommand = 170;

}  // namespace

CTreadmill_Digistress::CTreadmill_Digistress(const DriverContext& context)
    : COneWayTreadmill(context, "Digistress", 9600, kStopCommand, 0, 0)
{
}

CTreadmill_Digistress::~CTreadmill_Digistress()
{
    Stop();
}

std::string CTreadmill_Digistress::BuildFrame(WORD command, short speed, short grade)
{
    // Each field keeps only its low byte.
    return {static_cast<char>(command & 0xFF), static_cast<char>(speed & 0xFF), static_cast<char>(grade & 0xFF)};
}

BOOL CTreadmill_Digistress::Start()
{
    std::lock_guard life(sender_->lifecycle);
    {
        std::lock_guard lock(valuesLock_);
        command_ = kRun;
        sending_ = true;
        frames_->Push(BuildFrame(command_, speed_, grade_));
    }
    RunLoop();
    running_ = 1;
    return TRUE;
}

BOOL CTreadmill_Digistress::Stop()
{
    {
        std::lock_guard life(sender_->lifecycle);
        {
            std::lock_guard lock(valuesLock_);
            command_ = kStopCommand;
            stop_ = true;
            // A Stop with no Start before it queues no frame, and clearing sending_ makes later
            // setters queue nothing.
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
    // Grade first, then speed 0, both queued while still sending, before Stop ends the loop and
    // releases the port.
    SetGrade(percent);
    SetSpeed(0);
    return Stop();
}

