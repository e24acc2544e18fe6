#pragma once
// Two workstations (or three: AddStation) with the same stored study open on one database, each
// with its document and its own data root (its settings, and the working copies of what a study
// keeps beside its rows: findings, marks, measured beats); the database they use copied and put
// back as a restore from a backup would.
#include "study_save_fixture.h"

#include "zave/database/laudo_library.h"
#include "zave/database/schema_upgrade.h"
#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"
#include "zave/database/study_side_data.h"
#include "zave/database/working_copy_book.h"
#include "zave/document/study_marks.h"
#include "zave/paths.h"
#include "zave/draw/recorder.h"
#include "zave/print/print_run.h"
#include "zave/resources.h"
#include "zave/testing/document/printed_page.h"
#include "zave/testing/file_bytes.h"
#include "zave/log.h"
#include "zave/signal/measurements_file.h"
#include "zave/testing/named_signal_files.h"
#include "zave/testing/postgres_proxy.h"
#include "zave/testing/private_postgres_server.h"
#include "zave/testing/step_hooks.h"
#include "zave/testing/stored_study.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <deque>
#include <functional>
#include <ostream>
#include <set>
#include <sstream>

namespace document_test {

namespace fs = std::filesystem;

// This workstation, and the other one; a test may add more (AddStation), up to kStationsAtMost.
enum Station : int { kOurs = 0, kTheirs = 1 };
inline constexpr int kStationsAtMost = 3;

// A message box a user was shown: its text (or, with `begins`, how it begins) and its type.
struct Shown {
    std::string text;
    UINT type = MB_OK;
    bool begins = false;
    friend void PrintTo(const Shown& s, std::ostream* out)
    {
        *out << "\"" << s.text << (s.begins ? "...\"" : "\"") << " (type " << std::hex << s.type << std::dec << ")";
    }
};

// What the study keeps beside its rows, as the database keeps it or as a document shows it.
struct SideKept {
    std::string findings;
    std::vector<UINT> marks;
    std::size_t beats = 0;
    bool operator==(const SideKept&) const = default;
    friend void PrintTo(const SideKept& k, std::ostream* out)
    {
        *out << "findings \"" << k.findings << "\", marks {";
        for (UINT m : k.marks)
            *out << m << " ";
        *out << "}, " << k.beats << " beats";
    }
};

// The study both workstations open: four stages over 100 s, the recovery's systolic 140.
inline constexpr int kRecoverySystolic = 140;
inline const std::vector<int> kSystolicsBefore = {120, 130, 150};  // the stages before the recovery

inline const std::string kFindingsStored = "[Laudo]\r\nSave=Yes\r\nConclusion0=Normal\r\n";
inline const std::string kFindingsOurs = "[Laudo]\r\nSave=Yes\r\nConclusion0=Ischaemia\r\n";
inline const std::string kFindingsTheirs = "[Laudo]\r\nSave=Yes\r\nConclusion0=Normal, reviewed\r\n";
inline const std::vector<UINT> kMarksStored = {30000};
inline constexpr std::size_t kBeatsStored = 3;

// The program's texts in a language while it lives; then the ones before.
class Speaking {
public:
    explicit Speaking(std::shared_ptr<const zave::resources::LanguageLibrary> library)
        : before_(zave::resources::GetResourceLibrary())
    {
        if (library)
            zave::resources::SetResourceLibrary(std::move(library));
    }
    ~Speaking() { zave::resources::SetResourceLibrary(before_); }
    Speaking(const Speaking&) = delete;
    Speaking& operator=(const Speaking&) = delete;

private:
    std::shared_ptr<const zave::resources::LanguageLibrary> before_;
};

class StudyVersionsTest : public StudySaveFixture {
protected:
    void SetUp() override
    {
        StudySaveFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        PointAtServer();
        if (HasFatalFailure())
            return;
        RegisterSampler();
        // The late-potential folders lie beside the working folder, which both workstations share
        // here.
        fs::create_directories(root.path() / "work");
        started_ = fs::current_path();
        fs::current_path(root.path() / "work");
        roots_[kOurs] = root.path();
        Use(kOurs);
        Doc();
        SetOwnFolders(kOurs);
        AddStation(kTheirs, otherRoot_.path() / "zave");
    }
    void TearDown() override
    {
        zave::testing::SetSaveStepHook(nullptr);
        for (int station = kTheirs; station < kStationsAtMost; ++station) {
            if (others_[station - 1]) {
                Use(Station(station));
                others_[station - 1].reset();
                Use(kOurs);
            }
        }
        if (!started_.empty())
            fs::current_path(started_);
        StudySaveFixture::TearDown();
    }
    // The database both workstations use: the engine's test database unless a test points them
    // at a server of its own.
    virtual void PointAtServer() {}

