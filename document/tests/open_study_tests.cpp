// Opening a stored study: its rows and its signal come back into the document and the
// sampler's recording store.

#include "engine_fixture.h"

#include "progress_watch.h"
#include "zave/testing/document/recording_host.h"

#include "zave/database/signal_files.h"
#include "zave/print/print_run.h"
#include "zave/signal/measurements_file.h"
#include "zave/core/settings.h"
#include "zave/exercise/ergo_events.h"
#include "zave/testing/stored_study.h"

#include "zave/widgets/progress_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

namespace document_test {
namespace {

class OpenStudyTest : public EngineDocumentFixture {
protected:
    // The stored study of one patient, in the given type of save, with the helper's rows or these.
    int SaveStudy(int saveFormat, int firstFile = 500, std::vector<zave::testing::StoredRow> rows = {})
    {
        CZaveDatabase& db = Document().GetDatabase();
        QSqlQuery patient(db.Handle());
        EXPECT_TRUE(patient.exec(QStringLiteral(
            "INSERT INTO Pacientes (nombre, apellido, dni) VALUES ('Ana', 'Lima', 'BR-9') RETURNING ID")));
        EXPECT_TRUE(patient.next());
        zave::testing::StoredStudy study;
        study.patientId = patient.value(0).toInt();
        study.saveFormat = saveFormat;
        study.firstFile = firstFile;
        if (!rows.empty())
            study.rows = std::move(rows);
        return zave::testing::SaveStoredStudy(db, study, recorded);
    }

    // The study's measured beats, as Stop saved them: R every 600 frames from 400 to 2800.
    // Stores measured beats with the study, as its save does: five beats 600 ms apart, or the
    // bytes given.
    void SaveMeasurements(int studyId, std::optional<std::string> bytes = std::nullopt)
    {
        quenvar::beatPoints::CBeatPointsList beats;
        for (DWORD r = 400; r <= 2800; r += 600)
            beats.push_back(std::make_unique<quenvar::beatPoints::CBeatPoints>(r, r - 600, r + 600));
        if (!bytes)
            bytes = zave::scan::EncodeMeasurements(beats);
        zave::testing::StoreSideKind(Document().GetDatabase(), studyId, StudySideKind::Measurements,
                                     {{QString(), QByteArray::fromStdString(*bytes)}});
    }

    zave::testing::FakeSamplerBlocks recorded{3000};
};

TEST_P(OpenStudyTest, ChosenStudyIsLoadedWithItsRowsAndSignalForReview)
{
    RegisterSampler();
    SetSetting("FilterL", DWORD(1));
    SetSetting("FilterBaseLine", DWORD(1));
    SetSetting("FilterM", DWORD(0));
    TestDocument& doc = Document();
    ASSERT_EQ(doc.GetDatabase().GetEngine(), GetParam());
    NewStudy();
    const int id = SaveStudy(1);
    // A bicycle test ran before in this session.
    doc.SetTestStarted();
    doc.SetDeviceType("Bicycle");
    doc.searchResult = IDOK;
    doc.searchedStudy = id;
    ProgressWatch progress;
    doc.OnOpenStudy();

    // The read shows its progress, to the end, with no Cancel to stop it half-way.
    ASSERT_EQ(progress.shown.size(), 1u);
    EXPECT_EQ(progress.shown[0].title, "Opening Study");
    EXPECT_FALSE(progress.shown[0].cancel);
    EXPECT_EQ(progress.shown[0].lastPercent, "100%");
    EXPECT_EQ(doc.GetStudyId(), id);
    EXPECT_EQ(doc.GetReportId(), id);
    EXPECT_TRUE(doc.IsStoredStudy());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetPatientName(), "Lima, Ana");
    EXPECT_FLOAT_EQ(doc.GetWeight(), 81.5f);
    EXPECT_EQ(doc.GetErgoProtocolName(), "Bruce");
    // Its own test: its device, and none started in this session.
    EXPECT_EQ(doc.GetDeviceType(), "Treadmill");
    EXPECT_FALSE(doc.IsTestStarted());
    EXPECT_EQ(doc.GetLastUsedConfigPrint(), "Config A");
    EXPECT_EQ(doc.GetRecordingLength(), 3000u);
    EXPECT_EQ(doc.GetLastQrsFrame(), 3000u);
    ASSERT_GT(doc.GetFirstFrames().size(), 2u);
    EXPECT_EQ(doc.GetFirstFrames()[2], 1400);
    EXPECT_EQ(doc.GetBaseFileNumber(), 500);
    // Never swept in this session, its last sweep ends where its recording ends: the print of
    // the last seconds reads the last ones, not the first.
    EXPECT_EQ(doc.GetPrintStudy().GetDisplayedSamples(), 3000u);
    // It keeps no filters: its pages print those the filter bar shows, over the whole recording.
    for (unsigned sample : {0u, 1500u, 2999u})
        EXPECT_EQ(doc.GetPrintStudy().GetFilterCaption(sample), "B-0.15Hz L:on M:off") << sample;

