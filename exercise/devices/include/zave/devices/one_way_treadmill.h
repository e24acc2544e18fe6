#pragma once
// A treadmill that never answers and must hear its command continuously (the Digistress and the
// India): its port opens at once, without a reader, and a sender loop writes the frames waiting
// for it every 10 ms, repeating the latest when none waits. What a frame holds is the make's own.

#include "zave/devices/treadmill_bonte.h"

#include <memory>
#include <mutex>

namespace zave::devices {
class PendingFrames;
class SenderThread;
}

class COneWayTreadmill : public CKipTreadmill {
public:
    // Ends the loop and releases the port; the make's destructor stops the treadmill first.
    ~COneWayTreadmill() override;

    void OnReceive(const char* data, int length) override;
    // No search: the number of the configured port when it opened, -1 when it did not.
    int FindPort() override;
    std::string SendFrame(const std::string& command, DWORD* written, int unused) override;
    float GetSpeed() override;
    float GetGrade() override;
    BOOL ParseReply(KipReply* reply) override;
    std::string DeviceKind() const override { return kind_; }

    virtual std::string BuildFrame(WORD command, short speed, short grade) = 0;
    virtual void OpenPortWith(PortSettings settings);
    virtual std::string GetPortName();
    virtual void SenderLoop();

protected:
    // Opens the configured port at once at the make's rate; a port that cannot be opened is
    // reported. The command and values are those the first frame holds.
    COneWayTreadmill(const zave::devices::DriverContext& context, const char* kind, DWORD baudRate, WORD command,
                     short speed, short grade);

    // Runs the loop (again) with the stop flag down; the caller holds the sender's lifecycle lock.
    void RunLoop();

    std::mutex valuesLock_;  // guards the values, the command, the stop flag and each frame
    short grade_;
    short speed_;
    bool stop_ = false;
    WORD command_;
    int portNumber_ = -1;
    std::unique_ptr<zave::devices::PendingFrames> frames_;  // under valuesLock_
    std::unique_ptr<zave::devices::SenderThread> sender_;

private:
    const char* kind_;
};
