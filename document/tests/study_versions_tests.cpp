// Two workstations with the same stored study open on one database, each with its document and
// its own data root (its settings, and the working copies of what a study keeps beside its rows:
// findings, marks, measured beats): what each user is told and asked, and which version of the
// study the database keeps, with what beside it, after each answer.
#include "study_versions_fixture.h"

#include "zave/testing/file_bytes.h"
#include "zave/print/config_print.h"
#include "zave/print/preview_bars.h"

#include <QUuid>

#include <algorithm>
#include <sstream>

namespace document_test {
namespace {

// A list of working copies as an earlier build wrote it at `book`, made by these statements
// (the list's tables, its lines and its version), in place of whatever list was there.
void WriteEarlierList(const fs::path& book, const std::vector<QString>& statements)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(book.string() + suffix);
    {
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("earlier-book"));
        file.setDatabaseName(QString::fromStdString(book.string()));
        ASSERT_TRUE(file.open());
        QSqlQuery query(file);
        for (const QString& sql : statements)
            ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("earlier-book"));
}

// Each road the study takes while both workstations have it open, from the other workstation's
// save coming in between (before ours, as ours makes its signal files, or just before its
// transaction) to the report editors' findings and the late-potential analyses: what each user
// is told and asked, the row and what the database keeps beside it after each answer, the number
// of studies and their files, and what both workstations show once they open the study again.
TEST_P(StudyVersionsTest, APartChangedOnBothWorkstationsIsReplacedOnlyWhenTheUserSaysSo)
{
    RecordNames();
    const auto text = [](UINT id) { return CMervaneDoc::MessageText(id); };
    const Shown close{text(CMervaneDoc::kCloseStudyQuestionText), MB_YESNO | MB_ICONQUESTION};
    const auto replacing = [](bool rows, std::set<StudySideKind> kinds) {
        CStudySaveConflict conflict;
        if (rows)
            conflict.rows = QStringLiteral("theirs");
        for (StudySideKind kind : kinds)
            conflict.kinds[kind] = QStringLiteral("theirs");
        return Shown{CMervaneDoc::ReplaceQuestion(conflict), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2};
    };
    const Shown replace = replacing(true, {});
    const Shown replaceFindings{CMervaneDoc::BothChangedQuestion({}, {{StudySideKind::Findings, QStringLiteral("theirs")}}),
                                MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2};
    const Shown replaceBoth = replacing(true, {StudySideKind::Findings});
    EXPECT_EQ(replace.text,
              "Since this workstation read or last saved this study, both another workstation and this one changed "
              "the values. Saving now would replace what was changed there, and it would be lost.\n\nReplace what the "
              "other workstation saved with what was changed here? If you press No, nothing is saved and what the "
              "other workstation saved stays as it is.");
    ASSERT_EQ(replaceBoth.text.rfind("Since this workstation read or last saved this study, both another workstation "
                                     "and this one changed the values and the findings. Saving",
                                     0),
              0u)
        << replaceBoth.text;
    // Both corrected the recovery's pressure: the question names it, and what else both changed.
    const std::string bothPressure = "Systolic pressure (Recovery): 143 here, 146 stored by another workstation";
    const Shown replaceValue{CMervaneDoc::BothChangedQuestion({bothPressure}, {}),
                             MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2};
    const Shown replaceValueAndFindings{
        CMervaneDoc::BothChangedQuestion({bothPressure}, {{StudySideKind::Findings, QStringLiteral("theirs")}}),
        MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2};
    ASSERT_EQ(replaceValue.text,
              "Since this workstation read or last saved this study, another workstation stored values of it that "
              "were changed here too:\n" +
                  bothPressure +
                  "\n\nIf you choose Yes, this workstation's are stored where both changed; if you choose No, the "
                  "other workstation's are kept there. Either way, the save stores what only one of the two "
                  "workstations changed. If you choose Cancel, nothing is saved and the study stays open as it is.");
    const Shown saved{"Data saved correctly", MB_OK};
    // A save that found everything stored already says that the data is saved, as any save.
    const Shown nothingToSave{"Data saved correctly", MB_OK};
    // Nothing changed here, and the database keeps their later values: the save says which.
    const Shown nothingChangedHere{"<nothing changed here>", MB_OK | MB_ICONINFORMATION};
    const Shown closeLosing{text(CMervaneDoc::kCloseStoredNotSavedText),
                            MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2};
    // What their editor or analysis wrote kept aside, told with where it went (filled in per study).
    const Shown theirFindingsKept{"<their findings kept>", MB_OK | MB_ICONEXCLAMATION, true};
    const Shown theirAnalysisKept{"<their late potentials kept>", MB_OK | MB_ICONEXCLAMATION, true};
    // No to findings both changed: the save stores the rest, and ours are kept aside (filled in).
    const Shown savedOursAside{"<saved, our findings kept aside>", MB_OK};

    // The other workstation's mark, at the end of the recording it opened.
    constexpr UINT kTheirMark = 100000;
    const SideKept stored{kFindingsStored, kMarksStored, kBeatsStored};
    const SideKept theirSave{kFindingsStored, {kMarksStored[0], kTheirMark}, kBeatsStored};
    const SideKept theirFindings{kFindingsTheirs, kMarksStored, kBeatsStored};
    const SideKept ourFindings{kFindingsOurs, kMarksStored, kBeatsStored};

    const Within first = Within::FirstStep, before = Within::BeforeTransaction;
    enum class Version { AsOpened, OursLast, TheirsLast };
    enum class Ours { Closed, Saved, StillOpen };
    const auto exits = [](std::deque<int> answers, int saveFormat = IDOK) {
        return std::pair{answers, std::function<BOOL(SaveDocument&)>([saveFormat](SaveDocument& doc) {
                             doc.savePreferenceAnswer = saveFormat;
                             const BOOL closed = doc.AskCloseStudy();
                             doc.savePreferenceAnswer = IDOK;
                             return closed;
                         })};
    };
    const auto saves = [](std::deque<int> answers) {
        return std::pair{answers, std::function<BOOL(SaveDocument&)>([](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); })};
    };
    const auto bothCorrect = [&] {
        WeCorrect(143);
        TheyCorrectAndSave();
    };
    const auto bothCorrectWithin = [&](Within within) {
        return [&, within] {
            WeCorrect(143);
            TheySaveWithinOurNextSave(within);
        };
    };
    const struct {
        const char* what;
        std::function<void()> before;                // what happens before our last step
        std::pair<std::deque<int>, std::function<BOOL(SaveDocument&)>> last;  // our last step
        BOOL result;
        Ours ours;
        std::vector<Shown> toldOurs, toldTheirs;
        int recovery;  // the recovery systolic stored
        Version version;
        SideKept side;  // what the database keeps beside the rows, and both then show
        const char* theirFindingsShown = nullptr;  // what their document shows before it opens the study again
    } cases[] = {
        // Only they changed something: our save writes nothing of theirs, asks nothing and says so.
        {"we only reviewed, they saved; File Exit", [&] { TheyCorrectAndSave(); }, exits({IDYES}), TRUE, Ours::Closed,
         {close, nothingChangedHere}, {saved}, 146, Version::TheirsLast, theirSave},
        {"we only reviewed, they saved; File Save", [&] { TheyCorrectAndSave(); }, saves({}), TRUE, Ours::Saved,
         {nothingChangedHere}, {saved}, 146, Version::TheirsLast, theirSave},
        // Both corrected the study's values: asked; Yes replaces the values only, their mark stays.
        // No keeps theirs where both changed, and stores what only we changed; Cancel stores nothing
        // and keeps the study open.
        {"both corrected, they saved; File Exit, No", bothCorrect, exits({IDYES, IDNO}), TRUE, Ours::Closed,
         {close, replaceValue, saved}, {saved}, 146, Version::OursLast, theirSave},
        {"both corrected, they saved; File Exit, Cancel", bothCorrect, exits({IDYES, IDCANCEL}), FALSE,
         Ours::StillOpen, {close, replaceValue}, {saved}, 146, Version::TheirsLast, theirSave},
        {"both corrected, they saved; File Exit, Yes", bothCorrect, exits({IDYES, IDYES}), TRUE, Ours::Closed,
         {close, replaceValue, saved}, {saved}, 143, Version::OursLast, theirSave},
        {"both corrected, they saved; File Save, No", bothCorrect, saves({IDNO}), TRUE, Ours::Saved,
         {replaceValue, saved}, {saved}, 146, Version::OursLast, theirSave},
        {"both corrected, they saved; File Save, Cancel", bothCorrect, saves({IDCANCEL}), FALSE, Ours::StillOpen,
         {replaceValue}, {saved}, 146, Version::TheirsLast, theirSave},
        {"both corrected, they saved; File Save, Yes", bothCorrect, saves({IDYES}), TRUE, Ours::Saved,
         {replaceValue, saved}, {saved}, 143, Version::OursLast, theirSave},
        {"their save commits just before our transaction; File Save, No", bothCorrectWithin(before), saves({IDNO}),
         TRUE, Ours::Saved, {replaceValue, saved}, {saved}, 146, Version::OursLast, theirSave},
        {"their save commits just before our transaction; File Save, Yes", bothCorrectWithin(before), saves({IDYES}),
         TRUE, Ours::Saved, {replaceValue, saved}, {saved}, 143, Version::OursLast, theirSave},
        {"their save commits just before our transaction; File Exit, No", bothCorrectWithin(before),
         exits({IDYES, IDNO}), TRUE, Ours::Closed, {close, replaceValue, saved}, {saved}, 146, Version::OursLast,
         theirSave},
        {"their save commits as ours makes its signal files; File Save, Cancel", bothCorrectWithin(first),
         saves({IDCANCEL}), FALSE, Ours::StillOpen, {replaceValue}, {saved}, 146, Version::TheirsLast, theirSave},
        {"their save commits as ours makes its signal files; File Exit, Yes", bothCorrectWithin(first),
         exits({IDYES, IDYES}), TRUE, Ours::Closed, {close, replaceValue, saved}, {saved}, 143, Version::OursLast,
         theirSave},
        {"we save twice in a row",
         [&] {
             Act(kOurs, {}, [](SaveDocument& doc) {
                 RecoveryOf(doc).systolic = 141;
                 doc.SetStudyChanged(TRUE);
                 return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
             });
             WeCorrect(142);
         },
         saves({}), TRUE, Ours::Saved, {saved, saved}, {}, 142, Version::OursLast, stored},
        // The findings have their own version: a store of them is no save of the study's values.
        {"our editor stores findings, then we save", [&] { EditorCloses(kOurs, kFindingsOurs); }, saves({}), TRUE,
         Ours::Saved, {nothingToSave}, {}, 140, Version::AsOpened, ourFindings},
        {"their editor stores findings, we correct a pressure and save",
         [&] {
             EditorCloses(kTheirs, kFindingsTheirs);
             WeCorrect(143);
         },
         saves({}), TRUE, Ours::Saved, {saved}, {}, 143, Version::OursLast, theirFindings},
        {"they saved, then our editor stores findings; File Save",
         [&] {
             TheyCorrectAndSave();
             EditorCloses(kOurs, kFindingsOurs);
         },
         saves({}), TRUE, Ours::Saved, {nothingChangedHere}, {saved}, 146, Version::TheirsLast,
         {kFindingsOurs, theirSave.marks, kBeatsStored}},
        // Both changed the findings, and our copy was not stored: asked about the findings alone; No
        // keeps theirs, which ours then shows, ours kept aside, and there is nothing else to store.
        {"their editor stores findings, ours were not stored; File Save, No",
         [&] {
             EditorCloses(kTheirs, kFindingsTheirs);
             OurFindingsNotStored(kFindingsOurs);
         },
         saves({IDNO}), TRUE, Ours::Saved, {replaceFindings, savedOursAside}, {}, 140, Version::AsOpened, theirFindings},
        {"their editor stores findings, ours were not stored; File Save, Yes",
         [&] {
             EditorCloses(kTheirs, kFindingsTheirs);
             OurFindingsNotStored(kFindingsOurs);
         },
         saves({IDYES}), TRUE, Ours::Saved, {replaceFindings, saved}, {}, 140, Version::AsOpened, ourFindings},
        {"both changed values and findings; File Save, Yes",
         [&] {
             EditorCloses(kTheirs, kFindingsTheirs);
             TheyCorrectAndSave();
             OurFindingsNotStored(kFindingsOurs);
             WeCorrect(143);
         },
         saves({IDYES}), TRUE, Ours::Saved, {replaceValueAndFindings, saved}, {saved}, 143, Version::OursLast,
         {kFindingsOurs, theirSave.marks, kBeatsStored}},
        {"we only opened; File Exit, Save Format Cancel", nullptr, exits({IDYES}, IDCANCEL), TRUE, Ours::Closed,
         {close}, {}, 140, Version::AsOpened, stored},
        {"we changed something; File Exit, Save Format Cancel, No",
         [&] { Act(kOurs, {}, [](SaveDocument& doc) { return doc.SetStudyChanged(TRUE), TRUE; }); },
         exits({IDYES, IDNO}, IDCANCEL), FALSE, Ours::StillOpen, {close, closeLosing}, {}, 140, Version::AsOpened,
         stored},
        {"we changed something; File Exit, Save Format Cancel, Yes",
         [&] { Act(kOurs, {}, [](SaveDocument& doc) { return doc.SetStudyChanged(TRUE), TRUE; }); },
         exits({IDYES, IDYES}, IDCANCEL), TRUE, Ours::Closed, {close, closeLosing}, {}, 140, Version::AsOpened,
         stored},
        {"our editor stores findings; theirs closes without typing", [&] { EditorCloses(kOurs, kFindingsOurs); },
         {{}, [&](SaveDocument&) { return EditorCloses(kTheirs, std::nullopt), TRUE; }}, TRUE, Ours::StillOpen, {}, {},
         140, Version::AsOpened, ourFindings},
        {"our editor stores findings; theirs closes with other text", [&] { EditorCloses(kOurs, kFindingsOurs); },
         {{}, [&](SaveDocument&) { return EditorCloses(kTheirs, kFindingsTheirs), TRUE; }}, TRUE, Ours::StillOpen, {},
         {theirFindingsKept}, 140, Version::AsOpened, ourFindings, kFindingsOurs.c_str()},
        {"our analysis stores late potentials; theirs ends with others", [&] { AnalysisEnds(kOurs, "ours"); },
         {{}, [&](SaveDocument&) { return AnalysisEnds(kTheirs, "theirs"), TRUE; }}, TRUE, Ours::StillOpen, {},
         {theirAnalysisKept}, 140, Version::AsOpened, stored, kFindingsStored.c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        told_[kOurs].clear();
        told_[kTheirs].clear();
        lastVersionBy_[kOurs].clear();
        lastVersionBy_[kTheirs].clear();
        ourSystolic_ = kRecoverySystolic;
        id_ = StoreStudy();
        ASSERT_EQ(OpenedBy(kOurs, id_), stored);
        ASSERT_EQ(OpenedBy(kTheirs, id_), stored);
        const std::string named = DocOf(kOurs).HeldStudyNamed();
        Use(kOurs);
        const QString opened = version_ = RowVersion();
        ASSERT_FALSE(opened.isEmpty());

        if (c.before)
            c.before();
        const BOOL result = Act(kOurs, c.last.first, c.last.second);
        zave::testing::SetSaveStepHook(nullptr);
        EXPECT_EQ(result, c.result);

        // What each user was told and asked.
        for (const Station station : {kOurs, kTheirs}) {
            SCOPED_TRACE(station == kOurs ? "ours" : "theirs");
            const std::vector<Shown>& expected = station == kOurs ? c.toldOurs : c.toldTheirs;
            ASSERT_EQ(told_[station].size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                Shown want = expected[i];
                if (want.text == theirFindingsKept.text || want.text == theirAnalysisKept.text) {
                    const bool findings = want.text == theirFindingsKept.text;
                    Use(kTheirs);
                    // Named whole: the late-potential folders lie beside the working folder.
                    const fs::path aside =
                        findings ? CMervaneDoc::FindingsFilePath(id_).parent_path() / (std::to_string(id_) + "-here-")
                                 : root.path() / "Db" / "DataDir" / "Ptv" / (FormatCLocale("%08d", id_) + "-here-");
                    const std::string keptIn = FormatResourceString(CMervaneDoc::kFindingsOursKeptInText, "%s");
                    want.text = findings ? FormatResourceString(CMervaneDoc::kFindingsTheirsKeptText, id_) + " " +
                                               FormatResourceString(CMervaneDoc::kFindingsReportShowsTheirsText) +
                                               "\n\n" + keptIn.substr(0, keptIn.find("%s")) + aside.string()
                                         : FormatResourceString(CMervaneDoc::kLatePotentialsTheirsKeptText, id_) +
                                               " " + FormatResourceString(CMervaneDoc::kOursKeptInText, "") +
                                               aside.string();
                    Use(kOurs);
                    if (findings) {
                        EXPECT_EQ(want.text.rfind("While the report editor was open here, another workstation stored "
                                                  "other findings for study " +
                                                      std::to_string(id_) +
                                                      ". The report now shows the findings stored there: the lines "
                                                      "written here are not in the report.\n\nThe lines written here "
                                                      "are kept in\n",
                                                  0),
                                  0u)
                            << want.text;
                    }
                }
                if (want.text == savedOursAside.text) {
                    const std::vector<fs::path> aside = OurFindingsKeptAside();
                    ASSERT_EQ(aside.size(), 1u);
                    EXPECT_EQ(FileBytes(aside[0]), kFindingsOurs);
                    EXPECT_EQ(ShownBy(kOurs).findings, kFindingsTheirs) << "ours takes theirs";
                    want.text = "Data saved correctly\n\n" + DocOf(kOurs).KeptAsideText(CMervaneDoc::kCopyBothChangedText,
                                                                                        StudySideKind::Findings, id_,
                                                                                        aside[0]);
                }
                if (want.text == nothingChangedHere.text)
                    want.text = FormatResourceString(CMervaneDoc::kNothingChangedHereText, id_, named.c_str(),
                                                     "Systolic pressure (Recovery): 140 here, 146 in the database") +
                                "\n" + FormatResourceString(CMervaneDoc::kOpenAgainToSeeText);
                const Shown& got = told_[station][i];
                if (want.begins)
                    EXPECT_EQ(got.text.substr(0, want.text.size()), want.text);
                else
                    EXPECT_EQ(got.text, want.text);
                EXPECT_EQ(got.type, want.type) << got.text;
            }
        }
        // What their editor or analysis wrote is where the message says; their working copies
        // show what the database keeps, the other kinds' as they were.
        if (!c.toldTheirs.empty() && c.toldTheirs.back().begins) {
            const std::string& told = told_[kTheirs].back().text;
            if (c.toldTheirs.back().text == theirFindingsKept.text) {
                const std::size_t from = told.rfind("kept in\n") + 8;
                const fs::path keptIn = told.substr(from, told.find('\n', from) - from);
                EXPECT_EQ(FileBytes(keptIn), kFindingsTheirs);
            } else {
                const fs::path keptIn = told.substr(told.rfind('\n') + 1);
                EXPECT_EQ(FileBytes(keptIn / "ECG.DAT"), "theirs");
                EXPECT_EQ(FileBytes(zave::analysis::PtvRecording::StudyFolder(id_) / "ECG.DAT"), "ours");
            }
        }
        if (c.theirFindingsShown) {
            EXPECT_EQ(ShownBy(kTheirs), (SideKept{c.theirFindingsShown, kMarksStored, kBeatsStored}));
            EXPECT_TRUE(fs::exists(DocOf(kTheirs).GetMarksFilePath(id_)));
            EXPECT_TRUE(fs::exists(CSignalAnalizer::MeasurementsFile(id_)));
            Use(kOurs);
        }

        // The row, its version and what it keeps beside it; one study, whole.
        EXPECT_EQ(StoredSystolics(), (std::vector<int>{kSystolicsBefore[0], kSystolicsBefore[1], kSystolicsBefore[2],
                                                       c.recovery}));
        const QString version = RowVersion();
        switch (c.version) {
        case Version::AsOpened: EXPECT_EQ(version, opened); break;
        case Version::OursLast: EXPECT_EQ(version, lastVersionBy_[kOurs]); break;
        case Version::TheirsLast: EXPECT_EQ(version, lastVersionBy_[kTheirs]); break;
        }
        EXPECT_FALSE(version.isEmpty());
        if (c.ours == Ours::Saved) {
            EXPECT_TRUE(Doc().GetHeldStudy().KnownVersions().count(version) || c.version == Version::TheirsLast);
        }
        EXPECT_EQ(SideInTheDatabase(), c.side);
        EXPECT_EQ(StudiesOfThePatient(), 1);
        ExpectOneSaveAndNoMissingFile();

        // Ours: closed, saved, or still holding the study as it was here.
        if (c.ours == Ours::StillOpen) {
            EXPECT_EQ(Doc().GetStudyId(), id_);
            EXPECT_TRUE(Doc().IsModified());
        }
        // Having stored, it shows what it stored; otherwise what it held.
        if (c.ours != Ours::Closed) {
            EXPECT_EQ(RecoveryOf(Doc()).systolic, c.version == Version::OursLast ? c.recovery : ourSystolic_);
        }

        // Both workstations open the study again and show what the database keeps.
        EXPECT_EQ(OpenedBy(kOurs, id_), c.side);
        EXPECT_EQ(OpenedBy(kTheirs, id_), c.side);
        EXPECT_EQ(RecoveryOf(DocOf(kTheirs)).systolic, c.recovery);
        Use(kOurs);
        EXPECT_EQ(RowVersion(), version) << "opening saved something";
    }
}

