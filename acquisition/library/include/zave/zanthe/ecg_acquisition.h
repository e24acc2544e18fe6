#pragma once
// The acquisition behind the five exports: a producer thread that computes a burst of 25
// frames at every 25 ms tick of a periodic timer into the frame ring, and the hand-over of a
// block to one waiting reader. The library ticks every 25 ms, 1000 frames a second; a test
// server made from the same sources may tick more often to play the ECG faster.
//
// Locks: the ring lock guards the ring, its pending request, the overflow flag and the current
// run; the settings lock guards the pipeline (the producer holds it for one frame at a time,
// the setters for their change). Neither is held while the other is taken, and no wait happens
// under either. Start and stop are serialised by a control lock of their own.

#include "zave/zanthe/ecg_pipeline.h"
#include "zave/zanthe/frame_ring.h"

#include <zave/zanthe.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace zave::acquisition {

class EcgAcquisition {
public:
    static constexpr int kFramesPerTick = 25;
    static constexpr std::uint32_t kFirstTickMs = 1;
    static constexpr std::uint32_t kTickMs = 25;
    static constexpr std::uint32_t kHandshakeMs = 500;
    static constexpr std::uint32_t kTickWaitLimitMs = 1000;

    // A burst at every tick of `tickMs`: kTickMs is real time.
    explicit EcgAcquisition(std::uint32_t tickMs = kTickMs);
    ~EcgAcquisition();
    EcgAcquisition(const EcgAcquisition&) = delete;
    EcgAcquisition& operator=(const EcgAcquisition&) = delete;

    // True once the producer has started (within 500 ms); then high-pass 0, artifact filter
    // off and mains filter off are applied.
    bool Start();
    // Ends the producer, waiting for it at most 500 ms; always true.
    bool Stop();
    // SAMPLES_OK, DATALOST, TIMEOUT or NO_DEVICE.
    int GetSamples(std::int16_t* destination, int frames, std::uint32_t timeoutMs);
    // HighPass, then Artifact, then LineFilter; false at the first invalid field.
    bool SetConfiguration(const EcgConfig& config);

    // A copy of the pipeline's state, taken between two frames.
    EcgPipeline PipelineSnapshot() const;

private:
    struct Run;

    void Produce(const std::shared_ptr<Run>& run);
    void EndUnjoinedRun();

    const std::uint32_t tickMs_;

    mutable std::mutex settingsMutex_;
    EcgPipeline pipeline_;

    std::mutex ringMutex_;
    FrameRing ring_;
    std::shared_ptr<Run> run_;

    std::mutex controlMutex_;
    std::thread producer_;
};

}  // namespace zave::acquisition
