// Writing the study file of a one-hour recording (one stored zone of 3,600,000 frames, 115 MB of
// signal in the compound file's "Contents" stream) and making it durable with fsync, against
// writing the same number of bytes with write() in 1 MB pieces and fsync.
//
//   study_file_bench [--runs N] [--minutes M]     Each figure is the median of N runs (default 5).

#include "zave/document/global_protocol.h"
#include "zave/document/store_zone.h"
#include "zave/document/study_file.h"
#include "zave/testing/temp_data_root.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace sf = zave::study_file;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Flushes the file's data first, then its folder's entry; either open failing just skips that
// step, so the figure still comes out.
void SyncFile(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    // The rename that put the file in place lives in its folder.
    const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Only open, the writes, fsync and close are timed, as the baseline the compound file write is
// measured against.
double WriteReference(const fs::path& path, std::uint64_t bytes)
{
    std::vector<char> piece(1 << 20, 'x');
    const Clock::time_point start = Clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (std::uint64_t left = bytes; left > 0;) {
        // Each write is a full 1 MB piece except the last, which takes whatever remains, so
        // exactly `bytes` are written unless a short write stops the loop.
        const std::size_t n = std::size_t(std::min<std::uint64_t>(left, piece.size()));
        if (::write(fd, piece.data(), n) != ssize_t(n))
            break;
        left -= n;
    }
    ::fsync(fd);
    ::close(fd);
    // Taken before the removal so deleting the file is not counted.
    const double seconds = Seconds(start);
    fs::remove(path);
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    int minutes = 60;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--minutes" && i + 1 < argc)
            minutes = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--minutes M]\n", argv[0]);
            return 2;
        }
    }
    QCoreApplication application(argc, argv);
    zave::testing::TempDataRoot root;
    // 60,000 frames a minute: the default 60 minutes gives 3,600,000 frames.
    const DWORD frames = DWORD(minutes) * 60000;
    std::vector<SHORT> recording(std::size_t(frames) * sf::kWordsPerFrame);
    for (std::size_t i = 0; i < recording.size(); ++i)
        recording[i] = SHORT(1024 + int((i * 2654435761u) >> 22) % 2000 - 1000);

    CGlobalProtocol monitoring;
    sf::StudyWriteSource source;
    source.header.patientName = "Bench";
    source.monitoring = &monitoring;
    source.zones = {CStoreZone(0, frames)};
    // Copies frames first to first+count straight out of the prepared recording and never reports
    // failure.
    source.frames = [&](DWORD first, DWORD count, SHORT* words) {
        std::memcpy(words, recording.data() + std::size_t(first) * sf::kWordsPerFrame,
                    std::size_t(count) * sf::kWordsPerFrame * sizeof(SHORT));
        return true;
    };

    const fs::path file = root.path() / "study.vrx";
    std::vector<double> write, sync, reference;
    for (int run = 0; run < runs; ++run) {
        // The write and the fsync are timed apart so each shows in its own median.
        Clock::time_point start = Clock::now();
        sf::WriteStudyFile(file, source);
        write.push_back(Seconds(start));
        start = Clock::now();
        SyncFile(file);
        sync.push_back(Seconds(start));
        // Sized from the finished file, so the reference writes the compound file's own overhead
        // too.
        reference.push_back(WriteReference(root.path() / "reference", fs::file_size(file)));
        fs::remove(file);
    }
    // A sum of two medians, which need not equal the median of each run's total.
    const double total = Median(write) + Median(sync);
    std::printf("study file of %d minutes: %.1f MB of signal; medians of %d runs\n", minutes,
                double(frames) * sf::kFrameBytes / 1e6, runs);
    std::printf("compound file write %.3f s + fsync %.3f s = %.3f s; write+fsync of the same bytes %.3f s; ratio %.2f\n",
                Median(write), Median(sync), total, Median(reference), total / Median(reference));
    return 0;
}
