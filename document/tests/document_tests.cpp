// The study document: its construction, the settings it reads, the new study's sequence, the
// report id and findings file, and the lead protocols it keeps.
#include "zave/testing/document/document_fixture.h"
#include "zave/testing/document/recording_host.h"

#include "zave/document/comment_dlg.h"
#include "zave/database/database_settings.h"
#include "zave/database/pending_sql.h"
#include "zave/database/signal_files.h"
#include "zave/signal/lead_protocols_file.h"
#include "zave/docview/wnd.h"
#include "zave/paths.h"
#include "zave/print/config_names.h"
#include "zave/resources.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>

namespace document_test {
namespace {

std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool Contains(const std::vector<std::string>& messages, const std::string& part)
{
    for (const std::string& message : messages)
        if (message.find(part) != std::string::npos)
            return true;
    return false;
}

TEST_F(DocumentFixture, LanguageIndexFollowsOnlyTheExactLibraryNames)
{
    // Each case starts from Portuguese (2), so a name that matches nothing shows as unchanged.
    const struct {
        const char* library;
        int index;
    } cases[] = {{"ZAVE-Eng", 0}, {"ZAVE-Esp", 1}, {"ZAVE-Por", 2},
                 {"zave-esp", 2}, {"ZAVE-ESP", 2}, {"ZAVE-Esp ", 2}, {"ZAVE", 2}};
    TestDocument& doc = Document();
    for (const auto& c : cases) {
        SetSetting("ResourceLibrary", "ZAVE-Por");
        doc.SetLanguageFromResourceLibrary();
        SetSetting("ResourceLibrary", c.library);
        doc.SetLanguageFromResourceLibrary();
        EXPECT_EQ(doc.GetLanguageIndex(), c.index) << c.library;
    }
}

TEST_F(DocumentFixture, ConstructionOpensTheDatabaseAndReadsItsSettings)
{
    SetSetting("InstitutionName", "Clínica Norte");
    SetSetting("LineFilterDefault", DWORD(1));
    SetSetting("AlarmTachy", DWORD(170));
    SetSetting("AlarmBrady", DWORD(45));
    TestDocument& doc = Document();
    EXPECT_TRUE(doc.GetDatabase().IsOpen());
    EXPECT_TRUE(doc.GetDatabase().HasSchema());
    EXPECT_EQ(doc.GetInstitutionName(), "Clínica Norte");
    EXPECT_EQ(doc.GetLineFilterDefault(), 1);
    EXPECT_EQ(doc.GetAlarmTachy(), 170);
    EXPECT_EQ(doc.GetAlarmBrady(), 45);
    EXPECT_FLOAT_EQ(doc.GetTargetHrFraction(), 0.85f);
    EXPECT_EQ(doc.GetEcgConfig().Connection, 1);
    EXPECT_EQ(doc.GetNormalPrintFormat()->GetBkFormat(), 3584);
    EXPECT_EQ(doc.GetFlashPrintFormat()->GetRows(), 3);
    EXPECT_TRUE(doc.IsRebuildPending());
    // The detectors exist from construction on; the sampler comes with the first study.
    EXPECT_NE(doc.GetRWave(), nullptr);
    EXPECT_NE(doc.GetSignalAnalizer(), nullptr);
    EXPECT_NE(doc.GetPulseRate(), nullptr);
    EXPECT_FALSE(doc.GetSampler());
    EXPECT_EQ(doc.GetMonitoringProtocol(), nullptr);
}

TEST_F(DocumentFixture, StatementsLeftByAnEarlierRunAreWrittenWhenTheDatabaseOpens)
{
    const QVariantList values = {QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), 0, QStringLiteral("Left over"),
                                 QString(), 0, 0, 70.0, 170.0, QString(), QString(), QString(), QStringLiteral("Bruce"),
                                 QString(), QString(), 1, QString(), 0, 0, QString()};
    CPendingSqlFile pending;
    pending.Append(PendingRecord::Entry(QStringLiteral("InsertStudyRow"), values));
    ASSERT_TRUE(std::filesystem::exists(pending.Path()));

