/*
 * Builds the live recording path the benchmarks drive, and a reader for this process's memory
 * figures. LivePath makes the sampler and advises a SweepSink on its event connection point. Each
 * fired block goes through the sink into the sweep, then to Host::DrawStrip, which paints only if
 * InvalidateStrip flagged a strip since the last draw. Host::OnFrame reads each frame back and
 * steps the R-wave detector; on a beat it updates its atomic counters and passes the beat on.
 */
#include "live_bench_support.h"

#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace livebench {

using zave::com::ComPtr;

namespace {

zave::com::ComPtr<ISampler> MakeSampler(const zave::sampler::RecorderOptions& options)
{
    // The query puts a reference into sampler; releasing the creation's own afterwards leaves that
    // one holding the object.
    auto* object = new zave::sampler::CSampler(options);
    ComPtr<ISampler> sampler;
    object->QueryInterface(ISampler::iid, sampler.PutVoid());
    object->Release();
    return sampler;
}

}  // namespace

double StatusMegabytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // Skips the field and the one character after it; atof skips the blanks and stops at the
        // unit, so "VmRSS:\t 20480 kB" gives 20480 / 1024 = 20 MB.
        if (line.rfind(field, 0) == 0)
            return std::atof(line.c_str() + std::strlen(field) + 1) / 1024.0;
    }
    return 0;
}

Host::Host(ISampler* sampler, CSignalAnalizer& analyser)
    : sampler_(sampler), analyser_(analyser), settings_(sweepbench::ScreenSettings()),
      page_(sweepbench::ScreenPage()), image_(sweepbench::kWidth, sweepbench::kHeight, QImage::Format_RGB32)
{
}

void Host::OnFrame(UINT frame)
{
    SHORT words[16];
    // Each frame is 16 words, so frame 3 starts at word 48; only the second word reaches the
    // detector.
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

void Host::InvalidateStrip(LONG left, LONG right)
{
    page_.area = RECT{left, 0, right, -19000};
    // Only the latest area is kept, so several invalidations before one DrawStrip give a single
    // draw.
    strip_ = true;
}

bool Host::ReadWords(INT index, SHORT* words, UINT count) { return sampler_->GetRTBlock(index, words, count) == S_OK; }

UINT Host::RecordedFrames()
{
    UINT frames = 0;
    return sampler_->GetSize(&frames) == S_OK ? frames : 0;
}

void Host::DrawStrip(CSweep& sweep)
{
    if (!strip_)
        return;
    strip_ = false;
    sweepbench::DrawPage(image_, page_, sweep);
}

HRESULT SweepSink::QueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IEvent::iid) {
        *ppv = static_cast<IEvent*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT SweepSink::Fire(UINT first)
{
    // Drawing after the sweep took the block paints the strip flagged for that block in the same
    // call.
    sweep_.OnSamplesReady(first, host_);
    host_.DrawStrip(sweep_);
    ++blocks_;
    return S_OK;
}

HRESULT SweepSink::DataLost()
{
    ++lost_;
    return S_OK;
}

HRESULT SweepSink::StateChange(INT)
{
    ended_ = true;
    return S_OK;
}

// Members are built in declaration order, so sweep_ and host_ exist before sink_ takes references
// to them.
LivePath::LivePath(const zave::sampler::RecorderOptions& options)
    : sampler_(MakeSampler(options)), document_(sampler_), analyser_(document_), host_(sampler_.Get(), analyser_),
      sink_(sweep_, host_)
{
    sweep_.Initialize(sweepbench::kChannelHeight);
    ComPtr<IConnectionPointContainer> container;
    sampler_.As(container);
    container->FindConnectionPoint(IEvent::iid, point_.Put());
    point_->Advise(&sink_, &cookie_);
}

bool LivePath::Start()
{
    analyser_.Start();
    return sampler_->BeginSampling() == S_OK;
}

void LivePath::WaitForAnalyser()
{
    // 12000 waits of 5 ms cap the wait at one minute.
    for (int waited = 0; waited < 12000; ++waited) {
        if (long(MeasuredBeats()) >= host_.Beats() - 2)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void LivePath::Stop()
{
    analyser_.Stop();
    point_->Unadvise(cookie_);
}

std::size_t LivePath::MeasuredBeats()
{
    // The list is filled on the analyser's worker, so it is read under its lock.
    std::lock_guard lock(analyser_.GetLock());
    return analyser_.GetBeatPointsList().size();
}

}  // namespace livebench
