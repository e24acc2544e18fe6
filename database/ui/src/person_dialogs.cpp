// The patient and attendant editors.

#include "zave/database/ui/person_dialogs.h"

#include "zave/database/ui/professions_dialog.h"
#include "zave/database/ui/texts.h"
#include "dialog_support.h"

#include "zave/docview/wnd.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zave::dbui;
using zave::docview::SetControlId;

namespace {

// Shows the entry with that text selected (an empty text selects nothing).
void SelectText(QComboBox* combo, int index)
{
    // Qt treats an index of -1 as no current item, so an editor index of -1 leaves the combo
    // blank.
    combo->setCurrentIndex(index);
}

// Column 1 holds the fields and is the only one that stretches, so the captions in column 0 keep
// their width while the fields take any extra room.
QGridLayout* FormGrid()
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    return grid;
}

// The combo is cleared first, so refilling it (as after adding a profession) does not repeat
// entries; each item carries its list entry's data as item data.
void FillCombo(QComboBox* combo, const CSortedList<int>& list)
{
    combo->clear();
    for (const auto& entry : list.Entries())
        combo->addItem(entry.text, entry.data);
}

}  // namespace

// The editor is the subclass's own member, so the dialog holds it without owning it; the subclass
// constructor must call BuildCommonControls and then LayOut.
CPersonDlg::CPersonDlg(UINT templateId, QWidget* parent, CPersonEditor* editor, const Ids& ids)
    : CDbDialog(templateId, parent), m_pEditor(editor), m_Ids(ids)
{
}

void CPersonDlg::BuildCommonControls()
{
    // The third argument is the text limit of the box; the editor's CheckLimits checks the same
    // lengths again before saving.
    m_IdEdit = Edit(this, m_Ids.id, 20);
    m_First = Edit(this, m_Ids.first, 30);
    m_Family = Edit(this, m_Ids.family, 30);
    // The texts added below are what ShowMembers looks up and what TakeControls stores as the sex.
    m_SexCombo = new QComboBox(this);
    SetControlId(m_SexCombo, m_Ids.sex);
    // Sorted: "Female" before "Male"; the entries are the texts the records compare with.
    m_SexCombo->addItem(ResText(m_Ids.femaleString));
    m_SexCombo->addItem(ResText(m_Ids.maleString));
    // Each spin box sends its arrow steps to OnStep, where the editor checks the whole date. Any
    // change of value also recomputes the age through OnDateChanged.
    auto spin = [this](int id, DateField field, int low, int high) {
        auto* box = new CBirthDateSpin(this, [this, field](int steps) { OnStep(field, steps); });
        SetControlId(box, id);
        box->setRange(low, high);
        box->setAlignment(Qt::AlignRight);
        connect(box, &QSpinBox::valueChanged, this, [this] { OnDateChanged(); });
        return box;
    };
    // The day box allows 1 to 31 whatever the month; a day that does not exist in its month is
    // caught by the QDate checks in OnDateChanged and in the editor's Save.
    m_DaySpin = spin(m_Ids.day, DateField::Day, 1, 31);
    m_MonthSpin = spin(m_Ids.month, DateField::Month, 1, 12);
    m_YearSpin = spin(m_Ids.year, DateField::Year, kMinYear, kMaxYear);
    m_AgeLabel = Label(this, QString(), m_Ids.age);
    m_AgeLabel->setFrameShape(QFrame::Panel);
    m_AgeLabel->setFrameShadow(QFrame::Sunken);
    m_AgeLabel->setMinimumWidth(80);
    m_AddressEdit = Edit(this, m_Ids.address, 50);
    m_ZipEdit = Edit(this, m_Ids.zip, 10);
    m_PhoneEdit = Edit(this, m_Ids.phone, 15);
    m_EmailEdit = Edit(this, m_Ids.email, 30);
    // City and state take the limit each subclass passes in its Ids, so the two editors can differ
    // here.
    m_CityEdit = Edit(this, m_Ids.city, m_Ids.placeLimit);
    m_StateEdit = Edit(this, m_Ids.state, m_Ids.placeLimit);
    for (QLineEdit* edit : {m_IdEdit, m_First, m_Family, m_AddressEdit, m_ZipEdit, m_PhoneEdit, m_EmailEdit,
                            m_CityEdit, m_StateEdit})
        edit->setMinimumWidth(190);
}

