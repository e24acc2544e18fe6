#include "zave/paths.h"
#include "zave/registry.h"
#include "zave/serial_port.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zave::serial {

namespace {

// The n of "COMn" (any case), or 0 when the name is not of that form.
int ComNumber(const std::string& name)
{
    if (name.size() < 4 || name.size() > 6)
        return 0;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i])
            return 0;
    int number = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return 0;
        number = number * 10 + (name[i] - '0');
    }
    return number >= 1 && number <= 255 ? number : 0;
}

}  // namespace

std::string DevicePathForPort(const std::string& name)
{
    if (!name.empty() && name[0] == '/')
        return name;
    const int number = ComNumber(name);
    if (number == 0)
        return {};
    std::string upper = "COM" + std::to_string(number);
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kPortMapKey, KEY_READ) == ERROR_SUCCESS) {
        std::string mapped;
        if (key.QueryStringValue(upper.c_str(), mapped) == ERROR_SUCCESS && !mapped.empty())
            return mapped;
    }
    return "/dev/ttyS" + std::to_string(number - 1);
}

std::string LockFileForDevice(const std::string& devicePath)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // A link such as /dev/serial/by-id/... and the device it names share one lock.
    fs::path device = fs::weakly_canonical(devicePath, error);
    if (error)
        device = devicePath;
    std::string tail = device.string();
    if (tail.rfind("/dev/", 0) == 0)
        tail.erase(0, 5);
    while (!tail.empty() && tail[0] == '/')
        tail.erase(0, 1);
    for (char& c : tail)
        if (c == '/')
            c = '_';

    fs::path folder = "/run/lock";
    if (::access(folder.c_str(), W_OK) != 0) {
        folder = paths::DataRoot() / "lock";
        fs::create_directories(folder, error);
    }
    return (folder / ("LCK.." + tail)).string();
}

}  // namespace zave::serial
