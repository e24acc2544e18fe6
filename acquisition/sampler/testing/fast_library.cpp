// The acquisition of libOrviloFast.so, a sampler server for the program's tests: the server of
// libOrvilo.so (server.cpp and the sampler's own library) over an acquisition that plays the
// stored ECG 12.5 times faster than real time, its burst of 25 frames every 2 ms instead of
// every 25 ms. (Larger bursts would outrun the sampler: a waiting request is served by a frame
// pushed, so a sampler that lags takes about one block per burst.) This definition of
// ZantheLibrary() stands in for acquisition_library.cpp's, which the linker then leaves out.
// The library also counts the blocks the acquisition lost, which the faster pace must never
// cause.

#include "zave/sampler/acquisition_library.h"
#include "zave/zanthe/ecg_acquisition.h"

#include <atomic>
#include <cstdint>

namespace {

using zave::acquisition::EcgAcquisition;

// A sanitizer's build runs the sampler and the program several times slower, too slow to keep
// up with a faster signal (ThreadSanitizer lost blocks at 2.5 times): there it plays in real
// time (ZAVE_FAST_TICK_MS=25).
#ifdef ZAVE_FAST_TICK_MS
constexpr std::uint32_t kFastTickMs = ZAVE_FAST_TICK_MS;
#else
constexpr std::uint32_t kFastTickMs = 2;
#endif

std::atomic<int> g_lostBlocks{0};

EcgAcquisition& Acquisition()
{
    static EcgAcquisition acquisition(kFastTickMs);
    return acquisition;
}

EcgBool StartFast() { return Acquisition().Start() ? 1 : 0; }
EcgBool StopFast() { return Acquisition().Stop() ? 1 : 0; }
EcgBool ConfigureFast(const EcgConfig* config) { return config && Acquisition().SetConfiguration(*config) ? 1 : 0; }
EcgBool SendQrsFast() { return 1; }

int GetSamplesFast(int16_t* destination, int frames, uint32_t timeoutMs)
{
    const int result = Acquisition().GetSamples(destination, frames, timeoutMs);
    if (result == DATALOST)
        ++g_lostBlocks;
    return result;
}

}  // namespace

namespace zave::sampler {

const AcquisitionLibrary& ZantheLibrary()
{
    static const AcquisitionLibrary library{StartFast, StopFast, GetSamplesFast, ConfigureFast, SendQrsFast};
    return library;
}

}  // namespace zave::sampler

// The blocks the acquisition answered DATALOST for since the library was loaded.
extern "C" __attribute__((visibility("default"))) int FastSamplerLostBlocks() { return g_lostBlocks.load(); }
