// The sampler's recording, reads and events, on a scripted acquisition library.
#include "sampler_fixture.h"

#include "zave/paths.h"

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <numeric>

using zave::com::ComPtr;

namespace {

// A block is 50 frames of 16 words, 800 words, which is why the ticks step by 50.
constexpr int kBlockWords = 800;

// The sampler stores each acquired word plus kSampleOffset; frames are counted over every block
// the fake has handed out.
SHORT Stored(std::uint64_t frame, int word)
{
    return static_cast<SHORT>(FakeAcquisition::Value(frame, word) + kSampleOffset);
}

}  // namespace

TEST_F(SamplerTest, BlocksAreStoredWithTheOffsetAndFiredWithTheirFirstFrame)
{
    ComPtr<ISampler> sampler = MakeSampler();
    auto sink = RecordingSink::Make();
    // Filled on the worker inside each Fire; read here once the sink has recorded the Fire.
    std::vector<UINT> sizeInFire;
    std::vector<std::vector<SHORT>> blockInFire;
    // GetRTBlock's index counts words, so tick * 16 is the block's first frame; reading inside
    // Fire shows the block is already readable while GetSize does not count it yet.
    sink->onFire = [&](UINT tick) {
        UINT size = 0;
        sampler->GetSize(&size);
        sizeInFire.push_back(size);
        std::vector<SHORT> block(kBlockWords);
        sampler->GetRTBlock(static_cast<INT>(tick * 16), block.data(), kBlockWords);
        blockInFire.push_back(block);
    };
    Advise(sampler, sink);

    ASSERT_EQ(sampler->BeginSampling(), S_OK);
    fake_.Grant(1);
    // DATALOST blocks are stored as normal ones and send no DataLost event.
    fake_.Grant(1, DATALOST);  // stored like any block, and not reported
    fake_.Grant(1);
    ASSERT_TRUE(WaitUntil([&] { return sink->FireCount() == 3; }));

    EXPECT_EQ(sink->Ticks(), (std::vector<UINT>{0, 50, 100}));
    // The size seen inside each Fire equals that block's tick, so a block is not counted while its
    // own Fire runs.
    EXPECT_EQ(sizeInFire, (std::vector<UINT>{0, 50, 100}));
    EXPECT_NE(sink->LastThread(), std::this_thread::get_id());
    EXPECT_EQ(sink->DataLosts(), 0);
    // Block b starts at frame b * 50, and word i falls in frame i / 16, word i % 16.
    for (std::size_t b = 0; b < blockInFire.size(); ++b) {
        for (int i = 0; i < kBlockWords; ++i)
            ASSERT_EQ(blockInFire[b][i], Stored(b * 50 + i / 16, i % 16)) << "block " << b << " word " << i;
    }

    UINT size = 0;
    ASSERT_TRUE(WaitUntil([&] { return sampler->GetSize(&size) == S_OK && size == 150; }));
    std::vector<SHORT> words(kBlockWords);
    // Word index 160 is frame 10, so the 800 words cover frames 10 to 59.
    ASSERT_EQ(sampler->GetRTBlock(160, words.data(), kBlockWords), S_OK);
    for (int i = 0; i < kBlockWords; ++i)
        ASSERT_EQ(words[i], Stored(10 + i / 16, i % 16)) << i;  // frames 10 to 59
    // GetRawSampleBlock takes the same word index and returns the same stored words here.
    ASSERT_EQ(sampler->GetRawSampleBlock(160, words.data(), kBlockWords), S_OK);
    EXPECT_EQ(words[0], Stored(10, 0));
    SHORT value = 0;
    EXPECT_EQ(sampler->GetSample(149, 15, &value), S_OK);
    EXPECT_EQ(value, Stored(149, 15));

    EXPECT_EQ(sampler->EndSampling(), S_OK);
    // The sampler stops the library before starting it, and stops it again at EndSampling.
    EXPECT_EQ(fake_.Calls(), (std::vector<std::string>{"stop", "start", "stop"}));
}

