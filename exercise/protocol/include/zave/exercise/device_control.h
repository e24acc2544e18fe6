#pragma once
// The exercise-device control: turns the values of an exercise test into commands for the
// treadmill or the bicycle ergometer. Speeds are km/h x 100, grades % x 100 and loads W, as the
// protocol stages hold them. Every command returns at once; the device answers on threads of
// the control's own, so neither the user interface nor the test timing waits for a device.
//
// This base holds the two device types and controls no device, which is what the real control
// does for a device that is not controlled: every command does nothing. The study document's
// control with the drivers, zave::exercise::DocumentDeviceControl (exercise/control), derives
// from it.

#include "zave/wintypes.h"

#include <atomic>

namespace zave::exercise {

class ExerciseDeviceControl {
public:
    ExerciseDeviceControl() = default;
    virtual ~ExerciseDeviceControl() = default;
    ExerciseDeviceControl(const ExerciseDeviceControl&) = delete;
    ExerciseDeviceControl& operator=(const ExerciseDeviceControl&) = delete;

    // Creates and connects the driver the settings and the chosen protocol call for.
    virtual void ConnectExerciseDevice() {}
    // Connects, then starts the treadmill with its first values.
    virtual void StartTreadmill(int /*speed*/, int /*grade*/) {}
    // Grade, then speed; a negative speed sends the grade alone. Safe from any thread.
    virtual void SetTreadmillValues(int /*speed*/, int /*grade*/) {}
    virtual void StopExerciseDevices() {}
    // Connects the ergometer the first time in a study, then sends the load.
    virtual void StartBicycle(int /*load*/) {}
    // Ramps the ergometer from the current load to the new one.
    virtual void SetBicycleLoad(int /*load*/) {}
    // With the flag set and the ergometer controlled, sends the current load once; returns the
    // flag when the ergometer echoed it, 0 otherwise.
    virtual BYTE ResendBicycleLoad(BYTE /*flag*/) { return 0; }

    // Automatic control that runs on its own (a ramp protocol's thread) belongs to one test: it
    // takes the current generation when it starts and sends only while that generation holds.
    // The scan's stop, a new or opened study and the release of a driver end it.
    unsigned GetAutomaticControlGeneration() const { return m_AutomaticControl.load(); }
    virtual void EndAutomaticControl() { ++m_AutomaticControl; }
    // SetTreadmillValues while the generation holds; false (nothing sent) once it has ended.
    virtual bool SetTreadmillValuesWithin(unsigned generation, int speed, int grade)
    {
        if (generation != m_AutomaticControl.load()) {
            return false;
        }
        SetTreadmillValues(speed, grade);
        return true;
    }

    // 0 none, 1 Kip, 2 Track Master, 3 Digistress, 4 Bonte, 5 India.
    int GetTreadmillType() const { return m_TreadmillType; }
    virtual void SetTreadmillType(int type) { m_TreadmillType = type; }
    // 0 none, 1 Kip bicycle ergometer, 2 none.
    int GetBicycleType() const { return m_BicycleType; }
    virtual void SetBicycleType(int type) { m_BicycleType = type; }

    // Commands go to a device only while its flag is set.
    virtual void SetTreadmillConnected(int connected) { m_TreadmillControlled = connected; }
    virtual void SetBicycleConnected(int connected) { m_BicycleControlled = connected; }
    int IsTreadmillConnected() const { return m_TreadmillControlled; }
    int IsBicycleConnected() const { return m_BicycleControlled; }

protected:
    int m_TreadmillType = 0;
    int m_BicycleType = 0;
    // Written by the command threads, read by the callers.
    std::atomic<int> m_TreadmillControlled{0};
    std::atomic<int> m_BicycleControlled{0};
    std::atomic<unsigned> m_AutomaticControl{0};
};

}  // namespace zave::exercise
