// What a whole test sends reaches the treadmill: a stage protocol and a ramp run through the
// device control on each of the five treadmills' simulators, and every start, grade, speed and
// stop the protocol commanded is found among the frames the treadmill received, in order.

#include "control_fixture.h"
#include "zave/core/helpers.h"
#include "zave/devices/device_frames.h"
#include "zave/devices/sim/bonte_device.h"
#include "zave/devices/sim/kip_device.h"
#include "zave/devices/sim/sender_devices.h"
#include "zave/devices/sim/track_master_device.h"
#include "zave/exercise/ergo_protocol.h"
#include "zave/exercise/recording_device_control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace control_test;
using zave::devices::testing::FrameBytes;
using zave::exercise::DeviceCommand;
using zave::exercise::DocumentDeviceControl;

namespace {

// The device control as the protocol and the main frame see it: every command is kept, in the
// order given, and passed on to the document's control.
class PassingControl : public zave::exercise::RecordingDeviceControl {
public:
    explicit PassingControl(DocumentDeviceControl& target) : target_(target) {}
    void StartTreadmill(int speed, int grade) override
    {
        RecordingDeviceControl::StartTreadmill(speed, grade);
        target_.StartTreadmill(speed, grade);
    }
    void SetTreadmillValues(int speed, int grade) override
    {
        RecordingDeviceControl::SetTreadmillValues(speed, grade);
        target_.SetTreadmillValues(speed, grade);
    }
    void StopExerciseDevices() override
    {
        RecordingDeviceControl::StopExerciseDevices();
        target_.StopExerciseDevices();
    }

private:
    DocumentDeviceControl& target_;
};

class AcceptingDialog : public zave::exercise::NextStageDialog {
public:
    int DoModal() override { return zave::exercise::kDialogOk; }
    void EndDialog(int) override {}
};

// The program around the protocol: the clock moves ten seconds at every reading.
class RunningTest : public zave::exercise::ProtocolHost {
public:
    explicit RunningTest(zave::exercise::ExerciseDeviceControl& devices) : devices_(devices) {}
    zave::exercise::ExerciseDeviceControl& GetDeviceControl() override { return devices_; }
    void AddStageChange(const std::string&) override {}
    void SetTestEndTime() override {}
    int GetDisplayedSamples() override { return samples_ += 10000; }
    std::unique_ptr<zave::exercise::NextStageDialog> CreateNextStageDlg(UINT) override
    {
        return std::make_unique<AcceptingDialog>();
    }

private:
    zave::exercise::ExerciseDeviceControl& devices_;
    std::atomic<int> samples_{0};
};

// What one command looks like on a treadmill's wire; a frame matches when the predicate holds.
using FrameMatch = std::function<bool(const std::string& bytes)>;
struct Wire {
    std::function<FrameMatch()> start;
    std::function<FrameMatch(int grade)> grade;  // % x 100
    std::function<FrameMatch(int speed)> speed;  // km/h x 100
    std::function<FrameMatch()> stop;
};

FrameMatch Exactly(std::string bytes)
{
    return [bytes = std::move(bytes)](const std::string& frame) { return frame == bytes; };
}

constexpr int kAny = -1;

// The frame's bytes, each equal to the value given or any where kAny stands.
FrameMatch Bytes(std::vector<int> values)
{
    return [values = std::move(values)](const std::string& frame) {
        if (frame.size() != values.size())
            return false;
        for (std::size_t i = 0; i < values.size(); ++i)
            if (values[i] != kAny && values[i] != int(static_cast<unsigned char>(frame[i])))
                return false;
        return true;
    };
}

FrameMatch BonteData(int speedTenths, int grade)
{
    return [=](const std::string& frame) {
        for (int other = 0; other < 256; ++other)
            if (frame == zave::devices::BonteDataFrame(speedTenths == kAny ? other : speedTenths,
                                                       grade == kAny ? other : grade))
                return true;
        return false;
    };
}

std::string KipCommand(const std::string& command)
{
    return zave::devices::KipFrame(1, command);
}

const Wire kKip{[] { return Exactly(KipCommand("GO")); },
                [](int grade) { return Exactly(KipCommand(zave::devices::KipValueCommand('E', grade / 100.0f))); },
                [](int speed) { return Exactly(KipCommand(zave::devices::KipValueCommand('V', speed / 100.0f))); },
                [] { return Exactly(KipCommand("ST")); }};
const Wire kTrackMaster{
    [] { return Exactly("\xA1"); },
    [](int grade) { return Exactly("\xA4" + zave::devices::TrackMasterDigits(grade / 100)); },
    [](int speed) { return Exactly("\xA3" + zave::devices::TrackMasterDigits(KmhToMph(speed / 100.0))); },
    [] { return Exactly("\xA2"); }};
const Wire kBonte{[] { return Exactly(zave::devices::BonteCommandFrame(zave::devices::kBonteStart)); },
                  [](int grade) { return BonteData(kAny, grade / 100); },
                  [](int speed) { return BonteData(speed / 10, kAny); },
                  [] { return Exactly(zave::devices::BonteCommandFrame(zave::devices::kBonteStop)); }};
// Digistress: run or stop, speed x 15, grade x 2; India: start, speed or grade, one value.
const Wire kDigistress{[] { return Bytes({0xA0, kAny, kAny}); },
                       [](int grade) { return Bytes({0xA0, kAny, grade * 2 / 100}); },
                       [](int speed) { return Bytes({0xA0, speed * 15 / 100, kAny}); },
                       [] { return Bytes({0xAA, kAny, kAny}); }};
const Wire kIndia{[] { return Bytes({0xA0, kAny}); }, [](int grade) { return Bytes({0xA4, grade / 100}); },
                  [](int speed) { return Bytes({0xA3, speed / 10}); }, [] { return Bytes({0xA3, 0}); }};

// What the treadmill must have heard for the commands, in order.
std::vector<FrameMatch> Expected(const Wire& wire, const std::vector<DeviceCommand>& commands)
{
    std::vector<FrameMatch> frames;
    for (const DeviceCommand& command : commands) {
        if (command.operation == "StartTreadmill")
            frames.push_back(wire.start());
        if (command.operation == "StartTreadmill" || command.operation == "SetTreadmillValues") {
            frames.push_back(wire.grade(command.second));
            if (command.first >= 0)
                frames.push_back(wire.speed(command.first));
        }
        if (command.operation == "StopExerciseDevices")
            frames.push_back(wire.stop());
    }
    return frames;
}

// The first expected frame the treadmill never heard after the ones before it; -1 when it heard
// them all in order.
int FirstMissing(const std::vector<FrameMatch>& expected, const std::vector<std::string>& heard)
{
    std::size_t next = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        while (next < heard.size() && !expected[i](heard[next]))
            ++next;
        if (next == heard.size())
            return int(i);
        ++next;
    }
    return -1;
}

