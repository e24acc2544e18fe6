// The night's copy of the database and of the data folder, taken while a program saves, and put
// back: every study the copy holds opens with its recording. The files a save replaced stay a
// day for it, then go aside at start, and come back into their place when a database put back
// names them.
#include "zave/testing/database/db_test_support.h"

#include "zave/database/database_settings.h"
#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"
#include "zave/testing/database_copies.h"
#include "save_kill_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

using dbtest::DatabaseTest;

namespace {

namespace fs = std::filesystem;

class NightCopyTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            UseDataDir();
    }

    TStudyData NewStudy()
    {
        return savekill::Study(-1, AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QStringLiteral("7")),
                               ReadBaseFileNumber());
    }
    // A save of the study with readings of its own, and the recording `recording` (its own too,
    // unless given).
    void Save(TStudyData& s, int readings, int recording = 0)
    {
        CEstudios writer(&db_);
        writer.SetNewStudy(s.m_nStudyId < 0);
        savekill::Recording store(recording ? recording : readings);
        std::vector<TErgoEvent> events = savekill::Events(1);
        for (TErgoEvent& e : events)
            e.heartRate = 60 + readings + e.stage;
        DWORD lastR = savekill::LastR(1);
        EXPECT_TRUE(writer.SaveStudy(s, events, &store, 0, lastR, lastR)) << writer.m_strSaveError.toStdString();
    }

    // What opening a study reads: its recording (empty when it could not be read) and the heart
    // rates of its stages.
    struct Opened {
        std::vector<std::int16_t> recording;
        std::vector<int> rates;
        bool operator==(const Opened&) const = default;
        friend void PrintTo(const Opened& opened, std::ostream* os)
        {
            *os << opened.recording.size() << " words of recording, rates " << ::testing::PrintToString(opened.rates);
        }
    };
    Opened Open(int studyId)
    {
        TStudyData study;
        savekill::Recording store(0);
        Opened opened;
        if (CDB_DataEstudios(&db_).ReadStageFiles(studyId, study, &store))
            opened.recording = store.loaded;
        opened.rates = HeartRates(studyId);
        return opened;
    }

    fs::path Copy(const std::string& name) const { return copies_.path() / name; }
    static void CopyFolder(const fs::path& from, const fs::path& to,
                           fs::copy_options how = fs::copy_options::none)
    {
        fs::create_directories(to);
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks | how);
    }
    std::vector<QString> FilesOf(int studyId)
    {
        std::vector<QString> names;
        for (const QVariantList& row : db_.Execute(QStringLiteral("GetSignalData2"), {studyId}).rows)
            names.push_back(row.value(2).toString());
        return names;
    }
    // The files of the folder a day old, as the files a save replaced are at the next day's start.
    void ADayLater(const std::vector<QString>& names)
    {
        for (const QString& name : names)
            fs::last_write_time(SignalFolder() / name.toStdString(), fs::file_time_type::clock::now() - kReplacedSignalKept);
    }
    static std::string Bytes(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    zave::testing::TempDir copies_;
};

// The README's night copy, taken while a program saves its studies again and again: the
// database's copy between two saves, the data folder's some saves later. Put back, with the
// folder's copy or over the live folder, every study the database's copy holds opens as the copy
// holds it, with its recording and its stages, and nothing needs bringing back.
TEST_P(NightCopyTest, ACopyTakenWhileAProgramSavesPutsBackEveryStudyItHoldsWithItsRecording)
{
    int saves = 0;
    for (const bool folderToo : {true, false}) {
        SCOPED_TRACE(folderToo ? "the database and the data folder put back" : "the database alone put back");
        const std::string night = folderToo ? "night-1" : "night-2";
        std::vector<TStudyData> studies(3);
        for (TStudyData& s : studies)
            s = NewStudy();
        const auto saveAll = [&] {
            for (TStudyData& s : studies)
                Save(s, ++saves);
        };
        saveAll();
        saveAll();
        Save(studies[0], ++saves);
        ASSERT_EQ(dbtest::CopyDatabase(settings_, Copy(night)), "");
        std::map<int, Opened> held;
        for (const TStudyData& s : studies)
            held[s.m_nStudyId] = Open(s.m_nStudyId);
        Save(studies[1], ++saves);
        saveAll();
        CopyFolder(SignalFolder(), Copy(night + "-signal"));
        saveAll();
        ASSERT_FALSE(HasFailure());

        ASSERT_EQ(dbtest::PutBackDatabase(settings_, Copy(night)), "");
        if (folderToo) {
            fs::remove_all(SignalFolder());
            CopyFolder(Copy(night + "-signal"), SignalFolder());
        }
        for (const auto& [id, opened] : held) {
            const SignalBringBack brought = BringBackSignalFiles(db_, id);
            EXPECT_TRUE(brought.brought.empty()) << id;
            EXPECT_TRUE(brought.failed.empty()) << id;
            ASSERT_FALSE(opened.recording.empty());
            EXPECT_EQ(Open(id), opened) << id;
        }
        EXPECT_TRUE(messages_.messages.empty());
    }
}

