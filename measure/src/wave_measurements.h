#pragma once
// The wave measurements of the dialog: per lead 21 values (amplitudes, ST level and slope,
// durations and intervals, QTc, frontal axes) computed from the fiducial points of the lead
// records, with 1e20 for a value that is not available, and their texts.

#include "zave/peltrix.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace zave::measure {

// Exactly the single-precision value nearest to 10^20.
inline constexpr float kNotAvailable = 1e20f;

inline constexpr int kLeadCount = peltrix::kLeadCount;
inline constexpr int kSlotCount = 21;

enum Slot : int {
    kSlotPAmplitude,
    kSlotQAmplitude,
    kSlotRAmplitude,
    kSlotSAmplitude,
    kSlotTAmplitude,
    kSlotQrsAmplitude,
    kSlotStLevel,
    kSlotStSlope,
    kSlotPDuration,
    kSlotRr,
    kSlotPrSegment,
    kSlotPrInterval,
    kSlotQt,
    kSlotQtc,
    kSlotQrsDuration,
    kSlotTDuration,
    kSlotPAxis,
    kSlotQrsAxis,
    kSlotTAxis,
    kSlotReserved1,
    kSlotReserved2,
};

// 180 / 3.1416, the degrees per radian the axes have always been given with.
inline constexpr double kAxisFactor = 57.29564553093965;

// Everything a measurement reads besides its own slot.
struct MeasureContext {
    const SLeadInformation* leads = nullptr;  // the 12 records
    float period = 1.0f;                      // ms per sample
    float qStep = 1.0f;                       // µV per sample unit
    int jstSamples = 80;                      // J to the ST point
    int slopeStep = 20;                       // ST point to the slope's second sample
    float slopeSpan = 20.0f;                  // ms the slope is taken over
    int signalLength = 1200;
};

class WaveMeasurements {
public:
    WaveMeasurements() { Clear(); }

    // Every slot of every lead back to "not available".
    void Clear();
    // Slots 0 to 18 of each lead in slot order, then 19 and 20 of all leads.
    void MeasureAll(const MeasureContext& context);
    // Computes, stores and returns one slot of one lead; 1e20 for a slot outside the table.
    float Measure(const MeasureContext& context, int lead, int slot);
    // After the baseline of a lead moved: slots 0 to 6, then the three axes.
    void RemeasureAmplitudes(const MeasureContext& context, int lead);
    // After point k (0 Pi to 10 Tf) of a lead changed: recomputes the slots that depend on it
    // and returns them in the order computed (nothing for a point outside 0 to 10).
    std::vector<int> RemeasureAfterPointChange(const MeasureContext& context, int lead, int point);

    float Result(int lead, int slot) const { return results_[lead][slot]; }
    const std::array<float, kSlotCount>& Results(int lead) const { return results_[lead]; }

private:
    std::array<std::array<float, kSlotCount>, kLeadCount> results_;
};

// The slots a change of point k recomputes, in order; empty outside 0 to 10.
std::span<const int> SlotsAfterPointChange(int point);

// printf-style "%.<decimals>f" in the C locale, whatever the program's locale.
std::string FormatFixed(double value, int decimals);
// The texts of a value, "-" when it is not available.
std::string FormatMilliseconds(float value);       // "%.0f ms"
std::string FormatMillivolts(float value);         // "%.2f mV"
std::string FormatMillivoltsPerSecond(float value);  // "%.2f mV/s"
std::string FormatDegrees(float value);            // "%.2f °"
// The text of a slot by its unit.
std::string FormatSlot(int slot, float value);

}  // namespace zave::measure