TEST_F(SamplerTest, ReadsOutsideTheStoreGiveZeros)
{
    // 4000 bytes per hour with the fixture's one hour is 2000 words, 125 frames.
    ComPtr<ISampler> sampler = MakeSampler(4000);  // 2000 words
    std::vector<SHORT> out(900, 0x5555);
    ASSERT_EQ(sampler->GetRawSampleBlock(0, out.data(), 900), S_OK);
    // An empty store reads as zeros, overwriting the 0x5555 fill.
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), 900) << "nothing is recorded yet";

    std::vector<SHORT> saved(2000);
    std::iota(saved.begin(), saved.end(), SHORT{1});
    // 4000 bytes fill the store exactly, with word k holding k + 1.
    ASSERT_EQ(sampler->LoadFromSavedData(saved.data(), 4000), S_OK);

    for (const bool raw : {false, true}) {
        std::vector<SHORT> tail(100, 0x5555);
        // From word 1950 the first 50 words are stored ones, 1951 onward, and the 50 beyond word
        // 1999 read zero in both read forms; index 5000 lies wholly outside.
        ASSERT_EQ(raw ? sampler->GetRawSampleBlock(1950, tail.data(), 100) : sampler->GetRTBlock(1950, tail.data(), 100),
                  S_OK);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(tail[i], i < 50 ? 1951 + i : 0) << "raw " << raw << " word " << i;
        std::fill(tail.begin(), tail.end(), SHORT{0x5555});
        ASSERT_EQ(raw ? sampler->GetRawSampleBlock(5000, tail.data(), 100) : sampler->GetRTBlock(5000, tail.data(), 100),
                  S_OK);
        EXPECT_EQ(std::count(tail.begin(), tail.end(), 0), 100);
    }

    struct Case {
        UINT frame;
        SHORT word;
        SHORT expected;
    };
    // Frame 124, word 15 is word 1999, holding 2000; frame 125 is past the store, and word -1 and
    // frame 0xFFFFFFFF are out of range, all reading zero with S_OK.
    for (const Case c : {Case{124, 15, 2000}, Case{125, 0, 0}, Case{0, -1, 0}, Case{0xFFFFFFFFu, 15, 0}}) {
        SHORT value = 0x5555;
        EXPECT_EQ(sampler->GetSample(c.frame, c.word, &value), S_OK);
        EXPECT_EQ(value, c.expected) << c.frame << ":" << c.word;
    }
}

TEST_F(SamplerTest, ANegativeIndexLoadsSavedDataCutToTheStore)
{
    struct Case {
        const char* name;
        long duration;  // -1: the value is missing
        std::uint64_t bytesPerHour;
        INT bytes;
        UINT frames;
    };
    // A frame is 32 bytes: 3200 bytes keep 100 frames, 47 keep one and 15 none. At 4000 bytes per
    // hour an hour holds 125 frames, so 6400 bytes are cut to 125; a Duration of zero or none acts
    // as one hour, and two hours keep 250 of the 300 frames in 9600 bytes.
    const Case cases[] = {
        {"100 frames", 1, zave::sampler::RecordingStore::kBytesPerHour, 3200, 100},
        {"rounded up", 1, zave::sampler::RecordingStore::kBytesPerHour, 47, 1},
        {"rounded down", 1, zave::sampler::RecordingStore::kBytesPerHour, 15, 0},
        {"cut to one hour", 1, 4000, 6400, 125},
        {"zero hours are one", 0, 4000, 6400, 125},
        {"missing hours are one", -1, 4000, 6400, 125},
        {"two hours", 2, 4000, 9600, 250},
    };
    std::vector<SHORT> saved(4800);
    std::iota(saved.begin(), saved.end(), SHORT{0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.duration < 0)
            RemoveSetting("Duration");
        else
            SetSetting("Duration", static_cast<DWORD>(c.duration));
        ComPtr<ISampler> sampler = MakeSampler(c.bytesPerHour);
        auto sink = RecordingSink::Make();
        Advise(sampler, sink);
        // With index -1, GetRTBlock loads `bytes` bytes of saved data and fires once, on the
        // calling thread, with the frame count kept.
        ASSERT_EQ(sampler->GetRTBlock(-1, saved.data(), static_cast<UINT>(c.bytes)), S_OK);
        EXPECT_EQ(sink->Ticks(), std::vector<UINT>{c.frames});
        EXPECT_EQ(sink->LastThread(), std::this_thread::get_id());
        UINT size = 0;
        EXPECT_EQ(sampler->GetSize(&size), S_OK);
        EXPECT_EQ(size, c.frames);
        if (c.frames > 0) {
            SHORT value = 0;
            EXPECT_EQ(sampler->GetSample(c.frames - 1, 7, &value), S_OK);
            // The last kept frame still holds the saved words; iota made each one equal its own
            // index.
            EXPECT_EQ(value, saved[(c.frames - 1) * 16 + 7]);
        }
    }

    ComPtr<ISampler> sampler = MakeSampler();
    auto sink = RecordingSink::Make();
    Advise(sampler, sink);
    // A negative byte count is refused, and so is 0x80000000 given to GetRTBlock's unsigned count,
    // the value that is negative as an INT; neither sends Fire.
    EXPECT_EQ(sampler->LoadFromSavedData(saved.data(), -32), E_INVALIDARG);
    EXPECT_EQ(sampler->GetRTBlock(-1, saved.data(), 0x80000000u), E_INVALIDARG);
    EXPECT_EQ(sink->FireCount(), 0u);
}

