/*
 * Implements CSerialPort on a POSIX terminal device. The constructor resolves the name, takes the
 * device lock, opens the line non-blocking, and calls Configure, which applies raw mode and then
 * the defaults through the same setters the drivers use. Parity, speed and flow control are
 * written straight to termios, while time-outs, queue sizes and the event mask are only kept in
 * fields that Read, Write and GetEvent apply with poll. An eventfd lets SetEventMask and
 * StopReader wake a GetEvent blocked in the reader thread. Every setter and ArmEventWait clears
 * lastError_ first, so IsOpen reflects the last such call.
 */
#include "zave/serial_port.h"

#include "port_lock.h"
#include "zave/log.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

using namespace zave::serial;
using Clock = std::chrono::steady_clock;

namespace {

// Rates not in this list, such as 14400, map to B0, which SetBaudRate treats as unsupported and
// rejects with InvalidParameter.
speed_t SpeedFor(DWORD baud)
{
    switch (baud) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
    }
}

// Milliseconds left until the deadline, at least 0.
int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // The value is capped at 2^30 ms so it always fits poll's int time-out.
    return left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
}

}  // namespace

CSerialPort::CSerialPort(const char* name) : name_(name ? name : "")
{
    devicePath_ = DevicePathForPort(name_);
    // A name that maps to nothing, or to a path that does not exist, fails before any lock is
    // taken.
    if (devicePath_.empty() || ::access(devicePath_.c_str(), F_OK) != 0) {
        SetError(error::FileNotFound);
        return;
    }
    const std::string lockFile = LockFileForDevice(devicePath_);
    // The lock is taken before the open, so a port held by another live process fails with
    // AccessDenied and the line is never touched.
    if (!AcquireDeviceLock(lockFile)) {
        SetError(error::AccessDenied);
        return;
    }
    // O_NONBLOCK keeps the open from waiting for carrier and makes reads and writes return EAGAIN,
    // which Read and Write then wait out with poll. O_NOCTTY keeps the line from becoming this
    // process's controlling terminal.
    fd_ = ::open(devicePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        const int err = errno;
        zave::log::Info("Serial port " + name_ + ": cannot open " + devicePath_ + ": " + std::strerror(err));
        SetErrorFromErrno(err);
        // The destructor returns early when fd_ is negative, so the lock must be given back here.
        ReleaseDeviceLock(lockFile);
        return;
    }
    // From here on fd_ is open, so the destructor closes it and releases this lock even after the
    // failures below.
    lockFile_ = lockFile;
    if (!::isatty(fd_)) {
        zave::log::Info("Serial port " + name_ + ": " + devicePath_ + " is not a serial line");
        SetError(error::InvalidHandle);
        return;
    }
    // Non-blocking, so Wake never stalls and the drain read in GetEvent never hangs.
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        SetErrorFromErrno(errno);
        return;
    }
    Configure();
}

