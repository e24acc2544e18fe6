/*
 * Tests for CSerialPort and the serial port map, run against a pseudo-terminal that stands in for
 * the far end of the line. The SerialPort fixture resets the registry before and after each test
 * and maps COM1 to the pseudo-terminal's slave path, so each port opens a real terminal device.
 * Tests then read the line settings back through the slave descriptor, and they exchange bytes
 * through the master. Reader tests pass RecordingReader and a Received record to StartReader, so a
 * second thread collects bytes while the test polls with Eventually. The map tests build a fake
 * device and sysfs tree in a temporary folder and check how devices are listed, named and
 * numbered.
 */
#include "zave/serial_port.h"

#include "zave/testing/temp_data_root.h"
#include "zave/registry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The far end of a line: the master side of a pseudo-terminal, whose slave path the port
// map names as COM1. The slave stays open here too, so the master never sees a hang-up
// while ports open and close on it.
class PtyLine {
public:
    // Opens the pair with raw settings, so the line passes bytes unchanged from the start. The
    // master is made non-blocking, so a read after poll returns only what is already there.
    PtyLine()
    {
        termios raw {};
        ::cfmakeraw(&raw);
        char name[128] = {};
        // A failure is recorded but the test goes on with both descriptors at -1, so later calls
        // on the line fail.
        if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0)
            ADD_FAILURE() << "openpty failed";
        slavePath_ = name;
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    // Closes both ends; CloseMaster sets master_ to -1, so closing it again here does nothing
    // after a test has already hung up.
    ~PtyLine()
    {
        CloseMaster();
        if (slave_ >= 0)
            ::close(slave_);
    }
    void CloseMaster()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }
    const std::string& SlavePath() const { return slavePath_; }
    // Because the master is non-blocking, a write it cannot take whole comes back short, and the
    // assertion fails the test.
    void Send(const std::string& bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }
    // Reads until `count` bytes came or a generous time passed.
    std::string Receive(size_t count)
    {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (got.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd wait{master_, POLLIN, 0};
            if (::poll(&wait, 1, 50) > 0) {
                char buffer[256];
                const ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n > 0)
                    got.append(buffer, static_cast<size_t>(n));
            }
        }
        return got;
    }
    // Terminal settings belong to the device, not to one descriptor, so reading them through the
    // slave kept here shows what the port under test set on its own open of the same slave.
    termios LineSettings() const
    {
        termios line {};
        ::tcgetattr(slave_, &line);
        return line;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

class SerialPort : public ::testing::Test {
protected:
    // The registry is reset before mapping, so only COM1 exists when each test starts; the
    // destructor resets it again so nothing carries into the next test.
    SerialPort()
    {
        zave::registry::ResetForTests();
        Map("COM1", line_.SlavePath());
    }
    ~SerialPort() override { zave::registry::ResetForTests(); }

    // Writes one name-to-device value under the port map key; calling it with a name already there
    // replaces that mapping.
    static void Map(const char* name, const std::string& device)
    {
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, zave::serial::kPortMapKey), ERROR_SUCCESS);
        ASSERT_EQ(key.SetStringValue(name, device.c_str()), ERROR_SUCCESS);
    }

    zave::testing::TempDataRoot root_;
    // Declared after root_, so root_ is built first and torn down last, around the line.
    PtyLine line_;
};

// The reader body the drivers use, recording what it hands on.
struct Received {
    CSerialPort* port = nullptr;
    std::atomic<bool> mayStart{true};  // the reader touches the port only once this is set
    std::mutex mutex;
    std::string bytes;
    std::atomic<bool> ended{false};
    std::string Bytes()
    {
        std::lock_guard lock(mutex);
        return bytes;
    }
};

// Sets the event mask to EV_RXCHAR and arms a wait; it returns -1 if the first arm fails. Each
// event that carries EV_RXCHAR leads to a non-blocking read whose bytes are appended under the
// mutex, and then the wait is armed again. Any event without EV_RXCHAR ends the loop and sets
// ended, which is how stopping, deleting or hanging up is seen in the tests.
DWORD RecordingReader(void* context)
{
    auto* received = static_cast<Received*>(context);
    while (!received->mayStart)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CSerialPort* port = received->port;
    port->SetEventMask(EV_RXCHAR);
    if (!port->ArmEventWait())
        return static_cast<DWORD>(-1);
    while (port->GetEvent(TRUE) & EV_RXCHAR) {
        char buffer[1024];
        const DWORD n = port->Read(buffer, sizeof buffer, FALSE);
        if (n > 0) {
            std::lock_guard lock(received->mutex);
            received->bytes.append(buffer, n);
        }
        port->ArmEventWait();
    }
    received->ended = true;
    return 0;
}