    TestDocument& doc = Document();
    QSqlQuery count(doc.GetDatabase().Handle());
    ASSERT_TRUE(count.exec(QStringLiteral("SELECT COUNT(*) FROM Estudios WHERE operador = 'Left over'")));
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 1);
    EXPECT_FALSE(std::filesystem::exists(pending.Path()));
}

TEST_F(DocumentFixture, ANewStudyBuildsItsProtocolsSamplerAndPerStudyValues)
{
    RegisterSampler();
    TestDocument& doc = Document();
    doc.actors.patientName = "Ana Paz";
    doc.actors.attendantName = "Dr. Ruiz";
    doc.actors.height = "1,75";
    doc.actors.weight = "72,5";
    doc.actors.medication = "Atenolol";
    NewStudy();

    EXPECT_EQ(doc.dialogsShown, 1);
    EXPECT_EQ(doc.GetPatientName(), "Ana Paz");
    EXPECT_EQ(doc.GetAttendantName(), "Dr. Ruiz");  // no attendant of that id in the database
    EXPECT_EQ(doc.GetHeightString(), "1.75");
    EXPECT_FLOAT_EQ(doc.GetWeight(), 72.5f);
    EXPECT_EQ(*doc.FormatWeight(), "72.5");
    EXPECT_EQ(doc.GetMedication(), "Atenolol");
    EXPECT_EQ(doc.GetStudyId(), -1);
    EXPECT_FALSE(doc.IsRebuildPending());

    // Both screens start from lead protocol 0 with every gain at 1.
    ASSERT_NE(doc.GetMonitoringProtocol(), nullptr);
    ASSERT_NE(doc.GetReviewProtocol(), nullptr);
    EXPECT_EQ(doc.GetMonitoringProtocol()->GetProtocolName(), "12 Leads");
    EXPECT_EQ(doc.GetReviewProtocol()->GetProtocolName(), "12 Leads");
    EXPECT_EQ(doc.GetMonitoringProtocol()->GetDocument(), &doc);
    EXPECT_EQ(doc.GetMonitoringSpeed(), 25);
    for (int i = 0; i < doc.GetMonitoringProtocol()->GetChannelCount(); ++i)
        EXPECT_EQ(doc.GetMonitoringProtocol()->GetChannelDescriptor(i)->GetGain(), 1.0f);
    EXPECT_EQ(doc.GetChannelInputNames()[6], "V1");
    EXPECT_EQ(doc.GetChannelMap()[0], 15);
    EXPECT_EQ(doc.GetChannelMap()[30], 16);
    EXPECT_EQ(doc.GetChannelProtocolCount(), 2);

    EXPECT_TRUE(doc.GetSampler());
    EXPECT_EQ(doc.samplersCreated, 1);
    EXPECT_FALSE(doc.GetPeltrixCaller().HasBasalBeat());

    // The data-file number and the report id move on.
    CRegKey key;
    key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_READ);
    DWORD next = 0;
    key.QueryDWORDValue("DataFileName", next);
    EXPECT_EQ(next, 1u);
    EXPECT_LT(doc.GetReportId(), 0);  // a name of its own until the first save
    EXPECT_EQ(doc.delayedOpenStudies, 0);
    EXPECT_TRUE(app.messages.empty()) << app.messages.front();
}

TEST_F(DocumentFixture, TypedWeightsAndHeightsTakeADecimalComma)
{
    const struct {
        const char* typed;
        float kg;
    } cases[] = {{"72,5", 72.5f}, {"72.5", 72.5f}, {"-1", 70.0f}, {"", 0.0f}, {"abc", 0.0f}, {" 80,25 kg", 80.25f}};
    for (const auto& c : cases) {
        TStudyActors actors;
        actors.weight = c.typed;
        actors.height = c.typed;
        Document().TakeStudyActors(actors);
        EXPECT_FLOAT_EQ(Document().GetWeight(), c.kg) << c.typed;
    }
    EXPECT_EQ(CMervaneDoc::DecimalCommaToPoint("1,75"), "1.75");
    EXPECT_EQ(CMervaneDoc::DecimalCommaToPoint("1.75"), "1.75");
    EXPECT_EQ(CMervaneDoc::DecimalCommaToPoint(""), "");
    // No length limit: a long text keeps every character.
    const std::string longText(300, ',');
    EXPECT_EQ(CMervaneDoc::DecimalCommaToPoint(longText), std::string(300, '.'));
}

