// A simulated clinic: two or three workstations with one stored study open on one database, its
// findings written on each in turn, printed, opened again, the study's values corrected and saved,
// the database copied as a backup (with the study's signal files) and any earlier copy put back,
// in a random order that a seed makes again; every question takes the answer of its default
// button. What the clinic keeps of the findings is judged from outside, by the bytes the database
// keeps, the working copies, the copies kept aside and what each user was told, against a model
// of who wrote which version over which:
// - I1: every version no later one was written over is in the database, in a working copy, or in
//   a copy kept aside whose workstation was told where, when it went aside;
// - I2: once every workstation has opened the study at the end, the database holds such a version;
// - I3: no copy is kept aside of a version that a later one the database's own history had held
//   was written over, however many versions later: a version written over on a workstation and
//   then lost to a put-back, or not stored yet, cannot be known on another.
// ZAVE_CLINIC_HISTORIES (3 on SQLite, 1 on PostgreSQL), ZAVE_CLINIC_FIRST_SEED (1) and
// ZAVE_CLINIC_STEPS (30) size a run; bench/clinic-simulation.sh runs thousands.
#include "study_versions_fixture.h"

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

// A version of the findings (known by its bytes): the version the working copy held when the
// physician wrote it (-1: none, for the stored study's first, or bytes the model does not know),
// and the workstation that wrote it (-1: none, for the first).
struct ClinicVersion {
    int parent = -1;
    int station = -1;
    std::vector<int> children;  // the versions written over it
};

// A copy kept aside beside a workstation's findings working copy.
struct ClinicAside {
    fs::path file;
    Station station = kOurs;
    int version = -1;
    bool told = false;  // a message to that workstation in that step names the file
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

    // Runs the history of that seed; the invariants it broke, each with the step that broke it.
    std::vector<std::string> RunHistory(unsigned seed, int steps)
    {
        rng_.seed(seed);
        stations_ = 2 + Pick(2);
        versions_.clear();
        byBytes_.clear();
        asides_.clear();
        timeline_.clear();
        backups_.clear();
        putBacks_ = longRuns_ = 0;
        history_.clear();
        broken_.clear();
        reported_.clear();
        step_ = 0;
        id_ = StoreStudy();
        Written(kFindingsStored, -1, -1);
        for (int s = 0; s < stations_; ++s) {
            // What the last history left unsaved there goes.
            DocOf(Station(s)).SetStudyChanged(FALSE);
            OpenedBy(Station(s), id_);
            told_[s].clear();
        }
        timeline_.insert(InTheDatabase());
        for (step_ = 1; step_ <= steps && !HasFatalFailure(); ++step_)
            RandomStep();
        // Every workstation meets the database once more.
        for (int s = 0; s < stations_ && !HasFatalFailure(); ++s, ++step_)
            Do(Station(s), [&] { return OpensStudy(Station(s)); });
        const int kept = InTheDatabase();
        if (kept < 0)
            Broke("I2", "at the end the database holds findings nobody wrote: " + Named(kept));
        else if (!versions_[std::size_t(kept)].children.empty())
            Broke("I2", "at the end the database holds " + Named(kept) + ", written over by " + ChildrenOf(kept));
        return broken_;
    }
    // What happened, step by step.
    std::string History() const
    {
        std::string text;
        for (const std::string& line : history_)
            text += line + "\n";
        return text;
    }
    // What the history held, in short.
    std::string Sketch() const
    {
        return std::to_string(stations_) + " workstations, " + std::to_string(versions_.size() - 1) +
               " versions, backups " + std::to_string(backups_.size()) + ", put-backs " + std::to_string(putBacks_) +
               ", long runs " + std::to_string(longRuns_);
    }

private:
    int Pick(int n) { return int(rng_() % unsigned(n)); }
    static char Letter(Station station) { return char('A' + int(station)); }

