/*
 * Runs each simulated device on one background thread that waits on the pseudo-terminal's master
 * side and on a wake pipe. Bytes read from the line go to the derived class's Parse, which records
 * frames and calls Answer. Answer turns the reply policy into Send calls, which queue timed writes
 * in pending_ for the thread to write when due. The state shared between that thread and the test
 * side (frames, script, timings, listeners and the queue) sits under one mutex, and each change to
 * the queue or the stop flag wakes the thread through the pipe. Record notifies a condition
 * variable so that WaitForFrames and WaitForFrame can block until frames arrive.
 */
#include "zave/devices/sim/pty_device.h"

#include "zave/registry.h"
#include "zave/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace zave::devices::sim {

using SteadyClock = std::chrono::steady_clock;

namespace {

// One table serves both ReplyName and ParseReplyName, so a name and its policy stay paired.
constexpr struct {
    Reply reply;
    const char* name;
} kReplyNames[] = {
    {Reply::Ack, "ack"},         {Reply::Echo, "echo"},   {Reply::AltAck, "alt-ack"},
    {Reply::None, "none"},       {Reply::Late, "late"},   {Reply::Split, "split"},
    {Reply::TwoFrames, "two-frames"}, {Reply::Garbage, "garbage"}, {Reply::WrongChecksum, "wrong-checksum"},
};

void WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    int stalls = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // An interrupted write is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        // A full line is waited on in 10 ms polls, at most 99 times (about a second), before the
        // rest is dropped.
        if (n < 0 && errno == EAGAIN && ++stalls < 100) {
            pollfd wait{fd, POLLOUT, 0};
            ::poll(&wait, 1, 10);
            continue;
        }
        return;  // the line is gone or stuck: the answer is lost, as on a real line
    }
}

}  // namespace

const char* ReplyName(Reply reply)
{
    for (const auto& entry : kReplyNames)
        if (entry.reply == reply)
            return entry.name;
    // Values outside the table print as "?".
    return "?";
}

bool ParseReplyName(const std::string& name, Reply& reply)
{
    for (const auto& entry : kReplyNames)
        if (name == entry.name) {
            reply = entry.reply;
            return true;
        }
    // The reply argument is left unchanged when no name matches, so the caller's default stands.
    return false;
}

std::string Hex(const std::string& bytes)
{
    std::string text;
    char byte[4];
    for (char c : bytes) {
        // Example: the bytes 0xAC 0x01 give "AC 01", and an empty input gives an empty string.
        std::snprintf(byte, sizeof byte, text.empty() ? "%02X" : " %02X", static_cast<unsigned char>(c));
        text += byte;
    }
    return text;
}

PtyDevice::PtyDevice()
{
    // Raw mode from the start means no echo or line editing, so bytes pass through unchanged until
    // a driver sets the line.
    termios raw {};
    ::cfmakeraw(&raw);
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0)
        throw std::runtime_error("cannot open a pseudo-terminal");
    slavePath_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    // The device keeps its own slave descriptor open: the line then stays up while a driver
    // closes and reopens its port, as a cable stays plugged in.
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // The wake pipe is non-blocking on both ends, so WakeThread never blocks and Run can drain it
    // completely.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot create a pipe");
}

PtyDevice::~PtyDevice()
{
    // StopThread returns at once when the derived destructor has already joined the thread.
    StopThread();
    for (int fd : {master_, slave_, wake_[0], wake_[1]})
        if (fd >= 0)
            ::close(fd);
}

void PtyDevice::StartThread()
{
    thread_ = std::thread([this] { Run(); });
}

void PtyDevice::StopThread()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex because Run reads it at the top of each loop. The wake makes poll
        // return so that the read happens now, not at the next byte or due answer.
        stopping_ = true;
    }
    WakeThread();
    thread_.join();
}

void PtyDevice::WakeThread()
{
    const char one = 1;
    // A failed write is ignored: if the pipe is full, a wake is already waiting.
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &one, 1);
}

void PtyDevice::MapAs(const std::string& portName) const
{
    CRegKey key;
    if (key.Create(HKEY_LOCAL_MACHINE, zave::serial::kPortMapKey) != ERROR_SUCCESS ||
        key.SetStringValue(portName.c_str(), slavePath_.c_str()) != ERROR_SUCCESS)
        throw std::runtime_error("cannot write the port map");
}