TEST_F(DocumentFixture, TwoNewStudiesLeaveOneDetectorSetAndOneSampler)
{
    RegisterSampler();
    const int detectorsBefore = CRWave::LiveCount();
    const int ratesBefore = CPulseRate::LiveCount();
    TestDocument& doc = Document();
    NewStudy();
    NewStudy();
    EXPECT_EQ(CRWave::LiveCount(), detectorsBefore + 1);
    EXPECT_EQ(CPulseRate::LiveCount(), ratesBefore + 1);
    EXPECT_NE(doc.GetSignalAnalizer(), nullptr);
    // Each study made its own sampler, the first one being released before the second.
    EXPECT_EQ(doc.samplersCreated, 2);
    EXPECT_TRUE(doc.GetSampler());
    // The operating-system question is asked once, then remembered.
    EXPECT_EQ(doc.osQuestions, 1);
    EXPECT_TRUE(doc.IsOperatingSystemChosen());
    EXPECT_EQ(doc.dialogsShown, 2);
    document.reset();
    EXPECT_EQ(CRWave::LiveCount(), detectorsBefore);
    EXPECT_EQ(CPulseRate::LiveCount(), ratesBefore);
}

TEST_F(DocumentFixture, ANewStudyKeepsItsFindingsUnderANameOfItsOwnAndEmptiesNoStudysFindings)
{
    TestDocument& doc = Document();
    // Saved findings of study 57, and of study 58 from a second workstation: 58 is the id the
    // next study would be expected to get.
    QSqlQuery insert(doc.GetDatabase().Handle());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO Estudios (ID) VALUES (57)")));
    const std::string saved = "[Laudo]\r\nSave=Yes\r\nMotivo0=Dolor\r\n";
    for (int id : {57, 58})
        zave::paths::WriteFileAtomically(CMervaneDoc::FindingsFilePath(id), saved);

    NewStudy();
    const int first = doc.GetReportId();
    EXPECT_LT(first, 0);
    const std::filesystem::path file = CMervaneDoc::FindingsFilePath(first);
    EXPECT_EQ(file, zave::paths::DataRoot() / "c" / "laudo" / "DB" / (std::to_string(first) + ".txt"));
    EXPECT_EQ(ReadFile(file), "[Laudo]\r\nSave=No\r\n");

    // The next study starts afresh; the one left unsaved takes its findings along.
    zave::paths::WriteFileAtomically(file, saved);
    NewStudy();
    EXPECT_EQ(ReadFile(CMervaneDoc::FindingsFilePath(doc.GetReportId())), "[Laudo]\r\nSave=No\r\n");
    for (int id : {57, 58})
        EXPECT_EQ(ReadFile(CMervaneDoc::FindingsFilePath(id)), saved) << id;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        files += entry.path().extension() == ".txt";
    EXPECT_EQ(files, 3u);
}

TEST_F(DocumentFixture, OpenStudyInTheDialogSkipsTheReportEditorAndOpensLater)
{
    TestDocument& doc = Document();
    RecordingHost host;
    doc.SetHost(&host);
    const auto editorOpenings = [&host] { return std::count(host.calls.begin(), host.calls.end(), "OpenReportEditor"); };
    const auto basalPrompts = [&host] { return std::count(host.calls.begin(), host.calls.end(), "EditBasalPressure"); };
    doc.chooseOpenStudy = true;
    NewStudy();
    EXPECT_TRUE(doc.IsOpenStudyRequested());
    EXPECT_EQ(doc.delayedOpenStudies, 1);
    EXPECT_EQ(editorOpenings(), 0);
    // The next study asks again, and opens the report editor and the basal pressures at its end.
    doc.chooseOpenStudy = false;
    NewStudy();
    EXPECT_FALSE(doc.IsOpenStudyRequested());
    EXPECT_EQ(doc.delayedOpenStudies, 1);
    EXPECT_EQ(editorOpenings(), 1);
    EXPECT_EQ(basalPrompts(), 1);
    // A study that waits for Open Study has no patient yet: no basal pressures are asked for it.
    doc.chooseOpenStudy = true;
    NewStudy();
    EXPECT_EQ(doc.delayedOpenStudies, 2);
    EXPECT_EQ(basalPrompts(), 1);
    doc.SetHost(nullptr);
}

