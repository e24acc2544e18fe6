// libOrviloFast.so, a sampler server for the program's tests: the sampler of libOrvilo.so over
// an acquisition of its own that plays the stored ECG 12.5 times faster than real time: its
// burst of 25 frames every 2 ms instead of every 25 ms. (Larger bursts would outrun the
// sampler: a waiting request is served by a frame pushed, so a sampler that lags takes about
// one block per burst.) It registers under the sampler's class id, so a test that
// registers it before the program starts gets its minute of signal in a few seconds. It also
// counts the blocks the acquisition lost, which a faster pace must never cause.

#include "zave/sampler/acquisition_library.h"
#include "zave/sampler/sampler_object.h"
#include "zave/sampler/sampling_run.h"
#include "zave/zanthe/ecg_acquisition.h"
#include "zave/com/exports.h"
#include "zave/com/server.h"

#include <atomic>
#include <chrono>
#include <cstdint>

using namespace zave::com;
using zave::acquisition::EcgAcquisition;
using zave::sampler::CSampler;

namespace {

constexpr std::uint32_t kFastTickMs = 2;

const char kInsideThisLibrary = 0;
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

class FastSamplerFactory final : public ComObject<FastSamplerFactory, IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        zave::sampler::RecorderOptions options;
        options.library = {StartFast, StopFast, GetSamplesFast, ConfigureFast, SendQrsFast};
        return CreateObject<CSampler>(riid, ppv, options);
    }
    HRESULT LockServer(BOOL lock) override
    {
        lock ? LockModule() : UnlockModule();
        return S_OK;
    }
};

ClassRegistration Registration()
{
    return {CLSID_Sampler, "Sampler Class (fast test signal)", kSamplerProgId, kSamplerVersionIndependentProgId,
            ModulePathOf(&kInsideThisLibrary)};
}

// As in libOrvilo.so: a worker still finishing its last block is waited for briefly at unload.
struct UnloadWait {
    ~UnloadWait() { zave::sampler::ReaderTurns::Instance().WaitUntilIdle(std::chrono::milliseconds(1000)); }
} g_unloadWait;

}  // namespace

HRESULT DllGetClassObject(const CLSID& rclsid, const IID& riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!(rclsid == CLSID_Sampler))
        return CLASS_E_CLASSNOTAVAILABLE;
    return CreateObject<FastSamplerFactory>(riid, ppv);
}

HRESULT DllCanUnloadNow() { return ModuleCanUnloadNow(); }

HRESULT DllRegisterServer() { return RegisterInprocClass(Registration()); }

HRESULT DllUnregisterServer()
{
    UnregisterInprocClass(Registration());
    return S_OK;
}

// The blocks the acquisition answered DATALOST for since the library was loaded.
extern "C" __attribute__((visibility("default"))) int FastSamplerLostBlocks() { return g_lostBlocks.load(); }
