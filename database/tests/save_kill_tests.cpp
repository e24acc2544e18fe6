// A study save ended at each of its steps, as a kill or a power cut would end it, and what the
// next start finds; the database file removed under a save; a missing database at start; the
// files no row names set aside.
#include "zave/testing/database/db_test_support.h"

#include "zave/database/database_settings.h"
#include "zave/database/pending_sql.h"
#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"
#include "zave/testing/database_copies.h"
#include "save_kill_fixture.h"

#include <zave/registry.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>

extern char** environ;

using dbtest::DatabaseTest;

namespace {

namespace fs = std::filesystem;

class SaveKillTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (!IsSkipped())
            UseDataDir();
    }

    // The first save of a new study, committed; returns its id.
    int SaveFirst()
    {
        TStudyData s = savekill::Study(-1, AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QStringLiteral("7")),
                                       ReadBaseFileNumber());
        s.m_Side = savekill::Side(1);
        CEstudios writer(&db_);
        writer.SetNewStudy(TRUE);
        savekill::Recording recording(1);
        DWORD lastR = savekill::LastR(1);
        EXPECT_TRUE(writer.SaveStudy(s, savekill::Events(1), &recording, 0, lastR, lastR))
            << writer.m_strSaveError.toStdString();
        return s.m_nStudyId;
    }

    // The second save in a child process that ends at `step` (0: never); its exit code.
    int SaveAgainInChild(int studyId, int step)
    {
        return RunChild(std::to_string(studyId), std::to_string(PatientOf(studyId)), step);
    }
    // The road of the replaced files ("sweep" or "bring-back", of these studies) in a child
    // process that ends at `step`; its exit code.
    int RunRoadInChild(const char* road, const std::vector<int>& studies, int step)
    {
        std::string ids;
        for (int id : studies)
            ids += (ids.empty() ? "" : ",") + std::to_string(id);
        return RunChild(ids, "0", step, road);
    }
    int RunChild(const std::string& id, const std::string& patient, int step, const char* road = nullptr)
    {
        return WaitForChild(StartChild(id, patient, step, road));
    }
    pid_t StartChild(const std::string& id, const std::string& patient, int step, const char* road = nullptr)
    {
        const std::string engine = GetParam() == DatabaseEngine::SQLite ? "sqlite" : "postgresql";
        const std::string database =
            GetParam() == DatabaseEngine::SQLite ? settings_.sqliteFile.string() : pgDatabase_.toStdString();
        const std::string at = std::to_string(step);
        std::vector<char*> args = {const_cast<char*>(ZAVE_SAVE_CHILD), const_cast<char*>(engine.c_str()),
                                   const_cast<char*>(database.c_str()), const_cast<char*>(id.c_str()),
                                   const_cast<char*>(patient.c_str()), const_cast<char*>(at.c_str()),
                                   const_cast<char*>(road), nullptr};
        pid_t pid = 0;
        return ::posix_spawn(&pid, ZAVE_SAVE_CHILD, nullptr, nullptr, args.data(), environ) == 0 ? pid : -1;
    }
    static int WaitForChild(pid_t pid)
    {
        if (pid < 0)
            return -1;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The highest number of a signal file in the folder or set aside.
    int HighestNumberOnDisk() const
    {
        int highest = 0;
        for (const fs::path& folder : {SignalFolder(), SignalFolder() / kSetAsideFolder})
            for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
                const std::string name = entry.path().filename().string();
                const std::string digits = name.substr(0, name.find('.'));
                if (digits.size() == 8 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                    highest = std::max(highest, std::stoi(digits));
            }
        return highest;
    }

    int PatientOf(int studyId)
    {
        QSqlQuery q = Sql(QStringLiteral("SELECT paciente_id FROM Estudios WHERE ID = ?"), {studyId});
        return q.next() ? q.value(0).toInt() : -1;
    }

    // What opening the study serves: the frames handed to the recording store (empty when the
    // read failed), and its stage rows' heart rates.
    std::vector<std::int16_t> OpenSignal(int studyId)
    {
        TStudyData study;
        savekill::Recording store(0);
        if (!CDB_DataEstudios(&db_).ReadStageFiles(studyId, study, &store))
            return {};
        return store.loaded;
    }
    // What the study keeps beside its rows, as opening it reads it.
    StudySideData OpenSide(int studyId)
    {
        return ReadStudySideData(db_, studyId, ReadStudyRowMarks(db_, studyId).studyMark);
    }

    // The start-up steps that follow an interrupted run.
    void Restart()
    {
        const ReplayOutcome replayed = ReplayPendingSql(db_);
        EXPECT_EQ(replayed.executed + replayed.kept + replayed.rejected, 0);
        const SetAsideOutcome swept = SetAsideUnnamedSignalFiles(db_, std::chrono::seconds(0));
        EXPECT_TRUE(swept.error.isEmpty()) << swept.error.toStdString();
    }
};