TEST_F(DocumentFixture, StartUpAsksBeforeTheWindowIsBuiltAndTheNewStudyTakesThoseAnswers)
{
    TestDocument& doc = Document();
    doc.actors.patientName = "Ana Paz";
    doc.chooseOpenStudy = true;
    ASSERT_TRUE(doc.PrepareNewDocument());
    EXPECT_EQ(doc.osQuestions, 1);
    EXPECT_EQ(doc.dialogsShown, 1);

    doc.actors.patientName = "Someone Else";
    doc.chooseOpenStudy = false;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.osQuestions, 1);
    EXPECT_EQ(doc.dialogsShown, 1);
    EXPECT_EQ(doc.GetPatientName(), "Ana Paz");
    EXPECT_TRUE(doc.IsOpenStudyRequested());
    EXPECT_EQ(doc.delayedOpenStudies, 1);

    // Past start-up nothing is asked ahead: the next study asks for itself.
    ASSERT_TRUE(doc.PrepareNewDocument());
    EXPECT_EQ(doc.dialogsShown, 1);
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.dialogsShown, 2);
    EXPECT_EQ(doc.GetPatientName(), "Someone Else");
}

TEST_F(DocumentFixture, LeavingTheNewStudyDialogEndsTheProcessWithCode1)
{
    // Whether it was asked before the window was built or in the new study.
    for (const bool ahead : {true, false}) {
        document.reset();
        TestDocument& doc = Document();
        doc.dialogResult = IDCANCEL;
        try {
            if (ahead)
                doc.PrepareNewDocument();
            else
                doc.OnNewDocument();
            FAIL() << "the process went on";
        } catch (const ProcessEnded& ended) {
            EXPECT_EQ(ended.code, 1) << ahead;
        }
    }
}

TEST_F(DocumentFixture, WithoutASamplerTheScanCommandsStayDisabled)
{
    // No server registered in this data root: the sampler cannot be made.
    TestDocument& doc = Document();
    NewStudy();
    EXPECT_FALSE(doc.GetSampler());
    EXPECT_TRUE(Contains(app.messages, "The acquisition sampler could not be created"));
    for (UINT command : CMervaneDoc::kScanCommands) {
        CCmdUI ui(command);
        doc.OnCmdMsg(command, CommandPhase::Update, &ui);
        EXPECT_FALSE(ui.IsEnabled()) << command;
    }
    RegisterSampler();
    NewStudy();
    CCmdUI ui(CMervaneDoc::kScanCommands[0]);
    doc.OnCmdMsg(ui.m_nID, CommandPhase::Update, &ui);
    EXPECT_TRUE(ui.IsEnabled());
}

TEST_F(DocumentFixture, OpeningAFileLeavesTheStudyWithANewEmptySampler)
{
    RegisterSampler();
    TestDocument& doc = Document();
    NewStudy();
    zave::testing::TempDir dir;
    const auto file = dir.path() / "study.vrx";
    ASSERT_TRUE(doc.OnSaveDocument(file.c_str()));
    ASSERT_TRUE(doc.OnOpenDocument(file.c_str()));
    EXPECT_TRUE(doc.GetSampler());
    EXPECT_EQ(doc.samplersCreated, 2);
    UINT size = 1;
    doc.GetSampler()->GetSize(&size);
    EXPECT_EQ(size, 0u);
}

