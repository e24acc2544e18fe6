// A study whose row another workstation holds (it is storing the study, or it stopped in the
// middle of a store: a frozen program, a cable pulled): every road that stores the study waits
// no longer than its bound, tells the user, in the chosen language, that another workstation
// holds the study, and loses nothing.
#include "study_versions_fixture.h"

#include "zave/resources.h"

namespace document_test {
namespace {

// "The database refused the study's row: %s", the database layer's words in a save's message.
constexpr UINT kStudyRowRefusedText = 6416;

class StudyHeldTest : public StudyVersionsPutBackTest {
protected:
    void PointAtServer() override
    {
        StudyVersionsPutBackTest::PointAtServer();
        // Short, so that each road waits its bound out at once; the program waits ten seconds.
        SetSetting("DatabaseRowWait", DWORD(200));
    }
};

// Another connection holds the study's row until it goes: it has locked the row in its
// transaction (a server), or written it (the embedded database, whose writer holds the file).
class RowHolder {
public:
    RowHolder(int studyId, DatabaseEngine engine)
    {
        if (!m_db.Open(ReadDatabaseSettings())) {
            ADD_FAILURE() << m_db.LastError().toStdString();
            return;
        }
        m_transaction.emplace(m_db);
        QSqlQuery hold(m_db.Handle());
        hold.prepare(engine == DatabaseEngine::PostgreSQL ? QStringLiteral("SELECT ID FROM Estudios WHERE ID = ? FOR UPDATE")
                                                          : QStringLiteral("UPDATE Estudios SET operador = operador WHERE ID = ?"));
        hold.addBindValue(studyId);
        EXPECT_TRUE(hold.exec()) << hold.lastError().text().toStdString();
    }

private:
    CZaveDatabase m_db;
    std::optional<CZaveDatabase::Transaction> m_transaction;
};

// Open Study over our changed findings (and late-potential files: the bound is waited out and
// told once for both), the report editor's close, the late-potential analysis's end and a save,
// each while another connection holds the study's row: each returns, says once that another
// workstation holds the study, and stores nothing; what was to be stored stays here, and the
// study's next save, once the row is free, stores it. A print after a database put back writes
// nothing, so it never waits: it says what the database lacks of what this workstation holds
// (its findings, or the values it saved), and the next save stores that too.
TEST_P(StudyHeldTest, EachRoadThatStoresAHeldStudySaysSoAndLosesNothing)
{
    enum class Road { OpenStudy, Print, PrintOverValuesSavedHere, EditorCloses, AnalysisEnds, Save };
    const struct {
        const char* what;
        Road road;
        const char* library;
        const char* heldWords;  // how the message says that another workstation holds the study (a print: what it lacks)
        bool recordedToo = false;  // our late-potential folder holds a recording not stored either
    } cases[] = {
        {"Open Study over our changed findings", Road::OpenStudy, "ZAVE-Eng", "Another workstation holds this study"},
        {"Open Study over our changed findings and late-potential files", Road::OpenStudy, "ZAVE-Eng",
         "Another workstation holds this study", true},
        {"a print after a put back", Road::Print, "ZAVE-Eng", "The database does not keep the findings"},
        {"a print after a put back of the values saved here, in Portuguese", Road::PrintOverValuesSavedHere, "ZAVE-Por",
         "Pressão sistólica (Recuperação): 141 aqui, 140 no banco de dados"},
        {"the report editor's close", Road::EditorCloses, "ZAVE-Eng", "Another workstation holds this study"},
        {"the analysis's end, in Portuguese", Road::AnalysisEnds, "ZAVE-Por", "Outra estação retém este estudo"},
        {"a save, in Spanish", Road::Save, "ZAVE-Esp", "Otro puesto retiene este estudio"},
    };
    const std::string ours = "[Laudo]\r\nSave=Yes\r\nConclusion0=Written here while the study was held\r\n";
    const std::string recording = "recorded here while the study was held";
    const auto english = zave::resources::GetResourceLibrary();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        id_ = StoreStudy();
        ASSERT_EQ(OpenedBy(kOurs, id_).findings, kFindingsStored);
        std::string findings = kFindingsStored;  // what our working copy holds
        if (c.road == Road::OpenStudy) {
            OurFindingsNotStored(ours);
            findings = ours;
            if (c.recordedToo) {
                Use(kOurs);
                const fs::path folder = zave::analysis::PtvRecording::StudyFolder(id_);
                fs::create_directories(folder);
                zave::paths::WriteFileAtomically(folder / "ECG.DAT", recording);
            }
        } else if (c.road == Road::Print) {
            CopyDatabase("before");
            EditorCloses(kOurs, ours);
            PutBack("before");
            findings = ours;
        } else if (c.road == Road::PrintOverValuesSavedHere) {
            CopyDatabase("before");
            WeCorrect(141);
            EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
            PutBack("before");
        }
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(SideInTheDatabase().findings, kFindingsStored);
        told_[kOurs].clear();

        const auto language = zave::resources::LoadLanguageLibrary(c.library);
        ASSERT_TRUE(language.library) << language.error;
        zave::resources::SetResourceLibrary(language.library);
        std::string expected;
        {
            RowHolder holder(id_, GetParam());
            ASSERT_FALSE(HasFatalFailure());
            const std::string held = CZaveDatabase::RowHeldText().toStdString();
            const std::string notStored =
                FormatResourceString(CMervaneDoc::kCopyLeftForSaveText,
                                     (CMervaneDoc::FindingsFilePath(id_).string() + ": " + held.substr(0, held.size() - 1)).c_str());
            switch (c.road) {
            case Road::OpenStudy:
                Act(kOurs, {IDNO}, [&](SaveDocument&) { return OpenedBy(kOurs, id_), TRUE; });
                expected = notStored;
                break;
            case Road::Print:
                Prints(kOurs);
                expected = FormatResourceString(CMervaneDoc::kSideHeldNotStoredText,
                                                FormatResourceString(CMervaneDoc::kFindingsPartText).c_str(), id_,
                                                DocOf(kOurs).HeldStudyNamed().c_str());
                break;
            case Road::PrintOverValuesSavedHere:
                PrintsReport(kOurs);
                expected = FormatResourceString(CMervaneDoc::kValuesWentBackText, id_,
                                                DocOf(kOurs).HeldStudyNamed().c_str(), c.heldWords) +
                           "\n" + FormatResourceString(CMervaneDoc::kValuesWentBackSaveText);
                break;
            case Road::EditorCloses:
                EditorCloses(kOurs, ours);
                findings = ours;
                expected = FormatResourceString(CMervaneDoc::kFindingsNotStoredText, held.c_str());
                break;
            case Road::AnalysisEnds:
                AnalysisEnds(kOurs, recording);
                expected = FormatResourceString(CMervaneDoc::kLatePotentialsNotStoredText, held.c_str());
                break;
            case Road::Save:
                WeCorrect(143);
                EXPECT_FALSE(Act(kOurs, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
                expected = FormatResourceString(CMervaneDoc::kStudyNotSavedText,
                                                FormatResourceString(kStudyRowRefusedText, held.c_str()).c_str());
                break;
            }
        }
        zave::resources::SetResourceLibrary(english);
        std::erase_if(told_[kOurs], [](const Shown& shown) { return shown.type == (MB_YESNOCANCEL | MB_ICONQUESTION); });
        ASSERT_EQ(told_[kOurs].size(), 1u);
        EXPECT_EQ(told_[kOurs][0].text, expected);
        EXPECT_NE(told_[kOurs][0].text.find(c.heldWords), std::string::npos) << told_[kOurs][0].text;

        // Nothing was stored, and what was to be stored stays here ...
        EXPECT_EQ(SideInTheDatabase().findings, kFindingsStored);
        EXPECT_EQ(StoredSystolics().back(), kRecoverySystolic);
        EXPECT_EQ(ShownBy(kOurs).findings, findings);
        // ... until the study's next save stores it.
        EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
        EXPECT_EQ(SideInTheDatabase().findings, findings);
        EXPECT_EQ(StoredSystolics().back(), c.road == Road::Save                       ? 143
                                            : c.road == Road::PrintOverValuesSavedHere ? 141
                                                                                       : kRecoverySystolic);
        if (c.road == Road::AnalysisEnds || c.recordedToo) {
            const StudySideData kept = ReadStudySideData(Db(), id_, ReadStudyRowMarks(Db(), id_).studyMark);
            ASSERT_TRUE(kept.count(StudySideKind::LatePotentials));
            EXPECT_EQ(kept.at(StudySideKind::LatePotentials).at(QStringLiteral("ECG.DAT")).toStdString(), recording);
        }
        ourSystolic_ = kRecoverySystolic;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, StudyHeldTest, ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL),
                         EngineName);

}  // namespace
}  // namespace document_test
