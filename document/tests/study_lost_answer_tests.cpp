// Two workstations on one PostgreSQL server, ours reaching it through a relay that loses the answer
// to a commit: a save of ours that took the other workstation's value in, whose answer was lost,
// turns out stored or not, and a correction made here afterwards is asked about exactly where both
// workstations changed the value.
#include "study_versions_fixture.h"

#include <chrono>

namespace document_test {
namespace {

using zave::testing::PostgresProxy;
using namespace std::chrono_literals;

class StudyLostAnswerTest : public StudyVersionsTest {
protected:
    void PointAtServer() override
    {
        password_ = std::make_unique<zave::testing::PasswordFileForAnyPort>(root.path().string());
        proxy_ = std::make_unique<PostgresProxy>(server->Settings().host.toStdString(), server->Settings().port);
        ASSERT_TRUE(proxy_->Error().empty()) << proxy_->Error();
        SetSetting("DatabaseServer", "127.0.0.1");
        SetSetting("DatabasePort", DWORD(proxy_->Port()));
    }
    void TearDown() override
    {
        StudyVersionsTest::TearDown();
        proxy_.reset();
        password_.reset();
    }
    static void SetSystolic(SaveDocument& doc, const char* stage, int systolic)
    {
        for (TErgoEvent& event : doc.GetErgoEventArray())
            if (event.name == stage)
                event.systolic = systolic;
        doc.SetStudyChanged(TRUE);
    }
    // The systolics of stage 1 and the recovery, as a workstation shows them.
    static std::vector<int> ShownSystolics(SaveDocument& doc)
    {
        std::vector<int> shown;
        for (const TErgoEvent& event : doc.GetErgoEventArray())
            if (event.name == "Etapa 1" || event.name == "Recuperacion")
                shown.push_back(event.systolic);
        return shown;
    }
    std::unique_ptr<zave::testing::PasswordFileForAnyPort> password_;
    std::unique_ptr<PostgresProxy> proxy_;
};

TEST_P(StudyLostAnswerTest, AValueChangedHereAfterALostSaveIsAskedAboutOnlyWhereBothChangedIt)
{
    using Fault = PostgresProxy::CommitFault;
    const std::string question = CMervaneDoc::BothChangedQuestion(
        {"Systolic pressure (Etapa 1): 160 here, 133 stored by another workstation"}, {});
    const struct {
        const char* what;
        Fault fault;
        const char* corrected;  // the stage whose systolic ours corrects after the lost save
        int to;
        std::deque<int> answers;
        std::vector<int> stored;  // the systolics the database keeps then, and ours shows
        std::optional<int> format = std::nullopt;  // the Save Format ours then saves with
        std::optional<int> lostFormat = std::nullopt;  // and the one the lost save stored
    } rows[] = {
        // Their 133 was taken in by the save that turned out stored; ours never showed it.
        {"stored; stage 1, which it took from them; Yes", Fault::AnswerLost, "Etapa 1", 160, {IDYES}, {120, 130, 160, 140}},
        {"stored; stage 1, which it took from them; No", Fault::AnswerLost, "Etapa 1", 160, {IDNO}, {120, 130, 133, 140}},
        {"stored; the recovery, which nobody else changed", Fault::AnswerLost, "Recuperacion", 141, {},
         {120, 130, 133, 141}},
        {"stored; the recovery, saved as Standard", Fault::AnswerLost, "Recuperacion", 141, {}, {120, 130, 133, 141},
         CSavePreference_Dlg::kStandard},
        // The lost save stored the study whole as Standard: the study keeps that save's windows.
        {"stored as Standard; the recovery, saved as Standard", Fault::AnswerLost, "Recuperacion", 141, {},
         {120, 130, 133, 141}, CSavePreference_Dlg::kStandard, CSavePreference_Dlg::kStandard},
        // Never stored: the next save meets their 133 as any save does.
        {"not stored; stage 1; Yes", Fault::NeverArrives, "Etapa 1", 160, {IDYES}, {120, 130, 160, 140}},
        {"not stored; the recovery", Fault::NeverArrives, "Recuperacion", 141, {}, {120, 130, 133, 141}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        id_ = StoreStudy();
        OpenedBy(kOurs, id_);
        OpenedBy(kTheirs, id_);
        ASSERT_TRUE(Act(kTheirs, {}, [](SaveDocument& doc) {
            SetSystolic(doc, "Etapa 1", 133);
            return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
        }));
        // Ours corrects the weight; its save takes their 133 in, and the answer to its commit is lost.
        told_[kOurs].clear();
        EXPECT_FALSE(Act(kOurs, {}, [&](SaveDocument& doc) {
            doc.TakeStudyInformation(doc.GetHeightString(), "91.0", doc.GetReferringPhysician());
            doc.SetStudyChanged(TRUE);
            if (row.lostFormat)
                doc.saveFormatChosen = SHORT(*row.lostFormat);
            proxy_->FailNextCommit(row.fault, true);
            const BOOL saved = doc.SaveStudy() == SaveOutcome::Stored;
            doc.saveFormatChosen.reset();
            EXPECT_TRUE(proxy_->WaitForFault(60s));
            proxy_->SetAway(false);
            return saved;
        }));
        ASSERT_EQ(told_[kOurs].size(), 1u) << "that it is not known whether the study was saved";
        EXPECT_EQ(ShownSystolics(DocOf(kOurs)), (std::vector<int>{150, 140})) << "as it held it";

        told_[kOurs].clear();
        EXPECT_TRUE(Act(kOurs, row.answers, [&](SaveDocument& doc) {
            SetSystolic(doc, row.corrected, row.to);
            if (row.format)
                doc.saveFormatChosen = SHORT(*row.format);
            const SaveOutcome outcome = doc.SaveStudy();
            doc.saveFormatChosen.reset();
            return outcome == SaveOutcome::Stored;
        }));
        std::vector<Shown> expected;
        if (!row.answers.empty())
            expected.push_back({question, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2});
        expected.push_back({"Data saved correctly", MB_OK});
        ASSERT_EQ(told_[kOurs].size(), expected.size()) << AllTold(kOurs);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(told_[kOurs][i].text, expected[i].text);
            EXPECT_EQ(told_[kOurs][i].type, expected[i].type);
        }
        EXPECT_EQ(StoredSystolics(), row.stored);
        EXPECT_EQ(StoredWeight(), 91.0);
        EXPECT_EQ(ShownSystolics(DocOf(kOurs)), std::vector<int>(row.stored.begin() + 2, row.stored.end()))
            << "what the database keeps";
        EXPECT_EQ(StudiesOfThePatient(), 1);

        // Every stage but the last (whose end only the stored test end gives) prints from a window
        // in the stretch the stored format keeps of it.
        QSqlQuery stages = Query("SELECT E.inicio, E.tick_print, S.SaveFormat FROM Etapa_Estudio E JOIN Estudios S "
                                 "ON S.ID = E.estudio_id WHERE E.estudio_id = ? AND E.etapa_num >= 0 ORDER BY E.ID",
                                 {id_});
        std::vector<std::array<int, 3>> stored;
        while (stages.next())
            stored.push_back({stages.value(0).toInt(), stages.value(1).toInt(), stages.value(2).toInt()});
        stages.finish();
        for (std::size_t e = 0; e + 1 < stored.size(); ++e) {
            const int end = stored[e + 1][0];
            const int first = stored[e][2] == CSavePreference_Dlg::kComplete ? stored[e][0] : end - 10000;
            EXPECT_TRUE(stored[e][1] >= first && stored[e][1] <= end) << "row " << e + 1 << ": " << stored[e][1];
        }
    }
}

// Ours takes in the Standard format the other workstation saved the study in (unasked, or where ours
// chose a summary in the lost save's dialog, by a No), and the answer to that save's commit is lost.
// Once it turns out stored, our next save, in the format its dialog offers, keeps Standard and that
// signal, unasked.
TEST_P(StudyLostAnswerTest, TheNextSaveKeepsTheOtherFormatALostSaveTookIn)
{
    using Fault = PostgresProxy::CommitFault;
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "ours chose a summary, No" : "ours chose nothing");
        id_ = StoreStudy();
        OpenedBy(kOurs, id_);
        OpenedBy(kTheirs, id_);
        // The format and the frames its signal files hold.
        const auto stored = [this] {
            QSqlQuery format = Query("SELECT SaveFormat FROM Estudios WHERE ID = ?", {id_});
            QSqlQuery bytes = Query("SELECT SUM(DataLength) FROM SenalEtapa WHERE EstudioID = ?", {id_});
            return std::pair(format.next() ? format.value(0).toInt() : -1,
                             bytes.next() ? bytes.value(0).toInt() / 32 : -1);
        };
        ASSERT_TRUE(SavesAs(kTheirs, SHORT(CSavePreference_Dlg::kStandard)));
        const auto standard = stored();
        ASSERT_EQ(standard.first, CSavePreference_Dlg::kStandard);

