// The study's save when the connection to the database server is lost: a save whose answer is
// lost while the server goes away, the server back, and a backend the server ended.
#include "engine_fixture.h"

#include "zave/database/signal_files.h"
#include "zave/testing/document/fake_sampler_document.h"
#include "zave/testing/postgres_proxy.h"

#include <QSqlQuery>

#include <chrono>
#include <thread>

namespace document_test {
namespace {

using zave::testing::PostgresProxy;
using namespace std::chrono_literals;

using RelayedDocument = FakeSamplerDocument;

// The document's database is reached through a relay that can lose a commit's answer and stand
// for a server that is away; `direct` looks at what the server holds.
class DocumentLostConnectionTest : public EngineDocumentFixture {
protected:
    void SetUp() override
    {
        EngineDocumentFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        password = std::make_unique<zave::testing::PasswordFileForAnyPort>(root.path().string());
        proxy = std::make_unique<PostgresProxy>(server->Settings().host.toStdString(), server->Settings().port);
        ASSERT_TRUE(proxy->Error().empty()) << proxy->Error();
        SetSetting("DatabaseServer", "127.0.0.1");
        SetSetting("DatabasePort", DWORD(proxy->Port()));
        SetSetting("DataDir", (root.path() / "signal").string().append("/").c_str());
        ASSERT_TRUE(direct.Open(server->Settings())) << direct.LastError().toStdString();
        auto made = std::make_unique<RelayedDocument>();
        doc = made.get();
        document = std::move(made);
        NewStudy();
    }
    void TearDown() override
    {
        document.reset();
        direct.Close();
        proxy.reset();
        password.reset();
        EngineDocumentFixture::TearDown();
    }

    // A test of 70 s: basal, stage 1 and the end.
    void RecordATest()
    {
        doc->fake->SetSize(70000);
        doc->SetTestStarted();
        std::vector<TErgoEvent>& events = doc->GetErgoEventArray();
        for (const auto& [time, stage, rate] : {std::tuple{0, 0, 70}, {30000, 1, 120}, {65000, 2, 130}}) {
            TErgoEvent e;
            e.time = time;
            e.stage = stage;
            e.name = "Stage";
            e.heartRate = rate;
            events.push_back(e);
        }
        doc->SetLastQrsFrame(69000);
        doc->SetStudyChanged(TRUE);
    }
    QSqlQuery Query(const QString& sql)
    {
        QSqlQuery query(direct.Handle());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        return query;
    }
    int Studies()
    {
        QSqlQuery q = Query(QStringLiteral("SELECT COUNT(*) FROM Estudios"));
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Every file a row names is on the disk.
    void ExpectNamedFilesThere(const char* when)
    {
        QSqlQuery q = Query(QStringLiteral("SELECT DataPath FROM SenalEtapa"));
        int named = 0;
        for (; q.next(); ++named)
            EXPECT_TRUE(std::filesystem::exists(SignalFilePath(ReadDataDirSetting(), q.value(0).toString())))
                << when << ": " << q.value(0).toString().toStdString();
        EXPECT_EQ(named, 3) << when;
    }
    bool LastMessageStartsWith(const char* text)
    {
        return !app.messages.empty() && app.messages.back().rfind(text, 0) == 0;
    }

    std::unique_ptr<zave::testing::PasswordFileForAnyPort> password;
    std::unique_ptr<PostgresProxy> proxy;
    CZaveDatabase direct;
    RelayedDocument* doc = nullptr;
};

TEST_P(DocumentLostConnectionTest, ASaveWhoseAnswerIsLostIsStoredOnceAndTheSameDocumentSavesOnceTheServerIsBack)
{
    RecordATest();
    proxy->FailNextCommit(PostgresProxy::CommitFault::AnswerLost, true);
    const std::size_t before = app.messages.size();
    EXPECT_NE(doc->SaveStudy(), SaveOutcome::Stored);
    ASSERT_TRUE(proxy->WaitForFault(60s));
    EXPECT_EQ(app.messages.size(), before + 1);  // told once
    EXPECT_TRUE(LastMessageStartsWith("It is not known yet whether the study was saved")) << app.messages.back();
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetSaveCounter(), 0);
    EXPECT_EQ(Studies(), 1);  // the server did commit
    ExpectNamedFilesThere("answer lost");

