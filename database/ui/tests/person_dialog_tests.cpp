// The patient and attendant editors and searches, offscreen.

#include "dialog_fixture.h"

#include "zave/database/ui/person_dialogs.h"
#include "zave/database/ui/professions_dialog.h"
#include "zave/database/ui/texts.h"

#include "zave/docview/wnd.h"
#include "zave/grid/grid_ctrl.h"
#include "zave/resources.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

using uitest::DialogTest;
using zave::docview::FindControl;

// Instantiated for SQLite only, at the end of the file.
class PersonDialogTest : public DialogTest {};

// Because ASSERT_NE is a fatal assertion inside a void helper, it only returns from Type, and the
// calling test goes on.
void Type(QWidget* dialog, int id, const QString& text)
{
    auto* edit = FindControl<QLineEdit>(dialog, id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(text);
}

// The second constructor argument fills the family-name box. An empty table with automatic ids
// gives the ID P-0, and the new person's age starts at zero.
TEST_P(PersonDialogTest, NewPatientIsTypedInAndWritten)
{
    AddProfession(QStringLiteral("Médico"));
    AddProfession(QStringLiteral("Técnico"));
    CNewPatientDlg dialog(nullptr, QStringLiteral("O'Neill"));
    dialog.SetDatabase(&db_);
    dialog.SetAutoId(TRUE, QStringLiteral("P-"));
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New Patient"));
    EXPECT_EQ(FindControl<QLineEdit>(&dialog, 1072)->text(), QStringLiteral("O'Neill"));
    EXPECT_EQ(FindControl<QLineEdit>(&dialog, 1086)->text(), QStringLiteral("P-0"));
    EXPECT_EQ(FindControl<QComboBox>(&dialog, 1087)->currentText(), QStringLiteral("Male"));
    EXPECT_EQ(FindControl<QLabel>(&dialog, 1089)->text(), QStringLiteral("0 years"));
    EXPECT_EQ(FindControl<QLabel>(&dialog, 1099)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    Grab(&dialog, "patient_editor");

    // OK without a first name: the message, and the editor stays open.
    dialog.accept();
    ASSERT_EQ(app_->messages.size(), 1u);
    EXPECT_EQ(QString::fromStdString(app_->messages[0]), zave::dbui::ResText(kStrPatientInsertError));
    EXPECT_EQ(dialog.result(), 0);

    Type(&dialog, 1071, QStringLiteral("Seán"));
    // The birth date left on today is asked for: no patient is 0 years old.
    FindControl<QPushButton>(&dialog, 1)->click();
    ASSERT_EQ(app_->messages.size(), 2u);
    EXPECT_EQ(QString::fromStdString(app_->messages[1]), zave::dbui::ResText(kStrPatientBirthDateMissing));
    EXPECT_EQ(dialog.result(), 0);
    // The up-down steps move the birth date and the age with it; 31 February is never made.
    const QDate today = QDate::currentDate();
    auto* year = FindControl<QSpinBox>(&dialog, 1164);
    // On 29 February the year before has no such day, so this step is refused and the checks on
    // the year and the age are skipped.
    year->stepBy(-1);
    if (!(today.month() == 2 && today.day() == 29)) {
        EXPECT_EQ(year->value(), today.year() - 1);
        EXPECT_EQ(FindControl<QLabel>(&dialog, 1089)->text(), QStringLiteral("1 year "));
    }
    auto* day = FindControl<QSpinBox>(&dialog, 1162);
    auto* month = FindControl<QSpinBox>(&dialog, 1114);
    day->setValue(31);
    month->setValue(1);
    // With the day on 31, stepping from January to February would make an impossible date, so the
    // month stays at 1.
    month->stepBy(1);
    EXPECT_EQ(month->value(), 1);
    day->setValue(15);
    // Index 1 is Técnico, since Médico is listed first.
    FindControl<QComboBox>(&dialog, 1084)->setCurrentIndex(1);
    FindControl<QPushButton>(&dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetName(), QStringLiteral("O'Neill, Seán"));
    EXPECT_EQ(dialog.GetPatientId(), QStringLiteral("P-0"));
    TPatientData stored;
    QSqlQuery row = Sql(QStringLiteral("SELECT ID FROM Pacientes WHERE dni = 'P-0'"));
    ASSERT_TRUE(row.next());
    ASSERT_TRUE(CDB_Pacientes(&db_).GetPatientData2(row.value(0).toInt(), &stored));
    EXPECT_EQ(stored.firstName, QStringLiteral("Seán"));
    EXPECT_EQ(stored.profession, QStringLiteral("Técnico"));
}

TEST_P(PersonDialogTest, ProfessionAddedFromTheEditorIsListedOnceAndChosen)
{
    AddProfession(QStringLiteral("Médico"));
    CNewPatientDlg dialog;
    dialog.SetDatabase(&db_);
    dialog.OnInitDialog();
    dialog.show();
    // The lambda runs on the professions dialog that clicking button 1095 opens modally. It adds
    // Enfermera, selects a row and confirms. Afterwards the patient editor's list must hold each
    // profession once, with the new one selected.
    WhenModalOpens(&dialog, [this](QWidget* modal) {
        auto* professions = dynamic_cast<CSearchProfession*>(modal);
        ASSERT_NE(professions, nullptr);
        FindControl<QLineEdit>(modal, 1124)->setText(QStringLiteral("Enfermera"));
        FindControl<QPushButton>(modal, 1195)->click();
        ClickCell(professions->GetGrid(), 2, 0);
        FindControl<QPushButton>(modal, 1)->click();
    });
    FindControl<QPushButton>(&dialog, 1095)->click();
    auto* combo = FindControl<QComboBox>(&dialog, 1084);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Enfermera"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Médico"));
}

