/*
 * Shared support for the driver tests. A global gtest environment loads the English string table
 * before any test runs. RecordingNotifier keeps messages, connection calls and loss reports under
 * one mutex. VirtualClock advances only by the sleeps it is asked for, while ExpiringClock sleeps
 * for real unless an expiry is pending. The DeviceTest fixture resets the settings and maps COM1
 * to COM4 nowhere, hands out a DriverContext whose only sleeps are the waits for answers, and
 * wires a device's chosen replies to clock expiries. At teardown it checks that no expiry was left
 * unused.
 */
#include "zave/testing/exercise/device_test_support.h"

#include "zave/paths.h"
#include "zave/registry.h"
#include "zave/resources.h"
#include "zave/serial_port.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace zave::devices::testing {

namespace {

// The drivers take their messages from the string table, as in the program.
class EnglishTexts : public ::testing::Environment {
public:
    void SetUp() override
    {
        const auto loaded = zave::resources::LoadLanguageLibrary("ZAVE-Eng");
        // Without the library every driver message would be missing, so a failed load fails the
        // environment and reports the loader's error.
        ASSERT_TRUE(loaded.library) << loaded.error;
        zave::resources::SetResourceLibrary(loaded.library);
    }
    void TearDown() override { zave::resources::SetResourceLibrary(nullptr); }
};

// Registration runs during static initialisation, so gtest sets the texts up before the first
// test; gtest takes ownership of the environment.
[[maybe_unused]] ::testing::Environment* const g_englishTexts = ::testing::AddGlobalTestEnvironment(new EnglishTexts);

}  // namespace

// The hook runs after the lock is released, so it may call Messages() or other locked members
// without deadlocking on the non-recursive mutex.
void RecordingNotifier::ShowMessage(UINT stringId, const std::string& text, NoticeKind kind)
{
    {
        std::lock_guard lock(mutex_);
        messages_.push_back({stringId, text, kind});
    }
    if (whileShown)
        whileShown();
}

void RecordingNotifier::SetTreadmillConnected(int connected)
{
    std::lock_guard lock(mutex_);
    connected_.push_back(connected);
}

void RecordingNotifier::DeviceLost(CKipTreadmill&)
{
    {
        std::lock_guard lock(mutex_);
        ++losses_;
    }
    lossReported_.notify_all();
}

int RecordingNotifier::LossReports() const
{
    std::lock_guard lock(mutex_);
    return losses_;
}

bool RecordingNotifier::WaitForLossReports(int count) const
{
    std::unique_lock lock(mutex_);
    // The predicate also covers losses reported before the wait began; after 20 s with losses_
    // still below count the call returns false.
    return lossReported_.wait_for(lock, std::chrono::seconds(20), [&] { return losses_ >= count; });
}

std::vector<Message> RecordingNotifier::Messages() const
{
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<int> RecordingNotifier::ConnectedCalls() const
{
    std::lock_guard lock(mutex_);
    return connected_;
}

// The time is the epoch plus the total slept, so it moves only through Sleep: after 110 ms of
// sleeps Now is the epoch plus 110 ms.
std::chrono::steady_clock::time_point VirtualClock::Now()
{
    std::lock_guard lock(mutex_);
    return std::chrono::steady_clock::time_point(slept_);
}

void VirtualClock::Sleep(std::chrono::milliseconds duration)
{
    {
        std::lock_guard lock(mutex_);
        slept_ += duration;
    }
    // No real time passes here, so yielding gives the device thread a chance to run.
    std::this_thread::yield();
}

std::chrono::milliseconds VirtualClock::Slept() const
{
    std::lock_guard lock(mutex_);
    return slept_;
}

std::chrono::steady_clock::time_point ExpiringClock::Now()
{
    // Each expiry adds an hour to offset_, which puts the deadline of any wait already in progress
    // in the past.
    return std::chrono::steady_clock::now() + std::chrono::steady_clock::duration(offset_.load());
}

void ExpiringClock::Sleep(std::chrono::milliseconds duration)
{
    // Before an expiry is used, this waits up to 10 s of real time until the device's answers have
    // been read. If they never are, the test fails but the expiry still goes ahead.
    if (expiries_.load() > 0 && delivered_) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!delivered_()) {
            if (std::chrono::steady_clock::now() > limit) {
                ADD_FAILURE() << "the device's answer was never read from the line";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    int expiries = expiries_.load();
    while (expiries > 0) {
        // A failed exchange reloads expiries with the current count. If another thread takes the
        // last expiry, the loop ends and the call sleeps for real.
        if (expiries_.compare_exchange_weak(expiries, expiries - 1)) {
            offset_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::hours(1)).count();
            return;
        }
    }
    std::this_thread::sleep_for(duration);
}

void ExpiringClock::ExpireNextWait()
{
    ++expiries_;
}

// Every test starts from empty settings in which COM1 to COM4 lead nowhere, for example COM2 maps
// to /dev/zave-test-no-port-COM2.
DeviceTest::DeviceTest()
{
    zave::registry::ResetForTests();
    for (int n = 1; n <= 4; ++n)
        MapNowhere("COM" + std::to_string(n));
}

void DeviceTest::MapNowhere(const std::string& portName)
{
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, zave::serial::kPortMapKey), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue(portName.c_str(), ("/dev/zave-test-no-port-" + portName).c_str()), ERROR_SUCCESS);
}

