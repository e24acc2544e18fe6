// The late-potential commands on a study of this run: the recording's start and beat count, its
// export during the scan, the folder it goes with at the save, and the hand-over after the save
// to the analysis program, which finds the same files.
#include "zave/testing/document/document_fixture.h"

#include "zave/core/helpers.h"
#include "zave/paths.h"
#include "zave/testing/document/fake_sampler_document.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace document_test {
namespace {

namespace fs = std::filesystem;
using zave::analysis::PtvRecording;

class PtvDocument : public FakeSamplerDocument {
protected:
    int RunMarkConfirmDialog() override { return IDCANCEL; }
};

// The program works in <data root>/Program beside the data root's "Db" folder.
class PtvDocumentTest : public DocumentFixture {
protected:
    PtvDocumentTest()
    {
        working = zave::paths::DataRoot() / "Program";
        fs::create_directories(working);
        fs::create_directories(Base());
        EXPECT_EQ(::chdir(working.c_str()), 0);
    }
    ~PtvDocumentTest() override { EXPECT_EQ(::chdir(started.c_str()), 0); }

    PtvDocument& Doc()
    {
        if (!document) {
            SetSetting("DataDir", (root.path() / "signal").string().append("/").c_str());
            auto made = std::make_unique<PtvDocument>();
            doc_ = made.get();
            document = std::move(made);
            NewStudy();
        }
        return *doc_;
    }
    static fs::path Base() { return zave::paths::DataRoot() / "Db" / "DataDir" / "Ptv"; }
    static std::string Bytes(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A stand-in for the analysis program: it notes the folder it was started in.
    fs::path InstallAnalysisProgram()
    {
        const fs::path program = root.path() / "Ptv.exe";
        const fs::path note = root.path() / "ptv-started-in.txt";
        std::ofstream(program) << "#!/bin/sh\npwd > '" << note.string() << ".part' && mv '" << note.string()
                               << ".part' '" << note.string() << "'\n";
        fs::permissions(program, fs::perms::owner_all);
        SetSetting(PtvRecording::kAnalysisProgramSetting, program.string().c_str());
        return note;
    }

    fs::path working;
    fs::path started = fs::current_path();

private:
    PtvDocument* doc_ = nullptr;
};

TEST_F(PtvDocumentTest, ARecordingStoppedBeforeTheFirstSaveIsFoundByProcessingAfterIt)
{
    PtvDocument& doc = Doc();
    const fs::path note = InstallAnalysisProgram();
    CRegKey program;
    ASSERT_EQ(program.Create(HKEY_CURRENT_USER, PtvRecording::kProgramKey), ERROR_SUCCESS);

    ASSERT_TRUE(doc.OnCmdMsg(CMervaneDoc::kScanStartCommand, CommandPhase::Execute, nullptr));
    doc.OnSweepEnd(10000);
    doc.OnQrsDetected(9000);  // before the late-potential recording: not counted
    doc.StartPtvRecording();
    EXPECT_TRUE(doc.IsPtvRecording());
    EXPECT_EQ(doc.GetPtvStart(), 10000);
    EXPECT_EQ(doc.GetPtvBeatCount(), 0u);
    doc.OnQrsDetected(10800);
    doc.OnQrsDetected(11600);
    EXPECT_EQ(doc.GetPtvBeatCount(), 2u);

    // Six minutes on, STOP PTV during the scan: the study has no id yet.
    doc.OnSweepEnd(360000);
    doc.fake->SetSize(360000);
    ASSERT_TRUE(doc.WritePtvSignalFile());
    EXPECT_EQ(doc.GetStudyId(), -1);
    const fs::path pending = Base() / "new-1";
    const std::string exported = Bytes(pending / "ECG.DAT");
    ASSERT_EQ(exported.size(), 360000u * 6u);
    EXPECT_EQ(exported.substr(0, 6), std::string("\x30\x00\x30\x00\x30\x00", 6));  // stored 1024: 0 uV
    EXPECT_FALSE(fs::exists(Base() / "-0000001"));

    // PROCESS before the scan ends waits for the end of the study.
    doc.SetLastQrsFrame(369000);
    doc.GetPtvRecording().OnPtvProcess();
    EXPECT_EQ(app.messages.back(), "Wait until the study has ended");

    // The test ends and Stop saves the study: the recording's folder is the study's now.
    doc.SetTestStarted();
    TErgoEvent basal;
    basal.name = "Basal";
    basal.heartRate = 70;
    doc.GetErgoEventArray().push_back(basal);
    doc.SetStudyChanged(TRUE);
    app.answer = IDYES;
    ASSERT_TRUE(doc.OnCmdMsg(CMervaneDoc::kScanStopCommand, CommandPhase::Execute, nullptr));
    const int id = doc.GetStudyId();
    ASSERT_GT(id, 0) << (app.messages.empty() ? "" : app.messages.back());
    const fs::path folder = Base() / FormatCLocale("%08d", id);
    EXPECT_FALSE(fs::exists(pending));
    EXPECT_EQ(Bytes(folder / "ECG.DAT"), exported);
    EXPECT_TRUE(doc.IsStudyEnded());

    // PROCESS: the study handed over under its id, the header beside the signal, the program
    // started where the same relative path leads to them.
    app.messages.clear();
    doc.GetPtvRecording().OnPtvProcess();
    EXPECT_TRUE(app.messages.empty()) << app.messages.front();
    std::string text;
    DWORD handedId = 0;
    ASSERT_EQ(program.QueryDWORDValue("PtvId", handedId), ERROR_SUCCESS);
    EXPECT_EQ(int(handedId), id);
    ASSERT_EQ(program.QueryStringValue("PtvStatus", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "NOTPROCESSED");
    ASSERT_EQ(program.QueryStringValue("PtvPath", text), ERROR_SUCCESS);
    EXPECT_TRUE(fs::exists(folder / "Header.xml"));
    QElapsedTimer wait;
    wait.start();
    while (!fs::exists(note) && wait.elapsed() < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(note));
    std::string startedIn = Bytes(note);
    startedIn.erase(startedIn.find_last_not_of('\n') + 1);
    const fs::path seen = fs::path(startedIn) / text / FormatCLocale("%08d", id);
    EXPECT_EQ(fs::canonical(seen / "ECG.DAT"), fs::canonical(folder / "ECG.DAT"));
    EXPECT_EQ(fs::canonical(seen / "Header.xml"), fs::canonical(folder / "Header.xml"));

    // STOP PTV after the save writes into the study's folder again: the whole recording, which
    // the database keeps with the study at once (nothing asks to save it, nor loses it).
    ASSERT_TRUE(doc.WritePtvSignalFile());
    EXPECT_EQ(fs::file_size(folder / "ECG.DAT"), 369000u * 6u);
    EXPECT_EQ(doc.GetPtvStart(), 0);
    const StudySideData kept =
        ReadStudySideData(doc.GetDatabase(), id, QString::fromStdString(doc.GetStudyMark()));
    ASSERT_TRUE(kept.count(StudySideKind::LatePotentials));
    EXPECT_EQ(kept.at(StudySideKind::LatePotentials).at(QStringLiteral("ECG.DAT")).size(), qsizetype(369000 * 6));
    EXPECT_TRUE(kept.at(StudySideKind::LatePotentials).count(QStringLiteral("Header.xml")));
}

TEST_F(PtvDocumentTest, ANewStudyHasNoRecordingToStopOrProcess)
{
    PtvDocument& doc = Doc();
    EXPECT_FALSE(doc.IsPtvRecording());
    EXPECT_EQ(doc.GetPtvStart(), -1);
    EXPECT_FALSE(doc.WritePtvSignalFile());
    EXPECT_EQ(app.messages.back(), FormatResourceString(PtvRecording::kNoRecordingString));
    doc.GetPtvRecording().OnPtvProcess();  // no recording: nothing at all
    EXPECT_EQ(app.messages.size(), 1u);
    EXPECT_FALSE(fs::exists(Base() / "new-1"));

    // A recording of an unsaved study is forgotten by the next study, which starts afresh.
    ASSERT_TRUE(doc.OnCmdMsg(CMervaneDoc::kScanStartCommand, CommandPhase::Execute, nullptr));
    doc.StartPtvRecording();
    doc.OnSweepEnd(1000);
    ASSERT_TRUE(doc.WritePtvSignalFile());
    doc.OnScanStop();
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_FALSE(doc.IsPtvRecording());
    EXPECT_EQ(doc.GetPtvStart(), -1);
    EXPECT_EQ(doc.GetPtvRecording().RecordingFolder(), fs::path());
}

}  // namespace
}  // namespace document_test