    // The data root the program of that workstation runs in, from here on.
    void Use(Station station) { ::setenv("ZAVE_HOME", roots_[station].c_str(), 1); }
    // All the station's log holds now.
    std::string LogOf(Station station)
    {
        Use(station);
        std::string log = zave::testing::ReadFile(zave::log::FilePath());
        Use(kOurs);
        return log;
    }
    // Each of `lines` in `log`, in this order, and none of `absent`.
    static void ExpectLogged(const std::string& log, const std::vector<std::string>& lines,
                             const std::vector<std::string>& absent)
    {
        std::size_t at = 0;
        for (const std::string& line : lines) {
            const std::size_t found = log.find(line, at);
            EXPECT_NE(found, std::string::npos) << "\"" << line << "\" is not in the log after what came before:\n" << log;
            if (found != std::string::npos)
                at = found + line.size();
        }
        for (const std::string& line : absent)
            EXPECT_EQ(log.find(line), std::string::npos) << "\"" << line << "\" is in the log:\n" << log;
    }
    SaveDocument& DocOf(Station station) { return station == kOurs ? Doc() : *others_[station - 1]; }
    // Another workstation, its data root `home`: it has this one's settings (the same database
    // and the same shared signal folder), with folders of its own for the working copies.
    void AddStation(Station station, const fs::path& home)
    {
        Use(kOurs);
        const DatabaseSettings database = ReadDatabaseSettings();
        roots_[station] = home;
        fs::create_directories(home);
        fs::copy(root.path() / "registry", home / "registry", fs::copy_options::recursive);
        Use(station);
        SetOwnFolders(station);
        SetSetting("DatabasePath", database.sqliteFile.parent_path().string().c_str());
        SetSetting("DatabaseFileName", database.sqliteFile.filename().string().c_str());
        others_[station - 1] = std::make_unique<SaveDocument>();
        ASSERT_TRUE(others_[station - 1]->OnNewDocument());
        Use(kOurs);
    }
    CZaveDatabase& Db() { return Doc().GetDatabase(); }

    void SetOwnFolders(Station station)
    {
        for (const char* name : {"Marcas", "Measurements"}) {
            const fs::path folder = roots_[station] / name;
            fs::create_directories(folder);
            SetSetting(name, (folder.string() + "/").c_str());
        }
    }

    // A stored study of a new patient, with its findings (none: `findings` empty), marks and
    // measured beats.
    int StoreStudy(const std::string& findings = kFindingsStored)
    {
        patient_ = AddPatient();
        zave::testing::StoredStudy study;
        study.patientId = patient_;
        study.firstFile = nextFile_ += 100;
        study.rows = {{0, 0, 30000, "Basal", kSystolicsBefore[0], 80, 0},
                      {0, 30000, 50000, "Pre-Esfuerzo", kSystolicsBefore[1], 85, 1},
                      {0, 50000, 80000, "Etapa 1", kSystolicsBefore[2], 88, 2},
                      {0, 80000, 100000, "Recuperacion", kRecoverySystolic, 85, 3}};
        zave::testing::FakeSamplerBlocks recording{100000};
        const int id = zave::testing::SaveStoredStudy(Db(), study, recording);
        quenvar::beatPoints::CBeatPointsList beats;
        for (std::size_t i = 0; i < kBeatsStored; ++i)
            beats.push_back(std::make_unique<quenvar::beatPoints::CBeatPoints>(DWORD(1000 + 600 * i), DWORD(400 + 600 * i),
                                                                              DWORD(1600 + 600 * i)));
        const auto bytes = [](const std::string& text) { return SideFiles{{QString(), QByteArray::fromStdString(text)}}; };
        if (!findings.empty())
            zave::testing::StoreSideKind(Db(), id, StudySideKind::Findings, bytes(findings));
        zave::testing::StoreSideKind(Db(), id, StudySideKind::Marks, bytes(zave::marks::EncodeMarks(kMarksStored)));
        zave::testing::StoreSideKind(Db(), id, StudySideKind::Measurements,
                                     bytes(zave::scan::EncodeMeasurements(beats)));
        return id;
    }

