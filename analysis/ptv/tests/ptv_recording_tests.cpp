#include "zave/testing/temp_data_root.h"
#include "zave/analysis/ptv_recording.h"
#include "zave/core/helpers.h"
#include "zave/core/settings.h"
#include "zave/docview/main_thread.h"
#include "zave/paths.h"
#include "zave/registry.h"
#include "zave/testing/fake_sampler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace zave::analysis;
using zave::testing::FakeSampler;
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class FakeDocument final : public PtvRecordingDocument {
public:
    UINT currentTime = 0;
    BOOL scanning = FALSE;
    UINT lastRWave = 0;
    UINT currentPosition = 0;
    zave::com::ComPtr<ISampler> sampler;
    int studyId = 42;
    BYTE storedStudy = FALSE;
    BYTE studyEnded = FALSE;
    int leadProtocolApplied = 0;
    int ptvLibrary = 0;
    std::vector<std::string> messages;

    UINT GetCurrentTime() override { return currentTime; }
    BOOL IsScanning() override { return scanning; }
    UINT GetLastRWave() override { return lastRWave; }
    UINT GetCurrentPosition() override { return currentPosition; }
    zave::com::ComPtr<ISampler> GetSampler() override { return sampler; }
    int GetStudyId() override { return studyId; }
    BYTE IsStoredStudy() override { return storedStudy; }
    BYTE IsStudyEnded() override { return studyEnded; }
    void ApplyFirstLeadProtocol() override { ++leadProtocolApplied; }
    int GetPtvLibrary() override { return ptvLibrary; }
    PtvHeaderValues GetPtvHeaderValues() override
    {
        PtvHeaderValues v;
        v.familyName = "Ortiz";
        return v;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool PrepareStudyFolder(const std::filesystem::path& folder, PtvFolderUse use) override
    {
        prepared.push_back(folder);
        uses.push_back(use);
        return preparable;
    }
    std::vector<std::filesystem::path> prepared;
    std::vector<PtvFolderUse> uses;
    bool preparable = true;

    // Each end of an analysis: the id, whether on the main thread, and what the program left in
    // the study's folder by then.
    struct Analysed {
        int studyId;
        bool onMainThread;
        std::string result;
    };
    void LatePotentialsAnalysed(int id) override
    {
        analysed.push_back({id, zave::docview::IsMainThread(), ReadFile(PtvRecording::StudyFolder(id) / "Result.txt")});
    }
    std::vector<Analysed> analysed;
};

// Frame f holds X = 1024 + f % 1000, Y = 1024 - f % 7, Z = f % 3 in words 12, 13, 14.
SHORT Formula(std::uint64_t frame, int word)
{
    switch (word) {
    case 12: return static_cast<SHORT>(1024 + frame % 1000);
    case 13: return static_cast<SHORT>(1024 - frame % 7);
    case 14: return static_cast<SHORT>(frame % 3);
    default: return static_cast<SHORT>(word);
    }
}

// A working folder beside Db/DataDir/Ptv, as the program is installed; the registry and the
// started programs under the test's own folders.
class PtvRecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zave::registry::ResetForTests();
        fs::create_directories(root_.path() / "work");
        fs::create_directories(root_.path() / "Db" / "DataDir" / "Ptv");
        fs::create_directories(root_.path() / "bin");
        ASSERT_EQ(::chdir((root_.path() / "work").c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(::chdir("/"), 0); }

    fs::path Folder(const char* id = "00000042") { return root_.path() / "Db" / "DataDir" / "Ptv" / id; }

    // A stand-in for an external program that leaves a mark when it runs, named by its
    // setting.
    fs::path InstallProgram(const char* name, const char* setting = PtvRecording::kAnalysisProgramSetting)
    {
        const fs::path mark = root_.path() / (std::string(name) + ".ran");
        const fs::path program = root_.path() / "bin" / name;
        std::ofstream(program) << "#!/bin/sh\n: > '" << mark.string() << "'\n";
        fs::permissions(program, fs::perms::owner_all);
        SetSetting(setting, program.string());
        return mark;
    }
    static void SetSetting(const char* name, const std::string& text)
    {
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey), ERROR_SUCCESS);
        ASSERT_EQ(key.SetStringValue(name, text.c_str()), ERROR_SUCCESS);
    }
    fs::path Pending(int n = 1) { return root_.path() / "Db" / "DataDir" / "Ptv" / ("new-" + std::to_string(n)); }
    // The recording STOP PTV wrote into a folder: `frames` records of 6 bytes.
    static void PutRecording(const fs::path& folder, std::size_t frames = 2, char fill = 'r')
    {
        fs::create_directories(folder);
        std::ofstream(folder / PtvRecording::kSignalFileName, std::ios::binary) << std::string(frames * 6, fill);
    }

    static bool WaitFor(const fs::path& mark)
    {
        for (int i = 0; i < 1000 && !fs::exists(mark); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return fs::exists(mark);
    }

    zave::testing::TempDataRoot data_;
    zave::testing::TempDir root_;
    FakeDocument doc_;
};