    // Every row is an event; in the standard format the comment has no mark in the review and
    // the stages start where their files start.
    ASSERT_EQ(doc.GetErgoEventArray().size(), 3u);
    EXPECT_EQ(doc.GetErgoEventArray()[1].name, "Dolor");
    EXPECT_EQ(doc.GetErgoEventArray()[1].time, 1005);
    std::vector<DWORD> stageTimes;
    int comments = 0;
    for (const auto& change : doc.GetReviewProtocol()->GetChanges()) {
        if (dynamic_cast<CStageChange*>(change.get()))
            stageTimes.push_back(change->GetTime());
        comments += dynamic_cast<CErgoComment*>(change.get()) != nullptr;
    }
    EXPECT_EQ(stageTimes, (std::vector<DWORD>{0, 1400}));
    EXPECT_EQ(comments, 0);

    // The recording store holds the saved leads of every frame.
    zave::com::ComPtr<ISampler> sampler = doc.GetSampler();
    ASSERT_TRUE(sampler);
    std::vector<SHORT> frame(kWordsPerFrame);
    for (int f : {0, 1500, 2999}) {
        ASSERT_EQ(sampler->GetRTBlock(f * kWordsPerFrame, frame.data(), kWordsPerFrame), 0);
        for (int word : signal_file::kCompactWords)
            EXPECT_EQ(frame[std::size_t(word)], recorded.store[std::size_t(f * kWordsPerFrame + word)]) << f;
    }
}

TEST_P(OpenStudyTest, WholeRecordingKeepsItsCommentsAndAClosedSearchKeepsTheStoredStudy)
{
    RegisterSampler();
    TestDocument& doc = Document();
    NewStudy();
    const int id = SaveStudy(0);
    doc.searchResult = IDOK;
    doc.searchedStudy = id;
    doc.OnOpenStudy();
    int comments = 0;
    for (const auto& change : doc.GetReviewProtocol()->GetChanges())
        if (dynamic_cast<CErgoComment*>(change.get())) {
            ++comments;
            EXPECT_EQ(change->GetTime(), 1005u);
        }
    EXPECT_EQ(comments, 1);
    // The first stage starts 10 s before its file's end, never before the recording.
    EXPECT_EQ(doc.GetReviewProtocol()->GetChanges().front()->GetTime(), 0u);

    // A search closed without a study keeps the stored study open, unasked; only an untouched
    // new study gives way to the next new one.
    const int dialogs = doc.dialogsShown;
    app.messages.clear();
    doc.searchResult = IDCANCEL;
    doc.OnOpenStudy();
    EXPECT_EQ(doc.dialogsShown, dialogs);
    EXPECT_TRUE(doc.IsStoredStudy());
    EXPECT_EQ(doc.GetStudyId(), id);
    EXPECT_TRUE(app.messages.empty());
    NewStudy();
    doc.OnOpenStudy();
    EXPECT_EQ(doc.dialogsShown, dialogs + 2);
    EXPECT_FALSE(doc.IsStoredStudy());
    EXPECT_EQ(doc.GetStudyId(), -1);
}

// The basal rows of a study saved by an earlier version, each with its own position's reading,
// open paired as Start Test stores them now, whatever its pre-effort row holds; a row without a
// reading is kept in its place. The review strip marks the readings where the rows now hold them.
TEST_P(OpenStudyTest, BasalRowsSavedWithTheirOwnReadingsOpenPairedAsTheyAreStoredNow)
{
    using Readings = std::vector<std::pair<int, int>>;
    const struct {
        const char* what;
        int standingSystolic;
        int standingDiastolic;
    } cases[] = {
        {"the pre-effort row repeats the standing reading", 130, 85},
        {"the standing reading corrected on its own row", 132, 86},
    };
    RegisterSampler();
    TestDocument& doc = Document();
    NewStudy();
    app.answer = IDNO;  // the study shown before goes as it was stored
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int id = SaveStudy(0, 500,
                                 {{0, 0, 500, "Basal Acostado", 120, 80, 0},
                                  {0, 500, 1000, "Basal Sentado", 125, 82, 0},
                                  {0, 1000, 1500, "Basal Parado", c.standingSystolic, c.standingDiastolic, 0},
                                  {0, 1500, 2000, "Pre-Esfuerzo", 130, 85, 1},
                                  {0, 2000, 3000, "Etapa 1", 0, 0, 2}});
        doc.searchResult = IDOK;
        doc.searchedStudy = id;
        doc.OnOpenStudy();
        ASSERT_EQ(doc.GetStudyId(), id);
        Readings readings;
        for (const TErgoEvent& row : doc.GetErgoEventArray())
            readings.emplace_back(row.systolic, row.diastolic);
        EXPECT_EQ(readings, (Readings{{0, 0}, {120, 80}, {125, 82}, {130, 85}, {0, 0}}));

        std::map<std::string, DWORD> stageAt;
        std::vector<std::tuple<DWORD, int, int>> markers;
        for (const auto& change : doc.GetReviewProtocol()->GetChanges()) {
            if (const auto* stage = dynamic_cast<const CStageChange*>(change.get()))
                stageAt[stage->GetName()] = stage->GetTime();
            if (const auto* reading = dynamic_cast<const CPAEvent*>(change.get()))
                markers.emplace_back(reading->GetTime(), reading->GetSystolic(), reading->GetDiastolic());
        }
        EXPECT_EQ(markers, (std::vector<std::tuple<DWORD, int, int>>{{stageAt["Basal Sentado"], 120, 80},
                                                                     {stageAt["Basal Parado"], 125, 82},
                                                                     {stageAt["Pre-Esfuerzo"], 130, 85}}));
    }
}

