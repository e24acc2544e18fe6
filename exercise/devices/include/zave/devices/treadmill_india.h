#pragma once
// The India treadmill: like the Digistress it never answers and hears its command every
// 10 ms, as two bytes: the command and either the speed or the grade.

#include "zave/devices/treadmill_bonte.h"

#include <memory>

namespace zave::devices {
class PendingFrames;
class SenderThread;
}

class CTreadmill_India : public CKipTreadmill {
public:
    // Opens the configured port at once; a port that cannot be opened is reported.
    explicit CTreadmill_India(const zave::devices::DriverContext& context = {});
    ~CTreadmill_India() override;

    void OnReceive(const char* data, int length) override;
    // No search: the number of the configured port when it opened, -1 when it did not.
    int FindPort() override;
    std::string SendFrame(const std::string& command, DWORD* written, int unused) override;
    // The stored fields: tenths of km/h (-1 after a grade command) and whole percent (-1
    // after a speed command).
    float GetSpeed() override;
    float GetGrade() override;
    BOOL SetSpeed(float kmh) override;
    BOOL SetGrade(float percent) override;
    // Grade 0, whatever the value.
    BOOL ForceGrade(float percent) override;
    BOOL Start() override;
    // When running: speed 0 for a moment. Always: ends and joins a running loop.
    BOOL Stop() override;
    BOOL ParseReply(KipReply* reply) override;
    std::string DeviceKind() const override { return "India"; }

    virtual std::string BuildFrame(WORD command, short speed, short grade);
    virtual void OpenPortWith(PortSettings settings);
    virtual std::string GetPortName();
    virtual void SenderLoop();

private:
    void SetCommand(WORD command, short speed, short grade);
    void EnsureLoop();

    std::mutex valuesLock_;  // guards the values, the command, the stop flag and each frame
    short grade_ = -1;
    short speed_ = 0;
    bool stop_ = false;
    WORD command_ = 0xA3;
    int portNumber_ = -1;
    std::unique_ptr<zave::devices::PendingFrames> frames_;  // under valuesLock_
    std::unique_ptr<zave::devices::SenderThread> sender_;
};
