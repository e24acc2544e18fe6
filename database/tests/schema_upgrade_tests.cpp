// The schema check of every start on a database of the old schema, and the move of stored
// signal blocks into signal files.

#include "zave/testing/database/db_test_support.h"

#include "zave/database/schema_upgrade.h"
#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"
#include "zave/database/study_side_data.h"
#include "zave/testing/stored_study.h"
#include "schema.h"
#include "zave/testing/database_copies.h"
#include "zave/testing/file_bytes.h"

#include <zave/log.h>

#include <QRegularExpression>
#include <QSqlRecord>

#include <algorithm>
#include <fstream>
#include <map>
#include <iterator>
#include <set>

using dbtest::DatabaseTest;

using zave::testing::ReadFile;

namespace {

// What later versions added, taken away again: a database as the oldest kind has it.
const std::vector<std::pair<const char*, std::vector<const char*>>> kAddedColumns = {
    {"Estudios", {"SaveFormat", "TimeSaved", "print_config"}},
    {"Etapa_Estudio", {"tick_print", "PorcentPrint", "interpretacion_ecg", "lead_dlg", "lead_compear", "nombre_etapa"}},
    {"Pacientes", {"secure"}},
    {"Estudios", {"StudyMark"}},
    {"Pacientes", {"PatientMark"}},
};
const char* const kAddedTables[] = {"SenalEtapa", "Report", "Medication", "AditionalInfo", "PendingReplayed",
                                    "CommitMarks", "SchemaVersion"};

struct HostRecorder : ISchemaUpgradeHost {
    void BeginUpgrade() override { ++begun; }
    void EndUpgrade() override { ++ended; }
    int begun = 0;
    int ended = 0;
};

std::string SignalFileBytes(const QByteArray& block)
{
    std::string bytes;
    signal_file::AppendLengthWord(bytes, static_cast<std::uint32_t>(block.size()));
    return bytes + block.toStdString();
}

QByteArray Block(int bytes, char seed)
{
    QByteArray block(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        block[i] = static_cast<char>(seed + i * 7);
    return block;
}

class SchemaUpgradeTest : public DatabaseTest {
protected:
    bool Pg() const { return GetParam() == DatabaseEngine::PostgreSQL; }

    // As version 12 left it: no patient marks, and nothing that keeps a study mark for one row.
    void DropMarkRules()
    {
        Sql(QStringLiteral("DROP TRIGGER PatientMarkOfInsert%1").arg(Pg() ? QStringLiteral(" ON Pacientes") : QString()));
        if (Pg())
            Sql(QStringLiteral("DROP FUNCTION PatientMarkOfInsert()"));
        Sql(QStringLiteral("DROP INDEX PatientMarks"));
        Sql(QStringLiteral("DROP INDEX StudyMarks"));
    }
    void MakeVersion12()
    {
        DropMarkRules();
        Sql(QStringLiteral("ALTER TABLE Pacientes DROP COLUMN PatientMark"));
        Sql(QStringLiteral("UPDATE SchemaVersion SET version = 12"));
    }

    void MakeOldSchema()
    {
        DropMarkRules();
        for (const schema::ViewDdl& view : schema::Views())
            Sql(QStringLiteral("DROP VIEW IF EXISTS %1").arg(view.name));
        for (const char* table : kAddedTables)
            Sql(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
        for (const auto& [table, columns] : kAddedColumns) {
            for (const char* column : columns)
                Sql(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(QLatin1String(table), QLatin1String(column)));
        }
        ASSERT_FALSE(db_.HasSchema());
    }

    // As version 10 left it: no history of the stores of what studies keep beside their rows.
    void DropSideStores()
    {
        Sql(QStringLiteral("DROP TRIGGER StudySideStoreOfEarlierBuild%1")
                .arg(Pg() ? QStringLiteral(" ON StudySideData") : QString()));
        if (Pg())
            Sql(QStringLiteral("DROP FUNCTION StudySideStoreOfEarlierBuild()"));
        Sql(QStringLiteral("DROP TABLE StudySideStores"));
    }

    bool HasColumn(const char* table, const char* column)
    {
        return db_.Handle().record(QString::fromLatin1(table).toLower()).indexOf(QString::fromLatin1(column)) >= 0;
    }

    // A study with the key given, as an older program left it.
    void AddStudy(int id, const QString& protocol)
    {
        Sql(QStringLiteral("INSERT INTO Estudios (ID, nombre_protocolo_ergo, tipo_estudio) %1 VALUES (?, ?, 1)")
                .arg(Pg() ? QStringLiteral("OVERRIDING SYSTEM VALUE") : QString()),
            {id, protocol});
    }

    void AddBlock(int study, int stage, const QByteArray& data)
    {
        Sql(QStringLiteral("INSERT INTO DatosEstudio (EstudioID, Data, EtapaID) VALUES (?, ?, ?)"), {study, data, stage});
    }

    QVariant Value(const QString& sql, const QVariantList& args = {})
    {
        QSqlQuery q = Sql(sql, args);
        return q.next() ? q.value(0) : QVariant();
    }

    std::filesystem::path SignalFile(const char* name) { return dir_->path() / "signal" / name; }

    // How the database keeps the marks, as its own catalogue gives it: the columns of the patients'
    // and the studies' tables, and the indexes and triggers on them.
    QStringList MarkRules()
    {
        QStringList rules;
        const auto add = [&](const QString& sql) {
            QSqlQuery q = Sql(sql);
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i).toString();
                rules << row.join(u'|');
            }
        };
        if (Pg()) {
            add(QStringLiteral("SELECT table_name, column_name, data_type, character_maximum_length, column_default "
                               "FROM information_schema.columns WHERE table_schema = current_schema() AND "
                               "table_name IN ('pacientes', 'estudios') ORDER BY table_name, ordinal_position"));
            add(QStringLiteral("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = current_schema() AND "
                               "tablename IN ('pacientes', 'estudios') ORDER BY indexname"));
            add(QStringLiteral("SELECT t.tgname, pg_get_triggerdef(t.oid), p.prosrc FROM pg_trigger AS t JOIN pg_proc "
                               "AS p ON p.oid = t.tgfoid WHERE t.tgrelid IN ('pacientes'::regclass, "
                               "'estudios'::regclass) AND NOT t.tgisinternal ORDER BY t.tgname"));
        } else {
            for (const char* table : {"Estudios", "Pacientes"})
                add(QStringLiteral("SELECT name, type FROM pragma_table_info('%1') ORDER BY cid").arg(QLatin1String(table)));
            add(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE type IN ('index', 'trigger') AND "
                               "tbl_name IN ('Pacientes', 'Estudios') ORDER BY name"));
        }
        return rules;
    }
};

