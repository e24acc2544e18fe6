// Patients and attendants: the editors' rules, the records they write and read, the searches
// and the automatic ids, on every engine.

#include "ui_test_support.h"

#include "zave/database/ui/person_editors.h"
#include "zave/database/ui/texts.h"

#include <QDateTime>

#include <fstream>

namespace {

using uitest::UiDatabaseTest;

// Every test that passes a date to Prepare or StepBirthDate uses this fixed day, so ages and the
// "birth date left on today" refusal do not depend on the clock. For example, a birth on 25 March
// 1960 is 64 whole years before it.
const QDate kToday(2024, 3, 10);

// Looks up the text behind a resource id the same way the editors do, so refusals are compared
// with the current string table rather than with English literals.
QString Message(UINT id)
{
    return zave::dbui::ResText(id);
}

// Fills every box with values the editor accepts, so each test changes only what it is about. The
// birth date differs from kToday, so the birth-date refusal stays silent. The apostrophes in the
// family name and the insurance also check that quotes survive being written and read back. The
// defaulted patient ID lets a caller give another one.
void FillPatient(CPatientEditor& e, const QString& dni = QStringLiteral("IE-7"))
{
    e.m_IdText = dni;
    e.m_FirstName = QStringLiteral("Sean");
    e.m_FamilyName = QStringLiteral("O'Neill");
    e.m_Day = 25;
    e.m_Month = 3;
    e.m_Year = 1960;
    e.m_Nationality = QStringLiteral("Irish");
    e.m_Insurance = QStringLiteral("Salud d'Or");
    e.m_Address = QStringLiteral("1 Quay St");
    e.m_ZipCode = QStringLiteral("D02");
    e.m_City = QStringLiteral("Dublin");
    e.m_State = QStringLiteral("Leinster");
    e.m_Phone = QStringLiteral("555-1");
    e.m_Fax = QStringLiteral("555-2");
    e.m_Email = QStringLiteral("sean@example.ie");
}

// Runs once per engine, as instantiated for SQLite and PostgreSQL near the end of the file.
class PatientTest : public UiDatabaseTest {};

// Médico is added second but is expected at index 0 of the list, and no profession is selected
// until one is chosen.
TEST_P(PatientTest, NewPatientIsStoredAsTypedAndReadBackForEditing)
{
    AddProfession(QStringLiteral("Técnico"));
    const int medico = AddProfession(QStringLiteral("Médico"));
    CPatientEditor editor(&db_);
    editor.SetName(QStringLiteral("O'Ne"));
    editor.Prepare(kToday);
    EXPECT_EQ(editor.m_FamilyName, QStringLiteral("O'Ne"));
    EXPECT_EQ(editor.m_Sex, QStringLiteral("Male"));
    // The date boxes start on kToday, so the age shown for a new patient is zero.
    EXPECT_EQ(editor.m_Age, QStringLiteral("0 years"));
    EXPECT_EQ(QDate(editor.m_Year, editor.m_Month, editor.m_Day), kToday);
    ASSERT_EQ(editor.m_Professions.Count(), 2);
    EXPECT_EQ(editor.m_Professions.At(0).text, QStringLiteral("Médico"));
    EXPECT_EQ(editor.m_ProfessionIndex, -1);

    FillPatient(editor);
    // A partial, lower-case entry is expected to be replaced by the full list entry that it
    // matches.
    editor.m_Profession = QStringLiteral("mé");
    editor.SelectProfession();
    EXPECT_EQ(editor.m_Profession, QStringLiteral("Médico"));
    // Save reports success with an empty optional. A refusal carries the message and the id of the
    // control to return to.
    ASSERT_FALSE(editor.Save().has_value());
    EXPECT_EQ(editor.GetName(), QStringLiteral("O'Neill, Sean"));

    // The sex is stored as a single letter and the profession by its id, while the insurance lands
    // in the column named secure.
    QSqlQuery row = Sql(QStringLiteral("SELECT ID, apellido, sexo, profesion_id, secure FROM Pacientes WHERE dni = ?"),
                        {QStringLiteral("IE-7")});
    ASSERT_TRUE(row.next());
    const int id = row.value(0).toInt();
    EXPECT_EQ(row.value(1).toString(), QStringLiteral("O'Neill"));
    EXPECT_EQ(row.value(2).toString(), QStringLiteral("M"));
    EXPECT_EQ(row.value(3).toInt(), medico);
    EXPECT_EQ(row.value(4).toString(), QStringLiteral("Salud d'Or"));

    // Reading back reverses what Save stored: the letter becomes the word, and the profession id
    // becomes its name.
    TPatientData read;
    ASSERT_TRUE(CDB_Pacientes(&db_).GetPatientData2(id, &read));
    EXPECT_EQ(read.birthDate.date(), QDate(1960, 3, 25));
    EXPECT_EQ(read.sex, QStringLiteral("Male"));
    EXPECT_EQ(read.profession, QStringLiteral("Médico"));
    EXPECT_EQ(read.email, QStringLiteral("sean@example.ie"));

    // Editing keeps the row and changes what was changed.
    CPatientEditor edit(&db_);
    // SetEditedId must come before Prepare so that Prepare loads the row. Save then updates that
    // row instead of inserting, which is why the row count stays at 1.
    edit.SetEditedId(id);
    edit.Prepare(kToday);
    EXPECT_EQ(edit.m_FamilyName, QStringLiteral("O'Neill"));
    EXPECT_EQ(edit.m_Profession, QStringLiteral("Médico"));
    EXPECT_EQ(edit.m_Age, AgeText(QDate(1960, 3, 25), kToday));
    edit.m_IdText = QStringLiteral("IE-8");
    edit.m_Sex = QStringLiteral("Female");
    ASSERT_FALSE(edit.Save().has_value());
    EXPECT_EQ(Count(QStringLiteral("Pacientes")), 1);
    QSqlQuery changed = Sql(QStringLiteral("SELECT dni, sexo, apellido FROM Pacientes WHERE ID = ?"), {id});
    ASSERT_TRUE(changed.next());
    EXPECT_EQ(changed.value(0).toString(), QStringLiteral("IE-8"));
    EXPECT_EQ(changed.value(1).toString(), QStringLiteral("F"));
    EXPECT_EQ(changed.value(2).toString(), QStringLiteral("O'Neill"));
}

// Each case breaks one field of an otherwise valid patient and expects a refusal that names the
// control to focus. At the end, only the first patient exists and nothing is queued for a later
// start.
TEST_P(PatientTest, EditorRefusesWhatThePatientMustHaveAndWritesNothing)
{
    AddPatient(QStringLiteral("Ana"), QStringLiteral("Ruiz"), QStringLiteral("TAKEN"));
    const struct {
        const char* what;
        void (*change)(CPatientEditor&);
        int control;
        // Most cases expect the generic insert error. Only the birth-date cases override this
        // default.
        UINT message = kStrPatientInsertError;
    } cases[] = {
        {"no patient ID", [](CPatientEditor& e) { e.m_IdText = QStringLiteral("  "); }, 1086},
        {"no first name", [](CPatientEditor& e) { e.m_FirstName.clear(); }, 1071},
        {"no family name", [](CPatientEditor& e) { e.m_FamilyName.clear(); }, 1072},
        {"31 February", [](CPatientEditor& e) { e.m_Day = 31, e.m_Month = 2; }, 1162},
        // The date boxes start on today: left so, the patient would be 0 years old.
        {"the birth date left on today",
         [](CPatientEditor& e) { e.m_Day = kToday.day(), e.m_Month = kToday.month(), e.m_Year = kToday.year(); },
         1164, kStrPatientBirthDateMissing},
        {"a birth date after today", [](CPatientEditor& e) { e.m_Year = kToday.year() + 1; }, 1164,
         kStrPatientBirthDateMissing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh editor per case keeps one case's change from leaking into the next.
        CPatientEditor editor(&db_);
        editor.Prepare(kToday);
        FillPatient(editor);
        c.change(editor);
        const auto refusal = editor.Save();
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->message, Message(c.message));
        EXPECT_EQ(refusal->controlId, c.control);
    }
    EXPECT_EQ(Count(QStringLiteral("Pacientes")), 1);
    EXPECT_TRUE(PendingRecords().empty());
}

// A patient ID another patient has is refused before anything is written, with whose it is.
TEST_P(PatientTest, APatientIdAnotherPatientHasIsRefusedNamingThatPatient)
{
    // The holders differ in which names they have, so that each wording of the refusal is reached:
    // "Family, First", the family name alone, or "another patient" when both names are empty.
    AddPatient(QStringLiteral("Ana"), QStringLiteral("Ruiz"), QStringLiteral("TAKEN"));
    AddPatient(QString(), QString(), QStringLiteral("NAMELESS"));
    AddPatient(QString(), QStringLiteral("Souza"), QStringLiteral("FAMILY"));
    const int sean = AddPatient(QStringLiteral("Sean"), QStringLiteral("O'Neill"), QStringLiteral("IE-7"));
    const struct {
        const char* what;
        int edited;  // 0: a new patient
        const char* id;
        const char* message;
    } cases[] = {
        {"a new patient", 0, "TAKEN", "The patient ID \"TAKEN\" is already taken by Ruiz, Ana.\nPlease enter another patient ID."},
        {"a holder stored without names", 0, "NAMELESS",
         "The patient ID \"NAMELESS\" is already taken by another patient.\nPlease enter another patient ID."},
        {"a holder with a family name only", 0, "FAMILY",
         "The patient ID \"FAMILY\" is already taken by Souza.\nPlease enter another patient ID."},
        {"a stored patient given another's ID", sean, "TAKEN",
         "The patient ID \"TAKEN\" is already taken by Ruiz, Ana.\nPlease enter another patient ID."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPatientEditor editor(&db_);
        // A stored patient is loaded before its ID is replaced with another patient's. This shows
        // that the check also runs on updates, not only on inserts.
        if (c.edited)
            editor.SetEditedId(c.edited);
        editor.Prepare(kToday);
        if (c.edited)
            editor.m_Year = 1970;  // the row has no birth date: the boxes show today
        else
            FillPatient(editor);
        // This is set after FillPatient so it overrides the default patient ID.
        editor.m_IdText = QString::fromUtf8(c.id);
        const auto refusal = editor.Save();
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->message, QString::fromUtf8(c.message));
        EXPECT_EQ(refusal->controlId, 1086);
    }
    // Four refusals left the table as it was: still four rows, and TAKEN held by one patient only.
    EXPECT_EQ(Count(QStringLiteral("Pacientes")), 4);
    EXPECT_EQ(Count(QStringLiteral("Pacientes"), QStringLiteral("dni = ?"), {QStringLiteral("TAKEN")}), 1);
    EXPECT_TRUE(PendingRecords().empty());

    // A stored patient keeps its own ID.
    CPatientEditor edit(&db_);
    // The uniqueness check leaves out the row being edited, so saving with its own ID "IE-7" is
    // accepted.
    edit.SetEditedId(sean);
    edit.Prepare(kToday);
    edit.m_Year = 1970;
    EXPECT_FALSE(edit.Save().has_value());
}

// A database that keeps the patient ID unique refuses an insert whose ID another workstation
// stored between the editor's check and its insert: the user is told that the ID is taken, and
// the insert is not kept for the next start, which would only be refused again.
TEST_P(PatientTest, AnInsertRefusedForATakenPatientIdSaysSoAndIsNotKept)
{
    // The unique index makes the engine itself refuse a duplicate, and the trigger inserts the
    // same patient ID just before the editor's insert. Together they make the insert collide after
    // the editor's own check has passed.
    Sql(QStringLiteral("CREATE UNIQUE INDEX test_unique_dni ON Pacientes (dni)"));
    // On SQLite, recursive triggers are off by default, so the trigger's own insert does not fire
    // it again.
    if (GetParam() == DatabaseEngine::SQLite) {
        Sql(QStringLiteral("CREATE TRIGGER test_same_moment BEFORE INSERT ON Pacientes BEGIN "
                           "INSERT INTO Pacientes (nombre, apellido, dni) VALUES ('Other', 'Workstation', NEW.dni); END"));
    } else {
        // On PostgreSQL, pg_trigger_depth() = 1 limits the extra insert to the outer statement.
        // Without it, the trigger's insert would fire the trigger again without end.
        Sql(QStringLiteral("CREATE OR REPLACE FUNCTION zave_same_moment() RETURNS trigger AS $$ BEGIN "
                           "IF pg_trigger_depth() = 1 THEN "
                           "INSERT INTO Pacientes (nombre, apellido, dni) VALUES ('Other', 'Workstation', NEW.dni); "
                           "END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
        Sql(QStringLiteral("CREATE TRIGGER test_same_moment BEFORE INSERT ON Pacientes FOR EACH ROW "
                           "EXECUTE FUNCTION zave_same_moment()"));
    }
    CPatientEditor editor(&db_);
    editor.Prepare(kToday);
    FillPatient(editor);
    const auto refusal = editor.Save();
    ASSERT_TRUE(refusal.has_value());
    // The other row went with the refused statement: nobody to name.
    EXPECT_EQ(refusal->message, QStringLiteral("The patient ID \"IE-7\" is already taken by another patient.\n"
                                               "Please enter another patient ID."));
    EXPECT_EQ(refusal->controlId, 1086);
    // No row is left because the trigger's insert was undone along with the refused statement.
    EXPECT_EQ(Count(QStringLiteral("Pacientes")), 0);
    EXPECT_TRUE(PendingRecords().empty());
}

// CheckLimits works on the box values alone, without Prepare or the database. Each case first
// shows that the filled editor passes, then goes one past a limit: an ID of 21 characters, a first
// name of 31, a city of 26, an insurance of 51, the year 1849 or the month 13.
TEST_P(PatientTest, LimitsOfTheBoxesAreCheckedWhenTheControlsAreRead)
{
    const struct {
        void (*change)(CPatientEditor&);
        int control;
        const char* message;
    } cases[] = {
        {[](CPatientEditor& e) { e.m_IdText = QString(21, u'x'); }, 1086, "Please enter no more than 20 characters."},
        {[](CPatientEditor& e) { e.m_FirstName = QString(31, u'x'); }, 1071, "Please enter no more than 30 characters."},
        {[](CPatientEditor& e) { e.m_City = QString(26, u'x'); }, 1220, "Please enter no more than 25 characters."},
        {[](CPatientEditor& e) { e.m_Insurance = QString(51, u'x'); }, 1832, "Please enter no more than 50 characters."},
        {[](CPatientEditor& e) { e.m_Year = 1849; }, 1164, "Please enter an integer between 1850 and 3000."},
        {[](CPatientEditor& e) { e.m_Month = 13; }, 1114, "Please enter an integer between 1 and 12."},
    };
    for (const auto& c : cases) {
        CPatientEditor editor(&db_);
        FillPatient(editor);
        ASSERT_FALSE(editor.CheckLimits().has_value());
        c.change(editor);
        const auto refusal = editor.CheckLimits();
        ASSERT_TRUE(refusal.has_value()) << c.control;
        EXPECT_EQ(refusal->controlId, c.control);
        EXPECT_EQ(refusal->message, QString::fromLatin1(c.message));
    }
    // An attendant's city takes 30 characters, a patient's 25.
    COperatorEditor attendant(&db_);
    // Thirty characters would exceed the patient's city limit of 25, but here they pass.
    attendant.m_City = QString(30, u'x');
    EXPECT_FALSE(attendant.CheckLimits().has_value());
}

// With inserts refused, each failed Save writes the insert to the pending file. The second failure
// must replace the first entry instead of adding another one.
TEST_P(PatientTest, RefusedInsertWaitsInThePendingFileOnceAndARetryReplacesIt)
{
    RefuseInserts(QStringLiteral("Pacientes"));
    CPatientEditor editor(&db_);
    editor.Prepare(kToday);
    FillPatient(editor);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto refusal = editor.Save();
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->message, Message(kStrPatientInsertError));
    }
    std::vector<PendingRecord> pending = PendingRecords();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].statement, QStringLiteral("InsertPatient"));
    // The entry keeps all 15 bound values in statement order. Index 1 holds the family name and
    // index 13 the birth date as a date-time.
    ASSERT_EQ(pending[0].values.size(), 15u);
    EXPECT_EQ(pending[0].values[1].value.toString(), QStringLiteral("O'Neill"));
    EXPECT_EQ(pending[0].values[13].value.toDateTime().date(), QDate(1960, 3, 25));

    // The database takes the retry: the patient is there once and nothing waits any more.
    AcceptInserts(QStringLiteral("Pacientes"));
    // A successful retry takes its entry out of the pending file. A replay then has nothing to
    // run, and the patient exists once, not twice.
    ASSERT_FALSE(editor.Save().has_value());
    EXPECT_TRUE(PendingRecords().empty());
    EXPECT_EQ(ReplayPendingSql(db_).executed, 0);
    EXPECT_EQ(Count(QStringLiteral("Pacientes")), 1);
}

