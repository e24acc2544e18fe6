// The format a study is stored in, on two workstations: a format clicked in the save format
// dialog and then cancelled is never the one a later save keeps, and a stored study is saved
// again whatever its format kept of its recording, a minute or less among it.
#include "study_versions_fixture.h"

namespace document_test {
namespace {

class StudySaveFormatTest : public StudyVersionsTest {
protected:
    // Our workstation records a test of `frames` frames with a stage row at each of `times`, its
    // last R wave 1200 frames before the end, and stops it: the Stop stores it in `format` (a
    // summary keeps `seconds` of each stage).
    void WeRecordAndStop(UINT frames, const std::vector<int>& times, DWORD format, DWORD seconds = 20)
    {
        Use(kOurs);
        SetSetting("SaveFormat", format);
        SetSetting("TimeResume", seconds);
        DocOf(kOurs).fake = zave::testing::FakeSampler::Make(frames, AcquiredWord);
        WeBeginANewStudy();
        const int answer = std::exchange(app.answer, IDYES);
        Act(kOurs, {}, [&](SaveDocument& doc) {
            EXPECT_TRUE(doc.OnCmdMsg(CMervaneDoc::kScanStartCommand, CommandPhase::Execute, nullptr));
            doc.fake->SetSize(frames);
            doc.SetTestStarted();
            for (std::size_t i = 0; i < times.size(); ++i)
                doc.GetErgoEventArray().push_back(Row(times[i], int(i), i == 0 ? "Basal" : "Etapa", 100));
            doc.SetLastQrsFrame(frames - 1200);
            doc.SetStudyChanged(TRUE);
            return BOOL(doc.OnCmdMsg(CMervaneDoc::kScanStopCommand, CommandPhase::Execute, nullptr));
        });
        app.answer = answer;
        id_ = DocOf(kOurs).GetStudyId();
        ASSERT_GT(id_, 0);
        told_[kOurs].clear();
    }
    // What the database keeps of the study: its format, and the frames of the recording a
    // workstation that opens it reads.
    std::pair<int, UINT> Kept(Station station)
    {
        OpenedBy(station, id_);
        told_[station].clear();
        QSqlQuery format = Query("SELECT SaveFormat FROM Estudios WHERE ID = ?", {id_});
        return {format.next() ? format.value(0).toInt() : -1, DocOf(station).GetRecordedFrames()};
    }
    // That workstation's user types the weight and chooses File > Save.
    void CorrectsTheWeightAndSaves(Station station, const char* weight)
    {
        Act(station, {}, [weight](SaveDocument& doc) {
            doc.TakeStudyInformation(doc.GetHeightString(), weight, doc.GetReferringPhysician());
            return BOOL(doc.OnCmdMsg(ID_FILE_SAVE, CommandPhase::Execute, nullptr));
        });
    }
    static std::string Quoted(const std::string& text) { return "\"" + text + "\"\n"; }
};

// A format clicked in the save format dialog and then cancelled is not the study's: the next save,
// through the dialog as it offers itself (OK) or the one File > Exit makes, keeps what the study
// holds. A study stored whole keeps its whole recording, opened on the other workstation or still
// open on the one that recorded it.
TEST_P(StudySaveFormatTest, AFormatClickedAndCancelledNeverCutsTheStoredRecording)
{
    const struct {
        const char* road;
        Station station;  // kTheirs opened the stored study; kOurs holds it since the Stop
        int clicked;      // 401 Standard, 403 Summary
        bool exits;       // File > Exit with nothing changed; else the weight corrected and File > Save
    } roads[] = {
        {"opened, Standard cancelled, File > Save", kTheirs, 401, false},
        {"opened, Standard cancelled, File > Exit", kTheirs, 401, true},
        {"recording workstation, Summary cancelled, File > Save", kOurs, 403, false},
    };
    const std::string saved = Quoted(FormatResourceString(CMervaneDoc::kDataSavedText));
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        WeRecordAndStop(88800, {0, 30000, 60000, 80000}, CSavePreference_Dlg::kComplete);
        const std::pair<int, UINT> whole = Kept(kTheirs);
        ASSERT_EQ(whole.first, CSavePreference_Dlg::kComplete);
        ASSERT_GT(whole.second, 80000u);

        Act(r.station, {}, [&](SaveDocument& doc) {
            doc.formatDialogs = {{r.clicked, IDCANCEL}};
            return BOOL(doc.OnCmdMsg(ID_FILE_SAVE, CommandPhase::Execute, nullptr));
        });
        EXPECT_EQ(AllTold(r.station), "");
        DocOf(r.station).formatDialogs = {{IDOK}};
        if (r.exits) {
            EXPECT_TRUE(Act(r.station, {IDYES}, [](SaveDocument& doc) { return doc.AskCloseStudy(); }));
            EXPECT_EQ(AllTold(r.station), Quoted(FormatResourceString(CMervaneDoc::kCloseStudyQuestionText)) + saved);
        } else {
            CorrectsTheWeightAndSaves(r.station, "71.0");
            EXPECT_EQ(AllTold(r.station), saved);
            EXPECT_EQ(StoredWeight(), 71.0);
        }
        EXPECT_TRUE(DocOf(r.station).formatDialogs.empty()) << "every save showed the dialog";
        EXPECT_EQ(Kept(kTheirs), whole);
        told_[r.station].clear();
    }
}

// A test kept per stage in a minute of signal or less is a stored study as any other: a correction
// is stored from another workstation by File > Save and from the one that recorded it by the save
// File > Exit makes, and the study keeps what its format kept.
TEST_P(StudySaveFormatTest, AStudyKeptInAMinuteOrLessTakesCorrectionsOnEveryWorkstation)
{
    const std::vector<int> five = {0, 30000, 60000, 90000, 120000};
    const std::vector<int> seven = {0, 30000, 60000, 90000, 120000, 123000, 126000};
    const struct {
        DWORD format;
        std::vector<int> times;
    } tests[] = {{CSavePreference_Dlg::kStandard, five},
                 {CSavePreference_Dlg::kSummary, five},
                 {CSavePreference_Dlg::kStandard, seven},
                 {CSavePreference_Dlg::kSummary, seven}};
    const std::string saved = Quoted(FormatResourceString(CMervaneDoc::kDataSavedText));
    for (const auto& t : tests) {
        SCOPED_TRACE("format " + std::to_string(t.format) + ", " + std::to_string(t.times.size()) + " rows");
        WeRecordAndStop(130000, t.times, t.format, 12);
        const std::pair<int, UINT> kept = Kept(kTheirs);
        ASSERT_EQ(kept.first, int(t.format));
        ASSERT_GT(kept.second, 40000u);
        ASSERT_LE(kept.second, CMervaneDoc::kLeastSavedQrsFrame);

        CorrectsTheWeightAndSaves(kTheirs, "71.0");
        EXPECT_EQ(AllTold(kTheirs), saved);
        EXPECT_EQ(StoredWeight(), 71.0);

        OpenedBy(kOurs, id_);
        told_[kOurs].clear();
        EXPECT_TRUE(Act(kOurs, {IDYES}, [](SaveDocument& doc) {
            doc.TakeStudyInformation(doc.GetHeightString(), "72.5", doc.GetReferringPhysician());
            return doc.AskCloseStudy();
        }));
        EXPECT_EQ(AllTold(kOurs), Quoted(FormatResourceString(CMervaneDoc::kCloseStudyQuestionText)) + saved);
        EXPECT_EQ(StoredWeight(), 72.5);
        EXPECT_EQ(Kept(kTheirs), kept);
        told_[kOurs].clear();
        told_[kTheirs].clear();
    }
}

// A study without any recording (a new one given only a weight) is never told of one: File > Save
// says it has none, and another study replaces it once the user says so.
TEST_P(StudySaveFormatTest, AStudyWithoutARecordingIsNotToldOfOne)
{
    const int stored = StoreStudy();
    WeBeginANewStudy();
    CorrectsTheWeightAndSaves(kOurs, "71.0");
    const auto openStored = [&](int answer) {
        return Act(kOurs, {answer}, [&](SaveDocument& doc) {
            doc.openWithServer = true;
            doc.searchResult = IDOK;
            doc.searchedStudy = stored;
            doc.OnOpenStudy();
            return BOOL(doc.GetStudyId() == stored);
        });
    };
    EXPECT_FALSE(openStored(IDNO));
    EXPECT_TRUE(openStored(IDYES));
    const std::string none = "This study has no recording, so it cannot be saved: a study is saved when Stop ends a "
                             "test begun with Start Test.\n";
    ASSERT_GE(told_[kOurs].size(), 3u) << AllTold(kOurs);
    EXPECT_EQ(told_[kOurs][0].text, none + "Nothing was saved; the study stays open.");
    for (std::size_t i : {1, 2}) {
        EXPECT_EQ(told_[kOurs][i].text, none + "Close it and lose what was entered in it?");
        EXPECT_EQ(told_[kOurs][i].type, UINT(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, StudySaveFormatTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), EngineName);

}  // namespace
}  // namespace document_test
