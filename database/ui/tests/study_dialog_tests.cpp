// The New Study dialog and the study search, offscreen on a SQLite database.

#include "dialog_fixture.h"

#include "zave/database/ui/person_dialogs.h"
#include "zave/database/ui/study_dialogs.h"
#include "zave/database/ui/study_text_dialogs.h"
#include "zave/core/dates.h"

#include "zave/docview/wnd.h"
#include "zave/resources.h"
#include "zave/grid/grid_ctrl.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

using uitest::DialogTest;
using zave::docview::FindControl;

// Adds nothing to DialogTest and exists as its own name so that the parameterized tests below can
// be instantiated with the SQLite engine by the INSTANTIATE_TEST_SUITE_P line near the end.
class StudyDialogTest : public DialogTest {};

// Plays the document that the New Study dialog works for. It hands the dialog the fixture's
// database, stores whatever attendant position the dialog writes back, and counts open-study
// requests so that the tests can read both afterwards.
class FakeHost : public CStudyActorsHost {
public:
    explicit FakeHost(CZaveDatabase* db) : db_(db) {}
    CZaveDatabase* GetDatabase() override { return db_; }
    int GetLastAttendantPos() override { return lastPos; }
    void SetLastAttendantPos(int position) override { lastPos = position; }
    void RequestOpenStudy() override { ++openRequests; }
    // Starts at -1. A test sets it before OnInitDialog to choose which attendant is chosen as the
    // dialog opens: with the list "Gil, Luis" then "Paz, Eva", the value 1 opens on Paz.
    // SetLastAttendantPos overwrites it when OK is pressed.
    int lastPos = -1;
    // Raised only by RequestOpenStudy. A plain OK leaves it at 0, while the open-study button
    // leaves it at 1.
    int openRequests = 0;

private:
    CZaveDatabase* db_;
};

// Returns false both for a disabled button and for an id that finds no button, so a missing
// control reads as "off" instead of dereferencing null.
bool Enabled(QWidget* dialog, int id)
{
    auto* button = FindControl<QPushButton>(dialog, id);
    return button && button->isEnabled();
}

