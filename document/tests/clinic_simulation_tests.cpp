// A simulated clinic: two or three workstations with one stored study open on one database. On
// each in turn the physician writes findings (stored as the report editor closes, or left in the
// working copy for a later save, Open Study or close to store), the marks are changed (saved
// then, or left in the document), the study is printed, opened again, its values corrected and
// saved, the program closed and started again; the database is copied as a backup (with the
// study's signal files, and the acting workstation's own data: its book of working copies, its
// working copies and the copies it kept aside) and any earlier copy put back; a workstation's own
// data is put back from an earlier copy of itself, or another workstation's book is copied over
// its own, its copies staying, while its program is stopped. Every question takes a seeded answer
// among its buttons (the roads below take the default button's). A seed makes the history again.
//
// What the clinic keeps of the findings and of the marks is judged from outside, kind by kind, by
// the bytes the database keeps, each workstation's working copies (for the marks, also what its
// document holds and has not saved), the copies kept aside and what each user was told, against
// a model of who wrote which version over which. A version is written over by a later one only
// where its author's copy held it when the later one was written (a print or an Open Study that
// only showed it elsewhere writes nothing over it). A change the document held and never stored
// that its user let go, answering a question that said so (No to saving before another study
// replaces it, No to replacing what another workstation saved, Yes to closing with the changes
// unsaved), was never written; a version its user chose to replace, answering Yes to the question
// that said it would be lost, and one that lived only in a workstation's own data when that data
// was put back from an older copy, are not asked for.
// - I1, after every step: every version no later one was written over is in the database, in its
//   author's working copy, or in a copy kept aside on its author's workstation, that workstation
//   told, in the step the copy went aside, of that file. A copy of it elsewhere does not count:
//   the author's user is the one who has to find it.
// - I2, once every workstation has opened the study at the end: the database holds, of each kind,
//   a version no later one was written over.
// - I3, as a copy goes aside: it is not of a version the database once held while the database's
//   own history holds a later version written over it, however many versions later (the store of
//   that later version told the database). A version never stored, or written over and lost to a
//   put-back, cannot be known elsewhere, and its copy may go aside. Nor can anything be known of
//   the copies of a workstation whose book was just copied from another's or put back with its own
//   data: what it cannot vouch for goes aside, told, in that step.
// ZAVE_CLINIC_HISTORIES (4 on SQLite, 2 on PostgreSQL: an odd seed runs three workstations, an
// even one two), ZAVE_CLINIC_FIRST_SEED (1) and ZAVE_CLINIC_STEPS (30) size a run;
// bench/clinic-simulation.sh runs thousands.
#include "study_versions_fixture.h"

#include "zave/core/helpers.h"

#include <array>
#include <chrono>
#include <iomanip>
#include <iostream>
#include <map>
#include <random>
#include <sstream>

namespace document_test {
namespace {

constexpr Station kThird = Station(2);

// A whole number from the environment, or `fallback` where it is not given.
int ClinicSetting(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        ADD_FAILURE() << name << " is no number: " << text;
        return fallback;
    }
}

// The kinds judged: the findings, which the report editor writes into the working copy, and the
// marks, which the document holds until a save stores them.
enum ClinicKind : int { kFindingsKind = 0, kMarksKind = 1 };
constexpr int kClinicKinds = 2;
constexpr UINT kPartTextOf[kClinicKinds] = {CMervaneDoc::kFindingsPartText, CMervaneDoc::kMarksPartText};

// A version of a kind (known by its bytes): the version its author's copy held when the
// physician wrote it (-1: none, for the stored study's first), and its author (-1: none).
struct ClinicVersion {
    std::string bytes;
    int parent = -1;
    int station = -1;
    std::vector<int> children;  // the versions written over it
    bool placed = false;        // seen in the database, a working copy's file or a copy kept aside
    bool stored = false;        // seen in the database
    bool discarded = false;     // a change never stored that its user let go, told
    std::string givenUp;        // why it is not asked for: replaced on a user's answer, or put back
};

struct ClinicKindModel {
    std::vector<ClinicVersion> versions;
    std::map<std::string, int> byBytes;
    // The versions the database has held since it was made, along its own history: a backup
    // takes them with it, a put-back brings its backup's back.
    std::set<int> timeline;
};

// A copy kept aside beside a workstation's working copy of a kind.
struct ClinicAside {
    fs::path file;
    Station station = kOurs;
    int kind = kFindingsKind;
    int version = -1;
    bool told = false;  // a message to that workstation in that step names the file
    std::string bytes;  // what it held: a name freed by a put-back of the workstation's own data
                        // may be taken again by another copy
    bool unvouched = false;  // gone aside in a step whose book was not the workstation's own
};

// Where a version lies now.
struct ClinicPlace {
    enum What { Database, Copy, Document, Aside } what = Database;
    int station = -1;
    bool told = false;
};

// What the database, each working copy and each document hold now, of each kind (the documents:
// of the marks only).
struct ClinicNow {
    std::array<int, kClinicKinds> database{};
    std::array<std::array<int, kClinicKinds>, kStationsAtMost> copies{};
    std::array<int, kStationsAtMost> shown{};
    std::vector<std::size_t> asides;  // the copies kept aside that are still there
};

// A question a user was asked, and the answer given.
struct ClinicAnswer {
    Station station = kOurs;
    std::string text;
    UINT type = MB_YESNO;
    int answer = IDYES;
};

class ClinicSimulationTest : public StudyVersionsPutBackTest {
protected:
    void SetUp() override
    {
        StudyVersionsPutBackTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AddStation(kThird, thirdRoot_.path() / "zave");
        app.answerDefaults = true;
    }