    void RandomStep()
    {
        const Station station = Station(Pick(stations_));
        const int roll = Pick(100);
        if (roll < 34) {
            Do(station, [&] { return Writes(station); });
        } else if (roll < 47) {
            Do(station, [&] {
                Prints(station);
                return std::string("prints");
            });
        } else if (roll < 60) {
            Do(station, [&] { return OpensStudy(station); });
        } else if (roll < 70) {
            Do(station, [&] { return CorrectsAndSaves(station, 130 + Pick(30)); });
        } else if (roll < 84 || backups_.empty()) {
            Do(station, [&] {
                const std::string name = "b" + std::to_string(backups_.size());
                BacksUp(name);
                backups_.emplace_back(name, timeline_);
                return "(the database is copied as " + name + ")";
            });
        } else if (roll < 98) {
            const auto& [name, timeline] = backups_[std::size_t(Pick(int(backups_.size())))];
            Do(station, [&] {
                PutsBack(name);
                timeline_ = timeline;
                ++putBacks_;
                return "(" + name + " is put back)";
            });
        } else {
            const int times = 70 + Pick(11);
            ++longRuns_;
            Do(station, [&] {
                const std::size_t first = versions_.size();
                for (int i = 0; i < times && !HasFatalFailure(); ++i) {
                    Writes(station);
                    timeline_.insert(InTheDatabase());
                }
                return "writes " + std::to_string(times) + " versions in a row, v" + std::to_string(first) + " to v" +
                       std::to_string(versions_.size() - 1);
            });
        }
    }

    // A backup of the database, and of the study's signal files it names: a clinic keeps both,
    // and a study whose files are gone opens without its signal, never to be saved again here.
    void BacksUp(const std::string& name)
    {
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
    }
    void PutsBack(const std::string& name)
    {
        Use(kOurs);
        PutBack(name);
        const fs::path signal = SignalFilePath(ReadDataDirSetting(), QString()).parent_path();
        for (const fs::directory_entry& entry : fs::directory_iterator(signalCopies_.path() / name))
            fs::copy_file(entry.path(), signal / entry.path().filename(), fs::copy_options::overwrite_existing);
    }

    // One step of a workstation: what it did, then what each one was told, what the database and
    // each working copy hold, and the copies kept aside meanwhile; then the invariants.
    void Do(Station station, const std::function<std::string()>& action)
    {
        std::size_t toldBefore[kStationsAtMost];
        for (int s = 0; s < stations_; ++s)
            toldBefore[s] = told_[s].size();
        const std::string what = action();
        const int kept = InTheDatabase();
        timeline_.insert(kept);
        std::ostringstream line;
        line << (step_ < 10 ? " " : "") << step_ << ". " << Letter(station) << " " << what << " | database "
             << Named(kept) << " | copies";
        for (int s = 0; s < stations_; ++s)
            line << " " << Letter(Station(s)) << " " << Named(CopyOf(Station(s)));
        for (int s = 0; s < stations_; ++s) {
            const std::vector<Shown> told(told_[s].begin() + std::ptrdiff_t(toldBefore[s]), told_[s].end());
            for (const fs::path& file : KeptAsideBy(Station(s))) {
                if (std::any_of(asides_.begin(), asides_.end(), [&](const ClinicAside& a) { return a.file == file; }))
                    continue;
                const bool named = std::any_of(told.begin(), told.end(), [&](const Shown& shown) {
                    return shown.text.find(file.filename().string()) != std::string::npos;
                });
                asides_.push_back({file, Station(s), VersionOf(FileBytes(file)), named});
                line << " | kept aside on " << Letter(Station(s)) << ": " << Named(asides_.back().version)
                     << (named ? " (told)" : " (not told)");
                ExpectNeeded(asides_.back());
            }
            for (const Shown& shown : told) {
                line << " | " << Letter(Station(s));
                if ((shown.type & 0x0F) == MB_OK)
                    line << " told \"" << Shortened(shown.text) << "\"";
                else
                    line << " asked \"" << Shortened(shown.text) << "\": " << AnswerName(shown.type);
            }
        }
        Use(kOurs);
        history_.push_back(line.str());
        ExpectNoneLost();
    }
    static const char* AnswerName(UINT type)
    {
        switch (RecordingApp::DefaultAnswer(type)) {
        case IDYES: return "Yes";
        case IDNO: return "No";
        case IDCANCEL: return "Cancel";
        default: return "OK";
        }
    }

