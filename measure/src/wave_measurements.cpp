/*
 * Computes the 21 measurement slots of each lead from the points and samples of the twelve lead
 * records. The results are kept in a lead-by-slot float table where 1e20 marks a value that is not
 * available. Measure alone computes and stores a slot; MeasureAll, RemeasureAmplitudes and
 * RemeasureAfterPointChange only choose which slots pass through it, the last by a per-point list
 * of dependent slots. All inputs come through the MeasureContext, which must point at the current
 * records and timing before each call. The format functions turn stored values into text with
 * units.
 */
#include "wave_measurements.h"

#include "lead_points.h"

#include <charconv>
#include <cmath>

namespace zave::measure {

namespace {

using peltrix::kAVF;
using peltrix::kI;

bool Has(const SLeadInformation& lead, int point)
{
    return lead.present[point];
}

// Sample difference from the baseline, in sample units.
double Deflection(const SLeadInformation& lead, int index)
{
    // The baseline field is a sample index whose sample is the zero level; in the complete test
    // beat, R reads 800 against 0 at sample 10.
    return static_cast<double>(lead.samples[index]) - static_cast<double>(lead.samples[lead.baseline]);
}

double Millivolts(const MeasureContext& context, double sampleUnits)
{
    return sampleUnits * context.qStep * 0.001;
}

double Duration(const MeasureContext& context, int from, int to)
{
    // Signed: Pi 150 to Pf 250 at 2 ms per sample gives 200 ms, and swapped points give -200
    // rather than 1e20.
    return static_cast<double>(to - from) * context.period;
}

double Amplitude(const MeasureContext& context, const SLeadInformation& lead, int point)
{
    if (!Has(lead, point)) {
        return kNotAvailable;
    }
    return Millivolts(context, Deflection(lead, PointIndex(lead, point)));
}

bool InBuffer(const MeasureContext& context, long index)
{
    // Takes a long so that J plus an offset is checked before narrowing to int.
    return index >= 0 && index < context.signalLength;
}

double QrsAmplitude(const MeasureContext& context, const SLeadInformation& lead)
{
    using namespace ::peltrix;
    if (!Has(lead, kR) || (!Has(lead, kQ) && !Has(lead, kS))) {
        return kNotAvailable;
    }
    // Measured from R to Q or S, not from the baseline; an absent side's -1 loses to any
    // magnitude. R 800, Q -50 and S -200 give 1000 units, which is 1.0 mV at qStep 1.
    const double r = lead.samples[lead.R];
    const double a = Has(lead, kQ) ? Millivolts(context, std::fabs(r - lead.samples[lead.Q])) : -1.0;
    const double b = Has(lead, kS) ? Millivolts(context, std::fabs(r - lead.samples[lead.S])) : -1.0;
    return a > b ? a : b;
}

double StLevel(const MeasureContext& context, const SLeadInformation& lead)
{
    // J at 370 plus 80 samples puts the ST point at 450.
    const long st = static_cast<long>(lead.J) + context.jstSamples;
    if (!Has(lead, peltrix::kJ) || !InBuffer(context, st)) {
        return kNotAvailable;
    }
    return Millivolts(context, Deflection(lead, static_cast<int>(st)));
}

double StSlope(const MeasureContext& context, const SLeadInformation& lead)
{
    const long st = static_cast<long>(lead.J) + context.jstSamples;
    const long end = st + context.slopeStep;
    if (!Has(lead, peltrix::kJ) || !InBuffer(context, st) || !InBuffer(context, end)) {
        return kNotAvailable;
    }
    const double rise = static_cast<double>(lead.samples[end]) - static_cast<double>(lead.samples[st]);
    // The rise in mV over slopeSpan ms, times 1000 for mV/s: 20 units at qStep 1 over 20 ms give 1
    // mV/s.
    return Millivolts(context, rise) / context.slopeSpan * 1000.0;
}

double Rr(const MeasureContext& context, const SLeadInformation& lead)
{
    using namespace ::peltrix;
    double position;
    // Without R, the beat's position is the midpoint of Q and S, or whichever one of them exists.
    if (Has(lead, kR)) {
        position = lead.R;
    } else if (Has(lead, kQ) && Has(lead, kS)) {
        position = (lead.Q + lead.S) * 0.5;
    } else if (Has(lead, kQ)) {
        position = lead.Q;
    } else if (Has(lead, kS)) {
        position = lead.S;
    } else {
        return kNotAvailable;
    }
    // R at 320, a previous R at -500 and 1 ms per sample give 820 ms; the result may be zero or
    // negative, which QTc checks.
    return (position - lead.previousR) * context.period;
}

// Angle of the frontal vector from lead I (x) and aVF (y), in raw sample units.
double Axis(double x, double y)
{
    return std::atan2(y, x) * kAxisFactor;
}

double WaveAxis(const MeasureContext& context, int point)
{
    const SLeadInformation& leadI = context.leads[kI];
    const SLeadInformation& leadAvf = context.leads[kAVF];
    if (!Has(leadI, point) || !Has(leadAvf, point)) {
        return kNotAvailable;
    }
    return Axis(Deflection(leadI, PointIndex(leadI, point)), Deflection(leadAvf, PointIndex(leadAvf, point)));
}

double QrsAxis(const MeasureContext& context)
{
    using namespace ::peltrix;
    double sums[2] = {0.0, 0.0};
    bool found[2] = {false, false};
    const int leads[2] = {kI, kAVF};
    for (int i = 0; i < 2; ++i) {
        const SLeadInformation& lead = context.leads[leads[i]];
        // Q, R and S deflections add up per lead: -50 + 800 - 200 = 550 in both leads gives 45
        // degrees.
        for (int point : {kQ, kR, kS}) {
            if (Has(lead, point)) {
                sums[i] += Deflection(lead, PointIndex(lead, point));
                found[i] = true;
            }
        }
    }
    // Each of the two leads needs at least one of Q, R and S.
    if (!found[0] || !found[1]) {
        return kNotAvailable;
    }
    return Axis(sums[0], sums[1]);
}

// Each list names the slots whose formula reads that point's index or flag, in the order they are
// recomputed.
constexpr int kAfterPi[] = {kSlotPrInterval, kSlotPDuration};
constexpr int kAfterP[] = {kSlotPrInterval, kSlotPrSegment, kSlotPDuration, kSlotPAmplitude, kSlotPAxis};
constexpr int kAfterPf[] = {kSlotPrSegment, kSlotPDuration};
constexpr int kAfterQi[] = {kSlotPrInterval, kSlotPrSegment, kSlotQt, kSlotQtc, kSlotQrsDuration};
constexpr int kAfterQ[] = {kSlotQAmplitude, kSlotQrsAmplitude, kSlotRr, kSlotQtc, kSlotQrsAxis};
constexpr int kAfterR[] = {kSlotRAmplitude, kSlotQrsAmplitude, kSlotRr, kSlotQtc, kSlotQrsAxis};
constexpr int kAfterS[] = {kSlotSAmplitude, kSlotQrsAmplitude, kSlotRr, kSlotQtc, kSlotQrsAxis};
constexpr int kAfterJ[] = {kSlotQrsDuration, kSlotStLevel, kSlotStSlope};
constexpr int kAfterTi[] = {kSlotTDuration};
constexpr int kAfterT[] = {kSlotTDuration, kSlotQtc, kSlotQt, kSlotTAmplitude, kSlotTAxis};
constexpr int kAfterTf[] = {kSlotTDuration, kSlotQtc, kSlotQt};

// Indexed by point number, from 0 (Pi) to 10 (Tf).
const std::span<const int> kSlotsAfterPoint[peltrix::kPointCount] = {
    kAfterPi, kAfterP, kAfterPf, kAfterQi, kAfterQ, kAfterR, kAfterS, kAfterJ, kAfterTi, kAfterT, kAfterTf};

}  // namespace

void WaveMeasurements::Clear()
{
    for (auto& lead : results_) {
        lead.fill(kNotAvailable);
    }
}

float WaveMeasurements::Measure(const MeasureContext& context, int leadIndex, int slot)
{
    using namespace ::peltrix;
    // A slot or lead outside the table stores nothing.
    if (leadIndex < 0 || leadIndex >= kLeadCount || slot < 0 || slot >= kSlotCount) {
        return kNotAvailable;
    }
    const SLeadInformation& lead = context.leads[leadIndex];
    // Starts as the float constant, so a value left unset still equals kNotAvailable after the
    // cast.
    double value = kNotAvailable;
    switch (slot) {
    case kSlotPAmplitude: value = Amplitude(context, lead, kP); break;
    case kSlotQAmplitude: value = Amplitude(context, lead, kQ); break;
    case kSlotRAmplitude: value = Amplitude(context, lead, kR); break;
    case kSlotSAmplitude: value = Amplitude(context, lead, kS); break;
    case kSlotTAmplitude: value = Amplitude(context, lead, kT); break;
    case kSlotQrsAmplitude: value = QrsAmplitude(context, lead); break;
    case kSlotStLevel: value = StLevel(context, lead); break;
    case kSlotStSlope: value = StSlope(context, lead); break;
    case kSlotPDuration:
        // Onset and end of P count under the flag of the peak alone.
        if (Has(lead, kP)) value = Duration(context, lead.Pi, lead.Pf);
        break;
    case kSlotRr: value = Rr(context, lead); break;
    case kSlotPrSegment:
        if (Has(lead, kQi) && Has(lead, kPf)) value = Duration(context, lead.Pf, lead.Qi);
        break;
    case kSlotPrInterval:
        if (Has(lead, kQi) && Has(lead, kPi)) value = Duration(context, lead.Pi, lead.Qi);
        break;
    case kSlotQt:
        if (Has(lead, kQi) && Has(lead, kTf)) value = Duration(context, lead.Qi, lead.Tf);
        break;
    case kSlotQtc: {
        // These nested calls also store the QT and RR slots.
        const double qt = Measure(context, leadIndex, kSlotQt);
        const double rr = Measure(context, leadIndex, kSlotRr);
        // An RR of zero or less (previous R not before the beat) has no correction.
        if (qt != kNotAvailable && rr != kNotAvailable && rr > 0.0) {
            // Bazett's correction with RR in seconds: QT 400 (Qi 290 to Tf 690) and RR 820 give
            // 400 * sqrt(1.2195), about 441.7 ms.
            value = qt * std::sqrt(1000.0 / rr);
        }
        break;
    }
    case kSlotQrsDuration:
        if (Has(lead, kQi) && Has(lead, kJ)) value = Duration(context, lead.Qi, lead.J);
        break;
    case kSlotTDuration:
        if (Has(lead, kT)) value = Duration(context, lead.Ti, lead.Tf);
        break;
    case kSlotPAxis: value = WaveAxis(context, kP); break;
    case kSlotQrsAxis: value = QrsAxis(context); break;
    case kSlotTAxis: value = WaveAxis(context, kT); break;
    default: break;
    }
    results_[leadIndex][slot] = static_cast<float>(value);
    return results_[leadIndex][slot];
}

void WaveMeasurements::MeasureAll(const MeasureContext& context)
{
    for (int lead = 0; lead < kLeadCount; ++lead) {
        // One lead at a time; QTc's nested calls recompute that lead's QT and RR once more.
        for (int slot = 0; slot <= kSlotTAxis; ++slot) {
            Measure(context, lead, slot);
        }
    }
    for (auto& lead : results_) {
        lead[kSlotReserved1] = kNotAvailable;
        lead[kSlotReserved2] = kNotAvailable;
    }
}

void WaveMeasurements::RemeasureAmplitudes(const MeasureContext& context, int lead)
{
    // Durations and ST slope read no baseline, so they are left as they are.
    for (int slot : {kSlotPAmplitude, kSlotQAmplitude, kSlotRAmplitude, kSlotSAmplitude, kSlotTAmplitude,
                     kSlotQrsAmplitude, kSlotStLevel, kSlotPAxis, kSlotQrsAxis, kSlotTAxis}) {
        Measure(context, lead, slot);
    }
}

std::vector<int> WaveMeasurements::RemeasureAfterPointChange(const MeasureContext& context, int lead, int point)
{
    const std::span<const int> slots = SlotsAfterPointChange(point);
    for (int slot : slots) {
        Measure(context, lead, slot);
    }
    // Returns a copy of the slot list in the order the slots were recomputed.
    return {slots.begin(), slots.end()};
}

std::span<const int> SlotsAfterPointChange(int point)
{
    if (point < 0 || point >= peltrix::kPointCount) {
        return {};
    }
    return kSlotsAfterPoint[point];
}

std::string FormatFixed(double value, int decimals)
{
    char text[400];
    // to_chars ignores the locale; 400 characters hold the fixed form of any finite double with a
    // few decimals, and a failure gives "-".
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) {
        return "-";
    }
    return {text, result.ptr};
}