TEST_P(SchemaUpgradeTest, OldDatabaseIsBroughtToTheCurrentSchemaWithItsRowsFilled)
{
    MakeOldSchema();
    UseDataDir();
    AddStudy(3, QStringLiteral("Bruce"));
    AddStudy(12, QStringLiteral("Naughton"));
    AddStudy(12345, QString(60, u'p'));  // a name too long to name a print configuration
    for (const auto& [study, start] : {std::pair{3, 1500}, std::pair{12, 61000}})
        Sql(QStringLiteral("INSERT INTO Etapa_Estudio (estudio_id, inicio) VALUES (?, ?)"), {study, start});
    const QByteArray first = Block(96, 1);
    const QByteArray second = Block(64, 5);
    AddBlock(12, 345, first);
    AddBlock(12345, 1, second);
    AddBlock(12, 0, Block(32, 9));  // a block of the whole study stays where it is

    HostRecorder host;
    const SchemaUpgradeOutcome outcome = TestAndUpdate(db_, &host);
    ASSERT_TRUE(outcome.ok) << outcome.failure.toStdString();
    EXPECT_EQ(outcome.versionBefore, 0);
    EXPECT_EQ(outcome.versionAfter, kSchemaVersion);
    EXPECT_EQ(ReadSchemaVersion(db_), kSchemaVersion);
    EXPECT_EQ(outcome.stepsRun, (QStringList{QStringLiteral("tables"), QStringLiteral("study columns"),
                                             QStringLiteral("stage columns"), QStringLiteral("patient insurance"),
                                             QStringLiteral("study marks"), QStringLiteral("patient and study marks"),
                                             QStringLiteral("views"), QStringLiteral("signal blocks"),
                                             QStringLiteral("study row marks")}));
    EXPECT_EQ(host.begun, 1);
    EXPECT_EQ(host.ended, 1);
    EXPECT_TRUE(db_.HasSchema());
    EXPECT_TRUE(HasColumn("Pacientes", "secure"));

    // Every older study, addressed by its own key, was saved whole and prints as its protocol.
    EXPECT_EQ(Count(QStringLiteral("Estudios"), QStringLiteral("SaveFormat = 0 AND TimeSaved = 0")), 3);
    EXPECT_EQ(Value(QStringLiteral("SELECT print_config FROM Estudios WHERE ID = 3")).toString(), QStringLiteral("Bruce"));
    EXPECT_EQ(Value(QStringLiteral("SELECT print_config FROM Estudios WHERE ID = 12")).toString(),
              QStringLiteral("Naughton"));
    EXPECT_TRUE(Value(QStringLiteral("SELECT print_config FROM Estudios WHERE ID = 12345")).isNull());
    // Every older stage row prints at its own start.
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio"), QStringLiteral("tick_print = inicio AND PorcentPrint = 6 AND "
                                                                    "lead_dlg = 0 AND lead_compear = 0")),
              2);

    // The blocks of a study and a stage are files now, named by their rows, and gone.
    EXPECT_EQ(outcome.migration.moved, 2);
    EXPECT_TRUE(outcome.migration.failures.isEmpty());
    EXPECT_EQ(ReadFile(SignalFile("0012-0345")), SignalFileBytes(first));
    EXPECT_EQ(ReadFile(SignalFile("12345-0001")), SignalFileBytes(second));
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa"), QStringLiteral("EstudioID = 12 AND DataPath = '0012-0345' AND EtapaID = 345")), 1);
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa")), 2);
    EXPECT_EQ(Count(QStringLiteral("DatosEstudio")), 1);
    EXPECT_EQ(Count(QStringLiteral("DatosEstudio"), QStringLiteral("EtapaID = 0")), 1);
    EXPECT_TRUE(messages_.messages.empty());

    // The next start finds everything there: nothing runs and nothing is shown.
    const SchemaUpgradeOutcome again = TestAndUpdate(db_, &host);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.versionBefore, kSchemaVersion);
    EXPECT_TRUE(again.stepsRun.isEmpty());
    EXPECT_EQ(host.begun, 1);
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa")), 2);
}

TEST_P(SchemaUpgradeTest, AnEmptyDatabaseGetsTheWholeSchema)
{
    for (const schema::ViewDdl& view : schema::Views())
        Sql(QStringLiteral("DROP VIEW %1").arg(view.name));
    const std::vector<schema::TableDdl> tables = schema::Tables(GetParam());
    for (auto table = tables.rbegin(); table != tables.rend(); ++table)
        Sql(QStringLiteral("DROP TABLE %1").arg(table->name));
    HostRecorder host;
    const SchemaUpgradeOutcome outcome = TestAndUpdate(db_, &host);
    ASSERT_TRUE(outcome.ok) << outcome.failure.toStdString();
    EXPECT_EQ(outcome.stepsRun, (QStringList{QStringLiteral("tables"), QStringLiteral("views")}));
    EXPECT_EQ(ReadSchemaVersion(db_), kSchemaVersion);
    EXPECT_TRUE(db_.HasSchema());
    EXPECT_EQ(host.begun, 1);
}

TEST_P(SchemaUpgradeTest, DatabaseOfTheCurrentSchemaOnlyRecordsItsVersion)
{
    // A database made before the schema had versions: every step finds what it adds.
    Sql(QStringLiteral("DELETE FROM SchemaVersion"));
    Sql(QStringLiteral("INSERT INTO Estudios (print_config, SaveFormat, StudyMark) VALUES ('Mine', 2, 'm')"));
    HostRecorder host;
    const SchemaUpgradeOutcome outcome = TestAndUpdate(db_, &host);
    ASSERT_TRUE(outcome.ok) << outcome.failure.toStdString();
    EXPECT_TRUE(outcome.stepsRun.isEmpty());
    EXPECT_EQ(outcome.versionAfter, kSchemaVersion);
    EXPECT_EQ(host.begun, 0);
    EXPECT_EQ(Count(QStringLiteral("Estudios"), QStringLiteral("print_config = 'Mine' AND SaveFormat = 2")), 1);

    // A view that went missing comes back.
    Sql(QStringLiteral("DROP VIEW GetPrintConfig"));
    EXPECT_EQ(TestAndUpdate(db_).stepsRun, QStringList{QStringLiteral("views")});
    EXPECT_TRUE(db_.HasSchema());
}

// A database of the schema before the signal files' length and checksum were kept: the step
// adds both columns and the rows there keep their values, without a check.
TEST_P(SchemaUpgradeTest, SignalFileRowsOfAnOlderVersionGetTheirCheckColumnsEmpty)
{
    ASSERT_TRUE(TestAndUpdate(db_).ok);
    Sql(QStringLiteral("INSERT INTO Estudios (tipo_estudio, StudyMark) VALUES (1, 'm')"));
    Sql(QStringLiteral("ALTER TABLE SenalEtapa DROP COLUMN DataLength"));
    Sql(QStringLiteral("ALTER TABLE SenalEtapa DROP COLUMN DataCrc"));
    Sql(QStringLiteral("UPDATE SchemaVersion SET version = 4"));
    Sql(QStringLiteral("INSERT INTO SenalEtapa (EstudioID, DataPath, EtapaID) SELECT MAX(ID), '00000001', 3 FROM Estudios"));

    const SchemaUpgradeOutcome outcome = TestAndUpdate(db_);
    ASSERT_TRUE(outcome.ok) << outcome.failure.toStdString();
    EXPECT_EQ(outcome.stepsRun, QStringList{QStringLiteral("signal file checks")});
    EXPECT_EQ(ReadSchemaVersion(db_), kSchemaVersion);
    QSqlQuery row = Sql(QStringLiteral("SELECT DataPath, EtapaID, DataLength, DataCrc FROM SenalEtapa"));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString(), QStringLiteral("00000001"));
    EXPECT_EQ(row.value(1).toInt(), 3);
    EXPECT_TRUE(row.value(2).isNull());
    EXPECT_TRUE(row.value(3).isNull());
    EXPECT_TRUE(TestAndUpdate(db_).stepsRun.isEmpty());
}

