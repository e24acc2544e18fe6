// Tables and views. Column types follow the Access types they replace: Counter keys are never
// reused; Text(n) refuses a longer text, as Access did; dates are ISO 8601 texts in SQLite.

#include "schema.h"

#include "zave/database/catalogue.h"

namespace schema {
namespace {

// LargeBinary: megabytes a workstation writes whole and reads whole. A server keeps them in its
// fast way (LargeBinaryStorageDdl): its default compression made storing them take two to three
// times as long.
enum class Type { Counter, Long, BigLong, Double, Text, Memo, DateTime, Binary, LargeBinary };

struct Column {
    const char* name;
    Type type;
    int width = 0;  // Text only
    const char* references = nullptr;
};

struct Index {
    const char* name;
    const char* columns;
    bool unique = false;
};

struct Table {
    const char* name;
    std::vector<Column> columns;
    const char* constraints = nullptr;
    std::vector<Index> indexes = {};
};

const std::vector<Table>& TableSpecs()
{
    static const std::vector<Table> tables = {
        {"Pacientes",
         {{"ID", Type::Counter}, {"nombre", Type::Text, 255}, {"apellido", Type::Text, 255},
          {"direccion", Type::Text, 255}, {"ciudad", Type::Text, 255},
          {"provincia", Type::Text, 255}, {"cod_postal", Type::Text, 255},
          {"fax", Type::Text, 255}, {"telefono", Type::Text, 255}, {"email", Type::Text, 255},
          {"sexo", Type::Text, 255}, {"profesion_id", Type::Long},
          {"nacionalidad", Type::Text, 255}, {"dni", Type::Text, 255},
          {"nacimiento", Type::DateTime}, {"secure", Type::Text, 50},
          // The person's own mark, given when the person is first stored (by the database where
          // the insert gives none, PatientMarkTriggers) and kept through every correction: a
          // study's save finds its patient by it, as names are corrected and a number is handed
          // out again by a database put back from an older copy; where the database lost the
          // person, the save stores them again with it.
          {"PatientMark", Type::Text, 40}},
         nullptr,
         {{"PatientMarks", "PatientMark", true}}},
        {"Operadores",
         {{"ID", Type::Counter}, {"nombre", Type::Text, 255}, {"apellido", Type::Text, 255},
          {"direccion", Type::Text, 255}, {"ciudad", Type::Text, 255},
          {"provincia", Type::Text, 255}, {"cod_postal", Type::Text, 255},
          {"telefono", Type::Text, 255}, {"email", Type::Text, 255}, {"sexo", Type::Text, 255},
          {"titulo_id", Type::Long}, {"dni", Type::Text, 255}, {"nacimiento", Type::DateTime}}},
        {"Titulos", {{"ID", Type::Counter}, {"Titulo", Type::Text, 255}}},
        {"Profesiones", {{"ID", Type::Counter}, {"profesion", Type::Text, 255}}},
        {"Instituciones",
         {{"ID", Type::Counter}, {"nombre", Type::Text, 255}, {"telefono", Type::Text, 255},
          {"fax", Type::Text, 255}, {"email", Type::Text, 255}, {"direccion", Type::Text, 255}}},
        {"Estudios",
         {{"ID", Type::Counter}, {"fecha", Type::DateTime}, {"paciente_id", Type::Long},
          {"operador", Type::Text, 255}, {"solicitante", Type::Text, 255},
          {"analista_id", Type::Long}, {"lugar_id", Type::Long}, {"peso", Type::Double},
          {"altura", Type::Double}, {"reporte", Type::Memo}, {"medicacion", Type::Text, 255},
          {"adicional", Type::Text, 255}, {"nombre_protocolo_ergo", Type::Text, 255},
          {"desc_protocolo_ergo", Type::Text, 255}, {"tipo_protocolo_ergo", Type::Text, 255},
          {"tipo_estudio", Type::Long}, {"observaciones", Type::Memo},
          {"SaveFormat", Type::Long}, {"TimeSaved", Type::Long},
          {"print_config", Type::Text, 50},
          // Chosen by the workstation that first stored the study and never changed: a later
          // save updates the row only while it still holds the same mark, so that a study that
          // took this key after the server came back from an older copy is never written over.
          {"StudyMark", Type::Text, 40},
          // The mark of the last save, new at every save and at every store of what the study
          // keeps beside its rows: a save updates the row only while it still holds a version
          // this workstation read or wrote, so that nobody's save is undone unasked.
          {"SaveMark", Type::Text, 40},
          // Where the test's recording ends (ms of its acquisition clock): a study kept stage by
          // stage keeps too little of it to tell, and its pages count the test's time to there.
          {"TestEnd", Type::Long}},
         nullptr,
         // One study a mark: of two workstations that store again a study the database lost, the
         // second finds the first one's row instead of storing one more.
         {{"StudyMarks", "StudyMark", true}}},
        {"Etapa_Estudio",
         {{"ID", Type::Counter}, {"estudio_id", Type::Long}, {"pulsaciones", Type::Long},
          {"sistolica", Type::Long}, {"diastolica", Type::Long}, {"inicio", Type::Long},
          {"etapa_num", Type::Long}, {"O2cons", Type::Long}, {"comentario", Type::Text, 255},
          {"tipo_entrada", Type::Long}, {"carga", Type::Text, 255},
          {"descripcion", Type::Text, 255}, {"nombre_etapa", Type::Text, 50},
          {"PorcentPrint", Type::Long}, {"interpretacion_ecg", Type::Text, 150},
          {"tick_print", Type::Long}, {"lead_dlg", Type::Long}, {"lead_compear", Type::Long}}},
        // One row per file; a study saved again points each of its rows at the file written
        // in its place.
        {"SenalEtapa",
         {{"id", Type::Counter}, {"EstudioID", Type::Long, 0, "Estudios(ID)"},
          {"DataPath", Type::Text, 50}, {"EtapaID", Type::Long},
          // The file's length and CRC-32 as written; NULL in rows of older versions.
          {"DataLength", Type::Long}, {"DataCrc", Type::Long}},
         "UNIQUE (EstudioID, DataPath)"},
        {"DatosEstudio",
         {{"ID", Type::Counter}, {"EstudioID", Type::Long}, {"Data", Type::Binary},
          {"EtapaID", Type::Long}}},
        {"LaudoOpciones",
         {{"ID", Type::Counter}, {"Nombre", Type::Text, 255}, {"categoria_id", Type::Long},
          {"tipo", Type::Long}, {"aux", Type::Text, 255}}},
        {"EstudioLaudo",
         {{"ID", Type::Counter}, {"estudio_id", Type::Long}, {"opcion_id", Type::Long},
          {"valor_str", Type::Text, 255}}},
        {"Report",
         {{"id", Type::Counter}, {"EstudioID", Type::Long, 0, "Estudios(ID)"},
          {"Interpret", Type::Text, 250}}},
        {"Medication",
         {{"id", Type::Counter}, {"EstudioID", Type::Long, 0, "Estudios(ID)"},
          {"Drugs", Type::Text, 250}}},
        {"AditionalInfo",
         {{"id", Type::Counter}, {"EstudioID", Type::Long, 0, "Estudios(ID)"},
          {"Information", Type::Text, 250}}},
        // What a study keeps beside its rows (its findings, marks, measured beats and the files of
        // its late-potential folder), one row a file, stored in the transaction of the save that
        // stores the rows and put back with them by a restore. A kind holds one unnamed file, or
        // (the late-potential folder) one row per file by its name in the folder. The study's
        // mark keeps a row from ever being read as another study's under the same key.
        {"StudySideData",
         {{"EstudioID", Type::Long}, {"StudyMark", Type::Text, 40}, {"Kind", Type::Text, 20},
          {"Name", Type::Text, 255}, {"Data", Type::LargeBinary},
          // BLAKE2b-256 of Data in hexadecimal: where bytes are compared, this is compared.
          {"Digest", Type::Text, 64},
          // The kind's version: a mark new at every store of the kind, the same in all its rows.
          // Rows stored before kinds had marks took their kind's digest (SideVersion) for one.
          {"StoreMark", Type::Text, 64}},
         "PRIMARY KEY (EstudioID, Kind, Name)",
         // The versions and digests read without the bytes: SQLite keeps a row's values in order,
         // and reaches a value stored after its Data only through every page that holds the Data.
         {{"StudySideVersions", "EstudioID, StudyMark, Kind, Name, Digest, StoreMark"}}},
        // The history of each kind of what a study keeps beside its rows: one row a version the
        // kind holds or was written over, with its mark and its place in the order they came (0
        // for a version stored before the history began). Written in the store's transaction, and
        // put back with the rest by a restore: a version whose row is gone was lost to a restore.
        // The saves of the study's own rows keep their marks here too, as the kind "row-saves".
        {"StudySideStores",
         {{"EstudioID", Type::Long}, {"StudyMark", Type::Text, 40}, {"Kind", Type::Text, 20},
          {"StoreMark", Type::Text, 64}, {"StoreOrder", Type::BigLong}},
         "PRIMARY KEY (EstudioID, Kind, StoreMark)",
         // The latest version of a kind read without the others.
         {{"StudySideStoreOrder", "EstudioID, Kind, StoreOrder"}}},
        // The workstations that have brought what their folders kept under the studies' numbers
        // into this database (once each), recorded in the transaction of that import.
        {"SideDataImports", {{"workstation", Type::Text, 40}, {"imported", Type::DateTime}},
         "PRIMARY KEY (workstation)"},
        // The pending entries already executed, with the key each gave, so that an entry is
        // never run twice even when the program stops between running it and rewriting the file.
        {"PendingReplayed", {{"entry_id", Type::Text, 40}, {"new_key", Type::Long}},
         "PRIMARY KEY (entry_id)"},
        // One row per transaction a workstation committed on the server, written inside that
        // transaction: when the answer to its COMMIT is lost, the row tells whether it was
        // stored, which a transaction id cannot once the server is back from an older copy.
        {"CommitMarks", {{"mark", Type::Text, 40}, {"written", Type::DateTime}}, "PRIMARY KEY (mark)"},
        // The studies deleted on purpose (Delete Study Data), by their mark, recorded in the
        // transaction of the deletion: when, by which workstation (ThisWorkstation), and under
        // which number. A workstation that still holds such a study tells its deletion from a
        // loss to a put-back, and stores it again only where its user agrees.
        {"DeletedStudies",
         {{"StudyMark", Type::Text, 40}, {"Deleted", Type::DateTime}, {"Workstation", Type::Text, 40},
          {"EstudioID", Type::Long}},
         "PRIMARY KEY (StudyMark)"},
        // The last upgrade step the database has been through (no row: none).
        {"SchemaVersion", {{"version", Type::Long}}},
    };
    return tables;
}

QString ColumnDdl(const Column& column, DatabaseEngine engine)
{
    const bool pg = engine == DatabaseEngine::PostgreSQL;
    QString ddl = QString::fromLatin1(column.name) + u' ';
    switch (column.type) {
    case Type::Counter:
        ddl += pg ? QStringLiteral("INTEGER GENERATED ALWAYS AS IDENTITY PRIMARY KEY")
                  : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        break;
    case Type::Long: ddl += QStringLiteral("INTEGER"); break;
    case Type::BigLong: ddl += pg ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER"); break;
    case Type::Double: ddl += pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL"); break;
    case Type::Text:
        ddl += QStringLiteral("VARCHAR(%1)").arg(column.width);
        // SQLite keeps the declared width as a name only; the check makes it refuse as well.
        if (!pg)
            ddl += QStringLiteral(" CHECK (length(%1) <= %2)").arg(QString::fromLatin1(column.name)).arg(column.width);
        break;
    case Type::Memo: ddl += QStringLiteral("TEXT"); break;
    case Type::DateTime: ddl += pg ? QStringLiteral("TIMESTAMP(0)") : QStringLiteral("TEXT"); break;
    case Type::Binary:
    case Type::LargeBinary: ddl += pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"); break;
    }
    if (column.references)
        ddl += QStringLiteral(" REFERENCES ") + QString::fromLatin1(column.references);
    return ddl;
}

// Access's "&" treats a missing text as empty; "||" would give no text at all.
QString Joined(std::initializer_list<const char*> parts)
{
    QStringList pieces;
    for (const char* part : parts) {
        const QString p = QString::fromUtf8(part);
        pieces << (p.startsWith(u'\'') ? p : QStringLiteral("COALESCE(%1, '')").arg(p));
    }
    return pieces.join(QStringLiteral(" || "));
}

}  // namespace

std::vector<TableDdl> Tables(DatabaseEngine engine)
{
    std::vector<TableDdl> ddl;
    for (const Table& table : TableSpecs()) {
        const QString name = QString::fromLatin1(table.name);
        QStringList columns;
        QStringList after;
        for (const Column& column : table.columns) {
            columns << ColumnDdl(column, engine);
            if (column.type == Type::LargeBinary && engine == DatabaseEngine::PostgreSQL)
                after << LargeBinaryStorageDdl(name, QString::fromLatin1(column.name));
        }
        if (table.constraints)
            columns << QString::fromLatin1(table.constraints);
        for (const IndexDdl& index : Indexes()) {
            if (index.table == name)
                after << index.create;
        }
        if (name == QLatin1String("StudySideStores"))
            after << SideStoreTriggers(engine);
        if (name == QLatin1String("Pacientes"))
            after << PatientMarkTriggers(engine);
        ddl.push_back({name, QStringLiteral("CREATE TABLE %1 (%2)").arg(name, columns.join(QStringLiteral(", "))), after});
    }
    return ddl;
}

std::vector<IndexDdl> Indexes()
{
    std::vector<IndexDdl> ddl;
    for (const Table& table : TableSpecs()) {
        for (const Index& index : table.indexes) {
            const QString name = QString::fromLatin1(index.name);
            const QString tableName = QString::fromLatin1(table.name);
            ddl.push_back({name, tableName,
                           QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                               .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), name, tableName,
                                    QString::fromLatin1(index.columns))});
        }
    }
    return ddl;
}

