#include "zave/core/study_side_files.h"

#include <gtest/gtest.h>

#include <zave/paths.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using zave::core::SideFileKeptAside;
using zave::core::SideFileOwner;
using zave::core::StudySideFile;
using zave::core::UnrecordedFile;

class SideFolder {
public:
    SideFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "zave-side-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~SideFolder()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path operator/(const char* name) const { return path_ / name; }

private:
    fs::path path_;
};

void Write(const fs::path& file, const std::string& bytes)
{
    zave::paths::WriteFileAtomically(file, bytes);
}

std::string Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("<none>");
}

const std::string kOurs = "0f3b8f4e-5b7a-4a51-9c1e-2d6f0a9b8c7d";
const std::string kTheirs = "7a1c2e3d-4b5f-4678-9abc-def012345678";

TEST(StudySideFile, TheRecordBesideAFileSaysWhoseItIs)
{
    SideFolder dir;
    const struct {
        const char* what;
        const char* file;    // nullptr: no file
        const char* record;  // nullptr: no record
        SideFileOwner owner;
    } cases[] = {
        {"no file", nullptr, nullptr, SideFileOwner::Absent},
        {"a record naming nothing", nullptr, "0f3b8f4e-5b7a-4a51-9c1e-2d6f0a9b8c7d\n", SideFileOwner::Absent},
        {"a file of an earlier version", "x", nullptr, SideFileOwner::Unrecorded},
        {"the study's", "x", "0f3b8f4e-5b7a-4a51-9c1e-2d6f0a9b8c7d\n", SideFileOwner::Study},
        {"the study's, written by hand", "x", "0f3b8f4e-5b7a-4a51-9c1e-2d6f0a9b8c7d\r\n", SideFileOwner::Study},
        {"another study's", "x", "7a1c2e3d-4b5f-4678-9abc-def012345678\n", SideFileOwner::Other},
        {"an empty record", "x", "", SideFileOwner::Other},
        {"a damaged record", "x", "0f3b8f4e/../../etc\n", SideFileOwner::Other},
        {"a folder in the record's place", "x", nullptr, SideFileOwner::Other},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / std::to_string(++n).c_str();
        if (c.file)
            Write(file, c.file);
        if (c.record)
            Write(StudySideFile::RecordOf(file), c.record);
        else if (c.owner == SideFileOwner::Other)
            fs::create_directories(StudySideFile::RecordOf(file));
        EXPECT_EQ(StudySideFile::OwnerOf(file, kOurs), c.owner);
    }
    EXPECT_EQ(StudySideFile::RecordOf(dir / "00000012").filename(), "00000012.study");
}