CSerialPort::~CSerialPort()
{
    // With no open port, the constructor has already released any lock it took, so there is
    // nothing to do.
    if (fd_ < 0)
        return;
    StopReader();
    // What the drivers wrote last (a treadmill's stop frame) still goes out; only a line
    // that cannot take it within the write time-out is cut off.
    const auto deadline = Clock::now() + std::chrono::milliseconds(writeConstant_.load());
    // TIOCOUTQ reports the bytes still waiting to go out; the loop checks it every millisecond
    // until the write constant runs out, 1000 ms by default.
    int queued = 0;
    // If the queue empties in time, only input is flushed; if bytes remain at the deadline, both
    // directions are flushed.
    while (::ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::tcflush(fd_, queued > 0 ? TCIOFLUSH : TCIFLUSH);
    ::close(fd_);
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    ReleaseDeviceLock(lockFile_);
}

void CSerialPort::Configure()
{
    termios line {};
    if (::tcgetattr(fd_, &line) != 0) {
        SetErrorFromErrno(errno);
        return;
    }
    // Raw bytes both ways: the device frames carry 0x11, 0x13 and line ends as data.
    ::cfmakeraw(&line);
    // Software flow control is switched off explicitly so that 0x11 and 0x13 arrive as data.
    // CLOCAL ignores the carrier line and CREAD turns the receiver on.
    line.c_iflag &= ~(IXON | IXOFF | IXANY);
    line.c_cflag |= CLOCAL | CREAD;
    // With VMIN and VTIME at 0, each read returns at once with whatever is queued; Read does all
    // waiting with poll.
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    if (!ApplyTermios(&line))
        return;
    // The defaults go through the public setters, so each one is range-checked. The chain stops at
    // the first failure, leaving its error set so IsOpen reports false. The final flush happens
    // only when every setter succeeds. The XON and XOFF characters are 17 (0x11) and 19 (0x13).
    if (!SetBaudRate(19200) || !SetFormat(NOPARITY, 8, ONESTOPBIT) ||
        !SetFlowControl(SERIAL_FLOW_DSR_DTR | SERIAL_FLOW_CTS_RTS, 100, 100, 17, 19) ||
        !SetQueueSizes(4096, 4096) || !SetReadTimeouts(MAXDWORD, 0, 0) || !SetWriteTimeouts(0, 1000) ||
        !SetEventMask(EV_RXCHAR))
        return;
    ::tcflush(fd_, TCIOFLUSH);
}

bool CSerialPort::ApplyTermios(const void* termiosRecord)
{
    if (::tcsetattr(fd_, TCSANOW, static_cast<const termios*>(termiosRecord)) != 0) {
        SetErrorFromErrno(errno);
        return false;
    }
    return true;
}

void CSerialPort::SetErrorFromErrno(int err)
{
    // errno values are turned into the header's codes; any value not listed here becomes
    // GenFailure.
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO: SetError(error::FileNotFound); break;
    case EACCES:
    case EPERM:
    case EBUSY: SetError(error::AccessDenied); break;
    case EINVAL: SetError(error::InvalidParameter); break;
    case ENOTTY:
    case EBADF: SetError(error::InvalidHandle); break;
    default: SetError(error::GenFailure); break;
    }
}

bool CSerialPort::BeginOnOpenPort()
{
    // Every call clears the last error; one on a closed port fails with an invalid handle.
    lastError_ = 0;
    if (fd_ < 0) {
        SetError(error::InvalidHandle);
        return false;
    }
    return true;
}

bool CSerialPort::ReadLineSettings(termios& line)
{
    if (!BeginOnOpenPort())
        return false;
    if (::tcgetattr(fd_, &line) != 0) {
        SetError(error::InvalidHandle);
        return false;
    }
    return true;
}

BOOL CSerialPort::IsOpen() const
{
    // An open device still reports false after any failed call, until a setter or ArmEventWait
    // clears the error. Read and Write never clear it.
    return fd_ >= 0 && lastError_ == 0;
}

BOOL CSerialPort::SetBaudRate(DWORD baud)
{
    termios line {};
    if (!ReadLineSettings(line))
        return FALSE;
    const speed_t speed = SpeedFor(baud);
    if (speed == B0) {
        SetError(error::InvalidParameter);
        return FALSE;
    }
    ::cfsetispeed(&line, speed);
    ::cfsetospeed(&line, speed);
    return ApplyTermios(&line) ? TRUE : FALSE;
}