// The log after each answer to the question about a value both workstations changed: that the
// save met the other's, the answer, and what the save then wrote.
TEST_P(StudyVersionsTest, TheLogSaysWhatEachAnswerToAValueBothChangedWrote)
{
    const std::string met = "was changed elsewhere since it was read here: the save writes once the two are merged";
    const std::string saved = " is saved: its row, its ";
    const struct {
        int answer;
        std::vector<std::string> logged;
        std::vector<std::string> absent;
    } rows[] = {
        {IDYES, {met, "Yes: this workstation's values are stored where both changed", saved}, {}},
        {IDNO, {met, "No: the other workstation's values are kept where both changed", saved}, {}},
        {IDCANCEL, {met, "the save was cancelled at the question about what both workstations changed"}, {saved}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answer);
        ourSystolic_ = kRecoverySystolic;
        id_ = StoreStudy();
        OpenedBy(kOurs, id_);
        OpenedBy(kTheirs, id_);
        Use(kOurs);
        version_ = RowVersion();
        WeCorrect(143);
        TheyCorrectAndSave();
        const std::size_t from = LogOf(kOurs).size();
        Act(kOurs, {row.answer}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); });
        std::vector<std::string> absent = row.absent;
        absent.push_back("nothing of this save was written");
        ExpectLogged(LogOf(kOurs).substr(from), row.logged, absent);
    }
}

// The study's values as a workstation shows them, or as the database keeps them.
struct Values {
    double weight = 0;
    double height = 0;
    std::vector<int> systolics;
    std::vector<std::string> comments;
    bool operator==(const Values&) const = default;
    friend void PrintTo(const Values& v, std::ostream* out)
    {
        *out << v.weight << " kg, " << v.height << " m, systolics";
        for (int systolic : v.systolics)
            *out << " " << systolic;
        *out << ", comments";
        for (const std::string& comment : v.comments)
            *out << " \"" << comment << "\"";
    }
};

// Two workstations correct one study: a save writes the values changed on its workstation and
// nothing else. Corrections of different values (the weight and the height, two stages'
// pressures, a comment and a pressure) make one study with both, unasked, and the workstation that
// saved last shows them all. A value both corrected is named in the question; only Yes replaces
// the other's, and No saves nothing.
TEST_P(StudyVersionsTest, ASaveWritesTheValuesChangedOnItsWorkstationAndNothingElse)
{
    using Change = std::function<void(SaveDocument&)>;
    const auto weight = [](const char* kg) -> Change {
        return [kg](SaveDocument& doc) { doc.TakeStudyInformation(doc.GetHeightString(), kg, doc.GetReferringPhysician()); };
    };
    const auto height = [](const char* m) -> Change {
        return [m](SaveDocument& doc) {
            doc.TakeStudyInformation(m, FormatCLocale("%.1f", doc.GetWeight()), doc.GetReferringPhysician());
        };
    };
    const auto systolic = [](const char* stage, int value) -> Change {
        return [stage, value](SaveDocument& doc) {
            for (TErgoEvent& event : doc.GetErgoEventArray())
                if (event.name == stage)
                    event.systolic = value;
        };
    };
    const auto comment = [](int time, const char* text) -> Change {
        return [time, text](SaveDocument& doc) {
            std::vector<TErgoEvent>& events = doc.GetErgoEventArray();
            TErgoEvent row;
            row.time = time;
            row.stage = -1;
            row.mets = -1;
            row.name = text;
            events.insert(std::find_if(events.begin(), events.end(), [time](const TErgoEvent& e) { return e.time > time; }),
                          row);
        };
    };
    const auto shownBy = [&](Station station) {
        SaveDocument& doc = DocOf(station);
        Values v{std::round(doc.GetWeight() * 10) / 10, QString::fromStdString(doc.GetHeightString()).toDouble(), {}, {}};
        // The basal row shows no reading of its own: its pressure is the one before the test.
        for (const TErgoEvent& event : doc.GetErgoEventArray())
            if (event.stage < 0)
                v.comments.push_back(event.name);
            else if (event.stage > 0)
                v.systolics.push_back(event.systolic);
        return v;
    };
    const auto stored = [&] {
        Values v;
        QSqlQuery study = Query("SELECT peso, altura FROM Estudios WHERE ID = ?", {id_});
        if (study.next())
            v = {study.value(0).toDouble(), study.value(1).toDouble(), {}, {}};
        QSqlQuery rows = Query("SELECT sistolica, comentario, tipo_entrada, etapa_num FROM Etapa_Estudio "
                               "WHERE estudio_id = ? ORDER BY inicio, ID",
                               {id_});
        while (rows.next())
            if (rows.value(2).toInt() != 0)
                v.comments.push_back(rows.value(1).toString().toStdString());
            else if (rows.value(3).toInt() > 0)
                v.systolics.push_back(rows.value(0).toInt());
        return v;
    };
    const std::vector<int> before = {kSystolicsBefore[1], kSystolicsBefore[2], kRecoverySystolic};
    const auto with = [&](std::size_t row, int value, std::vector<int> systolics) {
        systolics[row] = value;
        return systolics;
    };
    const auto both = [](Change first, Change second) -> Change {
        return [first, second](SaveDocument& doc) {
            first(doc);
            second(doc);
        };
    };
    const char* const recoveryAsked = "Systolic pressure (Recovery): 143 here, 146 stored by another workstation";
    const struct {
        const char* what;
        Change theirs, ours;
        std::deque<int> answers;  // to our save's question; none: no question
        const char* asked;        // the value the question names
        Values kept;              // what the database keeps, and what our workstation then shows
    } cases[] = {
        {"the weight there, the height here", weight("84.0"), height("1.80"), {}, nullptr, {84.0, 1.80, before, {}}},
        {"the recovery there, the first stage here", systolic("Recuperacion", 146), systolic("Etapa 1", 155), {}, nullptr,
         {81.5, 1.75, with(2, 146, with(1, 155, before)), {}}},
        {"a comment added there, a pressure here", comment(60000, "Chest pain"), systolic("Recuperacion", 143), {},
         nullptr, {81.5, 1.75, with(2, 143, before), {"Chest pain"}}},
        {"a comment added here, a pressure there", systolic("Recuperacion", 146), comment(60000, "Chest pain"), {},
         nullptr, {81.5, 1.75, with(2, 146, before), {"Chest pain"}}},
        {"the weight on both, Yes", weight("84.0"), weight("86.0"), {IDYES},
         "Weight: 86.0 here, 84.0 stored by another workstation", {86.0, 1.75, before, {}}},
        {"the weight on both, No", weight("84.0"), weight("86.0"), {IDNO},
         "Weight: 86.0 here, 84.0 stored by another workstation", {84.0, 1.75, before, {}}},
        // What only this workstation changed is stored whatever the answer; Cancel stores nothing.
        {"a pressure on both and the weight here, Yes", systolic("Recuperacion", 146),
         both(weight("91.0"), systolic("Recuperacion", 143)), {IDYES}, recoveryAsked,
         {91.0, 1.75, with(2, 143, before), {}}},
        {"a pressure on both and the weight here, No", systolic("Recuperacion", 146),
         both(weight("91.0"), systolic("Recuperacion", 143)), {IDNO}, recoveryAsked,
         {91.0, 1.75, with(2, 146, before), {}}},
        {"a pressure on both and the weight here, Cancel", systolic("Recuperacion", 146),
         both(weight("91.0"), systolic("Recuperacion", 143)), {IDCANCEL}, recoveryAsked,
         {81.5, 1.75, with(2, 146, before), {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        id_ = StoreStudy();
        OpenedBy(kOurs, id_);
        OpenedBy(kTheirs, id_);
        told_[kOurs].clear();
        told_[kTheirs].clear();
        ASSERT_TRUE(Act(kTheirs, {}, [&](SaveDocument& doc) {
            c.theirs(doc);
            doc.SetStudyChanged(TRUE);
            return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
        }));
        const Values theirs = shownBy(kTheirs);
        told_[kTheirs].clear();
        const BOOL saved = Act(kOurs, c.answers, [&](SaveDocument& doc) {
            c.ours(doc);
            doc.SetStudyChanged(TRUE);
            return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
        });
        const Values ours = shownBy(kOurs);
        Use(kOurs);
        EXPECT_EQ(stored(), c.kept);
        const bool declined = !c.answers.empty() && c.answers.front() == IDCANCEL;
        EXPECT_EQ(saved, !declined);
        if (c.asked) {
            ASSERT_FALSE(told_[kOurs].empty());
            EXPECT_EQ(told_[kOurs][0].text, CMervaneDoc::BothChangedQuestion({c.asked}, {}));
        }
        ASSERT_EQ(told_[kOurs].size(), std::size_t(c.asked ? 1 : 0) + (declined ? 0 : 1)) << told_[kOurs].back().text;
        if (!declined) {
            EXPECT_EQ(told_[kOurs].back().text, FormatResourceString(CMervaneDoc::kDataSavedText));
            EXPECT_EQ(ours, c.kept) << "the workstation that saved last shows what the database keeps";
            EXPECT_FALSE(DocOf(kOurs).IsModified());
        } else {
            EXPECT_EQ(ours, (Values{91.0, 1.75, with(2, 143, before), {}})) << "our corrections stay here";
            EXPECT_TRUE(DocOf(kOurs).IsModified());
        }
        EXPECT_EQ(shownBy(kTheirs), theirs) << "the other workstation's screen changes only when it opens the study";
        EXPECT_TRUE(told_[kTheirs].empty()) << told_[kTheirs].front().text;
        // Opened again, each shows what the database keeps; a save with nothing changed writes nothing.
        OpenedBy(kTheirs, id_);
        EXPECT_EQ(shownBy(kTheirs), c.kept);
        if (!declined) {
            told_[kOurs].clear();
            EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
            ASSERT_EQ(told_[kOurs].size(), 1u);
            EXPECT_EQ(told_[kOurs][0].text, FormatResourceString(CMervaneDoc::kDataSavedText));
        }
        Act(kOurs, {IDNO}, [&](SaveDocument&) { return OpenedBy(kOurs, id_), TRUE; });
    }
}

// Another workstation corrected a pressure, added a mark and saved; ours, unchanged, prints: its
// paper and its screen show the version it holds, whole (its pressure and its marks), and the
// print says first, once, which values and parts the database keeps later. Opened again, it shows
// and prints the stored version.
TEST_P(StudyVersionsTest, AnUnchangedWorkstationPrintsTheWholeVersionItHoldsAndSaysWhatIsStoredLater)
{
    id_ = StoreStudy();
    OpenedBy(kOurs, id_);
    OpenedBy(kTheirs, id_);
    TheyCorrectAndSave();
    told_[kOurs].clear();
    const std::string paper = PrintedReport(kOurs);
    ASSERT_EQ(told_[kOurs].size(), 1u);
    EXPECT_EQ(told_[kOurs][0].text,
              FormatResourceString(CMervaneDoc::kPrintShowsReadText, id_, DocOf(kOurs).HeldStudyNamed().c_str(),
                                   ("Systolic pressure (Recovery): 140 here, 146 in the database\n" +
                                    FormatResourceString(CMervaneDoc::kSideLaterLineText, "the marks"))
                                       .c_str()) +
                  "\n" + FormatResourceString(CMervaneDoc::kPrintShowsReadOpenText));
    EXPECT_NE(paper.find(" 140 "), std::string::npos) << paper;
    EXPECT_EQ(paper.find(" 146 "), std::string::npos) << paper;
    EXPECT_EQ(RecoveryOf(DocOf(kOurs)).systolic, kRecoverySystolic);
    EXPECT_EQ(ShownBy(kOurs), (SideKept{kFindingsStored, kMarksStored, kBeatsStored}));
    told_[kOurs].clear();
    EXPECT_EQ(PrintedReport(kOurs), paper);
    EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;

    Act(kOurs, {IDNO}, [this](SaveDocument&) { return OpenedBy(kOurs, id_), TRUE; });
    told_[kOurs].clear();
    const std::string stored = PrintedReport(kOurs);
    EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
    EXPECT_NE(stored.find(" 146 "), std::string::npos) << stored;
    EXPECT_EQ(ShownBy(kOurs).marks, (std::vector<UINT>{kMarksStored[0], 100000}));
}

// Another workstation stored only a mark, nothing of the values: ours, unchanged, prints the
// marks it holds and says first, once, that the database keeps a later version of them, and
// nothing of the values.
TEST_P(StudyVersionsTest, AMarkAloneStoredElsewhereIsToldAtThePrint)
{
    id_ = StoreStudy();
    OpenedBy(kOurs, id_);
    OpenedBy(kTheirs, id_);
    ASSERT_TRUE(Act(kTheirs, {}, [](SaveDocument& doc) {
        doc.confirmAnswers = {IDOK};
        doc.confirmations = 0;
        doc.AddMark();
        doc.SetStudyChanged(TRUE);
        return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
    }));
    told_[kOurs].clear();
    PrintedReport(kOurs);
    ASSERT_EQ(told_[kOurs].size(), 1u);
    // The values are the same: only what is later is said.
    EXPECT_EQ(told_[kOurs][0].text,
              FormatResourceString(CMervaneDoc::kSideLaterAloneText, "the marks", id_,
                                   DocOf(kOurs).HeldStudyNamed().c_str()) +
                  "\n" + FormatResourceString(CMervaneDoc::kPrintShowsReadOpenText));
    EXPECT_EQ(ShownBy(kOurs).marks, kMarksStored);
    told_[kOurs].clear();
    PrintedReport(kOurs);
    EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
}

// A save that took another workstation's values in and was then refused stores nothing and
// leaves the study as it was: the values shown, and what was changed here, judged as before. So
// the next save, after the other workstation corrected its value again, asks nothing about a
// value this one never touched and stores both corrections.
TEST_P(StudyVersionsTest, ASaveThatDoesNotStoreLeavesTheStudyAsItWas)
{
    const bool pg = GetParam() == DatabaseEngine::PostgreSQL;
    const auto refuse = [&](bool on) {
        Use(kOurs);
        QSqlQuery sql(Db().Handle());
        const char* const statements[] = {
            on ? (pg ? "CREATE OR REPLACE FUNCTION refuse_study_row() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                       "RAISE EXCEPTION 'refused for the test'; END $$"
                     : "CREATE TRIGGER refuse_study_row BEFORE UPDATE ON Estudios BEGIN SELECT RAISE(ABORT, "
                       "'refused for the test'); END")
               : (pg ? "DROP TRIGGER refuse_study_row ON Estudios" : "DROP TRIGGER refuse_study_row"),
            on && pg ? "CREATE TRIGGER refuse_study_row BEFORE UPDATE ON Estudios FOR EACH ROW EXECUTE FUNCTION "
                       "refuse_study_row()"
                     : nullptr,
        };
        for (const char* statement : statements) {
            if (statement) {
                EXPECT_TRUE(sql.exec(QString::fromLatin1(statement))) << statement;
            }
        }
    };
    const auto stageOne = [](int systolic) {
        return [systolic](SaveDocument& doc) {
            for (TErgoEvent& event : doc.GetErgoEventArray())
                if (event.name == "Etapa 1")
                    event.systolic = systolic;
            doc.SetStudyChanged(TRUE);
            return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
        };
    };
    const auto shownBy = [&](Station station) {
        SaveDocument& doc = DocOf(station);
        int stage = 0;
        for (const TErgoEvent& event : doc.GetErgoEventArray())
            if (event.name == "Etapa 1")
                stage = event.systolic;
        return std::pair{std::round(double(doc.GetWeight()) * 10) / 10, stage};
    };
    const auto stored = [&] {
        Use(kOurs);
        QSqlQuery study = Query("SELECT peso FROM Estudios WHERE ID = ?", {id_});
        const double weight = study.next() ? study.value(0).toDouble() : 0;
        study.finish();
        QSqlQuery stage = Query("SELECT sistolica FROM Etapa_Estudio WHERE estudio_id = ? AND etapa_num = 2", {id_});
        return std::pair{weight, stage.next() ? stage.value(0).toInt() : 0};
    };
    id_ = StoreStudy();
    OpenedBy(kOurs, id_);
    OpenedBy(kTheirs, id_);
    ASSERT_TRUE(Act(kTheirs, {}, stageOne(133)));

    refuse(true);
    told_[kOurs].clear();
    EXPECT_FALSE(Act(kOurs, {}, [](SaveDocument& doc) {
        doc.TakeStudyInformation(doc.GetHeightString(), "91.0", doc.GetReferringPhysician());
        doc.SetStudyChanged(TRUE);
        return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
    }));
    refuse(false);
    ASSERT_EQ(told_[kOurs].size(), 1u) << "the save's failure, nothing asked";
    EXPECT_EQ(shownBy(kOurs), std::pair(91.0, kSystolicsBefore[2])) << "the study as it was before the save";
    EXPECT_TRUE(DocOf(kOurs).IsModified());
    EXPECT_EQ(stored(), std::pair(81.5, 133));

    ASSERT_TRUE(Act(kTheirs, {}, stageOne(134)));
    told_[kOurs].clear();
    EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
    ASSERT_EQ(told_[kOurs].size(), 1u) << told_[kOurs].front().text;
    EXPECT_EQ(told_[kOurs][0].text, FormatResourceString(CMervaneDoc::kDataSavedText));
    EXPECT_EQ(stored(), std::pair(91.0, 134));
    EXPECT_EQ(shownBy(kOurs), std::pair(91.0, 134)) << "what it stored";
}

// The Stop stores the study as the workstation that recorded it prints it: the stage rows hold
// that workstation's print windows and beat steps. A File > Save after it with nothing changed
// writes nothing, the recording included, and another workstation that opens the study prints the
// same ECG strips. The patient, whose name another workstation corrected during the test, is
// stored once: the study is filed under the corrected one.
TEST_P(StudyVersionsTest, TheStopStoresTheStudyAsItsWorkstationPrintsIt)
{
    WeBeginANewStudy();
    ScanFourStages();
    Query("UPDATE Pacientes SET nombre = 'Anna', apellido = 'Lima' WHERE ID = ?", {patient_});
    const int patients = Rows("Pacientes");
    app.answer = IDYES;
    ASSERT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) {
        return BOOL(doc.OnCmdMsg(CMervaneDoc::kScanStopCommand, CommandPhase::Execute, nullptr));
    }));
    id_ = DocOf(kOurs).GetStudyId();
    ASSERT_GT(id_, 0);
    EXPECT_EQ(Rows("Pacientes"), patients);
    QSqlQuery filed = Query("SELECT paciente_id FROM Estudios WHERE ID = ?", {id_});
    EXPECT_TRUE(filed.next() && filed.value(0).toInt() == patient_);
    filed.finish();
    ASSERT_EQ(told_[kOurs].size(), 2u) << "the Stop's question, then the save's";
    EXPECT_EQ(told_[kOurs][1].text, FormatResourceString(CMervaneDoc::kDataSavedText));
    told_[kOurs].clear();
    const std::string ourStrips = PrintedStrips(kOurs);
    ASSERT_NE(ourStrips, "");

    // The rows hold the beat step each stage prints with here, and the window at its start.
    const auto rows = [this] {
        std::string all;
        for (const char* statement : {"SELECT SaveMark FROM Estudios WHERE ID = ?",
                                      "SELECT inicio, tick_print, PorcentPrint FROM Etapa_Estudio WHERE estudio_id = ? ORDER BY ID",
                                      "SELECT DataPath FROM SenalEtapa WHERE EstudioID = ? ORDER BY ID"}) {
            QSqlQuery query = Query(statement, {id_});
            while (query.next()) {
                for (int i = 0; i < query.record().count(); ++i)
                    all += query.value(i).toString().toStdString() + "|";
                all += "\n";
            }
        }
        return all;
    };
    QSqlQuery stages = Query("SELECT inicio, tick_print, PorcentPrint FROM Etapa_Estudio WHERE estudio_id = ? ORDER BY ID", {id_});
    int stageRows = 0;
    while (stages.next()) {
        ++stageRows;
        EXPECT_EQ(stages.value(1).toInt(), stages.value(0).toInt()) << "row " << stageRows;
        EXPECT_EQ(stages.value(2).toInt(), 6) << "row " << stageRows;
    }
    EXPECT_EQ(stageRows, 4);

    // File > Save with nothing changed writes nothing.
    const std::string stored = rows();
    EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
    ASSERT_EQ(told_[kOurs].size(), 1u);
    EXPECT_EQ(told_[kOurs][0].text, FormatResourceString(CMervaneDoc::kDataSavedText));
    EXPECT_EQ(rows(), stored);
    told_[kOurs].clear();

    // The other workstation prints the strips ours prints, at the same times (the last stage's time
    // is printed only on the workstation that ran its test).
    OpenedBy(kTheirs, id_);
    const std::string theirStrips = PrintedStrips(kTheirs);
    const std::size_t lastPage = ourStrips.find("Time: ", ourStrips.rfind('\n', ourStrips.size() - 2));
    ASSERT_NE(lastPage, std::string::npos);
    EXPECT_EQ(theirStrips, ourStrips.substr(0, lastPage) + ourStrips.substr(ourStrips.find(' ', lastPage + 6) + 1));
    EXPECT_EQ(PrintedStrips(kOurs), ourStrips);
    EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
    EXPECT_TRUE(told_[kTheirs].empty()) << told_[kTheirs].front().text;
}

