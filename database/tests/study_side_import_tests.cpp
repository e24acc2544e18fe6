// The one-time import of what the workstation's folders kept under the studies' numbers.

#include "zave/database/study_side_import.h"

#include "side_import_fixture.h"
#include "study_side_import_journal.h"
#include "zave/database/working_copy_book.h"
#include "zave/testing/database/db_test_support.h"
#include "zave/testing/file_bytes.h"
#include "zave/testing/temp_data_root.h"

#include <zave/paths.h>

#include <QDateTime>
#include <QSqlQuery>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

extern char** environ;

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

QString Line(const fs::path& from, const fs::path& to, const QString& why)
{
    return QString::fromStdString(from.string() + ", moved to " + to.string() + ": ") + why;
}

// The files in a folder whose names start so.
std::vector<fs::path> Named(const fs::path& folder, const std::string& start)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().filename().string().rfind(start, 0) == 0)
            found.push_back(entry.path());
    }
    return found;
}

class SideImportTest : public dbtest::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UseRoot(dir_->path() / "root");
    }

    void UseRoot(const fs::path& root)
    {
        root_ = root;
        folders_ = side_import_fixture::FoldersUnder(root);
    }

    // A study row holding the mark (empty: a row without one); its id.
    int AddStudy(const QString& mark, int patient = 0, const QString& medication = QString())
    {
        QSqlQuery q = Sql(QStringLiteral("INSERT INTO Estudios (operador, StudyMark, paciente_id, fecha, medicacion) "
                                         "VALUES (?, ?, ?, ?, ?) RETURNING ID"),
                          {QStringLiteral("side"), mark, patient > 0 ? QVariant(patient) : QVariant(QMetaType::fromType<int>()),
                           QDateTime(QDate(2024, 5, 3), QTime(10, 30)), medication});
        return q.next() ? q.value(0).toInt() : -1;
    }
    QString SaveMarkOf(int id)
    {
        QSqlQuery q = Sql(QStringLiteral("SELECT COALESCE(SaveMark, '') FROM Estudios WHERE ID = ?"), {id});
        return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }
    // The database as it was before any import: put back from a copy taken before.
    void PutBackFromBefore()
    {
        Sql(QStringLiteral("DELETE FROM SideDataImports"));
        Sql(QStringLiteral("DELETE FROM StudySideData"));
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
    fs::path PlaceOf(StudySideKind kind, int id, int aside = 0) const { return FolderOf(kind) / NameOf(kind, id, aside); }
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

    TSideDataImport Import(const QString& workstation = QStringLiteral("ws-1"))
    {
        return ImportSideData(db_, workstation, folders_);
    }
    int Recorded(const QString& workstation = QStringLiteral("ws-1"))
    {
        return Count(QStringLiteral("SideDataImports"), QStringLiteral("workstation = ?"), {workstation});
    }
    std::optional<TWorkingCopy> BookEntry(StudySideKind kind, int id) const
    {
        return CWorkingCopyBook(folders_.book).Find(kind, id);
    }

    fs::path root_;
    TSideDataFolders folders_;
};

// Each candidate of the table lies under the number of one study and may carry a record naming
// another; the studies of the table are A to F (marked) and X (no row).
enum Study { A, B, C, D, E, F, X, kStudies };
constexpr int kNoRecord = -1, kGarbageRecord = -2, kUnknownRecord = -3;
constexpr int kNotImported = -1, kKeptAside = -2;

struct Candidate {
    const char* what;
    StudySideKind kind;
    Study name;          // the study whose number the file lies under
    int aside;           // k of "-old-k", 0 for the study's own place
    int record;          // the study its record names, or kNoRecord, kGarbageRecord, kUnknownRecord
    const char* bytes;   // of the file, or of a late-potential folder's ECG.DAT
    int importedAs;      // the study it is kept for after the import, kNotImported or kKeptAside (written
                         // findings beside those the database keeps for the study whose number it lies under)
    const char* reason;  // why not (nullptr: see takenBy)
    int takenBy = -1;    // the candidate taken in instead of this one
    bool withLink = false;   // a late-potential folder also holding a symbolic link
    bool nameTaken = false;  // something has its name among what is not imported already
    int book = kNoRecord;    // the study the book of working copies made it for, or kUnknownRecord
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
    {"marks kept aside without a record", K::Marks, C, 2, kNoRecord, "marks ?", kNotImported,
     "nothing tells which study it belongs to"},
    {"findings whose record is no mark", K::Findings, D, 0, kGarbageRecord, "findings D", kNotImported,
     "its record cannot be read"},
    {"measured beats whose record names no study here", K::Measurements, D, 0, kUnknownRecord, "beats ?", kNotImported,
     "no study of this database has it"},
    {"findings under a number no study has", K::Findings, X, 0, kNoRecord, "findings X", kNotImported,
     "no study of this database has it"},
    {"findings the database keeps already", K::Findings, C, 0, kNoRecord, "findings C", C, nullptr},
    {"marks where the database keeps others", K::Marks, B, 0, kNoRecord, "marks B new", kNotImported,
     "the database already keeps other marks for this study", -1, false, true},
    {"measured beats the check refuses", K::Measurements, B, 0, kNoRecord, "damaged beats", kNotImported,
     "refused: damaged beats"},
    {"a late-potential folder holding a link", K::LatePotentials, B, 0, kNoRecord, "ptv B", kNotImported,
     "it holds link, which is not a regular file", -1, true},
    // Two of one study and kind: the recorded one first, then the study's own place first.
    {"unrecorded findings beside recorded ones", K::Findings, E, 0, kNoRecord, "findings E old", kKeptAside, nullptr},
    {"recorded findings kept aside", K::Findings, E, 1, E, "findings E", E, nullptr},
    {"recorded measured beats", K::Measurements, E, 0, E, "beats E", E, nullptr},
    {"the same beats kept aside, recorded", K::Measurements, E, 2, E, "beats E", E, nullptr},
    {"other beats kept aside, recorded", K::Measurements, E, 1, E, "beats E older", kNotImported, nullptr, 15},
    // A plain number the book of working copies made a copy under names its study by mark.
    {"measured beats the book made for another study", K::Measurements, F, 0, kNoRecord, "beats D", D, nullptr, -1,
     false, false, D},
    {"marks the book made for a study no longer here", K::Marks, F, 0, kNoRecord, "marks gone", kNotImported,
     "the study it was made for is no longer in this database", -1, false, false, kUnknownRecord},
};
const Stored kStored[] = {{B, K::Marks, "marks B"}, {C, K::Findings, "findings C"}};