// The files a save replaced stay in their place a day after that save, then the start sets them
// aside, keeping one copy of each recording. A database put back from a copy that names them
// brings them back, once, from wherever this clinic's disk holds the very bytes each row records.
TEST_P(NightCopyTest, ReplacedFilesGoAsideADayAfterTheirSaveAndComeBackForACopyThatNamesThem)
{
    TStudyData other = NewStudy();
    TStudyData same = NewStudy();
    Save(other, 1);
    Save(same, 2);
    // Written two days ago: their day runs from the save that replaces them.
    for (const QString& name : FilesInFolder())
        fs::last_write_time(SignalFolder() / name.toStdString(), fs::file_time_type::clock::now() - std::chrono::hours(48));
    ASSERT_EQ(dbtest::CopyDatabase(settings_, Copy("night")), "");
    const Opened otherHeld = Open(other.m_nStudyId);
    const Opened sameHeld = Open(same.m_nStudyId);
    const auto filesOf = [this](int studyId) {
        std::vector<QString> names;
        for (const QVariantList& row : db_.Execute(QStringLiteral("GetSignalData2"), {studyId}).rows)
            names.push_back(row.value(2).toString());
        return names;
    };
    const std::vector<QString> otherFiles = filesOf(other.m_nStudyId);
    const std::vector<QString> sameFiles = filesOf(same.m_nStudyId);
    // Another recording saved over the first study; the second's readings corrected, its
    // recording saved again as it was.
    Save(other, 3);
    Save(same, 4, 2);
    const std::vector<QString> otherLater = filesOf(other.m_nStudyId);
    const std::vector<QString> sameLater = filesOf(same.m_nStudyId);
    EXPECT_TRUE(SetAsideUnnamedSignalFiles(db_).setAside.empty());
    EXPECT_EQ(FilesInFolder().size(), NamedByRows().size() + otherFiles.size() + sameFiles.size());

    const fs::path aside = SignalFolder() / kSetAsideFolder;
    for (const std::vector<QString>& names : {otherFiles, sameFiles})
        for (const QString& name : names)
            fs::last_write_time(SignalFolder() / name.toStdString(), fs::file_time_type::clock::now() - kReplacedSignalKept);
    const SetAsideOutcome swept = SetAsideUnnamedSignalFiles(db_);
    EXPECT_TRUE(swept.error.isEmpty()) << swept.error.toStdString();
    EXPECT_EQ(swept.setAside.size(), otherFiles.size() + sameFiles.size());
    EXPECT_EQ(FilesInFolder(), NamedByRows());
    std::set<fs::path> removed(swept.removedCopies.begin(), swept.removedCopies.end());
    for (const QString& name : sameFiles)
        EXPECT_EQ(removed.erase(aside / name.toStdString()), 1u) << "the current files hold " << name.toStdString();
    EXPECT_TRUE(removed.empty());
    // Another file of that length set aside under the first one's name is not the study's.
    const fs::path first = aside / otherFiles[0].toStdString();
    fs::rename(first, first.string() + ".3");
    std::ofstream(first, std::ios::binary) << std::string(fs::file_size(first.string() + ".3"), 'x');

    ASSERT_EQ(dbtest::PutBackDatabase(settings_, Copy("night")), "");
    const SignalBringBack otherBack = BringBackSignalFiles(db_, other.m_nStudyId);
    const SignalBringBack sameBack = BringBackSignalFiles(db_, same.m_nStudyId);
    EXPECT_TRUE(otherBack.failed.empty());
    EXPECT_TRUE(sameBack.failed.empty());
    std::vector<BroughtBackSignalFile> expected;
    for (const QString& name : otherFiles)
        expected.push_back({SignalFolder() / name.toStdString(),
                            aside / (name == otherFiles[0] ? name + QStringLiteral(".3") : name).toStdString()});
    ASSERT_EQ(otherBack.brought.size(), expected.size());
    for (std::size_t i = 0; i < sameFiles.size(); ++i)
        expected.push_back({SignalFolder() / sameFiles[i].toStdString(), SignalFolder() / sameLater[i].toStdString()});
    std::vector<BroughtBackSignalFile> brought = otherBack.brought;
    brought.insert(brought.end(), sameBack.brought.begin(), sameBack.brought.end());
    ASSERT_EQ(brought.size(), expected.size());
    for (std::size_t i = 0; i < brought.size(); ++i) {
        EXPECT_EQ(brought[i].file, expected[i].file) << i;
        EXPECT_EQ(brought[i].from, expected[i].from) << i;
        EXPECT_EQ(Bytes(brought[i].file), Bytes(brought[i].from)) << i;
    }
    EXPECT_EQ(Open(other.m_nStudyId), otherHeld);
    EXPECT_EQ(Open(same.m_nStudyId), sameHeld);
    ASSERT_FALSE(otherHeld.recording.empty());
    ASSERT_FALSE(sameHeld.recording.empty());
    // In their place now: nothing more to bring back.
    EXPECT_TRUE(BringBackSignalFiles(db_, other.m_nStudyId).brought.empty());
    EXPECT_TRUE(BringBackSignalFiles(db_, same.m_nStudyId).brought.empty());

    // The next start: the set-aside copies of what is in place go, the file that is not the
    // study's stays, and so do the later saves' files, until their day is over.
    const SetAsideOutcome next = SetAsideUnnamedSignalFiles(db_);
    EXPECT_EQ(next.removedCopies.size(), otherFiles.size());
    EXPECT_TRUE(next.setAside.empty());
    EXPECT_TRUE(fs::exists(first));
    EXPECT_EQ(FilesInFolder().size(), NamedByRows().size() + otherLater.size() + sameLater.size());
}