TEST_P(SaveKillTest, ASaveEndedAtAnyStepLeavesTheStoredStudyOrTheWholeNewSave)
{
    // The two outcomes a save may have, from a run that is not ended.
    const int reference = SaveFirst();
    const std::vector<std::int16_t> before = OpenSignal(reference);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(OpenSide(reference), savekill::Side(1));
    ASSERT_EQ(SaveAgainInChild(reference, 0), 0);
    const std::vector<std::int16_t> after = OpenSignal(reference);
    ASSERT_FALSE(after.empty());
    ASSERT_NE(before, after);
    EXPECT_EQ(OpenSide(reference), savekill::Side(2));
    const std::vector<int> ratesBefore = {90, 91, 92};
    const std::vector<int> ratesAfter = {140, 141, 142, 143};
    EXPECT_EQ(HeartRates(reference), ratesAfter);

    int ended = 0;
    int kept = 0;
    for (int step = 1;; ++step) {
        SCOPED_TRACE("ended at step " + std::to_string(step));
        const int study = SaveFirst();
        const int exit = SaveAgainInChild(study, step);
        ASSERT_TRUE(exit == savekill::kEndedAtStep || exit == 0) << exit;
        Restart();
        const std::vector<std::int16_t> served = OpenSignal(study);
        // The side data go with the signal served: both as stored, or both as saved.
        if (served == after) {
            EXPECT_EQ(HeartRates(study), ratesAfter);
            EXPECT_EQ(OpenSide(study), savekill::Side(2));
            ++kept;
        } else {
            EXPECT_EQ(served, before) << "neither the stored signal nor the new one";
            EXPECT_EQ(HeartRates(study), ratesBefore);
            EXPECT_EQ(OpenSide(study), savekill::Side(1));
        }
        EXPECT_EQ(FilesInFolder(), NamedByRows()) << "a file no row names is still in the folder";
        EXPECT_GE(HighestNumberGiven(SignalFolder()).value_or(0), HighestNumberOnDisk())
            << "a file took a number before it was recorded as given";
        if (exit == 0)
            break;
        ++ended;
        ASSERT_LT(step, 200) << "the save never ran to its end";
    }
    EXPECT_GE(ended, 20);
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, ended + 1);
}