TEST_F(PtvRecordingTest, SignalFileHoldsTheVectorLeadsAsTheProgramReadsThem)
{
    // Hand-made frames: 1024 (0 uV) gives 48, 1000 gives 0, 0 gives -2000, 20000 wraps in 16 bits.
    std::vector<SHORT> frames(3 * 16, 7);
    const SHORT leads[3][3] = {{1024, 1000, 1025}, {0, 20000, -1}, {1023, 2024, 999}};
    for (int f = 0; f < 3; ++f)
        for (int l = 0; l < 3; ++l)
            frames[f * 16 + 12 + l] = leads[f][l];
    const std::string expected("\x30\x00\x00\x00\x32\x00"
                               "\x30\xf8\x70\x94\x2e\xf8"
                               "\x2e\x00\x00\x08\xfe\xff",
                               18);
    EXPECT_EQ(PtvRecording::EncodeSignal(frames), expected);
    EXPECT_EQ(PtvRecording::EncodeSignal(std::vector<SHORT>(15)), "");  // no whole frame

    auto sampler = FakeSampler::Make(3, [&](std::uint64_t f, int w) { return frames[f * 16 + w]; });
    doc_.sampler = zave::com::ComPtr<ISampler>(sampler.Get());
    doc_.lastRWave = 3;
    PtvRecording recording(doc_);
    recording.OnStudyOpened(FALSE);
    ASSERT_TRUE(recording.WritePtvSignalFile());
    EXPECT_EQ(ReadFile(Folder() / "ECG.DAT"), expected);
}

TEST_F(PtvRecordingTest, StopWithoutStartWritesNothing)
{
    PtvRecording recording(doc_);
    recording.OnNewDocument();
    EXPECT_FALSE(recording.IsPtvRecording());
    EXPECT_EQ(recording.GetPtvStart(), -1);
    recording.OnPtvStop();
    EXPECT_EQ(doc_.messages, std::vector<std::string>{FormatResourceString(PtvRecording::kNoRecordingString)});
    EXPECT_FALSE(fs::exists(Folder() / "ECG.DAT"));
}