std::vector<std::pair<QString, QString>> LargeBinaryColumns()
{
    std::vector<std::pair<QString, QString>> columns;
    for (const Table& table : TableSpecs()) {
        for (const Column& column : table.columns) {
            if (column.type == Type::LargeBinary)
                columns.emplace_back(QString::fromLatin1(table.name), QString::fromLatin1(column.name));
        }
    }
    return columns;
}

namespace {
// Whether the server can compress with lz4: version 14 on, built with it.
const char* const kServerHasLz4 =
    "EXISTS (SELECT 1 FROM pg_settings WHERE name = 'default_toast_compression' AND 'lz4' = ANY (enumvals))";
}  // namespace

QString LargeBinaryStorageDdl(const QString& table, const QString& column)
{
    // Decided by the server itself; EXECUTE, so that an older server never parses the statement
    // it cannot take.
    return QStringLiteral("DO $$ BEGIN IF %1 THEN EXECUTE 'ALTER TABLE %2 ALTER COLUMN %3 SET COMPRESSION lz4'; "
                          "ELSE EXECUTE 'ALTER TABLE %2 ALTER COLUMN %3 SET STORAGE EXTERNAL'; END IF; END $$")
        .arg(QString::fromLatin1(kServerHasLz4), table, column);
}

QString LargeBinaryStorageQuery()
{
    // attcompression ('l': lz4) is read through the row as a whole: older servers have no such column.
    return QStringLiteral("SELECT CASE WHEN %1 THEN to_jsonb(a) ->> 'attcompression' = 'l' ELSE a.attstorage = 'e' END "
                          "FROM pg_attribute AS a WHERE a.attrelid = to_regclass(?) AND a.attname = ? "
                          "AND NOT a.attisdropped")
        .arg(QString::fromLatin1(kServerHasLz4));
}

