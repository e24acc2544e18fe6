#pragma once
// Where the waves of the acquisition library's built-in ECG lie, for tests of R-wave
// detection and fiducial points. The table plays back 3000 rows (one row a millisecond,
// looping), four beats at 80 per minute; waveform/generate_waveform.cpp builds it from exactly
// these parameters, so a change here changes the signal.
//
// Every beat has the same wave timing in every lead, relative to its R peak row; the leads
// differ only in their amplitudes. Each wave is a Gaussian bump (the T wave rises and falls
// with different widths); its onset and end are taken 2.5 widths from its peak, where the wave
// has fallen to 4.4 % of its height. In I, II, V5 and V6 the Q wave's lowest row is within one
// row of kQPeak; leads without a Q wave (V1 to V4) start their QRS visibly at the R wave's
// onset (kROnset) instead of kQrsOnset, and in III, aVR, aVL and aVF (derived from I and II)
// the Q wave is the difference or sum of theirs.
//
// Playback adds a slow wander (20 s period) and the filters act on it, so a test reading
// frames from the library should compare positions, not absolute levels.

namespace zave::waveform_truth {

inline constexpr int kRows = 3000;       // table rows, one per frame
inline constexpr int kChannels = 8;      // table channels
inline constexpr int kBeats = 4;         // beats in the table
inline constexpr int kBeatsPerMinute = 80;

// R peak rows of the four beats (the RR intervals are 750, 749 and 751 ms, then 750 ms
// across the loop from row 2548 to row 298 + 3000).
inline constexpr int kRPeakRow[kBeats] = {298, 1048, 1797, 2548};

// Fiducial points as row offsets from the R peak (rows are milliseconds).
inline constexpr int kPOnset = -220;
inline constexpr int kPPeak = -175;
inline constexpr int kPEnd = -130;
inline constexpr int kQrsOnset = -39;  // Q wave onset, in the leads that have a Q wave
inline constexpr int kQPeak = -24;
inline constexpr int kROnset = -20;
inline constexpr int kRPeak = 0;
inline constexpr int kSPeak = 30;
inline constexpr int kJPoint = 50;     // end of the S wave, the QRS end
inline constexpr int kTOnset = 95;
inline constexpr int kTPeak = 230;
inline constexpr int kTEnd = 320;

// The Gaussian widths (standard deviations, in rows) behind those points.
inline constexpr double kPWidth = 18;
inline constexpr double kQWidth = 6;
inline constexpr double kRWidth = 8;
inline constexpr double kSWidth = 8;
inline constexpr double kTRiseWidth = 54;
inline constexpr double kTFallWidth = 36;

// Each beat's waves are scaled by this factor (a little beat-to-beat variation).
inline constexpr double kBeatScale[kBeats] = {1.0, 1.012, 1.035, 1.018};

// The eight independent leads of the table, from which the library derives all 15 words.
enum Lead { kLeadI, kLeadII, kLeadV1, kLeadV2, kLeadV3, kLeadV4, kLeadV5, kLeadV6, kLeadCount };

// Channel c of the table is lead kChannelPlus[c] minus lead kChannelMinus[c] (-1: nothing),
// so the library's words 6 to 11 come out as V1 to V6:
// ch0 I, ch1 II, ch2 V1, ch3 V1-V2, ch4 V3, ch5 V3-V4, ch6 V5, ch7 V5-V6.
inline constexpr int kChannelPlus[kChannels] = {kLeadI, kLeadII, kLeadV1, kLeadV1, kLeadV3, kLeadV3, kLeadV5, kLeadV5};
inline constexpr int kChannelMinus[kChannels] = {-1, -1, -1, kLeadV2, -1, kLeadV4, -1, kLeadV6};

// Wave heights of the first beat in millivolts, above the lead's baseline. The R heights are
// nominal: the generator fits them (by under 0.01 mV) so that the table's rows 0, 298 and 2999
// take their fixed values; the baseline of each channel drifts linearly from row 0 to row 2999.
struct WaveHeights {
    double p, q, r, s, t;
};
inline constexpr WaveHeights kLeadHeights[kLeadCount] = {
    {0.08, -0.05, 0.65, -0.10, 0.25},   // I
    {0.14, -0.06, 0.88, -0.12, 0.32},   // II
    {0.06, 0.00, 0.17, -0.70, -0.06},   // V1
    {0.07, 0.00, 0.39, -0.95, 0.45},    // V2
    {0.07, 0.00, 0.85, -0.55, 0.45},    // V3
    {0.07, 0.00, 1.05, -0.35, 0.40},    // V4
    {0.07, -0.06, 0.96, -0.18, 0.32},   // V5
    {0.06, -0.05, 0.73, -0.08, 0.22},   // V6
};

// The three rows whose values are fixed (millivolts, channels 0 to 7).
inline constexpr int kFixedRow[3] = {0, 298, 2999};
inline constexpr double kFixedValues[3][kChannels] = {
    {-0.053939, -0.082339, -0.008539, 0.046761, -0.094389, 0.013461, -0.075889, -0.001939},
    {0.599739, 0.802139, 0.156389, -0.181261, 0.754839, -0.185361, 0.886289, 0.231739},
    {-0.063450, -0.088150, -0.019850, 0.031900, -0.107000, -0.002500, -0.087200, -0.017500},
};

}  // namespace zave::waveform_truth

namespace zave::waveform_truth {
// The fiducial offsets are the peaks and widths above taken 2.5 widths apart.
static_assert(kPOnset == kPPeak - 2.5 * kPWidth && kPEnd == kPPeak + 2.5 * kPWidth);
static_assert(kQrsOnset == kQPeak - 2.5 * kQWidth && kROnset == kRPeak - 2.5 * kRWidth);
static_assert(kJPoint == kSPeak + 2.5 * kSWidth);
static_assert(kTOnset == kTPeak - 2.5 * kTRiseWidth && kTEnd == kTPeak + 2.5 * kTFallWidth);
}  // namespace zave::waveform_truth