// The road of the files a save replaced ended at any step, as a kill would end it: setting them
// aside a day after the save, and, once a copy of the database taken before the save is put
// back, bringing them back; then the next start, or the next opening, runs it to its end. Every
// committed study opens whole all along, no file a row names is ever there but whole, and every
// recording the copy names stays on the disk and comes back.
TEST_P(SaveKillTest, TheRoadOfTheReplacedFilesEndedAtAnyStepLosesNoRecordingACopyNames)
{
    const std::vector<int> studies = {SaveFirst(), SaveFirst(), SaveFirst()};
    const std::vector<std::int16_t> before = OpenSignal(studies[0]);
    ASSERT_FALSE(before.empty());
    std::map<QString, signal_file::Check> named;
    for (const QString& name : NamedByRows())
        named[name] = *signal_file::CheckOfFile(SignalFolder() / name.toStdString());
    const fs::path copy = dir_->path() / "night-copy";
    ASSERT_EQ(dbtest::CopyDatabase(settings_, copy), "");
    for (int study : studies)
        ASSERT_EQ(SaveAgainInChild(study, 0), 0);
    const std::vector<std::int16_t> after = OpenSignal(studies[0]);
    ASSERT_NE(after, before);

    // The folder as each road finds it, put back before each run; the replaced files a day old.
    const fs::path kept = dir_->path() / "signal-before-the-road";
    const auto keep = [&] {
        fs::remove_all(kept);
        fs::copy(SignalFolder(), kept, fs::copy_options::recursive);
    };
    const auto restore = [&] {
        fs::remove_all(SignalFolder());
        fs::copy(kept, SignalFolder(), fs::copy_options::recursive);
        for (const auto& [name, check] : named) {
            std::error_code ec;
            fs::last_write_time(SignalFolder() / name.toStdString(),
                                fs::file_time_type::clock::now() - kReplacedSignalKept, ec);
        }
    };
    // Each recording the copy names is whole in some file of the folder or of the set-aside
    // folder, and a file under a name the copy gives is that file's whole.
    const auto nothingLost = [&](const std::string& when) {
        std::set<std::pair<std::int64_t, std::uint32_t>> onDisk;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(SignalFolder())) {
            const std::optional<signal_file::Check> check =
                entry.is_regular_file() ? signal_file::CheckOfFile(entry.path()) : std::nullopt;
            if (check)
                onDisk.insert({check->length, check->crc});
        }
        for (const auto& [name, check] : named) {
            EXPECT_TRUE(onDisk.count({check.length, check.crc})) << when << ": " << name.toStdString();
            const fs::path place = SignalFolder() / name.toStdString();
            if (fs::exists(place)) {
                EXPECT_EQ(signal_file::CheckOfFile(place), check) << when << ": " << name.toStdString();
            }
        }
    };
    // The road in a child ended at each of its steps in turn, from the folder as kept; what it
    // left is checked, and again once `finish` ran it to its end.
    const auto endAtEachStep = [&](const char* road, const std::function<void(const std::string&)>& check,
                                   const std::function<void()>& finish) -> int {
        int ended = 0;
        for (int step = 1;; ++step) {
            const std::string when = std::string(road) + " ended at step " + std::to_string(step);
            restore();
            const int exit = RunRoadInChild(road, studies, step);
            EXPECT_TRUE(exit == savekill::kEndedAtStep || exit == 0) << when << ": " << exit;
            check(when);
            nothingLost(when);
            finish();
            nothingLost(when + ", then run to its end");
            if (exit != savekill::kEndedAtStep)
                return ended;
            ++ended;
            EXPECT_LT(step, 100) << road << " never ran to its end";
            if (step >= 100)
                return ended;
        }
    };
    keep();
    const int sweepSteps = endAtEachStep(
        "sweep",
        [&](const std::string& when) {
            for (int study : studies)
                EXPECT_EQ(OpenSignal(study), after) << when;
        },
        [&] {
            EXPECT_TRUE(SetAsideUnnamedSignalFiles(db_).error.isEmpty());
            EXPECT_EQ(FilesInFolder(), NamedByRows());
        });
    // Each replaced file set aside, and the set-aside copies of one recording but one removed.
    EXPECT_GE(sweepSteps, 9 + 6);

    ASSERT_EQ(dbtest::PutBackDatabase(settings_, copy), "");
    keep();
    const int bringBackSteps = endAtEachStep(
        "bring-back",
        [&](const std::string& when) {
            for (int study : studies) {
                const std::vector<std::int16_t> served = OpenSignal(study);
                EXPECT_TRUE(served.empty() || served == before) << when;
            }
        },
        [&] {
            for (int study : studies) {
                EXPECT_TRUE(BringBackSignalFiles(db_, study).failed.empty());
                EXPECT_EQ(OpenSignal(study), before);
            }
            // The next start takes away what an ended copy left.
            Restart();
            for (const fs::directory_entry& entry : fs::directory_iterator(SignalFolder()))
                EXPECT_EQ(entry.path().filename().string().find(".bringing-back."), std::string::npos)
                    << entry.path();
        });
    // Each file copied, then put in its place.
    EXPECT_GE(bringBackSteps, 2 * 9);
}

