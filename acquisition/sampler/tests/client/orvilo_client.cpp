// A client compiled apart from the sampler server, as the program is: it includes only the
// public headers (and the tests' event sink), registers libOrvilo.so in a settings store of
// its own, creates the sampler by its class id, advises a sink, records 3 seconds of ECG from
// the acquisition library, reads them back and releases the sampler.
//
// Usage: orvilo_client <path of libOrvilo.so>; exit status 0 when every check passed.

#include "zave/com.h"
#include "zave/com/exports.h"
#include "zave/registry.h"
#include "zave/sampler.h"
#include "zave/testing/recording_sink.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using zave::com::ComPtr;
using zave::testing::RecordingSink;

namespace {

// 3000 frames are the 3 seconds the checks name, so 1000 frames per second. At one Fire per 50
// frames, that is 60 blocks.
constexpr UINT kFrames = 3000;

int g_failures = 0;

// Failures are counted rather than aborting, so one run prints every check, and main's exit status
// comes from g_failures.
void Check(bool ok, const std::string& what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok)
        ++g_failures;
}

// Polls every 10 ms and answers false once the deadline has passed with done still false.
template <class Done>
bool WaitUntil(Done done, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// RTLD_NOLOAD does not load the server, so E_FAIL also means the server is not loaded or lacks the
// export. The dlclose balances only this dlopen's reference.
HRESULT ServerCanUnloadNow(const char* library)
{
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return E_FAIL;
    auto canUnload = reinterpret_cast<zave::com::DllCanUnloadNowFunction>(dlsym(handle, "DllCanUnloadNow"));
    const HRESULT hr = canUnload ? canUnload() : E_FAIL;
    dlclose(handle);
    return hr;
}

// Words 0..14 of a frame are the leads with the offset added, word 15 is the bare offset, and word
// 1 is read as lead II.
void CheckLooksLikeEcg(const std::vector<SHORT>& words)
{
    bool offsetWord = true;
    bool saneLeads = true;
    SHORT low = 0x7FFF;
    SHORT high = -0x8000;
    for (UINT f = 0; f < kFrames; ++f) {
        offsetWord = offsetWord && words[f * 16 + 15] == kSampleOffset;
        for (int lead = 0; lead < 15; ++lead) {
            // Example: a stored 1524 minus the offset 1024 is +500 uV.
            const int microvolts = words[f * 16 + lead] - kSampleOffset;
            saneLeads = saneLeads && microvolts > -5000 && microvolts < 5000;
        }
        low = std::min(low, words[f * 16 + 1]);
        high = std::max(high, words[f * 16 + 1]);
    }
    Check(offsetWord, "word 15 of every frame is the offset 1024");
    Check(saneLeads, "every lead lies within +-5 mV once the offset is removed");
    Check(high - low > 300, "lead II swings by more than 0.3 mV (" + std::to_string(high - low) + " uV)");
    // Beats: upward crossings of the level 70 % up from the lowest value, at least 300 ms apart.
    const int level = low + (high - low) * 7 / 10;
    // Example: low 900 and high 1900 give a level of 1600, so a beat is a frame whose lead II
    // reaches 1600 from below.
    int beats = 0;
    // Starting at -1000 lets the first crossing always pass the 300-frame gap.
    long last = -1000;
    for (UINT f = 1; f < kFrames; ++f) {
        // The 300-frame gap is 300 ms at 1000 frames per second, so noise around one upstroke does
        // not count twice. 3 to 8 beats in 3 seconds is 60 to 160 per minute.
        if (words[(f - 1) * 16 + 1] < level && words[f * 16 + 1] >= level && static_cast<long>(f) - last > 300) {
            ++beats;
            last = f;
        }
    }
    Check(beats >= 3 && beats <= 8, std::to_string(beats) + " beats in 3 seconds");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <libOrvilo.so>\n", argv[0]);
        return 2;
    }
    const char* library = argv[1];
    std::string home = (std::filesystem::temp_directory_path() / "orvilo-client-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so afterwards home names the directory that
    // was created.
    if (!mkdtemp(home.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    // Set before CoInitialize and registration, so both see the temporary home.
    setenv("ZAVE_HOME", home.c_str(), 1);
    CoInitialize(nullptr);

    std::string message;
    const HRESULT registered = zave::com::RegisterServerLibrary(library, &message);
    Check(registered == S_OK, "registration: " + message);
    {
        CRegKey settings;
        settings.Create(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE\\General");
        settings.SetDWORDValue("Duration", 1);
        settings.DeleteValue("Image");
    }

    // Created outside the sampler's scope, so the sink outlives the sampler and is still readable
    // after Unadvise.
    const ComPtr<RecordingSink> sink = RecordingSink::Make();
    {
        ComPtr<ISampler> sampler;
        const HRESULT created =
            CoCreateInstance(CLSID_Sampler, nullptr, CLSCTX_INPROC_SERVER, ISampler::iid, sampler.PutVoid());
        Check(created == S_OK, "the sampler is created by its class id (" + zave::com::HresultToString(created) + ")");
        // Returning here skips CoUninitialize and leaves the temporary home behind.
        if (created != S_OK)
            return 1;

        ComPtr<IConnectionPointContainer> container;
        ComPtr<IConnectionPoint> point;
        DWORD cookie = 0;
        Check(sampler.As(container) == S_OK && container->FindConnectionPoint(IEvent::iid, point.Put()) == S_OK &&
                  point->Advise(sink.Get(), &cookie) == S_OK,
              "the sink is advised");

        Check(sampler->BeginSampling() == S_OK, "sampling begins");
        EcgConfig config{0, 1, 1, 0};  // mains filter 50 Hz, high-pass 0.15 Hz
        Check(sampler->EcgConfiguration(&config) == S_OK, "the configuration is sent");
        // kFrames / 50 is 60 Fire events. The 60-second limit is far above the 3 seconds of
        // signal.
        Check(WaitUntil([&] { return sink->Ticks().size() >= kFrames / 50; }, std::chrono::seconds(60)),
              "3 seconds of blocks arrive");
        Check(sampler->EndSampling() == S_OK, "sampling ends");
        Check(point->Unadvise(cookie) == S_OK, "the sink is unadvised");

        const std::vector<UINT> ticks = sink->Ticks();
        bool consecutive = true;
        // Block i must carry tick 50*i, so no block was skipped or repeated.
        for (std::size_t i = 0; i < ticks.size(); ++i)
            consecutive = consecutive && ticks[i] == 50 * i;
        Check(consecutive, "Fire carries 0, 50, 100, ... (" + std::to_string(ticks.size()) + " blocks)");
        Check(sink->EndOfSessions() == 0, "no end of session");

        UINT size = 0;
        const HRESULT sized = sampler->GetSize(&size);
        // The size may exceed kFrames, because blocks can keep arriving between the wait and
        // EndSampling. It must still equal 50 frames per recorded Fire.
        Check(sized == S_OK && size >= kFrames && size == 50 * ticks.size(),
              "GetSize answers the frames fired (" + std::to_string(size) + ")");
        std::vector<SHORT> words(kFrames * 16);
        // Both index and count are in words: 48000 words are the first 3000 frames.
        Check(sampler->GetRTBlock(0, words.data(), static_cast<UINT>(words.size())) == S_OK, "the recording is read");
        CheckLooksLikeEcg(words);
    }
    // Checked after the sampler's ComPtr has left scope. The answer can lag the release, hence the
    // polling.
    Check(WaitUntil([&] { return ServerCanUnloadNow(library) == S_OK; }, std::chrono::seconds(30)),
          "the server can unload once the sampler is released");

    CoUninitialize();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    std::printf("%s\n", g_failures == 0 ? "all checks passed" : "some checks FAILED");
    return g_failures == 0 ? 0 : 1;
}
