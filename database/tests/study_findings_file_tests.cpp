// The findings file of a new study under a name of its own until its first save.

#include "zave/database/study_findings_file.h"

#include "zave/testing/temp_data_root.h"
#include "zave/testing/file_bytes.h"

#include <zave/paths.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using zave::testing::ReadFile;

namespace {

namespace fs = std::filesystem;

const std::string kStub = "[Laudo]\r\nSave=No\r\n";

void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(StudyFindingsFiles, NewStudyKeepsItsFindingsApartUntilItsFirstSaveGivesItsId)
{
    zave::testing::TempDir dir;
    const fs::path folder = dir.path() / "DB";
    // Study 58's findings, written earlier; 58 is the largest study id, yet the next study
    // will be saved as 60 (study 59 was deleted, or another workstation took it).
    const std::string other = "[Laudo]\r\nSave=Yes\r\nn_Conclusion=1\r\nConclusion0=Normal\r\n";
    WriteFile(folder / "58.txt", other);
    WriteFile(folder / "59.txt", other);

    CStudyFindingsFiles files(folder);
    const std::optional<int> id = files.BeginNewStudy();
    ASSERT_EQ(id, -1);
    EXPECT_EQ(files.PendingReportId(), -1);
    EXPECT_EQ(files.PathOf(-1), folder / "-1.txt");
    EXPECT_EQ(ReadFile(folder / "-1.txt"), kStub);

    // The report editor writes the physician's findings under the temporary id.
    const std::string written = "[Laudo]\r\nSave=Yes\r\nn_Conclusion=1\r\nConclusion0=Ischaemia\r\n";
    WriteFile(folder / "-1.txt", written);
    ASSERT_TRUE(files.StudySaved(60));
    EXPECT_EQ(files.PendingReportId(), std::nullopt);
    EXPECT_EQ(ReadFile(folder / "60.txt"), written);
    EXPECT_FALSE(fs::exists(folder / "-1.txt"));
    // Other studies' findings are never touched.
    EXPECT_EQ(ReadFile(folder / "58.txt"), other);
    EXPECT_EQ(ReadFile(folder / "59.txt"), other);

    // Later saves of the same study change nothing.
    EXPECT_TRUE(files.StudySaved(60));
    EXPECT_EQ(ReadFile(folder / "60.txt"), written);

    // The next new study starts from an empty file of its own again.
    EXPECT_EQ(files.BeginNewStudy(), -1);
    EXPECT_EQ(ReadFile(folder / "-1.txt"), kStub);
    EXPECT_EQ(ReadFile(folder / "60.txt"), written);
}

// What lies under the new id is a working copy of another history of the database: the
// database keeps what is stored, and the study's own findings take its place.
TEST(StudyFindingsFiles, AWorkingCopyAlreadyUnderTheNewIdGivesWayToTheStudysFindings)
{
    zave::testing::TempDir dir;
    const fs::path folder = dir.path() / "DB";
    CStudyFindingsFiles files(folder);
    ASSERT_EQ(files.BeginNewStudy(), -1);
    WriteFile(folder / "-1.txt", "mine");
    WriteFile(folder / "7.txt", "stale copy");
    ASSERT_TRUE(files.StudySaved(7));
    EXPECT_EQ(ReadFile(folder / "7.txt"), "mine");
    EXPECT_FALSE(fs::exists(folder / "-1.txt"));
}

TEST(StudyFindingsFiles, TemporaryNamesNeverMeetAndAnUnsavedStudyLeavesNothing)
{
    zave::testing::TempDir dir;
    const fs::path folder = dir.path() / "DB";
    // A file a crash left behind under a temporary id.
    WriteFile(folder / "-1.txt", "left behind");
    {
        CStudyFindingsFiles first(folder);
        CStudyFindingsFiles second(folder);  // another program on the same data root
        EXPECT_EQ(first.BeginNewStudy(), -2);
        EXPECT_EQ(second.BeginNewStudy(), -3);
        // A new study replaces the first one's unsaved study and its file.
        EXPECT_EQ(first.BeginNewStudy(), -2);
        first.AbandonNewStudy();
        EXPECT_FALSE(fs::exists(folder / "-2.txt"));
        EXPECT_EQ(first.PendingReportId(), std::nullopt);
        // An abandoned study has nothing to move.
        EXPECT_TRUE(first.StudySaved(5));
        EXPECT_FALSE(fs::exists(folder / "5.txt"));
    }
    EXPECT_FALSE(fs::exists(folder / "-3.txt"));
    EXPECT_EQ(ReadFile(folder / "-1.txt"), "left behind");
}

// The findings folder of two workstations linked to one shared folder: their new studies take
// temporary names that never meet there, and each one's saved findings are there for the other.
TEST(StudyFindingsFiles, WorkstationsLinkedToOneSharedFolderKeepTheirFindingsThere)
{
    zave::testing::TempDir dir;
    const fs::path shared = dir.path() / "server" / "findings";
    fs::create_directories(shared);
    const fs::path first = dir.path() / "first" / "c" / "laudo" / "DB";
    const fs::path second = dir.path() / "second" / "c" / "laudo" / "DB";
    for (const fs::path& link : {first, second}) {
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(shared, link);
    }
    CStudyFindingsFiles one(first);
    CStudyFindingsFiles other(second);
    ASSERT_EQ(one.BeginNewStudy(), -1);
    ASSERT_EQ(other.BeginNewStudy(), -2);
    WriteFile(first / "-1.txt", "first's");
    WriteFile(second / "-2.txt", "second's");
    ASSERT_TRUE(one.StudySaved(11));
    ASSERT_TRUE(other.StudySaved(12));
    EXPECT_EQ(ReadFile(shared / "11.txt"), "first's");
    EXPECT_EQ(ReadFile(second / "11.txt"), "first's");
    EXPECT_EQ(ReadFile(first / "12.txt"), "second's");
    EXPECT_TRUE(fs::is_symlink(first) && fs::is_symlink(second));
}

TEST(StudyFindingsFiles, FailuresSayWhyAndKeepTheFindingsWhereTheyAre)
{
    zave::testing::TempDir dir;
    // A file where the folder should be.
    WriteFile(dir.path() / "DB", "x");
    CStudyFindingsFiles blocked(dir.path() / "DB");
    QString error;
    EXPECT_EQ(blocked.BeginNewStudy(&error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());

    CStudyFindingsFiles files(dir.path() / "ok");
    ASSERT_EQ(files.BeginNewStudy(), -1);
    EXPECT_FALSE(files.StudySaved(-1, &error));
    EXPECT_EQ(error, QStringLiteral("the study has no id"));
    EXPECT_EQ(files.PendingReportId(), -1);
    EXPECT_EQ(ReadFile(dir.path() / "ok" / "-1.txt"), kStub);
    EXPECT_EQ(CStudyFindingsFiles::DefaultFolder(), zave::paths::DataRoot() / "c" / "laudo" / "DB");
}

}  // namespace