        EXPECT_FALSE(Act(kOurs, chosen ? std::deque<int>{IDNO} : std::deque<int>{}, [&](SaveDocument& doc) {
            doc.TakeStudyInformation(doc.GetHeightString(), "91.0", doc.GetReferringPhysician());
            doc.SetStudyChanged(TRUE);
            if (chosen) {
                doc.saveFormatChosen = SHORT(CSavePreference_Dlg::kSummary);
                doc.saveSecondsChosen = SHORT(20);
            }
            proxy_->FailNextCommit(Fault::AnswerLost, true);
            const BOOL saved = doc.SaveStudy() == SaveOutcome::Stored;
            doc.saveFormatChosen.reset();
            doc.saveSecondsChosen.reset();
            EXPECT_TRUE(proxy_->WaitForFault(60s));
            proxy_->SetAway(false);
            return saved;
        }));
        EXPECT_EQ(stored(), standard) << "the lost save kept their format";

        told_[kOurs].clear();
        EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) {
            SetSystolic(doc, "Recuperacion", 141);
            return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
        }));
        ASSERT_EQ(told_[kOurs].size(), 1u) << AllTold(kOurs);
        EXPECT_EQ(told_[kOurs][0].text, "Data saved correctly");
        EXPECT_EQ(stored(), standard);
        EXPECT_EQ(StoredWeight(), 91.0);
        EXPECT_EQ(StoredSystolics().back(), 141);
        told_[kOurs].clear();
        told_[kTheirs].clear();
    }
}