// A file that is no study is refused in the user's language, with why, and the open study stays.
TEST_F(DocumentFixture, AFileThatIsNoStudyIsRefusedInTheUsersLanguage)
{
    RegisterSampler();
    TestDocument& doc = Document();
    NewStudy();
    zave::testing::TempDir dir;
    const auto file = dir.path() / "damaged.vrx";
    std::ofstream(file, std::ios::binary) << "not a study";
    const auto english = zave::resources::GetResourceLibrary();
    const auto spanish = zave::resources::LoadLanguageLibrary("ZAVE-Esp");
    ASSERT_TRUE(spanish.library) << spanish.error;
    zave::resources::SetResourceLibrary(spanish.library);
    const BOOL opened = doc.OnOpenDocument(file.c_str());
    zave::resources::SetResourceLibrary(english);
    EXPECT_FALSE(opened);
    ASSERT_FALSE(app.messages.empty());
    const std::string told = app.messages.back();
    EXPECT_EQ(told.rfind("No se pudo abrir el documento " + file.string() + ".\n", 0), 0u) << told;
    EXPECT_GT(told.size(), ("No se pudo abrir el documento " + file.string() + ".\n").size()) << "why is told";
    EXPECT_TRUE(doc.GetSampler()) << "the open study stays";
}

// The lead protocols file as a new study finds it: a damaged one is named, kept as it is, and
// the usual protocols serve the run; a missing file is written with the usual protocols.
TEST_F(DocumentFixture, TheLeadProtocolsFileIsNamedWhenItGivesNoneAndOnlyAMissingOneIsWritten)
{
    const std::filesystem::path file = zave::paths::MapWindowsPath("c:\\zave\\config\\Protocols.dat");
    const struct {
        std::optional<std::string> bytes;  // the file as the study finds it; none: missing
        std::string message;
    } cases[] = {
        {std::string("\x01\x00\x02 not an array", 16),
         "The protocols file '" + file.string() +
             "' is damaged. The usual protocols are used for this run; the file is kept as it is."},
        {std::nullopt, "The protocols file '" + file.string() + "' was not found. It has been created with the usual protocols."},
    };
    RegisterSampler();
    TestDocument& doc = Document();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::filesystem::remove(file);
        if (c.bytes)
            std::ofstream(file, std::ios::binary) << *c.bytes;
        app.messages.clear();
        NewStudy();
        EXPECT_EQ(app.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(doc.GetChannelProtocolCount(), 2);
        ASSERT_NE(doc.GetMonitoringProtocol(), nullptr);
        EXPECT_EQ(doc.GetMonitoringProtocol()->GetChannelCount(), 16);
        if (c.bytes)
            EXPECT_EQ(ReadFile(file), *c.bytes);
        else
            EXPECT_EQ(zave::scan::ReadLeadProtocols(file).size(), 2u);
    }
    app.messages.clear();
    NewStudy();
    EXPECT_TRUE(app.messages.empty()) << "the file written is read without a word";
}

// A database file this workstation used before and that is gone is not made again in silence:
// the user is asked, and either the program ends or a new empty database is made.
TEST_F(DocumentFixture, AVanishedDatabaseFileIsMadeAgainOnlyWhenTheUserSaysSo)
{
    Document();
    document.reset();
    const std::filesystem::path file = ReadDatabaseSettings().sqliteFile;
    ASSERT_TRUE(std::filesystem::remove(file));
    const std::string question = "The database file '" + file.string() +
                                 "', which this workstation used before, is missing. Its studies cannot be opened until "
                                 "the file is put back.\n\nCreate a new empty database now? Choose No to end the program.";

    app.answer = IDNO;
    try {
        Document();
        FAIL() << "the program went on";
    } catch (const ProcessEnded& ended) {
        EXPECT_EQ(ended.code, CMervaneDoc::kDatabaseFailureExitCode);
    }
    EXPECT_EQ(app.messages, std::vector<std::string>{question});
    EXPECT_EQ(app.types, std::vector<UINT>{MB_YESNO | MB_ICONEXCLAMATION});
    EXPECT_FALSE(std::filesystem::exists(file));

    app.answer = IDYES;
    TestDocument& doc = Document();
    EXPECT_EQ(app.messages.size(), 2u);
    ASSERT_TRUE(std::filesystem::exists(file));
    QSqlQuery studies(doc.GetDatabase().Handle());
    ASSERT_TRUE(studies.exec(QStringLiteral("SELECT COUNT(*) FROM Estudios")));
    ASSERT_TRUE(studies.next());
    EXPECT_EQ(studies.value(0).toInt(), 0);
    document.reset();
    Document();
    EXPECT_EQ(app.messages.size(), 2u) << "the new file is the one known now";
}

