#pragma once
// The one-time import of what this workstation's folders kept beside the studies' rows (the
// findings, marks, measured beats and late-potential folders under the studies' numbers) into
// the database, which keeps them since. Once imported, the folders hold working copies only.

#include "zave/database/study_side_data.h"
#include "zave/database/zave_database.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>

// Where this workstation kept what studies keep beside their rows, before the database kept it.
// A folder left empty, or one that does not exist, is skipped.
struct TSideDataFolders {
    std::filesystem::path findings;        // "<n>.txt", n the study's id (the report editor's folder)
    std::filesystem::path marks;           // "%08d" files (the setting Marcas)
    std::filesystem::path measurements;    // "%08d" files (the setting Measurements)
    std::filesystem::path latePotentials;  // "%08d" folders
    std::filesystem::path notImported;     // where what cannot be imported is moved
    std::filesystem::path journal;         // the earlier version's journal of moves: removed after
    std::filesystem::path doneMarker;      // once there, the folders are working copies only
    // Checks the bytes of a single-file kind (marks, measurements) before they are taken in:
    // false refuses them, with `why` saying what is wrong. May be empty.
    std::function<bool(StudySideKind, const QByteArray&, QString* why)> check;
};

struct TSideDataImport {
    bool ran = false;         // this call imported (false: done before, or failed)
    int imported = 0;         // files and folders taken in
    // One line each: the file as it was, where it was moved, and why. After a failure, what
    // was moved before it (it stays moved: it was not imported either way).
    QStringList notImported;
    QString error;            // the import failed: nothing imported, the next start tries again
};

// A stable random id of this workstation, kept in <data root>/workstation-id (made on first
// use). When that file cannot be written, an id for this run only (logged).
QString WorkstationId();

// Takes in what the folders keep under the studies' numbers, once per workstation: it runs
// while `folders.doneMarker` does not exist and the database has not recorded an import of
// `workstation`; an import the database recorded whose marker a stop kept from being written
// only writes the marker.
//
// A file (or late-potential folder) "<n>" or one kept aside as "<n>-old-k" belongs to the study
// its record "<file>.study" names by its mark, else (a plain "<n>" only) to the study with id n.
// It is written as that study's, unless the database keeps other bytes of that kind for the
// study already (the same bytes count as imported). Everything that cannot be taken in is moved
// under `folders.notImported`, with the reason logged and returned. The writes, the record of
// the import and the moves happen before one commit: a failure imports nothing and the next
// start tries again. After the commit the records and the imported "-old-k" copies are
// removed, and so is the journal; the files under a study's own number stay as its working
// copies.
TSideDataImport ImportSideData(CZaveDatabase& db, const QString& workstation, const TSideDataFolders& folders);