TEST_P(OpenStudyTest, AStudyOpenedWithItsMeasurementsShowsItsTrendsAndFindsItsBeatsThroughTheStageFiles)
{
    RegisterSampler();
    TestDocument& doc = Document();
    RecordingHost host;
    doc.SetHost(&host);
    NewStudy();
    const int id = SaveStudy(1);
    SaveMeasurements(id);
    doc.searchResult = IDOK;
    doc.searchedStudy = id;
    doc.OnOpenStudy();
    ASSERT_TRUE(doc.AreMeasurementsLoaded());

    // The trends of the five beats, handed over with the review position; the study's length
    // becomes the previous R of its last beat.
    RecordingTendenciesBars& bars = host.tendenciesBars;
    EXPECT_EQ(bars.calls, (std::vector<std::string>{"ShowTendenciesLayout", "SetTendencies", "SetElapsedTimePane"}));
    ASSERT_TRUE(bars.tendencies);
    EXPECT_EQ(bars.tendencies->m_Seconds, 2);
    EXPECT_EQ(bars.tendencies->m_HeartRateList, (std::vector<int>{100, 100}));
    EXPECT_EQ(doc.GetRecordingLength(), 2200u);

    // The study was kept as stage segments: a position in the second file is a time of the test
    // 5 ms later (the third row's time is 5 ms after its file's first frame), here past the
    // middle between the beats at 1000 and 1600. The first second has no beat, nor has the last
    // file, which no row closes.
    ASSERT_TRUE(doc.IsSegmentedStudy());
    ASSERT_NE(doc.GetBeatAt(1297), nullptr);
    EXPECT_EQ(doc.GetBeatAt(1297)->GetR(), 1600u);
    EXPECT_EQ(doc.GetBeatAt(1000), nullptr);
    EXPECT_EQ(doc.GetBeatAt(1500), nullptr);
    // The measurement tool's click where no beat was measured says so, once, and opens nothing.
    const std::size_t told = app.messages.size();
    EXPECT_FALSE(doc.OpenBeatMeasurementsAt(0));
    ASSERT_EQ(app.messages.size(), told + 1);
    EXPECT_EQ(app.messages.back(), "There is no measured beat at 00:00: the measurement dialog was not opened. "
                                   "Click on a measured beat of the review.");
    // Run closed, the measurement dialog takes a beat-list position as it stands.
    EXPECT_EQ(doc.GetMeasurementDialogState(), 2);
    EXPECT_TRUE(doc.ShowBeatMeasurementsClose(1297));
    EXPECT_EQ(doc.GetMeasurementDialogState(), 1);
    EXPECT_FALSE(doc.ShowBeatMeasurementsClose(2900));
    doc.SetHost(nullptr);
}