// setCurrentIndex on its own does not emit activated, which Qt emits only for user interaction.
// The signal is therefore emitted by hand, so the dialog reacts as if the user had picked the
// entry.
void Choose(QWidget* dialog, int list, int index)
{
    auto* combo = FindControl<QComboBox>(dialog, list);
    // An ASSERT inside a void helper returns only from the helper, so the calling test goes on
    // after recording the failure.
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

TEST_P(StudyDialogTest, NewStudyIsAcceptedOnlyWithAPatientAndAnAttendant)
{
    AddPatient(QStringLiteral("Sean"), QStringLiteral("O'Neill"), QStringLiteral("IE-7"));
    const int jose = AddPatient(QStringLiteral("José"), QStringLiteral("Muñoz"), QStringLiteral("ES-1"));
    AddOperator(QStringLiteral("Eva"), QStringLiteral("Paz"), QStringLiteral("OP-1"));
    const int luis = AddOperator(QStringLiteral("Luis"), QStringLiteral("Gil"), QStringLiteral("OP-2"));
    FakeHost host(&db_);
    // With the attendants listed as Gil (0) and Paz (1), position 1 makes "Paz, Eva" the attendant
    // shown as the dialog opens (checked two lines below).
    host.lastPos = 1;
    CActorsDialog dialog;
    dialog.SetDocument(&host);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New Study"));
    auto* patients = FindControl<QComboBox>(&dialog, CStudyActors::kPatientList);
    // Two patients, sorted so that "Muñoz, José" comes before "O'Neill, Sean"; each entry reads
    // "Family, First".
    ASSERT_EQ(patients->count(), 2);
    EXPECT_EQ(patients->itemText(0), QStringLiteral("Muñoz, José"));
    EXPECT_EQ(FindControl<QComboBox>(&dialog, CStudyActors::kOperatorList)->count(), 2);
    // The attendant chosen last is selected; OK waits for the patient.
    EXPECT_EQ(FindControl<QComboBox>(&dialog, CStudyActors::kAttendantList)->currentText(), QStringLiteral("Paz, Eva"));
    // An attendant is already chosen, so New Attendant is off. New Patient goes off the same way
    // once a patient is chosen, as checked further down.
    EXPECT_FALSE(Enabled(&dialog, CStudyActors::kNewAttendant));
    // OK waits for both choices; only the attendant has one at this point.
    EXPECT_FALSE(Enabled(&dialog, 1));
    // With no patient chosen, the weight box holds the default 70. The same value comes back in
    // the latest-study test for a patient without studies.
    EXPECT_EQ(FindControl<QLineEdit>(&dialog, CStudyActors::kWeight)->text(), QStringLiteral("70"));
    Grab(&dialog, "new_study");

    Choose(&dialog, CStudyActors::kPatientList, 0);
    EXPECT_TRUE(Enabled(&dialog, 1));
    EXPECT_TRUE(Enabled(&dialog, CStudyActors::kEditPatient));
    EXPECT_FALSE(Enabled(&dialog, CStudyActors::kNewPatient));
    // Typing into the list withdraws the choice until an entry is chosen again.
    emit patients->lineEdit()->textEdited(QStringLiteral("Mu"));
    EXPECT_FALSE(Enabled(&dialog, 1));
    EXPECT_FALSE(Enabled(&dialog, CStudyActors::kEditPatient));
    Choose(&dialog, CStudyActors::kPatientList, 0);
    Choose(&dialog, CStudyActors::kAttendantList, 0);

    // The height is typed with a decimal comma. GetStudyActors returns it as "1.75", the form the
    // study row keeps.
    FindControl<QLineEdit>(&dialog, CStudyActors::kHeight)->setText(QStringLiteral("1,75"));
    // The operator list takes free text that matches no entry; that text is what comes back as the
    // operator.
    FindControl<QComboBox>(&dialog, CStudyActors::kOperatorList)->setEditText(QStringLiteral("Técnico"));
    FindControl<QPushButton>(&dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Attendant 0 ("Gil, Luis") was chosen just before OK, so OK writes position 0 back to the
    // host.
    EXPECT_EQ(host.lastPos, 0);
    // A plain OK accepts the dialog without asking the host to open a study.
    EXPECT_EQ(host.openRequests, 0);
    std::string attendant, patient, operatorText, height, weight;
    int attendantId = 0, patientId = 0;
    // Outputs passed as nullptr are not wanted; only the pointer parameters are optional.
    dialog.GetStudyActors(attendant, patient, attendantId, patientId, &operatorText, nullptr, nullptr, nullptr,
                          &height, &weight);
    EXPECT_EQ(patient, "Muñoz, José");
    EXPECT_EQ(patientId, jose);
    EXPECT_EQ(attendant, "Gil, Luis");
    EXPECT_EQ(attendantId, luis);
    EXPECT_EQ(operatorText, "Técnico");
    EXPECT_EQ(height, "1.75");  // as the study row keeps it
    EXPECT_EQ(weight, "70");
}

// A known patient brings the height and weight of the latest study; one without a study leaves
// what the user typed, never another patient's.
TEST_P(StudyDialogTest, AKnownPatientBringsTheLatestStudysHeightAndWeight)
{
    // Ana has three studies, inserted out of date order. The newest by date (2024-05-02, weight
    // 81.4, height 1.79) is the one the dialog must use, not the last one inserted.
    const int ana = AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QStringLiteral("BR-9"));
    AddPatient(QStringLiteral("Sean"), QStringLiteral("O'Neill"), QStringLiteral("IE-7"));
    for (const char* values : {"('2023-01-10T09:00:00', %1, 79, 1.8)", "('2024-05-02T09:00:00', %1, 81.4, 1.79)",
                               "('2022-01-10T09:00:00', %1, 60, 1.5)"})
        Sql(QStringLiteral("INSERT INTO Estudios (fecha, paciente_id, peso, altura) VALUES ") +
            QString::fromLatin1(values).arg(ana));
    FakeHost host(&db_);
    CActorsDialog dialog;
    dialog.SetDocument(&host);
    dialog.OnInitDialog();
    auto* height = FindControl<QLineEdit>(&dialog, CStudyActors::kHeight);
    auto* weight = FindControl<QLineEdit>(&dialog, CStudyActors::kWeight);
    auto* patients = FindControl<QComboBox>(&dialog, CStudyActors::kPatientList);
    // "Lima, Ana" sorts before "O'Neill, Sean", so index 0 is Ana and index 1 is Sean.
    ASSERT_EQ(patients->itemText(0), QStringLiteral("Lima, Ana"));
    Choose(&dialog, CStudyActors::kPatientList, 0);
    EXPECT_EQ(height->text(), QStringLiteral("1.79"));
    // The stored 81.4 is shown as "81": the weight box holds a whole number.
    EXPECT_EQ(weight->text(), QStringLiteral("81"));
    // Another patient, without a study, never takes Ana's.
    Choose(&dialog, CStudyActors::kPatientList, 1);
    // Sean has no study, so the height is emptied and the weight returns to the default 70, not
    // Ana's values.
    EXPECT_EQ(height->text(), QString());
    EXPECT_EQ(weight->text(), QStringLiteral("70"));
    // What the user typed stays.
    Choose(&dialog, CStudyActors::kPatientList, 0);
    weight->setText(QStringLiteral("83"));
    // After the user has typed a weight, choosing Sean leaves both boxes as they stand: the height
    // stays at Ana's 1.79 and the weight at 83.
    Choose(&dialog, CStudyActors::kPatientList, 1);
    EXPECT_EQ(height->text(), QStringLiteral("1.79"));
    EXPECT_EQ(weight->text(), QStringLiteral("83"));
    // None of these choices shows a message.
    EXPECT_TRUE(app_->messages.empty());
}

// Every edit of the study's values is named by its label for assistive technology, in the
// user's language: a screen reader, or a test driving the window by accessible name, tells the
// height from the weight, and what is typed by name lands where it was meant.
TEST_P(StudyDialogTest, EveryEditOfTheStudysValuesIsNamedByItsLabel)
{
    using R = CStudyActors;
    // The ids of the eight controls that take the study's values. Each language's names below must
    // follow this same order.
    const int edits[] = {R::kPatientList, R::kAttendantList, R::kOperatorList, R::kReferring,
                         R::kMedication,  R::kAdditionalInfo, R::kHeight,      R::kWeight};
    const struct {
        const char* library;
        // Names indexed like edits: index 6 is the height and index 7 is the weight, as the typing
        // at the end of the loop relies on.
        std::vector<const char*> names;  // in the order of `edits`
    } languages[] = {
        {"ZAVE-Eng",
         {"Patient (First and Family Name)", "Attendant (First and Family Name)", "Operator", "Referring physician",
          "Medication", "Additional Information", "Height", "Weight"}},
        {"ZAVE-Esp",
         {"Paciente (nombre y apellido)", "Médico responsable (nombre y apellido)", "Operador", "Médico solicitante",
          "Medicación", "Información adicional", "Altura", "Peso"}},
        {"ZAVE-Por",
         {"Paciente (nome e sobrenome)", "Médico responsável (nome e sobrenome)", "Operador", "Médico solicitante",
          "Medicação", "Informações adicionais", "Altura", "Peso"}},
    };
    AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QStringLiteral("BR-9"));
    AddOperator(QStringLiteral("Eva"), QStringLiteral("Paz"), QStringLiteral("OP-1"));
    for (const auto& language : languages) {
        SCOPED_TRACE(language.library);
        // Declared before the dialog, so it is still in scope for the whole life of the dialog in
        // each pass.
        const uitest::TextsOf texts(language.library);
        FakeHost host(&db_);
        CActorsDialog dialog;
        dialog.SetDocument(&host);
        dialog.OnInitDialog();
        // The controls each name finds, among all the dialog's widgets but the labels, which are
        // named by their texts.
        const auto named = [&](const QString& name) {
            std::vector<QWidget*> found;
            for (QWidget* widget : dialog.findChildren<QWidget*>()) {
                if (qobject_cast<QLabel*>(widget))
                    continue;
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
                if (accessible && accessible->text(QAccessible::Name) == name)
                    found.push_back(widget);
            }
            return found;
        };
        for (std::size_t i = 0; i < std::size(edits); ++i) {
            QWidget* edit = FindControl<QWidget>(&dialog, edits[i]);
            ASSERT_NE(edit, nullptr) << edits[i];
            const QString name = QString::fromUtf8(language.names[i]);
            // Exactly one widget per name, and that widget is the control itself. A name carried
            // by two widgets, or by a container, fails here.
            EXPECT_EQ(named(name), std::vector<QWidget*>{edit}) << language.names[i];
        }
        // Typed by name: 70 into the weight, 1.75 into the height.
        Choose(&dialog, R::kPatientList, 0);
        Choose(&dialog, R::kAttendantList, 0);
        const auto type = [&](const char* name, const char* text) {
            const std::vector<QWidget*> found = named(QString::fromUtf8(name));
            ASSERT_EQ(found.size(), 1u) << name;
            auto* edit = qobject_cast<QLineEdit*>(found[0]);
            ASSERT_NE(edit, nullptr) << name;
            edit->setText(QString::fromUtf8(text));
        };
        // The weight and height boxes are found by name alone. If their names were swapped, the
        // height read back below would be "72" instead of "1.75".
        type(language.names[7], "72");
        type(language.names[6], "1.75");
        FindControl<QPushButton>(&dialog, 1)->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        std::string attendant, patient, height, weight;
        int attendantId = 0, patientId = 0;
        dialog.GetStudyActors(attendant, patient, attendantId, patientId, nullptr, nullptr, nullptr, nullptr, &height,
                              &weight);
        EXPECT_EQ(height, "1.75");
        EXPECT_EQ(weight, "72");
    }
}

