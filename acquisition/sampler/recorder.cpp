/*
 * Records the acquisition library's samples into a RecordingStore and serves them to the sampler
 * object. BeginSampling or ResumeSampling starts the library and a detached worker. The worker
 * reads blocks with GetSamples, stages each one into the store, lets the IEvent sinks read it
 * through Fire, and only then commits it. startStopMutex_ guards the run, the library's start and
 * stop, and the image file. storeMutex_ guards the store and the saved-data block, configMutex_
 * guards the last configuration, and eventsMutex_ guards the connection point; where two are held
 * at once, startStopMutex_ is taken first.
 */
#include "zave/sampler/recorder.h"

#include "trace.h"
#include "zave/com/server.h"
#include "zave/log.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <thread>

namespace zave::sampler {

namespace {

// Bytes in one GetSamples block; each block is staged and committed whole.
constexpr std::size_t kBlockBytes = Recorder::kBlockWords * sizeof(SHORT);

const char* TrueFalse(bool value)
{
    return value ? "true" : "false";
}

void ReportStoreFailure(DWORD hours, std::uint64_t bytes)
{
    zave::log::Error("The sampler cannot allocate " + std::to_string(bytes) + " bytes for a recording of " +
                     std::to_string(hours) + " hours; no recording is possible until Duration is lowered");
}

}  // namespace

Recorder::Recorder(const RecorderOptions& options)
    : library_(options.library), bytesPerHour_(options.bytesPerHour), settings_(ReadSamplerSettings())
{
    // A failed allocation is only logged: the object is still made, with an empty store whose
    // StageBlock refuses every block, until a BeginSampling allocates again.
    const std::uint64_t bytes = RecordingStore::CapacityFor(settings_.duration, bytesPerHour_);
    if (!store_.Allocate(bytes))
        ReportStoreFailure(settings_.duration, bytes);
}

Recorder::~Recorder() = default;

void Recorder::AttachEvents(zave::com::ConnectionPoint* events)
{
    std::lock_guard lock(eventsMutex_);
    events_ = events;
}

void Recorder::Shutdown()
{
    // Detached first, so any later Sinks call by a still-running worker finds no sink.
    AttachEvents(nullptr);
    {
        std::lock_guard lock(startStopMutex_);
        if (run_) {
            const bool wasSampling = run_->IsOn();
            run_->End();
            run_.reset();
            // Nobody is left to read the acquisition: it is not left running.
            if (wasSampling)
                library_.StopEcgAcq();
        }
        image_.Close();
    }
    // Declared before the lock, so the saved block is unmapped only after storeMutex_ is let go.
    MappedBlock savedData;
    std::lock_guard lock(storeMutex_);
    store_.Free();
    savedData = std::move(savedData_);
}

HRESULT Recorder::BeginSampling()
{
    std::lock_guard lock(startStopMutex_);
    if (run_) {
        run_->End();
        run_.reset();
    }
    // Image and Duration are read again at each start; Delete keeps the value the constructor
    // read.
    const SamplerSettings fresh = ReadSamplerSettings();
    settings_.image = fresh.image;
    settings_.duration = fresh.duration;
    const std::uint64_t bytes = RecordingStore::CapacityFor(settings_.duration, bytesPerHour_);
    bool allocated = false;
    {
        std::lock_guard storeLock(storeMutex_);
        // Freeing before allocating keeps the old and new blocks from being mapped at the same
        // time. It also moves the store to a new recording, so a block staged for the old one is
        // never committed.
        store_.Free();
        allocated = store_.Allocate(bytes);
    }
    if (!allocated) {
        ReportStoreFailure(settings_.duration, bytes);
        // No run is left behind: the previous one has been ended and none is started.
        return E_OUTOFMEMORY;
    }
    const bool started = StartRun();
    // The image file is opened even when the library refused to start; S_FALSE tells the caller
    // that this run reads nothing.
    OpenImageFile();
    return started ? S_OK : S_FALSE;
}

HRESULT Recorder::ResumeSampling()
{
    // With nothing recorded, resuming is a fresh start. storeMutex_ is let go before BeginSampling
    // is called, since that method takes startStopMutex_ and then storeMutex_ itself.
    bool empty = false;
    {
        std::lock_guard storeLock(storeMutex_);
        empty = store_.FramesRecorded() == 0;
    }
    if (empty)
        return BeginSampling();
    std::lock_guard lock(startStopMutex_);
    // Unlike BeginSampling, the store is kept, so the new run's blocks follow the frames already
    // recorded.
    const bool started = StartRun();
    std::optional<EcgConfig> config;
    {
        std::lock_guard configLock(configMutex_);
        config = lastConfig_;
    }
    // The restarted library gets the configuration last passed to Configure, if there was one.
    if (started && config)
        library_.SetEcgConfiguration(&*config);
    OpenImageFile();
    return started ? S_OK : S_FALSE;
}

bool Recorder::StartRun()
{
    // Callers hold startStopMutex_. The library is stopped before it is started, so it starts from
    // a stopped state whatever the previous run left.
    if (run_) {
        run_->End();
        run_.reset();
    }
    library_.StopEcgAcq();
    const bool started = library_.StartEcgAcq() != 0;
    Trace("Start Returned %s\n", TrueFalse(started));
    // The run's flag begins as the library's answer, so a run that did not start is created
    // already ended.
    run_ = std::make_shared<SamplingRun>(started);
    // A run whose library did not start has nothing to read: its worker would end at once.
    if (started)
        StartWorker(run_);
    return started;
}

void Recorder::OpenImageFile()
{
    // An open image file is kept across runs. A failed open is handed to WriteImageErrorFile, and
    // sampling goes on without the file.
    if (!image_.IsOpen() && !settings_.image.empty()) {
        if (const int error = image_.Open(settings_.image, settings_.deleteImage != 0))
            WriteImageErrorFile(settings_.image, error);
    }
}

HRESULT Recorder::EndSampling()
{
    std::lock_guard lock(startStopMutex_);
    if (run_) {
        run_->End();
        run_.reset();
    }
    image_.Flush();
    const bool stopped = library_.StopEcgAcq() != 0;
    Trace("Stop Returned %s\n", TrueFalse(stopped));
    // S_OK whatever StopEcgAcq answered; its result only goes to the trace.
    return S_OK;
}

UINT Recorder::FramesRecorded()
{
    std::lock_guard lock(storeMutex_);
    return store_.FramesRecorded();
}

SHORT Recorder::WordAt(std::int64_t index)
{
    std::lock_guard lock(storeMutex_);
    return store_.WordAt(index);
}

void Recorder::CopyWords(std::uint64_t index, SHORT* destination, UINT count, bool onlyWhenRecorded)
{
    std::lock_guard lock(storeMutex_);
    // GetRawSampleBlock asks for this: while nothing is committed it gets zeros, never staged
    // words.
    if (onlyWhenRecorded && store_.BytesRecorded() == 0)
        std::fill(destination, destination + count, SHORT{0});
    else
        store_.CopyWords(index, destination, count);
}

// When data is the block PrepareSavedData handed out and bytes fit in it, that block becomes the
// store without a copy, limited to the capacity saved at prepare time. Any other buffer is copied,
// cut to the store's capacity.
HRESULT Recorder::LoadSavedData(const SHORT* data, INT bytes)
{
    if (bytes < 0)
        return E_INVALIDARG;
    if (bytes > 0 && !data)
        return E_POINTER;
    std::uint64_t taken = 0;
    MappedBlock gone;  // freed after the lock is let go
    {
        std::lock_guard lock(storeMutex_);
        const auto* bytesAt = reinterpret_cast<const std::byte*>(data);
        if (savedData_ && bytes > 0 && bytesAt == savedData_.Base() &&
            static_cast<std::uint64_t>(bytes) <= savedData_.Size()) {
            gone = std::move(savedData_);
            taken = store_.Adopt(gone, savedDataCapacity_, static_cast<std::uint64_t>(bytes));
        } else {
            taken = store_.Load(data, static_cast<std::uint64_t>(bytes));
        }
    }
    // The replaced store block is unmapped here, outside storeMutex_.
    gone = MappedBlock();
    // Rounded to the nearest frame: two and a half frames' worth of bytes gives 3, and 2.4 frames
    // gives 2.
    const UINT frames =
        static_cast<UINT>((taken + RecordingStore::kFrameBytes / 2) / RecordingStore::kFrameBytes);
    // Here Fire carries the loaded frame count, where AppendBlock passes the first new frame.
    for (const auto& sink : Sinks())
        sink->Fire(frames);
    return S_OK;
}

// Any earlier unclaimed block is dropped first, outside storeMutex_, even when this call then
// fails or bytes is 0.
SHORT* Recorder::PrepareSavedData(std::uint64_t bytes)
{
    std::uint64_t capacity = 0;
    {
        std::lock_guard lock(startStopMutex_);
        // Read under startStopMutex_ because BeginSampling rewrites settings_.duration under that
        // lock.
        capacity = RecordingStore::CapacityFor(settings_.duration, bytesPerHour_);
    }
    MappedBlock earlier;
    {
        std::lock_guard lock(storeMutex_);
        earlier = std::move(savedData_);
    }
    earlier = MappedBlock();
    if (bytes == 0)
        return nullptr;
    // As large as the store would be, so the recording keeps its capacity once the block is
    // taken; pages the saved frames do not reach cost nothing.
    MappedBlock block(std::max(bytes, capacity));
    if (!block)
        return nullptr;
    auto* words = reinterpret_cast<SHORT*>(block.Base());
    std::lock_guard lock(storeMutex_);
    savedData_ = std::move(block);
    // Adopt later limits the recording to this capacity even when the block is larger: with bytes
    // of 3 MB and a capacity of 2 MB, the block is 3 MB and the store keeps 2 MB of it.
    savedDataCapacity_ = capacity;
    return words;
}

void Recorder::SendQrs()
{
    library_.SendQRS();
}

void Recorder::Configure(const EcgConfig& config)
{
    EcgConfig copy = config;
    {
        std::lock_guard lock(configMutex_);
        // Kept for ResumeSampling and RestartLibrary, which send it again after the library
        // restarts.
        lastConfig_ = copy;
    }
    const bool applied = library_.SetEcgConfiguration(&copy) != 0;
    Trace("Set ECG Configuration: %s\n", TrueFalse(applied));
}

void Recorder::StartWorker(const std::shared_ptr<SamplingRun>& run)
{
    ReaderTurns& turns = ReaderTurns::Instance();
    // The ticket is taken on the calling thread, so workers queue in the order their runs start,
    // whatever order their threads begin in.
    const std::uint64_t ticket = turns.Join();
    // The worker holds this object, and the module, from its start to its end.
    zave::com::LockModule();
    try {
        // shared_from_this needs this Recorder to be owned by a shared_ptr already, as CSampler's
        // make_shared makes it.
        std::thread([self = shared_from_this(), run = run, ticket]() mutable {
            if (ReaderTurns::Instance().WaitTurn(ticket, *run))
                self->Work(run);
            // Let go of this object (perhaps its last holder) before the worker counts as ended.
            self.reset();
            run.reset();
            ReaderTurns::Instance().Leave(ticket);
            zave::com::UnlockModule();
        }).detach();
    } catch (const std::system_error& error) {
        // The ticket and the module lock are given back, and the run is ended, so later workers
        // are not kept waiting behind a thread that never came.
        turns.Leave(ticket);
        zave::com::UnlockModule();
        run->End();
        zave::log::Error(std::string("The sampler cannot start its worker thread: ") + error.what());
    }
}

// Runs only on this worker's turn, so no other worker calls GetSamples alongside it; each call
// fills kBlockFrames frames into the stack block.
void Recorder::Work(const std::shared_ptr<SamplingRun>& run)
{
    Trace(" Before the ECG_SOURCE loop\n");
    SHORT block[kBlockWords];
    bool noDevice = false;
    while (run->IsOn()) {
        const int result = library_.GetSamples(block, kBlockFrames, kGetSamplesTimeoutMs);
        switch (result) {
        case SAMPLES_OK:
        case DATALOST:  // the loss is not reported further
            // A delivered block clears the missing-device state, so a later NO_DEVICE reports
            // again.
            noDevice = false;
            AppendBlock(*run, block);
            break;
        case TIMEOUT:
            Trace("Timeout\n");
            // After a timeout the library is restarted and the loop asks again.
            RestartLibrary(*run);
            break;
        case NO_DEVICE:
            // The library answers at once while it is not running: one StateChange for each
            // time it goes missing, and a rest between questions.
            if (!run->IsOn())
                break;
            if (!noDevice) {
                noDevice = true;
                for (const auto& sink : Sinks())
                    sink->StateChange(0);
            }
            run->WaitForEnd(kNoDevicePause);
            break;
        default:
            // Unknown results are traced together with the known codes, and the loop goes on.
            Trace("GetSamples return an undefinde value: %d\n", result);
            Trace("    SAMPLES_OK: %d\n", SAMPLES_OK);
            Trace("    DATALOST: %d\n", DATALOST);
            Trace("    TIMEOUT: %d\n", TIMEOUT);
            Trace("    NO_DEVICE: %d\n", NO_DEVICE);
            break;
        }
    }
}

void Recorder::AppendBlock(const SamplingRun& run, const SHORT* block)
{
    // Sinks are taken before storeMutex_; this one snapshot decides both whether the block commits
    // at once and which sinks get Fire.
    const std::vector<zave::com::ComPtr<IEvent>> sinks = Sinks();
    RecordingStore::Staged staged;
    UINT firstFrame = 0;
    bool fits = false;
    {
        std::lock_guard lock(storeMutex_);
        // A block that arrives after its run has ended belongs to no recording.
        if (!run.IsOn())
            return;
        firstFrame = store_.FramesRecorded();
        // The block is written past the committed end, with kSampleOffset added to each word;
        // staged records the recording and offset that CommitBlock checks later.
        fits = store_.StageBlock(block, kBlockBytes, kSampleOffset, staged);
        // With no sink to read it first, the block counts at once.
        if (fits && sinks.empty())
            store_.CommitBlock(staged, kBlockBytes);
    }
    // A full store sends EndOfSession to every sink for each block that does not fit, while the
    // run goes on.
    if (!fits) {
        for (const auto& sink : sinks)
            sink->EndOfSession();
        return;
    }
    if (sinks.empty())
        return;
    // The sinks read the new frames during Fire, while GetSize still answers without them.
    for (const auto& sink : sinks)
        sink->Fire(firstFrame);
    std::lock_guard lock(storeMutex_);
    // CommitBlock ignores the block if the store was freed, loaded or moved on while the sinks
    // ran, so a BeginSampling or LoadSavedData made during Fire takes precedence.
    store_.CommitBlock(staged, kBlockBytes);
}

void Recorder::RestartLibrary(const SamplingRun& run)
{
    // EndSampling ends the run and stops the library under this same lock, so this check never
    // restarts a library that EndSampling has just stopped.
    std::lock_guard lock(startStopMutex_);
    // After EndSampling (or a new BeginSampling) the library is left as they left it.
    if (!run.IsOn())
        return;
    library_.StopEcgAcq();
    library_.StartEcgAcq();
    std::optional<EcgConfig> config;
    {
        std::lock_guard configLock(configMutex_);
        config = lastConfig_;
    }
    if (config)
        library_.SetEcgConfiguration(&*config);
}

// Copies of the sink pointers, so callers fire events without holding eventsMutex_; after Shutdown
// the list is empty.
std::vector<zave::com::ComPtr<IEvent>> Recorder::Sinks()
{
    std::lock_guard lock(eventsMutex_);
    if (!events_)
        return {};
    return events_->Sinks<IEvent>();
}

}  // namespace zave::sampler