TEST_P(SideImportTest, TakesInWhatItCanTellTheStudyOfAndMovesTheRestAway)
{
    // The studies: a row with a mark each, and a number nobody has.
    int ids[kStudies];
    QString marks[kStudies];
    for (int s = A; s <= F; ++s) {
        marks[s] = QStringLiteral("mark-%1").arg(QChar('A' + s));
        ids[s] = AddStudy(marks[s]);
    }
    ids[X] = ids[F] + 50;
    for (const Stored& stored : kStored)
        WriteStudySideKind(db_, ids[stored.study], marks[stored.study], stored.kind, One(stored.bytes));
    QString saveMarks[kStudies];
    for (int s = A; s < kStudies; ++s)
        saveMarks[s] = SaveMarkOf(ids[s]);

    std::vector<fs::path> paths;
    for (const Candidate& c : kCandidates) {
        const fs::path path = PlaceOf(c.kind, ids[c.name], c.aside);
        const std::string record = c.record >= 0          ? marks[c.record].toStdString() + "\r\n"
                                   : c.record == kGarbageRecord ? std::string("not a mark!")
                                                                : std::string("mark-nobody-has");
        Place(path, c.kind, c.bytes, c.record == kNoRecord ? nullptr : &record);
        if (c.withLink)
            fs::create_symlink(path / "ECG.DAT", path / "link");
        if (c.nameTaken)
            PutFile(folders_.notImported / StudySideKindName(c.kind).toStdString() / path.filename(), "earlier");
        if (c.book != kNoRecord) {
            TWorkingCopy copy;
            copy.studyMark = c.book >= 0 ? marks[c.book] : QStringLiteral("mark-nobody-has");
            copy.made = QString(64, u'a');
            CWorkingCopyBook(folders_.book).Record(c.kind, ids[c.name], copy);
        }
        paths.push_back(path);
    }
    // What the folders hold besides: left as it is.
    const std::vector<fs::path> others = {folders_.findings / "-3.txt", folders_.findings / "notes.txt",
                                          folders_.findings / "0.txt",  folders_.findings / "07.txt",
                                          folders_.findings / "12-here-20240503-103000.txt",
                                          folders_.marks / "0000012",   folders_.marks / "00000001.bak",
                                          folders_.marks / "notes.study", folders_.latePotentials / "new-1" / "ECG.DAT"};
    for (const fs::path& other : others)
        PutFile(other, "left alone");
    // A record whose file is gone goes: it would name the study of a file made there later.
    const fs::path recordAlone = folders_.marks / "00000099.study";
    PutFile(recordAlone, marks[A].toStdString());
    PutFile(folders_.earlierMoves / "entry", "a move");

    std::vector<TSideDataImport> told;
    const TSideDataImport result =
        ImportSideData(db_, QStringLiteral("ws-1"), folders_, [&told](const TSideDataImport& r) { told.push_back(r); });
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_TRUE(result.ran);
    EXPECT_TRUE(result.done);
    EXPECT_EQ(result.leftForLater, 0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].notImported, result.notImported);

    QStringList lines;
    std::vector<fs::path> keptAside;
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
        if (c.importedAs == kKeptAside) {
            const std::vector<fs::path> beside = Named(folders_.findings, std::to_string(ids[c.name]) + "-here-");
            ASSERT_EQ(beside.size(), 1u);
            EXPECT_EQ(ReadFile(beside[0]), c.bytes);
            keptAside.push_back(beside[0]);
            continue;
        }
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
    EXPECT_EQ(Count(QStringLiteral("StudySideData"), QStringLiteral("EstudioID = ?"), {ids[X]}), 0);
    EXPECT_EQ(result.imported, imported);
    QStringList got = result.notImported;
    got.sort();
    lines.sort();
    EXPECT_EQ(got, lines);
    ASSERT_EQ(result.findingsKeptAside.size(), keptAside.size());
    for (std::size_t i = 0; i < keptAside.size(); ++i)
        EXPECT_EQ(result.findingsKeptAside[i].keptAs, keptAside[i]);
    // A store of one kind leaves the study's row as it was: a workstation that has the study
    // open tells it by the kind's own version.
    for (int s = A; s < kStudies; ++s)
        EXPECT_EQ(SaveMarkOf(ids[s]), saveMarks[s]) << s;

    // The book knows each copy the import left under its own study's number: made of its
    // files, the database keeping the same. A copy moved away is no longer this workstation's.
    for (std::size_t i = 0; i < std::size(kCandidates); ++i) {
        const Candidate& c = kCandidates[i];
        if (c.aside != 0 || c.importedAs != c.name)
            continue;
        SCOPED_TRACE(c.what);
        const std::optional<TWorkingCopy> entry = BookEntry(c.kind, ids[c.name]);
        ASSERT_TRUE(entry);
        const TSideStored stored = StoredKind(ReadStudySideVersions(db_, ids[c.name], marks[c.name]), c.kind);
        EXPECT_EQ(stored.digest, KindDigestOf(expected[c.name][c.kind]));
        EXPECT_EQ(entry->studyMark, marks[c.name]);
        EXPECT_EQ(entry->made, stored.version);
        EXPECT_EQ(entry->lineage, ReadStudySideHistory(db_, ids[c.name], marks[c.name], c.kind, stored.version));
        EXPECT_FALSE(entry->lineage.empty());
        EXPECT_EQ(entry->digest, stored.digest);
    }
    EXPECT_FALSE(BookEntry(K::Marks, ids[F]));
    EXPECT_FALSE(BookEntry(K::Marks, ids[B]));

    EXPECT_EQ(ReadFile(folders_.notImported / "marks" / NameOf(K::Marks, ids[B], 0)), "earlier");
    for (const fs::path& other : others)
        EXPECT_EQ(ReadFile(other), "left alone") << other;
    EXPECT_FALSE(fs::exists(recordAlone));
    EXPECT_FALSE(fs::exists(folders_.earlierMoves));
    EXPECT_FALSE(fs::exists(folders_.journal));
    EXPECT_EQ(Recorded(), 1);
}

// Findings written on one workstation and found on another, imported in that order.
struct FindingsCase {
    const char* what;
    const char* medication;  // typed for the study
    const char* first;       // the first workstation's file
    const char* second;      // the second's
    const char* kept;        // what the database keeps after both
    bool keptAside;          // the second's file is kept beside the study's findings
};

