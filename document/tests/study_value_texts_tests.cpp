// What two workstations are told of a study's values they hold apart: a print's notice sets two
// values side by side only where their texts differ, each text true (a window as the moment its
// page prints from, a date as precisely as the difference needs), and the question about a save
// format both changed says what each answer keeps of the recording, in the user's language.
#include "study_versions_fixture.h"

namespace document_test {
namespace {

class StudyValueTextsTest : public StudyVersionsTest {
protected:
    // Our workstation records a test whose two basal stages last 3 s each (Etapa 1 and 2 30 s
    // each, then 24 s of recovery) and stops it, the Stop saving it in `format`; it stamps the
    // study's date, held to the millisecond, and saves again; the other workstation opens it.
    void WeRecordShortBasalsAndStop(SHORT format, SHORT seconds = 0)
    {
        Use(kOurs);
        SetSetting("SaveFormat", DWORD(format));
        SetSetting("TimeResume", DWORD(seconds));
        WeRecordAndStop({{0, "Basal Acostado", 10}, {3000, "Basal Sentado", 10}, {6000, "Etapa 1", 46},
                         {36000, "Etapa 2", 70}, {66000, "Recuperacion", 25}},
                        90000);
        id_ = DocOf(kOurs).GetStudyId();
        ASSERT_GT(id_, 0);
        EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) {
            doc.StampStudyDateTime();
            doc.SetStudyChanged(TRUE);
            return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
        }));
        OpenedBy(kTheirs, id_);
    }
    // That workstation saves: in another format where one is given, with a corrected weight where
    // one is given; `answers` answer its questions.
    void Saves(Station station, std::deque<int> answers, std::optional<SHORT> format, SHORT seconds = 0,
               const char* weight = nullptr)
    {
        Act(station, std::move(answers), [&](SaveDocument& doc) {
            doc.saveFormatChosen = format;
            doc.saveSecondsChosen = seconds;
            if (weight)
                doc.TakeStudyInformation(doc.GetHeightString(), weight, doc.GetReferringPhysician());
            doc.SetStudyChanged(TRUE);
            // A save that takes the stored signal reads it in as Open Study does.
            doc.openWithServer = true;
            doc.SaveStudy();
            doc.saveFormatChosen.reset();
            doc.saveSecondsChosen.reset();
            return TRUE;
        });
    }
    // What our workstation is told as it prints the report.
    std::string OurPrintsNotice()
    {
        told_[kOurs].clear();
        PrintsReport(kOurs);
        EXPECT_EQ(told_[kOurs].size(), 1u) << AllTold(kOurs);
        return told_[kOurs].empty() ? std::string() : told_[kOurs][0].text;
    }
    // The notice of a print that shows the values held here, which differ from the stored ones in `lines`.
    std::string Notice(const std::vector<std::string>& lines)
    {
        std::string joined;
        for (const std::string& line : lines)
            joined += (joined.empty() ? "" : "\n") + line;
        return FormatResourceString(CMervaneDoc::kPrintShowsReadText, id_, DocOf(kOurs).HeldStudyNamed().c_str(),
                                    joined.c_str()) +
               "\n" + FormatResourceString(CMervaneDoc::kPrintShowsReadOpenText);
    }
    static std::string Seconds(const QDateTime& date)
    {
        return date.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toStdString();
    }
};

TEST_P(StudyValueTextsTest, EachLineSetsTwoTextsThatDifferAndSaysWhatItsAnswerKeeps)
{
    enum : SHORT { kComplete = 0, kStandard = 1, kSummary = 2 };
    const auto spanish = zave::resources::LoadLanguageLibrary("ZAVE-Esp");
    ASSERT_TRUE(spanish.library) << spanish.error;
    QDateTime stored;  // the date the database keeps, where the case moves it
    const struct {
        const char* what;
        SHORT stopped;  // the Stop's format: the questions' in a summary of 20 s, which theirs holds as stored
        std::function<std::string()> told;  // the steps after the Stop, and what they end with
        std::function<std::string()> expected;
    } cases[] = {
        // Our workstation holds the date to the millisecond; the database keeps it to the second.
        {"a date held to the millisecond", kComplete,
         [&] {
             Saves(kTheirs, {}, {}, 0, "90.0");
             return OurPrintsNotice();
         },
         [&] { return Notice({"Weight: 0.0 here, 90.0 in the database"}); }},
        {"a date within the minute", kComplete,
         [&] {
             Saves(kTheirs, {}, {}, 0, "90.0");
             // As another workstation's save stores the date, some seconds later in its minute.
             const QDateTime ours = *DocOf(kOurs).GetStudyDateTime();
             stored = ours.addMSecs(-ours.time().msec()).addSecs(ours.time().second() < 30 ? 20 : -20);
             Query("UPDATE Estudios SET fecha = ? WHERE ID = ?", {stored, id_});
             return OurPrintsNotice();
         },
         [&] {
             return Notice({"Date: " + Seconds(*DocOf(kOurs).GetStudyDateTime()) + " here, " + Seconds(stored) +
                                " in the database",
                            "Weight: 0.0 here, 90.0 in the database"});
         }},
        // Their save lays the windows out for Standard: the basal stages' 10 s before their ends lie
        // 7 s and 4 s before the recording's start, and their pages print from it.
        {"a window before 0", kComplete,
         [&] {
             Saves(kTheirs, {}, kStandard);
             return OurPrintsNotice();
         },
         [&] {
             return Notice({"Save Format: Complete here, Standard (10 s per stage) in the database",
                            "Printed ECG window (Seated basal): 00:03 here, 00:00 in the database",
                            "Printed ECG window (Etapa 1): 00:06 here, 00:26 in the database",
                            "Printed ECG window (Etapa 2): 00:36 here, 00:56 in the database",
                            "Printed ECG window (Recovery): 01:06 here, 01:18 in the database"});
         }},
        {"both formats changed, Standard here, in Spanish", kSummary,
         [&] {
             Saves(kOurs, {}, kComplete);
             told_[kTheirs].clear();
             const Speaking language(spanish.library);
             Saves(kTheirs, {IDCANCEL}, kStandard);
             return told_[kTheirs].empty() ? std::string() : told_[kTheirs][0].text;
         },
         [&] {
             const Speaking language(spanish.library);
             return CMervaneDoc::BothChangedQuestion(
                 {"Formato de grabación: Estándar (10 s por etapa) aquí, Completo guardado por otro puesto (si pulsa "
                  "Sí, la grabación guardada se recorta a 10 s por etapa; si pulsa No, la grabación completa se "
                  "conserva)"},
                 {});
         }},
        {"both formats changed, Complete here", kSummary,
         [&] {
             Saves(kTheirs, {}, kStandard);
             told_[kOurs].clear();
             Saves(kOurs, {IDCANCEL}, kComplete);
             return told_[kOurs].empty() ? std::string() : told_[kOurs][0].text;
         },
         [&] {
             return CMervaneDoc::BothChangedQuestion(
                 {"Save Format: Complete here, Standard (10 s per stage) stored by another workstation (if you "
                  "choose Yes, the whole recording is stored; if you choose No, the stored recording stays at 10 s "
                  "per stage)"},
                 {});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WeRecordShortBasalsAndStop(c.stopped, c.stopped == kSummary ? 20 : 0);
        const std::string told = c.told();
        EXPECT_EQ(told, c.expected());
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, StudyValueTextsTest, ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL),
                         EngineName);

}  // namespace
}  // namespace document_test
