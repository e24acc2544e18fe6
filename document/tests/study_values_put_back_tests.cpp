// The study's values a workstation saved after the night's copy of the database was taken, the
// copy put back as the README puts it back (the online backup on SQLite, pg_restore and the
// renames on the server) while the study is still open there: each road that meets the database
// with the study (a save, Open Study, a print) stores them again and says so, or tells the user
// why not; a version another workstation wrote after the put-back is never written over untold
// (which came later cannot be told: both are kept, and the save asks), and one this workstation
// only read is never written over.
#include "study_versions_fixture.h"

#include "zave/testing/database_copies.h"

namespace document_test {
namespace {

constexpr int kCopySystolic = kRecoverySystolic;  // what the night's copy holds
constexpr double kCopyWeight = 81.5;
constexpr int kOurSystolic = 141;  // what our workstation saved after the copy was taken
constexpr double kOurWeight = 84.5;
constexpr int kChangedSystolic = 143;  // typed here since, not saved
constexpr int kTheirSystolic = 146;    // the other workstation's save (TheyCorrectAndSave)

class StudyValuesPutBackTest : public StudyVersionsTest {
protected:
    // The database both workstations use, as the night's copy takes it.
    DatabaseSettings CopiedDatabase()
    {
        Use(kOurs);
        return server ? server->Settings() : ReadDatabaseSettings();
    }
    void TakeNightCopy(const std::string& name)
    {
        ASSERT_EQ(dbtest::CopyDatabase(CopiedDatabase(), copies_.path() / name), "");
    }
    void PutBackNightCopy(const std::string& name)
    {
        ASSERT_EQ(dbtest::PutBackDatabase(CopiedDatabase(), copies_.path() / name), "");
    }

    // The recovery's systolic and the weight the database keeps.
    std::pair<int, double> StoredValues()
    {
        RowVersion();  // a read, which opens a connection the put-back ended again
        QSqlQuery weight = Query("SELECT peso FROM Estudios WHERE ID = ?", {id_});
        const std::vector<int> systolics = StoredSystolics();
        return {systolics.empty() ? -1 : systolics.back(), weight.next() ? weight.value(0).toDouble() : -1.0};
    }
    std::pair<int, double> HeldBy(Station station)
    {
        SaveDocument& doc = DocOf(station);
        return {RecoveryOf(doc).systolic, double(doc.GetWeight())};
    }

    static BOOL OpenAgain(SaveDocument& doc, int id)
    {
        doc.openWithServer = true;
        doc.searchResult = IDOK;
        doc.searchedStudy = id;
        doc.OnOpenStudy();
        return doc.GetStudyId() == id;
    }

