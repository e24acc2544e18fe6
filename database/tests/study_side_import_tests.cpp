// The one-time import of what the workstation's folders kept under the studies' numbers.

#include "zave/database/study_side_import.h"

#include "zave/testing/database/db_test_support.h"
#include "zave/testing/file_bytes.h"
#include "zave/testing/temp_data_root.h"

#include <zave/paths.h>

#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace side_import_tests {
namespace {

using zave::testing::ReadFile;

namespace fs = std::filesystem;

void PutFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

SideFiles One(const char* bytes)
{
    return {{QString(), QByteArray(bytes)}};
}

// A late-potential folder of the fixtures: its recording, and a file in a subfolder.
SideFiles PtvFiles(const char* bytes)
{
    return {{QStringLiteral("ECG.DAT"), QByteArray(bytes)}, {QStringLiteral("sub/Header.xml"), QByteArray("<h/>")}};
}

class SideImportTest : public dbtest::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const fs::path root = dir_->path() / "root";
        folders_.findings = root / "laudo" / "DB";
        folders_.marks = root / "marcas";
        folders_.measurements = root / "measurements";
        folders_.latePotentials = root / "Ptv";
        folders_.notImported = root / "side-data-not-imported";
        folders_.journal = root / "moves";
        folders_.doneMarker = root / "side-data-imported";
        folders_.check = [](StudySideKind, const QByteArray& bytes, QString* why) {
            if (!bytes.startsWith("damaged"))
                return true;
            *why = QStringLiteral("refused: ") + QString::fromLatin1(bytes);
            return false;
        };
    }

    // A study row holding the mark (empty: a row without one); its id.
    int AddStudy(const QString& mark)
    {
        QSqlQuery q = Sql(QStringLiteral("INSERT INTO Estudios (operador, StudyMark) VALUES (?, ?) RETURNING ID"),
                          {QStringLiteral("side"), mark});
        return q.next() ? q.value(0).toInt() : -1;
    }
    QString SaveMarkOf(int id)
    {
        QSqlQuery q = Sql(QStringLiteral("SELECT COALESCE(SaveMark, '') FROM Estudios WHERE ID = ?"), {id});
        return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }

    fs::path FolderOf(StudySideKind kind) const
    {
        switch (kind) {
        case StudySideKind::Findings: return folders_.findings;
        case StudySideKind::Marks: return folders_.marks;
        case StudySideKind::Measurements: return folders_.measurements;
        case StudySideKind::LatePotentials: return folders_.latePotentials;
        }
        return {};
    }
    // The name a kind keeps a study's file under, or one kept aside (k > 0).
    static std::string NameOf(StudySideKind kind, int id, int aside)
    {
        std::string name;
        if (kind == StudySideKind::Findings) {
            name = std::to_string(id);
        } else {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%08d", id);
            name = digits;
        }
        if (aside > 0)
            name += "-old-" + std::to_string(aside);
        return kind == StudySideKind::Findings ? name + ".txt" : name;
    }
    // Writes a file of the kind (a late-potential folder: PtvFiles), with a record when given.
    static void Place(const fs::path& path, StudySideKind kind, const char* bytes, const std::string* record)
    {
        if (kind == StudySideKind::LatePotentials) {
            PutFile(path / "ECG.DAT", bytes);
            PutFile(path / "sub" / "Header.xml", "<h/>");
        } else {
            PutFile(path, bytes);
        }
        if (record)
            PutFile(path.string() + ".study", *record);
    }

    QString Line(const fs::path& from, const fs::path& to, const QString& why) const
    {
        return QString::fromStdString(from.string() + ", moved to " + to.string() + ": ") + why;
    }

    TSideDataImport Import(const QString& workstation = QStringLiteral("ws-1"))
    {
        return ImportSideData(db_, workstation, folders_);
    }

    TSideDataFolders folders_;
};

// Each candidate of the table lies under the number of one study and may carry a record naming
// another; the studies of the table are A to F (marked), U (a row without a mark) and X (no row).
enum Study { A, B, C, D, E, F, U, X, kStudies };
constexpr int kNoRecord = -1, kGarbageRecord = -2, kUnknownRecord = -3;