TEST_F(PtvRecordingTest, TheStretchIsAtMostTenMinutes)
{
    struct Case {
        const char* name;
        BOOL scanning;
        UINT start;     // current time at START PTV
        UINT end;       // current time, or the last R wave when not scanning
        UINT position;  // review position
        UINT first;     // first frame written
        UINT count;     // frames written
    };
    const std::vector<Case> cases = {
        {"12 minutes, reviewing the start", TRUE, 0, 720000, 0, 0, 600000},
        {"12 minutes, reviewing the last ten", TRUE, 0, 720000, 300000, 120000, 600000},
        {"5 minutes from 10 s", TRUE, 10000, 300000, 0, 10000, 290000},
        {"exactly ten minutes", TRUE, 5000, 605000, 0, 5000, 600000},
        {"stopped: from the start to the last R", FALSE, 250000, 400000, 0, 0, 400000},
        {"no time since START", TRUE, 7000, 7000, 0, 7000, 0},
    };
    for (const Case& c : cases) {
        auto sampler = FakeSampler::Make(c.end, Formula);
        doc_.sampler = zave::com::ComPtr<ISampler>(sampler.Get());
        doc_.scanning = c.scanning;
        doc_.currentPosition = c.position;
        doc_.currentTime = c.start;
        PtvRecording recording(doc_);
        recording.OnNewDocument();
        recording.OnPtvStart();
        EXPECT_TRUE(recording.IsPtvRecording()) << c.name;
        EXPECT_EQ(recording.GetPtvStart(), static_cast<int>(c.start)) << c.name;
        doc_.currentTime = c.end;
        doc_.lastRWave = c.end;
        ASSERT_TRUE(recording.WritePtvSignalFile()) << c.name;

        const std::string bytes = ReadFile(Folder() / "ECG.DAT");
        ASSERT_EQ(bytes.size(), std::size_t{c.count} * 6) << c.name;
        EXPECT_EQ(recording.GetPtvStart(), static_cast<int>(c.first)) << c.name;
        EXPECT_TRUE(recording.IsPtvRecording()) << c.name;
        if (c.count > 0) {
            ASSERT_EQ(sampler->Requests().size(), 1u);
            EXPECT_EQ(sampler->Requests()[0].index, static_cast<INT>(c.first * 16)) << c.name;
            EXPECT_EQ(sampler->Requests()[0].count, c.count * 16) << c.name;
            for (UINT i : {UINT{0}, c.count - 1}) {
                const std::uint64_t f = c.first + i;
                const auto x = static_cast<std::uint16_t>(2 * Formula(f, 12) - 2000);
                EXPECT_EQ(static_cast<unsigned char>(bytes[i * 6]), x & 0xFF) << c.name;
                EXPECT_EQ(static_cast<unsigned char>(bytes[i * 6 + 1]), x >> 8) << c.name;
                EXPECT_EQ(static_cast<short>((static_cast<unsigned char>(bytes[i * 6 + 5]) << 8) |
                                             static_cast<unsigned char>(bytes[i * 6 + 4])),
                          2 * Formula(f, 14) - 2000)
                    << c.name;
            }
        }
    }
    EXPECT_TRUE(doc_.messages.empty());
    EXPECT_EQ(doc_.leadProtocolApplied, static_cast<int>(cases.size()));
}

TEST_F(PtvRecordingTest, FailuresToWriteAreReported)
{
    doc_.currentTime = 0;
    doc_.scanning = TRUE;
    PtvRecording recording(doc_);
    recording.OnNewDocument();
    recording.StartPtvRecording();
    doc_.currentTime = 1000;

    // No sampler, then a sampler that fails: a message and no file.
    EXPECT_FALSE(recording.WritePtvSignalFile());
    auto sampler = FakeSampler::Make(1000, Formula);
    sampler->SetFailing(true);
    doc_.sampler = zave::com::ComPtr<ISampler>(sampler.Get());
    EXPECT_FALSE(recording.WritePtvSignalFile());
    EXPECT_FALSE(fs::exists(Folder() / "ECG.DAT"));
    ASSERT_EQ(doc_.messages.size(), 2u);

    // The late-potential base folder is missing: the file cannot be created.
    sampler->SetFailing(false);
    fs::remove_all(root_.path() / "Db");
    EXPECT_FALSE(recording.WritePtvSignalFile());
    ASSERT_EQ(doc_.messages.size(), 3u);
    EXPECT_NE(doc_.messages[2].find("ECG.DAT"), std::string::npos);

    // A stale file of an earlier export is replaced whole.
    fs::create_directories(Folder());
    std::ofstream(Folder() / "ECG.DAT") << std::string(100000, 'x');
    EXPECT_TRUE(recording.WritePtvSignalFile());
    EXPECT_EQ(fs::file_size(Folder() / "ECG.DAT"), 6000u);

    // An earlier export that cannot be deleted is reported, and nothing is written over it.
    fs::remove(Folder() / "ECG.DAT");
    fs::create_directories(Folder() / "ECG.DAT" / "kept");
    EXPECT_FALSE(recording.WritePtvSignalFile());
    ASSERT_EQ(doc_.messages.size(), 4u);
    EXPECT_EQ(doc_.messages[3].rfind("The earlier late-potential file " + (Folder() / "ECG.DAT").string() +
                                         " could not be deleted: ",
                                     0),
              0u)
        << doc_.messages[3];
    EXPECT_TRUE(fs::is_directory(Folder() / "ECG.DAT" / "kept"));
}

