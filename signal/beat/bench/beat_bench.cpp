// What measuring a beat costs: one search over 15 leads of the acquisition library's ECG, and
// the analysis worker's time per beat at 180 beats a minute (one beat every 333 ms), with its
// share of that interval.
#include "zave/signal/beat_points_searcher.h"
#include "zave/testing/signal/library_recording.h"
#include "zave/signal/signal_analizer.h"
#include "zave/testing/signal/synthetic_ecg.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

using namespace beat_testing;
using namespace quenvar::beatPoints;
using zave::com::ComPtr;

void SearchOneBeat(benchmark::State& state)
{
    constexpr int kFrames = 9000;
    auto sampler = FakeSampler::Make(LibraryRecording(kFrames));
    FakeDocument document{ComPtr<ISampler>(sampler.Get())};
    CBeatPointsSearcher searcher(document);
    const std::vector<int> peaks = LibraryRPeaks(kFrames);
    std::size_t i = 4;
    for (auto _ : state) {
        auto points = searcher.Search(peaks[i], peaks[i - 1], peaks[i + 1]);
        benchmark::DoNotOptimize(points);
        i = i + 2 < peaks.size() ? i + 1 : 4;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("beats of the library's ECG, 15 leads");
}
BENCHMARK(SearchOneBeat)->Unit(benchmark::kMicrosecond);

// A minute at 180 beats a minute, queued at once: the worker never sleeps until the queue
// runs dry, so the time to the last record is its cost for the beats it measured.
void WorkerPerBeatAt180(benchmark::State& state)
{
    constexpr int kInterval = 333;
    constexpr int kBeats = 180;
    std::vector<int> peaks;
    for (int k = 0; k < kBeats; ++k)
        peaks.push_back(1000 + k * kInterval);
    auto sampler = FakeSampler::Make(SyntheticRecording(peaks.back() + 1000, peaks));
    FakeDocument document{ComPtr<ISampler>(sampler.Get())};
    constexpr std::size_t kMeasured = kBeats - 2;

    double perBeat = 0;
    for (auto _ : state) {
        CSignalAnalizer analizer(document);
        for (int r : peaks)
            analizer.OnSample(static_cast<UINT>(r));
        const auto start = std::chrono::steady_clock::now();
        analizer.Start();
        for (;;) {
            {
                std::lock_guard lock(analizer.GetLock());
                if (analizer.GetBeatPointsList().size() == kMeasured)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        perBeat = elapsed.count() / kMeasured;
        analizer.Stop();
    }
    state.SetItemsProcessed(state.iterations() * kMeasured);
    state.counters["us_per_beat"] = perBeat * 1e6;
    state.counters["share_of_333ms_%"] = perBeat / (kInterval / 1000.0) * 100.0;
}
BENCHMARK(WorkerPerBeatAt180)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
