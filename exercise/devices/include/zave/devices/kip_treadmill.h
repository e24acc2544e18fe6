#pragma once
// The exercise-device driver interface and the Kip treadmill. Every treadmill and ergometer
// driver derives from CKipTreadmill, the interface the device control calls, and shares its
// port, receive buffer, reply list, locks and debug log.

#include "zave/wintypes.h"
#include "zave/devices/device_context.h"
#include "zave/devices/timed_mutex.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

class CSerialPort;
class CKipTreadmill;

// A decoded value reply: speed in km/h, grade in %, the frame and the device address.
struct KipReply {
    float speed = 0;
    float grade = 0;
    std::string text;
    int address = 0;
};

// A decoded reply of the ergometer: load in W, speed, the frame and the address.
struct KipLoadReply {
    int load = 0;
    float speed = 0;
    std::string text;
    int address = 0;
};

// What the port's reader thread gets: the port to read and the driver to hand bytes to.
struct KipReaderContext {
    CSerialPort* port = nullptr;
    CKipTreadmill* owner = nullptr;
};

// The reader thread body the answering devices share: waits for received characters and
// hands every chunk to the owner's OnReceive.
DWORD KipReaderThread(void* context);

class CKipTreadmill {
public:
    explicit CKipTreadmill(const zave::devices::DriverContext& context = {});
    virtual ~CKipTreadmill();
    CKipTreadmill(const CKipTreadmill&) = delete;
    CKipTreadmill& operator=(const CKipTreadmill&) = delete;

    // Bytes just read from the port, on the port's reader thread.
    virtual void OnReceive(const char* data, int length);
    // The COM port number (1 to 4) where the device answered, -1 when none did.
    virtual int FindPort();
    virtual std::string FormatFrame(const std::string& command);
    // Frames, logs and writes the command; returns the frame sent. *written gets the bytes
    // written (left alone while no port is held).
    virtual std::string SendFrame(const std::string& command, DWORD* written, int unused);
    // The device's speed (km/h) and grade (%), -10.0 on failure.
    virtual float GetSpeed();
    virtual float GetGrade();
    virtual BOOL SetSpeed(float kmh);
    virtual BOOL SetGrade(float percent);
    // The grade command without the running check.
    virtual BOOL ForceGrade(float percent);
    virtual BOOL Start();
    virtual BOOL Stop();
    virtual BOOL ParseReply(KipReply* reply);

    // Releases the port held, waits a moment and opens the named one at 4800 baud 8N1 without
    // flow control with its reader thread; keeps no port when that fails.
    void OpenPort(const std::string& name);
    BOOL HasReply();
    // Removes and returns the oldest reply; "" when there is none.
    std::string PopReply();
    // Removes the oldest reply and tells whether it equals the text; FALSE when none.
    BOOL MatchReply(const std::string& expected);
    // Appends "[date time] ->code|CODE|text" to the devices' debug log.
    void WriteDebugLog(const std::string& text);

    // Whether the driver holds an open port (the device control reports a device found only
    // then), and the running flag.
    bool IsPortOpen() const;

    // Device loss: a write that did not go out whole, a failed read or a line that hung up
    // marks the driver lost; from then on nothing is written and the commands fail, until a
    // port is opened again. The notifier hears of it when the port's reader finds it
    // (DeviceNotifier::DeviceLost); a command that finds it returns FALSE and leaves the
    // report to its caller. TakeLoss is true once per loss, for the one who tells the user.
    bool IsLost() const { return lost_.load(); }
    bool TakeLoss();
    // Closes the port held (not from the port's own reader thread).
    void ClosePort() { ReleasePort(); }
    // The port's reader thread found the line gone.
    void OnPortLost();
    // The device's make as the user knows it ("Bonte"), and the port it was opened on
    // ("COM2"; empty before any).
    virtual std::string DeviceKind() const { return "Kip"; }
    std::string PortName() const;
    bool IsRunning() const { return running_ != 0; }

protected:
    static constexpr int kReceiveBufferSize = 1024;
    static constexpr size_t kMaxReplies = 256;  // replies nobody asks for are dropped beyond this

    const zave::devices::DeviceTiming& Timing() const { return context_.timing; }
    zave::devices::DeviceNotifier& Notifier() const;
    void Sleep(int ms) const;
    // Polls until `poll` is true or the budget has passed.
    bool PollFor(const zave::devices::PollBudget& budget, const std::function<bool()>& poll) const;
    // The command lock taken within its time-out; check owns_lock().
    std::unique_lock<zave::devices::RecursiveTimedMutex> TakeCommandLock();

    // Opens a port with the line settings and, when asked, the reader thread. A reader that
    // cannot start is reported with string 2134 and the port is released. Returns whether a
    // port is held.
    bool OpenPortWithLine(const std::string& name, DWORD baud, BYTE parity, BYTE dataBits, BYTE stopBits,
                          DWORD flowFlags, bool startReader);
    void ReleasePort();
    // Writes raw bytes to the port held; 0 and nothing written when none is held or the device
    // is lost. A write that does not go out whole marks the device lost.
    DWORD WritePort(const std::string& bytes);

    void StoreReply(std::string reply);
    bool TryPopReply(std::string& reply);
    void ClearReplies();
    // Stores one received chunk as one reply (the devices whose replies are single chunks).
    void StoreChunkAsReply(const char* data, int length);
    // Sends the command and polls `accept` with the frame sent, once more when no reply was
    // accepted; TRUE when one was.
    BOOL SendWithRetry(const std::string& command, const zave::devices::PollBudget& budget,
                       const std::function<bool(const std::string& sent)>& accept);

    std::atomic<BYTE> running_{0};
    int receiveCount_ = 0;
    char receiveBuffer_[kReceiveBufferSize] = {};
    int address_ = 1;
    KipReaderContext readerContext_;
    zave::devices::RecursiveTimedMutex receiveLock_;
    zave::devices::RecursiveTimedMutex commandLock_;

private:
    void ExtractKipFrames();
    BOOL SendEchoed(const std::string& command);
    float Query(const std::string& command, bool speed);

    zave::devices::DriverContext context_;
    std::deque<std::string> replies_;
    mutable std::mutex portMutex_;  // guards the port pointer, its name and each write through it
    CSerialPort* port_ = nullptr;
    std::string portName_;
    std::atomic<bool> lost_{false};
    std::atomic<bool> lossTaken_{false};
};
