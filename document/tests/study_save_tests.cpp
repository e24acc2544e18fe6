// The study's marks (rules, file, the space bar's mark, navigation) and the study's save into
// the database as Stop, File Save and closing run it.
#include "engine_fixture.h"

#include "zave/document/study_marks.h"

#include "zave/database/database_error.h"
#include "zave/database/database_settings.h"
#include "zave/database/pending_sql.h"
#include "zave/database/save_steps.h"
#include "zave/database/signal_files.h"
#include "zave/core/helpers.h"
#include "zave/core/settings.h"
#include "zave/core/study_side_files.h"
#include "zave/paths.h"
#include "zave/testing/fake_sampler.h"
#include "zave/testing/stored_study.h"
#include "zave/draw/recorder.h"
#include "zave/print/config_print.h"
#include "zave/print/page_geometry.h"
#include "zave/print/print_run.h"
#include "zave/signal/measurements_file.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>

namespace document_test {
namespace {

using zave::marks::DecodeMarks;
using zave::marks::EncodeMarks;
using zave::testing::FakeSampler;

// ---- rules -------------------------------------------------------------------------------

TEST(MarkRules, StepsBetweenMarksAndTheGapAMarkNeeds)
{
    const std::vector<DWORD> marks = {20000, 40000};
    const struct {
        DWORD from;
        std::optional<DWORD> next;
        std::optional<DWORD> previous;
    } cases[] = {{10000, 20000, std::nullopt}, {20000, 40000, std::nullopt}, {30000, 40000, 20000},
                 {40000, 40000, 20000},        {50000, std::nullopt, 40000}};
    for (const auto& c : cases) {
        EXPECT_EQ(zave::marks::NextStop(marks, c.from), c.next) << c.from;
        EXPECT_EQ(zave::marks::PreviousStop(marks, c.from), c.previous) << c.from;
    }
    EXPECT_EQ(zave::marks::NextStop({}, 0), std::nullopt);
    EXPECT_EQ(zave::marks::PreviousStop({}, 5), std::nullopt);
    EXPECT_FALSE(zave::marks::IsFarEnough(20000, 30000));
    EXPECT_TRUE(zave::marks::IsFarEnough(20000, 30001));
}

TEST(MarkRules, MarksFileBytesRoundTripAndDamagedFilesAreRefused)
{
    const std::string fixture("\x03\x00\x00\x00"
                              "\x20\x4E\x00\x00"   // 20000
                              "\x40\x9C\x00\x00"   // 40000
                              "\x71\x11\x01\x00",  // 70001
                              16);
    const std::vector<UINT> marks = {20000, 40000, 70001};
    EXPECT_EQ(EncodeMarks(marks), fixture);
    EXPECT_EQ(DecodeMarks(fixture), marks);
    EXPECT_EQ(DecodeMarks(fixture + "left from a longer file"), marks);
    EXPECT_EQ(DecodeMarks(std::string(4, '\0')), std::vector<UINT>{});

    const std::string damaged[] = {std::string(), std::string("\x01\x00\x00", 3), std::string("\xFF\xFF\xFF\xFF", 4),
                                   fixture.substr(0, 15), std::string("\xFF\xFF\xFF\x7F\x01\x00\x00\x00", 8)};
    for (const std::string& bytes : damaged) {
        std::string error;
        EXPECT_FALSE(DecodeMarks(bytes, &error)) << bytes.size();
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(zave::marks::MarksFilePath("c:\\zave\\marcas\\", 1234).filename(), "00001234");
}

// ---- the document ------------------------------------------------------------------------

TErgoEvent Row(int time, int stage, const char* name, int heartRate = 0)
{
    TErgoEvent e;
    e.time = time;
    e.stage = stage;
    e.name = name;
    e.heartRate = heartRate;
    e.mets = stage < 0 ? -1 : 0;
    return e;
}

class SaveDocument : public TestDocument {
public:
    zave::com::ComPtr<FakeSampler> fake = FakeSampler::Make();
    std::vector<int> confirmAnswers;  // answers of the mark questions, in order
    int confirmations = 0;
    int savePreferenceAnswer = IDOK;  // the save format dialog's answer

    bool openWithServer = false;  // the next sampler is the registered server's, which loads a study

    using CMervaneDoc::SetLastQrsFrame;

protected:
    zave::com::ComPtr<ISampler> CreateSampler() override
    {
        if (openWithServer)
            return CMervaneDoc::CreateSampler();
        zave::com::ComPtr<ISampler> sampler;
        fake.As(sampler);
        return sampler;
    }
    int RunSavePreferenceDialog() override { return savePreferenceAnswer; }
    int RunMarkConfirmDialog() override
    {
        const int answer = confirmations < int(confirmAnswers.size()) ? confirmAnswers[std::size_t(confirmations)] : IDCANCEL;
        ++confirmations;
        return answer;
    }
};

class StudySaveFixture : public EngineDocumentFixture {
protected:
    SaveDocument& Doc()
    {
        if (!document) {
            SetSetting("DataDir", (root.path() / "signal").string().append("/").c_str());
            auto made = std::make_unique<SaveDocument>();
            doc_ = made.get();
            document = std::move(made);
            NewStudy();
        }
        return *doc_;
    }
    // A test of 70 s: basal, a comment, stage 1 and the end.
    void RecordATest()
    {
        SaveDocument& doc = Doc();
        doc.fake->SetSize(70000);
        doc.SetTestStarted();
        std::vector<TErgoEvent>& events = doc.GetErgoEventArray();
        events.push_back(Row(0, 0, "Basal", 70));
        events.push_back(Row(20000, -1, "Dolor"));
        events.push_back(Row(30000, 1, "Stage 1", 120));
        events.push_back(Row(65000, 2, "Test completed"));
        doc.SetLastQrsFrame(69000);
        doc.SetStudyChanged(TRUE);
    }
    // The database refuses every new study row (the refusal names "refused by the test"), or
    // takes them again.
    void RefuseNewStudies(bool refuse = true)
    {
        QSqlQuery sql(Doc().GetDatabase().Handle());
        const bool postgres = GetParam() == DatabaseEngine::PostgreSQL;
        if (!refuse) {
            ASSERT_TRUE(sql.exec(postgres ? QStringLiteral("DROP TRIGGER refuse ON Estudios")
                                          : QStringLiteral("DROP TRIGGER refuse")));
            return;
        }
        if (postgres) {
            ASSERT_TRUE(sql.exec(QStringLiteral("CREATE OR REPLACE FUNCTION zave_refuse() RETURNS trigger "
                                                "LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refused by the test'; END $$")));
            ASSERT_TRUE(sql.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Estudios FOR EACH ROW "
                                                "EXECUTE FUNCTION zave_refuse()")));
        } else {
            ASSERT_TRUE(sql.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Estudios "
                                                "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")));
        }
    }
    // Opens a stored study through Open Study; the study opened before goes as it was saved.
    void OpenStored(int id)
    {
        SaveDocument& doc = Doc();
        app.questionAnswers = {IDNO};
        doc.searchResult = IDOK;
        doc.searchedStudy = id;
        doc.OnOpenStudy();
        app.questionAnswers.clear();
        ASSERT_EQ(doc.GetStudyId(), id);
        ASSERT_TRUE(doc.IsModified());
    }
    // A patient for the stored studies of a test.
    int AddPatient()
    {
        QSqlQuery patient(Doc().GetDatabase().Handle());
        EXPECT_TRUE(patient.exec(QStringLiteral("INSERT INTO Pacientes (nombre) VALUES ('Ana') RETURNING ID")));
        return patient.next() ? patient.value(0).toInt() : -1;
    }
    int Rows(const char* table)
    {
        QSqlQuery query(Doc().GetDatabase().Handle());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))));
        return query.next() ? query.value(0).toInt() : -1;
    }
    std::string FileBytes(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    SaveDocument* doc_ = nullptr;
};