    // A new history of that many workstations on a new study, each with the study open; with
    // `randomAnswers`, questions take answers drawn from the seed, else their default button's.
    void Begin(int stations, unsigned seed, bool randomAnswers)
    {
        rng_.seed(seed);
        randomAnswers_ = randomAnswers;
        stations_ = stations;
        for (ClinicKindModel& model : kinds_)
            model = ClinicKindModel();
        asides_.clear();
        backups_.clear();
        ownBackups_.clear();
        putBacks_ = ownPutBacks_ = booksCopied_ = restarts_ = longRuns_ = notDefault_ = 0;
        history_.clear();
        broken_.clear();
        reported_.clear();
        step_ = 0;
        id_ = StoreStudy();
        Written(kFindingsKind, kFindingsStored, -1, -1);
        Written(kMarksKind, zave::marks::EncodeMarks(kMarksStored), -1, -1);
        for (int s = 0; s < stations_; ++s) {
            // What the last history left unsaved there goes.
            DocOf(Station(s)).SetStudyChanged(FALSE);
            OpenedBy(Station(s), id_);
            told_[s].clear();
        }
        const std::array<int, kClinicKinds> kept = InTheDatabase();
        for (int k = 0; k < kClinicKinds; ++k)
            DatabaseHolds(k, kept[std::size_t(k)]);
        step_ = 1;
    }
    // Every workstation meets the database once more; then I2. The invariants broken, each with
    // the step that broke it.
    std::vector<std::string> Finish()
    {
        for (int s = 0; s < stations_ && !HasFatalFailure(); ++s)
            Do(Station(s), [&] { return OpensStudy(Station(s), false); });
        const std::array<int, kClinicKinds> database = InTheDatabase();
        for (int k = 0; k < kClinicKinds; ++k) {
            const int kept = database[std::size_t(k)];
            const std::vector<int> later = kept < 0 ? std::vector<int>() : LiveChildren(k, kept);
            if (kept < 0)
                Broke("I2", "at the end the database holds " + KindName(k) + " nobody wrote: " + Named(k, kept));
            else if (std::any_of(later.begin(), later.end(),
                                 [&](int child) { return !KeptAsideForItsAuthorUnvouched(k, child); }))
                Broke("I2", "at the end the database holds " + Named(k, kept) + ", written over by " +
                                ChildrenOf(k, kept));
        }
        return broken_;
    }
    std::vector<std::string> RunHistory(unsigned seed, int steps)
    {
        // An odd seed runs three workstations, an even one two: any two seeds in a row run both.
        Begin(seed % 2 ? 3 : 2, seed, true);
        for (; step_ <= steps && !HasFatalFailure();)
            RandomStep();
        return Finish();
    }
    // A fixed road ends: every workstation opens the study, and no invariant was broken.
    void ExpectNoneBroken()
    {
        const std::vector<std::string> broken = Finish();
        EXPECT_TRUE(broken.empty()) << Said(broken) << History();
    }
    static std::string Said(const std::vector<std::string>& broken)
    {
        std::string said;
        for (const std::string& line : broken)
            said += "  " + line + "\n";
        return said;
    }
    // What happened, step by step.
    std::string History() const
    {
        std::string text;
        for (const std::string& line : history_)
            text += line + "\n";
        return text;
    }
    // What the history held, in short: "name count" pairs that bench/clinic-simulation.sh adds up.
    std::string Sketch() const
    {
        std::ostringstream out;
        out << "workstations " << stations_ << ", findings " << kinds_[kFindingsKind].versions.size() - 1 << ", marks "
            << kinds_[kMarksKind].versions.size() - 1 << ", backups " << backups_.size() << ", put-backs " << putBacks_
            << ", own-data-put-back " << ownPutBacks_ << ", books-copied " << booksCopied_ << ", restarts "
            << restarts_ << ", answers-not-default " << notDefault_ << ", long-runs " << longRuns_;
        return out.str();
    }

    // ---- the steps ----------------------------------------------------------------------------

    // One step of a workstation: what it did, then what each one was told and asked, what the
    // database and each working copy hold, and the copies kept aside meanwhile; then I1 and I3.
    void Do(Station station, const std::function<std::string()>& action)
    {
        const ClinicNow before = Now();
        for (int s = 0; s < stations_; ++s)
            toldBefore_[s] = told_[s].size();
        answered_.clear();
        notes_.clear();
        bookNotItsOwn_.clear();
        const std::string what = action();
        const std::array<int, kClinicKinds> held = InTheDatabase();
        for (int k = 0; k < kClinicKinds; ++k)
            DatabaseHolds(k, held[std::size_t(k)]);
        FindAsides();
        TakeAnswers(before);
        const ClinicNow now = Now();
        std::ostringstream line;
        line << (step_ < 10 ? " " : "") << step_ << ". " << Letter(station) << " " << what << " | database";
        for (int k = 0; k < kClinicKinds; ++k) {
            DatabaseHolds(k, now.database[std::size_t(k)]);
            line << " " << Named(k, now.database[std::size_t(k)]);
        }
        line << " | copies";
        for (int s = 0; s < stations_; ++s) {
            const auto& copies = now.copies[std::size_t(s)];
            line << " " << Letter(Station(s)) << " " << Named(kFindingsKind, copies[kFindingsKind]) << " "
                 << Named(kMarksKind, copies[kMarksKind]);
            if (now.shown[std::size_t(s)] != copies[kMarksKind])
                line << " (shows " << Named(kMarksKind, now.shown[std::size_t(s)]) << ")";
        }
        for (const std::string& note : notes_)
            line << " | " << note;
        for (int s = 0; s < stations_; ++s) {
            for (std::size_t i = toldBefore_[s]; i < told_[s].size(); ++i) {
                if ((told_[s][i].type & 0x0F) == MB_OK)
                    line << " | " << Letter(Station(s)) << " told \"" << Shortened(told_[s][i].text) << "\"";
            }
        }
        for (const ClinicAnswer& asked : answered_)
            line << " | " << Letter(asked.station) << " asked \"" << Shortened(asked.text)
                 << "\": " << AnswerName(asked.answer);
        Use(kOurs);
        history_.push_back(line.str());
        ExpectNoneLost(now);
        ++step_;
    }

