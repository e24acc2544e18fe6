// The study's values a workstation holds that the database lacks, or holds older than the
// database's, with the night's copy of the database put back as the README puts it back (the
// online backup on SQLite, pg_restore and the renames on the server) while the study is open
// there. One rule meets every such version on each road (a save, a print, Open Study, File > New,
// closing the program): the user is told once what the database lacks, the study counts as
// changed until a save stores it or the user lets it go on a question, and a print writes nothing.
// A version another workstation stored later is printed, or the print says why not; it is never
// written over untold.
#include "study_versions_fixture.h"

#include "zave/database/ui/texts.h"
#include "zave/docview/wnd.h"
#include "zave/print/print_menu_view.h"
#include "zave/database/ui/study_search.h"
#include "zave/testing/database_copies.h"
#include "zave/testing/document/recording_host.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTimer>

#include <optional>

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
    // Every row a save or a store may write, as text: what a print must leave as it is.
    std::string Everything()
    {
        RowVersion();
        std::string all;
        for (const char* statement :
             {"SELECT ID, peso, altura, paciente_id, StudyMark, SaveMark FROM Estudios ORDER BY ID",
              "SELECT ID, estudio_id, sistolica, diastolica FROM Etapa_Estudio ORDER BY ID",
              "SELECT ID, EstudioID, DataPath FROM SenalEtapa ORDER BY ID", "SELECT ID, nombre FROM Pacientes ORDER BY ID",
              "SELECT EstudioID, Kind, Name, Digest, StoreMark FROM StudySideData ORDER BY EstudioID, Kind, Name",
              "SELECT EstudioID, Kind, StoreMark FROM StudySideStores ORDER BY EstudioID, Kind, StoreMark"}) {
            QSqlQuery rows = Query(statement, {});
            while (rows.next()) {
                for (int i = 0; i < rows.record().count(); ++i)
                    all += rows.value(i).toString().toStdString() + "|";
                all += "\n";
            }
        }
        return all;
    }
    int Studies()
    {
        RowVersion();
        QSqlQuery count = Query("SELECT COUNT(*) FROM Estudios", {});
        return count.next() ? count.value(0).toInt() : -1;
    }
    // Studies whose patient the database does not hold: none is listed, as the search joins them.
    int StudiesWithoutPatient()
    {
        QSqlQuery count =
            Query("SELECT COUNT(*) FROM Estudios AS E WHERE NOT EXISTS (SELECT 1 FROM Pacientes AS P WHERE P.ID = "
                  "E.paciente_id)",
                  {});
        return count.next() ? count.value(0).toInt() : -1;
    }
    int LastStudy()
    {
        QSqlQuery last = Query("SELECT MAX(ID) FROM Estudios", {});
        return last.next() ? last.value(0).toInt() : -1;
    }

    static BOOL OpenAgain(SaveDocument& doc, int id)
    {
        doc.openWithServer = true;
        doc.searchResult = IDOK;
        doc.searchedStudy = id;
        doc.OnOpenStudy();
        return doc.GetStudyId() == id;
    }

    // Our workstation records a new patient's test and saves it: the study's id.
    int WeRecordAndSave()
    {
        WeBeginANewStudy();
        RecordATest();
        EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
        return DocOf(kOurs).GetStudyId();
    }

    // One of the messages that name the values held here against the database's: its first
    // string with the study, its patient and date and the values, then its last.
    static Shown ValuesMessage(UINT head, UINT tail, int id, const std::string& named, const std::string& lines)
    {
        return {FormatResourceString(head, id, named.c_str(), lines.c_str()) + "\n" + FormatResourceString(tail),
                MB_OK | MB_ICONEXCLAMATION};
    }
    // A save's words for a study the database lost, stored again: under a number of its own, or
    // under its own where the database handed that out again.
    static std::string StoredAgainWords(int lost, int now)
    {
        return now == lost ? FormatResourceString(CMervaneDoc::kStoredAgainSameNumberText, lost)
                           : FormatResourceString(CMervaneDoc::kStoredAgainText, lost, now);
    }
    static Shown SaveQuestion(UINT text) { return {CMervaneDoc::MessageText(text), MB_YESNOCANCEL | MB_ICONQUESTION}; }

    void ForgetOurCopiesOf(int id)
    {
        Use(kOurs);
        std::error_code ec;
        for (const fs::path& copy : {CMervaneDoc::FindingsFilePath(id), DocOf(kOurs).GetMarksFilePath(id),
                                     CSignalAnalizer::MeasurementsFile(id), zave::analysis::PtvRecording::StudyFolder(id)})
            fs::remove_all(copy, ec);
    }

    // The key of a row inserted, its statement done with (a statement left open would hold the
    // database's writes on SQLite).
    int Inserted(const char* statement, const QVariantList& values)
    {
        QSqlQuery query = Query(statement, values);
        const int key = query.next() ? query.value(0).toInt() : -1;
        query.finish();
        return key;
    }
    int Patients()
    {
        QSqlQuery count = Query("SELECT COUNT(*) FROM Pacientes", {});
        return count.next() ? count.value(0).toInt() : -1;
    }

    // Our user opens Patient Information from the Study menu. What its editor shows of the patient
    // ("first family"; empty where it opens none), once what it tells over itself is told; then
    // `edit` acts on it (none: Cancel). What the user is told goes to told_.
    std::string PatientInformationShows(const std::function<void(QDialog*)>& edit = nullptr)
    {
        std::string shown;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* editor = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!editor)
                return;
            look.stop();
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            const auto box = [editor](int id) {
                auto* line = zave::docview::FindControl<QLineEdit>(editor, id);
                return line ? line->text().toStdString() : std::string("<no box>");
            };
            shown = box(1071) + " " + box(1072);
            if (edit)
                edit(editor);
            if (editor->isVisible()) {
                if (edit)
                    ADD_FAILURE() << "the editor stayed open";
                editor->reject();
            }
        });
        look.start(5);
        Act(kOurs, {}, [](SaveDocument& doc) {
            return doc.OnCmdMsg(CMervaneDoc::kPatientInformationCommand, CommandPhase::Execute, nullptr);
        });
        return shown;
    }

    zave::testing::TempDir copies_;
};