void PtyDevice::Script(std::vector<Reply> replies)
{
    std::lock_guard lock(mutex_);
    // Replaces any replies still left from an earlier script.
    script_.assign(replies.begin(), replies.end());
}

void PtyDevice::SetDefaultReply(Reply reply)
{
    std::lock_guard lock(mutex_);
    defaultReply_ = reply;
}

void PtyDevice::SetLateDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(mutex_);
    lateDelay_ = delay;
}

void PtyDevice::SetSplitGap(std::chrono::milliseconds gap)
{
    std::lock_guard lock(mutex_);
    splitGap_ = gap;
}

void PtyDevice::SetFrameListener(std::function<void(const Frame&)> listener)
{
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

void PtyDevice::SetAnswerListener(std::function<void(Reply)> listener)
{
    std::lock_guard lock(mutex_);
    answerListener_ = std::move(listener);
}

bool PtyDevice::AnswersDelivered() const
{
    {
        std::lock_guard lock(mutex_);
        const auto now = SteadyClock::now();
        // A write counted in writing_, or an answer already due but not yet taken by the thread,
        // means bytes are still in the device. Answers not yet due, and held ones, do not count.
        if (writing_ > 0 || std::any_of(pending_.begin(), pending_.end(), [&](const Pending& pending) {
                return !pending.held && pending.due <= now;
            }))
            return false;
    }
    // Polling the line first hands the bytes still on their way to the line's input queue,
    // which the count then includes.
    pollfd line{slave_, POLLIN, 0};
    ::poll(&line, 1, 0);
    int unread = 0;
    // Zero unread bytes on the slave side means the driver has read everything written, and a
    // failing ioctl counts as not delivered.
    return ::ioctl(slave_, FIONREAD, &unread) == 0 && unread == 0;
}

void PtyDevice::HoldLateAnswers()
{
    std::lock_guard lock(mutex_);
    holdLate_ = true;
}

void PtyDevice::ReleaseLateAnswers()
{
    {
        std::lock_guard lock(mutex_);
        holdLate_ = false;
        const auto now = SteadyClock::now();
        for (Pending& pending : pending_) {
            // A held answer whose late delay has already passed goes out at once, while one still
            // within its delay keeps its time.
            if (pending.held)
                pending.due = std::min(pending.due, now);
            pending.held = false;
        }
        // Resorting keeps the queue ordered by due time, which Run relies on to stop at the first
        // entry not yet due.
        std::stable_sort(pending_.begin(), pending_.end(),
                         [](const Pending& a, const Pending& b) { return a.due < b.due; });
    }
    WakeThread();
}

std::vector<Frame> PtyDevice::Frames() const
{
    std::lock_guard lock(mutex_);
    return frames_;
}

std::vector<Frame> PtyDevice::ValidFrames() const
{
    std::vector<Frame> valid;
    // Works on a copy, so the lock is not held while filtering and the moves touch only that copy.
    for (Frame& frame : Frames())
        if (frame.valid)
            valid.push_back(std::move(frame));
    return valid;
}

void PtyDevice::ClearFrames()
{
    std::lock_guard lock(mutex_);
    // Waiters are not notified, since clearing can only lower the count they wait for.
    frames_.clear();
}

bool PtyDevice::WaitForFrames(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // The predicate is checked under the lock before waiting, so frames recorded earlier count at
    // once; for example, WaitForFrames(3) after two frames waits for the third.
    return recorded_.wait_for(lock, timeout, [&] { return frames_.size() >= count; });
}

bool PtyDevice::WaitForFrame(const std::function<bool(const Frame&)>& predicate,
                             std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return recorded_.wait_for(lock, timeout,
                              [&] { return std::any_of(frames_.begin(), frames_.end(), predicate); });
}

termios PtyDevice::LineSettings() const
{
    termios line {};
    ::tcgetattr(slave_, &line);
    return line;
}

void PtyDevice::Record(std::string bytes, bool valid, std::string what)
{
    Frame frame{SteadyClock::now(), std::move(bytes), valid, std::move(what)};
    std::function<void(const Frame&)> listener;
    {
        std::lock_guard lock(mutex_);
        frames_.push_back(frame);
        // The listener is copied under the lock and called outside it, so it may call Frames or
        // other locking methods without deadlock.
        listener = listener_;
    }
    recorded_.notify_all();
    if (listener)
        listener(frame);
}

Reply PtyDevice::NextReply()
{
    std::lock_guard lock(mutex_);
    // Once the script is used up, every frame gets the default reply.
    if (script_.empty())
        return defaultReply_;
    const Reply reply = script_.front();
    script_.pop_front();
    return reply;
}

void PtyDevice::Send(std::string bytes, std::chrono::milliseconds delay, bool late)
{
    // An empty form queues nothing, so a policy whose bytes are empty sends nothing.
    if (bytes.empty())
        return;
    {
        std::lock_guard lock(mutex_);
        // Late answers take the late delay instead of the given delay, and they are held only if
        // holding was on when they were queued. With the default 500 ms, a late answer is due half
        // a second after its frame.
        pending_.push_back({SteadyClock::now() + (late ? lateDelay_ : delay), std::move(bytes), late && holdLate_});
        // The stable sort keeps answers with equal due times in the order they were sent.
        std::stable_sort(pending_.begin(), pending_.end(),
                         [](const Pending& a, const Pending& b) { return a.due < b.due; });
    }
    WakeThread();
}

void PtyDevice::Answer(Reply reply, const std::string& echo, const std::string& answer,
                       const std::string& alternative, const std::string& other, const std::string& damaged,
                       const std::string& noise)
{
    std::chrono::milliseconds gap;
    std::function<void(Reply)> listener;
    {
        std::lock_guard lock(mutex_);
        // The gap and listener are copied once under the lock, so Send, which takes the lock
        // itself, is never called while it is held.
        gap = splitGap_;
        listener = answerListener_;
    }
    switch (reply) {
    case Reply::Ack: Send(answer); break;
    case Reply::Echo: Send(echo); break;
    case Reply::AltAck: Send(alternative); break;
    case Reply::None: break;
    case Reply::Late: Send(answer, std::chrono::milliseconds(0), true); break;
    case Reply::Split:
        // Example: the 7-byte ";1GO99:" goes out as ";1G" now and "O99:" one gap later. A one-byte
        // answer instead goes out as the other frame, then the answer after the gap.
        if (answer.size() >= 2) {
            Send(answer.substr(0, answer.size() / 2));
            Send(answer.substr(answer.size() / 2), gap);
        } else {
            Send(other);
            Send(answer, gap);
        }
        break;
    case Reply::TwoFrames: Send(other + answer); break;
    case Reply::Garbage: Send(noise + answer); break;
    case Reply::WrongChecksum: Send(damaged); break;
    }
    // Called after the Send calls return, so the answer is queued but may not be written yet.
    if (listener)
        listener(reply);
}

void PtyDevice::Run()
{
    std::string received;
    for (;;) {
        // With -1, poll waits without limit while no unheld answer is queued.
        int timeout = -1;
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            // The queue is sorted by due time, so the first unheld entry is the next write.
            const auto next =
                std::find_if(pending_.begin(), pending_.end(), [](const Pending& pending) { return !pending.held; });
            if (next != pending_.end()) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(next->due - SteadyClock::now());
                // An overdue answer gives 0, so poll returns at once.
                timeout = static_cast<int>(std::max<long long>(0, left.count()));
            }
        }
        pollfd waits[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        ::poll(waits, 2, timeout);
        // The wake bytes carry no data, and draining them keeps poll from waking again for the
        // same signal.
        if (waits[1].revents & POLLIN) {
            char drain[64];
            while (::read(wake_[0], drain, sizeof drain) > 0) {
            }
        }
        if (waits[0].revents & POLLIN) {
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            // A failed or empty read leaves received as it was, and Parse keeps an unfinished
            // frame in it for the next read.
            if (n > 0) {
                received.append(buffer, static_cast<size_t>(n));
                Parse(received);
            }
        }
        std::vector<std::string> due;
        {
            std::lock_guard lock(mutex_);
            const auto now = SteadyClock::now();
            // Stops at the first entry not yet due, while held entries stay queued in place.
            for (auto it = pending_.begin(); it != pending_.end() && it->due <= now;) {
                if (it->held) {
                    ++it;
                    continue;
                }
                due.push_back(std::move(it->bytes));
                it = pending_.erase(it);
            }
            // Counted before the lock is released, so AnswersDelivered treats these bytes as
            // undelivered while WriteAll runs outside the lock.
            writing_ = static_cast<int>(due.size());
        }
        for (const std::string& bytes : due)
            WriteAll(master_, bytes);
        if (!due.empty()) {
            std::lock_guard lock(mutex_);
            writing_ = 0;
        }
    }
}

}  // namespace zave::devices::sim