// Needs BuildCommonControls to have run, since it places those controls. The note sits above two
// group boxes (person on the left, address on the right), and the OK/Cancel row sits below.
void CPersonDlg::LayOut(const Form& form)
{
    const UINT t = GetTemplateId();
    auto* layout = new QVBoxLayout(this);
    m_Note = Label(this, DlgText(t, "label_note", form.note));
    m_Note->setWordWrap(true);
    layout->addWidget(m_Note);

    auto* columns = new QHBoxLayout;
    auto* personal = new QGroupBox(this);
    QGridLayout* left = FormGrid();
    personal->setLayout(left);
    // One counter serves both grids through the add lambda; it is reset before the right column is
    // filled.
    int row = 0;
    // The caption goes in column 0 and is drawn red when redId is not negative. A row with a
    // button gives the field columns 1 to 2 and the button column 3; otherwise the field spans
    // columns 1 to 3.
    auto add = [&](QGridLayout* grid, const FormRow& r) {
        grid->addWidget(Label(this, DlgText(t, r.captionId, r.caption), r.redId, r.redId >= 0), row, 0);
        if (r.button) {
            grid->addWidget(r.field, row, 1, 1, 2);
            grid->addWidget(r.button, row, 3);
        } else {
            grid->addWidget(r.field, row, 1, 1, 3);
        }
        ++row;
    };
    auto addAll = [&](QGridLayout* grid, const std::vector<FormRow>& rows) {
        for (const FormRow& r : rows)
            add(grid, r);
    };
    // Row order: id, the subclass's rows below it (the attendant's title), names, sex, the birth
    // group, then the rows below birth (the patient's nationality, insurance and profession).
    add(left, {m_Ids.id, form.idCaption, m_IdEdit, m_Ids.idLabel});
    addAll(left, form.belowId);
    add(left, {m_Ids.first, "First Name", m_First, m_Ids.firstLabel});
    add(left, {m_Ids.family, "Family Name", m_Family, m_Ids.familyLabel});
    add(left, {m_Ids.sex, "Sex", m_SexCombo, m_Ids.sexLabel});
    auto* birth = new QGroupBox(DlgText(t, "group_birth", "Birth date"), this);
    auto* birthGrid = FormGrid();
    // Only column 4, past the age, stretches, so the date boxes and the age stay packed to the
    // left.
    birthGrid->setColumnStretch(1, 0);
    birthGrid->setColumnStretch(4, 1);
    birth->setLayout(birthGrid);
    AddDateBoxes(birthGrid, 0, 0, m_DaySpin, m_MonthSpin, m_YearSpin, m_Ids.birthLabel, m_Ids.birthLabel >= 0);
    birthGrid->addWidget(Label(this, DlgText(t, m_Ids.age, "Age")), 0, 3);
    birthGrid->addWidget(m_AgeLabel, 1, 3);
    // The birth group takes its own row across all four columns, and row is advanced past it.
    left->addWidget(birth, row++, 0, 1, 4);
    addAll(left, form.belowBirth);
    // The attendant form passes true: the stretch row after its last row keeps its few rows at the
    // top of the box.
    if (form.personalAtTop)
        left->setRowStretch(row, 1);
    columns->addWidget(personal);

    auto* address = new QGroupBox(this);
    QGridLayout* right = FormGrid();
    address->setLayout(right);
    row = 0;
    add(right, {m_Ids.address, "Address", m_AddressEdit});
    add(right, {m_Ids.zip, "Zip Code", m_ZipEdit});
    add(right, {m_Ids.city, "City", m_CityEdit});
    add(right, {m_Ids.state, "State / Province", m_StateEdit});
    add(right, {m_Ids.phone, "Phone", m_PhoneEdit});
    addAll(right, form.belowPhone);
    add(right, {m_Ids.email, "e-mail", m_EmailEdit});
    // The stretch row below e-mail keeps the address rows at the top when the left column is
    // taller.
    right->setRowStretch(row, 1);
    columns->addWidget(address);
    layout->addLayout(columns);
    layout->addLayout(OkCancelRow(this, t));
}