TEST_P(StudySaveFixture, StopAfterATestStoresTheStudyWithItsSignalAndMarks)
{
    SaveDocument& doc = Doc();
    ASSERT_EQ(doc.GetDatabase().GetEngine(), GetParam());
    const int base = ReadBaseFileNumber();
    EXPECT_TRUE(doc.OnCmdMsg(CMervaneDoc::kScanStartCommand, CommandPhase::Execute, nullptr));
    RecordATest();
    doc.confirmAnswers = {IDOK};
    doc.fake->SetSize(30000);
    doc.AddMark();
    doc.fake->SetSize(70000);
    app.answer = IDYES;
    ASSERT_TRUE(doc.OnCmdMsg(CMervaneDoc::kScanStopCommand, CommandPhase::Execute, nullptr));

    EXPECT_EQ(app.messages.back(), "Data saved correctly");
    EXPECT_EQ(Rows("Estudios"), 1);
    EXPECT_EQ(Rows("Etapa_Estudio"), 4);
    EXPECT_EQ(Rows("SenalEtapa"), 4);
    EXPECT_GT(doc.GetStudyId(), 0);
    EXPECT_EQ(doc.GetFirstSaveId(), doc.GetStudyId());
    EXPECT_EQ(doc.GetSaveCounter(), 1);
    EXPECT_FALSE(doc.IsModified());
    // Stage 1 keeps frames 30000 to 65000; every stored word is the sampler's offset.
    const std::string stage1 = FileBytes(SignalFilePath(ReadDataDirSetting(), SignalFileName(base + 2)));
    ASSERT_EQ(stage1.size(), 4u + 35000u * 16u);
    EXPECT_EQ(stage1.substr(0, 4), std::string("\x00\x17\x11\x00", 4));  // 35000 * 32
    EXPECT_EQ(stage1.substr(4, 4), std::string("\x00\x04\x00\x04", 4));
    EXPECT_EQ(FileBytes(doc.GetMarksFilePath(doc.GetStudyId())), EncodeMarks({30000}));

    EXPECT_EQ(doc.GetBaseFileNumber(), base);

    // Saved again (File Save): the same study row is updated, its signal goes to new files
    // and the document's base number follows them.
    doc.GetErgoEventArray()[2].heartRate = 125;
    doc.SetStudyChanged(TRUE);
    EXPECT_TRUE(doc.SaveStudy());
    EXPECT_EQ(Rows("Estudios"), 1);
    EXPECT_EQ(Rows("Etapa_Estudio"), 4);
    EXPECT_EQ(Rows("SenalEtapa"), 4);
    EXPECT_EQ(doc.GetSaveCounter(), 2);
    const int again = doc.GetBaseFileNumber();
    EXPECT_GE(again, base + 4);
    QSqlQuery first(doc.GetDatabase().Handle());
    ASSERT_TRUE(first.exec(QStringLiteral("SELECT MIN(DataPath) FROM SenalEtapa")));
    ASSERT_TRUE(first.next());
    EXPECT_EQ(first.value(0).toString(), SignalFileName(again));
    EXPECT_EQ(FileBytes(SignalFilePath(ReadDataDirSetting(), SignalFileName(again + 2))), stage1);
    EXPECT_FALSE(std::filesystem::exists(SignalFilePath(ReadDataDirSetting(), SignalFileName(base + 2))));
}

// A test stopped with Scan > Stop in recovery (no completion row): its pages print one test time
// right after the stop and once the study is opened again, the recording as far as the save
// stored it (to the last R wave), not the frames recorded after it.
TEST_P(StudySaveFixture, AStoppedTestPrintsOneTestTimeBeforeItsSaveAndAfterItIsOpened)
{
    RegisterSampler();
    SaveDocument& doc = Doc();
    {
        QSqlQuery patient(doc.GetDatabase().Handle());
        ASSERT_TRUE(patient.exec(QStringLiteral("INSERT INTO Pacientes (nombre) VALUES ('Ana') RETURNING ID")));
        ASSERT_TRUE(patient.next());
        TStudyActors actors;
        actors.patientId = patient.value(0).toInt();
        doc.TakeStudyActors(actors);
    }
    EXPECT_TRUE(doc.OnCmdMsg(CMervaneDoc::kScanStartCommand, CommandPhase::Execute, nullptr));
    doc.fake->SetSize(70000);
    doc.SetTestStarted();
    std::vector<TErgoEvent>& events = doc.GetErgoEventArray();
    events.push_back(Row(0, 0, "Basal", 70));
    events.push_back(Row(10000, 1, "Pre-Esfuerzo", 90));
    events.push_back(Row(30000, 2, "Etapa 1", 120));
    events.push_back(Row(50000, 3, "Recuperacion", 110));
    doc.SetLastQrsFrame(68800);
    doc.SetStudyChanged(TRUE);
    app.answer = IDYES;
    ASSERT_TRUE(doc.OnCmdMsg(CMervaneDoc::kScanStopCommand, CommandPhase::Execute, nullptr));
    ASSERT_EQ(app.messages.back(), "Data saved correctly");
    EXPECT_EQ(doc.GetPrintStudy().GetTestTime(), 68800u);

    doc.openWithServer = true;
    doc.searchResult = IDOK;
    doc.searchedStudy = doc.GetStudyId();
    doc.OnOpenStudy();
    ASSERT_TRUE(doc.IsStoredStudy());
    EXPECT_EQ(doc.GetPrintStudy().GetTestTime(), 68800u);
}

// The words of a recording as the acquisition makes them, its microvolts plus 1024: eight
// channels of slow waves of their own (even microvolts, so that every lead made of them is
// whole) and the seven leads derived from them.
SHORT AcquiredWord(std::uint64_t frame, int word)
{
    const auto channel = [frame](int c) {
        return 2 * int(std::lround((60 + 25 * c) * std::sin(double(frame) / (90.0 + 17 * c) + c)));
    };
    const int a0 = channel(0), a1 = channel(1);
    const int leads[16] = {a0,         a1,         a1 - a0,    -(a0 + a1) / 2,          a0 - a1 / 2, a1 - a0 / 2,
                           channel(2), channel(2) - channel(3), channel(4), channel(4) - channel(5),
                           channel(6), channel(6) - channel(7), channel(3), channel(5), channel(7), 0};
    return SHORT(leads[word] + 1024);
}

// The traces of the first page of the study's 12-lead stage pages, in drawing order (the rhythm
// strip, then the cells), each as points on the page.
std::vector<std::vector<POINT>> FirstStageEcgPageTraces(zave::print::PrintStudy& study)
{
    zave::print::TPrintJobState& job = study.GetPrintJobState();
    job.flags = {};
    job.flags.PrintStagePagesJob = job.flags.PrintByComposer = true;
    zave::print::PrintRun run(study);
    const int pages = run.Begin(RECT{0, 0, 21000, -29700});
    EXPECT_EQ(job.ecgStagePages, 1);
    zave::draw::DeviceInfo landscape;  // A4 lying at 254 dots per inch, printable to the edges
    landscape.width = landscape.horzRes = landscape.physicalWidth = 2970;
    landscape.height = landscape.vertRes = landscape.physicalHeight = 2100;
    landscape.dpiX = landscape.dpiY = 254;
    landscape.printing = true;
    zave::draw::Recorder recorder(landscape);
    CDC dc(recorder);
    CPrintInfo info;
    info.SetMaxPage(UINT(pages));
    info.m_nCurPage = 1;
    zave::print::PreparePrintingDC(dc, info);
    run.PrintPage(dc, info);
    std::vector<std::vector<POINT>> traces;
    for (std::size_t i = 0; i < recorder.Primitives().size(); ++i) {
        const zave::draw::Primitive& p = recorder.Primitives()[i];
        if (p.kind != zave::draw::PrimitiveKind::Polyline)
            continue;
        const POINT origin = recorder.MappingOf(i).GetWindowOrg();
        std::vector<POINT>& trace = traces.emplace_back();
        for (const POINT& point : p.points)
            trace.push_back({point.x - origin.x, point.y - origin.y});
    }
    return traces;
}