BOOL CSerialPort::SetFormat(BYTE parity, BYTE dataBits, BYTE stopBits)
{
    termios line {};
    if (!ReadLineSettings(line))
        return FALSE;
    tcflag_t size = 0;
    switch (dataBits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: SetError(error::InvalidParameter); return FALSE;
    }
    // Only parity values 0 to 4 and stop-bit values 0 to 2 are accepted. ONE5STOPBITS gets CSTOPB,
    // the same as two stop bits.
    if (parity > SPACEPARITY || stopBits > TWOSTOPBITS) {
        SetError(error::InvalidParameter);
        return FALSE;
    }
    line.c_cflag = (line.c_cflag & ~CSIZE) | size;
    // Every parity and stop bit is cleared first, so switching from odd parity to none leaves
    // nothing behind. Mark parity is PARENB, PARODD and CMSPAR together; space parity is PARENB
    // and CMSPAR.
    line.c_cflag &= ~(PARENB | PARODD | CMSPAR | CSTOPB);
    if (parity == ODDPARITY || parity == MARKPARITY)
        line.c_cflag |= PARENB | PARODD;
    if (parity == EVENPARITY || parity == SPACEPARITY)
        line.c_cflag |= PARENB;
    if (parity == MARKPARITY || parity == SPACEPARITY)
        line.c_cflag |= CMSPAR;
    // Input parity checking is on only while a parity bit is in use.
    if (parity != NOPARITY)
        line.c_iflag |= INPCK;
    else
        line.c_iflag &= ~INPCK;
    if (stopBits != ONESTOPBIT)
        line.c_cflag |= CSTOPB;
    return ApplyTermios(&line) ? TRUE : FALSE;
}

BOOL CSerialPort::SetFlowControl(DWORD flags, WORD xonLimit, WORD xoffLimit, char xonChar, char xoffChar)
{
    termios line {};
    if (!ReadLineSettings(line))
        return FALSE;
    // DSR output flow control has no counterpart on this system; the DTR line is raised
    // either way, as the handshake would keep it while the port can take data.
    if (flags & SERIAL_FLOW_CTS_RTS)
        line.c_cflag |= CRTSCTS;
    else
        line.c_cflag &= ~CRTSCTS;
    if (flags & SERIAL_FLOW_XON_XOFF)
        line.c_iflag |= IXON | IXOFF;
    else
        line.c_iflag &= ~(IXON | IXOFF);
    line.c_iflag &= ~(IGNPAR | ISTRIP);  // binary mode: every byte passes, none dropped
    // The start and stop characters are stored even when XON/XOFF is off, so a later switch to it
    // uses them.
    line.c_cc[VSTART] = static_cast<cc_t>(xonChar);
    line.c_cc[VSTOP] = static_cast<cc_t>(xoffChar);
    // The limits are kept but never reach the kernel.
    xonLimit_ = xonLimit;
    xoffLimit_ = xoffLimit;
    if (!ApplyTermios(&line))
        return FALSE;
    // A pseudo-terminal has no modem lines and refuses this; the line works without them.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd_, TIOCMBIS, &lines);
    // TRUE even when raising the modem lines failed, as the comment above allows.
    return TRUE;
}

BOOL CSerialPort::SetQueueSizes(DWORD inQueue, DWORD outQueue)
{
    // The kernel sizes its own queues; the request is kept for what it asked.
    return KeepSetting([&] {
        inQueue_ = inQueue;
        outQueue_ = outQueue;
    });
}

BOOL CSerialPort::SetReadTimeouts(DWORD interval, DWORD multiplier, DWORD constant)
{
    return KeepSetting([&] {
        readInterval_ = interval;
        readMultiplier_ = multiplier;
        readConstant_ = constant;
    });
}

BOOL CSerialPort::SetWriteTimeouts(DWORD multiplier, DWORD constant)
{
    return KeepSetting([&] {
        writeMultiplier_ = multiplier;
        writeConstant_ = constant;
    });
}

BOOL CSerialPort::SetEventMask(DWORD mask)
{
    return KeepSetting([&] {
        eventMask_ = mask;
        // Wake ends a poll already blocked in GetEvent, so the waiter rereads the new mask.
        Wake();
    });
}