struct Candidate {
    const char* what;
    StudySideKind kind;
    Study name;          // the study whose number the file lies under
    int aside;           // k of "-old-k", 0 for the study's own place
    int record;          // the study its record names, or kNoRecord, kGarbageRecord, kUnknownRecord
    const char* bytes;   // of the file, or of a late-potential folder's ECG.DAT
    int importedAs;      // the study it is kept for after the import, or -1: not imported
    const char* reason;  // why not (nullptr: see takenBy)
    int takenBy = -1;    // the candidate taken in instead of this one
    bool withLink = false;   // a late-potential folder also holding a symbolic link
    bool nameTaken = false;  // something has its name among what is not imported already
};

// What the database keeps before the import.
struct Stored {
    Study study;
    StudySideKind kind;
    const char* bytes;
};

using K = StudySideKind;
const Candidate kCandidates[] = {
    {"findings under their study's number", K::Findings, A, 0, kNoRecord, "findings A", A, nullptr},
    {"marks with their record", K::Marks, A, 0, A, "marks A", A, nullptr},
    {"measured beats whose record names another study", K::Measurements, A, 0, B, "beats B", B, nullptr},
    {"a late-potential folder kept aside, with its record", K::LatePotentials, C, 1, D, "ptv D", D, nullptr},
    {"a late-potential folder under its study's number", K::LatePotentials, F, 0, kNoRecord, "ptv F", F, nullptr},
    {"marks kept aside without a record", K::Marks, C, 2, kNoRecord, "marks ?", -1,
     "nothing tells which study it belongs to"},
    {"findings whose record is no mark", K::Findings, D, 0, kGarbageRecord, "findings D", -1,
     "its record cannot be read"},
    {"measured beats whose record names no study here", K::Measurements, D, 0, kUnknownRecord, "beats ?", -1,
     "no study of this database has it"},
    {"findings under a number no study has", K::Findings, X, 0, kNoRecord, "findings X", -1,
     "no study of this database has it"},
    {"marks of a row without a mark", K::Marks, U, 0, kNoRecord, "marks U", -1,
     "its study has no mark to keep it under"},
    {"findings the database keeps already", K::Findings, C, 0, kNoRecord, "findings C", C, nullptr},
    {"marks where the database keeps others", K::Marks, B, 0, kNoRecord, "marks B new", -1,
     "the database already keeps other marks for this study", -1, false, true},
    {"measured beats the check refuses", K::Measurements, B, 0, kNoRecord, "damaged beats", -1,
     "refused: damaged beats"},
    {"a late-potential folder holding a link", K::LatePotentials, B, 0, kNoRecord, "ptv B", -1,
     "it holds link, which is not a regular file", -1, true},
    // Two of one study and kind: the recorded one first, then the study's own place first.
    {"unrecorded findings beside recorded ones", K::Findings, E, 0, kNoRecord, "findings E old", -1, nullptr, 15},
    {"recorded findings kept aside", K::Findings, E, 1, E, "findings E", E, nullptr},
    {"recorded measured beats", K::Measurements, E, 0, E, "beats E", E, nullptr},
    {"the same beats kept aside, recorded", K::Measurements, E, 2, E, "beats E", E, nullptr},
    {"other beats kept aside, recorded", K::Measurements, E, 1, E, "beats E older", -1, nullptr, 16},
};
const Stored kStored[] = {{B, K::Marks, "marks B"}, {C, K::Findings, "findings C"}};

