// What the sampler adds to a plain copy: appending a 50-frame block as the worker does, and
// reading one back with GetRTBlock, each against memcpy of the same 1600 bytes into or out of
// an hour-long store. Unless told otherwise, each figure is the median of nine runs taken in
// random order (the machines are shared); the ratios are printed after the figures.

#include "zave/sampler/recorder.h"
#include "zave/sampler/sampler_object.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace zave::sampler;

namespace {

constexpr std::size_t kBlockBytes = Recorder::kBlockWords * sizeof(SHORT);
constexpr std::uint64_t kStoreBytes = RecordingStore::kBytesPerHour;
constexpr std::uint64_t kBlocksPerStore = kStoreBytes / kBlockBytes;

// An hour-long block like the store's, for the plain copies. Every page is touched first, so
// neither side counts the first write to a page.
std::byte* HourBlock()
{
    static std::byte* const block = [] {
        auto* bytes = static_cast<std::byte*>(
            mmap(nullptr, kStoreBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        std::memset(bytes, 1, kStoreBytes);
        return bytes;
    }();
    return block;
}

// Touches every page of a sampler's store the same way, leaving nothing recorded when asked.
void TouchStore(Recorder& recorder, bool keep)
{
    recorder.LoadSavedData(reinterpret_cast<const SHORT*>(HourBlock()), static_cast<INT>(kStoreBytes));
    if (!keep)
        recorder.LoadSavedData(nullptr, 0);
}

void BM_MemcpyIn(benchmark::State& state)
{
    std::byte* const hour = HourBlock();
    std::vector<SHORT> block(Recorder::kBlockWords, 7);
    std::uint64_t n = 0;
    for (auto _ : state) {
        std::memcpy(hour + (n++ % kBlocksPerStore) * kBlockBytes, block.data(), kBlockBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlockBytes));
}
BENCHMARK(BM_MemcpyIn);

void BM_Append(benchmark::State& state)
{
    Recorder recorder(RecorderOptions{});
    TouchStore(recorder, false);
    SamplingRun run(true);
    std::vector<SHORT> block(Recorder::kBlockWords, 7);
    std::uint64_t n = 0;
    for (auto _ : state) {
        if (++n % kBlocksPerStore == 0)
            recorder.LoadSavedData(nullptr, 0);  // a full store starts again from its beginning
        recorder.AppendBlock(run, block.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlockBytes));
}
BENCHMARK(BM_Append);

void BM_MemcpyOut(benchmark::State& state)
{
    std::byte* const hour = HourBlock();
    std::vector<SHORT> block(Recorder::kBlockWords);
    std::uint64_t n = 0;
    for (auto _ : state) {
        std::memcpy(block.data(), hour + (n++ % kBlocksPerStore) * kBlockBytes, kBlockBytes);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlockBytes));
}
BENCHMARK(BM_MemcpyOut);

void BM_GetRTBlock(benchmark::State& state)
{
    CSampler* sampler = new CSampler(RecorderOptions{});
    sampler->LoadFromSavedData(reinterpret_cast<SHORT*>(HourBlock()), static_cast<INT>(kStoreBytes));
    std::vector<SHORT> block(Recorder::kBlockWords);
    std::uint64_t n = 0;
    for (auto _ : state) {
        sampler->GetRTBlock(static_cast<INT>((n++ % kBlocksPerStore) * Recorder::kBlockWords), block.data(),
                            Recorder::kBlockWords);
        benchmark::DoNotOptimize(block.data());
    }
    sampler->Release();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlockBytes));
}
BENCHMARK(BM_GetRTBlock);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // The median when there are repetitions, else the single run.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && run.iterations > 0 && !times_.count(run.run_name.function_name)))
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    void PrintRatios() const
    {
        for (const auto& [name, plain] : {std::pair{"BM_Append", "BM_MemcpyIn"}, std::pair{"BM_GetRTBlock", "BM_MemcpyOut"}}) {
            const auto a = times_.find(name);
            const auto b = times_.find(plain);
            if (a != times_.end() && b != times_.end() && a->second > 0)
                std::printf("%s runs at %.2f x the speed of %s\n", name, b->second / a->second, plain);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv)
{
    // The sampler reads its settings: give it a data root of its own.
    std::string home = (std::filesystem::temp_directory_path() / "orvilo-bench-XXXXXX").string();
    if (!mkdtemp(home.data()))
        return 1;
    setenv("ZAVE_HOME", home.c_str(), 1);

    // Medians of runs in random order, unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    const auto given = [&](const char* flag) {
        return std::any_of(argv + 1, argv + argc, [&](const char* a) { return std::strncmp(a, flag, std::strlen(flag)) == 0; });
    };
    if (!given("--benchmark_repetitions")) {
        args.push_back(repetitions.data());
        args.push_back(interleave.data());
        args.push_back(aggregates.data());
    }
    args.push_back(nullptr);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}