    zave::testing::TempDir copies_;
};

// Our user corrected the recovery's pressure and the weight and saved, after the night's copy was
// taken; the copy is put back while our workstation has the study open. Which road meets the
// database first, and what happened here or elsewhere since: the values that come back (or stay
// as the copy holds them), what each workstation then shows, and what our user is told, once.
TEST_P(StudyValuesPutBackTest, ValuesSavedAfterTheCopyComeBackOrTheUserIsToldOnEveryRoad)
{
    enum class Since { NotPutBack, Nothing, ChangedHere, TheySaved, OnlyReadHere };
    enum class Road { Save, OpenStudy, OpenAnother, Print };
    enum class Told { ValuesBack, ChangedHere, BothKept, Question, Replace, Findings, MarksShownHere, Saved };
    const struct {
        const char* what;
        Since since;
        Road road;
        std::deque<int> answers;
        std::pair<int, double> stored;  // the database's values once the road is done
        std::pair<int, double> shown;   // what our workstation then shows of the study it has open
        std::vector<Told> told;         // what our user is told, in order
        int savedNext = 0;              // the systolic our next save stores (0: not saved in the case)
        std::vector<Told> toldAtPrint = {};  // at the print that follows the road
        std::deque<int> saveAnswers = {};    // what our user answers at the save after it
        std::vector<Told> toldAtSave = {};   // (none: not looked at)
    } cases[] = {
        // What one workstation did right before: a study it saved opens and prints as saved, and
        // nothing is stored again nor told.
        {"Open Study, nothing put back", Since::NotPutBack, Road::OpenStudy, {}, {kOurSystolic, kOurWeight},
         {kOurSystolic, kOurWeight}, {}},
        {"a save", Since::Nothing, Road::Save, {}, {kOurSystolic, kOurWeight}, {kOurSystolic, kOurWeight},
         {Told::Saved}},
        {"Open Study of the same study", Since::Nothing, Road::OpenStudy, {},
         {kOurSystolic, kOurWeight}, {kOurSystolic, kOurWeight}, {Told::ValuesBack}},
        {"a print", Since::Nothing, Road::Print, {}, {kOurSystolic, kOurWeight}, {kOurSystolic, kOurWeight},
         {Told::ValuesBack}},
        {"Open Study of another study", Since::Nothing, Road::OpenAnother, {}, {kOurSystolic, kOurWeight},
         {kCopySystolic, kCopyWeight}, {Told::ValuesBack}},
        {"Open Study, the values changed here since, and the user lets them go", Since::ChangedHere, Road::OpenStudy,
         {IDNO}, {kCopySystolic, kCopyWeight}, {kCopySystolic, kCopyWeight},
         {Told::ChangedHere, Told::Question, Told::Findings}},
        {"a print, the values changed here since", Since::ChangedHere, Road::Print, {},
         {kCopySystolic, kCopyWeight}, {kChangedSystolic, kOurWeight}, {Told::ChangedHere, Told::Findings},
         kChangedSystolic},
        // The database's history shows that they saved after the copy lost ours: both are kept, and
        // our user is told, then chooses.
        {"Open Study after the other workstation saved over the copy, ours let go", Since::TheySaved,
         Road::OpenStudy, {IDNO}, {kTheirSystolic, kCopyWeight}, {kTheirSystolic, kCopyWeight},
         {Told::BothKept, Told::Question, Told::Findings}},
        {"a print after the other workstation saved over the copy, ours saved", Since::TheySaved, Road::Print, {},
         {kTheirSystolic, kCopyWeight}, {kOurSystolic, kOurWeight}, {Told::BothKept, Told::Findings}, kOurSystolic,
         {}, {IDYES}, {Told::Replace, Told::Saved}},
        // The save declined stores nothing: the findings the copy lost come back at the print.
        {"a save after the other workstation saved over the copy, theirs kept", Since::TheySaved, Road::Save, {IDNO},
         {kTheirSystolic, kCopyWeight}, {kOurSystolic, kOurWeight}, {Told::Replace}, 0, {Told::Findings}},
        {"a print of a study only read here", Since::OnlyReadHere, Road::Print, {}, {kCopySystolic, kCopyWeight},
         {kTheirSystolic, kCopyWeight}, {}},
        {"Open Study of a study only read here", Since::OnlyReadHere, Road::OpenStudy, {IDNO},
         {kCopySystolic, kCopyWeight}, {kCopySystolic, kCopyWeight}, {Told::Question, Told::MarksShownHere}},
    };
    int night = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string copy = "night-" + std::to_string(++night);
        const int another = c.road == Road::OpenAnother ? StoreStudy() : 0;
        id_ = StoreStudy();
        ASSERT_EQ(OpenedBy(kOurs, id_).findings, kFindingsStored);
        ASSERT_EQ(OpenedBy(kTheirs, id_).findings, kFindingsStored);
        app.messages.clear();
        app.types.clear();
        TakeNightCopy(copy);
        ASSERT_FALSE(HasFatalFailure());
        if (c.since == Since::OnlyReadHere) {
            TheyCorrectAndSave();
            ASSERT_EQ(OpenedBy(kOurs, id_).findings, kFindingsStored);
        } else {
            // Our physician's findings, stored as the editor closes, and our values, saved.
            EditorCloses(kOurs, kFindingsOurs);
            EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) {
                RecoveryOf(doc).systolic = kOurSystolic;
                doc.TakeStudyInformation(doc.GetHeightString(), "84.5", doc.GetReferringPhysician());
                doc.SetStudyChanged(TRUE);
                return doc.SaveStudy();
            }));
            ASSERT_EQ(StoredValues(), std::make_pair(kOurSystolic, kOurWeight));
        }
        if (c.since == Since::ChangedHere)
            WeCorrect(kChangedSystolic);
        if (c.since != Since::NotPutBack) {
            PutBackNightCopy(copy);
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_EQ(StoredValues(), std::make_pair(kCopySystolic, kCopyWeight));
        }
        if (c.since == Since::TheySaved)
            TheyCorrectAndSave();
        told_[kOurs].clear();
        told_[kTheirs].clear();

        switch (c.road) {
        case Road::Save: Act(kOurs, c.answers, [](SaveDocument& doc) { return doc.SaveStudy(); }); break;
        case Road::OpenStudy: Act(kOurs, c.answers, [this](SaveDocument& doc) { return OpenAgain(doc, id_); }); break;
        case Road::OpenAnother:
            Act(kOurs, c.answers, [another](SaveDocument& doc) { return OpenAgain(doc, another); });
            break;
        case Road::Print: PrintsReport(kOurs); break;
        }
        EXPECT_EQ(StoredValues(), c.stored);
        EXPECT_EQ(HeldBy(kOurs), c.shown);
        const std::string valuesBack = FormatResourceString(
            CMervaneDoc::kDatabaseOlderText, FormatResourceString(CMervaneDoc::kStudyValuesPartText).c_str(), id_);
        const std::string findingsBack = FormatResourceString(CMervaneDoc::kDatabaseOlderText, "the findings", id_);
        const std::string oursLost = "The database was brought back from an older copy of itself, which lost the "
                                     "version of the study's values of study " +
                                     std::to_string(id_) +
                                     " saved here; another workstation stored its own since: which came later cannot "
                                     "be told.";
        const auto expect = [&](const std::vector<Told>& list) {
            std::vector<Shown> expected;
            for (const Told told : list) {
                switch (told) {
                case Told::BothKept:
                    expected.push_back({oursLost + " The database keeps the other workstation's version. This "
                                                   "workstation's stays here until the study is closed: a save of the "
                                                   "study asks before it replaces the other.",
                                        MB_OK | MB_ICONEXCLAMATION});
                    break;
                case Told::Replace:
                    expected.push_back({oursLost + "\n\n" +
                                            CMervaneDoc::ReplaceQuestion(CStudySaveConflict{QStringLiteral("rows"), {}}),
                                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2});
                    break;
                // The values and the findings the copy lost come back together, in one message.
                case Told::ValuesBack:
                    expected.push_back({valuesBack + "\n\n" + findingsBack, MB_OK | MB_ICONEXCLAMATION});
                    break;
                case Told::Saved:
                    expected.push_back({c.since == Since::TheySaved ? std::string("Data saved correctly")
                                                                    : "Data saved correctly\n\n" + valuesBack + "\n\n" +
                                                                          findingsBack,
                                        MB_OK});
                    break;
                case Told::ChangedHere:
                    expected.push_back({"The database was brought back from an older copy of itself: it kept an earlier "
                                        "version of the study's values of study " +
                                            std::to_string(id_) +
                                            " than this workstation had stored. This workstation's version was changed "
                                            "here since and is not saved yet: save the study to store it, with those "
                                            "changes. Without a save it is lost when the study is closed.",
                                        MB_OK | MB_ICONEXCLAMATION});
                    break;
                case Told::Question:
                    expected.push_back({CMervaneDoc::MessageText(CMervaneDoc::kSaveBeforeReplacingText),
                                        MB_YESNOCANCEL | MB_ICONQUESTION});
                    break;
                case Told::Findings: expected.push_back({findingsBack, MB_OK | MB_ICONEXCLAMATION}); break;
                // The marks they added, which we showed: stored again as the side data's rules have it.
                case Told::MarksShownHere:
                    expected.push_back({FormatResourceString(CMervaneDoc::kDatabaseOlderThanShownText, "the marks", id_),
                                        MB_OK | MB_ICONEXCLAMATION});
                    break;
                }
            }
            ASSERT_EQ(told_[kOurs].size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(told_[kOurs][i].text, expected[i].text) << i;
                EXPECT_EQ(told_[kOurs][i].type, expected[i].type) << i;
            }
            told_[kOurs].clear();
        };
        expect(c.told);
        EXPECT_TRUE(told_[kTheirs].empty()) << told_[kTheirs].front().text;

        // Told once: the next print stores no values and says nothing of them.
        PrintsReport(kOurs);
        expect(c.toldAtPrint);
        EXPECT_EQ(StoredValues(), c.stored);
        if (c.savedNext) {
            EXPECT_TRUE(Act(kOurs, c.saveAnswers, [](SaveDocument& doc) { return doc.SaveStudy(); }));
            EXPECT_EQ(StoredValues(), std::make_pair(c.savedNext, kOurWeight));
            if (!c.toldAtSave.empty())
                expect(c.toldAtSave);
        }
        // The other workstation opens what the database keeps.
        OpenedBy(kTheirs, id_);
        EXPECT_EQ(HeldBy(kTheirs), StoredValues());
        app.messages.clear();
        app.types.clear();
    }
}