// A study opened from its files: read straight into the sampler's block, handed over in either
// call form, cut to the store as any load.
TEST_F(SamplerTest, APreparedBlockBecomesTheRecordingWithoutACopy)
{
    struct Case {
        const char* name;
        bool throughGetRTBlock;
        UINT bytes;
        UINT frames;
    };
    for (const Case c : {Case{"LoadFromSavedData", false, 3200, 100}, Case{"negative index", true, 3200, 100},
                         Case{"cut to the store", false, 6400, 125}}) {
        SCOPED_TRACE(c.name);
        // 4000 bytes per hour is 125 frames of 32 bytes.
        ComPtr<ISampler> sampler = MakeSampler(4000);  // 125 frames an hour
        ComPtr<ISamplerLoad> load;
        ASSERT_EQ(sampler.As(load), S_OK);
        auto sink = RecordingSink::Make();
        Advise(sampler, sink);

        SHORT* block = nullptr;
        // PrepareSavedData hands out a block of `bytes` bytes whose last word reads zero; the test
        // fills it with 1, 2, 3 and so on and loads it from the same address.
        ASSERT_EQ(load->PrepareSavedData(c.bytes, &block), S_OK);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block[c.bytes / 2 - 1], 0);
        std::iota(block, block + c.bytes / 2, SHORT{1});
        ASSERT_EQ(c.throughGetRTBlock ? sampler->GetRTBlock(-1, block, c.bytes)
                                      : sampler->LoadFromSavedData(block, static_cast<INT>(c.bytes)),
                  S_OK);
        EXPECT_EQ(sink->Ticks(), std::vector<UINT>{c.frames});
        UINT size = 0;
        EXPECT_EQ(sampler->GetSize(&size), S_OK);
        EXPECT_EQ(size, c.frames);
        SHORT value = 0;
        EXPECT_EQ(sampler->GetSample(c.frames - 1, 15, &value), S_OK);
        // Frame frames - 1, word 15 is word frames * 16 - 1, which iota set to frames * 16; for
        // 6400 bytes cut to 125 frames that is 2000.
        EXPECT_EQ(value, static_cast<SHORT>(c.frames * 16));
        EXPECT_EQ(sampler->GetSample(c.frames, 0, &value), S_OK);
        EXPECT_EQ(value, 0);
        // The block is the store now: nothing was copied.
        block[0] = 777;
        EXPECT_EQ(sampler->GetSample(0, 0, &value), S_OK);
        EXPECT_EQ(value, 777);

        // A new recording replaces it; so does the next block, and 0 bytes gives one back.
        ASSERT_EQ(sampler->BeginSampling(), S_OK);
        EXPECT_EQ(sampler->GetSample(0, 0, &value), S_OK);
        EXPECT_EQ(value, 0);
        EXPECT_EQ(sampler->EndSampling(), S_OK);
        ASSERT_EQ(load->PrepareSavedData(64, &block), S_OK);
        // A size of 0 gives the prepared block back and nulls the pointer; a null out pointer
        // gives E_POINTER.
        ASSERT_EQ(load->PrepareSavedData(0, &block), S_OK);
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(load->PrepareSavedData(64, nullptr), E_POINTER);
    }
}