DeviceTest::~DeviceTest()
{
    // An expiry left over would have ended a wait it was not meant for: an answer the driver
    // takes was listed as one it does not take.
    EXPECT_EQ(clock_.PendingExpiries(), 0) << "an answer ran out no wait";
    zave::registry::ResetForTests();
}

// With the port, settle, spacing and stop delays at zero, the waits for answers are where the
// driver sleeps on this clock, which is what an expiry relies on.
DriverContext DeviceTest::Context(int replyMs)
{
    DriverContext context;
    context.notifier = &notifier_;
    DeviceTiming& t = context.timing;
    t.clock = &clock_;
    t.kipReply = {1, replyMs};
    t.trackMasterReply = {2, replyMs};
    t.bonteProbe = {2, replyMs};
    t.bonteStart = {2, replyMs};
    t.bonteData = {2, replyMs};
    t.portReopenMs = 0;
    t.ergometerSettleMs = 0;
    t.bontePortSettleMs = 0;
    t.bonteValueSpacingMs = 0;
    t.bonteStopDelayMs = 0;
    t.senderIntervalMs = 2;
    t.indiaStopMs = 30;
    return context;
}

void DeviceTest::RunOutWaitsOn(sim::PtyDevice& device, std::vector<sim::Reply> answers)
{
    // The lambda keeps a reference to device, so the device must outlive every sleep of the driver
    // on clock_.
    clock_.SetAnswersDelivered([&device] { return device.AnswersDelivered(); });
    // For example, the Bonte fixture lists Reply::None, so a device that chooses silence ends the
    // driver's wait at once instead of after replyMs.
    device.SetAnswerListener([this, answers = std::move(answers)](sim::Reply reply) {
        if (std::find(answers.begin(), answers.end(), reply) != answers.end())
            clock_.ExpireNextWait();
    });
}

void DeviceTest::SetConfiguredPortIndex(DWORD index)
{
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE\\General"), ERROR_SUCCESS);
    // Index 1 makes those treadmills open COM2.
    ASSERT_EQ(key.SetDWORDValue("SerialPortNumber", index), ERROR_SUCCESS);
}

std::string DeviceTest::DebugLog()
{
    std::stringstream text;
    // The whole log is copied; a file that cannot be opened yields an empty string.
    text << std::ifstream(zave::paths::MapWindowsPath("C:\\debug_kip.txt"), std::ios::binary).rdbuf();
    return text.str();
}

std::vector<std::string> FrameBytes(const sim::PtyDevice& device)
{
    std::vector<std::string> bytes;
    // Damaged frames are left out, so the tests compare only frames the device accepted.
    for (const sim::Frame& frame : device.ValidFrames())
        bytes.push_back(frame.bytes);
    return bytes;
}

size_t CountFrames(const sim::PtyDevice& device, const std::string& bytes)
{
    size_t count = 0;
    for (const sim::Frame& frame : device.ValidFrames())
        count += frame.bytes == bytes;
    return count;
}

}  // namespace zave::devices::testing
