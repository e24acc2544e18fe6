/*
 * Builds the two Qt dialogs of protocol setup. CErgoNameDlg asks for a name, description and type,
 * optionally with the type fixed. CErgoProtocolsDlg lays out the protocol list, description, stage
 * grid and command buttons, and hands each command to an ErgoProtocolsEditor that works on the
 * grid. After a command, ShowMembers copies the editor's names, selection and texts into the
 * widgets. It sets m_Showing while it does so, so these updates are not taken as user choices.
 */
#include "zave/exercise/ui/protocol_editor_dlg.h"

#include "dialog_widgets.h"
#include "zave/core/stage_names.h"
#include "zave/docview/app.h"
#include "zave/docview/wnd.h"
#include "zave/exercise/ui/ui_ids.h"
#include "zave/grid/grid_ctrl.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zave::exercise::ui;

// ---- Name, description and type ------------------------------------------------------------------

CErgoNameDlg::CErgoNameDlg(QWidget* parent) : QDialog(parent)
{
    const UINT t = IDD_ERGO_NAME;
    setWindowTitle(Text(t, "caption", "Ergo Protocol"));
    auto* layout = new QVBoxLayout(this);
    m_NameEdit = MakeEdit(this, IDC_NAME_NAME);
    m_NameEdit->setMinimumWidth(260);
    m_DescriptionEdit = MakeEdit(this, IDC_NAME_DESCRIPTION);
    m_TypeList = new QComboBox(this);
    zave::docview::SetControlId(m_TypeList, IDC_NAME_TYPE);
    // The kinds are keys the protocols file stores: each is shown in the chosen language.
    for (const char* type : kTypes)
        m_TypeList->addItem(FromStd(zave::stage_names::ProtocolTypeDisplayName(type)), QString::fromLatin1(type));
    // No type is chosen until OnInitDialog selects one.
    m_TypeList->setCurrentIndex(-1);
    layout->addWidget(new QLabel(Text(t, "label_name", "Name"), this));
    layout->addWidget(m_NameEdit);
    layout->addWidget(new QLabel(Text(t, "label_description", "Description"), this));
    layout->addWidget(m_DescriptionEdit);
    layout->addWidget(new QLabel(Text(t, "label_type", "Type"), this));
    layout->addWidget(m_TypeList);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = MakeButton(this, t, IDC_OK, "OK");
    ok->setDefault(true);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(MakeButton(this, t, IDC_CANCEL, "Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CErgoNameDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CErgoNameDlg::reject);
    layout->addWidget(buttons);
}

void CErgoNameDlg::SetType(const std::string& type)
{
    m_Type = type;
    // OnInitDialog selects this type and greys the list.
    m_FixedType = 1;
}

BOOL CErgoNameDlg::OnInitDialog()
{
    m_NameEdit->setText(FromStd(m_Name));
    m_DescriptionEdit->setText(FromStd(m_Description));
    m_TypeList->setEnabled(true);
    // MatchFixedString matches the whole stored key without regard to case. A type that matches
    // nothing leaves no item chosen.
    m_TypeList->setCurrentIndex(m_TypeList->findData(FromStd(m_Type), Qt::UserRole, Qt::MatchFixedString));
    if (m_FixedType) {
        // The list's own search: the first item that begins with the text.
        m_TypeList->setCurrentIndex(m_TypeList->findData(FromStd(m_Type), Qt::UserRole, Qt::MatchStartsWith));
        m_TypeList->setEnabled(false);
    }
    m_NameEdit->setFocus();
    return TRUE;
}

void CErgoNameDlg::OnOK()
{
    // With no type chosen the result is an empty string, which the editor treats like a cancel.
    m_Type = m_TypeList->currentIndex() >= 0 ? m_TypeList->currentData().toString().toStdString() : std::string();
    m_Name = m_NameEdit->text().toStdString();
    m_Description = m_DescriptionEdit->text().toStdString();
    QDialog::accept();
}

int CErgoNameDlg::DoModal()
{
    // Loads the stored fields into the controls before exec.
    OnInitDialog();
    return DialogResult(exec());
}

// ---- Protocol editor -------------------------------------------------------------------------------

CErgoProtocolsDlg::CErgoProtocolsDlg(ProtocolEditorHost& host, QWidget* parent) : QDialog(parent)
{
    const UINT t = IDD_ERGO_PROTOCOLS;
    setWindowTitle(Text(t, "caption", "Ergo Protocol Setup"));
    auto* layout = new QHBoxLayout(this);

    auto* protocols = new QGroupBox(Text(t, "group_protocols", "Protocolos"), this);
    auto* left = new QVBoxLayout(protocols);
    m_List = new QListWidget(protocols);
    zave::docview::SetControlId(m_List, IDC_PROTOCOL_LIST);
    m_List->setMinimumWidth(190);
    left->addWidget(m_List);
    QPushButton* create = MakeButton(protocols, t, IDC_CREATE_PROTOCOL, "Criar Protocolo");
    QPushButton* remove = MakeButton(protocols, t, IDC_DELETE_PROTOCOL, "Excluir protocolo");
    left->addWidget(create);
    left->addWidget(remove);
    layout->addWidget(protocols);

    auto* stages = new QGroupBox(Text(t, "group_stages", "Etapas"), this);
    auto* right = new QVBoxLayout(stages);
    auto* header = new QGridLayout;
    m_TypeText = new QLabel(stages);
    zave::docview::SetControlId(m_TypeText, IDC_TYPE_TEXT);
    m_Description = MakeEdit(stages, IDC_DESCRIPTION);
    header->addWidget(m_TypeText, 0, 0, 1, 2);
    auto* descriptionLabel = new QLabel(Text(t, 1202, "Descrição:"), stages);
    zave::docview::SetControlId(descriptionLabel, 1202);
    header->addWidget(descriptionLabel, 1, 0);
    header->addWidget(m_Description, 1, 1);
    right->addLayout(header);
    m_Grid = new CGridCtrl(0, 0, 0, 0, stages);
    zave::docview::SetControlId(m_Grid, IDC_STAGE_GRID);
    m_Grid->setMinimumSize(560, 330);
    right->addWidget(m_Grid, 1);
    auto* commands = new QHBoxLayout;
    QPushButton* save = MakeButton(stages, t, IDC_SAVE_PROTOCOL, "Salvar Mudanças");
    QPushButton* saveAs = MakeButton(stages, t, IDC_SAVE_AS_PROTOCOL, "Salvar como");
    QPushButton* compute = MakeButton(stages, t, IDC_COMPUTE_OXYGEN, "Calcular V'O2");
    QPushButton* treadmillRamp = MakeButton(stages, t, IDC_TREADMILL_RAMP, "Rampa Esteira");
    QPushButton* bicycleRamp = MakeButton(stages, t, IDC_BICYCLE_RAMP, "Rampa Bicicleta");
    for (QPushButton* button : {save, saveAs, compute, treadmillRamp, bicycleRamp})
        commands->addWidget(button);
    right->addLayout(commands);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    QPushButton* close = MakeButton(stages, t, IDC_CANCEL, "Fechar");
    close->setMinimumWidth(90);
    closeRow->addWidget(close);
    right->addLayout(closeRow);
    layout->addWidget(stages, 1);

    // An empty fixedType leaves the type free to choose, and cancelling the dialog returns no
    // fields.
    m_Editor = std::make_unique<ErgoProtocolsEditor>(host, *m_Grid, [this](const std::string& fixedType) {
        std::optional<ProtocolNameFields> fields;
        CErgoNameDlg dialog(this);
        if (!fixedType.empty())
            dialog.SetType(fixedType);
        if (dialog.DoModal() == IDOK)
            fields = ProtocolNameFields{dialog.m_Name, dialog.m_Description, dialog.m_Type};
        return fields;
    });

    connect(m_List, &QListWidget::currentRowChanged, this, [this](int row) {
        // Ignored while ShowMembers sets the row, so a programmatic selection does not prompt to
        // save. A row of -1 comes from clearing the list.
        if (m_Showing || row < 0)
            return;
        m_Editor->OnSelectionChange(row);
        ShowMembers();
    });
    // textEdited fires only for typing and not for the setText in ShowMembers, so only the user's
    // edits reach the editor.
    connect(m_Description, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_Editor->SetDescriptionText(text.toStdString()); });
    connect(save, &QPushButton::clicked, this, [this] { Run(&ErgoProtocolsEditor::OnSave); });
    connect(saveAs, &QPushButton::clicked, this, [this] { Run(&ErgoProtocolsEditor::OnSaveAs); });
    connect(create, &QPushButton::clicked, this, [this] { Run(&ErgoProtocolsEditor::OnCreate); });
    connect(remove, &QPushButton::clicked, this, [this] { Run(&ErgoProtocolsEditor::OnDelete); });
    connect(compute, &QPushButton::clicked, this, [this] { Run(&ErgoProtocolsEditor::OnComputeOxygen); });
    connect(treadmillRamp, &QPushButton::clicked, this, [this] { m_Editor->OnTreadmillRamp(); });
    // The bicycle ramp has no editor: its button stays greyed.
    bicycleRamp->setEnabled(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

CErgoProtocolsDlg::~CErgoProtocolsDlg() = default;

void CErgoProtocolsDlg::Run(void (ErgoProtocolsEditor::*command)())
{
    // A cell still being edited ends before the command reads the grid.
    m_Grid->setFocus();
    (m_Editor.get()->*command)();
    // Widgets are refreshed after each command, since it may have changed the list, selection or
    // texts.
    ShowMembers();
}

void CErgoProtocolsDlg::ShowMembers()
{
    m_Showing = true;
    const auto& names = m_Editor->GetListNames();
    // The list is rebuilt only when its names differ from the editor's, so an unchanged list keeps
    // its items.
    if (m_List->count() != static_cast<int>(names.size()) ||
        [&] {
            for (int i = 0; i < m_List->count(); ++i)
                if (m_List->item(i)->text().toStdString() != names[std::size_t(i)])
                    return true;
            return false;
        }()) {
        m_List->clear();
        for (const std::string& name : names)
            m_List->addItem(FromStd(name));
    }
    // m_Showing is set here, so the row signal this raises does not reach the editor.
    m_List->setCurrentRow(m_Editor->GetSelectedIndex());
    m_TypeText->setText(FromStd(m_Editor->GetTypeText()));
    m_Description->setText(FromStd(m_Editor->GetDescriptionText()));
    m_Grid->viewport()->update();
    m_Showing = false;
}

BOOL CErgoProtocolsDlg::OnInitDialog()
{
    // The editor fills its list and selects the first protocol before the widgets copy its state.
    m_Editor->OnInitDialog();
    ShowMembers();
    return TRUE;
}

int CErgoProtocolsDlg::DoModal()
{
    OnInitDialog();
    return DialogResult(exec());
}
