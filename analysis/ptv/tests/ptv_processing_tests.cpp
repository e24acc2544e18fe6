/*
 * Runs PtvAnalysis over synthetic ECG files and checks beat averaging, noise figures, time-domain
 * results and spectra. It also checks what happens when runs fail, are cancelled or overlap.
 * Progress records every callback a run makes, so the tests can see both what was drawn and when
 * it was drawn. The fixture writes recordings into a temporary folder under numbered names.
 * Parameters set on an analysis apply to the next ProcessFile call, and the main thread may keep
 * querying the last result while another thread is processing.
 */
#include "zave/testing/ptv/ptv_signal.h"
#include "zave/testing/temp_data_root.h"
#include "zave/analysis/ptv_analysis.h"
#include "zave/registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace zave::analysis;
using ptv_testing::BeatShape;
using ptv_testing::MakeRecording;
using ptv_testing::WriteFile;

// Records what the dialog would draw; `onBeat` runs at each accepted beat.
struct Progress : PtvProgress {
    int started = 0;
    // Each element is a copy of the counts passed in as a beat is accepted, in order.
    std::vector<PtvProgressCounts> beats;
    int points = 0;
    std::vector<std::string> messages;
    // Called inside the run, from the thread doing the processing, so a test can act in the middle
    // of a run, for example to cancel it.
    std::function<void(const PtvProgressCounts&)> onBeat;
    void OnProcessingStarted() override { ++started; }
    void OnBeatAccepted(const PtvProgressCounts& counts) override
    {
        beats.push_back(counts);
        if (onBeat)
            onBeat(counts);
    }
    void OnAveragedPoint(int, float, float, float) override { ++points; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

class PtvProcessing : public ::testing::Test {
protected:
    // Files are named ECG0.DAT, ECG1.DAT and so on in creation order, and one test reopens
    // ECG0.DAT by that name. The default shape gives a wider QRS than BeatShape{0, 3}, as the QRS
    // duration checks further down show.
    std::filesystem::path Recording(int seconds, const BeatShape& shape = BeatShape{10, 3})
    {
        const auto file = dir_.path() / ("ECG" + std::to_string(files_++) + ".DAT");
        WriteFile(file, MakeRecording(seconds, 800, shape));
        return file;
    }
    zave::testing::TempDir dir_;
    int files_ = 0;
};

TEST_F(PtvProcessing, AveragesEnoughBeatsAndFindsTheLatePotential)
{
    PtvAnalysis analysis;
    Progress progress;
    ASSERT_TRUE(analysis.ProcessFile(Recording(300), &progress));

    EXPECT_EQ(progress.messages, std::vector<std::string>{PtvAnalysis::kProcessedText});
    EXPECT_TRUE(analysis.IsProcessed());
    EXPECT_FALSE(analysis.IsTimeDomainCurrent());
    EXPECT_EQ(progress.started, 1);

    const PtvProgressCounts counts = analysis.GetCounts();
    EXPECT_GE(counts.accepted, 351);   // more than N = 350
    EXPECT_LE(counts.accepted, 353);   // beats of the last second may follow
    EXPECT_EQ(counts.processed, counts.accepted + counts.rejected);
    ASSERT_EQ(static_cast<int>(progress.beats.size()), counts.accepted);
    EXPECT_EQ(progress.beats.back().heartRate, 75);
    EXPECT_EQ(progress.beats.back().accepted, counts.accepted - 1);  // drawn before it is counted
    EXPECT_EQ(progress.beats.back().beatsToProcess, 350);
    // Each drawn beat after the first must produce at least 400 averaged-point callbacks.
    EXPECT_GE(progress.points, 400 * (counts.accepted - 1));
    // Output noise is the input noise over sqrt(0.8 x 350) = 16.73.
    EXPECT_GT(counts.inputNoise, 0.0f);
    EXPECT_NEAR(counts.outputNoise, counts.inputNoise / 16.733f, 1e-3f);
    EXPECT_EQ(progress.beats[50].inputNoise, 0.0f);  // measured once beat 51 is accepted
    EXPECT_EQ(progress.beats[51].inputNoise, counts.inputNoise);

    // The averaged beat has the recording's R wave (800 units in X, scaled in Y and Z).
    const PtvBeat x = analysis.GetAveragedBeat(kPtvLeadX);
    const PtvBeat z = analysis.GetAveragedBeat(kPtvLeadZ);
    // The index of the largest averaged X sample, which marks the R wave.
    const auto peak = std::max_element(x.begin(), x.end()) - x.begin();
    EXPECT_NEAR(peak, 200, 40);
    EXPECT_NEAR(x[peak], 800 * 0.94f, 30.0f);
    // In the synthetic recording, Z carries the R wave at -0.4 times its height in X.
    EXPECT_NEAR(z[peak], -0.4f * x[peak], 15.0f);

    analysis.AnalyseTimeDomain();
    EXPECT_TRUE(analysis.IsTimeDomainCurrent());
    const PtvTimeDomain& t = analysis.GetTimeDomain();
    EXPECT_TRUE(t.edgesFound);
    EXPECT_NEAR(t.qrsd, 120, 6);
    EXPECT_GE(t.las40, 38);
    EXPECT_LT(t.rms40, 20.0f);
    EXPECT_GT(t.rms40, 5.0f);

    analysis.ComputeSpectra();
    // All four spectral maps must contain some non-zero energy once ComputeSpectra has run.
    for (int map = 0; map < 4; ++map)
        EXPECT_GT(PtvAnalysis::MapMaximum(analysis.GetSpectralMap(map)), 0.0f) << map;
}

TEST_F(PtvProcessing, OptionsOfTheNextRun)
{
    struct Case {
        const char* name;
        PtvParameters parameters;
        bool noise;  // a noise value is measured
    };
    const std::vector<Case> cases = {
        {"matching on Z", {40, 10, 15, kPtvLeadZ, kPtvBlackman}, true},
        {"matching on Y", {40, 10, 15, kPtvLeadY, kPtvHanning}, true},
        // Texts without digits give 0: no renewal, no noise beats, at least one beat.
        {"zeros", {0, 0, 0, kPtvLeadX, kPtvBlackman}, false},
        {"more noise beats than beats", {40, 1000000000, 7, kPtvLeadX, kPtvBlackman}, false},
        {"negative", {-5, -5, -5, 7, 9}, false},
    };
    const auto file = Recording(80);
    for (const Case& c : cases) {
        PtvAnalysis analysis;
        analysis.SetParameters(c.parameters);
        Progress progress;
        EXPECT_TRUE(analysis.ProcessFile(file, &progress)) << c.name;
        const auto counts = analysis.GetCounts();
        // Negative beat counts are compared as 0, so every case must accept more beats than it
        // asked for, and always at least one.
        EXPECT_GT(counts.accepted, std::max(c.parameters.beatsToProcess, 0)) << c.name;
        EXPECT_EQ(counts.inputNoise > 0, c.noise) << c.name;
        // Even with no noise beats, the output noise must be a number and not NaN or infinity.
        EXPECT_TRUE(std::isfinite(counts.outputNoise)) << c.name;
        analysis.AnalyseTimeDomain();
        analysis.ComputeSpectra();
        EXPECT_TRUE(std::isfinite(analysis.GetTimeDomain().rms40)) << c.name;
    }

    PtvAnalysis analysis;
    analysis.SetParameters({40, 10, 15, kPtvLeadZ, kPtvHamming});
    // Resetting restores the defaults: 350 beats and the Blackman window.
    analysis.ResetParameters();
    EXPECT_EQ(analysis.GetParameters(), PtvParameters{});
    EXPECT_EQ(analysis.GetParameters().beatsToProcess, 350);
    EXPECT_EQ(analysis.GetParameters().windowFunction, kPtvBlackman);
}

TEST_F(PtvProcessing, RunsThatCannotFinish)
{
    PtvAnalysis analysis;
    ASSERT_TRUE(analysis.ProcessFile(Recording(300)));

    // A missing file: FALSE without a message; the last result stays.
    Progress missing;
    EXPECT_FALSE(analysis.ProcessFile(dir_.path() / "none.DAT", &missing));
    EXPECT_TRUE(missing.messages.empty());
    EXPECT_TRUE(analysis.IsProcessed());

    // The end of the file before enough beats.
    Progress ended;
    // 100 s holds too few beats to reach 350. The run fails with the message, and the counts
    // reached so far stay readable.
    EXPECT_FALSE(analysis.ProcessFile(Recording(100), &ended));
    EXPECT_EQ(ended.messages, std::vector<std::string>{PtvAnalysis::kNotProcessedText});
    EXPECT_FALSE(analysis.IsProcessed());
    EXPECT_GT(analysis.GetCounts().accepted, 50);

    // The user stops it, and a second run while one is in progress is refused.
    Progress stopped;
    bool refused = false;
    // While the beat counted as 5 is being drawn, a nested ProcessFile on the same analysis is
    // refused and Cancel is requested. That beat is still added afterwards, so the final accepted
    // count is 6.
    stopped.onBeat = [&](const PtvProgressCounts& counts) {
        if (counts.accepted == 5) {
            refused = !analysis.ProcessFile(dir_.path() / "ECG0.DAT");
            analysis.Cancel();
        }
    };
    EXPECT_FALSE(analysis.ProcessFile(dir_.path() / "ECG0.DAT", &stopped));
    EXPECT_TRUE(refused);
    EXPECT_EQ(stopped.messages, std::vector<std::string>{PtvAnalysis::kNotProcessedText});
    EXPECT_EQ(analysis.GetCounts().accepted, 6);
    EXPECT_FALSE(analysis.IsProcessing());
}

TEST_F(PtvProcessing, DamagedInputEndsTheRun)
{
    std::string noise(60000, '\0');
    std::uint32_t state = 99;
    for (char& c : noise) {
        // A linear congruential generator whose top byte serves as the next pseudo-random byte,
        // which makes the noise the same on every run.
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    const std::vector<std::pair<const char*, std::string>> inputs = {
        {"empty", ""},
        {"part of a frame", std::string(5, '\x7f')},
        {"one second and a half frame", std::string(6003, '\x01')},
        {"silence", std::string(20 * 6000, '\0')},
        {"random bytes", noise},
        {"full scale square", [] {
             std::string s;
             // 30,000 frames of 6 bytes that switch between two fixed patterns every 100 frames.
             for (int n = 0; n < 30000; ++n)
                 s += (n / 100) % 2 ? std::string("\xff\xfe\xff\xfe\xff\xfe", 6) : std::string("\x00\x01\x00\x01\x00\x01", 6);
             return s;
         }()},
    };
    for (const auto& [name, bytes] : inputs) {
        const auto file = dir_.path() / "damaged.DAT";
        WriteFile(file, bytes);
        PtvAnalysis analysis;
        Progress progress;
        EXPECT_FALSE(analysis.ProcessFile(file, &progress)) << name;
        EXPECT_EQ(progress.messages, std::vector<std::string>{PtvAnalysis::kNotProcessedText}) << name;
        // After a failed run, the analysis and spectrum calls must still be callable without a
        // valid result.
        analysis.AnalyseTimeDomain();
        analysis.ComputeSpectra();
    }
}

TEST_F(PtvProcessing, TheMainThreadWorksOnTheLastResultWhileARunProceeds)
{
    PtvAnalysis analysis;
    ASSERT_TRUE(analysis.ProcessFile(Recording(300)));
    const auto file = Recording(300, BeatShape{0, 3});

    Progress progress;
    bool ok = false;
    // The second run processes a recording with no late potential, while the main thread keeps
    // working on the first result.
    std::thread worker([&] { ok = analysis.ProcessFile(file, &progress); });
    int rounds = 0;
    // A do-while loop, so the main thread makes at least one round of calls even if the worker
    // finishes immediately.
    do {
        analysis.AnalyseTimeDomain();
        analysis.ComputeSpectra();
        (void)analysis.GetAveragedBeat(kPtvLeadY);
        (void)analysis.GetCounts();
        // Setting parameters during a run only affects the next run, so this is allowed while
        // processing.
        analysis.SetParameters(analysis.GetParameters());
        ++rounds;
    } while (analysis.IsProcessing());
    worker.join();

    EXPECT_TRUE(ok);
    EXPECT_GT(rounds, 0);
    EXPECT_EQ(progress.messages, std::vector<std::string>{PtvAnalysis::kProcessedText});
    analysis.AnalyseTimeDomain();
    EXPECT_NEAR(analysis.GetTimeDomain().qrsd, 80, 6);  // the new recording has no late potential
}

TEST_F(PtvProcessing, ProcessReadsTheFileNamedBySetting)
{
    zave::testing::TempDataRoot root;
    // Clears the registry, so the first Process call sees no PtvPath setting.
    zave::registry::ResetForTests();
    const auto folder = dir_.path() / "ptv";
    std::filesystem::create_directories(folder);
    WriteFile(folder / "ECG.DAT", MakeRecording(300, 800, BeatShape{0, 3}));

    PtvAnalysis analysis;
    EXPECT_FALSE(analysis.Process());  // no setting: ECG.DAT in the working folder, absent

    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE\\General"), ERROR_SUCCESS);
    // The folder is stored with a trailing slash, and ECG.DAT is appended to it.
    ASSERT_EQ(key.SetStringValue("PtvPath", (folder.string() + "/").c_str()), ERROR_SUCCESS);
    Progress progress;
    EXPECT_TRUE(analysis.Process(&progress));
    EXPECT_EQ(progress.messages, std::vector<std::string>{PtvAnalysis::kProcessedText});
    analysis.AnalyseTimeDomain();
    EXPECT_NEAR(analysis.GetTimeDomain().qrsd, 80, 6);
    // Without a late potential, the RMS of the last 40 ms stays above 20, the opposite of the
    // first test.
    EXPECT_GT(analysis.GetTimeDomain().rms40, 20.0f);
}

}  // namespace
