/*
 * Pure decisions for the scan commands: which commands a ScanCommandState enables, and the small
 * value steps those commands apply (pause presses, speed and gain steps, review moves, filter
 * toggles, packed display values). Each function only reads its arguments and returns a result for
 * the caller to apply.
 */
#include "zave/document/scan_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zave::scan {

// A scan starts only with a sampler present, no scan running, nothing recorded and no stored study
// open.
bool CanStart(const ScanCommandState& s)
{
    return s.hasSampler && !s.scanning && s.recordedFrames == 0 && !s.storedStudy;
}

// The channels mini-frame edits the monitoring channels; the scan is not stopped under it.
bool CanStop(const ScanCommandState& s) { return s.scanning && !s.channelsFrameVisible; }

bool CanPause(const ScanCommandState& s) { return s.scanning; }

bool CanSave(const ScanCommandState& s)
{
    return (s.recordedFrames > 0 && s.testStarted) || s.changed || s.storedStudy;
}

bool CanSaveAs(const ScanCommandState& s) { return !s.scanning && s.recordedFrames > 0; }

bool CanStartNewStudy(const ScanCommandState& s) { return !s.scanning; }

// A press while paused returns the default state; otherwise the result has its first field set,
// and its second set only when a request was pending.
PauseState PressPause(PauseState state)
{
    if (state.paused)
        return {};
    if (state.requested)
        return {1, 1};
    return {1, 0};
}

// Picks, by index, the nearest speed strictly above current (direction > 0) or strictly below it
// (direction < 0), so the list need not be sorted. With speeds {25, 50, 10} and current 25, up
// gives 1 and down gives 2; no such speed, or direction 0, gives -1.
int StepSpeedIndex(std::span<const SHORT> speeds, SHORT current, int direction)
{
    int found = -1;
    for (int i = 0; i < int(speeds.size()); ++i) {
        const SHORT speed = speeds[std::size_t(i)];
        if (direction > 0 && speed > current && (found < 0 || speed < speeds[std::size_t(found)]))
            found = i;
        if (direction < 0 && speed < current && (found < 0 || speed > speeds[std::size_t(found)]))
            found = i;
    }
    return found;
}

float StepGain(float gain, float delta) { return std::clamp(gain + delta, 0.0f, kMaxGain); }

// Stops at 0 rather than wrapping the unsigned position.
DWORD ReviewBack(DWORD position) { return position > kReviewStep ? position - kReviewStep : 0; }

DWORD ReviewForward(DWORD position) { return position + kReviewStep; }

// Fewer recorded frames than the margin give 0 instead of wrapping.
DWORD ReviewEnd(UINT recordedFrames) { return recordedFrames > kReviewEndMargin ? recordedFrames - kReviewEndMargin : 0; }

int ToggleLineFilter(int lineFilter, int lineFilterDefault) { return lineFilter == 0 ? lineFilterDefault : 0; }

int ToggleMuscleFilter(int artifact) { return artifact ? 0 : 1; }

LPARAM ShownStoredTime(DWORD storedTotal)
{
    // Read as signed, a total with its top bit set, such as DWORD(-1), is shown as 0.
    const auto total = static_cast<std::int32_t>(storedTotal);
    return total < 0 ? 0 : LPARAM(total);
}

MaxMets ComputeMaxMets(const std::vector<TErgoEvent>& events)
{
    MaxMets best;
    // The first and last events are left out; with fewer than three events the result keeps its
    // defaults.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        // The events carry METs x 10.
        const float mets = float(events[i].mets) / 10.0f;
        best.mets = std::max(best.mets, mets);
        best.vo2 = std::max(best.vo2, mets * kVo2PerMet);
    }
    return best;
}

LPARAM SpeedGainValue(SHORT speed, float gainTimes100)
{
    const auto low = static_cast<std::uint32_t>(static_cast<std::uint16_t>(speed));
    // The gain is rounded and both halves are cut to 16 bits: speed 25 with gain x100 of 150 gives
    // (150 << 16) | 25.
    const auto high = static_cast<std::uint32_t>(static_cast<std::uint16_t>(std::lround(gainTimes100)));
    return LPARAM((high << 16) | low);
}

}  // namespace zave::scan
