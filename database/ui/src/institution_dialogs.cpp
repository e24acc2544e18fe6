// The institution dialogs.

#include "zave/database/ui/institution_dialogs.h"

#include "zave/database/ui/texts.h"
#include "dialog_support.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace zave::dbui;
using zave::docview::SetControlId;

// ---- New institution --------------------------------------------------------------------------

CInstitutionDlg::CInstitutionDlg(QWidget* parent) : CDbDialog(IDD_NEW_INSTITUTION, parent)
{
    const UINT t = IDD_NEW_INSTITUTION;
    setWindowTitle(DlgText(t, "caption", "New Institution"));
    // Each edit gets the same limit that CheckLimits later enforces.
    m_Name = Edit(this, 1201, kInstitutionNameLimit);
    m_Address = Edit(this, 1047, kInstitutionAddressLimit);
    m_Email = Edit(this, 1198, kInstitutionEmailLimit);
    m_Fax = Edit(this, 1048, kInstitutionFaxLimit);
    m_Phone = Edit(this, 1046, kInstitutionPhoneLimit);
    m_Name->setMinimumWidth(280);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    // Each call puts a label and its edit on one grid row and moves to the next row.
    auto pair = [&](int id, const char* fallback, QLineEdit* edit) {
        grid->addWidget(Label(this, DlgText(t, id, fallback)), row, 0);
        grid->addWidget(edit, row++, 1);
    };
    pair(1201, "Institution Name:", m_Name);
    pair(1047, "Address", m_Address);
    pair(1046, "Phone", m_Phone);
    pair(1048, "Fax", m_Fax);
    pair(1198, "e-mail", m_Email);
    layout->addLayout(grid);
    layout->addLayout(OkCancelRow(this, t, "Ok", "Cancel"));
}

void CInstitutionDlg::OnOK()
{
    // The texts are taken from the controls in the field order of InstitutionTexts: name, address,
    // email, fax, phone.
    m_Texts = InstitutionTexts{m_Name->text(), m_Address->text(), m_Email->text(), m_Fax->text(), m_Phone->text()};
    // The first field over its limit is shown to the user, and the dialog stays open.
    if (const auto refusal = m_Texts.CheckLimits()) {
        ShowRefusal(this, *refusal);
        return;
    }
    // Without a database the dialog closes with the texts only, and nothing is stored.
    if (m_pDatabase) {
        TInstitutionData record;
        GetInstitution(&record);
        // A row the database refused is said so, and the dialog stays open to try again.
        if (CDB_Instituciones(m_pDatabase).InsertInstitution(&record) != TRUE) {
            MessageBox(ResText(kInsertFailedText), MB_OK | MB_ICONINFORMATION);
            return;
        }
    }
    CDbDialog::OnOK();
}

// ---- Institution list -------------------------------------------------------------------------

