/*
 * Implements the control tests' shared fixture: FakeHost stands in for the document, keeping the
 * protocol's device type under a mutex so that setting and reading it can happen on different
 * threads, and reloading settings from the settings key into the control it points at. ControlTest
 * writes the two device types there, builds controls with short timings and points the host at
 * each, so that a control's settings reload reaches that same control.
 */
#include "control_fixture.h"

#include "zave/core/print_format.h"
#include "zave/core/settings.h"
#include "zave/registry.h"

namespace control_test {

std::string FakeHost::GetDeviceType()
{
    const std::lock_guard lock(mutex_);
    return type_;
}

void FakeHost::SetDeviceType(std::string type)
{
    const std::lock_guard lock(mutex_);
    type_ = std::move(type);
}

void FakeHost::LoadSettings()
{
    zave::settings::PreferenceBlock preferences;
    CPrintFormat normal;
    CPrintFormat flash;
    zave::settings::LoadSettings(preferences, normal, flash);
    // Assumes MakeControl has already set control; the two device types reach the control only
    // through this reload.
    control->SetTreadmillType(preferences.searchTreadmillOnStartup);
    control->SetBicycleType(preferences.searchBicycleOnStartup);
    ++loads;
}

void ControlTest::SetDeviceTypes(DWORD treadmill, DWORD bicycle)
{
    CRegKey key;
    // An ASSERT failure here returns from this helper only, not from the calling test.
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue("SearchTreadmillOnStartup", treadmill), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue("SearchBicycleOnStartup", bicycle), ERROR_SUCCESS);
}

std::unique_ptr<zave::exercise::DocumentDeviceControl> ControlTest::MakeControl(int replyMs, int commandLockMs,
                                                                                 int loadStepMs)
{
    zave::devices::DriverContext context = Context(replyMs);
    context.timing.commandLockMs = commandLockMs;
    auto control = std::make_unique<zave::exercise::DocumentDeviceControl>(
        host_, context, zave::exercise::ControlTiming{loadStepMs});
    // Valid only while the returned control lives.
    host_.control = control.get();
    return control;
}

std::vector<UINT> ControlTest::MessageIds() const
{
    std::vector<UINT> ids;
    for (const auto& message : notifier_.Messages()) {
        ids.push_back(message.id);
    }
    return ids;
}

std::vector<std::string> FramesWhere(const zave::devices::sim::PtyDevice& device,
                                     bool (*filter)(const std::string& bytes))
{
    std::vector<std::string> frames;
    for (const auto& frame : device.ValidFrames()) {
        if (filter(frame.bytes)) {
            frames.push_back(frame.bytes);
        }
    }
    return frames;
}

}  // namespace control_test
