// A connection to the database server that is lost and opened again, a save whose commit's
// answer is lost, and an append to the pending file taken back while another program appends.
#include "zave/testing/database/db_test_support.h"

#include "zave/database/database_settings.h"
#include "zave/database/pending_sql.h"
#include "zave/database/schema_upgrade.h"
#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"
#include "zave/testing/file_bytes.h"
#include "zave/testing/named_signal_files.h"
#include "zave/testing/postgres_proxy.h"
#include "zave/testing/private_postgres_server.h"
#include "save_kill_fixture.h"

#include <zave/log.h>
#include <zave/registry.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <tuple>

using dbtest::DatabaseTest;
using zave::testing::PostgresProxy;
using Fault = PostgresProxy::CommitFault;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---- the pending file: an append taken back -------------------------------------------------

// An entry of its own number: the same number gives the same bytes.
PendingRecord FileRow(int n)
{
    PendingRecord record = PendingRecord::Entry(QStringLiteral("RecordSignalFile"), QVariantList{7, SignalFileName(n), -1});
    record.entryId = QStringLiteral("entry-%1").arg(n);
    return record;
}

std::string Bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Encoded(std::initializer_list<int> numbers)
{
    std::vector<std::string> records;
    for (int n : numbers)
        records.push_back(EncodePendingRecord(FileRow(n)));
    return records;
}

TEST(PendingAppendTakenBack, OnlyItsOwnRecordsGoWhateverCameBeforeOrAfter)
{
    zave::testing::TempDir dir;
    const fs::path path = dir.path() / "sql_pend.dat";
    const std::vector<std::string> before = Encoded({1}), mine = Encoded({2, 3}), after = Encoded({4});
    const struct {
        const char* what;
        bool earlier;                                 // a record stands before the append
        bool later;                                   // another program appends after it
        std::function<void(CPendingSqlFile&)> since;  // what happens to the file meanwhile
        std::vector<std::string> left;                // the records left
    } cases[] = {
        {"alone in a new file", false, false, {}, {}},
        {"at the end", true, false, {}, before},
        {"another program's record after it", true, true, {}, {before[0], after[0]}},
        {"the file rewritten since, its records moved",
         true, true,
         [&](CPendingSqlFile& f) { f.Rewrite({after[0], mine[0], mine[1]}); },
         {after[0]}},
        {"its records gone already", true, true, [&](CPendingSqlFile& f) { f.Rewrite({before[0], after[0]}); },
         {before[0], after[0]}},
    };
    for (const auto& c : cases) {
        fs::remove(path);
        CPendingSqlFile own(path), other(path);
        if (c.earlier)
            other.AppendEncoded(before);
        const std::string bytesBefore = Bytes(path);
        const zave::core::PendingAppendPlace place = own.AppendEncodedAt(mine);
        if (c.later)
            other.AppendEncoded(after);
        if (c.since)
            c.since(other);
        own.RemoveAppended(place);
        EXPECT_EQ(other.ReadAll(), c.left) << c.what;
        if (c.left.empty()) {
            EXPECT_FALSE(fs::exists(path)) << c.what;
        }
        if (!c.later) {
            EXPECT_EQ(Bytes(path), bytesBefore) << c.what;
        }
    }
}

// Two programs on one file: one appends its entries, the other appends and takes back its own
// over and over. Every entry of the first is there at the end, once, in order, and none of the
// second's.
TEST(PendingAppendTakenBack, AnotherProcessAppendingMeanwhileLosesNothing)
{
    zave::testing::TempDir dir;
    const fs::path path = dir.path() / "sql_pend.dat";
    constexpr int kEntries = 100;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CPendingSqlFile appender(path);
        for (int i = 0; i < kEntries; ++i)
            appender.AppendEncoded(Encoded({i}));
        ::_exit(0);
    }
    CPendingSqlFile undoing(path);
    int rounds = 0;
    int status = 0;
    for (;; ++rounds) {
        const auto place = undoing.AppendEncodedAt(Encoded({100000 + rounds, 200000 + rounds}));
        undoing.RemoveAppended(place);
        if (::waitpid(child, &status, WNOHANG) == child)
            break;
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> expected;
    for (int i = 0; i < kEntries; ++i)
        expected.push_back(Encoded({i})[0]);
    EXPECT_EQ(undoing.ReadAll(), expected) << rounds << " rounds taken back";
}

// ---- the server's connection -----------------------------------------------------------------

