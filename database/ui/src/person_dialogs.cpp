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
    combo->setCurrentIndex(index);
}

}  // namespace

CPersonDlg::CPersonDlg(UINT templateId, QWidget* parent, CPersonEditor* editor, const Ids& ids)
    : CDbDialog(templateId, parent), m_pEditor(editor), m_Ids(ids)
{
}

void CPersonDlg::BuildCommonControls()
{
    m_IdEdit = Edit(this, m_Ids.id, 20);
    m_First = Edit(this, m_Ids.first, 30);
    m_Family = Edit(this, m_Ids.family, 30);
    m_SexCombo = new QComboBox(this);
    SetControlId(m_SexCombo, m_Ids.sex);
    // Sorted: "Female" before "Male"; the entries are the texts the records compare with.
    m_SexCombo->addItem(ResText(m_Ids.femaleString));
    m_SexCombo->addItem(ResText(m_Ids.maleString));
    auto spin = [this](int id, DateField field, int low, int high) {
        auto* box = new CBirthDateSpin(this, [this, field](int steps) { OnStep(field, steps); });
        SetControlId(box, id);
        box->setRange(low, high);
        box->setAlignment(Qt::AlignRight);
        return box;
    };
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
    for (QLineEdit* edit : {m_IdEdit, m_First, m_Family, m_AddressEdit, m_ZipEdit, m_PhoneEdit, m_EmailEdit})
        edit->setMinimumWidth(190);
}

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

bool CPersonDlg::ReadControls()
{
    TakeControls();
    if (const auto refusal = m_pEditor->CheckLimits()) {
        ShowRefusal(this, *refusal);
        return false;
    }
    return true;
}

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

BOOL CPersonDlg::OnInitDialog()
{
    CDbDialog::OnInitDialog();
    try {
        m_pEditor->Prepare(QDate::currentDate());
    } catch (const CDBException& e) {
        if (!m_pEditor->ReadFailed())
            ReportStatementFailure(e);
    }
    if (m_pEditor->ReadFailed()) {
        // Nothing was read to write back: OK would write the empty boxes over the record.
        if (auto* ok = zave::docview::FindControl<QPushButton>(this, IDOK))
            ok->setEnabled(false);
        MessageBox(ResText(kStrRecordNotRead), MB_OK | MB_ICONEXCLAMATION);
    }
    return TRUE;
}

void CPersonDlg::OnOK()
{
    if (!ReadControls())
        return;
    if (const auto refusal = m_pEditor->Save()) {
        ShowRefusal(this, *refusal);
        return;
    }
    CDbDialog::OnOK();
}

// ---- Patient editor ---------------------------------------------------------------------------

namespace {

QGridLayout* FormGrid()
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    return grid;
}

}  // namespace