// Our user corrected the recovery's pressure and the weight and saved, after the night's copy was
// taken; the copy is put back while our workstation has the study open. Which road meets the
// database first, and what happened here or elsewhere since: what the database then keeps, what
// each workstation shows, and what our user is told, once.
TEST_P(StudyValuesPutBackTest, ValuesSavedAfterTheCopyComeBackOrTheUserIsToldOnEveryRoad)
{
    enum class Since { NotPutBack, Nothing, ChangedHere, TheySaved, OnlyReadHere };
    enum class Road { Save, OpenStudy, OpenAnother, Print };
    enum class Told {
        WentBack, Lost, ShownLost, Question, HeldQuestion, Replace, Findings, FindingsLack, MarksShownHere, Saved,
        SavedFindings,
    };
    const struct {
        const char* what;
        Since since;
        Road road;
        std::deque<int> answers;
        std::pair<int, double> stored;  // the database's values once the road is done
        std::pair<int, double> shown;   // what our workstation then shows of the study it has open
        std::vector<std::vector<Told>> told;  // what our user is told, in order (a message of several parts)
        int savedNext = 0;              // the systolic our next save stores (0: not saved in the case)
        std::vector<std::vector<Told>> toldAtPrint = {};  // at the print that follows the road
        std::deque<int> saveAnswers = {};                 // what our user answers at the save after it
        std::vector<std::vector<Told>> toldAtSave = {};   // (none: not looked at)
    } cases[] = {
        // What one workstation did right before: a study it saved opens and prints as saved, and
        // nothing is stored again nor told.
        {"Open Study, nothing put back", Since::NotPutBack, Road::OpenStudy, {}, {kOurSystolic, kOurWeight},
         {kOurSystolic, kOurWeight}, {}},
        {"a save", Since::Nothing, Road::Save, {}, {kOurSystolic, kOurWeight}, {kOurSystolic, kOurWeight},
         {{Told::Saved}}},
        // Open Study asks, after saying what the database lacks: Yes stores it, No lets it go.
        {"Open Study of the same study, saved", Since::Nothing, Road::OpenStudy, {IDYES},
         {kOurSystolic, kOurWeight}, {kOurSystolic, kOurWeight}, {{Told::WentBack}, {Told::HeldQuestion}, {Told::Saved}}},
        {"Open Study of the same study, let go", Since::Nothing, Road::OpenStudy, {IDNO}, {kCopySystolic, kCopyWeight},
         {kCopySystolic, kCopyWeight}, {{Told::WentBack}, {Told::HeldQuestion}, {Told::Findings}}},
        // A print writes nothing: it says what the database lacks, the values and the findings, in
        // one message; the next save stores both.
        {"a print", Since::Nothing, Road::Print, {}, {kCopySystolic, kCopyWeight}, {kOurSystolic, kOurWeight},
         {{Told::WentBack, Told::FindingsLack}}, kOurSystolic, {}, {}, {{Told::Saved}}},
        {"Open Study of another study", Since::Nothing, Road::OpenAnother, {IDYES}, {kOurSystolic, kOurWeight},
         {kCopySystolic, kCopyWeight}, {{Told::WentBack}, {Told::HeldQuestion}, {Told::Saved}}},
        {"Open Study, the values changed here since, and the user lets them go", Since::ChangedHere, Road::OpenStudy,
         {IDNO}, {kCopySystolic, kCopyWeight}, {kCopySystolic, kCopyWeight},
         {{Told::WentBack}, {Told::HeldQuestion}, {Told::Findings}}},
        {"a print, the values changed here since", Since::ChangedHere, Road::Print, {}, {kCopySystolic, kCopyWeight},
         {kChangedSystolic, kOurWeight}, {{Told::WentBack, Told::FindingsLack}}, kChangedSystolic},
        // The database's history shows that they saved after the copy lost ours: both are kept, and
        // our user is told, then chooses.
        {"Open Study after the other workstation saved over the copy, ours let go", Since::TheySaved,
         Road::OpenStudy, {IDNO}, {kTheirSystolic, kCopyWeight}, {kTheirSystolic, kCopyWeight},
         {{Told::Lost}, {Told::HeldQuestion}, {Told::Findings}}},
        {"a print after the other workstation saved over the copy, ours saved", Since::TheySaved, Road::Print, {},
         {kTheirSystolic, kCopyWeight}, {kOurSystolic, kOurWeight}, {{Told::Lost, Told::FindingsLack}}, kOurSystolic,
         {}, {IDYES}, {{Told::Replace}, {Told::SavedFindings}}},
        // The save declined stores nothing: the print then says what the database lacks of the
        // findings; of the values it was told already.
        {"a save after the other workstation saved over the copy, theirs kept", Since::TheySaved, Road::Save, {IDNO},
         {kTheirSystolic, kCopyWeight}, {kOurSystolic, kOurWeight}, {{Told::Replace}}, 0, {{Told::FindingsLack}}},
        // Their version we only read was lost too: we hold it, and are told so.
        {"a print of a study only read here", Since::OnlyReadHere, Road::Print, {}, {kCopySystolic, kCopyWeight},
         {kTheirSystolic, kCopyWeight}, {{Told::ShownLost}}},
        {"Open Study of a study only read here", Since::OnlyReadHere, Road::OpenStudy, {IDNO},
         {kCopySystolic, kCopyWeight}, {kCopySystolic, kCopyWeight},
         {{Told::ShownLost}, {Told::HeldQuestion}, {Told::MarksShownHere}}},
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
                return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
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
        // The values our workstation holds against those the database keeps, before the road.
        const std::pair<int, double> held = HeldBy(kOurs), kept = StoredValues();
        const std::string named = DocOf(kOurs).HeldStudyNamed();

        const std::string before = Everything();
        switch (c.road) {
        case Road::Save: Act(kOurs, c.answers, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }); break;
        case Road::OpenStudy: Act(kOurs, c.answers, [this](SaveDocument& doc) { return OpenAgain(doc, id_); }); break;
        case Road::OpenAnother:
            Act(kOurs, c.answers, [another](SaveDocument& doc) { return OpenAgain(doc, another); });
            break;
        case Road::Print:
            PrintsReport(kOurs);
            EXPECT_EQ(Everything(), before) << "a print wrote";
            EXPECT_TRUE(DocOf(kOurs).IsModified());
            break;
        }
        EXPECT_EQ(StoredValues(), c.stored);
        EXPECT_EQ(HeldBy(kOurs), c.shown);

        // The lines of the values that differ, as the messages name them.
        std::string lines;
        if (held.second != kept.second)
            lines += FormatCLocale("Weight: %.1f here, %.1f in the database\n", held.second, kept.second);
        if (held.first != kept.first)
            lines += "Systolic pressure (Recovery): " + std::to_string(held.first) + " here, " +
                     std::to_string(kept.first) + " in the database\n";
        if (!lines.empty())
            lines.pop_back();
        const std::string findingsBack = FormatResourceString(CMervaneDoc::kDatabaseOlderText, "the findings", id_);
        const std::string valuesBack = FormatResourceString(
            CMervaneDoc::kDatabaseOlderText, FormatResourceString(CMervaneDoc::kStudyValuesPartText).c_str(), id_);
        const auto part = [&](Told told) -> Shown {
            switch (told) {
            case Told::WentBack:
                return ValuesMessage(CMervaneDoc::kValuesWentBackText, CMervaneDoc::kValuesWentBackSaveText, id_, named,
                                     lines);
            case Told::Lost:
                return {FormatResourceString(CMervaneDoc::kValuesLostOtherStoredText, "the values", id_) +
                            "\n" + lines + "\n" + FormatResourceString(CMervaneDoc::kValuesBothKeptText),
                        MB_OK | MB_ICONEXCLAMATION};
            case Told::ShownLost:
                return ValuesMessage(CMervaneDoc::kValuesShownLostText, CMervaneDoc::kValuesShownLostSaveText, id_,
                                     named, lines);
            case Told::Question: return SaveQuestion(CMervaneDoc::kSaveBeforeReplacingText);
            // Where the database lacks the values held here, No lets them go.
            case Told::HeldQuestion: return SaveQuestion(CMervaneDoc::kSaveHeldBeforeReplacingText);
            case Told::Replace:
                return {CMervaneDoc::ReplaceQuestion(CStudySaveConflict{QStringLiteral("rows"), {}}, id_),
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2};
            case Told::Findings: return {findingsBack, MB_OK | MB_ICONEXCLAMATION};
            case Told::FindingsLack:
                return {FormatResourceString(CMervaneDoc::kSideHeldNotStoredText, "the findings", id_, named.c_str()),
                        MB_OK | MB_ICONEXCLAMATION};
            // The marks they added, which we showed: stored again as the side data's rules have it.
            case Told::MarksShownHere:
                return {FormatResourceString(CMervaneDoc::kDatabaseOlderThanShownText, "the marks", id_),
                        MB_OK | MB_ICONEXCLAMATION};
            case Told::Saved: return {"Data saved correctly\n\n" + valuesBack + "\n\n" + findingsBack, MB_OK};
            case Told::SavedFindings: return {"Data saved correctly\n\n" + findingsBack, MB_OK};
            }
            return {};
        };
        const auto expect = [&](const std::vector<std::vector<Told>>& list) {
            ASSERT_EQ(told_[kOurs].size(), list.size());
            for (std::size_t i = 0; i < list.size(); ++i) {
                Shown expected = part(list[i].front());
                for (std::size_t k = 1; k < list[i].size(); ++k)
                    expected.text += "\n\n" + part(list[i][k]).text;
                EXPECT_EQ(told_[kOurs][i].text, expected.text) << i;
                EXPECT_EQ(told_[kOurs][i].type, expected.type) << i;
            }
            told_[kOurs].clear();
        };
        expect(c.told);
        EXPECT_TRUE(told_[kTheirs].empty()) << told_[kTheirs].front().text;

        // Told once: the next print stores nothing and says nothing it said before.
        const std::string afterRoad = Everything();
        PrintsReport(kOurs);
        expect(c.toldAtPrint);
        EXPECT_EQ(Everything(), afterRoad) << "a print wrote";
        if (c.savedNext) {
            EXPECT_TRUE(Act(kOurs, c.saveAnswers, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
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

// Every version of the study held here that the database lacks, and every later one another
// workstation stored, against every road that meets the database: what it then keeps, what our
// user is told (once, before any question), and that a print writes nothing.
TEST_P(StudyValuesPutBackTest, AVersionTheDatabaseLacksIsToldOnceAndKeptUntilSavedOrLetGo)
{
    enum class Case { GoneSavedHere, GoneReadHere, TheyStoredUnchangedHere, TheyStoredChangedHere, ReplacedThenPutBack };
    enum class Road { Save, Print, OpenAnother, FileNew, Closing };
    enum class Told {
        Gone, WentBack, ShowsHeld, ShowsRead, Question, HeldQuestion, UnstoredQuestion, Loses, Close, CloseLosing, Replace, Saved,
        SavedAnew, SavedBack, NothingToSave, NothingChangedHere,
    };
    struct Row {
        Case what;
        Road road;
        std::deque<int> answers;
        std::vector<Told> told;
        int systolic = 0;        // the recovery's systolic the database then keeps; 0: the study is gone
        bool storedAnew = false;  // the study the database lacked is stored again, as a new study
        int saveFormat = IDOK;    // the save format dialog's answer
    };
    const auto gone = [](Case what) { return what == Case::GoneSavedHere || what == Case::GoneReadHere; };
    const Row rows[] = {
        {Case::GoneSavedHere, Road::Save, {}, {Told::SavedAnew}, 0, true},
        {Case::GoneSavedHere, Road::Print, {}, {Told::Gone}},
        {Case::GoneSavedHere, Road::OpenAnother, {IDYES}, {Told::Gone, Told::UnstoredQuestion, Told::SavedAnew}, 0, true},
        {Case::GoneSavedHere, Road::FileNew, {IDNO, IDYES}, {Told::Gone, Told::UnstoredQuestion, Told::Loses}},
        {Case::GoneSavedHere, Road::Closing, {IDYES}, {Told::Close, Told::Gone, Told::SavedAnew}, 0, true},
        {Case::GoneReadHere, Road::Save, {}, {Told::SavedAnew}, 0, true},
        {Case::GoneReadHere, Road::Print, {}, {Told::Gone}},
        {Case::GoneReadHere, Road::OpenAnother, {IDNO, IDYES}, {Told::Gone, Told::UnstoredQuestion, Told::Loses}},
        {Case::GoneReadHere, Road::FileNew, {IDYES}, {Told::Gone, Told::UnstoredQuestion, Told::SavedAnew}, 0, true},
        {Case::GoneReadHere, Road::Closing, {IDYES}, {Told::Close, Told::Gone, Told::SavedAnew}, 0, true},
        {Case::TheyStoredUnchangedHere, Road::Save, {}, {Told::NothingChangedHere}, kTheirSystolic},
        {Case::TheyStoredUnchangedHere, Road::Print, {}, {Told::ShowsRead}, kTheirSystolic},
        {Case::TheyStoredUnchangedHere, Road::OpenAnother, {IDNO}, {Told::Question}, kTheirSystolic},
        {Case::TheyStoredUnchangedHere, Road::FileNew, {IDYES}, {Told::Question, Told::NothingChangedHere}, kTheirSystolic},
        {Case::TheyStoredUnchangedHere, Road::Closing, {IDYES}, {Told::Close, Told::NothingChangedHere}, kTheirSystolic},
        {Case::TheyStoredChangedHere, Road::Save, {IDNO}, {Told::Replace, Told::Saved}, kTheirSystolic},
        {Case::TheyStoredChangedHere, Road::Print, {}, {Told::ShowsHeld}, kTheirSystolic},
        {Case::TheyStoredChangedHere, Road::OpenAnother, {IDYES, IDYES}, {Told::Question, Told::Replace, Told::Saved},
         kChangedSystolic},
        {Case::TheyStoredChangedHere, Road::FileNew, {IDYES, IDNO}, {Told::Question, Told::Replace, Told::Saved},
         kTheirSystolic},
        {Case::TheyStoredChangedHere, Road::Closing, {IDYES, IDNO}, {Told::Close, Told::Replace, Told::Saved},
         kTheirSystolic},
        {Case::ReplacedThenPutBack, Road::Save, {}, {Told::SavedBack}, kChangedSystolic},
        {Case::ReplacedThenPutBack, Road::Print, {}, {Told::WentBack}, kTheirSystolic},
        {Case::ReplacedThenPutBack, Road::OpenAnother, {IDYES}, {Told::WentBack, Told::HeldQuestion, Told::SavedBack},
         kChangedSystolic},
        {Case::ReplacedThenPutBack, Road::FileNew, {IDNO}, {Told::WentBack, Told::HeldQuestion}, kTheirSystolic},
        {Case::ReplacedThenPutBack, Road::Closing, {IDYES}, {Told::Close, Told::WentBack, Told::SavedBack},
         kChangedSystolic},
        // The save format dialog cancelled: the question says what closing now loses.
        {Case::ReplacedThenPutBack, Road::Closing, {IDYES, IDYES}, {Told::Close, Told::WentBack, Told::CloseLosing},
         kTheirSystolic, false, IDCANCEL},
    };
    const char* const caseNames[] = {"the row gone, saved here", "the row gone, only read here",
                                     "another workstation stored since, nothing changed here",
                                     "another workstation stored since, changed here",
                                     "a knowing replace, then the put-back"};
    const char* const roadNames[] = {"a save", "a print", "Open Study of another study", "File > New",
                                     "closing the program"};
    int night = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(caseNames[int(row.what)]) + "; " + roadNames[int(row.road)]);
        const std::string copy = "lacks-" + std::to_string(++night);
        const int another = StoreStudy();
        std::vector<QString> signalFiles;  // the recording's files of a study only read here
        switch (row.what) {
        case Case::GoneSavedHere:
            TakeNightCopy(copy);
            ASSERT_FALSE(HasFatalFailure());
            id_ = WeRecordAndSave();
            break;
        case Case::GoneReadHere: {
            TakeNightCopy(copy);
            ASSERT_FALSE(HasFatalFailure());
            id_ = StoreStudy();
            ASSERT_EQ(OpenedBy(kOurs, id_).findings, kFindingsStored);
            QSqlQuery files = Query("SELECT DataPath FROM SenalEtapa WHERE EstudioID = ?", {id_});
            while (files.next())
                signalFiles.push_back(files.value(0).toString());
            break;
        }
        case Case::TheyStoredUnchangedHere:
        case Case::TheyStoredChangedHere:
            id_ = StoreStudy();
            OpenedBy(kOurs, id_);
            OpenedBy(kTheirs, id_);
            if (row.what == Case::TheyStoredChangedHere)
                WeCorrect(kChangedSystolic);
            TheyCorrectAndSave();
            break;
        case Case::ReplacedThenPutBack:
            id_ = StoreStudy();
            OpenedBy(kOurs, id_);
            OpenedBy(kTheirs, id_);
            TheyCorrectAndSave();
            TakeNightCopy(copy);
            ASSERT_FALSE(HasFatalFailure());
            WeCorrect(kChangedSystolic);
            EXPECT_TRUE(Act(kOurs, {IDYES}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
            ASSERT_EQ(StoredValues().first, kChangedSystolic);
            break;
        }
        ASSERT_GT(id_, 0);
        if (row.what == Case::GoneSavedHere || row.what == Case::GoneReadHere || row.what == Case::ReplacedThenPutBack) {
            PutBackNightCopy(copy);
            ASSERT_FALSE(HasFatalFailure());
        }
        // Another workstation's start sets aside the files no row names any more: the recording
        // held here comes with the study all the same.
        for (const QString& name : signalFiles) {
            const fs::path file = SignalFilePath(ReadDataDirSetting(), name);
            fs::create_directories(file.parent_path() / "set-aside");
            fs::rename(file, file.parent_path() / "set-aside" / file.filename());
        }
        const int studiesBefore = Studies();
        if (gone(row.what)) {
            ASSERT_EQ(StoredValues(), std::make_pair(-1, -1.0)) << "the study is gone from the database";
        }
        const std::string named = DocOf(kOurs).HeldStudyNamed();
        const std::string patientName = DocOf(kOurs).HeldPatientNamed();
        const int lostId = id_;
        told_[kOurs].clear();
        told_[kTheirs].clear();

        const std::string before = Everything();
        switch (row.road) {
        case Road::Save: Act(kOurs, row.answers, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }); break;
        case Road::Print:
            PrintsReport(kOurs);
            EXPECT_EQ(Everything(), before) << "a print wrote";
            break;
        case Road::OpenAnother:
            Act(kOurs, row.answers, [another](SaveDocument& doc) { return OpenAgain(doc, another); });
            break;
        case Road::FileNew: Act(kOurs, row.answers, [](SaveDocument& doc) { return doc.SaveModified(); }); break;
        case Road::Closing:
            Act(kOurs, row.answers, [&row](SaveDocument& doc) {
                doc.savePreferenceAnswer = row.saveFormat;
                const BOOL closed = doc.AskCloseStudy();
                doc.savePreferenceAnswer = IDOK;
                return closed;
            });
            break;
        }

        // What the database then keeps.
        EXPECT_EQ(Studies(), studiesBefore + (row.storedAnew ? 1 : 0));
        EXPECT_EQ(StudiesWithoutPatient(), 0);
        if (row.storedAnew) {
            // Stored again whole, as a new study with its patient: it opens elsewhere with its
            // recording and what it keeps beside its rows.
            id_ = LastStudy();
            OpenedBy(kTheirs, id_);
            EXPECT_FALSE(DocOf(kTheirs).IsOpenedWithoutSignal());
            if (row.what == Case::GoneReadHere) {
                EXPECT_EQ(StoredSystolics(), (std::vector<int>{kSystolicsBefore[0], kSystolicsBefore[1],
                                                               kSystolicsBefore[2], kRecoverySystolic}));
                EXPECT_EQ(SideInTheDatabase(), (SideKept{kFindingsStored, kMarksStored, kBeatsStored}));
            }
        } else if (row.systolic) {
            EXPECT_EQ(StoredValues().first, row.systolic);
        }

        // What our user was told, in order.
        const std::string lines =
            "Systolic pressure (Recovery): " + std::to_string(kChangedSystolic) + " here, " +
            std::to_string(kTheirSystolic) + " in the database";
        // Their save added a mark: the marks the print shows as held here are named too.
        const std::string theirMarks = FormatResourceString(CMervaneDoc::kSideLaterLineText, "the marks");
        const auto shown = [&](Told told) -> Shown {
            switch (told) {
            case Told::Gone:
                return {FormatResourceString(CMervaneDoc::kStudyNoLongerStoredText, lostId, named.c_str()) + " " +
                            FormatResourceString(CMervaneDoc::kStudyNoLongerStoredSaveText),
                        MB_OK | MB_ICONEXCLAMATION};
            case Told::WentBack:
                return ValuesMessage(CMervaneDoc::kValuesWentBackText, CMervaneDoc::kValuesWentBackSaveText, lostId,
                                     named, lines);
            case Told::ShowsHeld:
                return ValuesMessage(CMervaneDoc::kPrintShowsHeldText, CMervaneDoc::kPrintShowsHeldSaveText, lostId,
                                     named, lines + "\n" + theirMarks);
            case Told::ShowsRead:
                return ValuesMessage(CMervaneDoc::kPrintShowsReadText, CMervaneDoc::kPrintShowsReadOpenText, lostId,
                                     named,
                                     "Systolic pressure (Recovery): " + std::to_string(kRecoverySystolic) +
                                         " here, " + std::to_string(kTheirSystolic) + " in the database\n" +
                                         theirMarks);
            case Told::Question: return SaveQuestion(CMervaneDoc::kSaveBeforeReplacingText);
            case Told::HeldQuestion: return SaveQuestion(CMervaneDoc::kSaveHeldBeforeReplacingText);
            case Told::UnstoredQuestion: return SaveQuestion(CMervaneDoc::kSaveUnstoredBeforeReplacingText);
            case Told::Loses:
                return {CMervaneDoc::MessageText(CMervaneDoc::kReplaceLosesRecordingText),
                        MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2};
            case Told::Close:
                return {CMervaneDoc::MessageText(CMervaneDoc::kCloseStudyQuestionText), MB_YESNO | MB_ICONQUESTION};
            case Told::CloseLosing:
                return {CMervaneDoc::MessageText(CMervaneDoc::kCloseHeldNotSavedText),
                        MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2};
            case Told::Replace:
                return {CMervaneDoc::BothChangedQuestion({"Systolic pressure (Recovery): " +
                                                          std::to_string(kChangedSystolic) + " here, " +
                                                          std::to_string(kTheirSystolic) +
                                                          " stored by another workstation"},
                                                         {}),
                        MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2};
            case Told::Saved: return {"Data saved correctly", MB_OK};
            case Told::SavedAnew:
                // The study stored again under a number of its own, and the patient a copy taken
                // before the test lacks too.
                return {"Data saved correctly\n\n" + StoredAgainWords(lostId, id_) + " " +
                            FormatResourceString(CMervaneDoc::kPatientStoredAgainText, patientName.c_str()),
                        MB_OK};
            case Told::SavedBack:
                return {"Data saved correctly\n\n" +
                            FormatResourceString(CMervaneDoc::kDatabaseOlderText, "the values", lostId),
                        MB_OK};
            case Told::NothingToSave:
                return {"Data saved correctly", MB_OK};
            case Told::NothingChangedHere:
                return {FormatResourceString(CMervaneDoc::kNothingChangedHereText, lostId, named.c_str(),
                                             ("Systolic pressure (Recovery): " + std::to_string(kRecoverySystolic) +
                                              " here, " + std::to_string(kTheirSystolic) + " in the database")
                                                 .c_str()) +
                            "\n" + FormatResourceString(CMervaneDoc::kOpenAgainToSeeText),
                        MB_OK | MB_ICONINFORMATION};
            }
            return {};
        };
        ASSERT_EQ(told_[kOurs].size(), row.told.size()) << AllTold(kOurs);
        for (std::size_t i = 0; i < row.told.size(); ++i) {
            const Shown want = shown(row.told[i]);
            if (want.begins)
                EXPECT_EQ(told_[kOurs][i].text.substr(0, want.text.size()), want.text) << i;
            else
                EXPECT_EQ(told_[kOurs][i].text, want.text) << i;
            EXPECT_EQ(told_[kOurs][i].type, want.type) << i;
        }
        EXPECT_TRUE(told_[kTheirs].empty()) << told_[kTheirs].front().text;

        // Where our workstation still holds the study: a print tells nothing again and writes
        // nothing, and what the database lacks stays until a save stores it.
        if (row.road == Road::Print) {
            told_[kOurs].clear();
            const std::string now = Everything();
            PrintsReport(kOurs);
            EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
            EXPECT_EQ(Everything(), now) << "a print wrote";
            EXPECT_EQ(bool(DocOf(kOurs).IsStudyChanged()), row.what != Case::TheyStoredUnchangedHere);
            if (row.what == Case::TheyStoredUnchangedHere) {
                EXPECT_EQ(HeldBy(kOurs).first, kRecoverySystolic) << "the print shows the values held here";
            }
        }
        // A study our workstation still holds is stored for the next row; one let go for good
        // leaves its working copies here under its number, which the database gives again: they
        // would be kept aside, and said, as another study of that number opens here.
        if (DocOf(kOurs).GetHeldStudy().NotInDatabase())
            Act(kOurs, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); });
        else if (gone(row.what) && !row.storedAnew)
            ForgetOurCopiesOf(lostId);
        app.messages.clear();
        app.types.clear();
        told_[kOurs].clear();
        told_[kTheirs].clear();
    }
}

// Two studies the database loses one after the other, in one run of the program: each is told
// once, the first let go on purpose, the second met by a print. A study let go leaves nothing of
// its own to the new study the database gives its number: that one's first save says only that it
// saved.
TEST_P(StudyValuesPutBackTest, EachStudyTheDatabaseLosesInOneSessionIsToldOnce)
{
    const Shown gone{"", MB_OK | MB_ICONEXCLAMATION};
    const auto goneText = [](int id, const std::string& named) {
        return FormatResourceString(CMervaneDoc::kStudyNoLongerStoredText, id, named.c_str()) + " " +
               FormatResourceString(CMervaneDoc::kStudyNoLongerStoredSaveText);
    };
    const int another = StoreStudy();
    TakeNightCopy("first");
    ASSERT_FALSE(HasFatalFailure());
    const int first = WeRecordAndSave();
    const std::string firstNamed = DocOf(kOurs).HeldStudyNamed();
    PutBackNightCopy("first");
    ASSERT_FALSE(HasFatalFailure());
    told_[kOurs].clear();
    // Let go on purpose by Open Study: told first, then asked twice.
    Act(kOurs, {IDNO, IDYES}, [another](SaveDocument& doc) { return OpenAgain(doc, another); });
    ASSERT_EQ(told_[kOurs].size(), 3u);
    EXPECT_EQ(told_[kOurs][0].text, goneText(first, firstNamed));
    EXPECT_EQ(DocOf(kOurs).GetStudyId(), another);

    // The next study this workstation records takes the number the database gives again: its first
    // save finds nothing of the study let go, and says only that it saved.
    TakeNightCopy("second");
    ASSERT_FALSE(HasFatalFailure());
    told_[kOurs].clear();
    const int second = WeRecordAndSave();
    EXPECT_EQ(second, first) << "the database gives the number again";
    ASSERT_EQ(told_[kOurs].size(), 1u) << told_[kOurs].back().text;
    EXPECT_EQ(told_[kOurs][0].text, FormatResourceString(CMervaneDoc::kDataSavedText));
    const std::string secondNamed = DocOf(kOurs).HeldStudyNamed();

    // Lost in turn: the print menu's planning of the report tells it as a whole, once; the print
    // then says nothing more; its going asks as for a study never stored.
    PutBackNightCopy("second");
    ASSERT_FALSE(HasFatalFailure());
    told_[kOurs].clear();
    Act(kOurs, {}, [](SaveDocument& doc) { return CPrintMenuView(doc.GetPrintStudy()).PlanReportPages(), TRUE; });
    PrintsReport(kOurs);
    PrintsReport(kOurs);
    ASSERT_EQ(told_[kOurs].size(), 1u);
    EXPECT_EQ(told_[kOurs][0].text, goneText(second, secondNamed));
    EXPECT_EQ(told_[kOurs][0].type, gone.type);
    told_[kOurs].clear();
    Act(kOurs, {IDCANCEL}, [](SaveDocument& doc) { return doc.SaveModified(); });
    ASSERT_EQ(told_[kOurs].size(), 1u);
    EXPECT_EQ(told_[kOurs][0].text, CMervaneDoc::MessageText(CMervaneDoc::kSaveUnstoredBeforeReplacingText));
    // Stored again by its save, it is the study's own from there on.
    told_[kOurs].clear();
    EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
    EXPECT_FALSE(DocOf(kOurs).GetHeldStudy().NotInDatabase());
}

// Both workstations held a study the night's copy lacks, and the other stored it again first: it
// kept its mark, so ours finds it again. Under its old number ours holds the same values and is
// told nothing, and nothing is stored twice; under another number (a new study took the old one
// meanwhile), ours is told where the database keeps it, once, a print writes nothing, and the
// going asks as for a study stored whose values the database may lack. Saved, ours stores what
// was changed here into that study, asking first about a value both changed; let go, it stores
// nothing.
TEST_P(StudyValuesPutBackTest, AStudyBothWorkstationsHeldThatTheDatabaseLostIsFoundAgainAfterTheOtherStoresIt)
{
    int night = 0;
    for (const bool numberTaken : {false, true}) {
        for (const bool saved : {false, true}) {
            if (!numberTaken && saved)
                continue;
            SCOPED_TRACE(numberTaken ? (saved ? "a new study took its number; ours saves"
                                              : "a new study took its number; ours lets it go")
                                     : "stored again under its number");
            const std::string copy = "both-" + std::to_string(++night);
            const int another = StoreStudy();
            TakeNightCopy(copy);
            ASSERT_FALSE(HasFatalFailure());
            id_ = StoreStudy();
            OpenedBy(kOurs, id_);
            OpenedBy(kTheirs, id_);
            PutBackNightCopy(copy);
            ASSERT_FALSE(HasFatalFailure());
            const int lost = id_;
            if (numberTaken) {
                Studies();  // a read, which opens a connection the put-back ended again
                ASSERT_EQ(StoreStudy(), lost);
            }
            EXPECT_TRUE(Act(kTheirs, {}, [](SaveDocument& doc) {
                RecoveryOf(doc).systolic = kTheirSystolic;
                doc.SetStudyChanged(TRUE);
                return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
            }));
            const int storedAgain = DocOf(kTheirs).GetStudyId();
            EXPECT_EQ(storedAgain == lost, !numberTaken);
            EXPECT_EQ(DocOf(kTheirs).GetStudyMark(), DocOf(kOurs).GetStudyMark());
            const int studies = Studies();
            const int patients = [this] {
                QSqlQuery count = Query("SELECT COUNT(*) FROM Pacientes", {});
                return count.next() ? count.value(0).toInt() : -1;
            }();
            told_[kOurs].clear();

            const std::string before = Everything();
            PrintsReport(kOurs);
            EXPECT_EQ(Everything(), before) << "a print wrote";
            const std::string whereKept =
                FormatResourceString(CMervaneDoc::kStudyStoredElsewhereText, lost, DocOf(kOurs).HeldStudyNamed().c_str(),
                                     storedAgain) +
                " " + FormatResourceString(CMervaneDoc::kStudyStoredElsewhereSaveText);
            if (numberTaken) {
                ASSERT_EQ(told_[kOurs].size(), 1u);
                EXPECT_EQ(told_[kOurs][0].text, whereKept);
            } else {
                // Their values are the database's now: ours prints those it holds, and says so.
                ASSERT_EQ(told_[kOurs].size(), 1u);
                EXPECT_EQ(told_[kOurs][0].text.rfind(FormatResourceString(CMervaneDoc::kPrintShowsReadText, lost,
                                                                          DocOf(kOurs).HeldStudyNamed().c_str(), "")),
                          0u)
                    << told_[kOurs][0].text;
            }
            told_[kOurs].clear();
            if (saved) {
                // Ours corrected the weight: its save stores it into the study the database keeps,
                // with their pressure, and stores nothing twice.
                EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) {
                    doc.TakeStudyInformation(doc.GetHeightString(), "77.0", doc.GetReferringPhysician());
                    doc.SetStudyChanged(TRUE);
                    return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
                }));
                ASSERT_EQ(told_[kOurs].size(), 1u) << told_[kOurs].back().text;
                EXPECT_EQ(told_[kOurs][0].text, FormatResourceString(CMervaneDoc::kDataSavedText));
                EXPECT_EQ(DocOf(kOurs).GetStudyId(), storedAgain);
                EXPECT_EQ(Studies(), studies);
                EXPECT_EQ(StudiesWithoutPatient(), 0);
                id_ = storedAgain;
                EXPECT_EQ(StoredValues(), std::make_pair(kTheirSystolic, 77.0));
                EXPECT_EQ(HeldBy(kOurs), std::make_pair(kTheirSystolic, 77.0));
                told_[kOurs].clear();
                ForgetOurCopiesOf(lost);
                continue;
            }
            // Ours goes: asked as the study it is, and let go, it stores nothing.
            Act(kOurs, {IDNO}, [another](SaveDocument& doc) {
                doc.openWithServer = true;
                doc.searchResult = IDOK;
                doc.searchedStudy = another;
                doc.OnOpenStudy();
                return TRUE;
            });
            EXPECT_EQ(Studies(), studies);
            QSqlQuery count = Query("SELECT COUNT(*) FROM Pacientes", {});
            EXPECT_EQ(count.next() ? count.value(0).toInt() : -1, patients);
            ASSERT_FALSE(told_[kOurs].empty());
            EXPECT_EQ(told_[kOurs][0].text,
                      CMervaneDoc::MessageText(numberTaken ? CMervaneDoc::kSaveHeldBeforeReplacingText
                                                           : CMervaneDoc::kSaveBeforeReplacingText));
            told_[kOurs].clear();
            told_[kTheirs].clear();
            ForgetOurCopiesOf(lost);
        }
    }
}

