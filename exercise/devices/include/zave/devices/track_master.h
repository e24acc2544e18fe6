#pragma once
// The Track Master treadmill: single command bytes with ASCII digits, speeds in mph, each
// command answered by one reply byte.

#include "zave/devices/kip_treadmill.h"

#include <atomic>

class CTrackMaster : public CKipTreadmill {
public:
    explicit CTrackMaster(const zave::devices::DriverContext& context = {});
    ~CTrackMaster() override;

    void OnReceive(const char* data, int length) override;
    int FindPort() override;
    std::string FormatFrame(const std::string& command) override;
    std::string SendFrame(const std::string& command, DWORD* written, int unused) override;
    // The raw values of the replies (mph for the speed), -10.0 on failure.
    float GetSpeed() override;
    float GetGrade() override;
    BOOL SetSpeed(float kmh) override;
    BOOL SetGrade(float percent) override;
    BOOL ForceGrade(float percent) override;
    BOOL Start() override;
    BOOL Stop() override;
    BOOL ParseReply(KipReply* reply) override;
    std::string DeviceKind() const override { return "Track Master"; }

private:
    BOOL SendAcknowledged(const std::string& command, char acknowledgement);
    BOOL SendGrade(float percent);
    float Query(char command);

    // The minimum speed has been told since the last start.
    std::atomic<bool> minimumSpeedTold_{false};
};
