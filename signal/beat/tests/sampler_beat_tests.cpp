// The searcher through the real sampler server, registered and created by class id as the
// program creates it, holding the acquisition library's ECG as saved data.
#include "zave/signal/beat_points_searcher.h"
#include "zave/testing/signal/library_recording.h"
#include "zave/com.h"
#include "zave/registry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace beat_testing;
using namespace quenvar::beatPoints;
using zave::com::ComPtr;

class SamplerBeats : public ::testing::Test {
protected:
    // A fresh registry with the server library registered lets CoCreateInstance find
    // CLSID_Sampler. The General key is set up with no "Image" value and a "Duration" of 1 before
    // each test.
    SamplerBeats()
    {
        zave::registry::ResetForTests();
        std::string message;
        EXPECT_EQ(zave::com::RegisterServerLibrary(ZAVE_ORVILO, &message), S_OK) << message;
        CRegKey settings;
        EXPECT_EQ(settings.Create(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE\\General"), ERROR_SUCCESS);
        settings.DeleteValue("Image");
        settings.SetDWORDValue("Duration", 1);
    }
    // Resetting again keeps this registration out of later tests.
    ~SamplerBeats() override { zave::registry::ResetForTests(); }
};

TEST_F(SamplerBeats, FindsTheSamePointsThroughTheSamplerAsInTheFramesItHolds)
{
    constexpr int kFrames = 12000;
    std::vector<Frame> frames = LibraryRecording(kFrames);

    ComPtr<ISampler> sampler;
    ASSERT_EQ(CoCreateInstance(CLSID_Sampler, nullptr, CLSCTX_INPROC_SERVER, ISampler::iid, sampler.PutVoid()), S_OK);
    // Each frame is copied as 16 consecutive words, so the buffer holds 12000 * 16 words in frame
    // order.
    std::vector<SHORT> words(frames.size() * 16);
    std::memcpy(words.data(), frames.data(), words.size() * sizeof(SHORT));
    // The length is given in bytes, while GetSize reports whole frames, 12000 here.
    ASSERT_EQ(sampler->LoadFromSavedData(words.data(), static_cast<INT>(words.size() * sizeof(SHORT))), S_OK);
    UINT size = 0;
    ASSERT_EQ(sampler->GetSize(&size), S_OK);
    ASSERT_EQ(size, static_cast<UINT>(kFrames));

    // Both documents hold the same frames, one through the registered server and one through the
    // in-memory sampler, so any difference comes from reading through the server.
    FakeDocument throughServer{sampler};
    auto memory = FakeSampler::Make(frames);
    FakeDocument inMemory{ComPtr<ISampler>(memory.Get())};
    CBeatPointsSearcher serverSearcher(throughServer);
    CBeatPointsSearcher memorySearcher(inMemory);

    const std::vector<int> peaks = LibraryRPeaks(kFrames);
    // Beats from index 4 on are searched, and the last peak is skipped because it has no next R.
    // Neighbouring peaks serve as the previous and next R.
    for (std::size_t i = 4; i + 1 < peaks.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "beat at " << peaks[i]);
        const auto viaServer = serverSearcher.Search(peaks[i], peaks[i - 1], peaks[i + 1]);
        const auto viaMemory = memorySearcher.Search(peaks[i], peaks[i - 1], peaks[i + 1]);
        EXPECT_TRUE(*viaServer == *viaMemory);
        // In these words the R point must fall exactly on the library's R peak, at offset 0.
        for (int lead : {0, 1, 7, 8, 9, 10, 11})
            EXPECT_EQ(viaServer->GetOffset(lead, kR), 0) << "lead " << lead;
    }
}

}  // namespace