// Only a start whose steps changed the database logs it as brought from one version to
// another; one that finds it current and only makes a view again or marks rows says just that.
TEST_P(SchemaUpgradeTest, OnlyAStartWhoseStepsChangedTheDatabaseLogsAnUpgrade)
{
    ASSERT_TRUE(TestAndUpdate(db_).ok);
    std::size_t read = ReadFile(zave::log::FilePath()).size();
    const auto loggedSince = [&] {
        const std::string log = ReadFile(zave::log::FilePath());
        const std::string since = log.substr(std::min(read, log.size()));
        read = log.size();
        return since;
    };
    Sql(QStringLiteral("INSERT INTO Estudios (tipo_estudio) VALUES (1)"));
    Sql(QStringLiteral("DROP VIEW GetPrintConfig"));
    ASSERT_TRUE(TestAndUpdate(db_).ok);
    EXPECT_EQ(Count(QStringLiteral("Estudios"), QStringLiteral("StudyMark IS NULL OR StudyMark = ''")), 0);
    std::string since = loggedSince();
    EXPECT_EQ(since.find("brought from"), std::string::npos) << since;
    EXPECT_NE(since.find("the views the database lacked were made: GetPrintConfig\n"), std::string::npos) << since;

    Sql(QStringLiteral("ALTER TABLE SenalEtapa DROP COLUMN DataLength"));
    Sql(QStringLiteral("ALTER TABLE SenalEtapa DROP COLUMN DataCrc"));
    Sql(QStringLiteral("UPDATE SchemaVersion SET version = 4"));
    ASSERT_TRUE(TestAndUpdate(db_).ok);
    since = loggedSince();
    const std::string upgrade =
        "the database was brought from version 4 to " + std::to_string(kSchemaVersion) + ": signal file checks\n";
    EXPECT_NE(since.find(upgrade), std::string::npos) << since;
    EXPECT_EQ(since.find("brought from"), since.rfind("brought from")) << since;
}

// A database of the schema before saves left marks: the table of commit marks comes, and every
// study already stored takes the mark made from its key and the signal files it names, the one
// any workstation gives it; so does a row an earlier version writes later, at the next start.
// Neither the patient nor the date enters it; a row naming no file takes a random mark.
TEST_P(SchemaUpgradeTest, ADatabaseWithoutMarksGetsTheirTableAndEveryStudyItsOwnMark)
{
    ASSERT_TRUE(TestAndUpdate(db_).ok);
    const auto addStudy = [&](int patient, std::vector<const char*> files) {
        Sql(QStringLiteral("INSERT INTO Estudios (fecha, paciente_id, tipo_estudio) VALUES (?, ?, 1)"),
            {QStringLiteral("2024-05-02T09:00:00"), patient});
        for (const char* file : files)
            Sql(QStringLiteral("INSERT INTO SenalEtapa (EstudioID, DataPath, EtapaID, DataLength, DataCrc) "
                               "SELECT MAX(ID), ?, 0, 320, 77 FROM Estudios"),
                {QString::fromLatin1(file)});
    };
    addStudy(4, {"00000002", "00000001"});
    addStudy(4, {"00000003"});
    addStudy(4, {});
    Sql(QStringLiteral("DROP INDEX StudyMarks"));
    Sql(QStringLiteral("ALTER TABLE Estudios DROP COLUMN StudyMark"));
    Sql(QStringLiteral("DROP TABLE CommitMarks"));
    Sql(QStringLiteral("UPDATE SchemaVersion SET version = 5"));

    const SchemaUpgradeOutcome outcome = TestAndUpdate(db_);
    ASSERT_TRUE(outcome.ok) << outcome.failure.toStdString();
    EXPECT_EQ(outcome.stepsRun, (QStringList{QStringLiteral("commit marks"), QStringLiteral("study marks"),
                                             QStringLiteral("patient and study marks"),
                                             QStringLiteral("study row marks")}));
    EXPECT_EQ(ReadSchemaVersion(db_), kSchemaVersion);
    EXPECT_EQ(Count(QStringLiteral("CommitMarks")), 0);
    auto marks = [&] {
        std::map<int, QString> byId;
        QSqlQuery rows = Sql(QStringLiteral("SELECT ID, StudyMark FROM Estudios ORDER BY ID"));
        while (rows.next()) {
            EXPECT_FALSE(rows.value(1).toString().isEmpty());
            byId[rows.value(0).toInt()] = rows.value(1).toString();
        }
        return byId;
    };
    const std::map<int, QString> first = marks();
    ASSERT_EQ(first.size(), 3u);
    const int a = first.begin()->first, b = std::next(first.begin())->first, c = first.rbegin()->first;
    EXPECT_NE(first.at(a), first.at(b));
    EXPECT_NE(first.at(b), first.at(c));
    // The rows with files take what any workstation derives for them, whatever order its rows
    // name them in; the row without files takes a mark no one derives.
    const std::vector<TStudyFileIdentity> filesOfA = {{QStringLiteral("00000001"), 320, 77},
                                                      {QStringLiteral("00000002"), 320, 77}};
    EXPECT_EQ(DerivedStudyMark(a, filesOfA), first.at(a));
    EXPECT_EQ(DerivedStudyMark(a, {filesOfA[1], filesOfA[0]}), first.at(a));
    EXPECT_EQ(DerivedRowMark(db_, b), first.at(b));
    EXPECT_TRUE(DerivedRowMark(db_, c).isEmpty());
    // Another key, another check of a file, or another file gives another mark.
    EXPECT_NE(DerivedStudyMark(a + 100, filesOfA), first.at(a));
    EXPECT_NE(DerivedStudyMark(a, {filesOfA[0], {QStringLiteral("00000002"), 320, 78}}), first.at(a));
    EXPECT_NE(DerivedStudyMark(a, {filesOfA[0]}), first.at(a));
    EXPECT_TRUE(TestAndUpdate(db_).stepsRun.isEmpty());

    // A row written later by an earlier version takes its mark at the next start; the marks
    // already given stay.
    addStudy(5, {"00000009"});
    EXPECT_EQ(TestAndUpdate(db_).stepsRun, QStringList{QStringLiteral("study row marks")});
    const std::map<int, QString> later = marks();
    EXPECT_EQ(later.size(), 4u);
    for (const auto& [id, mark] : first)
        EXPECT_EQ(later.at(id), mark);
}

