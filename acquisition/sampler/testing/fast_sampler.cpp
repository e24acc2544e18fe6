/*
 * Test-side helpers for libOrviloFast.so in the program directory. One registers it and confirms
 * that the class id now resolves to that same file; the other reads the library's lost-block
 * counter through dlsym.
 */
#include "zave/testing/fast_sampler.h"

#include "zave/com/runtime.h"
#include "zave/paths.h"
#include "zave/sampler.h"

#include <dlfcn.h>

namespace zave::testing {

namespace {
std::filesystem::path Library() { return zave::paths::ProgramDir() / "libOrviloFast.so"; }
}  // namespace

bool RegisterFastSampler(std::string* message)
{
    const std::filesystem::path library = Library();
    std::string text;
    const HRESULT hr = zave::com::RegisterServerLibrary(library, &text);
    const auto registered = zave::com::RegisteredServerLibrary(CLSID_Sampler);
    std::error_code ec;
    const bool ok = SUCCEEDED(hr) && registered && std::filesystem::equivalent(*registered, library, ec);
    if (message)
        *message = ok ? std::string() : library.string() + " did not register: " + text;
    return ok;
}

int FastSamplerLostBlocks()
{
    // RTLD_NOLOAD only finds a library that is already loaded, so this never loads a fresh copy
    // whose counter would read 0.
    void* handle = dlopen(Library().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return 0;
    using Count = int (*)();
    const auto count = reinterpret_cast<Count>(dlsym(handle, "FastSamplerLostBlocks"));
    const int lost = count ? count() : 0;
    dlclose(handle);
    return lost;
}

}  // namespace zave::testing