// Two workstations on one data folder, each with its own counter of file numbers: A saves a study
// twice with the night's copy of the database taken between, and its first files go aside a day
// later; B, whose counter lags, saves a study of its own; the copy is put back, alone or with the
// folder's copy taken after it (without writing over a file, and with `-n` forgotten). No number
// is given twice, so the study of the copy opens with its recording, brought back from where it
// was set aside, and B's files keep their bytes whatever went over them; a save after the put-back
// on a workstation whose counter lags gives no number the copy, or the database before it, names.
TEST_P(NightCopyTest, OnASharedFolderANumberIsGivenOnceAndACopyPutBackOpensEveryStudyWithItsRecording)
{
    enum class PutBack { DatabaseAlone, FolderWithoutWritingOver, FolderOverEverything };
    struct Desk {
        DWORD counter = 0;  // its own `Last_FileName`, in the settings while it saves
    };
    std::map<QString, std::string> given;  // every name a save gave, with the save
    const auto saveAt = [&](Desk& desk, TStudyData& s, int recording, const std::string& what) {
        WriteLastFileName(int(desk.counter));
        if (s.m_nStudyId < 0)
            s.m_nBaseFileNumber = ReadBaseFileNumber();
        Save(s, recording);
        desk.counter = DWORD(ReadBaseFileNumber());
        for (const QString& name : FilesOf(s.m_nStudyId)) {
            const auto [at, fresh] = given.emplace(name, what);
            EXPECT_TRUE(fresh) << what << " took " << name.toStdString() << ", given before to " << at->second;
        }
    };
    const std::map<PutBack, const char*> roads = {
        {PutBack::DatabaseAlone, "the database put back alone"},
        {PutBack::FolderWithoutWritingOver, "the database and the folder put back with -n"},
        {PutBack::FolderOverEverything, "the database and the folder put back without -n"}};
    int recording = 0;
    for (const auto& [road, told] : roads) {
        SCOPED_TRACE(told);
        const std::string night = "night-" + std::to_string(int(road));
        Desk a, b, c;
        TStudyData x = NewStudy();
        saveAt(a, x, ++recording, "A's first save");
        ASSERT_EQ(dbtest::CopyDatabase(settings_, Copy(night)), "");
        const Opened held = Open(x.m_nStudyId);
        const std::vector<QString> first = FilesOf(x.m_nStudyId);
        saveAt(a, x, ++recording, "A's second save");
        CopyFolder(SignalFolder(), Copy(night + "-signal"));
        ADayLater(first);
        EXPECT_EQ(SetAsideUnnamedSignalFiles(db_).setAside.size(), first.size());
        TStudyData y = NewStudy();
        saveAt(b, y, ++recording, "B's save");
        std::map<QString, std::optional<signal_file::Check>> ofB;
        for (const QString& name : FilesOf(y.m_nStudyId))
            ofB[name] = signal_file::CheckOfFile(SignalFolder() / name.toStdString());
        ASSERT_FALSE(HasFailure());

        ASSERT_EQ(dbtest::PutBackDatabase(settings_, Copy(night)), "");
        if (road == PutBack::FolderWithoutWritingOver)
            CopyFolder(Copy(night + "-signal"), SignalFolder(), fs::copy_options::skip_existing);
        if (road == PutBack::FolderOverEverything)
            CopyFolder(Copy(night + "-signal"), SignalFolder(), fs::copy_options::overwrite_existing);
        const SignalBringBack brought = BringBackSignalFiles(db_, x.m_nStudyId);
        EXPECT_TRUE(brought.failed.empty());
        EXPECT_EQ(brought.brought.size(), road == PutBack::DatabaseAlone ? first.size() : 0u);
        ASSERT_FALSE(held.recording.empty());
        EXPECT_EQ(Open(x.m_nStudyId), held);
        for (const auto& [name, check] : ofB)
            EXPECT_EQ(signal_file::CheckOfFile(SignalFolder() / name.toStdString()), check) << name.toStdString();

        // A workstation that never saved here before, after the put-back.
        TStudyData z = NewStudy();
        saveAt(c, z, ++recording, "C's save after the put-back");
        EXPECT_FALSE(Open(z.m_nStudyId).recording.empty());
    }
    EXPECT_TRUE(messages_.messages.empty());
}