// At start, signal files that no stored study names and that are a day old are moved into the
// folder of files set aside; younger ones may be named by a copy of the database taken before the
// save that replaced them, or be another workstation's save.
TEST_F(DocumentFixture, UnnamedSignalFilesAreSetAsideAtStart)
{
    const QString dataDir = ReadDataDirSetting();
    const std::filesystem::path old = SignalFilePath(dataDir, SignalFileName(41));
    const std::filesystem::path young = SignalFilePath(dataDir, SignalFileName(42));
    std::filesystem::create_directories(old.parent_path());
    std::ofstream(old, std::ios::binary) << "torn";
    std::ofstream(young, std::ios::binary) << "being written";
    std::filesystem::last_write_time(old, std::filesystem::file_time_type::clock::now() - kReplacedSignalKept);
    std::filesystem::last_write_time(young, std::filesystem::file_time_type::clock::now() - std::chrono::hours(23));

    Document();
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_EQ(ReadFile(old.parent_path() / kSetAsideFolder / old.filename()), "torn");
    EXPECT_TRUE(std::filesystem::exists(young));
    EXPECT_TRUE(app.messages.empty());
}

TEST_F(DocumentFixture, LeadProtocolsRoundTripThroughTheFileAndSelectSetsTheConnection)
{
    TestDocument& doc = Document();
    NewStudy();
    auto custom = std::make_shared<CProtocol>();
    custom->SetName("Six");
    custom->SetSpeed(50);
    auto channel = std::make_shared<CChannelDescriptor>();
    channel->SetInput("D2");
    channel->SetLabel("Lead II");
    custom->AddChannelDescriptor(channel);
    doc.AddChannelProtocol(custom);
    ASSERT_TRUE(doc.SaveChannelProtocols());
    doc.LoadChannelProtocols();
    ASSERT_EQ(doc.GetChannelProtocolCount(), 3);
    EXPECT_EQ(doc.FindChannelProtocolIndex("Six"), 2);
    EXPECT_EQ(doc.FindChannelProtocol("Six")->GetSpeed(), 50);
    EXPECT_EQ(doc.FindChannelProtocol("Six")->GetChannelDescriptor(0)->GetLabel(), "Lead II");
    EXPECT_EQ(doc.FindChannelProtocolIndex("six"), -1);

    doc.SelectChannelProtocol("X Y Z");  // id 1
    EXPECT_EQ(doc.GetEcgConfig().Connection, 0);
    EXPECT_EQ(doc.GetMonitoringProtocol()->GetProtocolName(), "X Y Z");
    EXPECT_EQ(doc.GetLeadProtocolIndex(), 1);
    // The switch is recorded in the review screen's change list.
    ASSERT_EQ(doc.GetReviewProtocol()->GetChanges().size(), 1u);
    auto* change = dynamic_cast<CProtocolChange*>(doc.GetReviewProtocol()->GetChanges()[0].get());
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->GetPreviousName(), "12 Leads");
    EXPECT_EQ(change->GetNewName(), "X Y Z");
    EXPECT_EQ(doc.GetChannelMap()[0], 16);  // X

    doc.SelectChannelProtocol("Nothing");
    EXPECT_EQ(doc.GetEcgConfig().Connection, 0);
    doc.SelectChannelProtocol("12 Leads");
    EXPECT_EQ(doc.GetEcgConfig().Connection, 1);

    doc.DeleteChannelProtocol("Six");
    EXPECT_EQ(doc.GetChannelProtocolCount(), 2);
}

