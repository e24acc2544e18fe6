// Where each stage of a test ends, and what a save keeps of it and prints of it: a comment lies in
// its stage and ends nothing, and a save during the test leaves nothing the Stop takes for the
// test's end.
#include "study_versions_fixture.h"

namespace document_test {
namespace {

constexpr int kStarts[] = {0, 30000, 60000, 90000};
constexpr const char* kNames[] = {"Basal", "Etapa 1", "Etapa 2", "Recuperacion"};
constexpr int kLastR = 128800;

// Each save format, with its seconds per stage.
struct Format {
    SHORT format;
    SHORT seconds;
};
constexpr Format kFormats[] = {{CSavePreference_Dlg::kComplete, 0},
                               {CSavePreference_Dlg::kStandard, 10},
                               {CSavePreference_Dlg::kSummary, 20}};

// The recording goes on to `frames` (the last R wave 1.2 s before), with the stage rows begun by then.
void RecordTo(SaveDocument& doc, UINT frames)
{
    std::vector<TErgoEvent>& rows = doc.GetErgoEventArray();
    const auto begun = std::count_if(rows.begin(), rows.end(), [](const TErgoEvent& e) { return e.stage >= 0; });
    for (auto i = std::size_t(begun); i < 4 && kStarts[i] < int(frames); ++i) {
        rows.push_back(Row(kStarts[i], int(i), kNames[i], 100));
        rows.back().mets = 10 + 20 * int(i);
        rows.back().printTime = kStarts[i];  // as the stage table adds it
        rows.back().printPercentage = kRecordedBeatStep;
    }
    doc.fake->SetSize(frames);
    doc.SetLastQrsFrame(frames - 1200);
    doc.SetStudyChanged(TRUE);
}

enum class During {
    CommentInTheLastStage,       // a comment during the recovery, as the Comment button adds it
    SaveThenStopInTheNextStage,  // File > Save during stage 2, the Stop in the recovery
    SaveThenStopInTheSameStage,  // File > Save during the recovery, the Stop in it
    SaveInAnotherFormat,         // File > Save as Standard in stage 2, then in the case's format in the recovery
};

// A test of four stages recorded here, saved as the case says and stopped at 130 s (the last R
// wave at 128.8 s), in each save format: every stage's file holds its stage's stretch up to the
// next stage, the last one's up to the last R wave, frame for frame; every stage prints its own
// window; and the paper right after the Stop is the one a fresh opening prints.
TEST_P(StudyVersionsTest, EveryStageIsStoredAndPrintedToItsOwnEnd)
{
    for (const auto& [format, seconds] : kFormats) {
        for (const During during : {During::CommentInTheLastStage, During::SaveThenStopInTheNextStage,
                                    During::SaveThenStopInTheSameStage, During::SaveInAnotherFormat}) {
            SCOPED_TRACE("format " + std::to_string(format) + ", case " + std::to_string(int(during)));
            Use(kOurs);
            SetSetting("SaveFormat", DWORD(format));
            SetSetting("TimeResume", DWORD(seconds));
            DocOf(kOurs).fake = zave::testing::FakeSampler::Make(130000, AcquiredWord);
            WeBeginANewStudy();
            const auto save = [](SaveDocument& doc, SHORT as, SHORT n) {
                doc.saveFormatChosen = as;
                doc.saveSecondsChosen = n;
                const bool saved = doc.SaveStudy() == SaveOutcome::Stored;
                doc.saveFormatChosen.reset();
                doc.saveSecondsChosen.reset();
                return saved;
            };
            told_[kOurs].clear();
            ASSERT_TRUE(Act(kOurs, {}, [&](SaveDocument& doc) {
                EXPECT_TRUE(doc.OnCmdMsg(CMervaneDoc::kScanStartCommand, CommandPhase::Execute, nullptr));
                doc.SetTestStarted();
                switch (during) {
                case During::CommentInTheLastStage:
                    RecordTo(doc, 100000);
                    doc.AddComment("ST depression", 100000);
                    break;
                case During::SaveThenStopInTheNextStage:
                    RecordTo(doc, 80000);
                    EXPECT_TRUE(save(doc, format, seconds));
                    break;
                case During::SaveThenStopInTheSameStage:
                    RecordTo(doc, 110000);
                    EXPECT_TRUE(save(doc, format, seconds));
                    break;
                case During::SaveInAnotherFormat:
                    RecordTo(doc, 80000);
                    EXPECT_TRUE(save(doc, CSavePreference_Dlg::kStandard, 10));
                    RecordTo(doc, 110000);
                    EXPECT_TRUE(save(doc, format, seconds));
                    break;
                }
                RecordTo(doc, 130000);
                app.answer = IDYES;
                return BOOL(doc.OnCmdMsg(CMervaneDoc::kScanStopCommand, CommandPhase::Execute, nullptr));
            }));
            ASSERT_FALSE(told_[kOurs].empty());
            EXPECT_EQ(told_[kOurs].back().text, FormatResourceString(CMervaneDoc::kDataSavedText)) << AllTold(kOurs);
            id_ = DocOf(kOurs).GetStudyId();
            ASSERT_GT(id_, 0);
            const std::string afterTheStop = PrintedStrips(kOurs);

            // What each stage's file holds of the recording, and where its page prints from.
            std::vector<int> first, frames, windows;
            for (int i = 0; i < 4; ++i) {
                const int end = i < 3 ? kStarts[i + 1] : kLastR;
                const int kept = format == CSavePreference_Dlg::kComplete   ? end - kStarts[i]
                                 : format == CSavePreference_Dlg::kStandard ? 10000
                                                                            : seconds * 1000;
                first.push_back(end - kept);
                frames.push_back(kept);
                windows.push_back(format == CSavePreference_Dlg::kComplete ? kStarts[i]
                                                                           : end - (i == 0 ? 10000 : kept));
            }
            std::vector<int> files = frames;
            if (during == During::CommentInTheLastStage)
                files.push_back(0);
            EXPECT_EQ(StoredFramesPerFile(), files);

            OpenedBy(kTheirs, id_);
            SaveDocument& theirs = DocOf(kTheirs);
            zave::com::ComPtr<ISampler> opened = theirs.GetSampler();
            int held = 0;
            for (int i = 0; i < 4; ++i) {
                for (const int at : {0, frames[std::size_t(i)] - 1}) {
                    short words[16] = {};
                    ASSERT_TRUE(opened && SUCCEEDED(opened->GetRTBlock((held + at) * 16, words, 16)));
                    EXPECT_EQ(words[0], AcquiredWord(std::uint64_t(first[std::size_t(i)] + at), 0))
                        << kNames[i] << ", frame " << at << " of its stretch";
                }
                held += frames[std::size_t(i)];
                EXPECT_EQ(theirs.GetErgoEventArray()[std::size_t(i)].printTime, windows[std::size_t(i)]) << kNames[i];
            }
            const std::vector<std::string> ours = PagesWithoutBeatTime(afterTheStop),
                                           fresh = PagesWithoutBeatTime(PrintedStrips(kTheirs));
            ASSERT_GE(ours.size(), 2u);
            ASSERT_EQ(fresh.size(), ours.size());
            for (std::size_t page = 0; page < ours.size(); ++page)
                EXPECT_TRUE(fresh[page] == ours[page]) << "page " << page + 1 << " of " << ours.size();
            told_[kOurs].clear();
            told_[kTheirs].clear();
        }
    }
}

// A test saved during its recovery in each format, opened there by the other workstation, then
// stopped here: the other workstation holds the recovery only as far as that save stored it. Its
// weight corrected, it saves: the database keeps the recovery to the Stop's end, frame for frame,
// with the weight, and that workstation prints what a fresh opening prints.
TEST_P(StudyVersionsTest, AWorkstationHoldingLessOfTheLastStageNeverStoresLess)
{
    for (const auto& [format, seconds] : kFormats) {
        SCOPED_TRACE("format " + std::to_string(format));
        Use(kOurs);
        SetSetting("SaveFormat", DWORD(format));
        SetSetting("TimeResume", DWORD(seconds));
        DocOf(kOurs).fake = zave::testing::FakeSampler::Make(130000, AcquiredWord);
        WeBeginANewStudy();
        ASSERT_TRUE(Act(kOurs, {}, [&](SaveDocument& doc) {
            EXPECT_TRUE(doc.OnCmdMsg(CMervaneDoc::kScanStartCommand, CommandPhase::Execute, nullptr));
            doc.SetTestStarted();
            RecordTo(doc, 110000);
            return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
        }));
        id_ = DocOf(kOurs).GetStudyId();
        OpenedBy(kTheirs, id_);
        ASSERT_TRUE(Act(kOurs, {}, [&](SaveDocument& doc) {
            RecordTo(doc, 130000);
            app.answer = IDYES;
            return BOOL(doc.OnCmdMsg(CMervaneDoc::kScanStopCommand, CommandPhase::Execute, nullptr));
        }));
        const std::vector<int> stopped = StoredFramesPerFile();
        const auto recovery = [this, &stopped] {
            // The recovery's last frame as the database keeps it.
            int before = 0;
            for (std::size_t i = 0; i + 1 < stopped.size(); ++i)
                before += stopped[i];
            zave::com::ComPtr<ISampler> opened = DocOf(kOurs).GetSampler();
            short words[16] = {};
            EXPECT_TRUE(opened && SUCCEEDED(opened->GetRTBlock((before + stopped.back() - 1) * 16, words, 16)));
            return words[0];
        };
        told_[kTheirs].clear();
        EXPECT_TRUE(Act(kTheirs, {}, [](SaveDocument& doc) {
            doc.TakeStudyInformation(doc.GetHeightString(), "90.0", doc.GetReferringPhysician());
            doc.SetStudyChanged(TRUE);
            return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
        }));
        ASSERT_FALSE(told_[kTheirs].empty());
        EXPECT_EQ(told_[kTheirs].back().text, FormatResourceString(CMervaneDoc::kDataSavedText)) << AllTold(kTheirs);
        EXPECT_EQ(StoredWeight(), 90.0);
        EXPECT_EQ(StoredFramesPerFile(), stopped);
        const std::vector<std::string> theirs = PagesWithoutBeatTime(PrintedStrips(kTheirs));
        OpenedBy(kOurs, id_);
        EXPECT_EQ(recovery(), AcquiredWord(kLastR - 1, 0)) << "the recovery's last frame is the Stop's";
        EXPECT_TRUE(PagesWithoutBeatTime(PrintedStrips(kOurs)) == theirs);
        told_[kOurs].clear();
        told_[kTheirs].clear();
    }
}


// Two workstations hold different stretches of one test: the one recording it, and one that opened
// a save of it. Whatever each saves, no stage is stored with less of the recording than either
// holds in the format kept, each stage prints from its own stretch, and nobody is asked about
// the whole study or told of a beat nobody chose.
TEST_P(StudyVersionsTest, NoWorkstationStoresLessOfAStageThanEitherHolds)
{
    enum class Case {
        CommentOnlyHere,         // stored in Summary 5 s and opened there; a comment in the recovery, saved as Standard
        FormatThereStopInStage,  // saved in stage 2, saved there in another format, stopped in stage 2
        FormatThereCommentSaved, // the same with a comment and a save in stage 2 before the Stop
        FormatThereNextStage,    // the same, the test gone on to the recovery before the save here
        WentOnThenSavedThere,    // saved in stage 2 and opened there; saved here in the recovery, then there
    };
    const auto save = [](SaveDocument& doc, std::optional<SHORT> as, std::optional<SHORT> n) {
        doc.saveFormatChosen = as;
        doc.saveSecondsChosen = n;
        doc.SetStudyChanged(TRUE);
        const bool saved = doc.SaveStudy() == SaveOutcome::Stored;
        doc.saveFormatChosen.reset();
        doc.saveSecondsChosen.reset();
        return saved;
    };
    const auto stop = [this](SaveDocument& doc) {
        app.answer = IDYES;
        return BOOL(doc.OnCmdMsg(CMervaneDoc::kScanStopCommand, CommandPhase::Execute, nullptr));
    };
    for (const Case c : {Case::CommentOnlyHere, Case::FormatThereStopInStage, Case::FormatThereCommentSaved,
                         Case::FormatThereNextStage, Case::WentOnThenSavedThere}) {
        for (const auto& [format, seconds] : {kFormats[1], kFormats[2]}) {
            SCOPED_TRACE("case " + std::to_string(int(c)) + ", their format " + std::to_string(format));
            Use(kOurs);
            const bool commentOnly = c == Case::CommentOnlyHere, wentOn = c == Case::WentOnThenSavedThere;
            SetSetting("SaveFormat", DWORD(commentOnly ? CSavePreference_Dlg::kSummary
                                           : wentOn    ? int(format)
                                                       : int(CSavePreference_Dlg::kComplete)));
            SetSetting("TimeResume", DWORD(wentOn ? seconds : 5));
            DocOf(kOurs).fake = zave::testing::FakeSampler::Make(130000, AcquiredWord);
            WeBeginANewStudy();
            told_[kOurs].clear();
            told_[kTheirs].clear();
            ASSERT_TRUE(Act(kOurs, {}, [&](SaveDocument& doc) {
                EXPECT_TRUE(doc.OnCmdMsg(CMervaneDoc::kScanStartCommand, CommandPhase::Execute, nullptr));
                doc.SetTestStarted();
                RecordTo(doc, commentOnly ? 130000 : 70000);
                return commentOnly ? stop(doc) : BOOL(save(doc, std::nullopt, std::nullopt));
            })) << AllTold(kOurs);
            id_ = DocOf(kOurs).GetStudyId();
            OpenedBy(kTheirs, id_);
            int lastR = kLastR;
            if (commentOnly || wentOn) {
                ASSERT_TRUE(Act(kOurs, {}, [&](SaveDocument& doc) {
                    if (wentOn) {
                        RecordTo(doc, 110000);
                        return BOOL(save(doc, std::nullopt, std::nullopt));
                    }
                    doc.AddComment("ST depression", 100000);
                    return BOOL(save(doc, format, seconds));
                }));
                // The other workstation corrects the weight, twice: each stage stays as stored.
                const std::vector<int> stored = StoredFramesPerFile();
                for (const double weight : {90.0, 91.0}) {
                    ASSERT_TRUE(Act(kTheirs, {}, [weight](SaveDocument& doc) {
                        doc.TakeStudyInformation(doc.GetHeightString(), FormatCLocale("%.1f", weight),
                                                 doc.GetReferringPhysician());
                        doc.SetStudyChanged(TRUE);
                        return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
                    }));
                    EXPECT_EQ(StoredWeight(), weight);
                    EXPECT_EQ(StoredFramesPerFile(), stored);
                }
                if (wentOn) {
                    ASSERT_TRUE(Act(kOurs, {}, [&](SaveDocument& doc) {
                        RecordTo(doc, 130000);
                        return stop(doc);
                    }));
                }
            } else {
                ASSERT_TRUE(Act(kTheirs, {}, [&](SaveDocument& doc) { return BOOL(save(doc, format, seconds)); }));
                lastR = c == Case::FormatThereNextStage ? kLastR : 83800;
                ASSERT_TRUE(Act(kOurs, {}, [&](SaveDocument& doc) {
                    if (c == Case::FormatThereCommentSaved) {
                        RecordTo(doc, 75000);
                        doc.AddComment("ST depression", 75000);
                        EXPECT_TRUE(save(doc, std::nullopt, std::nullopt));
                    } else if (c == Case::FormatThereNextStage) {
                        RecordTo(doc, 110000);
                        EXPECT_TRUE(save(doc, std::nullopt, std::nullopt));
                    }
                    RecordTo(doc, UINT(lastR + 1200));
                    return stop(doc);
                }));
            }
            for (const Station station : {kOurs, kTheirs})
                for (const Shown& shown : told_[station]) {
                    if (shown.text == FormatResourceString(CMervaneDoc::kStopQuestionText))
                        continue;
                    EXPECT_EQ(shown.text.find(FormatResourceString(zave::study_values::names::kPrintedBeat)),
                              std::string::npos) << AllTold(station);
                    EXPECT_EQ(shown.type & 0x0F, UINT(MB_OK)) << shown.text;
                }
            // Every stage keeps its last seconds of the format taken, to the next stage's row or the
            // test's last R wave, and prints them.
            const int kept = format == CSavePreference_Dlg::kStandard ? 10000 : seconds * 1000;
            std::vector<int> frames, windows;
            for (int i = 0; i < 4 && kStarts[i] < lastR; ++i) {
                const int end = i < 3 && kStarts[i + 1] < lastR ? kStarts[i + 1] : lastR;
                frames.push_back(kept);
                windows.push_back(end - (i == 0 ? 10000 : kept));
            }
            std::vector<int> files = frames;
            if (c == Case::CommentOnlyHere)
                files.push_back(0);
            if (c == Case::FormatThereCommentSaved)
                files.push_back(0);
            EXPECT_EQ(StoredFramesPerFile(), files);
            const Station printing = commentOnly ? kTheirs : kOurs;
            const std::vector<std::string> printed = PagesWithoutBeatTime(PrintedStrips(printing));
            std::vector<int> shown;
            for (const TErgoEvent& e : DocOf(printing).GetErgoEventArray())
                if (e.stage >= 0)
                    shown.push_back(e.printTime);
            EXPECT_EQ(shown, windows);
            OpenedBy(commentOnly ? kOurs : kTheirs, id_);
            EXPECT_TRUE(PagesWithoutBeatTime(PrintedStrips(commentOnly ? kOurs : kTheirs)) == printed);
        }
    }
}


// Where the study is asked about as a whole (the rows held there are another recording's), the
// question names the Save Format with what each answer keeps of the recording: No stores nothing,
// Yes stores that workstation's format.
TEST_P(StudyVersionsTest, TheWholeStudyQuestionNamesWhatEachAnswerKeepsOfTheRecording)
{
    SetSetting("SaveFormat", DWORD(CSavePreference_Dlg::kComplete));
    WeRecordATestAndStop(true);
    id_ = DocOf(kOurs).GetStudyId();
    OpenedBy(kTheirs, id_);
    WeCorrectTheWeightAndSave();
    const std::vector<int> stored = StoredFramesPerFile();
    CStudySaveConflict rows;
    rows.rows = QStringLiteral("theirs");
    const std::string question = CMervaneDoc::ReplaceQuestion(
        rows, 0,
        {"Save Format: Standard (10 s per stage) here, Complete stored by another workstation (if you choose Yes, the "
         "stored recording is cut to 10 s per stage; if you choose No, the whole recording stays)"});
    for (const int answer : {IDNO, IDYES}) {
        told_[kTheirs].clear();
        const BOOL saved = Act(kTheirs, {answer}, [](SaveDocument& doc) {
            doc.GetErgoEventArray()[2].time += 1000;
            doc.saveFormatChosen = CSavePreference_Dlg::kStandard;
            doc.SetStudyChanged(TRUE);
            const bool done = doc.SaveStudy() == SaveOutcome::Stored;
            doc.saveFormatChosen.reset();
            return BOOL(done);
        });
        ASSERT_FALSE(told_[kTheirs].empty());
        EXPECT_EQ(told_[kTheirs].front().text, question);
        EXPECT_EQ(saved, answer == IDYES);
        EXPECT_EQ(StoredFramesPerFile(), answer == IDYES ? std::vector<int>(4, 10000) : stored);
    }
}

}  // namespace
}  // namespace document_test