// Checks the predicate every 2 ms for up to 10 s and returns false on time-out, so
// ASSERT_TRUE(Eventually(...)) fails instead of waiting forever.
template <typename Predicate>
bool Eventually(Predicate predicate)
{
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

}  // namespace

// A machine with one real UART (ttyS0), a phantom ttyS1, two USB adapters and a modem line;
// the map names one adapter COM3 and a pseudo-terminal that is gone COM9.
TEST(SerialPortMap, ThePortListShowsTheMachinesLinesAndNamesANewOneWhenChosen)
{
    zave::testing::TempDataRoot root;
    zave::registry::ResetForTests();
    zave::testing::TempDir dir;
    const std::filesystem::path dev = dir.path() / "dev";
    const std::filesystem::path sys = dir.path() / "sys";
    std::filesystem::create_directories(dev);
    // ttySx, tty5 and null are files in dev that the expected list leaves out; ttyS1 is left out
    // too because its sys type is 0, while ttyS0 has type 4.
    for (const char* name : {"ttyS0", "ttyS1", "ttyUSB0", "ttyUSB10", "ttyACM1", "ttySx", "tty5", "null"})
        std::ofstream(dev / name) << "";
    for (const auto& [name, type] : {std::pair{"ttyS0", "4\n"}, std::pair{"ttyS1", "0\n"}}) {
        std::filesystem::create_directories(sys / name);
        std::ofstream(sys / name / "type") << type;
    }
    const zave::serial::SerialDeviceRoots roots{dev.string(), sys.string()};
    auto at = [&](const char* name) { return (dev / name).string(); };
    using Entry = zave::serial::SerialPortEntry;

    EXPECT_EQ(zave::serial::ListSerialDevices(roots),
              (std::vector<std::string>{at("ttyS0"), at("ttyUSB0"), at("ttyUSB10"), at("ttyACM1")}));
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, zave::serial::kPortMapKey), ERROR_SUCCESS);
    key.SetStringValue("COM3", at("ttyUSB0").c_str());
    key.SetStringValue("COM9", "/nowhere/pts/9");
    // COM1 comes from ttyS0 being the standard device for that number, COM9 points at a path that
    // does not exist and is marked false, and listed devices with no name get number 0.
    EXPECT_EQ(zave::serial::ListSerialPorts(roots),
              (std::vector<Entry>{{1, at("ttyS0"), true},
                                  {3, at("ttyUSB0"), true},
                                  {9, "/nowhere/pts/9", false},
                                  {0, at("ttyUSB10"), true},
                                  {0, at("ttyACM1"), true}}));

    // Named devices keep their names; an unnamed one gets the first number whose standard
    // device is absent (COM1 and COM2 stand for ttyS0 and ttyS1, COM3 is taken).
    EXPECT_EQ(zave::serial::ComNumberForDevice(at("ttyUSB0"), roots), 3);
    EXPECT_EQ(zave::serial::ComNumberForDevice(at("ttyS0"), roots), 1);
    // ttyUSB10 has no name: COM1 and COM2 stand for ttyS0 and ttyS1, which are both present in
    // dev, and COM3 is mapped, so the first free number is 4.
    EXPECT_EQ(zave::serial::ComNumberForDevice(at("ttyUSB10"), roots), 4);
    // A second call returns 4 again rather than 5, because the first call wrote the name into the
    // map, as the next line checks.
    EXPECT_EQ(zave::serial::ComNumberForDevice(at("ttyUSB10"), roots), 4);
    EXPECT_EQ(zave::serial::DevicePathForPort("COM4"), at("ttyUSB10"));
    // After naming, ttyUSB10 sits third with number 4, ahead of COM9.
    EXPECT_EQ(zave::serial::ListSerialPorts(roots)[2], (Entry{4, at("ttyUSB10"), true}));
    EXPECT_EQ(zave::serial::ComNumberForDevice("", roots), 0);
    zave::registry::ResetForTests();
}