// OK again writes nothing while the earlier entry may still wait in the pending file, as the
// next start would add the person a second time: the user is told, and the start adds it once.
TEST_P(PatientTest, RetryWhoseEntryCannotBeTakenOutOfThePendingFileAddsThePersonOnce)
{
    RefuseInserts(QStringLiteral("Pacientes"));
    CPatientEditor editor(&db_);
    editor.Prepare(kToday);
    FillPatient(editor);
    ASSERT_TRUE(editor.Save().has_value());
    ASSERT_EQ(PendingRecords().size(), 1u);
    // Bytes that are no record: the file is not rewritten without them.
    std::ofstream(db_.PendingFile().Path(), std::ios::app | std::ios::binary) << "damaged";
    AcceptInserts(QStringLiteral("Pacientes"));

    // The retry is refused with the two messages joined by a newline, and it inserts nothing. The
    // replay then adds the patient exactly once.
    const auto refusal = editor.Save();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->message, Message(kStrEntryNotWithdrawn) + u'\n' + Message(kStrEntryWaitsForStart));
    EXPECT_EQ(Count(QStringLiteral("Pacientes")), 0);
    EXPECT_EQ(ReplayPendingSql(db_).executed, 1);
    EXPECT_EQ(Count(QStringLiteral("Pacientes")), 1);
}

