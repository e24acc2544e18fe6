#pragma once
// A recording as the sampler would hold it, made by the acquisition library's own pipeline
// (no threads): its stored waveform with the slow wander and the default filters, every word
// carrying the sampler's offset. The R peaks are where the waveform's description puts them.

#include "zave/testing/signal/fake_document.h"

#include "zave/zanthe/ecg_pipeline.h"

#include <zave/waveform_truth.h>

#include <vector>

namespace beat_testing {

inline std::vector<Frame> LibraryRecording(int frames)
{
    zave::acquisition::EcgPipeline pipeline = zave::acquisition::CreateEcgPipeline();
    std::vector<Frame> recording;
    recording.reserve(frames);
    for (int n = 0; n < frames; ++n) {
        zave::acquisition::Frame produced;
        zave::acquisition::ProduceFrame(pipeline, produced);
        Frame stored;
        for (int w = 0; w < 16; ++w)
            stored[w] = static_cast<SHORT>(produced.words[w] + kSampleOffset);
        recording.push_back(stored);
    }
    return recording;
}

// Frame f plays row f % 3000 of the waveform, whose beats peak at fixed rows.
inline std::vector<int> LibraryRPeaks(int frames)
{
    namespace truth = zave::waveform_truth;
    std::vector<int> peaks;
    for (int loop = 0; loop * truth::kRows < frames; ++loop)
        for (int row : truth::kRPeakRow)
            if (loop * truth::kRows + row < frames)
                peaks.push_back(loop * truth::kRows + row);
    return peaks;
}

}  // namespace beat_testing