// The paper handed out right after the Stop is the one every workstation reprints, whatever the
// save format keeps of the recording: the stage pages the recording workstation prints then, and
// after a File > Save that writes nothing, draw the strips another workstation draws of the
// stored study, page by page, stopped in recovery or during the last exercise stage. The stages
// carry METs, so the stage of peak effort has its page; the basal stage outlasts the seconds a
// summary keeps. Only the beat's time, printed where the test ran, may differ.
TEST_P(StudyVersionsTest, TheStagePagesPrintedAfterTheStopAreThoseOfTheStoredStudyInEverySaveFormat)
{
    enum Format : DWORD { kComplete = 0, kStandard = 1, kSummary = 2 };
    const struct {
        Format format;
        bool inRecovery;  // else stopped during the last exercise stage
    } cases[] = {{kComplete, true}, {kComplete, false}, {kStandard, true},
                 {kStandard, false}, {kSummary, true},  {kSummary, false}};
    const auto pages = PagesWithoutBeatTime;
    for (const auto& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) +
                     (c.inRecovery ? ", stopped in recovery" : ", stopped in a stage"));
        Use(kOurs);
        SetSetting("SaveFormat", DWORD(c.format));
        SetSetting("TimeResume", DWORD(20));
        WeRecordATestAndStop(c.inRecovery);
        id_ = DocOf(kOurs).GetStudyId();
        ASSERT_GT(id_, 0);
        const std::string afterTheStop = PrintedStrips(kOurs);
        ASSERT_GE(pages(afterTheStop).size(), 3u) << "every stage's page, the peak's among them";
        for (const std::string& page : pages(afterTheStop))
            ASSERT_GT(std::count(page.begin(), page.end(), ','), 10000) << "the page draws its traces";

        // File > Save right after the Stop finds nothing changed: it writes nothing, and the pages
        // stay as they were.
        const auto stageRows = [this] {
            std::string all;
            QSqlQuery query = Query(
                "SELECT inicio, tick_print, PorcentPrint FROM Etapa_Estudio WHERE estudio_id = ? ORDER BY ID", {id_});
            while (query.next())
                all += query.value(0).toString().toStdString() + "|" + query.value(1).toString().toStdString() + "|" +
                       query.value(2).toString().toStdString() + "\n";
            return all;
        };
        const std::string stored = stageRows();
        const QString version = RowVersion();
        EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
        EXPECT_EQ(stageRows(), stored);
        EXPECT_EQ(RowVersion(), version) << "nothing written";
        EXPECT_EQ(PrintedStrips(kOurs), afterTheStop);

        // The study they opened before goes as stored.
        OpenedBy(kTheirs, id_);
        const std::vector<std::string> ours = pages(afterTheStop), theirs = pages(PrintedStrips(kTheirs));
        ASSERT_EQ(theirs.size(), ours.size());
        for (std::size_t page = 0; page < ours.size(); ++page)
            EXPECT_TRUE(theirs[page] == ours[page]) << "page " << page + 1 << " of " << ours.size();

        // The stored study saved again in a format that keeps less (whole: as a summary or
        // standard; a summary of 20 s: standard): the workstation that saved it prints what any
        // workstation that opens it then prints.
        if (c.format != kStandard) {
            const Format less = c.format == kComplete && c.inRecovery ? kSummary : kStandard;
            ASSERT_TRUE(SavesAs(kTheirs, SHORT(less)));
            const std::vector<std::string> resaved = pages(PrintedStrips(kTheirs));
            OpenedBy(kOurs, id_);
            const std::vector<std::string> opened = pages(PrintedStrips(kOurs));
            ASSERT_EQ(opened.size(), resaved.size());
            for (std::size_t page = 0; page < opened.size(); ++page)
                EXPECT_TRUE(opened[page] == resaved[page]) << "saved again as " << less << ", page " << page + 1;
        }
        told_[kOurs].clear();
        told_[kTheirs].clear();
    }
}

// The save format a study is stored in, with the signal it keeps and the windows laid out for it,
// is one value of the stored study. The workstation that recorded the test (ours, holding the whole
// recording) and one that opened the stored study (theirs) each save: one in another format, chosen
// in the save's dialog, the other with a corrected weight in the format it holds, or in a format of
// its own too. A format changed on one workstation is taken unasked by the other, which says so,
// writes it from the signal it holds (or the one stored, where it holds less) and then prints what a
// fresh opening prints; where both changed it, the second save asks by name, and No keeps the other's. Every stored window lies in the stretch the stored
// format keeps of its stage.
TEST_P(StudyVersionsTest, TheSaveFormatAndItsSignalAreAValueNoOtherSaveUndoes)
{
    enum Format : SHORT { kComplete = 0, kStandard = 1, kSummary = 2 };
    struct Kept {
        Format format;
        SHORT seconds = 0;  // a summary's
    };
    const auto frames = [](Kept k) {
        // Four stages: three of 30 s and a recovery of 20.8 s up to the last R wave.
        return k.format == kComplete ? 110800 : 4 * (k.format == kStandard ? 10 : k.seconds) * 1000;
    };
    // Each stored stage row's window lies in the stretch of its stage that the format keeps: all of
    // it, or its last seconds (10 s for the first stage of a summary).
    const auto ExpectWindowsIn = [this](Kept kept) {
        std::vector<std::pair<int, int>> rows;  // the start and window of each
        QSqlQuery stages = Query("SELECT inicio, tick_print FROM Etapa_Estudio WHERE estudio_id = ? ORDER BY ID", {id_});
        while (stages.next())
            rows.emplace_back(stages.value(0).toInt(), stages.value(1).toInt());
        stages.finish();
        ASSERT_EQ(rows.size(), 4u);
        for (std::size_t e = 0; e < 4; ++e) {
            const int end = e < 3 ? rows[e + 1].first : 110800;
            const int first = kept.format == kComplete
                                  ? rows[e].first
                                  : end - (kept.format == kStandard || e == 0 ? 10 : kept.seconds) * 1000;
            EXPECT_TRUE(rows[e].second >= first && rows[e].second <= end)
                << "the window of row " << e + 1 << ": " << rows[e].second;
        }
    };
    const auto save = [this](Station station, std::deque<int> answers, std::optional<Kept> chosen, bool weight) {
        return Act(station, std::move(answers), [&](SaveDocument& doc) {
            if (chosen) {
                doc.saveFormatChosen = chosen->format;
                doc.saveSecondsChosen = chosen->seconds;
            }
            if (weight)
                doc.TakeStudyInformation(doc.GetHeightString(), "90.0", doc.GetReferringPhysician());
            doc.SetStudyChanged(TRUE);
            const BOOL saved = doc.SaveStudy() == SaveOutcome::Stored;
            doc.saveFormatChosen.reset();
            doc.saveSecondsChosen.reset();
            return saved;
        });
    };
    const struct {
        const char* what;
        Kept stopped;                 // the Stop's format
        Station first;                // saves first, in `changed`
        Kept changed;
        std::optional<Kept> second;   // the other's own format, where it changes it too
        int answer;                   // to the second's question, where both changed it
        const char* asked;
        Kept kept;
    } cases[] = {
        {"ours to Complete, their weight", {kStandard}, kOurs, {kComplete}, {}, 0, nullptr, {kComplete}},
        {"ours to Standard, their weight", {kComplete}, kOurs, {kStandard}, {}, 0, nullptr, {kStandard}},
        {"ours to Complete from a summary, their weight", {kSummary, 20}, kOurs, {kComplete}, {}, 0, nullptr, {kComplete}},
        {"theirs to Standard, our weight", {kComplete}, kTheirs, {kStandard}, {}, 0, nullptr, {kStandard}},
        {"theirs to a summary, our weight", {kStandard}, kTheirs, {kSummary, 5}, {}, 0, nullptr, {kSummary, 5}},
        {"both, Yes", {kStandard}, kOurs, {kComplete}, Kept{kSummary, 5}, IDYES,
         "Save Format: Summary (5 s per stage) here, Complete stored by another workstation (if you choose Yes, the "
         "stored recording is cut to 5 s per stage; if you choose No, the whole recording stays)", {kSummary, 5}},
        {"both, No", {kStandard}, kOurs, {kComplete}, Kept{kSummary, 5}, IDNO,
         "Save Format: Summary (5 s per stage) here, Complete stored by another workstation (if you choose Yes, the "
         "stored recording is cut to 5 s per stage; if you choose No, the whole recording stays)", {kComplete}},
        {"both the other way, Yes", {kComplete}, kTheirs, {kStandard}, Kept{kSummary, 20}, IDYES,
         "Save Format: Summary (20 s per stage) here, Standard (10 s per stage) stored by another workstation (if you "
         "choose Yes, the recording is stored with 20 s per stage; if you choose No, the stored recording stays at "
         "10 s per stage)",
         {kSummary, 20}},
        {"both the other way, No", {kComplete}, kTheirs, {kStandard}, Kept{kSummary, 20}, IDNO,
         "Save Format: Summary (20 s per stage) here, Standard (10 s per stage) stored by another workstation (if you "
         "choose Yes, the recording is stored with 20 s per stage; if you choose No, the stored recording stays at "
         "10 s per stage)",
         {kStandard}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Use(kOurs);
        SetSetting("SaveFormat", DWORD(c.stopped.format));
        SetSetting("TimeResume", DWORD(c.stopped.seconds));
        WeRecordATestAndStop(true);
        id_ = DocOf(kOurs).GetStudyId();
        ASSERT_GT(id_, 0);
        OpenedBy(kTheirs, id_);
        const Station second = c.first == kOurs ? kTheirs : kOurs;
        EXPECT_TRUE(save(c.first, {}, c.changed, false));
        told_[second].clear();
        EXPECT_TRUE(save(second, c.asked ? std::deque<int>{c.answer} : std::deque<int>{}, c.second, true));
        if (c.asked) {
            ASSERT_EQ(told_[second].size(), 2u) << AllTold(second);
            EXPECT_EQ(told_[second][0].text, CMervaneDoc::BothChangedQuestion({c.asked}, {}));
        } else {
            ASSERT_EQ(told_[second].size(), 1u) << AllTold(second);
        }
        // A format the second did not save with is named as the other workstation's.
        const Kept own = c.second.value_or(c.stopped);
        const bool taken = own.format != c.kept.format || own.seconds != c.kept.seconds;
        EXPECT_EQ(told_[second].back().text,
                  FormatResourceString(CMervaneDoc::kDataSavedText) +
                      (taken ? "\n\nThe study is stored in " + zave::study_values::ShownSaveFormat(c.kept.format, c.kept.seconds) +
                                   ", the Save Format another workstation chose."
                             : std::string()));

        // The format, its seconds, the corrected weight and windows the stored format prints.
        QSqlQuery row = Query("SELECT SaveFormat, TimeSaved, peso FROM Estudios WHERE ID = ?", {id_});
        ASSERT_TRUE(row.next());
        EXPECT_EQ(row.value(0).toInt(), c.kept.format);
        if (c.kept.format == kSummary) {
            EXPECT_EQ(row.value(1).toInt(), c.kept.seconds);
        }
        EXPECT_EQ(row.value(2).toDouble(), 90.0);
        row.finish();
        ExpectWindowsIn(c.kept);

        // The second workstation prints what a fresh opening of the stored study reads and prints,
        // and so does the first where the study keeps its format.
        const std::vector<std::string> firstPages = PagesWithoutBeatTime(PrintedStrips(c.first)),
                                       secondPages = PagesWithoutBeatTime(PrintedStrips(second));
        OpenedBy(kTheirs, id_);
        EXPECT_EQ(DocOf(kTheirs).GetRecordingLength(), DWORD(frames(c.kept)));
        const std::vector<std::string> opened = PagesWithoutBeatTime(PrintedStrips(kTheirs));
        ASSERT_GE(opened.size(), 3u);
        EXPECT_TRUE(secondPages == opened) << "the second's pages";
        if (c.kept.format == c.changed.format) {
            EXPECT_TRUE(firstPages == opened) << "the first's pages";
        }
        told_[kOurs].clear();
        told_[kTheirs].clear();
    }

    // Their window moved to where only the whole recording prints it, then the study saved as
    // Standard here: the window is laid out again for Standard, and nobody is asked about it.
    Use(kOurs);
    SetSetting("SaveFormat", DWORD(kComplete));
    WeRecordATestAndStop(true);
    id_ = DocOf(kOurs).GetStudyId();
    OpenedBy(kTheirs, id_);
    EXPECT_TRUE(Act(kTheirs, {}, [](SaveDocument& doc) {
        doc.GetErgoEventArray()[2].printTime = 65000;
        doc.SetStudyChanged(TRUE);
        return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
    }));
    QSqlQuery moved = Query("SELECT tick_print FROM Etapa_Estudio WHERE estudio_id = ? ORDER BY ID LIMIT 1 OFFSET 2", {id_});
    EXPECT_TRUE(moved.next() && moved.value(0).toInt() == 65000);
    moved.finish();
    told_[kOurs].clear();
    EXPECT_TRUE(save(kOurs, {}, Kept{kStandard}, true));
    ASSERT_EQ(told_[kOurs].size(), 1u) << AllTold(kOurs);
    ExpectWindowsIn({kStandard});
    const std::vector<std::string> ours = PagesWithoutBeatTime(PrintedStrips(kOurs));
    OpenedBy(kTheirs, id_);
    EXPECT_TRUE(PagesWithoutBeatTime(PrintedStrips(kTheirs)) == ours);
}

// A test under way is saved once in its first stage; the other workstation opens it and saves it
// as Standard; the test goes on and ours saves it (File > Save, after a comment) or stops. Ours
// writes Standard from the recording it holds, the stage under way included, unasked, says which
// format the other workstation chose, and the scan and the test go on where nobody stopped them.
TEST_P(StudyVersionsTest, AnotherWorkstationsFormatIsWrittenFromTheTestUnderWay)
{
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "the Stop" : "File > Save");
        Use(kOurs);
        SetSetting("SaveFormat", DWORD(CSavePreference_Dlg::kComplete));
        DocOf(kOurs).fake = zave::testing::FakeSampler::Make(70000, AcquiredWord);
        WeBeginANewStudy();
        ASSERT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) {
            EXPECT_TRUE(doc.OnCmdMsg(CMervaneDoc::kScanStartCommand, CommandPhase::Execute, nullptr));
            doc.fake->SetSize(70000);
            doc.SetTestStarted();
            doc.GetErgoEventArray() = {Row(0, 0, "Basal", 80), Row(50000, 1, "Etapa 1", 120)};
            doc.SetLastQrsFrame(69000);
            doc.SetStudyChanged(TRUE);
            return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
        }));
        id_ = DocOf(kOurs).GetStudyId();
        OpenedBy(kTheirs, id_);
        ASSERT_TRUE(SavesAs(kTheirs, SHORT(CSavePreference_Dlg::kStandard)));
        told_[kOurs].clear();
        EXPECT_TRUE(Act(kOurs, {}, [this, stop](SaveDocument& doc) {
            doc.fake->SetSize(170000);
            doc.SetLastQrsFrame(168800);
            doc.SetStudyChanged(TRUE);
            if (stop) {
                app.answer = IDYES;
                return BOOL(doc.OnCmdMsg(CMervaneDoc::kScanStopCommand, CommandPhase::Execute, nullptr));
            }
            doc.GetErgoEventArray().push_back(Row(160000, -1, "Dolor"));
            return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
        }));
        SaveDocument& ours = DocOf(kOurs);
        EXPECT_EQ(bool(ours.IsScanning()), !stop);
        EXPECT_TRUE(ours.IsTestStarted());
        EXPECT_EQ(ours.GetRecordedFrames(), 170000u) << "the recording stays";
        // Asked only whether to stop.
        ASSERT_EQ(told_[kOurs].size(), stop ? 2u : 1u) << AllTold(kOurs);
        EXPECT_EQ(told_[kOurs].back().text,
                  "Data saved correctly\n\nThe study is stored in Standard (10 s per stage), the Save Format "
                  "another workstation chose.");
        QSqlQuery row = Query("SELECT SaveFormat FROM Estudios WHERE ID = ?", {id_});
        EXPECT_TRUE(row.next() && row.value(0).toInt() == CSavePreference_Dlg::kStandard);
        row.finish();
        // The last 10 s of the basal and of stage 1, the stage under way, up to the last R wave: the
        // comment in it ends nothing.
        EXPECT_EQ(StoredFramesPerFile(), (stop ? std::vector<int>{10000, 10000} : std::vector<int>{10000, 10000, 0}));
        OpenedBy(kTheirs, id_);
        zave::com::ComPtr<ISampler> opened = DocOf(kTheirs).GetSampler();
        for (const int frame : {0, 10000, 19999}) {
            short words[16] = {};
            ASSERT_TRUE(opened && SUCCEEDED(opened->GetRTBlock(frame * 16, words, 16)));
            const int recorded = frame < 10000 ? 40000 + frame : 158800 + frame - 10000;
            EXPECT_EQ(words[0], AcquiredWord(std::uint64_t(recorded), 0)) << "frame " << frame;
        }
        if (!stop) {
            Act(kOurs, {}, [this](SaveDocument& doc) {
                app.answer = IDYES;
                return BOOL(doc.OnCmdMsg(CMervaneDoc::kScanStopCommand, CommandPhase::Execute, nullptr));
            });
        }
        told_[kOurs].clear();
        told_[kTheirs].clear();
    }
}

// A workstation that opened a study stored as Standard saves it after the recording workstation
// saved it whole: it writes the whole signal as stored, which it read before its commit, and holds
// it from then on, though the shared signal folder is gone once the commit is through; its next
// save stores as any save does.
TEST_P(StudyVersionsTest, AWorkstationHoldingLessTakesTheWholeSignalItReadBeforeItsCommit)
{
    WeStoreATestTheyOpenIt(CSavePreference_Dlg::kStandard);
    ASSERT_EQ(DocOf(kTheirs).GetRecordingLength(), 40000u);
    ASSERT_TRUE(SavesAs(kOurs, SHORT(CSavePreference_Dlg::kComplete)));
    const fs::path folder = SignalFilePath(ReadDataDirSetting(), QString()).parent_path();
    const fs::path aside = folder.string() + "-aside";
    // Once the weight is stored, the folder goes.
    static std::function<void()> s_step;
    s_step = [&] {
        if (!fs::exists(aside) && StoredWeight() == 90.0)
            fs::rename(folder, aside);
    };
    zave::testing::SetSaveStepHook([](int) { s_step(); });
    told_[kTheirs].clear();
    EXPECT_TRUE(Act(kTheirs, {}, [](SaveDocument& doc) {
        doc.TakeStudyInformation(doc.GetHeightString(), "90.0", doc.GetReferringPhysician());
        doc.SetStudyChanged(TRUE);
        return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
    }));
    zave::testing::SetSaveStepHook(nullptr);
    ASSERT_TRUE(fs::exists(aside)) << "the folder went after the commit";
    fs::rename(aside, folder);
    ASSERT_EQ(told_[kTheirs].size(), 1u) << AllTold(kTheirs);
    EXPECT_EQ(told_[kTheirs][0].text,
              "Data saved correctly\n\nThe study is stored in Complete, the Save Format another workstation chose.");
    SaveDocument& theirs = DocOf(kTheirs);
    EXPECT_EQ(theirs.GetRecordingLength(), 110800u);
    EXPECT_EQ(theirs.GetRecordedFrames(), 110800u);
    EXPECT_EQ(theirs.GetErgoEventArray().size(), 4u);
    const std::vector<std::string> pages = PagesWithoutBeatTime(PrintedStrips(kTheirs));

    told_[kTheirs].clear();
    EXPECT_TRUE(Act(kTheirs, {}, [](SaveDocument& doc) {
        RecoveryOf(doc).systolic = 150;
        doc.SetStudyChanged(TRUE);
        return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
    }));
    ASSERT_EQ(told_[kTheirs].size(), 1u) << AllTold(kTheirs);
    EXPECT_EQ(told_[kTheirs][0].text, FormatResourceString(CMervaneDoc::kDataSavedText));
    EXPECT_EQ(StoredSystolics().back(), 150);
    EXPECT_EQ(StoredFramesPerFile(), (std::vector<int>{30000, 30000, 30000, 20800}));
    OpenedBy(kOurs, id_);
    EXPECT_TRUE(PagesWithoutBeatTime(PrintedStrips(kOurs)) == pages);
}