TEST_P(PatientTest, RefusedPatientIsAddedAtTheNextStart)
{
    RefuseInserts(QStringLiteral("Pacientes"));
    {
        CPatientEditor editor(&db_);
        editor.Prepare(kToday);
        FillPatient(editor);
        ASSERT_TRUE(editor.Save().has_value());
    }  // the user cancels the editor
    AcceptInserts(QStringLiteral("Pacientes"));
    // The replay runs the one queued insert with its stored values, including the quoted family
    // name and insurance, and then empties the file.
    EXPECT_EQ(ReplayPendingSql(db_).executed, 1);
    QSqlQuery row = Sql(QStringLiteral("SELECT apellido, secure, nacimiento FROM Pacientes WHERE dni = ?"),
                        {QStringLiteral("IE-7")});
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString(), QStringLiteral("O'Neill"));
    EXPECT_EQ(row.value(1).toString(), QStringLiteral("Salud d'Or"));
    EXPECT_TRUE(PendingRecords().empty());
}

TEST_P(PatientTest, RefusedUpdateQueuesNothing)
{
    const int id = AddPatient(QStringLiteral("Ana"), QStringLiteral("Ruiz"), QStringLiteral("A-1"));
    CPatientEditor editor(&db_);
    editor.SetEditedId(id);
    editor.Prepare(kToday);
    editor.m_Year = 1970;  // the row has no birth date: the boxes show today, which is refused first
    // Wider than the column: the database refuses it.
    editor.m_Insurance = QString(60, u'x');
    const auto refusal = editor.Save();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->message, Message(kStrPatientUpdateError));
    EXPECT_TRUE(PendingRecords().empty());
}

