#pragma once
// The signal pipeline that computes one frame: playback of the stored waveform with a slow
// baseline wander, removal of a decaying offset, the high-pass, the mains notch cascade, the
// artifact low-pass, and the derivation of 15 leads as 16-bit words. All its state lives in
// one struct; it allocates nothing and runs without locks (the caller serialises it).

#include "zave/zanthe/filters.h"
#include "zave/zanthe/frame.h"

namespace zave::acquisition {

inline constexpr int kWanderPeriod = 20000;
inline constexpr int kPlaybackPeriod = 60000;  // playback and wander repeat together

struct EcgPipeline {
    int row;          // playback position in the waveform table
    int wanderStep;   // position in the wander period
    double offset[kSignalChannels];
    HighPassFilter highPass;
    MainsFilter mains;
    ArtifactFilter artifact;
};

// The state at load: positions and offsets 0, high-pass 0.05 Hz, mains and artifact off.
EcgPipeline CreateEcgPipeline();

// The state a producer starts from: the high-pass runs choice 0 from rest and every filter
// state is cleared. Choices, a pending change, offsets, positions and the warm-up stay.
void ResetForStart(EcgPipeline& pipeline);

// Step 1: the raw channels of the current row plus wander; advances both positions.
void PlayBack(EcgPipeline& pipeline, double raw[kSignalChannels]);

// The whole pipeline for one frame.
void ProduceFrame(EcgPipeline& pipeline, Frame& frame);

// Leads from the 8 channels, in microvolts truncated toward zero: I, II, III, aVR, aVL, aVF,
// V1 to V6 and channels 3, 5 and 7; word 15 is 0.
void DeriveLeads(const double channels[kSignalChannels], Frame& frame);

// The configuration setters; false (and no change) for a choice out of range.
bool SetHighPass(EcgPipeline& pipeline, int choice);
bool SetArtifactFilter(EcgPipeline& pipeline, int choice);
bool SetMainsFilter(EcgPipeline& pipeline, int choice);

}  // namespace zave::acquisition