// Study Information: each field is named by its label in the user's language, what is typed by
// name lands where it was meant, and the tab key goes down the fields in the order they stand.
TEST_P(StudyDialogTest, StudyInformationNamesEachFieldAndTabsInTheScreensOrder)
{
    // Study Information's labels differ from New Study's: for example "Solicitante" here against
    // "Médico solicitante" there.
    const struct {
        const char* library;
        const char* referring;
        const char* height;
        const char* weight;
    } languages[] = {
        {"ZAVE-Eng", "Referring physician", "Height", "Weight"},
        {"ZAVE-Esp", "Solicitante", "Altura", "Peso"},
        {"ZAVE-Por", "Solicitante", "Altura", "Peso"},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.library);
        const uitest::TextsOf texts(language.library);
        CInformationDlg dialog;
        // The values go in as referring physician, weight, then height: "81.5" is the weight and
        // "1.80" the height, as the checks below show.
        dialog.SetStudyValues(QStringLiteral("Dr. Vega"), QStringLiteral("81.5"), QStringLiteral("1.80"));
        dialog.OnInitDialog();
        // Returns the only line edit carrying the name. When none or several carry it, it records
        // a failure and returns nullptr, which the ASSERT two lines down then catches.
        const auto named = [&](const char* name) -> QLineEdit* {
            std::vector<QLineEdit*> found;
            for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(edit);
                if (accessible && accessible->text(QAccessible::Name) == QString::fromUtf8(name))
                    found.push_back(edit);
            }
            EXPECT_EQ(found.size(), 1u) << name;
            return found.size() == 1 ? found[0] : nullptr;
        };
        QLineEdit* referring = named(language.referring);
        QLineEdit* height = named(language.height);
        QLineEdit* weight = named(language.weight);
        ASSERT_TRUE(referring && height && weight);
        EXPECT_EQ(referring->text(), QStringLiteral("Dr. Vega"));
        EXPECT_EQ(height->text(), QStringLiteral("1.80"));
        EXPECT_EQ(weight->text(), QStringLiteral("81.5"));
        // The fields in the tab order, from the first.
        std::vector<QLineEdit*> tabbed;
        QWidget* at = referring;
        // Follows the focus chain from the referring box and keeps the first three line edits met.
        // The cap of 10 steps ends the walk even if the chain loops back with fewer edits.
        for (int i = 0; i < 10 && tabbed.size() < 3; ++i, at = at->nextInFocusChain())
            if (auto* edit = qobject_cast<QLineEdit*>(at))
                tabbed.push_back(edit);
        // Tab order must be referring, height, weight: the order in which the fields stand on
        // screen.
        EXPECT_EQ(tabbed, (std::vector<QLineEdit*>{referring, height, weight}));
        weight->setText(QStringLiteral("72"));
        height->setText(QStringLiteral("1.75"));
        referring->setText(QStringLiteral("Dr. Paz"));
        // Button 1 accepts the dialog; the getters then return what was typed into each named box.
        FindControl<QPushButton>(&dialog, 1)->click();
        EXPECT_EQ(dialog.GetWeight(), QStringLiteral("72"));
        EXPECT_EQ(dialog.GetHeight(), QStringLiteral("1.75"));
        EXPECT_EQ(dialog.GetReferringPhysician(), QStringLiteral("Dr. Paz"));
    }
}