    // The physician of that workstation writes a new version over what its copy holds, as the
    // report editor does: the copy is brought in step as the editor opens, then written, and
    // stored as the editor closes.
    std::string Writes(Station station)
    {
        std::string what;
        Act(station, {}, [&](SaveDocument& doc) {
            doc.RefreshWorkingCopy(StudySideKind::Findings);
            const int over = CopyOf(station);
            const std::string bytes = "[Laudo]\r\nSave=Yes\r\nConclusion0=v" + std::to_string(versions_.size()) +
                                      " over " + Named(over) + "\r\n";
            what = "writes " + Named(Written(bytes, over, station)) + " over " + Named(over);
            zave::paths::WriteFileAtomically(CMervaneDoc::FindingsFilePath(id_), bytes);
            doc.StoreEditedFindings();
            return TRUE;
        });
        return what;
    }
    // Open Study of the study, the study it holds saved first or not as the default answer says.
    std::string OpensStudy(Station station)
    {
        Act(station, {}, [&](SaveDocument& doc) {
            doc.openWithServer = true;
            doc.searchResult = IDOK;
            doc.searchedStudy = id_;
            doc.OnOpenStudy();
            EXPECT_EQ(doc.GetStudyId(), id_);
            return TRUE;
        });
        return "opens the study";
    }
    // The recovery's systolic corrected there, and the study saved.
    std::string CorrectsAndSaves(Station station, int systolic)
    {
        if (station == kOurs) {
            WeCorrect(systolic);
            Act(kOurs, {}, [](SaveDocument& doc) { return doc.SaveStudy(); });
        } else {
            Act(station, {}, [systolic](SaveDocument& doc) {
                RecoveryOf(doc).systolic = systolic;
                doc.SetStudyChanged(TRUE);
                return doc.SaveStudy();
            });
        }
        return "corrects the systolic to " + std::to_string(systolic) + " and saves";
    }

    int Written(const std::string& bytes, int parent, int station)
    {
        const int version = int(versions_.size());
        versions_.push_back({parent, station, {}});
        byBytes_[bytes] = version;
        if (parent >= 0)
            versions_[std::size_t(parent)].children.push_back(version);
        return version;
    }
    // The version of those bytes; -1 for bytes the model does not know, -2 for none.
    int VersionOf(const std::optional<std::string>& bytes) const
    {
        if (!bytes)
            return -2;
        const auto at = byBytes_.find(*bytes);
        return at == byBytes_.end() ? -1 : at->second;
    }
    int InTheDatabase()
    {
        const std::string findings = SideInTheDatabase().findings;
        return VersionOf(findings == "<none>" ? std::nullopt : std::optional(findings));
    }
    int CopyOf(Station station)
    {
        Use(station);
        const fs::path copy = CMervaneDoc::FindingsFilePath(id_);
        return VersionOf(fs::exists(copy) ? std::optional(FileBytes(copy)) : std::nullopt);
    }
    // The study's findings kept aside beside that workstation's working copy, in the order of
    // their names.
    std::vector<fs::path> KeptAsideBy(Station station)
    {
        std::vector<fs::path> aside = FindingsKeptAsideBy(station);
        std::sort(aside.begin(), aside.end());
        return aside;
    }
    std::string Named(int version) const
    {
        if (version == -2)
            return "none";
        if (version < 0)
            return "?";
        const ClinicVersion& v = versions_[std::size_t(version)];
        return "v" + std::to_string(version) + (v.station < 0 ? "" : std::string(1, Letter(Station(v.station))));
    }
    std::string ChildrenOf(int version) const
    {
        std::string named;
        for (int child : versions_[std::size_t(version)].children)
            named += (named.empty() ? "" : ", ") + Named(child);
        return named.empty() ? "none" : named;
    }
    static std::string Shortened(std::string text)
    {
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text.size() > 140 ? text.substr(0, 140) + "..." : text;
    }

