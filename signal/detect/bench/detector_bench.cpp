// What the R-wave detector costs per frame on the acquisition library's ECG: the step alone,
// every frame handed to it as the per-frame hook does (three in four return at once).
#include "zave/testing/signal/library_recording.h"
#include "zave/signal/r_wave_detector.h"

#include <benchmark/benchmark.h>

namespace {

void DetectorPerFrame(benchmark::State& state)
{
    constexpr int kFrames = 60000;
    const std::vector<beat_testing::Frame> frames = beat_testing::LibraryRecording(kFrames);
    std::vector<double> lead(kFrames);
    for (int f = 0; f < kFrames; ++f)
        lead[f] = frames[f][1] - kSampleOffset;
    zave::detect::RWaveState detector;
    UINT f = 0;
    std::int64_t detections = 0;
    for (auto _ : state) {
        detections += zave::detect::RWaveStep(detector, f, lead[f % kFrames]);
        ++f;
    }
    benchmark::DoNotOptimize(detections);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames of lead II");
}
BENCHMARK(DetectorPerFrame);

}  // namespace