TEST_P(PatientTest, StoredValuesReadBackAsTheEditorShowsThem)
{
    const int id = AddPatient(QStringLiteral("Eva"), QStringLiteral("Paz"), QStringLiteral("E-1"));
    // A lower-case letter written directly into the column is still read as "Female".
    Sql(QStringLiteral("UPDATE Pacientes SET sexo = 'f' WHERE ID = ?"), {id});
    TPatientData read;
    ASSERT_TRUE(CDB_Pacientes(&db_).GetPatientData2(id, &read));
    EXPECT_EQ(read.sex, QStringLiteral("Female"));
    EXPECT_EQ(read.profession, QString());
    // An id with no row makes GetPatientData2 return false.
    EXPECT_FALSE(CDB_Pacientes(&db_).GetPatientData2(id + 100, &read));

    // A stored patient without a birth date shows today; a missing one shows the zero date.
    CPatientEditor stored(&db_);
    stored.SetEditedId(id);
    stored.Prepare(kToday);
    EXPECT_EQ(QDate(stored.m_Year, stored.m_Month, stored.m_Day), kToday);
    EXPECT_FALSE(stored.ReadFailed());
    CPatientEditor missing(&db_);
    missing.SetEditedId(id + 100);
    // Prepare throws for a missing row after setting the date boxes, so the editor is left with
    // empty names and that date.
    EXPECT_THROW(missing.Prepare(kToday), CDBException);
    EXPECT_EQ(QDate(missing.m_Year, missing.m_Month, missing.m_Day), QDate(1899, 12, 30));
    EXPECT_TRUE(missing.m_FamilyName.isEmpty());
    // What could not be read is never written over: OK is refused and no row changes.
    EXPECT_TRUE(missing.ReadFailed());
    // The boxes are filled as if to save, yet ReadFailed makes Save refuse before any write, so
    // the patient ID X-9 never appears.
    FillPatient(missing, QStringLiteral("X-9"));
    const std::optional<EditorRefusal> refusal = missing.Save();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->message, Message(kStrRecordNotRead));
    EXPECT_EQ(Count(QStringLiteral("Pacientes"), QStringLiteral("dni = 'X-9'")), 0);
}

