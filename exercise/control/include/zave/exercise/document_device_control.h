#pragma once
// The study document's exercise-device control: it owns the treadmill and the ergometer
// drivers, creates the driver the settings name, lets it search its port, and runs every
// device command on a thread of its own so that neither the user interface nor the test timing
// waits for a device. The drivers' command locks (1000 ms) make the commands of one driver take
// turns; a command that fails tells the user, through the device notifier, which values to set
// by hand, and switches automatic control of that device off.
//
// A device whose port fails (unplugged, switched off: a write that does not go out, a line that
// hangs up) is lost: its automatic control ends at once, nothing more is sent to it, its port is
// closed, and the user is told once, with the device's make and port. The next connection (Start
// Test, or the user's search from the Configuration dialog) makes a new driver and searches again.
//
// Threads: the callers (the user-interface thread, a ramp protocol's thread) issue commands;
// each command runs on a new thread. A driver is destroyed only after every command thread that
// uses it has ended: releasing a driver first makes it unreachable to new commands, then ends
// its ergometer ramps and waits for its threads. A command thread never waits for the
// user-interface thread (the notifier hands its messages over and returns), so that wait ends
// once the devices' own time-outs have run, whatever the window shows; it goes through the
// host's wait all the same, which keeps serving the user-interface thread meanwhile. No lock of
// the control is held while a driver, the notifier or the host is called.

#include "zave/devices/device_context.h"
#include "zave/devices/kip_bicycle.h"
#include "zave/devices/kip_treadmill.h"
#include "zave/exercise/device_control.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zave::exercise {

// Texts of the messages, from the string table.
inline constexpr UINT kTreadmillFoundText = 2144;        // "A Treadmill was found ..."
inline constexpr UINT kTreadmillNotFoundText = 2145;     // "No Treadmill found. ..."
inline constexpr UINT kTreadmillNotControlledText = 2169;  // "... set\n\tSpeed at %.1f km/h\n\tAngle at %.1f %%."
inline constexpr UINT kTreadmillNotStartedText = 2170;   // "The Treadmill could not be started!. ..."
inline constexpr UINT kDeviceNotStoppedText = 2171;      // "The Treadmill could not be stopped!. ..."
inline constexpr UINT kErgometerFoundText = 2241;
inline constexpr UINT kErgometerNotFoundText = 2242;
inline constexpr UINT kTreadmillLostText = 2764;  // "Contact with the Treadmill (%s on %s) was lost. ..."
inline constexpr UINT kErgometerLostText = 2765;  // "Contact with the Bicycle ergometer (%s on %s) was lost. ..."

// Treadmill types of the setting SearchTreadmillOnStartup.
enum TreadmillType { kNoTreadmill = 0, kKipTreadmill = 1, kTrackMaster = 2, kDigistress = 3, kBonte = 4, kIndia = 5 };
// Ergometer types of the setting SearchBicycleOnStartup (2 is no ergometer either).
enum BicycleType { kNoBicycle = 0, kKipBicycle = 1 };

// The driver of a treadmill type, null for a type without one. The Bonte, Digistress and India
// drivers open their configured port as they are made.
std::unique_ptr<CKipTreadmill> CreateTreadmillDriver(int type, const zave::devices::DriverContext& context);

// What the control needs of the program around it.
class DeviceControlHost {
public:
    virtual ~DeviceControlHost() = default;
    // The device type of the exercise protocol chosen at Start Test: "Treadmill",
    // "Treadmill_Rampa" or "Bicycle".
    virtual std::string GetDeviceType() = 0;
    // Reloads the document's settings, which set the control's two device types.
    virtual void LoadSettings() = 0;
    // Returns once done() is true. On the user-interface thread it must keep serving the calls
    // other threads send to it (a command thread's message box); the default only sleeps.
    virtual void WaitFor(const std::function<bool()>& done);
};

// What the stage a running test stands at asks of its device: speed and grade in hundredths of
// km/h and % (as StartTreadmill takes them), or the load in W.
struct StageDemand {
    int speed = 0;
    int grade = 0;
    int load = 0;
};

// How long the ergometer's load ramp waits before each of its ten steps.
struct ControlTiming {
    int loadStepMs = 1000;
};

class DocumentDeviceControl : public ExerciseDeviceControl {
public:
    // The drivers are made with the context; its notifier (or the default notifier) shows the
    // messages. The host must outlive the control.
    explicit DocumentDeviceControl(DeviceControlHost& host, const zave::devices::DriverContext& context = {},
                                   ControlTiming timing = {});
    // Releases both drivers (ramps ended, command threads waited for).
    ~DocumentDeviceControl() override;

    // Searches for the device of the chosen protocol unless one is connected; a lost device is
    // searched for afresh.
    void ConnectExerciseDevice() override;
    // The user's search for a device whose contact was lost: the lost treadmill or ergometer is
    // searched for again at once, on the calling thread. Found during a test (stage given), it
    // takes that stage's values: the treadmill is started with its speed and grade, the
    // ergometer ramps to its load; found outside a test it gets the values of a first
    // connection. False when no device was lost.
    bool ReconnectLostDevice(const std::optional<StageDemand>& stage);
    void StartTreadmill(int speed, int grade) override;
    void SetTreadmillValues(int speed, int grade) override;
    bool SetTreadmillValuesWithin(unsigned generation, int speed, int grade) override;
    void EndAutomaticControl() override;
    void StopExerciseDevices() override;
    void StartBicycle(int load) override;
    void SetBicycleLoad(int load) override;
    BYTE ResendBicycleLoad(BYTE flag) override;

    // The scan stop: the next connection makes a new treadmill driver and searches again.
    void ReleaseTreadmillDriver();
    // The new-study step: the next StartBicycle connects the ergometer afresh.
    void ReleaseErgometerDriver();

