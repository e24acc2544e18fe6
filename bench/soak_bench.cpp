// A long recording in real time, as the program makes one: the acquisition library itself
// (libZanthe.so, its producer thread pacing 1000 frames a second) feeds the sampler, whose worker
// stores every block and fires it; the sweep's sink takes each block into its buffers and draws
// the strip it changed (12 leads, 1920 x 1000 pixels); the per-frame hook reads every frame back
// and steps the R-wave detector and the pulse averager, and the beat analyser measures each beat
// on its own thread.
//
// Once a minute, and at the end, it prints the frames stored, the frames lost (the library's
// DATALOST answers, each at least one frame dropped, and R-R intervals outside 600 to 900 ms,
// where the stored ECG beats every 749 to 751 ms: each a gap in the signal), the beats the detector found against the
// beats the stored ECG holds in the frames stored, and the resident memory against the start.
//
//   soak_bench [--minutes M]     (default 60)

#include "live_bench_support.h"
#include "zave/testing/temp_data_root.h"
#include "zave/waveform_truth.h"

#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using livebench::StatusMegabytes;
namespace truth = zave::waveform_truth;

// The library's own exports, with its answers counted on the way.
std::atomic<long> dataLostAnswers{0};
std::atomic<long> timeoutAnswers{0};

int CountingGetSamples(std::int16_t* destination, int frames, std::uint32_t timeoutMs)
{
    const int result = GetSamples(destination, frames, timeoutMs);
    if (result == DATALOST)
        ++dataLostAnswers;
    else if (result == TIMEOUT)
        ++timeoutAnswers;
    return result;
}

// R peaks the stored ECG holds in its first `frames` frames (the table loops every 3000).
long WaveformBeats(long frames)
{
    long beats = (frames / truth::kRows) * truth::kBeats;
    for (int row : truth::kRPeakRow)
        beats += (frames % truth::kRows) > row ? 1 : 0;
    return beats;
}

void PrintFigures(const char* when, double minutes, const livebench::LivePath& path, double startMb)
{
    const livebench::Host& host = path.GetHost();
    UINT frames = 0;
    path.Sampler()->GetSize(&frames);
    std::printf("%s %5.1f min: frames stored %u (%.1f s of signal); frames lost: %ld DATALOST answers, %ld "
                "R-R gaps, %ld lost-data events; %ld timeouts; beats detected %ld (R-R %ld to %ld ms), in the "
                "waveform %ld; RSS %.1f MB (start %.1f MB, peak %.1f MB)\n",
                when, minutes, frames, frames / 1000.0, dataLostAnswers.load(), host.OddIntervals(),
                path.Sink().Lost(), timeoutAnswers.load(), host.Beats(), host.ShortestRr(), host.LongestRr(),
                WaveformBeats(long(frames)), StatusMegabytes("VmRSS:"), startMb, StatusMegabytes("VmHWM:"));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    int minutes = 60;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--minutes" && i + 1 < argc)
            minutes = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: %s [--minutes M]\n", argv[0]);
            return 2;
        }
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    zave::testing::TempDataRoot root;

    zave::sampler::RecorderOptions options;
    options.library.GetSamples = CountingGetSamples;
    // Room for the whole run and a little more in the store the sampler reserves.
    const std::uint64_t hours = std::uint64_t(minutes + 59 + 2) / 60;
    options.bytesPerHour = hours * zave::sampler::RecordingStore::kBytesPerHour;
    livebench::LivePath path(options);

    const double startMb = StatusMegabytes("VmRSS:");
    std::printf("soak: %d minutes in real time; RSS at the start %.1f MB\n", minutes, startMb);
    std::fflush(stdout);
    if (!path.Start()) {
        std::fprintf(stderr, "the sampler did not start\n");
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    for (int minute = 1; minute <= minutes; ++minute) {
        std::this_thread::sleep_until(start + std::chrono::minutes(minute));
        PrintFigures("at", minute, path, startMb);
    }
    path.Sampler()->EndSampling();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The analyser's queue runs dry before the last figures.
    path.WaitForAnalyser();
    PrintFigures("end", wall / 60.0, path, startMb);
    std::printf("beats measured by the analyser: %zu\n", path.MeasuredBeats());
    path.Stop();
    return 0;
}
