#pragma once
// CErgoTendencies: the per-second trends of a study, computed once from the beat analyser's
// list of measured beats and then only read: the heart rate of every second and fourteen beat
// measurements of twelve leads, first as whole numbers, then as smoothed series.
//
// Second s covers frames s * 1000 onwards (one frame a millisecond). A parameter series holds
// twelve values a second, lead l of row r at index r * 12 + l; 0 means not measured.

#include "zave/signal/beat_points.h"

#include <array>
#include <vector>

class CErgoTendencies {
public:
    static constexpr int kLeadCount = 12;
    static constexpr int kParameterCount = 14;

    // Parameter order of the series.
    enum Parameter : int {
        kPAmplitude,
        kQAmplitude,
        kRAmplitude,
        kSAmplitude,
        kTAmplitude,
        kQRSAmplitude,
        kSTLevel,
        kSTSlope,
        kPDuration,
        kQRSDuration,
        kTDuration,
        kPRSegment,
        kPRInterval,
        kQTInterval,
    };

    CErgoTendencies() = default;
    virtual ~CErgoTendencies() = default;

    // Fills every member from the list, which must not change meanwhile (the caller holds the
    // analyser's lock or has stopped it). Called once per object. With fewer than two beats the
    // series stay empty.
    void Compute(const quenvar::beatPoints::CBeatPointsList& list);

    // Readers take the members directly.
    int m_Seconds = 0;                     // last beat's R / 1000
    std::vector<float> m_HeartRate;        // smoothed (27 taps)
    std::array<std::vector<float>, kParameterCount> m_Parameters;  // smoothed (29 taps, per lead)
    std::vector<int> m_HeartRateList;      // beats/min, one a second
    std::array<std::vector<int>, kParameterCount> m_ParameterLists;  // twelve a second
    std::vector<float> m_HeartRateRaw;
    std::array<std::vector<float>, kParameterCount> m_ParametersRaw;
};

namespace zave::analysis {

// The value of a trend parameter for one lead, and whether it was measured: the parameter's
// presence test, and for the amplitudes the reference point they are measured from (and for
// the ST slope two distinct offsets), so that the not-measured marker never reaches a series.
bool IsParameterMeasured(const quenvar::beatPoints::CBeatPoints& beat, int lead, int parameter);
float GetParameterValue(const quenvar::beatPoints::CBeatPoints& beat, int lead, int parameter);

// The causal smoothers of the trends. The heart-rate one has 27 taps; the parameter one has
// 29 taps and runs per lead over rows of twelve (a trailing partial row is dropped). The first
// 27 (29) values, and all of a shorter series, pass through unchanged.
std::vector<float> SmoothHeartRate(const std::vector<float>& raw);
std::vector<float> SmoothParameter(const std::vector<float>& raw);

}  // namespace zave::analysis
