#pragma once
// A schema step added on its own: each signal file's row keeps the file's length and checksum
// (SenalEtapa.DataLength, SenalEtapa.DataCrc), so that a reader never serves a file that is not
// the one its row was written with. Rows recorded before the step have neither (NULL) and are
// read as they were.

#include "database/database_settings.h"

#include <QSqlDatabase>
#include <QStringList>

namespace schema {

// True when SenalEtapa has both columns.
bool HasSignalFileChecks(const QSqlDatabase& db);
// The statements that add whichever of the two columns is missing; none when both are there.
// Running them twice adds nothing twice.
QStringList SignalFileCheckSteps(const QSqlDatabase& db);

}  // namespace schema
