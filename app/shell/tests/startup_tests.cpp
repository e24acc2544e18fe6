// Start-up and shut-down of the program, in this process and as the program itself.

#include "shell_fixture.h"

#include "zave/database/zave_database.h"
#include "zave/log.h"
#include "zave/paths.h"
#include "zave/resources.h"
#include "zave/shell/resource_ids.h"
#include "zave/shell/status_splash.h"

#include "zave/database/ui/study_dialogs.h"
#include "zave/shell/main_frame.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace shell_test {
namespace {

TEST_F(ShellFixture, MissingLanguageLibraryEndsStartUpWithItsMessageAndCode1)
{
    DeleteSetting("ResourceLibrary");
    app = std::make_unique<TestApp>();
    EXPECT_FALSE(app->InitInstance());
    EXPECT_EQ(app->GetStartupExitCode(), 1);
    ASSERT_EQ(app->messages.size(), 1u);
    const std::string folder = (zave::resources::LanguageLibraryFolder() / "").string();
    EXPECT_EQ(app->messages[0],
              "The Resource Library could not be opened. The Application will shut down.\n\n"
              "Description: Impossible to open file '" + folder + "'");
    EXPECT_EQ(app->messageTypes[0] & 0xF0, MB_ICONEXCLAMATION);
    EXPECT_EQ(app->GetMainWnd(), nullptr);
    EXPECT_EQ(zave::resources::GetResourceLibrary(), nullptr);
}

// A run that ended part-way left a temporary file of a write and a damaged user-settings file:
// start-up removes the first and tells of the second once, naming the copy it was set aside as.
TEST_F(ShellFixture, StartUpRemovesUnfinishedWritesAndNamesEachDamagedSettingsFile)
{
    namespace fs = std::filesystem;
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        _exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(ended, &status, 0), ended);
    const fs::path leftOver = zave::paths::DataRoot() / ("Protocols.dat.tmp-" + std::to_string(ended) + "-1");
    const fs::path user = zave::paths::DataRoot() / "registry" / "HKEY_CURRENT_USER.reg";
    std::ofstream(leftOver) << "half a file";
    std::ofstream(user, std::ios::trunc) << "not a settings file\n";
    zave::registry::ResetForTests();  // as a new process: no settings file read yet

    Start();
    EXPECT_FALSE(fs::exists(leftOver));
    std::vector<std::string> told;
    for (const std::string& message : app->messages)
        if (message.find(user.string()) != std::string::npos)
            told.push_back(message);
    ASSERT_EQ(told.size(), 1u);
    const std::string lead = "The settings file '" + user.string() + "' was damaged. It has been set aside as '";
    ASSERT_EQ(told[0].rfind(lead, 0), 0u) << told[0];
    const std::string copy = told[0].substr(lead.size(), told[0].find('\'', lead.size()) - lead.size());
    std::stringstream kept;
    kept << std::ifstream(copy).rdbuf();
    EXPECT_EQ(kept.str(), "not a settings file\n");
    EXPECT_TRUE(fs::exists(user));  // its defaults again
}

// A settings file damaged while the program runs (another program wrote it) is met at the next
// reading of one of its settings: the user is told once, however often it is met damaged again.
TEST_F(ShellFixture, ASettingsFileDamagedDuringTheRunIsToldOnce)
{
    Start();
    const std::filesystem::path user = zave::paths::DataRoot() / "registry" / "HKEY_CURRENT_USER.reg";
    auto damageAndRead = [&](const char* text) {
        std::ofstream(user, std::ios::trunc) << text;
        CRegKey key;
        key.Open(HKEY_CURRENT_USER, "Software", KEY_READ);
    };
    auto toldOfUser = [&] {
        return std::count_if(app->messages.begin(), app->messages.end(),
                             [&](const std::string& m) { return m.find(user.string()) != std::string::npos; });
    };
    ASSERT_EQ(toldOfUser(), 0);
    damageAndRead("not a settings file\n");
    ASSERT_TRUE(WaitFor([&] { return toldOfUser() == 1; }));
    EXPECT_EQ(app->messages.back().rfind("The settings file '" + user.string() + "' was damaged. It has been set aside as '", 0),
              0u)
        << app->messages.back();

    damageAndRead("damaged once more, and longer\n");
    EXPECT_EQ(zave::registry::TakeDamagedSettingsFiles().size(), 1u);  // met again ...
    damageAndRead("and a third time\n");
    app->TellDamagedSettingsFiles();
    EXPECT_EQ(toldOfUser(), 1);  // ... but told once
}

