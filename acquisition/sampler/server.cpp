// The exports of libOrvilo.so: the class factory of the sampler, the unload question, and
// self-registration with the type library the library carries.
#include "zave/sampler/sampler_object.h"
#include "zave/sampler/sampling_run.h"
#include "zave/com/exports.h"
#include "zave/com/server.h"

#include <chrono>

using namespace zave::com;
using zave::sampler::CSampler;

// The type library: the text description of OrviloLib in the library's section
// "zave_typelib", where a reader of the library file finds it as a resource.
#ifndef ORVILO_TYPELIB_FILE
#error "ORVILO_TYPELIB_FILE names the type library's text"
#endif
asm(".pushsection zave_typelib,\"a\",@progbits\n"
    ".incbin \"" ORVILO_TYPELIB_FILE "\"\n"
    ".byte 0\n"
    ".popsection\n");

namespace {

const char kInsideThisLibrary = 0;

ClassRegistration Registration()
{
    return {CLSID_Sampler, "Sampler Class", kSamplerProgId, kSamplerVersionIndependentProgId,
            ModulePathOf(&kInsideThisLibrary)};
}

// A worker whose run has ended may still be finishing its last GetSamples when the process
// ends; the library waits for it briefly, so it never runs on into the acquisition library
// being torn down. The wait is bounded: a worker blocked in a sink on the exiting thread
// cannot hold the exit up.
struct UnloadWait {
    ~UnloadWait() { zave::sampler::ReaderTurns::Instance().WaitUntilIdle(std::chrono::milliseconds(1000)); }
} g_unloadWait;

}  // namespace

HRESULT DllGetClassObject(const CLSID& rclsid, const IID& riid, void** ppv)
{
    return ServeClassObject<CSampler>(CLSID_Sampler, rclsid, riid, ppv);
}

HRESULT DllCanUnloadNow()
{
    return ModuleCanUnloadNow();
}

HRESULT DllRegisterServer()
{
    const ClassRegistration entry = Registration();
    if (const HRESULT hr = RegisterInprocClass(entry); FAILED(hr))
        return hr;
    return RegisterTypeLibrary({LIBID_OrviloLib, 1, 0, 0x409, "Orvilo 1.0 Type Library", entry.library});
}

HRESULT DllUnregisterServer()
{
    UnregisterInprocClass(Registration());
    return S_OK;
}
