#pragma once
// The schema of the patient and study database, written for each engine.

#include "zave/database/database_settings.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace schema {

struct TableDdl {
    QString name;
    QString create;
    // What runs right after `create`, in its transaction: the table's indexes, and on a server
    // how it keeps a column (LargeBinaryStorageDdl), which a server's CREATE TABLE cannot say.
    QStringList after;
};

// CREATE TABLE statements of every table, in an order that satisfies the references.
std::vector<TableDdl> Tables(DatabaseEngine engine);

struct IndexDdl {
    QString name;
    QString table;
    QString create;
};
// CREATE INDEX statements of every index the schema adds to its tables' keys, the same on both
// engines. A unique index lets many rows hold no value (NULL).
std::vector<IndexDdl> Indexes();
// The byte columns of megabytes a workstation writes whole and reads whole, by table and column.
// A server keeps them compressed with lz4 where it has it, which costs little even for bytes that
// do not shrink, and otherwise as they are; never with its default compression, several times
// slower. SQLite keeps every value as it is.
std::vector<std::pair<QString, QString>> LargeBinaryColumns();
// The statement that makes a server keep such a column so from then on. Values already stored
// stay as they were kept, and read as before.
QString LargeBinaryStorageDdl(const QString& table, const QString& column);
// A query of one value, given the table and the column (lower case) bound: whether the server
// keeps the column so. No row: the server has no such column.
QString LargeBinaryStorageQuery();
// What makes the database record a store of what a study keeps beside its rows that an earlier
// build wrote without a mark or without its record in StudySideStores: the statements that make
// it, after both tables are there.
QStringList SideStoreTriggers(DatabaseEngine engine);
// An SQL expression that gives a new random mark each time it is evaluated (for each row of a
// statement), in the form of NewStudyMark.
QString NewMarkSql(DatabaseEngine engine);
// The trigger that gives every patient row inserted without a mark one of its own, and what it
// needs on a server: the statements that make it, once the table is there.
inline const QString kPatientMarkTrigger = QStringLiteral("PatientMarkOfInsert");
QStringList PatientMarkTriggers(DatabaseEngine engine);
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