CInstitutionInfoDlg::CInstitutionInfoDlg(QWidget* parent) : CDbDialog(IDD_INSTITUTION_INFO, parent)
{
    const UINT t = IDD_INSTITUTION_INFO;
    setWindowTitle(DlgText(t, "caption", "Institution Info"));
    m_Combo = new QComboBox(this);
    SetControlId(m_Combo, 1196);
    m_Combo->setMinimumWidth(280);
    m_Phone = Edit(this, 1046, kInstitutionPhoneLimit);
    m_Fax = Edit(this, 1048, kInstitutionFaxLimit);
    m_Email = Edit(this, 1198, kInstitutionEmailLimit);
    m_Address = Edit(this, 1047, kInstitutionAddressLimit);
    QPushButton* add = Button(this, 1197, DlgText(t, 1197, "  New Institution"));
    add->setIcon(DialogIcon("institution_new"));
    connect(add, &QPushButton::clicked, this, [this] { OnNewInstitution(); });
    // A change of institution in the combo reloads the fields below it.
    connect(m_Combo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { OnSelectionChanged(); });

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    auto pair = [&](const char* label, const char* fallback, QWidget* field) {
        grid->addWidget(Label(this, DlgText(t, label, fallback)), row, 0);
        grid->addWidget(field, row++, 1);
    };
    pair("label_name", "Institution Name:", m_Combo);
    pair("label_address", "Address", m_Address);
    pair("label_phone", "Phone", m_Phone);
    pair("label_fax", "Fax", m_Fax);
    pair("label_email", "e-mail", m_Email);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addStretch();
    QPushButton* close = Button(this, 1, DlgText(t, 1, "Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

void CInstitutionInfoDlg::FillCombo(int selected)
{
    // The blocker keeps clearing and filling from calling OnSelectionChanged.
    const QSignalBlocker blocker(m_Combo);
    m_Combo->clear();
    for (const auto& entry : m_List.Entries().Entries())
        m_Combo->addItem(entry.text);
    // An index of -1 leaves the combo with no current entry.
    m_Combo->setCurrentIndex(selected);
}

void CInstitutionInfoDlg::ShowSelected()
{
    const int index = m_Combo->currentIndex();
    // When no entry is chosen, m_Texts keeps its values and ShowMembers shows those.
    if (!m_List.Entries().IsValid(index))
        return;
    const TInstitutionData& data = m_List.Entries().At(index).data;
    m_Texts.name = data.nombre;
    m_Texts.phone = data.telefono;
    m_Texts.fax = data.fax;
    m_Texts.email = data.email;
    m_Texts.address = data.direccion;
}

void CInstitutionInfoDlg::ShowMembers()
{
    m_Phone->setText(m_Texts.phone);
    m_Fax->setText(m_Texts.fax);
    m_Email->setText(m_Texts.email);
    m_Address->setText(m_Texts.address);
}

void CInstitutionInfoDlg::TakeControls()
{
    m_Texts.phone = m_Phone->text();
    m_Texts.fax = m_Fax->text();
    m_Texts.email = m_Email->text();
    m_Texts.address = m_Address->text();
    // The name is taken from the combo only when an entry is chosen.
    if (m_Combo->currentIndex() >= 0)
        m_Texts.name = m_Combo->currentText();
}

BOOL CInstitutionInfoDlg::OnInitDialog()
{
    CDbDialog::OnInitDialog();
    try {
        m_List.Load(m_pDatabase);
    } catch (const CDBException& e) {
        ReportStatementFailure(e);
    }
    // The entry whose name matches m_Texts.name at opening is preselected.
    FillCombo(m_List.Find(m_Texts.name));
    ShowSelected();
    ShowMembers();
    return FALSE;
}

void CInstitutionInfoDlg::OnSelectionChanged()
{
    // The typed fields are copied first, and then ShowSelected overwrites them with the stored
    // fields of the newly chosen entry. The list in memory does not receive the typed changes.
    TakeControls();
    ShowSelected();
    ShowMembers();
}

void CInstitutionInfoDlg::OnNewInstitution()
{
    CInstitutionDlg dialog(this);
    // The child dialog inserts the institution itself, through the database it is given here.
    dialog.SetDatabase(m_pDatabase);
    if (dialog.DoModal() != IDOK)
        return;
    TInstitutionData data;
    dialog.GetInstitution(&data);
    // The institution is added to the list in memory, so the combo shows it without reading from
    // the database again.
    m_List.Add(data);
    FillCombo(m_List.Find(data.nombre));
    // If the new name is found in the list, ShowSelected then replaces these texts with that
    // entry's fields.
    m_Texts = InstitutionTexts{data.nombre, data.direccion, data.email, data.fax, data.telefono};
    ShowSelected();
    ShowMembers();
}

void CInstitutionInfoDlg::OnOK()
{
    TakeControls();
    // The copy is what gets checked.
    InstitutionTexts checked = m_Texts;
    if (const auto refusal = checked.CheckLimits()) {
        // The name is the list's text.
        ShowRefusal(this, refusal->controlId == 1201 ? EditorRefusal{1196, refusal->message} : *refusal);
        return;
    }
    CDbDialog::OnOK();
}