// The print settings of the stage tables go to every event they have a row for, however many
// events the study holds; an event without a row keeps its own.
TEST_F(DocumentFixture, StageTablesReachEveryExerciseEventTheyHaveARowFor)
{
    TestDocument& doc = Document();
    std::vector<TErgoEvent>& events = doc.GetErgoEventArray();
    events.resize(30);
    TStageTables tables;
    tables.EcgRows.resize(28);
    tables.BeatRows.resize(28);
    tables.CompareRows.resize(28);
    for (int row = 0; row < 28; ++row) {
        tables.EcgRows[row].WindowStart = 1000 + row;
        tables.EcgRows[row].BeatStep = 5;
        tables.EcgRows[row].Interpretation = "ST " + std::to_string(row);
        tables.BeatRows[row].Lead = 7;
        tables.CompareRows[row].Lead = 9;
    }
    doc.UpdateErgoEventsFromTables(tables);
    EXPECT_EQ(events[0].printTime, 1000);
    EXPECT_EQ(events[27].printTime, 1027);
    EXPECT_EQ(events[27].interpretation, "ST 27");
    EXPECT_EQ(events[27].printPercentage, 5);
    EXPECT_EQ(events[27].measurementLead, 7);
    EXPECT_EQ(events[27].comparisonLead, 9);
    EXPECT_EQ(events[27].spare, 0);
    for (std::size_t i = 28; i < 30; ++i)
        EXPECT_EQ(events[i], TErgoEvent{}) << i;
}

TEST_F(DocumentFixture, InstitutionIsTheFirstRowOfTheTable)
{
    TestDocument& doc = Document();
    EXPECT_EQ(doc.GetInstitution().name, "");
    QSqlQuery insert(doc.GetDatabase().Handle());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO Instituciones (ID, nombre, telefono, fax, email, direccion) "
                                           "VALUES (4, 'Clínica Norte', '555-1', '555-2', 'a@b.c', 'Calle 1')")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO Instituciones (ID, nombre) VALUES (9, 'Second')")));
    const TInstitutionHeader institution = doc.GetInstitution();
    EXPECT_EQ(institution.name, "Clínica Norte");
    EXPECT_EQ(institution.telephone, "555-1");
    EXPECT_EQ(institution.email, "a@b.c");
    EXPECT_EQ(institution.address, "Calle 1");
    EXPECT_EQ(institution.fax, "");  // not copied
    EXPECT_EQ(institution.id, 0);
}

TEST_F(DocumentFixture, LastUsedValuesLiveInTheSettings)
{
    TestDocument& doc = Document();
    doc.SetLastUsedProtocol("Bruce");
    doc.SetLastUsedConfigPrint("Standard");
    EXPECT_EQ(doc.GetLastUsedProtocol(), "Bruce");
    EXPECT_EQ(doc.GetLastUsedConfigPrint(), "Standard");
    SetSetting("LastAttendantPos", DWORD(4));
    EXPECT_EQ(doc.GetLastAttendantPos(), 4);
}

