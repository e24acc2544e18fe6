// Building the trends of a one-hour study: 4800 beats at 80 a minute, every point of the
// twelve leads measured.

#include "zave/analysis/ergo_tendencies.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace quenvar::beatPoints;

// Beats every 750 ms from R = 1000 while the next R stays inside the hour, 4798 in all, each with
// its previous and next R 750 ms away, so Compute's rate is 120000 / 1500 = 80.
CBeatPointsList HourOfBeats()
{
    CBeatPointsList beats;
    const DWORD rr = 750;
    for (DWORD r = 1000; r + rr < 3600000; r += rr) {
        auto beat = std::make_unique<CBeatPoints>(r, r - rr, r + rr);
        const int offsets[kPointCount] = {-220, -175, -130, -80, -39, -24, 0, 30, 50, 130, 150, 95, 230, 320};
        for (int lead = 0; lead < 12; ++lead)
            for (int point = 0; point < kPointCount; ++point)
                beat->SetPoint(lead, point, r + offsets[point], SHORT(1024 + (point * 37 + lead * 11 + r / rr) % 400));
        beats.push_back(std::move(beat));
    }
    return beats;
}

void BM_TrendsOfAnHour(benchmark::State& state)
{
    // Built once, outside the timed loop.
    static const CBeatPointsList beats = HourOfBeats();
    for (auto _ : state) {
        // A fresh object each iteration, since Compute is called once per object.
        CErgoTendencies tendencies;
        tendencies.Compute(beats);
        // Keeps the result observed so the computation is not optimized away.
        benchmark::DoNotOptimize(tendencies.m_Parameters[CErgoTendencies::kQTInterval].data());
    }
    state.counters["beats"] = double(beats.size());
}
BENCHMARK(BM_TrendsOfAnHour)->Unit(benchmark::kMillisecond);

}  // namespace