// A beat chosen in the preview is a moment of the recording. Theirs, in the whole layout it opened,
// chooses a beat of a short stage (which Standard keeps whole) and one of a long stage (which
// Standard does not keep), after ours saved the study as Standard. Their save takes Standard: the
// short stage prints the moment chosen, the long one its default beat, which the save names; a
// fresh opening prints what theirs prints.
TEST_P(StudyVersionsTest, AChosenBeatIsPrintedWhereTheFormatTakenKeepsIt)
{
    Use(kOurs);
    SetSetting("SaveFormat", DWORD(CSavePreference_Dlg::kComplete));
    WeRecordAndStop({{0, "Basal", 10}, {30000, "Etapa 1", 46}, {60000, "Etapa 2", 70}, {68000, "Recuperacion", 25}}, 90000);
    id_ = DocOf(kOurs).GetStudyId();
    ASSERT_GT(id_, 0);
    OpenedBy(kTheirs, id_);
    ASSERT_TRUE(SavesAs(kOurs, SHORT(CSavePreference_Dlg::kStandard)));
    // The moments theirs chooses: 9 beat steps into each window it shows, at the stage's start.
    const std::vector<TErgoEvent>& shown = DocOf(kTheirs).GetErgoEventArray();
    ASSERT_EQ(shown[1].printTime, 30000);
    ASSERT_EQ(shown[2].printTime, 60000);
    told_[kTheirs].clear();
    ASSERT_TRUE(Act(kTheirs, {}, [](SaveDocument& doc) {
        doc.GetErgoEventArray()[1].printPercentage = 9;
        doc.GetErgoEventArray()[2].printPercentage = 9;
        doc.SetStudyChanged(TRUE);
        return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
    }));
    ASSERT_EQ(told_[kTheirs].size(), 1u) << AllTold(kTheirs);
    EXPECT_EQ(told_[kTheirs][0].text,
              "Data saved correctly\n\nThe study is stored in Standard (10 s per stage), the Save Format another "
              "workstation chose.\n\nPrinted beat (Etapa 1): the beat chosen at 00:37 is not in what Standard (10 s "
              "per stage) keeps of its stage; its page prints the stage's default beat.");
    const auto moment = [](const TErgoEvent& row) { return row.printTime + row.printPercentage * 800; };
    std::vector<std::pair<int, int>> rows;  // the window and beat stored of each stage row
    QSqlQuery stages = Query("SELECT tick_print, PorcentPrint FROM Etapa_Estudio WHERE estudio_id = ? ORDER BY ID", {id_});
    while (stages.next())
        rows.emplace_back(stages.value(0).toInt(), stages.value(1).toInt());
    stages.finish();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].first + rows[2].second * 800, 67200) << "the short stage's beat as chosen";
    EXPECT_GE(rows[2].first, 58000) << "in Standard's window of the stage";
    EXPECT_EQ(rows[1], std::pair(50000, 6)) << "the long stage's default window and beat";
    EXPECT_EQ(moment(DocOf(kTheirs).GetErgoEventArray()[2]), 67200);
    const std::vector<std::string> theirs = PagesWithoutBeatTime(PrintedStrips(kTheirs));
    OpenedBy(kOurs, id_);
    EXPECT_EQ(moment(DocOf(kOurs).GetErgoEventArray()[2]), 67200);
    EXPECT_TRUE(PagesWithoutBeatTime(PrintedStrips(kOurs)) == theirs);
}

// A stage page's beat, lead or window stepped in the preview is the study's from then on: the next
// print prints it, the save stores it, another workstation reprints it, and another workstation's
// save keeps it or asks about it by name where both stepped it.
TEST_P(StudyVersionsTest, ABeatLeadOrWindowSteppedInThePreviewIsPrintedStoredAndKept)
{
    enum Stepped { kBeat, kLead, kWindow };
    // The 12-lead page and the beat-measurement page of "Etapa 1", nothing else.
    for (Station station : {kOurs, kTheirs}) {
        Use(station);
        TConfigPrint config = CPrintMenuControl::GetDefaultConfig();
        config.Ecg.fill(0);
        config.UltimaEcg = config.MaximoEcg = 0;
        config.Ecg[2] = config.BeepMetrics[2] = 1;
        CPrintMenuControl control;
        control.SetConfigName(CPrintMenuControl::kTemporaryConfig);
        control.WriteConfig(config);
    }
    Use(kOurs);
    // Steps it as the preview's button or slider does, on the page a print plans.
    const auto step = [this](Station station, Stepped what, int by) {
        Act(station, {}, [&](SaveDocument& doc) {
            zave::print::PrintStudy& study = doc.GetPrintStudy();
            zave::print::TPrintJobState& job = study.GetPrintJobState();
            job.flags = {};
            job.flags.PrintStagePagesJob = job.flags.PrintByComposer = true;
            const int pages = zave::print::PrintRun(study).Begin(RECT{0, 0, 21000, -29700});
            for (int page = 1; page <= pages; ++page) {
                const zave::print::PageSlot slot = zave::print::DisplayedPage(study, page);
                if (slot.routine != (what == kLead ? zave::print::PageRoutine::StageBeatPage
                                                   : zave::print::PageRoutine::StageEcgPage))
                    continue;
                if (what == kWindow) {
                    zave::print::PrintWindowSlider slider;
                    for (int i = 0; i < by; ++i)
                        EXPECT_TRUE(slider.OnHScroll(study, slot, zave::print::PrintWindowSlider::Scroll::PageRight, 0));
                    return TRUE;
                }
                EXPECT_TRUE(what == kBeat ? zave::print::StepPrintedBeat(study, slot, by)
                                          : zave::print::StepPrintedLead(study, slot, by));
                return TRUE;
            }
            ADD_FAILURE() << "no page of the stage";
            return FALSE;
        });
    };
    // What the stage's row (the third) keeps: in the database, and as that workstation holds it.
    const auto stored = [this]() -> std::tuple<int, int, int> {
        QSqlQuery row = Query("SELECT PorcentPrint, lead_dlg, tick_print FROM Etapa_Estudio "
                              "WHERE estudio_id = ? ORDER BY ID LIMIT 1 OFFSET 2",
                              {id_});
        return row.next() ? std::tuple(row.value(0).toInt(), row.value(1).toInt(), row.value(2).toInt())
                          : std::tuple(-1, -1, -1);
    };
    const auto held = [this](Station station) -> std::tuple<int, int, int> {
        const std::vector<TErgoEvent>& events = DocOf(station).GetErgoEventArray();
        if (events.size() < 3)
            return {-1, -1, -1};
        return {events[2].printPercentage, events[2].measurementLead, events[2].printTime};
    };
    const auto save = [this](Station station, std::deque<int> answers, bool weight) {
        return Act(station, std::move(answers), [weight](SaveDocument& doc) {
            if (weight)
                doc.TakeStudyInformation(doc.GetHeightString(), "90.0", doc.GetReferringPhysician());
            return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
        });
    };
    const struct {
        const char* what;
        Stepped stepped;
        int theirs, ours;        // the steps each takes (0: none); theirs save first
        std::deque<int> answers;  // to our save's question
        const char* asked;        // the value it names
        int kept;                 // which steps the database keeps: 1 theirs, 2 ours
    } cases[] = {
        {"our beat", kBeat, 0, 1, {}, nullptr, 2},
        {"our lead", kLead, 0, 1, {}, nullptr, 2},
        {"our window", kWindow, 0, 1, {}, nullptr, 2},
        {"their beat, our weight", kBeat, 1, 0, {}, nullptr, 1},
        {"their lead, our weight", kLead, 1, 0, {}, nullptr, 1},
        {"their window, our weight", kWindow, 1, 0, {}, nullptr, 1},
        {"the beat on both, Yes", kBeat, 1, 2, {IDYES}, "Printed beat (Etapa 1): 8 here, 7 stored by another workstation", 2},
        {"the beat on both, No", kBeat, 1, 2, {IDNO}, "Printed beat (Etapa 1): 8 here, 7 stored by another workstation", 1},
        {"the lead on both, Yes", kLead, 1, 2, {IDYES}, "Printed lead (Etapa 1): D3 here, D2 stored by another workstation", 2},
        {"the lead on both, No", kLead, 1, 2, {IDNO}, "Printed lead (Etapa 1): D3 here, D2 stored by another workstation", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        id_ = StoreStudy();
        OpenedBy(kOurs, id_);
        OpenedBy(kTheirs, id_);
        const auto before = stored();
        std::tuple<int, int, int> theirs = before, ours = before;
        if (c.theirs) {
            step(kTheirs, c.stepped, c.theirs);
            EXPECT_TRUE(save(kTheirs, {}, false));
            theirs = held(kTheirs);
            ASSERT_NE(theirs, before) << "their step";
            EXPECT_EQ(stored(), theirs);
        }
        told_[kOurs].clear();
        if (c.ours) {
            const std::string paper = PrintedStrips(kOurs);
            step(kOurs, c.stepped, c.ours);
            ours = held(kOurs);
            ASSERT_NE(ours, before) << "our step";
            // The next print prints it (the lead shows on the measurement page's picture).
            if (c.stepped != kLead) {
                EXPECT_NE(PrintedStrips(kOurs), paper);
            }
            EXPECT_EQ(held(kOurs), ours);
            EXPECT_TRUE(DocOf(kOurs).IsModified()) << "a step is a change the save asks about";
        }
        told_[kOurs].clear();
        EXPECT_TRUE(save(kOurs, c.answers, c.ours == 0));
        if (c.asked) {
            ASSERT_FALSE(told_[kOurs].empty());
            EXPECT_EQ(told_[kOurs][0].text, CMervaneDoc::BothChangedQuestion({c.asked}, {}));
        } else {
            ASSERT_EQ(told_[kOurs].size(), 1u) << "no question";
        }
        const auto kept = c.kept == 1 ? theirs : ours;
        EXPECT_EQ(stored(), kept);
        EXPECT_EQ(held(kOurs), kept) << "the workstation that saved shows what the database keeps";
        // Each workstation that opens the study prints what ours prints.
        const std::string ourPaper = PrintedStrips(kOurs);
        OpenedBy(kTheirs, id_);
        EXPECT_EQ(held(kTheirs), kept);
        EXPECT_TRUE(PrintedStrips(kTheirs) == ourPaper);
        told_[kOurs].clear();
        told_[kTheirs].clear();
    }

    // On the workstation that recorded the test, right after its Stop.
    for (const Stepped what : {kBeat, kWindow}) {
        SCOPED_TRACE(what == kBeat ? "the recording workstation's beat" : "the recording workstation's window");
        WeRecordATestAndStop(false);
        id_ = DocOf(kOurs).GetStudyId();
        ASSERT_GT(id_, 0);
        const auto before = stored();
        ASSERT_EQ(held(kOurs), before);
        const std::string paper = PrintedStrips(kOurs);
        step(kOurs, what, 1);
        const auto ours = held(kOurs);
        ASSERT_NE(ours, before);
        EXPECT_NE(PrintedStrips(kOurs), paper) << "the next print prints it";
        EXPECT_TRUE(DocOf(kOurs).IsModified());
        told_[kOurs].clear();
        EXPECT_TRUE(save(kOurs, {}, false));
        ASSERT_EQ(told_[kOurs].size(), 1u);
        EXPECT_EQ(told_[kOurs][0].text, FormatResourceString(CMervaneDoc::kDataSavedText));
        EXPECT_EQ(stored(), ours);
        const std::string ourPaper = PrintedStrips(kOurs);
        OpenedBy(kTheirs, id_);
        EXPECT_EQ(held(kTheirs), ours);
        EXPECT_TRUE(PagesWithoutBeatTime(PrintedStrips(kTheirs)) == PagesWithoutBeatTime(ourPaper));
        told_[kOurs].clear();
        told_[kTheirs].clear();
    }
}

// The paper of a study names its attendant and gives the patient's height alike right after the
// Stop and on the workstation that opens the study later: the attendant as the lists name people
// (family name, comma, first name), the height in metres with two decimals.
TEST_P(StudyVersionsTest, TheAttendantAndTheHeightPrintAlikeRightAfterTheStopAndWhereverTheStudyIsOpened)
{
    QSqlQuery attendant = Query("INSERT INTO Operadores (nombre, apellido, dni) VALUES ('Test', 'Attendant', 'OP-1') "
                                "RETURNING ID",
                                {});
    ASSERT_TRUE(attendant.next());
    const int attendantId = attendant.value(0).toInt();
    attendant.finish();
    Act(kOurs, {}, [&](SaveDocument& doc) {
        doc.openWithServer = false;
        EXPECT_TRUE(doc.OnNewDocument());
        TStudyActors actors;
        actors.patientId = patient_ = AddPatient();
        actors.patientName = "Ana";
        actors.attendantId = attendantId;
        actors.height = "1.7";
        actors.weight = "72";
        doc.TakeStudyActors(actors);
        return TRUE;
    });
    ScanFourStages();
    app.answer = IDYES;
    ASSERT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) {
        return BOOL(doc.OnCmdMsg(CMervaneDoc::kScanStopCommand, CommandPhase::Execute, nullptr));
    }));
    id_ = DocOf(kOurs).GetStudyId();
    ASSERT_GT(id_, 0);
    const std::string named = "by Attendant, Test";
    const std::string measured = "72.0kg / 1.70 m";
    const std::string afterTheStop = PrintedReport(kOurs);
    EXPECT_NE(afterTheStop.find(named), std::string::npos) << afterTheStop;
    EXPECT_NE(afterTheStop.find(measured), std::string::npos) << afterTheStop;
    OpenedBy(kTheirs, id_);
    const std::string opened = PrintedReport(kTheirs);
    EXPECT_NE(opened.find(named), std::string::npos) << opened;
    EXPECT_NE(opened.find(measured), std::string::npos) << opened;
}