    // Still away: the next save cannot find out, says so, and changes nothing.
    EXPECT_NE(doc->SaveStudy(), SaveOutcome::Stored);
    EXPECT_TRUE(LastMessageStartsWith("It is still not known whether the study's last save was stored"))
        << app.messages.back();
    EXPECT_EQ(doc->GetSaveCounter(), 0);

    // Back: the first use opens the line again, were it a read of the print configuration that
    // the study's protocol keeps.
    proxy->SetAway(false);
    Query(QStringLiteral("UPDATE Estudios SET nombre_protocolo_ergo = 'Bruce', print_config = 'Bruce paper'"));
    EXPECT_EQ(doc->GetPrintConfigByProtocol("Bruce"), "Bruce paper");

    // The earlier save is adopted and this one updates it.
    EXPECT_EQ(doc->SaveStudy(), SaveOutcome::Stored);
    EXPECT_EQ(app.messages.back(), "Data saved correctly");
    EXPECT_EQ(Studies(), 1);
    QSqlQuery id = Query(QStringLiteral("SELECT ID FROM Estudios"));
    ASSERT_TRUE(id.next());
    EXPECT_EQ(doc->GetStudyId(), id.value(0).toInt());
    EXPECT_EQ(doc->GetFirstSaveId(), doc->GetStudyId());
    EXPECT_EQ(doc->GetSaveCounter(), 2);
    EXPECT_FALSE(doc->IsModified());
    ExpectNamedFilesThere("saved again");