// A height no person has stays in Study Information for its correction, with the message in the
// user's language that it is in metres; the height corrected, OK takes it.
TEST_P(StudyDialogTest, StudyInformationStaysOpenWithAMessageForAHeightNoPersonHas)
{
    // Spanish texts, so the height message below is in Spanish.
    const uitest::TextsOf texts("ZAVE-Esp");
    CInformationDlg dialog;
    // The weight goes in as "72.0" and comes back as "72" once OK is accepted.
    dialog.SetStudyValues(QStringLiteral("Dr. Vega"), QStringLiteral("72.0"), QStringLiteral("1.7"));
    dialog.OnInitDialog();
    dialog.show();
    auto* height = FindControl<QLineEdit>(&dialog, 1630);
    // 170 is centimetres typed where metres are expected. The message repeats it with two decimals
    // as "170.00 m".
    height->setText(QStringLiteral("170"));
    FindControl<QPushButton>(&dialog, 1)->click();
    // OK is refused: the dialog stays shown, is not accepted, and puts the focus back on the
    // height box for correction.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(app_->messages, std::vector<std::string>{"La altura se indica en metros, por ejemplo 1.70: ninguna "
                                                       "persona mide 170.00 m. Corrija la altura para guardarla."});
    EXPECT_EQ(dialog.focusWidget(), height);

    // Written with a decimal comma, the height is accepted and read back as "1.7".
    height->setText(QStringLiteral("1,70"));
    FindControl<QPushButton>(&dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetHeight(), QStringLiteral("1.7"));
    EXPECT_EQ(dialog.GetWeight(), QStringLiteral("72"));
}