QStringList SideStoreTriggers(DatabaseEngine engine)
{
    // An earlier build writes a kind's rows without a mark (or with a mark but no record of the
    // store): all rows of its store take one mark, and the history records it after every version
    // it holds, as written over what the database kept: an earlier build writes only over a
    // version its copy was made from. It removes a kind's rows before it writes them, so the
    // kind's other rows with a mark are those of its store.
    const QString order = NextStoreOrderSql(QStringLiteral("NEW.EstudioID"), QStringLiteral("NEW.Kind"), engine);
    if (engine == DatabaseEngine::PostgreSQL) {
        return {QStringLiteral("CREATE OR REPLACE FUNCTION StudySideStoreOfEarlierBuild() RETURNS trigger "
                               "LANGUAGE plpgsql AS $$ BEGIN "
                               "IF NEW.StoreMark IS NULL THEN "
                               "SELECT o.StoreMark INTO NEW.StoreMark FROM StudySideData AS o WHERE o.EstudioID = "
                               "NEW.EstudioID AND o.Kind = NEW.Kind AND o.StoreMark IS NOT NULL LIMIT 1; "
                               "IF NEW.StoreMark IS NULL THEN NEW.StoreMark := 'earlier-' || "
                               "md5(CAST(random() AS text) || CAST(clock_timestamp() AS text)); END IF; "
                               "END IF; "
                               "IF NOT EXISTS (SELECT 1 FROM StudySideStores AS s WHERE s.EstudioID = NEW.EstudioID "
                               "AND s.Kind = NEW.Kind AND s.StoreMark = NEW.StoreMark) THEN "
                               "INSERT INTO StudySideStores (EstudioID, StudyMark, Kind, StoreMark, StoreOrder) "
                               "VALUES (NEW.EstudioID, NEW.StudyMark, NEW.Kind, NEW.StoreMark, %1); "
                               "END IF; RETURN NEW; END $$")
                    .arg(order),
                QStringLiteral("CREATE TRIGGER StudySideStoreOfEarlierBuild BEFORE INSERT ON StudySideData "
                               "FOR EACH ROW EXECUTE FUNCTION StudySideStoreOfEarlierBuild()")};
    }
    return {QStringLiteral(
                "CREATE TRIGGER StudySideStoreOfEarlierBuild AFTER INSERT ON StudySideData "
                "WHEN NEW.StoreMark IS NULL OR NOT EXISTS (SELECT 1 FROM StudySideStores AS s WHERE s.EstudioID = "
                "NEW.EstudioID AND s.Kind = NEW.Kind AND s.StoreMark = NEW.StoreMark) BEGIN "
                "UPDATE StudySideData SET StoreMark = COALESCE((SELECT o.StoreMark FROM StudySideData AS o WHERE "
                "o.EstudioID = NEW.EstudioID AND o.Kind = NEW.Kind AND o.Name <> NEW.Name AND o.StoreMark IS NOT "
                "NULL LIMIT 1), 'earlier-' || lower(hex(randomblob(16)))) WHERE EstudioID = NEW.EstudioID AND "
                "Kind = NEW.Kind AND Name = NEW.Name AND StoreMark IS NULL; "
                "INSERT INTO StudySideStores (EstudioID, StudyMark, Kind, StoreMark, StoreOrder) "
                "SELECT n.EstudioID, n.StudyMark, n.Kind, n.StoreMark, n.StoreOrder FROM (SELECT NEW.EstudioID AS "
                "EstudioID, NEW.StudyMark AS StudyMark, NEW.Kind AS Kind, (SELECT d.StoreMark FROM StudySideData "
                "AS d WHERE d.EstudioID = NEW.EstudioID AND d.Kind = NEW.Kind AND d.Name = NEW.Name) AS StoreMark, "
                "%1 AS StoreOrder) AS n "
                "WHERE NOT EXISTS (SELECT 1 FROM StudySideStores AS s WHERE s.EstudioID = n.EstudioID AND "
                "s.Kind = n.Kind AND s.StoreMark = n.StoreMark); END")
                .arg(order)};
}