// The program's connection goes through a relay that can lose a commit's answer and stand for a
// server that is away; the fixture's own connection (db_) checks what the server holds.
class LostConnectionTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UseDataDir();
        CRegKey key;
        key.Open(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_READ);
        DWORD last = 0;
        if (key.QueryDWORDValue("Last_FileName", last) == ERROR_SUCCESS)
            lastFileName_ = last;
        password_ = std::make_unique<zave::testing::PasswordFileForAnyPort>(dir_->path().string());
        UseServer();
        if (HasFatalFailure())
            return;
        proxy_ = std::make_unique<PostgresProxy>(settings_.host.toStdString(), settings_.port);
        ASSERT_TRUE(proxy_->Error().empty()) << proxy_->Error();
        relayed_ = settings_;
        relayed_.host = QStringLiteral("127.0.0.1");
        relayed_.port = proxy_->Port();
        ASSERT_TRUE(program_.Open(relayed_)) << program_.LastError().toStdString();
        program_.SetPendingFilePath(dir_->path() / "sql_pend.dat");
    }
    // The server the program and db_ use: the shared test server's database unless a test
    // brings a server of its own.
    virtual void UseServer() {}

    void TearDown() override
    {
        program_.Close();
        proxy_.reset();
        db_.Close();
        server_.reset();
        password_.reset();
        // The saves moved the next file number: the settings are left as they were found.
        CRegKey key;
        if (key.Open(HKEY_LOCAL_MACHINE, kSettingsKey) == ERROR_SUCCESS) {
            if (lastFileName_)
                key.SetDWORDValue("Last_FileName", *lastFileName_);
            else
                key.DeleteValue("Last_FileName");
        }
        DatabaseTest::TearDown();
    }

    // A save of the study on `database`: the first (one event fewer, its own signal) or a later one.
    BOOL Save(CZaveDatabase& database, TStudyData& s, int save, CEstudios* writerOut = nullptr)
    {
        CEstudios writer(&database);
        writer.SetNewStudy(s.m_nStudyId < 0);
        savekill::Recording recording(save);
        DWORD lastR = savekill::LastR(save);
        const BOOL saved = writer.SaveStudy(s, savekill::Events(save), &recording, 0, lastR, lastR);
        if (writerOut) {
            writerOut->m_strSaveError = writer.m_strSaveError;
            writerOut->m_unresolvedSave = writer.m_unresolvedSave;
            writerOut->m_nNoLongerOurs = writer.m_nNoLongerOurs;
            writerOut->m_bOtherStudyInRow = writer.m_bOtherStudyInRow;
        }
        return saved;
    }
    TStudyData NewStudy()
    {
        return savekill::Study(-1, AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QStringLiteral("7")),
                               ReadBaseFileNumber());
    }

    static std::vector<int> RatesOf(int save)
    {
        std::vector<int> rates;
        for (const TErgoEvent& e : savekill::Events(save))
            rates.push_back(e.heartRate);
        return rates;
    }
    int StudiesOf(int patient) { return Count(QStringLiteral("Estudios"), QStringLiteral("paciente_id = ?"), {patient}); }
    // Every file a row names is on the disk, and nothing else is but the files committed rows
    // named before, which stay a day.
    void ExpectFilesAreTheNamedOnes(const char* what)
    {
        if (!recording_) {
            ADD_FAILURE() << "the names of the files were not recorded";
            return;
        }
        for (const QString& name : NamedByRows())
            EXPECT_TRUE(fs::exists(SignalFilePath(ReadDataDirSetting(), name))) << what << ": " << name.toStdString();
        EXPECT_EQ(FilesInFolder(), zave::testing::SignalFilesEverNamed(db_.Handle())) << what;
    }
    // From here on the names committed rows give are recorded.
    void RecordNames()
    {
        const std::string error = zave::testing::RecordNamedSignalFiles(db_.Handle(), settings_.engine);
        ASSERT_TRUE(error.empty()) << error;
        recording_ = true;
    }
    bool recording_ = false;

    std::unique_ptr<zave::testing::PasswordFileForAnyPort> password_;
    std::unique_ptr<zave::testing::PrivatePostgresServer> server_;
    std::unique_ptr<PostgresProxy> proxy_;
    CZaveDatabase program_;
    DatabaseSettings relayed_;  // the program's way to the server, through the relay
    std::optional<DWORD> lastFileName_;
};