// Theirs opened the study ours recorded and stored as Standard; ours saves it again whole. Their
// weight save takes Complete in, writing the whole signal as stored, and then either the answer to
// its commit is lost (it turned out stored) or the server is gone once it committed. Ours saves a
// pressure; their next save writes the whole signal as stored again, and every workstation prints
// what theirs prints.
TEST_P(StudyLostAnswerTest, AfterASaveThatTookTheWholeRecordingInEverySaveWritesTheWholeSignal)
{
    using Fault = PostgresProxy::CommitFault;
    for (const bool lost : {true, false}) {
        SCOPED_TRACE(lost ? "the answer to its commit lost" : "the server gone once it committed");
        WeStoreATestTheyOpenIt(CSavePreference_Dlg::kStandard);
        ASSERT_TRUE(SavesAs(kOurs, SHORT(CSavePreference_Dlg::kComplete)));
        const std::vector<int> whole{30000, 30000, 30000, 20800};
        ASSERT_EQ(StoredFramesPerFile(), whole);

        static std::function<void()> s_step;
        s_step = [&] {
            if (StoredWeight() == 91.0) {
                s_step = nullptr;
                proxy_->SetAway(true);
            }
        };
        told_[kTheirs].clear();
        const BOOL stored = Act(kTheirs, {}, [&](SaveDocument& doc) {
            doc.TakeStudyInformation(doc.GetHeightString(), "91.0", doc.GetReferringPhysician());
            doc.SetStudyChanged(TRUE);
            if (lost) {
                proxy_->FailNextCommit(Fault::AnswerLost, true);
            } else {
                zave::testing::SetSaveStepHook([](int) {
                    if (s_step)
                        s_step();
                });
            }
            const BOOL saved = doc.SaveStudy() == SaveOutcome::Stored;
            zave::testing::SetSaveStepHook(nullptr);
            if (lost) {
                EXPECT_TRUE(proxy_->WaitForFault(60s));
            }
            proxy_->SetAway(false);
            return saved;
        });
        EXPECT_EQ(stored, !lost);
        ASSERT_EQ(told_[kTheirs].size(), 1u) << AllTold(kTheirs);
        if (!lost) {
            EXPECT_EQ(told_[kTheirs][0].text, "Data saved correctly\n\nThe study is stored in Complete, the Save "
                                              "Format another workstation chose.");
            EXPECT_EQ(DocOf(kTheirs).GetRecordedFrames(), 110800u) << "the whole signal it wrote";
        }
        EXPECT_EQ(StoredWeight(), 91.0);
        EXPECT_EQ(StoredFramesPerFile(), whole);

        ASSERT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) {
            SetSystolic(doc, "Etapa 1", 133);
            return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
        }));
        told_[kTheirs].clear();
        EXPECT_TRUE(Act(kTheirs, {}, [](SaveDocument& doc) {
            SetSystolic(doc, "Recuperacion", 141);
            return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
        }));
        ASSERT_EQ(told_[kTheirs].size(), 1u) << AllTold(kTheirs);
        EXPECT_EQ(told_[kTheirs][0].text, "Data saved correctly");
        QSqlQuery format = Query("SELECT SaveFormat FROM Estudios WHERE ID = ?", {id_});
        EXPECT_TRUE(format.next() && format.value(0).toInt() == CSavePreference_Dlg::kComplete);
        format.finish();
        EXPECT_EQ(StoredFramesPerFile(), whole);
        EXPECT_EQ(StoredWeight(), 91.0);
        EXPECT_EQ(StoredSystolics(), (std::vector<int>{0, 133, 0, 141}));
        const std::vector<std::string> theirs = PagesWithoutBeatTime(PrintedStrips(kTheirs));
        OpenedBy(kOurs, id_);
        EXPECT_TRUE(PagesWithoutBeatTime(PrintedStrips(kOurs)) == theirs);
        told_[kOurs].clear();
        told_[kTheirs].clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Server, StudyLostAnswerTest, ::testing::Values(DatabaseEngine::PostgreSQL), EngineName);

}  // namespace
}  // namespace document_test
