// Every statement the program runs, by name. The view reads and the stored queries keep the
// names the program calls them by; the writes are named after what they write.

#include "zave/database/catalogue.h"

#include "zave/database/study_side_data.h"

namespace {

using P = SqlParam;

const QString kErgoColumns = QStringLiteral(
    "ID, pulsaciones, sistolica, diastolica, inicio, etapa_num, O2cons, comentario, "
    "tipo_entrada, carga, descripcion, nombre_etapa, estudio_id, PorcentPrint, "
    "interpretacion_ecg, tick_print, lead_dlg, lead_compear");

QStringList Columns(const QString& list)
{
    QStringList columns;
    for (const QString& c : list.split(u','))
        columns << c.trimmed();
    return columns;
}

QString PersonName(const char* table)
{
    return QStringLiteral("COALESCE(%1.apellido, '') || ', ' || COALESCE(%1.nombre, '')")
        .arg(QString::fromLatin1(table));
}

std::vector<CatalogueStatement> Build()
{
    std::vector<CatalogueStatement> s;
    auto read = [&](const char* name, std::vector<P> params, const QString& columns,
                    const QString& text, const char* view = "") {
        s.push_back({QString::fromLatin1(name), std::move(params), text, Columns(columns),
                     QString::fromLatin1(view), false});
    };
    auto write = [&](const char* name, std::vector<P> params, const QString& text,
                     bool pendingAllowed = false, const QString& columns = {}) {
        s.push_back({QString::fromLatin1(name), std::move(params), text,
                     columns.isEmpty() ? QStringList() : Columns(columns), QString(),
                     pendingAllowed});
    };

    // Reads of the views.
    read("GetSignalData2", {P::Int}, "ID, EstudioID, DataPath, EtapaID",
         "SELECT ID, EstudioID, DataPath, EtapaID FROM GetSignalData2 WHERE EstudioID = :1 ORDER BY ID",
         "GetSignalData2");
    read("GetAllSignalData", {}, "ID, EstudioID, Data, EtapaID",
         "SELECT ID, EstudioID, Data, EtapaID FROM GetAllSignalData ORDER BY ID", "GetAllSignalData");
    read("Updated", {}, "ID", "SELECT ID FROM Updated", "Updated");
    const QString studyData4 = QStringLiteral(
        "ID, Fecha, Paciente, PacienteDNI, PacienteID, Solicitante, TipoEstudio, Analista, "
        "Operador, peso, altura, AnalistaID, Reporte, Medicacion, Adicional, Institucion, "
        "InstitucionID, NombreProtocolo, DescProtocolo, TipoProtocolo, Observaciones, "
        "Save_Format, Time_Saved, PrintConfig, secure");
    // With the study's own mark, which a later save must find in its row.
    read("GetStudyData4", {P::Int}, studyData4 + QStringLiteral(", StudyMark, SaveMark, TestEnd"),
         QStringLiteral("SELECT %1, (SELECT E.StudyMark FROM Estudios AS E WHERE E.ID = GetStudyData4.ID) AS StudyMark, "
                        "(SELECT E.SaveMark FROM Estudios AS E WHERE E.ID = GetStudyData4.ID) AS SaveMark, "
                        "(SELECT E.TestEnd FROM Estudios AS E WHERE E.ID = GetStudyData4.ID) AS TestEnd "
                        "FROM GetStudyData4 WHERE ID = :1")
             .arg(studyData4),
         "GetStudyData4");
    const QString shortColumns =
        QStringLiteral("ID, Fecha, Paciente, PacienteDNI, PacienteID, Solicitante, TipoEstudio");
    const QString filteredSelect = QStringLiteral(
        "SELECT ID, {DATETEXT(Fecha)} AS Fecha, Paciente, PacienteDNI, PacienteID, Solicitante, "
        "TipoEstudio FROM %1 WHERE {MATCH(PacienteNombre, :1)} AND {MATCH(PacienteApellido, :2)} "
        "AND {MATCH(PacienteDNI, :3)} AND {MATCH(Solicitante, :4)} AND %2 ORDER BY ID");
    read("GetStudiesFilteredStartDate2", {P::Filter, P::Filter, P::Filter, P::Filter, P::DateTime},
         shortColumns, filteredSelect.arg(QStringLiteral("GetStudiesFilteredStartDate2"), QStringLiteral("Fecha >= :5")),
         "GetStudiesFilteredStartDate2");
    read("GetStudiesFilteredEndDate2", {P::Filter, P::Filter, P::Filter, P::Filter, P::DateTime},
         shortColumns, filteredSelect.arg(QStringLiteral("GetStudiesFilteredEndDate2"), QStringLiteral("Fecha <= :5")),
         "GetStudiesFilteredEndDate2");
    read("GetStudiesFilteredBothDates2",
         {P::Filter, P::Filter, P::Filter, P::Filter, P::DateTime, P::DateTime}, shortColumns,
         filteredSelect.arg(QStringLiteral("GetStudiesFilteredBothDates2"),
                            QStringLiteral("Fecha >= :5 AND Fecha <= :6")),
         "GetStudiesFilteredBothDates2");
    read("GetStudiesData2", {}, "ID, nombre_protocolo_ergo",
         "SELECT ID, nombre_protocolo_ergo FROM GetStudiesData2 ORDER BY ID", "GetStudiesData2");
    read("GetPrintConfig", {},
         "ID, fecha, nombre_protocolo_ergo, desc_protocolo_ergo, tipo_protocolo_ergo, print_config",
         "SELECT ID, fecha, nombre_protocolo_ergo, desc_protocolo_ergo, tipo_protocolo_ergo, "
         "print_config FROM GetPrintConfig ORDER BY ID",
         "GetPrintConfig");
    read("GetErgoEventComplete", {}, kErgoColumns,
         QStringLiteral("SELECT %1 FROM GetErgoEventComplete ORDER BY ID").arg(kErgoColumns),
         "GetErgoEventComplete");
    const QString patientData = QStringLiteral(
        "ID, Nombre, Apellido, Nacionalidad, dni, Direccion, Ciudad, Provincia, Cod_Postal, "
        "telefono, email, fax, sexo, profesion, nacimiento, secure");
    read("GetPatientData2", {P::Int}, patientData,
         QStringLiteral("SELECT %1 FROM GetPatientData2 WHERE ID = :1").arg(patientData), "GetPatientData2");
    read("GetOperatorNameStraight", {P::Int}, "ID, Nombre_Oper",
         "SELECT ID, Nombre_Oper FROM GetOperatorNameStraight WHERE ID = :1", "GetOperatorNameStraight");
    read("GetReports", {}, "id, Interpret", "SELECT id, Interpret FROM GetReports ORDER BY id", "GetReports");
    read("GetMedication", {}, "id, Drugs", "SELECT id, Drugs FROM GetMedication ORDER BY id", "GetMedication");
    read("GetAditionalInfo", {}, "id, Information",
         "SELECT id, Information FROM GetAditionalInfo ORDER BY id", "GetAditionalInfo");

    // Stored queries of the database file.
    read("GetErgoEvents", {P::Int}, kErgoColumns,
         QStringLiteral("SELECT %1 FROM Etapa_Estudio WHERE estudio_id = :1 ORDER BY ID").arg(kErgoColumns));
    const QString studiesShort = QStringLiteral(
        "SELECT A.ID AS ID, {DATETEXT(A.fecha)} AS Fecha, %1 AS Paciente, B.dni AS PacienteDNI, "
        "B.ID AS PacienteID, A.solicitante AS Solicitante, A.tipo_estudio AS TipoEstudio "
        "FROM Estudios AS A INNER JOIN Pacientes AS B ON A.paciente_id = B.ID")
                                     .arg(PersonName("B"));
    read("GetStudiesShort", {}, shortColumns, studiesShort + QStringLiteral(" ORDER BY A.ID"));
    read("GetStudiesFiltered", {P::Filter, P::Filter, P::Filter, P::Filter}, shortColumns,
         studiesShort + QStringLiteral(" WHERE {MATCH(B.nombre, :1)} AND {MATCH(B.apellido, :2)} "
                                       "AND {MATCH(B.dni, :3)} AND {MATCH(A.solicitante, :4)} ORDER BY A.ID"));
    write("DeleteErgoStudyStages", {P::Int}, "DELETE FROM Etapa_Estudio WHERE estudio_id = :1");
    write("DeleteStudy", {P::Int}, "DELETE FROM Estudios WHERE ID = :1");
    write("DeleteStudyData", {P::Int}, "DELETE FROM DatosEstudio WHERE EstudioID = :1");
    // A study deleted on purpose, by its mark; a study stored again after its deletion and
    // deleted once more keeps its last deletion.
    write("RecordStudyDeletion", {P::Text, P::DateTime, P::Text, P::Int},
          "INSERT INTO DeletedStudies (StudyMark, Deleted, Workstation, EstudioID) VALUES (:1, :2, :3, :4) "
          "ON CONFLICT (StudyMark) DO UPDATE SET Deleted = excluded.Deleted, Workstation = excluded.Workstation, "
          "EstudioID = excluded.EstudioID");
    read("GetStudyDeletion", {P::Text}, "Deleted, Workstation, EstudioID",
         "SELECT Deleted, Workstation, EstudioID FROM DeletedStudies WHERE StudyMark = :1");
    read("CountStudyRows", {P::Int}, "Cant", "SELECT COUNT(*) AS Cant FROM Estudios WHERE ID = :1");
    const QString patients =
        QStringLiteral("SELECT ID, %1 AS Nombre_Pat, dni FROM Pacientes AS P").arg(PersonName("P"));
    read("GetPatientsNames", {}, "ID, Nombre_Pat, dni",
         patients + QStringLiteral(" ORDER BY P.apellido, P.nombre, P.ID"));
    read("GetPatientsFiltered", {P::Filter, P::Filter, P::Filter}, "ID, Nombre_Pat, dni",
         patients + QStringLiteral(" WHERE {MATCH(P.nombre, :1)} AND {MATCH(P.apellido, :2)} "
                                   "AND {MATCH(P.dni, :3)} ORDER BY P.apellido, P.nombre, P.ID"));
    const QString operators =
        QStringLiteral("SELECT ID, %1 AS Nombre_Oper, dni FROM Operadores AS O").arg(PersonName("O"));
    read("GetOperatorsNames", {}, "ID, Nombre_Oper, dni",
         operators + QStringLiteral(" ORDER BY O.apellido, O.nombre, O.ID"));
    read("GetOperatorsFiltered", {P::Filter, P::Filter, P::Filter}, "ID, Nombre_Oper, dni",
         operators + QStringLiteral(" WHERE {MATCH(O.nombre, :1)} AND {MATCH(O.apellido, :2)} "
                                    "AND {MATCH(O.dni, :3)} ORDER BY O.apellido, O.nombre, O.ID"));
    // The name a study's papers print: as the study's row gives it when the study is opened.
    read("GetOperatorName", {P::Int}, "ID, Nombre_Oper",
         QStringLiteral("SELECT ID, %1 AS Nombre_Oper FROM Operadores AS O WHERE O.ID = :1").arg(PersonName("O")));
    read("GetOperatorData", {P::Int},
         "ID, nombre, apellido, dni, direccion, ciudad, provincia, cod_postal, telefono_part, sexo, "
         "Titulo, nacimiento, titulo_id, email",
         "SELECT A.ID AS ID, A.nombre AS nombre, A.apellido AS apellido, A.dni AS dni, "
         "A.direccion AS direccion, A.ciudad AS ciudad, A.provincia AS provincia, "
         "A.cod_postal AS cod_postal, A.telefono AS telefono_part, A.sexo AS sexo, "
         "T.Titulo AS Titulo, A.nacimiento AS nacimiento, A.titulo_id AS titulo_id, A.email AS email "
         "FROM Operadores AS A LEFT JOIN Titulos AS T ON A.titulo_id = T.ID WHERE A.ID = :1");
    read("GetTitlesNames", {}, "ID, Titulo", "SELECT ID, Titulo FROM Titulos ORDER BY ID");
    read("GetProfessionsNames", {}, "ID, profesion", "SELECT ID, profesion FROM Profesiones ORDER BY ID");
    read("GetInstitutionsData", {}, "ID, nombre, telefono, fax, email, direccion",
         "SELECT ID, nombre, telefono, fax, email, direccion FROM Instituciones ORDER BY ID");
    // A negative category stands for every category.
    read("GetLaudoOptionsNames", {P::Int}, "ID, categoria_id, tipo, aux, Valor, Name",
         "SELECT ID, categoria_id, tipo, aux, '' AS Valor, Nombre AS Name FROM LaudoOpciones "
         "WHERE (:1 < 0 OR categoria_id = :1) ORDER BY ID");
    read("GetAllLaudoOptionValues", {P::Int, P::Int}, "ID, categoria_id, tipo, aux, Valor, Name",
         "SELECT O.ID AS ID, O.categoria_id AS categoria_id, O.tipo AS tipo, O.aux AS aux, "
         "COALESCE(L.valor_str, '') AS Valor, O.Nombre AS Name FROM LaudoOpciones AS O "
         "LEFT JOIN EstudioLaudo AS L ON L.opcion_id = O.ID AND L.estudio_id = :1 "
         "WHERE (:2 < 0 OR O.categoria_id = :2) ORDER BY O.ID");
    read("GetLaudoStudyCantOptions", {P::Int}, "Cant",
         "SELECT COUNT(*) AS Cant FROM EstudioLaudo WHERE estudio_id = :1");
    read("GetLaudoOptionMaxID", {}, "MaxID", "SELECT MAX(ID) AS MaxID FROM LaudoOpciones");
    write("DeleteErgoStudyLaudo", {P::Int}, "DELETE FROM EstudioLaudo WHERE estudio_id = :1");

    // Writes of the patient, attendant, profession, phrase, findings and institution dialogs.
    // A new patient or attendant the database refuses may wait in the pending file.
    write("InsertPatient",
          {P::Text, P::Text, P::Text, P::Text, P::Text, P::Text, P::Text, P::Text, P::Text, P::Text,
           P::Int, P::Text, P::Text, P::DateTime, P::Text},
          "INSERT INTO Pacientes (nombre, apellido, direccion, ciudad, provincia, cod_postal, fax, "
          "telefono, email, sexo, profesion_id, nacionalidad, dni, nacimiento, secure) "
          "VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10, :11, :12, :13, :14, :15) RETURNING ID",
          true, "ID");
    write("UpdatePatient",
          {P::Text, P::Text, P::Text, P::Text, P::Text, P::Text, P::Text, P::Text, P::Text, P::Text,
           P::Int, P::Text, P::Text, P::DateTime, P::Text, P::Int},
          "UPDATE Pacientes SET nombre = :1, apellido = :2, direccion = :3, ciudad = :4, "
          "provincia = :5, cod_postal = :6, fax = :7, telefono = :8, email = :9, sexo = :10, "
          "profesion_id = :11, nacionalidad = :12, dni = :13, nacimiento = :14, secure = :15 "
          "WHERE ID = :16");
    // The patient's row as InsertPatient writes it, in its order, with the person's mark: what a
    // study holds of its patient, to find the person by the mark, or store them again with it
    // where the database lost them.
    const QString patientRow = QStringLiteral(
        "nombre, apellido, direccion, ciudad, provincia, cod_postal, fax, telefono, email, sexo, "
        "profesion_id, nacionalidad, dni, nacimiento, secure, PatientMark");
    read("GetPatientRow", {P::Int}, patientRow,
         QStringLiteral("SELECT %1 FROM Pacientes WHERE ID = :1").arg(patientRow));
    read("GetPatientOfMark", {P::Text}, QStringLiteral("ID, ") + patientRow,
         QStringLiteral("SELECT ID, %1 FROM Pacientes WHERE PatientMark = :1").arg(patientRow));
    // The person stored again, with their mark: a second workstation that stores the same person
    // inserts nothing (and, on a server, waits for the first one's transaction to end).
    write("InsertPatientAgain",
          {P::Text, P::Text, P::Text, P::Text, P::Text, P::Text, P::Text, P::Text, P::Text, P::Text,
           P::Int, P::Text, P::Text, P::DateTime, P::Text, P::Text},
          QStringLiteral("INSERT INTO Pacientes (%1) VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10, :11, :12, :13, "
                         ":14, :15, :16) ON CONFLICT (PatientMark) DO NOTHING RETURNING ID")
              .arg(patientRow),
          false, "ID");
    // The first other patient with that patient ID text, and the patient's names: the patient
    // dialog's warning of an ID text typed twice.
    read("GetPatientWithDni", {P::Text, P::Int}, "ID, apellido, nombre",
         "SELECT ID, apellido, nombre FROM Pacientes WHERE dni = :1 AND ID <> :2 ORDER BY ID LIMIT 1");
    read("GetNextPatientID", {}, "MAX_ID", "SELECT MAX(ID) + 1 AS MAX_ID FROM Pacientes");
    // The weight and height of the patient's latest study.
    read("GetPatientLastMeasures", {P::Int}, "peso, altura",
         "SELECT peso, altura FROM Estudios WHERE paciente_id = :1 ORDER BY fecha DESC, ID DESC LIMIT 1");
    write("InsertOperator",
          {P::Text, P::Text, P::Text, P::Text, P::Text, P::Text, P::Text, P::Text, P::Text, P::Int,
           P::Text, P::DateTime},
          "INSERT INTO Operadores (nombre, apellido, direccion, ciudad, provincia, cod_postal, "
          "telefono, email, sexo, titulo_id, dni, nacimiento) "
          "VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10, :11, :12) RETURNING ID",
          true, "ID");
    write("UpdateOperator",
          {P::Text, P::Text, P::Text, P::Text, P::Text, P::Text, P::Text, P::Text, P::Text, P::Int,
           P::Text, P::DateTime, P::Int},
          "UPDATE Operadores SET nombre = :1, apellido = :2, direccion = :3, ciudad = :4, "
          "provincia = :5, cod_postal = :6, telefono = :7, email = :8, sexo = :9, titulo_id = :10, "
          "dni = :11, nacimiento = :12 WHERE ID = :13");
    read("CountOperatorsWithDni", {P::Text, P::Int}, "Cant",
         "SELECT COUNT(*) AS Cant FROM Operadores WHERE dni = :1 AND ID <> :2");
    read("GetNextOperatorID", {}, "MAX_ID", "SELECT MAX(ID) + 1 AS MAX_ID FROM Operadores");
    write("InsertProfession", {P::Text}, "INSERT INTO Profesiones (profesion) VALUES (:1)");
    write("UpdateProfession", {P::Text, P::Int}, "UPDATE Profesiones SET profesion = :1 WHERE ID = :2");
    write("InsertReport", {P::Text}, "INSERT INTO Report (Interpret) VALUES (:1)");
    write("DeleteReport", {P::Int}, "DELETE FROM Report WHERE id = :1");
    write("InsertMedication", {P::Text}, "INSERT INTO Medication (Drugs) VALUES (:1)");
    write("DeleteMedication", {P::Int}, "DELETE FROM Medication WHERE id = :1");
    write("InsertAditionalInfo", {P::Text}, "INSERT INTO AditionalInfo (Information) VALUES (:1)");
    write("DeleteAditionalInfo", {P::Int}, "DELETE FROM AditionalInfo WHERE id = :1");
    write("InsertLaudoOption", {P::Text, P::Int, P::Int, P::Text},
          "INSERT INTO LaudoOpciones (Nombre, categoria_id, tipo, aux) VALUES (:1, :2, :3, :4) RETURNING ID",
          false, "ID");
    write("DeleteLaudoOption", {P::Text, P::Int},
          "DELETE FROM LaudoOpciones WHERE Nombre = :1 AND categoria_id = :2");
    write("InsertLaudoValue", {P::Int, P::Int, P::Text},
          "INSERT INTO EstudioLaudo (estudio_id, opcion_id, valor_str) VALUES (:1, :2, :3)");
    write("InsertInstitution", {P::Text, P::Text, P::Text, P::Text, P::Text},
          "INSERT INTO Instituciones (nombre, telefono, fax, email, direccion) VALUES (:1, :2, :3, :4, :5)");
    write("UpdateInstitution", {P::Text, P::Text, P::Text, P::Text, P::Text, P::Int},
          "UPDATE Instituciones SET nombre = :1, direccion = :2, telefono = :3, fax = :4, email = :5 "
          "WHERE ID = :6");
    write("DeleteInstitution", {P::Int}, "DELETE FROM Instituciones WHERE ID = :1");

    // The largest keys.
    read("MaxStudyID", {}, "MaxID", "SELECT MAX(ID) AS MaxID FROM Estudios");
    read("MaxStageID", {}, "MaxID", "SELECT MAX(ID) AS MaxID FROM Etapa_Estudio");

    // Writes of a study save; these may wait in the pending-statement file.
    const std::vector<P> insertStudy = {P::DateTime, P::Int,  P::Text, P::Text, P::Int,  P::Int, P::Double,
                                        P::Double,   P::Text, P::Text, P::Text, P::Text, P::Text, P::Text,
                                        P::Int,      P::Text, P::Int,  P::Int,  P::Text};
    const QString insertColumns = QStringLiteral(
        "fecha, paciente_id, operador, solicitante, analista_id, lugar_id, peso, altura, reporte, medicacion, "
        "adicional, nombre_protocolo_ergo, desc_protocolo_ergo, tipo_protocolo_ergo, tipo_estudio, observaciones, "
        "SaveFormat, TimeSaved, print_config");
    const QString insertValues =
        QStringLiteral(":1, :2, :3, :4, :5, :6, :7, :8, :9, :10, :11, :12, :13, :14, :15, :16, :17, :18, :19");
    write("InsertStudyRow", insertStudy,
          QStringLiteral("INSERT INTO Estudios (%1) VALUES (%2) RETURNING ID").arg(insertColumns, insertValues), true,
          "ID");
    // Gives the key of the row it changed, so entries waiting for the study's key find it.
    const std::vector<P> updateStudy = {P::DateTime, P::Int,  P::Text, P::Text, P::Int,  P::Int, P::Double,
                                        P::Double,   P::Text, P::Text, P::Text, P::Int,  P::Text, P::Text,
                                        P::Text,     P::Text, P::Int,  P::Int,  P::Text, P::Int};
    const QString updateSet = QStringLiteral(
        "fecha = :1, paciente_id = :2, operador = :3, solicitante = :4, analista_id = :5, lugar_id = :6, "
        "peso = :7, altura = :8, reporte = :9, medicacion = :10, adicional = :11, tipo_estudio = :12, "
        "nombre_protocolo_ergo = :13, desc_protocolo_ergo = :14, tipo_protocolo_ergo = :15, observaciones = :16, "
        "SaveFormat = :17, TimeSaved = :18, print_config = :19");
    write("UpdateStudyRow", updateStudy,
          QStringLiteral("UPDATE Estudios SET %1 WHERE ID = :20 RETURNING ID").arg(updateSet), true, "ID");
    // A whole save writes the study row with the study's own mark, and updates it only while
    // the row still holds that mark. The insert of a study the database lost, under the mark it
    // keeps, writes nothing where a row holds that mark already: another workstation stored it
    // again first (on a server, the insert waits for that one's transaction to end).
    // Each save gives the row a new save mark; the update also needs the row to hold the save
    // mark the study read or wrote last, in the same statement.
    std::vector<P> insertOwn = insertStudy;
    insertOwn.push_back(P::Text);
    insertOwn.push_back(P::Text);
    write("InsertOwnStudyRow", insertOwn,
          QStringLiteral("INSERT INTO Estudios (%1, StudyMark, SaveMark) VALUES (%2, :20, :21) "
                         "ON CONFLICT (StudyMark) DO NOTHING RETURNING ID")
              .arg(insertColumns, insertValues),
          false, "ID");
    std::vector<P> updateOwn = updateStudy;
    updateOwn.insert(updateOwn.end(), {P::Text, P::Text, P::Text});
    write("UpdateOwnStudyRow", updateOwn,
          QStringLiteral("UPDATE Estudios SET %1, SaveMark = :22 WHERE ID = :20 AND StudyMark = :21 "
                         "AND COALESCE(SaveMark, '') = :23 RETURNING ID")
              .arg(updateSet),
          false, "ID");
    write("SetStudyTestEnd", {P::Int, P::Int}, "UPDATE Estudios SET TestEnd = :1 WHERE ID = :2");
    // A store of one kind of what a study keeps, or a save that leaves the study's rows as they
    // are, holds the row to its commit without changing it: no save of the study comes between
    // its read of a kind's version and its write.
    write("LockOwnStudyRow", {P::Int, P::Text},
          "UPDATE Estudios SET StudyMark = StudyMark WHERE ID = :1 AND StudyMark = :2 RETURNING ID", false, "ID");
    // The marks a study's row holds, and the rows stored without one.
    read("GetStudyRowMark", {P::Int}, "StudyMark", "SELECT StudyMark FROM Estudios WHERE ID = :1");
    read("GetStudyRowMarks", {P::Int}, "StudyMark, SaveMark",
         "SELECT COALESCE(StudyMark, '') AS StudyMark, COALESCE(SaveMark, '') AS SaveMark FROM Estudios WHERE ID = :1");
    read("GetStudiesWithMark", {P::Text}, "ID", "SELECT ID FROM Estudios WHERE StudyMark = :1 ORDER BY ID");
    read("GetAllStudyMarks", {}, "ID, StudyMark",
         "SELECT ID, COALESCE(StudyMark, '') AS StudyMark FROM Estudios ORDER BY ID");
    read("GetUnmarkedStudyRows", {}, "ID",
         "SELECT ID FROM Estudios WHERE StudyMark IS NULL OR StudyMark = '' ORDER BY ID");
    // A mark another row holds already is that row's (the database keeps a mark for one row).
    write("MarkStudyRow", {P::Text, P::Int},
          "UPDATE Estudios SET StudyMark = :1 WHERE ID = :2 AND (StudyMark IS NULL OR StudyMark = '') "
          "AND NOT EXISTS (SELECT 1 FROM Estudios AS o WHERE o.StudyMark = :1)");
    write("InsertStageRow",
          {P::Int, P::Int, P::Int, P::Int, P::Int, P::Int, P::Int, P::Text, P::Int, P::Text,
           P::Text, P::Text, P::Int, P::Text, P::Int, P::Int, P::Int},
          "INSERT INTO Etapa_Estudio (estudio_id, pulsaciones, sistolica, diastolica, inicio, "
          "etapa_num, O2cons, comentario, tipo_entrada, carga, descripcion, nombre_etapa, "
          "PorcentPrint, interpretacion_ecg, tick_print, lead_dlg, lead_compear) "
          "VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10, :11, :12, :13, :14, :15, :16, :17) "
          "RETURNING ID",
          true, "ID");
    // Gives the key of the row it changed, so a file row waiting for it finds it.
    write("UpdateStageRow",
          {P::Int, P::Int, P::Int, P::Int, P::Int, P::Int, P::Text, P::Int, P::Text, P::Text,
           P::Text, P::Int, P::Text, P::Int, P::Int, P::Int, P::Int},
          "UPDATE Etapa_Estudio SET pulsaciones = :1, sistolica = :2, diastolica = :3, inicio = :4, "
          "etapa_num = :5, O2cons = :6, comentario = :7, tipo_entrada = :8, carga = :9, "
          "descripcion = :10, nombre_etapa = :11, PorcentPrint = :12, interpretacion_ecg = :13, "
          "tick_print = :14, lead_dlg = :15, lead_compear = :16 WHERE ID = :17 RETURNING ID",
          true, "ID");
    // A file keeps one row: writing it again only sets its stage when one is given.
    write("RecordSignalFile", {P::Int, P::Text, P::Int},
          "INSERT INTO SenalEtapa (EstudioID, DataPath, EtapaID) VALUES (:1, :2, :3) "
          "ON CONFLICT (EstudioID, DataPath) DO UPDATE SET EtapaID = "
          "CASE WHEN excluded.EtapaID >= 0 THEN excluded.EtapaID ELSE SenalEtapa.EtapaID END",
          true);
    write("DeleteSignalRows", {P::Int}, "DELETE FROM SenalEtapa WHERE EstudioID = :1");
    // The rows of files written with their length and checksum.
    write("RecordCheckedSignalFile", {P::Int, P::Text, P::Int, P::Int, P::Int},
          "INSERT INTO SenalEtapa (EstudioID, DataPath, EtapaID, DataLength, DataCrc) VALUES (:1, :2, :3, :4, :5) "
          "ON CONFLICT (EstudioID, DataPath) DO UPDATE SET EtapaID = "
          "CASE WHEN excluded.EtapaID >= 0 THEN excluded.EtapaID ELSE SenalEtapa.EtapaID END, "
          "DataLength = excluded.DataLength, DataCrc = excluded.DataCrc",
          true);
    // A saved-again stage names its new file in the row of its old one.
    write("ReplaceSignalFile", {P::Int, P::Text, P::Text, P::Int, P::Int},
          "UPDATE SenalEtapa SET DataPath = :3, DataLength = :4, DataCrc = :5 "
          "WHERE EstudioID = :1 AND DataPath = :2",
          true);
    // The rows of a stored study past the events of its save go with it.
    write("DeleteSignalFileRow", {P::Int, P::Text}, "DELETE FROM SenalEtapa WHERE EstudioID = :1 AND DataPath = :2");
    write("DeleteStageRow", {P::Int}, "DELETE FROM Etapa_Estudio WHERE ID = :1");
    read("GetSignalFileChecks", {P::Int}, "DataPath, DataLength, DataCrc",
         "SELECT DataPath, DataLength, DataCrc FROM SenalEtapa WHERE EstudioID = :1 ORDER BY ID");
    read("CountSignalFileRows", {P::Text}, "Named", "SELECT COUNT(*) AS Named FROM SenalEtapa WHERE DataPath = :1");
    // What every study's row records of the file of one name.
    read("GetSignalFileChecksOfName", {P::Text}, "EstudioID, DataLength, DataCrc",
         "SELECT EstudioID, DataLength, DataCrc FROM SenalEtapa WHERE DataPath = :1 ORDER BY ID");
    read("GetAllSignalFileNames", {}, "DataPath", "SELECT DataPath FROM SenalEtapa");
    // The highest file number a row names: names of eight digits sort as their numbers.
    read("GetHighestSignalFileName", {}, "DataPath",
         "SELECT MAX(DataPath) AS DataPath FROM SenalEtapa "
         "WHERE LENGTH(DataPath) = 8 AND DataPath BETWEEN '00000000' AND '99999999'");
    read("GetAllSignalFileChecks", {}, "DataPath, DataLength, DataCrc",
         "SELECT DataPath, DataLength, DataCrc FROM SenalEtapa WHERE DataLength IS NOT NULL");
    read("GetStudyStageKeys", {P::Int}, "ID", "SELECT ID FROM Etapa_Estudio WHERE estudio_id = :1 ORDER BY ID");

    // What a study keeps beside its rows, under its key and its mark.
    read("GetStudySideData", {P::Int, P::Text}, "Kind, Name, Data, Digest",
         "SELECT Kind, Name, Data, Digest FROM StudySideData WHERE EstudioID = :1 AND StudyMark = :2 ORDER BY Kind, Name");
    read("GetStudySideKind", {P::Int, P::Text, P::Text}, "Name, Data",
         "SELECT Name, Data FROM StudySideData WHERE EstudioID = :1 AND StudyMark = :2 AND Kind = :3 ORDER BY Name");
    read("CountStudySideKind", {P::Int, P::Text}, "Cant",
         "SELECT COUNT(*) AS Cant FROM StudySideData WHERE EstudioID = :1 AND Kind = :2");
    // The history of each kind: one row a version it holds or was written over, with its place
    // in the order they came, written before the store's rows.
    // The latest of each kind: the version of a kind whose latest store wrote no file.
    QStringList kindNames;
    for (const StudySideKind kind : kStudySideKinds)
        kindNames << QStringLiteral("SELECT '%1' AS Kind").arg(StudySideKindName(kind));
    read("GetStudySideLatestStores", {P::Int, P::Text}, "Kind, StoreMark",
         QStringLiteral("SELECT k.Kind AS Kind, (SELECT s.StoreMark FROM StudySideStores AS s WHERE s.EstudioID = :1 "
                        "AND s.Kind = k.Kind AND s.StudyMark = :2 ORDER BY s.StoreOrder DESC LIMIT 1) AS StoreMark "
                        "FROM (%1) AS k")
             .arg(kindNames.join(QStringLiteral(" UNION ALL "))));
    read("GetStudySideHistoryMarks", {P::Int, P::Text}, "StoreMark",
         "SELECT StoreMark FROM StudySideStores WHERE EstudioID = :1 AND Kind = :2");
    read("StudySideHistoryHolds", {P::Int, P::Text, P::Text, P::Text}, "Held",
         "SELECT 1 AS Held FROM StudySideStores WHERE EstudioID = :1 AND Kind = :3 AND StoreMark = :4 AND "
         "StudyMark = :2");
    // A version's history: the versions before it, and itself.
    read("GetStudySideHistory", {P::Int, P::Text, P::Text, P::Text}, "StoreMark",
         "SELECT StoreMark FROM StudySideStores WHERE EstudioID = :1 AND Kind = :3 AND StudyMark = :2 AND "
         "StoreOrder <= (SELECT MAX(o.StoreOrder) FROM StudySideStores AS o WHERE o.EstudioID = :1 AND "
         "o.Kind = :3 AND o.StoreMark = :4) ORDER BY StoreOrder");
    // Records a version the history lacks, after every one it holds (NextStoreOrderSql).
    write("InsertStudySideStore", {P::Int, P::Text, P::Text, P::Text},
          "INSERT INTO StudySideStores (EstudioID, StudyMark, Kind, StoreMark, StoreOrder) "
          "SELECT :1, :2, :3, :4, {NEXTSTOREORDER(:1, :3)} WHERE NOT EXISTS (SELECT 1 FROM StudySideStores AS h "
          "WHERE h.EstudioID = :1 AND h.Kind = :3 AND h.StoreMark = :4)");
    write("DeleteStudySideStores", {P::Int}, "DELETE FROM StudySideStores WHERE EstudioID = :1");
    write("DeleteStudySideKind", {P::Int, P::Text}, "DELETE FROM StudySideData WHERE EstudioID = :1 AND Kind = :2");
    write("InsertStudySideItem", {P::Int, P::Text, P::Text, P::Text, P::Binary, P::Text, P::Text},
          "INSERT INTO StudySideData (EstudioID, StudyMark, Kind, Name, Data, Digest, StoreMark) "
          "VALUES (:1, :2, :3, :4, :5, :6, :7)");
    read("GetStudySideDigests", {P::Int, P::Text}, "Kind, Name, Digest, StoreMark",
         "SELECT Kind, Name, Digest, StoreMark FROM StudySideData WHERE EstudioID = :1 AND StudyMark = :2 "
         "ORDER BY Kind, Name");
    write("DeleteStudySideData", {P::Int}, "DELETE FROM StudySideData WHERE EstudioID = :1");
    for (CatalogueStatement& statement : s) {
        if (statement.name == QStringLiteral("GetStudySideData") || statement.name == QStringLiteral("GetStudySideKind") ||
            statement.name == QStringLiteral("InsertStudySideItem"))
            statement.binary = true;
    }
    // What names a study to the user (its date, its patient's family and given names) and what
    // the program typed for it, also for a row that names no patient.
    read("GetStudyForImport", {P::Int}, "Fecha, Apellido, Nombre, Medicacion, Adicional",
         "SELECT {DATETEXT(A.fecha)} AS Fecha, B.apellido AS Apellido, B.nombre AS Nombre, A.medicacion AS Medicacion, "
         "A.adicional AS Adicional FROM Estudios AS A LEFT JOIN Pacientes AS B ON A.paciente_id = B.ID WHERE A.ID = :1");
    // The workstations that brought their folders' files into the database.
    read("GetSideDataImport", {P::Text}, "Cant",
         "SELECT COUNT(*) AS Cant FROM SideDataImports WHERE workstation = :1");
    write("RecordSideDataImport", {P::Text, P::DateTime},
          "INSERT INTO SideDataImports (workstation, imported) VALUES (:1, :2)");

    // The signal blocks an old database keeps in DatosEstudio, moved into files one by one.
    read("GetMovableSignalBlocks", {}, "ID, EstudioID, EtapaID",
         "SELECT ID, EstudioID, EtapaID FROM DatosEstudio WHERE EstudioID > 0 AND EtapaID > 0 ORDER BY ID");
    read("GetSignalBlock", {P::Int}, "Data", "SELECT Data FROM DatosEstudio WHERE ID = :1");
    write("DeleteSignalBlock", {P::Int}, "DELETE FROM DatosEstudio WHERE ID = :1");

    // The journal of replayed pending entries.
    read("PendingReplayedFind", {P::Text}, "new_key",
         "SELECT new_key FROM PendingReplayed WHERE entry_id = :1");
    write("PendingReplayedRecord", {P::Text, P::Int},
          "INSERT INTO PendingReplayed (entry_id, new_key) VALUES (:1, :2)");
    write("PendingReplayedClear", {}, "DELETE FROM PendingReplayed");
    return s;
}

}  // namespace

const std::vector<CatalogueStatement>& AllStatements()
{
    static const std::vector<CatalogueStatement> statements = Build();
    return statements;
}

const CatalogueStatement* FindStatement(const QString& name)
{
    for (const CatalogueStatement& statement : AllStatements()) {
        if (statement.name.compare(name, Qt::CaseInsensitive) == 0)
            return &statement;
    }
    return nullptr;
}