TEST_P(OpenStudyTest, OpeningAnotherStudyAsksAboutTheModifiedOneFirst)
{
    RegisterSampler();
    TestDocument& doc = Document();
    NewStudy();
    const int first = SaveStudy(1, 600);
    const int second = SaveStudy(1, 700);
    doc.searchResult = IDOK;
    doc.searchedStudy = first;
    doc.OnOpenStudy();
    ASSERT_TRUE(doc.IsModified());

    // The shown study is asked about as a stored study, whatever its recording lasts here (3 s):
    // Cancel keeps it, No lets it go as it was stored.
    app.messages.clear();
    app.answer = IDCANCEL;
    doc.searchedStudy = second;
    doc.OnOpenStudy();
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0], CMervaneDoc::MessageText(CMervaneDoc::kSaveBeforeReplacingText));
    EXPECT_EQ(doc.GetStudyId(), first);
    app.answer = IDNO;
    doc.OnOpenStudy();
    EXPECT_EQ(doc.GetStudyId(), second);
}

// A study's print pages are planned as it was stored (its beat steps), whether the document held
// a new study or another stored one before it.
TEST_P(OpenStudyTest, AStudyOpensWithTheBeatStepsItWasStoredWithWhateverWasOpenBefore)
{
    RegisterSampler();
    TestDocument& doc = Document();
    NewStudy();
    const int id = SaveStudy(0, 600);
    const int other = SaveStudy(0, 700);
    QSqlQuery steps(doc.GetDatabase().Handle());
    ASSERT_TRUE(steps.prepare(QStringLiteral("UPDATE Etapa_Estudio SET PorcentPrint = 9 WHERE estudio_id = ?")));
    steps.addBindValue(id);
    ASSERT_TRUE(steps.exec());
    steps.finish();
    auto open = [&](int study) {
        app.answer = IDNO;  // the study shown before goes as it was stored
        doc.searchResult = IDOK;
        doc.searchedStudy = study;
        doc.OnOpenStudy();
        EXPECT_EQ(doc.GetStudyId(), study);
        std::vector<int> opened;
        for (const TErgoEvent& event : doc.GetErgoEventArray())
            opened.push_back(event.printPercentage);
        return opened;
    };
    const std::vector<int> first = open(id);
    open(other);
    EXPECT_EQ(open(id), first);
    EXPECT_EQ(first, (std::vector<int>{9, 9, 9}));
}

