// Tremlo, the exercise stress-test workstation.

#include "zave/docview/app.h"
#include "zave/docview/frame.h"
#include "zave/shell/mervane_app.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

// For tests that start the program unattended: a modal dialog is accepted as it appears (the
// first run's operating-system question among them), as message boxes are.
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

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Numbers in every printf-style text use the C locale, whatever the user's language.
    std::setlocale(LC_NUMERIC, "C");

    const bool unattended = std::getenv("ZAVE_SELFTEST_CLOSE_MS") != nullptr;
    ShownWindows shownWindows(std::getenv("ZAVE_REPORT_SHOWN_WINDOWS") != nullptr, unattended);
    application.installEventFilter(&shownWindows);

    CMervaneApp theApp;
    // A dialog that stays up after its answer is answered again.
    QTimer answerDialogs;
    if (unattended) {
        QObject::connect(&answerDialogs, &QTimer::timeout,
                         [] { AnswerDialog(qobject_cast<QDialog*>(QApplication::activeModalWidget())); });
        answerDialogs.start(200);
    }
    if (!theApp.InitInstance())
        return theApp.GetStartupExitCode() != 0 ? theApp.GetStartupExitCode() : theApp.ExitInstance();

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
    return theApp.Run();
}
