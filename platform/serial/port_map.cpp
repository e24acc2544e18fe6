/*
 * Resolves COM-style port names to device paths and back, using one registry key (kPortMapKey
 * under HKEY_LOCAL_MACHINE) as the name map, and the device and sysfs folders of SerialDeviceRoots
 * to find the machine's serial lines. ReadPortMap and ComNumber turn the map into numbered
 * entries. ListSerialDevices scans for devices, and ListSerialPorts merges that scan with the map
 * for display. ComNumberForDevice picks a number for a device and is the only function that writes
 * to the map. DevicePathForPort resolves a name for opening, and LockFileForDevice derives the
 * lock path that CSerialPort takes before opening.
 */
#include "zave/paths.h"
#include "zave/registry.h"
#include "zave/serial_port.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

namespace zave::serial {

namespace {

// The n of "COMn" (any case), or 0 when the name is not of that form.
int ComNumber(const std::string& name)
{
    // Names COM1 through COM255 take 4 to 6 characters. The prefix is compared without case, so
    // "com3" gives 3 and "COM007" gives 7, while "COM0" and "COM256" fail the range check below
    // and give 0.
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

constexpr int kLastComNumber = 255;

// The COM names of the port map, by number, with the device each names.
std::map<int, std::string> ReadPortMap()
{
    // Values whose name is not of the COMn form, or whose device is empty, are skipped. If "com3"
    // and "COM3" both exist, both land on key 3 and the one enumerated later wins.
    std::map<int, std::string> names;
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kPortMapKey, KEY_READ) != ERROR_SUCCESS)
        return names;
    std::string name;
    // Enumeration stops at the first index that does not succeed, so the map holds only the values
    // before any gap or error.
    for (DWORD i = 0; key.EnumValue(i, name) == ERROR_SUCCESS; ++i) {
        std::string device;
        if (const int number = ComNumber(name);
            number > 0 && key.QueryStringValue(name.c_str(), device) == ERROR_SUCCESS && !device.empty())
            names[number] = device;
    }
    return names;
}

bool Exists(const std::string& path)
{
    std::error_code error;
    // The error_code overload never throws; a path that cannot be checked counts as absent, as
    // does an empty one.
    return !path.empty() && std::filesystem::exists(path, error);
}

// Two paths reach one device: the same text, or the same file after links are followed.
bool SameDevice(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    std::error_code ea, eb;
    // weakly_canonical follows links, so "/dev/serial/by-id/x" and the "/dev/ttyUSB0" it points at
    // compare equal. If either path fails to resolve, only identical text matches.
    const auto ca = std::filesystem::weakly_canonical(a, ea);
    const auto cb = std::filesystem::weakly_canonical(b, eb);
    return !ea && !eb && ca == cb;
}

// The k of "<dev>/ttySk", or -1.
int StandardIndex(const std::string& device, const SerialDeviceRoots& roots)
{
    // The prefix is built from roots.dev, so test folders work too. For example "/dev/ttyS3" gives
    // 3, while "/dev/ttyS" (nothing after the prefix) and "/dev/ttySx" give -1.
    const std::string prefix = (std::filesystem::path(roots.dev) / "ttyS").string();
    if (device.size() <= prefix.size() || device.compare(0, prefix.size(), prefix) != 0)
        return -1;
    int k = 0;
    for (std::size_t i = prefix.size(); i < device.size(); ++i) {
        // k is tested before each new digit is added, so long digit runs stop early: 255 can still
        // become 2559, but a further digit returns -1. Callers bound the result with k <
        // kLastComNumber.
        if (!std::isdigit(static_cast<unsigned char>(device[i])) || k > kLastComNumber)
            return -1;
        k = k * 10 + (device[i] - '0');
    }
    return k;
}

std::string StandardDevice(int number, const SerialDeviceRoots& roots)
{
    // The standard device for COMn is ttyS(n-1); for example 1 gives "<dev>/ttyS0".
    return (std::filesystem::path(roots.dev) / ("ttyS" + std::to_string(number - 1))).string();
}

// A ttyS device stands for a UART only when the kernel found one behind it (type 0 is none);
// without the sysfs entry it counts.
bool HasUart(const std::string& name, const SerialDeviceRoots& roots)
{
    // The type file is read from roots.sysTty/<name>/type. A missing or unreadable file leaves
    // value at -1 and counts as a UART.
    std::ifstream type(std::filesystem::path(roots.sysTty) / name / "type");
    int value = -1;
    if (!(type >> value))
        return true;
    return value != 0;
}

}  // namespace