// What a study keeps beside its rows, in a database from before their storage step and their
// marks: a server keeps the bytes in its fast way from then on (lz4 where it has it, else as they
// are), every kind stored takes its digest for its version, the index reads versions and digests
// without the bytes, and what was stored before reads back as it was. A new database has all of it.
TEST_P(SchemaUpgradeTest, SideDataOfAnOlderVersionIsReadAsStoredTakesItsVersionAndLaterSavesStoreItTheFastWay)
{
    const auto indexNamed = [&](const char* name) {
        return Value(Pg() ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = '%1'")
                                .arg(QString::fromLatin1(name).toLower())
                          : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = '%1'")
                                .arg(QString::fromLatin1(name)))
                   .toInt() == 1;
    };
    const auto indexed = [&] { return indexNamed("StudySideVersions") && !indexNamed("StudySideDigests"); };
    const bool lz4 = Pg() && Value(QStringLiteral("SELECT COUNT(*) FROM pg_settings WHERE name = "
                                                  "'default_toast_compression' AND 'lz4' = ANY (enumvals)"))
                                     .toInt() == 1;
    // How a study's row of bytes is kept: its compression ('pglz', 'lz4', or empty for none), and
    // the bytes it takes against the bytes it holds.
    struct Kept {
        QString compression;
        int size = 0;
        int length = 0;
    };
    const auto kept = [&](int study) {
        QSqlQuery row = Sql(QStringLiteral("SELECT %1, pg_column_size(Data), octet_length(Data) FROM StudySideData "
                                           "WHERE EstudioID = ?")
                                .arg(lz4 ? QStringLiteral("pg_column_compression(Data)") : QStringLiteral("''")),
                            {study});
        return row.next() ? Kept{row.value(0).toString(), row.value(1).toInt(), row.value(2).toInt()} : Kept{};
    };
    // Bytes that shrink much.
    const SideFiles findings = {{QString(), QByteArray("[Laudo]\r\nSave=Yes\r\n").repeated(20000)}};
    const SideFiles folder = {{QStringLiteral("ECG.DAT"), QByteArray("recording")},
                              {QStringLiteral("Header.xml"), QByteArray("<h/>")}};
    const auto keptTheFastWay = [&](int study) {
        const Kept row = kept(study);
        if (lz4) {
            EXPECT_EQ(row.compression, QStringLiteral("lz4")) << study;
        } else {
            EXPECT_GE(row.size, row.length) << study;
        }
    };
    ASSERT_TRUE(TestAndUpdate(db_).ok);
    EXPECT_TRUE(indexed());
    if (Pg()) {
        WriteStudySideKind(db_, 3, QStringLiteral("mark-3"), StudySideKind::Findings, findings);
        keptTheFastWay(3);
    }

    // As version 8 left it: no marks, no index, and on a server the default compression.
    DropSideStores();
    Sql(QStringLiteral("DROP INDEX StudySideVersions"));
    Sql(QStringLiteral("ALTER TABLE StudySideData DROP COLUMN StoreMark"));
    if (Pg()) {
        Sql(QStringLiteral("ALTER TABLE StudySideData ALTER COLUMN Data SET STORAGE EXTENDED"));
        if (lz4) {
            Sql(QStringLiteral("ALTER TABLE StudySideData ALTER COLUMN Data SET COMPRESSION pglz"));
        }
    }
    Sql(QStringLiteral("UPDATE SchemaVersion SET version = 8"));
    const auto storeAsBefore = [&](int study, const char* kind, const SideFiles& files) {
        for (const auto& [name, bytes] : files)
            Sql(QStringLiteral("INSERT INTO StudySideData (EstudioID, StudyMark, Kind, Name, Data, Digest) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {study, QStringLiteral("mark-%1").arg(study), QString::fromLatin1(kind),
                 name.isEmpty() ? QStringLiteral("") : name, bytes,
                 DigestsOf({{name, bytes}}).at(name)});
    };
    storeAsBefore(4, "findings", findings);
    storeAsBefore(4, "ptv", folder);
    if (Pg()) {
        EXPECT_LT(kept(4).size, kept(4).length / 10);
    }

    const SchemaUpgradeOutcome outcome = TestAndUpdate(db_);
    ASSERT_TRUE(outcome.ok) << outcome.failure.toStdString();
    const QStringList stepsRun =
        Pg() ? QStringList{QStringLiteral("side data storage"), QStringLiteral("side data versions"),
                           QStringLiteral("side data stores")}
             : QStringList{QStringLiteral("side data versions"), QStringLiteral("side data stores")};
    EXPECT_EQ(outcome.stepsRun, stepsRun);
    EXPECT_EQ(ReadSchemaVersion(db_), kSchemaVersion);
    EXPECT_TRUE(indexed());
    std::map<StudySideKind, SideDigests> digests;
    EXPECT_EQ(ReadStudySideData(db_, 4, QStringLiteral("mark-4"), &digests),
              (StudySideData{{StudySideKind::Findings, findings}, {StudySideKind::LatePotentials, folder}}));
    for (const auto& [kind, stored] : ReadStudySideVersions(db_, 4, QStringLiteral("mark-4")))
        EXPECT_EQ(stored.digest, KindDigest(digests.at(kind)));
    // Each kind took the digest of its files for its version: what the workstations knew of it,
    // recorded as the first of its history.
    const StudySideVersions versions = ReadStudySideVersions(db_, 4, QStringLiteral("mark-4"));
    for (const auto& [kind, files] : std::map<StudySideKind, SideFiles>{{StudySideKind::Findings, findings},
                                                                          {StudySideKind::LatePotentials, folder}}) {
        EXPECT_EQ(StoredKind(versions, kind), (TSideStored{KindDigestOf(files), KindDigestOf(files)}));
        EXPECT_EQ(ReadStudySideHistory(db_, 4, QStringLiteral("mark-4"), kind, KindDigestOf(files)),
                  std::vector<QString>{KindDigestOf(files)});
        EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM StudySideData WHERE EstudioID = 4 AND Kind = ? "
                                       "AND StoreMark = ?"),
                        {StudySideKindName(kind), KindDigestOf(files)})
                      .toInt(),
                  int(files.size()));
    }
    // A store from then on is a version of its own, though its bytes are the same.
    const TSideStored stored = WriteStudySideKind(db_, 4, QStringLiteral("mark-4"), StudySideKind::Findings, findings);
    EXPECT_FALSE(stored.version.isEmpty());
    EXPECT_EQ(StoredKind(ReadStudySideVersions(db_, 4, QStringLiteral("mark-4")), StudySideKind::Findings),
              (TSideStored{stored.version, KindDigestOf(findings)}));
    EXPECT_EQ(ReadStudySideHistory(db_, 4, QStringLiteral("mark-4"), StudySideKind::Findings, stored.version),
              (std::vector<QString>{KindDigestOf(findings), stored.version}));
    if (Pg()) {
        WriteStudySideKind(db_, 5, QStringLiteral("mark-5"), StudySideKind::Findings, findings);
        keptTheFastWay(5);
        EXPECT_EQ(ReadStudySideKind(db_, 5, QStringLiteral("mark-5"), StudySideKind::Findings), findings);
    } else {
        // The versions and digests are read from the index alone, never through the pages of the
        // bytes.
        const CatalogueStatement* read = FindStatement(QStringLiteral("GetStudySideDigests"));
        ASSERT_NE(read, nullptr);
        QSqlQuery plan = Sql(QStringLiteral("EXPLAIN QUERY PLAN ") + PrepareText(*read, GetParam()).sql,
                             {4, QStringLiteral("mark-4")});
        ASSERT_TRUE(plan.next());
        EXPECT_TRUE(plan.value(3).toString().contains(QStringLiteral("COVERING INDEX StudySideVersions")))
            << plan.value(3).toString().toStdString();
    }
    EXPECT_TRUE(TestAndUpdate(db_).stepsRun.isEmpty());
}