TEST_F(ShellFixture, DiskSpaceWarningAtOneByteBelowTheNeed)
{
    SetSetting("Duration", DWORD(1));
    app = std::make_unique<TestApp>();
    app->freeBytes = 287'999'999;
    app->CheckDiskSpace();
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0], "Insufficient disk space");
    EXPECT_EQ(app->messageTypes[0] & 0xF0, MB_ICONSTOP);
    app->messages.clear();
    app->freeBytes = 288'000'000;
    app->CheckDiskSpace();
    EXPECT_TRUE(app->messages.empty());
    app.reset();
}

TEST_F(ShellFixture, StartUpGoesOnAfterTheDiskSpaceWarning)
{
    SetSetting("Duration", DWORD(20));  // 5,760,000,000 bytes: needs 64 bits
    SetSetting("ResourceLibrary", "ZAVE-Eng");
    app = std::make_unique<TestApp>();
    app->freeBytes = 5'000'000'000ull;
    ASSERT_TRUE(app->InitInstance());
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0], "Insufficient disk space");
    EXPECT_FALSE(app->IsStartingUp());
    EXPECT_NE(app->GetMainWnd(), nullptr);
}

// The top-level windows as they are shown, and whether the main window was built by then.
class ShownWindows : public QObject {
public:
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    std::vector<std::string> shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Show || !widget || !widget->isWindow())
            return false;
        const QWidgetList windows = QApplication::topLevelWidgets();
        const bool frameBuilt = AfxGetMainWnd() != nullptr ||
                                std::any_of(windows.begin(), windows.end(),
                                            [](QWidget* w) { return dynamic_cast<CMainFrame*>(w) != nullptr; });
        const char* kind = dynamic_cast<CSplashWnd*>(widget)      ? "splash"
                           : dynamic_cast<CActorsDialog*>(widget) ? "new study"
                           : dynamic_cast<CMainFrame*>(widget)    ? "main window"
                                                                  : nullptr;
        if (kind)
            shown.push_back(std::string(kind) + (frameBuilt ? ", frame built" : ", no frame yet"));
        return false;
    }
};

TEST_F(ShellFixture, TheSplashAndTheNewStudyDialogComeBeforeTheMainWindowIsBuilt)
{
    SetSetting("ResourceLibrary", "ZAVE-Eng");
    ShownWindows windows;
    app = std::make_unique<TestApp>();
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(windows.shown, (std::vector<std::string>{"splash, no frame yet", "new study, no frame yet",
                                                       "main window, frame built"}));
    // The study the dialog began goes on in the window built after it.
    frame = dynamic_cast<CMainFrame*>(app->GetMainWnd());
    ASSERT_NE(frame, nullptr);
    document = frame->GetMervaneDoc();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetHost(), frame);
    EXPECT_FALSE(app->IsStartingUp());
}

TEST_F(ShellFixture, TheLanguageLibraryOfTheSettingsGivesTheTexts)
{
    Start("ZAVE-Esp");
    ASSERT_NE(app->GetResourceLibrary(), nullptr);
    EXPECT_EQ(app->GetResourceLibrary()->Language(), "ZAVE-Esp");
    EXPECT_EQ(document->GetLanguageIndex(), 1);
    EXPECT_EQ(frame->GetRateBar()->windowTitle().toStdString(), zave::resources::LoadString(2003).value());
    EXPECT_NE(frame->GetRateBar()->windowTitle(), QStringLiteral("Pulse Rate Bar"));
    Stop();
    EXPECT_EQ(zave::resources::GetResourceLibrary(), nullptr);  // freed at exit
}

TEST_F(ShellFixture, AboutBoxShowsTheVersion)
{
    Start();
    SetSetting("Version", "2.5");
    EXPECT_EQ(CAboutDlg(frame).GetVersionText(), QStringLiteral("Tremlo  V. 2.5"));
    DeleteSetting("Version");
    EXPECT_EQ(CAboutDlg(frame).GetVersionText(), QStringLiteral("Tremlo  V. "));
}