std::vector<std::string> ListSerialDevices(const SerialDeviceRoots& roots)
{
    struct Found {
        int kind;
        long number;
        std::string path;
    };
    // The index into kKinds is the primary sort key, so ttyS devices come first, then ttyUSB, then
    // ttyACM.
    static const char* const kKinds[] = {"ttyS", "ttyUSB", "ttyACM"};
    std::vector<Found> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(roots.dev, error)) {
        const std::string name = entry.path().filename().string();
        for (int kind = 0; kind < 3; ++kind) {
            const std::string prefix = kKinds[kind];
            // A bare "ttyS" with no digits is skipped here. Digit runs are capped at 6 below, so
            // std::stol cannot overflow.
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
                continue;
            const std::string digits = name.substr(prefix.size());
            if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
                continue;
            if (kind == 0 && !HasUart(name, roots))
                continue;
            found.push_back({kind, std::stol(digits), entry.path().string()});
        }
    }
    // Sorting on the parsed number, not the text, puts ttyUSB10 after ttyUSB2.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.kind != b.kind ? a.kind < b.kind : a.number < b.number; });
    std::vector<std::string> devices;
    for (const Found& f : found)
        devices.push_back(f.path);
    return devices;
}

std::vector<SerialPortEntry> ListSerialPorts(const SerialDeviceRoots& roots)
{
    const std::map<int, std::string> map = ReadPortMap();
    std::vector<SerialPortEntry> named;
    std::vector<SerialPortEntry> unnamed;
    // Every map entry is listed, even when its device is gone; present is false in that case.
    for (const auto& [number, device] : map)
        named.push_back({number, device, Exists(device)});
    for (const std::string& device : ListSerialDevices(roots)) {
        // A device the map already names is not listed again. SameDevice lets a by-id link in the
        // map match the device it points at.
        const bool mapped = std::any_of(map.begin(), map.end(), [&](const auto& m) { return SameDevice(m.second, device); });
        if (mapped)
            continue;
        const int k = StandardIndex(device, roots);
        // ttySk gets the standard name COM(k+1) only when the map does not use that number for
        // another device. For example, if the map has COM2 elsewhere, ttyS1 falls to the unnamed
        // list with number 0.
        if (k >= 0 && k < kLastComNumber && !map.count(k + 1))
            named.push_back({k + 1, device, true});
        else
            unnamed.push_back({0, device, true});
    }
    // Map numbers and standard numbers never collide because of the map.count check above, so no
    // two entries share a number after the sort.
    std::sort(named.begin(), named.end(),
              [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.comNumber < b.comNumber; });
    named.insert(named.end(), unnamed.begin(), unnamed.end());
    return named;
}

int ComNumberForDevice(const std::string& device, const SerialDeviceRoots& roots)
{
    if (device.empty())
        return 0;
    const std::map<int, std::string> map = ReadPortMap();
    for (const auto& [number, mapped] : map)
        if (SameDevice(mapped, device))
            return number;
    if (const int k = StandardIndex(device, roots); k >= 0 && k < kLastComNumber && !map.count(k + 1))
        return k + 1;
    // Numbers the map uses, or whose standard ttyS device exists, are passed over. For example,
    // with COM1 in the map and ttyS0 to ttyS3 present, COM1 to COM4 are skipped and COM5 is
    // written.
    for (int number = 1; number <= kLastComNumber; ++number) {
        if (map.count(number) || Exists(StandardDevice(number, roots)))
            continue;
        CRegKey key;
        const std::string name = "COM" + std::to_string(number);
        // If the key cannot be created or the value cannot be stored, 0 is returned, so a caller
        // never gets a number the map does not hold.
        if (key.Create(HKEY_LOCAL_MACHINE, kPortMapKey) != ERROR_SUCCESS ||
            key.SetStringValue(name.c_str(), device.c_str()) != ERROR_SUCCESS)
            return 0;
        return number;
    }
    return 0;
}

std::string DevicePathForPort(const std::string& name)
{
    // An absolute path bypasses the map entirely.
    if (!name.empty() && name[0] == '/')
        return name;
    const int number = ComNumber(name);
    if (number == 0)
        return {};
    // The lookup uses the normalised name, so "com03" reads the value "COM3".
    std::string upper = "COM" + std::to_string(number);
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kPortMapKey, KEY_READ) == ERROR_SUCCESS) {
        std::string mapped;
        if (key.QueryStringValue(upper.c_str(), mapped) == ERROR_SUCCESS && !mapped.empty())
            return mapped;
    }
    // This fallback uses "/dev" itself, not a SerialDeviceRoots folder.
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
    // The path is reduced to a file name. For example, a by-id link that resolves to
    // "/dev/ttyUSB0" gives "ttyUSB0", and a path outside /dev such as "/tmp/p" gives "tmp_p".
    if (tail.rfind("/dev/", 0) == 0)
        tail.erase(0, 5);
    while (!tail.empty() && tail[0] == '/')
        tail.erase(0, 1);
    for (char& c : tail)
        if (c == '/')
            c = '_';

    fs::path folder = "/run/lock";
    // /run/lock is used only when this process can write there. Otherwise the data root's "lock"
    // folder is created, and a failure to create it is not reported.
    if (::access(folder.c_str(), W_OK) != 0) {
        folder = paths::DataRoot() / "lock";
        fs::create_directories(folder, error);
    }
    return (folder / ("LCK.." + tail)).string();
}

}  // namespace zave::serial
