#pragma once
// The Kip bicycle ergometer: the Kip protocol at address 2, with load commands.

#include "zave/devices/kip_treadmill.h"

class CKipBicycle : public CKipTreadmill {
public:
    explicit CKipBicycle(const zave::devices::DriverContext& context = {});
    ~CKipBicycle() override;

    BOOL Start() override;
    // Sets the load to 0 W (acknowledged, one resend): the ergometer is never started, so a
    // stop command alone would leave its last load on.
    BOOL Stop() override;
    // The ergometer's own search: a notice first, then each port after a settling wait.
    int FindPort() override;

    // The load command with one resend; TRUE in every case.
    virtual BOOL SetLoadWithRetry(int watts);
    // The load command, one attempt; TRUE when the ergometer echoed it.
    virtual BOOL SetLoad(int watts);
    // The ergometer's load in W, -10 on failure.
    virtual int GetLoad();
    virtual BOOL ParseLoadReply(KipLoadReply* reply);

private:
    std::atomic<BYTE> ergometerRunning_{0};
};