TEST_P(LostConnectionTest, ASaveWhoseCommitAnswerIsLostEndsStoredOnceWithEveryFileItsRowsName)
{
    RecordNames();
    const struct {
        const char* what;
        bool again;     // the study was saved before
        Fault fault;
        bool thenAway;  // the server is away as the line goes down
        bool stored;    // the server committed
    } cases[] = {
        {"new study, answer lost", false, Fault::AnswerLost, false, true},
        {"saved again, answer lost", true, Fault::AnswerLost, false, true},
        {"new study, answer lost, server away", false, Fault::AnswerLost, true, true},
        {"saved again, answer lost, server away", true, Fault::AnswerLost, true, true},
        {"saved again, COMMIT never arrives", true, Fault::NeverArrives, false, false},
        {"new study, COMMIT never arrives, server away", false, Fault::NeverArrives, true, false},
        {"saved again, COMMIT never arrives, server away", true, Fault::NeverArrives, true, false},
        {"new study, COMMIT never arrives, the server keeps the transaction open", false, Fault::ServerKeepsLine,
         false, false},
    };
    for (const auto& c : cases) {
        TStudyData s = NewStudy();
        const int patient = s.m_nPatientId;
        if (c.again) {
            ASSERT_TRUE(Save(program_, s, 1)) << c.what;
        }
        const TStudyData before = s;

        proxy_->FailNextCommit(c.fault, c.thenAway);
        CEstudios outcome(&program_);
        const BOOL saved = Save(program_, s, 2, &outcome);
        ASSERT_TRUE(proxy_->WaitForFault(60s)) << c.what;
        EXPECT_EQ(saved, c.stored && !c.thenAway) << c.what << ": " << outcome.m_strSaveError.toStdString();
        if (c.thenAway) {
            // Not known yet: the record is as it was, and every file stays, whatever the server holds.
            ASSERT_TRUE(outcome.m_unresolvedSave) << c.what;
            EXPECT_TRUE(outcome.m_strSaveError.startsWith(QStringLiteral("It is not known yet whether the study was saved")))
                << c.what << ": " << outcome.m_strSaveError.toStdString();
            EXPECT_EQ(s.m_nStudyId, before.m_nStudyId) << c.what;
            for (const QString& name : NamedByRows())
                EXPECT_TRUE(fs::exists(SignalFilePath(ReadDataDirSetting(), name))) << c.what << ": " << name.toStdString();
            for (const QString& name : outcome.m_unresolvedSave->newFiles)
                EXPECT_TRUE(fs::exists(SignalFilePath(ReadDataDirSetting(), name))) << c.what << ": " << name.toStdString();

            // Still away: the next save cannot tell either, and changes nothing.
            CEstudios stillAway(&program_);
            EXPECT_EQ(stillAway.ResolveSave(*outcome.m_unresolvedSave), CommitOutcome::NotKnown) << c.what;
            proxy_->SetAway(false);
            CEstudios next(&program_);
            EXPECT_EQ(next.ResolveSave(*outcome.m_unresolvedSave),
                      c.stored ? CommitOutcome::Committed : CommitOutcome::NotCommitted)
                << c.what;
            if (c.stored)
                s = outcome.m_unresolvedSave->study;  // adopted
        } else {
            EXPECT_FALSE(outcome.m_unresolvedSave) << c.what;
        }
        ExpectFilesAreTheNamedOnes(c.what);
        if (s.m_nStudyId > 0) {
            EXPECT_EQ(HeartRates(s.m_nStudyId), RatesOf(c.stored ? 2 : 1)) << c.what;
        }
        EXPECT_EQ(StudiesOf(patient), c.stored || c.again ? 1 : 0) << c.what;

        // The next save of the same study updates it: never a second copy.
        ASSERT_TRUE(Save(program_, s, 2)) << c.what;
        EXPECT_EQ(StudiesOf(patient), 1) << c.what;
        EXPECT_EQ(HeartRates(s.m_nStudyId), RatesOf(2)) << c.what;
        ExpectFilesAreTheNamedOnes(c.what);
    }
}