// Every store of what a study keeps beside its rows is recorded in its history: those made before
// the history began first, and those an earlier build still makes after the upgrade (without a
// mark, or with one and no record) as its own, written over what the database kept.
TEST_P(SchemaUpgradeTest, EveryStoreOfWhatAStudyKeepsIsRecordedInOrderAlsoThoseOfAnEarlierBuild)
{
    const QString mark = QStringLiteral("mark-4");
    const SideFiles findings = {{QString(), QByteArray("[Laudo]\r\nSave=Yes\r\n")}};
    const SideFiles folder = {{QStringLiteral("ECG.DAT"), QByteArray("recording")},
                              {QStringLiteral("Header.xml"), QByteArray("<h/>")}};
    const auto storeAsEarlierBuild = [&](const char* kind, const SideFiles& files, const QString& storeMark) {
        Sql(QStringLiteral("DELETE FROM StudySideData WHERE EstudioID = 4 AND Kind = ?"), {QString::fromLatin1(kind)});
        for (const auto& [name, bytes] : files) {
            QVariantList values = {mark, QString::fromLatin1(kind), name.isEmpty() ? QStringLiteral("") : name, bytes,
                                   DigestsOf({{name, bytes}}).at(name)};
            if (storeMark.isEmpty()) {
                Sql(QStringLiteral("INSERT INTO StudySideData (EstudioID, StudyMark, Kind, Name, Data, Digest) "
                                   "VALUES (4, ?, ?, ?, ?, ?)"),
                    values);
            } else {
                values.append(storeMark);
                Sql(QStringLiteral("INSERT INTO StudySideData (EstudioID, StudyMark, Kind, Name, Data, Digest, "
                                   "StoreMark) VALUES (4, ?, ?, ?, ?, ?, ?)"),
                    values);
            }
        }
    };
    const auto stored = [&](StudySideKind kind) { return StoredKind(ReadStudySideVersions(db_, 4, mark), kind); };
    ASSERT_TRUE(TestAndUpdate(db_).ok);
    const TSideStored first = WriteStudySideKind(db_, 4, mark, StudySideKind::Findings, findings);

    // Version 10, on which an earlier build stored a folder without a mark.
    DropSideStores();
    Sql(QStringLiteral("UPDATE SchemaVersion SET version = 10"));
    storeAsEarlierBuild("ptv", folder, QString());
    const SchemaUpgradeOutcome outcome = TestAndUpdate(db_);
    ASSERT_TRUE(outcome.ok) << outcome.failure.toStdString();
    EXPECT_EQ(outcome.stepsRun, QStringList{QStringLiteral("side data stores")});
    const auto history = [&](StudySideKind kind) {
        return ReadStudySideHistory(db_, 4, mark, kind, stored(kind).version);
    };
    EXPECT_EQ(stored(StudySideKind::Findings), (TSideStored{first.version, KindDigestOf(findings)}));
    EXPECT_EQ(history(StudySideKind::Findings), std::vector<QString>{first.version});
    EXPECT_EQ(stored(StudySideKind::LatePotentials), (TSideStored{KindDigestOf(folder), KindDigestOf(folder)}));
    EXPECT_EQ(history(StudySideKind::LatePotentials), std::vector<QString>{KindDigestOf(folder)});

    // After the upgrade, an earlier build stores the folder again, without a mark: one mark for
    // all its rows, recorded after the stores before it.
    storeAsEarlierBuild("ptv", folder, QString());
    const TSideStored earlier = stored(StudySideKind::LatePotentials);
    EXPECT_TRUE(earlier.version.startsWith(QStringLiteral("earlier-"))) << earlier.version.toStdString();
    EXPECT_EQ(history(StudySideKind::LatePotentials), (std::vector<QString>{KindDigestOf(folder), earlier.version}));
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM StudySideData WHERE EstudioID = 4 AND Kind = 'ptv' AND "
                                   "StoreMark = ?"),
                    {earlier.version})
                  .toInt(),
              2);
    // A build that marks its stores but keeps no history stores the findings: its store, after
    // the others; a holder of the findings stored first takes it for another workstation's.
    storeAsEarlierBuild("findings", findings, QStringLiteral("5d0c1e2f-mark-of-a-build-before"));
    const TSideStored marked = stored(StudySideKind::Findings);
    EXPECT_EQ(marked.version, QStringLiteral("5d0c1e2f-mark-of-a-build-before"));
    EXPECT_EQ(history(StudySideKind::Findings), (std::vector<QString>{first.version, marked.version}));
    TSideVersions firstCopy;
    firstCopy.MadeFrom(first.version, {first.version});
    EXPECT_EQ(PlaceStoredKind(db_, 4, mark, StudySideKind::Findings, firstCopy, marked), SideStoredBy::Later);
    // The next store of this build comes after it.
    const TSideStored next = WriteStudySideKind(db_, 4, mark, StudySideKind::Findings, findings);
    EXPECT_EQ(history(StudySideKind::Findings), (std::vector<QString>{first.version, marked.version, next.version}));

    // Version 11 ordered the history by the clock, without the index of its order, and recorded
    // an earlier build's stores in that order: the upgrade makes the index and records them after
    // every version the history holds.
    Sql(QStringLiteral("DROP INDEX StudySideStoreOrder"));
    Sql(QStringLiteral("DROP TRIGGER StudySideStoreOfEarlierBuild%1").arg(Pg() ? QStringLiteral(" ON StudySideData") : QString()));
    Sql(QStringLiteral("UPDATE StudySideStores SET StoreOrder = StoreOrder + 1780000000000000 WHERE EstudioID = 4"));
    Sql(QStringLiteral("UPDATE SchemaVersion SET version = 11"));
    const SchemaUpgradeOutcome ordered = TestAndUpdate(db_);
    ASSERT_TRUE(ordered.ok) << ordered.failure.toStdString();
    EXPECT_EQ(ordered.stepsRun, QStringList{QStringLiteral("side data history order")});
    storeAsEarlierBuild("findings", findings, QString());
    const TSideStored afterUpgrade = stored(StudySideKind::Findings);
    EXPECT_EQ(history(StudySideKind::Findings),
              (std::vector<QString>{first.version, marked.version, next.version, afterUpgrade.version}));
    EXPECT_EQ(Value(QStringLiteral("SELECT MAX(StoreOrder) FROM StudySideStores WHERE EstudioID = 4 AND Kind = 'findings'"))
                  .toLongLong(),
              Value(QStringLiteral("SELECT StoreOrder FROM StudySideStores WHERE EstudioID = 4 AND Kind = 'findings' "
                                   "AND StoreMark = ?"),
                    {next.version})
                      .toLongLong() +
                  1);
    // A study deleted takes its history with it.
    ASSERT_EQ(CDB_Estudios(&db_).DeleteStudy(4), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM StudySideStores WHERE EstudioID = 4")).toInt(), 0);
}

