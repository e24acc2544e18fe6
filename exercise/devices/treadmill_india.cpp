#include "zave/devices/treadmill_india.h"

#include "sender_thread.h"
#include "zave/devices/device_frames.h"

using namespace zave::devices;

namespace {

constexpr WORD kStart = 0xA0;
constexpr WORD kSpeed = 0xA3;
constexpr WORD kGrade = 0xA4;

}  // namespace

CTreadmill_India::CTreadmill_India(const DriverContext& context)
    : COneWayTreadmill(context, "India", 4800, kSpeed, 0, -1)
{
}

CTreadmill_India::~CTreadmill_India()
{
    Stop();
}

std::string CTreadmill_India::BuildFrame(WORD command, short speed, short grade)
{
    // The field that is not -1 is the one the last command set.
    const short value = speed == -1 ? grade : speed;
    return {static_cast<char>(command & 0xFF), static_cast<char>(value & 0xFF)};
}

void CTreadmill_India::SetCommand(WORD command, short speed, short grade)
{
    std::lock_guard lock(valuesLock_);
    command_ = command;
    speed_ = speed;
    grade_ = grade;
    // One value at a time: a command replaced before the loop wrote it would never be heard.
    frames_->Push(BuildFrame(command_, speed_, grade_));
}

BOOL CTreadmill_India::Start()
{
    running_ = 1;
    {
        std::lock_guard lock(valuesLock_);
        command_ = kStart;
        frames_->Push(BuildFrame(command_, speed_, grade_));
    }
    std::lock_guard life(sender_->lifecycle);
    RunLoop();
    return TRUE;
}

BOOL CTreadmill_India::SetSpeed(float kmh)
{
    SetCommand(kSpeed, static_cast<short>(ClampToByte(TruncateScaled(kmh, 10))), -1);
    std::lock_guard life(sender_->lifecycle);
    RunLoop();
    return TRUE;
}

BOOL CTreadmill_India::SetGrade(float percent)
{
    SetCommand(kGrade, -1, static_cast<short>(ClampToByte(TruncateScaled(percent, 1))));
    std::lock_guard life(sender_->lifecycle);
    RunLoop();
    return TRUE;
}

BOOL CTreadmill_India::ForceGrade(float)
{
    return SetGrade(0);
}

BOOL CTreadmill_India::Stop()
{
    std::lock_guard life(sender_->lifecycle);
    if (running_) {
        running_ = 0;
        // Speed 0 for a moment before the loop ends, so the belt comes to rest.
        SetCommand(kSpeed, 0, -1);
        RunLoop();
        for (int i = 0; i < 3; ++i)
            Sleep(Timing().indiaStopMs / 3);
    }
    // A grade command after an earlier Stop restarted the loop; it ends here all the same.
    if (sender_->HasThread()) {
        {
            std::lock_guard lock(valuesLock_);
            stop_ = true;
        }
        sender_->Join();
    }
    return TRUE;
}

