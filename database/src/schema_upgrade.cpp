// The schema check of every start: numbered upgrade steps, each in one transaction and each
// asking the database's own catalogue what is there, then the missing views, the move of the
// stored signal blocks and the replay of the pending file.

#include "zave/database/schema_upgrade.h"

#include "database_texts.h"
#include "schema.h"
#include "sql_errors.h"
#include "zave/database/study_records.h"
#include "zave/database/study_side_data.h"

#include <zave/log.h>

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace {

using sql_errors::ErrorText;
using sql_errors::RetCode;

// Runs one statement of the schema code; a refusal throws CDBException with the statement.
QSqlQuery Run(CZaveDatabase& db, const QString& sql, const QVariantList& args = {})
{
    QSqlQuery query(db.Handle());
    query.setForwardOnly(true);
    bool ok = false;
    if (args.isEmpty()) {
        ok = query.exec(sql);  // schema statements cannot be prepared on PostgreSQL
    } else if (query.prepare(sql)) {
        for (const QVariant& arg : args)
            query.addBindValue(arg);
        ok = query.exec();
    }
    if (!ok)
        throw CDBException(ErrorText(query.lastError()), sql, RetCode(query.lastError()));
    return query;
}

QStringList Names(CZaveDatabase& db, const QString& sql, const QVariantList& args = {})
{
    QSqlQuery query = Run(db, sql, args);
    QStringList names;
    while (query.next())
        names << query.value(0).toString().toLower();
    return names;
}

// What the database has, read from its own catalogue. A read that fails throws: a database
// that cannot be asked is never taken for one that has everything.
class Catalogue {
public:
    explicit Catalogue(CZaveDatabase& db) : m_db(db), m_pg(db.GetEngine() == DatabaseEngine::PostgreSQL) {}

    QStringList Tables()
    {
        return Names(m_db, m_pg ? QStringLiteral("SELECT table_name FROM information_schema.tables "
                                                 "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'")
                                : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    }
    QStringList Views()
    {
        return Names(m_db, m_pg ? QStringLiteral("SELECT table_name FROM information_schema.views "
                                                 "WHERE table_schema = current_schema()")
                                : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view'"));
    }
    QStringList Columns(const QString& table)
    {
        return m_pg ? Names(m_db,
                            QStringLiteral("SELECT column_name FROM information_schema.columns "
                                           "WHERE table_schema = current_schema() AND table_name = ?"),
                            {table.toLower()})
                    : Names(m_db, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    }

    QStringList Triggers()
    {
        return Names(m_db, m_pg ? QStringLiteral("SELECT t.tgname FROM pg_trigger AS t JOIN pg_class AS c ON c.oid = t.tgrelid "
                                                 "JOIN pg_namespace AS n ON n.oid = c.relnamespace "
                                                 "WHERE n.nspname = current_schema() AND NOT t.tgisinternal")
                                : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'"));
    }
    QStringList Indexes()
    {
        return Names(m_db, m_pg ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()")
                                : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
    }
    // The columns of LargeBinaryColumns that the server does not keep in its fast way yet, as
    // "table.column"; none on SQLite, which keeps every value as it is.
    QStringList LargeBinaryColumnsKeptSlowly()
    {
        QStringList columns;
        if (!m_pg)
            return columns;
        for (const auto& [table, column] : schema::LargeBinaryColumns()) {
            QSqlQuery kept = Run(m_db, schema::LargeBinaryStorageQuery(), {table.toLower(), column.toLower()});
            if (kept.next() && !kept.value(0).toBool())
                columns << table + u'.' + column;
        }
        return columns;
    }

private:
    CZaveDatabase& m_db;
    bool m_pg;
};

// One upgrade step: what it would add, and how it adds it.
struct Step {
    int version;
    const char* name;  // for the log and the outcome
    unsigned text = 0;  // the string of its name, where it is not kStepNames' (steps after 13)
    std::function<QStringList(Catalogue&)> missing;
    std::function<void(CZaveDatabase&, const QStringList& missing)> apply;
};

// A step that adds columns to a table; `fills` are the statements that give the rows already
// there the value of a column added now, run only when that column was missing.
Step ColumnStep(int version, const char* name, const char* table, std::vector<const char*> columns,
                std::vector<std::pair<const char*, const char*>> fills)
{
    const QString tableName = QString::fromLatin1(table);
    Step step;
    step.version = version;
    step.name = name;
    step.missing = [tableName, columns](Catalogue& catalogue) {
        const QStringList present = catalogue.Columns(tableName);
        QStringList missing;
        for (const char* column : columns) {
            if (!present.contains(QString::fromLatin1(column).toLower()))
                missing << QString::fromLatin1(column);
        }
        return missing;
    };
    step.apply = [tableName, fills](CZaveDatabase& db, const QStringList& missing) {
        for (const QString& column : missing) {
            Run(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                        .arg(tableName, schema::ColumnDefinition(tableName, column, db.GetEngine())));
        }
        for (const auto& [column, sql] : fills) {
            if (missing.contains(QString::fromLatin1(column), Qt::CaseInsensitive))
                Run(db, QString::fromLatin1(sql));
        }
    };
    return step;
}

void CreateTable(CZaveDatabase& db, const schema::TableDdl& table)
{
    Run(db, table.create);
    for (const QString& statement : table.after)
        Run(db, statement);
}

// A step that adds one table of the schema when it is missing.
Step TableStep(int version, const char* name, const char* table)
{
    const QString tableName = QString::fromLatin1(table);
    Step step;
    step.version = version;
    step.name = name;
    step.missing = [tableName](Catalogue& catalogue) {
        return catalogue.Tables().contains(tableName.toLower()) ? QStringList() : QStringList{tableName};
    };
    step.apply = [tableName](CZaveDatabase& db, const QStringList&) {
        for (const schema::TableDdl& ddl : schema::Tables(db.GetEngine())) {
            if (ddl.name == tableName)
                CreateTable(db, ddl);
        }
    };
    return step;
}

// The index of the side data's digests that version 9 made.
const QString kEarlierSideIndex = QStringLiteral("StudySideDigests");
// The index of the order of each kind's history.
const QString kStoreOrderIndex = QStringLiteral("StudySideStoreOrder");

// Every kind stored before kinds had marks takes its digest for one: a single file's is its own
// digest, a folder's that of its names with theirs (KindDigest).
void MarkStoredSideKinds(CZaveDatabase& db)
{
    Run(db, QStringLiteral("UPDATE StudySideData SET StoreMark = Digest WHERE StoreMark IS NULL AND Name = ''"));
    QSqlQuery named = Run(db, QStringLiteral("SELECT EstudioID, Kind, Name, Digest FROM StudySideData "
                                             "WHERE StoreMark IS NULL ORDER BY EstudioID, Kind, Name"));
    std::map<std::pair<int, QString>, SideDigests> kinds;
    while (named.next())
        kinds[{named.value(0).toInt(), named.value(1).toString()}][named.value(2).toString()] =
            named.value(3).toString();
    for (const auto& [key, digests] : kinds)
        Run(db, QStringLiteral("UPDATE StudySideData SET StoreMark = ? WHERE EstudioID = ? AND Kind = ?"),
            {KindDigest(digests), key.first, key.second});
}

// The unique indexes of the marks, which step 13 makes.
const QString kPatientMarkIndex = QStringLiteral("PatientMarks");
const QString kStudyMarkIndex = QStringLiteral("StudyMarks");

// The name spaces of the marks step 13 makes for the rows already there (fixed, random UUIDs).
// Never change them, nor what the marks are made of: a copy of a database taken before step 13,
// put back after it and upgraded again by a later build, must give its rows the marks this
// build gave them.
const QUuid kStoredPatientMarkSpace(QStringLiteral("{c6316d51-3cc5-4cc4-84a5-ba9ce30c5453}"));
const QUuid kRepeatedStudyMarkSpace(QStringLiteral("{d36670ea-bbbe-415e-8ee3-2e0dbaeae6f3}"));

// One value of a patient's row as its mark takes it, alike on both engines: a text as it is (no
// text: empty), a date by its day.
QString MarkPart(const QVariant& value, bool isDate)
{
    if (value.isNull() || !value.isValid())
        return QString();
    if (isDate) {
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date().toString(Qt::ISODate);
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(Qt::ISODate);
        QDateTime dt = QDateTime::fromString(value.toString(), Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (dt.isValid())
            return dt.date().toString(Qt::ISODate);
    }
    return value.toString();
}

// Every patient row without a mark (stored before patients had marks) takes one made from what the row
// itself holds: its number, family and first names, patient ID text and date of birth, and nothing else
// a copy of the database might not share. The same rows give the same marks however often, wherever
// and by whichever build the step runs, so a copy taken before this step, put back after it and
// upgraded again, knows its patients by the marks the workstations read after the first upgrade, and
// no one is stored twice. The number tells two people apart in one database; the names, ID text and
// birth date keep a number a put-back handed to another person from taking this person's mark: such a
// person, or one corrected between the copy and the first upgrade, takes another mark and is stored
// again as lost, never filed under someone else.
// Random marks are of UUID version 4, these of version 5: the two never meet.
void MarkStoredPatients(CZaveDatabase& db)
{
    QSqlQuery rows = Run(db, QStringLiteral("SELECT ID, apellido, nombre, dni, nacimiento FROM Pacientes "
                                            "WHERE PatientMark IS NULL OR PatientMark = ''"));
    std::vector<std::pair<int, QString>> marks;
    while (rows.next()) {
        QString identity = QString::number(rows.value(0).toLongLong());
        for (int column = 1; column <= 4; ++column) {
            const QString part = MarkPart(rows.value(column), column == 4);
            identity += u'|' + QString::number(part.size()) + u':' + part;
        }
        marks.emplace_back(rows.value(0).toInt(),
                           QUuid::createUuidV5(kStoredPatientMarkSpace, identity).toString(QUuid::WithoutBraces));
    }
    rows.finish();
    const QString sql = QStringLiteral("UPDATE Pacientes SET PatientMark = ? WHERE ID = ?");
    QSqlQuery update(db.Handle());
    if (!update.prepare(sql))
        throw CDBException(ErrorText(update.lastError()), sql, RetCode(update.lastError()));
    for (const auto& [id, mark] : marks) {
        update.addBindValue(mark);
        update.addBindValue(id);
        if (!update.exec())
            throw CDBException(ErrorText(update.lastError()), sql, RetCode(update.lastError()));
    }
}

// Every study row but the first of a mark several rows hold takes a mark of its own, as do its side
// data and its history: two workstations that stored again one study the database had lost each stored
// one more before the database kept a mark for one study; a holder of that mark then finds the first. An
// empty mark is none. The mark is made from the row's key and the shared mark, as the patients' are
// (MarkStoredPatients), so a copy taken before this step and upgraded again gives that row the same one.
void GiveRepeatedStudyMarksTheirOwn(CZaveDatabase& db)
{
    Run(db, QStringLiteral("UPDATE Estudios SET StudyMark = NULL WHERE StudyMark = ''"));
    QSqlQuery rows = Run(db, QStringLiteral("SELECT ID, StudyMark FROM Estudios WHERE StudyMark IN (SELECT StudyMark "
                                            "FROM Estudios WHERE StudyMark IS NOT NULL GROUP BY StudyMark "
                                            "HAVING COUNT(*) > 1) ORDER BY StudyMark, ID"));
    std::vector<std::pair<int, QString>> repeated;
    while (rows.next())
        repeated.emplace_back(rows.value(0).toInt(), rows.value(1).toString());
    rows.finish();
    int first = 0;
    QString firstMark;
    for (const auto& [id, mark] : repeated) {
        if (mark != firstMark) {
            first = id;
            firstMark = mark;
            continue;
        }
        const QString own =
            QUuid::createUuidV5(kRepeatedStudyMarkSpace, QString::number(id) + u'|' + mark).toString(QUuid::WithoutBraces);
        Run(db, QStringLiteral("UPDATE Estudios SET StudyMark = ? WHERE ID = ?"), {own, id});
        for (const char* table : {"StudySideData", "StudySideStores"})
            Run(db, QStringLiteral("UPDATE %1 SET StudyMark = ? WHERE EstudioID = ? AND StudyMark = ?")
                        .arg(QString::fromLatin1(table)),
                {own, id, mark});
        zave::log::Warning("study " + std::to_string(id) + " held the mark of study " + std::to_string(first) + " (" +
                           mark.toStdString() + "); it takes a mark of its own, " + own.toStdString());
    }
}

const std::vector<Step>& Steps()
{
    static const std::vector<Step> steps = [] {
        std::vector<Step> s;
        // 1. Every table the schema has and the database lacks, in its current form: all of
        // them for a new database; the signal-file table, the three phrase tables and the
        // program's own small tables for the oldest kind.
        Step tables;
        tables.version = 1;
        tables.name = "tables";
        tables.missing = [](Catalogue& catalogue) {
            const QStringList present = catalogue.Tables();
            QStringList missing;
            for (const schema::TableDdl& table : schema::Tables(DatabaseEngine::SQLite)) {
                if (!present.contains(table.name.toLower()))
                    missing << table.name;
            }
            return missing;
        };
        tables.apply = [](CZaveDatabase& db, const QStringList& missing) {
            for (const schema::TableDdl& table : schema::Tables(db.GetEngine())) {
                if (missing.contains(table.name))
                    CreateTable(db, table);
            }
        };
        s.push_back(std::move(tables));
        // 2. to 4. The columns later versions added, with the values older rows take: every
        // older study was saved whole (save format 0) with the print configuration named like
        // its protocol (where such a name fits the column); every older stage row prints at
        // its own start with 6 % and measures lead 0.
        s.push_back(ColumnStep(2, "study columns", "Estudios", {"SaveFormat", "TimeSaved", "print_config"},
                               {{"SaveFormat", "UPDATE Estudios SET SaveFormat = 0, TimeSaved = 0"},
                                {"print_config",
                                 "UPDATE Estudios SET print_config = nombre_protocolo_ergo "
                                 "WHERE length(nombre_protocolo_ergo) <= 50"}}));
        s.push_back(ColumnStep(3, "stage columns", "Etapa_Estudio",
                               {"tick_print", "PorcentPrint", "interpretacion_ecg", "lead_dlg", "lead_compear",
                                "nombre_etapa"},
                               {{"lead_dlg", "UPDATE Etapa_Estudio SET lead_dlg = 0, lead_compear = 0"},
                                {"tick_print", "UPDATE Etapa_Estudio SET tick_print = inicio, PorcentPrint = 6"}}));
        s.push_back(ColumnStep(4, "patient insurance", "Pacientes", {"secure"}, {}));
        // 5. Each signal file's length and checksum as written, so that a reader can refuse a
        // torn or foreign file; rows already there keep neither and are read unchecked.
        s.push_back(ColumnStep(5, "signal file checks", "SenalEtapa", {"DataLength", "DataCrc"}, {}));
        // 6. The table of commit marks, and 7. each study's own mark; the rows already there
        // take theirs after the steps (MarkUnmarkedStudyRows), at this start and every later one.
        s.push_back(TableStep(6, "commit marks", "CommitMarks"));
        s.push_back(ColumnStep(7, "study marks", "Estudios", {"StudyMark"}, {}));
        // 8. What a study keeps beside its rows, in the database with them, and the mark of
        // each save. Each workstation then brings in what its folders kept under the studies'
        // numbers (ImportSideData).
        Step side;
        side.version = 8;
        side.name = "study side data";
        const Step saveMarks = ColumnStep(8, "", "Estudios", {"SaveMark"}, {});
        const Step sideTable = TableStep(8, "", "StudySideData");
        const Step importTable = TableStep(8, "", "SideDataImports");
        side.missing = [=](Catalogue& catalogue) {
            return saveMarks.missing(catalogue) + sideTable.missing(catalogue) + importTable.missing(catalogue);
        };
        side.apply = [=](CZaveDatabase& db, const QStringList& missing) {
            if (missing.contains(QStringLiteral("SaveMark")))
                saveMarks.apply(db, {QStringLiteral("SaveMark")});
            if (missing.contains(QStringLiteral("StudySideData")))
                sideTable.apply(db, {});
            if (missing.contains(QStringLiteral("SideDataImports")))
                importTable.apply(db, {});
        };
        s.push_back(std::move(side));
        // 9. What a study keeps beside its rows: on a server their bytes kept in its fast way
        // (LargeBinaryStorageDdl). Values stored before stay as the server kept them and read as
        // before. (This step also made the index of their digests, which step 10 replaces.)
        Step storage;
        storage.version = 9;
        storage.name = "side data storage";
        storage.missing = [](Catalogue& catalogue) { return catalogue.LargeBinaryColumnsKeptSlowly(); };
        storage.apply = [](CZaveDatabase& db, const QStringList& missing) {
            for (const QString& column : missing)
                Run(db, schema::LargeBinaryStorageDdl(column.section(u'.', 0, 0), column.section(u'.', 1)));
        };
        s.push_back(std::move(storage));
        // 10. Each store of a kind of what a study keeps gives it a mark, its version; what was
        // stored before takes its kind's digest for one (KindVersion reads rows without a mark
        // the same way). The index then reads the marks without the bytes too.
        Step marks;
        marks.version = 10;
        marks.name = "side data versions";
        marks.missing = [](Catalogue& catalogue) {
            QStringList missing;
            if (!catalogue.Columns(QStringLiteral("StudySideData")).contains(QStringLiteral("storemark")))
                missing << QStringLiteral("StoreMark");
            const QStringList present = catalogue.Indexes();
            for (const schema::IndexDdl& index : schema::Indexes()) {
                if (index.table == QStringLiteral("StudySideData") && !present.contains(index.name.toLower()))
                    missing << index.name;
            }
            if (present.contains(kEarlierSideIndex.toLower()))
                missing << kEarlierSideIndex;
            return missing;
        };
        marks.apply = [](CZaveDatabase& db, const QStringList& missing) {
            if (missing.contains(QStringLiteral("StoreMark"))) {
                Run(db, QStringLiteral("ALTER TABLE StudySideData ADD COLUMN %1")
                            .arg(schema::ColumnDefinition(QStringLiteral("StudySideData"), QStringLiteral("StoreMark"),
                                                          db.GetEngine())));
                MarkStoredSideKinds(db);
            }
            if (missing.contains(kEarlierSideIndex))
                Run(db, QStringLiteral("DROP INDEX %1").arg(kEarlierSideIndex));
            for (const schema::IndexDdl& index : schema::Indexes()) {
                if (missing.contains(index.name))
                    Run(db, index.create);
            }
        };
        s.push_back(std::move(marks));
        // 11. The history of the stores of what a study keeps beside its rows, and what records
        // the stores an earlier build still makes. Each kind stored before takes the record of
        // its store, with the order of a store made before stores were ordered; rows an earlier
        // build wrote without a mark since step 10 first take their kind's digest for one.
        Step stores = TableStep(11, "side data stores", "StudySideStores");
        stores.apply = [create = stores.apply](CZaveDatabase& db, const QStringList& missing) {
            create(db, missing);
            MarkStoredSideKinds(db);
            Run(db, QStringLiteral("INSERT INTO StudySideStores (EstudioID, StudyMark, Kind, StoreMark, StoreOrder) "
                                   "SELECT EstudioID, MIN(StudyMark), Kind, StoreMark, 0 FROM StudySideData "
                                   "WHERE StoreMark IS NOT NULL GROUP BY EstudioID, Kind, StoreMark"));
        };
        s.push_back(std::move(stores));
        // 12. The history of each kind is read latest first through an index of its own; what
        // records an earlier build's stores places them as this build places its own
        // (NextStoreOrderSql). The orders already there stay as they are.
        Step order;
        order.version = 12;
        order.name = "side data history order";
        order.missing = [](Catalogue& catalogue) {
            return catalogue.Indexes().contains(kStoreOrderIndex.toLower()) ? QStringList()
                                                                            : QStringList{kStoreOrderIndex};
        };
        order.apply = [](CZaveDatabase& db, const QStringList&) {
            for (const schema::IndexDdl& index : schema::Indexes()) {
                if (index.name == kStoreOrderIndex)
                    Run(db, index.create);
            }
            Run(db, db.GetEngine() == DatabaseEngine::PostgreSQL
                        ? QStringLiteral("DROP TRIGGER IF EXISTS StudySideStoreOfEarlierBuild ON StudySideData")
                        : QStringLiteral("DROP TRIGGER IF EXISTS StudySideStoreOfEarlierBuild"));
            for (const QString& statement : schema::SideStoreTriggers(db.GetEngine()))
                Run(db, statement);
        };
        s.push_back(std::move(order));
        // 13. Each patient's own mark, which every row inserted without one takes from the
        // database itself, and the rows already there now, each the one its row gives it
        // (MarkStoredPatients); and one study a mark, kept by the database: a row that shares its
        // mark with an earlier row first takes its own.
        Step marked;
        marked.version = 13;
        marked.name = "patient and study marks";
        marked.missing = [](Catalogue& catalogue) {
            QStringList missing;
            if (!catalogue.Columns(QStringLiteral("Pacientes")).contains(QStringLiteral("patientmark")))
                missing << QStringLiteral("PatientMark");
            if (!catalogue.Triggers().contains(schema::kPatientMarkTrigger.toLower()))
                missing << schema::kPatientMarkTrigger;
            const QStringList indexes = catalogue.Indexes();
            for (const QString& index : {kPatientMarkIndex, kStudyMarkIndex}) {
                if (!indexes.contains(index.toLower()))
                    missing << index;
            }
            return missing;
        };
        marked.apply = [](CZaveDatabase& db, const QStringList& missing) {
            if (missing.contains(QStringLiteral("PatientMark")))
                Run(db, QStringLiteral("ALTER TABLE Pacientes ADD COLUMN %1")
                            .arg(schema::ColumnDefinition(QStringLiteral("Pacientes"), QStringLiteral("PatientMark"),
                                                          db.GetEngine())));
            MarkStoredPatients(db);
            if (missing.contains(schema::kPatientMarkTrigger)) {
                for (const QString& statement : schema::PatientMarkTriggers(db.GetEngine()))
                    Run(db, statement);
            }
            if (missing.contains(kStudyMarkIndex))
                GiveRepeatedStudyMarksTheirOwn(db);
            for (const schema::IndexDdl& index : schema::Indexes()) {
                if (missing.contains(index.name))
                    Run(db, index.create);
            }
        };
        s.push_back(std::move(marked));
        // 14. The record of the studies deleted on purpose.
        s.push_back(TableStep(14, "deleted studies", "DeletedStudies"));
        s.back().text = dbtext::kDeletedStudiesStepName;
        // 15. Where each test's recording ends; a study stored before reads without it.
        s.push_back(ColumnStep(15, "test end", "Estudios", {"TestEnd"}, {}));
        s.back().text = dbtext::kTestEndStepName;
        return s;
    }();
    return steps;
}

// Two workstations that start together on one server take the steps one after the other: the
// second then finds the first one's additions when it looks, however long the first one's step
// takes. The step's own statements wait for rows and tables no longer than any statement does.
void WaitForOtherUpgrades(CZaveDatabase& db)
{
    if (db.GetEngine() != DatabaseEngine::PostgreSQL)
        return;
    Run(db, QStringLiteral("SET LOCAL lock_timeout = 0"));
    Run(db, QStringLiteral("SELECT pg_advisory_xact_lock(72110601)"));
    Run(db, QStringLiteral("SET LOCAL lock_timeout = %1").arg(db.RowWait().count()));
}

// Records the step; a version another workstation has recorded meanwhile is never lowered.
void WriteVersion(CZaveDatabase& db, int version)
{
    QSqlQuery recorded = Run(db, QStringLiteral("SELECT MAX(version) FROM SchemaVersion"));
    if (recorded.next() && !recorded.value(0).isNull() && recorded.value(0).toInt() >= version)
        return;
    Run(db, QStringLiteral("DELETE FROM SchemaVersion"));
    Run(db, QStringLiteral("INSERT INTO SchemaVersion (version) VALUES (?)"), {version});
}

// What the database said, with the statement it refused.
QString Reason(const CDBException& e)
{
    return e.m_strStatement.isEmpty() ? e.m_strError
                                      : dbtext::Text(dbtext::kErrorWithStatement, e.m_strError, e.m_strStatement);
}

// Ends the host's progress dialog on every way out.
class UpgradeWindow {
public:
    explicit UpgradeWindow(ISchemaUpgradeHost* host) : m_host(host) {}
    ~UpgradeWindow()
    {
        if (m_shown)
            m_host->EndUpgrade();
    }
    void Show()
    {
        if (m_host && !m_shown) {
            m_shown = true;
            m_host->BeginUpgrade();
        }
    }

private:
    ISchemaUpgradeHost* m_host;
    bool m_shown = false;
};

}  // namespace

int ReadSchemaVersion(CZaveDatabase& db)
{
    Catalogue catalogue(db);
    if (!catalogue.Tables().contains(QStringLiteral("schemaversion")))
        return 0;
    QSqlQuery query = Run(db, QStringLiteral("SELECT MAX(version) FROM SchemaVersion"));
    return query.next() ? query.value(0).toInt() : 0;
}

namespace {

// The upgrade steps the database still needs and the views it lacks. False, with the outcome's
// failure set and logged, when a step or the views failed.
bool UpgradeStructure(CZaveDatabase& db, UpgradeWindow& window, SchemaUpgradeOutcome& outcome)
{
    auto fail = [&](const QString& text) {
        outcome.failure = text;
        zave::log::Error("the database cannot be brought to the current schema: " + text.toStdString());
        return false;
    };
    if (!db.IsOpen())
        return fail(dbtext::Text(dbtext::kNotOpen));
    if (db.InTransaction())
        return fail(dbtext::Text(dbtext::kInsideTransaction));

    Catalogue catalogue(db);
    try {
        outcome.versionBefore = ReadSchemaVersion(db);
    } catch (const CDBException& e) {
        return fail(dbtext::Text(dbtext::kVersionUnreadable, Reason(e)));
    }
    outcome.versionAfter = outcome.versionBefore;

    for (const Step& step : Steps()) {
        if (step.version <= outcome.versionBefore)
            continue;
        // A language library older than the step names none: the log's name stands in.
        QString name = dbtext::Text(step.text ? step.text : dbtext::kStepNames + unsigned(step.version - 1));
        if (name.isEmpty())
            name = QString::fromLatin1(step.name);
        try {
            CZaveDatabase::Transaction transaction(db);
            WaitForOtherUpgrades(db);
            // Asked inside the transaction, so that what is added is what was missing.
            const QStringList missing = step.missing(catalogue);
            if (!missing.isEmpty()) {
                window.Show();
                zave::log::Info("upgrade step " + std::to_string(step.version) + " (" + step.name + ") adds " +
                                missing.join(QStringLiteral(", ")).toStdString());
                step.apply(db, missing);
                outcome.stepsRun << QString::fromLatin1(step.name);
            }
            WriteVersion(db, step.version);
            transaction.Commit();
            outcome.versionAfter = step.version;
        } catch (const CDBException& e) {
            return fail(dbtext::Text(dbtext::kStepFailed, step.version, name, Reason(e)));
        } catch (const std::exception& e) {
            return fail(dbtext::Text(dbtext::kStepFailed, step.version, name, QString::fromUtf8(e.what())));
        }
    }
    // Only steps that changed something upgraded the database: views made again, blocks moved
    // and rows marked have lines of their own.
    if (!outcome.stepsRun.isEmpty())
        zave::log::Info("the database was brought from version " + std::to_string(outcome.versionBefore) + " to " +
                        std::to_string(outcome.versionAfter) + ": " +
                        outcome.stepsRun.join(QStringLiteral(", ")).toStdString());

    // Views are read through the catalogue's statements and made again whenever one is gone.
    try {
        CZaveDatabase::Transaction transaction(db);
        WaitForOtherUpgrades(db);
        const QStringList present = catalogue.Views();
        QStringList made;
        for (const schema::ViewDdl& view : schema::Views()) {
            if (!present.contains(view.name.toLower())) {
                Run(db, view.create);
                made << view.name;
            }
        }
        transaction.Commit();
        if (!made.isEmpty()) {
            outcome.stepsRun << QStringLiteral("views");
            zave::log::Info("the views the database lacked were made: " +
                            made.join(QStringLiteral(", ")).toStdString());
        }
    } catch (const CDBException& e) {
        return fail(dbtext::Text(dbtext::kViewsFailed, Reason(e)));
    } catch (const std::exception& e) {
        return fail(dbtext::Text(dbtext::kViewsFailed, QString::fromUtf8(e.what())));
    }
    return true;
}

// Every study row without a mark takes the one every workstation gives it: the rows of an
// earlier version, and those its pending entries write. Each row is marked on its own, waiting
// a bounded time for a row another transaction holds; one that cannot be marked now takes its
// mark at a later start, or when a save or Open Study reads it.
void MarkStudyRows(CZaveDatabase& db, SchemaUpgradeOutcome& outcome)
{
    try {
        // The embedded database takes them in one transaction, one write to its disk: its busy
        // timeout bounds the wait. A server marks each row in a short transaction of its own.
        std::optional<CZaveDatabase::Transaction> transaction;
        if (db.GetEngine() == DatabaseEngine::SQLite)
            transaction.emplace(db);
        const int marked = MarkUnmarkedStudyRows(db);
        if (transaction)
            transaction->Commit();
        if (marked > 0)
            outcome.stepsRun << QStringLiteral("study row marks");
    } catch (const CDBException& e) {
        zave::log::Warning("the study rows without a mark keep none for now: " + e.m_strError.toStdString());
    }
}

}  // namespace

SchemaUpgradeOutcome BringSchemaUpToDate(CZaveDatabase& db)
{
    SchemaUpgradeOutcome outcome;
    UpgradeWindow window(nullptr);
    if (!UpgradeStructure(db, window, outcome))
        return outcome;
    MarkStudyRows(db, outcome);
    outcome.ok = true;
    return outcome;
}

bool SchemaIsBehind(CZaveDatabase& db)
{
    return ReadSchemaVersion(db) < kSchemaVersion;
}

SchemaUpgradeOutcome TestAndUpdate(CZaveDatabase& db, ISchemaUpgradeHost* host)
{
    SchemaUpgradeOutcome outcome;
    UpgradeWindow window(host);
    if (!UpgradeStructure(db, window, outcome))
        return outcome;

    // The blocks an old database keeps in DatosEstudio; a block that cannot be moved now stays
    // for the next start and costs nothing else.
    try {
        CDB_OldDataEstudios blocks(&db);
        if (blocks.HasBlocksToMove()) {
            window.Show();
            blocks.MoveBlobsToFiles();
            outcome.migration = blocks.Outcome();
            if (outcome.migration.moved > 0) {
                outcome.stepsRun << QStringLiteral("signal blocks");
                zave::log::Info(std::to_string(outcome.migration.moved) +
                                " signal blocks were moved from the database into signal files");
            }
            if (!outcome.migration.failures.isEmpty()) {
                ReportDatabaseError(dbtext::Text(dbtext::kBlocksKept, int(outcome.migration.failures.size()),
                                                 outcome.migration.failures.join(u'\n')));
            }
        }
    } catch (const CDBException& e) {
        ReportDatabaseError(dbtext::Text(dbtext::kBlocksUnreadable, e.m_strError), e.m_strStatement);
    }

    outcome.replay = ReplayPendingSql(db);
    MarkStudyRows(db, outcome);
    outcome.ok = true;
    return outcome;
}