TEST_P(OpenStudyTest, ADamagedOrMissingSignalIsToldAndTheStudyIsNotOfferedForSaving)
{
    namespace fs = std::filesystem;
    RegisterSampler();
    TestDocument& doc = Document();
    NewStudy();
    enum class Damage { Deleted, ByteFlipped, CutInHalf, FolderGone };
    const struct {
        Damage damage;
        int timeSaved;  // 30000: the stage files read whole
    } cases[] = {{Damage::Deleted, 10}, {Damage::ByteFlipped, 10}, {Damage::CutInHalf, 10},
                 {Damage::Deleted, 30000}, {Damage::FolderGone, 10}};
    int firstFile = 600;
    for (const auto& c : cases) {
        const int id = SaveStudy(1, firstFile);
        firstFile += 10;
        CZaveDatabase& db = doc.GetDatabase();
        QSqlQuery update(db.Handle());
        ASSERT_TRUE(update.exec(QStringLiteral("UPDATE Estudios SET TimeSaved = %1 WHERE ID = %2").arg(c.timeSaved).arg(id)));
        const QString name = db.Execute(QStringLiteral("GetSignalData2"), {id}).rows.back().value(2).toString();
        const fs::path file = SignalFilePath(ReadDataDirSetting(), name);
        switch (c.damage) {
        case Damage::Deleted: fs::remove(file); break;
        case Damage::ByteFlipped: {
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            f.seekg(100);
            const char byte = char(f.get() ^ 0x20);
            f.seekp(100);
            f.put(byte);
            break;
        }
        case Damage::CutInHalf: fs::resize_file(file, fs::file_size(file) / 2); break;
        case Damage::FolderGone: fs::remove_all(file.parent_path()); break;
        }

        app.messages.clear();
        doc.searchResult = IDOK;
        doc.searchedStudy = id;
        doc.OnOpenStudy();
        ASSERT_EQ(app.messages.size(), 1u) << int(c.damage);
        // A folder without any of the study's files says so; files there but damaged say why
        // they could not be read.
        const std::string told = c.damage == Damage::FolderGone
                                     ? "The study was opened without its signal: its signal files are not in this "
                                       "workstation's data folder\n" + (file.parent_path() / "").string() + "\n\n"
                                     : std::string("The study was opened without its signal, which could not be read:\n");
        EXPECT_EQ(app.messages[0].rfind(told, 0), 0u) << app.messages[0];
        // What was read is there; the signal is not, and a save could not replace the stored one.
        EXPECT_EQ(doc.GetStudyId(), id);
        EXPECT_EQ(doc.GetPatientName(), "Lima, Ana");
        EXPECT_EQ(doc.GetErgoEventArray().size(), 3u);
        EXPECT_EQ(doc.GetRecordingLength(), 0u);
        EXPECT_FALSE(doc.IsModified()) << int(c.damage);
        // Save says why nothing is saved, not how long the empty recording here is.
        app.messages.clear();
        EXPECT_NE(doc.SaveStudy(), SaveOutcome::Stored);
        ASSERT_EQ(app.messages.size(), 1u);
        EXPECT_EQ(app.messages[0].rfind(c.damage == Damage::FolderGone
                                            ? told.substr(0, told.size() - 2)
                                            : "The study was opened without its signal, which could not be read.",
                                        0),
                  0u)
            << app.messages[0];
        EXPECT_NE(app.messages[0].find("\n\nNothing was saved: this workstation does not save a study opened without "
                                       "its signal, so the stored study stays as it is."),
                  std::string::npos)
            << app.messages[0];
    }
}

// A study whose rows name signal files the data folder lacks but whose bytes this clinic's disk
// still keeps (set aside by a start, before a database copy that names them was put back): Open
// Study copies each back into its place, says once where from, and shows the study whole.
TEST_P(OpenStudyTest, FilesItsRowsNameThatWereSetAsideAreBroughtBackAndToldOnce)
{
    namespace fs = std::filesystem;
    RegisterSampler();
    TestDocument& doc = Document();
    NewStudy();
    const int id = SaveStudy(1, 800);
    SaveMeasurements(id);
    std::vector<fs::path> files;
    for (const QVariantList& row : doc.GetDatabase().Execute(QStringLiteral("GetSignalData2"), {id}).rows)
        files.push_back(SignalFilePath(ReadDataDirSetting(), row.value(2).toString()));
    ASSERT_EQ(files.size(), 3u);
    const fs::path aside = files[0].parent_path() / kSetAsideFolder;
    fs::create_directories(aside);
    std::string lines;
    for (const fs::path& file : files) {
        fs::rename(file, aside / file.filename());
        lines += (lines.empty() ? "" : "\n") + file.string() + ", from " + (aside / file.filename()).string();
    }

    app.messages.clear();
    doc.searchResult = IDOK;
    doc.searchedStudy = id;
    doc.OnOpenStudy();
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0], "Signal files the study's rows name were missing from the data folder, as after a "
                               "put-back of the database from an earlier copy. They were copied back, as they were, "
                               "from where they were kept:\n" +
                                   lines);
    EXPECT_EQ(doc.GetStudyId(), id);
    EXPECT_EQ(doc.GetRecordingLength(), 3000u);
    EXPECT_FALSE(doc.IsOpenedWithoutSignal());
    for (const fs::path& file : files) {
        EXPECT_TRUE(fs::exists(file)) << file;
        EXPECT_TRUE(fs::exists(aside / file.filename())) << "the copy it came from stays";
    }

    // In their place now: the next opening has nothing to tell.
    app.answer = IDNO;
    app.messages.clear();
    doc.OnOpenStudy();
    EXPECT_EQ(app.messages.size(), 1u);  // the question about the study shown before
    EXPECT_EQ(doc.GetRecordingLength(), 3000u);
}

