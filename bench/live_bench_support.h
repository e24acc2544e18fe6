#pragma once
// The live path the whole-road benchmarks drive, set up as the program sets it up: the sampler
// made with the given acquisition library; the sweep view's host and event sink, which take
// each block into the sweep and draw the strip it changed (sweep_bench_view.h); the document's
// per-frame hook, which reads every frame back, steps the R-wave detector and the pulse
// averager and queues each R wave for the beat analyser, whose worker measures the beats on
// its own thread.

#include "zave/signal/beat_analysis_document.h"
#include "zave/signal/pulse_rate.h"
#include "zave/signal/r_wave_detector.h"
#include "zave/sampler/sampler_object.h"
#include "zave/signal/signal_analizer.h"
#include "zave/views/sweep_bench_view.h"
#include "zave/com/com_ptr.h"

#include <QImage>

#include <atomic>

namespace livebench {

// VmRSS or VmHWM of this process, in MB.
double StatusMegabytes(const char* field);

class Document final : public BeatAnalysisDocument {
public:
    explicit Document(zave::com::ComPtr<ISampler> sampler) : sampler_(std::move(sampler)) {}
    zave::com::ComPtr<ISampler> GetSampler() override { return sampler_; }
    void ShowMessage(const std::string&) override {}

private:
    zave::com::ComPtr<ISampler> sampler_;
};

// The sweep view's host: the sampler behind it, the document's per-frame hook, a strip drawn
// for every block. It counts the beats found and the R-R intervals outside 600 to 900 ms.
class Host final : public sweepbench::QuietHost {
public:
    Host(ISampler* sampler, CSignalAnalizer& analyser);

    void OnFrame(UINT frame) override;
    void InvalidateStrip(LONG left, LONG right) override;
    bool ReadWords(INT index, SHORT* words, UINT count) override;
    UINT RecordedFrames() override;
    SweepSettings ReadSettings() override { return settings_; }

    // What the view's paint does for the strip a block invalidated.
    void DrawStrip(CSweep& sweep);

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

// The sweep view's event sink: runs on the sampler's worker, as the program's does, and counts
// the blocks, the lost-data events and the end of the session.
class SweepSink final : public IEvent {
public:
    SweepSink(CSweep& sweep, Host& host) : sweep_(sweep), host_(host) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override { return --refs_; }  // lives as long as the live path
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    HRESULT Fire(UINT first) override;
    HRESULT EndOfSession() override { return S_OK; }
    HRESULT DataLost() override;
    HRESULT StateChange(INT) override;

    bool Ended() const { return ended_; }
    long Blocks() const { return blocks_; }
    long Lost() const { return lost_; }

private:
    CSweep& sweep_;
    Host& host_;
    std::atomic<ULONG> refs_{1};
    std::atomic<bool> ended_{false};
    std::atomic<long> blocks_{0};
    std::atomic<long> lost_{0};
};

// The whole path, its sink advised to the sampler. Stop() stops the analyser and takes the
// sink off.
class LivePath {
public:
    explicit LivePath(const zave::sampler::RecorderOptions& options);
    LivePath(const LivePath&) = delete;
    LivePath& operator=(const LivePath&) = delete;

    // Starts the analyser and the sampling; whether the sampler started.
    bool Start();
    // After the sampling ended, lets the analyser's queue run dry: every beat found but the
    // last two measured, or a minute gone.
    void WaitForAnalyser();
    void Stop();

    ISampler* Sampler() const { return sampler_.Get(); }
    CSignalAnalizer& Analyser() { return analyser_; }
    const Host& GetHost() const { return host_; }
    const SweepSink& Sink() const { return sink_; }
    // The beats the analyser measured.
    std::size_t MeasuredBeats();

private:
    zave::com::ComPtr<ISampler> sampler_;
    Document document_;
    CSignalAnalizer analyser_;
    Host host_;
    CSweep sweep_;
    SweepSink sink_;
    zave::com::ComPtr<IConnectionPoint> point_;
    DWORD cookie_ = 0;
};

}  // namespace livebench