// Every store of a kind, this build's or an earlier build's (which the database records by
// itself), is placed after the latest version the history holds and never before the database's
// clock in microseconds, as the previous build placed its own: a workstation of that build still
// running then finds a store made after its own later than its own, also where a history put back
// ends below it. A latest placed ahead of the clock (by a workstation whose clock ran ahead) is
// still followed. Both on a new database and on one step 12 brought up to date.
TEST_P(SchemaUpgradeTest, EveryStoreIsPlacedAfterTheLatestAndNeverBeforeTheDatabasesClock)
{
    const QString mark = QStringLiteral("mark-4");
    const QByteArray bytes("[Laudo]\r\nSave=Yes\r\n");
    // The database's clock in microseconds.
    const QString clock =
        Pg() ? QStringLiteral("SELECT CAST(EXTRACT(EPOCH FROM clock_timestamp()) * 1000000 AS BIGINT)")
             : QStringLiteral("SELECT CAST((julianday('now') - 2440587.5) * 86400000000.0 AS INTEGER)");
    const auto orderOf = [&](const QString& version) {
        return Value(QStringLiteral("SELECT StoreOrder FROM StudySideStores WHERE EstudioID = 4 AND Kind = 'findings' "
                                    "AND StoreMark = ?"),
                     {version})
            .toLongLong();
    };
    enum class Writer { ThisBuild, EarlierBuild };
    const auto store = [&](Writer writer) {
        if (writer == Writer::ThisBuild)
            return WriteStudySideKind(db_, 4, mark, StudySideKind::Findings, {{QString(), bytes}}).version;
        Sql(QStringLiteral("DELETE FROM StudySideData WHERE EstudioID = 4 AND Kind = 'findings'"));
        Sql(QStringLiteral("INSERT INTO StudySideData (EstudioID, StudyMark, Kind, Name, Data, Digest) "
                           "VALUES (4, ?, 'findings', '', ?, ?)"),
            {mark, bytes, DigestsOf({{QString(), bytes}}).at(QString())});
        return StoredKind(ReadStudySideVersions(db_, 4, mark), StudySideKind::Findings).version;
    };
    ASSERT_TRUE(TestAndUpdate(db_).ok);
    for (const bool upgraded : {false, true}) {
        if (upgraded) {
            Sql(QStringLiteral("DROP INDEX StudySideStoreOrder"));
            Sql(QStringLiteral("DROP TRIGGER StudySideStoreOfEarlierBuild%1")
                    .arg(Pg() ? QStringLiteral(" ON StudySideData") : QString()));
            Sql(QStringLiteral("UPDATE SchemaVersion SET version = 11"));
            const SchemaUpgradeOutcome outcome = TestAndUpdate(db_);
            ASSERT_TRUE(outcome.ok) << outcome.failure.toStdString();
            ASSERT_EQ(outcome.stepsRun, QStringList{QStringLiteral("side data history order")});
        }
        for (const Writer writer : {Writer::ThisBuild, Writer::EarlierBuild}) {
            SCOPED_TRACE(std::string(writer == Writer::ThisBuild ? "this build" : "an earlier build") +
                         (upgraded ? ", after step 12" : ", a new database"));
            // A history that ends far below the clock, as one put back from a copy may.
            Sql(QStringLiteral("DELETE FROM StudySideStores WHERE EstudioID = 4"));
            Sql(QStringLiteral("DELETE FROM StudySideData WHERE EstudioID = 4"));
            Sql(QStringLiteral("INSERT INTO StudySideStores (EstudioID, StudyMark, Kind, StoreMark, StoreOrder) "
                               "VALUES (4, ?, 'findings', 'm41', 41), (4, ?, 'findings', 'm42', 42)"),
                {mark, mark});
            const qint64 before = Value(clock).toLongLong();
            const QString first = store(writer);
            EXPECT_GE(orderOf(first), before);
            EXPECT_GT(orderOf(first), 42);
            // A latest ahead of the clock, by a year.
            const qint64 ahead = Value(clock).toLongLong() + 365LL * 24 * 3600 * 1000000;
            Sql(QStringLiteral("UPDATE StudySideStores SET StoreOrder = ? WHERE EstudioID = 4 AND StoreMark = ?"),
                {ahead, first});
            const QString second = store(writer);
            EXPECT_EQ(orderOf(second), ahead + 1);
            EXPECT_EQ(ReadStudySideHistory(db_, 4, mark, StudySideKind::Findings, second),
                      (std::vector<QString>{QStringLiteral("m41"), QStringLiteral("m42"), first, second}));
        }
    }
}

// A database of the previous version: every patient takes a mark of its own; a study mark that
// several rows hold (two workstations each stored again a study the database had lost) stays with
// the first of them, and the others take their own with what they keep beside their rows. The
// database then keeps each mark for one row, and gives every patient inserted without a mark (by
// a patient dialog, a pending entry replayed, a workstation of an earlier build) one of its own:
// as a new database does, whose rules the upgraded one has.
TEST_P(SchemaUpgradeTest, EveryPatientTakesAMarkOfItsOwnAndAStudyMarkStaysWithOneStudy)
{
    // A patient inserted takes a random mark; one the upgrade finds takes the mark its row gives.
    const QRegularExpression markForm(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const QRegularExpression storedForm(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const auto patientMark = [&](int id) {
        return Value(QStringLiteral("SELECT PatientMark FROM Pacientes WHERE ID = ?"), {id}).toString();
    };
    const auto studyMark = [&](int id) {
        return Value(QStringLiteral("SELECT StudyMark FROM Estudios WHERE ID = ?"), {id}).toString();
    };
    const auto insertedWithoutMarks = [&] {
        std::vector<int> ids = {AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QStringLiteral("0"))};
        QVariantList dialog;
        for (int column = 0; column < patient_row::kMark; ++column)
            dialog << (column == patient_row::kProfessionId ? QVariant(0)
                       : column == patient_row::kBirthDate  ? QVariant(QDateTime())
                                                            : QVariant(QStringLiteral("Rui")));
        const StatementResult inserted = db_.Execute(QStringLiteral("InsertPatient"), dialog);
        ids.push_back(inserted.rows.empty() ? -1 : inserted.rows.front().value(0).toInt());
        ids.push_back(Value(QStringLiteral("INSERT INTO Pacientes (nombre, PatientMark) VALUES ('Eva', NULL) RETURNING ID"))
                          .toInt());
        return ids;
    };
    const QStringList newRules = MarkRules();
    for (const int id : insertedWithoutMarks())
        EXPECT_TRUE(markForm.match(patientMark(id)).hasMatch()) << patientMark(id).toStdString();

    MakeVersion12();
    for (const char* dni : {"0", "0", "7"})
        AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QString::fromLatin1(dni));
    const auto addStudy = [&](const char* mark) {
        return Value(QStringLiteral("INSERT INTO Estudios (tipo_estudio, StudyMark) VALUES (1, ?) RETURNING ID"),
                     {QString::fromLatin1(mark)})
            .toInt();
    };
    const int a = addStudy("m-1"), b = addStudy("m-1"), c = addStudy("m-1"), d = addStudy("m-2");
    const int e = addStudy(""), f = addStudy("");
    for (const int study : {a, b})
        Sql(QStringLiteral("INSERT INTO StudySideData (EstudioID, StudyMark, Kind, Name, Data, Digest, StoreMark) "
                           "VALUES (?, 'm-1', 'findings', '', ?, 'digest', ?)"),
            {study, QByteArray("findings"), QStringLiteral("store-%1").arg(study)});
    std::size_t logged = ReadFile(zave::log::FilePath()).size();

    const SchemaUpgradeOutcome outcome = TestAndUpdate(db_);
    ASSERT_TRUE(outcome.ok) << outcome.failure.toStdString();
    EXPECT_EQ(outcome.stepsRun, (QStringList{QStringLiteral("patient and study marks"), QStringLiteral("study row marks")}));
    EXPECT_EQ(MarkRules(), newRules);
    std::set<QString> marks;
    QSqlQuery patients = Sql(QStringLiteral("SELECT PatientMark FROM Pacientes"));
    while (patients.next()) {
        EXPECT_TRUE(storedForm.match(patients.value(0).toString()).hasMatch()) << patients.value(0).toString().toStdString();
        marks.insert(patients.value(0).toString());
    }
    patients.finish();
    EXPECT_EQ(int(marks.size()), Count(QStringLiteral("Pacientes")));
    EXPECT_EQ(marks.size(), 6u);

    EXPECT_EQ(StudiesWithMark(db_, QStringLiteral("m-1")), std::vector<int>{a});
    EXPECT_EQ(StudiesWithMark(db_, QStringLiteral("m-2")), std::vector<int>{d});
    const std::set<QString> studyMarks = {studyMark(a), studyMark(b), studyMark(c), studyMark(d), studyMark(e), studyMark(f)};
    EXPECT_EQ(studyMarks.size(), 6u);
    EXPECT_EQ(studyMarks.count(QString()), 0u);
    for (const int study : {a, b}) {
        SCOPED_TRACE(study);
        EXPECT_EQ(Count(QStringLiteral("StudySideData"), QStringLiteral("EstudioID = ? AND StudyMark = ?"),
                        {study, studyMark(study)}),
                  1);
        EXPECT_EQ(Count(QStringLiteral("StudySideStores"), QStringLiteral("EstudioID = ? AND StudyMark = ?"),
                        {study, studyMark(study)}),
                  1);
    }
    const std::string log = ReadFile(zave::log::FilePath()).substr(logged);
    for (const int study : {b, c})
        EXPECT_NE(log.find("study " + std::to_string(study) + " held the mark of study " + std::to_string(a)),
                  std::string::npos)
            << log;

    // One row a mark, and a mark of its own for every patient inserted without one.
    EXPECT_FALSE(TrySql(QStringLiteral("UPDATE Estudios SET StudyMark = 'm-2' WHERE ID = ?"), {a}));
    EXPECT_FALSE(TrySql(QStringLiteral("UPDATE Pacientes SET PatientMark = ? WHERE PatientMark <> ?"),
                        {*marks.begin(), *marks.begin()}));
    for (const int id : insertedWithoutMarks()) {
        EXPECT_TRUE(markForm.match(patientMark(id)).hasMatch()) << patientMark(id).toStdString();
        EXPECT_EQ(marks.count(patientMark(id)), 0u);
        marks.insert(patientMark(id));
    }
    EXPECT_EQ(int(marks.size()), Count(QStringLiteral("Pacientes")));
    EXPECT_TRUE(TestAndUpdate(db_).stepsRun.isEmpty());
}

