#include "zave/zanthe/ecg_acquisition.h"

#include <zave/sync.h>

#include <pthread.h>

#include <atomic>
#include <system_error>

namespace zave::acquisition {

using sync::Event;
using sync::WaitResult;

// One producer run. The thread and the library share it, so the handshake events stay valid
// for a late signal, and a reader keeps the data event it waits on while a new run replaces
// this one.
struct EcgAcquisition::Run {
    std::atomic<bool> running{true};
    Event started{Event::ResetMode::Auto};
    Event stopped{Event::ResetMode::Manual};
    Event dataReady{Event::ResetMode::Auto};
};

EcgAcquisition::EcgAcquisition(std::uint32_t tickMs) : tickMs_(tickMs), pipeline_(CreateEcgPipeline()) {}

EcgAcquisition::~EcgAcquisition()
{
    std::lock_guard control(controlMutex_);
    EndUnjoinedRun();
}

void EcgAcquisition::EndUnjoinedRun()
{
    if (!producer_.joinable())
        return;
    {
        std::lock_guard ring(ringMutex_);
        if (run_)
            run_->running = false;
    }
    producer_.join();
}

bool EcgAcquisition::Start()
{
    std::lock_guard control(controlMutex_);
    // A producer whose end was not confirmed in time is finished off first, so two producers
    // never share the ring and the pipeline.
    EndUnjoinedRun();

    auto run = std::make_shared<Run>();
    {
        std::lock_guard ring(ringMutex_);
        run_ = run;
    }
    try {
        producer_ = std::thread([this, run] { Produce(run); });
    } catch (const std::system_error&) {
        run->running = false;
        return false;
    }
    if (run->started.Wait(kHandshakeMs) != WaitResult::Signalled) {
        // The thread ends without producing once it gets to run.
        run->running = false;
        return false;
    }
    {
        std::lock_guard settings(settingsMutex_);
        SetHighPass(pipeline_, 0);
    }
    {
        std::lock_guard settings(settingsMutex_);
        SetArtifactFilter(pipeline_, 0);
    }
    {
        std::lock_guard settings(settingsMutex_);
        SetMainsFilter(pipeline_, 0);
    }
    return true;
}

bool EcgAcquisition::Stop()
{
    std::lock_guard control(controlMutex_);
    std::shared_ptr<Run> run;
    {
        std::lock_guard ring(ringMutex_);
        run = run_;
    }
    if (run && producer_.joinable()) {
        run->running = false;
        if (run->stopped.Wait(kHandshakeMs) == WaitResult::Signalled)
            producer_.join();
    } else {
        // Nothing runs, so no confirmation comes: the wait lasts its full limit.
        Event noConfirmation(Event::ResetMode::Manual);
        noConfirmation.Wait(kHandshakeMs);
    }
    return true;
}

int EcgAcquisition::GetSamples(std::int16_t* destination, int frames, std::uint32_t timeoutMs)
{
    std::shared_ptr<Run> run;
    FrameRing::Ticket ticket;
    {
        std::lock_guard ring(ringMutex_);
        if (!run_ || !run_->running)
            return NO_DEVICE;
        run = run_;
        ticket = ring_.Arm(destination, frames);
        run->dataReady.Reset();
    }

    run->dataReady.Wait(timeoutMs);

    std::lock_guard ring(ringMutex_);
    const int result = ring_.Collect(ticket);
    // A request served between the time-out and this lock left its signal set; take it, so
    // the next request cannot wake on it.
    if (result != TIMEOUT)
        run->dataReady.Reset();
    return result;
}

bool EcgAcquisition::SetConfiguration(const EcgConfig& config)
{
    {
        std::lock_guard settings(settingsMutex_);
        if (!SetHighPass(pipeline_, config.HighPass))
            return false;
    }
    {
        std::lock_guard settings(settingsMutex_);
        if (!SetArtifactFilter(pipeline_, config.Artifact))
            return false;
    }
    std::lock_guard settings(settingsMutex_);
    return SetMainsFilter(pipeline_, config.LineFilter);
}

EcgPipeline EcgAcquisition::PipelineSnapshot() const
{
    std::lock_guard settings(settingsMutex_);
    return pipeline_;
}

void EcgAcquisition::Produce(const std::shared_ptr<Run>& run)
{
    pthread_setname_np(pthread_self(), "ecg-producer");
    sync::PeriodicTimer timer(kFirstTickMs, tickMs_);
    {
        std::lock_guard ring(ringMutex_);
        ring_.Reset();
    }
    {
        std::lock_guard settings(settingsMutex_);
        ResetForStart(pipeline_);
    }
    run->started.Set();

    // The first burst goes out at once, the next at the first tick 1 ms later, then one burst
    // per tick (25 ms). A tick that fails to come within a second does not stop production.
    while (run->running) {
        for (int i = 0; i < kFramesPerTick && run->running; ++i) {
            Frame frame;
            {
                std::lock_guard settings(settingsMutex_);
                ProduceFrame(pipeline_, frame);
            }
            std::lock_guard ring(ringMutex_);
            // Signalled under the ring lock, and only for a request still armed, so a reader that
            // has timed out and withdrawn its request never gets it filled afterwards.
            if (ring_.Push(frame))
                run->dataReady.Set();
        }
        timer.Wait(kTickWaitLimitMs);
    }
    run->stopped.Set();
}

}  // namespace zave::acquisition
