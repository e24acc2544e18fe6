#pragma once
// The pipeline's filters, each a small module with explicit state: a direct-form I section of
// order N running on the 8 table channels at once, and the three filters built from it.

#include <cstring>

namespace zave::acquisition {

inline constexpr int kSignalChannels = 8;

// Coefficients of a section of order N; a[0] is 1 and never used.
template <int N>
struct SectionCoefficients {
    double b[N + 1];
    double a[N + 1];
};

// The inputs and outputs of the last N frames; index 0 is one frame ago.
template <int N>
struct SectionState {
    double x[N][kSignalChannels];
    double y[N][kSignalChannels];
};

template <int N>
void ResetSection(SectionState<N>& state)
{
    std::memset(&state, 0, sizeof state);
}

// y[n] = b0·x[n] + sum over k of (bk·x[n-k] - ak·y[n-k]), in place on the 8 values.
template <int N>
void RunSection(const SectionCoefficients<N>& c, SectionState<N>& s, double v[kSignalChannels])
{
    for (int ch = 0; ch < kSignalChannels; ++ch) {
        const double in = v[ch];
        double out = c.b[0] * in;
        for (int k = 0; k < N; ++k)
            out += c.b[k + 1] * s.x[k][ch] - c.a[k + 1] * s.y[k][ch];
        for (int k = N - 1; k > 0; --k) {
            s.x[k][ch] = s.x[k - 1][ch];
            s.y[k][ch] = s.y[k - 1][ch];
        }
        s.x[0][ch] = in;
        s.y[0][ch] = out;
        v[ch] = out;
    }
}

using Biquad = SectionCoefficients<2>;

// High-pass: choice 0, 1, 2 for 0.05, 0.15, 0.5 Hz. A change is taken by the pipeline between
// frames (see ecg_pipeline.cpp), so the setter only records it.
struct HighPassFilter {
    Biquad coefficients;
    SectionState<2> state;
    bool changePending;
    int pendingChoice;
};
// The stored coefficients of a choice (0 to 2).
const Biquad& HighPassCoefficients(int choice);
HighPassFilter CreateHighPassFilter();
bool SetHighPass(HighPassFilter& filter, int choice);

// Mains notch cascade: choice 0 off, 1 for 50 Hz, 2 for 60 Hz, five sections in a row.
inline constexpr int kMainsSections = 5;
struct MainsFilter {
    int choice;
    Biquad sections[kMainsSections];
    SectionState<2> states[kMainsSections];
};
// A notch at f0 with bandwidth bw (Hz) at 1000 frames a second.
Biquad NotchSection(double f0, double bw);
MainsFilter CreateMainsFilter();
bool SetMainsFilter(MainsFilter& filter, int choice);
void ResetMainsFilter(MainsFilter& filter);
void RunMainsFilter(MainsFilter& filter, double v[kSignalChannels]);

// Artifact low-pass (-3 dB at 27 Hz): off or on, with a warm-up of 30 frames that pass
// unfiltered while the section's state fills.
inline constexpr int kArtifactWarmUpFrames = 30;
struct ArtifactFilter {
    bool on;
    SectionState<4> state;
    int warmUp;
};
const SectionCoefficients<4>& ArtifactCoefficients();
ArtifactFilter CreateArtifactFilter();
bool SetArtifactFilter(ArtifactFilter& filter, int choice);
void RunArtifactFilter(ArtifactFilter& filter, double v[kSignalChannels]);

}  // namespace zave::acquisition
