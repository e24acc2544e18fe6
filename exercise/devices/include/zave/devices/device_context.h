#pragma once
// What an exercise-device driver takes from the program around it: a way to show the user a
// message, the clock it waits on, and how long it waits. The defaults are the devices' own
// timings; tests hand in short budgets so that a device that never answers costs little.

#include "zave/wintypes.h"

#include <chrono>
#include <memory>
#include <string>

class CKipTreadmill;

namespace zave::devices {

enum class NoticeKind { Information, Warning, Error };

class DeviceNotifier {
public:
    virtual ~DeviceNotifier() = default;
    // Hands the user a message box with an OK button. The id is the text's string-table id (0
    // for a text that has none); the text is already formatted. Drivers call it from any thread
    // and never while they hold one of their locks. Called on a device's command thread it must
    // not wait for the user or the window: the window may be waiting for that thread (a scan
    // stop waits for the treadmill's commands), so the message is queued and the call returns.
    virtual void ShowMessage(UINT stringId, const std::string& text, NoticeKind kind) = 0;
    // The device control's flag that commands go to the treadmill; the Bonte driver clears it
    // after its stop, so that a stopped Bonte treadmill leaves automatic control.
    virtual void SetTreadmillConnected(int connected) = 0;
    // The driver's port failed (a write or a read, the line hung up): the device is lost and
    // the driver sends nothing more until it opens a port again. Called once per loss, from
    // the port's reader thread or a sender thread of the driver, with no lock of the driver
    // held; must return at once. The device control answers it; others may ignore it.
    virtual void DeviceLost(CKipTreadmill& driver);
};

// The notifier of drivers built without one of their own. Until the program sets one,
// messages go to the diagnostic log. DefaultNotifier() hands each call to the notifier set at
// that moment and keeps it alive until the call returns, so the program may set another (or
// none) while drivers' threads are calling.
void SetDefaultNotifier(std::shared_ptr<DeviceNotifier> notifier);
DeviceNotifier& DefaultNotifier();

class DeviceClock {
public:
    virtual ~DeviceClock() = default;
    virtual std::chrono::steady_clock::time_point Now() = 0;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

// The real clock: steady time and real sleeps.
DeviceClock& SteadyDeviceClock();

// A wait for a reply: poll, and after each miss sleep `intervalMs`, until `totalMs` have
// passed since the first poll.
struct PollBudget {
    int intervalMs;
    int totalMs;
};

struct DeviceTiming {
    DeviceClock* clock = nullptr;  // null: SteadyDeviceClock()
    int commandLockMs = 1000;      // every driver's command lock
    int kipReceiveLockMs = 1000;   // the Kip receive lock
    int chunkReceiveLockMs = 100;  // the receive lock of the Track Master and Bonte drivers
    PollBudget kipReply{1, 200};
    PollBudget trackMasterReply{10, 2000};
    PollBudget bonteProbe{10, 100};
    PollBudget bonteStart{10, 2000};
    // A running Bonte treadmill's answer to a data frame: the first frame after a start finds out
    // whether this treadmill answers them at all (within the probe's budget); once it has, a
    // frame it leaves unanswered this long means it is frozen.
    PollBudget bonteData{10, 2000};
    int portReopenMs = 10;           // between closing a port and opening the next
    int ergometerSettleMs = 3000;    // the ergometer's search waits this on each port
    int bontePortSettleMs = 100;     // after a Bonte port opened
    int bonteValueSpacingMs = 100;   // before each Bonte speed or grade frame
    int bonteStopDelayMs = 10;
    int senderIntervalMs = 10;       // Digistress and India repeat their frame this often
    int indiaStopMs = 300;           // India sends speed 0 this long before its loop ends
};

struct DriverContext {
    DeviceNotifier* notifier = nullptr;  // null: DefaultNotifier()
    DeviceTiming timing;
};

}  // namespace zave::devices