const FindingsCase kFindingsCases[] = {
    {"a blank form never takes the place of written findings", "", "written A", "blank", "written A", false},
    {"written findings take the place of a blank form", "", "blank", "written B", "written B", false},
    {"the program's file of a new study counts as blank", "", "blank stub", "written B", "written B", false},
    {"of two blank forms the first stays", "", "blank 1", "blank 2", "blank 1", false},
    {"a form that holds only what was typed for the study is blank", "Atenolol", "written A", "blankAtenolol",
     "written A", false},
    {"a form that holds other lines than what was typed is written", "Atenolol", "written A", "blank", "written A",
     true},
    {"two written versions are both kept, the later beside the study's", "", "written A", "written B", "written A",
     true},
};

TEST_P(SideImportTest, ABlankFormNeverTakesThePlaceOfWrittenFindingsAndOtherWrittenOnesAreKeptBeside)
{
    const int patient = AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QStringLiteral("7"));
    int round = 0;
    for (const FindingsCase& c : kFindingsCases) {
        SCOPED_TRACE(c.what);
        ++round;
        const QString mark = QStringLiteral("mark-%1").arg(round);
        const int id = AddStudy(mark, patient, QString::fromLatin1(c.medication));
        const QString saveMark = SaveMarkOf(id);
        // Each workstation has folders of its own, and imports once.
        const fs::path firstRoot = dir_->path() / ("first-" + std::to_string(round));
        const fs::path secondRoot = dir_->path() / ("second-" + std::to_string(round));
        UseRoot(firstRoot);
        PutFile(PlaceOf(K::Findings, id), c.first);
        ASSERT_TRUE(Import(QStringLiteral("first-%1").arg(round)).done);
        UseRoot(secondRoot);
        const fs::path own = PlaceOf(K::Findings, id);
        PutFile(own, c.second);
        const TSideDataImport second = Import(QStringLiteral("second-%1").arg(round));
        ASSERT_TRUE(second.done) << second.error.toStdString();

        EXPECT_EQ(ReadStudySideKind(db_, id, mark, K::Findings), One(c.kept));
        EXPECT_EQ(SaveMarkOf(id), saveMark);
        EXPECT_TRUE(second.notImported.isEmpty());
        const std::vector<fs::path> beside = Named(folders_.findings, std::to_string(id) + "-here-");
        if (c.keptAside) {
            EXPECT_EQ(second.imported, 0);
            EXPECT_FALSE(fs::exists(own));
            ASSERT_EQ(beside.size(), 1u);
            EXPECT_EQ(ReadFile(beside[0]), c.second);
            ASSERT_EQ(second.findingsKeptAside.size(), 1u);
            const TFindingsKeptAside& aside = second.findingsKeptAside[0];
            EXPECT_EQ(aside.studyId, id);
            EXPECT_EQ(aside.patient, QStringLiteral("Lima, Ana"));
            EXPECT_EQ(aside.date, QStringLiteral("2024-05-03"));
            EXPECT_EQ(aside.keptAs, beside[0]);
            EXPECT_FALSE(BookEntry(K::Findings, id));
        } else {
            // Taken in, or counted as taken in: its file stays as the working copy, which the
            // book says was made of it while the database keeps what it keeps.
            EXPECT_EQ(second.imported, 1);
            EXPECT_TRUE(second.findingsKeptAside.empty());
            EXPECT_TRUE(beside.empty());
            EXPECT_EQ(ReadFile(own), c.second);
            const std::optional<TWorkingCopy> entry = BookEntry(K::Findings, id);
            ASSERT_TRUE(entry);
            const TSideStored stored = StoredKind(ReadStudySideVersions(db_, id, mark), K::Findings);
            EXPECT_EQ(entry->made, stored.version);
            EXPECT_EQ(entry->lineage, ReadStudySideHistory(db_, id, mark, K::Findings, stored.version));
            EXPECT_EQ(entry->digest, KindDigestOf(One(c.second)));
        }
    }
}

TEST_P(SideImportTest, OfTwoFilesOfOneStudyTheWrittenFindingsAreKeptInEitherOrder)
{
    // The recorded copy kept aside is offered before the one under the study's number.
    for (const bool blankFirst : {true, false}) {
        SCOPED_TRACE(blankFirst ? "the blank form offered first" : "the written findings offered first");
        UseRoot(dir_->path() / (blankFirst ? "blank-first" : "written-first"));
        const QString mark = blankFirst ? QStringLiteral("mark-1") : QStringLiteral("mark-2");
        const int id = AddStudy(mark);
        const fs::path recorded = PlaceOf(K::Findings, id, 1);
        const fs::path own = PlaceOf(K::Findings, id);
        PutFile(recorded, blankFirst ? "blank" : "written");
        PutFile(recorded.string() + ".study", mark.toStdString());
        PutFile(own, blankFirst ? "written" : "blank");
        const TSideDataImport result = Import(QString::fromLatin1(blankFirst ? "ws-1" : "ws-2"));
        ASSERT_TRUE(result.done) << result.error.toStdString();
        EXPECT_EQ(result.imported, 2);
        EXPECT_TRUE(result.findingsKeptAside.empty());
        EXPECT_EQ(ReadStudySideKind(db_, id, mark, K::Findings), One("written"));
        EXPECT_FALSE(fs::exists(recorded));
        EXPECT_TRUE(fs::exists(own));
    }
}