TEST_P(PatientTest, AutomaticIdsFollowTheLargestRowIdForNewPeopleOnly)
{
    CDB_NextID next(&db_);
    // On the empty patient table the next id is 0. For Estudios the call returns -1.
    EXPECT_EQ(next.GetNextID(QStringLiteral("Pacientes")), 0);
    EXPECT_EQ(next.GetNextID(QStringLiteral("Estudios")), -1);
    const int id = AddPatient(QStringLiteral("Ana"), QStringLiteral("Ruiz"), QStringLiteral("A-1"));
    EXPECT_EQ(next.GetNextID(QStringLiteral("Pacientes")), id + 1);

    CPatientEditor automatic(&db_);
    // With automatic ids on, a new person's ID is the prefix followed by the next id. For example,
    // after a first row with id n, it becomes "PAT-" followed by n+1.
    automatic.SetAutoId(TRUE, QStringLiteral("PAT-"));
    automatic.Prepare(kToday);
    EXPECT_EQ(automatic.m_IdText, QStringLiteral("PAT-%1").arg(id + 1));
    CPatientEditor edit(&db_);
    edit.SetAutoId(TRUE, QStringLiteral("PAT-"));
    // An edited person keeps its stored ID even with automatic ids on.
    edit.SetEditedId(id);
    edit.Prepare(kToday);
    EXPECT_EQ(edit.m_IdText, QStringLiteral("A-1"));

    const int attendant = AddOperator(QStringLiteral("Luis"), QStringLiteral("Gil"), QStringLiteral("O-1"));
    COperatorEditor newAttendant(&db_);
    newAttendant.SetAutoId(TRUE, QStringLiteral("OP"));
    newAttendant.Prepare(kToday);
    // The attendant's ID follows the largest id in the attendants' own table, not the patients'.
    EXPECT_EQ(newAttendant.m_IdText, QStringLiteral("OP%1").arg(attendant + 1));
}