TEST_P(StudyDialogTest, NewPatientIsCreatedAndChosenAndOpenStudyEndsTheDialog)
{
    AddOperator(QStringLiteral("Eva"), QStringLiteral("Paz"), QStringLiteral("OP-1"));
    FakeHost host(&db_);
    host.lastPos = 0;
    CActorsDialog dialog;
    dialog.SetDocument(&host);
    dialog.OnInitDialog();
    dialog.show();
    FindControl<QComboBox>(&dialog, CStudyActors::kPatientList)->setEditText(QStringLiteral("Lima"));
    // The callback runs on the window that the New Patient click opens modally, so it is
    // registered before that click.
    WhenModalOpens(&dialog, [this](QWidget* modal) {
        auto* editor = dynamic_cast<CNewPatientDlg*>(modal);
        ASSERT_NE(editor, nullptr);
        Grab(modal, "new_study_patient_editor");
        // The text typed into the patient list ("Lima") arrives in the editor's box 1072 and ends
        // up as the family name in "Lima, Ana".
        EXPECT_EQ(FindControl<QLineEdit>(modal, 1072)->text(), QStringLiteral("Lima"));
        FindControl<QLineEdit>(modal, 1086)->setText(QStringLiteral("BR-9"));
        FindControl<QLineEdit>(modal, 1071)->setText(QStringLiteral("Ana"));
        // 1164 is the patient editor's year box, as the date-order test below lists it.
        FindControl<QSpinBox>(modal, 1164)->setValue(1983);
        FindControl<QPushButton>(modal, 1)->click();
    });
    FindControl<QPushButton>(&dialog, CStudyActors::kNewPatient)->click();
    // After the editor's OK, the new patient is listed and chosen, New Patient goes off and OK
    // comes on.
    EXPECT_EQ(FindControl<QComboBox>(&dialog, CStudyActors::kPatientList)->currentText(), QStringLiteral("Lima, Ana"));
    EXPECT_FALSE(Enabled(&dialog, CStudyActors::kNewPatient));
    EXPECT_TRUE(Enabled(&dialog, 1));

    // The open-study button both accepts the dialog and asks the host, once, to open a study.
    FindControl<QPushButton>(&dialog, CStudyActors::kOpenStudy)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(host.openRequests, 1);
}

class StudySearchDialogTest : public DialogTest {
protected:
    // Writes a study row straight into Estudios, with the date as ISO text. It returns the new ID
    // from RETURNING, or -1 when the query yields no row.
    int AddStudy(int patient, const QDateTime& date, const QString& referring, int type)
    {
        QSqlQuery q = Sql(QStringLiteral("INSERT INTO Estudios (fecha, paciente_id, solicitante, tipo_estudio) "
                                         "VALUES (?, ?, ?, ?) RETURNING ID"),
                          {date.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), patient, referring, type});
        return q.next() ? q.value(0).toInt() : -1;
    }
};