TEST_P(PersonDialogTest, StoredAttendantIsShownEditedAndWrittenBack)
{
    AddTitle(QStringLiteral("Dr."));
    const int lic = AddTitle(QStringLiteral("Lic."));
    const int id = AddOperator(QStringLiteral("Inês"), QStringLiteral("D'Ávila"), QStringLiteral("OP-1"), lic);
    CNewOperatorDlg dialog;
    dialog.SetDatabase(&db_);
    dialog.Editor().SetEditedId(id);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Attendant Information"));
    // The stored title id is shown as the selected title, not as the first one in the list.
    EXPECT_EQ(FindControl<QComboBox>(&dialog, 1076)->currentText(), QStringLiteral("Lic."));
    EXPECT_EQ(FindControl<QLineEdit>(&dialog, 1085)->toolTip(),
              QStringLiteral("This must be a unique combination of numbers and letters"));
    // The box's length limit matches the attendant's 30-character city rule.
    EXPECT_EQ(FindControl<QLineEdit>(&dialog, 1222)->maxLength(), 30);
    Grab(&dialog, "attendant_editor");

    Type(&dialog, 1222, QStringLiteral("São Paulo"));
    // Only the city changes, and the title id and family name must come back as they were stored.
    FindControl<QPushButton>(&dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    TOperatorData stored;
    ASSERT_TRUE(CDB_Operadores(&db_).GetOperatorData(id, &stored));
    EXPECT_EQ(stored.city, QStringLiteral("São Paulo"));
    EXPECT_EQ(stored.titleId, lic);
    EXPECT_EQ(stored.familyName, QStringLiteral("D'Ávila"));
}

TEST_P(PersonDialogTest, PatientSearchListsEveryoneAndNarrowsBySearch)
{
    AddPatient(QStringLiteral("Sean"), QStringLiteral("O'Neill"), QStringLiteral("IE-7"));
    AddPatient(QStringLiteral("José"), QStringLiteral("Muñoz"), QStringLiteral("ES-1"));
    AddPatient(QStringLiteral("Ana"), QStringLiteral("Ruiz"), QStringLiteral("ES-2"));
    CSearchPatient dialog;
    dialog.SetDatabase(&db_);
    dialog.OnInitDialog();
    CGridCtrl* grid = dialog.GetGrid();
    // The grid has a header row plus one row per patient, so three patients give four rows.
    ASSERT_EQ(grid->GetRowCount(), 4);
    EXPECT_EQ(grid->GetItemText(0, 0), "ID");
    EXPECT_EQ(grid->GetItemText(0, 1), "Name");
    EXPECT_EQ(grid->GetColumnWidth(1), 250);
    Grab(&dialog, "patient_search");

    // Control 1128 is the family-name filter. The uppercase, accent-free "MUNOZ" narrows the grid
    // to the header and Muñoz's row.
    Type(&dialog, 1128, QStringLiteral("MUNOZ"));
    FindControl<QPushButton>(&dialog, 1125)->click();
    ASSERT_EQ(grid->GetRowCount(), 2);
    ClickCell(grid, 1, 1);
    FindControl<QPushButton>(&dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetSelectedName(), QStringLiteral("Muñoz, José"));
    EXPECT_EQ(dialog.GetSelectedId(), QStringLiteral("ES-1"));
}

TEST_P(PersonDialogTest, AttendantSearchWithoutASelectedRowChoosesNobody)
{
    AddOperator(QStringLiteral("Inês"), QStringLiteral("D'Ávila"), QStringLiteral("OP-1"));
    AddOperator(QStringLiteral("Luis"), QStringLiteral("Gil"), QStringLiteral("OP-2"));
    CSearchOperDlg dialog;
    dialog.SetDatabase(&db_);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Attendant Search "));
    Grab(&dialog, "attendant_search");
    Type(&dialog, 1124, QStringLiteral("ines"));
    Type(&dialog, 1128, QStringLiteral("d'av"));
    FindControl<QPushButton>(&dialog, 1125)->click();
    // The filters leave the header and one row, with the patient ID in column 0.
    ASSERT_EQ(dialog.GetGrid()->GetRowCount(), 2);
    EXPECT_EQ(dialog.GetGrid()->GetItemText(1, 0), "OP-1");
    // No row was clicked, so OK still accepts but returns an empty name and ID.
    FindControl<QPushButton>(&dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.GetSelectedName().isEmpty());
    EXPECT_TRUE(dialog.GetSelectedId().isEmpty());
}

// Keys typed into a box, one by one, as the user types them.
void TypeKeys(QWidget* box, const QString& keys)
{
    // Each character is sent as its own press and release, with the character's code point as the
    // key code. For digits this matches Qt's key codes. sendEvent delivers each event before it
    // returns.
    for (const QChar key : keys) {
        const int code = key.unicode();
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString(key));
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, QString(key));
        QCoreApplication::sendEvent(box, &press);
        QCoreApplication::sendEvent(box, &release);
    }
}

