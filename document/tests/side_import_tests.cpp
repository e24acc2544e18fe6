// The start's import of the workstation's folders, as the user sees it: what each start says,
// and the files a start that leaves the import for later keeps out of Open Study's and PROCESS's
// way.

#include "engine_fixture.h"

#include "zave/database/study_findings_file.h"
#include "zave/database/study_records.h"
#include "zave/database/study_side_data.h"
#include "zave/database/study_side_import.h"
#include "zave/database/working_copy_book.h"
#include "zave/paths.h"
#include "zave/testing/stored_study.h"

#include <QSqlQuery>

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace side_import_document_tests {
namespace {

using document_test::EngineDocumentFixture;
using document_test::EngineName;
using document_test::TestDocument;
namespace fs = std::filesystem;

void PutFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SideImportDocumentTest : public EngineDocumentFixture {
protected:
    void Sql(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery query(Document().GetDatabase().Handle());
        ASSERT_TRUE(query.prepare(sql)) << sql.toStdString();
        for (const QVariant& value : values)
            query.addBindValue(value);
        ASSERT_TRUE(query.exec()) << sql.toStdString();
    }
    int SaveStudy(int patient)
    {
        zave::testing::StoredStudy study;
        study.patientId = patient;
        study.firstFile = 500 + 10 * ++saved;
        return zave::testing::SaveStoredStudy(Document().GetDatabase(), study, recorded);
    }
    static fs::path FindingsOf(int studyId)
    {
        return CStudyFindingsFiles::DefaultFolder() / (std::to_string(studyId) + ".txt");
    }
    // The program started again: what it says.
    std::vector<std::string> NextStart()
    {
        document.reset();
        app.messages.clear();
        Document();
        return app.messages;
    }

    zave::testing::FakeSamplerBlocks recorded{3000};
    int saved = 0;
};

TEST_P(SideImportDocumentTest, EachStartTellsWhatItKeptBesideMovedAwayOrLeftForTheNextStart)
{
    const bool postgres = GetParam() == DatabaseEngine::PostgreSQL;
    RegisterSampler();
    // This version has started once before, on empty folders; then the database was put back
    // from a copy taken before that start, which keeps no record of its import.
    CZaveDatabase& db = Document().GetDatabase();
    QSqlQuery patient(db.Handle());
    ASSERT_TRUE(patient.exec(
        QStringLiteral("INSERT INTO Pacientes (nombre, apellido, dni) VALUES ('Ana', 'Lima', 'BR-9') RETURNING ID")));
    ASSERT_TRUE(patient.next());
    const int withBlankForm = SaveStudy(patient.value(0).toInt());
    const int twiceWritten = SaveStudy(patient.value(0).toInt());
    const int waiting = SaveStudy(patient.value(0).toInt());
    const std::string physician = "[Laudo]\r\nSave=Yes\r\nn_Motivos=1\r\nMotivo0=Dolor precordial\r\n";
    const std::string other = "[Laudo]\r\nSave=Yes\r\nn_Motivos=1\r\nMotivo0=Disnea\r\n";
    zave::testing::StoreSideKind(db, withBlankForm, StudySideKind::Findings,
                                 {{QString(), QByteArray::fromStdString(physician)}});
    zave::testing::StoreSideKind(db, twiceWritten, StudySideKind::Findings,
                                 {{QString(), QByteArray::fromStdString(physician)}});
    Sql(QStringLiteral("DELETE FROM SideDataImports"));
    // This workstation's folders: a blank form (the report editor opened and closed on
    // another's study), other written findings, findings of a study whose row another
    // workstation's save holds without a mark, and a file of a study the database never had.
    PutFile(FindingsOf(withBlankForm), "[Laudo]\r\nSave=No\r\n");
    PutFile(FindingsOf(twiceWritten), other);
    PutFile(FindingsOf(waiting), physician);
    const fs::path stray = FindingsOf(waiting + 100);
    PutFile(stray, other);

    if (postgres) {
        Sql(QStringLiteral("UPDATE Estudios SET StudyMark = NULL WHERE ID = ?"), {waiting});
        CZaveDatabase holder;
        ASSERT_TRUE(holder.Open(server->Settings())) << holder.LastError().toStdString();
        CZaveDatabase::Transaction holding(holder);
        QSqlQuery hold(holder.Handle());
        ASSERT_TRUE(hold.exec(QStringLiteral("UPDATE Estudios SET operador = operador WHERE ID = %1").arg(waiting)));
        const std::vector<std::string> first = NextStart();
        EXPECT_EQ(first, std::vector<std::string>{FormatResourceString(CMervaneDoc::kImportLeftForLaterText, 1)});
        EXPECT_NE(first.front().find("1 files in this workstation's folders could not be taken into the database now"),
                  std::string::npos)
            << first.front();
        // Until the import is done, Open Study leaves each file under a study's number as it is.
        TestDocument& doc = Document();
        NewStudy();
        doc.searchResult = IDOK;
        doc.searchedStudy = twiceWritten;
        doc.OnOpenStudy();
        ASSERT_EQ(doc.GetStudyId(), twiceWritten);
        EXPECT_EQ(ReadFile(FindingsOf(twiceWritten)), other);
        EXPECT_EQ(ReadFile(stray), other);
        holding.Rollback();
    }

    const std::vector<std::string> told = NextStart();
    std::vector<fs::path> beside;
    for (const fs::directory_entry& entry : fs::directory_iterator(CStudyFindingsFiles::DefaultFolder())) {
        if (entry.path().filename().string().rfind(std::to_string(twiceWritten) + "-here-", 0) == 0)
            beside.push_back(entry.path());
    }
    ASSERT_EQ(beside.size(), 1u);
    EXPECT_EQ(ReadFile(beside[0]), other);
    const std::string keptBeside =
        FormatResourceString(CMervaneDoc::kFindingsKeptAsideText) + "\n" +
        FormatResourceString(CMervaneDoc::kFindingsKeptAsideLine, twiceWritten, "Lima, Ana", "2024-02-29",
                             beside[0].string().c_str());
    const fs::path notImported = zave::paths::DataRoot() / "side-data-not-imported";
    const std::string moved = FormatResourceString(CMervaneDoc::kNotImportedText, 1, notImported.string().c_str());
    EXPECT_EQ(told, (std::vector<std::string>{keptBeside, moved}));
    // Said as it is, and whole: this version cannot tell a copy of findings this workstation
    // showed before from findings written here.
    const std::string keptIn = "may be a version this workstation showed before, not one written here; it is kept in:\n"
                               "Study " + std::to_string(twiceWritten) + " (Lima, Ana, 2024-02-29): " + beside[0].string();
    EXPECT_NE(keptBeside.find(keptIn), std::string::npos) << keptBeside;
    EXPECT_EQ(ReadFile(notImported / "findings" / stray.filename()), other);
    // The database keeps the physician's findings for each; the blank form counted as taken in.
    CZaveDatabase& after = Document().GetDatabase();
    for (const int study : {withBlankForm, twiceWritten, waiting}) {
        QSqlQuery read(after.Handle());
        ASSERT_TRUE(read.prepare(QStringLiteral("SELECT Data FROM StudySideData WHERE EstudioID = ? AND Kind = 'findings'")));
        read.addBindValue(study);
        ASSERT_TRUE(read.exec());
        ASSERT_TRUE(read.next()) << study;
        EXPECT_EQ(read.value(0).toByteArray().toStdString(), physician) << study;
    }
    // Told once: the next start finds the import done.
    EXPECT_TRUE(NextStart().empty());
}

// A document whose test sets how far the recording's beats were detected.
class ProcessingDocument : public TestDocument {
public:
    using CMervaneDoc::SetLastQrsFrame;
};

// Until this workstation's folders are taken in, PROCESS runs on a study's late-potential folder
// only where its record or the book names that study, or nothing names any: a folder written
// for another study is kept aside with a record naming that study, none of it is stored as this
// study's, and the import takes it in for its own study.
TEST_P(SideImportDocumentTest, ProcessBeforeTheFoldersAreTakenInKeepsAsideARecordingOfAnotherStudy)
{
    // The program works in <data root>/Program, beside the folder "Db" that holds the
    // late-potential folders.
    struct WorkingFolder {
        WorkingFolder()
        {
            fs::create_directories(zave::paths::DataRoot() / "Program");
            EXPECT_EQ(::chdir((zave::paths::DataRoot() / "Program").c_str()), 0);
        }
        ~WorkingFolder() { EXPECT_EQ(::chdir(started.c_str()), 0); }
        fs::path started = fs::current_path();
    } working;
    RegisterSampler();
    SetSetting(zave::analysis::PtvRecording::kAnalysisProgramSetting, "/bin/true");
    QSqlQuery patient(Document().GetDatabase().Handle());
    ASSERT_TRUE(patient.exec(
        QStringLiteral("INSERT INTO Pacientes (nombre, apellido, dni) VALUES ('Ana', 'Lima', 'BR-7') RETURNING ID")));
    ASSERT_TRUE(patient.next());
    const int patientId = patient.value(0).toInt();

    enum Names { kNobody, kFirst, kSecond };
    struct Case {
        const char* name;
        Names record;  // the study the record beside the folder names
        Names book;    // the study the book names for the copy made there
        bool runs;
    };
    const Case cases[] = {
        {"its record names the first study", kFirst, kNobody, false},
        {"the book names the first study", kNobody, kFirst, false},
        {"its record names the second study", kSecond, kNobody, true},
        {"its record names the second study, the book the first", kSecond, kFirst, true},
        {"nothing names a study", kNobody, kNobody, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int first = SaveStudy(patientId);
        const int second = SaveStudy(patientId);
        Sql(QStringLiteral("UPDATE Estudios SET tipo_estudio = 2 WHERE ID = ?"), {second});
        const QString marks[] = {QString(), MarkStudyRow(Document().GetDatabase(), first),
                                 MarkStudyRow(Document().GetDatabase(), second)};
        const fs::path folder = zave::analysis::PtvRecording::StudyFolder(second);
        const std::string recording = std::string("recorded by an earlier build: ") + c.name;
        PutFile(folder / "ECG.DAT", recording);
        if (c.record != kNobody)
            PutFile(SideRecordOf(folder), marks[c.record].toStdString());
        if (c.book != kNobody) {
            TWorkingCopy copy;
            copy.studyMark = marks[c.book];
            CWorkingCopyBook().Record(StudySideKind::LatePotentials, second, copy);
        }
        // The next start cannot finish the import: its journal cannot be read.
        PutFile(zave::paths::DataRoot() / "side-data-import-journal", "damaged");
        document.reset();
        app.messages.clear();
        document = std::make_unique<ProcessingDocument>();
        auto& doc = static_cast<ProcessingDocument&>(*document);
        ASSERT_EQ(app.messages.size(), 1u);
        ASSERT_EQ(app.messages[0].rfind(FormatResourceString(CMervaneDoc::kImportJournalUnreadText, "%s").substr(0, 40), 0),
                  0u)
            << app.messages[0];
        NewStudy();
        doc.searchResult = IDOK;
        doc.searchedStudy = second;
        doc.OnOpenStudy();
        ASSERT_EQ(doc.GetStudyId(), second);
        ASSERT_EQ(ReadFile(folder / "ECG.DAT"), recording);

        app.messages.clear();
        doc.SetLastQrsFrame(6 * 60 * 1000);  // long enough to be analysed
        doc.GetPtvRecording().OnPtvProcess();
        doc.LatePotentialsAnalysed(second);  // the analysis ends
        std::vector<fs::path> aside;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(folder.filename().string() + "-old-", 0) == 0 && entry.is_directory())
                aside.push_back(entry.path());
        }
        CZaveDatabase& db = doc.GetDatabase();
        const StudySideData kept = ReadStudySideData(db, second, marks[kSecond]);
        const SideFiles stored = kept.count(StudySideKind::LatePotentials) ? kept.at(StudySideKind::LatePotentials)
                                                                           : SideFiles();
        EXPECT_TRUE(ReadStudySideData(db, first, marks[kFirst]).empty());
        if (c.runs) {
            EXPECT_TRUE(app.messages.empty()) << app.messages.front();
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ(ReadFile(folder / "ECG.DAT"), recording);
            ASSERT_TRUE(stored.count(QStringLiteral("ECG.DAT")));
            EXPECT_EQ(stored.at(QStringLiteral("ECG.DAT")).toStdString(), recording);
            EXPECT_TRUE(stored.count(QStringLiteral("Header.xml")));
            continue;
        }
        // Kept aside whole, with a record naming the first study, and told; the analysis ran on
        // what the database keeps for the second study, which is nothing: only the header it
        // wrote is stored.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadFile(aside[0] / "ECG.DAT"), recording);
        EXPECT_EQ(app.messages, std::vector<std::string>{doc.KeptAsideText(CMervaneDoc::kCopyNotTheStudysText,
                                                                           StudySideKind::LatePotentials, second,
                                                                           aside[0])});
        EXPECT_FALSE(fs::exists(SideRecordOf(folder)));
        EXPECT_EQ(ReadFile(SideRecordOf(aside[0])), marks[kFirst].toStdString());
        EXPECT_FALSE(fs::exists(folder / "ECG.DAT"));
        EXPECT_EQ(stored.size(), 1u);
        EXPECT_TRUE(stored.count(QStringLiteral("Header.xml")));
        // The import, run again (a database put back from before it), takes the recording in
        // for the study it was written for.
        fs::remove(zave::paths::DataRoot() / "side-data-import-journal");
        Sql(QStringLiteral("DELETE FROM SideDataImports"));
        document.reset();
        app.messages.clear();
        document = std::make_unique<ProcessingDocument>();
        const StudySideData imported = ReadStudySideData(Document().GetDatabase(), first, marks[kFirst]);
        ASSERT_TRUE(imported.count(StudySideKind::LatePotentials)) << (app.messages.empty() ? "" : app.messages[0]);
        EXPECT_EQ(imported.at(StudySideKind::LatePotentials).at(QStringLiteral("ECG.DAT")).toStdString(), recording);
        EXPECT_FALSE(fs::exists(aside[0]));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SideImportDocumentTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), EngineName);

}  // namespace
}  // namespace side_import_document_tests