QString NewMarkSql(DatabaseEngine engine)
{
    // A random UUID of version 4, as NewStudyMark writes it.
    if (engine == DatabaseEngine::PostgreSQL) {
        // The backend's number keeps two backends apart that draw the same number at one moment.
        return QStringLiteral("CAST(CAST(overlay(overlay(md5(CAST(random() AS text) || CAST(clock_timestamp() AS text) || "
                              "CAST(pg_backend_pid() AS text)) placing '4' from 13) placing substr('89ab', 1 + "
                              "CAST(floor(random() * 4) AS integer), 1) from 17) AS uuid) AS text)");
    }
    return QStringLiteral("lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' || substr(hex(randomblob(2)), 2) "
                          "|| '-' || substr('89ab', 1 + (random() & 3), 1) || substr(hex(randomblob(2)), 2) || '-' || "
                          "hex(randomblob(6)))");
}

QStringList PatientMarkTriggers(DatabaseEngine engine)
{
    // A patient dialog, a pending entry replayed later and a workstation of an earlier build all
    // insert a patient without a mark.
    if (engine == DatabaseEngine::PostgreSQL) {
        return {QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                               "IF NEW.PatientMark IS NULL OR NEW.PatientMark = '' THEN NEW.PatientMark := %2; "
                               "END IF; RETURN NEW; END $$")
                    .arg(kPatientMarkTrigger, NewMarkSql(engine)),
                QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON Pacientes FOR EACH ROW EXECUTE FUNCTION %1()")
                    .arg(kPatientMarkTrigger)};
    }
    // SQLite cannot give a column added later a default made at each insert: the row takes its
    // mark right after its insert, in the same statement.
    return {QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON Pacientes "
                           "WHEN NEW.PatientMark IS NULL OR NEW.PatientMark = '' BEGIN "
                           "UPDATE Pacientes SET PatientMark = %2 WHERE ID = NEW.ID; END")
                .arg(kPatientMarkTrigger, NewMarkSql(engine))};
}