// Two workstations on one database: the study was recorded by one whose data folder holds its
// signal files; the other opens it with a data folder of its own.
TEST_P(OpenStudyTest, AStudyWhoseFilesAreInAnotherWorkstationsDataFolderOpensWithoutItsSignalAndStaysAsStored)
{
    namespace fs = std::filesystem;
    RegisterSampler();
    TestDocument& doc = Document();
    const std::string recordedIn = (root.path() / "recorder" / "data" / "").string();
    const std::string hereIn = (root.path() / "reviewer" / "data" / "").string();
    SetSetting("DataDir", recordedIn.c_str());
    NewStudy();
    const int id = SaveStudy(1);
    SaveMeasurements(id);
    CZaveDatabase& db = doc.GetDatabase();
    // Its row holds its mark, as the recording workstation stores it.
    MarkUnmarkedStudyRows(db);
    // Everything the database and the recording folder hold of the study.
    const auto stored = [&] {
        std::vector<std::string> held;
        for (const char* query : {"SELECT * FROM Estudios WHERE ID = ?", "SELECT * FROM Etapa_Estudio WHERE estudio_id = ? ORDER BY ID",
                                  "SELECT * FROM SenalEtapa WHERE EstudioID = ? ORDER BY id"}) {
            QSqlQuery rows(db.Handle());
            rows.prepare(QString::fromLatin1(query));
            rows.addBindValue(id);
            EXPECT_TRUE(rows.exec());
            while (rows.next())
                for (int column = 0; column < rows.record().count(); ++column)
                    held.push_back(rows.value(column).toString().toStdString());
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(recordedIn)) {
            std::ifstream in(entry.path(), std::ios::binary);
            held.push_back(entry.path().filename().string() + ":" +
                           std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        return held;
    };
    const std::vector<std::string> before = stored();
    ASSERT_GT(before.size(), 3u);

    SetSetting("DataDir", hereIn.c_str());
    app.messages.clear();
    doc.searchResult = IDOK;
    doc.searchedStudy = id;
    doc.OnOpenStudy();
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0],
              "The study was opened without its signal: its signal files are not in this workstation's data folder\n" +
                  hereIn +
                  "\n\nA study recorded on another workstation opens with its signal only where the workstations share "
                  "one data folder (the setting DataDir).\n\nIts patient, data and stages were read; the recording is "
                  "empty. This workstation does not save a study opened without its signal, so the stored study stays "
                  "as it is.");
    EXPECT_EQ(doc.GetStudyId(), id);
    EXPECT_EQ(doc.GetRecordingLength(), 0u);
    EXPECT_TRUE(doc.IsOpenedWithoutSignal());
    // Its empty recording takes no new scan, whose Stop would save it over the stored study.
    EXPECT_FALSE(zave::scan::CanStart(doc.GetScanCommandState()));

    // Save, and closing the study once it was changed, say what is so.
    app.messages.clear();
    EXPECT_NE(doc.SaveStudy(), SaveOutcome::Stored);
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0],
              "The study was opened without its signal: its signal files are not in this workstation's data folder\n" +
                  hereIn +
                  "\n\nNothing was saved: this workstation does not save a study opened without its signal, so the "
                  "stored study stays as it is.");
    // Marked modified only (the print menu's end does so), it goes without a question: nothing
    // of it is lost. Changed by the user, closing asks first.
    doc.SetModifiedFlag(TRUE);
    app.messages.clear();
    EXPECT_TRUE(doc.LetStudyGo(CMervaneDoc::StudyLeaving::ClosingProgram));
    EXPECT_TRUE(app.messages.empty());
    doc.SetStudyChanged(TRUE);
    app.answer = IDNO;
    EXPECT_FALSE(doc.LetStudyGo(CMervaneDoc::StudyLeaving::ClosingProgram));
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_NE(app.messages[0].find(hereIn + "\n\nThis workstation does not save a study opened without its signal. "
                                            "The study stays in the database as it was stored"),
              std::string::npos)
        << app.messages[0];
    EXPECT_EQ(stored(), before);

    // Where the workstations share the folder, the study opens with its signal.
    SetSetting("DataDir", recordedIn.c_str());
    app.answer = IDYES;
    app.messages.clear();
    doc.searchedStudy = id;
    doc.OnOpenStudy();
    EXPECT_EQ(app.messages.size(), 1u);  // the question about the changed study shown before
    EXPECT_EQ(doc.GetRecordingLength(), 3000u);
    EXPECT_FALSE(doc.IsOpenedWithoutSignal());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(stored(), before);
}

