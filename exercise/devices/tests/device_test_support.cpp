#include "device_test_support.h"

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
        ASSERT_TRUE(loaded.library) << loaded.error;
        zave::resources::SetResourceLibrary(loaded.library);
    }
    void TearDown() override { zave::resources::SetResourceLibrary(nullptr); }
};

[[maybe_unused]] ::testing::Environment* const g_englishTexts = ::testing::AddGlobalTestEnvironment(new EnglishTexts);

}  // namespace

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
    std::this_thread::yield();
}

std::chrono::milliseconds VirtualClock::Slept() const
{
    std::lock_guard lock(mutex_);
    return slept_;
}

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
    zave::registry::ResetForTests();
}

DriverContext DeviceTest::Context(int replyMs)
{
    DriverContext context;
    context.notifier = &notifier_;
    DeviceTiming& t = context.timing;
    t.kipReply = {1, replyMs};
    t.trackMasterReply = {2, replyMs};
    t.bonteProbe = {2, replyMs};
    t.bonteStart = {2, replyMs};
    t.portReopenMs = 0;
    t.ergometerSettleMs = 0;
    t.bontePortSettleMs = 0;
    t.bonteValueSpacingMs = 0;
    t.bonteStopDelayMs = 0;
    t.senderIntervalMs = 2;
    t.indiaStopMs = 30;
    return context;
}

void DeviceTest::SetConfiguredPortIndex(DWORD index)
{
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE\\General"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue("SerialPortNumber", index), ERROR_SUCCESS);
}

std::string DeviceTest::DebugLog()
{
    std::stringstream text;
    text << std::ifstream(zave::paths::MapWindowsPath("C:\\debug_kip.txt"), std::ios::binary).rdbuf();
    return text.str();
}

std::vector<std::string> FrameBytes(const sim::PtyDevice& device)
{
    std::vector<std::string> bytes;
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