    // What the document of that workstation shows of the study it has open: the findings it
    // prints, its marks and its measured beats.
    SideKept ShownBy(Station station)
    {
        Use(station);
        SaveDocument& doc = DocOf(station);
        SideKept shown;
        const std::optional<fs::path> findings = doc.GetPrintStudy().GetFindingsFilePath();
        shown.findings = findings && fs::exists(*findings) ? FileBytes(*findings) : "<none>";
        shown.marks = doc.GetMarks();
        std::lock_guard lock(doc.GetSignalAnalizer()->GetLock());
        shown.beats = doc.GetSignalAnalizer()->GetBeatPointsList().size();
        return shown;
    }
    // What that workstation prints of the findings, its copy brought in step first as a print does.
    std::string Prints(Station station)
    {
        Act(station, {}, [](SaveDocument& doc) { return doc.GetPrintStudy().RefreshFindings(), TRUE; });
        return ShownBy(station).findings;
    }
    // That workstation prints the report: its print plans the pages as a print or a preview
    // begins.
    void PrintsReport(Station station)
    {
        Act(station, {}, [](SaveDocument& doc) {
            zave::print::PrintStudy& study = doc.GetPrintStudy();
            zave::print::TPrintJobState& job = study.GetPrintJobState();
            job.flags = {};
            job.flags.PrintReportJob = job.flags.PrintByComposer = true;
            zave::print::PrintRun run(study);
            return run.Begin(RECT{0, 0, 21000, -29700}) > 0;
        });
    }
    // The report that workstation prints of the study it has open, in the language of `library`
    // (none: the tests' English): the texts of its report pages in drawing order, run together (a
    // sentence longer than a printed line goes on over the next ones), each page's ending a line.
    std::string PrintedReport(Station station,
                              const std::shared_ptr<const zave::resources::LanguageLibrary>& library = nullptr)
    {
        return Printed(station, [](zave::print::PrintJobFlags& flags) { flags.PrintReportJob = true; }, library);
    }
    // The ECG strips of the stage pages that workstation prints (the 12-lead page of each stage the
    // print configuration chooses): a page a line, with the time its strip is printed at and the
    // points of every trace drawn.
    std::string PrintedStrips(Station station)
    {
        return Printed(station, [](zave::print::PrintJobFlags& flags) { flags.PrintStagePagesJob = true; }, nullptr,
                       true);
    }
    // The texts of the pages of a job (`choose` sets its flags), or, with `strips`, its strips.
    std::string Printed(Station station, const std::function<void(zave::print::PrintJobFlags&)>& choose,
                        const std::shared_ptr<const zave::resources::LanguageLibrary>& library = nullptr,
                        bool strips = false)
    {
        std::string printed;
        Act(station, {}, [&](SaveDocument& doc) {
            const Speaking language(library);
            zave::print::PrintStudy& study = doc.GetPrintStudy();
            zave::print::TPrintJobState& job = study.GetPrintJobState();
            job.flags = {};
            job.flags.PrintByComposer = true;
            choose(job.flags);
            zave::print::PrintRun run(study);
            const int pages = run.Begin(RECT{0, 0, 21000, -29700});
            zave::draw::DeviceInfo portrait;  // A4 standing at 254 dots per inch, printable to the edges
            portrait.width = portrait.horzRes = portrait.physicalWidth = 2100;
            portrait.height = portrait.vertRes = portrait.physicalHeight = 2970;
            portrait.dpiX = portrait.dpiY = 254;
            portrait.printing = true;
            for (int page = 1; page <= pages; ++page) {
                zave::draw::Recorder recorder(portrait);
                PrintPageOn(recorder, run, page, pages);
                if (strips) {
                    for (const std::string& text : recorder.Texts())
                        if (text.rfind("Time: ", 0) == 0)
                            printed += text + " ";
                    for (const zave::draw::Primitive& trace : recorder.OfKind(zave::draw::PrimitiveKind::Polyline))
                        for (const POINT& point : trace.points)
                            printed += std::to_string(point.x) + "," + std::to_string(point.y) + " ";
                } else {
                    for (const std::string& text : recorder.Texts())
                        printed += text;
                }
                printed += "\n";
            }
            return TRUE;
        });
        return printed;
    }
    // Our findings of the study kept aside, beside our working copy; or that workstation's.
    std::vector<fs::path> OurFindingsKeptAside() { return FindingsKeptAsideBy(kOurs); }
    std::vector<fs::path> FindingsKeptAsideBy(Station station)
    {
        Use(station);
        std::vector<fs::path> aside;
        for (const fs::directory_entry& entry : fs::directory_iterator(CMervaneDoc::FindingsFilePath(id_).parent_path()))
            if (entry.path().filename().string().rfind(std::to_string(id_) + "-here-", 0) == 0)
                aside.push_back(entry.path());
        Use(kOurs);
        return aside;
    }
    // Our findings `ours` went aside, and we were told so once: the database keeps another version,
    // and which of the two came first cannot be told.
    void ExpectOursKeptApartAndToldOnce(const std::string& ours)
    {
        const std::vector<fs::path> aside = OurFindingsKeptAside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(FileBytes(aside[0]), ours);
        ASSERT_EQ(told_[kOurs].size(), 1u);
        EXPECT_EQ(told_[kOurs][0].text,
                  DocOf(kOurs).KeptAsideText(CMervaneDoc::kCopyApartText, StudySideKind::Findings, id_, aside[0]));
    }
    // Each workstation prints twice from here: each shows `kept`, which the database keeps, and
    // nobody is told anything.
    void ExpectEveryPrintShowsInSilence(const std::string& kept)
    {
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(Prints(kTheirs), kept);
            EXPECT_EQ(Prints(kOurs), kept);
        }
        EXPECT_EQ(SideInTheDatabase().findings, kept);
        EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
        EXPECT_TRUE(told_[kTheirs].empty()) << told_[kTheirs].front().text;
    }
    // Opens the study there with Open Study, the study it held going as last saved (`letGo`
    // answers the question about it).
    SideKept OpenedBy(Station station, int id, int letGo = IDNO)
    {
        Use(station);
        SaveDocument& doc = DocOf(station);
        doc.openWithServer = true;
        app.questionAnswers = {letGo};
        doc.searchResult = IDOK;
        doc.searchedStudy = id;
        doc.OnOpenStudy();
        app.questionAnswers.clear();
        EXPECT_EQ(doc.GetStudyId(), id);
        return ShownBy(station);
    }