// The night's copy of a database taken before its patients had marks, put back after the upgrade
// that gave them theirs and upgraded again, gives every patient the mark the first upgrade gave
// them, and every study row that shared its mark the same mark of its own: the workstations that
// read those marks find them. A person stored after the first upgrade took a mark of their own,
// and so does one stored after the second.
TEST_P(SchemaUpgradeTest, ACopyFromBeforeTheMarksUpgradedAgainGivesEveryRowTheMarkItTookBefore)
{
    MakeVersion12();
    const struct {
        int id;
        const char* first;
        const char* family;  // nullptr: none
        const char* idText;  // nullptr: none
        const char* born;    // nullptr: none
    } people[] = {
        {11, "Ana", "Lima", "0", "1961-03-09T00:00:00"},
        {12, "Ana", "Lima", "0", nullptr},  // another person with the same names and placeholder
        {13, "Rui", nullptr, nullptr, nullptr},
        {14, "Eva|3:x", "", "7", "1988-12-31T00:00:00"},
    };
    const auto text = [](const char* value) { return value ? QVariant(QString::fromUtf8(value)) : QVariant(); };
    for (const auto& p : people)
        Sql(QStringLiteral("INSERT INTO Pacientes (ID, nombre, apellido, dni, nacimiento) %1 VALUES (?, ?, ?, ?, ?)")
                .arg(Pg() ? QStringLiteral("OVERRIDING SYSTEM VALUE") : QString()),
            {p.id, text(p.first), text(p.family), text(p.idText), text(p.born)});
    const auto addStudy = [&](const char* mark) {
        return Value(QStringLiteral("INSERT INTO Estudios (tipo_estudio, StudyMark) VALUES (1, ?) RETURNING ID"),
                     {QString::fromLatin1(mark)})
            .toInt();
    };
    const std::vector<int> studies = {addStudy("m-1"), addStudy("m-1"), addStudy("m-1")};
    const auto marks = [&] {
        std::map<QString, QString> held;
        QSqlQuery rows = Sql(QStringLiteral("SELECT 'patient ' || CAST(ID AS TEXT), PatientMark FROM Pacientes UNION "
                                            "ALL SELECT 'study ' || CAST(ID AS TEXT), StudyMark FROM Estudios"));
        while (rows.next())
            held[rows.value(0).toString()] = rows.value(1).toString();
        return held;
    };
    const auto newPerson = [&] {
        const QVariant id = Value(QStringLiteral("INSERT INTO Pacientes (nombre) VALUES ('Bruno') RETURNING ID"));
        return Value(QStringLiteral("SELECT PatientMark FROM Pacientes WHERE ID = ?"), {id}).toString();
    };
    const std::filesystem::path copy = dir_->path() / "night-copy";
    ASSERT_EQ(dbtest::CopyDatabase(settings_, copy), "");

    ASSERT_TRUE(TestAndUpdate(db_).ok);
    const std::map<QString, QString> first = marks();
    std::set<QString> distinct;
    for (const auto& [row, mark] : first)
        distinct.insert(mark);
    EXPECT_EQ(distinct.size(), first.size());
    EXPECT_EQ(distinct.count(QString()), 0u);
    // The same on both engines and in every build: a copy upgraded by a later build too.
    EXPECT_EQ(first.at(QStringLiteral("patient 11")).toStdString(), "17d51a15-3bf3-520e-888b-ca06892b70ac");
    EXPECT_EQ(first.at(QStringLiteral("patient 13")).toStdString(), "f0c589e7-affc-57f0-9eca-1c8cc48a03e1");
    const QString storedAfter = newPerson();
    EXPECT_FALSE(storedAfter.isEmpty());
    EXPECT_EQ(distinct.count(storedAfter), 0u);

    // Put back and upgraded again as a save would, at its next statement.
    ASSERT_EQ(dbtest::PutBackDatabase(settings_, copy), "");
    EXPECT_NO_THROW(db_.EnsureCurrentSchema());
    EXPECT_EQ(ReadSchemaVersion(db_), kSchemaVersion);
    EXPECT_EQ(marks(), first);
    const QString storedLater = newPerson();
    EXPECT_EQ(distinct.count(storedLater), 0u);
    EXPECT_NE(storedLater, storedAfter);
    EXPECT_EQ(Count(QStringLiteral("Pacientes")), 5);
    EXPECT_EQ(StudiesWithMark(db_, QStringLiteral("m-1")), std::vector<int>{studies[0]});
}