TEST_P(SideImportTest, AFileWhoseRowCannotBeTakenNowStaysForTheNextStart)
{
    const bool postgres = GetParam() == DatabaseEngine::PostgreSQL;
    enum class Why { NoMarkYet, HeldByAnother };
    for (const Why why : {Why::NoMarkYet, Why::HeldByAnother}) {
        const bool held = why == Why::HeldByAnother;
        // The embedded engine holds the whole file for a writer: the import fails as a whole
        // there, which the failure test covers.
        if (held && !postgres)
            continue;
        SCOPED_TRACE(held ? "another transaction holds the row" : "the row has no mark yet");
        const std::string round = held ? "held" : "unmarked";
        const QString workstation = QString::fromStdString("ws-" + round);
        UseRoot(dir_->path() / round);
        const QString waitingMark = QString::fromStdString("mark-waiting-" + round);
        const int waiting = AddStudy(held ? waitingMark : QString());
        const QString otherMark = QString::fromStdString("mark-other-" + round);
        const int other = AddStudy(otherMark);
        const fs::path waitingMarks = PlaceOf(K::Marks, waiting);
        const fs::path otherFindings = PlaceOf(K::Findings, other);
        const fs::path stray = PlaceOf(K::Measurements, other, 3);
        PutFile(waitingMarks, "marks waiting");
        PutFile(otherFindings, "findings other");
        PutFile(stray, "beats ?");

        std::unique_ptr<CZaveDatabase> holder;
        std::unique_ptr<CZaveDatabase::Transaction> holding;
        if (held) {
            holder = std::make_unique<CZaveDatabase>();
            ASSERT_TRUE(holder->Open(settings_)) << holder->LastError().toStdString();
            holding = std::make_unique<CZaveDatabase::Transaction>(*holder);
            holder->Execute(QStringLiteral("LockOwnStudyRow"), {waiting, waitingMark});
        }
        const TSideDataImport first = Import(workstation);
        ASSERT_TRUE(first.error.isEmpty()) << first.error.toStdString();
        EXPECT_TRUE(first.ran);
        EXPECT_FALSE(first.done);
        EXPECT_EQ(first.leftForLater, 1);
        EXPECT_EQ(first.imported, 1);
        // Nothing is moved, nor recorded: the next start decides it all again.
        EXPECT_TRUE(first.notImported.isEmpty());
        EXPECT_EQ(ReadFile(waitingMarks), "marks waiting");
        EXPECT_EQ(ReadFile(stray), "beats ?");
        EXPECT_FALSE(fs::exists(folders_.notImported));
        EXPECT_FALSE(fs::exists(folders_.journal));
        EXPECT_EQ(Recorded(workstation), 0);
        EXPECT_EQ(Count(QStringLiteral("StudySideData"), QStringLiteral("EstudioID = ?"), {waiting}), 0);
        EXPECT_EQ(ReadStudySideKind(db_, other, otherMark, K::Findings), One("findings other"));

        if (held) {
            holding->Rollback();
        } else {
            // The start marks it once no other transaction holds it.
            Sql(QStringLiteral("UPDATE Estudios SET StudyMark = ? WHERE ID = ?"), {waitingMark, waiting});
        }
        const TSideDataImport next = Import(workstation);
        ASSERT_TRUE(next.done) << next.error.toStdString();
        EXPECT_EQ(next.leftForLater, 0);
        EXPECT_EQ(next.imported, 2);
        EXPECT_EQ(ReadStudySideKind(db_, waiting, waitingMark, K::Marks), One("marks waiting"));
        const fs::path moved = folders_.notImported / "measurements" / stray.filename();
        EXPECT_EQ(next.notImported,
                  QStringList{Line(stray, moved, QStringLiteral("nothing tells which study it belongs to"))});
        EXPECT_EQ(ReadFile(moved), "beats ?");
        EXPECT_EQ(Recorded(workstation), 1);
    }
}

TEST_P(SideImportTest, RunsUntilTheDatabaseRecordsItAndAgainOnceTheDatabaseIsPutBackFromBefore)
{
    const int id = AddStudy(QStringLiteral("mark-1"));
    const fs::path marks = PlaceOf(K::Marks, id);
    PutFile(marks, "marks 1");
    TSideDataImport first = Import();
    ASSERT_TRUE(first.ran) << first.error.toStdString();
    EXPECT_EQ(first.imported, 1);
    EXPECT_EQ(Recorded(), 1);

    // The folders are working copies now: what they hold is never taken in again.
    const fs::path findings = PlaceOf(K::Findings, id);
    PutFile(findings, "findings 1");
    const fs::path asideLater = PlaceOf(K::Marks, id, 1);
    PutFile(asideLater, "marks 0");
    const TSideDataImport again = Import();
    EXPECT_FALSE(again.ran);
    EXPECT_TRUE(again.done);
    EXPECT_TRUE(again.error.isEmpty()) << again.error.toStdString();
    EXPECT_EQ(again.imported, 0);
    EXPECT_TRUE(again.notImported.isEmpty());
    EXPECT_EQ(ReadFile(findings), "findings 1");
    EXPECT_EQ(ReadFile(asideLater), "marks 0");
    EXPECT_EQ(ReadStudySideData(db_, id, QStringLiteral("mark-1")), (StudySideData{{K::Marks, One("marks 1")}}));
    EXPECT_FALSE(fs::exists(folders_.notImported));

    // A database put back from a copy taken before the import keeps no record of it: the next
    // start takes in the working copies it left, and what was not imported then is moved now.
    PutBackFromBefore();
    const TSideDataImport after = Import();
    ASSERT_TRUE(after.ran) << after.error.toStdString();
    EXPECT_TRUE(after.done);
    EXPECT_EQ(after.imported, 2);
    EXPECT_EQ(ReadStudySideData(db_, id, QStringLiteral("mark-1")),
              (StudySideData{{K::Findings, One("findings 1")}, {K::Marks, One("marks 1")}}));
    EXPECT_EQ(after.notImported.size(), 1);
    EXPECT_FALSE(fs::exists(asideLater));
    EXPECT_EQ(Recorded(), 1);
}

// What the import tells of a failure names each place whole, also where its folders are known
// from the program's working folder, as the late-potential folders are ("../Db/DataDir/Ptv").
TEST_P(SideImportTest, AFailureItTellsNamesItsPlacesWhole)
{
    const fs::path whole = dir_->path() / "relative";
    fs::create_directories(whole / "Program");
    const fs::path before = fs::current_path();
    fs::current_path(whole / "Program");
    UseRoot("..");
    // Nothing tells the study of the measured beats kept aside: they go where nothing can be made.
    PutFile(PlaceOf(K::Measurements, AddStudy(QStringLiteral("mark-relative")), 3), "beats ?");
    PutFile("../not-a-folder", "");
    folders_.notImported = fs::path("..") / "not-a-folder" / "side-data-not-imported";
    const TSideDataImport failed = Import(QStringLiteral("ws-relative"));
    fs::current_path(before);
    EXPECT_FALSE(failed.ran);
    EXPECT_TRUE(failed.error.contains(QString::fromStdString((whole / "not-a-folder").string())))
        << failed.error.toStdString();
    EXPECT_FALSE(failed.error.contains(QStringLiteral("../"))) << failed.error.toStdString();
}