// The sex is found without regard to case; when the editor's text is not among the entries, the
// combo keeps its current entry. Each spin setValue fires OnDateChanged with a partly set date, so
// the editor's age is written last, over those.
void CPersonDlg::ShowMembers()
{
    CPersonEditor& e = *m_pEditor;
    m_IdEdit->setText(e.m_IdText);
    m_First->setText(e.m_FirstName);
    m_Family->setText(e.m_FamilyName);
    const int sex = m_SexCombo->findText(e.m_Sex, Qt::MatchFixedString);
    if (sex >= 0)
        m_SexCombo->setCurrentIndex(sex);
    m_DaySpin->setValue(e.m_Day);
    m_MonthSpin->setValue(e.m_Month);
    m_YearSpin->setValue(e.m_Year);
    m_AgeLabel->setText(e.m_Age);
    m_AddressEdit->setText(e.m_Address);
    m_ZipEdit->setText(e.m_ZipCode);
    m_CityEdit->setText(e.m_City);
    m_StateEdit->setText(e.m_State);
    m_PhoneEdit->setText(e.m_Phone);
    m_EmailEdit->setText(e.m_Email);
}

// The age is not read back; the editor derives it from the date.
void CPersonDlg::TakeControls()
{
    CPersonEditor& e = *m_pEditor;
    e.m_IdText = m_IdEdit->text();
    e.m_FirstName = m_First->text();
    e.m_FamilyName = m_Family->text();
    e.m_Sex = m_SexCombo->currentText();
    e.m_Day = m_DaySpin->value();
    e.m_Month = m_MonthSpin->value();
    e.m_Year = m_YearSpin->value();
    e.m_Address = m_AddressEdit->text();
    e.m_ZipCode = m_ZipEdit->text();
    e.m_City = m_CityEdit->text();
    e.m_State = m_StateEdit->text();
    e.m_Phone = m_PhoneEdit->text();
    e.m_Email = m_EmailEdit->text();
}

// The editor's members are updated even when a limit is broken, so it holds exactly what the boxes
// show.
bool CPersonDlg::ReadControls()
{
    TakeControls();
    // On refusal the dialog stays open; ShowRefusal gets the refusal, which names the control it
    // is about.
    if (const auto refusal = m_pEditor->CheckLimits()) {
        ShowRefusal(this, *refusal);
        return false;
    }
    return true;
}

// The boxes are read first, so the step starts from what is shown. When the editor refuses (a part
// out of range, or a date that does not exist: the 30th of April stepped one day to the 31st),
// nothing is written back to the boxes.
void CPersonDlg::OnStep(DateField field, int steps)
{
    TakeControls();
    if (m_pEditor->StepBirthDate(field, steps, QDate::currentDate())) {
        m_DaySpin->setValue(m_pEditor->m_Day);
        m_MonthSpin->setValue(m_pEditor->m_Month);
        m_YearSpin->setValue(m_pEditor->m_Year);
        m_AgeLabel->setText(m_pEditor->m_Age);
    }
}

void CPersonDlg::OnDateChanged()
{
    // Read from the boxes, not through the editor: the boxes are set one by one as the dialog
    // shows the editor's members.
    if (!m_DaySpin || !m_MonthSpin || !m_YearSpin || !m_AgeLabel)
        return;
    const QDate birth(m_YearSpin->value(), m_MonthSpin->value(), m_DaySpin->value());
    // An impossible date, such as day 31 in month 2, leaves the previous age showing.
    if (birth.isValid())
        m_AgeLabel->setText(AgeText(birth, QDate::currentDate()));
}