TEST_F(PtvRecordingTest, ARecordingExportedBeforeTheSaveGoesWithTheStudy)
{
    auto sampler = FakeSampler::Make(700000, Formula);
    doc_.sampler = zave::com::ComPtr<ISampler>(sampler.Get());
    doc_.studyId = -1;
    doc_.scanning = TRUE;
    PtvRecording recording(doc_);
    recording.OnNewDocument();
    recording.OnPtvStart();
    doc_.currentTime = 2000;
    ASSERT_TRUE(recording.WritePtvSignalFile());
    EXPECT_EQ(recording.RecordingFolder(), fs::path("../Db/DataDir/Ptv/new-1"));
    EXPECT_EQ(fs::file_size(Pending() / "ECG.DAT"), 12000u);
    EXPECT_FALSE(fs::exists(root_.path() / "Db" / "DataDir" / "Ptv" / "-0000001"));
    // The study is saved: its folder is the id's, with the recording in it.
    doc_.studyId = 42;
    recording.OnStudySaved();
    EXPECT_FALSE(fs::exists(Pending()));
    EXPECT_EQ(fs::file_size(Folder() / "ECG.DAT"), 12000u);
    EXPECT_EQ(recording.RecordingFolder(), fs::path("../Db/DataDir/Ptv/00000042"));

    // The next unsaved study gets a folder of its own, even with a stale one of another study
    // in the way; an id's folder that exists already takes the newer recording.
    fs::create_directories(Pending(1));
    recording.OnNewDocument();
    doc_.studyId = -1;
    recording.OnPtvStart();
    doc_.currentTime = 3000;
    ASSERT_TRUE(recording.WritePtvSignalFile());
    EXPECT_EQ(fs::file_size(Pending(2) / "ECG.DAT"), 6000u);
    doc_.studyId = 42;
    recording.OnStudySaved();
    EXPECT_FALSE(fs::exists(Pending(2)));
    EXPECT_EQ(fs::file_size(Folder() / "ECG.DAT"), 6000u);
    EXPECT_TRUE(doc_.messages.empty());

    // A move that cannot be made is reported and tried again at the next export.
    recording.OnNewDocument();
    doc_.studyId = -1;
    recording.OnPtvStart();
    ASSERT_TRUE(recording.WritePtvSignalFile());
    fs::remove_all(Folder());
    std::ofstream(Folder()) << "a file where the folder should be";
    doc_.studyId = 42;
    recording.OnStudySaved();
    ASSERT_EQ(doc_.messages.size(), 1u);
    EXPECT_EQ(doc_.messages[0].rfind("The late-potential recording could not be moved to " + Folder().string() + ": ", 0),
              0u)
        << doc_.messages[0];
    fs::remove(Folder());
    ASSERT_TRUE(recording.WritePtvSignalFile());
    EXPECT_FALSE(fs::exists(Pending(3)));
    EXPECT_TRUE(fs::exists(Folder() / "ECG.DAT"));
    EXPECT_TRUE(fs::is_directory(Pending(1)));  // another study's folder is left alone

    // The id's folder is made the study's before anything goes in it: one that cannot be (the
    // document has told why) is left as it is, and the recording stays where it was.
    recording.OnNewDocument();
    doc_.studyId = -1;
    recording.OnPtvStart();
    ASSERT_TRUE(recording.WritePtvSignalFile());
    const fs::path pending = recording.RecordingFolder();
    doc_.studyId = 42;
    doc_.preparable = false;
    doc_.prepared.clear();
    recording.OnStudySaved();
    EXPECT_FALSE(recording.WritePtvSignalFile());
    EXPECT_EQ(doc_.prepared, std::vector<fs::path>(2, "../Db/DataDir/Ptv/00000042"));
    EXPECT_TRUE(fs::exists(pending / "ECG.DAT"));
    doc_.preparable = true;
    ASSERT_TRUE(recording.WritePtvSignalFile());
    EXPECT_FALSE(fs::exists(pending));
}

