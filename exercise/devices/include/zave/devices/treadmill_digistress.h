#pragma once
// The Digistress treadmill: it never answers and must hear its command continuously, so a
// sender loop writes the current three-byte frame every 10 ms while the treadmill is commanded.

#include "zave/devices/one_way_treadmill.h"

class CTreadmill_Digistress : public COneWayTreadmill {
public:
    explicit CTreadmill_Digistress(const zave::devices::DriverContext& context = {});
    ~CTreadmill_Digistress() override;

    // GetSpeed and GetGrade give the values the loop sends: km/h x 15 and % x 2.
    BOOL SetSpeed(float kmh) override;
    BOOL SetGrade(float percent) override;
    // Grade, speed 0, then Stop.
    BOOL ForceGrade(float percent) override;
    BOOL Start() override;
    // Sends the stop frame once, ends the loop and releases the port.
    BOOL Stop() override;

    std::string BuildFrame(WORD command, short speed, short grade) override;

private:
    // Under valuesLock_.
    void QueueValues();

    bool sending_ = false;  // between Start and Stop: each change of the values is a frame
};