    // The physician of that workstation writes a new version of the findings over what its copy
    // holds, as the report editor does: the copy is brought in step as the editor opens, then
    // written, and (`stored`) stored as the editor closes; else it waits in the working copy, as
    // when the editor is still open, for a save, an Open Study or the close to store it.
    std::string Writes(Station station, bool stored = true)
    {
        std::string what;
        Act(station, {}, [&](SaveDocument& doc) {
            doc.RefreshWorkingCopy(StudySideKind::Findings);
            const int over = CopyOf(station, kFindingsKind);
            const std::size_t next = kinds_[kFindingsKind].versions.size();
            const std::string bytes =
                "[Laudo]\r\nSave=Yes\r\nConclusion0=v" + std::to_string(next) + " over " + Named(kFindingsKind, over) + "\r\n";
            what = "writes " + Named(kFindingsKind, Written(kFindingsKind, bytes, over, station)) + " over " +
                   Named(kFindingsKind, over) + (stored ? "" : ", not stored yet");
            zave::paths::WriteFileAtomically(CMervaneDoc::FindingsFilePath(id_), bytes);
            if (stored)
                doc.StoreEditedFindings();
            return TRUE;
        });
        return what;
    }
    // A mark is added to what that workstation's document shows, and (`saved`) the study saved.
    std::string ChangesMarks(Station station, bool saved)
    {
        std::string what;
        WithAnswers(station, {}, [&](SaveDocument& doc) {
            const int over = HeldBy(station);
            std::vector<UINT> marks = doc.GetMarks();
            // A position no other version has.
            marks.push_back(UINT(31000 + 10 * kinds_[kMarksKind].versions.size()));
            const std::string bytes = zave::marks::EncodeMarks(marks);
            what = "marks " + Named(kMarksKind, Written(kMarksKind, bytes, over, station)) + " over " +
                   Named(kMarksKind, over);
            ShowMarks(doc, bytes);
            doc.SetStudyChanged(TRUE);
            if (!saved)
                return TRUE;
            what += " and saves";
            return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
        });
        return what;
    }
    // What that workstation prints of the findings.
    std::string PrintsFindings(Station station)
    {
        WithAnswers(station, {}, [](SaveDocument& doc) { return doc.GetPrintStudy().RefreshFindings(), TRUE; });
        return "prints";
    }
    // Open Study of the study, the study it holds saved first or not as the user answers (or, with
    // `mayCancel`, not opened).
    std::string OpensStudy(Station station, bool mayCancel = true)
    {
        WithAnswers(station, mayCancel ? kYesNoCancel : kYesNo, [&](SaveDocument& doc) { return OpenStudy(doc); });
        return "opens the study";
    }
    BOOL OpenStudy(SaveDocument& doc)
    {
        doc.openWithServer = true;
        doc.searchResult = IDOK;
        doc.searchedStudy = id_;
        doc.OnOpenStudy();
        EXPECT_EQ(doc.GetStudyId(), id_);
        return TRUE;
    }
    // The recovery's systolic corrected there, and the study saved.
    std::string CorrectsAndSaves(Station station, int systolic)
    {
        WithAnswers(station, {}, [systolic](SaveDocument& doc) {
            RecoveryOf(doc).systolic = systolic;
            doc.SetStudyChanged(TRUE);
            return BOOL(doc.SaveStudy() == SaveOutcome::Stored);
        });
        return "corrects the systolic to " + std::to_string(systolic) + " and saves";
    }
    // The program of that workstation is closed (Yes to closing the study; the later questions
    // as the user answers), `meanwhile` done, and the program started again opens the study.
    // Nothing is done where the study stays open.
    std::string Restarts(Station station, const std::function<std::string()>& meanwhile = {})
    {
        BOOL closed = FALSE;
        WithAnswers(station, {IDYES}, [&](SaveDocument& doc) { return closed = doc.AskCloseStudy(); });
        if (!closed)
            return "closes the program: the study stays open" + std::string(meanwhile ? ", nothing else done" : "");
        ++restarts_;
        std::string what = "closes the program";
        if (meanwhile) {
            // What the close kept aside, told in this step, before it may go.
            FindAsides();
            what += ", " + meanwhile();
        }
        // A program just started asks nothing about a study it does not hold.
        Act(station, {}, [&](SaveDocument& doc) { return OpenStudy(doc); });
        return what + ", starts it again and opens the study";
    }