TEST_F(PtvRecordingTest, StoredStudiesAreNotRecordedAgain)
{
    doc_.storedStudy = TRUE;
    doc_.currentTime = 5000;
    PtvRecording recording(doc_);
    recording.OnStudyOpened(TRUE);
    EXPECT_TRUE(recording.IsPtvRecording());
    EXPECT_EQ(recording.GetPtvStart(), 0);
    recording.OnPtvStart();
    recording.OnPtvStop();
    EXPECT_EQ(recording.GetPtvStart(), 0);
    EXPECT_EQ(doc_.leadProtocolApplied, 0);
    EXPECT_FALSE(fs::exists(Folder()));
    recording.OnStudyOpened(FALSE);
    EXPECT_FALSE(recording.IsPtvRecording());
}

// A recording exported before any save belongs to that study alone: a stored study opened in its
// place, of whatever kind, never takes it, neither at PROCESS nor at a save, and PROCESS runs on
// the opened study's own folder. A kind that says nothing of late potentials leaves PROCESS on.
TEST_F(PtvRecordingTest, AStudyOpenedInPlaceOfAnUnsavedRecordingNeverTakesIt)
{
    const fs::path ran = InstallProgram("Ptv.exe");
    const struct {
        const char* name;
        std::optional<bool> kind;
        bool processOn;
    } cases[] = {
        {"a study saved by this version", std::nullopt, true},
        {"a late-potential study", true, true},
        {"an ordinary study", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_.path() / "Db" / "DataDir" / "Ptv");
        fs::create_directories(root_.path() / "Db" / "DataDir" / "Ptv");
        auto sampler = FakeSampler::Make(20000, Formula);
        doc_.sampler = zave::com::ComPtr<ISampler>(sampler.Get());
        doc_.studyId = -1;
        doc_.storedStudy = FALSE;
        doc_.scanning = TRUE;
        doc_.currentTime = 10000;
        doc_.messages.clear();
        PtvRecording recording(doc_);
        recording.OnNewDocument();
        recording.OnPtvStart();
        doc_.currentTime = 18000;
        recording.OnPtvStop();
        ASSERT_EQ(fs::file_size(Pending() / "ECG.DAT"), 8000u * 6u);
        const std::string unsaved = ReadFile(Pending() / "ECG.DAT");

        // The scan stops, and the user opens study 42 in its place.
        doc_.scanning = FALSE;
        doc_.studyId = 42;
        doc_.storedStudy = TRUE;
        doc_.lastRWave = 338000;
        PutRecording(Folder(), 3, 'o');
        recording.OnStudyOpened(c.kind);
        EXPECT_EQ(recording.RecordingFolder(), fs::path("../Db/DataDir/Ptv/00000042"));
        EXPECT_EQ(bool(recording.IsPtvRecording()), c.processOn);
        recording.OnStudySaved();
        fs::remove(ran);
        recording.OnPtvProcess();
        EXPECT_TRUE(doc_.messages.empty()) << doc_.messages.front();
        EXPECT_EQ(ReadFile(Folder() / "ECG.DAT"), std::string(18, 'o'));
        EXPECT_EQ(fs::exists(Folder() / "Header.xml"), c.processOn);
        if (c.processOn) {
            EXPECT_TRUE(WaitFor(ran));
        }
        // Its files stay where they were, and nothing takes them.
        EXPECT_EQ(ReadFile(Pending() / "ECG.DAT"), unsaved);
    }
}

