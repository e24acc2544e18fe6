// Every driver against its simulated device with the cable pulled during the test: the driver
// is lost, reports it once, sends nothing more, and its port closes.

#include "zave/testing/exercise/device_test_support.h"
#include "zave/devices/kip_bicycle.h"
#include "zave/devices/sim/bonte_device.h"
#include "zave/devices/sim/kip_device.h"
#include "zave/devices/sim/sender_devices.h"
#include "zave/devices/sim/track_master_device.h"
#include "zave/devices/track_master.h"
#include "zave/devices/treadmill_bonte.h"
#include "zave/devices/treadmill_digistress.h"
#include "zave/devices/treadmill_india.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zave::devices;
using namespace zave::devices::testing;

namespace {

class DeviceLoss : public DeviceTest {
protected:
    DeviceLoss() { SetConfiguredPortIndex(2); }  // COM3, where every device below is
};

template <class Device, class... Args>
std::function<std::unique_ptr<sim::PtyDevice>()> Make(Args... args)
{
    return [=] { return std::unique_ptr<sim::PtyDevice>(new Device(args...)); };
}

template <class Driver>
std::unique_ptr<CKipTreadmill> Drive(const DriverContext& context)
{
    return std::make_unique<Driver>(context);
}

BOOL SetGrade(CKipTreadmill& driver)
{
    return driver.SetGrade(1.0f);
}

}  // namespace

TEST_F(DeviceLoss, EveryDriverFindsItsDeviceGoneReportsItOnceAndSendsNothingMore)
{
    const struct {
        const char* name;
        std::function<std::unique_ptr<sim::PtyDevice>()> device;
        std::unique_ptr<CKipTreadmill> (*driver)(const DriverContext&);
        BOOL (*command)(CKipTreadmill&);  // none for the write-only treadmills, which keep values
    } cases[] = {
        {"Kip treadmill", Make<sim::KipDevice>(1), &Drive<CKipTreadmill>, &SetGrade},
        {"Track Master", Make<sim::TrackMasterDevice>(), &Drive<CTrackMaster>, &SetGrade},
        {"Bonte", Make<sim::BonteDevice>(), &Drive<CTreadmill_Bonte>, &SetGrade},
        {"Digistress", Make<sim::DigistressDevice>(), &Drive<CTreadmill_Digistress>, nullptr},
        {"India", Make<sim::IndiaDevice>(), &Drive<CTreadmill_India>, nullptr},
        {"Kip ergometer", Make<sim::KipDevice>(2), &Drive<CKipBicycle>,
         [](CKipTreadmill& d) { return static_cast<CKipBicycle&>(d).SetLoad(100); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int reportsBefore = notifier_.LossReports();
        std::unique_ptr<sim::PtyDevice> device = c.device();
        device->MapAs("COM3");
        std::unique_ptr<CKipTreadmill> driver = c.driver(Context(200));
        ASSERT_EQ(driver->FindPort(), 3);
        ASSERT_TRUE(driver->Start());
        EXPECT_FALSE(driver->IsLost());
        EXPECT_EQ(driver->PortName(), "COM3");

        device->Unplug();
        // The reader (or the sender loop) finds the line gone by itself.
        ASSERT_TRUE(notifier_.WaitForLossReports(reportsBefore + 1));
        EXPECT_TRUE(driver->IsLost());
        if (c.command) {
            EXPECT_FALSE(c.command(*driver));
        }
        EXPECT_EQ(notifier_.LossReports(), reportsBefore + 1);
        EXPECT_TRUE(driver->TakeLoss());
        EXPECT_FALSE(driver->TakeLoss());
        driver->ClosePort();
        EXPECT_FALSE(driver->IsPortOpen());
        driver.reset();
    }
}

TEST_F(DeviceLoss, AWriteThatFailsMarksTheBonteTreadmillLostInsteadOfAnsweringTrue)
{
    sim::BonteDevice device;
    device.MapAs("COM3");
    CTreadmill_Bonte driver(Context(200));
    ASSERT_EQ(driver.FindPort(), 3);
    EXPECT_TRUE(driver.SetValues(5.0f, 2.0f));
    device.Unplug();
    // Whichever comes first, the write or the reader, the next data frame fails.
    EXPECT_FALSE(driver.SetValues(6.0f, 2.0f));
    EXPECT_TRUE(driver.IsLost());
    EXPECT_FALSE(driver.Start());
}
