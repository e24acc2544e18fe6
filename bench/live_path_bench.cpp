// The live path's share of one core per second of signal: the acquisition pipeline makes each
// frame and hands blocks of 50 over its ring; the sampler's worker appends each block and
// fires it; the sweep's sink takes it into its buffers and the strip it changed is drawn
// (12 leads, 1920 x 1000 pixels) as the scan view paints it; the document's per-frame hook
// reads every frame back, steps the R-wave detector and the pulse averager, and queues each R
// wave for the beat analyser, whose worker measures the beats on its own thread.
//
// It runs as fast as it can, not in real time, and divides the CPU time of the whole process
// (every thread) by the seconds of signal it went through. It also prints the resident memory
// of the process with all of that set up and at rest (the sampler's one-hour store reserved,
// nothing recorded), and after the signal went through, the analyser's queue run dry: by
// default ten minutes of signal, which take seconds here; the figures do not depend on the
// pace, since nothing is kept per unit of time but per frame and per beat.
//
//   live_path_bench [--seconds S]     (default 600)

#include "zave/zanthe/ecg_pipeline.h"
#include "zave/zanthe/frame_ring.h"
#include "live_bench_support.h"
#include "zave/testing/temp_data_root.h"

#include <QGuiApplication>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using livebench::StatusMegabytes;

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The acquisition library as the sampler calls it, without waiting for real time: each
// GetSamples runs the pipeline for 50 frames and hands them over through the ring.
struct Acquisition {
    zave::acquisition::EcgPipeline pipeline = zave::acquisition::CreateEcgPipeline();
    zave::acquisition::FrameRing ring;
    std::atomic<std::uint64_t> frames{0};
    std::uint64_t limit = 0;
};
Acquisition* acquisition = nullptr;

EcgBool BenchStartEcgAcq() { return 1; }
EcgBool BenchStopEcgAcq() { return 1; }
EcgBool BenchSetEcgConfiguration(const EcgConfig*) { return 1; }
EcgBool BenchSendQRS() { return 1; }
int BenchGetSamples(std::int16_t* destination, int frames, std::uint32_t)
{
    if (acquisition->frames >= acquisition->limit)
        return NO_DEVICE;
    const auto ticket = acquisition->ring.Arm(destination, frames);
    zave::acquisition::Frame frame;
    for (int i = 0; i < frames; ++i) {
        zave::acquisition::ProduceFrame(acquisition->pipeline, frame);
        acquisition->ring.Push(frame);
    }
    acquisition->ring.Collect(ticket);
    acquisition->frames += std::uint64_t(frames);
    return SAMPLES_OK;
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = 600;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--seconds" && i + 1 < argc)
            seconds = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: %s [--seconds S]\n", argv[0]);
            return 2;
        }
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    zave::testing::TempDataRoot root;

    Acquisition acq;
    acq.limit = std::uint64_t(seconds) * 1000;
    acquisition = &acq;
    zave::sampler::RecorderOptions options;
    options.library.StartEcgAcq = BenchStartEcgAcq;
    options.library.StopEcgAcq = BenchStopEcgAcq;
    options.library.GetSamples = BenchGetSamples;
    options.library.SetEcgConfiguration = BenchSetEcgConfiguration;
    options.library.SendQRS = BenchSendQRS;
    livebench::LivePath path(options);

    const double restMb = StatusMegabytes("VmRSS:");
    const double cpuBefore = CpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    path.Start();
    while (!path.Sink().Ended())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    path.Sampler()->EndSampling();
    // The analyser's queue runs dry: every beat found is measured.
    path.WaitForAnalyser();
    const long beats = path.GetHost().Beats();
    const double cpu = CpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const double afterMb = StatusMegabytes("VmRSS:");
    path.Stop();

    std::printf("%d s of signal: %ld blocks, %ld beats measured, %.2f s of CPU in %.2f s\n", seconds,
                path.Sink().Blocks(), beats, cpu, wall);
    std::printf("live path: %.2f %% of one core per second of signal\n", cpu / seconds * 100.0);
    std::printf("resident memory: %.1f MB at rest, %.1f MB after %d s of signal (+%.2f MB a minute of signal; "
                "the store alone takes 1.92 MB a minute); peak %.1f MB\n",
                restMb, afterMb, seconds, (afterMb - restMb) / (seconds / 60.0), StatusMegabytes("VmHWM:"));
    return 0;
}
