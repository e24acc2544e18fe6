#pragma once
// The rules of the scan commands that need no document and no window.

#include "zave/wintypes.h"
#include "zave/exercise/ergo_event_table.h"

#include <span>
#include <vector>

namespace zave::scan {

// What the enabling of the scan and file commands looks at.
struct ScanCommandState {
    bool hasSampler = false;
    UINT recordedFrames = 0;
    bool scanning = false;
    bool channelsFrameVisible = false;
    bool testStarted = false;
    bool changed = false;
    bool storedStudy = false;
};

// Start needs an empty recording: a scan is never started twice on one study. A stored study
// opened without its signal has an empty recording too, but a scan on it would end in a save
// over its stored rows: a new study is begun for that.
bool CanStart(const ScanCommandState& s);
bool CanStop(const ScanCommandState& s);
bool CanPause(const ScanCommandState& s);
bool CanSave(const ScanCommandState& s);
bool CanSaveAs(const ScanCommandState& s);
bool CanStartNewStudy(const ScanCommandState& s);

// Pause: the first press asks for a pause (the sweep stops at its end), a press while asked
// pauses, a press while paused runs again.
struct PauseState {
    int requested = 0;
    int paused = 0;
};
PauseState PressPause(PauseState state);

// The index of the next faster (direction > 0) or slower (direction < 0) speed of the table
// for the current speed, or -1 when there is none. A speed that is not in the table steps to
// the nearest entry on that side.
int StepSpeedIndex(std::span<const SHORT> speeds, SHORT current, int direction);

// A channel gain moved by delta and kept within 0 to 16.
constexpr float kGainStep = 0.25f;
constexpr float kMaxGain = 16.0f;
float StepGain(float gain, float delta);

// Review moves, in frames.
constexpr DWORD kReviewStep = 250;
constexpr DWORD kReviewEndMargin = 1000;
DWORD ReviewBack(DWORD position);
DWORD ReviewForward(DWORD position);
// The last second of the recording, or 0 for a shorter one.
DWORD ReviewEnd(UINT recordedFrames);

// The line filter: on with the default mains choice when off, off when on.
int ToggleLineFilter(int lineFilter, int lineFilterDefault);
// The muscle filter: 1 when off, 0 when on.
int ToggleMuscleFilter(int artifact);

// The stored-sample total runs below 0 while a zone is open; the time shown never does.
LPARAM ShownStoredTime(DWORD storedTotal);

// Largest METs and oxygen uptake over the test's events, the first and the last left out.
struct MaxMets {
    float mets = 0.0f;
    float vo2 = 0.0f;
};
constexpr float kVo2PerMet = 3.5f;
MaxMets ComputeMaxMets(const std::vector<TErgoEvent>& events);

// The packed value of the speed and gain notice: speed in the low 16 bits, gain x 100 above.
LPARAM SpeedGainValue(SHORT speed, float gainTimes100);

}  // namespace zave::scan