// The database of the settings as the oldest program left it: today's tables without what later
// versions added (the signal-file table, the phrase tables, the program's own small tables,
// every view and the later columns), holding study 3 of protocol "Bruce" with a stage row that
// starts at 1500 ms. With `refuseStageChanges` the database refuses every change of a stage row,
// as one that another program holds would.
void MakeOldDatabase(bool refuseStageChanges = false)
{
    CZaveDatabase db;
    ASSERT_TRUE(db.OpenFromSettings()) << db.LastError().toStdString();
    ASSERT_TRUE(db.CreateSchema()) << db.LastError().toStdString();
    QSqlQuery query(db.Handle());
    const auto run = [&query](const QString& sql) {
        ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    };
    run(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view'"));
    QStringList views;
    while (query.next())
        views << query.value(0).toString();
    for (const QString& view : views)
        run(QStringLiteral("DROP VIEW %1").arg(view));
    for (const char* table : {"SenalEtapa", "Report", "Medication", "AditionalInfo", "PendingReplayed", "SchemaVersion"})
        run(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
    const std::pair<const char*, std::vector<const char*>> added[] = {
        {"Estudios", {"SaveFormat", "TimeSaved", "print_config"}},
        {"Etapa_Estudio",
         {"tick_print", "PorcentPrint", "interpretacion_ecg", "lead_dlg", "lead_compear", "nombre_etapa"}},
        {"Pacientes", {"secure"}},
    };
    for (const auto& [table, columns] : added)
        for (const char* column : columns)
            run(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(QLatin1String(table), QLatin1String(column)));
    run(QStringLiteral("INSERT INTO Estudios (ID, nombre_protocolo_ergo, tipo_estudio) VALUES (3, 'Bruce', 1)"));
    run(QStringLiteral("INSERT INTO Etapa_Estudio (estudio_id, inicio) VALUES (3, 1500)"));
    if (refuseStageChanges)
        run(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Etapa_Estudio "
                           "BEGIN SELECT RAISE(ABORT, 'the stage rows are locked'); END"));
}

// Notes every dialog as it shows: its title, its text and a picture of it.
class ShownDialogs : public QObject {
public:
    ShownDialogs() { qApp->installEventFilter(this); }
    ~ShownDialogs() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && event->type() == QEvent::Show && dialog->objectName() == QLatin1String("SchemaUpgradeWindow")) {
            titles << dialog->windowTitle();
            const QLabel* label = dialog->findChild<QLabel*>();
            texts << (label ? label->text() : QString());
            picture = dialog->grab();
        }
        return false;
    }

    QStringList titles;
    QStringList texts;
    QPixmap picture;
};

TEST_F(ShellFixture, AnOldDatabaseIsBroughtUpToDateAtStartWhileItsWindowShows)
{
    MakeOldDatabase();
    ShownDialogs shown;
    Start();
    EXPECT_EQ(shown.titles, QStringList{QStringLiteral("Updating the database")});
    EXPECT_EQ(shown.texts,
              QStringList{QStringLiteral("The database is being updated to the current version.\nPlease wait...")});
    ASSERT_FALSE(shown.picture.isNull());
    EXPECT_TRUE(shown.picture.save(QStringLiteral(ZAVE_TEST_OUTPUT_DIR "/schema_upgrade_window.png")));
    EXPECT_TRUE(app->messages.empty()) << app->messages.front();

    // The older rows got the values of the columns added now; the database is whole.
    CZaveDatabase& db = document->GetDatabase();
    EXPECT_TRUE(db.HasSchema());
    QSqlQuery query(db.Handle());
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT print_config, SaveFormat FROM Estudios WHERE ID = 3")) && query.next());
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("Bruce"));
    EXPECT_EQ(query.value(1).toInt(), 0);
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT tick_print, PorcentPrint FROM Etapa_Estudio")) && query.next());
    EXPECT_EQ(query.value(0).toInt(), 1500);
    EXPECT_EQ(query.value(1).toInt(), 6);
}