// A working copy of ours that holds what the database does not keep is never removed: Open Study
// stores it when this workstation made it for the study and changed it since, keeps it aside and
// tells where when nothing shows it is the study's or both workstations changed it; a copy
// unchanged since it was made follows the database, at Open Study and before a reader reads it,
// and a reader leaves a copy changed here to its own store.
TEST_P(StudyVersionsTest, AWorkingCopyHoldingWhatTheDatabaseDoesNotKeepIsStoredOrKeptAsideNeverRemoved)
{
    const std::string local = "[Laudo]\r\nSave=Yes\r\nConclusion0=Written here, never stored\r\n";
    const std::vector<UINT> earlierBuildMarks = {7000, 8000};
    enum class Then { Reopen, ReopenWithoutBook, Print, SideTableGone };
    enum class Kept { Database, Stored, Aside };  // what becomes of our copy
    const struct {
        const char* what;
        bool theyStoreFindings;      // their editor stored other findings meanwhile
        bool ourFindingsChanged;     // our findings copy holds `local`, not stored
        bool earlierBuildMarks;      // an earlier build wrote marks under the study's number
        Then then;
        UINT told;                   // the message (0: none)
        Kept kept;
        std::string dbFindings, shownFindings;
        std::vector<UINT> dbMarks;
    } cases[] = {
        {"our copy changed here is taken in at Open Study", false, true, false, Then::Reopen,
         CMervaneDoc::kCopyTakenInText, Kept::Stored, local, local, kMarksStored},
        {"theirs stored, our copy unchanged: Open Study shows theirs", true, false, false, Then::Reopen, 0,
         Kept::Database, kFindingsTheirs, kFindingsTheirs, kMarksStored},
        {"theirs stored, our copy unchanged: a print shows theirs", true, false, false, Then::Print, 0, Kept::Database,
         kFindingsTheirs, kFindingsTheirs, kMarksStored},
        {"theirs stored, ours changed here: a print leaves ours to its own store", true, true, false, Then::Print, 0,
         Kept::Database, kFindingsTheirs, local, kMarksStored},
        {"theirs stored, ours changed here: Open Study keeps ours aside", true, true, false, Then::Reopen,
         CMervaneDoc::kCopyBothChangedText, Kept::Aside, kFindingsTheirs, kFindingsTheirs, kMarksStored},
        {"an earlier build wrote marks over our copy: taken in", false, false, true, Then::Reopen,
         CMervaneDoc::kCopyTakenInText, Kept::Stored, kFindingsStored, kFindingsStored, earlierBuildMarks},
        {"marks no copy of ours was made for: kept aside", false, false, true, Then::ReopenWithoutBook,
         CMervaneDoc::kCopyNotTheStudysText, Kept::Aside, kFindingsStored, kFindingsStored, kMarksStored},
        {"what the study keeps cannot be read: every copy stays", false, true, true, Then::SideTableGone,
         CMervaneDoc::kSideDataUnreadText, Kept::Database, kFindingsStored, local, kMarksStored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        told_[kOurs].clear();
        id_ = StoreStudy();
        ASSERT_EQ(OpenedBy(kOurs, id_), (SideKept{kFindingsStored, kMarksStored, kBeatsStored}));
        ASSERT_EQ(OpenedBy(kTheirs, id_).findings, kFindingsStored);
        if (c.theyStoreFindings)
            EditorCloses(kTheirs, kFindingsTheirs);
        if (c.ourFindingsChanged)
            OurFindingsNotStored(local);
        Use(kOurs);
        const fs::path marks = Doc().GetMarksFilePath(id_);
        if (c.earlierBuildMarks)
            zave::paths::WriteFileAtomically(marks, zave::marks::EncodeMarks(earlierBuildMarks));
        told_[kOurs].clear();
        SideKept shown;
        switch (c.then) {
        case Then::ReopenWithoutBook:
            fs::remove(roots_[kOurs] / "working-copies.db");
            [[fallthrough]];
        case Then::Reopen:
            Act(kOurs, {IDNO}, [&](SaveDocument&) { return shown = OpenedBy(kOurs, id_), TRUE; });
            break;
        case Then::Print:
            Act(kOurs, {}, [&](SaveDocument& doc) {
                doc.GetPrintStudy().RefreshFindings();
                shown = ShownBy(kOurs);
                return TRUE;
            });
            break;
        case Then::SideTableGone:
            // Statements of the schema are not prepared on a server.
            EXPECT_TRUE(QSqlQuery(Db().Handle()).exec(QStringLiteral("ALTER TABLE StudySideData RENAME TO StudySideDataAway")));
            Act(kOurs, {IDNO}, [&](SaveDocument&) { return shown = OpenedBy(kOurs, id_), TRUE; });
            EXPECT_TRUE(QSqlQuery(Db().Handle()).exec(QStringLiteral("ALTER TABLE StudySideDataAway RENAME TO StudySideData")));
            break;
        }
        Use(kOurs);
        // What the user was told, once (besides the question before another study replaces ours).
        std::erase_if(told_[kOurs], [](const Shown& shownText) { return shownText.type == (MB_YESNOCANCEL | MB_ICONQUESTION); });
        if (c.told == 0) {
            EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
        } else {
            std::string begins = FormatResourceString(c.told, "%s", id_, "%s");
            begins = begins.substr(0, begins.find("%s"));
            const auto found = std::find_if(told_[kOurs].begin(), told_[kOurs].end(), [&](const Shown& shownText) {
                return shownText.text.find(begins) != std::string::npos;
            });
            ASSERT_NE(found, told_[kOurs].end()) << begins;
            if (c.kept == Kept::Aside) {
                const std::string& text = found->text;
                const std::size_t from = text.find(" in\n") + 4;
                const fs::path aside = text.substr(from, text.find('\n', from) - from);
                EXPECT_EQ(FileBytes(aside), c.earlierBuildMarks ? zave::marks::EncodeMarks(earlierBuildMarks) : local)
                    << text;
            }
        }
        // What the database keeps, and what our workstation shows.
        const SideKept inDatabase = SideInTheDatabase();
        EXPECT_EQ(inDatabase.findings, c.dbFindings);
        EXPECT_EQ(inDatabase.marks, c.dbMarks);
        EXPECT_EQ(shown.findings, c.shownFindings);
        if (c.then == Then::SideTableGone) {
            EXPECT_EQ(FileBytes(marks), zave::marks::EncodeMarks(earlierBuildMarks)) << "a copy was touched";
        } else if (c.earlierBuildMarks) {
            EXPECT_EQ(FileBytes(marks), zave::marks::EncodeMarks(c.dbMarks));
            EXPECT_EQ(shown.marks, c.dbMarks);
        }
    }
}

// The report editor opens on the findings the database keeps now, unless our copy holds changes
// of its own; what its close finds stored elsewhere is told as stored before it opened or while
// it was open, with where the lines written here went.
TEST_P(StudyVersionsTest, TheReportEditorOpensOnWhatIsStoredAndItsCloseSaysWhenTheirsCame)
{
    for (const bool oursChanged : {false, true}) {
        SCOPED_TRACE(oursChanged ? "our copy held changes of its own" : "our copy as it was made");
        id_ = StoreStudy();
        ASSERT_EQ(OpenedBy(kOurs, id_).findings, kFindingsStored);
        ASSERT_EQ(OpenedBy(kTheirs, id_).findings, kFindingsStored);
        EditorCloses(kTheirs, kFindingsTheirs);
        if (oursChanged)
            OurFindingsNotStored(kFindingsOurs);
        Use(kOurs);
        // This workstation has no editor library: the editor does not run, and its close follows.
        SetSetting("LaudoLibrary", "missing-editor.so");
        told_[kOurs].clear();
        Act(kOurs, {}, [](SaveDocument& doc) { return doc.OpenLaudoLibrary(), TRUE; });
        ASSERT_EQ(told_[kOurs].size(), oursChanged ? 2u : 1u);
        EXPECT_EQ(told_[kOurs][0].text,
                  CLaudoLibrary::NotLoadedText(QString::fromStdString(
                                                   (CLaudoLibrary::DefaultFolder() / "missing-editor.so").string()))
                      .toStdString());
        EXPECT_EQ(ShownBy(kOurs).findings, kFindingsTheirs);
        EXPECT_EQ(SideInTheDatabase().findings, kFindingsTheirs);
        if (oursChanged) {
            const std::string& text = told_[kOurs][1].text;
            EXPECT_EQ(text.rfind(FormatResourceString(CMervaneDoc::kFindingsTheirsBeforeEditorText, id_) + " " +
                                     FormatResourceString(CMervaneDoc::kFindingsReportShowsTheirsText),
                                 0),
                      0u)
                << text;
            const std::size_t from = text.find("kept in\n") + 8;
            EXPECT_EQ(FileBytes(text.substr(from, text.find('\n', from) - from)), kFindingsOurs);
        }
    }
}

// A physician takes back a line another wrote: the findings are stored again as they were
// first, bytes for bytes. That is another workstation's store, not the database put back: a
// workstation whose copy followed the line's version takes the correction on every road it reads
// the findings by, stores nothing of its own over it, and says nothing; the prints that follow, on
// either workstation, leave it as it is. A workstation whose book is older than its copy, or gone,
// cannot tell its copy from one written here: it keeps it aside and says where, and the
// correction stands.
TEST_P(StudyVersionsTest, FindingsSetBackToEarlierBytesAreTakenAsAnotherWorkstationsCorrectionOnEveryRoad)
{
    const std::string added = "[Laudo]\r\nSave=Yes\r\nConclusion0=Normal\r\nConclusion1=Ischaemia?\r\n";
    enum class Road { Print, Editor, OpenStudy, Save, StaleBook, NoBook };
    const struct {
        const char* what;
        Road road;
        UINT keptAside;  // the message that says where our copy was kept (0: none was)
    } cases[] = {
        {"a print", Road::Print, 0},
        {"the report editor", Road::Editor, 0},
        {"Open Study", Road::OpenStudy, 0},
        {"a pressure corrected and saved", Road::Save, 0},
        {"Open Study with a book from before the copy followed", Road::StaleBook, CMervaneDoc::kCopyBothChangedText},
        {"Open Study without the book", Road::NoBook, CMervaneDoc::kCopyNotTheStudysText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        id_ = StoreStudy();
        ASSERT_EQ(OpenedBy(kOurs, id_).findings, kFindingsStored);
        ASSERT_EQ(OpenedBy(kTheirs, id_).findings, kFindingsStored);
        // Their physician adds a line; our print follows it.
        EditorCloses(kTheirs, added);
        const fs::path book = roots_[kOurs] / "working-copies.db";
        const std::string bookBefore = FileBytes(book);
        ASSERT_EQ(Prints(kOurs), added);
        // Their physician takes it out again.
        EditorCloses(kTheirs, kFindingsStored);
        ASSERT_EQ(SideInTheDatabase().findings, kFindingsStored);
        told_[kOurs].clear();
        told_[kTheirs].clear();
        Use(kOurs);
        SetSetting("LaudoLibrary", "missing-editor.so");
        std::size_t toldOurs = 0;
        switch (c.road) {
        case Road::Print: EXPECT_EQ(Prints(kOurs), kFindingsStored); break;
        case Road::Editor:
            Act(kOurs, {}, [](SaveDocument& doc) { return doc.OpenLaudoLibrary(), TRUE; });
            toldOurs = 1;  // the editor library is not there
            break;
        case Road::StaleBook:
        case Road::NoBook:
            if (c.road == Road::StaleBook)
                zave::paths::WriteFileAtomically(book, bookBefore);
            else
                fs::remove(book);
            toldOurs = 1;
            [[fallthrough]];
        case Road::OpenStudy:
            Act(kOurs, {IDNO}, [&](SaveDocument&) { return OpenedBy(kOurs, id_), TRUE; });
            std::erase_if(told_[kOurs], [](const Shown& shown) { return shown.type == (MB_YESNOCANCEL | MB_ICONQUESTION); });
            break;
        case Road::Save:
            WeCorrect(143);
            EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
            toldOurs = 1;  // saved
            break;
        }
        Use(kOurs);
        EXPECT_EQ(SideInTheDatabase().findings, kFindingsStored);
        if (c.road != Road::Save) {  // a save reads no findings: the next print does
            EXPECT_EQ(ShownBy(kOurs).findings, kFindingsStored);
        }
        ASSERT_EQ(told_[kOurs].size(), toldOurs);
        for (const Shown& shown : told_[kOurs])
            EXPECT_EQ(shown.text.find("brought back from an older copy"), std::string::npos) << shown.text;
        // Nothing was written here: nothing of ours is kept aside, unless the book cannot tell.
        std::vector<fs::path> aside;
        for (const fs::directory_entry& entry : fs::directory_iterator(CMervaneDoc::FindingsFilePath(id_).parent_path()))
            if (entry.path().filename().string().rfind(std::to_string(id_) + "-here-", 0) == 0)
                aside.push_back(entry.path());
        if (c.keptAside == 0) {
            EXPECT_TRUE(aside.empty());
        } else {
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(FileBytes(aside[0]), added);
            std::string begins = FormatResourceString(c.keptAside, "the findings", id_, "%s");
            begins = begins.substr(0, begins.find("%s"));
            EXPECT_EQ(told_[kOurs][0].text.rfind(begins, 0), 0u) << told_[kOurs][0].text;
            EXPECT_NE(told_[kOurs][0].text.find(aside[0].string()), std::string::npos) << told_[kOurs][0].text;
        }
        // Every print after it, on either workstation, shows the correction and stores nothing.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(Prints(kTheirs), kFindingsStored);
            EXPECT_EQ(Prints(kOurs), kFindingsStored);
            EXPECT_EQ(SideInTheDatabase().findings, kFindingsStored);
        }
        // Their print shows the values they hold: where ours were saved since, it says so first,
        // once.
        if (c.road == Road::Save) {
            ASSERT_EQ(told_[kTheirs].size(), 1u);
            EXPECT_EQ(told_[kTheirs][0].text.rfind(FormatResourceString(CMervaneDoc::kPrintShowsReadText, id_,
                                                                          DocOf(kTheirs).HeldStudyNamed().c_str(),
                                                                          "Systolic pressure (Recovery): 140 here, 143 in the database"),
                                                     0),
                      0u)
                << told_[kTheirs][0].text;
        } else {
            EXPECT_TRUE(told_[kTheirs].empty()) << told_[kTheirs].front().text;
        }
        EXPECT_EQ(StoredSystolics().back(), c.road == Road::Save ? 143 : kRecoverySystolic);
    }
}

// A report form nobody wrote in (what the editor composes by itself for the study, and the lines
// the program gave it) gives way to written findings, never the other way round: written
// findings take the place of such a form another workstation stored, without a question and with
// nothing kept aside, and such a form closed here over written findings stored meanwhile leaves
// them. Anywhere else the form is stored as any findings are, so that every print on every
// workstation, and every opening, shows what the editor composed. What a person chose or
// corrected in the form (a class, a reading) is written findings: stored, and never replaced
// unasked.
TEST_P(StudyVersionsTest, OnlyAFormNobodyWroteInGivesWayToWrittenFindings)
{
    const std::string blank = BlankForm();
    const std::string composed = ComposedForm();
    std::string medication = blank;
    medication.replace(medication.find("n_Medicamentos=0"), 16, "n_Medicamentos=1\r\nMedicamentos0=Atenolol 50 mg");
    // The capacity class the physician chose, and a maximum pressure corrected: their bytes alone
    // read like the composed form's, the mark tells them apart.
    std::string chosen = composed;
    chosen.replace(chosen.find("Capacidad_Fisica=Good"), 21, "Capacidad_Fisica=Fair");
    chosen += "Written=Yes\r\n";
    std::string corrected = composed;
    corrected.replace(corrected.find("Test 150 (25 %"), 14, "Test 160 (33 %");
    corrected += "Written=Yes\r\n";
    enum class Stored { Nothing, Written };
    // How ours reach the database: our editor's close, or (its store having failed) the next save
    // or the next opening of the study here.
    enum class Road { EditorCloses, Save, OpenStudy };
    const struct {
        const char* what;
        Stored stored;                         // what the study keeps when both open it
        std::optional<std::string> theirs;     // what their editor's close then finds written
        bool blankStoredElsewhere;             // then a blank form is stored elsewhere (an import)
        std::string ours;                      // what our editor wrote
        Road road;
        std::string kept;                      // what the database keeps after
        bool oursAside;                        // ours kept aside, and the user told where
    } cases[] = {
        {"theirs closed untouched, then ours written", Stored::Nothing, blank, false, kFindingsOurs,
         Road::EditorCloses, kFindingsOurs, false},
        {"theirs composed, then ours chosen", Stored::Nothing, composed, false, chosen, Road::EditorCloses, chosen,
         false},
        {"a blank form stored elsewhere, then ours written", Stored::Nothing, std::nullopt, true, kFindingsOurs,
         Road::EditorCloses, kFindingsOurs, false},
        {"theirs written, then ours closed untouched", Stored::Written, kFindingsTheirs, false, blank,
         Road::EditorCloses, kFindingsTheirs, false},
        {"theirs written, then ours composed", Stored::Written, kFindingsTheirs, false, composed, Road::EditorCloses,
         kFindingsTheirs, false},
        {"ours closed untouched on a study without findings", Stored::Nothing, std::nullopt, false, blank,
         Road::EditorCloses, blank, false},
        {"ours composed on a study without findings", Stored::Nothing, std::nullopt, false, composed,
         Road::EditorCloses, composed, false},
        {"ours with the study's medication on a study without findings", Stored::Nothing, std::nullopt, false,
         medication, Road::EditorCloses, medication, false},
        {"a class chosen on a study without findings", Stored::Nothing, std::nullopt, false, chosen,
         Road::EditorCloses, chosen, false},
        {"a reading corrected on a study without findings", Stored::Nothing, std::nullopt, false, corrected,
         Road::EditorCloses, corrected, false},
        {"theirs written, then a class chosen here", Stored::Written, kFindingsTheirs, false, chosen,
         Road::EditorCloses, kFindingsTheirs, true},
        {"theirs written, then a reading corrected here", Stored::Written, kFindingsTheirs, false, corrected,
         Road::EditorCloses, kFindingsTheirs, true},
        {"ours not stored, a blank form stored elsewhere, then our save", Stored::Nothing, std::nullopt, true,
         kFindingsOurs, Road::Save, kFindingsOurs, false},
        {"ours not stored, a blank form stored elsewhere, then Open Study", Stored::Nothing, std::nullopt, true,
         kFindingsOurs, Road::OpenStudy, kFindingsOurs, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        id_ = StoreStudy(c.stored == Stored::Written ? kFindingsStored : std::string());
        // The program typed the medication of the study whose form gives it.
        if (c.ours == medication)
            Query("UPDATE Estudios SET medicacion = 'Atenolol 50 mg' WHERE ID = ?", {id_});
        OpenedBy(kOurs, id_);
        OpenedBy(kTheirs, id_);
        told_[kOurs].clear();
        told_[kTheirs].clear();
        if (c.theirs) {
            EditorCloses(kTheirs, *c.theirs);
            EXPECT_EQ(SideInTheDatabase().findings, *c.theirs);
        }
        if (c.blankStoredElsewhere)
            zave::testing::StoreSideKind(Db(), id_, StudySideKind::Findings,
                                         {{QString(), QByteArray::fromStdString(blank)}});
        std::vector<std::string> toldOurs;
        switch (c.road) {
        case Road::EditorCloses: EditorCloses(kOurs, c.ours); break;
        case Road::Save:
            OurFindingsNotStored(c.ours);
            EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
            toldOurs = {"Data saved correctly"};
            break;
        case Road::OpenStudy:
            OurFindingsNotStored(c.ours);
            Act(kOurs, {IDNO}, [&](SaveDocument&) { return OpenedBy(kOurs, id_), TRUE; });
            std::erase_if(told_[kOurs], [](const Shown& shown) { return shown.type == (MB_YESNOCANCEL | MB_ICONQUESTION); });
            toldOurs = {FormatResourceString(CMervaneDoc::kCopyTakenInText, "the findings", id_)};
            break;
        }
        const std::vector<fs::path> aside = OurFindingsKeptAside();
        if (c.oursAside) {
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(FileBytes(aside[0]), c.ours);
            ASSERT_EQ(told_[kOurs].size(), 1u);
            EXPECT_EQ(told_[kOurs][0].text,
                      FormatResourceString(CMervaneDoc::kFindingsTheirsKeptText, id_) + " " +
                          FormatResourceString(CMervaneDoc::kFindingsReportShowsTheirsText) + "\n\n" +
                          FormatResourceString(CMervaneDoc::kFindingsOursKeptInText, aside[0].string().c_str()));
        } else {
            EXPECT_TRUE(aside.empty()) << aside.front();
            ASSERT_EQ(told_[kOurs].size(), toldOurs.size()) << told_[kOurs].front().text;
            for (std::size_t i = 0; i < toldOurs.size(); ++i)
                EXPECT_EQ(told_[kOurs][i].text, toldOurs[i]);
        }
        EXPECT_TRUE(told_[kTheirs].empty()) << told_[kTheirs].front().text;
        EXPECT_EQ(SideInTheDatabase().findings, c.kept);
        EXPECT_EQ(ShownBy(kOurs).findings, c.kept);
        // Every print here and there, and every opening, shows what is kept, and stores nothing.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(Prints(kOurs), c.kept);
            EXPECT_EQ(Prints(kTheirs), c.kept);
        }
        EXPECT_EQ(OpenedBy(kOurs, id_).findings, c.kept);
        EXPECT_EQ(OpenedBy(kTheirs, id_).findings, c.kept);
        EXPECT_EQ(SideInTheDatabase().findings, c.kept);
        EXPECT_TRUE(told_[kTheirs].empty()) << told_[kTheirs].front().text;
        EXPECT_EQ(OurFindingsKeptAside().size(), c.oursAside ? 1u : 0u);
    }
}

// Our findings, changed here while another workstation stored other findings, cannot be kept
// aside (the name they are written under first is taken): nothing is lost, and the user is told
// what is true, that the copy still holds what was written here and is what this workstation
// shows and prints, and that the next save asks before it replaces theirs.
TEST_P(StudyVersionsTest, FindingsThatCannotBeKeptAsideStayAndTheCloseSaysSo)
{
    id_ = StoreStudy();
    OpenedBy(kOurs, id_);
    OpenedBy(kTheirs, id_);
    EditorCloses(kTheirs, kFindingsTheirs);
    Use(kOurs);
    const fs::path findings = CMervaneDoc::FindingsFilePath(id_);
    fs::create_directories(findings.string() + ".aside/taken");
    told_[kOurs].clear();
    EditorCloses(kOurs, kFindingsOurs);
    ASSERT_EQ(told_[kOurs].size(), 1u);
    const std::string& text = told_[kOurs][0].text;
    const std::string notAside = FormatResourceString(CMervaneDoc::kCopyNotKeptAsideText, "%s", findings.string().c_str());
    const std::string begins =
        FormatResourceString(CMervaneDoc::kFindingsTheirsKeptText, id_) + "\n\n" + notAside.substr(0, notAside.find("%s"));
    EXPECT_EQ(text.rfind(begins, 0), 0u) << text;
    EXPECT_NE(text.find(findings.string()), std::string::npos) << text;
    EXPECT_EQ(text.find(FormatResourceString(CMervaneDoc::kFindingsReportShowsTheirsText)), std::string::npos) << text;
    EXPECT_EQ(SideInTheDatabase().findings, kFindingsTheirs);
    EXPECT_EQ(Prints(kOurs), kFindingsOurs);
    // The next save asks before it replaces theirs; No keeps theirs in the database, which this
    // workstation then shows, and ours aside.
    told_[kOurs].clear();
    EXPECT_TRUE(Act(kOurs, {IDNO}, [](SaveDocument& doc) {
        doc.SetStudyChanged(TRUE);
        return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
    }));
    EXPECT_EQ(SideInTheDatabase().findings, kFindingsTheirs);
    EXPECT_EQ(FileBytes(findings), kFindingsTheirs);
    const std::vector<fs::path> aside = OurFindingsKeptAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(FileBytes(aside[0]), kFindingsOurs);
    // This workstation prints what the database keeps, and its next save asks nothing.
    EXPECT_EQ(Prints(kOurs), kFindingsTheirs);
    told_[kOurs].clear();
    EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) {
        doc.SetStudyChanged(TRUE);
        return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
    }));
    ASSERT_EQ(told_[kOurs].size(), 1u) << AllTold(kOurs);
    EXPECT_EQ(told_[kOurs][0].text, FormatResourceString(CMervaneDoc::kDataSavedText));
    EXPECT_EQ(SideInTheDatabase().findings, kFindingsTheirs);
}

// A copy this workstation was writing aside when it stopped (its findings, a late-potential
// folder) takes its aside name at the next start, its bytes as they were, and the user is told
// where it is.
TEST_P(StudyVersionsTest, ACopyLeftHalfWayAsideIsKeptAtTheNextStart)
{
    id_ = StoreStudy();
    Use(kOurs);
    const fs::path findings = CMervaneDoc::FindingsFilePath(id_);
    const fs::path folder = zave::analysis::PtvRecording::StudyFolder(id_);
    zave::paths::WriteFileAtomically(findings.string() + ".aside", kFindingsOurs);
    fs::create_directories(folder.string() + ".aside");
    zave::paths::WriteFileAtomically(fs::path(folder.string() + ".aside") / "ECG.DAT", "analysed here");
    document.reset();
    app.messages.clear();
    Doc();
    ASSERT_EQ(app.messages.size(), 1u);
    const std::string& text = app.messages[0];
    std::vector<fs::path> kept;
    // Each named whole, the late-potential folder from the data root rather than the working folder.
    for (const fs::path& parent : {findings.parent_path(), root.path() / "Db" / "DataDir" / "Ptv"})
        for (const fs::directory_entry& entry : fs::directory_iterator(parent))
            if (entry.path().filename().string().find("-here-") != std::string::npos)
                kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 2u);
    for (const fs::path& place : kept) {
        EXPECT_NE(text.find(place.string()), std::string::npos) << text;
        EXPECT_EQ(FileBytes(place.extension() == ".txt" ? place : place / "ECG.DAT"),
                  place.extension() == ".txt" ? kFindingsOurs : "analysed here");
    }
    const std::string begins = FormatResourceString(CMervaneDoc::kAsideLeftoverText, id_, "%s", "%s", "%s");
    EXPECT_EQ(text.rfind(begins.substr(0, begins.find("%s")), 0), 0u) << text;
    EXPECT_FALSE(fs::exists(findings.string() + ".aside"));
    EXPECT_FALSE(fs::exists(folder.string() + ".aside"));
}

