// Tremlo, the exercise stress-test workstation.
//
// Built a second time as TremloUnattended, for tests and benchmarks only (ZAVE_UNATTENDED_HOOKS):
// that build alone reads the unattended hooks from its environment. The workstation program has
// none, so no variable in a clinic's environment can answer its questions.

#include "zave/docview/app.h"
#include "zave/docview/frame.h"
#include "zave/memory.h"
#include "zave/shell/mervane_app.h"

#include <QApplication>

#include <clocale>

#ifdef ZAVE_UNATTENDED_HOOKS
#include <QDialog>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// A modal dialog is accepted as it appears (the first run's operating-system question among
// them), as message boxes are.
void AnswerDialog(QDialog* dialog)
{
    if (!dialog || QApplication::activeModalWidget() != dialog)
        return;
    dialog->accept();
    // A dialog whose OK waits for a choice (New Study without patients) is closed as accepted
    // all the same.
    if (dialog->isVisible())
        dialog->done(QDialog::Accepted);
}

// The start-up benchmark's view of the program: with ZAVE_REPORT_SHOWN_WINDOWS set, each
// top-level window is reported on the error output as it is shown ("shown splash", "shown
// dialog", "shown main" or "shown window", then its title); with ZAVE_SELFTEST_CLOSE_MS set,
// each modal dialog is answered the moment it is shown.
class ShownWindows : public QObject {
public:
    ShownWindows(bool report, bool answer) : report_(report), answer_(answer) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow())
            return false;
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (report_) {
            const char* kind = widget->windowType() == Qt::SplashScreen ? "splash"
                               : dialog                                 ? "dialog"
                               : qobject_cast<QMainWindow*>(widget) && widget == AfxGetMainWnd() ? "main"
                                                                                                 : "window";
            std::fprintf(stderr, "shown %s %s\n", kind, widget->windowTitle().toUtf8().constData());
            std::fflush(stderr);
        }
        if (answer_ && dialog)
            QTimer::singleShot(0, dialog, [dialog] { AnswerDialog(dialog); });
        return false;
    }

private:
    bool report_;
    bool answer_;
};

}  // namespace
#endif

int main(int argc, char** argv)
{
    zave::memory::KeepFreedBlocks();
    QApplication application(argc, argv);
    // Numbers in every printf-style text use the C locale, whatever the user's language.
    std::setlocale(LC_NUMERIC, "C");

#ifdef ZAVE_UNATTENDED_HOOKS
    const bool unattended = std::getenv("ZAVE_SELFTEST_CLOSE_MS") != nullptr;
    SetUnattendedRun(unattended);
    ShownWindows shownWindows(std::getenv("ZAVE_REPORT_SHOWN_WINDOWS") != nullptr, unattended);
    application.installEventFilter(&shownWindows);
#endif

    CMervaneApp theApp;
#ifdef ZAVE_UNATTENDED_HOOKS
    // A dialog that stays up after its answer is answered again.
    QTimer answerDialogs;
    if (unattended) {
        QObject::connect(&answerDialogs, &QTimer::timeout,
                         [] { AnswerDialog(qobject_cast<QDialog*>(QApplication::activeModalWidget())); });
        answerDialogs.start(200);
    }
#endif
    if (!theApp.InitInstance())
        return theApp.GetStartupExitCode() != 0 ? theApp.GetStartupExitCode() : theApp.ExitInstance();

#ifdef ZAVE_UNATTENDED_HOOKS
    if (unattended) {
        // For a benchmark that runs the program unattended: a command of the main frame (the
        // scan's start among them) run once the start-up is over.
        if (const char* command = std::getenv("ZAVE_SELFTEST_COMMAND")) {
            QTimer::singleShot(0, [id = UINT(std::strtoul(command, nullptr, 10))] {
                if (CFrameWnd* frame = AfxGetMainWnd())
                    frame->SendCommand(id);
            });
        }
        // Close the main window after a while.
        QTimer::singleShot(std::atoi(std::getenv("ZAVE_SELFTEST_CLOSE_MS")), [] {
            if (CFrameWnd* frame = AfxGetMainWnd())
                frame->close();
        });
    }
#endif
    return theApp.Run();
}
