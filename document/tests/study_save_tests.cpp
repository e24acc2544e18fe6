// The study's marks (rules, file, the space bar's mark, navigation) and the study's save into
// the database as Stop, File Save and closing run it.
#include "study_save_fixture.h"

#include "zave/document/study_marks.h"

#include "zave/database/database_error.h"
#include "zave/database/database_settings.h"
#include "zave/database/pending_sql.h"
#include "zave/database/signal_files.h"
#include "zave/core/helpers.h"
#include "zave/core/settings.h"
#include "zave/paths.h"
#include "zave/testing/fake_sampler.h"
#include "zave/testing/stored_study.h"
#include "zave/testing/when_modal.h"
#include "zave/draw/recorder.h"
#include "zave/print/config_print.h"
#include "zave/print/page_geometry.h"
#include "zave/print/preview_bars.h"
#include "zave/print/print_run.h"
#include "zave/signal/measurements_file.h"
#include "zave/database/study_side_data.h"
#include "zave/docview/wnd.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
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
    EXPECT_EQ(doc.SaveStudy(), SaveOutcome::Stored);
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
    // The file it replaced stays where a copy of the database taken before this save finds it.
    EXPECT_EQ(FileBytes(SignalFilePath(ReadDataDirSetting(), SignalFileName(base + 2))), stage1);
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
    ScanFourStages();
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
// trace from the same frames in the same place, also the leads the signal files do not keep
// (D3, aVR, aVL, aVF, V2, V4 and V6), which the opened study rebuilds as the recording held
// them: the reopened recording holds every word of every frame the test recorded.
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
    ScanFourStages();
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

    const char* const leads[] = {"rhythm strip D2", "D1", "D2", "D3", "aVR", "aVL", "aVF",
                                 "V1",              "V2", "V3", "V4", "V5", "V6"};
    for (std::size_t t = 0; t < live.size(); ++t) {
        SCOPED_TRACE(leads[t]);
        EXPECT_GT(live[t].size(), 2000u);
        EXPECT_TRUE(std::equal(live[t].begin(), live[t].end(), reprinted[t].begin(), reprinted[t].end(),
                               [](const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }));
    }

    // The recording itself, word for word.
    zave::com::ComPtr<ISampler> sampler = doc.GetSampler();
    UINT frames = 0;
    ASSERT_EQ(sampler->GetSize(&frames), S_OK);
    ASSERT_GT(frames, 60000u);
    std::vector<SHORT> words(std::size_t(frames) * 16);
    ASSERT_EQ(sampler->GetRTBlock(0, words.data(), UINT(words.size())), S_OK);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i] != AcquiredWord(i / 16, int(i % 16)))
            ++differing;
    EXPECT_EQ(differing, 0u);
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
            ASSERT_EQ(doc.SaveStudy(), SaveOutcome::Stored);
        }
        // A save that writes nothing, as one that writes, says that the data is saved.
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

    EXPECT_NE(doc.SaveStudy(), SaveOutcome::Stored);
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
    ASSERT_EQ(doc.SaveStudy(), SaveOutcome::Stored);
    doc.SetStudyChanged(TRUE);
    app.messages.clear();
    app.questionAnswers = {IDNO};
    doc.OnOpenStudy();
    ASSERT_FALSE(app.messages.empty());
    EXPECT_EQ(app.messages[0], FormatResourceString(CMervaneDoc::kSaveBeforeReplacingText));
    EXPECT_EQ(doc.GetStudyId(), chosen);
    EXPECT_EQ(Rows("Estudios"), 2);
}

