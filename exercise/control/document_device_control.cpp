/*
 * Connects and commands the exercise devices (a treadmill and a bicycle ergometer), with the
 * device type taken from the host's settings. The driver objects live in shared pointers guarded
 * by m_Mutex, and every device command runs on a thread of its own started by Launch. Treadmill
 * commands take numbered turns so they reach the device in the order given. A load change on the
 * ergometer is sent as ten timed steps that a ramp generation counter can cut short. A lost device
 * is detected after each command through HandleLoss, which ends control, closes the port on a
 * command thread and tells the user; releasing a driver joins its threads before the driver goes.
 */
#include "zave/exercise/document_device_control.h"

#include "zave/core/helpers.h"
#include "zave/core/settings.h"
#include "zave/devices/track_master.h"
#include "zave/devices/treadmill_bonte.h"
#include "zave/devices/treadmill_digistress.h"
#include "zave/devices/treadmill_india.h"
#include "zave/log.h"
#include "zave/registry.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace zave::exercise {

using zave::devices::NoticeKind;

namespace {

// String `id` of the string table formatted with the arguments; the English text when the table
// has none (no language library loaded, as in tools).
template <typename... Args>
std::string TableText(UINT id, const char* english, Args... args)
{
    // An empty result, whatever its cause, selects the English fallback below.
    std::string text = FormatResourceString(id, args...);
    if (!text.empty()) {
        return text;
    }
    if constexpr (sizeof...(Args) == 0) {
        return english;
    } else {
        char buffer[512];
        // snprintf cuts a formatted text longer than 511 characters to fit the buffer.
        std::snprintf(buffer, sizeof buffer, english, args...);
        return buffer;
    }
}

bool IsTreadmillDevice(const std::string& type)
{
    // "Pista" is the treadmill's older spelling that the main frame starts as a treadmill.
    return type == "Treadmill" || type == "Treadmill_Rampa" || type == "Pista";
}

// The comparison is exact, trailing period included; any type matched by neither function makes
// ConnectExerciseDevice connect nothing.
bool IsBicycleDevice(const std::string& type)
{
    return type == "Bicycle" || type == "Bicicleta.";
}

// A start command leaves a speed or grade of exactly -10.0 unsent.
constexpr float kUnchanged = -10.0f;

}  // namespace

// Returns null for any other type; ConnectTreadmill checks the range before calling, so the driver
// it uses is never null.
std::unique_ptr<CKipTreadmill> CreateTreadmillDriver(int type, const zave::devices::DriverContext& context)
{
    switch (type) {
    case kKipTreadmill: return std::make_unique<CKipTreadmill>(context);
    case kTrackMaster: return std::make_unique<CTrackMaster>(context);
    case kDigistress: return std::make_unique<CTreadmill_Digistress>(context);
    case kBonte: return std::make_unique<CTreadmill_Bonte>(context);
    case kIndia: return std::make_unique<CTreadmill_India>(context);
    default: return nullptr;
    }
}