// A stage page printed during the test and printed again once the study is opened draws every
// trace from the same frames in the same place, but for the leads the signal files do not keep:
// an opened study's derived leads (D3, aVR, aVL, aVF, V2, V4 and V6) are rebuilt from the eight
// channels the files keep with the files' own constants, not the recording's 1024, and each of
// them prints that many microvolts off (units of 0.01 mm at 10 mm/mV): V6 9.24 mm lower.
TEST_P(StudySaveFixture, AStagePagePrintedDuringTheTestPrintsAgainOnceTheStudyIsOpened)
{
    RegisterSampler();
    SaveDocument& doc = Doc();
    doc.fake = FakeSampler::Make(70000, AcquiredWord);
    NewStudy();
    TStudyActors actors;
    actors.patientId = AddPatient();
    doc.TakeStudyActors(actors);
    {
        // The print menu's choice: the 12-lead page of the third row, "Etapa 1", alone.
        CPrintMenuControl temporary;
        temporary.SetConfigName(CPrintMenuControl::kTemporaryConfig);
        temporary.RemoveConfig();
        TConfigPrint config = CPrintMenuControl::GetDefaultConfig();
        config.Ecg = {};
        config.Ecg[2] = 1;
        config.UltimaEcg = config.MaximoEcg = 0;
        temporary.WriteConfig(config);
    }
    EXPECT_TRUE(doc.OnCmdMsg(CMervaneDoc::kScanStartCommand, CommandPhase::Execute, nullptr));
    doc.fake->SetSize(70000);
    doc.SetTestStarted();
    std::vector<TErgoEvent>& events = doc.GetErgoEventArray();
    events.push_back(Row(0, 0, "Basal", 70));
    events.push_back(Row(10000, 1, "Pre-Esfuerzo", 90));
    events.push_back(Row(30000, 2, "Etapa 1", 120));
    events.push_back(Row(50000, 3, "Recuperacion", 110));
    doc.SetLastQrsFrame(68800);
    doc.SetStudyChanged(TRUE);
    const std::vector<std::vector<POINT>> live = FirstStageEcgPageTraces(doc.GetPrintStudy());
    ASSERT_EQ(live.size(), 13u) << "the rhythm strip and twelve leads";
    app.answer = IDYES;
    ASSERT_TRUE(doc.OnCmdMsg(CMervaneDoc::kScanStopCommand, CommandPhase::Execute, nullptr));
    ASSERT_EQ(app.messages.back(), "Data saved correctly");

    doc.openWithServer = true;
    doc.searchResult = IDOK;
    doc.searchedStudy = doc.GetStudyId();
    doc.OnOpenStudy();
    ASSERT_TRUE(doc.IsStoredStudy());
    const std::vector<std::vector<POINT>> reprinted = FirstStageEcgPageTraces(doc.GetPrintStudy());
    ASSERT_EQ(reprinted.size(), live.size());

    const struct {
        const char* lead;
        LONG shift;  // how much higher the reprint draws it
    } traces[] = {{"rhythm strip D2", 0}, {"D1", 0},  {"D2", 0}, {"D3", -24}, {"aVR", -48}, {"aVL", -12}, {"aVF", -12},
                  {"V1", 0},              {"V2", 76}, {"V3", 0}, {"V4", 76},  {"V5", 0},    {"V6", -924}};
    for (std::size_t t = 0; t < live.size(); ++t) {
        SCOPED_TRACE(traces[t].lead);
        ASSERT_EQ(reprinted[t].size(), live[t].size());
        EXPECT_GT(live[t].size(), 2000u);
        std::size_t misplaced = 0;
        for (std::size_t i = 0; i < live[t].size(); ++i)
            if (reprinted[t][i].x != live[t][i].x || reprinted[t][i].y != live[t][i].y + traces[t].shift)
                ++misplaced;
        EXPECT_EQ(misplaced, 0u);
    }
}

// A study an earlier version saved with each basal row's own reading opens paired as Start Test
// stores readings now, and saved again keeps every reading the database held: rows nobody
// changed go back as they were stored, a line changed since stores where its reading came from,
// and the study opens again as it was shown.
TEST_P(StudySaveFixture, AStudyOfAnEarlierVersionSavedAgainKeepsEveryReadingItHeld)
{
    RegisterSampler();
    SaveDocument& doc = Doc();
    doc.openWithServer = true;
    const int patientId = AddPatient();
    // A recording past the first minute, so that the study may be saved.
    zave::testing::FakeSamplerBlocks recording{100000};

    using Readings = std::vector<std::pair<int, int>>;
    using StoredRows = std::vector<zave::testing::StoredRow>;
    const auto threeBasal = [](int standingSystolic, int standingDiastolic) {
        return StoredRows{{0, 0, 20000, "Basal Acostado", 120, 80, 0},
                          {0, 20000, 40000, "Basal Sentado", 125, 82, 0},
                          {0, 40000, 60000, "Basal Parado", standingSystolic, standingDiastolic, 0},
                          {0, 60000, 80000, "Pre-Esfuerzo", 130, 85, 1},
                          {0, 80000, 100000, "Etapa 1", 150, 88, 2}};
    };
    const struct {
        const char* what;
        StoredRows rows;
        Readings shown;
        std::function<void(std::vector<TErgoEvent>&)> change;  // a line changed before the save
        Readings stored;                                        // what the save leaves
        Readings shownAgain;
        bool closing = false;  // saved as the program closes, else with File Save
    } cases[] = {
        {"the pre-effort row repeats the standing reading", threeBasal(130, 85),
         {{0, 0}, {120, 80}, {125, 82}, {130, 85}, {150, 88}}, nullptr,
         {{120, 80}, {125, 82}, {130, 85}, {130, 85}, {150, 88}}, {{0, 0}, {120, 80}, {125, 82}, {130, 85}, {150, 88}}},
        {"the standing reading differs from the pre-effort one", threeBasal(132, 86),
         {{0, 0}, {120, 80}, {125, 82}, {130, 85}, {150, 88}}, nullptr,
         {{120, 80}, {125, 82}, {132, 86}, {130, 85}, {150, 88}}, {{0, 0}, {120, 80}, {125, 82}, {130, 85}, {150, 88}}},
        {"one basal row, another pre-effort reading",
         {{0, 0, 30000, "Basal", 130, 85, 0}, {0, 30000, 70000, "Pre-Esfuerzo", 140, 90, 1},
          {0, 70000, 100000, "Etapa 1", 150, 88, 2}},
         {{0, 0}, {140, 90}, {150, 88}}, nullptr, {{130, 85}, {140, 90}, {150, 88}}, {{0, 0}, {140, 90}, {150, 88}},
         true},
        {"the seated line changed", threeBasal(132, 86), {{0, 0}, {120, 80}, {125, 82}, {130, 85}, {150, 88}},
         [](std::vector<TErgoEvent>& rows) { std::tie(rows[2].systolic, rows[2].diastolic) = std::pair(126, 83); },
         {{120, 80}, {126, 83}, {132, 86}, {130, 85}, {150, 88}}, {{0, 0}, {120, 80}, {126, 83}, {130, 85}, {150, 88}}},
    };
    const auto shownReadings = [&doc] {
        Readings readings;
        for (const TErgoEvent& row : doc.GetErgoEventArray())
            readings.emplace_back(row.systolic, row.diastolic);
        return readings;
    };
    const auto storedReadings = [&doc](int id) {
        QSqlQuery query(doc.GetDatabase().Handle());
        query.prepare(QStringLiteral(
            "SELECT sistolica, diastolica FROM Etapa_Estudio WHERE estudio_id = ? ORDER BY inicio"));
        query.addBindValue(id);
        EXPECT_TRUE(query.exec());
        Readings readings;
        while (query.next())
            readings.emplace_back(query.value(0).toInt(), query.value(1).toInt());
        return readings;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zave::testing::StoredStudy study;
        study.patientId = patientId;
        study.rows = c.rows;
        const int id = zave::testing::SaveStoredStudy(doc.GetDatabase(), study, recording);
        OpenStored(id);
        EXPECT_EQ(shownReadings(), c.shown);
        if (c.change)
            c.change(doc.GetErgoEventArray());
        app.messages.clear();
        if (c.closing) {
            app.questionAnswers = {IDYES};
            ASSERT_TRUE(doc.AskCloseStudy());
        } else {
            ASSERT_TRUE(doc.SaveStudy());
        }
        ASSERT_FALSE(app.messages.empty());
        EXPECT_EQ(app.messages.back(), "Data saved correctly");
        EXPECT_EQ(storedReadings(id), c.stored);
        OpenStored(id);
        EXPECT_EQ(shownReadings(), c.shownAgain);
    }
}

TEST_P(StudySaveFixture, ASaveThatFailsSaysSoKeepsTheStudyAndCanBeRepeated)
{
    SaveDocument& doc = Doc();
    RecordATest();
    // The signal folder cannot be made: a file stands where it should be.
    const std::filesystem::path blocked = root.path() / "blocked";
    std::ofstream(blocked) << "x";
    SetSetting("DataDir", (blocked / "signal").string().append("/").c_str());

    EXPECT_FALSE(doc.SaveStudy());
    EXPECT_EQ(app.messages.back().rfind("The study could not be saved: ", 0), 0u) << app.messages.back();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetSaveCounter(), 0);
    EXPECT_EQ(doc.GetStudyId(), -1);
    EXPECT_EQ(Rows("Estudios"), 0);
    EXPECT_EQ(Rows("Etapa_Estudio"), 0);
    EXPECT_EQ(Rows("SenalEtapa"), 0);
    // Closing keeps the study while the user keeps the program open.
    app.answer = IDYES;
    app.questionAnswers = {IDYES, IDNO};
    EXPECT_FALSE(doc.AskCloseStudy());
    EXPECT_TRUE(doc.HasSampler());

    SetSetting("DataDir", (root.path() / "signal").string().append("/").c_str());
    EXPECT_TRUE(doc.AskCloseStudy());
    EXPECT_EQ(Rows("Estudios"), 1);
    EXPECT_EQ(Rows("SenalEtapa"), 4);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.HasSampler());  // the document was emptied

    app.answer = IDNO;
    EXPECT_FALSE(doc.AskCloseStudy());
}