TEST_P(StudySearchDialogTest, StudiesAreListedFilteredChosenAndDeleted)
{
    const int sean = AddPatient(QStringLiteral("Sean"), QStringLiteral("O'Neill"), QStringLiteral("IE-7"));
    const int jose = AddPatient(QStringLiteral("José"), QStringLiteral("Muñoz"), QStringLiteral("ES-1"));
    const QDateTime today(QDate::currentDate(), QTime(10, 0));
    // a is Sean's study of today (type 0), b is José's of three days ago (type 1), and the third,
    // unnamed study is José's of three years ago.
    const int a = AddStudy(sean, today, QStringLiteral("Dr. Paz"), 0);
    const int b = AddStudy(jose, today.addDays(-3), QStringLiteral("Dra. Gil"), 1);
    AddStudy(jose, today.addYears(-3), QStringLiteral("Dra. Gil"), 1);

    CSearchTest dialog;
    dialog.SetDatabase(&db_);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Open Study "));
    CGridCtrl* grid = dialog.GetGrid();
    // Row 0 of the grid holds the column titles (row 0, column 4 reads "Referral"), so 4 rows are
    // the header plus all three studies, the three-year-old one included.
    ASSERT_EQ(grid->GetRowCount(), 4);
    EXPECT_EQ(grid->GetItemText(0, 4), "Referral");
    // Column 0 shows an image by study type: row 1 is Sean's type-0 study and row 2 José's type-1
    // study.
    EXPECT_EQ(grid->GetItemImage(1, 0), 0);
    EXPECT_EQ(grid->GetItemImage(2, 0), 1);
    EXPECT_EQ(grid->GetItemText(2, 3), "Muñoz, José");
    const QDate day = QDate::currentDate();
    // The six date texts are From month, day, year, then To month, day, year. The From year starts
    // one year back and the To day is today's.
    EXPECT_EQ(dialog.GetDateTexts()[2], QString::number(day.year() - 1));
    EXPECT_EQ(dialog.GetDateTexts()[4], QString::number(day.day()));
    Grab(&dialog, "study_search");

    // Today's dates leave out the study of three years ago.
    FindControl<QPushButton>(&dialog, 1125)->click();
    ASSERT_EQ(grid->GetRowCount(), 3);
    // The lowercase "muñoz" still matches "Muñoz", leaving only José's recent study.
    FindControl<QLineEdit>(&dialog, 1142)->setText(QStringLiteral("muñoz"));
    FindControl<QPushButton>(&dialog, 1125)->click();
    ASSERT_EQ(grid->GetRowCount(), 2);
    EXPECT_TRUE(app_->messages.empty());

    // A search that finds nothing says so.
    FindControl<QLineEdit>(&dialog, 1142)->setText(QStringLiteral("Nadie"));
    FindControl<QPushButton>(&dialog, 1125)->click();
    // Only the header row remains, and a single message says nothing matched.
    EXPECT_EQ(grid->GetRowCount(), 1);
    ASSERT_EQ(app_->messages.size(), 1u);
    EXPECT_EQ(app_->messages.back(), "No study matches the search.");
    app_->messages.clear();
    FindControl<QLineEdit>(&dialog, 1142)->setText(QStringLiteral("muñoz"));
    FindControl<QPushButton>(&dialog, 1125)->click();
    ASSERT_EQ(grid->GetRowCount(), 2);

    // On 29 April the To day's up arrow stops (30 is still typed); day 0 is below the range.
    dialog.SetDateTexts({QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("2023"), QStringLiteral("4"),
                         QStringLiteral("29"), QStringLiteral("2023")});
    EXPECT_FALSE(dialog.OnDateStep(SearchDateBox::ToDay, 1));
    // Day 1 stepped down would be 0, which is below the range, so the step is refused.
    EXPECT_FALSE(dialog.OnDateStep(SearchDateBox::FromDay, -1));
    // The From month steps from 4 to 5 and the text is updated.
    EXPECT_TRUE(dialog.OnDateStep(SearchDateBox::FromMonth, 1));
    EXPECT_EQ(dialog.GetDateTexts()[0], QStringLiteral("5"));

    // A date that does not exist leaves the list and says why.
    dialog.SetDateTexts({QStringLiteral("2"), QStringLiteral("30"), QStringLiteral("2023"), QString(), QString(),
                         QString()});
    FindControl<QPushButton>(&dialog, 1125)->click();
    EXPECT_EQ(grid->GetRowCount(), 2);
    ASSERT_EQ(app_->messages.size(), 1u);
    EXPECT_EQ(app_->messages.back(), "The dates of the search are not dates of the calendar.");

    // Delete Study Data asks first; No keeps the study.
    dialog.SetDateTexts({});
    FindControl<QLineEdit>(&dialog, 1142)->clear();
    FindControl<QPushButton>(&dialog, 1125)->click();
    ASSERT_EQ(grid->GetRowCount(), 4);
    // Without a chosen row there is nothing to ask about: the user is told to choose one.
    app_->messages.clear();
    // Button 3 is Delete Study Data. With no row chosen it only tells the user to choose one; all
    // three studies remain.
    FindControl<QPushButton>(&dialog, 3)->click();
    ASSERT_EQ(app_->messages.size(), 1u);
    EXPECT_EQ(app_->messages.back(), "Choose the study to delete in the list first.");
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 3);
    // The question names the patient and the date of the study it deletes, as the list shows it.
    ClickCell(grid, 2, 2);
    app_->answers = {IDNO, IDYES};
    FindControl<QPushButton>(&dialog, 3)->click();
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 3);
    const QDate shown = today.addDays(-3).date();
    // The list shows the stored 10:00 time in the program's display format, and the question
    // quotes that same text.
    EXPECT_EQ(grid->GetItemText(2, 1),
              zave::core::FormatDisplayDateTime(shown.year(), shown.month(), shown.day(), 10, 0));
    EXPECT_EQ(app_->messages.back(),
              "Are you sure you want\nto delete the study of Muñoz, José\nof " + grid->GetItemText(2, 1) +
                  "?\n\nA workstation that still holds this study open will be asked whether to store it again.");
    // A delete the database refuses keeps the study listed and says so.
    RefuseDeletes(QStringLiteral("Estudios"));
    ClickCell(grid, 2, 2);
    app_->answers = {IDYES};
    FindControl<QPushButton>(&dialog, 3)->click();
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 3);
    EXPECT_EQ(grid->GetRowCount(), 4);
    EXPECT_EQ(app_->messages.back().rfind("The study could not be deleted", 0), 0u) << app_->messages.back();
    AcceptDeletes(QStringLiteral("Estudios"));
    ClickCell(grid, 2, 2);
    app_->answers = {IDYES};
    // Once deletes are accepted again, Yes removes b from both the table and the grid.
    FindControl<QPushButton>(&dialog, 3)->click();
    EXPECT_EQ(Count(QStringLiteral("Estudios")), 2);
    EXPECT_EQ(Count(QStringLiteral("Estudios"), QStringLiteral("ID = ?"), {b}), 0);
    ASSERT_EQ(grid->GetRowCount(), 3);

    // Row 1 holds Sean's study a; OK accepts and returns its ID.
    ClickCell(grid, 1, 3);
    FindControl<QPushButton>(&dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetSelectedStudyId(), a);
}