    bool HasTreadmillDriver() const;
    bool HasErgometerDriver() const;
    // The load in W last commanded to the ergometer.
    int GetCurrentLoad() const { return m_CurrentLoad; }
    BYTE IsErgometerFirstStart() const { return m_ErgometerFirstStart; }

    // Waits (through the host) until every command thread started so far has ended.
    void WaitForCommands();
    // Command threads started and not yet waited for.
    std::size_t PendingCommands() const;

private:
    enum class Device { Treadmill, Ergometer };

    // Forwards the drivers' messages to the notifier, and the Bonte driver's loss of automatic
    // control to this control.
    class DriverNotifier : public zave::devices::DeviceNotifier {
    public:
        explicit DriverNotifier(DocumentDeviceControl& owner) : owner_(owner) {}
        void ShowMessage(UINT stringId, const std::string& text, zave::devices::NoticeKind kind) override;
        void SetTreadmillConnected(int connected) override;
        void DeviceLost(CKipTreadmill& driver) override;

    private:
        DocumentDeviceControl& owner_;
    };

    struct CommandThread {
        Device device;
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    // One treadmill command's values: each command sends its own.
    struct TreadmillValues {
        float speed = 0;  // km/h
        float grade = 0;  // %
    };
    // The values of the latest command of each kind: the treadmill's are those the user is told
    // to set by hand; the ergometer's are read by its ramp as it steps.
    struct TreadmillBlock {
        std::atomic<float> speed{0};  // km/h
        std::atomic<float> grade{0};  // %
    };
    struct ErgometerBlock {
        std::atomic<int> from{0};  // W
        std::atomic<int> to{0};
    };

    // Outside a test the device found is levelled (the treadmill) or set to 0 W (the ergometer);
    // a reconnect during a test leaves that to the stage's values.
    void ConnectTreadmill(bool outsideTest = true);
    void ConnectErgometer(bool outsideTest = true);
    // Starts a command thread on the device's driver, when one is held; the driver is passed to
    // the body. Returns whether it started.
    bool Launch(Device device, std::function<void(CKipTreadmill&)> body);
    void StartLoadRamp();
    // Waits for and joins the threads of one device (or all), after taking them from the list.
    void JoinThreads(const Device* device);
    void JoinFinished();
    void ReleaseDriver(Device device);

    // Keeps the values as the latest and returns them for the command.
    TreadmillValues LatestTreadmillValues(int speed, int grade);
    // Ends automatic control of the treadmill; true for the one caller that ended it, who tells
    // the user.
    bool LoseTreadmillControl();
    void TreadmillStartThread(CKipTreadmill& driver, TreadmillValues values);
    void TreadmillValuesThread(CKipTreadmill& driver, TreadmillValues values);
    void TreadmillStopThread(CKipTreadmill& driver);
    void ErgometerStopThread(CKipTreadmill& driver);
    void LoadRampThread(CKipTreadmill& driver, unsigned generation);
    // Sleeps before a ramp step; false when the ramp was ended meanwhile.
    bool WaitForRampStep(unsigned generation);

    void Show(UINT id, const std::string& text, zave::devices::NoticeKind kind);
    void ReportNotControlled();
    // True when the driver is lost; the first to find a loss ends the device's automatic
    // control and starts the command that closes its port and tells the user.
    bool HandleLoss(Device device, CKipTreadmill& driver);
    // A driver's own report of its loss: for the driver of this control's device only (a port
    // that fails during a search is no device yet).
    void OnDeviceLost(CKipTreadmill& driver);
    bool IsLostDriver(Device device) const;

    DeviceControlHost& m_Host;
    zave::devices::DriverContext m_OuterContext;  // the caller's notifier
    zave::devices::DriverContext m_DriverContext;  // the drivers': notifier of this control
    ControlTiming m_Timing;
    DriverNotifier m_DriverNotifier{*this};

    // Guards the two drivers and the thread list. Held only to look at or change them and to
    // start a thread, never while a driver, the notifier or the host is called.
    mutable std::mutex m_Mutex;
    // Shared with the command threads and a caller's own load command, so that a driver
    // outlives whoever still uses it.
    std::shared_ptr<CKipTreadmill> m_Treadmill;
    std::shared_ptr<CKipBicycle> m_Ergometer;
    std::vector<CommandThread> m_Threads;
    unsigned long long m_NextTurn = 0;  // the treadmill command's turn; under m_Mutex

    // The treadmill's commands run one after the other, in the order given.
    std::mutex m_TurnMutex;
    std::condition_variable m_TurnServed;
    unsigned long long m_Serving = 0;

    // Ends automatic control and checks it before a ramp's values are sent. Held while a command
    // is launched, never while a driver is called.
    std::mutex m_AutomaticMutex;

    TreadmillBlock m_TreadmillBlock;
    ErgometerBlock m_ErgometerBlock;
    std::atomic<int> m_CurrentLoad{0};
    std::atomic<BYTE> m_ErgometerFirstStart{1};

    // Load ramps started before a stop or a release end at their next step.
    std::mutex m_RampMutex;
    std::condition_variable m_RampWake;
    unsigned m_RampGeneration = 0;
};

// The serial port of the treadmills that do not search for theirs (Digistress, India, Bonte):
// the index n - 1 of the port COMn in the setting SerialPortNumber, as the port dialog edits it
// (COM1 to COM6 there once; the port map names up to COM255). -1 when the value cannot be read
// (the dialog then shows no port chosen).
inline constexpr int kLastSerialPortIndex = 254;
int ReadSerialPortIndex();
// Writes an index 0 to 254; false (nothing written) for any other index or a failed write.
bool SaveSerialPortIndex(int index);

}  // namespace zave::exercise
