/*
 * Shows profession names from CProfessionsEditor in a one-column grid and hands grid clicks,
 * Modify, Add and OK to that editor. After each call it mirrors the editor's m_Buttons and
 * m_EditText back into the buttons and the edit. The editor holds all state, so ShowButtons has to
 * follow any editor call that changes m_Buttons. The Delete button touches neither the grid nor
 * the database.
 */
#include "zave/database/ui/professions_dialog.h"

#include "zave/database/ui/texts.h"
#include "dialog_support.h"
#include "grid_support.h"

#include "zave/grid/grid_ctrl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zave::dbui;
using zave::docview::SetControlId;

CSearchProfession::CSearchProfession(QWidget* parent) : CDbDialog(IDD_PROFESSIONS, parent)
{
    const UINT t = IDD_PROFESSIONS;
    // The edit takes at most kNameLimit characters, the same limit the editor cuts Add and Modify
    // texts to.
    m_Edit = Edit(this, 1124, CProfessionsEditor::kNameLimit);
    m_Add = Button(this, 1195, ResText(kStrAdd));
    m_Modify = Button(this, 1524, ResText(kStrModify));
    m_Delete = Button(this, 1525, ResText(kStrDelete));
    connect(m_Add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_Modify, &QPushButton::clicked, this, [this] { OnModify(); });
    connect(m_Delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    m_Grid = new CGridCtrl(1, 1, 1, 0, this);
    SetControlId(m_Grid, 1126);
    m_Grid->setFixedSize(320, 260);
    // Command 1126 is the grid's click, which drives the editor's selection.
    AddCommand(1126, [this] { OnGridClick(); });

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    // This label's text is looked up by a string key, not by a control id.
    top->addWidget(Label(this, DlgText(t, "label_profession", "Profession")));
    top->addWidget(m_Edit, 1);
    layout->addLayout(top);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_Add);
    buttons->addWidget(m_Modify);
    buttons->addWidget(m_Delete);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addWidget(m_Grid);
    layout->addLayout(OkCancelRow(this, t, "Select Profession", "Cancel"));
}

// Each profession's id is stored as its row's item data, so that OnGridClick can read the id back.
// On a database error the grid keeps only its header, the layout steps below are skipped, and
// false is returned.
bool CSearchProfession::FillGrid()
{
    try {
        const std::vector<ProfessionRow> rows = m_Editor.ReadProfessions();
        std::vector<std::vector<QString>> cells;
        std::vector<LPARAM> ids;
        for (const ProfessionRow& row : rows) {
            cells.push_back({row.name});
            ids.push_back(row.id);
        }
        // The header text comes from m_Editor.m_Header, which Open and Add set to different
        // resource texts.
        FillListGrid(*m_Grid, {ResText(m_Editor.m_Header)}, cells, {DT_CENTER}, ids);
    } catch (const CDBException& e) {
        ReportStatementFailure(e);
        FillListGrid(*m_Grid, {ResText(m_Editor.m_Header)}, {}, {DT_CENTER});
        return false;
    }
    m_Grid->AutoSize();
    // The header row is made 1.5 times its height in integer arithmetic: 20 pixels become 30, and
    // 25 become 37.
    m_Grid->SetRowHeight(0, m_Grid->GetRowHeight(0) * 3 / 2);
    m_Grid->SetRowListMode(TRUE);
    m_Grid->ExpandToFit();
    m_Grid->viewport()->update();
    return true;
}

// After a grid click the editor sets templateCaptions, and the template's captions are used with
// the Spanish defaults. Otherwise the resource captions are used, with Modify showing
// modifyCaption, which the first Modify press sets to Save.
void CSearchProfession::ShowButtons()
{
    const CProfessionsEditor::Buttons& b = m_Editor.m_Buttons;
    if (b.templateCaptions) {
        m_Add->setText(DlgText(IDD_PROFESSIONS, 1195, "Agregar"));
        m_Modify->setText(DlgText(IDD_PROFESSIONS, 1524, "Modificar"));
        m_Delete->setText(DlgText(IDD_PROFESSIONS, 1525, "Anular"));
    } else {
        m_Add->setText(ResText(kStrAdd));
        m_Modify->setText(ResText(b.modifyCaption));
        m_Delete->setText(ResText(kStrDelete));
    }
    m_Add->setEnabled(b.addEnabled);
    m_Modify->setEnabled(b.modifyEnabled);
    m_Delete->setEnabled(b.deleteEnabled);
}

BOOL CSearchProfession::OnInitDialog()
{
    CDbDialog::OnInitDialog();
    m_Grid->SetEditable(FALSE);
    m_Grid->SetTextBkColor(kLightYellow);
    // Open resets the header and the button state before ShowButtons and FillGrid read them.
    m_Editor.Open();
    ShowButtons();
    const bool filled = FillGrid();
    m_Edit->setText(m_Editor.m_EditText);
    // Returns whether the grid was read.
    return filled;
}

void CSearchProfession::OnGridClick()
{
    std::optional<ProfessionRow> selected;
    // Only rows after row 0, the header row, count. With no such row the editor receives nullopt
    // and forgets its selection.
    if (const int row = FirstSelectedRow(*m_Grid); row > 0) {
        GridItem item;
        m_Grid->GetCellItem(&item, row, 0, GVIF_PARAM | GVIF_TEXT);
        // item.data is the id FillGrid stored for this row.
        selected = ProfessionRow{int(item.data), QString::fromStdString(item.text)};
    }
    m_Editor.Click(selected);
    // The edit shows the clicked name only at the next Modify or Delete.
    m_Edit->clear();
    ShowButtons();
}

// The first press only arms save mode: Modify returns false, and the edit gets the clicked name.
// The second press saves the edit text, refills the grid and empties the edit, since the editor
// clears m_EditText after saving.
void CSearchProfession::OnModify()
{
    if (m_Editor.Modify(m_Edit->text())) {
        FillGrid();
        ShowButtons();
        m_Edit->setText(m_Editor.m_EditText);
        return;
    }
    ShowButtons();
    m_Edit->setText(m_Editor.m_EditText);
}

void CSearchProfession::OnDelete()
{
    // No profession is deleted: the edit only shows the clicked name again.
    m_Edit->setText(m_Editor.m_EditText);
}

// Add returns false for an empty edit, and then nothing changes. The buttons are not redrawn after
// an add.
void CSearchProfession::OnAdd()
{
    if (!m_Editor.Add(m_Edit->text()))
        return;
    m_Grid->DeleteAllItems();
    FillGrid();
    m_Edit->setText(m_Editor.m_EditText);
}

// With no row selected the editor keeps any name chosen before.
void CSearchProfession::OnOK()
{
    std::optional<QString> selected;
    if (const int row = FirstSelectedRow(*m_Grid); row > 0)
        selected = QString::fromStdString(m_Grid->GetItemText(row, 0));
    m_Editor.Choose(selected);
    CDbDialog::OnOK();
}
