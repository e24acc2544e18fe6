// The library as the program uses it: loaded by path at run time, its one export called
// without arguments, on the files under c:\laudo of the data root.

#include "exchange_fixtures.h"
#include "modal_helpers.h"

#include <zave/paths.h>

#include <QAbstractButton>

#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace zave::report::fixtures;

TEST(LodamirExport, AbrirFrmStressOpensTheEditorAndWritesTheFindings)
{
    void* library = dlopen(LODAMIR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Entry = int (*)();
    const auto abrirFrmStress = reinterpret_cast<Entry>(dlsym(library, "AbrirFrmStress"));
    ASSERT_NE(abrirFrmStress, nullptr);
    EXPECT_EQ(dlsym(library, "_ZN4zave6report12RunFrmStressEv"), nullptr);

    WriteBytes(zave::paths::MapWindowsPath("c:\\laudo\\comunica.dat"), ExchangeFile("no", 2));
    WriteBytes(zave::paths::MapWindowsPath("c:\\laudo\\comunicaMeasurements.txt"), "-1\r\n");
    // The program resets the findings file of a new study before it calls the editor.
    WriteBytes(zave::paths::MapWindowsPath("c:\\laudo\\DB\\17.txt"), "[Laudo]\r\nSave=No\r\n");

    int shown = 0;
    WhenModal whenModal([&](QWidget* modal) {
        ++shown;
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("                Editor de Reporte"));
        if (auto* next = modal->findChild<QAbstractButton*>(QStringLiteral("sp_Next")))
            next->click();
        return true;
    });
    EXPECT_EQ(abrirFrmStress(), 0);
    EXPECT_EQ(shown, 1);
    const std::string findings = ReadBytes(zave::paths::MapWindowsPath("c:\\laudo\\DB\\17.txt"));
    EXPECT_EQ(findings.substr(0, 19), "[Laudo]\r\nSave=Yes\r\n");
    // Every call builds a fresh form: now on an exchange file of an existing exam.
    WriteBytes(zave::paths::MapWindowsPath("c:\\laudo\\comunica.dat"), ExchangeFile("si", 2));
    QString title;
    WhenModal again([&](QWidget* modal) {
        title = modal->windowTitle();
        modal->close();
        return true;
    });
    EXPECT_EQ(abrirFrmStress(), 0);
    EXPECT_EQ(title, QStringLiteral("Laudo"));

    // A new data root carries the phrase files, the conclusions with their ready-made phrases.
    EXPECT_EQ(ReadBytes(zave::paths::MapWindowsPath("c:\\laudo\\conclusao.box")).substr(0, 8), "T.E. N\xc3O");
    EXPECT_TRUE(std::filesystem::exists(zave::paths::MapWindowsPath("c:\\laudo\\motivo.box")));
    // The library stays loaded, as the program never unloads it.
}
