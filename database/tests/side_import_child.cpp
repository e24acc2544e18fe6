// The start's import of the kill tests in a process of its own, ended at one of its steps.
//   database_side_import_child sqlite <database file> <root> <workstation> <step>
//   database_side_import_child postgresql <database name> <root> <workstation> <step>
// The folders lie under <root> (side_import_fixture.h); what the import tells goes to
// <root>/told, a line each. The server of a PostgreSQL database comes from ZAVE_TEST_PG_HOST,
// _PORT and _USER. Exit codes: 0 the import ran to its end, 1 it failed, 2 bad arguments or no
// database, 3 ended at the step.
#include "zave/database/database_settings.h"
#include "zave/database/study_side_import.h"
#include "zave/database/zave_database.h"
#include "zave/testing/step_hooks.h"
#include "child_database.h"
#include "side_import_fixture.h"

#include <QCoreApplication>

#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

int g_endAt = 0;

void EndAtStep(int step)
{
    if (step == g_endAt)
        ::_exit(3);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
        return 2;
    QCoreApplication app(argc, argv);
    const DatabaseSettings settings = ChildDatabaseSettings(argv[1], argv[2]);
    CZaveDatabase db;
    if (!db.Open(settings))
        return 2;
    const std::filesystem::path root = argv[3];
    g_endAt = std::atoi(argv[5]);
    zave::testing::SetSideImportStepHook(&EndAtStep);
    const auto tell = [&root](const TSideDataImport& imported) {
        std::ofstream told(root / "told", std::ios::app);
        for (const QString& line : imported.notImported)
            told << line.toStdString() << '\n';
        for (const TFindingsKeptAside& aside : imported.findingsKeptAside)
            told << aside.keptAs.string() << '\n';
    };
    const TSideDataImport imported =
        ImportSideData(db, QString::fromLocal8Bit(argv[4]), side_import_fixture::FoldersUnder(root), tell);
    return imported.error.isEmpty() ? 0 : 1;
}