// With no sink to read a block first, it is counted as it is stored.
TEST_F(SamplerTest, BlocksWithoutSinksAreCountedAtOnce)
{
    ComPtr<ISampler> sampler = MakeSampler();
    // No sink is advised, so the size reaches 100 after two blocks with no Fire to wait for.
    ASSERT_EQ(sampler->BeginSampling(), S_OK);
    fake_.Grant(2);
    UINT size = 0;
    ASSERT_TRUE(WaitUntil([&] { return sampler->GetSize(&size) == S_OK && size == 100; }));
    SHORT value = 0;
    EXPECT_EQ(sampler->GetSample(99, 4, &value), S_OK);
    EXPECT_EQ(value, Stored(99, 4));
    EXPECT_EQ(sampler->EndSampling(), S_OK);
}

// The technician's log reads in one language: the worker's lines are English.
TEST_F(SamplerTest, TheWorkerLogsInEnglish)
{
    const std::filesystem::path log = zave::paths::DataRoot() / "log" / "zave.log";
    const auto logged = [&log] {
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    ComPtr<ISampler> sampler = MakeSampler();
    ASSERT_EQ(sampler->BeginSampling(), S_OK);
    // Waits for the worker's English line, then checks that the log never holds the word "Antes".
    EXPECT_TRUE(WaitUntil([&] { return logged().find("Before the ECG_SOURCE loop") != std::string::npos; }))
        << logged();
    EXPECT_EQ(sampler->EndSampling(), S_OK);
    EXPECT_EQ(logged().find("Antes"), std::string::npos) << logged();
}

TEST_F(SamplerTest, AFullStoreSendsEndOfSessionAndDropsTheBlock)
{
    // 4000 bytes hold 2000 words: two blocks of 800 words fit and a third does not, so the third
    // is dropped, EndOfSession is sent, and the sink ends sampling from inside that event.
    ComPtr<ISampler> sampler = MakeSampler(4000);  // room for two blocks of 1600 bytes
    auto sink = RecordingSink::Make();
    sink->onEndOfSession = [&] { sampler->EndSampling(); };  // as the program's sink ends its scan
    Advise(sampler, sink);

    ASSERT_EQ(sampler->BeginSampling(), S_OK);
    fake_.Grant(4);
    // No live worker remains, so EndSampling called from the worker's own event did not block it;
    // the size stays 100, leaving the dropped block uncounted.
    ASSERT_TRUE(WaitUntil([&] { return sink->EndOfSessions() == 1 && LiveWorkers() == 0; }));
    EXPECT_EQ(sink->Ticks(), (std::vector<UINT>{0, 50}));
    EXPECT_EQ(sink->EndOfSessions(), 1);
    UINT size = 0;
    EXPECT_EQ(sampler->GetSize(&size), S_OK);
    EXPECT_EQ(size, 100u);
}

TEST_F(SamplerTest, ATimeoutRestartsTheLibraryAndSendsTheLastConfigurationAgain)
{
    ComPtr<ISampler> sampler = MakeSampler();
    auto sink = RecordingSink::Make();
    Advise(sampler, sink);
    std::atomic<int> calls{0};
    // Every call asks for 50 frames with a 400 ms wait. The first waits until the configuration is
    // recorded and then times out, so the restart has a configuration to send again; later calls
    // answer granted blocks.
    fake_.SetAnswer([&](SHORT* destination, int frames, std::uint32_t timeoutMs) {
        EXPECT_EQ(frames, 50);
        EXPECT_EQ(timeoutMs, 400u);
        if (calls++ > 0)
            return fake_.GrantedBlock(destination, frames);
        WaitUntil([&] { return fake_.Count("config 1 2 5") == 1; });
        return int{TIMEOUT};
    });

    ASSERT_EQ(sampler->BeginSampling(), S_OK);
    // The library refuses Artifact 5; the sampler keeps the record and answers S_OK all the same.
    EcgConfig config{0, 1, 2, 5};
    EXPECT_EQ(sampler->EcgConfiguration(&config), S_OK);
    ASSERT_TRUE(WaitUntil([&] { return fake_.Count("start") == 2; }));
    fake_.Grant(1);
    ASSERT_TRUE(WaitUntil([&] { return sink->FireCount() == 1; }));
    EXPECT_EQ(sink->Ticks(), std::vector<UINT>{0});
    // After the timeout the library is stopped and started again and the last configuration is
    // sent once more; the first Fire still carries tick 0.
    EXPECT_EQ(fake_.Calls(),
              (std::vector<std::string>{"stop", "start", "config 1 2 5", "stop", "start", "config 1 2 5"}));
    EXPECT_EQ(sampler->EndSampling(), S_OK);
}

TEST_F(SamplerTest, ATimeoutAfterEndSamplingDoesNotRestartTheLibrary)
{
    ComPtr<ISampler> sampler = MakeSampler();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The answer blocks until released and then times out, so the timeout arrives after
    // EndSampling has returned.
    fake_.SetAnswer([released](SHORT*, int, std::uint32_t) {
        released.wait();
        return int{TIMEOUT};
    });
    ASSERT_EQ(sampler->BeginSampling(), S_OK);
    ASSERT_TRUE(WaitUntil([&] { return fake_.GetSamplesCalls() == 1; }));
    EXPECT_EQ(sampler->EndSampling(), S_OK);
    release.set_value();
    ASSERT_TRUE(WaitUntil([] { return LiveWorkers() == 0; }));
    // No second start follows the late timeout, and GetSamples is not called again.
    EXPECT_EQ(fake_.Calls(), (std::vector<std::string>{"stop", "start", "stop"}));
    EXPECT_EQ(fake_.GetSamplesCalls(), 1);
}

TEST_F(SamplerTest, NoDeviceIsReportedOncePerChangeWithoutSpinning)
{
    ComPtr<ISampler> sampler = MakeSampler();
    auto sink = RecordingSink::Make();
    Advise(sampler, sink);
    // -1 until the test lets one block through, then -1 again.
    std::atomic<bool> oneBlock{false};
    std::mutex asksMutex;
    std::vector<std::chrono::steady_clock::time_point> asks;
    fake_.SetAnswer([&](SHORT* destination, int frames, std::uint32_t) {
        {
            std::lock_guard lock(asksMutex);
            asks.push_back(std::chrono::steady_clock::now());
        }
        // exchange lets exactly one call through each time the test sets the flag; calls before
        // and after it answer NO_DEVICE.
        if (!oneBlock.exchange(false))
            return int{NO_DEVICE};
        fake_.FillNextBlock(destination, frames);
        return int{SAMPLES_OK};
    });

    ASSERT_EQ(sampler->BeginSampling(), S_OK);
    ASSERT_TRUE(WaitUntil([&] { return sink->States().size() == 1; }));
    // The worker rests 100 ms after each answer of no device before it asks again; one without
    // a rest would ask millions of times.
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(asksMutex);
        return asks.size() >= 4;
    }));
    {
        std::lock_guard lock(asksMutex);
        // Each gap between asks is at least 100 ms, the rest taken after a no-device answer.
        for (std::size_t i = 1; i < asks.size(); ++i)
            EXPECT_GE(asks[i] - asks[i - 1], std::chrono::milliseconds(100)) << "ask " << i;
    }
    // Repeated no-device answers send a single StateChange, carrying 0.
    EXPECT_EQ(sink->States(), std::vector<INT>{0});

    oneBlock = true;
    // Letting one block through and going back to no device brings a second StateChange, also
    // carrying 0, with one Fire at tick 0.
    ASSERT_TRUE(WaitUntil([&] { return sink->States().size() == 2; }));
    EXPECT_EQ(sink->Ticks(), std::vector<UINT>{0});
    EXPECT_EQ(sink->States(), (std::vector<INT>{0, 0}));
    EXPECT_EQ(sampler->EndSampling(), S_OK);
}

