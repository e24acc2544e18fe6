/*
 * Gives the shell tests their in-process program and helpers. TestApp records every message box
 * and answers questions from a queue, then from a fixed Yes/No answer; it also reports whatever
 * free disk space the test sets. WaitFor pumps events until a condition holds, and the menu and
 * settings helpers find popups and items and write the general settings key. ShellFixture marks
 * the operating-system question as answered, then accepts each modal dialog on a 50 ms timer.
 * Start must come before frame or document is used; Stop, which the destructor also calls, closes
 * the program and clears both pointers.
 */
#include "shell_fixture.h"

#include "zave/database/ui/study_dialogs.h"
#include "zave/docview/wnd.h"
#include "zave/exercise/ui/blood_pressure_dlg.h"
#include "zave/exercise/ui/ui_ids.h"
#include "zave/core/settings.h"
#include "zave/shell/status_splash.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

#include <thread>

namespace shell_test {

TestApp::TestApp() = default;

int TestApp::DoMessageBox(const std::string& text, UINT type)
{
    messages.push_back(text);
    messageTypes.push_back(type);
    // The low four bits of the type pick the button set. Only questions, meaning anything but
    // MB_OK, take from the queue: with {IDNO} queued, an MB_YESNO gets IDNO, and the next one gets
    // yesNoAnswer. MB_OK always gets IDOK and leaves the queue alone.
    if ((type & 0xF) != MB_OK && !questionAnswers.empty()) {
        const int given = questionAnswers.front();
        questionAnswers.pop_front();
        return given;
    }
    // A question with Cancel besides Yes and No gets the same Yes or No.
    return (type & 0xF) == MB_YESNO || (type & 0xF) == MB_YESNOCANCEL ? yesNoAnswer : IDOK;
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so a condition that already holds returns true
    // even with a zero time-out; each pass processes events for at most 10 ms, then sleeps 1 ms.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

QMenu* TopMenu(CMainFrame* frame, const char* key)
{
    // Popups are matched by object name, not by their shown text.
    for (QAction* action : frame->menuBar()->actions())
        if (action->menu() && action->menu()->objectName() == QLatin1String(key))
            return action->menu();
    return nullptr;
}

QMenu* SubMenu(QMenu* menu, const char* key) { return menu->findChild<QMenu*>(QLatin1String(key)); }

QAction* ItemOf(QMenu* menu, UINT id)
{
    for (QAction* action : menu->actions())
        if (zave::docview::GetControlId(action) == int(id))
            return action;
    return nullptr;
}

// The signal is emitted without showing the menu, so only the handlers connected to aboutToShow
// run and refresh the items' states.
void Open(QMenu* menu) { emit menu->aboutToShow(); }

namespace {
CRegKey OpenGeneral()
{
    CRegKey key;
    // A fresh key on HKEY_LOCAL_MACHINE is opened for each call, so the setters need no shared
    // state.
    key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_ALL_ACCESS);
    return key;
}
}  // namespace

void SetSetting(const char* name, const char* text) { OpenGeneral().SetStringValue(name, text); }
void SetSetting(const char* name, DWORD value) { OpenGeneral().SetDWORDValue(name, value); }
void DeleteSetting(const char* name) { OpenGeneral().DeleteValue(name); }

namespace {

// A blood-pressure prompt left at 0/0 records nothing: the unattended run types a reading into
// every pair of fields that still holds 0.
void TypeReadings(QWidget* modal)
{
    if (!dynamic_cast<CBloodPressure*>(modal) && !dynamic_cast<CBloodPresureBasal*>(modal))
        return;
    using namespace zave::exercise::ui;
    const std::pair<int, int> pairs[] = {{IDC_SYSTOLIC, IDC_DIASTOLIC},
                                         {IDC_LYING_SYSTOLIC, IDC_LYING_DIASTOLIC},
                                         {IDC_SEATED_SYSTOLIC, IDC_SEATED_DIASTOLIC},
                                         {IDC_STANDING_SYSTOLIC, IDC_STANDING_DIASTOLIC}};
    for (const auto& [systolic, diastolic] : pairs) {
        auto* s = zave::docview::FindControl<QLineEdit>(modal, systolic);
        auto* d = zave::docview::FindControl<QLineEdit>(modal, diastolic);
        // A pair is filled only when both fields are found and both hold exactly "0"; any other
        // reading is left as typed.
        if (s && d && s->text() == QStringLiteral("0") && d->text() == QStringLiteral("0")) {
            s->setText(QStringLiteral("120"));
            d->setText(QStringLiteral("80"));
        }
    }
}

}  // namespace

ShellFixture::ShellFixture()
{
    SetSetting("IsSetOS", DWORD(1));
    // Every modal dialog is answered with OK (a pressure prompt with a reading); the New Study
    // dialog's OK wants a chosen patient, so it is ended as accepted directly.
    answerDialogs = std::make_unique<QTimer>();
    QObject::connect(answerDialogs.get(), &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && seeDialog)
            seeDialog(modal);
        if (modal)
            TypeReadings(modal);
        // The actors dialog is checked first because it is also a QDialog; done(Accepted) ends it
        // without its own OK check.
        if (auto* actors = dynamic_cast<CActorsDialog*>(modal))
            actors->done(QDialog::Accepted);
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->accept();
    });
    answerDialogs->start(50);
}

