// The second save of the kill tests in a process of its own, ended at one step of the save.
//   database_save_child sqlite <database file> <study id> <patient id> <step>
//   database_save_child postgresql <database name> <study id> <patient id> <step>
// Or, with a sixth argument, the road of the files a save replaced, ended at one of its steps:
// "sweep" runs the start's setting aside of the files no row names, and "bring-back" brings back
// the files the rows of each study name (the study ids separated by commas; no patient). And
// "new-studies" saves new studies of the patient, as a workstation whose counter `Last_FileName`
// lags behind every number given: the study id is "<first recording>,<count>", each study with a
// recording of its own, numbered on.
// The server of a PostgreSQL database comes from ZAVE_TEST_PG_HOST, _PORT and _USER. The data
// root (ZAVE_HOME) is the test's, so the settings are the test's. Exit codes: 0 the save was
// kept (or the road ran to its end), 1 it failed, 2 bad arguments or no database, kEndedAtStep
// ended at the step.
#include "zave/database/signal_files.h"
#include "zave/database/zave_database.h"
#include "zave/testing/step_hooks.h"
#include "child_database.h"
#include "save_kill_fixture.h"

#include <QCoreApplication>

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

int g_endAt = 0;

void EndAtStep(int step)
{
    if (step == g_endAt)
        ::_exit(savekill::kEndedAtStep);
}

int SaveNewStudies(CZaveDatabase& db, const QString& recordings, int patientId)
{
    const QStringList spec = recordings.split(u',');
    const int first = spec.value(0).toInt();
    const int count = spec.value(1).toInt();
    for (int recording = first; recording < first + count; ++recording) {
        WriteLastFileName(1);
        TStudyData s = savekill::Study(-1, patientId, ReadBaseFileNumber());
        CEstudios writer(&db);
        writer.SetNewStudy(TRUE);
        savekill::Recording store(recording);
        std::vector<TErgoEvent> events = savekill::Events(1);
        DWORD lastR = savekill::LastR(1);
        if (!writer.SaveStudy(s, events, &store, 0, lastR, lastR))
            return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6 && argc != 7)
        return 2;
    QCoreApplication app(argc, argv);
    const DatabaseSettings settings = ChildDatabaseSettings(argv[1], argv[2]);
    CZaveDatabase db;
    if (!db.Open(settings))
        return 2;
    g_endAt = std::atoi(argv[5]);
    zave::testing::SetSaveStepHook(&EndAtStep);

    if (argc == 7) {
        const std::string road = argv[6];
        if (road == "sweep")
            return SetAsideUnnamedSignalFiles(db).error.isEmpty() ? 0 : 1;
        if (road == "new-studies")
            return SaveNewStudies(db, QString::fromLatin1(argv[3]), std::atoi(argv[4]));
        if (road != "bring-back")
            return 2;
        for (const QString& id : QString::fromLatin1(argv[3]).split(u','))
            if (!BringBackSignalFiles(db, id.toInt()).failed.empty())
                return 1;
        return 0;
    }
    TStudyData s = savekill::StoredStudy(db, std::atoi(argv[3]), std::atoi(argv[4]));
    // What it keeps beside its rows, read as Open Study reads it, and changed here.
    for (const auto& [kind, stored] : ReadStudySideVersions(db, s.m_nStudyId, s.m_strStudyMark)) {
        s.m_SideVersions[kind] = StudySideVersionsOf(db, s.m_nStudyId, s.m_strStudyMark, kind, stored);
    }
    s.m_Side = savekill::Side(2);
    for (const auto& [kind, files] : s.m_Side)
        s.m_SideChanged.insert(kind);
    CEstudios writer(&db);
    writer.SetNewStudy(FALSE);
    savekill::Recording recording(2);
    DWORD lastR = savekill::LastR(2);
    const BOOL saved = writer.SaveStudy(s, savekill::Events(2), &recording, 0, lastR, lastR);
    return saved ? 0 : 1;
}
