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
#include "zave/resources.h"
#include "zave/testing/step_hooks.h"
#include "zave/testing/stored_study.h"

#include <QSqlError>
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
    // A patient of the database, by the id the users see.
    int AddPatient(const QString& dni)
    {
        QSqlQuery patient(Document().GetDatabase().Handle());
        patient.prepare(QStringLiteral("INSERT INTO Pacientes (nombre, apellido, dni) VALUES ('Ana', 'Lima', ?) RETURNING ID"));
        patient.addBindValue(dni);
        EXPECT_TRUE(patient.exec() && patient.next()) << patient.lastError().text().toStdString();
        return patient.value(0).toInt();
    }
    // The study opened with Open Study, after File New.
    TestDocument& Opened(int studyId)
    {
        TestDocument& doc = Document();
        NewStudy();
        doc.searchResult = IDOK;
        doc.searchedStudy = studyId;
        doc.OnOpenStudy();
        EXPECT_EQ(doc.GetStudyId(), studyId);
        return doc;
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
        TestDocument& doc = Opened(twiceWritten);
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

// PROCESS on a study's late-potential folder before this workstation's folders are taken in.
class ProcessBeforeImportTest : public SideImportDocumentTest {
protected:
    // The program works in <data root>/Program, beside the folder "Db" that holds the
    // late-potential folders.
    void SetUp() override
    {
        SideImportDocumentTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fs::create_directories(zave::paths::DataRoot() / "Program");
        ASSERT_EQ(::chdir((zave::paths::DataRoot() / "Program").c_str()), 0);
        RegisterSampler();
        SetSetting(zave::analysis::PtvRecording::kAnalysisProgramSetting, "/bin/true");
        QSqlQuery patient(Document().GetDatabase().Handle());
        ASSERT_TRUE(patient.exec(
            QStringLiteral("INSERT INTO Pacientes (nombre, apellido, dni) VALUES ('Ana', 'Lima', 'BR-7') RETURNING ID")));
        ASSERT_TRUE(patient.next());
        patientId = patient.value(0).toInt();
    }
    void TearDown() override
    {
        zave::testing::SetSideImportStepHook(nullptr);
        EXPECT_EQ(::chdir(started.c_str()), 0);
        SideImportDocumentTest::TearDown();
    }

    // Two stored studies; the second, of the late-potential kind, has its folder holding
    // `recording`.
    void TwoStudies(const std::string& recording)
    {
        first = SaveStudy(patientId);
        second = SaveStudy(patientId);
        Sql(QStringLiteral("UPDATE Estudios SET tipo_estudio = 2 WHERE ID = ?"), {second});
        firstMark = MarkStudyRow(Document().GetDatabase(), first);
        secondMark = MarkStudyRow(Document().GetDatabase(), second);
        folder = zave::analysis::PtvRecording::StudyFolder(second);
        PutFile(folder / "ECG.DAT", recording);
    }
    // The next start cannot finish the import (its journal cannot be read), and opens the second
    // study.
    ProcessingDocument& StartWithTheImportUnfinishedAndOpenTheSecond()
    {
        PutFile(zave::paths::DataRoot() / "side-data-import-journal", "damaged");
        document.reset();
        app.messages.clear();
        document = std::make_unique<ProcessingDocument>();
        EXPECT_EQ(app.messages.size(), 1u);
        return OpenTheSecond();
    }
    ProcessingDocument& OpenTheSecond()
    {
        auto& doc = static_cast<ProcessingDocument&>(*document);
        NewStudy();
        doc.searchResult = IDOK;
        doc.searchedStudy = second;
        doc.OnOpenStudy();
        EXPECT_EQ(doc.GetStudyId(), second);
        app.messages.clear();
        return doc;
    }
    // The next start, with the import run (again).
    std::vector<std::string> NextStartImporting()
    {
        fs::remove(zave::paths::DataRoot() / "side-data-import-journal");
        Sql(QStringLiteral("DELETE FROM SideDataImports"));
        document.reset();
        app.messages.clear();
        document = std::make_unique<ProcessingDocument>();
        return app.messages;
    }
    // The recordings kept aside beside the second study's folder.
    std::vector<fs::path> KeptAside()
    {
        std::vector<fs::path> aside;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(folder.filename().string() + "-old-", 0) == 0 && entry.is_directory())
                aside.push_back(entry.path());
        }
        return aside;
    }
    // The records in the late-potential folder whose folder is gone.
    std::vector<fs::path> RecordsWithoutFolder()
    {
        std::vector<fs::path> records;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.parent_path())) {
            const fs::path path = entry.path();
            if (path.extension() == ".study" && !fs::exists(path.parent_path() / path.stem()))
                records.push_back(path);
        }
        return records;
    }
    SideFiles LatePotentialsOf(int study, const QString& mark)
    {
        const StudySideData kept = ReadStudySideData(Document().GetDatabase(), study, mark);
        const auto at = kept.find(StudySideKind::LatePotentials);
        return at == kept.end() ? SideFiles() : at->second;
    }
    static std::string Recording(const SideFiles& files)
    {
        const auto at = files.find(QStringLiteral("ECG.DAT"));
        return at == files.end() ? "<none>" : at->second.toStdString();
    }

    int patientId = 0;
    int first = 0, second = 0;
    QString firstMark, secondMark;
    fs::path folder;
    fs::path started = fs::current_path();
};

