#pragma once
// The workstation's serial port: a COM port name ("COM1") opened through the port map of the
// settings, in raw mode, with one optional reader thread that waits for received characters.
// Nothing here knows a device protocol; the exercise-device drivers own their ports.

#include "zave/wintypes.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

struct termios;

// Event-mask bit of the reader's wait: characters were received.
constexpr DWORD EV_RXCHAR = 0x0001;
constexpr DWORD MAXDWORD = 0xFFFFFFFF;

// Line format values as the settings and the drivers give them.
constexpr BYTE NOPARITY = 0;
constexpr BYTE ODDPARITY = 1;
constexpr BYTE EVENPARITY = 2;
constexpr BYTE MARKPARITY = 3;
constexpr BYTE SPACEPARITY = 4;
constexpr BYTE ONESTOPBIT = 0;
constexpr BYTE ONE5STOPBITS = 1;
constexpr BYTE TWOSTOPBITS = 2;

// Flow-control flags of CSerialPort::SetFlowControl.
constexpr DWORD SERIAL_FLOW_DSR_DTR = 0x01;
constexpr DWORD SERIAL_FLOW_CTS_RTS = 0x02;
constexpr DWORD SERIAL_FLOW_XON_XOFF = 0x10;

namespace zave::serial::error {
// The codes CSerialPort keeps as its last error.
constexpr DWORD FileNotFound = 2;      // no such port name or device
constexpr DWORD AccessDenied = 5;      // in use by another program, or no permission
constexpr DWORD InvalidHandle = 6;     // the device is not a serial line
constexpr DWORD GenFailure = 31;       // any other failure of the device
constexpr DWORD InvalidParameter = 87; // a rate or format the line cannot take
constexpr DWORD AlreadyExists = 183;   // a reader thread is already running
}  // namespace zave::serial::error

// A reader thread body; its result is the thread's exit code.
using SerialThreadFunction = DWORD (*)(void* context);

class CSerialPort final {
public:
    // Opens the port (see IsOpen for the outcome): 19200 baud 8N1, both handshakes, reads that
    // return at once with what is queued, writes that give up after 1000 ms, both directions
    // purged. The drivers then set their own line.
    explicit CSerialPort(const char* name);
    // Stops the reader thread, purges both directions and closes the port.
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // The device is open and the last operation succeeded.
    BOOL IsOpen() const;
    DWORD GetLastError() const { return lastError_; }
    // Reads what is queued, at most max bytes; with exact the count is max and the read
    // follows the read time-outs. Returns the bytes read; 0 when not open.
    DWORD Read(void* buffer, int max, BOOL exact);
    // Writes within the write time-outs (1000 ms by default); returns the bytes written.
    DWORD Write(const void* buffer, int count);
    // Arms the wait for the events of the event mask.
    BOOL ArmEventWait();
    // The events that ended the armed wait (waiting for one when wait is TRUE); 0 when the
    // wait was ended by a change of the event mask, failed, or has nothing yet.
    DWORD GetEvent(BOOL wait);

    BOOL SetBaudRate(DWORD baud);
    BOOL SetFormat(BYTE parity, BYTE dataBits, BYTE stopBits);
    BOOL SetFlowControl(DWORD flags, WORD xonLimit, WORD xoffLimit, char xonChar, char xoffChar);
    BOOL SetQueueSizes(DWORD inQueue, DWORD outQueue);
    BOOL SetReadTimeouts(DWORD interval, DWORD multiplier, DWORD constant);
    BOOL SetWriteTimeouts(DWORD multiplier, DWORD constant);
    // Setting the mask ends a pending wait; a mask of 0 makes every later wait end at once.
    BOOL SetEventMask(DWORD mask);

    // Starts the reader thread with the context (the port itself when null); FALSE with
    // AlreadyExists when one is running.
    BOOL StartReader(SerialThreadFunction function, void* context);
    // Ends the reader's wait, joins the thread and returns its exit code (0 when none ran).
    DWORD StopReader();

private:
    void Configure();
    bool ApplyTermios(const void* termiosRecord);
    void SetError(DWORD code) { lastError_ = code; }
    void SetErrorFromErrno(int err);
    bool BeginOnOpenPort();
    // A setting of the open port, kept by `keep`; FALSE, with nothing kept, on a closed port.
    template <class Keep>
    BOOL KeepSetting(Keep keep)
    {
        if (!BeginOnOpenPort())
            return FALSE;
        keep();
        return TRUE;
    }
    bool ReadLineSettings(termios& line);
    void Wake();

    std::string name_;
    std::string devicePath_;
    std::string lockFile_;
    int fd_ = -1;
    int wakeFd_ = -1;
    std::atomic<DWORD> lastError_{0};
    std::atomic<DWORD> eventMask_{0};
    std::atomic<DWORD> readInterval_{MAXDWORD};
    std::atomic<DWORD> readMultiplier_{0};
    std::atomic<DWORD> readConstant_{0};
    std::atomic<DWORD> writeMultiplier_{0};
    std::atomic<DWORD> writeConstant_{1000};
    DWORD inQueue_ = 4096;
    DWORD outQueue_ = 4096;
    WORD xonLimit_ = 100;
    WORD xoffLimit_ = 100;
    std::atomic<bool> stopping_{false};
    std::thread reader_;
    std::atomic<DWORD> readerExitCode_{0};
};

namespace zave::serial {

// The settings key that maps port names to devices: HKEY_LOCAL_MACHINE, one string value per
// name ("COM1"="/dev/ttyUSB0"). A missing value maps COMn to /dev/ttyS(n-1).
inline constexpr const char* kPortMapKey = "Software\\Quenvar\\ZAVE\\SerialPorts";

// The device path for a port name: "COMn" (any case) through the map, or a path that starts
// with "/" as it stands; "" for any other name.
std::string DevicePathForPort(const std::string& name);

// One port the machine offers, as the port dialog lists it.
struct SerialPortEntry {
    int comNumber = 0;    // the n of the COMn name that reaches the device; 0 when none does yet
    std::string device;   // the device path
    bool present = true;  // the device exists
    bool operator==(const SerialPortEntry&) const = default;
};

// Where serial devices are looked for; tests give folders of their own.
struct SerialDeviceRoots {
    std::string dev = "/dev";
    std::string sysTty = "/sys/class/tty";
};

// The serial devices of the machine: every ttyUSB*, ttyACM* and the ttyS* behind which the kernel
// found a UART (a sysfs "type" other than 0), by kind, then by number.
std::vector<std::string> ListSerialDevices(const SerialDeviceRoots& roots = {});

// The ports to choose from: every COMn the port map names (present or not), then the standard
// name COMn of each ttyS(n-1) device that the map leaves to it, then each other device that no
// name reaches yet (number 0). Named ports by number, the unnamed after them.
std::vector<SerialPortEntry> ListSerialPorts(const SerialDeviceRoots& roots = {});

// The COM number that reaches the device: the map's name for it, else its standard name. A
// device without either gets the first number from 1 on that the map leaves free and whose
// standard device does not exist, written into the map. 0 when none can be given.
int ComNumberForDevice(const std::string& device, const SerialDeviceRoots& roots = {});

// The lock file that marks a device as in use: /run/lock when this process may write there,
// else the "lock" folder of the data root; named LCK.. and the device's path below /dev.
std::string LockFileForDevice(const std::string& devicePath);

}  // namespace zave::serial
