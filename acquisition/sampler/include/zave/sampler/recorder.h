#pragma once
// Everything a sampler object does besides being an object: the recording store and its lock,
// the sampling runs with their worker threads, the start and stop lock over the acquisition
// library, the last configuration, the image file, and the calls to the event sinks.
//
// Threads. The client's threads call the public operations; each sampling run has a worker
// thread that pulls blocks from the acquisition library, appends them and calls the sinks.
// Sinks run on the worker and may call back into the sampler (reads, QRSDetected,
// EndSampling, BeginSampling, Unadvise) or wait for the client's main thread, so:
// - no lock of the sampler is held while a sink runs: the sinks are a snapshot taken under the
//   connection point's lock, called after it is released;
// - nothing here waits for a worker. Ending a run only clears its flag; its worker leaves its
//   loop when it next looks (after its current GetSamples or sink call) and appends nothing
//   after that. A client's main thread may therefore end a run, or release the sampler, while
//   the worker is blocked waiting for that very thread, and the host needs no way to serve
//   such requests while it waits. The worker holds a reference to this object, so nothing it
//   uses is freed under it; workers queue for the library (ReaderTurns), so a late one never
//   reads beside its successor.
// Locks: the start/stop lock serialises StopEcgAcq and StartEcgAcq and with them the beginning
// and end of runs; the store lock guards the store and the block prepared for saved data; the
// configuration lock the last configuration; the events lock the pointer to the owner's
// connection point. Nested only in this order: start/stop before store or configuration,
// events before the connection point's.
// None of them is held while a sink runs, and none is held by a worker for longer than a copy
// or a restart of the library, so a client thread never waits on a sink through them.

#include "zave/sampler/acquisition_library.h"
#include "zave/sampler/image_file.h"
#include "zave/sampler/recording_store.h"
#include "zave/sampler/sampler_settings.h"
#include "zave/sampler/sampling_run.h"
#include "zave/com/com_ptr.h"
#include "zave/sampler.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zave::com {
class ConnectionPoint;
}

namespace zave::sampler {

struct RecorderOptions {
    AcquisitionLibrary library = ZantheLibrary();
    std::uint64_t bytesPerHour = RecordingStore::kBytesPerHour;
};

class Recorder : public std::enable_shared_from_this<Recorder> {
public:
    static constexpr int kBlockFrames = 50;
    static constexpr int kBlockWords = kBlockFrames * 16;
    static constexpr std::uint32_t kGetSamplesTimeoutMs = 400;
    // How long a worker rests while the library reports no device, before it asks again.
    static constexpr std::chrono::milliseconds kNoDevicePause{100};

    // Reads the settings and allocates the store (left empty when that fails).
    explicit Recorder(const RecorderOptions& options);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The connection point whose sinks receive the events; null detaches it.
    void AttachEvents(zave::com::ConnectionPoint* events);
    // The owner is going away: detaches the events, ends the run (stopping the library when it
    // was sampling), closes the image file and frees the store.
    void Shutdown();

    HRESULT BeginSampling();
    // A new run on the same recording: the library is started again and the last
    // configuration sent again; BeginSampling when nothing is recorded.
    HRESULT ResumeSampling();
    HRESULT EndSampling();

    UINT FramesRecorded();
    SHORT WordAt(std::int64_t index);
    // Words from a word index, zeros outside the store; with `onlyWhenRecorded`, all zeros
    // while nothing has been recorded.
    void CopyWords(std::uint64_t index, SHORT* destination, UINT count, bool onlyWhenRecorded);
    // E_INVALIDARG for a negative byte count. Data in the block PrepareSavedData gave becomes
    // the recording without being copied.
    HRESULT LoadSavedData(const SHORT* data, INT bytes);
    // A block of `bytes` apart from the recording, zero until written, for the caller to read
    // saved frames into and hand over with LoadSavedData; it replaces the one prepared before
    // (0 bytes only frees that). Null when the memory cannot be had. Its pages are taken as they
    // are written, so a caller reading on several threads commits them on all of them.
    SHORT* PrepareSavedData(std::uint64_t bytes);

    void SendQrs();
    void Configure(const EcgConfig& config);

    // The worker's append of one block of the library's words: stores it with the offset added
    // unless `run` has ended, fires it and counts it; EndOfSession when it does not fit.
    void AppendBlock(const SamplingRun& run, const SHORT* block);

private:
    // Ends the current run and starts the library with a new one; the start/stop lock is held.
    bool StartRun();
    void OpenImageFile();
    void StartWorker(const std::shared_ptr<SamplingRun>& run);
    void Work(const std::shared_ptr<SamplingRun>& run);
    void RestartLibrary(const SamplingRun& run);
    std::vector<zave::com::ComPtr<IEvent>> Sinks();

    const AcquisitionLibrary library_;
    const std::uint64_t bytesPerHour_;

    std::mutex startStopMutex_;
    SamplerSettings settings_;
    std::shared_ptr<SamplingRun> run_;
    ImageFile image_;

    std::mutex storeMutex_;
    RecordingStore store_;
    // The block PrepareSavedData gave out, and the capacity the recording will have in it.
    MappedBlock savedData_;
    std::uint64_t savedDataCapacity_ = 0;

    std::mutex configMutex_;
    std::optional<EcgConfig> lastConfig_;

    std::mutex eventsMutex_;
    zave::com::ConnectionPoint* events_ = nullptr;
};

}  // namespace zave::sampler