// The age follows a birth date as it is typed, before OK: the year, then the month; a date that
// cannot be leaves the age as it was.
TEST_P(PersonDialogTest, TheAgeFollowsATypedBirthDateAtOnce)
{
    CNewPatientDlg dialog;
    dialog.SetDatabase(&db_);
    dialog.OnInitDialog();
    // The dialog is shown and settled so that focus and key events reach the spin boxes.
    dialog.show();
    Settle();
    auto* day = FindControl<QSpinBox>(&dialog, 1162);
    auto* month = FindControl<QSpinBox>(&dialog, 1114);
    auto* year = FindControl<QSpinBox>(&dialog, 1164);
    auto* age = FindControl<QLabel>(&dialog, 1089);
    ASSERT_TRUE(day && month && year && age);
    // Day and month start at 1 January, so each typed year gives a valid date at once.
    day->setValue(1);
    month->setValue(1);
    const QDate today = QDate::currentDate();
    const auto typed = [&](QSpinBox* box, const QString& keys) {
        box->setFocus();
        // Selecting all first makes the typed keys replace the value instead of adding to it.
        box->selectAll();
        TypeKeys(box, keys);
    };
    typed(year, QString::number(today.year() - 40));
    EXPECT_EQ(year->value(), today.year() - 40);
    EXPECT_EQ(age->text(), AgeText(QDate(today.year() - 40, 1, 1), today));
    typed(month, QStringLiteral("12"));
    typed(day, QStringLiteral("31"));
    EXPECT_EQ(age->text(), AgeText(QDate(today.year() - 40, 12, 31), today));
    // 31 February is no date: the age stays.
    const QString before = age->text();
    // With the day at 31, the month box accepts 2, but the age is not recalculated for a date that
    // does not exist.
    typed(month, QStringLiteral("2"));
    EXPECT_EQ(month->value(), 2);
    EXPECT_EQ(age->text(), before);
    dialog.reject();
}