// A study is opened with a row chosen, then View Details or Enter.
TEST_P(StudySearchDialogTest, EnterOpensTheChosenStudyAsViewDetailsDoes)
{
    const int sean = AddPatient(QStringLiteral("Sean"), QStringLiteral("O'Neill"), QStringLiteral("IE-7"));
    const QDateTime today(QDate::currentDate(), QTime(10, 0));
    AddStudy(sean, today, QStringLiteral("Dr. Paz"), 0);
    const int earlier = AddStudy(sean, today.addDays(-1), QStringLiteral("Dr. Paz"), 0);
    CSearchTest dialog;
    dialog.SetDatabase(&db_);
    dialog.OnInitDialog();
    // The dialog is shown so that the grid can take the focus the Return key goes to.
    dialog.show();
    CGridCtrl* grid = dialog.GetGrid();
    ASSERT_EQ(grid->GetRowCount(), 3);
    // Row 2 here holds the earlier study. Return on the grid accepts it just as View Details does.
    ClickCell(grid, 2, 2);
    grid->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(grid, &enter);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetSelectedStudyId(), earlier);
}

TEST_P(StudySearchDialogTest, ViewDetailsWithoutAChoiceClosesTheSearch)
{
    const int sean = AddPatient(QStringLiteral("Sean"), QStringLiteral("O'Neill"), QStringLiteral("IE-7"));
    // Twelve studies, from 1 to 12 January 2020, alternating between type 0 and type 1. The
    // opening list shows all twelve even though they are older than the default date range.
    for (int i = 0; i < 12; ++i)
        AddStudy(sean, QDateTime(QDate(2020, 1, 1 + i), QTime(9, 0)), QStringLiteral("Dr. Paz"), i % 2);
    CSearchTest dialog;
    dialog.SetDatabase(&db_);
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.GetGrid()->GetRowCount(), 13);
    // Stored as 2020-01-01T09:00:00, shown as every date of the program is shown.
    EXPECT_EQ(dialog.GetGrid()->GetItemText(1, 1), "Jan 1, 2020 09:00");
    Grab(&dialog, "study_search_full");
    // The result is set to -1 first, so Rejected can only come from the click: OK with no row
    // chosen closes the search without an ID.
    dialog.setResult(-1);
    FindControl<QPushButton>(&dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.GetSelectedStudyId(), -1);
}