// COMn maps to /dev/ttyS(n-1) whatever the case, an absolute path passes through unchanged, and
// other names, COM0 and bare COM give an empty path. A map entry overrides only its own name.
TEST(SerialPortMap, ComNamesMapThroughTheSettingsOrToTheStandardDevices)
{
    zave::testing::TempDataRoot root;
    zave::registry::ResetForTests();
    using zave::serial::DevicePathForPort;
    EXPECT_EQ(DevicePathForPort("COM1"), "/dev/ttyS0");
    EXPECT_EQ(DevicePathForPort("com4"), "/dev/ttyS3");
    EXPECT_EQ(DevicePathForPort("/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(DevicePathForPort("LPT1"), "");
    EXPECT_EQ(DevicePathForPort("COM0"), "");
    EXPECT_EQ(DevicePathForPort("COM"), "");
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, zave::serial::kPortMapKey), ERROR_SUCCESS);
    key.SetStringValue("COM2", "/dev/serial/by-id/usb-treadmill");
    EXPECT_EQ(DevicePathForPort("COM2"), "/dev/serial/by-id/usb-treadmill");
    EXPECT_EQ(DevicePathForPort("COM3"), "/dev/ttyS2");
    zave::registry::ResetForTests();
}

TEST_F(SerialPort, AMissingDeviceOrUnknownNameLeavesThePortUnopened)
{
    Map("COM2", "/dev/zave-no-such-device");
    // The empty name gives FileNotFound just as an unmapped or missing device does; after that,
    // reads in either mode and writes on the unopened port all return 0.
    for (const char* name : {"COM2", "LPT1", ""}) {
        CSerialPort port(name);
        EXPECT_FALSE(port.IsOpen()) << name;
        EXPECT_EQ(port.GetLastError(), zave::serial::error::FileNotFound) << name;
        char buffer[4] = {};
        EXPECT_EQ(port.Write("abc", 3), 0u);
        EXPECT_EQ(port.Read(buffer, 4, FALSE), 0u);
        EXPECT_EQ(port.Read(buffer, 4, TRUE), 0u);
    }
}

TEST_F(SerialPort, AFileThatIsNoSerialLineIsRefused)
{
    // /dev/null exists and opens, but it is no terminal, so the port refuses it with InvalidHandle
    // instead of FileNotFound.
    Map("COM2", "/dev/null");
    CSerialPort port("COM2");
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.GetLastError(), zave::serial::error::InvalidHandle);
}

TEST_F(SerialPort, OpensRawAtTheDefaultLineAndTakesTheDriversSettings)
{
    // The defaults checked below are 19200 baud, 8 data bits, no parity, one stop bit, and raw
    // input and output.
    CSerialPort port("COM1");
    ASSERT_TRUE(port.IsOpen()) << port.GetLastError();
    termios line = line_.LineSettings();
    EXPECT_EQ(cfgetospeed(&line), B19200);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(line.c_cflag & (PARENB | CSTOPB));
    EXPECT_FALSE(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(line.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP));
    EXPECT_FALSE(line.c_oflag & OPOST);

    EXPECT_TRUE(port.SetBaudRate(4800));
    EXPECT_TRUE(port.SetFormat(EVENPARITY, 7, TWOSTOPBITS));
    // The last two arguments are checked below as the VSTART and VSTOP characters.
    EXPECT_TRUE(port.SetFlowControl(SERIAL_FLOW_XON_XOFF, 100, 100, 17, 19));
    line = line_.LineSettings();
    EXPECT_EQ(cfgetispeed(&line), B4800);
    // A pseudo-terminal keeps 8 bits without parity whatever it is told; the rest shows.
    EXPECT_TRUE(line.c_cflag & CSTOPB);
    EXPECT_TRUE(line.c_iflag & INPCK);
    EXPECT_TRUE((line.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF));
    EXPECT_EQ(line.c_cc[VSTART], 17);
    EXPECT_EQ(line.c_cc[VSTOP], 19);

    for (DWORD baud : {9600u, 19200u})
        EXPECT_TRUE(port.SetBaudRate(baud)) << baud;
    // As the next lines show, a failed setting leaves the error set and IsOpen then reports false;
    // the next successful call clears the error.
    EXPECT_FALSE(port.SetBaudRate(12345));
    EXPECT_EQ(port.GetLastError(), zave::serial::error::InvalidParameter);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(port.SetFlowControl(0, 100, 100, 17, 19));  // success clears the error again
    EXPECT_TRUE(port.IsOpen());
    EXPECT_FALSE(line_.LineSettings().c_iflag & (IXON | IXOFF));
}

