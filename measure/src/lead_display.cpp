/*
 * Turns a lead's samples into screen coordinates. ComputeTransform derives pixel scales from the
 * view sizes, the sampling period and the amplitude step. ComputeBeatDisplay and
 * ComputeBasalDisplay use that transform to fill per-sample y arrays for the large view and the
 * lead's small view, for the beat and for the basal beat. The arrays hold the gain, offset and
 * views in effect when they were filled. ApplyLabelSideRule separately decides, from each wave's
 * sign against the baseline, whether a point's name goes above or below the trace.
 */
#include "lead_display.h"

namespace zave::measure {

namespace {

int ScreenY(int top, int halfHeight, double deflection, float yScale)
{
    // Screen y grows downward, so a positive deflection is drawn above the middle line. Example:
    // top 100, half height 150, deflection 200 units and scale 0.5 give y 100 + 150 - 100 = 150.
    return static_cast<int>(top + halfHeight - deflection * yScale);
}

void ComputeTrace(const float* samples, int baseline, int length, float gain, float offset,
                  const DisplayTransform& transform, const RECT& largeView, const RECT& smallView,
                  std::vector<int>& largeY, std::vector<int>& smallY)
{
    // A lead without samples has no trace.
    if (samples == nullptr || length <= 0) {
        largeY.clear();
        smallY.clear();
        return;
    }
    largeY.assign(length, 0);
    smallY.assign(length, 0);
    // Every sample is taken relative to the baseline sample, so baseline must index inside the
    // buffer, and the baseline itself lands offset times the y scale above the middle line.
    const double base = samples[baseline];
    for (int i = 0; i < length; ++i) {
        // The offset is added after the gain, so it shifts the trace in sample units without being
        // scaled by the gain.
        const double deflection = (samples[i] - base) * gain + offset;
        largeY[i] = ScreenY(largeView.top, transform.largeHalfHeight, deflection, transform.largeYScale);
        smallY[i] = ScreenY(smallView.top, transform.smallHalfHeight, deflection, transform.smallYScale);
    }
}

}  // namespace

DisplayTransform ComputeTransform(const RECT& largeView, const RECT& firstSmallView, float period, float qStep)
{
    DisplayTransform t;
    // Pixels per sample. Example: a 600-pixel-wide view at a 2 ms period gives 600 * 2 / 1200 = 1
    // pixel per sample.
    t.largeXScale = (largeView.right - largeView.left) * period / kViewMilliseconds;
    // Pixels per sample unit. Example: a 400-pixel-high view with qStep 5 µV gives 400 * 5 / 4000
    // = 0.5 pixel per unit.
    t.largeYScale = (largeView.bottom - largeView.top) * qStep / kViewMicrovolts;
    // The small scales come from the first small view alone, so every small view is drawn at that
    // view's scale.
    t.smallXScale = (firstSmallView.right - firstSmallView.left) * period / kViewMilliseconds;
    t.smallYScale = (firstSmallView.bottom - firstSmallView.top) * qStep / kViewMicrovolts;
    t.largeHalfHeight = (largeView.bottom - largeView.top) / 2;
    t.smallHalfHeight = (firstSmallView.bottom - firstSmallView.top) / 2;
    // The inverses turn large-view pixel distances back into samples and sample units; a view of
    // zero width or height makes them infinite.
    t.inverseLargeXScale = 1.0f / t.largeXScale;
    t.inverseLargeYScale = 1.0f / t.largeYScale;
    return t;
}

void ComputeBeatDisplay(const SLeadInformation& lead, int signalLength, const DisplayTransform& transform,
                        const RECT& largeView, const RECT& smallView, SLeadDisplay& display)
{
    // Uses the signal length passed in, not any length stored in the record.
    ComputeTrace(lead.samples, lead.baseline, signalLength, display.gain, display.beatOffset, transform,
                 largeView, smallView, display.largeY, display.smallY);
}

void ComputeBasalDisplay(const SLeadInformation& lead, int basalSignalLength, const DisplayTransform& transform,
                         const RECT& largeView, const RECT& smallView, SLeadDisplay& display)
{
    // The basal trace uses the beat's gain with its own offset, so both traces share one amplitude
    // scale.
    ComputeTrace(lead.basalSamples, lead.basalBaseline, basalSignalLength, display.gain, display.basalOffset,
                 transform, largeView, smallView, display.basalLargeY, display.basalSmallY);
}

void ApplyLabelSideRule(const SLeadInformation& lead, SLeadDisplay& display)
{
    using namespace ::peltrix;
    const float* s = lead.samples;
    if (s == nullptr) {
        return;
    }
    // Each rule compares a wave's sample with the baseline sample; a wave exactly at the baseline
    // counts as upward.
    const float sb = s[lead.baseline];
    bool* above = display.labelAbove;
    const bool* has = lead.present;
    if (has[kP]) {
        const bool up = s[lead.P] >= sb;
        above[kP] = up;
        above[kPi] = above[kPf] = !up;
    }
    if (has[kR]) {
        const bool up = s[lead.R] >= sb;
        above[kQ] = !up;
        above[kR] = up;
        above[kS] = !up;
        // Example: an upward R with a Q puts Qi above, and without a Q puts it below; a downward R
        // reverses both.
        above[kQi] = up ? has[kQ] : !has[kQ];
        // For an upward R with an S wave, jBelow is false and J is written above.
        const bool jBelow = (up && !has[kS]) || (!up && has[kS]);
        above[kJ] = !jBelow;
    } else {
        // Without R, Q and S each set their own side and put Qi or J on the opposite one; a lone
        // Qi or J takes its own sample's side.
        if (has[kQ]) {
            const bool up = s[lead.Q] >= sb;
            above[kQ] = up;
            above[kQi] = !up;
        } else if (has[kQi]) {
            above[kQi] = s[lead.Qi] >= sb;
        }
        if (has[kS]) {
            const bool up = s[lead.S] >= sb;
            above[kS] = up;
            above[kJ] = !up;
        } else if (has[kJ]) {
            above[kJ] = s[lead.J] >= sb;
        }
    }
    // Ti and Tf follow the same rule around the T peak that Pi and Pf follow around P.
    if (has[kT]) {
        const bool up = s[lead.T] >= sb;
        above[kTi] = !up;
        above[kT] = up;
        above[kTf] = !up;
    }
}

}  // namespace zave::measure