void CSerialPort::Wake()
{
    if (wakeFd_ < 0)
        return;
    const uint64_t one = 1;
    // Each write adds 1 to the eventfd counter, so several Wakes before GetEvent drains it count
    // as one wake-up.
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

DWORD CSerialPort::Read(void* buffer, int max, BOOL exact)
{
    // Read does not clear lastError_; it sets it only on a failure of its own.
    if (fd_ < 0 || buffer == nullptr || max <= 0)
        return 0;
    int queued = 0;
    if (::ioctl(fd_, FIONREAD, &queued) != 0)
        queued = 0;
    // Without exact, the count is what FIONREAD reports, so an empty queue returns 0 at once. With
    // exact, max bytes are wanted even when nothing is queued.
    const int count = exact ? max : std::min(max, queued);
    if (count <= 0)
        return 0;

    auto* bytes = static_cast<char*>(buffer);
    const DWORD interval = readInterval_, multiplier = readMultiplier_, constant = readConstant_;
    // There are three modes. Immediate (MAXDWORD, 0, 0) makes one pass and returns what is there.
    // Any-byte (interval MAXDWORD, multiplier MAXDWORD, a constant between them) returns on the
    // first data or after constant ms. Otherwise the total limit is multiplier times count plus
    // constant.
    const bool immediate = interval == MAXDWORD && multiplier == 0 && constant == 0;
    const bool anyByte = interval == MAXDWORD && multiplier == MAXDWORD && constant > 0 && constant < MAXDWORD;
    // For example, multiplier 2, count 10 and constant 100 give a 120 ms deadline. A total of 0
    // outside immediate mode means no overall limit.
    unsigned long long total = anyByte ? constant : static_cast<unsigned long long>(multiplier) * count + constant;
    if (immediate)
        total = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(total);
    // An interval between 1 and MAXDWORD - 1 ends the read when no byte follows within that many
    // ms after data has arrived.
    const bool useInterval = !immediate && !anyByte && interval != 0 && interval != MAXDWORD;

    int got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd_, bytes + got, static_cast<size_t>(count - got));
        if (n > 0) {
            got += static_cast<int>(n);
            if (anyByte)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            SetErrorFromErrno(errno);
            break;
        }
        if (immediate)
            break;
        // A time-out of -1 makes poll wait with no limit; this applies when there is no total and
        // no data has arrived yet.
        int timeout = -1;
        if (total > 0) {
            timeout = RemainingMs(deadline);
            if (timeout == 0)
                break;
        }
        // After the first byte the wait is cut to the interval. For example, with no total and an
        // interval of 50, each wait lasts at most 50 ms.
        if (useInterval && got > 0)
            timeout = timeout < 0 ? static_cast<int>(interval) : std::min<int>(timeout, static_cast<int>(interval));
        pollfd wait{fd_, POLLIN, 0};
        const int ready = ::poll(&wait, 1, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            SetErrorFromErrno(errno);
            break;
        }
        // Only an interval time-out ends the loop here. A time-out of the total loops once more,
        // where RemainingMs returns 0 and breaks.
        if (ready == 0 && (useInterval && got > 0))
            break;
        // An error or hang-up with no data fails the read. If data is still readable, the loop
        // reads it first.
        if (ready > 0 && (wait.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(wait.revents & POLLIN)) {
            SetError(error::GenFailure);
            break;
        }
    }
    // The bytes already read are returned even when the read ends on a time-out or an error.
    return static_cast<DWORD>(got);
}