// Empty filters list everyone. Otherwise each filter matches ignoring case, apostrophes and
// accents: "munoz" finds Muñoz, "JOSE" finds José, and "pt" matches the ID PT-2. A lone "%"
// matches nobody.
TEST_P(PatientTest, SearchesMatchWithoutRegardToCaseQuotesOrAccents)
{
    AddPatient(QStringLiteral("Sean"), QStringLiteral("O'Neill"), QStringLiteral("IE-7"));
    AddPatient(QStringLiteral("José"), QStringLiteral("Muñoz"), QStringLiteral("ES-1"));
    AddPatient(QStringLiteral("João"), QStringLiteral("Conceição"), QStringLiteral("PT-2"));
    EXPECT_EQ(ListPatients(&db_).size(), 3u);
    // Collects only the display names, which come back as "Family, First".
    auto names = [&](const char* first, const char* family, const char* id) {
        QStringList found;
        for (const PersonRow& row : SearchPatients(&db_, QString::fromUtf8(first), QString::fromUtf8(family),
                                                   QString::fromUtf8(id)))
            found << row.name;
        return found;
    };
    EXPECT_EQ(names("", "", "").size(), 3);
    EXPECT_EQ(names("", "o'nei", ""), QStringList{QStringLiteral("O'Neill, Sean")});
    EXPECT_EQ(names("JOSE", "munoz", ""), QStringList{QStringLiteral("Muñoz, José")});
    EXPECT_EQ(names("joão", "", "pt"), QStringList{QStringLiteral("Conceição, João")});
    EXPECT_TRUE(names("%", "", "").isEmpty());

    AddOperator(QStringLiteral("Inês"), QStringLiteral("D'Ávila"), QStringLiteral("OP-1"));
    AddOperator(QStringLiteral("Luis"), QStringLiteral("Gil"), QStringLiteral("OP-2"));
    EXPECT_EQ(ListOperators(&db_).size(), 2u);
    // The same matching applies to attendants: "ines" finds Inês and "d'avila" finds D'Ávila.
    const auto found = SearchOperators(&db_, QStringLiteral("ines"), QStringLiteral("d'avila"), QString());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, QStringLiteral("D'Ávila, Inês"));
    EXPECT_EQ(found[0].dni, QStringLiteral("OP-1"));
}