TEST_F(SamplerTest, ALibraryThatDoesNotStartLeavesNoWorker)
{
    ComPtr<ISampler> sampler = MakeSampler();
    auto sink = RecordingSink::Make();
    Advise(sampler, sink);
    fake_.SetStartSucceeds(false);
    // A failed start gives S_FALSE and leaves no worker, no read and no event.
    EXPECT_EQ(sampler->BeginSampling(), S_FALSE);
    EXPECT_EQ(LiveWorkers(), 0);
    EXPECT_EQ(fake_.GetSamplesCalls(), 0);
    EXPECT_EQ(sink->FireCount() + sink->States().size(), 0u);
}

TEST_F(SamplerTest, BeginSamplingFromInsideASinkLeavesExactlyOneWorker)
{
    ComPtr<ISampler> sampler = MakeSampler();
    auto sink = RecordingSink::Make();
    std::atomic<bool> restarted{false};
    sink->onFire = [&](UINT tick) {
        // Restarts from inside the second block's Fire, on the worker thread; the flag makes it
        // happen once.
        if (tick == 50 && !restarted.exchange(true)) {
            EXPECT_EQ(sampler->BeginSampling(), S_OK);
        }
    };
    Advise(sampler, sink);

    ASSERT_EQ(sampler->BeginSampling(), S_OK);
    fake_.Grant(5);
    ASSERT_TRUE(WaitUntil([&] { return sink->FireCount() == 5; }));
    // The first run's last block is not recorded in the new run, and the new one counts from 0.
    EXPECT_EQ(sink->Ticks(), (std::vector<UINT>{0, 50, 0, 50, 100}));
    UINT size = 0;
    ASSERT_TRUE(WaitUntil([&] { return sampler->GetSize(&size) == S_OK && size == 150; }));
    SHORT value = 0;
    EXPECT_EQ(sampler->GetSample(0, 0, &value), S_OK);
    // Frame 0 of the new run holds the third granted block's first frame, fake frame 100, as the
    // fake counts frames over every block.
    EXPECT_EQ(value, Stored(100, 0));
    EXPECT_EQ(LiveWorkers(), 1);
    // The old and new workers never read from the library at the same time.
    EXPECT_EQ(fake_.MostConcurrentReaders(), 1);
    EXPECT_EQ(sampler->EndSampling(), S_OK);
}