// The database refuses the study's row: closing the program says the study is not stored and
// keeps the program open, unless the user twice chooses to close it without the study.
TEST_P(StudySaveFixture, AStudyTheDatabaseRefusesIsLeftOnlyOnPurpose)
{
    SaveDocument& doc = Doc();
    RecordATest();
    RefuseNewStudies();
    const std::string notStored = FormatResourceString(CMervaneDoc::kCloseWithoutStudyText);
    const std::string loses = FormatResourceString(CMervaneDoc::kLoseRecordingText);
    ASSERT_EQ(notStored.rfind("The study is not stored", 0), 0u);
    const auto asked = [&](const std::string& text) { return std::count(app.messages.begin(), app.messages.end(), text); };

    // Closing, the refused save, and the user keeps the program open (also the default).
    app.questionAnswers = {IDYES, IDNO};
    EXPECT_FALSE(doc.AskCloseStudy());
    EXPECT_EQ(asked(notStored), 1);
    EXPECT_EQ(asked(loses), 0);
    EXPECT_NE(app.types.back() & MB_DEFBUTTON2, 0u);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.HasSampler());
    // The user chooses to close without the study, then thinks again at the second question.
    app.questionAnswers = {IDYES, IDYES, IDNO};
    EXPECT_FALSE(doc.AskCloseStudy());
    EXPECT_EQ(app.messages.back(), loses);
    EXPECT_NE(app.types.back() & MB_DEFBUTTON2, 0u);
    EXPECT_TRUE(doc.HasSampler());
    // A save the user cancels keeps the program open without a word about losing the study.
    doc.savePreferenceAnswer = IDCANCEL;
    app.questionAnswers = {IDYES};
    const std::size_t shown = app.messages.size();
    EXPECT_FALSE(doc.AskCloseStudy());
    EXPECT_EQ(app.messages.size(), shown + 1);
    EXPECT_TRUE(doc.HasSampler());
    doc.savePreferenceAnswer = IDOK;

    // Twice yes: the program closes and the recording goes; nothing of it was stored.
    app.questionAnswers = {IDYES, IDYES, IDYES};
    EXPECT_TRUE(doc.AskCloseStudy());
    EXPECT_TRUE(app.questionAnswers.empty());
    EXPECT_FALSE(doc.HasSampler());
    EXPECT_EQ(Rows("Estudios"), 0);
    EXPECT_EQ(Rows("SenalEtapa"), 0);
}

// Open Study after a save the database refused: a search closed without a study keeps the
// study as it is, unasked, and a chosen study replaces it only when the user lets it go on
// purpose, twice (the No to its save, or a save refused again and a first question; then the
// last warning). A study that is stored keeps the question whose No lets it go as last saved.
TEST_P(StudySaveFixture, OpenStudyReplacesAStudyNeverStoredOnlyOnPurpose)
{
    SaveDocument& doc = Doc();
    QSqlQuery patient(doc.GetDatabase().Handle());
    ASSERT_TRUE(patient.exec(QStringLiteral(
        "INSERT INTO Pacientes (nombre, apellido, dni) VALUES ('Ana', 'Lima', 'BR-9') RETURNING ID")));
    ASSERT_TRUE(patient.next());
    zave::testing::StoredStudy stored;
    stored.patientId = patient.value(0).toInt();
    zave::testing::FakeSamplerBlocks recording{3000};
    const int chosen = zave::testing::SaveStoredStudy(doc.GetDatabase(), stored, recording);
    patient.finish();
    RefuseNewStudies();

    const std::string ask = FormatResourceString(CMervaneDoc::kSaveUnstoredBeforeReplacingText);
    const std::string notSaved = "The study could not be saved: ";
    const std::string notStored = FormatResourceString(CMervaneDoc::kReplaceWithoutStudyText);
    const std::string loses = FormatResourceString(CMervaneDoc::kReplaceLosesRecordingText);
    ASSERT_EQ(notStored.rfind("The study is not stored in the database: it could not be saved.", 0), 0u);
    const struct {
        const char* road;
        int search;
        int searched;
        std::deque<int> answers;
        int savePreference;
        std::vector<std::string> asked;  // each message begins so, in order
        bool replaced;
    } cases[] = {
        {"search cancelled", IDCANCEL, -1, {}, IDOK, {}, false},
        {"search left with OK and no study", IDOK, -1, {}, IDOK, {}, false},
        {"Cancel to the save", IDOK, chosen, {IDCANCEL}, IDOK, {ask}, false},
        {"save format cancelled", IDOK, chosen, {IDYES}, IDCANCEL, {ask}, false},
        {"refused, kept", IDOK, chosen, {IDYES, IDNO}, IDOK, {ask, notSaved, notStored}, false},
        {"refused, kept at the last warning", IDOK, chosen, {IDYES, IDYES, IDNO}, IDOK, {ask, notSaved, notStored, loses}, false},
        {"not saved, kept at the last warning", IDOK, chosen, {IDNO, IDNO}, IDOK, {ask, loses}, false},
        {"not saved, let go", IDOK, chosen, {IDNO, IDYES}, IDOK, {ask, loses}, true},
        {"refused, let go", IDOK, chosen, {IDYES, IDYES, IDYES}, IDOK, {ask, notSaved, notStored, loses}, true},
    };
    for (const auto& c : cases) {
        NewStudy();
        RecordATest();
        const int dialogs = doc.dialogsShown;
        app.messages.clear();
        app.types.clear();
        app.questionAnswers = c.answers;
        app.answer = IDCANCEL;
        doc.savePreferenceAnswer = c.savePreference;
        doc.searchResult = c.search;
        doc.searchedStudy = c.searched;
        doc.OnOpenStudy();

        EXPECT_TRUE(app.questionAnswers.empty()) << c.road;
        // The replaced study's open adds its own message (this sampler takes no stored signal).
        ASSERT_GE(app.messages.size(), c.asked.size()) << c.road;
        if (!c.replaced) {
            EXPECT_EQ(app.messages.size(), c.asked.size()) << c.road;
        }
        for (std::size_t i = 0; i < c.asked.size(); ++i)
            EXPECT_EQ(app.messages[i].rfind(c.asked[i], 0), 0u) << c.road << ": " << app.messages[i];
        if (!c.asked.empty() && c.asked.back() == loses) {
            EXPECT_EQ(app.types[c.asked.size() - 1], UINT(MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2)) << c.road;
        }
        EXPECT_EQ(doc.dialogsShown, dialogs) << c.road;  // never a new study
        if (c.replaced) {
            EXPECT_EQ(doc.GetStudyId(), chosen) << c.road;
            continue;
        }
        EXPECT_EQ(doc.GetStudyId(), -1) << c.road;
        EXPECT_TRUE(doc.IsModified()) << c.road;
        EXPECT_TRUE(doc.HasSampler()) << c.road;
        EXPECT_EQ(doc.fake->Size(), 70000u) << c.road;
        EXPECT_EQ(doc.GetErgoEventArray().size(), 4u) << c.road;
    }
    EXPECT_EQ(Rows("Estudios"), 1);
    doc.savePreferenceAnswer = IDOK;

    // Stored, then changed: the question of a stored study, whose No lets it go as it was saved.
    RefuseNewStudies(false);
    NewStudy();
    RecordATest();
    ASSERT_TRUE(doc.SaveStudy());
    doc.SetStudyChanged(TRUE);
    app.messages.clear();
    app.questionAnswers = {IDNO};
    doc.OnOpenStudy();
    ASSERT_FALSE(app.messages.empty());
    EXPECT_EQ(app.messages[0], FormatResourceString(CMervaneDoc::kSaveBeforeReplacingText));
    EXPECT_EQ(doc.GetStudyId(), chosen);
    EXPECT_EQ(Rows("Estudios"), 2);
}

