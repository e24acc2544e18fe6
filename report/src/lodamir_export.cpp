// The library's one export. The program loads the library, makes c:\laudo current and calls
// AbrirFrmStress without arguments; the library is never unloaded, so every call builds a
// fresh form.

#include "zave/lodamir/frm_stress.h"

#include <zave/docview/main_thread.h>
#include <zave/log.h>

#include <QApplication>

extern "C" __attribute__((visibility("default"))) int AbrirFrmStress()
{
    try {
        if (!QCoreApplication::instance()) {
            // A caller without an application of its own still gets the form.
            static int argc = 1;
            static char name[] = "Lodamir";
            static char* argv[] = {name, nullptr};
            QApplication application(argc, argv);
            return zave::report::RunFrmStress();
        }
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            zave::log::Error("Report editor: the calling program has no widget application");
            return 0;
        }
        if (!zave::docview::IsMainThread())
            return zave::docview::RunOnMainThread([] { return zave::report::RunFrmStress(); });
        return zave::report::RunFrmStress();
    } catch (...) {
        zave::log::Error("Report editor: unexpected error");
    }
    return 0;
}
