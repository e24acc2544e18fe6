// Cost of the signal pipeline per frame and of a 50-frame hand-over through the ring. After
// each pipeline figure the share of one core it takes at 1000 frames a second is printed.

#include "zave/zanthe/ecg_pipeline.h"
#include "zave/zanthe/frame_ring.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace zave::acquisition;

namespace {

void BM_PipelineFrame(benchmark::State& state, bool filtersOn)
{
    EcgPipeline pipeline = CreateEcgPipeline();
    if (filtersOn) {
        SetHighPass(pipeline, 1);
        SetMainsFilter(pipeline, 1);
        SetArtifactFilter(pipeline, 1);
    }
    Frame frame;
    for (auto _ : state) {
        ProduceFrame(pipeline, frame);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK_CAPTURE(BM_PipelineFrame, filters_off, false);
BENCHMARK_CAPTURE(BM_PipelineFrame, filters_on, true);

void BM_HandOver50Frames(benchmark::State& state)
{
    FrameRing ring;
    Frame frame{};
    std::vector<std::int16_t> block(50 * kFrameWords);
    for (auto _ : state) {
        const auto ticket = ring.Arm(block.data(), 50);
        for (int i = 0; i < 50; ++i)
            ring.Push(frame);
        benchmark::DoNotOptimize(ring.Collect(ticket));
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_HandOver50Frames);

class ShareReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.benchmark_name().rfind("BM_PipelineFrame", 0) != 0 || run.iterations == 0)
                continue;
            const double secondsPerFrame = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            std::printf("  %s: %.4f %% of one core at 1000 frames a second\n", run.benchmark_name().c_str(),
                        secondsPerFrame * 1000.0 * 100.0);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ShareReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