// A version 9 database has the earlier index of the digests: the upgrade replaces it.
TEST_P(SchemaUpgradeTest, TheEarlierIndexOfTheSideDigestsGivesWayToTheOneOfTheirVersions)
{
    ASSERT_TRUE(TestAndUpdate(db_).ok);
    DropSideStores();
    Sql(QStringLiteral("DROP INDEX StudySideVersions"));
    Sql(QStringLiteral("ALTER TABLE StudySideData DROP COLUMN StoreMark"));
    Sql(QStringLiteral("CREATE INDEX StudySideDigests ON StudySideData (EstudioID, StudyMark, Kind, Name, Digest)"));
    Sql(QStringLiteral("UPDATE SchemaVersion SET version = 9"));
    const SchemaUpgradeOutcome outcome = TestAndUpdate(db_);
    ASSERT_TRUE(outcome.ok) << outcome.failure.toStdString();
    EXPECT_EQ(outcome.stepsRun, (QStringList{QStringLiteral("side data versions"), QStringLiteral("side data stores")}));
    EXPECT_EQ(Value(Pg() ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = 'studysidedigests'")
                         : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'StudySideDigests'"))
                  .toInt(),
              0);
}

TEST_P(SchemaUpgradeTest, AFailedStepLeavesTheDatabaseAsItWasAndRunsAgainAtTheNextStart)
{
    MakeOldSchema();
    AddStudy(3, QStringLiteral("Bruce"));
    Sql(QStringLiteral("INSERT INTO Etapa_Estudio (estudio_id, inicio) VALUES (3, 1500)"));
    // Something that refuses the stage rows' back-fill.
    if (Pg()) {
        Sql(QStringLiteral("CREATE FUNCTION zave_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                           "$$ BEGIN RAISE EXCEPTION 'refused by the test'; END $$"));
        Sql(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Etapa_Estudio FOR EACH ROW EXECUTE FUNCTION zave_refuse()"));
    } else {
        Sql(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Etapa_Estudio "
                           "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    }
    HostRecorder host;
    const SchemaUpgradeOutcome failed = TestAndUpdate(db_, &host);
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.failure.startsWith(QStringLiteral("Upgrade step 3 (stage columns) failed"))) << failed.failure.toStdString();
    EXPECT_TRUE(failed.failure.contains(QStringLiteral("refused by the test"))) << failed.failure.toStdString();
    EXPECT_EQ(failed.versionAfter, 2);
    EXPECT_EQ(host.begun, host.ended);
    // The steps before it stay done; the failed one changed nothing.
    EXPECT_EQ(ReadSchemaVersion(db_), 2);
    EXPECT_TRUE(HasColumn("Estudios", "SaveFormat"));
    for (const char* column : kAddedColumns[1].second)
        EXPECT_FALSE(HasColumn("Etapa_Estudio", column)) << column;
    EXPECT_EQ(Value(QStringLiteral("SELECT inicio FROM Etapa_Estudio")).toInt(), 1500);

    Sql(QStringLiteral("DROP TRIGGER refuse%1").arg(Pg() ? QStringLiteral(" ON Etapa_Estudio") : QString()));
    const SchemaUpgradeOutcome next = TestAndUpdate(db_, &host);
    ASSERT_TRUE(next.ok) << next.failure.toStdString();
    EXPECT_EQ(next.versionBefore, 2);
    EXPECT_EQ(next.stepsRun.first(), QStringLiteral("stage columns"));
    EXPECT_EQ(Count(QStringLiteral("Etapa_Estudio"), QStringLiteral("tick_print = 1500 AND PorcentPrint = 6")), 1);
}

TEST_P(SchemaUpgradeTest, ADatabaseThatRefusesChangesIsNotTakenForOneThatHasThem)
{
    MakeOldSchema();
    // Every write refused, as a read-only file or another program's lock would.
    Sql(Pg() ? QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")
             : QStringLiteral("PRAGMA query_only = ON"));
    const SchemaUpgradeOutcome refused = TestAndUpdate(db_);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.failure.startsWith(QStringLiteral("Upgrade step 1 (tables) failed"))) << refused.failure.toStdString();
    EXPECT_EQ(refused.versionAfter, 0);

    Sql(Pg() ? QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE")
             : QStringLiteral("PRAGMA query_only = OFF"));
    EXPECT_EQ(ReadSchemaVersion(db_), 0);
    EXPECT_FALSE(HasColumn("Estudios", "SaveFormat"));
    ASSERT_TRUE(TestAndUpdate(db_).ok);
    EXPECT_TRUE(db_.HasSchema());
}

TEST_P(SchemaUpgradeTest, BlocksMoveOneByOneAndAFailureInTheMiddleKeepsOnlyItsBlock)
{
    UseDataDir();
    AddStudy(12, QStringLiteral("Bruce"));
    const QByteArray a = Block(96, 1);
    const QByteArray c = Block(160, 3);
    AddBlock(12, 345, a);
    AddBlock(99, 1, Block(32, 2));     // its study is gone: the database refuses its file's row
    AddBlock(12, 346, c);
    AddBlock(12, 347, Block(32, 4));   // a different file of its name is already there
    std::filesystem::create_directories(SignalFile("").parent_path());
    { std::ofstream(SignalFile("0012-0347"), std::ios::binary) << "someone else's"; }

    CDB_OldDataEstudios blocks(&db_);
    EXPECT_TRUE(blocks.HasBlocksToMove());
    EXPECT_FALSE(blocks.MoveBlobsToFiles());
    const BlobMigrationOutcome& outcome = blocks.Outcome();
    EXPECT_EQ(outcome.moved, 2);
    EXPECT_FALSE(outcome.stopped);
    ASSERT_EQ(outcome.failures.size(), 2);
    EXPECT_TRUE(outcome.failures[0].startsWith(QStringLiteral("Signal block 2 (study 99, stage 1): RecordSignalFile: ")))
        << outcome.failures[0].toStdString();
    EXPECT_TRUE(outcome.failures[1].contains(QStringLiteral("already there with other contents")));

    EXPECT_EQ(ReadFile(SignalFile("0012-0345")), SignalFileBytes(a));
    EXPECT_EQ(ReadFile(SignalFile("0012-0346")), SignalFileBytes(c));
    EXPECT_FALSE(std::filesystem::exists(SignalFile("0099-0001")));
    EXPECT_EQ(ReadFile(SignalFile("0012-0347")), "someone else's");
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa")), 2);
    EXPECT_EQ(Count(QStringLiteral("DatosEstudio"), QStringLiteral("EtapaID IN (1, 347)")), 2);
    EXPECT_EQ(Count(QStringLiteral("DatosEstudio")), 2);

    // The blocks moved stay moved; a moved study is read back from its file.
    TStudyData study;
    zave::testing::FakeSamplerBlocks sampler;
    EXPECT_TRUE(CDB_DataEstudios(&db_).ReadFullStageFiles(12, study, &sampler));
    EXPECT_EQ(sampler.loaded.size() * 2, static_cast<std::size_t>(a.size() + c.size()));
}

TEST_P(SchemaUpgradeTest, AFolderThatRefusesFilesEndsTheMoveWithEveryBlockKept)
{
    UseDataDir();
    AddStudy(12, QStringLiteral("Bruce"));
    AddBlock(12, 1, Block(32, 1));
    AddBlock(12, 2, Block(32, 2));
    // The signal folder is a file.
    { std::ofstream(dir_->path() / "signal") << "x"; }
    CDB_OldDataEstudios blocks(&db_);
    EXPECT_FALSE(blocks.MoveBlobsToFiles());
    EXPECT_TRUE(blocks.Outcome().stopped);
    EXPECT_EQ(blocks.Outcome().moved, 0);
    ASSERT_EQ(blocks.Outcome().failures.size(), 1);
    EXPECT_TRUE(blocks.Outcome().failures[0].contains(QStringLiteral("Unable to open signal file")));
    EXPECT_EQ(Count(QStringLiteral("DatosEstudio")), 2);
    EXPECT_EQ(Count(QStringLiteral("SenalEtapa")), 0);

    // At start the check goes on and says what stays behind.
    const SchemaUpgradeOutcome outcome = TestAndUpdate(db_);
    EXPECT_TRUE(outcome.ok);
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_TRUE(messages_.messages[0].startsWith(QStringLiteral("1 stored signal blocks could not be moved")));
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaUpgradeTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), dbtest::EngineLabel);

}  // namespace