// What the report editor or the analysis wrote here, kept beside what another workstation
// stored, never takes the name of a file or folder already there: not in the same second, not
// after the clock was set back.
TEST_P(StudyVersionsTest, ACopyKeptAsideNeverTakesTheNameOfAnother)
{
    id_ = StoreStudy();
    OpenedBy(kOurs, id_);
    OpenedBy(kTheirs, id_);
    Use(kOurs);
    const fs::path findings = CMervaneDoc::FindingsFilePath(id_);
    const fs::path folder = zave::analysis::PtvRecording::StudyFolder(id_);
    // Every name a copy kept aside could take in the next minute is there already.
    const QDateTime now = QDateTime::currentDateTime();
    std::vector<fs::path> there;
    for (int second = 0; second < 60; ++second) {
        const std::string stamp = now.addSecs(second).toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
        there.push_back(findings.parent_path() / (std::to_string(id_) + "-here-" + stamp + ".txt"));
        zave::paths::WriteFileAtomically(there.back(), "kept before");
        there.push_back(folder.string() + "-here-" + stamp);
        fs::create_directories(there.back());
        zave::paths::WriteFileAtomically(there.back() / "ECG.DAT", "kept before");
    }
    const auto keptIn = [&](Station station) {
        const std::string& text = told_[station].back().text;
        const std::size_t from = text.find(" in\n") + 4;
        return fs::path(text.substr(from, text.find('\n', from) - from));
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::string theirs = "[Laudo]\r\nSave=Yes\r\nConclusion0=Theirs " + std::to_string(round) + "\r\n";
        const std::string ours = "[Laudo]\r\nSave=Yes\r\nConclusion0=Ours " + std::to_string(round) + "\r\n";
        EditorCloses(kTheirs, theirs);
        EditorCloses(kOurs, ours);
        const fs::path findingsAside = keptIn(kOurs);
        EXPECT_EQ(FileBytes(findingsAside), ours);
        EXPECT_EQ(std::find(there.begin(), there.end(), findingsAside), there.end()) << findingsAside;
        there.push_back(findingsAside);
        AnalysisEnds(kTheirs, "theirs " + std::to_string(round));
        AnalysisEnds(kOurs, "ours " + std::to_string(round));
        const fs::path analysisAside = keptIn(kOurs);
        EXPECT_EQ(FileBytes(analysisAside / "ECG.DAT"), "ours " + std::to_string(round));
        EXPECT_EQ(std::find(there.begin(), there.end(), analysisAside), there.end()) << analysisAside;
        there.push_back(analysisAside);
    }
    for (const fs::path& place : there) {
        if (place.extension() == ".txt") {
            EXPECT_FALSE(FileBytes(place).empty()) << place;
        } else {
            EXPECT_TRUE(fs::exists(place / "ECG.DAT")) << place;
        }
    }
    for (std::size_t i = 0; i < 120; ++i)
        EXPECT_EQ(FileBytes(there[i].extension() == ".txt" ? there[i] : there[i] / "ECG.DAT"), "kept before") << there[i];
}

// Until this workstation's folders are taken into the database, a late-potential folder under a
// study's number may be the study's own recording, written by an earlier build: PROCESS runs the
// analysis on it, and the analysis's end stores it with the study.
TEST_P(StudyVersionsTest, ProcessBeforeTheFoldersAreTakenInRunsOnTheStudysRecordingAndStoresIt)
{
    id_ = StoreStudy();
    Query("UPDATE Estudios SET tipo_estudio = 2 WHERE ID = ?", {id_});
    Use(kOurs);
    const fs::path folder = zave::analysis::PtvRecording::StudyFolder(id_);
    fs::create_directories(folder);
    zave::paths::WriteFileAtomically(folder / "ECG.DAT", "recorded by an earlier build");
    // The next start cannot finish the import (its journal cannot be read).
    zave::paths::WriteFileAtomically(roots_[kOurs] / "side-data-import-journal", "damaged");
    document.reset();
    app.messages.clear();
    Doc();
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0].rfind(FormatResourceString(CMervaneDoc::kImportJournalUnreadText, "%s").substr(0, 40), 0),
              0u)
        << app.messages[0];
    OpenedBy(kOurs, id_);
    ASSERT_EQ(FileBytes(folder / "ECG.DAT"), "recorded by an earlier build");

    SetSetting(zave::analysis::PtvRecording::kAnalysisProgramSetting, "/bin/true");
    told_[kOurs].clear();
    Act(kOurs, {}, [&](SaveDocument& doc) {
        doc.SetLastQrsFrame(6 * 60 * 1000);  // long enough to be analysed
        doc.GetPtvRecording().OnPtvProcess();
        // The analysis ends.
        doc.LatePotentialsAnalysed(id_);
        return TRUE;
    });
    EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
    EXPECT_EQ(FileBytes(folder / "ECG.DAT"), "recorded by an earlier build");
    const StudySideData kept = ReadStudySideData(Db(), id_, ReadStudyRowMarks(Db(), id_).studyMark);
    ASSERT_TRUE(kept.count(StudySideKind::LatePotentials));
    EXPECT_EQ(kept.at(StudySideKind::LatePotentials).at(QStringLiteral("ECG.DAT")), "recorded by an earlier build");
    EXPECT_TRUE(kept.at(StudySideKind::LatePotentials).count(QStringLiteral("Header.xml")));
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find("-here-"), std::string::npos) << entry.path();
}

// Opening a study here makes the book forget the lines of copies that are gone; a book found
// damaged is kept aside and made again, and the user is told once what it lost.
TEST_P(StudyVersionsTest, TheBookForgetsCopiesThatAreGoneAndWhatADamagedBookLostIsToldOnce)
{
    const int first = StoreStudy();
    const int second = StoreStudy();
    OpenedBy(kOurs, second);
    OpenedBy(kOurs, first);
    Use(kOurs);
    const auto knows = [&](StudySideKind kind, int id) { return CWorkingCopyBook().Find(kind, id).has_value(); };
    ASSERT_TRUE(knows(StudySideKind::Findings, second));
    ASSERT_TRUE(knows(StudySideKind::Marks, second));
    // The second study's copies are removed by hand.
    fs::remove(CMervaneDoc::FindingsFilePath(second));
    fs::remove(Doc().GetMarksFilePath(second));
    told_[kOurs].clear();
    Act(kOurs, {IDNO}, [&](SaveDocument&) { return OpenedBy(kOurs, first), TRUE; });
    std::erase_if(told_[kOurs], [](const Shown& shown) { return shown.type == (MB_YESNOCANCEL | MB_ICONQUESTION); });
    EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
    EXPECT_FALSE(knows(StudySideKind::Findings, second));
    EXPECT_FALSE(knows(StudySideKind::Marks, second));
    EXPECT_TRUE(knows(StudySideKind::Measurements, second));
    EXPECT_TRUE(knows(StudySideKind::Findings, first));

    // The book damaged: the next opening tells what it lost, the one after it nothing.
    Use(kOurs);
    zave::paths::WriteFileAtomically(CWorkingCopyBook::DefaultFile(), std::string(8192, 'x'));
    for (const bool firstTime : {true, false}) {
        SCOPED_TRACE(firstTime ? "the first opening" : "the next one");
        told_[kOurs].clear();
        Act(kOurs, {IDNO}, [&](SaveDocument&) { return OpenedBy(kOurs, first), TRUE; });
        std::erase_if(told_[kOurs], [](const Shown& shown) { return shown.type == (MB_YESNOCANCEL | MB_ICONQUESTION); });
        if (!firstTime) {
            EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
            continue;
        }
        ASSERT_EQ(told_[kOurs].size(), 1u);
        const std::string& text = told_[kOurs][0].text;
        const std::string damaged = "The list of the working copies this workstation made was damaged";
        EXPECT_EQ(text.rfind(damaged, 0), 0u) << text;
        EXPECT_NE(text.find(FormatResourceString(TBookDamage::kCopiesTakenAsNotMadeHereText)), std::string::npos) << text;
        EXPECT_NE(text.find(CWorkingCopyBook::DefaultFile().string() + "-damaged-"), std::string::npos) << text;
    }
    // The copies, in step with the database, are known again.
    EXPECT_TRUE(knows(StudySideKind::Findings, first));
    EXPECT_EQ(ShownBy(kOurs).findings, kFindingsStored);
}

// A late-potential analysis that ends after its study gave way to another is stored with the
// study it was started for, as its own analysis would have been; the study opened again shows it.
TEST_P(StudyVersionsTest, AnAnalysisEndingAfterItsStudyGaveWayIsStoredWithThatStudy)
{
    const int first = id_ = StoreStudy();
    ASSERT_EQ(OpenedBy(kOurs, first).findings, kFindingsStored);
    // The analysis of the first study runs on while the user opens the second.
    const int second = StoreStudy();
    ASSERT_EQ(OpenedBy(kOurs, second).findings, kFindingsStored);
    const fs::path folder = zave::analysis::PtvRecording::StudyFolder(first);
    fs::create_directories(folder);
    zave::paths::WriteFileAtomically(folder / "ECG.DAT", "analysed while study 2 was open");
    told_[kOurs].clear();
    Act(kOurs, {}, [&](SaveDocument& doc) { return doc.LatePotentialsAnalysed(first), TRUE; });
    std::erase_if(told_[kOurs], [](const Shown& shownText) { return shownText.type == (MB_YESNOCANCEL | MB_ICONQUESTION); });
    EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
    const StudySideData kept = ReadStudySideData(Db(), first, ReadStudyRowMarks(Db(), first).studyMark);
    ASSERT_TRUE(kept.count(StudySideKind::LatePotentials));
    EXPECT_EQ(kept.at(StudySideKind::LatePotentials).at(QStringLiteral("ECG.DAT")), "analysed while study 2 was open");
    EXPECT_FALSE(ReadStudySideData(Db(), second, ReadStudyRowMarks(Db(), second).studyMark)
                     .count(StudySideKind::LatePotentials));
    // The other workstation finds it; ours opens the first study again with its folder as stored.
    OpenedBy(kTheirs, first);
    EXPECT_EQ(FileBytes(folder / "ECG.DAT"), "analysed while study 2 was open");
    Use(kOurs);
    told_[kOurs].clear();
    Act(kOurs, {IDNO}, [&](SaveDocument&) { return OpenedBy(kOurs, first), TRUE; });
    std::erase_if(told_[kOurs], [](const Shown& shownText) { return shownText.type == (MB_YESNOCANCEL | MB_ICONQUESTION); });
    EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
    EXPECT_EQ(FileBytes(folder / "ECG.DAT"), "analysed while study 2 was open");
}

// ---- workstations of an earlier build ---------------------------------------------------------

// Under an earlier build (its database without marks or history, its books text files), their
// physician wrote findings, added a line, took it out and put it back, the exact bytes of an
// earlier version; this workstation followed every version but the last. Both are upgraded: no
// workstation takes that for the database put back, and those whose copies are in step open the
// study in silence. A version named by its bytes tells no store from another: ours cannot tell
// whether the database went back or theirs came after, so both are kept, the database's where it
// is and ours aside, and we are told once.
TEST_P(StudyVersionsTest, ASetBackMadeBeforeTheUpgradeIsNeverTakenForARestoreAfterIt)
{
    id_ = StoreStudy(kFindingsWithLine);
    const std::string mark = ReadStudyRowMarks(Db(), id_).studyMark.toStdString();
    // The database as the earlier build kept it.
    const bool pg = GetParam() == DatabaseEngine::PostgreSQL;
    for (const QString& sql : {QStringLiteral("DROP TRIGGER StudySideStoreOfEarlierBuild%1")
                                   .arg(pg ? QStringLiteral(" ON StudySideData") : QString()),
                               pg ? QStringLiteral("DROP FUNCTION StudySideStoreOfEarlierBuild()") : QString(),
                               QStringLiteral("DROP TABLE StudySideStores"), QStringLiteral("DROP INDEX StudySideVersions"),
                               QStringLiteral("ALTER TABLE StudySideData DROP COLUMN StoreMark"),
                               QStringLiteral("CREATE INDEX StudySideDigests ON StudySideData "
                                              "(EstudioID, StudyMark, Kind, Name, Digest)"),
                               QStringLiteral("UPDATE SchemaVersion SET version = 9")}) {
        QSqlQuery query(Db().Handle());
        if (!sql.isEmpty()) {
            ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        }
    }
    // Their copy and book follow the line put back; ours the version before it, and saw both.
    const auto earlierBuild = [&](Station station, const std::string& copy, const std::string& seen) {
        Use(station);
        zave::paths::WriteFileAtomically(CMervaneDoc::FindingsFilePath(id_), copy);
        fs::remove(roots_[station] / "working-copies.db");
        zave::paths::WriteFileAtomically(roots_[station] / "working-copies",
                                         "findings " + std::to_string(id_) + " " + mark + " " + DigestOf(copy) + " " +
                                             DigestOf(seen) + " " + DigestOf(copy) + "\n");
    };
    earlierBuild(kTheirs, kFindingsWithLine, kFindingsStored);
    earlierBuild(kOurs, kFindingsStored, kFindingsWithLine);

    Use(kOurs);
    const SchemaUpgradeOutcome upgraded = BringSchemaUpToDate(Db());
    ASSERT_TRUE(upgraded.ok) << upgraded.failure.toStdString();
    for (const Station station : {kOurs, kTheirs}) {
        Act(station, {IDNO}, [&](SaveDocument&) { return OpenedBy(station, id_), TRUE; });
        std::erase_if(told_[station], [](const Shown& shown) { return shown.type == (MB_YESNOCANCEL | MB_ICONQUESTION); });
        EXPECT_EQ(ShownBy(station).findings, kFindingsWithLine);
    }
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Prints(kOurs), kFindingsWithLine);
        EXPECT_EQ(Prints(kTheirs), kFindingsWithLine);
    }
    EXPECT_EQ(SideInTheDatabase().findings, kFindingsWithLine);
    ExpectOursKeptApartAndToldOnce(kFindingsStored);
    EXPECT_TRUE(told_[kTheirs].empty()) << told_[kTheirs].front().text;
}

// A workstation of an earlier build still running after the upgrade stores findings with its own
// statements, without a mark: that is its store, never the database put back. This workstation's
// next print or save takes it in silence and stores nothing of its own over it.
TEST_P(StudyVersionsTest, WhatAnEarlierBuildStoresAfterTheUpgradeIsItsStoreNeverARestore)
{
    enum class Road { Print, Save, OpenStudy };
    for (const Road road : {Road::Print, Road::Save, Road::OpenStudy}) {
        SCOPED_TRACE(int(road));
        id_ = StoreStudy();
        ASSERT_EQ(OpenedBy(kOurs, id_).findings, kFindingsStored);
        EditorCloses(kOurs, kFindingsWithLine);
        ASSERT_EQ(SideInTheDatabase().findings, kFindingsWithLine);
        // The earlier build takes our line out again.
        const QString studyMark = ReadStudyRowMarks(Db(), id_).studyMark;
        Query("DELETE FROM StudySideData WHERE EstudioID = ? AND Kind = 'findings'", {id_});
        Query("INSERT INTO StudySideData (EstudioID, StudyMark, Kind, Name, Data, Digest) VALUES (?, ?, 'findings', '', "
              "?, ?)",
              {id_, studyMark, QByteArray::fromStdString(kFindingsStored), QString::fromStdString(DigestOf(kFindingsStored))});
        told_[kOurs].clear();
        std::size_t toldOurs = 0;
        switch (road) {
        case Road::Print: Prints(kOurs); break;
        case Road::Save:
            WeCorrect(143);
            EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
            toldOurs = 1;  // saved
            break;
        case Road::OpenStudy:
            Act(kOurs, {IDNO}, [&](SaveDocument&) { return OpenedBy(kOurs, id_), TRUE; });
            std::erase_if(told_[kOurs], [](const Shown& shown) { return shown.type == (MB_YESNOCANCEL | MB_ICONQUESTION); });
            break;
        }
        EXPECT_EQ(SideInTheDatabase().findings, kFindingsStored);
        EXPECT_EQ(Prints(kOurs), kFindingsStored);
        EXPECT_EQ(SideInTheDatabase().findings, kFindingsStored);
        ASSERT_EQ(told_[kOurs].size(), toldOurs) << told_[kOurs].front().text;
        for (const Shown& shown : told_[kOurs])
            EXPECT_EQ(shown.text.find("brought back from an older copy"), std::string::npos) << shown.text;
    }
}

// Under the build before the history, which gave each store a mark and kept in its list of
// working copies the versions each copy saw, our editor stored F1, a copy of the database was
// taken, and our editor stored F2. The clinic upgraded, and the copy, taken back to that build's
// schema, was put back and brought up to date by the next start. Our Open Study (with that
// build's list) stores F2 again and says so, as that build did: what its list knew counts as the
// copy's history; our print (after the upgrade) says that the database lacks F2, and our save
// stores it again, as the version it was. Where a workstation of that build stored first
// after the put-back, nothing shows which came first: the database keeps its store, ours is kept
// aside, and we are told once.
TEST_P(StudyVersionsTest, APutBackAcrossTheUpgradeIsToldAndOursStoredAgainWhereNothingCameBetween)
{
    enum class Road { OpenStudy, Print };
    const std::string f1 = kFindingsOurs;
    const std::string f2 = "[Laudo]\r\nSave=Yes\r\nConclusion0=Ischaemia, revised\r\n";
    const std::string e = "[Laudo]\r\nSave=Yes\r\nConclusion0=Written on the earlier build\r\n";
    const bool pg = GetParam() == DatabaseEngine::PostgreSQL;
    for (const Road road : {Road::OpenStudy, Road::Print}) {
        for (const bool earlierStoresFirst : {false, true}) {
            SCOPED_TRACE(std::string(road == Road::OpenStudy ? "Open Study" : "a print") +
                         (earlierStoresFirst ? ", the earlier build storing first" : ""));
            id_ = StoreStudy(f1);
            const QString studyMark = ReadStudyRowMarks(Db(), id_).studyMark;
            const QString m1 = StoredKind(ReadStudySideVersions(Db(), id_, studyMark), StudySideKind::Findings).version;
            QString m2 = QStringLiteral("5b1e7d42-0c2a-4d6e-9f11-%1").arg(id_, 12, 10, QChar(u'0'));
            if (road == Road::Print) {
                // Stored here after the upgrade, then the copy put back.
                ASSERT_EQ(OpenedBy(kOurs, id_).findings, f1);
                EditorCloses(kOurs, f2);
                m2 = StoredKind(ReadStudySideVersions(Db(), id_, studyMark), StudySideKind::Findings).version;
                Query("UPDATE StudySideData SET Data = ?, Digest = ?, StoreMark = ? WHERE EstudioID = ? AND Kind = "
                      "'findings'",
                      {QByteArray::fromStdString(f1), QString::fromStdString(DigestOf(f1)), m1, id_});
            } else {
                // That build's list of working copies: our copy made from F2, having seen F1.
                Use(kOurs);
                zave::paths::WriteFileAtomically(CMervaneDoc::FindingsFilePath(id_), f2);
                WriteEarlierList(
                    roots_[kOurs] / "working-copies.db",
                    {QStringLiteral("CREATE TABLE copies (kind TEXT NOT NULL, study INTEGER NOT NULL, mark TEXT NOT "
                                    "NULL, made TEXT NOT NULL, digest TEXT NOT NULL, stamp TEXT NOT NULL, seen TEXT "
                                    "NOT NULL, PRIMARY KEY (kind, study)) STRICT, WITHOUT ROWID"),
                     QStringLiteral("CREATE TABLE notes (name TEXT NOT NULL PRIMARY KEY, value ANY) STRICT, "
                                    "WITHOUT ROWID"),
                     QStringLiteral("INSERT INTO notes (name, value) VALUES ('lines', 1)"),
                     QStringLiteral("INSERT INTO copies VALUES ('findings', %1, '%2', '%3', '%4', '', '%5 %3')")
                         .arg(QString::number(id_), studyMark, m2, QString::fromStdString(DigestOf(f2)), m1),
                     QStringLiteral("PRAGMA user_version = 1")});
                ASSERT_FALSE(HasFatalFailure());
            }
            // The copy put back, of that build's schema: a mark for each store, no history.
            for (const QString& sql : {QStringLiteral("DROP TRIGGER StudySideStoreOfEarlierBuild%1")
                                           .arg(pg ? QStringLiteral(" ON StudySideData") : QString()),
                                       pg ? QStringLiteral("DROP FUNCTION StudySideStoreOfEarlierBuild()") : QString(),
                                       QStringLiteral("DROP TABLE StudySideStores"),
                                       QStringLiteral("UPDATE SchemaVersion SET version = 10")}) {
                QSqlQuery query(Db().Handle());
                if (!sql.isEmpty()) {
                    ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
                }
            }
            const SchemaUpgradeOutcome upgraded = BringSchemaUpToDate(Db());
            ASSERT_TRUE(upgraded.ok) << upgraded.failure.toStdString();
            ASSERT_EQ(SideInTheDatabase().findings, f1);
            if (earlierStoresFirst) {
                Query("DELETE FROM StudySideData WHERE EstudioID = ? AND Kind = 'findings'", {id_});
                Query("INSERT INTO StudySideData (EstudioID, StudyMark, Kind, Name, Data, Digest, StoreMark) VALUES "
                      "(?, ?, 'findings', '', ?, ?, '0e4c1b9a-earlier-build-store')",
                      {id_, studyMark, QByteArray::fromStdString(e), QString::fromStdString(DigestOf(e))});
            }
            told_[kOurs].clear();
            if (road == Road::Print) {
                Prints(kOurs);
            } else {
                Act(kOurs, {IDNO}, [&](SaveDocument&) { return OpenedBy(kOurs, id_), TRUE; });
                std::erase_if(told_[kOurs], [](const Shown& shown) { return shown.type == (MB_YESNOCANCEL | MB_ICONQUESTION); });
            }
            const std::string kept = earlierStoresFirst ? e : f2;
            const std::string storedAgain = FormatResourceString(CMervaneDoc::kDatabaseOlderText, "the findings", id_);
            if (road == Road::Print && !earlierStoresFirst) {
                // A print writes nothing: it says what the database lacks, once, and the study's
                // save stores it again.
                EXPECT_EQ(SideInTheDatabase().findings, f1);
                ASSERT_EQ(told_[kOurs].size(), 1u);
                EXPECT_EQ(told_[kOurs][0].text,
                          FormatResourceString(CMervaneDoc::kSideHeldNotStoredText, "the findings", id_,
                                               DocOf(kOurs).HeldStudyNamed().c_str()));
                told_[kOurs].clear();
                EXPECT_EQ(Prints(kOurs), f2);
                EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
                EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
                ASSERT_EQ(told_[kOurs].size(), 1u);
                EXPECT_EQ(told_[kOurs][0].text, "Data saved correctly\n\n" + storedAgain);
                told_[kOurs].clear();
            }
            EXPECT_EQ(SideInTheDatabase().findings, kept);
            EXPECT_EQ(ShownBy(kOurs).findings, kept);
            if (earlierStoresFirst) {
                ExpectOursKeptApartAndToldOnce(f2);
            } else {
                EXPECT_TRUE(OurFindingsKeptAside().empty());
                if (road == Road::OpenStudy) {
                    ASSERT_EQ(told_[kOurs].size(), 1u);
                    EXPECT_EQ(told_[kOurs][0].text, storedAgain);
                }
                EXPECT_EQ(StoredKind(ReadStudySideVersions(Db(), id_, studyMark), StudySideKind::Findings).version, m2)
                    << "stored again as the version it was";
            }
            told_[kOurs].clear();
            EXPECT_EQ(Prints(kOurs), kept);
            EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
        }
    }
}

