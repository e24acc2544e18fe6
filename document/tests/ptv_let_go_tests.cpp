// A study's late-potential recording on two workstations, each with the late-potential folders of
// its own data root: a recording exported during a scan that the user let go is never taken for
// another study's, PROCESS runs on the opened study's own recording and stores only what its
// analysis adds, and the other workstation keeps finding the study's own recording; a recording
// of a study saved in the same run goes with that study.
#include "study_versions_fixture.h"

#include "zave/docview/main_thread.h"

#include <QCoreApplication>

namespace document_test {
namespace {

using zave::analysis::PtvRecording;

class PtvLetGoTest : public StudyVersionsTest {
protected:
    void SetUp() override
    {
        StudyVersionsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Each program works in <its data root>/Program, beside its own "Db" folder, as it is
        // installed; ours here, theirs while they act (At).
        for (const Station station : {kOurs, kTheirs})
            fs::create_directories(roots_[station] / "Program");
        At(kOurs);
    }

    // The working folder of that workstation's program, from here on.
    void At(Station station) { fs::current_path(roots_[station] / "Program"); }
    // What that workstation did, in its own working folder.
    BOOL ActAt(Station station, std::deque<int> answers, const std::function<BOOL(SaveDocument&)>& action)
    {
        At(station);
        const BOOL result = Act(station, std::move(answers), action);
        At(kOurs);
        return result;
    }
    // That workstation's Open Study of the study; what it was told besides the question about
    // the study it held.
    std::vector<Shown> OpenedAt(Station station, int id)
    {
        told_[station].clear();
        ActAt(station, {}, [&](SaveDocument&) { return OpenedBy(station, id), TRUE; });
        std::erase_if(told_[station], [](const Shown& shown) { return shown.type == (MB_YESNOCANCEL | MB_ICONQUESTION); });
        return told_[station];
    }
    // The study's late-potential folder on that workstation.
    fs::path FolderAt(Station station, int id) const
    {
        return roots_[station] / "Program" / PtvRecording::StudyFolder(id);
    }
    // A file's bytes as a test shows them: its size and digest, or, when short, the bytes.
    static std::string Summary(const std::string& bytes)
    {
        if (bytes.size() <= 64)
            return bytes;
        return std::to_string(bytes.size()) + " bytes, " + DigestOf(bytes);
    }
    static std::map<std::string, std::string> FilesIn(const fs::path& folder)
    {
        std::map<std::string, std::string> files;
        std::error_code ec;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
            if (entry.is_regular_file())
                files[entry.path().filename().string()] = Summary(ReadAll(entry.path()));
        return files;
    }
    static std::string ReadAll(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::map<std::string, std::string> KeptFor(int id)
    {
        std::map<std::string, std::string> files;
        const StudySideData side = ReadStudySideData(Db(), id, ReadStudyRowMarks(Db(), id).studyMark);
        if (const auto kind = side.find(StudySideKind::LatePotentials); kind != side.end())
            for (const auto& [name, bytes] : kind->second)
                files[name.toStdString()] = Summary(bytes.toStdString());
        return files;
    }

    // Our program started anew on a new study, its sampler a fake the test fills.
    SaveDocument& OursAfresh()
    {
        document.reset();
        Use(kOurs);
        At(kOurs);
        SaveDocument& doc = Doc();
        app.messages.clear();
        app.types.clear();
        return doc;
    }
    // Ours scans; START PTV at `from` ms, STOP PTV during the scan at `to` ms: the recording's
    // folder (a new study's own, beside the studies' numbers) and the bytes written there.
    std::pair<fs::path, std::string> ScanWithLatePotentials(DWORD from, DWORD to)
    {
        SaveDocument& doc = Doc();
        EXPECT_TRUE(doc.OnCmdMsg(CMervaneDoc::kScanStartCommand, CommandPhase::Execute, nullptr));
        doc.OnSweepEnd(from);
        doc.StartPtvRecording();
        doc.OnSweepEnd(to - from);
        doc.fake->SetSize(to);
        EXPECT_TRUE(doc.WritePtvSignalFile());
        const fs::path folder = fs::current_path() / doc.GetPtvRecording().RecordingFolder();
        const std::string bytes = ReadAll(folder / PtvRecording::kSignalFileName);
        EXPECT_EQ(bytes.size(), std::size_t(to - from) * 6u);
        return {folder, bytes};
    }
    // Ours stops the scan (Scan > Stop, answered Yes).
    void StopsTheScan()
    {
        ActAt(kOurs, {IDYES}, [](SaveDocument& doc) {
            return doc.OnCmdMsg(CMervaneDoc::kScanStopCommand, CommandPhase::Execute, nullptr);
        });
    }
    // Ours presses PROCESS on the study it holds; what it was told.
    std::vector<Shown> OursProcesses()
    {
        told_[kOurs].clear();
        ActAt(kOurs, {}, [](SaveDocument& doc) {
            // A recording long enough to be analysed.
            doc.SetLastQrsFrame(std::max<UINT>(doc.GetLastQrsFrame(), 338000));
            doc.GetPtvRecording().OnPtvProcess();
            return TRUE;
        });
        return told_[kOurs];
    }
    // Our analysis program: started by PROCESS in our working folder, it writes `results` beside
    // the recording of study `id` and ends.
    void InstallAnalysisProgram(int id, const std::string& results)
    {
        const fs::path program = roots_[kOurs] / "Ptv.exe";
        std::ofstream(program) << "#!/bin/sh\nprintf '%s' '" << results << "' > ../Db/DataDir/Ptv/"
                               << FormatCLocale("%08d", id) << "/Results.txt\n";
        fs::permissions(program, fs::perms::owner_all);
        Use(kOurs);
        SetSetting(PtvRecording::kAnalysisProgramSetting, program.string().c_str());
    }
    // Ours serves what the analysis program's end hands it until the database keeps the results
    // with the study; whether it came to that.
    bool AnalysisEndsAndIsStored(int id)
    {
        return ActAt(kOurs, {}, [&](SaveDocument&) {
            const bool stored = zave::docview::WaitServingMainThreadRequests(
                [&] {
                    QCoreApplication::processEvents();
                    return KeptFor(id).count("Results.txt") > 0;
                },
                std::chrono::minutes(2));
            return stored ? TRUE : FALSE;
        });
    }
};

// A recording exported during a scan of a study that is never saved, let go by Open Study (the
// question to lose it answered Yes), by New Study, or by closing the program: PROCESS on the study
// then opened runs on the study's own recording, the working copy of what the database keeps, and
// stores only what its analysis adds; where the study has no recording, it says so and stores
// nothing. The recording let go stays on disk, and no study takes it; the other workstation's next
// Open Study keeps the study's own recording.
TEST_P(PtvLetGoTest, ARecordingLetGoIsNeverTakenForTheOpenedStudys)
{
    enum class LetGo { OpenStudy, NewStudy, Closing };
    const struct {
        const char* name;
        LetGo road;
        bool ownRecording;
    } cases[] = {
        {"let go by Open Study", LetGo::OpenStudy, true},
        {"let go by Open Study, the opened study has no recording", LetGo::OpenStudy, false},
        {"let go by New Study", LetGo::NewStudy, true},
        {"let go by closing the program", LetGo::Closing, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A study this version saved (type 1): PROCESS on it stays as it was before it opened.
        id_ = StoreStudy();
        const std::string own = "the recording of study " + std::to_string(id_) + ", 5:38";
        if (c.ownRecording)
            zave::testing::StoreSideKind(Db(), id_, StudySideKind::LatePotentials,
                                         {{QStringLiteral("ECG.DAT"), QByteArray::fromStdString(own)}});
        const std::map<std::string, std::string> stored = KeptFor(id_);
        // The other workstation has the study open, with its own working copy.
        const std::vector<Shown> opened = OpenedAt(kTheirs, id_);
        EXPECT_TRUE(opened.empty()) << opened.front().text;
        EXPECT_EQ(FilesIn(FolderAt(kTheirs, id_)), stored);

        // Ours scans 8 s of late potentials and stops, with no test: nothing is saved.
        SaveDocument& scanning = OursAfresh();
        const auto [pending, scan] = ScanWithLatePotentials(10000, 18000);
        ASSERT_FALSE(HasFatalFailure());
        StopsTheScan();
        ASSERT_EQ(scanning.GetStudyId(), -1);

        told_[kOurs].clear();
        switch (c.road) {
        case LetGo::OpenStudy: break;
        case LetGo::NewStudy:
            // File > New.
            ActAt(kOurs, {IDYES}, [](SaveDocument& doc) { return doc.SaveModified() && doc.OnNewDocument(); });
            ASSERT_EQ(told_[kOurs].size(), 1u);
            EXPECT_EQ(told_[kOurs][0].text, CMervaneDoc::MessageText(CMervaneDoc::kDropUntestedRecordingText));
            break;
        case LetGo::Closing:
            ActAt(kOurs, {IDYES, IDYES}, [](SaveDocument& doc) { return doc.AskCloseStudy(); });
            ASSERT_EQ(told_[kOurs].size(), 2u);
            EXPECT_EQ(told_[kOurs][1].text, CMervaneDoc::MessageText(CMervaneDoc::kCloseUntestedRecordingText));
            OursAfresh();
            break;
        }
        if (c.road != LetGo::OpenStudy) {
            // PROCESS is off for the new study until START PTV: pressed during a scan of it that
            // is never saved either, with nothing exported.
            ASSERT_FALSE(Doc().IsPtvRecording());
            ASSERT_TRUE(Doc().OnCmdMsg(CMervaneDoc::kScanStartCommand, CommandPhase::Execute, nullptr));
            Doc().OnSweepEnd(3000);
            Doc().StartPtvRecording();
            Doc().OnSweepEnd(2000);
            Doc().fake->SetSize(5000);
            StopsTheScan();
        }
        // Open Study, the question to lose the recording answered Yes.
        told_[kOurs].clear();
        ActAt(kOurs, {IDYES}, [&](SaveDocument& doc) {
            doc.openWithServer = true;
            doc.searchResult = IDOK;
            doc.searchedStudy = id_;
            doc.OnOpenStudy();
            return TRUE;
        });
        ASSERT_EQ(told_[kOurs].size(), 1u);
        EXPECT_EQ(told_[kOurs][0].text, CMervaneDoc::MessageText(CMervaneDoc::kDropUntestedRecordingText));
        ASSERT_EQ(Doc().GetStudyId(), id_);
        ASSERT_TRUE(Doc().IsPtvRecording());  // PROCESS is on

        InstallAnalysisProgram(id_, "QRSd 98 ms");
        const std::vector<Shown> told = OursProcesses();
        const fs::path folder = FolderAt(kOurs, id_);
        if (c.ownRecording) {
            EXPECT_TRUE(told.empty()) << told.front().text;
            EXPECT_EQ(Summary(ReadAll(folder / "ECG.DAT")), own);
            ASSERT_TRUE(fs::exists(folder / "Header.xml"));
            told_[kOurs].clear();
            ASSERT_TRUE(AnalysisEndsAndIsStored(id_));
            EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
            std::map<std::string, std::string> analysed = stored;
            analysed["Header.xml"] = Summary(ReadAll(folder / "Header.xml"));
            analysed["Results.txt"] = "QRSd 98 ms";
            EXPECT_EQ(KeptFor(id_), analysed);
        } else {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].text, PtvRecording::NoRecordingText(id_, PtvRecording::StudyFolder(id_)));
            // The file named whole, as the user finds it, not from the program's working folder.
            const fs::path file = roots_[kOurs] / "Db" / "DataDir" / "Ptv" / FormatCLocale("%08d", id_) / "ECG.DAT";
            EXPECT_EQ(told[0].text, "There is no late-potential recording of study " + std::to_string(id_) +
                                        " to analyse: " + file.string() +
                                        " is missing or empty. PROCESS started nothing and stored nothing; "
                                        "the database keeps the study as it was.");
            EXPECT_FALSE(fs::exists(folder / "ECG.DAT"));
            EXPECT_FALSE(fs::exists(folder / "Header.xml"));
            EXPECT_TRUE(KeptFor(id_).empty());
        }
        // The scan's files stay where they were.
        EXPECT_EQ(Summary(ReadAll(pending / "ECG.DAT")), Summary(scan));

        // The other workstation's next Open Study finds the study's own recording, and what the
        // analysis added.
        EXPECT_TRUE(OpenedAt(kTheirs, id_).empty()) << OpenedAt(kTheirs, id_).front().text;
        EXPECT_EQ(FilesIn(FolderAt(kTheirs, id_)), KeptFor(id_));
        if (c.ownRecording) {
            EXPECT_EQ(Summary(ReadAll(FolderAt(kTheirs, id_) / "ECG.DAT")), own);
        }
    }
}

// A recording exported during the scan of a study saved in the same run goes with that study at
// its save; PROCESS runs on it, its end stores it with what the analysis added, and the other
// workstation's Open Study finds it.
TEST_P(PtvLetGoTest, ARecordingOfAStudySavedInTheSameRunGoesWithIt)
{
    SaveDocument& doc = OursAfresh();
    TStudyActors actors;
    actors.patientId = AddPatient();
    doc.TakeStudyActors(actors);
    const auto [pending, scan] = ScanWithLatePotentials(330000, 340000);
    ASSERT_FALSE(HasFatalFailure());
    doc.SetTestStarted();
    std::vector<TErgoEvent>& events = doc.GetErgoEventArray();
    events.push_back(Row(0, 0, "Basal", 70));
    events.push_back(Row(60000, 1, "Stage 1", 120));
    events.push_back(Row(300000, 2, "Recuperacion", 110));
    doc.SetLastQrsFrame(339000);
    doc.SetStudyChanged(TRUE);
    ActAt(kOurs, {IDYES}, [](SaveDocument& saving) {
        return saving.OnCmdMsg(CMervaneDoc::kScanStopCommand, CommandPhase::Execute, nullptr);
    });
    const int id = doc.GetStudyId();
    ASSERT_GT(id, 0);
    const fs::path folder = FolderAt(kOurs, id);
    EXPECT_FALSE(fs::exists(pending));
    EXPECT_EQ(Summary(ReadAll(folder / "ECG.DAT")), Summary(scan));

    InstallAnalysisProgram(id, "QRSd 102 ms");
    const std::vector<Shown> told = OursProcesses();
    EXPECT_TRUE(told.empty()) << told.front().text;
    ASSERT_TRUE(fs::exists(folder / "Header.xml"));
    told_[kOurs].clear();
    ASSERT_TRUE(AnalysisEndsAndIsStored(id));
    EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
    const std::map<std::string, std::string> kept = KeptFor(id);
    EXPECT_EQ(kept, (std::map<std::string, std::string>{{"ECG.DAT", Summary(scan)},
                                                         {"Header.xml", Summary(ReadAll(folder / "Header.xml"))},
                                                         {"Results.txt", "QRSd 102 ms"}}));

    const std::vector<Shown> opened = OpenedAt(kTheirs, id);
    EXPECT_TRUE(opened.empty()) << opened.front().text;
    EXPECT_EQ(FilesIn(FolderAt(kTheirs, id)), kept);
}

INSTANTIATE_TEST_SUITE_P(Engines, PtvLetGoTest, ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL),
                         EngineName);

}  // namespace
}  // namespace document_test
