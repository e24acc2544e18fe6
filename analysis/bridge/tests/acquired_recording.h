#pragma once
// The acquisition library's own ECG as the sampler keeps it, and beats measured where the
// waveform's description puts their waves, for the bridge's tests and benchmark.

#include "zave/testing/memory_recording.h"

#include "zave/signal/beat_points.h"
#include "zave/zanthe/ecg_pipeline.h"
#include "zave/sampler.h"

#include <zave/waveform_truth.h>

#include <memory>
#include <vector>

namespace bridge_testing {

namespace truth = zave::waveform_truth;
using zave::analysis::testing::Frame;
using quenvar::beatPoints::CBeatPoints;
using quenvar::beatPoints::CBeatPointsList;

// One minute: the library's playback and its wander both repeat after 60000 frames.
inline constexpr int kMinute = 60000;

inline std::vector<Frame> AcquiredMinute()
{
    zave::acquisition::EcgPipeline pipeline = zave::acquisition::CreateEcgPipeline();
    std::vector<Frame> frames(kMinute);
    for (Frame& stored : frames) {
        zave::acquisition::Frame produced;
        zave::acquisition::ProduceFrame(pipeline, produced);
        for (int w = 0; w < zave::analysis::kFrameWords; ++w)
            stored[w] = SHORT(produced.words[w] + kSampleOffset);
    }
    return frames;
}

// Any length of recording made of the minute played over and over.
class LoopedRecording : public zave::analysis::RecordingSource {
public:
    LoopedRecording(const std::vector<Frame>& minute, DWORD frames) : minute_(minute), frames_(frames) {}
    DWORD GetRecordedFrames() override { return frames_; }
    bool ReadFrames(DWORD first, DWORD count, SHORT* words) override
    {
        if (std::uint64_t{first} + count > frames_)
            return false;
        for (DWORD i = 0; i < count; ++i) {
            const Frame& frame = minute_[(first + i) % minute_.size()];
            std::copy(frame.begin(), frame.end(), words + std::size_t(i) * zave::analysis::kFrameWords);
        }
        return true;
    }

private:
    const std::vector<Frame>& minute_;
    DWORD frames_;
};

// The R peaks of a recording of `frames` frames.
inline std::vector<DWORD> RPeaks(DWORD frames)
{
    std::vector<DWORD> peaks;
    for (DWORD loop = 0; loop * truth::kRows < frames; ++loop)
        for (int row : truth::kRPeakRow)
            if (loop * truth::kRows + row < frames)
                peaks.push_back(loop * truth::kRows + row);
    return peaks;
}

// A beat at R with every point of the first twelve leads at the description's offsets; the
// values are the recording's words there.
inline std::unique_ptr<CBeatPoints> DescribedBeat(zave::analysis::RecordingSource& recording, DWORD r, DWORD previousR,
                                                  DWORD nextR)
{
    using namespace quenvar::beatPoints;
    auto beat = std::make_unique<CBeatPoints>(r, previousR, nextR);
    const int offsets[kPointCount] = {truth::kPOnset, truth::kPPeak, truth::kPEnd, (truth::kPEnd + truth::kQrsOnset) / 2,
                                      truth::kQrsOnset, truth::kQPeak, truth::kRPeak, truth::kSPeak, truth::kJPoint,
                                      truth::kJPoint + 80, truth::kJPoint + 100, truth::kTOnset, truth::kTPeak,
                                      truth::kTEnd};
    std::vector<SHORT> word(zave::analysis::kFrameWords);
    for (int point = 0; point < kPointCount; ++point) {
        const std::int64_t at = std::int64_t{r} + offsets[point];
        if (at < 0 || at >= recording.GetRecordedFrames() || !recording.ReadFrames(DWORD(at), 1, word.data()))
            continue;
        for (int lead = 0; lead < 12; ++lead)
            beat->SetPoint(lead, point, DWORD(at), word[lead]);
    }
    return beat;
}

// Every beat of the recording but the first, in order.
inline CBeatPointsList DescribedBeats(zave::analysis::RecordingSource& recording)
{
    const std::vector<DWORD> peaks = RPeaks(recording.GetRecordedFrames());
    CBeatPointsList beats;
    for (std::size_t i = 1; i + 1 < peaks.size(); ++i)
        beats.push_back(DescribedBeat(recording, peaks[i], peaks[i - 1], peaks[i + 1]));
    return beats;
}

// The beat analyser's rule: the first beat whose R lies after the position, or the one before
// it when the position is nearer that beat's previous R.
inline CBeatPoints* FindIn(const CBeatPointsList& beats, DWORD position)
{
    for (std::size_t i = 0; i < beats.size(); ++i) {
        if (!(position < beats[i]->GetR()))
            continue;
        const std::int64_t toPrevious = std::llabs(std::int64_t{position} - std::int64_t{beats[i]->GetPrevR()});
        const std::int64_t toR = std::int64_t{beats[i]->GetR()} - std::int64_t{position};
        if (toPrevious < toR)
            return i > 0 ? beats[i - 1].get() : nullptr;
        return beats[i].get();
    }
    return nullptr;
}

}  // namespace bridge_testing