// Until this workstation's folders are taken in, PROCESS runs on a study's late-potential folder
// only where its record or the book names that study, or nothing names any. A folder written
// for another study is kept aside with a record naming that study, and the message, in the
// user's language, names that study, says that the next start gives it the recording (or, for a
// study this database does not hold, keeps it apart) and what the analysis runs on: what the
// database keeps for this study, or nothing at all where it keeps no recording of it. None of it
// is stored as this study's, and the import takes it in for its own study.
TEST_P(ProcessBeforeImportTest, KeepsAsideARecordingOfAnotherStudyAndSaysWhose)
{
    enum Names { kNobody, kFirst, kSecond, kGone };
    struct Case {
        const char* name;
        // The study the record beside the folder names (kGone: one this database does not hold).
        Names record;
        Names book;    // the study the book names for the copy made there
        bool runs;
        bool secondKeepsOne;  // the database keeps late-potential files of the second study
        const char* library;
    };
    const Case cases[] = {
        {"its record names the first study", kFirst, kNobody, false, false, "ZAVE-Eng"},
        {"its record names the first study, the database keeps the second's own", kFirst, kNobody, false, true,
         "ZAVE-Eng"},
        {"the book names the first study, in Spanish", kNobody, kFirst, false, false, "ZAVE-Esp"},
        {"its record names a study this database does not hold, in Portuguese", kGone, kNobody, false, false,
         "ZAVE-Por"},
        {"its record names the second study", kSecond, kNobody, true, false, "ZAVE-Eng"},
        {"its record names the second study, the book the first", kSecond, kFirst, true, false, "ZAVE-Eng"},
        {"nothing names a study", kNobody, kNobody, true, false, "ZAVE-Eng"},
    };
    const std::string secondsOwn = "the second study's own, as the database keeps it";
    const auto english = zave::resources::GetResourceLibrary();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string recording = std::string("recorded by an earlier build: ") + c.name;
        TwoStudies(recording);
        const QString marks[] = {QString(), firstMark, secondMark, QStringLiteral("0d5e1c4a-0000-4000-8000-000000000000")};
        if (c.record != kNobody)
            PutFile(SideRecordOf(folder), marks[c.record].toStdString());
        if (c.book != kNobody) {
            TWorkingCopy copy;
            copy.studyMark = marks[c.book];
            CWorkingCopyBook().Record(StudySideKind::LatePotentials, second, copy);
        }
        if (c.secondKeepsOne)
            zave::testing::StoreSideKind(Document().GetDatabase(), second, StudySideKind::LatePotentials,
                                         {{QStringLiteral("ECG.DAT"), QByteArray::fromStdString(secondsOwn)}});
        ProcessingDocument& doc = StartWithTheImportUnfinishedAndOpenTheSecond();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(ReadFile(folder / "ECG.DAT"), recording);

        doc.SetLastQrsFrame(6 * 60 * 1000);  // long enough to be analysed
        const auto language = zave::resources::LoadLanguageLibrary(c.library);
        ASSERT_TRUE(language.library) << language.error;
        zave::resources::SetResourceLibrary(language.library);
        doc.GetPtvRecording().OnPtvProcess();
        zave::resources::SetResourceLibrary(english);
        // The analysis ends, where it ran on a recording of the second study's.
        if (c.runs || c.secondKeepsOne)
            doc.LatePotentialsAnalysed(second);
        const std::vector<fs::path> aside = KeptAside();
        const SideFiles stored = LatePotentialsOf(second, secondMark);
        EXPECT_TRUE(LatePotentialsOf(first, firstMark).empty());
        if (c.runs) {
            EXPECT_TRUE(app.messages.empty()) << app.messages.front();
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ(ReadFile(folder / "ECG.DAT"), recording);
            EXPECT_EQ(Recording(stored), recording);
            EXPECT_TRUE(stored.count(QStringLiteral("Header.xml")));
            continue;
        }
        // Kept aside whole, with a record naming the study it was recorded for, and told once;
        // the analysis ran on what the database keeps for the second study, or, where it keeps
        // no recording of it, did not run, and nothing was stored.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadFile(aside[0] / "ECG.DAT"), recording);
        EXPECT_FALSE(fs::exists(SideRecordOf(folder)));
        EXPECT_EQ(ReadFile(SideRecordOf(aside[0])), marks[c.record == kNobody ? c.book : c.record].toStdString());
        const std::string named = "(Lima, Ana, 29/02/2024 09:30)";
        const std::string s = std::to_string(second), f = std::to_string(first);
        // Named whole, as the user finds them.
        const std::string there = zave::paths::WholePath(folder / "ECG.DAT").string();
        const std::string keptIn = zave::paths::WholePath(aside[0]).string();
        std::string told;
        const bool apart = c.record == kGone;
        if (c.record == kGone) {
            told = "A pasta de potenciais tardios do estudo " + s + " " + named +
                   " continha um registro feito para outro estudo, que este banco de dados não tem. Ela foi guardada, "
                   "como estava, em\n" + keptIn +
                   "\ne o próximo início desta estação a move para uma pasta que indica, com os demais arquivos que não "
                   "pode incorporar ao banco de dados.\n\nNão há registro de potenciais tardios do estudo " + s +
                   " para analisar: " + there + " não existe ou está vazio. PROCESSAR não iniciou nada nem guardou "
                   "nada; o banco de dados guarda o estudo como estava.";
        } else if (std::string(c.library) == "ZAVE-Esp") {
            told = "La carpeta de potenciales tardíos del estudio " + s + " " + named +
                   " tenía un registro hecho para el estudio " + f + " " + named + ". Se guardó, tal cual, en\n" +
                   keptIn + "\ny el próximo inicio de este puesto da ese registro al estudio " + f +
                   ".\n\nNo hay registro de potenciales tardíos del estudio " + s + " para analizar: " + there +
                   " no existe o está vacío. PROCESAR no inició nada ni guardó nada; la base de datos guarda el "
                   "estudio como estaba.";
        } else {
            told = "The late-potential folder of study " + s + " " + named + " held a recording made for study " + f +
                   " " + named + ". It was kept, as it was, in\n" + keptIn +
                   "\nand the next start of this workstation gives that recording to study " + f + ".\n\n" +
                   (c.secondKeepsOne ? "PROCESS runs the analysis on the late-potential files the database keeps for "
                                       "study " + s + "."
                                     : "There is no late-potential recording of study " + s + " to analyse: " + there +
                                           " is missing or empty. PROCESS started nothing and stored nothing; the "
                                           "database keeps the study as it was.");
        }
        EXPECT_EQ(app.messages, std::vector<std::string>{told});
        if (c.secondKeepsOne) {
            EXPECT_EQ(Recording(stored), secondsOwn);
            EXPECT_TRUE(stored.count(QStringLiteral("Header.xml")));
        } else {
            EXPECT_TRUE(stored.empty());
            EXPECT_FALSE(fs::exists(folder / "Header.xml"));
        }
        // The import, run again (a database put back from before it), takes the recording in
        // for the study it was written for, or keeps it apart.
        const std::vector<std::string> start = NextStartImporting();
        EXPECT_FALSE(fs::exists(aside[0]));
        if (apart) {
            EXPECT_TRUE(LatePotentialsOf(first, firstMark).empty());
            EXPECT_EQ(ReadFile(zave::paths::DataRoot() / "side-data-not-imported" / "ptv" /
                               aside[0].filename() / "ECG.DAT"),
                      recording);
        } else {
            EXPECT_TRUE(start.empty()) << start.front();
            EXPECT_EQ(Recording(LatePotentialsOf(first, firstMark)), recording);
        }
    }
}