// A stored study that cannot be saved again goes as it was stored: a recording of a minute or
// less opened from the database, replaced or closed, and a stored study whose new save the disk
// refuses as the program closes. Neither is said to lose its recording; No keeps it.
TEST_P(StudySaveFixture, AStoredStudyThatCannotBeSavedAgainGoesAsItWasStored)
{
    RegisterSampler();
    SaveDocument& doc = Doc();
    QSqlQuery patient(doc.GetDatabase().Handle());
    ASSERT_TRUE(patient.exec(QStringLiteral(
        "INSERT INTO Pacientes (nombre, apellido, dni) VALUES ('Ana', 'Lima', 'BR-9') RETURNING ID")));
    ASSERT_TRUE(patient.next());
    zave::testing::StoredStudy short3s;
    short3s.patientId = patient.value(0).toInt();
    patient.finish();
    zave::testing::FakeSamplerBlocks recording{3000};
    const int chosen = zave::testing::SaveStoredStudy(doc.GetDatabase(), short3s, recording);
    const std::string goesAsStored = CMervaneDoc::MessageText(CMervaneDoc::kDropStoredShortRecordingText);
    ASSERT_EQ(goesAsStored.rfind("This study's recording lasts a minute or less here, so it cannot be saved again. "
                                 "The study stays in the database as it was stored",
                                 0),
              0u)
        << goesAsStored;
    ASSERT_TRUE(goesAsStored.ends_with("changes made since it was opened are not kept.\nClose it?")) << goesAsStored;
    const std::string close = FormatResourceString(CMervaneDoc::kCloseStudyQuestionText);
    const struct {
        const char* road;
        std::deque<int> answers;
        std::vector<std::string> asked;
        bool gone;
    } cases[] = {
        {"replaced, kept", {IDNO}, {goesAsStored}, false},
        {"replaced, let go", {IDYES}, {goesAsStored}, true},
        {"closed, kept", {IDYES, IDNO}, {close, goesAsStored}, false},
        {"closed, let go", {IDYES, IDYES}, {close, goesAsStored}, true},
    };
    doc.openWithServer = true;  // a sampler that takes the stored signal
    for (const auto& c : cases) {
        NewStudy();
        doc.searchResult = IDOK;
        doc.searchedStudy = chosen;
        doc.OnOpenStudy();
        ASSERT_EQ(doc.GetStudyId(), chosen) << c.road;
        ASSERT_TRUE(doc.IsModified()) << c.road;
        app.messages.clear();
        app.types.clear();
        app.questionAnswers = c.answers;
        app.answer = IDCANCEL;
        const bool closing = c.answers.size() == 2;
        EXPECT_EQ(closing ? doc.AskCloseStudy() : doc.SaveModified(), c.gone) << c.road;
        EXPECT_EQ(app.messages, c.asked) << c.road;
        EXPECT_EQ(app.types.back(), UINT(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)) << c.road;
    }
    EXPECT_EQ(Rows("Estudios"), 1);

    // A stored study changed, whose save the disk refuses as the program closes.
    const std::string onlyChanges = CMervaneDoc::MessageText(CMervaneDoc::kCloseStoredUnsavedText);
    ASSERT_EQ(onlyChanges.rfind("The study's changes could not be saved. The study stays in the database as it was "
                                "last saved",
                                0),
              0u);
    ASSERT_TRUE(onlyChanges.ends_with("so that it can be saved later.")) << onlyChanges;
    doc.openWithServer = false;
    NewStudy();
    RecordATest();
    ASSERT_TRUE(doc.SaveStudy());
    doc.GetErgoEventArray()[2].heartRate = 125;
    doc.SetStudyChanged(TRUE);
    const std::filesystem::path blocked = root.path() / "blocked";
    std::ofstream(blocked) << "x";
    SetSetting("DataDir", (blocked / "signal").string().append("/").c_str());
    for (const int last : {IDNO, IDYES}) {
        app.messages.clear();
        app.types.clear();
        app.questionAnswers = {IDYES, last};
        EXPECT_EQ(doc.AskCloseStudy(), last == IDYES);
        ASSERT_EQ(app.messages.size(), 3u);
        EXPECT_EQ(app.messages[1].rfind("The study could not be saved: ", 0), 0u) << app.messages[1];
        EXPECT_EQ(app.messages[2], onlyChanges);
        EXPECT_EQ(app.types[2], UINT(MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
    }
    EXPECT_EQ(Rows("Estudios"), 2);
}

TEST_P(StudySaveFixture, RowsTheDatabaseRefusesFailTheSaveInOneMessageAndTheStudyStaysOpen)
{
    SaveDocument& doc = Doc();
    const bool postgres = GetParam() == DatabaseEngine::PostgreSQL;
    const auto sql = [&doc](const QString& text) {
        QSqlQuery query(doc.GetDatabase().Handle());
        ASSERT_TRUE(query.exec(text)) << text.toStdString();
    };
    if (postgres)
        sql(QStringLiteral("CREATE FUNCTION zave_refuse() RETURNS trigger AS $$ "
                           "BEGIN RAISE EXCEPTION 'refused by the test'; END $$ LANGUAGE plpgsql"));
    const auto refuse = [&](const char* table, const char* event) {
        const QString t = QString::fromLatin1(table), e = QString::fromLatin1(event);
        sql(postgres ? QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION zave_refuse()")
                           .arg(e, t)
                     : QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, "
                                      "'refused by the test'); END")
                           .arg(e, t));
    };
    const auto accept = [&](const char* table) {
        sql(postgres ? QStringLiteral("DROP TRIGGER refuse ON %1").arg(QString::fromLatin1(table))
                     : QStringLiteral("DROP TRIGGER refuse"));
    };
    const auto storedHeartRate = [&doc] {
        QSqlQuery query(doc.GetDatabase().Handle());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT pulsaciones FROM Etapa_Estudio WHERE etapa_num = 1")));
        return query.next() ? query.value(0).toInt() : -1;
    };
    std::vector<QString> databaseMessages;
    struct Restore {
        DatabaseMessageHandler previous;
        ~Restore() { SetDatabaseMessageHandler(previous); }
    } restore{SetDatabaseMessageHandler([&](const QString& text) { databaseMessages.push_back(text); })};
    // Told once, as a study that was not saved; nothing waits for the next start.
    const auto expectNotSaved = [&](std::size_t messagesBefore) {
        ASSERT_EQ(app.messages.size(), messagesBefore + 1);
        EXPECT_EQ(app.messages.back().rfind("The study could not be saved: ", 0), 0u) << app.messages.back();
        EXPECT_NE(app.messages.back().find("refused by the test"), std::string::npos) << app.messages.back();
        EXPECT_TRUE(databaseMessages.empty());
        EXPECT_TRUE(doc.GetDatabase().PendingFile().ReadAll().empty());
        EXPECT_TRUE(doc.IsModified());
    };

    // A new study whose stage rows are refused is not stored at all.
    RecordATest();
    refuse("Etapa_Estudio", "INSERT");
    std::size_t before = app.messages.size();
    EXPECT_FALSE(doc.SaveStudy());
    expectNotSaved(before);
    EXPECT_EQ(doc.GetSaveCounter(), 0);
    EXPECT_EQ(doc.GetStudyId(), -1);
    EXPECT_EQ(Rows("Estudios"), 0);
    EXPECT_EQ(Rows("Etapa_Estudio"), 0);
    EXPECT_EQ(Rows("SenalEtapa"), 0);
    accept("Etapa_Estudio");
    ASSERT_TRUE(doc.SaveStudy());
    EXPECT_EQ(app.messages.back(), "Data saved correctly");
    const int studyId = doc.GetStudyId();
    ASSERT_GT(studyId, 0);
    EXPECT_EQ(storedHeartRate(), 120);

    // Saved again while its file rows are refused: the stored study stays its first save.
    doc.GetErgoEventArray()[2].heartRate = 125;
    doc.SetStudyChanged(TRUE);
    refuse("SenalEtapa", "UPDATE");
    before = app.messages.size();
    EXPECT_FALSE(doc.SaveStudy());
    expectNotSaved(before);
    EXPECT_EQ(doc.GetSaveCounter(), 1);
    EXPECT_EQ(storedHeartRate(), 120);
    EXPECT_EQ(Rows("Etapa_Estudio"), 4);
    EXPECT_EQ(Rows("SenalEtapa"), 4);
    accept("SenalEtapa");
    ASSERT_TRUE(doc.SaveStudy());
    EXPECT_EQ(app.messages.back(), "Data saved correctly");
    EXPECT_EQ(doc.GetStudyId(), studyId);
    EXPECT_EQ(storedHeartRate(), 125);
    EXPECT_TRUE(databaseMessages.empty());
}

TEST_P(StudySaveFixture, ANewStudysFindingsMoveToTheIdItsFirstSaveGets)
{
    SaveDocument& doc = Doc();
    const int temporary = doc.GetReportId();
    ASSERT_LT(temporary, 0);
    // The physician wrote findings in the editor opened at the new study.
    const std::string written = "[Laudo]\r\nSave=Yes\r\nn_Motivos=1\r\nMotivo0=Dolor\r\n";
    zave::paths::WriteFileAtomically(CMervaneDoc::FindingsFilePath(temporary), written);
    // Meanwhile a second workstation saved study 1, the id this study was expected to get, and
    // a file of the id this study will get lies about from elsewhere.
    QSqlQuery other(doc.GetDatabase().Handle());
    ASSERT_TRUE(other.exec(QStringLiteral("INSERT INTO Estudios DEFAULT VALUES RETURNING ID")));
    ASSERT_TRUE(other.next());
    ASSERT_EQ(other.value(0).toInt(), 1);
    other.finish();
    const std::string others = "[Laudo]\r\nSave=Yes\r\nMotivo0=Another patient\r\n";
    zave::paths::WriteFileAtomically(CMervaneDoc::FindingsFilePath(1), others);
    zave::paths::WriteFileAtomically(CMervaneDoc::FindingsFilePath(2), "left from elsewhere");

    RecordATest();
    ASSERT_TRUE(doc.SaveStudy());
    ASSERT_EQ(doc.GetStudyId(), 2);
    EXPECT_EQ(doc.GetReportId(), 2);
    EXPECT_EQ(FileBytes(CMervaneDoc::FindingsFilePath(2)), written);
    EXPECT_EQ(FileBytes(CMervaneDoc::FindingsFilePath(1)), others);
    EXPECT_FALSE(std::filesystem::exists(CMervaneDoc::FindingsFilePath(temporary)));
    EXPECT_EQ(FileBytes(CMervaneDoc::FindingsFilePath(2).parent_path() / "2-old-1.txt"), "left from elsewhere");

    // Later saves keep the study's findings where they are.
    doc.SetStudyChanged(TRUE);
    ASSERT_TRUE(doc.SaveStudy());
    EXPECT_EQ(doc.GetReportId(), 2);
    EXPECT_EQ(FileBytes(CMervaneDoc::FindingsFilePath(2)), written);
}

// ---- what a study keeps beside the database -------------------------------------------------

// Two workstations on one database that share the findings, marks and measurement folders (this
// process's settings), each with its document: ours, and the other one's.
class SideFilesTest : public StudySaveFixture {
protected:
    void TearDown() override
    {
        other_.reset();
        zave::database::SetSaveStepHook(nullptr);
        StudySaveFixture::TearDown();
    }
    SaveDocument& Other()
    {
        if (!other_)
            other_ = std::make_unique<SaveDocument>();
        return *other_;
    }
    // The next study stored takes this key, as a database back from an older copy gives a key
    // again.
    void NextStudyKey(int key)
    {
        QSqlQuery sql(Doc().GetDatabase().Handle());
        if (GetParam() == DatabaseEngine::PostgreSQL)
            ASSERT_TRUE(sql.exec(QStringLiteral("ALTER TABLE Estudios ALTER COLUMN ID RESTART WITH %1").arg(key)));
        else
            ASSERT_TRUE(sql.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = %1 WHERE name = 'Estudios'").arg(key - 1)));
    }
    void Sql(const char* statement, const QVariantList& values = {})
    {
        QSqlQuery sql(Doc().GetDatabase().Handle());
        ASSERT_TRUE(sql.prepare(QString::fromLatin1(statement)));
        for (const QVariant& value : values)
            sql.addBindValue(value);
        ASSERT_TRUE(sql.exec()) << statement;
    }
    // A study's rows as text, its mark left out (a save marks a row an earlier version wrote).
    std::string RowsOf(int id)
    {
        std::string text;
        QSqlQuery sql(Doc().GetDatabase().Handle());
        for (const char* statement :
             {"SELECT fecha, paciente_id, solicitante, nombre_protocolo_ergo FROM Estudios WHERE ID = ?",
              "SELECT ID, pulsaciones, inicio, descripcion FROM Etapa_Estudio WHERE estudio_id = ? ORDER BY ID",
              "SELECT DataPath, DataLength, DataCrc FROM SenalEtapa WHERE EstudioID = ? ORDER BY ID"}) {
            EXPECT_TRUE(sql.prepare(QString::fromLatin1(statement)));
            sql.addBindValue(id);
            EXPECT_TRUE(sql.exec());
            while (sql.next()) {
                for (int i = 0; i < 4 && i < sql.record().count(); ++i)
                    text += sql.value(i).toString().toStdString() + "|";
                text += "\n";
            }
        }
        return text;
    }
    // Every file a row names is in the data folder.
    void ExpectNamedFilesThere()
    {
        QSqlQuery named(Doc().GetDatabase().Handle());
        ASSERT_TRUE(named.exec(QStringLiteral("SELECT DataPath FROM SenalEtapa")));
        while (named.next())
            EXPECT_TRUE(std::filesystem::exists(SignalFilePath(ReadDataDirSetting(), named.value(0).toString())))
                << named.value(0).toString().toStdString();
    }

    // What a study keeps beside the database, as written, and as a document shows it.
    struct Kept {
        std::string findings;
        std::vector<UINT> marks;
        std::size_t beats = 0;
        std::string latePotentials;
        bool operator==(const Kept&) const = default;
        friend void PrintTo(const Kept& k, std::ostream* out)
        {
            *out << "findings \"" << k.findings << "\", " << k.marks.size() << " marks, " << k.beats << " beats, "
                 << "late potentials \"" << k.latePotentials << "\"";
        }
    };
    // Writes them under the number, with the record of the study with that mark (none: as an
    // earlier version wrote them).
    void WriteKept(int number, const std::string& mark, const Kept& kept)
    {
        SaveDocument& doc = Doc();
        quenvar::beatPoints::CBeatPointsList beats;
        for (std::size_t i = 0; i < kept.beats; ++i)
            beats.push_back(std::make_unique<quenvar::beatPoints::CBeatPoints>(DWORD(1000 + 600 * i), DWORD(400 + 600 * i),
                                                                              DWORD(1600 + 600 * i)));
        const std::filesystem::path ptv = zave::analysis::PtvRecording::StudyFolder(number);
        const std::pair<std::filesystem::path, std::string> files[] = {
            {CMervaneDoc::FindingsFilePath(number), kept.findings},
            {doc.GetMarksFilePath(number), EncodeMarks(kept.marks)},
            {CSignalAnalizer::MeasurementsFile(number), zave::scan::EncodeMeasurements(beats)},
            {ptv / "ECG.DAT", kept.latePotentials},
        };
        for (const auto& [file, bytes] : files) {
            const std::filesystem::path place = file.parent_path() == ptv ? ptv : file;
            if (!mark.empty()) {
                std::string error;
                ASSERT_TRUE(zave::core::StudySideFile(place).Claim(mark, zave::core::UnrecordedFile::TheStudys, nullptr,
                                                                   &error))
                    << error;
            }
            std::filesystem::create_directories(file.parent_path());
            zave::paths::WriteFileAtomically(file, bytes);
        }
    }
    // What the document shows of the study it has open: the findings it prints, its marks, its
    // measured beats and the late-potential recording the analysis program finds under its id.
    Kept Shown(SaveDocument& doc)
    {
        Kept shown;
        const std::optional<std::filesystem::path> findings = doc.GetPrintStudy().GetFindingsFilePath();
        shown.findings = findings && std::filesystem::exists(*findings) ? FileBytes(*findings) : "<none>";
        shown.marks = doc.GetMarks();
        std::lock_guard lock(doc.GetSignalAnalizer()->GetLock());
        shown.beats = doc.GetSignalAnalizer()->GetBeatPointsList().size();
        const std::filesystem::path ptv = zave::analysis::PtvRecording::StudyFolder(doc.GetStudyId()) / "ECG.DAT";
        shown.latePotentials = IsLatePotentialsOf(doc, ptv) ? FileBytes(ptv) : "<none>";
        return shown;
    }
    static bool IsLatePotentialsOf(SaveDocument& doc, const std::filesystem::path& file)
    {
        return std::filesystem::exists(file) &&
               doc.IsSideFileOf(file.parent_path(), doc.GetStudyId(), doc.GetStudyMark());
    }
    // Opens the study in that document, as Open Study does; the study it had goes unsaved.
    Kept OpenedIn(SaveDocument& doc, int id)
    {
        doc.openWithServer = true;
        app.questionAnswers = {IDNO, IDYES, IDYES};
        doc.searchResult = IDOK;
        doc.searchedStudy = id;
        doc.OnOpenStudy();
        app.questionAnswers.clear();
        EXPECT_EQ(doc.GetStudyId(), id);
        return Shown(doc);
    }

private:
    std::unique_ptr<SaveDocument> other_;
};

// What a study keeps beside the database is known by the record of the study that wrote it, not
// by its number, which a database back from an older copy hands out again. The roads that take
// a study's number while it is open on this workstation: its row gone; another study of this
// version taking the number on the other workstation, whose first save keeps ours aside; another
// study an earlier version stores under it with our patient and date; and ours stored by an
// earlier version, its files without a record. A save then stores ours anew and takes only its
// own files to its new number, also when the program is stopped between the commit and the
// moves (they are made at the next start, or at the open of the study when they cannot be made
// at the start), or when the findings folder refuses them for a while.
TEST_P(SideFilesTest, WhatAStudyKeepsBesideTheDatabaseFollowsTheStudyNotItsNumber)
{
    RegisterSampler();
    Doc();
    SetSetting("Marcas", (root.path() / "marks").string().append("/").c_str());
    SetSetting("Measurements", (root.path() / "measurements").string().append("/").c_str());
    std::filesystem::create_directories(root.path() / "marks");
    std::filesystem::create_directories(root.path() / "measurements");
    std::filesystem::create_directories(root.path() / "work");
    struct WorkingFolder {
        std::filesystem::path started = std::filesystem::current_path();
        explicit WorkingFolder(const std::filesystem::path& folder) { std::filesystem::current_path(folder); }
        ~WorkingFolder() { std::filesystem::current_path(started); }
    } working(root.path() / "work");
    zave::testing::FakeSamplerBlocks recording{100000};

    enum class Meanwhile { RowGone, NewStudyHere, EarlierVersionStudy };
    enum class Stop { None, AfterTheCommit, AfterTheCommitAndAtTheStart };
    const struct {
        const char* what;
        Meanwhile meanwhile;
        bool earlierFiles = false;     // ours were written by an earlier version: no record
        Stop stop = Stop::None;        // the program stops between the commit and the moves
        bool findingsRefused = false;  // the findings folder refuses ours at the new number, at first
        bool leftAtTheNewNumber = false;  // an earlier version left marks under the number ours takes
    } cases[] = {
        {"our row is gone", Meanwhile::RowGone},
        {"the same, an earlier version's marks under the number ours takes", Meanwhile::RowGone, false, Stop::None,
         false, true},
        {"another workstation stores a new study under our number", Meanwhile::NewStudyHere},
        {"an earlier version stores a study under our number, with our patient and date",
         Meanwhile::EarlierVersionStudy},
        {"ours were written by an earlier version, and our row is gone", Meanwhile::RowGone, true},
        {"the program stops before the moves, and starts again", Meanwhile::NewStudyHere, false,
         Stop::AfterTheCommit},
        {"the same, the findings refused at that start, taken at the open", Meanwhile::EarlierVersionStudy, false,
         Stop::AfterTheCommitAndAtTheStart},
        {"the findings folder refuses ours for a while", Meanwhile::EarlierVersionStudy, false, Stop::None, true},
    };
    const Kept ours{"[Laudo]\r\nSave=Yes\r\nConclusion0=Ischaemia\r\n", {30000}, 5, "our late potentials"};
    const Kept none{"<none>", {}, 0, "<none>"};
    int file = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SaveDocument& doc = Doc();
        file += 100;
        app.messages.clear();
        const int patient = AddPatient();
        zave::testing::StoredStudy study;
        study.patientId = patient;
        study.firstFile = file;
        study.rows = {{0, 0, 70000, "Basal", 120, 80}, {0, 70000, 100000, "Etapa 1", 150, 88}};
        const int old = zave::testing::SaveStoredStudy(doc.GetDatabase(), study, recording);
        // Its mark, as every workstation derives it for its row.
        const std::string ourMark = DerivedRowMark(doc.GetDatabase(), old).toStdString();
        WriteKept(old, c.earlierFiles ? std::string() : ourMark, ours);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(OpenedIn(doc, old), ours);
        ASSERT_EQ(doc.GetStudyMark(), ourMark);

        // Meanwhile the database comes back from a copy without our study.
        for (const char* statement : {"DELETE FROM SenalEtapa WHERE EstudioID = ?",
                                      "DELETE FROM Etapa_Estudio WHERE estudio_id = ?", "DELETE FROM Estudios WHERE ID = ?"})
            Sql(statement, {old});
        int theirs = -1;
        Kept theirsKept = none;
        if (c.meanwhile == Meanwhile::NewStudyHere) {
            // The other workstation's test, stored under our number: its first save keeps ours
            // aside, never writes over them, and its user is told.
            NextStudyKey(old);
            SaveDocument& other = Other();
            other.actors.patientId = AddPatient();
            ASSERT_TRUE(other.OnNewDocument());
            ASSERT_TRUE(other.OnCmdMsg(CMervaneDoc::kScanStartCommand, CommandPhase::Execute, nullptr));
            other.fake->SetSize(70000);
            other.SetTestStarted();
            other.GetErgoEventArray() = {Row(0, 0, "Basal", 70), Row(30000, 1, "Stage 1", 120)};
            other.SetLastQrsFrame(69000);
            other.SetStudyChanged(TRUE);
            app.answer = IDYES;
            app.messages.clear();
            ASSERT_TRUE(other.OnCmdMsg(CMervaneDoc::kScanStopCommand, CommandPhase::Execute, nullptr));
            app.answer = IDOK;
            theirs = other.GetStudyId();
            ASSERT_EQ(theirs, old);
            std::string told = "Data saved correctly\n\nFiles that another study had kept under this study's number "
                               "were not written over; they were kept aside:";
            for (const std::filesystem::path& place :
                 {CSignalAnalizer::MeasurementsFile(old), doc.GetMarksFilePath(old)})
                told += "\n" + place.string() + ", kept as " + place.string() + "-old-1";
            const std::filesystem::path findings = CMervaneDoc::FindingsFilePath(old);
            told += "\n" + findings.string() + ", kept as " +
                    (findings.parent_path() / (std::to_string(old) + "-old-1.txt")).string();
            ASSERT_FALSE(app.messages.empty());
            EXPECT_EQ(app.messages.back(), told);
            theirsKept = {"[Laudo]\r\nSave=No\r\n", {}, 0, "<none>"};
        } else if (c.meanwhile == Meanwhile::EarlierVersionStudy) {
            NextStudyKey(old);
            zave::testing::StoredStudy another = study;
            another.firstFile = file + 50;
            theirs = zave::testing::SaveStoredStudy(doc.GetDatabase(), another, recording);
            ASSERT_EQ(theirs, old);
        }
        const std::string theirRows = theirs > 0 ? RowsOf(theirs) : std::string();
        if (c.findingsRefused || c.leftAtTheNewNumber || c.stop == Stop::AfterTheCommitAndAtTheStart)
            NextStudyKey(old + 500);
        const std::filesystem::path leftMarks = doc.GetMarksFilePath(old + 500);
        if (c.leftAtTheNewNumber)
            zave::paths::WriteFileAtomically(leftMarks, EncodeMarks({1, 2, 3}));
        const std::filesystem::path refused = zave::core::StudySideFile::RecordOf(CMervaneDoc::FindingsFilePath(old + 500));
        if (c.findingsRefused)
            std::filesystem::create_directories(refused);

        // Our save stores ours anew.
        app.messages.clear();
        doc.SetStudyChanged(TRUE);
        if (c.stop != Stop::None) {
            // Stopped at the first step after the commit: the move was written down within the
            // save's transaction, which has ended.
            struct Stopped {};
            static CZaveDatabase* saving = nullptr;
            saving = &doc.GetDatabase();
            zave::database::SetSaveStepHook([](int) {
                if (!saving->InTransaction() && !zave::core::StudyFileMoveJournal().Entries().empty())
                    throw Stopped{};
            });
            EXPECT_THROW(doc.SaveStudy(), Stopped);
            zave::database::SetSaveStepHook(nullptr);
            EXPECT_TRUE(app.messages.empty());
            ASSERT_EQ(zave::core::StudyFileMoveJournal().Entries().size(), 1u);
            // It starts again, with the findings refused at that start in the second case.
            if (c.stop == Stop::AfterTheCommitAndAtTheStart)
                std::filesystem::create_directories(refused);
            document.reset();
            Doc();
            EXPECT_EQ(zave::core::StudyFileMoveJournal().Entries().size(),
                      c.stop == Stop::AfterTheCommitAndAtTheStart ? 1u : 0u);
            // Whatever of ours is still under the old number, the study there never shows it.
            if (theirs > 0) {
                EXPECT_EQ(OpenedIn(Other(), theirs), theirsKept);
            }
        } else {
            ASSERT_TRUE(doc.SaveStudy());
        }
        const std::vector<int> studyIds = [&] {
            std::vector<int> ids;
            QSqlQuery sql(Doc().GetDatabase().Handle());
            EXPECT_TRUE(sql.exec(QStringLiteral("SELECT ID FROM Estudios WHERE paciente_id = ? ORDER BY ID").replace(
                QStringLiteral("?"), QString::number(patient))));
            while (sql.next())
                ids.push_back(sql.value(0).toInt());
            return ids;
        }();
        // One study of ours, stored anew; the other study, as its workstation stored it.
        const int renumbered = studyIds.back();
        ASSERT_NE(renumbered, old);
        EXPECT_EQ(studyIds.size(), c.meanwhile == Meanwhile::EarlierVersionStudy ? 2u : 1u);
        if (theirs > 0) {
            EXPECT_EQ(RowsOf(theirs), theirRows);
        }
        ExpectNamedFilesThere();

        if (c.stop == Stop::None) {
            std::string told = "Data saved correctly\n\n";
            told += c.meanwhile == Meanwhile::RowGone
                        ? "The study's row number " + std::to_string(old) +
                              " was no longer in the database, so the study was stored again, as number " +
                              std::to_string(renumbered) + "."
                        : "The study's row number " + std::to_string(old) +
                              " in the database no longer holds this study: the database may have been brought back "
                              "from an older copy. This study was stored as a new study, number " +
                              std::to_string(renumbered) + "; the other study was left as it is.";
            if (c.earlierFiles || c.findingsRefused) {
                told += "\n\nWhat this workstation keeps of the study could not all be moved to its new number; this "
                        "stays under number " + std::to_string(old) + ":";
                const std::filesystem::path findings = CMervaneDoc::FindingsFilePath(old);
                if (c.findingsRefused) {
                    told += "\n" + findings.string() + " (";
                    ASSERT_FALSE(app.messages.empty());
                    EXPECT_EQ(app.messages.back().substr(0, told.size()), told);
                } else {
                    for (const std::filesystem::path& place :
                         {findings, Doc().GetMarksFilePath(old), CSignalAnalizer::MeasurementsFile(old),
                          zave::analysis::PtvRecording::StudyFolder(old)})
                        told += "\n" + place.string() + " (an earlier version wrote it, and nothing tells which "
                                "study it belongs to)";
                    ASSERT_FALSE(app.messages.empty());
                    EXPECT_EQ(app.messages.back(), told);
                }
            } else {
                // What lay under the new number is another study's, and is kept aside.
                if (c.leftAtTheNewNumber)
                    told += "\n\nFiles that another study had kept under this study's number were not written over; "
                            "they were kept aside:\n" +
                            leftMarks.string() + ", kept as " + leftMarks.string() + "-old-1";
                ASSERT_FALSE(app.messages.empty());
                EXPECT_EQ(app.messages.back(), told);
            }
        }
        if (c.findingsRefused) {
            // Meanwhile ours still shows its findings where they are; the other study never does.
            EXPECT_EQ(Shown(Doc()), ours);
            EXPECT_EQ(OpenedIn(Other(), theirs), theirsKept);
            // Opened while the folder still refuses them, ours says what stays under its old number.
            app.messages.clear();
            OpenedIn(Other(), renumbered);
            const std::string stays = "What this workstation keeps of the study could not all be moved to its new "
                                      "number; this stays under number " + std::to_string(old) + ":\n" +
                                      CMervaneDoc::FindingsFilePath(old).string() + " (";
            EXPECT_EQ(std::count_if(app.messages.begin(), app.messages.end(),
                                    [&](const std::string& m) { return m.rfind(stays, 0) == 0; }),
                      1);
        }
        std::filesystem::remove_all(refused);

        // Each study shows its own, on either workstation, after the program started again too.
        SaveDocument& ourDoc = Doc();
        const Kept oursNow = c.earlierFiles ? Kept{"<none>", ours.marks, ours.beats, "<none>"} : ours;
        EXPECT_EQ(OpenedIn(ourDoc, renumbered), oursNow);
        EXPECT_TRUE(zave::core::StudyFileMoveJournal().Entries().empty());
        if (theirs > 0) {
            EXPECT_EQ(OpenedIn(ourDoc, theirs), theirsKept);
            EXPECT_EQ(OpenedIn(Other(), theirs), theirsKept);
            EXPECT_EQ(OpenedIn(Other(), renumbered), oursNow);
        }
        // What an earlier version wrote stays under the old number, as it was.
        if (c.earlierFiles) {
            EXPECT_EQ(FileBytes(CMervaneDoc::FindingsFilePath(old)), ours.findings);
        }
    }
}

// The report editor shows the findings file of the study's number and writes over it: another
// study's is kept aside first, and the user told; an earlier version's stays for the editor to
// show, with a copy kept aside; a file that cannot be made the study's keeps the editor closed.
TEST_P(SideFilesTest, TheReportEditorOpensOnlyOnTheStudysOwnFindings)
{
    RegisterSampler();
    SetSetting("LaudoLibrary", "libNotHere.so");
    zave::testing::FakeSamplerBlocks recording{100000};
    const struct {
        const char* what;
        const char* record;  // of the findings file there: nullptr none, "" no file and a folder in its record's place
        const char* shown;   // what the editor finds under the number
        const char* aside;   // what is kept as "<number>-old-1.txt"
        bool opens;
    } cases[] = {
        {"another study's findings", "7a1c2e3d-4b5f-4678-9abc-def012345678", "<none>", "theirs", true},
        {"an earlier version's findings", nullptr, "theirs", "theirs", true},
        {"a record that cannot be written", "", "<none>", "<none>", false},
    };
    int file = 3000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SaveDocument& doc = Doc();
        zave::testing::StoredStudy study;
        study.patientId = AddPatient();
        study.firstFile = file += 100;
        study.rows = {{0, 0, 70000, "Basal", 120, 80}, {0, 70000, 100000, "Etapa 1", 150, 88}};
        const int id = zave::testing::SaveStoredStudy(doc.GetDatabase(), study, recording);
        const std::filesystem::path findings = CMervaneDoc::FindingsFilePath(id);
        if (!c.record || *c.record)
            zave::paths::WriteFileAtomically(findings, "theirs");
        const std::filesystem::path record = zave::core::StudySideFile::RecordOf(findings);
        if (c.record && *c.record)
            zave::paths::WriteFileAtomically(record, c.record);
        else if (c.record)
            std::filesystem::create_directories(record);
        OpenedIn(doc, id);
        EXPECT_EQ(doc.GetPrintStudy().GetFindingsFilePath().has_value(), c.record == nullptr);

        app.messages.clear();
        doc.OpenLaudoLibrary();
        ASSERT_FALSE(app.messages.empty());
        if (!c.opens) {
            ASSERT_EQ(app.messages.size(), 1u);
            EXPECT_EQ(app.messages[0].rfind("The report editor was not opened: the findings file " + findings.string() +
                                                " cannot be made this study's (",
                                            0),
                      0u)
                << app.messages[0];
        } else {
            // The editor is then loaded (here it is missing, and says so).
            EXPECT_EQ(app.messages.back().find("libNotHere.so") != std::string::npos, true) << app.messages.back();
            const bool toldKept = c.record != nullptr;
            ASSERT_EQ(app.messages.size(), toldKept ? 2u : 1u);
            if (toldKept) {
                EXPECT_EQ(app.messages[0], "Files that another study had kept under this study's number were not "
                                           "written over; they were kept aside:\n" +
                                               findings.string() + ", kept as " +
                                               (findings.parent_path() / (std::to_string(id) + "-old-1.txt")).string());
            }
            EXPECT_EQ(zave::core::StudySideFile::ReadRecord(findings), doc.GetStudyMark());
            EXPECT_EQ(doc.AreFindingsOwn(), std::string(c.shown) != "<none>");
        }
        EXPECT_EQ(std::filesystem::exists(findings) ? FileBytes(findings) : "<none>", c.shown);
        const std::filesystem::path aside = findings.parent_path() / (std::to_string(id) + "-old-1.txt");
        EXPECT_EQ(std::filesystem::exists(aside) ? FileBytes(aside) : "<none>", c.aside);
        std::filesystem::remove_all(record);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SideFilesTest, ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL),
                         EngineName);