bool WaitUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 60000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

class Delivery : public ControlTest {
protected:
    Delivery() { SetConfiguredPortIndex(1); }  // COM2, where each treadmill below is

    // Pre-effort 3 km/h, three Bruce stages, recovery 3 km/h.
    static std::unique_ptr<CErgoProtocol> Bruce()
    {
        auto protocol = std::make_unique<CErgoProtocol>("Bruce", "", "Treadmill");
        protocol->AddStage(std::make_shared<CErgoProtocolStageTreadmill>(300, 0, "Pre", 180, 20));
        protocol->AddStage(std::make_shared<CErgoProtocolStageTreadmill>(270, 1000, "Stage 1", 180, 46));
        protocol->AddStage(std::make_shared<CErgoProtocolStageTreadmill>(400, 1200, "Stage 2", 180, 70));
        protocol->AddStage(std::make_shared<CErgoProtocolStageTreadmill>(550, 1400, "Stage 3", 180, 101));
        protocol->AddStage(std::make_shared<CErgoProtocolStageTreadmill>(300, 0, "Recovery", 180, 20));
        return protocol;
    }

    // A ramp of one minute from 3 to 9 km/h and 0 to 6 %: with the clock moving ten seconds at
    // every reading, each of its commands is whole km/h and whole percent.
    static std::unique_ptr<CErgoProtocol> Ramp()
    {
        auto protocol = std::make_unique<CErgoProtocol>("Protocolo de Rampa", "Rampa", "Treadmill_Rampa");
        protocol->AddStage(std::make_shared<CErgoProtocolStageTreadmill>(300, 0, "Pre", 180, 20));
        protocol->AddStage(std::make_shared<CErgoProtocolStageTreadmill>(600, 300, "Rampa 1", 30, 0));
        protocol->AddStage(std::make_shared<CErgoProtocolStageTreadmill>(900, 600, "Rampa 2", 30, 0));
        protocol->AddStage(std::make_shared<CErgoProtocolStageTreadmill>(300, 0, "Recovery", 180, 20));
        rampa row;
        row.length = 6;
        row.interval = 5;
        row.steps = 2;
        row.startSpeed = 30;
        row.endSpeed = 90;
        row.startGrade = 0;
        row.endGrade = 60;
        protocol->SetRampRow(row);
        protocol->SetRampInterval(20);
        return protocol;
    }