// Two workstations save new studies into one folder at the same moment, each with a counter that
// lags behind every number given, while files of a study replaced a day ago are set aside: no
// number is taken by both, none that was set aside is taken again, and every study opens with its
// own recording.
TEST_P(SaveKillTest, TwoWorkstationsSavingAtOnceIntoOneFolderNeverTakeOneNumber)
{
    const int replaced = SaveFirst();
    const std::set<QString> setAside = NamedByRows();
    ASSERT_EQ(SaveAgainInChild(replaced, 0), 0);
    for (const QString& name : setAside)
        fs::last_write_time(SignalFolder() / name.toStdString(), fs::file_time_type::clock::now() - kReplacedSignalKept);
    ASSERT_EQ(SetAsideUnnamedSignalFiles(db_).setAside.size(), setAside.size());

    constexpr int kStudies = 6;
    const std::string first = std::to_string(AddPatient(QStringLiteral("Rui"), QStringLiteral("Sa"), QStringLiteral("1")));
    const std::string second = std::to_string(AddPatient(QStringLiteral("Eva"), QStringLiteral("Paz"), QStringLiteral("2")));
    const pid_t deskA = StartChild("100," + std::to_string(kStudies), first, 0, "new-studies");
    const pid_t deskB = StartChild("200," + std::to_string(kStudies), second, 0, "new-studies");
    EXPECT_EQ(WaitForChild(deskA), 0);
    EXPECT_EQ(WaitForChild(deskB), 0);

    std::map<QString, int> studyOf;
    QSqlQuery rows = Sql(QStringLiteral("SELECT EstudioID, DataPath FROM SenalEtapa"));
    while (rows.next()) {
        const QString name = rows.value(1).toString();
        const auto [at, once] = studyOf.emplace(name, rows.value(0).toInt());
        EXPECT_TRUE(once) << name.toStdString() << " is named by studies " << at->second << " and "
                          << rows.value(0).toInt();
        EXPECT_FALSE(setAside.count(name)) << name.toStdString() << " was set aside";
    }
    std::set<std::vector<std::int16_t>> recordings;
    QSqlQuery studies = Sql(QStringLiteral("SELECT ID FROM Estudios WHERE paciente_id IN (?, ?)"),
                            {std::stoi(first), std::stoi(second)});
    int opened = 0;
    while (studies.next()) {
        const int study = studies.value(0).toInt();
        const std::vector<std::int16_t> signal = OpenSignal(study);
        EXPECT_FALSE(signal.empty()) << "study " << study;
        recordings.insert(signal);
        ++opened;
    }
    EXPECT_EQ(opened, 2 * kStudies);
    EXPECT_EQ(recordings.size(), std::size_t(2 * kStudies));
}

// The embedded database's file: a server database has none to lose.
class DatabaseFileTest : public SaveKillTest {};

TEST_P(DatabaseFileTest, ASaveIntoADatabaseFileRemovedMeanwhileFailsAndTheNextStartSaysSo)
{
    const int study = SaveFirst();
    EXPECT_TRUE(db_.IsSameDatabaseFile());
    fs::remove(settings_.sqliteFile);
    QString why;
    EXPECT_FALSE(db_.IsSameDatabaseFile(&why));
    EXPECT_TRUE(why.contains(QString::fromStdString(settings_.sqliteFile.string()))) << why.toStdString();

    TStudyData s = savekill::StoredStudy(db_, study, PatientOf(study));
    CEstudios writer(&db_);
    savekill::Recording recording(2);
    DWORD lastR = savekill::LastR(2);
    EXPECT_FALSE(writer.SaveStudy(s, savekill::Events(2), &recording, 0, lastR, lastR));
    EXPECT_EQ(writer.m_strSaveError, why);
    EXPECT_EQ(s.m_nStudyId, study);
    // The stored study's files are all still there, and none of the failed save's.
    EXPECT_EQ(FilesInFolder().size(), 3u);

    // A file replaced by another of the same name is no longer the database either.
    db_.Close();
    EXPECT_EQ(db_.OpenAtStart(settings_), CZaveDatabase::StartResult::FileMissing);
    EXPECT_EQ(db_.MissingFile(), settings_.sqliteFile);
    EXPECT_FALSE(db_.IsOpen());
    EXPECT_FALSE(fs::exists(settings_.sqliteFile));
    // The user chose a new empty database.
    ASSERT_TRUE(db_.Open(settings_));
    ASSERT_TRUE(db_.CreateSchema());
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 0);
    db_.Close();
    EXPECT_EQ(db_.OpenAtStart(settings_), CZaveDatabase::StartResult::Opened);
    const fs::path other = settings_.sqliteFile.string() + ".other";
    fs::copy_file(settings_.sqliteFile, other);
    fs::rename(other, settings_.sqliteFile);
    EXPECT_FALSE(db_.IsSameDatabaseFile());
    CZaveDatabase::Transaction transaction(db_);
    EXPECT_THROW(transaction.Commit(), CDBException);
}

