// The professions, study text, findings and institution dialogs, offscreen.

#include "dialog_fixture.h"

#include "zave/database/ui/findings_dialogs.h"
#include "zave/database/ui/institution_dialogs.h"
#include "zave/database/ui/professions_dialog.h"
#include "zave/database/ui/study_text_dialogs.h"

#include "zave/docview/wnd.h"
#include "zave/grid/grid_ctrl.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

namespace {

using uitest::DialogTest;
using zave::docview::FindControl;

// Adds nothing to DialogTest. It gives the parameterised suite its own name, which is instantiated
// on SQLite only.
class ListDialogTest : public DialogTest {};

// A missing button is reported together with its id, and null is returned.
QPushButton* ButtonOf(QWidget* dialog, int id)
{
    auto* button = FindControl<QPushButton>(dialog, id);
    EXPECT_NE(button, nullptr) << id;
    return button;
}

TEST_P(ListDialogTest, ProfessionsAreAddedRenamedAndPicked)
{
    // Seven names plus the header row make the 8 rows asserted below.
    for (const char* name : {"Médico", "Abogada", "Docente", "Enfermero", "Ingeniera", "Jubilado", "Comerciante"})
        AddProfession(QString::fromUtf8(name));
    CSearchProfession dialog;
    dialog.SetDatabase(&db_);
    dialog.OnInitDialog();
    CGridCtrl* grid = dialog.GetGrid();
    ASSERT_EQ(grid->GetRowCount(), 8);
    EXPECT_EQ(grid->GetItemText(0, 0), "Name");
    // With no row selected, Add (1195) is enabled and Modify (1524) is not.
    EXPECT_TRUE(ButtonOf(&dialog, 1195)->isEnabled());
    EXPECT_FALSE(ButtonOf(&dialog, 1524)->isEnabled());
    EXPECT_EQ(ButtonOf(&dialog, 1195)->text(), QStringLiteral("Add"));

    auto* edit = FindControl<QLineEdit>(&dialog, 1124);
    EXPECT_EQ(edit->maxLength(), 50);
    edit->setText(QStringLiteral("Técnico d'obra"));
    // After an add there is one more row, the header caption changes to "Profession" and the edit
    // box is emptied.
    ButtonOf(&dialog, 1195)->click();
    ASSERT_EQ(grid->GetRowCount(), 9);
    EXPECT_EQ(grid->GetItemText(0, 0), "Profession");
    EXPECT_TRUE(edit->text().isEmpty());
    Grab(&dialog, "professions");

    // Rename the new row: click it, Modify shows its name, Save writes the edit.
    ClickCell(grid, 8, 0);
    EXPECT_FALSE(ButtonOf(&dialog, 1195)->isEnabled());
    EXPECT_TRUE(ButtonOf(&dialog, 1524)->isEnabled());
    // The first click loads the name and turns the caption into Save. The second click writes the
    // edit and turns the caption back into Modify.
    ButtonOf(&dialog, 1524)->click();
    EXPECT_EQ(edit->text(), QStringLiteral("Técnico d'obra"));
    EXPECT_EQ(ButtonOf(&dialog, 1524)->text(), QStringLiteral("Save"));
    edit->setText(QStringLiteral("Técnica d'obra"));
    ButtonOf(&dialog, 1524)->click();
    EXPECT_EQ(grid->GetItemText(8, 0), "Técnica d'obra");
    EXPECT_EQ(ButtonOf(&dialog, 1524)->text(), QStringLiteral("Modify"));

    // The header sorts the names; the choice is the row selected after sorting.
    ClickCell(grid, 0, 0);
    EXPECT_EQ(grid->GetItemText(1, 0), "Abogada");
    ClickCell(grid, 1, 0);
    // Button 1 accepts the dialog, and GetProfession then gives the name in the selected row.
    ButtonOf(&dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetProfession(), QStringLiteral("Abogada"));
}

TEST_P(ListDialogTest, PhraseDialogsPickAndAddPhrasesToTheirOwnTables)
{
    Sql(QStringLiteral("INSERT INTO Report (Interpret) VALUES ('Normal ECG')"));
    Sql(QStringLiteral("INSERT INTO Medication (Drugs) VALUES ('Atenolol')"));
    // For each phrase dialog: a factory, the picture name, the expected caption, the ids of its
    // text box, combo and Add button, and the table behind it.
    const struct {
        std::function<std::unique_ptr<CPhraseDlg>()> make;
        const char* picture;
        const char* caption;
        int text, combo, add;
        const char* tableName;
    } dialogs[] = {
        {[] { return std::make_unique<CInterpretDlg>(); }, "interpretation", "ECG Interpretation", 1230, 1530,
         1527, "Report"},
        {[] { return std::make_unique<CMedicationDlg>(); }, "medication", "Medication", 1357, 1534, 1531,
         "Medication"},
        {[] { return std::make_unique<CAditionalInfo>(); }, "additional_information", "Additional Information",
         1399, 1538, 1535, "AditionalInfo"},
    };
    for (const auto& d : dialogs) {
        // Tags every failure in this pass with the dialog's caption.
        SCOPED_TRACE(d.caption);
        std::unique_ptr<CPhraseDlg> dialog = d.make();
        dialog->SetDatabase(&db_);
        // SetText comes before OnInitDialog, so the text box opens showing it.
        dialog->SetText(QStringLiteral("Before"));
        dialog->OnInitDialog();
        EXPECT_EQ(dialog->windowTitle(), QString::fromLatin1(d.caption));
        auto* text = FindControl<QPlainTextEdit>(dialog.get(), d.text);
        auto* combo = FindControl<QComboBox>(dialog.get(), d.combo);
        ASSERT_NE(text, nullptr);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(text->toPlainText(), QStringLiteral("Before"));
        Grab(dialog.get(), d.picture);

        // What is typed stays through a list action.
        text->setPlainText(QStringLiteral("Typed"));
        combo->setEditText(QStringLiteral("Patient's phrase"));
        // Add appends a space and the combo's edit text to the typed text, and inserts the phrase.
        // The combo must then hold as many entries as the table has rows.
        ButtonOf(dialog.get(), d.add)->click();
        EXPECT_EQ(text->toPlainText(), QStringLiteral("Typed Patient's phrase"));
        EXPECT_EQ(Count(QString::fromLatin1(d.tableName)), combo->count());
        // Picking a phrase appends it to the text, which is why the final check uses startsWith.
        if (combo->count() > 1)
            emit combo->activated(0);
        ButtonOf(dialog.get(), 1)->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(dialog->GetText().startsWith(QStringLiteral("Typed Patient's phrase")));
    }
    // Report began with 'Normal ECG', so adding one phrase makes 2. AditionalInfo began empty, so
    // it ends with 1.
    EXPECT_EQ(Count(QStringLiteral("Report")), 2);
    EXPECT_EQ(Count(QStringLiteral("AditionalInfo")), 1);
}

TEST_P(ListDialogTest, TypedTextStaysThroughChoosingAndDeletingAPhrase)
{
    Sql(QStringLiteral("INSERT INTO Report (Interpret) VALUES ('Normal ECG'), ('ST depression')"));
    CInterpretDlg dialog;
    dialog.SetDatabase(&db_);
    dialog.OnInitDialog();
    auto* text = FindControl<QPlainTextEdit>(&dialog, 1230);
    auto* combo = FindControl<QComboBox>(&dialog, 1530);
    text->setPlainText(QStringLiteral("Typed"));
    // The test expects combo index 1 to be 'ST depression'.
    emit combo->activated(1);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Typed ST depression"));
    text->setPlainText(QStringLiteral("Typed again"));
    // Button 1528 deletes the chosen phrase from the table and the combo, and the text box is not
    // touched.
    ButtonOf(&dialog, 1528)->click();
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Typed again"));
    EXPECT_EQ(Count(QStringLiteral("Report")), 1);
    EXPECT_EQ(combo->count(), 1);
}

TEST_P(ListDialogTest, StudyTextCommandsChangeTheTextOnlyThroughOk)
{
    // Both interpretations use the same text control, 1230.
    const struct {
        StudyText which;
        int edit;
    } commands[] = {{StudyText::EcgInterpretation, 1230}, {StudyText::ZaveInterpretation, 1230},
                    {StudyText::Medication, 1357}, {StudyText::AdditionalInformation, 1399}};
    for (const auto& c : commands) {
        for (const int button : {IDOK, IDCANCEL}) {
            QString text = QStringLiteral("Before");
            QString title;
            // EditStudyText runs its dialog modally and blocks, so the driver is registered first.
            // The lambda's references to locals stay valid until the dialog closes.
            WhenModalOpens(nullptr, [&](QWidget* modal) {
                title = modal->windowTitle();
                auto* edit = FindControl<QPlainTextEdit>(modal, c.edit);
                ASSERT_NE(edit, nullptr);
                EXPECT_EQ(edit->toPlainText(), QStringLiteral("Before"));
                edit->setPlainText(QStringLiteral("After"));
                FindControl<QPushButton>(modal, button)->click();
            });
            // The dialog's title is streamed with each check so that a failure names the dialog.
            EXPECT_EQ(EditStudyText(c.which, &db_, text), button == IDOK) << title.toStdString();
            EXPECT_EQ(text, button == IDOK ? QStringLiteral("After") : QStringLiteral("Before")) << title.toStdString();
        }
    }
}

TEST_P(ListDialogTest, ObservationTextIsTakenByOk)
{
    // No database is set: this dialog works from SetText alone.
    CObservationDlg dialog;
    dialog.SetText(QStringLiteral("Ergometría normal"));
    dialog.OnInitDialog();
    auto* edit = FindControl<QPlainTextEdit>(&dialog, 1230);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Ergometría normal"));
    EXPECT_EQ(edit->font().pointSize(), 10);
    Grab(&dialog, "observation");
    edit->setPlainText(QStringLiteral("Ergometría normal.\nSin arritmias."));
    ButtonOf(&dialog, 1)->click();
    EXPECT_EQ(dialog.GetText(), QStringLiteral("Ergometría normal.\nSin arritmias."));
}

TEST_P(ListDialogTest, StudyInformationShowsTheStudyAndHandsBackWhatWasTyped)
{
    CInformationDlg dialog;
    // Going by the checks below, the arguments are name, weight and height, shown in 1632 and
    // 1631.
    dialog.SetStudyValues(QStringLiteral("Dr. D'Arcy"), QStringLiteral("72.5"), QStringLiteral("1.75"));
    dialog.OnInitDialog();
    EXPECT_EQ(FindControl<QLineEdit>(&dialog, 1631)->text(), QStringLiteral("72.5"));
    EXPECT_EQ(FindControl<QLineEdit>(&dialog, 1632)->text(), QStringLiteral("Dr. D'Arcy"));
    Grab(&dialog, "study_information");
    FindControl<QLineEdit>(&dialog, 1631)->setText(QStringLiteral("80 kg"));
    // Cancel (id 2) rejects the dialog and leaves the weight unchanged. OK then takes the edit,
    // and "80 kg" comes back as "80".
    ButtonOf(&dialog, 2)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.GetWeight(), QStringLiteral("72.5"));
    ButtonOf(&dialog, 1)->click();
    EXPECT_EQ(dialog.GetWeight(), QStringLiteral("80"));
    EXPECT_EQ(dialog.GetHeight(), QStringLiteral("1.75"));
}