TEST_F(SerialPort, EveryByteValuePassesUnchangedBothWays)
{
    CSerialPort port("COM1");
    ASSERT_TRUE(port.IsOpen());
    ASSERT_TRUE(port.SetBaudRate(4800));
    // Flow control is turned off, so bytes 17 and 19 pass as data rather than being taken as start
    // and stop characters.
    ASSERT_TRUE(port.SetFlowControl(0, 100, 100, 17, 19));
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));

    EXPECT_EQ(port.Write(all.data(), static_cast<int>(all.size())), 256u);
    EXPECT_EQ(line_.Receive(256), all);

    line_.Send(all);
    std::string got;
    ASSERT_TRUE(Eventually([&] {
        char buffer[512];
        // Read returns how many bytes it filled, 0 when nothing is queued, so this appends exactly
        // what arrived.
        got.append(buffer, port.Read(buffer, sizeof buffer, FALSE));
        return got.size() >= 256;
    }));
    EXPECT_EQ(got, all);
}

TEST_F(SerialPort, ReadsWithNothingQueuedReturnAtOnceAndExactReadsFollowTheTimeouts)
{
    CSerialPort port("COM1");
    ASSERT_TRUE(port.IsOpen());
    char buffer[16];
    EXPECT_EQ(port.Read(buffer, sizeof buffer, FALSE), 0u);
    EXPECT_EQ(port.Read(buffer, sizeof buffer, TRUE), 0u);  // the default time-outs return at once

    // With a total constant of 100 ms, an exact read of 8 bytes gives back the 3 that came once
    // the time is up; Eventually repeats the read in case they arrive after one read has ended.
    ASSERT_TRUE(port.SetReadTimeouts(0, 0, 100));
    line_.Send("abc");
    std::string got;
    ASSERT_TRUE(Eventually([&] {
        got.append(buffer, port.Read(buffer, 8, TRUE));  // waits up to 100 ms for the 8
        return got.size() >= 3;
    }));
    EXPECT_EQ(got, "abc");
}

TEST_F(SerialPort, AWriteTheLineCannotTakeEndsAtTheWriteTimeout)
{
    CSerialPort port("COM1");
    ASSERT_TRUE(port.IsOpen());
    ASSERT_TRUE(port.SetWriteTimeouts(0, 100));
    // Nobody reads the far end, so the line's buffers fill up and the write must give up.
    const std::string block(1 << 20, 'x');
    const DWORD written = port.Write(block.data(), static_cast<int>(block.size()));
    EXPECT_LT(written, block.size());
    EXPECT_TRUE(port.IsOpen());  // a time-out is no failure of the port
}

TEST_F(SerialPort, ThePortIsExclusiveAndFreedWhenClosed)
{
    auto first = std::make_unique<CSerialPort>("COM1");
    ASSERT_TRUE(first->IsOpen());
    CSerialPort second("COM1");
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.GetLastError(), zave::serial::error::AccessDenied);
    // The second name points at the same slave, so the refusal shows that exclusion goes by
    // device, not by COM name.
    Map("COM2", line_.SlavePath());  // another name for the same device
    EXPECT_FALSE(CSerialPort("COM2").IsOpen());
    first.reset();
    EXPECT_TRUE(CSerialPort("COM1").IsOpen());
}