// Editing a stored person, the note says only that the fields in red are required, in every
// language: nothing of a new person that would not be created. A new person's editor says so.
TEST_P(PersonDialogTest, AStoredPersonsEditorSaysNothingOfANewPerson)
{
    // Each entry names a text library and the expected notes. The new-patient note is checked only
    // by its start, and the stored person's note must be exactly the required-fields sentence.
    const struct {
        const char* library;
        const char* newPatient;  // how the note over a new patient begins
        const char* stored;      // the note over a stored person
    } languages[] = {
        {"ZAVE-Eng", "All fields in red are required. A new Patient", "All fields in red are required."},
        {"ZAVE-Esp", "Los campos en rojo son obligatorios. No se creará", "Los campos en rojo son obligatorios."},
        {"ZAVE-Por", "Os campos em vermelho são obrigatórios. O novo paciente", "Os campos em vermelho são obrigatórios."},
    };
    const int patient = AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QStringLiteral("BR-9"));
    const int attendant = AddOperator(QStringLiteral("Eva"), QStringLiteral("Paz"), QStringLiteral("OP-1"));
    // Word-wrapped labels are taken to be the editor's notes.
    const auto notes = [](QWidget* dialog) {
        QStringList texts;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->wordWrap())
                texts << label->text();
        return texts;
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.library);
        // Switches the texts to the given library for one pass of the loop.
        const uitest::TextsOf texts(language.library);
        CNewPatientDlg fresh;
        fresh.SetDatabase(&db_);
        fresh.OnInitDialog();
        ASSERT_EQ(notes(&fresh).size(), 1);
        EXPECT_TRUE(notes(&fresh).front().startsWith(QString::fromUtf8(language.newPatient))) << notes(&fresh).front().toStdString();
        CNewPatientDlg stored;
        stored.SetDatabase(&db_);
        stored.Editor().SetEditedId(patient);
        stored.OnInitDialog();
        EXPECT_EQ(notes(&stored), QStringList{QString::fromUtf8(language.stored)});
        CNewOperatorDlg storedAttendant;
        storedAttendant.SetDatabase(&db_);
        storedAttendant.Editor().SetEditedId(attendant);
        storedAttendant.OnInitDialog();
        EXPECT_EQ(notes(&storedAttendant), QStringList{QString::fromUtf8(language.stored)});
    }
    // No message box is expected for any language or editor.
    EXPECT_TRUE(app_->messages.empty()) << app_->messages.front();
}

// A list the editor cannot read is told over the editor once it is up, with the database's
// words, and not through the program's database reports; the rest of the editor is ready.
TEST_P(PersonDialogTest, ListThatCannotBeReadIsToldOverTheEditorOnceItIsUp)
{
    // With the titles table gone, reading the title list fails.
    Sql(QStringLiteral("DROP TABLE Titulos"));
    CNewOperatorDlg dialog;
    dialog.SetDatabase(&db_);
    dialog.OnInitDialog();
    // Nothing is reported while the dialog is set up. The other controls still get their defaults:
    // sex Male and this year in the year box.
    EXPECT_TRUE(app_->messages.empty());
    EXPECT_EQ(FindControl<QComboBox>(&dialog, 1076)->count(), 0);
    EXPECT_EQ(FindControl<QComboBox>(&dialog, 1075)->currentText(), QStringLiteral("Male"));
    EXPECT_EQ(FindControl<QSpinBox>(&dialog, 1121)->value(), QDate::currentDate().year());
    dialog.show();
    Settle();
    // The failure is reported once, after the dialog is shown and settled, and over this dialog.
    ASSERT_EQ(app_->messages.size(), 1u);
    EXPECT_EQ(app_->shownOver.front(), &dialog);
    const std::string& told = app_->messages.front();
    // rfind with position 0 checks that the message begins with the given text. The database's own
    // error text follows the fixed sentence.
    EXPECT_EQ(told.rfind("The titles cannot be read now, so the list of titles is empty.\n\n"
                         "The database reported: no such table: Titulos",
                         0),
              0u)
        << told;
    dialog.reject();
    Settle();
    // Closing the dialog adds no message, and the program's database reports receive nothing.
    EXPECT_EQ(app_->messages.size(), 1u);
    EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().toStdString();
}

// The dialogs run on SQLite only.
INSTANTIATE_TEST_SUITE_P(SQLite, PersonDialogTest, ::testing::Values(DatabaseEngine::SQLite), dbtest::EngineLabel);

}  // namespace