namespace {

std::string FormatWithUnit(float value, int decimals, const char* unit)
{
    // A float compare matching the stored type, so the test is exact.
    if (value == kNotAvailable) {
        return "-";
    }
    return FormatFixed(value, decimals) + unit;
}

}  // namespace

std::string FormatMilliseconds(float value)
{
    return FormatWithUnit(value, 0, " ms");
}

std::string FormatMillivolts(float value)
{
    return FormatWithUnit(value, 2, " mV");
}

std::string FormatMillivoltsPerSecond(float value)
{
    return FormatWithUnit(value, 2, " mV/s");
}

std::string FormatDegrees(float value)
{
    return FormatWithUnit(value, 2, " \u00B0");
}

std::string FormatSlot(int slot, float value)
{
    // Slot 7 is in mV/s, slots 8 to 15 in ms, 16 to 18 in degrees, and the amplitudes, ST level
    // and reserved slots in mV.
    if (slot == kSlotStSlope) {
        return FormatMillivoltsPerSecond(value);
    }
    if (slot >= kSlotPDuration && slot <= kSlotTDuration) {
        return FormatMilliseconds(value);
    }
    if (slot >= kSlotPAxis && slot <= kSlotTAxis) {
        return FormatDegrees(value);
    }
    return FormatMillivolts(value);
}

}  // namespace zave::measure