    // I1, after every step.
    void ExpectNoneLost()
    {
        const int kept = InTheDatabase();
        std::set<int> copies;
        for (int s = 0; s < stations_; ++s)
            copies.insert(CopyOf(Station(s)));
        for (int v = 0; v < int(versions_.size()); ++v) {
            if (!versions_[std::size_t(v)].children.empty() || v == kept || copies.count(v))
                continue;
            const auto aside = [v](bool told) {
                return [v, told](const ClinicAside& a) { return a.version == v && a.told == told; };
            };
            if (std::any_of(asides_.begin(), asides_.end(), aside(true)))
                continue;
            const bool untold = std::any_of(asides_.begin(), asides_.end(), aside(false));
            Broke("I1", Named(v) + (untold ? " lies only in a copy kept aside untold" : " is lost"), Named(v));
        }
    }
    // I3, for a copy as it goes aside.
    void ExpectNeeded(const ClinicAside& aside)
    {
        if (aside.version < 0)
            return;
        std::vector<int> later = versions_[std::size_t(aside.version)].children;
        for (std::size_t at = 0; at < later.size(); ++at) {
            const int version = later[at];
            if (timeline_.count(version)) {
                Broke("I3", Named(aside.version) + " is kept aside on " + Letter(aside.station) + ", though " +
                                Named(version) + " was written over it");
                return;
            }
            const std::vector<int>& next = versions_[std::size_t(version)].children;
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

    zave::testing::TempDir thirdRoot_;
    zave::testing::TempDir signalCopies_;
    std::mt19937 rng_;
    int stations_ = 2;
    int step_ = 0;
    std::vector<ClinicVersion> versions_;
    std::map<std::string, int> byBytes_;
    std::vector<ClinicAside> asides_;
    // The versions the database has held since it was made, along its own history: a backup
    // takes them with it, a put-back brings its backup's back.
    std::set<int> timeline_;
    std::vector<std::pair<std::string, std::set<int>>> backups_;
    int putBacks_ = 0;
    int longRuns_ = 0;
    std::vector<std::string> history_;
    std::vector<std::string> broken_;
    std::set<std::string> reported_;
};

TEST_P(ClinicSimulationTest, EveryVersionNoLaterOneWasWrittenOverIsKeptAndTheDatabaseEndsWithOne)
{
    const bool postgres = GetParam() == DatabaseEngine::PostgreSQL;
    const int histories = ClinicSetting("ZAVE_CLINIC_HISTORIES", postgres ? 1 : 3);
    const int firstSeed = ClinicSetting("ZAVE_CLINIC_FIRST_SEED", 1);
    const int steps = ClinicSetting("ZAVE_CLINIC_STEPS", 30);
    const std::string engine = postgres ? "PostgreSQL" : "SQLite";
    std::vector<int> failed;
    int ran = 0;
    const ::testing::TestResult& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int seed = firstSeed; seed < firstSeed + histories && !HasFatalFailure(); ++seed, ++ran) {
        const int partsBefore = result.total_part_count();
        const std::vector<std::string> broken = RunHistory(unsigned(seed), steps);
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
        std::cout << " (" << Sketch() << ")" << std::endl;
        if (invariants.empty())
            continue;
        failed.push_back(seed);
        std::string said;
        for (const std::string& line : broken)
            said += "  " + line + "\n";
        ADD_FAILURE() << "seed " << seed << " on " << engine << " (" << Sketch() << "; A is ours):\n"
                      << said << History();
    }
    std::string seeds;
    for (int seed : failed)
        seeds += " " + std::to_string(seed);
    std::cout << "[clinic] " << engine << ": " << ran << " histories from seed " << firstSeed << ", " << steps
              << " steps each; failed: " << failed.size() << (seeds.empty() ? "" : " (seeds" + seeds + ")")
              << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Engines, ClinicSimulationTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), EngineName);

}  // namespace
}  // namespace document_test