TEST(CommandLine, ServerRunsAndNoLogoHideTheSplash)
{
    EXPECT_TRUE(ParseCommandLine({"Tremlo"}).m_bShowSplash);
    EXPECT_FALSE(ParseCommandLine({"Tremlo", "/Embedding"}).m_bShowSplash);
    EXPECT_FALSE(ParseCommandLine({"Tremlo", "-nologo"}).m_bShowSplash);
    EXPECT_EQ(ParseCommandLine({"Tremlo", "study.vrx"}).m_strFileName,
              QDir::current().absoluteFilePath("study.vrx").toStdString());
    // A path is not a switch, even though it starts with '/'.
    const CCommandLineInfo path = ParseCommandLine({"Tremlo", "/nologo", "/home/u/nologo.vrx"});
    EXPECT_FALSE(path.m_bShowSplash);
    EXPECT_EQ(path.m_strFileName, "/home/u/nologo.vrx");
}

// The program itself, started as a user starts it, in its test build whose hook closes it after
// its start-up and answers its message boxes.
struct ProgramRun {
    int exitCode = -1;
    QString output;
};

ProgramRun RunProgram(int closeAfterMs)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ZAVE_SELFTEST_CLOSE_MS"), QString::number(closeAfterMs));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(UNATTENDED_PROGRAM), {});
    ProgramRun run;
    if (!process.waitForFinished(120'000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

// The workstation program holds none of the unattended hooks: no variable in its environment can
// answer its questions. Only the test build reads them.
TEST(Program, OnlyTheTestBuildHoldsTheUnattendedHooks)
{
    const auto holds = [](const char* path, const QByteArray& text) {
        QFile file(QString::fromUtf8(path));
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
    };
    for (const char* hook : {"ZAVE_SELFTEST_CLOSE_MS", "ZAVE_SELFTEST_COMMAND", "ZAVE_REPORT_SHOWN_WINDOWS"}) {
        EXPECT_FALSE(holds(TREMLO_PROGRAM, hook)) << hook;
        EXPECT_TRUE(holds(UNATTENDED_PROGRAM, hook)) << hook;
    }
    EXPECT_FALSE(IsUnattendedRun());
}

TEST(Program, StartsAndClosesCleanly)
{
    zave::testing::TempDataRoot root;
    const ProgramRun run = RunProgram(1500);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    // The first study opened the report editor on its exchange file.
    EXPECT_TRUE(std::filesystem::exists(zave::paths::MapWindowsPath("c:\\laudo\\comunica.dat")));
}

TEST(Program, ADatabaseThatCannotBeBroughtUpToDateEndsTheProgramSayingWhatFailed)
{
    zave::testing::TempDataRoot root;
    MakeOldDatabase(true);
    const ProgramRun run = RunProgram(1500);
    EXPECT_EQ(run.exitCode, CMervaneDoc::kDatabaseFailureExitCode) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("The database could not be updated.\n\nUpgrade step 3 (stage "
                                                   "columns) failed; the database is as it was before the step: ")))
        << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("the stage rows are locked"))) << run.output.toStdString();

    // The steps before it stay done, the failed one changed nothing: the next start runs it again.
    CZaveDatabase db;
    ASSERT_TRUE(db.OpenFromSettings());
    const QSqlRecord stages = db.Handle().record(QStringLiteral("etapa_estudio"));
    EXPECT_GE(db.Handle().record(QStringLiteral("estudios")).indexOf(QStringLiteral("saveformat")), 0);
    EXPECT_LT(stages.indexOf(QStringLiteral("tick_print")), 0);
    QSqlQuery query(db.Handle());
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT version FROM SchemaVersion")) && query.next());
    EXPECT_EQ(query.value(0).toInt(), 2);
}

TEST(Program, EndsWithCode1WithoutItsLanguageLibrary)
{
    zave::testing::TempDataRoot root;
    DeleteSetting("ResourceLibrary");
    const ProgramRun run = RunProgram(1500);
    EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("Impossible to open file '%1/'")
                                        .arg(QString::fromStdString(zave::resources::LanguageLibraryFolder().string()))))
        << run.output.toStdString();
}

}  // namespace
}  // namespace shell_test