// Polls the condition every millisecond on the calling thread until it holds; JoinThreads waits
// through this.
void DeviceControlHost::WaitFor(const std::function<bool()>& done)
{
    while (!done()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// ---- the drivers' notifier ----

void DocumentDeviceControl::DriverNotifier::ShowMessage(UINT stringId, const std::string& text, NoticeKind kind)
{
    // Drivers reach this notifier through m_DriverContext, so their messages pass through Show to
    // the outer context's notifier.
    owner_.Show(stringId, text, kind);
}

void DocumentDeviceControl::DriverNotifier::SetTreadmillConnected(int connected)
{
    owner_.SetTreadmillConnected(connected);
}

void DocumentDeviceControl::DriverNotifier::DeviceLost(CKipTreadmill& driver)
{
    // Lets a driver report a loss found on any of its threads; OnDeviceLost matches it to the held
    // drivers.
    owner_.OnDeviceLost(driver);
}

// ---- construction ----

DocumentDeviceControl::DocumentDeviceControl(DeviceControlHost& host, const zave::devices::DriverContext& context,
                                             ControlTiming timing)
    : m_Host(host), m_OuterContext(context), m_DriverContext(context), m_Timing(timing)
{
    // Only the drivers' copy of the context gets this notifier; m_OuterContext keeps the caller's,
    // which Show uses.
    m_DriverContext.notifier = &m_DriverNotifier;
}

DocumentDeviceControl::~DocumentDeviceControl()
{
    // Each release ends automatic control and joins that device's command threads; the final call
    // joins whatever threads remain.
    ReleaseDriver(Device::Ergometer);
    ReleaseDriver(Device::Treadmill);
    JoinThreads(nullptr);
}

bool DocumentDeviceControl::HasTreadmillDriver() const
{
    // m_Mutex guards both driver pointers and the list of command threads.
    const std::lock_guard lock(m_Mutex);
    return m_Treadmill != nullptr;
}

bool DocumentDeviceControl::HasErgometerDriver() const
{
    const std::lock_guard lock(m_Mutex);
    return m_Ergometer != nullptr;
}

void DocumentDeviceControl::Show(UINT id, const std::string& text, NoticeKind kind)
{
    // Falls back to the default notifier when the outer context has none.
    zave::devices::DeviceNotifier& notifier =
        m_OuterContext.notifier ? *m_OuterContext.notifier : zave::devices::DefaultNotifier();
    notifier.ShowMessage(id, text, kind);
}

// ---- connection ----

void DocumentDeviceControl::ConnectExerciseDevice()
{
    m_Host.LoadSettings();
    const std::string type = m_Host.GetDeviceType();
    // Treadmill spellings are checked first; a type that is neither kind leaves both devices as
    // they are.
    if (IsTreadmillDevice(type)) {
        ConnectTreadmill();
    } else if (IsBicycleDevice(type)) {
        ConnectErgometer();
    }
}

// Returns false when neither driver reports a loss. With a stage (a test under way) the
// reconnected devices are neither zeroed nor levelled; the stage's speed, grade and load are sent
// to them instead.
bool DocumentDeviceControl::ReconnectLostDevice(const std::optional<StageDemand>& stage)
{
    const bool treadmill = IsLostDriver(Device::Treadmill);
    const bool ergometer = IsLostDriver(Device::Ergometer);
    if (!treadmill && !ergometer) {
        return false;
    }
    m_Host.LoadSettings();
    if (treadmill) {
        ConnectTreadmill(!stage);
        if (stage && IsTreadmillConnected()) {
            const TreadmillValues values = LatestTreadmillValues(stage->speed, stage->grade);
            // The stage values go with a start command, as StartTreadmill sends them.
            Launch(Device::Treadmill, [this, values](CKipTreadmill& driver) { TreadmillStartThread(driver, values); });
        }
    }
    if (ergometer) {
        ConnectErgometer(!stage);
        if (stage && IsBicycleConnected()) {
            // The load is ramped from m_CurrentLoad to the stage's load.
            SetBicycleLoad(stage->load);
        }
    }
    return true;
}

void DocumentDeviceControl::ConnectTreadmill(bool outsideTest)
{
    const int type = GetTreadmillType();
    // No driver is created for a type outside this range; the treadmill is marked disconnected.
    if (type < kKipTreadmill || type > kIndia) {
        SetTreadmillConnected(0);
        return;
    }
    if (IsLostDriver(Device::Treadmill)) {
        ReleaseDriver(Device::Treadmill);  // a lost treadmill is searched for again
    }
    // A driver kept from an earlier call, whether its port was found or not, is not searched again
    // until it reports a loss or is released.
    if (HasTreadmillDriver()) {
        return;  // searched at the first start of this scan
    }
    std::shared_ptr<CKipTreadmill> driver = CreateTreadmillDriver(type, m_DriverContext);
    // The treadmills without a search answer with their configured port when it opened.
    const bool found = driver->FindPort() != -1;
    {
        const std::lock_guard lock(m_Mutex);
        // The driver is stored even when no port was found.
        m_Treadmill = std::move(driver);
    }
    SetTreadmillConnected(found ? 1 : 0);
    if (!found) {
        Show(kTreadmillNotFoundText,
             TableText(kTreadmillNotFoundText, "No Treadmill found. You will need to manually control the Treadmill."),
             NoticeKind::Warning);
        return;
    }
    Show(kTreadmillFoundText,
         TableText(kTreadmillFoundText, "A Treadmill was found and it will be automatically controlled."),
         NoticeKind::Information);
    if (!outsideTest) {
        return;
    }
    // Outside a test the treadmill is brought to rest. For TrackMaster the speed -1 becomes -0.01
    // in LatestTreadmillValues, which TreadmillValuesThread leaves unsent, so only grade 0 goes
    // out; the Kip treadmill gets no command.
    if (type == kTrackMaster) {
        SetTreadmillValues(-1, 0);  // level only
    } else if (type != kKipTreadmill) {
        SetTreadmillValues(0, 0);
    }
}

void DocumentDeviceControl::ConnectErgometer(bool outsideTest)
{
    const int type = GetBicycleType();
    // These two types return without touching the connected state; any other type except the Kip
    // bicycle is marked disconnected.
    if (type == kNoBicycle || type == 2) {
        return;
    }
    if (type != kKipBicycle) {
        SetBicycleConnected(0);
        return;
    }
    if (IsLostDriver(Device::Ergometer)) {
        ReleaseDriver(Device::Ergometer);  // a lost ergometer is searched for again
    }
    std::shared_ptr<CKipBicycle> driver;
    bool fresh = false;
    {
        const std::lock_guard lock(m_Mutex);
        driver = m_Ergometer;
    }
    // A held driver is searched again only after the first start has run; while
    // m_ErgometerFirstStart is set it is left as it is.
    if (!driver) {
        driver = std::make_shared<CKipBicycle>(m_DriverContext);
        fresh = true;
    } else if (m_ErgometerFirstStart) {
        return;
    }
    const bool found = driver->FindPort() != -1;
    // Only a newly made driver is stored; a held one is already in m_Ergometer.
    if (fresh) {
        const std::lock_guard lock(m_Mutex);
        m_Ergometer = driver;
    }
    // SetBicycleLoad below reads the driver from m_Ergometer, so the local reference is not needed
    // past this point.
    driver.reset();
    SetBicycleConnected(found ? 1 : 0);
    if (!found) {
        Show(kErgometerNotFoundText,
             TableText(kErgometerNotFoundText, "No Bicycle ergometer found. You will need to manually control the load."),
             NoticeKind::Warning);
        return;
    }
    Show(kErgometerFoundText,
         TableText(kErgometerFoundText, "A Bicycle ergometer was found and it will be automatically controlled."),
         NoticeKind::Information);
    // A held driver keeps m_CurrentLoad; a new one starts from 0 and, outside a test, is sent load
    // 0.
    if (fresh) {
        m_CurrentLoad = 0;
        if (outsideTest) {
            SetBicycleLoad(0);
        }
    }
}

// ---- treadmill commands ----

void DocumentDeviceControl::StartTreadmill(int speed, int grade)
{
    // May search for the device first, so this can block for the search before any command is
    // launched.
    ConnectExerciseDevice();
    if (!IsTreadmillConnected()) {
        return;
    }
    // Values are in hundredths: speed 550 and grade 1200 become 5.5 and 12.0.
    const TreadmillValues values = LatestTreadmillValues(speed, grade);
    Launch(Device::Treadmill, [this, values](CKipTreadmill& driver) { TreadmillStartThread(driver, values); });
}

void DocumentDeviceControl::SetTreadmillValues(int speed, int grade)
{
    // Unlike StartTreadmill, this does not search for a device.
    if (!IsTreadmillConnected()) {
        return;
    }
    const TreadmillValues values = LatestTreadmillValues(speed, grade);
    Launch(Device::Treadmill, [this, values](CKipTreadmill& driver) { TreadmillValuesThread(driver, values); });
}

bool DocumentDeviceControl::SetTreadmillValuesWithin(unsigned generation, int speed, int grade)
{
    // Under the lock that ends automatic control, so that no value of an ended ramp can follow
    // the stop that ended it.
    const std::lock_guard lock(m_AutomaticMutex);
    if (generation != GetAutomaticControlGeneration()) {
        return false;
    }
    SetTreadmillValues(speed, grade);
    return true;
}

void DocumentDeviceControl::EndAutomaticControl()
{
    const std::lock_guard lock(m_AutomaticMutex);
    // Taken under the lock that SetTreadmillValuesWithin holds, so a ramp's value and the end of
    // control cannot interleave.
    ExerciseDeviceControl::EndAutomaticControl();
}

DocumentDeviceControl::TreadmillValues DocumentDeviceControl::LatestTreadmillValues(int speed, int grade)
{
    // Input -1000 becomes exactly -10.0, the kUnchanged value that the start thread leaves unsent.
    const TreadmillValues values{static_cast<float>(speed) / 100.0f, static_cast<float>(grade) / 100.0f};
    // Kept as the latest command's values for ReportNotControlled; the flag-cleared message shows
    // them.
    m_TreadmillBlock.speed = values.speed;
    m_TreadmillBlock.grade = values.grade;
    return values;
}

bool DocumentDeviceControl::LoseTreadmillControl()
{
    // Only the caller that clears a nonzero flag gets true, so several failing command threads
    // produce a single message.
    return m_TreadmillControlled.exchange(0) != 0;
}

void DocumentDeviceControl::StopExerciseDevices()
{
    // Ends automatic control before any stop is queued, so no ramp value can be sent after it.
    EndAutomaticControl();
    // A load ramp must not go on loading the ergometer after it was told to stop.
    {
        const std::lock_guard lock(m_RampMutex);
        // A running LoadRampThread sees the changed generation at its next wait and breaks out.
        ++m_RampGeneration;
    }
    m_RampWake.notify_all();
    if (IsTreadmillConnected()) {
        // Queued behind earlier treadmill commands by the turn order in Launch.
        Launch(Device::Treadmill, [this](CKipTreadmill& driver) { TreadmillStopThread(driver); });
    }
    if (IsBicycleConnected()) {
        Launch(Device::Ergometer, [this](CKipTreadmill& driver) { ErgometerStopThread(driver); });
    }
}

void DocumentDeviceControl::ReportNotControlled()
{
    // Told once: the commands after the first failure find the treadmill no longer controlled.
    if (!LoseTreadmillControl()) {
        return;
    }
    // The values of the latest command: those the user is to set by hand.
    const double speed = m_TreadmillBlock.speed;
    const double grade = m_TreadmillBlock.grade;
    Show(kTreadmillNotControlledText,
         TableText(kTreadmillNotControlledText,
                   "The Treadmill could not be controlled!.\nPlease use manual controls to set\n\tSpeed at %.1f "
                   "km/h\n\tAngle at %.1f %%.",
                   speed, grade),
         NoticeKind::Error);
}

void DocumentDeviceControl::TreadmillStartThread(CKipTreadmill& driver, TreadmillValues values)
{
    if (!IsTreadmillConnected()) {
        return;  // an earlier command failed and told the user
    }
    const bool started = driver.Start() != FALSE;
    // A loss is reported in place of a start failure; the result of Start is only acted on when
    // the device is still present.
    if (HandleLoss(Device::Treadmill, driver)) {
        return;
    }
    if (!started) {
        if (LoseTreadmillControl()) {
            Show(kTreadmillNotStartedText,
                 TableText(kTreadmillNotStartedText, "The Treadmill could not be started!. Please use manual controls."),
                 NoticeKind::Error);
        }
        return;
    }
    bool controlled = true;
    // Grade goes first and speed is sent even when the grade failed; controlled stays true only if
    // every value sent succeeded.
    if (values.grade != kUnchanged) {
        controlled = driver.SetGrade(values.grade) != FALSE;
    }
    if (values.speed != kUnchanged) {
        controlled = (driver.SetSpeed(values.speed) != FALSE) && controlled;
    }
    if (HandleLoss(Device::Treadmill, driver)) {
        return;
    }
    if (!controlled) {
        ReportNotControlled();
    }
}

void DocumentDeviceControl::TreadmillValuesThread(CKipTreadmill& driver, TreadmillValues values)
{
    if (!IsTreadmillConnected()) {
        return;
    }
    // Here a failed grade skips the speed, and a negative speed (such as the TrackMaster's -0.01
    // level command) is not sent.
    bool controlled = driver.SetGrade(values.grade) != FALSE;
    if (controlled && values.speed >= 0) {
        controlled = driver.SetSpeed(values.speed) != FALSE;
    }
    if (HandleLoss(Device::Treadmill, driver)) {
        return;
    }
    if (!controlled) {
        ReportNotControlled();
    }
}

void DocumentDeviceControl::TreadmillStopThread(CKipTreadmill& driver)
{
    if (!IsTreadmillConnected()) {
        return;
    }
    // After a successful stop the grade is forced to 0 without checking the result; the loss check
    // still follows so a loss during it is reported.
    if (driver.Stop()) {
        driver.ForceGrade(0.0f);
        HandleLoss(Device::Treadmill, driver);
        return;
    }
    // A loss is reported in place of the stop failure, and the failure message is shown only by
    // the caller that clears control.
    if (HandleLoss(Device::Treadmill, driver) || !LoseTreadmillControl()) {
        return;
    }
    Show(kDeviceNotStoppedText,
         TableText(kDeviceNotStoppedText, "The Treadmill could not be stopped!. Please use manual controls."),
         NoticeKind::Error);
}

// ---- ergometer commands ----

void DocumentDeviceControl::StartBicycle(int load)
{
    // On the first start the given load becomes the current one, so the first ramp runs from the
    // load to itself: StartBicycle(50) sends 50 ten times.
    if (m_ErgometerFirstStart) {
        ConnectExerciseDevice();
        m_CurrentLoad = load;
        m_ErgometerFirstStart = 0;
    }
    if (IsBicycleConnected()) {
        // The ramp thread reads these bounds at every step, so later writes move a running ramp's
        // start and target.
        m_ErgometerBlock.from = m_CurrentLoad.load();
        m_ErgometerBlock.to = load;
        StartLoadRamp();
        m_CurrentLoad = load;
    }
}

void DocumentDeviceControl::SetBicycleLoad(int load)
{
    if (!IsBicycleConnected()) {
        return;
    }
    std::shared_ptr<CKipBicycle> driver;
    {
        const std::lock_guard lock(m_Mutex);
        driver = m_Ergometer;
    }
    if (!driver) {
        return;
    }
    m_ErgometerBlock.from = m_CurrentLoad.load();
    m_ErgometerBlock.to = load;
    // An ergometer that does not echo its present load is not ramped (silently).
    if (load != 0 && !driver->SetLoad(m_CurrentLoad)) {
        return;
    }
    driver.reset();
    StartLoadRamp();
    m_CurrentLoad = load;
}

BYTE DocumentDeviceControl::ResendBicycleLoad(BYTE flag)
{
    // Returns the flag only when the present load was resent; a zero flag sends nothing.
    if (!flag || !IsBicycleConnected()) {
        return 0;
    }
    std::shared_ptr<CKipBicycle> driver;
    {
        const std::lock_guard lock(m_Mutex);
        driver = m_Ergometer;
    }
    if (!driver) {
        return 0;
    }
    return driver->SetLoad(m_CurrentLoad) ? flag : 0;
}

void DocumentDeviceControl::StartLoadRamp()
{
    unsigned generation = 0;
    {
        const std::lock_guard lock(m_RampMutex);
        // The captured generation lets a later stop, loss or release end this ramp by raising
        // m_RampGeneration.
        generation = m_RampGeneration;
    }
    Launch(Device::Ergometer, [this, generation](CKipTreadmill& driver) { LoadRampThread(driver, generation); });
}

bool DocumentDeviceControl::WaitForRampStep(unsigned generation)
{
    std::unique_lock lock(m_RampMutex);
    // Sleeps one step interval unless woken by a changed generation; true means the step may go
    // ahead, so ten steps take about ten intervals.
    m_RampWake.wait_for(lock, std::chrono::milliseconds(m_Timing.loadStepMs),
                        [&] { return m_RampGeneration != generation; });
    return m_RampGeneration == generation;
}

void DocumentDeviceControl::LoadRampThread(CKipTreadmill& driver, unsigned generation)
{
    // Ergometer commands are launched on m_Ergometer, which holds a CKipBicycle.
    auto& ergometer = static_cast<CKipBicycle&>(driver);
    bool failed = false;
    for (int i = 1; i <= 10; ++i) {
        if (!WaitForRampStep(generation)) {
            break;
        }
        const long long from = m_ErgometerBlock.from;
        const long long to = m_ErgometerBlock.to;
        // The product first, then the division, truncating toward zero: 50 to 125 W gives 57, 65, ...
        const long long step = from + i * (to - from) / 10;
        // A failed step does not stop the ramp; the remaining steps are still sent.
        if (!ergometer.SetLoad(static_cast<int>(step))) {
            failed = true;
        }
        if (HandleLoss(Device::Ergometer, driver)) {
            return;
        }
    }
    // Also reached after a generation change breaks the loop, so an earlier failed step still
    // marks the ergometer disconnected.
    if (failed) {
        SetBicycleConnected(0);
    }
}

void DocumentDeviceControl::ErgometerStopThread(CKipTreadmill& driver)
{
    const bool stopped = driver.Stop() != FALSE;
    // A loss or a successful stop ends here; only a plain stop failure shows the message and marks
    // the ergometer disconnected.
    if (HandleLoss(Device::Ergometer, driver) || stopped) {
        return;
    }
    Show(kDeviceNotStoppedText,
         TableText(kDeviceNotStoppedText, "The Treadmill could not be stopped!. Please use manual controls."),
         NoticeKind::Error);
    SetBicycleConnected(0);
}

// ---- device loss ----

bool DocumentDeviceControl::IsLostDriver(Device device) const
{
    const std::lock_guard lock(m_Mutex);
    // A missing driver is not counted as lost.
    const CKipTreadmill* driver = device == Device::Treadmill ? m_Treadmill.get() : m_Ergometer.get();
    return driver && driver->IsLost();
}

void DocumentDeviceControl::OnDeviceLost(CKipTreadmill& driver)
{
    Device device;
    {
        const std::lock_guard lock(m_Mutex);
        // The driver is matched by address; a driver no longer held, such as one already released,
        // is ignored.
        if (&driver == m_Treadmill.get()) {
            device = Device::Treadmill;
        } else if (&driver == m_Ergometer.get()) {
            device = Device::Ergometer;
        } else {
            return;
        }
    }
    HandleLoss(device, driver);
}

bool DocumentDeviceControl::HandleLoss(Device device, CKipTreadmill& driver)
{
    // Returns true whenever the driver is lost, so the calling command sends nothing further.
    if (!driver.IsLost()) {
        return false;
    }
    if (!driver.TakeLoss()) {
        return true;  // told already
    }
    // Automatic control ends at once, so that no further command is sent; a load ramp stops.
    if (device == Device::Treadmill) {
        // Marks the device disconnected, so that command threads starting later return at their
        // connected check.
        SetTreadmillConnected(0);
    } else {
        SetBicycleConnected(0);
        {
            const std::lock_guard lock(m_RampMutex);
            ++m_RampGeneration;
        }
        m_RampWake.notify_all();
    }
    // The port is closed and the user told on a command thread of its own: the loss may have
    // been found on the port's reader thread, which cannot close its own port.
    const std::string kind = driver.DeviceKind();
    const std::string port = driver.PortName();
    // Launch finds no driver once it has been released, and then nothing is closed or shown; a
    // treadmill report waits its turn behind queued commands.
    Launch(device, [this, device, kind, port](CKipTreadmill& lost) {
        lost.ClosePort();
        if (device == Device::Treadmill) {
            Show(kTreadmillLostText,
                 TableText(kTreadmillLostText,
                           "Contact with the Treadmill (%s on %s) was lost. You will need to manually control the "
                           "Treadmill. When it is connected again, choose OK in Configuration to search for it.",
                           kind.c_str(), port.c_str()),
                 NoticeKind::Error);
        } else {
            Show(kErgometerLostText,
                 TableText(kErgometerLostText,
                           "Contact with the Bicycle ergometer (%s on %s) was lost. You will need to manually "
                           "control the load. When it is connected again, choose OK in Configuration to search for "
                           "it.",
                           kind.c_str(), port.c_str()),
                 NoticeKind::Error);
        }
    });
    return true;
}

// ---- command threads ----

bool DocumentDeviceControl::Launch(Device device, std::function<void(CKipTreadmill&)> body)
{
    // Reaps ended threads first so the list does not grow with each command.
    JoinFinished();
    const std::lock_guard lock(m_Mutex);
    std::shared_ptr<CKipTreadmill> driver =
        device == Device::Treadmill ? m_Treadmill : std::static_pointer_cast<CKipTreadmill>(m_Ergometer);
    if (!driver) {
        return false;
    }
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // The treadmill's commands reach it in the order they were given: each waits for the one
    // before it to end.
    const bool inTurn = device == Device::Treadmill;
    // Tickets are drawn under m_Mutex: with tickets 4 and 5 given, the thread for 5 waits until
    // the one for 4 raises m_Serving to 5.
    const unsigned long long turn = inTurn ? m_NextTurn++ : 0;
    try {
        // The captured shared pointer keeps the driver alive while the command runs, even if the
        // member is cleared meanwhile.
        std::thread thread([this, inTurn, turn, driver, finished, body = std::move(body)]() mutable {
            if (inTurn) {
                std::unique_lock wait(m_TurnMutex);
                m_TurnServed.wait(wait, [&] { return m_Serving == turn; });
            }
            body(*driver);
            // The driver and the command go before the thread counts as ended.
            body = nullptr;
            driver.reset();
            if (inTurn) {
                {
                    const std::lock_guard next(m_TurnMutex);
                    ++m_Serving;
                }
                // The next treadmill command is released only after this one has run and dropped
                // its references.
                m_TurnServed.notify_all();
            }
            *finished = true;
        });
        m_Threads.push_back({device, std::move(thread), finished});
    } catch (const std::system_error& error) {
        if (inTurn) {
            // Taking the ticket back keeps later treadmill commands from waiting on a turn no
            // thread will serve.
            --m_NextTurn;  // no other turn was given meanwhile: m_Mutex is held
        }
        zave::log::Error(std::string("An exercise-device command could not be started: ") + error.what());
        return false;
    }
    return true;
}

void DocumentDeviceControl::JoinFinished()
{
    std::vector<CommandThread> ended;
    {
        const std::lock_guard lock(m_Mutex);
        // Unfinished threads keep their order at the front; finished ones are moved out and joined
        // after the lock is released.
        const auto firstEnded = std::stable_partition(m_Threads.begin(), m_Threads.end(),
                                                      [](const CommandThread& t) { return !*t.finished; });
        std::move(firstEnded, m_Threads.end(), std::back_inserter(ended));
        m_Threads.erase(firstEnded, m_Threads.end());
    }
    for (CommandThread& command : ended) {
        command.thread.join();
    }
}

void DocumentDeviceControl::JoinThreads(const Device* device)
{
    std::vector<CommandThread> taken;
    {
        const std::lock_guard lock(m_Mutex);
        // A null device takes every thread; otherwise only that device's threads are taken.
        const auto firstTaken = std::stable_partition(m_Threads.begin(), m_Threads.end(), [&](const CommandThread& t) {
            return device && t.device != *device;
        });
        std::move(firstTaken, m_Threads.end(), std::back_inserter(taken));
        m_Threads.erase(firstTaken, m_Threads.end());
    }
    if (taken.empty()) {
        return;
    }
    // The wait goes through the host; joins happen only once every taken thread has set its
    // finished flag.
    m_Host.WaitFor([&] {
        return std::all_of(taken.begin(), taken.end(), [](const CommandThread& t) { return t.finished->load(); });
    });
    for (CommandThread& command : taken) {
        command.thread.join();
    }
}

void DocumentDeviceControl::WaitForCommands()
{
    JoinThreads(nullptr);
}

std::size_t DocumentDeviceControl::PendingCommands() const
{
    const std::lock_guard lock(m_Mutex);
    return m_Threads.size();
}

void DocumentDeviceControl::ReleaseDriver(Device device)
{
    // What ran on its own for the test (a ramp) ends with the driver.
    EndAutomaticControl();
    std::shared_ptr<CKipTreadmill> driver;
    {
        const std::lock_guard lock(m_Mutex);
        if (device == Device::Treadmill) {
            // Moved out under the lock, so any later Launch for this device finds no driver and
            // returns false.
            driver = std::move(m_Treadmill);
        } else {
            driver = std::move(m_Ergometer);
        }
    }
    // Wakes a ramp thread from its step wait so the join below does not wait out the remaining
    // steps.
    if (device == Device::Ergometer) {
        {
            const std::lock_guard lock(m_RampMutex);
            ++m_RampGeneration;
        }
        m_RampWake.notify_all();
    }
    // No new command reaches the driver now; those under way end before it goes.
    JoinThreads(&device);
    // The driver is let go only after every command thread for the device has ended and dropped
    // its copy.
    driver.reset();
}

void DocumentDeviceControl::ReleaseTreadmillDriver()
{
    ReleaseDriver(Device::Treadmill);
}

void DocumentDeviceControl::ReleaseErgometerDriver()
{
    ReleaseDriver(Device::Ergometer);
    // The next StartBicycle connects again and takes its load as the current one.
    m_ErgometerFirstStart = 1;
}

// ---- the port of the treadmills without a search ----

int ReadSerialPortIndex()
{
    CRegKey key;
    DWORD index = 0;
    // A missing key, a missing value or an index above kLastSerialPortIndex all give -1; the
    // unsigned DWORD cannot be negative.
    if (key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_READ) != ERROR_SUCCESS ||
        key.QueryDWORDValue("SerialPortNumber", index) != ERROR_SUCCESS || index > kLastSerialPortIndex) {
        return -1;
    }
    return static_cast<int>(index);
}

bool SaveSerialPortIndex(int index)
{
    // Out-of-range indexes are refused before the registry is opened; a failed open or write also
    // returns false.
    if (index < 0 || index > kLastSerialPortIndex) {
        return false;
    }
    CRegKey key;
    return key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_ALL_ACCESS) == ERROR_SUCCESS &&
           key.SetDWORDValue("SerialPortNumber", static_cast<DWORD>(index)) == ERROR_SUCCESS;
}

}  // namespace zave::exercise