TEST_P(StudySaveFixture, SpaceBarMarksNeedConfirmationAndTenSecondsApart)
{
    SaveDocument& doc = Doc();
    doc.fake->SetSize(5000);
    doc.confirmAnswers = {IDCANCEL, IDOK, IDOK, IDOK};
    doc.AddMark();  // the first press asks; "No" adds nothing
    EXPECT_TRUE(doc.GetMarks().empty());
    doc.AddMark();
    EXPECT_EQ(doc.GetMarks(), std::vector<UINT>{5000});
    doc.fake->SetSize(15000);  // 10000 after: no question, no mark
    EXPECT_EQ(MarkThreadProc(&doc), 0u);
    EXPECT_EQ(doc.confirmations, 2);
    doc.fake->SetSize(15001);
    doc.AddMark();
    doc.fake->SetSize(40000);
    doc.AddMark();
    EXPECT_EQ(doc.GetMarks(), (std::vector<UINT>{5000, 15001, 40000}));

    // Right and Left step between them; Ctrl steps between the test's events.
    doc.SetCurrentPosition(20000);
    doc.GoToNextMark();
    EXPECT_EQ(doc.GetCurrentPosition(), 40000u);
    doc.GoToNextMark();
    EXPECT_EQ(doc.GetCurrentPosition(), 40000u);
    doc.GoToPreviousMark();
    EXPECT_EQ(doc.GetCurrentPosition(), 15001u);
    doc.GetErgoEventArray().push_back(Row(0, 0, "Basal"));
    doc.GetErgoEventArray().push_back(Row(30000, 1, "Stage 1"));
    doc.GoToNextEvent();
    EXPECT_EQ(doc.GetCurrentPosition(), 30000u);
    doc.GoToPreviousEvent();
    EXPECT_EQ(doc.GetCurrentPosition(), 0u);
    doc.GoToPreviousEvent();
    EXPECT_EQ(doc.GetCurrentPosition(), 0u);

    // The marks file of a study: written, read back, and a damaged one changes nothing.
    doc.SaveMarks(1234);
    EXPECT_EQ(doc.GetMarksFilePath(1234).filename(), "00001234");
    NewStudy();
    EXPECT_TRUE(doc.GetMarks().empty());
    doc.LoadMarks(1234);
    EXPECT_EQ(doc.GetMarks(), (std::vector<UINT>{5000, 15001, 40000}));
    std::ofstream(doc.GetMarksFilePath(77), std::ios::binary) << std::string("\x09\x00\x00\x00\x01\x00", 6);
    doc.LoadMarks(77);
    doc.LoadMarks(78);  // no file
    EXPECT_EQ(doc.GetMarks(), (std::vector<UINT>{5000, 15001, 40000}));
}

INSTANTIATE_TEST_SUITE_P(Engines, StudySaveFixture, ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL),
                         EngineName);

}  // namespace
}  // namespace document_test