    // What the user of that workstation does, with the answers to the questions it is asked;
    // what it is shown meanwhile is added to its list. Its returned value.
    // Our workstation corrects the weight and saves, and is told that the data is saved.
    void WeCorrectTheWeightAndSave()
    {
        told_[kOurs].clear();
        EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) {
            doc.TakeStudyInformation(doc.GetHeightString(), "71.0", doc.GetReferringPhysician());
            doc.SetStudyChanged(TRUE);
            return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
        }));
        ASSERT_EQ(told_[kOurs].size(), 1u);
        EXPECT_EQ(told_[kOurs][0].text, FormatResourceString(CMervaneDoc::kDataSavedText));
    }
    // Everything that workstation's user was told, a quoted text a line.
    std::string AllTold(Station station) const
    {
        std::string all;
        for (const Shown& s : told_[station])
            all += "\"" + s.text + "\"\n";
        return all;
    }
    BOOL Act(Station station, std::deque<int> answers, const std::function<BOOL(SaveDocument&)>& action)
    {
        std::vector<std::string> messages = std::exchange(app.messages, {});
        std::vector<UINT> types = std::exchange(app.types, {});
        std::deque<int> pending = std::exchange(app.questionAnswers, std::move(answers));
        const Station before = acting_;
        acting_ = station;
        Use(station);
        const BOOL result = action(DocOf(station));
        EXPECT_TRUE(app.questionAnswers.empty()) << "not asked as often as the test answers";
        for (std::size_t i = 0; i < app.messages.size(); ++i)
            told_[station].push_back({app.messages[i], app.types[i]});
        app.messages = std::move(messages);
        app.types = std::move(types);
        app.questionAnswers = std::move(pending);
        acting_ = before;
        Use(before);
        // A version of the row this step wrote is this workstation's.
        const QString now = RowVersion();
        if (now != version_)
            lastVersionBy_[station] = version_ = now;
        return result;
    }

    // The report editor of that workstation closes; `typed`: what its working copy then holds
    // (none: nothing was typed).
    void EditorCloses(Station station, const std::optional<std::string>& typed)
    {
        Act(station, {}, [&](SaveDocument& doc) {
            if (typed)
                zave::paths::WriteFileAtomically(CMervaneDoc::FindingsFilePath(doc.GetStudyId()), *typed);
            doc.StoreEditedFindings();
            return TRUE;
        });
    }
    // Our workstation begins a new study: of `patient`, shown as `name` (a new patient Ana where
    // none is given).
    void WeBeginANewStudy(int patient = 0, const char* name = "Ana")
    {
        Act(kOurs, {}, [&](SaveDocument& doc) {
            doc.openWithServer = false;
            EXPECT_TRUE(doc.OnNewDocument());
            TStudyActors actors;
            actors.patientId = patient_ = patient > 0 ? patient : AddPatient();
            actors.patientName = name;
            doc.TakeStudyActors(actors);
            return TRUE;
        });
        Use(kOurs);
    }
    // Our user corrects the recovery's systolic, and does not save yet.
    void WeCorrect(int systolic)
    {
        Act(kOurs, {}, [systolic](SaveDocument& doc) {
            RecoveryOf(doc).systolic = systolic;
            doc.SetStudyChanged(TRUE);
            return TRUE;
        });
        ourSystolic_ = systolic;
    }
    // Our workstation's findings copy holds lines that were not stored (its editor's store failed).
    void OurFindingsNotStored(const std::string& findings)
    {
        Act(kOurs, {}, [&](SaveDocument& doc) {
            zave::paths::WriteFileAtomically(CMervaneDoc::FindingsFilePath(doc.GetStudyId()), findings);
            doc.SetStudyChanged(TRUE);
            return TRUE;
        });
    }
    // The other workstation corrects the recovery's systolic to 146, adds a mark and saves.
    // This workstation records a test (Basal, Etapa 1 and Etapa 2, 30 s each, then the recovery)
    // and stops it during Etapa 2 or in the recovery; the Stop saves it.
    void WeRecordATestAndStop(bool inRecovery)
    {
        const std::vector<RecordedRow> rows = {
            {0, "Basal", 10}, {30000, "Etapa 1", 46}, {60000, "Etapa 2", 70}, {90000, "Recuperacion", 25}};
        WeRecordAndStop({rows.begin(), rows.begin() + (inRecovery ? 4 : 3)}, inRecovery ? 112000 : 88000);
    }
    // A stage row of a test this workstation records: its time, its name and its METs.
    struct RecordedRow {
        int time;
        const char* name;
        int mets;
    };
    // This workstation records a test of these stage rows over `frames` and stops it; the Stop saves it.
    void WeRecordAndStop(const std::vector<RecordedRow>& rows, UINT frames)
    {
        DocOf(kOurs).fake = zave::testing::FakeSampler::Make(frames, AcquiredWord);
        WeBeginANewStudy();
        Act(kOurs, {}, [&](SaveDocument& doc) {
            EXPECT_TRUE(doc.OnCmdMsg(CMervaneDoc::kScanStartCommand, CommandPhase::Execute, nullptr));
            doc.fake->SetSize(frames);
            doc.SetTestStarted();
            std::vector<TErgoEvent>& events = doc.GetErgoEventArray();
            for (std::size_t i = 0; i < rows.size(); ++i) {
                events.push_back(Row(rows[i].time, int(i), rows[i].name, 100));
                events.back().mets = rows[i].mets;
                events.back().printPercentage = 10;
            }
            doc.SetLastQrsFrame(frames - 1200);
            doc.SetStudyChanged(TRUE);
            app.answer = IDYES;
            return BOOL(doc.OnCmdMsg(CMervaneDoc::kScanStopCommand, CommandPhase::Execute, nullptr));
        });
    }
    // This workstation records a test and stops it in the recovery, stored as `format`; the other
    // workstation opens the study.
    void WeStoreATestTheyOpenIt(SHORT format)
    {
        Use(kOurs);
        SetSetting("SaveFormat", DWORD(format));
        WeRecordATestAndStop(true);
        id_ = DocOf(kOurs).GetStudyId();
        ASSERT_GT(id_, 0);
        OpenedBy(kTheirs, id_);
    }
    // That workstation chooses `format` in its save's dialog and saves: whether the study is stored.
    BOOL SavesAs(Station station, SHORT format)
    {
        return Act(station, {}, [format](SaveDocument& doc) {
            doc.saveFormatChosen = format;
            doc.SetStudyChanged(TRUE);
            const BOOL saved = doc.SaveStudy() == SaveOutcome::Stored;
            doc.saveFormatChosen.reset();
            return saved;
        });
    }
    void TheyCorrectAndSave()
    {
        const BOOL saved = Act(kTheirs, {}, [](SaveDocument& doc) {
            RecoveryOf(doc).systolic = 146;
            doc.confirmAnswers = {IDOK};
            doc.confirmations = 0;
            doc.AddMark();
            doc.SetStudyChanged(TRUE);
            return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
        });
        EXPECT_TRUE(saved);
    }
    static TErgoEvent& RecoveryOf(SaveDocument& doc)
    {
        for (TErgoEvent& e : doc.GetErgoEventArray())
            if (e.name == "Recuperacion")
                return e;
        ADD_FAILURE() << "no recovery stage";
        static TErgoEvent none;
        return none;
    }
    // Their save runs within the next save of ours, once ours has checked the row: at its first
    // step, as it has made the first of its signal files; or once it has made them all, just
    // before its transaction.
    enum class Within { FirstStep, BeforeTransaction };
    void TheySaveWithinOurNextSave(Within within)
    {
        s_within = this;
        s_filesAwaited = within == Within::FirstStep ? 0 : SignalFilesThere().size() + kSystolicsBefore.size() + 1;
        zave::testing::SetSaveStepHook([](int) {
            if (!s_within || s_within->SignalFilesThere().size() < s_filesAwaited)
                return;
            StudyVersionsTest* test = std::exchange(s_within, nullptr);
            EXPECT_FALSE(test->Db().InTransaction());
            test->TheyCorrectAndSave();
        });
    }
    // A workstation's late-potential analysis of the study ends with this recording in its folder.
    void AnalysisEnds(Station station, const std::string& recording)
    {
        Act(station, {}, [&](SaveDocument& doc) {
            const fs::path folder = zave::analysis::PtvRecording::StudyFolder(doc.GetStudyId());
            fs::create_directories(folder);
            zave::paths::WriteFileAtomically(folder / "ECG.DAT", recording);
            doc.LatePotentialsAnalysed(doc.GetStudyId());
            return TRUE;
        });
    }
    std::set<fs::path> SignalFilesThere()
    {
        std::set<fs::path> there;
        const fs::path folder = SignalFilePath(ReadDataDirSetting(), QString()).parent_path();
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file())
                there.insert(entry.path());
        return there;
    }

    QString RowVersion()
    {
        if (id_ <= 0)
            return QString();
        return StudyRowVersion(Db(), id_, ReadStudyRowMarks(Db(), id_).saveMark);
    }
    QSqlQuery Query(const char* statement, const QVariantList& values)
    {
        QSqlQuery query(Db().Handle());
        EXPECT_TRUE(query.prepare(QString::fromLatin1(statement)));
        for (const QVariant& value : values)
            query.addBindValue(value);
        EXPECT_TRUE(query.exec()) << statement;
        return query;
    }
    std::vector<int> StoredSystolics()
    {
        std::vector<int> systolics;
        QSqlQuery rows = Query("SELECT sistolica FROM Etapa_Estudio WHERE estudio_id = ? ORDER BY inicio", {id_});
        while (rows.next())
            systolics.push_back(rows.value(0).toInt());
        return systolics;
    }
    double StoredWeight()
    {
        QSqlQuery weight = Query("SELECT peso FROM Estudios WHERE ID = ?", {id_});
        return weight.next() ? weight.value(0).toDouble() : -1;
    }
    // The frames each of the study's signal files holds, in order.
    std::vector<int> StoredFramesPerFile()
    {
        std::vector<int> frames;
        QSqlQuery files = Query("SELECT DataLength FROM SenalEtapa WHERE EstudioID = ? ORDER BY ID", {id_});
        while (files.next())
            frames.push_back(files.value(0).toInt() / 16);  // a compact frame is 16 bytes
        return frames;
    }
    int StudiesOfThePatient()
    {
        QSqlQuery count = Query("SELECT COUNT(*) FROM Estudios WHERE paciente_id = ?", {patient_});
        return count.next() ? count.value(0).toInt() : -1;
    }
    SideKept SideInTheDatabase()
    {
        const StudySideData side = ReadStudySideData(Db(), id_, ReadStudyRowMarks(Db(), id_).studyMark);
        const auto bytesOf = [&side](StudySideKind kind) -> std::optional<std::string> {
            const auto at = side.find(kind);
            if (at == side.end() || at->second.empty())
                return std::nullopt;
            return at->second.begin()->second.toStdString();
        };
        SideKept kept;
        kept.findings = bytesOf(StudySideKind::Findings).value_or("<none>");
        if (const std::optional<std::string> marks = bytesOf(StudySideKind::Marks))
            kept.marks = zave::marks::DecodeMarks(*marks).value_or(std::vector<UINT>{9999});
        if (const std::optional<std::string> measurements = bytesOf(StudySideKind::Measurements)) {
            quenvar::beatPoints::CBeatPointsList beats;
            EXPECT_EQ(zave::scan::DecodeMeasurements(*measurements, beats), zave::scan::MeasurementsRead::read);
            kept.beats = beats.size();
        }
        return kept;
    }
    // From here on the names committed rows give the signal files are recorded.
    void RecordNames()
    {
        const std::string error = zave::testing::RecordNamedSignalFiles(Db().Handle(), GetParam());
        ASSERT_TRUE(error.empty()) << error;
        namesRecorded_ = true;
    }
    // The study's file rows were written by one save (consecutive numbers, one a stage) and
    // every file a row names is in the signal folder; with `nothingElse`, no other file is but
    // those committed rows named before (RecordNames), which stay a day.
    void ExpectOneSaveAndNoMissingFile(bool nothingElse = true)
    {
        std::vector<int> numbers;
        QSqlQuery own = Query("SELECT DataPath FROM SenalEtapa WHERE EstudioID = ? ORDER BY ID", {id_});
        while (own.next())
            numbers.push_back(std::stoi(own.value(0).toString().toStdString()));
        ASSERT_EQ(numbers.size(), kSystolicsBefore.size() + 1);
        for (std::size_t i = 1; i < numbers.size(); ++i)
            EXPECT_EQ(numbers[i], numbers[0] + int(i)) << "file rows of more than one save";
        std::set<fs::path> named;
        QSqlQuery all = Query("SELECT DataPath FROM SenalEtapa", {});
        while (all.next())
            named.insert(SignalFilePath(ReadDataDirSetting(), all.value(0).toString()));
        const std::set<fs::path> there = SignalFilesThere();
        if (nothingElse) {
            ASSERT_TRUE(namesRecorded_);
            std::set<fs::path> namedOnce;
            for (const QString& name : zave::testing::SignalFilesEverNamed(Db().Handle()))
                namedOnce.insert(SignalFilePath(ReadDataDirSetting(), name));
            EXPECT_EQ(namedOnce, there);
        } else {
            for (const fs::path& file : named)
                EXPECT_TRUE(there.count(file)) << file;
        }
    }

    std::vector<Shown> told_[kStationsAtMost];
    QString version_;                // the row's version as last seen
    QString lastVersionBy_[kStationsAtMost];  // the last version each workstation wrote
    int id_ = -1;
    int patient_ = -1;
    int ourSystolic_ = kRecoverySystolic;  // what our user typed last
    fs::path roots_[kStationsAtMost];

