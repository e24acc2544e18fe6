#pragma once
// The India treadmill: like the Digistress it never answers and hears its command every
// 10 ms, as two bytes: the command and either the speed or the grade.

#include "zave/devices/one_way_treadmill.h"

class CTreadmill_India : public COneWayTreadmill {
public:
    // Opens the configured port at once; a port that cannot be opened is reported.
    explicit CTreadmill_India(const zave::devices::DriverContext& context = {});
    ~CTreadmill_India() override;

    // GetSpeed and GetGrade give the stored fields: tenths of km/h (-1 after a grade command)
    // and whole percent (-1 after a speed command).
    BOOL SetSpeed(float kmh) override;
    BOOL SetGrade(float percent) override;
    // Grade 0, whatever the value.
    BOOL ForceGrade(float percent) override;
    BOOL Start() override;
    // When running: speed 0 for a moment. Always: ends and joins a running loop.
    BOOL Stop() override;
    std::string DeviceKind() const override { return "India"; }

    std::string BuildFrame(WORD command, short speed, short grade) override;

private:
    void SetCommand(WORD command, short speed, short grade);
    void EnsureLoop();
};