// A study is filed, printed and stored again under its own patient, however the person's names
// or patient ID text were corrected on another workstation, and whoever took their number after a
// put-back: one person, one row.
TEST_P(StudyValuesPutBackTest, AStudyIsFiledPrintedAndStoredAgainUnderItsOwnPatient)
{
    enum class When { BeforeTheFirstSave, BeforeALaterSave, PutBackAndNumberTaken };
    const struct {
        const char* what;
        When when;
        const char* idText;       // ours; "" for none
        const char* othersIdText;  // the person who takes the number after the put-back
    } cases[] = {
        {"the name corrected before the first save, no ID text", When::BeforeTheFirstSave, "", ""},
        {"names and ID text corrected before the first save", When::BeforeTheFirstSave, "A-100", ""},
        {"a family name added before a later save, no ID text", When::BeforeALaterSave, "", ""},
        {"the ID text corrected before a later save", When::BeforeALaterSave, "A-100", ""},
        {"put back, the number taken by another person, no ID text", When::PutBackAndNumberTaken, "", ""},
        {"put back, the number taken by another person with the same placeholder ID text",
         When::PutBackAndNumberTaken, "0", "0"},
    };
    const auto patients = [this] {
        QSqlQuery count = Query("SELECT COUNT(*) FROM Pacientes", {});
        return count.next() ? count.value(0).toInt() : -1;
    };
    // The key of a row inserted, its statement done with (a statement left open would hold the
    // database's writes on SQLite).
    const auto Inserted = [this](const char* statement, const QVariantList& values) {
        QSqlQuery query = Query(statement, values);
        const int key = query.next() ? query.value(0).toInt() : -1;
        query.finish();
        return key;
    };
    const auto studyPatient = [this] {
        QSqlQuery row = Query("SELECT P.nombre, P.apellido, P.dni, P.PatientMark FROM Estudios AS E "
                              "JOIN Pacientes AS P ON P.ID = E.paciente_id WHERE E.ID = ?",
                              {id_});
        return row.next() ? row.value(0).toString() + "|" + row.value(1).toString() + "|" + row.value(2).toString() +
                                "|" + row.value(3).toString()
                          : QStringLiteral("<none>");
    };
    int night = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool putBack = c.when == When::PutBackAndNumberTaken;
        const std::string copy = "patient-" + std::to_string(++night);
        if (putBack) {
            TakeNightCopy(copy);
            ASSERT_FALSE(HasFatalFailure());
        }
        // Ours: Ana, a new patient, and her test.
        const int ana = Inserted("INSERT INTO Pacientes (nombre, dni) VALUES ('Ana', ?) RETURNING ID", {c.idText});
        QSqlQuery marked = Query("SELECT PatientMark FROM Pacientes WHERE ID = ?", {ana});
        ASSERT_TRUE(marked.next());
        const QString mark = marked.value(0).toString();
        marked.finish();
        ASSERT_FALSE(mark.isEmpty());
        WeBeginANewStudy(ana, ", Ana");
        RecordATest();
        const auto corrected = [&] {
            Query("UPDATE Pacientes SET nombre = 'Anna', apellido = 'Lima', dni = ? WHERE ID = ?",
                  {QString::fromLatin1(c.idText).isEmpty() ? QString() : QStringLiteral("A-200"), patient_});
        };
        if (c.when == When::BeforeTheFirstSave)
            corrected();
        const int before = patients();
        told_[kOurs].clear();
        EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
        id_ = DocOf(kOurs).GetStudyId();
        ASSERT_EQ(told_[kOurs].size(), 1u);
        EXPECT_EQ(told_[kOurs][0].text, FormatResourceString(CMervaneDoc::kDataSavedText));
        if (c.when == When::BeforeALaterSave) {
            corrected();
            WeCorrectTheWeightAndSave();
        }
        if (!putBack) {
            // One person: the corrected one, whose study it is, and whose name the paper prints.
            EXPECT_EQ(patients(), before);
            EXPECT_EQ(studyPatient(), QStringLiteral("Anna|Lima|%1|%2")
                                          .arg(QString::fromLatin1(c.idText).isEmpty() ? QString() : QStringLiteral("A-200"), mark));
            const std::string paper = PrintedReport(kOurs);
            EXPECT_NE(paper.find("Lima, Anna"), std::string::npos) << paper;
            continue;
        }

        // The night's copy is put back: the study and its patient are gone, and another person takes
        // her number.
        const std::string named = DocOf(kOurs).HeldStudyNamed();
        PutBackNightCopy(copy);
        ASSERT_FALSE(HasFatalFailure());
        Studies();  // a read, which opens a connection the put-back ended again
        ASSERT_EQ(Inserted("INSERT INTO Pacientes (nombre, apellido, dni) VALUES ('Bruno', 'Souza', ?) RETURNING ID",
                           {c.othersIdText}),
                  patient_)
            << "the database gives her number again";
        told_[kOurs].clear();
        // The paper and the exchange name her, as read here.
        const std::string paper = PrintedReport(kOurs);
        EXPECT_NE(paper.find(", Ana"), std::string::npos) << paper;
        EXPECT_EQ(paper.find("Bruno"), std::string::npos) << paper;
        const std::string exchange = DocOf(kOurs).FormLaudoExchangeForPrint();
        EXPECT_EQ(exchange.find("Bruno"), std::string::npos) << exchange;
        EXPECT_EQ(exchange.find("Souza"), std::string::npos) << exchange;
        ASSERT_EQ(told_[kOurs].size(), 1u);
        EXPECT_EQ(told_[kOurs][0].text, FormatResourceString(CMervaneDoc::kStudyNoLongerStoredText, id_, named.c_str()) +
                                            " " + FormatResourceString(CMervaneDoc::kStudyNoLongerStoredSaveText));
        // Its save stores her again, once, and files the study under her, not under him.
        const int lost = id_;
        const int withHim = patients();
        told_[kOurs].clear();
        EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
        id_ = DocOf(kOurs).GetStudyId();
        EXPECT_EQ(patients(), withHim + 1);
        EXPECT_EQ(studyPatient(), QStringLiteral("Ana||%1|%2").arg(QString::fromLatin1(c.idText), mark));
        ASSERT_EQ(told_[kOurs].size(), 1u);
        EXPECT_EQ(told_[kOurs][0].text, "Data saved correctly\n\n" +
                                            StoredAgainWords(lost, id_) + " " +
                                            FormatResourceString(CMervaneDoc::kPatientStoredAgainText, "Ana"));
        EXPECT_EQ(PrintedReport(kOurs).find("Bruno"), std::string::npos);
        ForgetOurCopiesOf(lost);
    }
}

