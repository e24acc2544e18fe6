// Writes and reads back a 300 MB stream in 1 MB chunks: the size of a study of several hours.
#include "zave/storage.h"

#include "zave/testing/temp_data_root.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// 300 MiB = 314,572,800 bytes, written as 300 chunks of 1 MiB.
constexpr std::uint64_t kSize = 300ull << 20;
constexpr std::size_t kChunk = 1 << 20;

void WriteBig(const std::filesystem::path& path)
{
    std::vector<char> chunk(kChunk, 'x');
    auto file = zave::storage::CompoundFile::Create(path);
    auto root = file.Root();
    auto stream = root.CreateStream("Contents");
    for (std::uint64_t done = 0; done < kSize; done += kChunk)
        stream.Write(chunk.data(), chunk.size());
    file.Commit();
}

void BM_WriteLargeStream(benchmark::State& state)
{
    zave::testing::TempDir dir;
    // Each iteration builds the whole file again at the same path.
    for (auto _ : state)
        WriteBig(dir.path() / "big.vrx");
    // Bytes per iteration times iterations, so the report shows throughput.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_WriteLargeStream)->Unit(benchmark::kMillisecond);

void BM_ReadLargeStream(benchmark::State& state)
{
    zave::testing::TempDir dir;
    // Written once before the timed loop, so only opening and reading are measured.
    WriteBig(dir.path() / "big.vrx");
    std::vector<char> chunk(kChunk);
    for (auto _ : state) {
        auto file = zave::storage::CompoundFile::Open(dir.path() / "big.vrx");
        auto stream = file.Root().OpenStream("Contents");
        // Read returns 0 at the end; the bytes read are discarded.
        while (stream.Read(chunk.data(), chunk.size()) > 0) {
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_ReadLargeStream)->Unit(benchmark::kMillisecond);

}  // namespace