TEST_P(SideImportTest, TakesInWhatItCanTellTheStudyOfAndMovesTheRestAway)
{
    // The studies: a row with a mark each, one without, and a number nobody has.
    int ids[kStudies];
    QString marks[kStudies];
    for (int s = A; s <= F; ++s) {
        marks[s] = QStringLiteral("mark-%1").arg(QChar('A' + s));
        ids[s] = AddStudy(marks[s]);
    }
    ids[U] = AddStudy(QString());
    ids[X] = ids[U] + 50;
    for (const Stored& stored : kStored)
        WriteStudySideKind(db_, ids[stored.study], marks[stored.study], stored.kind, One(stored.bytes));
    QString saveMarks[kStudies];
    for (int s = A; s < kStudies; ++s)
        saveMarks[s] = SaveMarkOf(ids[s]);

    std::vector<fs::path> paths;
    for (const Candidate& c : kCandidates) {
        const fs::path path = FolderOf(c.kind) / NameOf(c.kind, ids[c.name], c.aside);
        const std::string record = c.record >= 0          ? marks[c.record].toStdString() + "\r\n"
                                   : c.record == kGarbageRecord ? std::string("not a mark!")
                                                                : std::string("mark-nobody-has");
        Place(path, c.kind, c.bytes, c.record == kNoRecord ? nullptr : &record);
        if (c.withLink)
            fs::create_symlink(path / "ECG.DAT", path / "link");
        if (c.nameTaken)
            PutFile(folders_.notImported / StudySideKindName(c.kind).toStdString() / path.filename(), "earlier");
        paths.push_back(path);
    }
    // What the folders hold besides: left as it is.
    const std::vector<fs::path> others = {folders_.findings / "-3.txt", folders_.findings / "notes.txt",
                                          folders_.findings / "0.txt",  folders_.findings / "07.txt",
                                          folders_.marks / "0000012",   folders_.marks / "00000001.bak",
                                          folders_.marks / "00000099.study", folders_.latePotentials / "new-1" / "ECG.DAT"};
    for (const fs::path& other : others)
        PutFile(other, "left alone");
    PutFile(folders_.journal / "entry", "a move");

    const TSideDataImport result = Import();
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_TRUE(result.ran);

    QStringList lines;
    int imported = 0;
    StudySideData expected[kStudies];
    for (const Stored& stored : kStored)
        expected[stored.study][stored.kind] = One(stored.bytes);
    for (std::size_t i = 0; i < std::size(kCandidates); ++i) {
        const Candidate& c = kCandidates[i];
        SCOPED_TRACE(c.what);
        const fs::path& path = paths[i];
        const fs::path record = path.string() + ".study";
        EXPECT_FALSE(fs::exists(record));
        if (c.importedAs >= 0) {
            ++imported;
            expected[c.importedAs][c.kind] = c.kind == K::LatePotentials ? PtvFiles(c.bytes) : One(c.bytes);
            // Only what lies under its own study's number stays, as its working copy.
            const bool stays = c.aside == 0 && c.importedAs == c.name;
            EXPECT_EQ(fs::exists(path), stays);
            continue;
        }
        EXPECT_FALSE(fs::exists(path));
        const fs::path folder = folders_.notImported / StudySideKindName(c.kind).toStdString();
        std::string name = path.filename().string();
        if (c.nameTaken)
            name += "-2";
        const fs::path to = folder / name;
        if (c.kind == K::LatePotentials)
            EXPECT_EQ(ReadFile(to / "ECG.DAT"), c.bytes);
        else
            EXPECT_EQ(ReadFile(to), c.bytes);
        EXPECT_EQ(fs::exists(to.string() + ".study"), c.record != kNoRecord);
        const QString why = c.reason ? QString::fromLatin1(c.reason)
                                     : QString::fromStdString(paths[c.takenBy].string()) +
                                           QStringLiteral(" was taken in for this study instead");
        lines.push_back(Line(path, to, why));
    }
    for (int s = A; s <= F; ++s)
        EXPECT_EQ(ReadStudySideData(db_, ids[s], marks[s]), expected[s]) << "study " << char('A' + s);
    EXPECT_EQ(Count(QStringLiteral("StudySideData"), QStringLiteral("EstudioID IN (?, ?)"), {ids[U], ids[X]}), 0);
    EXPECT_EQ(result.imported, imported);
    QStringList got = result.notImported;
    got.sort();
    lines.sort();
    EXPECT_EQ(got, lines);
    // What was written is a store of its own: a workstation that has one of these studies open
    // asks before it saves over it. A study whose rows were left alone keeps its version.
    for (const Study s : {A, B, D, E, F})
        EXPECT_NE(SaveMarkOf(ids[s]), saveMarks[s]) << s;
    EXPECT_EQ(SaveMarkOf(ids[C]), saveMarks[C]);
    EXPECT_EQ(SaveMarkOf(ids[U]), saveMarks[U]);

    EXPECT_EQ(ReadFile(folders_.notImported / "marks" / NameOf(K::Marks, ids[B], 0)), "earlier");
    for (const fs::path& other : others)
        EXPECT_EQ(ReadFile(other), "left alone") << other;
    EXPECT_FALSE(fs::exists(folders_.journal));
    EXPECT_TRUE(fs::exists(folders_.doneMarker));
    EXPECT_EQ(Count(QStringLiteral("SideDataImports"), QStringLiteral("workstation = ?"), {QStringLiteral("ws-1")}), 1);
}