BOOL CPersonDlg::OnInitDialog()
{
    // Prepare reads the lists and the record before any control is filled. A read error is logged
    // here, and its text reaches the user through UnreadMessage below.
    CDbDialog::OnInitDialog();
    try {
        m_pEditor->Prepare(QDate::currentDate());
    } catch (const CDBException& e) {
        // Told over the editor once it is up, with what else the opening could not read.
        LogDatabaseError(e.m_strError, e.m_strStatement);
    }
    if (m_pEditor->ReadFailed()) {
        // Nothing was read to write back: OK would write the empty boxes over the record.
        if (auto* ok = zave::docview::FindControl<QPushButton>(this, IDOK))
            ok->setEnabled(false);
    }
    // The message lists each step Prepare could not finish, and may be empty when every step
    // succeeded.
    TellOverDialog(m_pEditor->UnreadMessage());
    // When editing, the title and note are changed for a stored person.
    if (m_pEditor->IsEditing()) {
        setWindowTitle(ResText(m_Ids.editTitle));
        // The note on a new person's required fields, without its word on creating one.
        m_Note->setText(ResText(kStrRequiredFieldsNote));
    }
    // Must follow Prepare: the lists and members it shows are the ones Prepare read or defaulted.
    FillLists();
    ShowMembers();
    return TRUE;
}

int CPersonDlg::EditStored(int id)
{
    // Set before DoModal, so that Prepare in OnInitDialog loads this record.
    m_pEditor->SetEditedId(id);
    return DoModal();
}

void CPersonDlg::OnOK()
{
    // Limits are checked first; Save then applies the required-field, date and id rules. The
    // dialog closes only when Save returns no refusal.
    if (!ReadControls())
        return;
    if (const auto refusal = m_pEditor->Save()) {
        ShowRefusal(this, *refusal);
        return;
    }
    CDbDialog::OnOK();
}

// ---- Patient editor ---------------------------------------------------------------------------

CNewPatientDlg::CNewPatientDlg(QWidget* parent, const QString& name)
    : CPersonDlg(IDD_NEW_PATIENT, parent, &m_Editor,
                 Ids{1086, 1071, 1072, 1087, 1162, 1114, 1164, 1089, 1091, 1219, 1220, 1047, 1092, 1093, 1099,
                     1100, 1101, 1102, 1103, kStrPatientMale, kStrPatientFemale, 25, kStrPatientInformation})
{
    const UINT t = IDD_NEW_PATIENT;
    // Must precede OnInitDialog: Prepare copies this name into the family name of the new patient.
    m_Editor.SetName(name);
    BuildCommonControls();
    // Patient-only controls are built after the shared ones and before LayOut, which puts them in
    // the form.
    m_Nationality = Edit(this, 1090, 20);
    m_Insurance = Edit(this, 1832, CPatientEditor::kInsuranceLimit);
    m_Fax = Edit(this, 1096, 15);
    m_ProfessionCombo = new QComboBox(this);
    SetControlId(m_ProfessionCombo, 1084);
    m_ProfessionCombo->setMinimumWidth(180);
    // The button sits beside the profession combo and opens the profession search.
    QPushButton* add = Button(this, 1095, DlgText(t, 1095, "Add"));
    connect(add, &QPushButton::clicked, this, [this] { OnAddProfession(); });
    LayOut({"All fields in red are required. A new Patient will not be created unless you fill all the required "
            "fields.",
            "Patient ID (must be unique)",
            {},
            {{1090, "Nationality", m_Nationality},
             {1832, "Insurance company", m_Insurance},
             {1084, "Profession", m_ProfessionCombo, -1, add}},
            false,
            {{1096, "Fax", m_Fax}}});
}

void CNewPatientDlg::FillLists()
{
    // Called from OnInitDialog and again after a profession is added.
    FillCombo(m_ProfessionCombo, m_Editor.m_Professions);
}