DWORD CSerialPort::Write(const void* buffer, int count)
{
    if (fd_ < 0 || buffer == nullptr || count <= 0)
        return 0;
    const auto* bytes = static_cast<const char*>(buffer);
    // With the defaults the total is 0 times count plus 1000, so 1000 ms. A total of 0 means
    // waiting for room with no limit.
    const unsigned long long total =
        static_cast<unsigned long long>(writeMultiplier_.load()) * count + writeConstant_.load();
    const auto deadline = Clock::now() + std::chrono::milliseconds(total);
    int written = 0;
    while (written < count) {
        const ssize_t n = ::write(fd_, bytes + written, static_cast<size_t>(count - written));
        if (n > 0) {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            SetErrorFromErrno(errno);
            break;
        }
        // The line is full: wait for room until the write time-out, as the device drains it.
        int timeout = -1;
        // The deadline covers the whole write, not each wait, so repeated partial writes share one
        // budget.
        if (total > 0) {
            timeout = RemainingMs(deadline);
            if (timeout == 0)
                break;
        }
        pollfd wait{fd_, POLLOUT, 0};
        const int ready = ::poll(&wait, 1, timeout);
        if (ready < 0 && errno != EINTR) {
            SetErrorFromErrno(errno);
            break;
        }
        // Any error or hang-up bit fails the write, even when POLLOUT is also set.
        if (ready > 0 && (wait.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            SetError(error::GenFailure);
            break;
        }
    }
    return static_cast<DWORD>(written);
}

BOOL CSerialPort::ArmEventWait()
{
    if (!BeginOnOpenPort())
        return FALSE;
    // Arming only checks that the port is open and the mask is set; GetEvent does the waiting.
    if (eventMask_ == 0) {
        SetError(error::InvalidParameter);
        return FALSE;
    }
    return TRUE;
}

DWORD CSerialPort::GetEvent(BOOL wait)
{
    if (fd_ < 0)
        return 0;
    for (;;) {
        const DWORD mask = eventMask_;
        // Both values are reread on every pass, so StopReader's zero mask and flag, together with
        // Wake, end even a wait that began before them.
        if (mask == 0 || stopping_)
            return 0;
        // The eventfd is polled first. When EV_RXCHAR is not in the mask the line is polled for no
        // events, so only an error or hang-up on it ends the wait.
        pollfd waits[2] = {{wakeFd_, POLLIN, 0}, {fd_, static_cast<short>((mask & EV_RXCHAR) ? POLLIN : 0), 0}};
        const int ready = ::poll(waits, 2, wait ? -1 : 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            SetErrorFromErrno(errno);
            return 0;
        }
        if (ready == 0)
            return 0;
        // A wake takes priority over data: the counter is drained and the loop rereads the mask,
        // returning 0 if it became 0 or stopping_ was set.
        if (waits[0].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
            continue;  // the mask changed: look at it again
        }
        const short events = waits[1].revents;
        if (events & (POLLERR | POLLHUP | POLLNVAL)) {
            int queued = 0;
            // A hang-up with bytes still queued reports received characters, so the reader can
            // drain them before the failure shows.
            if ((events & POLLIN) && ::ioctl(fd_, FIONREAD, &queued) == 0 && queued > 0)
                return EV_RXCHAR & mask;
            // The line hung up (a device unplugged, the other end closed): the wait fails.
            SetError(error::GenFailure);
            return 0;
        }
        if (events & POLLIN)
            return EV_RXCHAR & mask;
    }
}

BOOL CSerialPort::StartReader(SerialThreadFunction function, void* context)
{
    // A thread that has finished but was never stopped is still joinable, so StopReader must run
    // before another start.
    if (reader_.joinable()) {
        SetError(error::AlreadyExists);
        return FALSE;
    }
    lastError_ = 0;
    stopping_ = false;
    if (function == nullptr) {
        SetError(error::InvalidParameter);
        return FALSE;
    }
    void* argument = context ? context : this;
    try {
        // The thread writes its exit code before it ends, and StopReader reads it only after join,
        // which orders the two.
        reader_ = std::thread([this, function, argument] { readerExitCode_ = function(argument); });
    } catch (const std::system_error&) {
        SetError(error::GenFailure);
        return FALSE;
    }
    return TRUE;
}

DWORD CSerialPort::StopReader()
{
    if (!reader_.joinable())
        return 0;
    // A thread cannot join itself; the reader is detached instead, its exit code is lost and 0 is
    // returned.
    if (reader_.get_id() == std::this_thread::get_id()) {
        // Called from the reader's own callback: it cannot wait for itself.
        zave::log::Error("Serial port " + name_ + ": the reader thread asked to stop itself");
        stopping_ = true;
        eventMask_ = 0;
        reader_.detach();
        return 0;
    }
    // The flag, not only the mask, ends the wait: a reader that has not yet set its own mask
    // when asked to stop would otherwise wait for ever.
    stopping_ = true;
    // A mask of 0 together with Wake makes a GetEvent blocked in poll return 0 on its next pass.
    eventMask_ = 0;
    Wake();
    reader_.join();
    return readerExitCode_;
}