TEST_F(PtvRecordingTest, ProcessHandsTheStudyToTheAnalysisProgram)
{
    const fs::path ran = InstallProgram("Ptv.exe");
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, PtvRecording::kProgramKey), ERROR_SUCCESS);

    doc_.storedStudy = TRUE;
    doc_.lastRWave = 300001;
    doc_.ptvLibrary = 1;
    PutRecording(Folder());
    PtvRecording recording(doc_);
    recording.OnStudyOpened(TRUE);
    recording.OnPtvProcess();

    EXPECT_TRUE(doc_.messages.empty());
    EXPECT_EQ(doc_.uses, std::vector<PtvFolderUse>{PtvFolderUse::Analysis});
    std::string text;
    DWORD id = 0;
    ASSERT_EQ(key.QueryStringValue("ParentApp", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "Ecg");
    ASSERT_EQ(key.QueryStringValue("PtvLanguage", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "ENG");
    ASSERT_EQ(key.QueryStringValue("PtvPath", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "../Db/DataDir/Ptv/");
    ASSERT_EQ(key.QueryStringValue("PtvStatus", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "PROCESSED");
    ASSERT_EQ(key.QueryDWORDValue("PtvId", id), ERROR_SUCCESS);
    EXPECT_EQ(id, 42u);
    EXPECT_NE(ReadFile(Folder() / "Header.xml").find("<Surname>Ortiz</Surname>"), std::string::npos);
    EXPECT_EQ(ReadFile(Folder() / "ECG.DAT"), std::string(12, 'r'));  // STOP PTV writes it, not PROCESS
    EXPECT_TRUE(WaitFor(ran));

    // A study of this run that has ended.
    doc_.storedStudy = FALSE;
    doc_.studyEnded = TRUE;
    recording.OnNewDocument();
    recording.BeginPtvRecording();
    recording.OnPtvProcess();
    ASSERT_EQ(key.QueryStringValue("PtvStatus", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "NOTPROCESSED");
}

TEST_F(PtvRecordingTest, TheDocumentIsToldOnTheMainThreadWhenTheAnalysisProgramHasEnded)
{
    int argc = 1;
    char name[] = "analysis_ptv_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    const auto waitForCall = [&](std::size_t calls) {
        return zave::docview::WaitServingMainThreadRequests(
            [&] {
                QCoreApplication::processEvents();
                return doc_.analysed.size() >= calls;
            },
            std::chrono::seconds(60));
    };
    // An analysis that says it runs, waits until the test opens the gate, writes its result into
    // the study's folder and says it has done so. Should the test end first, the gate opens as
    // it goes (and, should it crash, the program gives up after five minutes or so).
    const fs::path running = root_.path() / "running";
    const fs::path gate = root_.path() / "gate";
    const fs::path done = root_.path() / "done";
    struct OpenOnExit {
        fs::path gate;
        ~OpenOnExit() { std::ofstream(gate) << ""; }
    } openOnExit{gate};
    const auto installAnalysis = [&](const char* result) {
        const fs::path program = root_.path() / "bin" / "Ptv.exe";
        std::ofstream(program) << "#!/bin/sh\n"
                               << "exec >/dev/null 2>&1\n"
                               << ": > '" << running.string() << "'\n"
                               << "PATH=/usr/bin:/bin; i=0\n"
                               << "while [ ! -e '" << gate.string() << "' ] && [ $i -lt 6000 ]; do sleep 0.05; "
                               << "i=$((i+1)); done\n"
                               << "printf " << result << " > ../Db/DataDir/Ptv/00000042/Result.txt\n"
                               << ": > '" << done.string() << "'\n";
        fs::permissions(program, fs::perms::owner_all);
        SetSetting(PtvRecording::kAnalysisProgramSetting, program.string());
        fs::remove(running);
        fs::remove(gate);
        fs::remove(done);
    };
    doc_.storedStudy = TRUE;
    doc_.lastRWave = 400000;
    PutRecording(Folder());
    PutRecording(Folder("00000044"));

    installAnalysis("first");
    auto recording = std::make_optional<PtvRecording>(doc_);
    recording->OnStudyOpened(TRUE);
    recording->OnPtvProcess();
    ASSERT_TRUE(WaitFor(running));
    // The document moves on to another study while the program runs: the end is told for the
    // study it was started for.
    doc_.studyId = 43;
    QCoreApplication::processEvents();
    EXPECT_TRUE(doc_.analysed.empty());
    std::ofstream(gate) << "";
    ASSERT_TRUE(waitForCall(1));
    ASSERT_EQ(doc_.analysed.size(), 1u);
    EXPECT_EQ(doc_.analysed[0].studyId, 42);
    EXPECT_TRUE(doc_.analysed[0].onMainThread);
    EXPECT_EQ(doc_.analysed[0].result, "first");

    // A recording destroyed while its program runs is not told of the end: the end of a later
    // program, started once the first has ended, comes alone.
    doc_.studyId = 42;
    installAnalysis("second");
    recording->OnPtvProcess();
    ASSERT_TRUE(WaitFor(running));
    recording.reset();
    std::ofstream(gate) << "";
    ASSERT_TRUE(WaitFor(done));
    doc_.studyId = 44;
    InstallProgram("Ptv-later.exe");
    PtvRecording later(doc_);
    later.OnStudyOpened(TRUE);
    later.OnPtvProcess();
    ASSERT_TRUE(waitForCall(2));
    QCoreApplication::processEvents();
    ASSERT_EQ(doc_.analysed.size(), 2u);
    EXPECT_EQ(doc_.analysed[1].studyId, 44);
    EXPECT_EQ(ReadFile(Folder() / "Result.txt"), "second");
}

TEST_F(PtvRecordingTest, ProcessRefusesWhatCannotBeAnalysed)
{
    const fs::path ran = InstallProgram("Ptv.exe");
    PtvRecording recording(doc_);

    recording.OnNewDocument();  // no recording: nothing at all
    doc_.lastRWave = 400000;
    recording.OnPtvProcess();
    EXPECT_TRUE(doc_.messages.empty());

    recording.BeginPtvRecording();  // still running
    recording.OnPtvProcess();
    EXPECT_EQ(doc_.messages.back(), PtvRecording::kWaitForEndText);

    doc_.studyEnded = TRUE;  // ended, but five minutes or less
    doc_.lastRWave = 300000;
    PutRecording(Folder());
    recording.OnPtvProcess();
    EXPECT_EQ(doc_.messages.back(), FormatResourceString(PtvRecording::kTooShortString));
    EXPECT_EQ(doc_.messages.size(), 2u);

    // A short study without a late-potential recording is told that it has none, as a long one
    // is, not that its recording is too short.
    doc_.storedStudy = TRUE;
    recording.OnStudyOpened(TRUE);
    fs::remove_all(Folder());
    recording.OnPtvProcess();
    EXPECT_EQ(doc_.messages.back(), "There is no late-potential recording of study 42 to analyse: " +
                                        (Folder() / "ECG.DAT").string() +
                                        " is missing or empty. PROCESS started nothing and stored nothing; the "
                                        "database keeps the study as it was.");
    EXPECT_EQ(doc_.messages.size(), 3u);
    EXPECT_FALSE(fs::exists(Folder() / "Header.xml"));

    doc_.storedStudy = FALSE;  // long enough, but the study has no id yet
    doc_.studyId = -1;
    doc_.lastRWave = 400000;
    recording.BeginPtvRecording();
    recording.OnPtvProcess();
    EXPECT_EQ(doc_.messages.back(), "The study must be saved before its late-potential recording can be processed.");
    doc_.studyId = 42;
    doc_.storedStudy = TRUE;
    doc_.lastRWave = 300000;
    recording.OnStudyOpened(TRUE);

    // Long enough, but the study's folder holds no recording (none, an empty folder, an empty
    // ECG.DAT, a folder in its place): said once, with the folder, and nothing handed over.
    doc_.lastRWave = 400000;
    const std::string none =
        "There is no late-potential recording of study 42 to analyse: " + (Folder() / "ECG.DAT").string() +
        " is missing or empty. PROCESS started nothing and stored nothing; the database keeps the study as it was.";
    CRegKey settings;
    ASSERT_EQ(settings.Create(HKEY_CURRENT_USER, PtvRecording::kProgramKey), ERROR_SUCCESS);
    const std::vector<std::function<void()>> folders = {
        [] {},
        [&] { fs::create_directories(Folder()); },
        [&] { PutRecording(Folder(), 0); },
        [&] {
            fs::remove_all(Folder());
            fs::create_directories(Folder() / "ECG.DAT");
        },
    };
    for (const auto& make : folders) {
        make();
        doc_.messages.clear();
        recording.OnPtvProcess();
        EXPECT_EQ(doc_.messages, std::vector<std::string>{none});
        EXPECT_FALSE(fs::exists(Folder() / "Header.xml"));
        std::string value;
        EXPECT_NE(settings.QueryStringValue("PtvStatus", value), ERROR_SUCCESS);
    }
    settings.Close();
    {
        CRegKey parent;
        ASSERT_EQ(parent.Open(HKEY_CURRENT_USER, "Software\\VB and VBA Program Settings\\PTV"), ERROR_SUCCESS);
        ASSERT_EQ(parent.DeleteSubKey("General"), ERROR_SUCCESS);
    }
    EXPECT_FALSE(fs::exists(ran));
    fs::remove_all(Folder());

    // Without the program's key: nothing written to the settings, the header and the start
    // still happen, and the key is not created.
    PutRecording(Folder());
    doc_.messages.clear();
    recording.OnPtvProcess();
    EXPECT_TRUE(doc_.messages.empty());
    EXPECT_TRUE(fs::exists(Folder() / "Header.xml"));
    EXPECT_TRUE(WaitFor(ran));
    CRegKey key;
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, PtvRecording::kProgramKey), ERROR_FILE_NOT_FOUND);
}

TEST_F(PtvRecordingTest, NamesOfTheProgramsAndFolders)
{
    for (const auto& [library, language] : std::vector<std::pair<int, std::string>>{
             {0, "ESP"}, {1, "ENG"}, {2, "POR"}, {7, "ESP"}, {-1, "ESP"}})
        EXPECT_EQ(PtvRecording::PtvLanguage(library), language) << library;
    EXPECT_STREQ(PtvRecording::ElectrodeProgram("Electrode.exe"), "Electrode.exe");
    EXPECT_STREQ(PtvRecording::ElectrodeProgram("Electrodo.exe"), "Electrodo.exe");
    EXPECT_STREQ(PtvRecording::ElectrodeProgram(""), "Electrodo.exe");
    EXPECT_EQ(PtvRecording::StudyFolder(42), fs::path("../Db/DataDir/Ptv/00000042"));
    EXPECT_EQ(PtvRecording::StudyFolder(123456789), fs::path("../Db/DataDir/Ptv/123456789"));

    // Without a setting the programs stand in the program's own folder; without a language
    // library string 2612 is empty and names the Spanish one.
    SetSetting(PtvRecording::kElectrodeProgramSetting, "");
    EXPECT_EQ(PtvRecording::ProgramPath(PtvRecording::kElectrodeProgramSetting,
                                        PtvRecording::ElectrodeProgram(FormatResourceString(2612))),
              zave::paths::ProgramDir() / "Electrodo.exe");
    SetSetting(PtvRecording::kElectrodeProgramSetting, "c:\\ptv\\Electrode.exe");
    EXPECT_EQ(PtvRecording::ProgramPath(PtvRecording::kElectrodeProgramSetting, "Electrodo.exe"),
              zave::paths::DataRoot() / "c" / "ptv" / "Electrode.exe");
    const fs::path ran = InstallProgram("Electrode.exe", PtvRecording::kElectrodeProgramSetting);
    PtvRecording recording(doc_);
    recording.OnPtvElectrode();
    EXPECT_TRUE(WaitFor(ran));
    EXPECT_TRUE(doc_.messages.empty());
}

TEST_F(PtvRecordingTest, AProgramThatCannotBeRunIsNamedAndNothingElseHappens)
{
    const fs::path text = root_.path() / "bin" / "notes.txt";
    std::ofstream(text) << "not a program";
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, PtvRecording::kProgramKey), ERROR_SUCCESS);
    doc_.storedStudy = TRUE;
    doc_.lastRWave = 400000;
    PtvRecording recording(doc_);
    recording.OnStudyOpened(TRUE);

    const std::vector<std::pair<const char*, std::string>> programs = {
        {PtvRecording::kAnalysisProgramSetting, (root_.path() / "bin" / "missing.exe").string()},
        {PtvRecording::kAnalysisProgramSetting, text.string()},              // not executable
        {PtvRecording::kAnalysisProgramSetting, (root_.path() / "bin").string()},  // a folder
        {PtvRecording::kAnalysisProgramSetting, "bin/Ptv.exe"},              // not absolute
        {PtvRecording::kElectrodeProgramSetting, (root_.path() / "bin" / "gone.exe").string()},
    };
    for (const auto& [setting, path] : programs) {
        doc_.messages.clear();
        SetSetting(setting, path);
        if (std::string(setting) == PtvRecording::kAnalysisProgramSetting)
            recording.OnPtvProcess();
        else
            recording.OnPtvElectrode();
        ASSERT_EQ(doc_.messages.size(), 1u) << path;
        EXPECT_EQ(doc_.messages[0], "The program " + path + " cannot be found or cannot be run.");
    }
    std::string value;
    EXPECT_NE(key.QueryStringValue("PtvStatus", value), ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(Folder()));
}

}  // namespace