// The program's live view may block inside Fire until its main thread serves it, and that
// thread is the one that stops the scan or releases the sampler: none of them may wait for
// the worker.
TEST_F(SamplerTest, EndingARunNeverWaitsForASinkBlockedOnTheEndingThread)
{
    // Each action runs on another thread while the sink stays blocked inside Fire on the worker.
    enum class Action { EndSampling, BeginSampling, Release };
    for (const Action action : {Action::EndSampling, Action::BeginSampling, Action::Release}) {
        SCOPED_TRACE(static_cast<int>(action));
        fake_.Reset();
        ComPtr<ISampler> sampler = MakeSampler();
        auto sink = RecordingSink::Make();
        std::promise<void> serve;
        std::shared_future<void> served = serve.get_future().share();
        std::atomic<bool> blocked{false};
        // Only the first Fire blocks; later ones return at once.
        sink->onFire = [&](UINT) {
            if (!blocked.exchange(true))
                served.wait();
        };
        Advise(sampler, sink);
        ASSERT_EQ(sampler->BeginSampling(), S_OK);
        fake_.Grant(1);
        ASSERT_TRUE(WaitUntil([&] { return blocked.load(); }));

        auto ending = std::async(std::launch::async, [&] {
            switch (action) {
            case Action::EndSampling: sampler->EndSampling(); break;
            case Action::BeginSampling: sampler->BeginSampling(); break;
            case Action::Release: sampler.Reset(); break;
            }
        });
        // The ending call must return within 20 seconds while Fire is still blocked; the sink is
        // released only after that check.
        const bool returned = ending.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        serve.set_value();  // the ending thread serves the sink only after its call returned
        ending.wait();
        EXPECT_TRUE(returned) << "the call waited for the worker";

        // BeginSampling leaves the new run's worker alive; the other actions leave none once the
        // blocked Fire returns.
        ASSERT_TRUE(WaitUntil([&] { return LiveWorkers() == (action == Action::BeginSampling ? 1 : 0); }));
        if (action == Action::BeginSampling) {
            fake_.Grant(1);
            ASSERT_TRUE(WaitUntil([&] { return sink->FireCount() == 2; }));
            // The new run counts its ticks from 0 again.
            EXPECT_EQ(sink->Ticks(), (std::vector<UINT>{0, 0}));
            sampler.Reset();
        } else {
            EXPECT_EQ(sink->Ticks(), std::vector<UINT>{0});
        }
        ASSERT_TRUE(WaitUntil([] { return LiveWorkers() == 0; }));
    }
}