TEST_F(SerialPort, ALockOfAnotherLiveProcessBlocksAndADeadOnesDoesNot)
{
    // The lock holds the PID as ten right-aligned decimal digits and a newline.
    const std::string lockFile = zave::serial::LockFileForDevice(line_.SlavePath());
    auto writeLock = [&](pid_t pid) {
        FILE* f = std::fopen(lockFile.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "%10d\n", static_cast<int>(pid));
        std::fclose(f);
    };

    const pid_t living = ::fork();
    // The child waits until it is killed; _exit keeps it from running the test framework's exit
    // handlers.
    if (living == 0) {
        ::pause();
        ::_exit(0);
    }
    writeLock(living);
    EXPECT_FALSE(CSerialPort("COM1").IsOpen());
    ::kill(living, SIGKILL);
    ::waitpid(living, nullptr, 0);

    // The process is gone: its lock is stale and the port opens.
    {
        CSerialPort port("COM1");
        EXPECT_TRUE(port.IsOpen());
    }
    EXPECT_NE(::access(lockFile.c_str(), F_OK), 0);  // and closing removed our own lock
}

TEST_F(SerialPort, TheReaderHandsOverReceivedBytesAndASecondReaderIsRefused)
{
    auto port = std::make_unique<CSerialPort>("COM1");
    ASSERT_TRUE(port->IsOpen());
    Received received;
    received.port = port.get();
    // Until mayStart is set the reader does not touch the port, so the AlreadyExists from the
    // second StartReader cannot be overwritten by the reader's own calls.
    received.mayStart = false;  // the error field is shared: read it before the reader runs
    ASSERT_TRUE(port->StartReader(RecordingReader, &received));
    EXPECT_FALSE(port->StartReader(RecordingReader, &received));
    EXPECT_EQ(port->GetLastError(), zave::serial::error::AlreadyExists);
    received.mayStart = true;

    line_.Send(";1GO99:");
    ASSERT_TRUE(Eventually([&] { return received.Bytes() == ";1GO99:"; }));
    // 0x11, 0x13 and NUL arrive as plain data, since flow control is off by default; 7 + 3 gives
    // the 10 bytes awaited.
    line_.Send(std::string("\x11\x13\x00", 3));
    ASSERT_TRUE(Eventually([&] { return received.Bytes().size() == 10; }));
    EXPECT_FALSE(received.ended);

    // Deleting the port while the reader waits ends the reader before the line closes.
    port.reset();
    // Checked at once, without Eventually: the destructor returns only after the reader has ended.
    EXPECT_TRUE(received.ended);
}

TEST_F(SerialPort, StopReaderReturnsTheExitCodeAndAllowsANewReader)
{
    CSerialPort port("COM1");
    ASSERT_TRUE(port.IsOpen());
    EXPECT_EQ(port.StopReader(), 0u);  // none running
    Received received;
    received.port = &port;
    ASSERT_TRUE(port.StartReader(RecordingReader, &received));
    line_.Send("x");
    ASSERT_TRUE(Eventually([&] { return received.Bytes() == "x"; }));  // the reader waits
    // StopReader gives the reader's own return value, 0 here, since it was waiting after a
    // successful arm.
    EXPECT_EQ(port.StopReader(), 0u);
    EXPECT_TRUE(received.ended);
    received.ended = false;
    ASSERT_TRUE(port.StartReader(RecordingReader, &received));
    line_.Send("y");
    EXPECT_TRUE(Eventually([&] { return received.Bytes() == "xy"; }));
    EXPECT_EQ(port.StopReader(), 0u);

    // A reader stopped before it ever waited ends all the same (having armed or not).
    ASSERT_TRUE(port.StartReader(RecordingReader, &received));
    // The stop may come before the reader armed, and then RecordingReader returns -1 instead of 0.
    const DWORD code = port.StopReader();
    EXPECT_TRUE(code == 0 || code == static_cast<DWORD>(-1)) << code;
}

TEST_F(SerialPort, AHangUpEndsTheReaderInsteadOfSpinning)
{
    CSerialPort port("COM1");
    ASSERT_TRUE(port.IsOpen());
    Received received;
    received.port = &port;
    ASSERT_TRUE(port.StartReader(RecordingReader, &received));
    // Closing the master while the slave stays open is a hang-up; the reader must see an event
    // without EV_RXCHAR and end, and writes then return 0.
    line_.CloseMaster();
    EXPECT_TRUE(Eventually([&] { return received.ended.load(); }));
    EXPECT_EQ(port.Write("x", 1), 0u);
}