// File > New and closing the program let the study go as Open Study does: what the copy lost
// of the values held here is stored again first, and said.
TEST_P(StudyValuesPutBackTest, ValuesSavedAfterTheCopyComeBackBeforeTheStudyGoesAnyWay)
{
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closing the program" : "File > New");
        id_ = StoreStudy();
        OpenedBy(kOurs, id_);
        TakeNightCopy(closing ? "closing" : "new");
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) {
            RecoveryOf(doc).systolic = kOurSystolic;
            doc.SetStudyChanged(TRUE);
            return doc.SaveStudy();
        }));
        PutBackNightCopy(closing ? "closing" : "new");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(StoredValues().first, kCopySystolic);
        told_[kOurs].clear();
        // The program's own question to close is answered Yes; File > New asks nothing here.
        Act(kOurs, closing ? std::deque<int>{IDYES} : std::deque<int>{},
            [closing](SaveDocument& doc) { return closing ? doc.AskCloseStudy() : doc.SaveModified(); });
        EXPECT_EQ(StoredValues().first, kOurSystolic);
        const std::string valuesBack = FormatResourceString(
            CMervaneDoc::kDatabaseOlderText, FormatResourceString(CMervaneDoc::kStudyValuesPartText).c_str(), id_);
        ASSERT_FALSE(told_[kOurs].empty());
        EXPECT_EQ(told_[kOurs].back().text, valuesBack);
        EXPECT_EQ(told_[kOurs].size(), closing ? 2u : 1u);
        OpenedBy(kOurs, id_);
        app.messages.clear();
        app.types.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, StudyValuesPutBackTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), EngineName);

}  // namespace
}  // namespace document_test