// A stored study goes as it was last saved, or is saved, as the user says: one whose recording
// here lasts a minute or less (3 s) is asked about as any stored study, replaced (No lets it go as
// it was stored, Cancel keeps it) or closed (Yes saves it); and a stored study whose new save the
// disk refuses as the program closes is not said to lose its recording.
TEST_P(StudySaveFixture, AStoredStudyGoesAsItWasLastSavedOrIsSavedAsTheUserSays)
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
    const std::string saveFirst = FormatResourceString(CMervaneDoc::kSaveBeforeReplacingText);
    const std::string close = FormatResourceString(CMervaneDoc::kCloseStudyQuestionText);
    const std::string saved = FormatResourceString(CMervaneDoc::kDataSavedText);
    const struct {
        const char* road;
        std::deque<int> answers;
        std::vector<std::string> asked;
        bool gone;
    } cases[] = {
        {"replaced, kept", {IDCANCEL}, {saveFirst}, false},
        {"replaced, let go", {IDNO}, {saveFirst}, true},
        {"closed, kept", {IDNO}, {close}, false},
        {"closed, saved", {IDYES}, {close, saved}, true},
    };
    doc.openWithServer = true;  // a sampler that takes the stored signal
    for (const auto& c : cases) {
        NewStudy();
        doc.searchResult = IDOK;
        doc.searchedStudy = chosen;
        doc.OnOpenStudy();
        ASSERT_EQ(doc.GetStudyId(), chosen) << c.road;
        ASSERT_TRUE(doc.IsModified()) << c.road;
        ASSERT_EQ(doc.GetRecordedFrames(), 3000u) << c.road;
        app.messages.clear();
        app.types.clear();
        app.questionAnswers = c.answers;
        app.answer = IDCANCEL;
        const bool closing = c.road[0] == 'c';
        EXPECT_EQ(closing ? doc.AskCloseStudy() : doc.SaveModified(), c.gone) << c.road;
        EXPECT_EQ(app.messages, c.asked) << c.road;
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
    ASSERT_EQ(doc.SaveStudy(), SaveOutcome::Stored);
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
    EXPECT_NE(doc.SaveStudy(), SaveOutcome::Stored);
    expectNotSaved(before);
    EXPECT_EQ(doc.GetSaveCounter(), 0);
    EXPECT_EQ(doc.GetStudyId(), -1);
    EXPECT_EQ(Rows("Estudios"), 0);
    EXPECT_EQ(Rows("Etapa_Estudio"), 0);
    EXPECT_EQ(Rows("SenalEtapa"), 0);
    accept("Etapa_Estudio");
    ASSERT_EQ(doc.SaveStudy(), SaveOutcome::Stored);
    EXPECT_EQ(app.messages.back(), "Data saved correctly");
    const int studyId = doc.GetStudyId();
    ASSERT_GT(studyId, 0);
    EXPECT_EQ(storedHeartRate(), 120);

    // Saved again while its file rows are refused: the stored study stays its first save.
    doc.GetErgoEventArray()[2].heartRate = 125;
    doc.SetStudyChanged(TRUE);
    refuse("SenalEtapa", "UPDATE");
    before = app.messages.size();
    EXPECT_NE(doc.SaveStudy(), SaveOutcome::Stored);
    expectNotSaved(before);
    EXPECT_EQ(doc.GetSaveCounter(), 1);
    EXPECT_EQ(storedHeartRate(), 120);
    EXPECT_EQ(Rows("Etapa_Estudio"), 4);
    EXPECT_EQ(Rows("SenalEtapa"), 4);
    accept("SenalEtapa");
    ASSERT_EQ(doc.SaveStudy(), SaveOutcome::Stored);
    EXPECT_EQ(app.messages.back(), "Data saved correctly");
    EXPECT_EQ(doc.GetStudyId(), studyId);
    EXPECT_EQ(storedHeartRate(), 125);
    EXPECT_TRUE(databaseMessages.empty());
}