// Two workstations on one database, each with a data folder of its own, number their signal
// files alike: a colleague's study names files this folder holds for a study of its own. Those
// are not the colleague's files, which are not here: told as a study whose files are elsewhere,
// whether this folder's files have other lengths or only other frames. Damaged files of this
// workstation's own study are still told as damaged, also where they have the colleague's lengths.
TEST_P(OpenStudyTest, AColleaguesStudyWhoseFileNumbersThisFolderUsesIsToldAsNotHere)
{
    RegisterSampler();
    TestDocument& doc = Document();
    NewStudy();
    const std::string hereIn = (root.path() / "reviewer" / "data" / "").string();
    const std::string notHere =
        "The study was opened without its signal: its signal files are not in this workstation's data folder\n" +
        hereIn +
        "\n\nA study recorded on another workstation opens with its signal only where the workstations share one "
        "data folder (the setting DataDir).\n\nIts patient, data and stages were read; the recording is empty. This "
        "workstation does not save a study opened without its signal, so the stored study stays as it is.";
    using Rows = std::vector<zave::testing::StoredRow>;
    const struct {
        const char* what;
        Rows ours;  // the colleague's study has the helper's three rows over frames 0 to 3000
    } cases[] = {
        {"files of other lengths", Rows{{0, 0, 1200, "Basal"}, {0, 1200, 3000, "Etapa 1"}}},
        {"files of the same lengths, of other frames", Rows{{0, 1, 1001, "Basal"}, {0, 1001, 1401, "Etapa 1"}}},
    };
    int firstFile = 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetSetting("DataDir", (root.path() / ("recorder-" + std::to_string(firstFile)) / "").string().c_str());
        const int theirs = SaveStudy(1, firstFile);
        SetSetting("DataDir", hereIn.c_str());
        const int ours = SaveStudy(1, firstFile, c.ours);
        SaveMeasurements(ours);
        firstFile += 10;
        app.messages.clear();
        doc.searchResult = IDOK;
        doc.searchedStudy = theirs;
        doc.OnOpenStudy();
        ASSERT_EQ(app.messages.size(), 1u);
        EXPECT_EQ(app.messages[0], notHere);
        EXPECT_EQ(doc.GetStudyId(), theirs);
        EXPECT_TRUE(doc.IsOpenedWithoutSignal());

        // Ours opens with its signal from the same files.
        app.messages.clear();
        doc.searchedStudy = ours;
        doc.OnOpenStudy();
        EXPECT_TRUE(app.messages.empty()) << app.messages.front();
        EXPECT_EQ(doc.GetRecordingLength(), DWORD(c.ours.back().end - c.ours.front().first));
        EXPECT_FALSE(doc.IsOpenedWithoutSignal());
        doc.SetModifiedFlag(FALSE);
    }

    // A byte changed in each of our files, which have the colleague's lengths: ours says that its
    // first file is not the one its row records.
    for (const int number : {firstFile - 10, firstFile - 9}) {
        std::fstream f(SignalFilePath(ReadDataDirSetting(), SignalFileName(number)),
                       std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(100);
        const char byte = char(f.get() ^ 0x20);
        f.seekp(100);
        f.put(byte);
    }
    app.messages.clear();
    doc.OnOpenStudy();
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0].rfind("The study was opened without its signal, which could not be read:\nThe signal "
                                    "file " + SignalFileName(firstFile - 10).toStdString() +
                                    " is not the file its record names",
                                    0),
              0u)
        << app.messages[0];
}