    // A backup of the database, and of the study's signal files it names: a clinic keeps both,
    // and a study whose files are gone opens without its signal, never to be saved again here.
    // With `station`, that workstation's own data is copied too.
    std::string BacksUp(std::optional<Station> station = std::nullopt)
    {
        const std::string name = "b" + std::to_string(backups_.size());
        Use(kOurs);
        // The program's own read first: it opens a server connection that a restart took down
        // again, which the test's plain statements do not.
        InTheDatabase();
        std::vector<fs::path> files;
        QSqlQuery named = Query("SELECT DataPath FROM SenalEtapa WHERE EstudioID = ?", {id_});
        while (named.next())
            files.push_back(SignalFilePath(ReadDataDirSetting(), named.value(0).toString()));
        CopyDatabase(name);
        const fs::path folder = signalCopies_.path() / name;
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const fs::path& file : files)
            fs::copy_file(file, folder / file.filename(), fs::copy_options::overwrite_existing);
        std::array<std::set<int>, kClinicKinds> timelines;
        for (int k = 0; k < kClinicKinds; ++k)
            timelines[std::size_t(k)] = kinds_[k].timeline;
        backups_.emplace_back(name, timelines);
        if (!station)
            return "(the database is copied as " + name + ")";
        CopyOwnData(*station, ownCopies_.path() / name, false);
        ownBackups_.emplace_back(name, *station);
        return "(the database is copied as " + name + ", and " + Letter(*station) + "'s own data with it)";
    }
    std::string PutsBack(std::size_t backup)
    {
        const auto& [name, timelines] = backups_[backup];
        Use(kOurs);
        PutBack(name);
        const fs::path signal = SignalFilePath(ReadDataDirSetting(), QString()).parent_path();
        for (const fs::directory_entry& entry : fs::directory_iterator(signalCopies_.path() / name))
            fs::copy_file(entry.path(), signal / entry.path().filename(), fs::copy_options::overwrite_existing);
        for (int k = 0; k < kClinicKinds; ++k)
            kinds_[k].timeline = timelines[std::size_t(k)];
        ++putBacks_;
        return "(" + name + " is put back)";
    }
    // That workstation's own data put back from the copy of that backup, while its program is
    // stopped. What lived only there and not in the copy is lost with it, which is no fault of
    // the program's.
    std::string PutsBackOwnData(std::size_t ownBackup)
    {
        const auto [name, station] = ownBackups_[ownBackup];
        return Restarts(station, [&, name = name, station = station] {
            const std::array<std::set<int>, kClinicKinds> before = OnlyOn(station, Now());
            CopyOwnData(station, ownCopies_.path() / name, true);
            bookNotItsOwn_.insert(station);
            // Its program is stopped: its document shows nothing.
            ClinicNow now = Now();
            now.shown[std::size_t(station)] = -2;
            for (int k = 0; k < kClinicKinds; ++k) {
                for (int v : before[std::size_t(k)]) {
                    if (!KeptFor(k, v, now).empty())
                        continue;
                    kinds_[k].versions[std::size_t(v)].givenUp = std::string("it lived only in ") + Letter(station) +
                                                                 "'s own data, put back from " + name;
                    notes_.push_back(Named(k, v) + " went with " + Letter(station) + "'s own data");
                }
            }
            ++ownPutBacks_;
            return std::string("its own data is put back from ") + name;
        });
    }
    // Another workstation's book of working copies is copied over that workstation's, while its
    // program is stopped; its copies stay.
    std::string TakesBookOf(Station station, Station from)
    {
        return Restarts(station, [&] {
            Use(from);
            const fs::path book = CWorkingCopyBook::DefaultFile();
            Use(station);
            const fs::path ours = CWorkingCopyBook::DefaultFile();
            for (const char* suffix : {"", "-wal", "-shm"}) {
                const fs::path theirs = book.string() + suffix;
                fs::remove(ours.string() + suffix);
                if (fs::exists(theirs))
                    fs::copy_file(theirs, ours.string() + suffix);
            }
            Use(kOurs);
            bookNotItsOwn_.insert(station);
            ++booksCopied_;
            return std::string(1, Letter(from)) + "'s book of working copies is copied over its own";
        });
    }

private:
    int Pick(int n) { return int(rng_() % unsigned(n)); }
    static char Letter(Station station) { return char('A' + int(station)); }
    static std::string KindName(int kind) { return kind == kFindingsKind ? "findings" : "marks"; }

    void RandomStep()
    {
        const Station station = Station(Pick(stations_));
        const int roll = Pick(100);
        if (roll < 24) {
            Do(station, [&] { return Writes(station); });
        } else if (roll < 30) {
            Do(station, [&] { return Writes(station, false); });
        } else if (roll < 37) {
            Do(station, [&] { return ChangesMarks(station, Pick(2) == 0); });
        } else if (roll < 46) {
            Do(station, [&] { return PrintsFindings(station); });
        } else if (roll < 56) {
            Do(station, [&] { return OpensStudy(station); });
        } else if (roll < 63) {
            Do(station, [&] { return CorrectsAndSaves(station, 130 + Pick(30)); });
        } else if (roll < 67) {
            Do(station, [&] { return Restarts(station); });
        } else if (roll < 78 || backups_.empty()) {
            Do(station, [&] { return BacksUp(Pick(2) == 0 ? std::optional(station) : std::nullopt); });
        } else if (roll < 89) {
            const std::size_t backup = std::size_t(Pick(int(backups_.size())));
            Do(station, [&] { return PutsBack(backup); });
        } else if (roll < 93 && !ownBackups_.empty()) {
            const std::size_t backup = std::size_t(Pick(int(ownBackups_.size())));
            Do(ownBackups_[backup].second, [&] { return PutsBackOwnData(backup); });
        } else if (roll < 98) {
            const Station from = Station((int(station) + 1 + Pick(stations_ - 1)) % stations_);
            Do(station, [&] { return TakesBookOf(station, from); });
        } else {
            const int times = 70 + Pick(11);
            ++longRuns_;
            Do(station, [&] {
                const std::size_t first = kinds_[kFindingsKind].versions.size();
                for (int i = 0; i < times && !HasFatalFailure(); ++i) {
                    Writes(station);
                    DatabaseHolds(kFindingsKind, InTheDatabase()[kFindingsKind]);
                }
                return "writes " + std::to_string(times) + " versions in a row, v" + std::to_string(first) + " to v" +
                       std::to_string(kinds_[kFindingsKind].versions.size() - 1);
            });
        }
    }

