// Saving a whole study: the stretch each event keeps, the rows and files of a save, and a
// save that cannot be kept.
#include "zave/testing/database/db_test_support.h"

#include "zave/database/database_settings.h"
#include "zave/database/pending_sql.h"
#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"

#include "zave/exercise/ergo_event_table.h"
#include "zave/testing/step_hooks.h"
#include "save_kill_fixture.h"

#include <zave/registry.h>
#include <zave/resources.h>

#include <fstream>
#include <set>
#include <functional>
#include <iterator>
#include <tuple>

using dbtest::DatabaseTest;
using zave::testing::FakeSamplerBlocks;
using zave::testing::WordOf;

namespace {

TErgoEvent Event(int time, int stage, const char* name = "Etapa")
{
    TErgoEvent e;
    e.time = time;
    e.stage = stage;
    e.name = name;
    e.systolic = stage < 0 ? 0 : 120 + stage;
    e.diastolic = stage < 0 ? 0 : 80;
    e.heartRate = 90 + stage;
    e.mets = stage < 0 ? -1 : 35 + stage;
    e.loadText = stage > 0 ? "2.7 km/h" : "";
    return e;
}

std::vector<TErgoEvent> TestEvents()
{
    return {Event(0, 0, "Basal"), Event(180000, 1, "Stage 1"), Event(200000, -1, "Dolor"),
            Event(360000, 2, "Stage 2"), Event(400000, 3, "Recovery")};
}

TEST(StudySave, StretchesOfEachSaveFormat)
{
    const struct {
        int format;
        int seconds;
        DWORD lastR;
        std::vector<TStageStretch> stretches;
        DWORD lastRAfter;
    } cases[] = {
        // Whole stages; the comment is skipped when the end of stage 1 is sought.
        {0, 0, 410000, {{0, 180000}, {180000, 360000}, {0, 0}, {360000, 400000}, {400000, 410000}}, 410000},
        // The last 10 s of each stage.
        {1, 10, 410000, {{170000, 180000}, {350000, 360000}, {0, 0}, {390000, 400000}, {400000, 410000}}, 410000},
        // 60 s: a stage shorter than that keeps all of it.
        {2, 60, 410000, {{120000, 180000}, {300000, 360000}, {0, 0}, {360000, 400000}, {400000, 410000}}, 410000},
        // The last R wave lies before the last event: the last analysed frame ends it.
        {0, 0, 395000, {{0, 180000}, {180000, 360000}, {0, 0}, {360000, 400000}, {400000, 405000}}, 405000},
    };
    for (const auto& c : cases) {
        DWORD lastR = c.lastR;
        EXPECT_EQ(PlanStageStretches(TestEvents(), {}, false, c.format, c.seconds, lastR, 405000), c.stretches)
            << c.format << " " << c.lastR;
        EXPECT_EQ(lastR, c.lastRAfter);
    }
    // A comment in the last stage ends nothing, whether the test is under way or not: the stage keeps
    // its stretch to the last R wave.
    std::vector<TErgoEvent> commented = TestEvents();
    commented.push_back(Event(405000, -1, "ST"));
    DWORD lastR = 410000;
    EXPECT_EQ(PlanStageStretches(commented, {}, false, 0, 0, lastR, 0), (std::vector<TStageStretch>{
        {0, 180000}, {180000, 360000}, {0, 0}, {360000, 400000}, {400000, 410000}, {0, 0}}));
    // A stored study's own first frames are used.
    const std::vector<int> joined = {0, 10000, 20000, 20000, 30000};
    EXPECT_EQ(PlanStageStretches(TestEvents(), joined, true, 1, 10, lastR, 0)[1], (TStageStretch{10000, 20000}));
}

class StudySaveTest : public DatabaseTest {
protected:
    TStudyData NewStudy()
    {
        TStudyData s;
        s.m_nStudyId = -1;
        s.m_Date = QDateTime(QDate(2024, 5, 2), QTime(9, 0, 0));
        s.m_nPatientId = AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QStringLiteral("7"));
        s.m_strProtocolName = QStringLiteral("Bruce");
        s.m_nStudyType = 1;
        s.m_nBaseFileNumber = ReadBaseFileNumber();
        return s;
    }
    // Three stages of 1000, 2000 and 1500 frames with a comment between the first two.
    static std::vector<TErgoEvent> Events()
    {
        return {Event(0, 0, "Basal"), Event(500, -1, ""), Event(1000, 1, "Stage 1"), Event(3000, 2, "Stage 2")};
    }
    std::string FileBytes(int number)
    {
        std::ifstream in(SignalFilePath(ReadDataDirSetting(), SignalFileName(number)), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    int LastFileName()
    {
        CRegKey key;
        key.Open(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE\\General", KEY_READ);
        DWORD value = 0;
        key.QueryDWORDValue("Last_FileName", value);
        return int(value);
    }
};

TEST_P(StudySaveTest, ASavedStudyHasItsRowsAndSignalFilesAndASecondSaveUpdatesThem)
{
    UseDataDir();
    FakeSamplerBlocks sampler(5000);
    TStudyData s = NewStudy();
    const int base = s.m_nBaseFileNumber;
    CEstudios writer(&db_);
    writer.SetNewStudy(TRUE);
    DWORD lastR = 4500;
    ASSERT_TRUE(writer.SaveStudy(s, Events(), &sampler, 0, lastR, 4600)) << writer.m_strSaveError.toStdString();
    EXPECT_GT(s.m_nStudyId, 0);
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 1);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio"), QStringLiteral("estudio_id = ?"), {s.m_nStudyId}), 4);
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa"), QStringLiteral("EstudioID = ?"), {s.m_nStudyId}), 4);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio"), QStringLiteral("tipo_entrada = 2")), 1);  // the empty comment
    EXPECT_EQ(LastFileName(), base + 4);
    EXPECT_EQ(s.m_FirstFrames, (std::vector<int>{0, 500, 1000, 3000}));

    // Stage 1 keeps frames 1000 to 3000: the length word, then 16 bytes a frame, the first
    // frame's words 0 and 1 leading.
    const std::string stage1 = FileBytes(base + 2);
    ASSERT_EQ(stage1.size(), 4u + 2000u * 16u);
    EXPECT_EQ(stage1.substr(0, 4), std::string("\x00\xFA\x00\x00", 4));  // 2000 * 32 = 64000
    const auto word = [&](std::size_t at) {
        return std::int16_t(std::uint8_t(stage1[at]) | std::uint8_t(stage1[at + 1]) << 8);
    };
    EXPECT_EQ(word(4), WordOf(1000, 0));
    EXPECT_EQ(word(6), WordOf(1000, 1));
    EXPECT_EQ(word(4 + 1999 * 16 + 14), WordOf(2999, 14));
    EXPECT_EQ(FileBytes(base + 1), std::string(4, '\0'));  // a comment keeps no signal

    // Read back: the joined stretches land in the recording store.
    TStudyData loaded;
    ASSERT_TRUE(CDB_DataEstudios(&db_).ReadStageFiles(s.m_nStudyId, loaded, &sampler));
    EXPECT_EQ(loaded.m_FramesPerFile, (std::vector<int>{1000, 0, 2000, 1500}));
    EXPECT_EQ(sampler.loaded[std::size_t(1000) * 16 + 8], WordOf(1000, 8));

    // The same study again, one event longer: existing rows updated, the new one inserted; the
    // signal goes to the next free numbers, and the files it replaced stay in their place, as
    // just replaced, for the start to set aside a day later.
    // Written two days ago.
    for (int i = 0; i < 4; ++i)
        std::filesystem::last_write_time(SignalFilePath(ReadDataDirSetting(), SignalFileName(base + i)),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
    std::vector<TErgoEvent> more = Events();
    more.back().heartRate = 140;
    more.push_back(Event(4200, 3, "Recovery"));
    DWORD lastR2 = 4800;
    ASSERT_TRUE(writer.SaveStudy(s, more, &sampler, WORD(base + 3), lastR2, 4800));
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 1);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio")), 5);
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa")), 5);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio"), QStringLiteral("pulsaciones = 140")), 1);
    const int second = base + 4;
    EXPECT_EQ(s.m_nBaseFileNumber, second);
    EXPECT_EQ(LastFileName(), second + 5);
    EXPECT_EQ(FileBytes(second + 3).size(), 4u + 1200u * 16u);
    std::vector<std::filesystem::path> replaced;
    for (int i = 0; i < 4; ++i) {
        replaced.push_back(SignalFilePath(ReadDataDirSetting(), SignalFileName(base + i)));
        EXPECT_TRUE(std::filesystem::exists(replaced.back())) << i;
    }
    EXPECT_TRUE(SetAsideUnnamedSignalFiles(db_).setAside.empty());
    for (const std::filesystem::path& file : replaced)
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - kReplacedSignalKept);
    EXPECT_EQ(SetAsideUnnamedSignalFiles(db_).setAside.size(), 4u);
    TStudyData again;
    ASSERT_TRUE(CDB_DataEstudios(&db_).ReadStageFiles(s.m_nStudyId, again, &sampler));
    EXPECT_EQ(again.m_nBaseFileNumber, second);
    EXPECT_EQ(again.m_FramesPerFile, (std::vector<int>{1000, 0, 2000, 1200, 600}));
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_P(StudySaveTest, ASaveThatCannotBeKeptLeavesWhatWasStoredBefore)
{
    UseDataDir();
    FakeSamplerBlocks sampler(5000);
    TStudyData s = NewStudy();
    const int base = s.m_nBaseFileNumber;
    const int lastNumber = LastFileName();
    CEstudios writer(&db_);

    // A first save whose last stretch lies beyond the recording writes nothing at all.
    writer.SetNewStudy(TRUE);
    DWORD beyond = 9000;
    EXPECT_FALSE(writer.SaveStudy(s, Events(), &sampler, 0, beyond, 9000));
    EXPECT_FALSE(writer.m_strSaveError.isEmpty());
    EXPECT_EQ(s.m_nStudyId, -1);
    EXPECT_TRUE(writer.m_bNewStudy);
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 0);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio")), 0);
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa")), 0);
    EXPECT_FALSE(std::filesystem::exists(SignalFilePath(ReadDataDirSetting(), SignalFileName(base))));
    EXPECT_EQ(LastFileName(), lastNumber);

    // Its numbers were recorded as given before its first file was made: the save that is kept
    // takes the next ones.
    DWORD lastR = 4500;
    ASSERT_TRUE(writer.SaveStudy(s, Events(), &sampler, 0, lastR, 4500));
    const int first = s.m_nBaseFileNumber;
    EXPECT_EQ(first, base + 4);
    const std::string basalBefore = FileBytes(first);
    const std::string lastBefore = FileBytes(first + 3);

    // A second save, over other signal, rewrites the first files, then fails on its last stretch.
    for (std::int16_t& w : sampler.store)
        w = std::int16_t(w ^ 0x55);
    std::vector<TErgoEvent> changed = Events();
    changed.front().heartRate = 150;
    changed.push_back(Event(4200, 3, "Recovery"));
    DWORD lastR2 = 7000;
    EXPECT_FALSE(writer.SaveStudy(s, changed, &sampler, WORD(first + 3), lastR2, 7000));
    const int second = first + 4;  // the numbers the second save took
    EXPECT_TRUE(writer.m_strSaveError.contains(SignalFileName(second + 4))) << writer.m_strSaveError.toStdString();
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio")), 4);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio"), QStringLiteral("pulsaciones = 150")), 0);
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa")), 4);
    EXPECT_EQ(FileBytes(first), basalBefore);
    EXPECT_EQ(FileBytes(first + 3), lastBefore);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(std::filesystem::exists(SignalFilePath(ReadDataDirSetting(), SignalFileName(second + i)))) << i;
    EXPECT_EQ(LastFileName(), first + 4);
    EXPECT_EQ(s.m_nBaseFileNumber, first);
}