// The night's copy of a database taken before its patients had marks is put back after the upgrade
// that gave them theirs, while our workstation holds a study of patient Ana read since: one the
// copy holds, or one stored after the copy. The save upgrades the database again and files the
// study under Ana's row, which the copy holds: one row for her, and nothing says she was stored
// again.
TEST_P(StudyValuesPutBackTest, ACopyFromBeforeThePatientsHadMarksKeepsEachPatientOnce)
{
    const bool pg = GetParam() == DatabaseEngine::PostgreSQL;
    const auto patients = [this] {
        QSqlQuery count = Query("SELECT COUNT(*) FROM Pacientes", {});
        return count.next() ? count.value(0).toInt() : -1;
    };
    const auto studyPatient = [this] {
        QSqlQuery row = Query("SELECT P.ID, P.PatientMark FROM Estudios AS E JOIN Pacientes AS P ON P.ID = "
                              "E.paciente_id WHERE E.ID = ?",
                              {id_});
        return row.next() ? std::to_string(row.value(0).toInt()) + "|" + row.value(1).toString().toStdString()
                          : std::string("<none>");
    };
    int night = 0;
    for (const bool storedAfterTheCopy : {false, true}) {
        SCOPED_TRACE(storedAfterTheCopy ? "a study stored after the copy" : "a study the copy holds");
        id_ = StoreStudy();
        const int ana = patient_;
        // The database as the build before the patients' marks kept it, and its night's copy.
        for (const QString& sql :
             {QStringLiteral("DROP TRIGGER PatientMarkOfInsert%1").arg(pg ? QStringLiteral(" ON Pacientes") : QString()),
              pg ? QStringLiteral("DROP FUNCTION PatientMarkOfInsert()") : QString(),
              QStringLiteral("DROP INDEX PatientMarks"), QStringLiteral("DROP INDEX StudyMarks"),
              QStringLiteral("ALTER TABLE Pacientes DROP COLUMN PatientMark"),
              QStringLiteral("UPDATE SchemaVersion SET version = 12")}) {
            QSqlQuery query(Db().Handle());
            if (!sql.isEmpty()) {
                ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
            }
        }
        const std::string copy = "before-the-marks-" + std::to_string(++night);
        TakeNightCopy(copy);
        ASSERT_FALSE(HasFatalFailure());
        const SchemaUpgradeOutcome upgraded = BringSchemaUpToDate(Db());
        ASSERT_TRUE(upgraded.ok) << upgraded.failure.toStdString();
        // Read here since the upgrade.
        OpenedBy(kOurs, id_);
        if (storedAfterTheCopy) {
            WeBeginANewStudy(ana, ", Ana");
            RecordATest();
            EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
            id_ = DocOf(kOurs).GetStudyId();
        } else {
            WeCorrect(kChangedSystolic);
        }
        const std::string held = studyPatient();
        ASSERT_EQ(held.substr(0, held.find('|')), std::to_string(ana));
        const int inTheCopy = patients();

        PutBackNightCopy(copy);
        ASSERT_FALSE(HasFatalFailure());
        const int lost = id_;
        told_[kOurs].clear();
        EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
        id_ = DocOf(kOurs).GetStudyId();
        EXPECT_EQ(patients(), inTheCopy);
        EXPECT_EQ(studyPatient(), held);
        ASSERT_EQ(told_[kOurs].size(), 1u);
        const std::string storedAgain = id_ == lost ? FormatResourceString(CMervaneDoc::kStoredAgainSameNumberText, lost)
                                                    : FormatResourceString(CMervaneDoc::kStoredAgainText, lost, id_);
        EXPECT_EQ(told_[kOurs][0].text, storedAfterTheCopy ? "Data saved correctly\n\n" + storedAgain
                                                           : FormatResourceString(CMervaneDoc::kDataSavedText));
        ForgetOurCopiesOf(lost);
    }
}