// Stored studies the database cannot give (here their table is gone): the search opens without
// its list and dates and says so once, over itself, with the database's words. Nothing goes to
// the program's database reports, which would tell it again after Close.
TEST_P(StudySearchDialogTest, StudiesThatCannotBeReadAreToldOnceOverTheOpenSearch)
{
    // Without the table, every read of the studies fails.
    Sql(QStringLiteral("DROP TABLE Estudios"));
    CSearchTest dialog;
    dialog.SetDatabase(&db_);
    std::size_t toldWhileUp = 0;
    WhenModalOpens(nullptr, [&](QWidget* modal) {
        EXPECT_EQ(modal, &dialog);
        // The message comes from the dialog's own events once it is active.
        Settle();
        toldWhileUp = app_->messages.size();
        // Only the header row is shown, and all date texts are empty.
        EXPECT_EQ(dialog.GetGrid()->GetRowCount(), 1);
        EXPECT_EQ(dialog.GetDateTexts(), SearchDateTexts{});
        FindControl<QPushButton>(&dialog, 2)->click();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    Settle();
    // One message while the dialog was up, and none added after Close.
    EXPECT_EQ(toldWhileUp, 1u);
    ASSERT_EQ(app_->messages.size(), 1u);
    EXPECT_EQ(app_->shownOver.front(), &dialog);
    const std::string told = app_->messages.front();
    EXPECT_EQ(told.rfind("The stored studies cannot be read now, so the list of studies is empty.\n"
                         "The study in memory is kept as it is: nothing was changed. Try again later",
                         0),
              0u)
        << told;
    // The text the database gave for the failure follows the plain words.
    EXPECT_NE(told.find("The database reported: no such table: Estudios"), std::string::npos) << told;

    // A search that ends before it was ever active tells it as it ends, and only then.
    app_->messages.clear();
    CSearchTest unseen;
    unseen.SetDatabase(&db_);
    // A search that is never shown stays silent through OnInitDialog.
    unseen.OnInitDialog();
    EXPECT_TRUE(app_->messages.empty());
    // reject() ends it; the same message then appears once, identical to the shown dialog's.
    unseen.reject();
    Settle();
    ASSERT_EQ(app_->messages.size(), 1u);
    EXPECT_EQ(app_->messages.front(), told);
    // Nothing reached the fixture's collection of database reports.
    EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().toStdString();
}

// A search the database cannot answer says so, over the dialog, and leaves the list as it was,
// with dates (the date views) and without (the undated query) alike.
TEST_P(StudySearchDialogTest, ASearchTheDatabaseCannotAnswerIsTold)
{
    const int sean = AddPatient(QStringLiteral("Sean"), QStringLiteral("O'Neill"), QStringLiteral("IE-7"));
    AddStudy(sean, QDateTime(QDate::currentDate(), QTime(9, 0)), QStringLiteral("Dr. Paz"), 1);
    CSearchTest dialog;
    dialog.SetDatabase(&db_);
    dialog.OnInitDialog();
    dialog.show();
    Settle();
    CGridCtrl* grid = dialog.GetGrid();
    ASSERT_EQ(grid->GetRowCount(), 2);
    // The table is dropped after the list has been filled, so each search fails while the earlier
    // list stays on screen.
    Sql(QStringLiteral("DROP TABLE Estudios"));
    const SearchDateTexts both = dialog.GetDateTexts();
    const SearchDateTexts fromOnly = {both[0], both[1], both[2], QString(), QString(), QString()};
    // Three date cases: both dates, only From, and none. The dated and undated searches take
    // different queries, and each must report the failure the same way.
    for (const SearchDateTexts& dates : {both, fromOnly, SearchDateTexts{}}) {
        app_->messages.clear();
        app_->shownOver.clear();
        dialog.SetDateTexts(dates);
        FindControl<QLineEdit>(&dialog, 1142)->setText(QStringLiteral("Nadie"));
        FindControl<QPushButton>(&dialog, 1125)->click();
        // The grid keeps its header and the one study listed before.
        EXPECT_EQ(grid->GetRowCount(), 2) << dates[0].toStdString();
        ASSERT_EQ(app_->messages.size(), 1u) << dates[0].toStdString();
        EXPECT_EQ(app_->shownOver.front(), &dialog);
        const std::string& told = app_->messages.front();
        EXPECT_EQ(told.rfind("The stored studies cannot be read now, so this search did not run", 0), 0u) << told;
        EXPECT_NE(told.find("The database reported: no such table"), std::string::npos) << told;
    }
    EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().toStdString();
}

// The day, month and year boxes stand in the order in which the language writes a date, in the
// search and in both person editors alike.
TEST(DateBoxes, FollowTheLanguagesDateOrder)
{
    const struct {
        const char* library;
        bool monthFirst;
    } languages[] = {{"ZAVE-Eng", true}, {"ZAVE-Esp", false}, {"ZAVE-Por", false}};
    for (const auto& language : languages) {
        // The texts change per language before the three dialogs are built.
        const uitest::TextsOf texts(language.library);
        CSearchTest search;
        CNewPatientDlg patient(nullptr, QString());
        CNewOperatorDlg attendant;
        const struct {
            QDialog* dialog;
            int day, month, year;
        } dialogs[] = {{&search, 1131, 1129, 1133}, {&search, 1137, 1135, 1139}, {&patient, 1162, 1114, 1164},
                       {&attendant, 1119, 1123, 1121}};
        for (const auto& d : dialogs) {
            // Shown first, so that the boxes have been laid out and their positions mean
            // something.
            d.dialog->show();
            const auto x = [&](int id) {
                QWidget* box = FindControl<QWidget>(d.dialog, id);
                EXPECT_NE(box, nullptr) << id;
                // x is the box's left edge in dialog coordinates. A missing box gives 0, after a
                // failure has been recorded.
                return box ? box->mapTo(d.dialog, QPoint(0, 0)).x() : 0;
            };
            // Month left of day exactly when the language writes the month first; the year always
            // stands right of both.
            EXPECT_EQ(x(d.month) < x(d.day), language.monthFirst) << language.library << " " << d.day;
            EXPECT_LT(std::max(x(d.day), x(d.month)), x(d.year)) << language.library << " " << d.day;
            d.dialog->hide();
        }
    }
    // Sets the resource library back to none, so that what runs next does not keep the last
    // language's texts.
    zave::resources::SetResourceLibrary(nullptr);
}

// Runs each StudyDialogTest case once, on SQLite, with EngineLabel naming the instance.
INSTANTIATE_TEST_SUITE_P(SQLite, StudyDialogTest, ::testing::Values(DatabaseEngine::SQLite), dbtest::EngineLabel);
INSTANTIATE_TEST_SUITE_P(SQLite, StudySearchDialogTest, ::testing::Values(DatabaseEngine::SQLite),
                         dbtest::EngineLabel);

}  // namespace