ShellFixture::~ShellFixture()
{
    // Stop runs while the answering timer still exists, so dialogs raised during shut-down are
    // still accepted.
    Stop();
    answerDialogs.reset();
    std::error_code ec;
    // The error_code overload keeps a failed change of folder from throwing inside the destructor.
    std::filesystem::current_path(startFolder, ec);
}

void ShellFixture::Start(const char* library)
{
    SetSetting("ResourceLibrary", library);
    app = std::make_unique<TestApp>();
    ASSERT_TRUE(app->InitInstance()) << (app->messages.empty() ? "" : app->messages.back());
    frame = dynamic_cast<CMainFrame*>(app->GetMainWnd());
    ASSERT_NE(frame, nullptr);
    document = frame->GetMervaneDoc();
    ASSERT_NE(document, nullptr);
    frame->showNormal();
    if (fixedSize) {
        frame->resize(1600, 1000);
        WaitFor([this] { return frame->isVisible() && frame->width() == 1600; }, 5000);
    } else {
        WaitFor([this] { return frame->isVisible(); }, 5000);
    }
    // The splash window's time is over.
    if (CSplashWnd* splash = CSplashWnd::GetInstance())
        splash->OnTimer(1);
    QCoreApplication::processEvents();
}

void ShellFixture::Stop()
{
    // Stop is a no-op once app is null, so a test that stopped already is not closed twice.
    if (!app)
        return;
    if (CSplashWnd* splash = CSplashWnd::GetInstance())
        splash->OnTimer(1);
    // The study may be closed.
    app->yesNoAnswer = IDYES;
    if (CFrameWnd* main = app->GetMainWnd())
        main->close();
    // Objects queued for deferred deletion are destroyed here, before ExitInstance and the reset
    // of the application object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    app->ExitInstance();
    app.reset();
    frame = nullptr;
    document = nullptr;
}

std::string ShellFixture::Grab(const char* name)
{
    // Let the idle update give the buttons their commands' states first.
    QElapsedTimer idle;
    idle.start();
    // The condition becomes true after 300 ms, well inside WaitFor's default 20-second time-out,
    // so events run for about 300 ms.
    WaitFor([&] { return idle.elapsed() > 300; });
    const std::string path = std::string(ZAVE_TEST_OUTPUT_DIR) + "/" + name + ".png";
    frame->grab().save(QString::fromStdString(path));
    return path;
}

}  // namespace shell_test