    // What that workstation's user does, each question answered as the history answers: the
    // first from `first` (none given: Yes or No), the later ones Yes or No, drawn from the seed;
    // or the default button's.
    void WithAnswers(Station station, std::vector<int> first, const std::function<BOOL(SaveDocument&)>& action)
    {
        std::deque<int> drawn;
        if (randomAnswers_) {
            for (int i = 0; i < 6; ++i) {
                const std::vector<int>& among = i == 0 && !first.empty() ? first : kYesNo;
                drawn.push_back(among[std::size_t(Pick(int(among.size())))]);
            }
        }
        const std::size_t toldBefore = told_[station].size();
        std::size_t given = 0;
        Act(station, {}, [&](SaveDocument& doc) {
            app.questionAnswers = drawn;
            const BOOL result = action(doc);
            given = drawn.size() - app.questionAnswers.size();
            app.questionAnswers.clear();
            return result;
        });
        std::size_t question = 0;
        for (std::size_t i = toldBefore; i < told_[station].size(); ++i) {
            const Shown& shown = told_[station][i];
            if ((shown.type & 0x0F) == MB_OK)
                continue;
            const int answer = question < given ? drawn[question] : RecordingApp::DefaultAnswer(shown.type);
            ++question;
            EXPECT_TRUE(answer != IDCANCEL || (shown.type & 0x0F) == MB_YESNOCANCEL)
                << "Cancel to a question without it: " << shown.text;
            if (answer != RecordingApp::DefaultAnswer(shown.type))
                ++notDefault_;
            answered_.push_back({station, shown.text, shown.type, answer});
        }
    }
    static const char* AnswerName(int answer)
    {
        switch (answer) {
        case IDYES: return "Yes";
        case IDNO: return "No";
        case IDCANCEL: return "Cancel";
        default: return "OK";
        }
    }

    // What the answers of this step mean for the model: a version the user chose to replace is
    // not asked for, and a change the document held and never stored, which the user let go, was
    // never written.
    void TakeAnswers(const ClinicNow& before)
    {
        const auto asks = [](const ClinicAnswer& a, UINT text) {
            return a.text.find(FormatResourceString(text)) != std::string::npos;
        };
        const ClinicNow now = Now();
        for (const ClinicAnswer& a : answered_) {
            if (asks(a, CMervaneDoc::kReplaceOtherVersionQuestion) && a.answer == IDYES) {
                // "Saving now would replace what was changed there, and it would be lost."
                for (int k = 0; k < kClinicKinds; ++k) {
                    const int theirs = before.database[std::size_t(k)];
                    if (theirs < 0 || now.database[std::size_t(k)] == theirs ||
                        a.text.find(FormatResourceString(kPartTextOf[k])) == std::string::npos)
                        continue;
                    ClinicVersion& v = kinds_[k].versions[std::size_t(theirs)];
                    if (v.givenUp.empty())
                        v.givenUp = std::string("replaced on ") + Letter(a.station) + "'s answer Yes";
                    notes_.push_back(Named(k, theirs) + " replaced on " + Letter(a.station) + "'s answer");
                }
            }
            // "If you choose No, it stays as it was last saved"; "nothing is saved"; "closing the program now
            // loses what was changed since then".
            const bool letGo = (asks(a, CMervaneDoc::kSaveBeforeReplacingText) && a.answer == IDNO) ||
                               (asks(a, CMervaneDoc::kReplaceOtherVersionQuestion) && a.answer == IDNO) ||
                               ((asks(a, CMervaneDoc::kCloseStoredNotSavedText) ||
                                 asks(a, CMervaneDoc::kCloseStoredUnsavedText)) &&
                                a.answer == IDYES);
            const int shown = before.shown[std::size_t(a.station)];
            if (!letGo || shown < 0 || Descends(kMarksKind, now.shown[std::size_t(a.station)], shown))
                continue;
            // The changes its document held since its marks were last placed anywhere.
            for (int v = shown; v >= 0; v = kinds_[kMarksKind].versions[std::size_t(v)].parent) {
                ClinicVersion& version = kinds_[kMarksKind].versions[std::size_t(v)];
                if (version.placed || version.discarded || version.station != a.station ||
                    !Places(kMarksKind, v, now).empty())
                    break;
                version.discarded = true;
                notes_.push_back(Named(kMarksKind, v) + " let go on " + Letter(a.station) + "'s answer");
            }
        }
    }

    // ---- the model ----------------------------------------------------------------------------

    int Written(int kind, const std::string& bytes, int parent, int station)
    {
        ClinicKindModel& model = kinds_[kind];
        const int version = int(model.versions.size());
        model.versions.push_back({bytes, parent, station, {}, false, false, false, {}});
        model.byBytes[bytes] = version;
        if (parent >= 0)
            model.versions[std::size_t(parent)].children.push_back(version);
        return version;
    }
    // The version of those bytes; -1 for bytes the model does not know, -2 for none.
    int VersionOf(int kind, const std::optional<std::string>& bytes) const
    {
        if (!bytes)
            return -2;
        const auto at = kinds_[kind].byBytes.find(*bytes);
        return at == kinds_[kind].byBytes.end() ? -1 : at->second;
    }
    // The database holds that version now: its history knows it from here on.
    void DatabaseHolds(int kind, int version)
    {
        kinds_[kind].timeline.insert(version);
        if (version >= 0)
            kinds_[kind].versions[std::size_t(version)].stored = true;
    }
    // Whether `version` is `ancestor` or was written over it, one version over another.
    bool Descends(int kind, int version, int ancestor) const
    {
        for (int v = version; v >= 0; v = kinds_[kind].versions[std::size_t(v)].parent)
            if (v == ancestor)
                return true;
        return false;
    }
    // The versions written over it that are not changes let go unstored.
    std::vector<int> LiveChildren(int kind, int version) const
    {
        std::vector<int> live;
        for (int child : kinds_[kind].versions[std::size_t(version)].children)
            if (!kinds_[kind].versions[std::size_t(child)].discarded)
                live.push_back(child);
        return live;
    }