    // Starts the protocol as Start Test does, runs it through every stage by the stage clock and
    // stops the devices; returns what was commanded.
    std::vector<DeviceCommand> Run(CErgoProtocol& protocol)
    {
        auto control = MakeControl();
        PassingControl devices(*control);
        RunningTest test(devices);
        protocol.SetHost(&test);
        protocol.Rewind();
        auto* first = dynamic_cast<CErgoProtocolStageTreadmill*>(protocol.GetCurrentStage());
        devices.StartTreadmill(first->GetSpeed(), first->GetGrade());
        EXPECT_EQ(control->IsTreadmillConnected(), 1);
        protocol.AutoNextStage();
        if (protocol.IsRampStarted()) {  // the start, and six of the ramp's values
            EXPECT_TRUE(WaitUntil([&] { return devices.Count() >= 7; }));
        }
        while (protocol.GetCurrentStageIndex() < protocol.GetStageCount() - 1)
            protocol.AutoNextStage();
        EXPECT_FALSE(protocol.IsRampRunning());
        devices.StopExerciseDevices();
        control->WaitForCommands();
        protocol.SetHost(nullptr);
        return devices.Commands();
    }
};

}  // namespace

TEST_F(Delivery, EveryStartGradeSpeedAndStopOfATestReachesEachTreadmillInOrder)
{
    const struct {
        DWORD type;
        const char* make;
        const Wire* wire;
        std::function<std::unique_ptr<zave::devices::sim::PtyDevice>()> device;
    } cases[] = {
        {1, "Kip", &kKip, [] { return std::make_unique<zave::devices::sim::KipDevice>(1); }},
        {2, "Track Master", &kTrackMaster, [] { return std::make_unique<zave::devices::sim::TrackMasterDevice>(); }},
        {3, "Digistress", &kDigistress, [] { return std::make_unique<zave::devices::sim::DigistressDevice>(); }},
        {4, "Bonte", &kBonte, [] { return std::make_unique<zave::devices::sim::BonteDevice>(); }},
        {5, "India", &kIndia, [] { return std::make_unique<zave::devices::sim::IndiaDevice>(); }},
    };
    for (const auto& c : cases) {
        SetDeviceTypes(c.type, 0);
        for (auto make : {&Delivery::Bruce, &Delivery::Ramp}) {
            std::unique_ptr<CErgoProtocol> protocol = make();
            SCOPED_TRACE(std::string(c.make) + ", " + protocol->GetName());
            host_.SetDeviceType(protocol->GetType());
            std::unique_ptr<zave::devices::sim::PtyDevice> device = c.device();
            device->MapAs("COM2");
            const std::vector<DeviceCommand> commands = Run(*protocol);
            // The stop's last frames may still be on their way.
            const std::vector<FrameMatch> expected = Expected(*c.wire, commands);
            WaitUntil([&] { return FirstMissing(expected, FrameBytes(*device)) < 0; });
            const int missing = FirstMissing(expected, FrameBytes(*device));
            EXPECT_EQ(missing, -1) << "the treadmill never heard command part " << missing << " of "
                                   << expected.size();
            EXPECT_EQ(notifier_.Messages().back().id, zave::exercise::kTreadmillFoundText);
        }
    }
}