// A study opened with its signal whose measured beats the database does not keep says so once
// as it opens; beats that cannot be read are told with why. With them, nothing is said, and
// their working copy is in the measurements folder.
TEST_P(OpenStudyTest, AStudyOpenedWithoutItsMeasuredBeatsSaysWhy)
{
    RegisterSampler();
    TestDocument& doc = Document();
    NewStudy();
    const int id = SaveStudy(1);
    const std::string read = "\n\nIts signal, patient, data and stages were read; it shows no trends, and its pages "
                             "print no beat measurements.";
    const auto open = [&] {
        app.messages.clear();
        app.types.clear();
        app.answer = IDNO;  // the study shown before goes as it was stored
        doc.searchResult = IDOK;
        doc.searchedStudy = id;
        doc.OnOpenStudy();
        EXPECT_EQ(doc.GetStudyId(), id);
        EXPECT_EQ(doc.GetRecordingLength(), 3000u) << "opened with its signal";
        // What the open told, after the question about the study shown before.
        std::vector<std::string> told;
        for (std::size_t i = 0; i < app.messages.size(); ++i)
            if ((app.types[i] & 0xF) == MB_OK)
                told.push_back(app.messages[i]);
        return told;
    };

    EXPECT_EQ(open(), std::vector<std::string>{"The study was opened without its measured beats: the database keeps "
                                               "none for it." +
                                               read});
    EXPECT_FALSE(doc.AreMeasurementsLoaded());

    SaveMeasurements(id, std::string("\x05\x00\x00\x00", 4));  // five beats, none there
    EXPECT_EQ(open(), std::vector<std::string>{"The study was opened without its measured beats: what the database "
                                               "keeps of them could not be read (the file names 5 records but holds "
                                               "only 0)." +
                                               read});

    SaveMeasurements(id);
    EXPECT_TRUE(open().empty());
    EXPECT_TRUE(doc.AreMeasurementsLoaded());
    std::ifstream copy(CSignalAnalizer::MeasurementsFile(id), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}).size(), 4u + 5u * 852u);
}

// A study whose signal files were moved away opens without its signal and prints none of its
// ECG: a job that only draws it prints nothing and says why, and the full job leaves out the
// stage pages it planned with the signal, saying so, and keeps the report and the results.
TEST_P(OpenStudyTest, AStudyWhoseSignalFilesWereMovedAwayPrintsNoEcgPage)
{
    namespace fs = std::filesystem;
    RegisterSampler();
    TestDocument& doc = Document();
    const fs::path data = root.path() / "data";
    SetSetting("DataDir", (data / "").string().c_str());
    NewStudy();
    const int id = SaveStudy(0);
    SaveMeasurements(id);
    zave::print::PrintStudy& study = doc.GetPrintStudy();
    zave::print::TPrintJobState& job = study.GetPrintJobState();
    const auto open = [&] {
        app.answer = IDNO;  // the study shown before goes as it was stored
        doc.searchResult = IDOK;
        doc.searchedStudy = id;
        doc.OnOpenStudy();
        ASSERT_EQ(doc.GetStudyId(), id);
    };
    const auto command = [&](UINT id) { zave::print::ApplyPrintCommand(job.flags, int(id), false, false); };
    const auto pages = [&] {
        zave::print::PrintRun run(study);
        return run.Begin(RECT{0, 0, 21000, -29700});
    };
    constexpr UINT kFullPreview = 57609;
    open();
    ASSERT_FALSE(study.IsOpenedWithoutSignal());
    command(kFullPreview);
    const int whole = pages();
    const int stagePages = job.ecgStagePages + job.beatStagePages + job.tableStagePages + job.compareStagePages;
    ASSERT_GT(job.ecgStagePages, 0);
    EXPECT_EQ(zave::print::PagesLeftOut(study), std::nullopt);

    fs::rename(data, root.path() / "moved");
    open();
    ASSERT_TRUE(study.IsOpenedWithoutSignal());
    EXPECT_EQ(study.GetFrameCount(), 0u);
    // Print last 10 seconds and the ECG print preview (also of the full-disclosure review).
    const std::string why = "There is nothing to print: these pages draw the study's ECG, and the study was opened "
                            "without its signal. Its report, stage table and results print with \"Preview\" and "
                            "\"Standard Report Generator\".";
    for (const UINT ecg : {1062u, 33942u}) {
        command(ecg);
        EXPECT_EQ(zave::print::NothingToPrint(study), why) << ecg;
    }
    command(kFullPreview);
    EXPECT_EQ(zave::print::NothingToPrint(study), std::nullopt);
    EXPECT_EQ(zave::print::PagesLeftOut(study),
              "The stages' ECG and beat-measurement pages are left out: the study was opened without its signal. "
              "Its report, stage table and results print.");
    EXPECT_EQ(pages(), whole - stagePages);
    EXPECT_EQ(job.ecgStagePages + job.beatStagePages + job.tableStagePages + job.compareStagePages, 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, OpenStudyTest, ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL),
                         EngineName);

}  // namespace
}  // namespace document_test