TEST_F(SamplerTest, AStoreThatCannotBeAllocatedFailsBeginSamplingAndLeavesTheSamplerUsable)
{
    // The store is sized from Duration in hours times the bytes per hour, so this many hours
    // cannot be allocated.
    SetSetting("Duration", 0xFFFFFFFFu);  // more memory than any address space holds
    ComPtr<ISampler> sampler = MakeSampler();
    auto sink = RecordingSink::Make();
    Advise(sampler, sink);
    UINT size = 7;
    // Before any run the store is empty: size 0 and reads that give zeros.
    EXPECT_EQ(sampler->GetSize(&size), S_OK);
    EXPECT_EQ(size, 0u);
    std::vector<SHORT> words(32, 0x5555);
    EXPECT_EQ(sampler->GetRTBlock(0, words.data(), 32), S_OK);
    EXPECT_EQ(std::count(words.begin(), words.end(), 0), 32);

    // The allocation fails before the library is started; PrepareSavedData fails the same way and
    // nulls the out pointer.
    EXPECT_EQ(sampler->BeginSampling(), E_OUTOFMEMORY);
    EXPECT_EQ(fake_.Count("start"), 0);
    ComPtr<ISamplerLoad> load;
    ASSERT_EQ(sampler.As(load), S_OK);
    SHORT* block = words.data();
    EXPECT_EQ(load->PrepareSavedData(3200, &block), E_OUTOFMEMORY);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(LiveWorkers(), 0);

    // With a one-hour Duration the same sampler samples again.
    SetSetting("Duration", 1);
    ASSERT_EQ(sampler->BeginSampling(), S_OK);
    fake_.Grant(1);
    ASSERT_TRUE(WaitUntil([&] { return sink->FireCount() == 1; }));
    EXPECT_EQ(sampler->EndSampling(), S_OK);
}

TEST_F(SamplerTest, ReleasingASamplingSamplerEndsTheRunAndStopsTheLibrary)
{
    ComPtr<ISampler> sampler = MakeSampler();
    ASSERT_EQ(sampler->BeginSampling(), S_OK);
    fake_.Grant(1);
    // Releasing the last reference while sampling ends the worker and stops the library without an
    // EndSampling call.
    sampler.Reset();
    ASSERT_TRUE(WaitUntil([] { return LiveWorkers() == 0; }));
    EXPECT_EQ(fake_.Calls(), (std::vector<std::string>{"stop", "start", "stop"}));
}

// A device lost during a scan: the client starts sampling again on the same recording, with
// the filters it had chosen. As the program's sink does, it resumes from inside an event.
TEST_F(SamplerTest, ResumingSamplingKeepsTheRecordingAndItsConfiguration)
{
    ComPtr<ISampler> sampler = MakeSampler();
    ComPtr<ISamplerResume> resume;
    ASSERT_EQ(sampler.As(resume), S_OK);
    auto sink = RecordingSink::Make();
    std::atomic<bool> resumed{false};
    sink->onFire = [&](UINT tick) {
        // ResumeSampling from inside the second Fire keeps the recording, so the third block lands
        // at frame 100 and frame 0 keeps the first block.
        if (tick == 50 && !resumed.exchange(true)) {
            EXPECT_EQ(resume->ResumeSampling(), S_OK);
        }
    };
    Advise(sampler, sink);

    ASSERT_EQ(resume->ResumeSampling(), S_OK);  // nothing recorded yet: a plain start
    EcgConfig config{1, 2, 1, 0};
    ASSERT_EQ(sampler->EcgConfiguration(&config), S_OK);
    fake_.Grant(3);
    UINT size = 0;
    ASSERT_TRUE(WaitUntil([&] { return sampler->GetSize(&size) == S_OK && size == 150; }));
    EXPECT_EQ(sink->Ticks(), (std::vector<UINT>{0, 50, 100}));
    SHORT value = 0;
    EXPECT_EQ(sampler->GetSample(0, 0, &value), S_OK);
    EXPECT_EQ(value, Stored(0, 0));
    EXPECT_EQ(sampler->GetSample(149, 3, &value), S_OK);
    EXPECT_EQ(value, Stored(149, 3));
    EXPECT_EQ(LiveWorkers(), 1);
    EXPECT_EQ(sampler->EndSampling(), S_OK);
    // The resume stops and starts the library and resends the configuration, {1, 2, 1, 0} recorded
    // as "config 2 1 0", before the final stop.
    EXPECT_EQ(fake_.Calls(), (std::vector<std::string>{"stop", "start", "config 2 1 0", "stop", "start",
                                                       "config 2 1 0", "stop"}));
}