private:
    static inline StudyVersionsTest* s_within = nullptr;
    static inline std::size_t s_filesAwaited = 0;
    zave::testing::TempDir otherRoot_;
    fs::path started_;
    std::unique_ptr<SaveDocument> others_[kStationsAtMost - 1];  // the documents of the workstations after ours
    Station acting_ = kOurs;
    int nextFile_ = 1000;
    bool namesRecorded_ = false;
};

// The report editor's form as it saves it when nothing was written in it: every group of lines
// empty.
inline std::string BlankForm()
{
    std::string form = "[Laudo]\r\nSave=Yes\r\n";
    for (const char* count : {"n_Motivos", "n_Medicamentos", "n_Historico", "n_Factores", "n_SintomasAntesTest",
                              "n_Devido", "n_ComportamientoPA", "n_SintomasDuranteTest", "n_AnalisisECGAntes",
                              "n_AnalisisECGDespues", "n_Arritmias", "n_Disturbios", "n_Conclusion", "n_Comentarios"})
        form += std::string(count) + "=0\r\n";
    return form;
}

// The form with the sentences the editor composes by itself for the study, nothing chosen.
inline std::string ComposedForm()
{
    return BlankForm() +
           "Variacion_PA0=Before test (Basal): 120/80\r\n"
           "Variacion_PA1=Maximum During Test 150 (25 % increase systolic pressure).\r\n"
           "Variacion_PA2=Maximum During Test 88 (10 % increase diastolic pressure).\r\n"
           "Comportamiento_FC0=Sub-Maximum: = 145,  Maximum= 170,  Reached= 160\r\n"
           "Comportamiento_FC1=94 % of maximum pre-established H.R.\r\n"
           "Capacidad_Fisica=Good. O2 consumption: 10.5 METs. IMC: 24.69 %%.\r\n"
           "Analisis_ST=\r\nAnalisis_T=\r\n";
}

