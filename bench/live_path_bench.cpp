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

#include "beat_analysis_document.h"
#include "ecg_pipeline.h"
#include "frame_ring.h"
#include "pulse_rate.h"
#include "r_wave_detector.h"
#include "sampler_object.h"
#include "signal_analizer.h"
#include "sweep_painter.h"
#include "temp_data_root.h"
#include "zave/com/com_ptr.h"
#include "zave/draw/painter_device.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

using zave::com::ComPtr;

constexpr int kWidth = 1920;
constexpr int kHeight = 1000;
constexpr int kLeads = 12;

// VmRSS or VmHWM of this process, in MB.
double StatusMegabytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::atof(line.c_str() + std::strlen(field) + 1) / 1024.0;
    }
    return 0;
}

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

class Document final : public BeatAnalysisDocument {
public:
    explicit Document(ComPtr<ISampler> sampler) : sampler_(std::move(sampler)) {}
    ComPtr<ISampler> GetSampler() override { return sampler_; }
    void ShowMessage(const std::string&) override {}

private:
    ComPtr<ISampler> sampler_;
};

// The sweep view's host: the sampler behind it, the document's per-frame hook, a strip
// drawn for every block.
class Host final : public SweepHost {
public:
    Host(ISampler* sampler, CSignalAnalizer& analyser) : sampler_(sampler), analyser_(analyser), image_(kWidth, kHeight, QImage::Format_RGB32)
    {
        settings_.channelCount = 16;
        for (int c = 0; c < 16; ++c)
            settings_.channels[std::size_t(c)] = SweepChannel{c, 1.0f, true};
        settings_.channelHeight = (2 * 19000 + kLeads) / (2 * kLeads);
        settings_.speed = 25;
        settings_.widthMs = CSweep::WidthMsOf(20000, 25);
        page_.background = 0x9C4D00;
        page_.channelHeight = settings_.channelHeight;
        for (int c = 0; c < kLeads; ++c)
            page_.channels.push_back(SweepPageChannel{c, 1.0f, COLORREF(0x00FFFF)});
    }

    void OnFrame(UINT frame) override
    {
        SHORT words[16];
        sampler_->GetRTBlock(INT(frame * 16), words, 16);
        if (zave::detect::RWaveStep(detector_, frame, double(words[1] - kSampleOffset))) {
            ++beats_;
            pulse_.OnBeat(frame);
            analyser_.OnSample(frame);
        }
    }
    bool IsPaused() override { return false; }
    bool IsPauseRequested() override { return false; }
    void Pause() override {}
    void OnSweepEnd(DWORD) override {}
    void TriggerBeep() override {}
    void NotifyMainFrame(WPARAM, LPARAM) override {}
    void InvalidateStrip(LONG left, LONG right) override
    {
        page_.area = RECT{left, 0, right, -19000};
        strip_ = true;
    }
    void InvalidateAll() override {}
    bool ReadWords(INT index, SHORT* words, UINT count) override
    {
        return sampler_->GetRTBlock(index, words, count) == S_OK;
    }
    UINT RecordedFrames() override
    {
        UINT frames = 0;
        return sampler_->GetSize(&frames) == S_OK ? frames : 0;
    }
    SweepSettings ReadSettings() override { return settings_; }

    // What the view's paint does for the strip a block invalidated.
    void DrawStrip(CSweep& sweep)
    {
        if (!strip_)
            return;
        strip_ = false;
        QPainter painter(&image_);
        zave::draw::PainterDevice device(painter, zave::draw::PainterDevice::ForImage(image_));
        CDC dc(device);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(20000, -19000);
        dc.SetViewportExt(kWidth, kHeight);
        const RECT pixels = dc.GetMapping().LPtoDP(page_.area);
        painter.setClipRect(QRect(QPoint(pixels.left, 0), QPoint(pixels.right, kHeight)));
        DrawSweepPage(&dc, page_, sweep);
    }
    int Beats() const { return beats_; }

private:
    ISampler* sampler_;
    CSignalAnalizer& analyser_;
    SweepSettings settings_;
    SweepPage page_;
    QImage image_;
    bool strip_ = false;
    zave::detect::RWaveState detector_;
    zave::detect::PulseAverager pulse_;
    int beats_ = 0;
};

// The sweep view's event sink: runs on the sampler's worker, as the program's does.
class SweepSink final : public IEvent {
public:
    SweepSink(CSweep& sweep, Host& host) : sweep_(sweep), host_(host) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IEvent::iid) {
            *ppv = static_cast<IEvent*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override { return --refs_; }  // lives on the stack of main
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    HRESULT Fire(UINT first) override
    {
        sweep_.OnSamplesReady(first, host_);
        host_.DrawStrip(sweep_);
        blocks_ += 1;
        return S_OK;
    }
    HRESULT EndOfSession() override { return S_OK; }
    HRESULT DataLost() override { return S_OK; }
    HRESULT StateChange(INT) override
    {
        ended_ = true;
        return S_OK;
    }
    bool Ended() const { return ended_; }
    int Blocks() const { return blocks_; }

private:
    CSweep& sweep_;
    Host& host_;
    std::atomic<ULONG> refs_{1};
    std::atomic<bool> ended_{false};
    std::atomic<int> blocks_{0};
};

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
    auto* object = new zave::sampler::CSampler(options);
    ComPtr<ISampler> sampler;
    object->QueryInterface(ISampler::iid, sampler.PutVoid());
    object->Release();

    Document document(sampler);
    CSignalAnalizer analyser(document);
    Host host(sampler.Get(), analyser);
    CSweep sweep;
    sweep.Initialize((2 * 19000 + kLeads) / (2 * kLeads));
    SweepSink sink(sweep, host);
    ComPtr<IConnectionPointContainer> container;
    sampler.As(container);
    ComPtr<IConnectionPoint> point;
    container->FindConnectionPoint(IEvent::iid, point.Put());
    DWORD cookie = 0;
    point->Advise(&sink, &cookie);

    const double restMb = StatusMegabytes("VmRSS:");
    const double cpuBefore = CpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    analyser.Start();
    sampler->BeginSampling();
    while (!sink.Ended())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    sampler->EndSampling();
    // The analyser's queue runs dry: every beat found is measured.
    const int beats = host.Beats();
    for (int waited = 0; waited < 12000; ++waited) {
        {
            std::lock_guard lock(analyser.GetLock());
            if (int(analyser.GetBeatPointsList().size()) >= beats - 2)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double cpu = CpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const double afterMb = StatusMegabytes("VmRSS:");
    analyser.Stop();
    point->Unadvise(cookie);

    std::printf("%d s of signal: %d blocks, %d beats measured, %.2f s of CPU in %.2f s\n", seconds, sink.Blocks(),
                beats, cpu, wall);
    std::printf("live path: %.2f %% of one core per second of signal\n", cpu / seconds * 100.0);
    std::printf("resident memory: %.1f MB at rest, %.1f MB after %d s of signal (+%.2f MB a minute of signal; "
                "the store alone takes 1.92 MB a minute); peak %.1f MB\n",
                restMb, afterMb, seconds, (afterMb - restMb) / (seconds / 60.0), StatusMegabytes("VmHWM:"));
    return 0;
}