TEST_P(SideImportTest, FailedImportImportsNothingMovesNothingAndTheNextStartTriesAgain)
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
        UseRoot(dir_->path() / round);
        const fs::path notImported = folders_.notImported;

        const int id = AddStudy(mark);
        const fs::path own = PlaceOf(K::Marks, id);
        const fs::path aside = PlaceOf(K::Findings, id, 1);
        const fs::path stray = PlaceOf(K::Measurements, id, 3);
        PutFile(own, "marks 1");
        PutFile(own.string() + ".study", mark.toStdString());
        PutFile(aside, "findings 1");
        PutFile(aside.string() + ".study", mark.toStdString());
        PutFile(stray, "beats ?");
        PutFile(folders_.earlierMoves / "entry", "a move");
        if (atCommit) {
            // The database refuses the import only at its commit, after everything was written
            // and the journal planned.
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
            PutFile(root_ / "not-a-folder", "");
            folders_.notImported = root_ / "not-a-folder" / "side-data-not-imported";
        }
        const QString saveMark = SaveMarkOf(id);

        std::vector<TSideDataImport> told;
        const TSideDataImport failed =
            ImportSideData(db_, workstation, folders_, [&told](const TSideDataImport& r) { told.push_back(r); });
        EXPECT_FALSE(failed.ran);
        EXPECT_FALSE(failed.done);
        EXPECT_TRUE(failed.error.contains(atCommit ? (postgres ? "refused by the test" : "FOREIGN KEY")
                                                   : "not-a-folder"))
            << failed.error.toStdString();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].error, failed.error);
        EXPECT_EQ(failed.imported, 0);
        EXPECT_EQ(Count(QStringLiteral("StudySideData"), QStringLiteral("EstudioID = ?"), {id}), 0);
        EXPECT_EQ(Recorded(workstation), 0);
        EXPECT_EQ(SaveMarkOf(id), saveMark);
        // Every file and record is as it was, and so is the earlier journal; nothing was moved
        // and the import's own journal is gone.
        EXPECT_EQ(ReadFile(own), "marks 1");
        EXPECT_EQ(ReadFile(own.string() + ".study"), mark.toStdString());
        EXPECT_EQ(ReadFile(aside), "findings 1");
        EXPECT_TRUE(fs::exists(aside.string() + ".study"));
        EXPECT_EQ(ReadFile(stray), "beats ?");
        EXPECT_TRUE(failed.notImported.isEmpty());
        EXPECT_TRUE(fs::exists(folders_.earlierMoves / "entry"));
        EXPECT_FALSE(fs::exists(folders_.journal));
        EXPECT_FALSE(fs::exists(notImported / "measurements" / stray.filename()));

        if (atCommit)
            Sql(postgres ? QStringLiteral("DROP TRIGGER refuse ON SideDataImports") : QStringLiteral("DROP TRIGGER refuse"));
        else
            folders_.notImported = notImported;
        const TSideDataImport next = Import(workstation);
        ASSERT_TRUE(next.ran) << next.error.toStdString();
        EXPECT_EQ(next.imported, 2);
        const fs::path moved = notImported / "measurements" / stray.filename();
        EXPECT_EQ(next.notImported, QStringList{Line(stray, moved, QStringLiteral("nothing tells which study it belongs to"))});
        EXPECT_EQ(ReadStudySideData(db_, id, mark),
                  (StudySideData{{K::Findings, One("findings 1")}, {K::Marks, One("marks 1")}}));
        EXPECT_EQ(ReadFile(moved), "beats ?");
        EXPECT_EQ(ReadFile(own), "marks 1");
        EXPECT_FALSE(fs::exists(own.string() + ".study"));
        EXPECT_FALSE(fs::exists(aside));
        EXPECT_FALSE(fs::exists(folders_.earlierMoves));
        EXPECT_EQ(Recorded(workstation), 1);
    }
}