// The findings the physician of the other workstation wrote, then added a line to.
inline const std::string kFindingsWithLine = "[Laudo]\r\nSave=Yes\r\nConclusion0=Normal\r\nConclusion1=Ischaemia?\r\n";

inline std::string DigestOf(const std::string& bytes)
{
    return KindDigestOf({{QString(), QByteArray::fromStdString(bytes)}}).toStdString();
}

// Each page's strips without the time its beat is printed at, which only the workstation that
// ran the test prints.
inline std::vector<std::string> PagesWithoutBeatTime(const std::string& strips)
{
    std::vector<std::string> each;
    std::istringstream lines(strips);
    for (std::string page; std::getline(lines, page);) {
        const std::size_t time = page.find("Time: ");
        if (time != std::string::npos)
            page.erase(time, page.find(' ', time + 6) + 1 - time);
        each.push_back(page);
    }
    return each;
}

// ---- a database back from an older copy ------------------------------------------------------

// Both workstations use a PostgreSQL server of the test's own, whose data folder is copied with
// the server stopped and put back later, as a restore from a backup would.
class StudyVersionsRestoreTest : public StudyVersionsTest {
protected:
    void PointAtServer() override
    {
        password_ = std::make_unique<zave::testing::PasswordFileForAnyPort>(root.path().string());
        server_ = std::make_unique<zave::testing::PrivatePostgresServer>();
        ASSERT_TRUE(server_->Error().empty()) << server_->Error();
        const DatabaseSettings& settings = server_->Settings();
        SetSetting("DatabaseServer", settings.host.toStdString().c_str());
        SetSetting("DatabasePort", DWORD(settings.port));
        SetSetting("DatabaseName", settings.databaseName.toStdString().c_str());
        SetSetting("DatabaseUser", settings.user.toStdString().c_str());
    }
    void TearDown() override
    {
        StudyVersionsTest::TearDown();
        server_.reset();
        password_.reset();
    }
    void Restart(const char* putBack)
    {
        ASSERT_TRUE(server_->Stop()) << server_->Error();
        if (putBack) {
            ASSERT_TRUE(server_->PutBackData(putBack)) << server_->Error();
        } else {
            ASSERT_TRUE(server_->CopyData("older")) << server_->Error();
        }
        ASSERT_TRUE(server_->Start()) << server_->Error();
    }

