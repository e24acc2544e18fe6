// Tremlo, the exercise stress-test workstation.

#include "zave/docview/app.h"
#include "zave/docview/frame.h"
#include "zave/shell/mervane_app.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Numbers in every printf-style text use the C locale, whatever the user's language.
    std::setlocale(LC_NUMERIC, "C");

    CMervaneApp theApp;
    // For tests that start the program unattended: every modal dialog (the first run's
    // operating-system question among them) is accepted as it appears, as message boxes are.
    QTimer answerDialogs;
    if (std::getenv("ZAVE_SELFTEST_CLOSE_MS")) {
        QObject::connect(&answerDialogs, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->accept();
                // A dialog whose OK waits for a choice (New Study without patients) is
                // closed as accepted all the same.
                if (dialog->isVisible())
                    dialog->done(QDialog::Accepted);
            }
        });
        answerDialogs.start(200);
    }
    if (!theApp.InitInstance())
        return theApp.GetStartupExitCode() != 0 ? theApp.GetStartupExitCode() : theApp.ExitInstance();

    // For tests that start the program unattended: close the main window after a while.
    if (const char* closeMs = std::getenv("ZAVE_SELFTEST_CLOSE_MS")) {
        QTimer::singleShot(std::atoi(closeMs), [] {
            if (CFrameWnd* frame = AfxGetMainWnd())
                frame->close();
        });
    }
    return theApp.Run();
}