TEST_P(StudySaveFixture, ANewStudysFindingsAreStoredWithItsFirstSaveAndFollowItsId)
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
    ASSERT_EQ(doc.SaveStudy(), SaveOutcome::Stored);
    ASSERT_EQ(doc.GetStudyId(), 2);
    EXPECT_EQ(doc.GetReportId(), 2);
    EXPECT_EQ(FileBytes(CMervaneDoc::FindingsFilePath(2)), written);
    EXPECT_EQ(FileBytes(CMervaneDoc::FindingsFilePath(1)), others);
    EXPECT_FALSE(std::filesystem::exists(CMervaneDoc::FindingsFilePath(temporary)));
    // The database keeps them with the study; what lay under its number was a stale copy.
    const StudySideData stored = ReadStudySideData(doc.GetDatabase(), 2, QString::fromStdString(doc.GetStudyMark()));
    ASSERT_EQ(stored.count(StudySideKind::Findings), 1u);
    EXPECT_EQ(stored.at(StudySideKind::Findings).at(QString()).toStdString(), written);

    // Later saves keep the study's findings where they are.
    doc.SetStudyChanged(TRUE);
    ASSERT_EQ(doc.SaveStudy(), SaveOutcome::Stored);
    EXPECT_EQ(doc.GetReportId(), 2);
    EXPECT_EQ(FileBytes(CMervaneDoc::FindingsFilePath(2)), written);
}

// The marks' working copy that its folder refuses is told with the save's message, once; the
// database keeps the marks all the same, and the study opens with them.
TEST_P(StudySaveFixture, AMarksCopyTheFolderRefusesIsToldWithTheSavesMessage)
{
    SaveDocument& doc = Doc();
    const std::filesystem::path blocked = root.path() / "marks-blocked";
    zave::paths::WriteFileAtomically(blocked, "a file where the folder should be");
    SetSetting("Marcas", (blocked / "").string().c_str());
    RecordATest();
    doc.confirmAnswers = {IDOK};
    doc.fake->SetSize(30000);
    doc.AddMark();
    doc.fake->SetSize(70000);
    app.messages.clear();
    ASSERT_EQ(doc.SaveStudy(), SaveOutcome::Stored);
    ASSERT_EQ(app.messages.size(), 1u);
    const std::string told = "Data saved correctly\n\nThe study's file " + doc.GetMarksFilePath(doc.GetStudyId()).string() +
                             " was not written: ";
    EXPECT_EQ(app.messages[0].rfind(told, 0), 0u) << app.messages[0];
    const StudySideData stored =
        ReadStudySideData(doc.GetDatabase(), doc.GetStudyId(), QString::fromStdString(doc.GetStudyMark()));
    ASSERT_EQ(stored.count(StudySideKind::Marks), 1u);
    EXPECT_EQ(stored.at(StudySideKind::Marks).at(QString()).toStdString(), EncodeMarks({30000}));
}

// A findings copy that cannot be read is not stored, and the save's message says so.
TEST_P(StudySaveFixture, AFindingsCopyThatCannotBeReadIsToldWithTheSavesMessage)
{
    SaveDocument& doc = Doc();
    const std::filesystem::path findings = CMervaneDoc::FindingsFilePath(doc.GetReportId());
    std::filesystem::remove(findings);
    std::filesystem::create_directories(findings);  // a folder where the file should be
    RecordATest();
    app.messages.clear();
    ASSERT_EQ(doc.SaveStudy(), SaveOutcome::Stored);
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0].rfind("Data saved correctly\n\nNot stored with the study: " + findings.string(), 0), 0u)
        << app.messages[0];
    EXPECT_EQ(ReadStudySideData(doc.GetDatabase(), doc.GetStudyId(), QString::fromStdString(doc.GetStudyMark()))
                  .count(StudySideKind::Findings),
              0u);
    std::filesystem::remove_all(findings);
}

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

