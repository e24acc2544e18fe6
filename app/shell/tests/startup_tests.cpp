// Start-up and shut-down of the program, in this process and as the program itself.

#include "shell_fixture.h"

#include "zave/log.h"
#include "zave/paths.h"
#include "zave/resources.h"
#include "zave/shell/resource_ids.h"
#include "zave/shell/status_splash.h"

#include "database/ui/study_dialogs.h"
#include "zave/shell/main_frame.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>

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
        const bool frameBuilt = AfxGetMainWnd() != nullptr || std::any_of(QApplication::topLevelWidgets().begin(),
                                                                          QApplication::topLevelWidgets().end(),
                                                                          [](QWidget* w) { return dynamic_cast<CMainFrame*>(w); });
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

// The program itself, started as a user starts it, with a test hook that closes it after its
// start-up and answers its message boxes.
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
    process.start(QStringLiteral(TREMLO_PROGRAM), {});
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

TEST(Program, StartsAndClosesCleanly)
{
    zave::testing::TempDataRoot root;
    const ProgramRun run = RunProgram(1500);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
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