// A study makes the place of its file its own before writing it: what lies there and is not its
// own is kept aside, never written over, with its record; a file the study goes on with stays.
TEST(StudySideFile, AClaimKeepsAsideWhatIsNotTheStudysAndRecordsTheStudy)
{
    const struct {
        const char* what;
        const char* record;  // of the file already there; "" none
        UnrecordedFile unrecorded;
        bool takenFirstAside;  // "-old-1" is taken already
        bool keptAside;        // something was kept aside
        bool stays;            // the file stays in its place
    } cases[] = {
        {"an earlier version's file under the number the study came from", "", UnrecordedFile::TheStudys, false, true,
         false},
        {"the same, the study going on with it", "", UnrecordedFile::TheStudysKeptInPlace, false, true, true},
        {"an earlier version's file under a number the study takes", "", UnrecordedFile::AnotherStudys, false, true,
         false},
        {"another study's file", "7a1c2e3d-4b5f-4678-9abc-def012345678\n", UnrecordedFile::TheStudys, false, true,
         false},
        {"the same, even for a study going on with what it finds", "7a1c2e3d-4b5f-4678-9abc-def012345678\n",
         UnrecordedFile::TheStudysKeptInPlace, false, true, false},
        {"the same, a first name aside taken", "7a1c2e3d-4b5f-4678-9abc-def012345678\n", UnrecordedFile::TheStudys,
         true, true, false},
        {"the study's own file", "0f3b8f4e-5b7a-4a51-9c1e-2d6f0a9b8c7d\n", UnrecordedFile::TheStudys, false, false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SideFolder dir;
        const fs::path file = dir / "00000007";
        Write(file, "what was there");
        if (*c.record)
            Write(StudySideFile::RecordOf(file), c.record);
        if (c.takenFirstAside)
            Write(dir / "00000007-old-1", "older still");

        StudySideFile place(file);
        std::vector<SideFileKeptAside> kept;
        std::string error;
        ASSERT_TRUE(place.Claim(kOurs, c.unrecorded, &kept, &error)) << error;
        EXPECT_EQ(place.OwnerFor(kOurs), c.stays ? SideFileOwner::Study : SideFileOwner::Absent);
        EXPECT_EQ(StudySideFile::ReadRecord(file), kOurs);
        EXPECT_EQ(Read(file), c.stays ? "what was there" : "<none>");
        ASSERT_EQ(kept.size(), c.keptAside ? 1u : 0u);
        if (!c.keptAside)
            continue;
        const fs::path aside = dir / (c.takenFirstAside ? "00000007-old-2" : "00000007-old-1");
        EXPECT_EQ(kept[0].from, file);
        EXPECT_EQ(kept[0].to, aside);
        EXPECT_EQ(kept[0].otherStudy, *c.record != '\0' || c.unrecorded == UnrecordedFile::AnotherStudys);
        EXPECT_EQ(Read(aside), "what was there");
        // It keeps its record, or stays without one.
        EXPECT_EQ(Read(StudySideFile::RecordOf(aside)), *c.record ? c.record : "<none>");
        if (c.takenFirstAside) {
            EXPECT_EQ(Read(dir / "00000007-old-1"), "older still");
        }
    }

    // A folder an earlier version wrote stays for the study of its number to go on with; a copy
    // of it, with what it holds, is kept aside.
    SideFolder dir;
    fs::create_directories(dir / "00000005" / "inside");
    Write(dir / "00000005" / "inside" / "ECG.DAT", "late potentials");
    std::vector<SideFileKeptAside> kept;
    std::string error;
    ASSERT_TRUE(StudySideFile(dir / "00000005").Claim(kOurs, UnrecordedFile::TheStudysKeptInPlace, &kept, &error))
        << error;
    EXPECT_EQ(Read(dir / "00000005" / "inside" / "ECG.DAT"), "late potentials");
    EXPECT_EQ(Read(dir / "00000005-old-1" / "inside" / "ECG.DAT"), "late potentials");
    EXPECT_EQ(StudySideFile::OwnerOf(dir / "00000005", kOurs), SideFileOwner::Study);
    ASSERT_EQ(kept.size(), 1u);

    // A place that cannot take the record is not the study's: nothing is to be written there.
    Write(dir / "not-a-folder", "x");
    StudySideFile nowhere(dir / "not-a-folder" / "00000007");
    EXPECT_FALSE(nowhere.Claim(kOurs, UnrecordedFile::TheStudys, nullptr, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(StudySideFile(dir / "00000008").Claim("", UnrecordedFile::TheStudys, nullptr, &error));
}

// A study stored under a new number takes its own file there, wherever under the old number it
// lies (kept aside by the claim of the study that took that number); a file of another study or
// of an earlier version stays; what the new number holds of another study is kept aside.
TEST(StudySideFile, AStudyStoredAnewTakesOnlyItsOwnFileToItsNewNumber)
{
    const std::string kNew = "11111111-2222-4333-8444-555555555555";
    const struct {
        const char* what;
        const char* oldRecord;       // of the file at the old number; nullptr none; "" no record
        const char* keptAsideRecord; // of a file kept aside from the old number; nullptr none
        const char* newRecord;       // of a file already at the new number; nullptr none
        StudySideFile::Move move;
        const char* atNew;           // what the new number holds after
    } cases[] = {
        {"ours at the old number", "0f3b8f4e-5b7a-4a51-9c1e-2d6f0a9b8c7d", nullptr, nullptr,
         StudySideFile::Move::Moved, "at the old number"},
        {"ours kept aside by another study's claim", "7a1c2e3d-4b5f-4678-9abc-def012345678",
         "0f3b8f4e-5b7a-4a51-9c1e-2d6f0a9b8c7d", nullptr, StudySideFile::Move::Moved, "kept aside"},
        {"another study's", "7a1c2e3d-4b5f-4678-9abc-def012345678", nullptr, nullptr,
         StudySideFile::Move::NothingOwn, "<none>"},
        {"an earlier version's", "", nullptr, nullptr, StudySideFile::Move::NothingOwn, "<none>"},
        {"ours, the new number holding another study's", "0f3b8f4e-5b7a-4a51-9c1e-2d6f0a9b8c7d", nullptr,
         "7a1c2e3d-4b5f-4678-9abc-def012345678", StudySideFile::Move::Moved, "at the old number"},
        {"ours, the new number holding ours already", "0f3b8f4e-5b7a-4a51-9c1e-2d6f0a9b8c7d", nullptr,
         "11111111-2222-4333-8444-555555555555", StudySideFile::Move::AlreadyThere, "at the new number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SideFolder dir;
        const fs::path old = dir / "00000005", renumbered = dir / "00000009";
        if (c.oldRecord) {
            Write(old, "at the old number");
            if (*c.oldRecord)
                Write(StudySideFile::RecordOf(old), c.oldRecord);
        }
        if (c.keptAsideRecord) {
            Write(dir / "00000005-old-1", "kept aside");
            Write(StudySideFile::RecordOf(dir / "00000005-old-1"), c.keptAsideRecord);
        }
        if (c.newRecord) {
            Write(renumbered, "at the new number");
            Write(StudySideFile::RecordOf(renumbered), c.newRecord);
        }
        std::vector<SideFileKeptAside> kept;
        std::string error;
        EXPECT_EQ(StudySideFile(old).MoveOwnTo(kOurs, StudySideFile(renumbered), kNew, &kept, &error), c.move) << error;
        EXPECT_EQ(Read(renumbered), c.atNew);
        if (c.move == StudySideFile::Move::Moved) {
            EXPECT_EQ(StudySideFile::ReadRecord(renumbered), kNew);
            EXPECT_EQ(StudySideFile(old).FindOwn(kOurs), std::nullopt);
        }
        // Another study's file, and one without a record, stay where they were.
        if (c.oldRecord && std::string(c.oldRecord) != kOurs) {
            EXPECT_EQ(Read(old), "at the old number");
        }
        if (c.newRecord && std::string(c.newRecord) != kNew) {
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_TRUE(kept[0].otherStudy);
            EXPECT_EQ(Read(kept[0].to), "at the new number");
        }
    }

    // A folder moves with what it holds.
    SideFolder dir;
    fs::create_directories(dir / "00000005" / "inside");
    Write(dir / "00000005" / "inside" / "ECG.DAT", "late potentials");
    Write(StudySideFile::RecordOf(dir / "00000005"), kOurs);
    EXPECT_EQ(StudySideFile(dir / "00000005").MoveOwnTo(kOurs, StudySideFile(dir / "00000009"), kNew, nullptr, nullptr),
              StudySideFile::Move::Moved);
    EXPECT_EQ(Read(dir / "00000009" / "inside" / "ECG.DAT"), "late potentials");
}

// The moves a save writes down before its commit are read back whole; a damaged entry is left
// where it is and never taken for a move.
TEST(StudyFileMoveJournal, KeepsEachMoveUntilItIsMade)
{
    SideFolder dir;
    zave::core::StudyFileMoveJournal journal(dir / "moves");
    EXPECT_TRUE(journal.Entries().empty());
    const zave::core::StudyFileMove move{5, kOurs, 9, "11111111-2222-4333-8444-555555555555"};
    std::string error;
    ASSERT_TRUE(journal.Record(move, &error)) << error;
    EXPECT_FALSE(journal.Record({5, "../x", 9, kOurs}, &error));
    EXPECT_FALSE(journal.Record({0, kOurs, 9, kTheirs}, &error));
    for (const auto& [name, bytes] : std::vector<std::pair<const char*, std::string>>{
             {"damaged.move", "from=5\nfromMark=" + kOurs + "\nto=x9\ntoMark=" + kTheirs + "\n"},
             {"renamed.move", "from=5\nfromMark=" + kOurs + "\nto=9\ntoMark=" + kTheirs + "\n"},
             {"empty.move", ""}})
        Write(dir / "moves" / name, bytes);

    const std::vector<zave::core::StudyFileMove> entries = journal.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].from, 5);
    EXPECT_EQ(entries[0].fromMark, kOurs);
    EXPECT_EQ(entries[0].to, 9);
    EXPECT_EQ(entries[0].toMark, move.toMark);
    journal.Remove(entries[0]);
    EXPECT_TRUE(journal.Entries().empty());
    EXPECT_TRUE(fs::exists(dir / "moves" / "damaged.move"));
}

}  // namespace