    std::array<int, kClinicKinds> InTheDatabase()
    {
        const SideKept kept = SideInTheDatabase();
        std::array<int, kClinicKinds> versions{};
        versions[kFindingsKind] =
            VersionOf(kFindingsKind, kept.findings == "<none>" ? std::nullopt : std::optional(kept.findings));
        versions[kMarksKind] = kept.marks.empty() ? -2 : VersionOf(kMarksKind, zave::marks::EncodeMarks(kept.marks));
        return versions;
    }
    ClinicNow Now()
    {
        ClinicNow now;
        now.database = InTheDatabase();
        for (int s = 0; s < stations_; ++s) {
            for (int k = 0; k < kClinicKinds; ++k)
                now.copies[std::size_t(s)][std::size_t(k)] = CopyOf(Station(s), k);
            now.shown[std::size_t(s)] = HeldBy(Station(s));
        }
        for (std::size_t a = 0; a < asides_.size(); ++a)
            if (fs::exists(asides_[a].file) && FileBytes(asides_[a].file) == asides_[a].bytes)
                now.asides.push_back(a);
        return now;
    }
    // A version the database cannot end with: given up on a user's answer or restore, or kept
    // aside on its author's workstation, told, where a book that was not its own could not vouch
    // for it (both are kept and told, as nothing shows which came first).
    bool KeptAsideForItsAuthorUnvouched(int kind, int version)
    {
        const ClinicVersion& v = kinds_[kind].versions[std::size_t(version)];
        if (!v.givenUp.empty())
            return true;
        const ClinicNow now = Now();
        return std::any_of(now.asides.begin(), now.asides.end(), [&](std::size_t at) {
            const ClinicAside& a = asides_[at];
            return a.kind == kind && a.version == version && a.station == v.station && a.told && a.unvouched;
        });
    }
    // The working copy of that kind on that workstation: the findings file, or the marks file.
    // The data root in use stays as it was: a step may ask in the middle of its action.
    fs::path CopyFile(Station station, int kind)
    {
        const std::string using_ = std::getenv("ZAVE_HOME") ? std::getenv("ZAVE_HOME") : "";
        Use(station);
        const fs::path file =
            kind == kFindingsKind ? CMervaneDoc::FindingsFilePath(id_) : DocOf(station).GetMarksFilePath(id_);
        ::setenv("ZAVE_HOME", using_.c_str(), 1);
        return file;
    }
    int CopyOf(Station station, int kind)
    {
        const fs::path file = CopyFile(station, kind);
        return VersionOf(kind, fs::exists(file) ? std::optional(FileBytes(file)) : std::nullopt);
    }
    // The marks that workstation's document shows (none: it holds no study).
    int HeldBy(Station station)
    {
        if (DocOf(station).GetStudyId() != id_)
            return -2;
        return VersionOf(kMarksKind, zave::marks::EncodeMarks(DocOf(station).GetMarks()));
    }
    // The document shows those marks, as if its user had added the last one: the marks file is
    // read in their place, and left as it was.
    void ShowMarks(SaveDocument& doc, const std::string& bytes)
    {
        const fs::path file = doc.GetMarksFilePath(id_);
        const fs::path held = file.string() + ".held";
        const bool there = fs::exists(file);
        if (there)
            fs::rename(file, held);
        zave::paths::WriteFileAtomically(file, bytes);
        doc.LoadMarks(id_);
        fs::remove(file);
        if (there)
            fs::rename(held, file);
    }