TEST_P(DatabaseFileTest, ADatabaseFileNeverOpenedHereIsMadeAtStart)
{
    db_.Close();
    DatabaseSettings elsewhere = settings_;
    elsewhere.sqliteFile = dir_->path() / "new" / "first.db";
    EXPECT_EQ(db_.OpenAtStart(elsewhere), CZaveDatabase::StartResult::Opened);
    EXPECT_TRUE(fs::exists(elsewhere.sqliteFile));
    EXPECT_EQ(ReadRecordedDatabaseFile(), elsewhere.sqliteFile);
}

TEST_P(SaveKillTest, FilesNoRowNamesAreSetAsideOnlyWhenOldEnoughAndNeverDeleted)
{
    const int study = SaveFirst();
    const std::set<QString> stored = FilesInFolder();
    ASSERT_EQ(stored.size(), 3u);
    const QString storedName = *stored.begin();
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(SignalFolder() / name, std::ios::binary) << bytes;
    };
    auto age = [&](const std::string& name) {
        fs::last_write_time(SignalFolder() / name, fs::file_time_type::clock::now() - kReplacedSignalKept);
    };
    write("00009001", "orphan");
    age("00009001");
    write("00009002", "young orphan");
    write("00009003", "named by a pending row");
    age("00009003");
    write("notes.txt", "not a signal file");
    age("notes.txt");
    AppendPendingSql(db_, PendingRecord::Entry(QStringLiteral("RecordCheckedSignalFile"),
                                               {PendingValue{study, {}}, PendingValue{QStringLiteral("00009003"), {}},
                                                PendingValue{-1, {}}, PendingValue{1, {}}, PendingValue{2, {}}}));
    // An older version's unfinished save: the stored file moved aside, a new one in its place.
    const std::string storedFile = storedName.toStdString();
    const std::string storedBytes = [&] {
        std::ifstream in(SignalFolder() / storedFile, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    fs::rename(SignalFolder() / storedFile, SignalFolder() / (storedFile + ".previous"));
    write(storedFile, "the unfinished save's");
    write("00009004.previous", "an old copy no row names");
    age("00009004.previous");

    const SetAsideOutcome swept = SetAsideUnnamedSignalFiles(db_);
    EXPECT_TRUE(swept.error.isEmpty());
    const fs::path aside = SignalFolder() / kSetAsideFolder;
    std::set<fs::path> expected = {aside / "00009001", aside / (storedFile + ".replaced"), aside / "00009004.previous"};
    EXPECT_EQ(std::set<fs::path>(swept.setAside.begin(), swept.setAside.end()), expected);
    EXPECT_EQ(swept.restored, std::vector<fs::path>{SignalFolder() / storedFile});
    std::set<QString> left = stored;
    left.insert({QStringLiteral("00009002"), QStringLiteral("00009003"), QStringLiteral("notes.txt")});
    EXPECT_EQ(FilesInFolder(), left);
    EXPECT_FALSE(OpenSignal(study).empty());
    std::ifstream restored(SignalFolder() / storedFile, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(restored), {}), storedBytes);

    // A second file of a name already set aside keeps both.
    write("00009001", "orphan again");
    age("00009001");
    const SetAsideOutcome again = SetAsideUnnamedSignalFiles(db_);
    EXPECT_EQ(again.setAside, std::vector<fs::path>{aside / "00009001.2"});
    EXPECT_TRUE(fs::exists(aside / "00009001"));

    // The folder keeps one copy of each content: a repeat of a file set aside, and a copy of a
    // stored study's file, go; what only the folder holds stays.
    write("00009005", "orphan again");
    age("00009005");
    write("00009006", storedBytes);
    age("00009006");
    write("00009007", storedBytes.substr(0, storedBytes.size() - 1) + char(storedBytes.back() ^ 1));
    age("00009007");
    const SetAsideOutcome third = SetAsideUnnamedSignalFiles(db_);
    EXPECT_EQ(std::set<fs::path>(third.removedCopies.begin(), third.removedCopies.end()),
              (std::set<fs::path>{aside / "00009005", aside / "00009006"}));
    for (const char* name : {"00009001", "00009001.2", "00009007", "00009004.previous"})
        EXPECT_TRUE(fs::exists(aside / name)) << name;
    EXPECT_FALSE(OpenSignal(study).empty());
}