// Runs once per engine, as instantiated below.
class AttendantTest : public UiDatabaseTest {};

// A new attendant's title box starts on the first title. The title is stored by id and the sex as
// one letter. GetOperatorNameStraight joins title, first name and family name with spaces.
TEST_P(AttendantTest, NewAttendantIsStoredWithItsTitleAndEditedInPlace)
{
    const int dr = AddTitle(QStringLiteral("Dr."));
    AddTitle(QStringLiteral("Lic."));
    COperatorEditor editor(&db_);
    editor.Prepare(kToday);
    EXPECT_EQ(editor.m_Title, QStringLiteral("Dr."));  // the first title
    editor.m_IdText = QStringLiteral("OP-9");
    editor.m_FirstName = QStringLiteral("Inês");
    editor.m_FamilyName = QStringLiteral("D'Ávila");
    // Thirty characters are the attendant's city limit and are accepted.
    editor.m_City = QString(30, u'c');
    editor.m_Sex = QStringLiteral("Female");
    editor.m_Day = 5;
    editor.m_Month = 3;
    editor.m_Year = 1970;
    ASSERT_FALSE(editor.Save().has_value());

    QSqlQuery row = Sql(QStringLiteral("SELECT ID, titulo_id, sexo FROM Operadores WHERE dni = ?"), {QStringLiteral("OP-9")});
    ASSERT_TRUE(row.next());
    const int id = row.value(0).toInt();
    EXPECT_EQ(row.value(1).toInt(), dr);
    EXPECT_EQ(row.value(2).toString(), QStringLiteral("F"));
    CDB_OnlyTheOperatorName names(&db_);
    EXPECT_EQ(names.GetOperatorNameStraight(id), QStringLiteral("Dr. Inês D'Ávila"));

    TOperatorData read;
    ASSERT_TRUE(CDB_Operadores(&db_).GetOperatorData(id, &read));
    EXPECT_EQ(read.title, QStringLiteral("Dr."));
    EXPECT_EQ(read.sex, QStringLiteral("Female"));
    EXPECT_EQ(read.birthDate.date(), QDate(1970, 3, 5));

    // OK without changes writes the same values back to the same row.
    COperatorEditor edit(&db_);
    edit.SetEditedId(id);
    edit.Prepare(kToday);
    ASSERT_FALSE(edit.Save().has_value());
    TOperatorData again;
    ASSERT_TRUE(CDB_Operadores(&db_).GetOperatorData(id, &again));
    EXPECT_EQ(again.familyName, read.familyName);
    EXPECT_EQ(again.titleId, dr);
    EXPECT_EQ(again.birthDate, read.birthDate);
    EXPECT_EQ(Count(QStringLiteral("Operadores")), 1);
}

TEST_P(AttendantTest, AttendantWithoutTitleOrBirthDateKeepsThem)
{
    AddTitle(QStringLiteral("Dr."));
    // The last argument stores title id 0, which matches no title.
    const int id = AddOperator(QStringLiteral("Luis"), QStringLiteral("Gil"), QStringLiteral("OP-1"), 0);
    CDB_OnlyTheOperatorName names(&db_);
    // With no title, the straight form is empty, while GetOperatorName still gives "Family,
    // First".
    EXPECT_EQ(names.GetOperatorNameStraight(id), QString());
    EXPECT_EQ(names.GetOperatorName(id), QStringLiteral("Gil, Luis"));

    COperatorEditor edit(&db_);
    edit.SetEditedId(id);
    edit.Prepare(kToday);
    EXPECT_EQ(QDate(edit.m_Year, edit.m_Month, edit.m_Day), QDate::currentDate());
    EXPECT_EQ(edit.m_Age, QStringLiteral("0 years"));
    // No title is selected for id 0, and saving keeps the 0 instead of switching to the first
    // title.
    EXPECT_EQ(edit.m_TitleIndex, -1);
    ASSERT_FALSE(edit.Save().has_value());
    QSqlQuery row = Sql(QStringLiteral("SELECT titulo_id FROM Operadores WHERE ID = ?"), {id});
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toInt(), 0);
}