QString ColumnDefinition(const QString& table, const QString& column, DatabaseEngine engine)
{
    for (const Table& spec : TableSpecs()) {
        if (table.compare(QString::fromLatin1(spec.name), Qt::CaseInsensitive) != 0)
            continue;
        for (const Column& c : spec.columns) {
            if (column.compare(QString::fromLatin1(c.name), Qt::CaseInsensitive) == 0)
                return ColumnDdl(c, engine);
        }
    }
    return {};
}

std::vector<ViewDdl> Views()
{
    const QString studyList =
        QStringLiteral(" AS PacienteDNI, B.ID AS PacienteID, A.solicitante AS Solicitante, "
                       "A.tipo_estudio AS TipoEstudio, B.nombre AS PacienteNombre, "
                       "B.apellido AS PacienteApellido "
                       "FROM Estudios AS A INNER JOIN Pacientes AS B ON A.paciente_id = B.ID");
    // The date views keep their own separators between family and first name.
    auto filteredView = [&](const char* separator) {
        return QStringLiteral("SELECT A.ID AS ID, A.fecha AS Fecha, %1 AS Paciente, B.dni")
                   .arg(Joined({"B.apellido", separator, "B.nombre"})) +
               studyList;
    };
    const QString erg18 = QStringLiteral(
        "ID, pulsaciones, sistolica, diastolica, inicio, etapa_num, O2cons, comentario, "
        "tipo_entrada, carga, descripcion, nombre_etapa, estudio_id, PorcentPrint, "
        "interpretacion_ecg, tick_print, lead_dlg, lead_compear");
    const std::vector<std::pair<const char*, QString>> selects = {
        {"GetSignalData2", QStringLiteral("SELECT ID, EstudioID, DataPath, EtapaID FROM SenalEtapa")},
        {"GetAllSignalData", QStringLiteral("SELECT ID, EstudioID, Data, EtapaID FROM DatosEstudio")},
        {"Updated", QStringLiteral("SELECT ID FROM Pacientes")},
        {"GetStudyData4",
         QStringLiteral(
             "SELECT A.ID AS ID, A.fecha AS Fecha, %1 AS Paciente, B.dni AS PacienteDNI, "
             "B.ID AS PacienteID, A.solicitante AS Solicitante, A.tipo_estudio AS TipoEstudio, "
             "%2 AS Analista, A.operador AS Operador, A.peso AS peso, A.altura AS altura, "
             "A.analista_id AS AnalistaID, A.reporte AS Reporte, A.medicacion AS Medicacion, "
             "A.adicional AS Adicional, F.nombre AS Institucion, A.lugar_id AS InstitucionID, "
             "A.nombre_protocolo_ergo AS NombreProtocolo, A.desc_protocolo_ergo AS DescProtocolo, "
             "A.tipo_protocolo_ergo AS TipoProtocolo, A.observaciones AS Observaciones, "
             "A.SaveFormat AS Save_Format, A.TimeSaved AS Time_Saved, "
             "A.print_config AS PrintConfig, B.secure AS secure "
             "FROM Estudios AS A INNER JOIN Pacientes AS B ON A.paciente_id = B.ID "
             "LEFT JOIN Operadores AS D ON A.analista_id = D.ID "
             "LEFT JOIN Titulos AS E ON D.titulo_id = E.ID "
             "LEFT JOIN Instituciones AS F ON A.lugar_id = F.ID")
             .arg(Joined({"B.apellido", "', '", "B.nombre"}), Joined({"D.apellido", "', '", "D.nombre"}))},
        {"GetStudiesFilteredStartDate2", filteredView("',  '")},
        {"GetStudiesFilteredEndDate2", filteredView("',  '")},
        {"GetStudiesFilteredBothDates2", filteredView("', '")},
        {"GetStudiesData2", QStringLiteral("SELECT ID, nombre_protocolo_ergo FROM Estudios")},
        {"GetPrintConfig",
         QStringLiteral("SELECT ID, fecha, nombre_protocolo_ergo, desc_protocolo_ergo, "
                        "tipo_protocolo_ergo, print_config FROM Estudios")},
        {"GetErgoEventComplete", QStringLiteral("SELECT %1 FROM Etapa_Estudio").arg(erg18)},
        {"GetPatientData2",
         QStringLiteral("SELECT A.ID AS ID, A.nombre AS Nombre, A.apellido AS Apellido, "
                        "A.nacionalidad AS Nacionalidad, A.dni AS dni, A.direccion AS Direccion, "
                        "A.ciudad AS Ciudad, A.provincia AS Provincia, A.cod_postal AS Cod_Postal, "
                        "A.telefono AS telefono, A.email AS email, A.fax AS fax, A.sexo AS sexo, "
                        "C.profesion AS profesion, A.nacimiento AS nacimiento, A.secure AS secure "
                        "FROM Pacientes AS A LEFT JOIN Profesiones AS C ON A.profesion_id = C.ID")},
        {"GetOperatorNameStraight",
         QStringLiteral("SELECT A.ID AS ID, %1 AS Nombre_Oper FROM Operadores AS A, Titulos AS B "
                        "WHERE A.titulo_id = B.ID")
             .arg(Joined({"B.Titulo", "' '", "A.nombre", "' '", "A.apellido"}))},
        {"GetReports", QStringLiteral("SELECT id, Interpret FROM Report")},
        {"GetMedication", QStringLiteral("SELECT id, Drugs FROM Medication")},
        {"GetAditionalInfo", QStringLiteral("SELECT id, Information FROM AditionalInfo")},
    };
    std::vector<ViewDdl> views;
    for (const auto& [name, select] : selects) {
        views.push_back({QString::fromLatin1(name),
                         QStringLiteral("CREATE VIEW %1 AS %2").arg(QString::fromLatin1(name), select)});
    }
    return views;
}

QString ViewText(const QString& name)
{
    for (const ViewDdl& view : Views()) {
        if (view.name.compare(name, Qt::CaseInsensitive) == 0)
            return view.create;
    }
    return {};
}

}  // namespace schema
