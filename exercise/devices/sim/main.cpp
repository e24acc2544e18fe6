// Plays an exercise device on a pseudo-terminal, so the workstation can drive a simulated
// treadmill or ergometer as if it stood on a serial port. Prints every frame it receives.

#include "zave/devices/sim/bonte_device.h"
#include "zave/devices/sim/kip_device.h"
#include "zave/devices/sim/sender_devices.h"
#include "zave/devices/sim/track_master_device.h"
#include "zave/paths.h"
#include "zave/registry.h"
#include "zave/serial_port.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

using namespace zave::devices::sim;

namespace {

void Usage()
{
    std::fprintf(stderr,
                 "Usage: zave-device-sim DEVICE [--port COMn] [--reply POLICY] [--late-ms N]\n"
                 "  DEVICE  kip | ergometer | trackmaster | bonte | digistress | india\n"
                 "  --port  names the simulated line as this port in the settings' port map while\n"
                 "          the simulator runs (the earlier value comes back when it ends)\n"
                 "  --reply how the device answers: ack (default), echo, alt-ack, none, late,\n"
                 "          split, two-frames, garbage, wrong-checksum\n"
                 "  --late-ms the delay of a late answer (default 500)\n"
                 "Ends on Ctrl-C.\n");
}

// Unknown kinds give nullptr, which main answers with the usage text. The kip and ergometer kinds
// differ only in the address, and a device's constructor throws when no pseudo-terminal can be
// opened.
std::unique_ptr<PtyDevice> MakeDevice(const std::string& kind)
{
    if (kind == "kip")
        return std::make_unique<KipDevice>(1);
    if (kind == "ergometer")
        return std::make_unique<KipDevice>(2);
    if (kind == "trackmaster")
        return std::make_unique<TrackMasterDevice>();
    if (kind == "bonte")
        return std::make_unique<BonteDevice>();
    if (kind == "digistress")
        return std::make_unique<DigistressDevice>();
    if (kind == "india")
        return std::make_unique<IndiaDevice>();
    return nullptr;
}

// Writes a port-map value and puts the earlier one back when it goes.
class PortMapping {
public:
    // Reads the port's current value first, so the destructor knows whether to put it back or
    // delete it; the key is created if absent.
    PortMapping(const std::string& port, const std::string& device) : port_(port)
    {
        CRegKey key;
        key.Create(HKEY_LOCAL_MACHINE, zave::serial::kPortMapKey);
        hadValue_ = key.QueryStringValue(port_.c_str(), previous_) == ERROR_SUCCESS;
        key.SetStringValue(port_.c_str(), device.c_str());
    }
    ~PortMapping()
    {
        CRegKey key;
        // If the key cannot be opened any more, the value is left as it stands.
        if (key.Open(HKEY_LOCAL_MACHINE, zave::serial::kPortMapKey) != ERROR_SUCCESS)
            return;
        if (hadValue_)
            key.SetStringValue(port_.c_str(), previous_.c_str());
        else
            key.DeleteValue(port_.c_str());
    }

private:
    std::string port_;
    std::string previous_;
    bool hadValue_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    // No arguments end with status 2 and --help with 0, both after the usage text.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        Usage();
        return argc < 2 ? 2 : 0;
    }
    const std::string kind = argv[1];
    std::string port;
    Reply reply = Reply::Ack;
    int lateMs = 500;
    // Options come in pairs, option then value. An option without its value, or an unknown option,
    // prints the usage text and ends with status 2.
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            Usage();
            return 2;
        }
        const std::string value = argv[++i];
        if (option == "--port") {
            port = value;
        } else if (option == "--reply") {
            if (!ParseReplyName(value, reply)) {
                std::fprintf(stderr, "Unknown reply policy: %s\n", value.c_str());
                return 2;
            }
        } else if (option == "--late-ms") {
            // A value that is not a number gives 0 here, so late answers go out at once.
            lateMs = std::atoi(value.c_str());
        } else {
            Usage();
            return 2;
        }
    }

    // Signals are taken by sigwait below, on this thread only.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before the device exists, because its thread, started in the constructor, inherits
    // this mask; SIGINT and SIGTERM then reach only the sigwait below.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::unique_ptr<PtyDevice> device;
    try {
        device = MakeDevice(kind);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    // A null device means the kind named none of the six devices.
    if (!device) {
        Usage();
        return 2;
    }
    device->SetDefaultReply(reply);
    device->SetLateDelay(std::chrono::milliseconds(lateMs));

    std::printf("Simulated %s on %s, answering: %s\n", kind.c_str(), device->SlavePath().c_str(), ReplyName(reply));
    std::unique_ptr<PortMapping> mapping;
    if (!port.empty()) {
        // The mapping lives until main returns and then puts back the previous port-map value.
        mapping = std::make_unique<PortMapping>(port, device->SlavePath());
        std::printf("%s names it in the settings under %s\n", port.c_str(), zave::paths::DataRoot().c_str());
        if (kind == "bonte" || kind == "digistress" || kind == "india")
            std::printf("This treadmill is opened on the port chosen in the port dialog: choose %s there.\n",
                        port.c_str());
    }
    std::fflush(stdout);

    // Frame times are printed relative to this moment.
    const auto start = std::chrono::steady_clock::now();
    std::mutex printing;
    // The listener runs on the device's thread, once for every recorded frame, bad ones included.
    device->SetFrameListener([&](const Frame& frame) {
        const double seconds = std::chrono::duration<double>(frame.time - start).count();
        std::lock_guard lock(printing);
        // Each line gives seconds since start, ok or BAD, the bytes in hex and what the device
        // made of them.
        std::printf("%10.3f s  %-7s %-40s %s\n", seconds, frame.valid ? "ok" : "BAD", Hex(frame.bytes).c_str(),
                    frame.what.c_str());
        std::fflush(stdout);
    });

    int signal = 0;
    // Blocks until Ctrl-C or SIGTERM while the device answers on its own thread.
    sigwait(&signals, &signal);
    // Drops the listener, which refers to main's locals, before they go out of scope.
    device->SetFrameListener(nullptr);
    std::printf("Simulator ends.\n");
    // Returning destroys the port mapping first, restoring the earlier value, and then the device,
    // which stops its thread and closes the line.
    return 0;
}
