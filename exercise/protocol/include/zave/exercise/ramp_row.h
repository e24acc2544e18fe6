#pragma once
// One row of a ramp table: a treadmill ramp whose speed and grade rise steadily from start to
// end values over 10 x length seconds, for one range of ages. The ramp file holds the rows; a
// ramp protocol keeps a copy of the row it was built from and its ramp thread drives the
// treadmill from it.

struct rampa {
    int length = 0;           // D, tens of seconds: the ramp lasts 10 x D seconds
    short interval = 0;       // seconds between two treadmill commands
    short stepDuration = 0;   // seconds per step, 10 x D / steps; not in the file
    short steps = 0;          // ramp stages, one blood-pressure reading each
    short meanAge = 0;        // (minimum + maximum age) / 2; not in the file
    short minAge = 0;         // years, inclusive
    short maxAge = 0;         // years, inclusive
    int startSpeed = 0;       // S, tenths of km/h
    int endSpeed = 0;         // E, tenths of km/h
    int speedRate = 0;        // tenths of km/h per minute; not in the file
    int startGrade = 0;       // G0, tenths of %
    int endGrade = 0;         // G1, tenths of %
    int gradeRate = 0;        // tenths of % per minute; not in the file
    short carried = 0;        // read and written back unchanged
    int reachedVo2 = 0;       // V, tenths of ml/(kg.min) at the end of the ramp
};

namespace zave::exercise {

// The O2 consumption a ramp stage holds, 0-based stage i of the row's steps: the uptake the
// ramp reaches at the end of that step, V x (i + 1) / steps, given as METs x 10 (3.5 ml/(kg.min)
// to the MET) because that is how the stage table reads a treadmill stage. 0 without steps.
int RampStageO2Consumption(const rampa& row, int stage);

}  // namespace zave::exercise