// The night's copy is put back while our study of Rui is open, and the database gives his number
// to Eva Souza; then he is lost, or another workstation stores him again under a number of his own.
// Every road that shows or edits the study's patient names and edits him, never her: the
// late-potential page's header, the print, the report editor's exchange and Patient Information,
// which edits him where the database keeps him and says there is nobody to edit where it lost him.
// None of them changes the patient this workstation holds, but an edit, which the study follows.
TEST_P(StudyValuesPutBackTest, EveryRoadNamesAndEditsTheStudysOwnPatientAfterAnotherTookTheNumber)
{
    const struct {
        const char* what;
        const char* first;
        const char* family;
        const char* held;   // as New Study hands the name over
        bool storedAgain;   // another workstation stored him again
        const char* named;  // how a sentence names him
    } cases[] = {
        {"lost", "Rui", "Costa", "Costa, Rui", false, "Costa, Rui"},
        {"lost, with only a first name", "Ana", "", ", Ana", false, "Ana"},
        {"stored again elsewhere, under a number of his own", "Rui", "Costa", "Costa, Rui", true, nullptr},
    };
    int night = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string copy = "roads-" + std::to_string(++night);
        TakeNightCopy(copy);
        ASSERT_FALSE(HasFatalFailure());
        const int ours = Inserted("INSERT INTO Pacientes (nombre, apellido, dni, nacimiento) VALUES (?, ?, ?, ?) RETURNING ID",
                                  {c.first, c.family, QStringLiteral("RC-%1").arg(night), QDate(1970, 5, 1)});
        QSqlQuery marked = Query("SELECT PatientMark FROM Pacientes WHERE ID = ?", {ours});
        ASSERT_TRUE(marked.next());
        const QString mark = marked.value(0).toString();
        marked.finish();
        WeBeginANewStudy(ours, c.held);
        RecordATest();
        PutBackNightCopy(copy);
        ASSERT_FALSE(HasFatalFailure());
        ReadPatientRow(Db(), ours);  // a read, which opens a connection the put-back ended again
        ASSERT_EQ(Inserted("INSERT INTO Pacientes (nombre, apellido, dni) VALUES ('Eva', 'Souza', 'ES-1') RETURNING ID", {}),
                  ours)
            << "the database gives his number again";
        int now = ours;
        if (c.storedAgain)
            now = Inserted("INSERT INTO Pacientes (nombre, apellido, dni, nacimiento, PatientMark) VALUES (?, ?, ?, ?, ?) "
                           "RETURNING ID",
                           {c.first, c.family, QStringLiteral("RC-%1").arg(night), QDate(1970, 5, 1), mark});
        told_[kOurs].clear();

        zave::analysis::PtvHeaderValues header;
        Act(kOurs, {}, [&](SaveDocument& doc) { return header = doc.GetPtvHeaderValues(), TRUE; });
        EXPECT_EQ(header.firstName, c.first);
        EXPECT_EQ(header.familyName, c.family);
        const std::string paper = PrintedReport(kOurs);
        EXPECT_NE(paper.find(c.first), std::string::npos) << paper;
        EXPECT_EQ(paper.find("Souza"), std::string::npos) << paper;
        const std::string exchange = DocOf(kOurs).FormLaudoExchangeForPrint();
        EXPECT_EQ(exchange.find("Souza"), std::string::npos) << exchange;
        told_[kOurs].clear();  // what the print says of the study the database lost
        EXPECT_EQ(DocOf(kOurs).GetPatientId(), ours) << "a read moved the patient held here";

        const std::string shown = PatientInformationShows([&](QDialog* editor) {
            zave::docview::FindControl<QLineEdit>(editor, 1072)->setText(QStringLiteral("Costa Lima"));
            zave::docview::FindControl<QPushButton>(editor, IDOK)->click();
        });
        if (!c.storedAgain) {
            EXPECT_EQ(shown, "");
            ASSERT_EQ(told_[kOurs].size(), 1u);
            EXPECT_EQ(told_[kOurs][0].text, FormatResourceString(CMervaneDoc::kPatientNotStoredText, c.named));
            EXPECT_EQ(DocOf(kOurs).GetPatientId(), ours);
        } else {
            EXPECT_EQ(shown, std::string(c.first) + " " + c.family);
            EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
            // His row took the edit, and the study follows him.
            QSqlQuery him = Query("SELECT apellido FROM Pacientes WHERE ID = ?", {now});
            ASSERT_TRUE(him.next());
            EXPECT_EQ(him.value(0).toString(), QStringLiteral("Costa Lima"));
            him.finish();
            EXPECT_EQ(DocOf(kOurs).GetPatientId(), now);
            EXPECT_EQ(DocOf(kOurs).GetPatientName(), "Costa Lima, Rui");
        }
        QSqlQuery her = Query("SELECT nombre, apellido FROM Pacientes WHERE ID = ?", {ours});
        ASSERT_TRUE(her.next());
        EXPECT_EQ(her.value(0).toString() + " " + her.value(1).toString(), QStringLiteral("Eva Souza"));
        her.finish();
        told_[kOurs].clear();
    }
}