// Another workstation's list of working copies copied over ours, our copies staying: a line it
// wrote never makes our copy count as changed here. Our copy that differs from it is kept aside and
// we are told once; their findings stay in the database and on their workstation. Their list
// copied with their copies (a data root cloned whole) changes nothing and says nothing.
TEST_P(StudyVersionsTest, AListOfWorkingCopiesCopiedFromAnotherWorkstationNeverMakesACopyOurs)
{
    const std::string o1 = "[Laudo]\r\nSave=Yes\r\nConclusion0=Ours, first\r\n";
    const std::string o2 = "[Laudo]\r\nSave=Yes\r\nConclusion0=Ours, second\r\n";
    const auto copyTheirList = [&](bool withTheirCopies) {
        const fs::path from = roots_[kTheirs] / "working-copies.db", to = roots_[kOurs] / "working-copies.db";
        for (const char* suffix : {"", "-wal", "-shm"}) {
            fs::remove(to.string() + suffix);
            if (fs::exists(from.string() + suffix))
                fs::copy_file(from.string() + suffix, to.string() + suffix);
        }
        if (withTheirCopies) {
            Use(kTheirs);
            const std::string theirs = FileBytes(CMervaneDoc::FindingsFilePath(id_));
            Use(kOurs);
            zave::paths::WriteFileAtomically(CMervaneDoc::FindingsFilePath(id_), theirs);
        }
    };
    for (const bool withTheirCopies : {false, true}) {
        SCOPED_TRACE(withTheirCopies ? "with their copies" : "their list alone");
        id_ = StoreStudy();
        ASSERT_EQ(OpenedBy(kOurs, id_).findings, kFindingsStored);
        ASSERT_EQ(OpenedBy(kTheirs, id_).findings, kFindingsStored);
        EditorCloses(kOurs, o1);
        EditorCloses(kOurs, o2);
        ASSERT_EQ(Prints(kTheirs), o2);
        EditorCloses(kTheirs, kFindingsTheirs);
        ASSERT_EQ(SideInTheDatabase().findings, kFindingsTheirs);
        copyTheirList(withTheirCopies);
        told_[kOurs].clear();
        told_[kTheirs].clear();

        Act(kOurs, {IDNO}, [&](SaveDocument&) { return OpenedBy(kOurs, id_), TRUE; });
        std::erase_if(told_[kOurs], [](const Shown& shown) { return shown.type == (MB_YESNOCANCEL | MB_ICONQUESTION); });
        EXPECT_EQ(SideInTheDatabase().findings, kFindingsTheirs);
        EXPECT_EQ(ShownBy(kOurs).findings, kFindingsTheirs);
        const std::vector<fs::path> aside = OurFindingsKeptAside();
        if (withTheirCopies) {
            EXPECT_TRUE(aside.empty()) << aside.front();
            EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
        } else {
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(FileBytes(aside[0]), o2);
            // Told once, with why: the list that names the copy came from the other workstation.
            const std::string book = (roots_[kOurs] / "working-copies.db").string();
            ASSERT_EQ(told_[kOurs].size(), 1u);
            EXPECT_EQ(told_[kOurs][0].text,
                      DocOf(kOurs).KeptAsideText(CMervaneDoc::kCopyNotTheStudysText, StudySideKind::Findings, id_,
                                                 aside[0]) +
                          "\n\n" + FormatResourceString(CMervaneDoc::kBookOfAnotherText, book.c_str()) + " " +
                          FormatResourceString(CMervaneDoc::kBookOfAnotherWhyText));
            for (const fs::path& file : aside)
                fs::remove(file);
        }
        // Theirs stays theirs, and nobody is told anything more.
        told_[kOurs].clear();
        EXPECT_EQ(OpenedBy(kTheirs, id_).findings, kFindingsTheirs);
        ExpectEveryPrintShowsInSilence(kFindingsTheirs);
    }
}

// Our findings were written here and not stored (the editor's store failed); a print leaves them
// for their own store, and the save stores them. From then on our copy is in step: their
// correction over ours reaches our next print in silence, with nothing kept aside.
TEST_P(StudyVersionsTest, FindingsLeftForTheSaveAreInStepOnceItStoresThem)
{
    id_ = StoreStudy();
    ASSERT_EQ(OpenedBy(kOurs, id_).findings, kFindingsStored);
    ASSERT_EQ(OpenedBy(kTheirs, id_).findings, kFindingsStored);
    OurFindingsNotStored(kFindingsOurs);
    EXPECT_EQ(Prints(kOurs), kFindingsOurs);
    EXPECT_EQ(SideInTheDatabase().findings, kFindingsStored);
    EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
    ASSERT_EQ(SideInTheDatabase().findings, kFindingsOurs);
    ASSERT_EQ(Prints(kTheirs), kFindingsOurs);
    EditorCloses(kTheirs, kFindingsTheirs);
    told_[kOurs].clear();
    told_[kTheirs].clear();
    ExpectEveryPrintShowsInSilence(kFindingsTheirs);
    EXPECT_TRUE(OurFindingsKeptAside().empty()) << OurFindingsKeptAside().front();
}

INSTANTIATE_TEST_SUITE_P(Engines, StudyVersionsTest, ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL),
                         EngineName);

// ---- a database back from an older copy ------------------------------------------------------

// The study saved with findings, the server's data copied, the study saved again with other
// findings, and the older copy put back: the other workstation opens the older rows with the
// older findings, and our next save replaces that version of ours without a question.
TEST_P(StudyVersionsRestoreTest, AnOlderCopyPutBackShowsItsRowsWithItsFindingsAndOurNextSaveReplacesIt)
{
    const auto editAndSave = [this](const std::string& findings, int systolic) {
        EditorCloses(kOurs, findings);
        return Act(kOurs, {}, [systolic](SaveDocument& doc) {
            RecoveryOf(doc).systolic = systolic;
            doc.SetStudyChanged(TRUE);
            return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
        });
    };
    const std::string olderFindings = kFindingsOurs;
    const std::string newerFindings = "[Laudo]\r\nSave=Yes\r\nConclusion0=Ischaemia, revised\r\n";
    id_ = StoreStudy();
    ASSERT_EQ(OpenedBy(kOurs, id_).findings, kFindingsStored);
    Use(kOurs);
    version_ = RowVersion();

    ASSERT_TRUE(editAndSave(olderFindings, 141));
    const QString older = RowVersion();
    Restart(nullptr);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(editAndSave(newerFindings, 142));
    const QString newer = RowVersion();
    EXPECT_NE(newer, older);
    Restart("older");
    ASSERT_FALSE(HasFatalFailure());
    const Shown saved{"Data saved correctly", MB_OK};
    EXPECT_EQ(told_[kOurs].size(), 2u);

    // The older rows with the older findings, together, and the signal files they name: the
    // newer save left them in their place, and the other workstation opens the study whole.
    Use(kOurs);
    EXPECT_EQ(RowVersion(), older);
    EXPECT_EQ(StoredSystolics(), (std::vector<int>{120, 130, 150, 141}));
    EXPECT_EQ(SideInTheDatabase(), (SideKept{olderFindings, kMarksStored, kBeatsStored}));
    Use(kTheirs);
    app.messages.clear();
    EXPECT_EQ(OpenedBy(kTheirs, id_), (SideKept{olderFindings, kMarksStored, kBeatsStored}));
    EXPECT_EQ(RecoveryOf(DocOf(kTheirs)).systolic, 141);
    EXPECT_FALSE(DocOf(kTheirs).IsOpenedWithoutSignal());
    EXPECT_TRUE(app.messages.empty()) << app.messages.front();

    // Our next save, with nothing changed since our last one: the row and the findings hold
    // older versions of ours, which it replaces without a question, telling what happened.
    told_[kOurs].clear();
    EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) {
        doc.SetStudyChanged(TRUE);
        return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
    }));
    ASSERT_EQ(told_[kOurs].size(), 1u);
    EXPECT_EQ(told_[kOurs][0].text,
              saved.text + "\n\nThe database was brought back from an older copy of itself: it kept an earlier version of "
                           "the values of study " + std::to_string(id_) +
                  " than this workstation had stored. This workstation's version is stored again.\n\n" +
                  FormatResourceString(CMervaneDoc::kDatabaseOlderText, "the findings", id_));
    const QString replaced = RowVersion();
    EXPECT_NE(replaced, older);
    EXPECT_NE(replaced, newer);
    EXPECT_TRUE(Doc().GetHeldStudy().KnownVersions().count(replaced));
    EXPECT_EQ(StoredSystolics(), (std::vector<int>{120, 130, 150, 142}));
    EXPECT_EQ(SideInTheDatabase(), (SideKept{newerFindings, kMarksStored, kBeatsStored}));
    EXPECT_EQ(StudiesOfThePatient(), 1);
    // The files the newer save wrote are named by no row now: the next start sets them aside.
    ExpectOneSaveAndNoMissingFile(false);
    EXPECT_EQ(OpenedBy(kTheirs, id_), (SideKept{newerFindings, kMarksStored, kBeatsStored}));
    EXPECT_EQ(RecoveryOf(DocOf(kTheirs)).systolic, 142);
    EXPECT_EQ(OpenedBy(kOurs, id_), (SideKept{newerFindings, kMarksStored, kBeatsStored}));
}

// A database put back from a copy is no other workstation: findings this workstation stored that
// the copy lacks are stored again, over the older ones, when its editor closes or when the study
// is opened again with its copy unchanged, and the user is told what happened. Nothing goes to a
// file kept aside.
TEST_P(StudyVersionsRestoreTest, FindingsStoredHereThatACopyPutBackLacksAreStoredAgainAndToldSo)
{
    const std::string first = "[Laudo]\r\nSave=Yes\r\nConclusion0=First line\r\n";
    const std::string both = "[Laudo]\r\nSave=Yes\r\nConclusion0=First line\r\nConclusion1=Second line\r\n";
    id_ = StoreStudy();
    ASSERT_EQ(OpenedBy(kOurs, id_).findings, kFindingsStored);
    Use(kOurs);
    Restart(nullptr);  // the copy holds the findings as stored
    ASSERT_FALSE(HasFatalFailure());
    EditorCloses(kOurs, first);
    ASSERT_EQ(SideInTheDatabase().findings, first);
    const std::string told = FormatResourceString(CMervaneDoc::kDatabaseOlderText, "the findings", id_);
    ASSERT_EQ(told.rfind("The database was brought back from an older copy of itself: it kept an earlier version of "
                         "the findings of study",
                         0),
              0u);
    const auto keptAside = [&] {
        std::vector<fs::path> aside;
        for (const fs::directory_entry& entry : fs::directory_iterator(CMervaneDoc::FindingsFilePath(id_).parent_path()))
            if (entry.path().filename().string().find("-here-") != std::string::npos)
                aside.push_back(entry.path());
        return aside;
    };

    // The copy put back; our editor closes with both lines.
    Restart("older");
    ASSERT_FALSE(HasFatalFailure());
    told_[kOurs].clear();
    EditorCloses(kOurs, both);
    ASSERT_EQ(told_[kOurs].size(), 1u);
    EXPECT_EQ(told_[kOurs][0].text, told);
    EXPECT_EQ(told_[kOurs][0].type, UINT(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(SideInTheDatabase().findings, both);
    EXPECT_EQ(FileBytes(CMervaneDoc::FindingsFilePath(id_)), both);
    EXPECT_TRUE(keptAside().empty());

    // Put back once more: Open Study finds our copy as we stored it, and stores it again.
    Restart("older");
    ASSERT_FALSE(HasFatalFailure());
    told_[kOurs].clear();
    Act(kOurs, {IDNO}, [&](SaveDocument&) { return OpenedBy(kOurs, id_), TRUE; });
    std::erase_if(told_[kOurs], [](const Shown& shownText) { return shownText.type == (MB_YESNOCANCEL | MB_ICONQUESTION); });
    ASSERT_EQ(told_[kOurs].size(), 1u);
    EXPECT_EQ(told_[kOurs][0].text, told);
    EXPECT_EQ(SideInTheDatabase().findings, both);
    EXPECT_EQ(ShownBy(kOurs).findings, both);
    EXPECT_TRUE(keptAside().empty());
    // The other workstation shows them too.
    EXPECT_EQ(OpenedBy(kTheirs, id_).findings, both);
}

INSTANTIATE_TEST_SUITE_P(Server, StudyVersionsRestoreTest, ::testing::Values(DatabaseEngine::PostgreSQL), EngineName);

// ---- a database put back from any earlier copy, on either engine ------------------------------

// However many stores ago the copy put back was taken, or from before this workstation first
// opened the study, the database is known as older: what this workstation held is stored again
// and the user is told, on every road it meets the database by. Where another workstation stored
// after the copy was put back, or the copy put back holds a version stored beside ours (the second
// of two put back in a row), which came first cannot be told: both are kept, theirs in the
// database and ours aside, and our user is told. The prints that follow, on either workstation,
// change nothing.
// Our list of working copies as the build before wrote it (its second version): the findings'
// line with the latest 64 versions of the database's history of its version, no more.
void WriteEarlierBuildsListFor(const fs::path& root, CZaveDatabase& db, int id)
{
    const QString studyMark = ReadStudyRowMarks(db, id).studyMark;
    const QString made = StoredKind(ReadStudySideVersions(db, id, studyMark), StudySideKind::Findings).version;
    std::vector<QString> history = ReadStudySideHistory(db, id, studyMark, StudySideKind::Findings, made);
    ASSERT_GT(history.size(), 64u);
    history.erase(history.begin(), history.end() - 64);
    QStringList lineage;
    for (const QString& version : history)
        lineage << version;
    const std::string bytes = zave::testing::ReadFile(CMervaneDoc::FindingsFilePath(id));
    WriteEarlierList(
        root / "working-copies.db",
        {QStringLiteral("CREATE TABLE copies (kind TEXT NOT NULL, study INTEGER NOT NULL, mark TEXT NOT NULL, made "
                        "TEXT NOT NULL, digest TEXT NOT NULL, stamp TEXT NOT NULL, seen TEXT NOT NULL, made_order "
                        "INTEGER NOT NULL DEFAULT 0, made_order_of TEXT NOT NULL DEFAULT '', made_lineage TEXT NOT "
                        "NULL DEFAULT '', PRIMARY KEY (kind, study)) STRICT, WITHOUT ROWID"),
         QStringLiteral("CREATE TABLE notes (name TEXT NOT NULL PRIMARY KEY, value ANY) STRICT, WITHOUT ROWID"),
         QStringLiteral("INSERT INTO notes (name, value) VALUES ('lines', 1)"),
         QStringLiteral("INSERT INTO copies VALUES ('findings', %1, '%2', '%3', '%4', '', '', 42, '%3', '%5')")
             .arg(QString::number(id), studyMark, made, QString::fromStdString(DigestOf(bytes)), lineage.join(u' ')),
         QStringLiteral("PRAGMA user_version = 2")});
}

TEST_P(StudyVersionsPutBackTest, ADatabasePutBackFromAnyEarlierCopyIsKnownAsOlder)
{
    enum class Before { OurStores, TwoPutBacksInARow, BeforeWeOpened, ThenTheyStore };
    enum class Road { OpenStudy, Print, EditorCloses };
    const struct {
        const char* what;
        Before before;
        int stores;  // ours, after the copy was taken
        Road road;
        int storedBefore = 0;            // ours, before the copy was taken
        bool historyForgotten = false;   // our list of working copies then knows our version only
        // Our list as the build before kept it, the latest 64 versions of the history at most, and
        // the program started again under this one before the copy is put back.
        bool earlierBuildsList = false;
    } cases[] = {
        {"one store ago, then Open Study", Before::OurStores, 1, Road::OpenStudy},
        {"eight stores ago, then a print", Before::OurStores, 8, Road::Print},
        {"twelve stores ago, then our editor's close", Before::OurStores, 12, Road::EditorCloses},
        {"seventy stores ago, then a print", Before::OurStores, 70, Road::Print},
        {"seventy stores ago, our list as the build before kept it, then Open Study", Before::OurStores, 70,
         Road::OpenStudy, 0, false, true},
        {"two put back in a row, then Open Study", Before::TwoPutBacksInARow, 1, Road::OpenStudy},
        {"two put back in a row after seventy stores, then Open Study", Before::TwoPutBacksInARow, 1, Road::OpenStudy,
         70},
        {"two put back in a row, our list knowing only our version, then Open Study", Before::TwoPutBacksInARow, 1,
         Road::OpenStudy, 0, true},
        {"from before we first opened the study, then a print", Before::BeforeWeOpened, 0, Road::Print},
        {"put back, then their editor's close, then Open Study", Before::ThenTheyStore, 2, Road::OpenStudy},
        {"put back, then their editor's close, then a print", Before::ThenTheyStore, 1, Road::Print},
    };
    const std::string theirs = "[Laudo]\r\nSave=Yes\r\nConclusion0=Theirs\r\n";
    const std::string editedNow = "[Laudo]\r\nSave=Yes\r\nConclusion0=Written after the put back\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        id_ = StoreStudy();
        if (c.before != Before::BeforeWeOpened) {
            ASSERT_EQ(OpenedBy(kOurs, id_).findings, kFindingsStored);
        }
        ASSERT_EQ(OpenedBy(kTheirs, id_).findings, kFindingsStored);
        std::string ours = kFindingsStored;
        int written = 0;
        const auto weStore = [&](int times) {
            for (int i = 0; i < times; ++i) {
                ours = "[Laudo]\r\nSave=Yes\r\nConclusion0=Ours, version " + std::to_string(++written) + "\r\n";
                EditorCloses(kOurs, ours);
            }
        };
        weStore(c.storedBefore);
        CopyDatabase("first");
        ASSERT_FALSE(HasFatalFailure());
        switch (c.before) {
        case Before::OurStores: weStore(c.stores); break;
        case Before::TwoPutBacksInARow:
            // They follow what is stored, then write over it.
            ASSERT_EQ(Prints(kTheirs), ours);
            EditorCloses(kTheirs, theirs);
            CopyDatabase("second");
            PutBack("first");
            weStore(c.stores);
            break;
        case Before::BeforeWeOpened:
            EditorCloses(kTheirs, theirs);
            ASSERT_EQ(OpenedBy(kOurs, id_).findings, theirs);
            ours = theirs;
            break;
        case Before::ThenTheyStore: weStore(c.stores); break;
        }
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(SideInTheDatabase().findings, ours);
        if (c.earlierBuildsList) {
            Use(kOurs);
            WriteEarlierBuildsListFor(roots_[kOurs], Db(), id_);
            ASSERT_FALSE(HasFatalFailure());
            // The start under this build completes the list's histories from the database's.
            Use(kOurs);
            SaveDocument restarted;
        }
        PutBack(c.before == Before::TwoPutBacksInARow ? "second" : "first");
        ASSERT_FALSE(HasFatalFailure());
        const std::string putBack = SideInTheDatabase().findings;
        ASSERT_NE(putBack, ours);
        if (c.before == Before::ThenTheyStore)
            EditorCloses(kTheirs, theirs);
        if (c.historyForgotten) {
            Use(kOurs);
            CWorkingCopyBook book;
            std::optional<TWorkingCopy> line = book.Find(StudySideKind::Findings, id_);
            ASSERT_TRUE(line);
            line->lineage = {line->made};
            book.Record(StudySideKind::Findings, id_, *line);
        }
        told_[kOurs].clear();
        told_[kTheirs].clear();

        const bool apart = c.before == Before::ThenTheyStore || c.before == Before::TwoPutBacksInARow;
        std::string expected = apart ? theirs : ours;
        switch (c.road) {
        case Road::OpenStudy:
            Act(kOurs, {IDNO}, [&](SaveDocument&) { return OpenedBy(kOurs, id_), TRUE; });
            std::erase_if(told_[kOurs], [](const Shown& shown) { return shown.type == (MB_YESNOCANCEL | MB_ICONQUESTION); });
            break;
        case Road::Print:
            Prints(kOurs);
            if (!apart) {
                // A print writes nothing: it says once what the database lacks, and the study's
                // save stores it again, saying what it stored (checked below as Open Study's).
                EXPECT_EQ(SideInTheDatabase().findings, putBack);
                ASSERT_EQ(told_[kOurs].size(), 1u);
                EXPECT_EQ(told_[kOurs][0].text, FormatResourceString(CMervaneDoc::kSideHeldNotStoredText, "the findings",
                                                                     id_, DocOf(kOurs).HeldStudyNamed().c_str()));
                told_[kOurs].clear();
                EXPECT_TRUE(Act(kOurs, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); }));
                const std::string saved = "Data saved correctly\n\n";
                ASSERT_EQ(told_[kOurs].size(), 1u);
                ASSERT_EQ(told_[kOurs][0].text.substr(0, saved.size()), saved);
                told_[kOurs][0].text.erase(0, saved.size());
            }
            break;
        case Road::EditorCloses:
            EditorCloses(kOurs, editedNow);
            expected = editedNow;
            break;
        }
        EXPECT_EQ(SideInTheDatabase().findings, expected);
        EXPECT_EQ(ShownBy(kOurs).findings, expected);
        const std::vector<fs::path> aside = OurFindingsKeptAside();
        if (apart) {
            ExpectOursKeptApartAndToldOnce(ours);
        } else {
            ASSERT_EQ(told_[kOurs].size(), 1u);
            EXPECT_TRUE(aside.empty()) << aside.front();
            // Their findings, which we only showed, are never called ours.
            const UINT text = c.before == Before::BeforeWeOpened ? CMervaneDoc::kDatabaseOlderThanShownText
                                                                 : CMervaneDoc::kDatabaseOlderText;
            EXPECT_EQ(told_[kOurs][0].text, FormatResourceString(text, "the findings", id_));
        }
        EXPECT_TRUE(told_[kTheirs].empty()) << told_[kTheirs].front().text;
        // Every print after it, on either workstation, shows what is kept, stores nothing and
        // says nothing.
        told_[kOurs].clear();
        ExpectEveryPrintShowsInSilence(expected);
        EXPECT_EQ(OurFindingsKeptAside().size(), aside.size());
    }
}