TEST_P(SideImportTest, RunsOnceAndAfterACommitWithoutItsMarkerOnlyWritesTheMarker)
{
    const int id = AddStudy(QStringLiteral("mark-1"));
    const fs::path marks = folders_.marks / NameOf(K::Marks, id, 0);
    PutFile(marks, "marks 1");
    TSideDataImport first = Import();
    ASSERT_TRUE(first.ran) << first.error.toStdString();
    EXPECT_EQ(first.imported, 1);
    ASSERT_TRUE(fs::exists(folders_.doneMarker));

    // The folders are working copies now: what they hold is never taken in again.
    const fs::path later = folders_.findings / NameOf(K::Findings, id, 0);
    PutFile(later, "findings 1");
    const fs::path asideLater = folders_.marks / NameOf(K::Marks, id, 1);
    PutFile(asideLater, "marks 0");
    for (int round = 0; round < 2; ++round) {
        // The second round: the process stopped after the commit, before the marker.
        if (round == 1)
            fs::remove(folders_.doneMarker);
        const TSideDataImport again = Import();
        EXPECT_FALSE(again.ran);
        EXPECT_TRUE(again.error.isEmpty()) << again.error.toStdString();
        EXPECT_EQ(again.imported, 0);
        EXPECT_TRUE(again.notImported.isEmpty());
        EXPECT_TRUE(fs::exists(folders_.doneMarker));
        EXPECT_EQ(ReadFile(later), "findings 1");
        EXPECT_EQ(ReadFile(asideLater), "marks 0");
        EXPECT_EQ(ReadStudySideData(db_, id, QStringLiteral("mark-1")), (StudySideData{{K::Marks, One("marks 1")}}));
    }
    EXPECT_FALSE(fs::exists(folders_.notImported));
}