// A save writes over the study's row only while the row still holds the study's own mark: a row
// that the database gave to another study (it came back from an older copy), with a mark or
// without one (an earlier version wrote it), or that is gone is left alone, and the study is
// stored as a new one; a row an earlier version stored for this study takes its mark. A record
// that read the row while it had no mark (its write refused) holds the mark derived from the
// files the row named; one without any mark proves no row its own.
TEST_P(StudySaveTest, ASaveWritesOverItsStudysRowOnlyWhileTheRowIsStillThatStudy)
{
    UseDataDir();
    enum class Record { Own, DerivedWhenRead, None };
    const struct {
        const char* what;
        std::vector<const char*> changes;  // done to the stored rows before the next save
        bool same;                         // the next save updates that row
        bool other;                        // the row then holds another study
        Record record = Record::Own;
        bool othersFiles = false;          // the row names files of another study (copies of ours)
    } cases[] = {
        {"the row as the save left it", {}, true, false},
        {"a row an older version stored, read while it had no mark",
         {"UPDATE Estudios SET StudyMark = NULL, SaveMark = NULL WHERE ID = ?"}, true, false, Record::DerivedWhenRead},
        {"the same, corrected since by an earlier version",
         {"UPDATE Estudios SET StudyMark = NULL, SaveMark = NULL, paciente_id = paciente_id + 1000, fecha = NULL "
          "WHERE ID = ?"},
         true, false, Record::DerivedWhenRead},
        {"ours, put back from a copy taken before it had a mark", {"UPDATE Estudios SET StudyMark = NULL WHERE ID = ?"},
         true, false},
        {"the same, the record holding no mark", {"UPDATE Estudios SET StudyMark = NULL, SaveMark = NULL WHERE ID = ?"},
         false, true, Record::None},
        {"a row that holds another study",
         {"UPDATE Estudios SET StudyMark = 'another', SaveMark = 'theirs', solicitante = 'Dr B' WHERE ID = ?"}, false,
         true},
        {"a row an earlier version wrote for another study, without a mark",
         {"UPDATE Estudios SET StudyMark = NULL, SaveMark = NULL, solicitante = 'Dr B' WHERE ID = ?",
          "UPDATE SenalEtapa SET DataPath = DataPath || 'b' WHERE EstudioID = ?"},
         false, true, Record::Own, true},
        {"the same, the record read while ours had no mark",
         {"UPDATE Estudios SET StudyMark = NULL, SaveMark = NULL, solicitante = 'Dr B' WHERE ID = ?",
          "UPDATE SenalEtapa SET DataPath = DataPath || 'b' WHERE EstudioID = ?"},
         false, true, Record::DerivedWhenRead, true},
        {"a row that is gone",
         {"DELETE FROM SenalEtapa WHERE EstudioID = ?", "DELETE FROM Etapa_Estudio WHERE estudio_id = ?",
          "DELETE FROM Estudios WHERE ID = ?"},
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSamplerBlocks sampler(5000);
        TStudyData s = NewStudy();
        CEstudios writer(&db_);
        writer.SetNewStudy(TRUE);
        DWORD lastR = 4500;
        ASSERT_TRUE(writer.SaveStudy(s, Events(), &sampler, 0, lastR, 4600));
        const int first = s.m_nStudyId;
        EXPECT_FALSE(s.m_strStudyMark.isEmpty());
        const std::set<QString> firstFiles = NamedByRows();
        // A record that read the row while it had no marks knows it by its files.
        if (c.record == Record::DerivedWhenRead) {
            s.m_strStudyMark = DerivedRowMark(db_, first);
            s.m_KnownVersions = {StudyRowVersion(db_, first, QString())};
        } else if (c.record == Record::None) {
            s.m_strStudyMark.clear();
        }
        for (const char* change : c.changes)
            Sql(QString::fromLatin1(change), {first});
        if (c.othersFiles) {
            QSqlQuery named = Sql(QStringLiteral("SELECT DataPath FROM SenalEtapa WHERE EstudioID = ?"), {first});
            while (named.next()) {
                const QString name = named.value(0).toString().chopped(1);
                std::filesystem::copy_file(SignalFilePath(ReadDataDirSetting(), name),
                                           SignalFilePath(ReadDataDirSetting(), name + u'b'));
            }
        }
        const int rowsBefore = Count(QStringLiteral("Etapa_Estudio"), QStringLiteral("estudio_id = ?"), {first});

        std::vector<TErgoEvent> again = Events();
        again.back().heartRate = 140;
        DWORD lastR2 = 4500;
        ASSERT_TRUE(writer.SaveStudy(s, again, &sampler, 0, lastR2, 4600)) << writer.m_strSaveError.toStdString();
        EXPECT_EQ(s.m_nStudyId == first, c.same);
        EXPECT_EQ(writer.m_nNoLongerOurs, c.same ? 0 : first);
        EXPECT_EQ(writer.m_bOtherStudyInRow, c.other);
        EXPECT_EQ(HeartRates(s.m_nStudyId).back(), 140);
        QSqlQuery mark = Sql(QStringLiteral("SELECT StudyMark FROM Estudios WHERE ID = ?"), {s.m_nStudyId});
        ASSERT_TRUE(mark.next());
        EXPECT_EQ(mark.value(0).toString(), s.m_strStudyMark);
        EXPECT_FALSE(s.m_strStudyMark.isEmpty());
        if (!c.same) {
            // The other study's rows and files are as they were.
            EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio"), QStringLiteral("estudio_id = ?"), {first}), rowsBefore);
            EXPECT_EQ(Count(QStringLiteral("Estudios"), QStringLiteral("ID = ? AND solicitante = 'Dr B'"), {first}),
                      c.other && c.record != Record::None ? 1 : 0);
            for (const QString& name : firstFiles)
                EXPECT_TRUE(std::filesystem::exists(SignalFilePath(ReadDataDirSetting(), name)));
        }
        for (const QString& name : NamedByRows())
            EXPECT_TRUE(std::filesystem::exists(SignalFilePath(ReadDataDirSetting(), name))) << name.toStdString();
    }
}

// Two workstations (two connections to one database) hold one study that a version before the
// marks stored: the first to open it gives its row its mark and the second reads that mark, or,
// having read the study before it had one, knows it by the mark its files give. Every save goes
// to the one study and neither is told of another study; the second save meets the version the
// first one wrote and replaces it only once the user agrees.
TEST_P(StudySaveTest, TwoHoldersOfAStudyStoredWithoutAMarkSaveOneStudy)
{
    UseDataDir();
    CZaveDatabase other;
    ASSERT_TRUE(other.Open(settings_)) << other.LastError().toStdString();
    for (bool secondReadBeforeTheMark : {false, true}) {
        const char* what = secondReadBeforeTheMark ? "the second read it without a mark" : "both opened it";
        TStudyData stored = NewStudy();
        ASSERT_TRUE(savekill::SaveAsAnEarlierVersion(other, stored, 1)) << what;
        auto opened = [&](CZaveDatabase& db) {
            TStudyData read;
            EXPECT_TRUE(CDB_Estudios(&db).GetStudyData4(stored.m_nStudyId, read)) << what;
            TStudyData s = savekill::Study(stored.m_nStudyId, stored.m_nPatientId, stored.m_nBaseFileNumber);
            s.m_strStudyMark = read.m_strStudyMark;
            s.m_KnownVersions = read.m_KnownVersions;
            s.m_bStoredStudy = 1;
            return s;
        };
        // A holder that read the row while it had no mark, its write refused, holds the mark the
        // row's files give.
        TStudyData second = savekill::Study(stored.m_nStudyId, stored.m_nPatientId, stored.m_nBaseFileNumber);
        second.m_bStoredStudy = 1;
        second.m_strStudyMark = DerivedRowMark(other, stored.m_nStudyId);
        second.m_KnownVersions = {StudyRowVersion(other, stored.m_nStudyId, QString())};
        if (!secondReadBeforeTheMark)
            second = opened(other);
        TStudyData first = opened(db_);
        for (auto [db, study, save] : {std::tuple{&db_, &first, 1}, std::tuple{&other, &second, 2}}) {
            CEstudios writer(db);
            savekill::Recording recording(save);
            DWORD lastR = savekill::LastR(save);
            // The second save meets the first one's version, which it never read: it writes
            // nothing until the user agrees to replace that version.
            if (save == 2) {
                EXPECT_FALSE(writer.SaveStudy(*study, savekill::Events(save), &recording, 0, lastR, lastR)) << what;
                ASSERT_TRUE(writer.m_conflict && writer.m_conflict->rows) << what << ": " << writer.m_strSaveError.toStdString();
                EXPECT_TRUE(writer.m_strSaveError.isEmpty()) << what;
                EXPECT_EQ(HeartRates(stored.m_nStudyId).back(), savekill::Events(1).back().heartRate) << what;
                study->m_strReplaceVersion = *writer.m_conflict->rows;
            }
            ASSERT_TRUE(writer.SaveStudy(*study, savekill::Events(save), &recording, 0, lastR, lastR))
                << what << ": " << writer.m_strSaveError.toStdString();
            EXPECT_EQ(writer.m_nNoLongerOurs, 0) << what;
            EXPECT_EQ(study->m_nStudyId, stored.m_nStudyId) << what;
        }
        EXPECT_EQ(Count(QStringLiteral("Estudios"), QStringLiteral("paciente_id = ?"), {stored.m_nPatientId}), 1)
            << what;
        EXPECT_EQ(HeartRates(stored.m_nStudyId).size(), savekill::Events(2).size()) << what;
        EXPECT_EQ(HeartRates(stored.m_nStudyId).back(), savekill::Events(2).back().heartRate) << what;
        EXPECT_EQ(first.m_strStudyMark, second.m_strStudyMark) << what;
        for (const QString& name : NamedByRows())
            EXPECT_TRUE(std::filesystem::exists(SignalFilePath(ReadDataDirSetting(), name))) << what;
    }
}

TEST_P(StudySaveTest, AStudyRowTheDatabaseRefusesFailsTheSaveAndQueuesNothing)
{
    UseDataDir();
    FakeSamplerBlocks sampler(5000);
    TStudyData s = NewStudy();
    const int base = s.m_nBaseFileNumber;
    s.m_strPrintConfig = QString(51, u'c');  // longer than the column
    CEstudios writer(&db_);
    writer.SetNewStudy(TRUE);
    DWORD lastR = 2500;
    const std::vector<TErgoEvent> events = {Event(0, 0, "Basal"), Event(1000, 1, "Stage 1")};
    // The reason is told in the user's language.
    const auto english = zave::resources::GetResourceLibrary();
    const auto spanish = zave::resources::LoadLanguageLibrary("ZAVE-Esp");
    ASSERT_TRUE(spanish.library) << spanish.error;
    zave::resources::SetResourceLibrary(spanish.library);
    const BOOL saved = writer.SaveStudy(s, events, &sampler, 0, lastR, 2500);
    zave::resources::SetResourceLibrary(english);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(writer.m_strSaveError.startsWith(QStringLiteral("La base de datos rechazó la fila del estudio: ")))
        << writer.m_strSaveError.toStdString();
    EXPECT_EQ(s.m_nStudyId, -1);
    EXPECT_TRUE(writer.m_bNewStudy);
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 0);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio")), 0);
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa")), 0);
    EXPECT_TRUE(db_.PendingFile().ReadAll().empty());
    EXPECT_FALSE(std::filesystem::exists(SignalFilePath(ReadDataDirSetting(), SignalFileName(base))));

    // A writer that lost its new-study flag has no row to write stages under: it fails too.
    CEstudios later(&db_);
    later.SetNewStudy(FALSE);
    EXPECT_FALSE(later.SaveStudy(s, events, &sampler, 0, lastR, 2500));
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio"), QStringLiteral("estudio_id = -1")), 0);

    // Put right, the same study saves whole under its own id.
    s.m_strPrintConfig = QStringLiteral("Config A");
    ASSERT_TRUE(writer.SaveStudy(s, events, &sampler, 0, lastR, 2500)) << writer.m_strSaveError.toStdString();
    EXPECT_GT(s.m_nStudyId, 0);
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio"), QStringLiteral("estudio_id = ?"), {s.m_nStudyId}), 2);
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa"), QStringLiteral("EstudioID = ?"), {s.m_nStudyId}), 2);
    EXPECT_TRUE(db_.PendingFile().ReadAll().empty());
}