void CNewPatientDlg::ShowMembers()
{
    CPersonDlg::ShowMembers();
    m_Nationality->setText(m_Editor.m_Nationality);
    m_Insurance->setText(m_Editor.m_Insurance);
    m_Fax->setText(m_Editor.m_Fax);
    // The stored index, not a text, picks the entry; -1 shows none.
    SelectText(m_ProfessionCombo, m_Editor.m_ProfessionIndex);
}

void CNewPatientDlg::TakeControls()
{
    CPersonDlg::TakeControls();
    m_Editor.m_Nationality = m_Nationality->text();
    m_Editor.m_Insurance = m_Insurance->text();
    m_Editor.m_Fax = m_Fax->text();
    // Both the index and the shown text are kept: Write uses the index to find the row id.
    m_Editor.m_ProfessionIndex = m_ProfessionCombo->currentIndex();
    m_Editor.m_Profession = m_ProfessionCombo->currentText();
}

void CNewPatientDlg::OnAddProfession()
{
    CSearchProfession professions(this);
    professions.SetDatabase(m_Editor.GetDatabase());
    // A cancelled search changes nothing.
    if (professions.DoModal() != IDOK)
        return;
    // The boxes are read first, so what the user typed survives the ShowMembers at the end.
    TakeControls();
    m_Editor.m_Profession = professions.GetProfession();
    try {
        // FillProfessions clears the list and resets the selection before reading, so after a
        // failure the combo shows only what was read, possibly nothing.
        m_Editor.FillProfessions();
    } catch (const CDBException& e) {
        LogDatabaseError(e.m_strError, e.m_strStatement);
        TellOverDialog(FailureMessage({kStrProfessionsUnread}, e.m_strError));
    }
    // Selects the first entry that starts with the chosen profession's name. When none does, the
    // selection stays at the -1 the refill left.
    m_Editor.SelectProfession();
    FillLists();
    ShowMembers();
}

// ---- Attendant editor -------------------------------------------------------------------------

CNewOperatorDlg::CNewOperatorDlg(QWidget* parent)
    : CPersonDlg(IDD_NEW_OPERATOR, parent, &m_Editor,
                 Ids{1085, 1072, 1073, 1075, 1119, 1123, 1121, 1082, 1166, 1221, 1222, 1223, 1165, 1081, 1263,
                     1100, 1103, -1, -1, kStrOperatorMale, kStrOperatorFemale, 30, kStrAttendantInformation})
{
    // The attendant form adds only a title combo, placed below the id.
    BuildCommonControls();
    m_TitleCombo = new QComboBox(this);
    SetControlId(m_TitleCombo, 1076);
    LayOut({"All fields in red are required. A new Attendant will not be created unless you fill all the required "
            "fields.",
            "Attendant ID (must be unique)",
            {{1076, "Title", m_TitleCombo}},
            {},
            true,
            {}});
    m_IdEdit->setToolTip(ResText(kStrAttendantIdHint));
}

BOOL CNewOperatorDlg::OnInitDialog()
{
    // The base prepares the editor, fills the lists and shows the members.
    CPersonDlg::OnInitDialog();
    m_IdEdit->setToolTip(ResText(kStrAttendantIdHint));
    return TRUE;
}

void CNewOperatorDlg::FillLists()
{
    // FillTitles in the editor has already selected the first title for a new attendant.
    FillCombo(m_TitleCombo, m_Editor.m_Titles);
}

void CNewOperatorDlg::ShowMembers()
{
    CPersonDlg::ShowMembers();
    SelectText(m_TitleCombo, m_Editor.m_TitleIndex);
}

void CNewOperatorDlg::TakeControls()
{
    CPersonDlg::TakeControls();
    // The index picks the title row whose id and text Write stores.
    m_Editor.m_TitleIndex = m_TitleCombo->currentIndex();
    m_Editor.m_Title = m_TitleCombo->currentText();
}
