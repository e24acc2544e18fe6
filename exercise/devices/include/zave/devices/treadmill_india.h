#pragma once
// The India treadmill: like the Digistress it never answers and hears its command every
// 10 ms, as two bytes: the command and either the speed or the grade.

#include "zave/devices/one_way_treadmill.h"

class CTreadmill_India : public COneWayTreadmill {
public:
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

    std::string BuildFrame(WORD command, short speed, short grade) override;

private:
    void SetCommand(WORD command, short speed, short grade);
};
