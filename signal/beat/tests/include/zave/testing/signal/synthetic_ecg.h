#pragma once
// Recordings made by hand for the beat tests: the acquisition library's beat shape (its P, Q,
// R, S and T waves at the offsets and widths the library's waveform uses) drawn at chosen R
// positions on a flat baseline, the same in every lead, in stored units.

#include "zave/testing/signal/fake_document.h"

#include <zave/waveform_truth.h>

#include <cmath>
#include <vector>

namespace beat_testing {

namespace truth = zave::waveform_truth;

// Lead II's wave heights, in microvolts.
inline double BeatShape(int t)
{
    const auto bump = [t](int peak, double width, double height) {
        const double x = (t - peak) / width;
        return height * std::exp(-0.5 * x * x);
    };
    const double tWidth = t < truth::kTPeak ? truth::kTRiseWidth : truth::kTFallWidth;
    return bump(truth::kPPeak, truth::kPWidth, 140) + bump(truth::kQPeak, truth::kQWidth, -60) +
           bump(truth::kRPeak, truth::kRWidth, 880) + bump(truth::kSPeak, truth::kSWidth, -120) +
           bump(truth::kTPeak, tWidth, 320);
}

inline std::vector<Frame> SyntheticRecording(int frames, const std::vector<int>& rPeaks)
{
    std::vector<Frame> recording(frames, FlatFrame(kSampleOffset));
    for (int r : rPeaks) {
        for (int t = -400; t <= 600; ++t) {
            const int f = r + t;
            if (f < 0 || f >= frames)
                continue;
            const SHORT value = static_cast<SHORT>(std::lround(BeatShape(t)));
            for (int lead = 0; lead < 15; ++lead)
                recording[f][lead] = static_cast<SHORT>(recording[f][lead] + value);
        }
    }
    return recording;
}

}  // namespace beat_testing