CNewPatientDlg::CNewPatientDlg(QWidget* parent, const QString& name)
    : CPersonDlg(IDD_NEW_PATIENT, parent, &m_Editor,
                 Ids{1086, 1071, 1072, 1087, 1162, 1114, 1164, 1089, 1091, 1219, 1220, 1047, 1092, 1093, 1099,
                     1100, 1101, 1102, 1103, kStrPatientMale, kStrPatientFemale})
{
    const UINT t = IDD_NEW_PATIENT;
    m_Editor.SetName(name);
    BuildCommonControls();
    m_CityEdit = Edit(this, 1220, 25);
    m_StateEdit = Edit(this, 1047, 25);
    m_CityEdit->setMinimumWidth(190);
    m_StateEdit->setMinimumWidth(190);
    m_Nationality = Edit(this, 1090, 20);
    m_Insurance = Edit(this, 1832, CPatientEditor::kInsuranceLimit);
    m_Fax = Edit(this, 1096, 15);
    m_ProfessionCombo = new QComboBox(this);
    SetControlId(m_ProfessionCombo, 1084);
    m_ProfessionCombo->setMinimumWidth(180);
    QPushButton* add = Button(this, 1095, DlgText(t, 1095, "Add"));
    connect(add, &QPushButton::clicked, this, [this] { OnAddProfession(); });

    auto* layout = new QVBoxLayout(this);
    QLabel* note = Label(this,
                         DlgText(t, "label_note",
                                 "All fields in red are required. A new Patient will not be created unless "
                                 "you fill all the required fields."));
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* columns = new QHBoxLayout;
    auto* personal = new QGroupBox(this);
    QGridLayout* left = FormGrid();
    personal->setLayout(left);
    int row = 0;
    auto pair = [&](QGridLayout* grid, int r, int labelId, const char* fallback, QWidget* field, int redId = -1) {
        grid->addWidget(Label(this, DlgText(t, labelId, fallback), redId, redId >= 0), r, 0);
        grid->addWidget(field, r, 1, 1, 3);
    };
    pair(left, row++, 1086, "Patient ID (must be unique)", m_IdEdit, 1099);
    pair(left, row++, 1071, "First Name", m_First, 1100);
    pair(left, row++, 1072, "Family Name", m_Family, 1101);
    pair(left, row++, 1087, "Sex", m_SexCombo, 1102);
    auto* birth = new QGroupBox(DlgText(t, "group_birth", "Birth date"), this);
    auto* birthGrid = FormGrid();
    birthGrid->setColumnStretch(1, 0);
    birthGrid->setColumnStretch(4, 1);
    birth->setLayout(birthGrid);
    AddDateBoxes(birthGrid, 0, 0, m_DaySpin, m_MonthSpin, m_YearSpin, 1103, true);
    birthGrid->addWidget(Label(this, DlgText(t, 1089, "Age")), 0, 3);
    birthGrid->addWidget(m_AgeLabel, 1, 3);
    left->addWidget(birth, row++, 0, 1, 4);
    pair(left, row++, 1090, "Nationality", m_Nationality);
    pair(left, row++, 1832, "Insurance company", m_Insurance);
    left->addWidget(Label(this, DlgText(t, 1084, "Profession")), row, 0);
    left->addWidget(m_ProfessionCombo, row, 1, 1, 2);
    left->addWidget(add, row++, 3);
    columns->addWidget(personal);

    auto* address = new QGroupBox(this);
    QGridLayout* right = FormGrid();
    address->setLayout(right);
    row = 0;
    pair(right, row++, 1091, "Address", m_AddressEdit);
    pair(right, row++, 1219, "Zip Code", m_ZipEdit);
    pair(right, row++, 1220, "City", m_CityEdit);
    pair(right, row++, 1047, "State / Province", m_StateEdit);
    pair(right, row++, 1092, "Phone", m_PhoneEdit);
    pair(right, row++, 1096, "Fax", m_Fax);
    pair(right, row++, 1093, "e-mail", m_EmailEdit);
    right->setRowStretch(row, 1);
    columns->addWidget(address);
    layout->addLayout(columns);
    layout->addLayout(OkCancelRow(this, t));
}

int CNewPatientDlg::EditPatient(int id)
{
    m_Editor.SetEditedId(id);
    return DoModal();
}

void CNewPatientDlg::FillProfessionCombo()
{
    m_ProfessionCombo->clear();
    for (const auto& entry : m_Editor.m_Professions.Entries())
        m_ProfessionCombo->addItem(entry.text, entry.data);
}

BOOL CNewPatientDlg::OnInitDialog()
{
    CPersonDlg::OnInitDialog();
    if (m_Editor.IsEditing())
        setWindowTitle(ResText(kStrPatientInformation));
    FillProfessionCombo();
    ShowMembers();
    return TRUE;
}

void CNewPatientDlg::ShowMembers()
{
    CPersonDlg::ShowMembers();
    m_Nationality->setText(m_Editor.m_Nationality);
    m_Insurance->setText(m_Editor.m_Insurance);
    m_Fax->setText(m_Editor.m_Fax);
    SelectText(m_ProfessionCombo, m_Editor.m_ProfessionIndex);
}

void CNewPatientDlg::TakeControls()
{
    CPersonDlg::TakeControls();
    m_Editor.m_Nationality = m_Nationality->text();
    m_Editor.m_Insurance = m_Insurance->text();
    m_Editor.m_Fax = m_Fax->text();
    m_Editor.m_ProfessionIndex = m_ProfessionCombo->currentIndex();
    m_Editor.m_Profession = m_ProfessionCombo->currentText();
}

void CNewPatientDlg::OnAddProfession()
{
    CSearchProfession professions(this);
    professions.SetDatabase(m_Editor.GetDatabase());
    if (professions.DoModal() != IDOK)
        return;
    TakeControls();
    m_Editor.m_Profession = professions.GetProfession();
    try {
        m_Editor.FillProfessions();
    } catch (const CDBException& e) {
        ReportStatementFailure(e);
    }
    m_Editor.SelectProfession();
    FillProfessionCombo();
    ShowMembers();
}

// ---- Attendant editor -------------------------------------------------------------------------