// A correction made after a save, the Stop's or File > Save's, is never lost on the way out:
// each command that changes what a save stores leaves the study changed, so that File > Exit
// (the window's close button runs the same close), File > New and Open Study ask before the study
// goes, and Yes stores the correction.
TEST_P(StudySaveFixture, ACorrectionAfterASaveIsAskedAboutAsTheStudyGoesAndYesStoresIt)
{
    using zave::docview::FindControl;
    RegisterSampler();
    SaveDocument& doc = Doc();
    doc.actors.patientId = AddPatient();
    // What the database keeps of the study: the values of a statement's rows, one after another.
    const auto stored = [&](const char* statement) {
        return [this, statement](int id) {
            QSqlQuery query(Doc().GetDatabase().Handle());
            query.prepare(QString::fromLatin1(statement));
            query.addBindValue(id);
            EXPECT_TRUE(query.exec()) << statement;
            std::string values;
            while (query.next())
                values += query.value(0).toString().toStdString() + ";";
            return values;
        };
    };
    // A study text typed into its dialog, which OK takes.
    const auto text = [](UINT command, int box, const char* typed) {
        return [=](SaveDocument& d) {
            zave::testing::WhenModal typing([&](QDialog* dialog) {
                FindControl<QPlainTextEdit>(dialog, box)->setPlainText(QString::fromUtf8(typed));
                FindControl<QPushButton>(dialog, IDOK)->click();
            });
            EXPECT_TRUE(d.OnCmdMsg(command, CommandPhase::Execute, nullptr));
            EXPECT_EQ(typing.runs, 1);
            return std::string(typed) + ";";
        };
    };
    const struct {
        const char* command;
        // Runs the command as the user does; what the database is to keep then.
        std::function<std::string(SaveDocument&)> correct;
        std::function<std::string(int)> kept;
    } corrections[] = {
        {"Study Information",
         [](SaveDocument& d) {
             zave::testing::WhenModal typing([](QDialog* dialog) {
                 FindControl<QLineEdit>(dialog, 1631)->setText(QStringLiteral("84,5"));
                 FindControl<QPushButton>(dialog, IDOK)->click();
             });
             EXPECT_TRUE(d.OnCmdMsg(CMervaneDoc::kStudyInformationCommand, CommandPhase::Execute, nullptr));
             EXPECT_EQ(typing.runs, 1);
             return std::string("84.5;");
         },
         stored("SELECT peso FROM Estudios WHERE ID = ?")},
        {"ECG Interpretation", text(CMervaneDoc::kEcgInterpretationCommand, 1230, "Ritmo sinusal"),
         stored("SELECT reporte FROM Estudios WHERE ID = ?")},
        {"ZAVE Interpretation", text(CMervaneDoc::kZaveInterpretationCommand, 1230, "Prueba negativa"),
         stored("SELECT observaciones FROM Estudios WHERE ID = ?")},
        {"Medication", text(CMervaneDoc::kMedicationCommand, 1357, "Atenolol"),
         stored("SELECT medicacion FROM Estudios WHERE ID = ?")},
        {"Additional Information", text(CMervaneDoc::kAdditionalInformationCommand, 1399, "Fumador"),
         stored("SELECT adicional FROM Estudios WHERE ID = ?")},
        // The dialog hands back the beat's R as the recording holds it there.
        {"the measurement dialog's OK",
         [](SaveDocument& d) {
             DWORD at = 0;
             while (at < 70000 && !d.GetBeatAt(at))
                 at += 50;
             zave::testing::WhenModal ok([](QDialog* dialog) { dialog->accept(); });
             EXPECT_TRUE(d.OpenBeatMeasurementsAt(LONG(at)));
             EXPECT_EQ(ok.runs, 1);
             const SideFiles beats{{QString(), QByteArray::fromStdString(d.GetSignalAnalizer()->EncodedMeasurements())}};
             return DigestsOf(beats).begin()->second.toStdString() + ";";
         },
         stored("SELECT Digest FROM StudySideData WHERE EstudioID = ? AND Kind = 'measurements'")},
        // The preview's next beat on a stage's 12-lead page: the stage's row keeps it.
        {"the next beat of a stage page",
         [](SaveDocument& d) {
             EXPECT_TRUE(zave::print::StepPrintedBeat(d.GetPrintStudy(), {zave::print::PageRoutine::StageEcgPage, 0}, 1));
             std::string steps;
             for (const TErgoEvent& e : d.GetErgoEventArray())
                 steps += std::to_string(e.printPercentage) + ";";
             return steps;
         },
         stored("SELECT PorcentPrint FROM Etapa_Estudio WHERE estudio_id = ? ORDER BY ID")},
    };
    enum class Saved { ByTheStop, ByFileSave };
    enum class Going { Exit, FileNew, OpenStudy };
    const char* const savedNames[] = {"after the Stop's save", "after File > Save"};
    const char* const goingNames[] = {"File > Exit", "File > New", "Open Study"};

    // A test recorded with a measured beat whose R the dialog will read off the recording, and
    // stopped: the Stop saves it.
    const auto recordAndStop = [&] {
        NewStudy();
        ScanFourStages();
        quenvar::beatPoints::CBeatPointsList beats;
        beats.push_back(std::make_unique<quenvar::beatPoints::CBeatPoints>(DWORD(40000), DWORD(39200), DWORD(40800)));
        for (int lead = 0; lead < 12; ++lead)
            beats.back()->SetPoint(lead, quenvar::beatPoints::kR, 40000, 777);
        EXPECT_TRUE(doc.GetSignalAnalizer()->LoadMeasurementsFrom(zave::scan::EncodeMeasurements(beats)));
        app.answer = IDYES;
        EXPECT_TRUE(doc.OnCmdMsg(CMervaneDoc::kScanStopCommand, CommandPhase::Execute, nullptr));
        EXPECT_EQ(app.messages.back(), "Data saved correctly");
        return doc.GetStudyId();
    };
    const auto open = [&](int id) {
        doc.openWithServer = true;
        doc.searchResult = IDOK;
        doc.searchedStudy = id;
        doc.OnOpenStudy();
        doc.openWithServer = false;
        return doc.GetStudyId() == id;
    };
    const int another = recordAndStop();
    for (const auto& correction : corrections) {
        for (Saved saved : {Saved::ByTheStop, Saved::ByFileSave}) {
            for (Going going : {Going::Exit, Going::FileNew, Going::OpenStudy}) {
                SCOPED_TRACE(std::string(correction.command) + ", " + savedNames[int(saved)] + ", then " +
                             goingNames[int(going)]);
                const int id = recordAndStop();
                ASSERT_GT(id, 0);
                if (saved == Saved::ByFileSave) {
                    ASSERT_TRUE(open(id));
                    app.messages.clear();
                    EXPECT_TRUE(doc.OnCmdMsg(ID_FILE_SAVE, CommandPhase::Execute, nullptr));
                    EXPECT_EQ(app.messages, std::vector<std::string>{"Data saved correctly"});
                }
                ASSERT_FALSE(doc.IsModified());
                const std::string before = correction.kept(id);
                const std::string corrected = correction.correct(doc);
                ASSERT_NE(corrected, before) << "the command changed nothing a save stores";

                app.messages.clear();
                app.questionAnswers = {IDYES};
                std::vector<std::string> asked = {CMervaneDoc::MessageText(CMervaneDoc::kSaveBeforeReplacingText),
                                                  "Data saved correctly"};
                switch (going) {
                case Going::Exit:
                    asked.front() = CMervaneDoc::MessageText(CMervaneDoc::kCloseStudyQuestionText);
                    EXPECT_TRUE(doc.AskCloseStudy());
                    break;
                case Going::FileNew: EXPECT_TRUE(doc.SaveModified()); break;
                case Going::OpenStudy: EXPECT_TRUE(open(another)); break;
                }
                ASSERT_GE(app.messages.size(), 2u) << (app.messages.empty() ? "" : app.messages.front());
                EXPECT_EQ(std::vector<std::string>(app.messages.begin(), app.messages.begin() + 2), asked);
                EXPECT_EQ(correction.kept(id), corrected);
                app.questionAnswers.clear();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, StudySaveFixture, ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL),
                         EngineName);

}  // namespace
}  // namespace document_test