// A study last saved by an earlier version, whose rows keep no length and checksum, then saved
// again by this one; the copy of the database taken between is put back once the earlier files
// went aside. The file set aside under the row's own name comes back, where its length word fits
// its size; no other file does, whatever its name or bytes. Where several set aside under the
// name fit (a number an earlier version gave twice), none comes back, and the user is told.
TEST_P(NightCopyTest, ARowWithoutLengthAndChecksumBringsBackTheFileSetAsideUnderItsName)
{
    TStudyData x = NewStudy();
    TStudyData decoyed = NewStudy();
    Save(x, 1);
    Save(decoyed, 2);
    Sql(QStringLiteral("UPDATE SenalEtapa SET DataLength = NULL, DataCrc = NULL"));
    // Opened here, as this version opens what the earlier one stored.
    x = savekill::StoredStudy(db_, x.m_nStudyId, x.m_nPatientId);
    decoyed = savekill::StoredStudy(db_, decoyed.m_nStudyId, decoyed.m_nPatientId);
    ASSERT_EQ(dbtest::CopyDatabase(settings_, Copy("night")), "");
    const Opened held = Open(x.m_nStudyId);
    ASSERT_FALSE(held.recording.empty());
    const std::vector<QString> xFiles = FilesOf(x.m_nStudyId);
    const std::vector<QString> decoyedFiles = FilesOf(decoyed.m_nStudyId);
    Save(x, 3);
    Save(decoyed, 4);
    ADayLater(xFiles);
    ADayLater(decoyedFiles);
    const SetAsideOutcome swept = SetAsideUnnamedSignalFiles(db_);
    EXPECT_EQ(swept.setAside.size(), xFiles.size() + decoyedFiles.size());
    // The decoyed study's first file set aside with a byte more than its length word says, and
    // whole as the next set aside under its name; its second a frame shorter, with two whole
    // recordings set aside under its name beside it, its own and another.
    const fs::path aside = SignalFolder() / kSetAsideFolder;
    const fs::path longer = aside / decoyedFiles[0].toStdString();
    fs::copy_file(longer, longer.string() + ".2");
    std::ofstream(longer, std::ios::binary | std::ios::app) << 'x';
    const fs::path shorter = aside / decoyedFiles[1].toStdString();
    fs::copy_file(shorter, shorter.string() + ".2");
    fs::copy_file(aside / xFiles[0].toStdString(), shorter.string() + ".3");
    fs::resize_file(shorter, fs::file_size(shorter) - signal_file::kCompactFrameBytes);

    ASSERT_EQ(dbtest::PutBackDatabase(settings_, Copy("night")), "");
    const SignalBringBack xBack = BringBackSignalFiles(db_, x.m_nStudyId);
    EXPECT_TRUE(xBack.failed.empty());
    ASSERT_EQ(xBack.brought.size(), xFiles.size());
    for (std::size_t i = 0; i < xFiles.size(); ++i) {
        EXPECT_EQ(xBack.brought[i].file, SignalFolder() / xFiles[i].toStdString());
        EXPECT_EQ(xBack.brought[i].from, aside / xFiles[i].toStdString());
    }
    EXPECT_EQ(Open(x.m_nStudyId), held);
    const SignalBringBack decoyedBack = BringBackSignalFiles(db_, decoyed.m_nStudyId);
    const fs::path second = SignalFolder() / decoyedFiles[1].toStdString();
    EXPECT_EQ(decoyedBack.failed,
              std::vector<QString>{QString::fromStdString(
                  "The signal file " + second.string() + " is not brought back: " + aside.string() +
                  " keeps several recordings under its name, as an earlier version could give a number twice, and "
                  "which is the study's cannot be told.")});
    std::vector<fs::path> brought;
    for (const BroughtBackSignalFile& file : decoyedBack.brought)
        brought.push_back(file.from);
    EXPECT_EQ(brought, (std::vector<fs::path>{longer.string() + ".2", aside / decoyedFiles[2].toStdString()}));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(Open(decoyed.m_nStudyId).recording.empty());
    EXPECT_TRUE(BringBackSignalFiles(db_, x.m_nStudyId).brought.empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, NightCopyTest, ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL),
                         dbtest::EngineLabel);

}  // namespace
