// The patient and attendant searches.

#include "zave/database/ui/person_dialogs.h"

#include "zave/database/ui/texts.h"
#include "dialog_support.h"
#include "grid_support.h"

#include "zave/grid/grid_ctrl.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zave::dbui;
using zave::docview::SetControlId;

CPersonSearchDlg::CPersonSearchDlg(UINT templateId, QWidget* parent, const char* selectText, Reader list,
                                   Reader search, const UnreadTexts& texts)
    : CDbDialog(templateId, parent), m_List(std::move(list)), m_Search(std::move(search)), m_Texts(texts)
{
    const UINT t = templateId;
    m_IdText = Edit(this, 1127);
    m_FirstName = Edit(this, 1124);
    m_FamilyName = Edit(this, 1128);
    QPushButton* searchButton = Button(this, 1125, DlgText(t, 1125, "Search"));
    connect(searchButton, &QPushButton::clicked, this, [this] { OnSearch(); });
    m_Grid = new CGridCtrl(1, 2, 1, 0, this);
    SetControlId(m_Grid, 1126);
    m_Grid->setFixedSize(370, 280);
    // A click in the grid selects its row; nothing else follows from it here.
    AddCommand(1126, [] {});

    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    fields->addWidget(Label(this, DlgText(t, 1127, "ID")), 0, 0);
    fields->addWidget(m_IdText, 0, 1);
    fields->addWidget(Label(this, DlgText(t, 1124, "First Name")), 1, 0);
    fields->addWidget(m_FirstName, 1, 1);
    fields->addWidget(Label(this, DlgText(t, 1128, "Family Name")), 2, 0);
    fields->addWidget(m_FamilyName, 2, 1);
    fields->addWidget(searchButton, 2, 2);
    layout->addLayout(fields);
    layout->addWidget(m_Grid);
    layout->addLayout(OkCancelRow(this, t, selectText, "Cancel"));
}

BOOL CPersonSearchDlg::OnInitDialog()
{
    CDbDialog::OnInitDialog();
    m_Grid->SetEditable(FALSE);
    m_Grid->SetTextBkColor(kLightYellow);
    try {
        Fill(m_List(m_pDatabase, {}, {}, {}));
    } catch (const CDBException& e) {
        // The search opens with an empty list and says so over itself once it is up.
        LogDatabaseError(e.m_strError, e.m_strStatement);
        Fill({});
        TellOverDialog(FailureMessage({m_Texts.unreadAtOpening, kStrSearchAgainLater}, e.m_strError));
        return FALSE;
    }
    return TRUE;
}

void CPersonSearchDlg::OnSearch()
{
    try {
        const std::vector<PersonRow> rows =
            m_Search(m_pDatabase, m_FirstName->text(), m_FamilyName->text(), m_IdText->text());
        m_Grid->DeleteAllItems();
        Fill(rows);
    } catch (const CDBException& e) {
        // The list stays as it was: the user learns that it is not the answer to this search.
        LogDatabaseError(e.m_strError, e.m_strStatement);
        TellOverDialog(FailureMessage({m_Texts.searchNotRun, kStrSearchAgainLater}, e.m_strError));
    }
}

void CPersonSearchDlg::Fill(const std::vector<PersonRow>& rows)
{
    std::vector<std::vector<QString>> cells;
    cells.reserve(rows.size());
    for (const PersonRow& row : rows)
        cells.push_back({row.dni, row.name});
    FillListGrid(*m_Grid, {ResText(kStrColumnId), ResText(kStrColumnName)}, cells,
                 {DT_CENTER, DT_LEFT});
    m_Grid->SetColumnWidth(0, 90);
    m_Grid->SetColumnWidth(1, 250);
    m_Grid->SetRowHeight(0, m_Grid->GetRowHeight(0) * 3 / 2);
    m_Grid->SetRowListMode(TRUE);
    m_Grid->ResetScrollBars();
    m_Grid->viewport()->update();
}

void CPersonSearchDlg::OnOK()
{
    if (const int row = FirstSelectedRow(*m_Grid); row > 0) {
        m_SelectedId = QString::fromStdString(m_Grid->GetItemText(row, 0));
        m_SelectedName = QString::fromStdString(m_Grid->GetItemText(row, 1));
    }
    CDbDialog::OnOK();
}

CSearchPatient::CSearchPatient(QWidget* parent)
    : CPersonSearchDlg(
          IDD_SEARCH_PATIENT, parent, "Select Patient",
          [](CZaveDatabase* db, const QString&, const QString&, const QString&) { return ListPatients(db); },
          SearchPatients, {kStrPatientsUnread, kStrPatientSearchNotRun})
{
}

CSearchOperDlg::CSearchOperDlg(QWidget* parent)
    : CPersonSearchDlg(
          IDD_SEARCH_OPERATOR, parent, "Select Attendant",
          [](CZaveDatabase* db, const QString&, const QString&, const QString&) { return ListOperators(db); },
          SearchOperators, {kStrAttendantsUnread, kStrAttendantSearchNotRun})
{
}
