#pragma once
// The Digistress treadmill: it never answers and must hear its command continuously, so a
// sender loop writes the current three-byte frame every 10 ms while the treadmill is commanded.

#include "zave/devices/treadmill_bonte.h"

#include <memory>

namespace zave::devices {
class PendingFrames;
class SenderThread;
}

class CTreadmill_Digistress : public CKipTreadmill {
public:
    // Opens the configured port at once; a port that cannot be opened is reported.
    explicit CTreadmill_Digistress(const zave::devices::DriverContext& context = {});
    ~CTreadmill_Digistress() override;

    // No search: the number of the configured port when it opened, -1 when it did not.
    int FindPort() override;
    std::string SendFrame(const std::string& command, DWORD* written, int unused) override;
    // The values the loop sends: km/h x 15 and % x 2.
    float GetSpeed() override;
    float GetGrade() override;
    BOOL SetSpeed(float kmh) override;
    BOOL SetGrade(float percent) override;
    // Grade, speed 0, then Stop.
    BOOL ForceGrade(float percent) override;
    BOOL Start() override;
    // Sends the stop frame once, ends the loop and releases the port.
    BOOL Stop() override;
    BOOL ParseReply(KipReply* reply) override;
    std::string DeviceKind() const override { return "Digistress"; }

    virtual std::string BuildFrame(WORD command, short speed, short grade);
    virtual void OpenPortWith(PortSettings settings);
    virtual std::string GetPortName();
    virtual void SenderLoop();

private:
    // Under valuesLock_.
    void QueueValues();

    std::mutex valuesLock_;  // guards the values, the command, the stop flag and each frame
    short grade_ = 0;
    short speed_ = 0;
    bool stop_ = false;
    WORD command_ = 170;
    int portNumber_ = -1;
    bool sending_ = false;  // between Start and Stop: each change of the values is a frame
    std::unique_ptr<zave::devices::PendingFrames> frames_;  // under valuesLock_
    std::unique_ptr<zave::devices::SenderThread> sender_;
};