// Patient Information while the patients cannot be read: it says so, with the database's words,
// and opens no form (a blank one would show nobody as the patient) and writes nothing; never that
// the database lost the patient. The next save stores the patient once: nobody is stored again.
TEST_P(StudyValuesPutBackTest, PatientInformationWhileThePatientsCannotBeReadIsToldSoAndTheSaveStoresNobodyTwice)
{
    id_ = WeRecordAndSave();
    ASSERT_FALSE(HasFatalFailure());
    const int patients = Patients();
    told_[kOurs].clear();
    const auto rename = [this](const char* from, const char* to) {
        EXPECT_TRUE(QSqlQuery(Db().Handle()).exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to)));
    };
    rename("Pacientes", "PacientesAparte");
    const std::string shown = PatientInformationShows();
    rename("PacientesAparte", "Pacientes");
    EXPECT_EQ(shown, "") << "no form opened";
    ASSERT_EQ(told_[kOurs].size(), 1u);
    const std::string unread = "The patient's record could not be read now, so Patient Information cannot show it; "
                               "nothing was changed.\n\n" +
                               FormatResourceString(kStrDatabaseReported, "");
    EXPECT_EQ(told_[kOurs][0].text.rfind(unread, 0), 0u) << told_[kOurs][0].text;
    EXPECT_EQ(told_[kOurs][0].text.find("no longer holds"), std::string::npos) << told_[kOurs][0].text;

    WeCorrectTheWeightAndSave();
    EXPECT_EQ(Patients(), patients);
    EXPECT_EQ(StudiesOfThePatient(), 1);
    EXPECT_EQ(DocOf(kOurs).GetPatientId(), patient_);
}