// A set-aside file goes only when another file keeps its bytes: not a link to it, not a second
// name of it, not the file a row's path leads back to, and nothing beyond a link in the folder's
// place.
TEST_P(SaveKillTest, TheSweepNeverRemovesTheOnlyCopyOfAContent)
{
    const int study = SaveFirst();
    const std::set<QString> names = FilesInFolder();
    ASSERT_EQ(names.size(), 3u);
    std::vector<std::string> stored;
    for (const QString& name : names)
        stored.push_back(name.toStdString());
    auto bytesOf = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const fs::path aside = SignalFolder() / kSetAsideFolder;

    // The set-aside folder is a link to a folder elsewhere that holds a copy of a stored file.
    const fs::path elsewhere = dir_->path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::copy_file(SignalFolder() / stored[2], elsewhere / "00009030");
    fs::create_directory_symlink(elsewhere, aside);
    EXPECT_TRUE(SetAsideUnnamedSignalFiles(db_, std::chrono::seconds(0)).removedCopies.empty());
    EXPECT_TRUE(fs::exists(elsewhere / "00009030"));
    fs::remove(aside);

    // The first stored file lives in the set-aside folder under its own name, and the name in
    // the signal folder is a link to it; the second has a second name there.
    fs::create_directories(aside);
    fs::rename(SignalFolder() / stored[0], aside / stored[0]);
    fs::create_symlink(fs::path(kSetAsideFolder) / stored[0], SignalFolder() / stored[0]);
    fs::create_hard_link(SignalFolder() / stored[1], aside / "00009020");
    // A row of another study names a set-aside file by a path the reader refuses.
    const std::string onlyHere = "only here";
    std::ofstream(aside / "00009021", std::ios::binary) << onlyHere;
    const int otherStudy = [&] {
        QSqlQuery q = Sql(QStringLiteral("INSERT INTO Estudios (tipo_estudio) VALUES (1) RETURNING ID"));
        return q.next() ? q.value(0).toInt() : -1;
    }();
    ASSERT_GT(otherStudy, 0);
    Sql(QStringLiteral("INSERT INTO SenalEtapa (EstudioID, DataPath, EtapaID, DataLength, DataCrc) VALUES (?, ?, -1, ?, ?)"),
        {otherStudy, QStringLiteral("set-aside/00009021"), int(onlyHere.size()),
         int(signal_file::Crc32(onlyHere.data(), onlyHere.size()))});
    const std::string firstBytes = bytesOf(aside / stored[0]);

    const SetAsideOutcome swept = SetAsideUnnamedSignalFiles(db_, std::chrono::seconds(0));
    EXPECT_TRUE(swept.error.isEmpty()) << swept.error.toStdString();
    EXPECT_TRUE(swept.removedCopies.empty());
    for (const std::string& name : {stored[0], std::string("00009020"), std::string("00009021")})
        EXPECT_TRUE(fs::exists(aside / name)) << name;
    EXPECT_EQ(bytesOf(SignalFolder() / stored[0]), firstBytes);
    EXPECT_FALSE(OpenSignal(study).empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, SaveKillTest, ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL),
                         dbtest::EngineLabel);
INSTANTIATE_TEST_SUITE_P(Embedded, DatabaseFileTest, ::testing::Values(DatabaseEngine::SQLite), dbtest::EngineLabel);

}  // namespace