TEST_P(SideImportTest, FailedImportImportsNothingAndTheNextStartTriesAgain)
{
    const bool postgres = GetParam() == DatabaseEngine::PostgreSQL;
    enum class Failure { CommitRefused, NoFolderForWhatIsNotImported };
    for (const Failure failure : {Failure::CommitRefused, Failure::NoFolderForWhatIsNotImported}) {
        const bool atCommit = failure == Failure::CommitRefused;
        SCOPED_TRACE(atCommit ? "the commit is refused" : "what is not imported cannot be moved");
        // A workstation of its own for each failure.
        const std::string round = atCommit ? "commit" : "folder";
        const QString workstation = QString::fromStdString("ws-" + round);
        const QString mark = QString::fromStdString("mark-" + round);
        const fs::path root = dir_->path() / round;
        folders_.findings = root / "laudo";
        folders_.marks = root / "marcas";
        folders_.measurements = root / "measurements";
        folders_.journal = root / "moves";
        folders_.doneMarker = root / "side-data-imported";
        const fs::path notImported = root / "side-data-not-imported";
        folders_.notImported = notImported;

        const int id = AddStudy(mark);
        const fs::path own = folders_.marks / NameOf(K::Marks, id, 0);
        const fs::path aside = folders_.findings / NameOf(K::Findings, id, 1);
        const fs::path stray = folders_.measurements / NameOf(K::Measurements, id, 3);
        PutFile(own, "marks 1");
        PutFile(own.string() + ".study", mark.toStdString());
        PutFile(aside, "findings 1");
        PutFile(aside.string() + ".study", mark.toStdString());
        PutFile(stray, "beats ?");
        PutFile(folders_.journal / "entry", "a move");
        if (atCommit) {
            // The database refuses the import only at its commit, after everything was written
            // and moved.
            if (postgres) {
                Sql(QStringLiteral("CREATE OR REPLACE FUNCTION zave_refuse() RETURNS trigger "
                                   "LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refused by the test'; END $$"));
                Sql(QStringLiteral("CREATE CONSTRAINT TRIGGER refuse AFTER INSERT ON SideDataImports "
                                   "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION zave_refuse()"));
            } else {
                Sql(QStringLiteral("CREATE TABLE refuse_at_commit "
                                   "(study INTEGER REFERENCES Estudios(ID) DEFERRABLE INITIALLY DEFERRED)"));
                Sql(QStringLiteral("CREATE TRIGGER refuse AFTER INSERT ON SideDataImports "
                                   "BEGIN INSERT INTO refuse_at_commit VALUES (-1); END"));
            }
        } else {
            PutFile(root / "not-a-folder", "");
            folders_.notImported = root / "not-a-folder" / "side-data-not-imported";
        }
        const QString saveMark = SaveMarkOf(id);

        const TSideDataImport failed = Import(workstation);
        EXPECT_FALSE(failed.ran);
        EXPECT_TRUE(failed.error.contains(atCommit ? (postgres ? "refused by the test" : "FOREIGN KEY")
                                                   : "not-a-folder"))
            << failed.error.toStdString();
        EXPECT_EQ(failed.imported, 0);
        EXPECT_EQ(Count(QStringLiteral("StudySideData"), QStringLiteral("EstudioID = ?"), {id}), 0);
        EXPECT_EQ(Count(QStringLiteral("SideDataImports"), QStringLiteral("workstation = ?"), {workstation}), 0);
        EXPECT_EQ(SaveMarkOf(id), saveMark);
        EXPECT_FALSE(fs::exists(folders_.doneMarker));
        // The files and their records are as they were, and so is the journal; what could not
        // be imported either way stays moved once it was.
        EXPECT_EQ(ReadFile(own), "marks 1");
        EXPECT_EQ(ReadFile(own.string() + ".study"), mark.toStdString());
        EXPECT_EQ(ReadFile(aside), "findings 1");
        EXPECT_TRUE(fs::exists(aside.string() + ".study"));
        EXPECT_TRUE(fs::exists(folders_.journal / "entry"));
        const fs::path moved = notImported / "measurements" / stray.filename();
        const QStringList strayLine{Line(stray, moved, QStringLiteral("nothing tells which study it belongs to"))};
        EXPECT_EQ(fs::exists(stray), !atCommit);
        EXPECT_EQ(fs::exists(moved), atCommit);
        EXPECT_EQ(failed.notImported, atCommit ? strayLine : QStringList());

        if (atCommit) {
            Sql(postgres ? QStringLiteral("DROP TRIGGER refuse ON SideDataImports") : QStringLiteral("DROP TRIGGER refuse"));
        } else {
            folders_.notImported = notImported;
        }
        const TSideDataImport next = Import(workstation);
        ASSERT_TRUE(next.ran) << next.error.toStdString();
        EXPECT_EQ(next.imported, 2);
        EXPECT_EQ(next.notImported, atCommit ? QStringList() : strayLine);
        EXPECT_EQ(ReadStudySideData(db_, id, mark),
                  (StudySideData{{K::Findings, One("findings 1")}, {K::Marks, One("marks 1")}}));
        EXPECT_EQ(ReadFile(moved), "beats ?");
        EXPECT_EQ(ReadFile(own), "marks 1");
        EXPECT_FALSE(fs::exists(own.string() + ".study"));
        EXPECT_FALSE(fs::exists(aside));
        EXPECT_FALSE(fs::exists(folders_.journal));
        EXPECT_TRUE(fs::exists(folders_.doneMarker));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SideImportTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), dbtest::EngineLabel);

TEST(WorkstationId, IsMadeOnceAndKeptInTheDataRoot)
{
    zave::testing::TempDataRoot root;
    const QString id = WorkstationId();
    EXPECT_FALSE(id.isEmpty());
    EXPECT_LE(id.size(), 40);
    EXPECT_EQ(WorkstationId(), id);
    EXPECT_EQ(ReadFile(root.path() / "workstation-id"), id.toStdString() + "\n");
    // Another workstation's data root has another.
    zave::testing::TempDataRoot other;
    EXPECT_NE(WorkstationId(), id);
}

}  // namespace
}  // namespace side_import_tests