// A correction saved on one workstation and the other's print: the other prints the study it
// holds, one whole version, and says first which of its values the database keeps otherwise:
// that opening the study again shows the stored ones (nothing changed there), or that its save
// asks before it replaces them (changed there). Opened again, it prints the other's paper.
TEST_P(StudyValuesPutBackTest, ACorrectionSavedOnOneWorkstationIsOnTheOthersPaperOrSaidBeforeIt)
{
    enum class Here { Nothing, Changed, ReadAnEarlierBuildsSave };
    for (const Here here : {Here::Nothing, Here::Changed, Here::ReadAnEarlierBuildsSave}) {
        SCOPED_TRACE(here == Here::Nothing ? "nothing changed here" : here == Here::Changed ? "changed here too"
                                                                                            : "read an earlier build's save");
        id_ = StoreStudy();
        OpenedBy(kTheirs, id_);
        if (here == Here::ReadAnEarlierBuildsSave) {
            // Their earlier build saved the study: its save mark, which no history records.
            EXPECT_TRUE(Act(kTheirs, {}, [](SaveDocument& doc) {
                RecoveryOf(doc).systolic = 139;
                doc.SetStudyChanged(TRUE);
                return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
            }));
            Query("DELETE FROM StudySideStores WHERE EstudioID = ? AND Kind = 'row-saves'", {id_});
        }
        OpenedBy(kOurs, id_);
        if (here == Here::Changed)
            WeCorrect(kChangedSystolic);
        const int ourSystolic = HeldBy(kOurs).first;
        // The other workstation corrects the weight, the height and a pressure, and saves.
        EXPECT_TRUE(Act(kTheirs, {}, [](SaveDocument& doc) {
            RecoveryOf(doc).systolic = kTheirSystolic;
            doc.TakeStudyInformation("1.72", "73.0", doc.GetReferringPhysician());
            doc.SetStudyChanged(TRUE);
            return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
        }));
        told_[kOurs].clear();
        const std::string before = Everything();
        const std::string theirPaper = PrintedReport(kTheirs);
        const std::string ourPaper = PrintedReport(kOurs);
        EXPECT_EQ(Everything(), before) << "a print wrote";
        EXPECT_NE(theirPaper.find("73.0"), std::string::npos) << theirPaper;
        // Ours shows the values held here; said before the paper, once.
        EXPECT_EQ(ourPaper.find("73.0"), std::string::npos) << ourPaper;
        EXPECT_EQ(HeldBy(kOurs).first, ourSystolic) << "the screen stays as it was";
        const bool changed = here == Here::Changed;
        ASSERT_EQ(told_[kOurs].size(), 1u) << told_[kOurs].front().text;
        EXPECT_EQ(told_[kOurs][0].text,
                  ValuesMessage(changed ? CMervaneDoc::kPrintShowsHeldText : CMervaneDoc::kPrintShowsReadText,
                                changed ? CMervaneDoc::kPrintShowsHeldSaveText : CMervaneDoc::kPrintShowsReadOpenText,
                                id_, DocOf(kOurs).HeldStudyNamed(),
                                "Weight: 81.5 here, 73.0 in the database\nHeight: 1.75 here, 1.72 in the database\n"
                                "Systolic pressure (Recovery): " +
                                    std::to_string(ourSystolic) + " here, 146 in the database")
                      .text);
        told_[kOurs].clear();
        EXPECT_EQ(PrintedReport(kOurs), ourPaper);
        EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
        if (here == Here::Nothing) {
            // Opened again, it prints what the other printed.
            Act(kOurs, {IDNO}, [this](SaveDocument&) { return OpenedBy(kOurs, id_), TRUE; });
            told_[kOurs].clear();
            EXPECT_EQ(PrintedReport(kOurs), theirPaper);
            EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, StudyValuesPutBackTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), EngineName);

}  // namespace
}  // namespace document_test

namespace document_test {
namespace {

// A study deleted on purpose at one workstation (Delete Study Data in Open Study, then Close),
// while another holds it, unchanged or changed there: the holder is told once, at whichever road
// meets the database first, that another workstation deleted it and when; its save asks before
// the study comes back, No by default. No lets it go (nothing stored, its working copies aside);
// Yes stores it again, once. The workstation that deleted it keeps the study it recorded open as
// it was, opens no dialog nobody asked for, and is told nothing.
TEST_P(StudyValuesPutBackTest, AStudyDeletedElsewhereComesBackOnlyWhereItsHolderSaysSo)
{
    enum class Road { Save, Print, Closing };
    enum class Told { Deleted, SaveQuestion, GoingQuestion, Close, SavedAgain };
    constexpr int kTheirChange = 151;
    const struct {
        const char* what;
        bool changed;  // the holder changed the study before it was deleted
        Road road;
        std::deque<int> answers;
        std::vector<Told> told;
    } rows[] = {
        {"unchanged, a save, No", false, Road::Save, {IDNO}, {Told::SaveQuestion}},
        {"changed, a save, Yes", true, Road::Save, {IDYES}, {Told::SaveQuestion, Told::SavedAgain}},
        {"unchanged, a print, then a save, No", false, Road::Print, {IDNO}, {Told::Deleted, Told::SaveQuestion}},
        {"changed, a print, then a save, Yes", true, Road::Print, {IDYES},
         {Told::Deleted, Told::SaveQuestion, Told::SavedAgain}},
        {"changed, closing, No", true, Road::Closing, {IDYES, IDNO}, {Told::Close, Told::GoingQuestion}},
        {"unchanged, closing, Yes", false, Road::Closing, {IDYES, IDYES},
         {Told::Close, Told::GoingQuestion, Told::SavedAgain}},
    };
    const std::string findings = "[Laudo]\r\nSave=Yes\r\nConclusion0=Written at the holder\r\n";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // We record the test and save it; the other workstation opens it and writes its findings.
        WeBeginANewStudy();
        DocOf(kOurs).SetErgoProtocolName("Bruce");
        RecordATest();
        ASSERT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
        told_[kOurs].clear();
        id_ = DocOf(kOurs).GetStudyId();
        const int deletedId = id_;
        OpenedBy(kTheirs, id_);
        EditorCloses(kTheirs, findings);
        ASSERT_EQ(SideInTheDatabase().findings, findings);
        if (row.changed)
            Act(kTheirs, {}, [](SaveDocument& doc) {
                doc.GetErgoEventArray().back().systolic = kTheirChange;
                doc.SetStudyChanged(TRUE);
                return TRUE;
            });
        const QString mark = ReadStudyRowMarks(Db(), id_).studyMark;
        const std::string named = DocOf(kTheirs).HeldStudyNamed();

        // We delete it in Open Study, and close the search.
        const int dialogsBefore = DocOf(kOurs).dialogsShown;
        Act(kOurs, {}, [&](SaveDocument& doc) {
            QString why;
            EXPECT_TRUE(DeleteStoredStudy(&doc.GetDatabase(), deletedId, &why)) << why.toStdString();
            doc.searchResult = IDCANCEL;
            doc.OnOpenStudy();
            return TRUE;
        });
        EXPECT_EQ(DocOf(kOurs).dialogsShown, dialogsBefore) << "a New Study dialog nobody asked for";
        EXPECT_EQ(DocOf(kOurs).GetStudyId(), deletedId);
        EXPECT_EQ(DocOf(kOurs).GetErgoProtocolName(), "Bruce");
        const std::optional<TStudyDeletion> deletion = ReadStudyDeletion(Db(), mark);
        ASSERT_TRUE(deletion);
        EXPECT_TRUE(deletion->Here()) << "recorded as ours";
        const int studiesBefore = Studies();
        Use(kTheirs);
        ASSERT_FALSE(deletion->Here()) << "deleted at another workstation, as kTheirs sees it";
        const std::string question = DocOf(kTheirs).DeletedStudyText(*deletion, true);
        Use(kOurs);

        const std::size_t logged = LogOf(kTheirs).size();
        switch (row.road) {
        case Road::Save: Act(kTheirs, row.answers, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }); break;
        case Road::Print:
            PrintsReport(kTheirs);
            PrintsReport(kTheirs);  // told once
            Act(kTheirs, row.answers, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); });
            break;
        case Road::Closing:
            Act(kTheirs, row.answers, [](SaveDocument& doc) { return doc.AskCloseStudy(); });
            break;
        }
        const bool storedAgain = row.told.back() == Told::SavedAgain;
        EXPECT_EQ(Studies(), studiesBefore + (storedAgain ? 1 : 0));
        // The log tells the deletion met once, the answer, and what the save then wrote.
        const std::string answered = "was deleted on purpose; asked whether to store it again, the user answered ";
        if (storedAgain)
            ExpectLogged(LogOf(kTheirs).substr(logged), {answered + "Yes", " is saved: its row, its 4 stage rows"},
                         {"deleted on purpose: "});
        else
            ExpectLogged(LogOf(kTheirs).substr(logged), {answered + "No", "was let go unsaved: it was deleted on purpose"},
                         {"deleted on purpose: ", " is saved: "});
        const int newId = LastStudy();
        const auto shown = [&](Told told) -> Shown {
            switch (told) {
            case Told::Deleted:
                return {FormatResourceString(CMervaneDoc::kStudyDeletedElsewhereText, deletedId, named.c_str(),
                                             deletion->when.toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                                                 .toStdString()
                                                 .c_str()) +
                            " " + FormatResourceString(CMervaneDoc::kStudyDeletedSaveText),
                        MB_OK | MB_ICONEXCLAMATION};
            case Told::SaveQuestion:
            case Told::GoingQuestion:
                return {question, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2};
            case Told::Close:
                return {CMervaneDoc::MessageText(CMervaneDoc::kCloseStudyQuestionText), MB_YESNO | MB_ICONQUESTION};
            case Told::SavedAgain:
                return {"Data saved correctly\n\n" + FormatResourceString(CMervaneDoc::kStoredAgainText, deletedId, newId),
                        MB_OK};
            }
            return {};
        };
        ASSERT_EQ(told_[kTheirs].size(), row.told.size()) << AllTold(kTheirs);
        for (std::size_t i = 0; i < row.told.size(); ++i) {
            EXPECT_EQ(told_[kTheirs][i].text, shown(row.told[i]).text) << i;
            EXPECT_EQ(told_[kTheirs][i].type, shown(row.told[i]).type) << i;
        }
        EXPECT_NE(shown(Told::SaveQuestion).text.find("was deleted at another workstation on"), std::string::npos);
        Use(kTheirs);
        const bool copyThere = fs::exists(CMervaneDoc::FindingsFilePath(deletedId));
        Use(kOurs);
        if (storedAgain) {
            // Once, under its mark, with the holder's values and findings.
            EXPECT_EQ(StudiesWithMark(Db(), mark), std::vector<int>{newId});
            id_ = newId;
            EXPECT_EQ(SideInTheDatabase().findings, findings);
            if (row.changed) {
                EXPECT_EQ(StoredSystolics().back(), kTheirChange);
            }
        } else {
            // Nothing of it is stored, and the holder's working copies went aside.
            EXPECT_TRUE(StudiesWithMark(Db(), mark).empty());
            EXPECT_FALSE(copyThere);
            // Let go: a later going asks nothing.
            if (row.road != Road::Closing) {
                told_[kTheirs].clear();
                EXPECT_TRUE(Act(kTheirs, {}, [](SaveDocument& doc) { return doc.SaveModified(); }));
                EXPECT_TRUE(told_[kTheirs].empty()) << told_[kTheirs].front().text;
            }
        }
        // The workstation that deleted it was told nothing, whatever the other did; its paper
        // keeps the protocol.
        EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
        EXPECT_EQ(DocOf(kOurs).GetErgoProtocolName(), "Bruce");
        told_[kOurs].clear();
        told_[kTheirs].clear();
    }
}