// The night's copy of the database is put back after our physician wrote findings and theirs,
// following, corrected them. Whichever workstation meets the database first, by Open Study or by
// a print and the save its message asks for, the version it held is stored again as the version
// it was, with the history it came from: the first to meet the database is told it went back; the
// other then places what it finds, taking the correction or storing it again in turn. Once both
// have met it the database holds the correction, both show it, and nothing is kept aside.
TEST_P(StudyVersionsPutBackTest, AfterAPutBackTheNewestFindingsComeBackWhicheverWorkstationMeetsItFirst)
{
    enum class Road { OpenStudy, Print };
    for (const Station first : {kOurs, kTheirs}) {
        for (const Road road : {Road::OpenStudy, Road::Print}) {
            SCOPED_TRACE(std::string(first == kOurs ? "we meet it first" : "they meet it first") +
                         (road == Road::OpenStudy ? ", by Open Study" : ", by a print"));
            id_ = StoreStudy();
            ASSERT_EQ(OpenedBy(kOurs, id_).findings, kFindingsStored);
            ASSERT_EQ(OpenedBy(kTheirs, id_).findings, kFindingsStored);
            CopyDatabase("night");
            ASSERT_FALSE(HasFatalFailure());
            EditorCloses(kOurs, kFindingsOurs);
            ASSERT_EQ(Prints(kTheirs), kFindingsOurs);
            EditorCloses(kTheirs, kFindingsTheirs);
            ASSERT_EQ(SideInTheDatabase().findings, kFindingsTheirs);
            PutBack("night");
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_EQ(SideInTheDatabase().findings, kFindingsStored);
            told_[kOurs].clear();
            told_[kTheirs].clear();
            const auto meet = [&](Station station) {
                if (road == Road::Print) {
                    // A print writes nothing: where the database lacks what it shows, it says so
                    // and the study counts as changed, and the user saves it.
                    Prints(station);
                    if (DocOf(station).IsStudyChanged())
                        Act(station, {}, [](SaveDocument& doc) { return BOOL(doc.SaveStudy() == SaveOutcome::Stored); });
                    return;
                }
                Act(station, {IDNO}, [&](SaveDocument&) { return OpenedBy(station, id_), TRUE; });
                std::erase_if(told_[station],
                              [](const Shown& shown) { return shown.type == (MB_YESNOCANCEL | MB_ICONQUESTION); });
            };
            const Station second = first == kOurs ? kTheirs : kOurs;
            meet(first);
            meet(second);
            EXPECT_EQ(SideInTheDatabase().findings, kFindingsTheirs);
            // Each shows what it held when it met the database, until it meets it again.
            EXPECT_EQ(ShownBy(second).findings, kFindingsTheirs);
            EXPECT_EQ(ShownBy(first).findings, first == kOurs ? kFindingsOurs : kFindingsTheirs);
            for (const Station station : {kOurs, kTheirs})
                EXPECT_TRUE(FindingsKeptAsideBy(station).empty());
            // Told that the database went back: the first to meet it, and we as well where we stored
            // again after them the version they had written over.
            const std::string wentBack = FormatResourceString(CMervaneDoc::kDatabaseOlderText, "the findings", id_);
            const auto toldWentBack = [&](Station station) {
                if (road == Road::OpenStudy) {
                    ASSERT_EQ(told_[station].size(), 1u);
                    EXPECT_EQ(told_[station][0].text, wentBack);
                    return;
                }
                ASSERT_EQ(told_[station].size(), 2u);
                EXPECT_EQ(told_[station][0].text,
                          FormatResourceString(CMervaneDoc::kSideHeldNotStoredText, "the findings", id_,
                                               DocOf(station).HeldStudyNamed().c_str()));
                EXPECT_EQ(told_[station][1].text, "Data saved correctly\n\n" + wentBack);
            };
            toldWentBack(first);
            if (first == kOurs) {
                toldWentBack(kTheirs);
            } else {
                EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
            }
            told_[kOurs].clear();
            told_[kTheirs].clear();
            for (int round = 0; round < 2; ++round) {
                EXPECT_EQ(Prints(kOurs), kFindingsTheirs);
                EXPECT_EQ(Prints(kTheirs), kFindingsTheirs);
            }
            EXPECT_EQ(SideInTheDatabase().findings, kFindingsTheirs);
            EXPECT_TRUE(told_[kOurs].empty() && told_[kTheirs].empty());
            for (const Station station : {kOurs, kTheirs})
                EXPECT_TRUE(FindingsKeptAsideBy(station).empty());
        }
    }
}

// Three workstations. C writes findings and we print them; the night's copy, from before C wrote,
// is put back, and B writes over what it holds. Our print keeps C's findings aside, saying whose
// they are; our physician then writes over B's. C's findings must not count as written over by
// ours: C's next print keeps them aside on C, where they were written, and tells C's user.
TEST_P(StudyVersionsPutBackTest, FindingsAWorkstationOnlyHeldNeverMakeTheirAuthorsCopyGiveWayUntold)
{
    const Station kThird = Station(2);
    zave::testing::TempDir thirdRoot;
    AddStation(kThird, thirdRoot.path() / "zave");
    const std::string byC = "[Laudo]\r\nSave=Yes\r\nConclusion0=Written on C\r\n";
    const std::string byB = "[Laudo]\r\nSave=Yes\r\nConclusion0=Written on B\r\n";
    const std::string byUs = "[Laudo]\r\nSave=Yes\r\nConclusion0=Written here over B\r\n";
    id_ = StoreStudy();
    for (const Station station : {kOurs, kTheirs, kThird})
        ASSERT_EQ(OpenedBy(station, id_).findings, kFindingsStored);
    CopyDatabase("night");
    ASSERT_FALSE(HasFatalFailure());
    EditorCloses(kThird, byC);
    ASSERT_EQ(Prints(kOurs), byC);
    PutBack("night");
    ASSERT_FALSE(HasFatalFailure());
    EditorCloses(kTheirs, byB);
    ASSERT_EQ(SideInTheDatabase().findings, byB);
    for (const Station station : {kOurs, kTheirs, kThird})
        told_[station].clear();

    // We only held C's findings: kept aside here, and never called ours.
    EXPECT_EQ(Prints(kOurs), byB);
    const std::vector<fs::path> oursAside = OurFindingsKeptAside();
    ASSERT_EQ(oursAside.size(), 1u);
    EXPECT_EQ(FileBytes(oursAside[0]), byC);
    ASSERT_EQ(told_[kOurs].size(), 1u);
    EXPECT_EQ(told_[kOurs][0].text, DocOf(kOurs).KeptAsideText(CMervaneDoc::kCopyHeldApartText,
                                                                StudySideKind::Findings, id_, oursAside[0]));
    EditorCloses(kOurs, byUs);
    ASSERT_EQ(SideInTheDatabase().findings, byUs);

    // C's own findings are kept on C, and C is told.
    EXPECT_EQ(Prints(kThird), byUs);
    const std::vector<fs::path> cAside = FindingsKeptAsideBy(kThird);
    ASSERT_EQ(cAside.size(), 1u);
    EXPECT_EQ(FileBytes(cAside[0]), byC);
    ASSERT_EQ(told_[kThird].size(), 1u);
    EXPECT_EQ(told_[kThird][0].text,
              DocOf(kThird).KeptAsideText(CMervaneDoc::kCopyApartText, StudySideKind::Findings, id_, cAside[0]));
    // From then on every print shows what is kept, and says nothing.
    for (const Station station : {kOurs, kTheirs, kThird})
        told_[station].clear();
    for (const Station station : {kOurs, kTheirs, kThird})
        EXPECT_EQ(Prints(station), byUs);
    for (const Station station : {kOurs, kTheirs, kThird})
        EXPECT_TRUE(told_[station].empty()) << told_[station].front().text;
    EXPECT_EQ(SideInTheDatabase().findings, byUs);
}

// ---- a workstation of the previous build beside this one --------------------------------------

// A workstation of the previous build on the same database, through that build's statements and
// its rule, with its working copy of the findings in memory. That build orders each store by the
// database's clock in microseconds, never before the latest; its copy remembers the order of its
// version and the latest 64 marks of the history it came from. Meeting a version that is not its
// copy's where the history lost its copy's, it compares orders: one stored at or after its own was
// stored on a copy put back, and both are kept (its copy aside, its user told); one stored before
// its own is what the database held before, put back, and its copy, unchanged, is stored again
// over it, that version kept aside first where its copy's lineage does not hold it (a full lineage
// is taken to hold every version: then it is kept nowhere).
class PreviousBuildDesk {
public:
    // What its Open Study does with a copy unchanged since it was made.
    enum class Opening {
        Keeps,
        TakesTheirs,
        StoresOursAgain,
        KeepsTheirsAsideAndStoresOurs,
        KeepsOursAsideAndTakesTheirs
    };

    PreviousBuildDesk(CZaveDatabase& db, int study, QString studyMark)
        : m_db(db), m_study(study), m_studyMark(std::move(studyMark))
    {
    }
    // Its Open Study: the copy takes what the database keeps.
    void Opens() { Follow(Read()); }
    // Its report editor closes with `findings`: its store.
    void Stores(const std::string& findings)
    {
        copy = findings;
        const QString mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString clock =
            m_db.GetEngine() == DatabaseEngine::PostgreSQL
                ? QStringLiteral("GREATEST(CAST(EXTRACT(EPOCH FROM clock_timestamp()) * 1000000 AS BIGINT), "
                                 "COALESCE(MAX(StoreOrder), 0) + 1)")
                : QStringLiteral("MAX(CAST((julianday('now') - 2440587.5) * 86400000000.0 AS INTEGER), "
                                 "COALESCE(MAX(StoreOrder), 0) + 1)");
        CZaveDatabase::Transaction transaction(m_db);
        Run(QStringLiteral("INSERT INTO StudySideStores (EstudioID, StudyMark, Kind, StoreMark, StoreOrder) SELECT "
                           "CAST(? AS integer), CAST(? AS varchar), 'findings', CAST(? AS varchar), %1 FROM "
                           "StudySideStores WHERE EstudioID = ? AND Kind = 'findings'")
                .arg(clock),
            {m_study, m_studyMark, mark, m_study});
        Run(QStringLiteral("DELETE FROM StudySideData WHERE EstudioID = ? AND Kind = 'findings'"), {m_study});
        Run(QStringLiteral("INSERT INTO StudySideData (EstudioID, StudyMark, Kind, Name, Data, Digest, StoreMark) "
                           "VALUES (?, ?, 'findings', '', ?, ?, ?)"),
            {m_study, m_studyMark, QByteArray::fromStdString(findings), QString::fromStdString(DigestOf(findings)),
             mark});
        transaction.Commit();
        Follow(Read());
    }
    // Its next Open Study, the copy unchanged since it was made or stored.
    Opening OpensAgain()
    {
        const Stored stored = Read();
        if (stored.findings == copy)
            return Opening::Keeps;
        switch (Classify(stored)) {
        case By::Made: return Opening::Keeps;
        case By::Another: Follow(stored); return Opening::TakesTheirs;
        case By::Older: Stores(copy); return Opening::StoresOursAgain;
        case By::OlderBeside:
            keptAside = stored.findings;
            Stores(copy);
            return Opening::KeepsTheirsAsideAndStoresOurs;
        case By::OlderThenAnother:
            keptAside = copy;
            Follow(stored);
            return Opening::KeepsOursAsideAndTakesTheirs;
        }
        return Opening::Keeps;
    }

    std::string copy;                       // its working copy's bytes
    std::optional<std::string> keptAside;   // what it kept aside, its user told

private:
    struct Stored {
        QString version;
        qint64 order = 0;
        std::vector<QString> history;
        std::string findings;
    };
    enum class By { Made, Older, Another, OlderThenAnother, OlderBeside };
    static constexpr std::size_t kLineageKept = 64;

    QSqlQuery Run(const QString& sql, const QVariantList& values)
    {
        QSqlQuery query(m_db.Handle());
        EXPECT_TRUE(query.prepare(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        for (const QVariant& value : values)
            query.addBindValue(value);
        EXPECT_TRUE(query.exec()) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return query;
    }
    Stored Read()
    {
        CZaveDatabase::Transaction transaction(m_db);
        Stored stored;
        QSqlQuery rows = Run(QStringLiteral("SELECT StoreMark, Data FROM StudySideData WHERE EstudioID = ? AND "
                                            "StudyMark = ? AND Kind = 'findings'"),
                             {m_study, m_studyMark});
        if (rows.next()) {
            stored.version = rows.value(0).toString();
            stored.findings = rows.value(1).toByteArray().toStdString();
        }
        QSqlQuery history = Run(QStringLiteral("SELECT StoreMark, StoreOrder FROM StudySideStores WHERE EstudioID = ? "
                                               "AND StudyMark = ? AND Kind = 'findings' ORDER BY StoreOrder"),
                                {m_study, m_studyMark});
        while (history.next()) {
            stored.history.push_back(history.value(0).toString());
            if (stored.history.back() == stored.version)
                stored.order = history.value(1).toLongLong();
        }
        transaction.Commit();
        return stored;
    }
    void Follow(const Stored& stored)
    {
        copy = stored.findings;
        m_made = stored.version;
        m_madeOrder = stored.order;
        const std::size_t from = stored.history.size() > kLineageKept ? stored.history.size() - kLineageKept : 0;
        m_lineage.assign(stored.history.begin() + std::ptrdiff_t(from), stored.history.end());
    }
    By Classify(const Stored& stored) const
    {
        const auto holds = [](const std::vector<QString>& marks, const QString& mark) {
            return std::find(marks.begin(), marks.end(), mark) != marks.end();
        };
        if (stored.version == m_made)
            return By::Made;
        if (m_made.isEmpty() || holds(stored.history, m_made))
            return By::Another;
        if (stored.version.isEmpty())
            return By::Older;
        if (m_madeOrder <= 0)
            return By::Another;
        if (stored.order >= m_madeOrder)
            return By::OlderThenAnother;
        const bool mayDescend =
            m_lineage.empty() || m_lineage.size() >= kLineageKept || holds(m_lineage, stored.version);
        return stored.order <= 0 || mayDescend ? By::Older : By::OlderBeside;
    }

    CZaveDatabase& m_db;
    int m_study;
    QString m_studyMark;
    QString m_made;
    qint64 m_madeOrder = 0;
    std::vector<QString> m_lineage;
};

// Our workstation and one of the previous build both hold the findings the database keeps; a copy
// of the database is taken. The previous build's editor stores its findings, the copy is put back,
// and ours stores our findings. The previous build's next Open Study finds ours stored after its
// own: ours stays in the database, and its findings are kept aside there, its user told. Also
// where it stored 63 times before, so that its lineage is full. Our workstation prints ours in
// silence, and nothing of ours is kept aside.
TEST_P(StudyVersionsPutBackTest, APreviousBuildBesideOursWritesNothingOverOurStoreAfterAPutBack)
{
    const std::string theirs = "[Laudo]\r\nSave=Yes\r\nConclusion0=Written on the previous build\r\n";
    const std::string ours = "[Laudo]\r\nSave=Yes\r\nConclusion0=Written here after the put back\r\n";
    for (const int earlierStores : {0, 63}) {
        SCOPED_TRACE(std::to_string(earlierStores) + " stores of the previous build before");
        id_ = StoreStudy();
        PreviousBuildDesk previous(Db(), id_, ReadStudyRowMarks(Db(), id_).studyMark);
        previous.Opens();
        for (int i = 1; i <= earlierStores; ++i)
            previous.Stores("[Laudo]\r\nSave=Yes\r\nConclusion0=Version " + std::to_string(i) + "\r\n");
        const std::string held = previous.copy;
        ASSERT_EQ(OpenedBy(kOurs, id_).findings, held);
        CopyDatabase("before-theirs");
        ASSERT_FALSE(HasFatalFailure());
        previous.Stores(theirs);
        ASSERT_EQ(SideInTheDatabase().findings, theirs);
        PutBack("before-theirs");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(SideInTheDatabase().findings, held);
        told_[kOurs].clear();
        EditorCloses(kOurs, ours);
        ASSERT_EQ(SideInTheDatabase().findings, ours);

        EXPECT_EQ(previous.OpensAgain(), PreviousBuildDesk::Opening::KeepsOursAsideAndTakesTheirs);
        EXPECT_EQ(previous.keptAside, theirs);
        EXPECT_EQ(previous.copy, ours);
        EXPECT_EQ(SideInTheDatabase().findings, ours);
        EXPECT_EQ(previous.OpensAgain(), PreviousBuildDesk::Opening::Keeps);
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(Prints(kOurs), ours);
        EXPECT_EQ(SideInTheDatabase().findings, ours);
        EXPECT_TRUE(told_[kOurs].empty()) << told_[kOurs].front().text;
        EXPECT_TRUE(OurFindingsKeptAside().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, StudyVersionsPutBackTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), EngineName);


}  // namespace
}  // namespace document_test
