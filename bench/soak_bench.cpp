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

#include "beat_analysis_document.h"
#include "pulse_rate.h"
#include "r_wave_detector.h"
#include "sampler_object.h"
#include "signal_analizer.h"
#include "sweep_painter.h"
#include "temp_data_root.h"
#include "zave/com/com_ptr.h"
#include "zave/draw/painter_device.h"
#include "zave/waveform_truth.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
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
namespace truth = zave::waveform_truth;

constexpr int kWidth = 1920;
constexpr int kHeight = 1000;
constexpr int kLeads = 12;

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

class Document final : public BeatAnalysisDocument {
public:
    explicit Document(ComPtr<ISampler> sampler) : sampler_(std::move(sampler)) {}
    ComPtr<ISampler> GetSampler() override { return sampler_; }
    void ShowMessage(const std::string&) override {}

private:
    ComPtr<ISampler> sampler_;
};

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
            if (beats_ > 0) {
                const long rr = long(frame) - long(lastBeat_);
                if (rr < 600 || rr > 900)
                    ++oddIntervals_;
                shortestRr_ = std::min(shortestRr_.load(), rr);
                longestRr_ = std::max(longestRr_.load(), rr);
            }
            lastBeat_ = frame;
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
    long Beats() const { return beats_; }
    long OddIntervals() const { return oddIntervals_; }
    long ShortestRr() const { return shortestRr_; }
    long LongestRr() const { return longestRr_; }

private:
    ISampler* sampler_;
    CSignalAnalizer& analyser_;
    SweepSettings settings_;
    SweepPage page_;
    QImage image_;
    bool strip_ = false;
    zave::detect::RWaveState detector_;
    zave::detect::PulseAverager pulse_;
    std::atomic<long> beats_{0};
    std::atomic<long> oddIntervals_{0};
    std::atomic<long> shortestRr_{1000000};
    std::atomic<long> longestRr_{0};
    UINT lastBeat_ = 0;
};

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
        return S_OK;
    }
    HRESULT EndOfSession() override { return S_OK; }
    HRESULT DataLost() override
    {
        ++lost_;
        return S_OK;
    }
    HRESULT StateChange(INT) override { return S_OK; }
    long Lost() const { return lost_; }

private:
    CSweep& sweep_;
    Host& host_;
    std::atomic<ULONG> refs_{1};
    std::atomic<long> lost_{0};
};

void PrintFigures(const char* when, double minutes, ISampler* sampler, const Host& host, const SweepSink& sink,
                  double startMb)
{
    UINT frames = 0;
    sampler->GetSize(&frames);
    std::printf("%s %5.1f min: frames stored %u (%.1f s of signal); frames lost: %ld DATALOST answers, %ld "
                "R-R gaps, %ld lost-data events; %ld timeouts; beats detected %ld (R-R %ld to %ld ms), in the "
                "waveform %ld; RSS %.1f MB (start %.1f MB, peak %.1f MB)\n",
                when, minutes, frames, frames / 1000.0, dataLostAnswers.load(), host.OddIntervals(), sink.Lost(),
                timeoutAnswers.load(), host.Beats(), host.ShortestRr(), host.LongestRr(), WaveformBeats(long(frames)), StatusMegabytes("VmRSS:"), startMb,
                StatusMegabytes("VmHWM:"));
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

    const double startMb = StatusMegabytes("VmRSS:");
    std::printf("soak: %d minutes in real time; RSS at the start %.1f MB\n", minutes, startMb);
    std::fflush(stdout);
    analyser.Start();
    if (sampler->BeginSampling() != S_OK) {
        std::fprintf(stderr, "the sampler did not start\n");
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    for (int minute = 1; minute <= minutes; ++minute) {
        std::this_thread::sleep_until(start + std::chrono::minutes(minute));
        PrintFigures("at", minute, sampler.Get(), host, sink, startMb);
    }
    sampler->EndSampling();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The analyser's queue runs dry before the last figures.
    for (int waited = 0; waited < 12000; ++waited) {
        {
            std::lock_guard lock(analyser.GetLock());
            if (long(analyser.GetBeatPointsList().size()) >= host.Beats() - 2)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    PrintFigures("end", wall / 60.0, sampler.Get(), host, sink, startMb);
    {
        std::lock_guard lock(analyser.GetLock());
        std::printf("beats measured by the analyser: %zu\n", analyser.GetBeatPointsList().size());
    }
    analyser.Stop();
    point->Unadvise(cookie);
    return 0;
}