// A study deleted at another workstation that its holder keeps open loses nothing unasked. File >
// Save asks first, before the Save Format: Cancel keeps it with all it holds, a correction made
// after that is asked about as the study goes, and Yes stores it again with the correction and the
// findings written before. No lets it go, and the study closes at once.
TEST_P(StudyValuesPutBackTest, AStudyDeletedElsewhereThatItsHolderKeepsIsNeverLetGoUnasked)
{
    const std::string findings = "[Laudo]\r\nSave=Yes\r\nConclusion0=Written at the holder\r\n";
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "Cancel, a correction, then closing: Yes" : "No");
        id_ = WeRecordAndSave();
        const int deletedId = id_;
        const QString mark = ReadStudyRowMarks(Db(), id_).studyMark;
        OpenedBy(kTheirs, id_);
        Act(kTheirs, {}, [&](SaveDocument& doc) {
            zave::paths::WriteFileAtomically(CMervaneDoc::FindingsFilePath(doc.GetStudyId()), findings);
            doc.SetStudyChanged(TRUE);
            return TRUE;
        });
        Act(kOurs, {}, [&](SaveDocument& doc) {
            QString why;
            EXPECT_TRUE(DeleteStoredStudy(&doc.GetDatabase(), deletedId, &why)) << why.toStdString();
            return TRUE;
        });
        const std::optional<TStudyDeletion> deletion = ReadStudyDeletion(Db(), mark);
        ASSERT_TRUE(deletion);
        Use(kTheirs);
        const std::string question = DocOf(kTheirs).DeletedStudyText(*deletion, true);
        Use(kOurs);
        const int studiesBefore = Studies();
        RecordingHost host;
        DocOf(kTheirs).SetHost(&host);
        told_[kTheirs].clear();
        DocOf(kTheirs).savePreferenceAnswer = IDCANCEL;  // the Save Format is never reached
        Act(kTheirs, {keep ? IDCANCEL : IDNO}, [](SaveDocument& doc) { return doc.OnFileSave(), TRUE; });
        DocOf(kTheirs).savePreferenceAnswer = IDOK;
        ASSERT_EQ(told_[kTheirs].size(), 1u) << AllTold(kTheirs);
        EXPECT_EQ(told_[kTheirs][0].text, question);
        EXPECT_EQ(told_[kTheirs][0].type, UINT(MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2));
        EXPECT_EQ(host.commands, keep ? std::vector<UINT>{} : std::vector<UINT>{ID_FILE_NEW}) << "closes at once";
        if (keep) {
            Act(kTheirs, {}, [](SaveDocument& doc) {
                doc.TakeStudyInformation(doc.GetHeightString(), "92.0", doc.GetReferringPhysician());
                doc.SetStudyChanged(TRUE);
                return TRUE;
            });
            told_[kTheirs].clear();
            EXPECT_TRUE(Act(kTheirs, {IDYES, IDYES}, [](SaveDocument& doc) { return doc.AskCloseStudy(); }));
            ASSERT_EQ(told_[kTheirs].size(), 3u) << AllTold(kTheirs);
            EXPECT_EQ(told_[kTheirs][1].text, question);
            EXPECT_EQ(Studies(), studiesBefore + 1);
            id_ = LastStudy();
            EXPECT_EQ(StudiesWithMark(Db(), mark), std::vector<int>{id_});
            EXPECT_EQ(StoredValues().second, 92.0);
            EXPECT_EQ(SideInTheDatabase().findings, findings);
        } else {
            EXPECT_EQ(Studies(), studiesBefore);
            EXPECT_TRUE(StudiesWithMark(Db(), mark).empty());
            // The File > New that follows asks nothing more.
            told_[kTheirs].clear();
            EXPECT_TRUE(Act(kTheirs, {}, [](SaveDocument& doc) { return doc.SaveModified(); }));
            EXPECT_TRUE(told_[kTheirs].empty()) << AllTold(kTheirs);
        }
        DocOf(kTheirs).SetHost(nullptr);
    }
}

// Another workstation renames the patient of the study ours holds. Ours, changed in nothing, prints
// the patient as the database keeps them, and the print changes nothing it holds; its next save
// files the study under the patient as they are now.
TEST_P(StudyValuesPutBackTest, APrintAfterARenameElsewhereChangesNothingHeldHere)
{
    id_ = WeRecordAndSave();
    const std::string held = DocOf(kOurs).GetPatientName();
    Query("UPDATE Pacientes SET nombre = 'Ana', apellido = 'Souza' WHERE ID = ?", {patient_});
    const std::string stored = Everything();
    told_[kOurs].clear();
    const std::string paper = PrintedReport(kOurs);
    EXPECT_NE(paper.find("Souza, Ana"), std::string::npos) << paper;
    EXPECT_EQ(DocOf(kOurs).GetPatientName(), held) << "a print changes nothing held here";
    EXPECT_TRUE(told_[kOurs].empty()) << AllTold(kOurs);
    EXPECT_EQ(Everything(), stored) << "nor anything the database keeps";
    WeCorrectTheWeightAndSave();
    EXPECT_EQ(DocOf(kOurs).GetPatientName(), "Souza, Ana");
}

// The study this workstation holds loses its row, and then its report editor closes: the findings
// cannot be stored, and stay here. Deleted at another workstation, the user reads that, where and
// when, and that its save asks first; never that the database may have been put back, which is
// what a row that holds another study, with no deletion recorded, is still told as.
TEST_P(StudyValuesPutBackTest, FindingsOfAStudyDeletedElsewhereAreToldAsTheDeletion)
{
    for (const bool deleted : {true, false}) {
        SCOPED_TRACE(deleted ? "deleted at another workstation" : "its row holds another study");
        id_ = StoreStudy();
        ASSERT_EQ(OpenedBy(kOurs, id_).findings, kFindingsStored);
        OpenedBy(kTheirs, id_);
        const QString mark = ReadStudyRowMarks(Db(), id_).studyMark;
        if (deleted) {
            Act(kTheirs, {}, [&](SaveDocument& doc) {
                QString why;
                EXPECT_TRUE(DeleteStoredStudy(&doc.GetDatabase(), id_, &why)) << why.toStdString();
                return TRUE;
            });
        } else {
            // A copy put back gave its number to another study.
            Query("UPDATE Estudios SET StudyMark = 'another study' WHERE ID = ?", {id_});
        }
        const std::optional<TStudyDeletion> deletion = ReadStudyDeletion(Db(), mark);
        ASSERT_EQ(deletion.has_value(), deleted);
        told_[kOurs].clear();
        EditorCloses(kOurs, kFindingsOurs);
        ASSERT_EQ(told_[kOurs].size(), 1u);
        EXPECT_EQ(told_[kOurs][0].text,
                  deleted ? "The findings of study " + std::to_string(id_) + " could not be stored. " +
                                DocOf(kOurs).DeletedStudyText(*deletion, false)
                          : "The findings of study " + std::to_string(id_) + " could not be stored. " +
                                FormatResourceString(CMervaneDoc::kStoredAsNewStudyText, id_) + " " +
                                FormatResourceString(CMervaneDoc::kStoredAnewWithThemText));
        EXPECT_EQ(told_[kOurs][0].text.find("was deleted at another workstation on") != std::string::npos, deleted);
        EXPECT_EQ(FileBytes(CMervaneDoc::FindingsFilePath(id_)), kFindingsOurs);
    }
}

// A message that names a study by its row names a patient who has only a first name as the held
// study is named: "Ana, <date>", with no comma of the family name they lack.
TEST_P(StudyValuesPutBackTest, AStudyNamedByItsRowLeavesNoCommaOfANameItsPatientLacks)
{
    id_ = StoreStudy();
    ASSERT_EQ(OpenedBy(kOurs, id_).findings, kFindingsStored);
    ASSERT_EQ(DocOf(kOurs).HeldStudyNamed().rfind("Ana, ", 0), 0u) << DocOf(kOurs).HeldStudyNamed();
    // The analysis of another study, whose folder this workstation did not make, ends: the
    // message names that study by its row.
    const int other = StoreStudy();
    const fs::path folder = zave::analysis::PtvRecording::StudyFolder(other);
    fs::create_directories(folder);
    zave::paths::WriteFileAtomically(folder / "ECG.DAT", "recorded elsewhere");
    told_[kOurs].clear();
    Act(kOurs, {}, [&](SaveDocument& doc) { return doc.LatePotentialsAnalysed(other), TRUE; });
    ASSERT_EQ(told_[kOurs].size(), 1u);
    const std::string study = "study " + std::to_string(other) + " (";
    EXPECT_NE(told_[kOurs][0].text.find(study + "Ana, "), std::string::npos) << told_[kOurs][0].text;
    EXPECT_EQ(told_[kOurs][0].text.find(study + ","), std::string::npos) << told_[kOurs][0].text;
}

}  // namespace
}  // namespace document_test