CNewOperatorDlg::CNewOperatorDlg(QWidget* parent)
    : CPersonDlg(IDD_NEW_OPERATOR, parent, &m_Editor,
                 Ids{1085, 1072, 1073, 1075, 1119, 1123, 1121, 1082, 1166, 1221, 1222, 1223, 1165, 1081, 1263,
                     1100, 1103, -1, -1, kStrOperatorMale, kStrOperatorFemale})
{
    const UINT t = IDD_NEW_OPERATOR;
    BuildCommonControls();
    m_CityEdit = Edit(this, 1222, 30);
    m_StateEdit = Edit(this, 1223, 30);
    m_CityEdit->setMinimumWidth(190);
    m_StateEdit->setMinimumWidth(190);
    m_TitleCombo = new QComboBox(this);
    SetControlId(m_TitleCombo, 1076);

    auto* layout = new QVBoxLayout(this);
    QLabel* note = Label(this,
                         DlgText(t, "label_note",
                                 "All fields in red are required. A new Attendant will not be created unless "
                                 "you fill all the required fields."));
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* columns = new QHBoxLayout;
    auto* personal = new QGroupBox(this);
    QGridLayout* left = FormGrid();
    personal->setLayout(left);
    int row = 0;
    auto pair = [&](QGridLayout* grid, int r, int labelId, const char* fallback, QWidget* field, int redId = -1) {
        grid->addWidget(Label(this, DlgText(t, labelId, fallback), redId, redId >= 0), r, 0);
        grid->addWidget(field, r, 1, 1, 3);
    };
    pair(left, row++, 1085, "Attendant ID (must be unique)", m_IdEdit, 1263);
    pair(left, row++, 1076, "Title", m_TitleCombo);
    pair(left, row++, 1072, "First Name", m_First, 1100);
    pair(left, row++, 1073, "Family Name", m_Family, 1103);
    pair(left, row++, 1075, "Sex", m_SexCombo);
    auto* birth = new QGroupBox(DlgText(t, "group_birth", "Birth date"), this);
    auto* birthGrid = FormGrid();
    birthGrid->setColumnStretch(1, 0);
    birthGrid->setColumnStretch(4, 1);
    birth->setLayout(birthGrid);
    AddDateBoxes(birthGrid, 0, 0, m_DaySpin, m_MonthSpin, m_YearSpin);
    birthGrid->addWidget(Label(this, DlgText(t, 1082, "Age")), 0, 3);
    birthGrid->addWidget(m_AgeLabel, 1, 3);
    left->addWidget(birth, row++, 0, 1, 4);
    left->setRowStretch(row, 1);
    columns->addWidget(personal);

    auto* address = new QGroupBox(this);
    QGridLayout* right = FormGrid();
    address->setLayout(right);
    row = 0;
    pair(right, row++, 1166, "Address", m_AddressEdit);
    pair(right, row++, 1221, "Zip Code", m_ZipEdit);
    pair(right, row++, 1222, "City", m_CityEdit);
    pair(right, row++, 1223, "State / Province", m_StateEdit);
    pair(right, row++, 1165, "Phone", m_PhoneEdit);
    pair(right, row++, 1081, "e-mail", m_EmailEdit);
    right->setRowStretch(row, 1);
    columns->addWidget(address);
    layout->addLayout(columns);
    layout->addLayout(OkCancelRow(this, t));
    m_IdEdit->setToolTip(ResText(kStrAttendantIdHint));
}

int CNewOperatorDlg::EditOperator(int id)
{
    m_Editor.SetEditedId(id);
    return DoModal();
}

BOOL CNewOperatorDlg::OnInitDialog()
{
    CPersonDlg::OnInitDialog();
    if (m_Editor.IsEditing())
        setWindowTitle(ResText(kStrAttendantInformation));
    m_TitleCombo->clear();
    for (const auto& entry : m_Editor.m_Titles.Entries())
        m_TitleCombo->addItem(entry.text, entry.data);
    ShowMembers();
    m_IdEdit->setToolTip(ResText(kStrAttendantIdHint));
    return TRUE;
}

void CNewOperatorDlg::ShowMembers()
{
    CPersonDlg::ShowMembers();
    SelectText(m_TitleCombo, m_Editor.m_TitleIndex);
}

void CNewOperatorDlg::TakeControls()
{
    CPersonDlg::TakeControls();
    m_Editor.m_TitleIndex = m_TitleCombo->currentIndex();
    m_Editor.m_Title = m_TitleCombo->currentText();
}