    // The server ends the document's backend: the next save opens the connection again.
    QSqlQuery end = Query(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                         "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    ASSERT_TRUE(end.next());
    const auto limit = std::chrono::steady_clock::now() + 60s;
    for (;;) {
        QSqlQuery others = Query(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity "
                                                "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
        if (others.next() && others.value(0).toInt() == 0)
            break;
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the backend was not ended";
        std::this_thread::sleep_for(20ms);
    }
    doc->GetErgoEventArray()[1].heartRate = 125;
    doc->SetStudyChanged(TRUE);
    EXPECT_EQ(doc->SaveStudy(), SaveOutcome::Stored);
    EXPECT_EQ(app.messages.back(), "Data saved correctly");
    EXPECT_EQ(Studies(), 1);
    QSqlQuery rate = Query(QStringLiteral("SELECT pulsaciones FROM Etapa_Estudio WHERE etapa_num = 1"));
    ASSERT_TRUE(rate.next());
    EXPECT_EQ(rate.value(0).toInt(), 125);
    ExpectNamedFilesThere("after the backend was ended");
}

// While the server cannot say whether the study's last save was stored, closing and replacing
// the study say that it may be stored, that its files are kept and what then follows; a stored
// study says that only its changes would go. Once the server is back the words hold: the save
// the user let go with the program was stored.
TEST_P(DocumentLostConnectionTest, WhileASavesOutcomeIsNotKnownClosingAndReplacingSayWhatIsKnown)
{
    const auto text = [](UINT id) { return CMervaneDoc::MessageText(id); };
    const std::string close = text(CMervaneDoc::kCloseStudyQuestionText);
    const std::string stillNotKnown = "It is still not known whether the study's last save was stored";
    const std::string closeNotKnown = text(CMervaneDoc::kCloseNotKnownText);
    ASSERT_EQ(closeNotKnown.rfind("It is not known yet whether the study's last save was stored", 0), 0u);
    ASSERT_NE(closeNotKnown.find("Its signal files are kept either way."), std::string::npos);
    ASSERT_TRUE(closeNotKnown.ends_with("so that it can be saved once the server answers.")) << closeNotKnown;
    const std::string closeMayLose = text(CMervaneDoc::kCloseMayLoseText);
    const std::string replaceNotKnown = text(CMervaneDoc::kReplaceNotKnownText);
    const std::string replaceMayLose = text(CMervaneDoc::kReplaceMayLoseText);
    const std::string saveNotKnown = text(CMervaneDoc::kSaveNotKnownBeforeReplacingText);
    const std::string storedNotKnown = text(CMervaneDoc::kCloseStoredNotKnownText);

    // A study that was never stored, then one that was, each with a save whose answer is lost.
    for (const bool storedBefore : {false, true}) {
        SCOPED_TRACE(storedBefore ? "stored before" : "never stored");
        NewStudy();
        RecordATest();
        if (storedBefore) {
            ASSERT_EQ(doc->SaveStudy(), SaveOutcome::Stored);
            doc->GetErgoEventArray()[1].heartRate = 125;
            doc->SetStudyChanged(TRUE);
        }
        proxy->FailNextCommit(PostgresProxy::CommitFault::AnswerLost, true);
        EXPECT_NE(doc->SaveStudy(), SaveOutcome::Stored);
        ASSERT_TRUE(proxy->WaitForFault(60s));

        const struct {
            const char* road;
            bool closing;
            std::deque<int> answers;
            std::vector<std::string> asked;  // each message begins so, in order
            bool gone;
        } never[] = {
            {"closing, kept", true, {IDYES, IDNO}, {close, stillNotKnown, closeNotKnown}, false},
            {"closing, kept at the last question", true, {IDYES, IDYES, IDNO},
             {close, stillNotKnown, closeNotKnown, closeMayLose}, false},
            {"replacing without saving, kept", false, {IDNO, IDNO}, {saveNotKnown, replaceMayLose}, false},
            {"replacing, the save cannot tell, kept", false, {IDYES, IDNO},
             {saveNotKnown, stillNotKnown, replaceNotKnown}, false},
            {"closing, let go", true, {IDYES, IDYES, IDYES}, {close, stillNotKnown, closeNotKnown, closeMayLose}, true},
        },
          stored[] = {
              {"closing, kept", true, {IDYES, IDNO}, {close, stillNotKnown, storedNotKnown}, false},
              {"closing, let go", true, {IDYES, IDYES}, {close, stillNotKnown, storedNotKnown}, true},
          };
        for (const auto& c : storedBefore ? std::vector(std::begin(stored), std::end(stored))
                                          : std::vector(std::begin(never), std::end(never))) {
            app.messages.clear();
            app.types.clear();
            app.questionAnswers = c.answers;
            app.answer = IDCANCEL;
            const BOOL let = c.closing ? doc->AskCloseStudy() : doc->SaveModified();
            EXPECT_EQ(let, c.gone) << c.road;
            EXPECT_TRUE(app.questionAnswers.empty()) << c.road;
            ASSERT_EQ(app.messages.size(), c.asked.size()) << c.road;
            for (std::size_t i = 0; i < c.asked.size(); ++i)
                EXPECT_EQ(app.messages[i].rfind(c.asked[i], 0), 0u) << c.road << ": " << app.messages[i];
            EXPECT_NE(app.types.back() & MB_DEFBUTTON2, 0u) << c.road;
        }
        // The server back: the save let go with the program was stored, whole.
        proxy->SetAway(false);
        EXPECT_EQ(Studies(), 1);
        QSqlQuery rate = Query(QStringLiteral("SELECT pulsaciones FROM Etapa_Estudio WHERE etapa_num = 1"));
        ASSERT_TRUE(rate.next());
        EXPECT_EQ(rate.value(0).toInt(), storedBefore ? 125 : 120);
        ExpectNamedFilesThere("let go");
        Query(QStringLiteral("DELETE FROM SenalEtapa"));
        Query(QStringLiteral("DELETE FROM Etapa_Estudio"));
        Query(QStringLiteral("DELETE FROM Estudios"));
    }
}

// A print or Open Study that cannot read whether the database still keeps the values saved here
// (the server away) keeps them here: the study counts as changed, so that nothing lets them go
// unasked, and the user is told once.
TEST_P(DocumentLostConnectionTest, ValuesSavedHereThatCannotBeCheckedStayHereAndAreToldOnce)
{
    RecordATest();
    ASSERT_EQ(doc->SaveStudy(), SaveOutcome::Stored);
    ASSERT_FALSE(doc->IsModified());
    app.messages.clear();
    proxy->SetAway(true);
    doc->CheckHeldStudy(CMervaneDoc::StudyMeeting::Going);
    doc->CheckHeldStudy(CMervaneDoc::StudyMeeting::Going);
    ASSERT_EQ(app.messages.size(), 1u);
    const std::string told = "Whether the database still keeps the version of the values of study " +
                             std::to_string(doc->GetStudyId()) + " saved here could not be read: ";
    EXPECT_EQ(app.messages[0].rfind(told, 0), 0u) << app.messages[0];
    EXPECT_TRUE(app.messages[0].ends_with(
        "\nIt stays on this workstation until the study is closed: save the study to store it."))
        << app.messages[0];
    EXPECT_TRUE(doc->IsModified());
    proxy->SetAway(false);
}

INSTANTIATE_TEST_SUITE_P(Server, DocumentLostConnectionTest, ::testing::Values(DatabaseEngine::PostgreSQL), EngineName);

}  // namespace
}  // namespace document_test