    // The copies of that kind kept aside on that workstation, in the order of their names.
    std::vector<fs::path> KeptAsideBy(Station station, int kind)
    {
        const fs::path copy = CopyFile(station, kind);
        const std::string prefix = (copy.extension() == ".txt" ? copy.stem() : copy.filename()).string() + "-here-";
        std::vector<fs::path> aside;
        std::error_code ec;
        for (fs::directory_iterator it(copy.parent_path(), ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().rfind(prefix, 0) == 0)
                aside.push_back(it->path());
        std::sort(aside.begin(), aside.end());
        return aside;
    }
    // The copies gone aside since the step began, each with whether its workstation was told of
    // it in the step, said in the step's notes; then I3 for each.
    void FindAsides()
    {
        for (int s = 0; s < stations_; ++s) {
            const std::vector<Shown> told(told_[s].begin() + std::ptrdiff_t(toldBefore_[s]), told_[s].end());
            for (int k = 0; k < kClinicKinds; ++k) {
                for (const fs::path& file : KeptAsideBy(Station(s), k)) {
                    const std::string bytes = FileBytes(file);
                    if (std::any_of(asides_.begin(), asides_.end(),
                                    [&](const ClinicAside& a) { return a.file == file && a.bytes == bytes; }))
                        continue;
                    const bool named = std::any_of(told.begin(), told.end(), [&](const Shown& shown) {
                        return shown.text.find(file.filename().string()) != std::string::npos;
                    });
                    asides_.push_back({file, Station(s), k, VersionOf(k, bytes), named, bytes, bookNotItsOwn_.count(s) > 0});
                    notes_.push_back(std::string("kept aside on ") + Letter(Station(s)) + ": " +
                                     Named(k, asides_.back().version) + (named ? " (told)" : " (not told)"));
                    ExpectNeeded(asides_.back());
                }
            }
        }
    }

    // Where that version lies now.
    std::vector<ClinicPlace> Places(int kind, int version, const ClinicNow& now) const
    {
        std::vector<ClinicPlace> places;
        if (now.database[std::size_t(kind)] == version)
            places.push_back({ClinicPlace::Database, -1, false});
        for (int s = 0; s < stations_; ++s) {
            if (now.copies[std::size_t(s)][std::size_t(kind)] == version)
                places.push_back({ClinicPlace::Copy, s, false});
            if (kind == kMarksKind && now.shown[std::size_t(s)] == version)
                places.push_back({ClinicPlace::Document, s, false});
        }
        for (std::size_t at : now.asides) {
            const ClinicAside& a = asides_[at];
            if (a.kind == kind && a.version == version)
                places.push_back({ClinicPlace::Aside, a.station, a.told});
        }
        return places;
    }
    // Whether I1 asks for that version: no later one was written over it, and its loss was not
    // chosen or caused outside the program.
    bool Needed(int kind, int version) const
    {
        const ClinicVersion& v = kinds_[kind].versions[std::size_t(version)];
        return !v.discarded && v.givenUp.empty() && LiveChildren(kind, version).empty();
    }
    // The places where that version is kept for its author, as I1 asks: the database, its author's
    // working copy or document, a copy kept aside on its author's workstation that was told. The
    // stored study's first versions are nobody's: any workstation will do.
    std::vector<ClinicPlace> KeptFor(int kind, int version, const ClinicNow& now) const
    {
        const int author = kinds_[kind].versions[std::size_t(version)].station;
        std::vector<ClinicPlace> kept;
        for (const ClinicPlace& p : Places(kind, version, now)) {
            const bool authors = author < 0 || p.station == author;
            if (p.what == ClinicPlace::Database || (authors && (p.what != ClinicPlace::Aside || p.told)))
                kept.push_back(p);
        }
        return kept;
    }
    // The versions I1 asks for that are kept only in that workstation's own data (its working
    // copies, the copies it kept aside and what its document shows).
    std::array<std::set<int>, kClinicKinds> OnlyOn(Station station, const ClinicNow& now) const
    {
        std::array<std::set<int>, kClinicKinds> only;
        for (int k = 0; k < kClinicKinds; ++k) {
            for (int v = 0; v < int(kinds_[k].versions.size()); ++v) {
                const std::vector<ClinicPlace> kept = KeptFor(k, v, now);
                if (Needed(k, v) && !kept.empty() && std::all_of(kept.begin(), kept.end(), [&](const ClinicPlace& p) {
                        return p.what != ClinicPlace::Database && p.station == int(station);
                    }))
                    only[std::size_t(k)].insert(v);
            }
        }
        return only;
    }
    // A workstation's own data: its book of working copies, and the folders of its findings and
    // marks working copies with the copies it kept aside; copied to `folder`, or (`back`) put back
    // from it, what is there and not in the copy going.
    void CopyOwnData(Station station, const fs::path& folder, bool back)
    {
        Use(station);
        const std::vector<std::pair<fs::path, std::string>> own = {
            {CWorkingCopyBook::DefaultFile(), "book"},
            {fs::path(CWorkingCopyBook::DefaultFile().string() + "-wal"), "book-wal"},
            {fs::path(CWorkingCopyBook::DefaultFile().string() + "-shm"), "book-shm"},
            {CMervaneDoc::FindingsFilePath(id_).parent_path(), "findings"},
            {DocOf(station).GetMarksFilePath(id_).parent_path(), "marks"}};
        Use(kOurs);
        if (!back) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        for (const auto& [place, name] : own) {
            const fs::path from = back ? folder / name : place;
            const fs::path to = back ? place : folder / name;
            fs::remove_all(to);
            if (fs::exists(from))
                fs::copy(from, to, fs::copy_options::recursive);
        }
    }

    std::string Named(int kind, int version) const
    {
        if (version == -2)
            return "none";
        if (version < 0)
            return "?";
        const ClinicVersion& v = kinds_[kind].versions[std::size_t(version)];
        return (kind == kFindingsKind ? "v" : "m") + std::to_string(version) +
               (v.station < 0 ? "" : std::string(1, Letter(Station(v.station))));
    }
    std::string ChildrenOf(int kind, int version) const
    {
        std::string named;
        for (int child : LiveChildren(kind, version))
            named += (named.empty() ? "" : ", ") + Named(kind, child);
        return named.empty() ? "none" : named;
    }
    static std::string Shortened(std::string text)
    {
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text.size() > 140 ? text.substr(0, 140) + "..." : text;
    }

    // I1, after every step.
    void ExpectNoneLost(const ClinicNow& now)
    {
        for (int k = 0; k < kClinicKinds; ++k) {
            for (int v = 0; v < int(kinds_[k].versions.size()); ++v) {
                ClinicVersion& version = kinds_[k].versions[std::size_t(v)];
                const std::vector<ClinicPlace> places = Places(k, v, now);
                for (const ClinicPlace& p : places) {
                    version.placed = version.placed || p.what != ClinicPlace::Document;
                }
                if (!Needed(k, v) || !KeptFor(k, v, now).empty())
                    continue;
                std::string where;
                for (const ClinicPlace& p : places) {
                    where += where.empty() ? " lies only " : ", ";
                    const std::string on = std::string(" on ") + Letter(Station(p.station));
                    switch (p.what) {
                    case ClinicPlace::Aside: where += "in a copy kept aside" + on + (p.told ? " (told)" : " untold"); break;
                    case ClinicPlace::Copy: where += "in the working copy" + on; break;
                    case ClinicPlace::Document: where += "in the document" + on; break;
                    case ClinicPlace::Database: break;
                    }
                }
                Broke("I1", Named(k, v) + (where.empty() ? " is lost" : where), Named(k, v));
            }
        }
    }
    // I3, for a copy as it goes aside: of a version the database held once, which the stores of
    // later versions over it then tell (one never stored can be known nowhere else).
    void ExpectNeeded(const ClinicAside& aside)
    {
        if (aside.version < 0 || !kinds_[aside.kind].versions[std::size_t(aside.version)].stored ||
            bookNotItsOwn_.count(aside.station))
            return;
        std::vector<int> later = LiveChildren(aside.kind, aside.version);
        for (std::size_t at = 0; at < later.size(); ++at) {
            const int version = later[at];
            if (kinds_[aside.kind].timeline.count(version)) {
                Broke("I3", Named(aside.kind, aside.version) + " is kept aside on " + Letter(aside.station) +
                                ", though " + Named(aside.kind, version) + " was written over it");
                return;
            }
            const std::vector<int> next = LiveChildren(aside.kind, version);
            later.insert(later.end(), next.begin(), next.end());
        }
    }
    // An invariant broken at this step; `once`: said only the first time for that key.
    void Broke(const char* invariant, const std::string& what, const std::string& once = std::string())
    {
        if (!once.empty() && !reported_.insert(invariant + once).second)
            return;
        broken_.push_back(std::string(invariant) + " at step " + std::to_string(step_) + ": " + what);
    }

    inline static const std::vector<int> kYesNo = {IDYES, IDNO};
    inline static const std::vector<int> kYesNoCancel = {IDYES, IDNO, IDCANCEL};
    zave::testing::TempDir thirdRoot_;
    zave::testing::TempDir signalCopies_;
    zave::testing::TempDir ownCopies_;
    std::mt19937 rng_;
    bool randomAnswers_ = false;
    int stations_ = 2;
    int step_ = 0;
    ClinicKindModel kinds_[kClinicKinds];
    std::vector<ClinicAside> asides_;
    std::vector<std::pair<std::string, std::array<std::set<int>, kClinicKinds>>> backups_;
    std::vector<std::pair<std::string, Station>> ownBackups_;  // a workstation's own data, copied with a backup
    std::size_t toldBefore_[kStationsAtMost] = {};
    std::vector<ClinicAnswer> answered_;
    std::vector<std::string> notes_;
    int putBacks_ = 0;
    int ownPutBacks_ = 0;
    int booksCopied_ = 0;
    // The workstations whose book, in this step, was copied from another's or put back.
    std::set<int> bookNotItsOwn_;
    int restarts_ = 0;
    int notDefault_ = 0;
    int longRuns_ = 0;
    std::vector<std::string> history_;
    std::vector<std::string> broken_;
    std::set<std::string> reported_;
};

TEST_P(ClinicSimulationTest, EveryVersionNoLaterOneWasWrittenOverIsKeptForItsAuthorAndTheDatabaseEndsWithOne)
{
    const bool postgres = GetParam() == DatabaseEngine::PostgreSQL;
    const int histories = ClinicSetting("ZAVE_CLINIC_HISTORIES", postgres ? 2 : 4);
    const int firstSeed = ClinicSetting("ZAVE_CLINIC_FIRST_SEED", 1);
    const int steps = ClinicSetting("ZAVE_CLINIC_STEPS", 30);
    const std::string engine = postgres ? "PostgreSQL" : "SQLite";
    std::vector<int> failed;
    int ran = 0;
    const auto started = std::chrono::steady_clock::now();
    const ::testing::TestResult& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int seed = firstSeed; seed < firstSeed + histories && !HasFatalFailure(); ++seed, ++ran) {
        const int partsBefore = result.total_part_count();
        const auto begun = std::chrono::steady_clock::now();
        const std::vector<std::string> broken = RunHistory(unsigned(seed), steps);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        // The invariants broken, and any other failure of the test's own checks on the way.
        std::set<std::string> invariants;
        for (const std::string& line : broken)
            invariants.insert(line.substr(0, line.find(' ')));
        for (int part = partsBefore; part < result.total_part_count(); ++part)
            if (result.GetTestPartResult(part).failed())
                invariants.insert("other");
        std::cout << "[clinic] " << engine << " seed " << seed << (invariants.empty() ? " passed" : " failed");
        for (const std::string& invariant : invariants)
            std::cout << " " << invariant;
        std::cout << " (" << Sketch() << ", seconds " << std::fixed << std::setprecision(1) << took << ")" << std::endl;
        if (invariants.empty())
            continue;
        failed.push_back(seed);
        ADD_FAILURE() << "seed " << seed << " on " << engine << " (" << Sketch() << "; A is ours):\n"
                      << Said(broken) << History();
    }
    std::string seeds;
    for (int seed : failed)
        seeds += " " + std::to_string(seed);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "[clinic] " << engine << ": " << ran << " histories from seed " << firstSeed << ", " << steps
              << " steps each, in " << std::fixed << std::setprecision(1) << seconds << " s; failed: " << failed.size()
              << (seeds.empty() ? "" : " (seeds" + seeds + ")") << std::endl;
}