// Where the data root cannot keep this workstation's id (here a folder lies in its place), each
// start says so once, in the user's language, naming the file whole and saying what to do. The
// program works on as before, under one id for the whole run, and says nothing more of it.
TEST_P(SideImportDocumentTest, AnIdTheDataRootCannotKeepIsToldOnceAStartAndTheProgramWorksOn)
{
    RegisterSampler();
    const fs::path file = zave::paths::DataRoot() / "workstation-id";
    fs::remove(file);
    fs::create_directories(file / "kept");
    const auto english = zave::resources::GetResourceLibrary();
    for (const char* library : {"ZAVE-Eng", "ZAVE-Esp", "ZAVE-Por"}) {
        SCOPED_TRACE(library);
        const auto language = zave::resources::LoadLanguageLibrary(library);
        ASSERT_TRUE(language.library) << language.error;
        zave::resources::SetResourceLibrary(language.library);
        const std::vector<std::string> told = NextStart();
        const std::string expected = FormatResourceString(CMervaneDoc::kIdNotKeptText, file.c_str()) + " " +
                                     FormatResourceString(CMervaneDoc::kIdNotKeptThenText) + "\n\n" +
                                     FormatResourceString(CMervaneDoc::kIdNotKeptMendText);
        zave::resources::SetResourceLibrary(english);
        EXPECT_EQ(told, std::vector<std::string>{expected});
        if (std::string(library) == "ZAVE-Eng") {
            EXPECT_EQ(expected.rfind("This workstation cannot keep its identity in the file\n" + file.string() + "\n", 0), 0u)
                << expected;
        }
    }
    const QString id = WorkstationId();
    app.messages.clear();

    // The run goes on: a study opened, and its findings stored from the report editor's close,
    // without a word, under a version that names this run's id.
    CZaveDatabase& db = Document().GetDatabase();
    const int study = SaveStudy(AddPatient(QStringLiteral("BR-7")));
    TestDocument& doc = Opened(study);
    // It says only what it says of any study stored without measured beats.
    for (const std::string& told : app.messages)
        EXPECT_EQ(told.find(file.string()), std::string::npos) << told;
    app.messages.clear();
    const std::string findings = "[Laudo]\r\nSave=Yes\r\nConclusion0=Written while the id is this run's\r\n";
    zave::paths::WriteFileAtomically(FindingsOf(study), findings);
    doc.StoreEditedFindings();
    EXPECT_TRUE(app.messages.empty()) << app.messages.front();
    const QString mark = ReadStudyRowMarks(db, study).studyMark;
    const StudySideData kept = ReadStudySideData(db, study, mark);
    ASSERT_TRUE(kept.count(StudySideKind::Findings));
    EXPECT_EQ(kept.at(StudySideKind::Findings).begin()->second.toStdString(), findings);
    const TSideStored version = StoredKind(ReadStudySideVersions(db, study, mark), StudySideKind::Findings);
    EXPECT_EQ(WorkstationOf(version.version), ThisWorkstation());
    EXPECT_EQ(WorkstationId(), id);
    EXPECT_TRUE(fs::is_directory(file / "kept"));
}

