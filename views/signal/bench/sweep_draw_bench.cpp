// What the live sweep costs on a 1920-pixel-wide view with 12 visible leads: one 50-frame
// block taken into the buffers and its strip drawn into an off-screen image, and a whole page
// drawn (a resize or an uncovered window).

#include "zave/views/sweep_bench_view.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <climits>
#include <cmath>

namespace {

using sweepbench::kHeight;
using sweepbench::kWidth;

// BenchHost feeds the sweep a made-up recording and keeps the strip that the last block asked to
// repaint, so the benchmark loop draws exactly that strip.
class BenchHost : public sweepbench::QuietHost {
public:
    BenchHost() : settings(sweepbench::ScreenSettings()) {}
    void OnFrame(UINT) override {}
    void InvalidateStrip(LONG left, LONG right) override
    {
        stripLeft = left;
        stripRight = right;
    }
    bool ReadWords(INT index, SHORT* words, UINT count) override
    {
        // Word index `at` is frame at/16, channel at%16. t repeats every 800 frames: a narrow peak
        // of 300 + 30 per channel at t = 200 and a 100-high wave at t = 430, both on the baseline
        // 1024. Channel 0 at t = 200 gives 1024 + 300 = 1324.
        for (UINT i = 0; i < count; ++i) {
            const long long at = index + static_cast<long long>(i);
            const double t = double((at / 16) % 800);
            const double r = 300 + 30 * double(at % 16);
            words[i] = SHORT(1024 + std::lround(r * std::exp(-std::pow((t - 200) / 6, 2)) +
                                                100 * std::exp(-std::pow((t - 430) / 40, 2))));
        }
        return true;
    }
    UINT RecordedFrames() override { return UINT_MAX; }  // an endless recording
    SweepSettings ReadSettings() override { return settings; }

    SweepSettings settings;
    LONG stripLeft = 0;
    LONG stripRight = 0;
};

void BM_OneBlockAndItsStrip(benchmark::State& state)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    CSweep sweep;
    BenchHost host;
    UINT frame = 0;
    // Eighty blocks, 4000 frames, run before timing, so the buffers are made and the sweep already
    // has a position.
    for (; frame < 4000; frame += 50)
        sweep.OnSamplesReady(frame, host);
    SweepPage page = sweepbench::ScreenPage();
    for (auto _ : state) {
        sweep.OnSamplesReady(frame, host);
        frame += 50;
        // The strip spans the full client height: y runs upwards from 0 at the top to -19000 at
        // the bottom.
        page.area = RECT{host.stripLeft, 0, host.stripRight, -19000};
        sweepbench::DrawPage(image, page, sweep);
        benchmark::DoNotOptimize(image.constBits());
    }
    // The counter reports iterations per second, one block and its strip each.
    state.counters["blocks_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OneBlockAndItsStrip)->Unit(benchmark::kMicrosecond);

void BM_WholePage(benchmark::State& state)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    CSweep sweep;
    BenchHost host;
    for (UINT frame = 0; frame < 8000; frame += 50)
        sweep.OnSamplesReady(frame, host);
    SweepPage page = sweepbench::ScreenPage();
    // The whole screen width of 20000 units, drawn after 160 blocks.
    page.area = RECT{0, 0, 20000, -19000};
    for (auto _ : state) {
        sweepbench::DrawPage(image, page, sweep);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_WholePage)->Unit(benchmark::kMillisecond);

}  // namespace