TEST_P(ListDialogTest, FindingsAreTickedExtendedAndSavedForTheStudy)
{
    // A study of type 1, with two options in category 0 and one in category 4. Only Angina is
    // stored as ticked ('1') for the study.
    const int study = Insert(QStringLiteral("INSERT INTO Estudios (tipo_estudio) VALUES (?)"), {1});
    const int angina = Insert(QStringLiteral("INSERT INTO LaudoOpciones (Nombre, categoria_id, tipo) VALUES (?, 0, 1)"),
                              {QStringLiteral("Angina")});
    Insert(QStringLiteral("INSERT INTO LaudoOpciones (Nombre, categoria_id, tipo) VALUES (?, 0, 1)"),
           {QStringLiteral("Fatigue")});
    Insert(QStringLiteral("INSERT INTO LaudoOpciones (Nombre, categoria_id, tipo) VALUES (?, 4, 1)"),
           {QStringLiteral("Hypertensive")});
    Sql(QStringLiteral("INSERT INTO EstudioLaudo (estudio_id, opcion_id, valor_str) VALUES (?, ?, '1')"), {study, angina});

    CLaudoDlg dialog;
    dialog.SetStudy(&db_, study);
    dialog.OnInitDialog();
    QListWidget* categories = dialog.GetCategoryList();
    ASSERT_EQ(categories->count(), 3);
    EXPECT_EQ(categories->item(1)->text(), QStringLiteral("Blood pressure response"));
    // Page 0 holds tabs. Its first tab lists the category-0 options, with Angina ticked.
    auto* interruptions = static_cast<CLaudoInterrupciones*>(dialog.GetPage(0));
    EXPECT_EQ(interruptions->GetTabs()->count(), 4);
    EXPECT_EQ(interruptions->GetTabs()->tabText(2), QStringLiteral("Pressure"));
    QListWidget* general = interruptions->GetTab(0)->GetList();
    ASSERT_EQ(general->count(), 2);
    EXPECT_EQ(general->item(0)->checkState(), Qt::Checked);
    Grab(&dialog, "findings");

    // Swaps the ticks, then switches to category 1. Only the current page is shown.
    general->item(0)->setCheckState(Qt::Unchecked);
    general->item(1)->setCheckState(Qt::Checked);
    categories->setCurrentRow(1);
    EXPECT_TRUE(dialog.GetPage(1)->isVisible());
    EXPECT_FALSE(dialog.GetPage(0)->isVisible());
    Grab(&dialog, "findings_pressure");

    // A new option of the pressure page, named in the New Tag dialog.
    auto* pressure = static_cast<CLaudoCheckList*>(dialog.GetPage(1));
    // The New Tag button (1278) opens a modal dialog, so its driver is registered before the
    // click.
    WhenModalOpens(&dialog, [](QWidget* modal) {
        FindControl<QLineEdit>(modal, 1018)->setText(QStringLiteral("Patient's drop"));
        FindControl<QPushButton>(modal, 1)->click();
    });
    ButtonOf(pressure, 1278)->click();
    // Hypertensive plus the new option make two entries.
    ASSERT_EQ(pressure->GetList()->count(), 2);
    EXPECT_EQ(pressure->GetList()->item(1)->text(), QStringLiteral("Patient's drop"));

    ButtonOf(&dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // One row is written per option: Angina, Fatigue, Hypertensive and "Patient's drop" make 4.
    // Only Fatigue is stored as '1', and Angina is now '0'.
    EXPECT_EQ(Count(QStringLiteral("EstudioLaudo"), QStringLiteral("estudio_id = ?"), {study}), 4);
    EXPECT_EQ(Count(QStringLiteral("EstudioLaudo"), QStringLiteral("estudio_id = ? AND valor_str = '1'"), {study}), 1);
    EXPECT_EQ(Count(QStringLiteral("EstudioLaudo"), QStringLiteral("opcion_id = ? AND valor_str = '0'"), {angina}), 1);
}

TEST_P(ListDialogTest, FindingsOptionIsDeletedAfterTheQuestion)
{
    // A category-5 option, which is listed on page 2.
    Insert(QStringLiteral("INSERT INTO LaudoOpciones (Nombre, categoria_id, tipo) VALUES (?, 5, 1)"),
           {QStringLiteral("Chronotropic incompetence")});
    CLaudoDlg dialog;
    dialog.SetStudy(&db_, -1);
    dialog.OnInitDialog();
    auto* rate = static_cast<CLaudoCheckList*>(dialog.GetPage(2));
    // A study without an id takes no check marks: nothing could keep them.
    ASSERT_EQ(rate->GetList()->count(), 1);
    EXPECT_FALSE(rate->GetList()->item(0)->flags() & Qt::ItemIsUserCheckable);
    ButtonOf(rate, 1277)->click();  // no line selected: nothing is asked
    EXPECT_TRUE(app_->messages.empty());
    rate->GetList()->setCurrentRow(0);
    // Answers are used in order. Cancel keeps the line, then OK deletes it, and both questions are
    // recorded.
    app_->answers = {IDCANCEL, IDOK};
    ButtonOf(rate, 1277)->click();
    EXPECT_EQ(rate->GetList()->count(), 1);
    ButtonOf(rate, 1277)->click();
    EXPECT_EQ(rate->GetList()->count(), 0);
    EXPECT_EQ(app_->messages, (std::vector<std::string>(2, "Do you wan't to delete this option?")));
    EXPECT_EQ(Count(QStringLiteral("LaudoOpciones")), 0);
    // OK for a study of id -1 writes no values.
    ButtonOf(&dialog, 1)->click();
    EXPECT_EQ(Count(QStringLiteral("EstudioLaudo")), 0);
}

TEST_P(ListDialogTest, NewInstitutionIsInsertedAsTyped)
{
    CInstitutionDlg dialog;
    dialog.SetDatabase(&db_);
    dialog.OnInitDialog();
    // 1201 takes the name and 1046 the phone.
    EXPECT_EQ(FindControl<QLineEdit>(&dialog, 1047)->maxLength(), 70);
    FindControl<QLineEdit>(&dialog, 1201)->setText(QStringLiteral("St. Mary's"));
    FindControl<QLineEdit>(&dialog, 1046)->setText(QStringLiteral("555-0101"));
    Grab(&dialog, "new_institution");
    ButtonOf(&dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetName(), QStringLiteral("St. Mary's"));
    EXPECT_EQ(Count(QStringLiteral("Instituciones"), QStringLiteral("nombre = ? AND telefono = ?"),
                    {QStringLiteral("St. Mary's"), QStringLiteral("555-0101")}),
              1);

    // An insert the database refuses is said so, and the dialog stays open to try again.
    RefuseInserts(QStringLiteral("Instituciones"));
    CInstitutionDlg refused;
    refused.SetDatabase(&db_);
    refused.OnInitDialog();
    FindControl<QLineEdit>(&refused, 1201)->setText(QStringLiteral("Zona Sur"));
    ButtonOf(&refused, 1)->click();
    // The refusal reaches the recording app as a message box, and the one stored institution is
    // all there is.
    EXPECT_NE(refused.result(), QDialog::Accepted);
    ASSERT_FALSE(app_->messages.empty());
    EXPECT_EQ(app_->messages.back(),
              "An error was found while updating to the database. The operation could not be finished.");
    EXPECT_EQ(Count(QStringLiteral("Instituciones")), 1);
}

TEST_P(ListDialogTest, InstitutionListShowsTheCurrentOneAndTakesANewOne)
{
    Sql(QStringLiteral("INSERT INTO Instituciones (nombre, telefono, fax, email, direccion) "
                       "VALUES ('Zona Sur', '1', '2', 'z@x.org', 'Calle 1'), ('Clínica Ángel', '3', '4', 'a@x.org', 'Rua 2')"));
    CInstitutionInfoDlg dialog;
    dialog.SetDatabase(&db_);
    // "clín" matches "Clínica Ángel" by its beginning, ignoring case, so that entry is selected
    // and its address fills 1047.
    dialog.SetInstitutionName(QStringLiteral("clín"));
    dialog.OnInitDialog();
    QComboBox* combo = dialog.GetCombo();
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Clínica Ángel"));
    EXPECT_EQ(FindControl<QLineEdit>(&dialog, 1047)->text(), QStringLiteral("Rua 2"));
    Grab(&dialog, "institution_info");

    // The list is sorted, so index 1 is Zona Sur.
    combo->setCurrentIndex(1);
    EXPECT_EQ(FindControl<QLineEdit>(&dialog, 1198)->text(), QStringLiteral("z@x.org"));

    WhenModalOpens(&dialog, [](QWidget* modal) {
        FindControl<QLineEdit>(modal, 1201)->setText(QStringLiteral("Mater O'Brien"));
        FindControl<QLineEdit>(modal, 1048)->setText(QStringLiteral("99"));
        FindControl<QPushButton>(modal, 1)->click();
    });
    // The new institution sorts between the two, is selected, and its 1048 value is shown.
    ButtonOf(&dialog, 1197)->click();
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Mater O'Brien"));
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(FindControl<QLineEdit>(&dialog, 1048)->text(), QStringLiteral("99"));
    EXPECT_EQ(Count(QStringLiteral("Instituciones")), 3);
    ButtonOf(&dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

INSTANTIATE_TEST_SUITE_P(SQLite, ListDialogTest, ::testing::Values(DatabaseEngine::SQLite), dbtest::EngineLabel);

}  // namespace