// A trigger that refuses every row of one kind of statement on a table, and its removal.
void RefuseRows(bool postgres, const QString& table, const QString& event, bool refuse,
                const std::function<void(const QString&)>& sql)
{
    const QString name = QStringLiteral("refuse_%1_%2").arg(table, event);
    if (!refuse) {
        sql(postgres ? QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table) : QStringLiteral("DROP TRIGGER %1").arg(name));
        return;
    }
    if (postgres) {
        sql(QStringLiteral("CREATE OR REPLACE FUNCTION zave_refuse() RETURNS trigger AS $$ "
                           "BEGIN RAISE EXCEPTION 'refused by the test'; END $$ LANGUAGE plpgsql"));
        sql(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION zave_refuse()")
                .arg(name, event, table));
    } else {
        sql(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                .arg(name, event, table));
    }
}

TEST_P(StudySaveTest, AStageOrFileRowTheDatabaseRefusesFailsTheSaveAndQueuesNothing)
{
    UseDataDir();
    FakeSamplerBlocks sampler(5000);
    const bool postgres = GetParam() == DatabaseEngine::PostgreSQL;
    const auto sql = [this](const QString& text) { Sql(text); };
    // What the database holds of the stored studies, and the signal files they name.
    const auto stored = [this] {
        QStringList rows;
        for (const char* query : {"SELECT ID, pulsaciones, descripcion FROM Etapa_Estudio ORDER BY ID",
                                  "SELECT EstudioID, DataPath, EtapaID FROM SenalEtapa ORDER BY ID"}) {
            QSqlQuery q = Sql(QString::fromLatin1(query));
            while (q.next())
                rows << QStringLiteral("%1|%2|%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        }
        return rows;
    };
    const struct {
        const char* what;
        QString table;
        QString event;
        bool resave;       // refused on a second save of a stored study
        bool longName;     // a stage name longer than its column instead of a trigger
    } cases[] = {
        {"stage row inserted", QStringLiteral("Etapa_Estudio"), QStringLiteral("INSERT"), false, false},
        {"stage name too long", QString(), QString(), false, true},
        {"file row inserted", QStringLiteral("SenalEtapa"), QStringLiteral("INSERT"), false, false},
        {"stage row updated", QStringLiteral("Etapa_Estudio"), QStringLiteral("UPDATE"), true, false},
        {"file row replaced", QStringLiteral("SenalEtapa"), QStringLiteral("UPDATE"), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TStudyData s = NewStudy();
        CEstudios writer(&db_);
        writer.SetNewStudy(TRUE);
        std::vector<TErgoEvent> events = {Event(0, 0, "Basal"), Event(1000, 1, "Stage 1")};
        DWORD lastR = 2500;
        std::vector<std::filesystem::path> storedFiles;
        if (c.resave) {
            ASSERT_TRUE(writer.SaveStudy(s, events, &sampler, 0, lastR, 2500)) << writer.m_strSaveError.toStdString();
            for (int i = 0; i < 2; ++i)
                storedFiles.push_back(SignalFilePath(ReadDataDirSetting(), SignalFileName(s.m_nBaseFileNumber + i)));
            events[1].heartRate = 150;
            events[1].name = "Stage 1 again";
        }
        const QStringList before = stored();
        const int studyBefore = s.m_nStudyId;
        const int studiesBefore = Count(QStringLiteral("Estudios"));
        const int next = std::max(ReadBaseFileNumber(), s.m_nBaseFileNumber);
        if (c.longName)
            events[1].name = std::string(300, 'x');
        else
            RefuseRows(postgres, c.table, c.event, true, sql);

        EXPECT_FALSE(writer.SaveStudy(s, events, &sampler, 0, lastR, 2500));
        EXPECT_FALSE(writer.m_strSaveError.isEmpty());
        EXPECT_EQ(s.m_nStudyId, studyBefore);
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(Count(QStringLiteral("Estudios")), studiesBefore);
        EXPECT_TRUE(db_.PendingFile().ReadAll().empty());
        EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().toStdString();
        for (int i = 0; i < 2; ++i)
            EXPECT_FALSE(std::filesystem::exists(SignalFilePath(ReadDataDirSetting(), SignalFileName(next + i)))) << i;
        for (const auto& file : storedFiles)
            EXPECT_TRUE(std::filesystem::exists(file)) << file;

        // Once the database takes the rows, the same study saves whole.
        if (!c.longName)
            RefuseRows(postgres, c.table, c.event, false, sql);
        else
            events[1].name = "Stage 1";
        ASSERT_TRUE(writer.SaveStudy(s, events, &sampler, 0, lastR, 2500)) << writer.m_strSaveError.toStdString();
        EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio"), QStringLiteral("estudio_id = ?"), {s.m_nStudyId}), 2);
        EXPECT_EQ(Count(QStringLiteral("SenalEtapa"), QStringLiteral("EstudioID = ?"), {s.m_nStudyId}), 2);
        EXPECT_TRUE(db_.PendingFile().ReadAll().empty());
    }
}

// Without a language library every text of a failure is empty: the save still fails, says
// why in a text of its own, and stores nothing.
TEST_P(StudySaveTest, ASaveFailsByItsResultEvenWhenItsTextsAreEmpty)
{
    UseDataDir();
    FakeSamplerBlocks sampler(5000);
    struct WithoutTexts {
        std::shared_ptr<const zave::resources::LanguageLibrary> texts = zave::resources::GetResourceLibrary();
        WithoutTexts() { zave::resources::SetResourceLibrary(nullptr); }
        ~WithoutTexts() { zave::resources::SetResourceLibrary(texts); }
    } withoutTexts;
    ASSERT_TRUE(FormatResourceString(5417).empty());
    const struct {
        const char* what;
        int baseFileNumber;  // 0: the study's own
        DWORD lastR;
    } cases[] = {
        {"a stretch beyond the recording", 0, 9000},
        {"no free file numbers", 99999998, 4500},
    };
    for (const auto& c : cases) {
        TStudyData s = NewStudy();
        if (c.baseFileNumber)
            s.m_nBaseFileNumber = c.baseFileNumber;
        const int lastNumber = LastFileName();
        CEstudios writer(&db_);
        writer.SetNewStudy(TRUE);
        DWORD lastR = c.lastR;
        EXPECT_FALSE(writer.SaveStudy(s, Events(), &sampler, 0, lastR, c.lastR)) << c.what;
        EXPECT_FALSE(writer.m_strSaveError.isEmpty()) << c.what;
        EXPECT_EQ(s.m_nStudyId, -1) << c.what;
        EXPECT_TRUE(writer.m_bNewStudy) << c.what;
        EXPECT_EQ(Count(QStringLiteral("Estudios")), 0) << c.what;
        EXPECT_EQ(Count(QStringLiteral("SenalEtapa")), 0) << c.what;
        EXPECT_EQ(LastFileName(), lastNumber) << c.what;
    }
}

CZaveDatabase* g_removeFolderOf = nullptr;

// Removes the signal folder once the save's transaction is open, after its files were written.
void RemoveSignalFolderInTransaction(int)
{
    if (g_removeFolderOf && g_removeFolderOf->InTransaction()) {
        g_removeFolderOf = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(SignalFilePath(ReadDataDirSetting(), SignalFileName(1)).parent_path(), ec);
    }
}

TEST_P(StudySaveTest, ASignalFolderRemovedBeforeTheCommitFailsTheSave)
{
    UseDataDir();
    FakeSamplerBlocks sampler(5000);
    TStudyData s = NewStudy();
    // Its patient is gone too: the save that is not kept stores no patient either.
    const int patient = s.m_nPatientId;
    s.m_PatientRow = ReadPatientRow(db_, patient);
    Sql(QStringLiteral("DELETE FROM Pacientes WHERE ID = ?"), {patient});
    CEstudios writer(&db_);
    writer.SetNewStudy(TRUE);
    DWORD lastR = 4500;
    g_removeFolderOf = &db_;
    zave::testing::SetSaveStepHook(&RemoveSignalFolderInTransaction);
    const BOOL saved = writer.SaveStudy(s, Events(), &sampler, 0, lastR, 4500);
    zave::testing::SetSaveStepHook(nullptr);
    g_removeFolderOf = nullptr;
    EXPECT_FALSE(saved);
    EXPECT_TRUE(writer.m_strSaveError.contains(QStringLiteral("no longer"))) << writer.m_strSaveError.toStdString();
    EXPECT_EQ(s.m_nStudyId, -1);
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 0);
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa")), 0);
    EXPECT_EQ(Count(QStringLiteral("Pacientes")), 0);
    EXPECT_EQ(s.m_nPatientId, patient);
    EXPECT_EQ(writer.m_nPatientStoredAgainFrom, 0);
}

// A study's patient is the person whose row holds the mark the holder read with the patient's
// row, whatever number, names and patient ID text the person has when the save writes the study's
// row: at the first save, at a later one and where the study is stored anew. Where no row holds the
// mark (the database lost the person), the person is stored again with it, once, and said so;
// another person is never taken for the patient, even under the patient's number, names and ID
// text, or a placeholder ID text many share. A held row without a mark keeps its number.
TEST_P(StudySaveTest, AStudysPatientIsThePersonOfTheMarkTheHolderRead)
{
    UseDataDir();
    enum class When { FirstSave, LaterSave, StoredAnew };
    enum class Patient { Same, Found, StoredAgain, KeptNumber };
    const bool postgres = GetParam() == DatabaseEngine::PostgreSQL;
    // What happens to the patient's row (its number given) before the save.
    const auto rename = [this](const char* first, const char* family) {
        return [=, this](int id) {
            Sql(QStringLiteral("UPDATE Pacientes SET nombre = ?, apellido = ? WHERE ID = ?"),
                {QString::fromLatin1(first), QString::fromLatin1(family), id});
        };
    };
    const auto newIdText = [this](const char* dni) {
        return [=, this](int id) {
            Sql(QStringLiteral("UPDATE Pacientes SET dni = ? WHERE ID = ?"), {QString::fromLatin1(dni), id});
        };
    };
    const auto lose = [this](int id) { Sql(QStringLiteral("DELETE FROM Pacientes WHERE ID = ?"), {id}); };
    // A put-back hands the number to another person, of the very same names and ID text.
    const auto giveNumberToAnother = [this, postgres](int id) {
        QSqlQuery held = Sql(QStringLiteral("SELECT nombre, apellido, dni FROM Pacientes WHERE ID = ?"), {id});
        ASSERT_TRUE(held.next());
        const QVariantList same = {id, held.value(0), held.value(1), held.value(2)};
        held.finish();
        Sql(QStringLiteral("DELETE FROM Pacientes WHERE ID = ?"), {id});
        Sql(QStringLiteral("INSERT INTO Pacientes (ID, nombre, apellido, dni) %1 VALUES (?, ?, ?, ?)")
                .arg(postgres ? QStringLiteral("OVERRIDING SYSTEM VALUE") : QString()),
            same);
    };
    // Another workstation stored the person again meanwhile: the mark under another number.
    const auto storeAgainElsewhere = [this](int id) {
        QSqlQuery held = Sql(QStringLiteral("SELECT nombre, apellido, dni, PatientMark FROM Pacientes WHERE ID = ?"), {id});
        ASSERT_TRUE(held.next());
        const QVariantList same = {held.value(0), held.value(1), held.value(2), held.value(3)};
        held.finish();
        Sql(QStringLiteral("DELETE FROM Pacientes WHERE ID = ?"), {id});
        Sql(QStringLiteral("INSERT INTO Pacientes (nombre, apellido, dni, PatientMark) VALUES (?, ?, ?, ?)"), same);
    };
    using Change = std::function<void(int)>;
    const struct {
        const char* what;
        const char* dni;               // the held patient's ID text ("" for none)
        std::vector<const char*> others;  // ID texts of other persons stored beside
        std::vector<Change> changes;
        When when;
        Patient patient;
        bool heldWithoutMark = false;  // the holder read the row before it had a mark
    } cases[] = {
        {"no ID text, the name corrected", "", {}, {rename("Anna", "Lima")}, When::FirstSave, Patient::Same},
        {"no ID text, a family name added", "", {}, {rename("Ana", "Lima Souza")}, When::LaterSave, Patient::Same},
        {"no ID text, both names corrected", "", {}, {rename("Anna", "Souza")}, When::StoredAnew, Patient::Same},
        {"the ID text corrected", "P-1", {}, {newIdText("P-2")}, When::FirstSave, Patient::Same},
        {"the ID text and the name corrected", "P-1", {}, {newIdText("P-2"), rename("Anna", "Lima")},
         When::LaterSave, Patient::Same},
        {"the ID text taken away", "P-1", {}, {newIdText("")}, When::StoredAnew, Patient::Same},
        {"a placeholder ID text many share", "0", {"0", "0"}, {}, When::FirstSave, Patient::Same},
        {"the row gone", "P-1", {}, {lose}, When::FirstSave, Patient::StoredAgain},
        {"the row gone, no ID text", "", {}, {lose}, When::LaterSave, Patient::StoredAgain},
        {"the row gone with the study", "P-1", {}, {lose}, When::StoredAnew, Patient::StoredAgain},
        {"the number given to another person of the same names and ID text", "P-1", {}, {giveNumberToAnother},
         When::FirstSave, Patient::StoredAgain},
        {"the same, the study stored anew", "", {}, {giveNumberToAnother}, When::StoredAnew, Patient::StoredAgain},
        {"another person of the same ID text, the row gone", "P-1", {"P-1"}, {lose}, When::FirstSave,
         Patient::StoredAgain},
        {"a placeholder ID text many share, the row gone", "0", {"0", "0"}, {lose}, When::LaterSave,
         Patient::StoredAgain},
        {"the person stored again under another number meanwhile", "P-1", {}, {storeAgainElsewhere},
         When::FirstSave, Patient::Found},
        {"the same, names corrected since", "", {}, {storeAgainElsewhere, rename("Anna", "Lima")}, When::StoredAnew,
         Patient::Found},
        {"a held row without a mark, the row gone", "P-1", {}, {lose}, When::FirstSave, Patient::KeptNumber, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSamplerBlocks sampler(5000);
        TStudyData s = NewStudy();
        const int patient = s.m_nPatientId;
        Sql(QStringLiteral("UPDATE Pacientes SET dni = ? WHERE ID = ?"), {QString::fromLatin1(c.dni), patient});
        std::set<int> others;
        for (const char* dni : c.others)
            others.insert(AddPatient(QStringLiteral("Rui"), QStringLiteral("Costa"), QString::fromLatin1(dni)));
        s.m_PatientRow = ReadPatientRow(db_, patient);
        ASSERT_TRUE(s.m_PatientRow);
        const QString mark = s.m_PatientRow->value(patient_row::kMark).toString();
        ASSERT_FALSE(mark.isEmpty());
        if (c.heldWithoutMark)
            (*s.m_PatientRow)[patient_row::kMark] = QVariant();
        CEstudios writer(&db_);
        writer.SetNewStudy(TRUE);
        // Each save changes a reading, so that it writes the study's row.
        int saves = 0;
        const auto save = [&] {
            std::vector<TErgoEvent> events = Events();
            events.back().heartRate += ++saves;
            DWORD lastR = 4500;
            return writer.SaveStudy(s, events, &sampler, 0, lastR, 4600);
        };
        if (c.when != When::FirstSave) {
            ASSERT_TRUE(save()) << writer.m_strSaveError.toStdString();
        }
        if (c.when == When::StoredAnew) {
            // Lost to a put-back: no deletion of it is recorded.
            ASSERT_EQ(CDB_Estudios(&db_).DeleteStudy(s.m_nStudyId), 1);
            Sql(QStringLiteral("DELETE FROM DeletedStudies"));
        }
        for (const Change& change : c.changes)
            change(patient);
        ASSERT_FALSE(HasFatalFailure());
        const int moved = ReadPatientOfMark(db_, mark) ? ReadPatientOfMark(db_, mark)->id : 0;
        const int patientsBefore = Count(QStringLiteral("Pacientes"));

        ASSERT_TRUE(save()) << writer.m_strSaveError.toStdString();
        EXPECT_EQ(writer.m_nNoLongerOurs > 0, c.when == When::StoredAnew);
        const bool storedAgain = c.patient == Patient::StoredAgain;
        EXPECT_EQ(writer.m_nPatientStoredAgainFrom, storedAgain ? patient : 0);
        EXPECT_EQ(Count(QStringLiteral("Pacientes")), patientsBefore + (storedAgain ? 1 : 0));
        switch (c.patient) {
        case Patient::Same:
        case Patient::KeptNumber: EXPECT_EQ(s.m_nPatientId, patient); break;
        case Patient::Found: EXPECT_EQ(s.m_nPatientId, moved); break;
        case Patient::StoredAgain: EXPECT_NE(s.m_nPatientId, patient); break;
        }
        EXPECT_EQ(others.count(s.m_nPatientId), 0u);
        // The study's row names that patient, the person the holder read, whose mark one row holds.
        QSqlQuery row = Sql(QStringLiteral("SELECT paciente_id FROM Estudios WHERE ID = ?"), {s.m_nStudyId});
        ASSERT_TRUE(row.next());
        EXPECT_EQ(row.value(0).toInt(), s.m_nPatientId);
        row.finish();
        EXPECT_EQ(Count(QStringLiteral("Pacientes"), QStringLiteral("PatientMark = ?"), {mark}),
                  c.patient == Patient::KeptNumber ? 0 : 1);
        if (c.patient != Patient::KeptNumber) {
            const std::optional<QVariantList> stored = ReadPatientRow(db_, s.m_nPatientId);
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->value(patient_row::kMark).toString(), mark);
            // Stored again as the holder read the person.
            if (storedAgain) {
                EXPECT_EQ(*stored, *s.m_PatientRow);
            }
        }

        // A later save stores nobody again and finds the same person.
        const int patientNow = s.m_nPatientId;
        ASSERT_TRUE(save()) << writer.m_strSaveError.toStdString();
        EXPECT_EQ(writer.m_nPatientStoredAgainFrom, 0);
        EXPECT_EQ(s.m_nPatientId, patientNow);
        EXPECT_EQ(Count(QStringLiteral("Pacientes")), patientsBefore + (storedAgain ? 1 : 0));
    }
}

// A folder whose record of the numbers given cannot take the save's numbers, or whose files set
// aside cannot be read for theirs (a file stands in its place): the save gives none, makes no
// file, stores nothing, and says where.
TEST_P(StudySaveTest, ASaveWhoseNumbersCannotBeRecordedOrCheckedFailsAndSaysWhere)
{
    UseDataDir();
    const struct {
        const char* folder;
        const char* said;
    } cases[] = {
        {kNumbersGivenFolder, "cannot be recorded in the folder "},
        {kSetAsideFolder, "The folder "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        std::filesystem::remove_all(SignalFolder());
        std::filesystem::create_directories(SignalFolder());
        std::ofstream(SignalFolder() / c.folder) << "not a folder";
        FakeSamplerBlocks sampler(5000);
        TStudyData s = NewStudy();
        CEstudios writer(&db_);
        writer.SetNewStudy(TRUE);
        DWORD lastR = 4500;
        EXPECT_FALSE(writer.SaveStudy(s, Events(), &sampler, 0, lastR, 4500));
        const std::string folder = (SignalFolder() / c.folder).string();
        EXPECT_NE(writer.m_strSaveError.toStdString().find(c.said + folder), std::string::npos)
            << writer.m_strSaveError.toStdString();
        EXPECT_EQ(s.m_nStudyId, -1);
        EXPECT_EQ(Count(QStringLiteral("Estudios")), 0);
        EXPECT_EQ(FilesInFolder(), std::set<QString>{QString::fromLatin1(c.folder)});
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, StudySaveTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), dbtest::EngineLabel);

}  // namespace