// The import in a child process ended at `step` (0: never); its exit code: 3 when it ended
// there, 0 when it ran to its end.
int ImportInChild(const DatabaseSettings& settings, const QString& pgDatabase, const fs::path& root,
                  const std::string& workstation, int step)
{
    const bool sqlite = settings.engine == DatabaseEngine::SQLite;
    const std::string engine = sqlite ? "sqlite" : "postgresql";
    const std::string database = sqlite ? settings.sqliteFile.string() : pgDatabase.toStdString();
    const std::string folder = root.string();
    const std::string at = std::to_string(step);
    std::vector<char*> args = {const_cast<char*>(ZAVE_SIDE_IMPORT_CHILD), const_cast<char*>(engine.c_str()),
                               const_cast<char*>(database.c_str()),     const_cast<char*>(folder.c_str()),
                               const_cast<char*>(workstation.c_str()),  const_cast<char*>(at.c_str()),
                               nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, ZAVE_SIDE_IMPORT_CHILD, nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The import ended before each file change it makes, in a whole import and in one that leaves a
// row for later (which records nothing: the next start cannot learn from the database whether
// it committed).
TEST_P(SideImportTest, AnImportEndedAtAnyStepLeavesEveryFileInPlaceOrMovedAndToldAndNeverGivesOneStudysFileToAnother)
{
    for (const bool partial : {false, true}) {
        SCOPED_TRACE(partial ? "a row left for later" : "a whole import");
        bool ranToItsEnd = false;
        int endedBeforeCommit = 0;
        int endedAfterCommit = 0;
        for (int step = 1; step <= 40 && !ranToItsEnd; ++step) {
            SCOPED_TRACE("ended at step " + std::to_string(step));
            const std::string round = (partial ? "partial-" : "whole-") + std::to_string(step);
            UseRoot(dir_->path() / ("kill-" + round));
            const QString workstation = QString::fromStdString("ws-kill-" + round);
            // Under a's number: marks recorded for a, and beats nothing tells the study of. Under
            // b's number: findings, beats and a late-potential folder taken in for a (a record,
            // a record of a copy kept aside, the book naming a), and written findings other
            // than the database's.
            const QString markA = QString::fromStdString("mark-a-" + round);
            const QString markB = QString::fromStdString("mark-b-" + round);
            const QString markW = QString::fromStdString("mark-w-" + round);
            const int a = AddStudy(markA);
            const int b = AddStudy(markB);
            const int w = partial ? AddStudy(QString()) : 0;
            WriteStudySideKind(db_, b, markB, K::Findings, One("findings B1"));
            const fs::path marksA = PlaceOf(K::Marks, a);
            const fs::path stray = PlaceOf(K::Measurements, a, 3);
            const fs::path findingsA = PlaceOf(K::Findings, b, 1);
            const fs::path beatsA = PlaceOf(K::Measurements, b);
            const fs::path ptvA = PlaceOf(K::LatePotentials, b);
            const fs::path findingsB = PlaceOf(K::Findings, b);
            const std::string recordA = markA.toStdString();
            Place(marksA, K::Marks, "marks A", &recordA);
            Place(stray, K::Measurements, "beats ?", nullptr);
            Place(findingsA, K::Findings, "findings A", &recordA);
            Place(beatsA, K::Measurements, "beats A", &recordA);
            Place(ptvA, K::LatePotentials, "ptv A", nullptr);
            TWorkingCopy madeForA;
            madeForA.studyMark = markA;
            madeForA.made = QString(64, u'a');
            CWorkingCopyBook(folders_.book).Record(K::LatePotentials, b, madeForA);
            Place(findingsB, K::Findings, "findings B2", nullptr);
            if (partial)
                Place(PlaceOf(K::Marks, w), K::Marks, "marks W", nullptr);
            PutFile(folders_.earlierMoves / "entry", "a move");
            // Study b never keeps what was a's, and a file taken in for a never lies under b's
            // number without what names a.
            auto neverGivenToB = [&]() {
                EXPECT_EQ(ReadStudySideData(db_, b, markB), (StudySideData{{K::Findings, One("findings B1")}}));
                for (const fs::path& file : {findingsA, beatsA})
                    EXPECT_TRUE(!fs::exists(file) || ReadFile(file.string() + ".study") == recordA) << file;
                const std::optional<TWorkingCopy> book = BookEntry(K::LatePotentials, b);
                EXPECT_TRUE(!fs::exists(ptvA) || (book && book->studyMark == markA));
            };

            const int exit = ImportInChild(settings_, pgDatabase_, root_, workstation.toStdString(), step);
            ASSERT_TRUE(exit == 3 || exit == 0) << exit;
            ranToItsEnd = exit == 0;
            if (!ranToItsEnd)
                ++(ReadStudySideKind(db_, a, markA, K::Marks).empty() ? endedBeforeCommit : endedAfterCommit);
            neverGivenToB();
            // The next starts: one that leaves the row for later again, then one once it has its mark.
            QStringList told;
            {
                std::ifstream in(root_ / "told");
                for (std::string line; std::getline(in, line);)
                    told.push_back(QString::fromStdString(line));
            }
            for (const bool rowMarked : {!partial, true}) {
                if (rowMarked && partial)
                    Sql(QStringLiteral("UPDATE Estudios SET StudyMark = ? WHERE ID = ?"), {markW, w});
                const TSideDataImport next = Import(workstation);
                ASSERT_TRUE(next.error.isEmpty()) << next.error.toStdString();
                ASSERT_EQ(next.done, rowMarked);
                ASSERT_TRUE(next.unfinished.isEmpty()) << next.unfinished.toStdString();
                told += next.notImported;
                for (const TFindingsKeptAside& aside : next.findingsKeptAside)
                    told.push_back(QString::fromStdString(aside.keptAs.string()));
                neverGivenToB();
                if (rowMarked)
                    break;
            }

            EXPECT_EQ(ReadStudySideData(db_, a, markA),
                      (StudySideData{{K::Findings, One("findings A")},
                                     {K::Marks, One("marks A")},
                                     {K::Measurements, One("beats A")},
                                     {K::LatePotentials, PtvFiles("ptv A")}}));
            if (partial) {
                EXPECT_EQ(ReadStudySideData(db_, w, markW), (StudySideData{{K::Marks, One("marks W")}}));
            }
            EXPECT_EQ(Recorded(workstation), 1);
            // What was taken in for a is gone from b's number, with its records and the book's
            // entry; a's marks stay as its working copy.
            for (const fs::path& file : {findingsA, beatsA, ptvA, marksA}) {
                EXPECT_EQ(fs::exists(file), file == marksA) << file;
                EXPECT_FALSE(fs::exists(file.string() + ".study")) << file;
            }
            EXPECT_FALSE(BookEntry(K::LatePotentials, b));
            const std::optional<TWorkingCopy> entry = BookEntry(K::Marks, a);
            ASSERT_TRUE(entry);
            EXPECT_EQ(entry->made, StoredKind(ReadStudySideVersions(db_, a, markA), K::Marks).version);
            EXPECT_EQ(entry->digest, KindDigestOf(One("marks A")));
            // Moved, and told where it went.
            const fs::path moved = folders_.notImported / "measurements" / stray.filename();
            EXPECT_FALSE(fs::exists(stray));
            EXPECT_EQ(ReadFile(moved), "beats ?");
            EXPECT_TRUE(told.contains(Line(stray, moved, QStringLiteral("nothing tells which study it belongs to"))))
                << told.join(u'\n').toStdString();
            EXPECT_FALSE(fs::exists(findingsB));
            const std::vector<fs::path> beside = Named(folders_.findings, std::to_string(b) + "-here-");
            ASSERT_EQ(beside.size(), 1u);
            EXPECT_EQ(ReadFile(beside[0]), "findings B2");
            EXPECT_TRUE(told.contains(QString::fromStdString(beside[0].string()))) << told.join(u'\n').toStdString();
            EXPECT_FALSE(fs::exists(folders_.earlierMoves));
            EXPECT_FALSE(fs::exists(folders_.journal));
        }
        EXPECT_TRUE(ranToItsEnd);
        // The journal written.
        EXPECT_GT(endedBeforeCommit, 0);
        // The two moves, a file taken in and its record, the book, the telling and the
        // journal's removal.
        EXPECT_GE(endedAfterCommit, 7);
    }
}

// A journal the database has no record of the import for: its import left a row for later, or
// its commit never came. Each file it took in for study a under b's number (or a's own, whose
// record then goes) is removed only where the database keeps those bytes for a.
TEST_P(SideImportTest, AJournalTheDatabaseHasNoRecordOfRemovesOnlyWhatTheDatabaseKeepsAsTaken)
{
    const QString markA = QStringLiteral("mark-a");
    const QString markB = QStringLiteral("mark-b");
    const int a = AddStudy(markA);
    const int b = AddStudy(markB);
    struct Taken {
        const char* what;
        fs::path path;
        StudySideKind kind;
        const char* bytes;   // of the file; nullptr: it is gone, its record stays
        const char* stored;  // what the database keeps of that kind for a
        bool fileStays;
        const char* why;     // why the import, deciding it again, did not take it in; nullptr: removed
    };
    const Taken taken[] = {
        {"the database keeps those bytes", PlaceOf(K::Marks, b), K::Marks, "marks A", "marks A", false, nullptr},
        {"the database keeps other bytes", PlaceOf(K::Measurements, b), K::Measurements, "beats A0", "beats A1", false,
         "the database already keeps other measured beats for this study"},
        {"the file is gone", PlaceOf(K::LatePotentials, b), K::LatePotentials, nullptr, nullptr, false, nullptr},
        {"a working copy's record, the database keeping its bytes", PlaceOf(K::Findings, a), K::Findings, "findings A",
         "findings A", true, nullptr},
    };
    TSideImportJournal journal;
    const std::string recordA = markA.toStdString();
    for (const Taken& t : taken) {
        if (t.bytes)
            PutFile(t.path, t.bytes);
        PutFile(t.path.string() + ".study", recordA);
        if (t.stored)
            WriteStudySideKind(db_, a, markA, t.kind, One(t.stored));
        const QString digest = KindDigestOf(One(t.bytes ? t.bytes : "gone"));
        journal.removals.push_back({t.kind, a, markA, digest, t.path, t.fileStays});
    }
    PutFile(folders_.journal, EncodeSideImportJournal(journal));

    const TSideDataImport result = Import();
    ASSERT_TRUE(result.done) << result.error.toStdString();
    EXPECT_TRUE(result.journalUnread.isEmpty());
    for (const Taken& t : taken) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(fs::exists(t.path), t.fileStays);
        EXPECT_FALSE(fs::exists(t.path.string() + ".study"));
        EXPECT_EQ(ReadStudySideKind(db_, a, markA, t.kind), t.stored ? One(t.stored) : SideFiles());
        if (!t.why)
            continue;
        // Decided again by its record: a's, which keeps other bytes.
        const fs::path moved = folders_.notImported / StudySideKindName(t.kind).toStdString() / t.path.filename();
        EXPECT_EQ(ReadFile(moved), t.bytes);
        EXPECT_EQ(ReadFile(moved.string() + ".study"), recordA);
        EXPECT_EQ(result.notImported, QStringList{Line(t.path, moved, QString::fromLatin1(t.why))});
    }
    EXPECT_EQ(ReadStudySideData(db_, b, markB), StudySideData());
    EXPECT_FALSE(fs::exists(folders_.journal));
}

// A record whose file is gone (a stop in the middle of a move left it) is removed at every start,
// also once the import is done, so that it never names the study of a file made there later;
// the record of a file a stopped import moved before it goes beside that file, as the journal
// says.
TEST_P(SideImportTest, ARecordWhoseFileIsGoneGoesAtEveryStartButOneAStoppedImportStillMoves)
{
    const QString markA = QStringLiteral("mark-a");
    const int a = AddStudy(markA);
    ASSERT_TRUE(Import().done);
    const fs::path place = PlaceOf(K::LatePotentials, a);
    const std::vector<fs::path> alone = {place.string() + ".study", PlaceOf(K::LatePotentials, a, 1).string() + ".study",
                                         PlaceOf(K::Findings, a).string() + ".study"};
    for (const fs::path& record : alone)
        PutFile(record, "mark-of-another-study");
    // The import was done, and had moved a file aside but not yet its record when it stopped.
    const fs::path from = PlaceOf(K::Measurements, a, 2);
    TPlannedMove move;
    move.kind = K::Measurements;
    move.from = from;
    move.to = folders_.notImported / "measurements" / from.filename();
    move.why = QStringLiteral("no study of this database has it");
    PutFile(move.to, "beats ?");
    PutFile(from.string() + ".study", "mark-nobody-has");
    PutFile(folders_.journal, EncodeSideImportJournal({{move}, {}, {}, {}}));

    const TSideDataImport next = Import();
    ASSERT_TRUE(next.done) << next.error.toStdString();
    for (const fs::path& record : alone)
        EXPECT_FALSE(fs::exists(record)) << record;
    EXPECT_FALSE(fs::exists(from.string() + ".study"));
    EXPECT_EQ(ReadFile(move.to.string() + ".study"), "mark-nobody-has");
    EXPECT_FALSE(fs::exists(folders_.journal));

    // The study's own folder made again in its place is named by nothing: the import, run again,
    // takes it in as that study's.
    Place(place, K::LatePotentials, "ptv a", nullptr);
    PutBackFromBefore();
    ASSERT_TRUE(Import().done);
    EXPECT_EQ(ReadStudySideKind(db_, a, markA, K::LatePotentials), PtvFiles("ptv a"));
    EXPECT_TRUE(fs::exists(place));
}

TEST_P(SideImportTest, AJournalThatCannotBeReadOrNamesOtherPlacesMovesNothingAndIsTold)
{
    const int id = AddStudy(QStringLiteral("mark-1"));
    const fs::path own = PlaceOf(K::Marks, id);
    PutFile(own, "marks 1");
    ASSERT_TRUE(Import().done);
    const fs::path elsewhere = dir_->path() / "elsewhere" / "00000001";
    PutFile(elsewhere, "not the import's");
    TPlannedMove outside;
    outside.kind = K::Marks;
    outside.from = elsewhere;
    outside.to = folders_.notImported / "marks" / "00000001";
    outside.why = QStringLiteral("planted");
    TPlannedMove fromOwn = outside;
    fromOwn.from = own;
    fromOwn.to = dir_->path() / "elsewhere" / "taken";
    // Findings kept aside here lie in the findings folder under no study's number.
    const fs::path keptHere = folders_.findings / "1-here-20240503-103000.txt";
    PutFile(keptHere, "not the import's");
    const TPlannedRemoval takenElsewhere{K::Marks, id, QStringLiteral("mark-1"), QString(64, u'a'), elsewhere, false};
    const TPlannedRemoval takenKeptHere{K::Findings, id, QStringLiteral("mark-1"), QString(64, u'a'), keptHere, false};
    const std::pair<const char*, std::string> journals[] = {
        {"not a journal", "garbage\n"},
        {"a move from outside the folders", EncodeSideImportJournal({{outside}, {}, {}, {}})},
        {"a move to outside the folders", EncodeSideImportJournal({{fromOwn}, {}, {}, {}})},
        {"a removal outside the folders", EncodeSideImportJournal({{}, {takenElsewhere}, {}, {}})},
        {"a removal of a file under no study's number", EncodeSideImportJournal({{}, {takenKeptHere}, {}, {}})},
    };
    for (const auto& [what, bytes] : journals) {
        SCOPED_TRACE(what);
        PutFile(folders_.journal, bytes);
        const TSideDataImport result = Import();
        EXPECT_TRUE(result.done);
        EXPECT_FALSE(result.journalUnread.isEmpty());
        EXPECT_TRUE(result.notImported.isEmpty());
        EXPECT_EQ(ReadFile(elsewhere), "not the import's");
        EXPECT_EQ(ReadFile(keptHere), "not the import's");
        EXPECT_EQ(ReadFile(own), "marks 1");
        EXPECT_FALSE(fs::exists(folders_.journal));
        EXPECT_EQ(ReadFile(folders_.journal.string() + "-unread"), bytes);
        // Told once: the next start finds no journal.
        EXPECT_TRUE(Import().journalUnread.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SideImportTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), dbtest::EngineLabel);

TEST(SideImportJournal, ReadsBackWhatItWroteAndRefusesAnythingElse)
{
    TSideImportJournal journal;
    TPlannedMove move;
    move.kind = StudySideKind::Measurements;
    move.from = "/data/measurements/00000007-old-3";
    move.to = "/data/side-data-not-imported/measurements/00000007-old-3";
    move.why = QStringLiteral("nothing tells which study it belongs to: 100 %");
    journal.moves.push_back(move);
    TPlannedMove aside;
    aside.findingsAside = true;
    aside.from = "/data/laudo DB/12.txt";
    aside.to = "/data/laudo DB/12-here-20240503-103000.txt";
    aside.aside = {12, QStringLiteral("Lima, João"), QStringLiteral("2024-05-03"), aside.to};
    journal.moves.push_back(aside);
    journal.removals.push_back({StudySideKind::LatePotentials, 12, QStringLiteral("3f1c-mark"), QString(64, u'b'),
                                "/data/Ptv/00000015", false});
    journal.removals.push_back({StudySideKind::Marks, 12, QStringLiteral("3f1c-mark"), QString(64, u'c'),
                                "/data/marcas/00000012", true});
    journal.copies.push_back({StudySideKind::Findings, 12, QStringLiteral("3f1c-mark"), QString(64, u'a'),
                              QStringLiteral("9b2e-store"), "/data/laudo DB/13.txt"});
    journal.forget.emplace_back(StudySideKind::LatePotentials, 14);
    const std::string bytes = EncodeSideImportJournal(journal);
    QString why;
    const std::optional<TSideImportJournal> back = DecodeSideImportJournal(bytes, &why);
    ASSERT_TRUE(back) << why.toStdString();
    ASSERT_EQ(back->moves.size(), 2u);
    EXPECT_EQ(back->moves[0].from, move.from);
    EXPECT_EQ(back->moves[0].to, move.to);
    EXPECT_EQ(back->moves[0].kind, move.kind);
    EXPECT_EQ(back->moves[0].why, move.why);
    EXPECT_TRUE(back->moves[1].findingsAside);
    EXPECT_EQ(back->moves[1].from, aside.from);
    EXPECT_EQ(back->moves[1].aside.patient, aside.aside.patient);
    EXPECT_EQ(back->moves[1].aside.date, aside.aside.date);
    EXPECT_EQ(back->moves[1].aside.studyId, 12);
    EXPECT_EQ(back->moves[1].aside.keptAs, aside.to);
    ASSERT_EQ(back->removals.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const TPlannedRemoval& was = journal.removals[i];
        const TPlannedRemoval& read = back->removals[i];
        EXPECT_EQ(read.kind, was.kind);
        EXPECT_EQ(read.studyId, was.studyId);
        EXPECT_EQ(read.studyMark, was.studyMark);
        EXPECT_EQ(read.digest, was.digest);
        EXPECT_EQ(read.path, was.path);
        EXPECT_EQ(read.fileStays, was.fileStays);
    }
    ASSERT_EQ(back->copies.size(), 1u);
    EXPECT_EQ(back->copies[0].studyMark, QStringLiteral("3f1c-mark"));
    EXPECT_EQ(back->copies[0].digest, QString(64, u'a'));
    EXPECT_EQ(back->copies[0].version, QStringLiteral("9b2e-store"));
    EXPECT_EQ(back->copies[0].path, journal.copies[0].path);
    EXPECT_EQ(back->forget, journal.forget);

    const std::string header = "zave-side-data-import 1\n";
    const std::string version(64, 'a');
    const std::pair<const char*, std::string> bad[] = {
        {"empty", ""},
        {"no header", "move findings /a/1.txt /b/1.txt why\n"},
        {"cut short", bytes.substr(0, bytes.size() - 1)},
        {"an unknown line", header + "delete /a\n"},
        {"a field too many", header + "move marks /a/1 /b/1 why more\n"},
        {"an unknown kind", header + "move notes /a/1 /b/1 why\n"},
        {"a relative path", header + "move marks a/1 /b/1 why\n"},
        {"a folder for a path", header + "move marks /a/ /b/1 why\n"},
        {"a study id of none", header + "aside /a/1.txt /a/1-here.txt 0 p d\n"},
        {"a study id that is no number", header + "aside /a/1.txt /a/1-here.txt 1x p d\n"},
        {"a digest that is none", header + "copy marks 1 mark-1 abc - /a/1\n"},
        {"no digest", header + "copy marks 1 mark-1  " + version + " /a/1\n"},
        {"a version that is none", header + "copy marks 1 mark-1 " + version + " ver%20sion /a/1\n"},
        {"a mark that is none", header + "copy marks 1 mark%201 " + version + " " + version + " /a/1\n"},
        {"a field that is not text", header + "move marks /a/1 /b/1 %FF%FE\n"},
        {"a NUL in a path", header + "move marks /a/1%00 /b/1 why\n"},
        {"a copy to forget of no study", header + "forget ptv -4\n"},
        {"a file taken in that is neither removed nor kept", header + "taken marks 1 mark-1 " + version + " /a/1 some\n"},
        {"a file taken in without its digest", header + "taken marks 1 mark-1 - /a/1 file\n"},
    };
    for (const auto& [what, text] : bad) {
        SCOPED_TRACE(what);
        QString refused;
        EXPECT_FALSE(DecodeSideImportJournal(text, &refused));
        EXPECT_FALSE(refused.isEmpty());
    }
}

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