// The test's stand-in for the program killed at a step.
struct Stopped {};
int g_stopAfter = 0;
void StopAfter(int step)
{
    if (step == g_stopAfter)
        throw Stopped{};
}

// A stop anywhere in PROCESS's move of a folder recorded for another study aside (here ended at
// each of its changes of the files, as a kill would) leaves the folder with the record naming its
// study, in place or aside, and at most a record whose folder is gone, which the next start
// removes. That start gives the other study its recording; this study's own recording, made
// later in its place, stays its own, and the import run once more takes nothing from either.
TEST_P(ProcessBeforeImportTest, AStopInTheMoveAsideGivesNoStudyAnothersRecording)
{
    const struct {
        const char* name;
        int after;  // the changes made before the stop (0: none, the move ends)
    } stops[] = {
        {"stopped once the record is written beside the new name", 1},
        {"stopped once the folder is moved", 2},
        {"not stopped", 0},
    };
    const std::string theirs = "recorded for the first study";
    const std::string ours = "the second study's own, recorded after the stop";
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.name);
        TwoStudies(theirs);
        PutFile(SideRecordOf(folder), firstMark.toStdString());
        ProcessingDocument& doc = StartWithTheImportUnfinishedAndOpenTheSecond();
        ASSERT_FALSE(HasFatalFailure());
        doc.SetLastQrsFrame(6 * 60 * 1000);
        g_stopAfter = stop.after;
        zave::testing::SetSideImportStepHook(&StopAfter);
        bool stopped = false;
        try {
            doc.GetPtvRecording().OnPtvProcess();
        } catch (const Stopped&) {
            stopped = true;
        }
        zave::testing::SetSideImportStepHook(nullptr);
        EXPECT_EQ(stopped, stop.after > 0);

        // The next start: the first study takes its recording in, and no record is left
        // without its folder.
        EXPECT_TRUE(NextStartImporting().empty());
        EXPECT_EQ(Recording(LatePotentialsOf(first, firstMark)), theirs);
        EXPECT_TRUE(RecordsWithoutFolder().empty()) << RecordsWithoutFolder().front();
        // The second study's own recording, as the analysis writes it into its folder.
        ProcessingDocument& reopened = OpenTheSecond();
        PutFile(folder / "ECG.DAT", ours);
        reopened.LatePotentialsAnalysed(second);
        EXPECT_TRUE(app.messages.empty()) << app.messages.front();
        ASSERT_EQ(Recording(LatePotentialsOf(second, secondMark)), ours);
        // The import once more: each study keeps its own, and the folder stays the second's.
        const std::vector<std::string> start = NextStartImporting();
        EXPECT_TRUE(start.empty()) << start.front();
        EXPECT_EQ(Recording(LatePotentialsOf(first, firstMark)), theirs);
        EXPECT_EQ(Recording(LatePotentialsOf(second, secondMark)), ours);
        EXPECT_EQ(ReadFile(folder / "ECG.DAT"), ours);
        EXPECT_TRUE(KeptAside().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ProcessBeforeImportTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), EngineName);

INSTANTIATE_TEST_SUITE_P(Engines, SideImportDocumentTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), EngineName);

}  // namespace
}  // namespace side_import_document_tests
