#pragma once
// The schema check of every start (CMervaneDoc::TestAndUpdate): brings a database of an older
// schema to the current one, moves the signal blocks an old database keeps inside DatosEstudio
// into signal files, and runs what waits in the pending file.
//
// The upgrade goes in numbered steps. Each step looks in the database's own catalogue for what
// it adds (a table, a column), adds only what is missing, fills the columns it has just added
// in the rows already there, and records its number in table SchemaVersion, all in one
// transaction: a step that fails leaves the database as it was before the step, and the next
// start runs it again. A database that refuses a change (locked, read-only) is never taken for
// one that has it already.

#include "zave/database/pending_sql.h"
#include "zave/database/signal_migration.h"
#include "zave/database/zave_database.h"

#include <QString>
#include <QStringList>

// What the window side does while the structure of the database changes. The document
// implements it with the main frame's progress dialog (strings 3050 and 3051).
class ISchemaUpgradeHost {
public:
    virtual void BeginUpgrade() = 0;
    virtual void EndUpgrade() = 0;

protected:
    ~ISchemaUpgradeHost() = default;
};

// The number of the last upgrade step.
inline constexpr int kSchemaVersion = 15;

struct SchemaUpgradeOutcome {
    // False: an upgrade step failed and the database must not be used; `failure` says which
    // step and why. A block that could not be moved, or a pending entry the database still
    // refuses, does not make the check fail: they wait for the next start.
    bool ok = false;
    QString failure;
    int versionBefore = 0;
    int versionAfter = 0;
    QStringList stepsRun;         // the steps that changed something, by name
    BlobMigrationOutcome migration;
    ReplayOutcome replay;
};

// The version the database records; 0 for one that records none. A failed read throws
// CDBException.
int ReadSchemaVersion(CZaveDatabase& database);

// The whole check: the upgrade steps the database still needs (with the host's progress
// dialog around them when there is any), the views that are missing, the move of the stored
// signal blocks, and the replay of the pending file. The failure of a step is logged and
// returned; a block that could not be moved is also shown (ReportDatabaseError).
// Every study row without a mark then takes its derived one (MarkUnmarkedStudyRows).
SchemaUpgradeOutcome TestAndUpdate(CZaveDatabase& database, ISchemaUpgradeHost* host = nullptr);

// The upgrade steps, the views and the study row marks alone, without a window, the move of the
// signal blocks or the replay: for a connection opened again while the program runs, whose
// server may have come back from a copy of an older schema.
SchemaUpgradeOutcome BringSchemaUpToDate(CZaveDatabase& database);
// Whether the database records an older version than this program's. A failed read throws
// CDBException.
bool SchemaIsBehind(CZaveDatabase& database);