// Records a transaction wrote to the pending file stay exactly when it committed; another
// program's record appended while the COMMIT was on its way always stays.
TEST_P(LostConnectionTest, PendingRecordsOfALostCommitStayOnlyWhenItCommitted)
{
    const struct {
        Fault fault;
        bool thenAway;
        bool committed;
    } cases[] = {
        {Fault::AnswerLost, false, true},
        {Fault::NeverArrives, false, false},
        {Fault::AnswerLost, true, true},
        {Fault::NeverArrives, true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        ++n;
        SCOPED_TRACE(n);
        const fs::path file = dir_->path() / "sql_pend.dat";
        fs::remove(file);
        CPendingSqlFile other(file);
        proxy_->FailNextCommit(c.fault, c.thenAway);
        proxy_->OnNextCommit([&] { other.Append(FileRow(n * 10 + 1)); });
        const QString text = QStringLiteral("report %1").arg(n);
        std::optional<std::int64_t> notKnown;
        bool failed = false;
        {
            CZaveDatabase::Transaction transaction(program_);
            program_.Execute(QStringLiteral("InsertReport"), {text});
            program_.AppendPending(FileRow(n * 10));
            try {
                transaction.Commit();
            } catch (const CCommitNotKnown& e) {
                notKnown = e.m_transaction;
            } catch (const CDBException&) {
                failed = true;
            }
        }
        ASSERT_TRUE(proxy_->WaitForFault(60s));
        EXPECT_EQ(notKnown.has_value(), c.thenAway);
        EXPECT_EQ(failed, !c.committed && !c.thenAway);
        if (notKnown) {
            EXPECT_EQ(other.ReadAll(), Encoded({n * 10, n * 10 + 1}));  // kept while not known
            proxy_->SetAway(false);
            EXPECT_EQ(program_.ResolveCommit(*notKnown), c.committed ? CommitOutcome::Committed : CommitOutcome::NotCommitted);
        }
        EXPECT_EQ(Count(QStringLiteral("Report"), QStringLiteral("Interpret = ?"), {text}), c.committed ? 1 : 0);
        EXPECT_EQ(other.ReadAll(), c.committed ? Encoded({n * 10, n * 10 + 1}) : Encoded({n * 10 + 1}));
    }
}

// The server ends the program's backend: the next read, transaction or save opens the
// connection again, in the same object.
TEST_P(LostConnectionTest, AfterItsBackendIsTerminatedTheSameConnectionReadsWritesAndSaves)
{
    RecordNames();
    TStudyData s = NewStudy();
    ASSERT_TRUE(Save(db_, s, 1));
    const auto terminate = [this] {
        QSqlQuery pid = Sql(QStringLiteral("SELECT pg_backend_pid()"));
        ASSERT_TRUE(pid.next());
        const int backend = pid.value(0).toInt();
        pid.finish();
        QSqlQuery end(program_.Handle());
        ASSERT_TRUE(end.prepare(QStringLiteral("SELECT pg_terminate_backend(?)")));
        end.addBindValue(backend);
        ASSERT_TRUE(end.exec());
        // Ended once the server no longer lists it.
        const auto limit = std::chrono::steady_clock::now() + 60s;
        for (;;) {
            QSqlQuery gone(program_.Handle());
            ASSERT_TRUE(gone.prepare(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?")));
            gone.addBindValue(backend);
            ASSERT_TRUE(gone.exec() && gone.next());
            if (gone.value(0).toInt() == 0)
                return;
            ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the backend was not ended";
            std::this_thread::sleep_for(20ms);
        }
    };
    const struct {
        const char* what;
        std::function<void()> use;
    } uses[] = {
        {"a read",
         [&] { EXPECT_EQ(db_.Execute(QStringLiteral("GetStudyStageKeys"), {s.m_nStudyId}).rows.size(), 3u); }},
        {"a transaction",
         [&] {
             CZaveDatabase::Transaction transaction(db_);
             db_.Execute(QStringLiteral("InsertReport"), {QStringLiteral("after the end")});
             transaction.Commit();
         }},
        {"a save", [&] { EXPECT_TRUE(Save(db_, s, 2)); }},
    };
    for (const auto& u : uses) {
        terminate();
        ASSERT_FALSE(HasFatalFailure()) << u.what;
        EXPECT_NO_THROW(u.use()) << u.what;
        EXPECT_TRUE(db_.IsOpen()) << u.what;
    }
    EXPECT_EQ(Count(QStringLiteral("Report"), QStringLiteral("Interpret = ?"), {QStringLiteral("after the end")}), 1);
    EXPECT_EQ(HeartRates(s.m_nStudyId), RatesOf(2));
    ExpectFilesAreTheNamedOnes("after the saves");
}

// The server is away: the save fails at once, saying why, and keeps the stored study and no
// file of its own; once the server is back the same connection saves.
TEST_P(LostConnectionTest, ASaveWhileTheServerIsAwayFailsSayingWhyAndTheNextOneSaves)
{
    RecordNames();
    TStudyData s = NewStudy();
    ASSERT_TRUE(Save(program_, s, 1));
    proxy_->SetAway(true);
    CEstudios failed(&program_);
    EXPECT_FALSE(Save(program_, s, 2, &failed));
    EXPECT_TRUE(failed.m_strSaveError.startsWith(
        QStringLiteral("The connection to the database server was lost and cannot be opened again: ")))
        << failed.m_strSaveError.toStdString();
    EXPECT_FALSE(failed.m_unresolvedSave);
    EXPECT_TRUE(messages_.messages.empty());  // the caller tells it, once
    EXPECT_EQ(HeartRates(s.m_nStudyId), RatesOf(1));
    ExpectFilesAreTheNamedOnes("while away");

    proxy_->SetAway(false);
    EXPECT_TRUE(Save(program_, s, 2));
    EXPECT_EQ(HeartRates(s.m_nStudyId), RatesOf(2));
    ExpectFilesAreTheNamedOnes("once back");
}

// The server ends the connection while a row of the save is being written: the user reads that
// the connection to the server was lost, never that the database refused the row, whatever undoing
// the statement on the dead line then says; the log keeps the server's own words.
TEST_P(LostConnectionTest, ASaveWhoseLineDiesInsideAStatementIsToldAsALostConnection)
{
    Sql(QStringLiteral("CREATE FUNCTION zave_end_backend() RETURNS trigger LANGUAGE plpgsql AS "
                       "$$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$"));
    for (const char* table : {"Estudios", "Etapa_Estudio", "SenalEtapa"}) {
        SCOPED_TRACE(table);
        Sql(QStringLiteral("CREATE TRIGGER end_backend BEFORE INSERT ON %1 FOR EACH ROW "
                           "EXECUTE FUNCTION zave_end_backend()")
                .arg(QString::fromLatin1(table)));
        TStudyData s = NewStudy();
        CEstudios outcome(&program_);
        const std::size_t logged = zave::testing::ReadFile(zave::log::FilePath()).size();
        EXPECT_FALSE(Save(program_, s, 1, &outcome));
        EXPECT_EQ(outcome.m_strSaveError.toStdString(), "the connection to the database server was lost");
        EXPECT_NE(zave::testing::ReadFile(zave::log::FilePath()).substr(logged).find("terminating connection"),
                  std::string::npos);
        EXPECT_FALSE(outcome.m_unresolvedSave);
        Sql(QStringLiteral("DROP TRIGGER end_backend ON %1").arg(QString::fromLatin1(table)));
        EXPECT_EQ(StudiesOf(s.m_nPatientId), 0);
    }
}

// ---- a server back from an older copy -------------------------------------------------------

// The program and another workstation (db_) save on a server of the test's own, whose data
// folder is copied with the server stopped and put back later, as a restore from a backup or a
// standby promoted without the last commits would: the keys and the transaction ids given after
// the copy are given again.
class OlderCopyTest : public LostConnectionTest {
protected:
    void UseServer() override
    {
        server_ = std::make_unique<zave::testing::PrivatePostgresServer>();
        ASSERT_TRUE(server_->Error().empty()) << server_->Error();
        settings_ = server_->Settings();
        ReopenOther();
        ASSERT_TRUE(db_.CreateSchema()) << db_.LastError().toStdString();
    }
    void ReopenOther()
    {
        db_.Close();
        ASSERT_TRUE(db_.Open(settings_)) << db_.LastError().toStdString();
    }
    void CopyData()
    {
        ASSERT_TRUE(server_->Stop()) << server_->Error();
        ASSERT_TRUE(server_->CopyData("older")) << server_->Error();
        ASSERT_TRUE(server_->Start()) << server_->Error();
        ReopenOther();
    }
    void PutBackOlderCopy()
    {
        ASSERT_TRUE(server_->Stop()) << server_->Error();
        ASSERT_TRUE(server_->PutBackData("older")) << server_->Error();
        ASSERT_TRUE(server_->Start()) << server_->Error();
        ReopenOther();
    }
    // Every file a row names is on the disk with the length its row records.
    void ExpectNamedFilesWhole(const char* what)
    {
        QSqlQuery rows = Sql(QStringLiteral("SELECT DataPath, DataLength FROM SenalEtapa"));
        while (rows.next()) {
            const fs::path path = SignalFilePath(ReadDataDirSetting(), rows.value(0).toString());
            std::error_code ec;
            EXPECT_EQ(fs::file_size(path, ec), rows.value(1).toULongLong()) << what << ": " << path;
        }
    }
};

TEST_P(OlderCopyTest, NoStudyOfAnotherWorkstationIsTakenForOursAndOursIsStoredOnce)
{
    enum class Lost { Nothing, FirstSave, SecondSave };
    const struct {
        const char* what;
        bool savedBeforeTheCopy;
        Lost lost;  // the save whose answer is lost, with the server away until after the put-back
    } cases[] = {
        {"a new study whose save's answer was lost", false, Lost::FirstSave},
        {"a study saved again whose save's answer was lost", true, Lost::SecondSave},
        {"a study whose acknowledged save the copy lacks", false, Lost::Nothing},
    };
    for (const auto& c : cases) {
        TStudyData ours = NewStudy();
        const int patient = ours.m_nPatientId;
        if (c.savedBeforeTheCopy) {
            ASSERT_TRUE(Save(program_, ours, 1)) << c.what;
        }
        CopyData();
        ASSERT_FALSE(HasFatalFailure()) << c.what;

        const int save = c.savedBeforeTheCopy ? 2 : 1;
        std::optional<TUnresolvedSave> unresolved;
        int ourIdAfterTheCopy = -1;
        if (c.lost == Lost::Nothing) {
            ASSERT_TRUE(Save(program_, ours, save)) << c.what;
            ourIdAfterTheCopy = ours.m_nStudyId;
        } else {
            proxy_->FailNextCommit(Fault::AnswerLost, true);
            CEstudios outcome(&program_);
            EXPECT_FALSE(Save(program_, ours, save, &outcome)) << c.what;
            ASSERT_TRUE(proxy_->WaitForFault(60s)) << c.what;
            ASSERT_TRUE(outcome.m_unresolvedSave) << c.what << ": " << outcome.m_strSaveError.toStdString();
            unresolved = outcome.m_unresolvedSave;
            ourIdAfterTheCopy = unresolved->study.m_nStudyId;
        }
        PutBackOlderCopy();
        ASSERT_FALSE(HasFatalFailure()) << c.what;

        // Another workstation saves a study of its own meanwhile.
        TStudyData theirs =
            savekill::Study(-1, AddPatient(QStringLiteral("Rui"), QStringLiteral("Sousa"), QStringLiteral("8")),
                            ReadBaseFileNumber());
        ASSERT_TRUE(Save(db_, theirs, 2)) << c.what;
        if (!c.savedBeforeTheCopy) {
            // The server gave that study the key ours had: the case this test is about.
            EXPECT_EQ(theirs.m_nStudyId, ourIdAfterTheCopy) << c.what;
        }
        proxy_->SetAway(false);

        if (unresolved) {
            CEstudios next(&program_);
            EXPECT_EQ(next.ResolveSave(*unresolved), CommitOutcome::NotCommitted) << c.what;
        }
        CEstudios writer(&program_);
        writer.SetNewStudy(ours.m_nStudyId < 0);
        savekill::Recording recording(2);
        DWORD lastR = savekill::LastR(2);
        ASSERT_TRUE(writer.SaveStudy(ours, savekill::Events(2), &recording, 0, lastR, lastR))
            << c.what << ": " << writer.m_strSaveError.toStdString();
        EXPECT_EQ(writer.m_nNoLongerOurs, c.lost == Lost::Nothing ? ourIdAfterTheCopy : 0) << c.what;

        EXPECT_NE(ours.m_nStudyId, theirs.m_nStudyId) << c.what;
        EXPECT_EQ(StudiesOf(patient), 1) << c.what;
        EXPECT_EQ(HeartRates(ours.m_nStudyId), RatesOf(2)) << c.what;
        EXPECT_EQ(HeartRates(theirs.m_nStudyId), RatesOf(2)) << c.what;
        EXPECT_EQ(Count(QStringLiteral("Estudios"), QStringLiteral("ID = ? AND paciente_id = ?"),
                        {theirs.m_nStudyId, theirs.m_nPatientId}),
                  1)
            << c.what;
        EXPECT_EQ(Count(QStringLiteral("SenalEtapa"), QStringLiteral("EstudioID = ?"), {theirs.m_nStudyId}),
                  int(savekill::Events(2).size()))
            << c.what;
        ExpectNamedFilesWhole(c.what);
    }
}

// A study row without a mark: one an earlier version wrote (by the plain statements, before
// studies had marks), or one put back from a copy taken before the marks existed. Such a row is
// taken for a study only when it is that study's own, and a server back from a copy of the
// older schema is brought up to date by the connection that finds it.
class UnmarkedRowTest : public OlderCopyTest {
protected:
    void EarlierVersionSaves(CZaveDatabase& db, TStudyData& s, int save)
    {
        ASSERT_TRUE(savekill::SaveAsAnEarlierVersion(db, s, save));
    }
    // The study as Open Study reads it on that connection.
    TStudyData Opened(CZaveDatabase& db, const TStudyData& stored)
    {
        TStudyData read;
        EXPECT_TRUE(CDB_Estudios(&db).GetStudyData4(stored.m_nStudyId, read));
        TStudyData s = savekill::Study(stored.m_nStudyId, stored.m_nPatientId, stored.m_nBaseFileNumber);
        s.m_strStudyMark = read.m_strStudyMark;
        s.m_KnownVersions = read.m_KnownVersions;
        s.m_bStoredStudy = 1;
        return s;
    }
    // The database as a version before the marks left it.
    void MakeSchemaBeforeMarks()
    {
        Sql(QStringLiteral("ALTER TABLE Estudios DROP COLUMN StudyMark"));
        Sql(QStringLiteral("DROP TABLE CommitMarks"));
        Sql(QStringLiteral("UPDATE SchemaVersion SET version = 5"));
    }
    TStudyData Theirs()
    {
        return savekill::Study(-1, AddPatient(QStringLiteral("Rui"), QStringLiteral("Sousa"), QStringLiteral("8")),
                               ReadBaseFileNumber());
    }
    // The other study is as its workstation stored it: its row, its stage rows and its files.
    void ExpectTheirsWhole(const TStudyData& theirs, const std::set<QString>& files, const char* what)
    {
        EXPECT_EQ(Count(QStringLiteral("Estudios"), QStringLiteral("ID = ? AND paciente_id = ?"),
                        {theirs.m_nStudyId, theirs.m_nPatientId}),
                  1)
            << what;
        EXPECT_EQ(HeartRates(theirs.m_nStudyId), RatesOf(1)) << what;
        for (const QString& name : files)
            EXPECT_TRUE(fs::exists(SignalFilePath(ReadDataDirSetting(), name))) << what << ": " << name.toStdString();
    }
};

// What a restore and an earlier version do to a row without a mark. Another study under the key
// ours had, whose patient took our patient's number again, dated as ours to the second, rounded
// into it, or undated as ours: its row is left whole and ours is stored as a new one. Our own
// row back from a copy taken before it had its mark, after an earlier version corrected its
// patient and date, or after an earlier build gave it a mark of another making than this
// version's: the save updates it in place.
TEST_P(UnmarkedRowTest, ARowWithoutAMarkIsTakenForAStudyOnlyByTheFilesItNames)
{
    const QDateTime date(QDate(2024, 5, 2), QTime(9, 0, 0, 600));
    const QString earlierBuildsMark = QStringLiteral("6f1c2b9e-0d47-4a8e-9b3f-52e7c1a4d086");
    const struct {
        const char* what;
        bool anotherStudy;  // else our own row comes back from the copy
        QDateTime ours, theirs;
        bool markedByAnEarlierBuild = false;  // else an earlier version corrects our row after the copy
    } cases[] = {
        {"another study, dated half an hour later", true, date, date.addSecs(1800)},
        {"another study, dated in the same second", true, date, date},
        {"another study, dated 0.4 s later", true, date, date.addMSecs(400)},
        {"another study, neither dated", true, QDateTime(), QDateTime()},
        {"our row, corrected after the copy", false, date, date.addDays(-1)},
        {"our row, marked by an earlier build after the copy", false, date, date, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sql(QStringLiteral("DELETE FROM SenalEtapa"));
        Sql(QStringLiteral("DELETE FROM Etapa_Estudio"));
        Sql(QStringLiteral("DELETE FROM Estudios"));
        if (c.anotherStudy) {
            CopyData();
            ASSERT_FALSE(HasFatalFailure());
        }
        TStudyData stored = NewStudy();
        stored.m_Date = c.ours;
        EarlierVersionSaves(db_, stored, 1);
        ASSERT_FALSE(HasFatalFailure());
        if (!c.anotherStudy) {
            CopyData();
            ASSERT_FALSE(HasFatalFailure());
            if (c.markedByAnEarlierBuild) {
                Sql(QStringLiteral("UPDATE Estudios SET StudyMark = ? WHERE ID = ?"), {earlierBuildsMark, stored.m_nStudyId});
            } else {
                // The earlier version corrects the study's patient and date.
                TStudyData corrected = stored;
                corrected.m_nPatientId = AddPatient(QStringLiteral("Ana"), QStringLiteral("Paz"), QStringLiteral("9"));
                corrected.m_Date = c.theirs;
                CEstudios(&db_).WriteStudyRow(corrected, stored.m_nStudyId);
            }
        }
        TStudyData ours = Opened(program_, stored);
        ASSERT_FALSE(ours.m_strStudyMark.isEmpty());
        if (c.markedByAnEarlierBuild) {
            // Not the mark this version derives: the version read is what tells the row its own.
            ASSERT_EQ(ours.m_strStudyMark, earlierBuildsMark);
            ASSERT_NE(DerivedRowMark(program_, stored.m_nStudyId), earlierBuildsMark);
        }
        if (!c.anotherStudy) {
            // An acknowledged save the copy lacks: it names other files and removes the first.
            ASSERT_TRUE(Save(program_, ours, 2));
            ASSERT_EQ(ours.m_nStudyId, stored.m_nStudyId);
        }
        PutBackOlderCopy();
        ASSERT_FALSE(HasFatalFailure());
        TStudyData theirs;
        std::set<QString> theirFiles;
        if (c.anotherStudy) {
            // A new patient takes the number ours had, and the other study the key.
            theirs = Theirs();
            ASSERT_EQ(theirs.m_nPatientId, stored.m_nPatientId);
            theirs.m_Date = c.theirs;
            EarlierVersionSaves(db_, theirs, 1);
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_EQ(theirs.m_nStudyId, ours.m_nStudyId);
            theirFiles = NamedByRows();
        }
        proxy_->SetAway(false);

        CEstudios writer(&program_);
        ASSERT_TRUE(Save(program_, ours, 1, &writer)) << writer.m_strSaveError.toStdString();
        if (c.anotherStudy) {
            EXPECT_EQ(writer.m_nNoLongerOurs, theirs.m_nStudyId);
            EXPECT_TRUE(writer.m_bOtherStudyInRow);
            EXPECT_NE(ours.m_nStudyId, theirs.m_nStudyId);
            EXPECT_EQ(Count(QStringLiteral("Estudios")), 2);
            ExpectTheirsWhole(theirs, theirFiles, c.what);
        } else {
            EXPECT_EQ(writer.m_nNoLongerOurs, 0);
            EXPECT_EQ(ours.m_nStudyId, stored.m_nStudyId);
            EXPECT_EQ(Count(QStringLiteral("Estudios")), 1);
        }
        EXPECT_EQ(HeartRates(ours.m_nStudyId), RatesOf(1));
        ExpectNamedFilesWhole(c.what);
    }
}

// The server comes back from a copy taken before the marks existed, while this workstation,
// started since on the newer schema, holds a study of that copy that it has saved: its next save
// brings the schema up to date on the connection it opens again and updates the study in place.
TEST_P(UnmarkedRowTest, AServerBackFromACopyBeforeTheMarksTakesTheNextSaveInPlace)
{
    MakeSchemaBeforeMarks();
    TStudyData stored = NewStudy();
    EarlierVersionSaves(db_, stored, 1);
    ASSERT_FALSE(HasFatalFailure());
    CopyData();
    ASSERT_FALSE(HasFatalFailure());

    // This version starts: the schema of the marks, and the study's row takes its mark.
    program_.Close();
    ASSERT_TRUE(program_.Open(relayed_)) << program_.LastError().toStdString();
    const SchemaUpgradeOutcome started = TestAndUpdate(program_);
    ASSERT_TRUE(started.ok) << started.failure.toStdString();
    TStudyData ours = Opened(program_, stored);
    ASSERT_FALSE(ours.m_strStudyMark.isEmpty());
    for (int save : {2, 1}) {
        // The second save finds the server back from the copy.
        if (save == 1) {
            PutBackOlderCopy();
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_EQ(ReadSchemaVersion(db_), 5);
        }
        CEstudios outcome(&program_);
        ASSERT_TRUE(Save(program_, ours, save, &outcome)) << save << ": " << outcome.m_strSaveError.toStdString();
        EXPECT_EQ(outcome.m_nNoLongerOurs, 0) << save;
        EXPECT_EQ(ours.m_nStudyId, stored.m_nStudyId) << save;
    }
    EXPECT_EQ(StudiesOf(stored.m_nPatientId), 1);
    EXPECT_EQ(HeartRates(stored.m_nStudyId), RatesOf(1));
    EXPECT_EQ(ReadSchemaVersion(db_), kSchemaVersion);
    ExpectNamedFilesWhole("after the save");
}

INSTANTIATE_TEST_SUITE_P(Server, LostConnectionTest, ::testing::Values(DatabaseEngine::PostgreSQL), dbtest::EngineLabel);
INSTANTIATE_TEST_SUITE_P(Server, OlderCopyTest, ::testing::Values(DatabaseEngine::PostgreSQL), dbtest::EngineLabel);
INSTANTIATE_TEST_SUITE_P(Server, UnmarkedRowTest, ::testing::Values(DatabaseEngine::PostgreSQL), dbtest::EngineLabel);

}  // namespace