// Fixed roads through the clinic, judged as its random histories are.
TEST_P(ClinicSimulationTest, FindingsAWorkstationOnlyHeldAndKeptAsideStayWithTheirAuthor)
{
    // C writes vC; A prints it; a copy of the database from before vC is put back; B writes vB;
    // A's print keeps its copy of vC aside on A; A writes over vB; C prints.
    Begin(3, 1, false);
    Do(kOurs, [&] { return BacksUp(); });
    Do(kThird, [&] { return Writes(kThird); });
    Do(kOurs, [&] { return PrintsFindings(kOurs); });
    Do(kOurs, [&] { return PutsBack(0); });
    Do(kTheirs, [&] { return Writes(kTheirs); });
    Do(kOurs, [&] { return PrintsFindings(kOurs); });
    Do(kOurs, [&] { return Writes(kOurs); });
    Do(kThird, [&] { return PrintsFindings(kThird); });
    ExpectNoneBroken();
}

TEST_P(ClinicSimulationTest, ABookCopiedFromAnotherWorkstationMakesNoCopyCountAsChangedHere)
{
    // We store O1 and O2; they take O2 and write T; their book is copied over ours, our copies
    // staying; we open the study, then they do.
    Begin(2, 1, false);
    Do(kOurs, [&] { return Writes(kOurs); });
    Do(kOurs, [&] { return Writes(kOurs); });
    Do(kTheirs, [&] { return Writes(kTheirs); });
    Do(kOurs, [&] { return TakesBookOf(kOurs, kTheirs); });
    Do(kOurs, [&] { return OpensStudy(kOurs); });
    Do(kTheirs, [&] { return OpensStudy(kTheirs); });
    ExpectNoneBroken();
}

INSTANTIATE_TEST_SUITE_P(Engines, ClinicSimulationTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), EngineName);

}  // namespace
}  // namespace document_test