TEST_P(AttendantTest, RefusedInsertWaitsInThePendingFile)
{
    // An attendant's refused insert follows the same path as a patient's: it is queued under its
    // own statement name and added by the replay.
    RefuseInserts(QStringLiteral("Operadores"));
    COperatorEditor editor(&db_);
    editor.Prepare(kToday);
    editor.m_IdText = QStringLiteral("OP-1");
    editor.m_FirstName = QStringLiteral("Luis");
    editor.m_FamilyName = QStringLiteral("O'Hara");
    const auto refusal = editor.Save();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->message, Message(kStrOperatorInsertError));
    const auto pending = PendingRecords();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].statement, QStringLiteral("InsertOperator"));
    AcceptInserts(QStringLiteral("Operadores"));
    EXPECT_EQ(ReplayPendingSql(db_).executed, 1);
    EXPECT_EQ(Count(QStringLiteral("Operadores"), QStringLiteral("apellido = ?"), {QStringLiteral("O'Hara")}), 1);
}

// Each fixture runs on both engines, and EngineLabel names each run.
INSTANTIATE_TEST_SUITE_P(Engines, PatientTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), dbtest::EngineLabel);
INSTANTIATE_TEST_SUITE_P(Engines, AttendantTest,
                         ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL), dbtest::EngineLabel);

// AgeText counts whole periods of 365 days. So 364 days give 0 and 365 give 1. From 1 January 1979
// to 10 March 2024 there are 16505 days, and 16505 / 365 gives 45. A birth after today gives 0.
// One year is written with a trailing space.
TEST(PersonRules, AgeCountsWholeYearsOf365Days)
{
    // Switches the texts to English for the duration of the test.
    uitest::EnglishTexts texts;
    const QDate today(2024, 3, 10);
    const struct {
        QDate birth;
        const char* text;
    } cases[] = {
        {today, "0 years"},
        {today.addDays(-364), "0 years"},
        {today.addDays(-365), "1 year "},
        {today.addDays(-730), "2 years"},
        {QDate(1979, 1, 1), "45 years"},
        {today.addDays(10), "0 years"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AgeText(c.birth, today), QString::fromLatin1(c.text)) << c.birth.toString(Qt::ISODate).toStdString();
}

TEST(PersonRules, StepsThatWouldMakeAnImpossibleDateAreRefused)
{
    uitest::EnglishTexts texts;
    // A default-constructed editor has no database, so StepBirthDate is checked on the three box
    // values alone.
    CPatientEditor editor;
    const QDate today(2024, 3, 10);
    auto at = [&](int d, int m, int y) {
        editor.m_Day = d;
        editor.m_Month = m;
        editor.m_Year = y;
    };
    at(31, 1, 2000);
    // A refused step returns false and leaves the field as it was.
    EXPECT_FALSE(editor.StepBirthDate(DateField::Month, 1, today));  // 31 February
    EXPECT_EQ(editor.m_Month, 1);
    at(28, 2, 2023);
    // The 29th exists in February 2024 but not in February 2023.
    EXPECT_FALSE(editor.StepBirthDate(DateField::Day, 1, today));
    at(28, 2, 2024);
    EXPECT_TRUE(editor.StepBirthDate(DateField::Day, 1, today));
    EXPECT_EQ(editor.m_Day, 29);
    at(1, 12, 2000);
    // The month does not wrap from 12 to 13 or to 1.
    EXPECT_FALSE(editor.StepBirthDate(DateField::Month, 1, today));
    at(1, 1, kMinYear);
    EXPECT_FALSE(editor.StepBirthDate(DateField::Year, -1, today));
    at(10, 3, 2022);
    // The step from 10 March 2022 to 10 March 2023 also refreshes m_Age. That date is 366 days
    // before today, since it spans 29 February 2024, and 366 / 365 gives 1.
    EXPECT_TRUE(editor.StepBirthDate(DateField::Year, 1, today));
    EXPECT_EQ(editor.m_Age, QStringLiteral("1 year "));
}

}  // namespace
