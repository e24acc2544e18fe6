#pragma once
// The schema of the patient and study database, written for each engine.

#include "zave/database/database_settings.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace schema {

struct TableDdl {
    QString name;
    QString create;
};

// CREATE TABLE statements of every table, in an order that satisfies the references.
std::vector<TableDdl> Tables(DatabaseEngine engine);
// The definition of one column ("SaveFormat INTEGER") as ALTER TABLE ... ADD COLUMN takes
// it; empty when the table has no such column. Names compare without regard to case.
QString ColumnDefinition(const QString& table, const QString& column, DatabaseEngine engine);

struct ViewDdl {
    QString name;
    QString create;
};
// CREATE VIEW statements of every view.
std::vector<ViewDdl> Views();
// The CREATE VIEW text of one view (name without regard to case), empty when unknown.
QString ViewText(const QString& name);

}  // namespace schema
