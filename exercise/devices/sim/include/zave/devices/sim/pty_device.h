#pragma once
// A simulated exercise device on a real line: the master side of a pseudo-terminal pair, whose
// slave a driver opens as its COM port through the port map. The device parses what arrives,
// checks its framing and checksums, records every frame with its time, and answers by a
// scripted policy. Each protocol's device derives from this class.

#include <termios.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zave::devices::sim {

// How the device answers a frame.
enum class Reply {
    Ack,            // the device's normal acknowledgement (or the value asked for)
    Echo,           // the frame sent back unchanged
    AltAck,         // the other acknowledgement the protocol knows (Kip: ";1RN09:"; Track Master: the command byte)
    None,           // no answer
    Late,           // the normal answer after the late delay
    Split,          // the normal answer in two writes, the split gap apart
    TwoFrames,      // two frames in one write: another frame, then the normal answer
    Garbage,        // line noise, then the normal answer, in one write
    WrongChecksum,  // the normal answer with a damaged checksum (or a wrong byte where there is none)
};

const char* ReplyName(Reply reply);
// "ack", "echo", "alt-ack", "none", "late", "split", "two-frames", "garbage", "wrong-checksum".
bool ParseReplyName(const std::string& name, Reply& reply);

struct Frame {
    std::chrono::steady_clock::time_point time;
    std::string bytes;
    bool valid = false;  // framing (and checksum, where there is one) correct
    std::string what;    // the command as the device understood it
};

class PtyDevice {
public:
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;
    virtual ~PtyDevice();

    // The path a driver opens ("/dev/pts/N").
    const std::string& SlavePath() const { return slavePath_; }
    // Names this device's line as the port ("COM2") in the settings' port map.
    void MapAs(const std::string& portName) const;

    // Replies for the next frames, in order; after them the default reply.
    void Script(std::vector<Reply> replies);
    void SetDefaultReply(Reply reply);
    void SetLateDelay(std::chrono::milliseconds delay);
    void SetSplitGap(std::chrono::milliseconds gap);
    // Called on the device's thread for every frame recorded.
    void SetFrameListener(std::function<void(const Frame&)> listener);
    // Called on the device's thread with the answer the policy chose for each frame it
    // answers, once the answer is on its way.
    void SetAnswerListener(std::function<void(Reply)> listener);
    // Whether everything the device was to send by now (held late answers aside) has been
    // written and read from the line by the other side.
    bool AnswersDelivered() const;
    // Late answers wait, however long the late delay, until ReleaseLateAnswers sends them.
    void HoldLateAnswers();
    void ReleaseLateAnswers();

    std::vector<Frame> Frames() const;
    std::vector<Frame> ValidFrames() const;
    void ClearFrames();
    // Waits until at least `count` frames have been recorded; false after the time-out.
    bool WaitForFrames(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Waits until a frame satisfies the predicate; false after the time-out.
    bool WaitForFrame(const std::function<bool(const Frame&)>& predicate,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // The line as the driver set it (speed, format, raw mode).
    termios LineSettings() const;

protected:
    PtyDevice();
    // Derived constructors start and derived destructors stop the device's thread, so that it
    // never calls into a part of the object that is not there.
    void StartThread();
    void StopThread();

    // Takes complete frames from the front of the received bytes (on the device's thread).
    virtual void Parse(std::string& received) = 0;

    void Record(std::string bytes, bool valid, std::string what);
    Reply NextReply();
    // Writes bytes to the line after a delay (0: at once), or after the late delay (or the
    // hold) for a late answer.
    void Send(std::string bytes, std::chrono::milliseconds delay = std::chrono::milliseconds(0), bool late = false);
    // Answers by policy: `answer` is the normal answer, `other` the second frame of TwoFrames,
    // `damaged` the WrongChecksum form, `noise` the Garbage prefix.
    void Answer(Reply reply, const std::string& echo, const std::string& answer, const std::string& alternative,
                const std::string& other, const std::string& damaged, const std::string& noise);

private:
    void Run();
    void WakeThread();

    int master_ = -1;
    int slave_ = -1;
    int wake_[2] = {-1, -1};
    std::string slavePath_;
    std::thread thread_;
    bool stopping_ = false;

    mutable std::mutex mutex_;
    mutable std::condition_variable recorded_;
    std::vector<Frame> frames_;
    std::deque<Reply> script_;
    Reply defaultReply_ = Reply::Ack;
    std::chrono::milliseconds lateDelay_{500};
    std::chrono::milliseconds splitGap_{30};
    std::function<void(const Frame&)> listener_;
    std::function<void(Reply)> answerListener_;
    struct Pending {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
        bool held = false;
    };
    std::vector<Pending> pending_;
    int writing_ = 0;  // answers taken from pending_ and not yet written
    bool holdLate_ = false;
};

// Hexadecimal bytes "AC 01 0B" for messages.
std::string Hex(const std::string& bytes);

}  // namespace zave::devices::sim