// The print configuration a test runs with: the last one for the same protocol, else the one
// stored with the protocol's last study, else the first one bound to it in the names file, else
// a new one made for it (found again by the next test, even for a name starting with a digit).
TEST_F(DocumentFixture, StartingATestChoosesItsPrintConfiguration)
{
    TestDocument& doc = Document();
    QSqlQuery insert(doc.GetDatabase().Handle());
    ASSERT_TRUE(insert.exec(QStringLiteral(
        "INSERT INTO Estudios (tipo_estudio, nombre_protocolo_ergo, print_config) VALUES (1, 'Bruce', 'Del_estudio')")));
    doc.SetLastUsedProtocol("Naughton");
    doc.SetLastUsedConfigPrint("Ultima");
    const auto names = [] {
        zave::print::PrintConfigNames file;
        file.OpenNamesFile();
        return file.ReadNames();
    };
    const std::vector<std::string> before = names();

    const struct {
        const char* protocol;
        const char* config;
    } cases[] = {
        {"Naughton", "Ultima"},       // the protocol of the last test keeps its configuration
        {"Bruce", "Del_estudio"},     // stored with the protocol's last study
        {"3 etapas", "_3_etapas"},    // made for it and added to the names
        {"Naughton", "Naughton"},     // no longer the last protocol, and bound to no configuration
        {"3 etapas", "_3_etapas"},    // found in the names file
        {"Bruce", "Del_estudio"},
        {"3 etapas", "_3_etapas"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(doc.SelectPrintConfiguration(c.protocol), c.config) << c.protocol;
        EXPECT_EQ(doc.GetErgoProtocolName(), c.protocol);
        EXPECT_EQ(doc.GetLastUsedProtocol(), c.protocol);
        EXPECT_EQ(doc.GetLastUsedConfigPrint(), c.config);
    }
    std::vector<std::string> added = before;
    added.insert(added.end(), {"_3_etapas", "Naughton"});
    EXPECT_EQ(names(), added) << "one entry however often the protocol is chosen";
}

TEST_F(DocumentFixture, CommentDialogNamesItsTimeAndTakesAtMost20Characters)
{
    CCommentDlg dialog;
    dialog.SetTime(3'725'000);  // 1 h 2 min 5 s: the minutes within the hour
    QDialog* window = dialog.CreateDialogWindow();
    auto* caption = zave::docview::FindControl<QLabel>(window, CCommentDlg::kCaptionText);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text().toStdString(), "Add new comment at time: 02:05");
    auto* edit = zave::docview::FindControl<QLineEdit>(window, CCommentDlg::kCommentEdit);
    ASSERT_NE(edit, nullptr);
    auto* count = zave::docview::FindControl<QLabel>(window, CCommentDlg::kCountText);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), QStringLiteral("0 of 20 characters"));
    edit->setText(QStringLiteral("Chest pain at peak effort"));
    EXPECT_EQ(edit->text(), QStringLiteral("Chest pain at peak e"));
    // The limit is in view: the user sees the comment is full.
    EXPECT_EQ(count->text(), QStringLiteral("20 of 20 characters"));
    window->accept();
    EXPECT_EQ(dialog.GetComment(), "Chest pain at peak e");
    delete window;

    CCommentDlg cancelled;
    QDialog* second = cancelled.CreateDialogWindow();
    zave::docview::FindControl<QLineEdit>(second, CCommentDlg::kCommentEdit)->setText(QStringLiteral("x"));
    second->reject();
    EXPECT_EQ(cancelled.GetComment(), "");
    delete second;
}

TEST_F(DocumentFixture, StudyInformationTakesTheTypedTextsAndTheDocumentHandlesItsCommands)
{
    TestDocument& doc = Document();
    doc.TakeStudyInformation("1.80", "81.5", "Dr. Vega");
    EXPECT_EQ(doc.GetHeightString(), "1.80");
    EXPECT_FLOAT_EQ(doc.GetWeight(), 81.5f);
    EXPECT_EQ(doc.GetReferringPhysician(), "Dr. Vega");
    for (UINT command : {CMervaneDoc::kPatientInformationCommand, CMervaneDoc::kAttendantInformationCommand,
                         CMervaneDoc::kStudyInformationCommand, CMervaneDoc::kSuspendCommand})
        EXPECT_TRUE(doc.OnCmdMsg(command, CommandPhase::Probe, nullptr)) << command;
}

// The program as a user starts it, with a database it cannot open.
TEST(StudyProgram, EndsWithAnErrorCodeWhenTheDatabaseCannotBeOpened)
{
    zave::testing::TempDataRoot root;
    // A folder below a file cannot be made.
    {
        CRegKey key;
        key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_ALL_ACCESS);
        key.SetStringValue("DatabasePath", "c:\\zave\\config\\Protocols.dat\\db");
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ZAVE_SELFTEST_CLOSE_MS"), QStringLiteral("1500"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(UNATTENDED_PROGRAM), {});
    ASSERT_TRUE(process.waitForFinished(120'000));
    const QString output = QString::fromUtf8(process.readAll());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(process.exitCode(), CMervaneDoc::kDatabaseFailureExitCode) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("The database cannot be opened."))) << output.toStdString();
}

}  // namespace
}  // namespace document_test