    std::unique_ptr<zave::testing::PasswordFileForAnyPort> password_;
    std::unique_ptr<zave::testing::PrivatePostgresServer> server_;
};

// ---- a database put back from any earlier copy, on either engine ------------------------------

// The database both workstations use is copied and put back as a restore from a backup would:
// a server of the test's own, stopped, its data folder copied and put back; the embedded
// database's file copied and put back while both workstations have it open, as they see it at
// their next statement.
class StudyVersionsPutBackTest : public StudyVersionsRestoreTest {
protected:
    void PointAtServer() override
    {
        if (GetParam() == DatabaseEngine::PostgreSQL)
            StudyVersionsRestoreTest::PointAtServer();
    }
    // A copy of the database as it is now, under `name`.
    void CopyDatabase(const std::string& name)
    {
        if (server_) {
            ASSERT_TRUE(server_->Stop()) << server_->Error();
            ASSERT_TRUE(server_->CopyData(name)) << server_->Error();
            ASSERT_TRUE(server_->Start()) << server_->Error();
            return;
        }
        fs::copy_file(ReadDatabaseSettings().sqliteFile, copies_.path() / name, fs::copy_options::overwrite_existing);
    }
    void PutBack(const std::string& name)
    {
        if (server_) {
            Restart(name.c_str());
            return;
        }
        // The file's bytes as they were, in place. Its change counter is set past the one the
        // open connections saw last, as a file written anew would have it, so that they read it
        // again rather than from what they keep of it.
        const fs::path file = ReadDatabaseSettings().sqliteFile;
        std::string live = FileBytes(file);
        std::string bytes = FileBytes(copies_.path() / name);
        ASSERT_GE(live.size(), 100u);
        ASSERT_GE(bytes.size(), 100u);
        const auto counter = [](const std::string& header) {
            return (std::uint32_t(std::uint8_t(header[24])) << 24) | (std::uint32_t(std::uint8_t(header[25])) << 16) |
                   (std::uint32_t(std::uint8_t(header[26])) << 8) | std::uint32_t(std::uint8_t(header[27]));
        };
        const std::uint32_t next = std::max(counter(live), counter(bytes)) + 1;
        for (const std::size_t at : {std::size_t(24), std::size_t(92)})
            for (int i = 0; i < 4; ++i)
                bytes[at + std::size_t(i)] = char((next >> (24 - 8 * i)) & 0xff);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        ASSERT_TRUE(out.good());
    }

    zave::testing::TempDir copies_;
};

}  // namespace document_test
