// The monitoring screen's lead list and the lead selection of the voltage caliper.

#include "zave/views/channels_grid.h"

#include "zave/signal/channel_descriptor.h"
#include "zave/document/global_protocol.h"
#include "zave/signal/lead_protocol.h"
#include "zave/document/mervane_doc.h"
#include "zave/core/helpers.h"
#include "zave/docview/app.h"
#include "zave/grid/grid_ctrl.h"
#include "zave/widgets/ui_text.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using zave::docview::SetControlId;
using zave::scan::LeadGridRow;
using zave::widgets::DlgText;
using zave::widgets::ResString;

// ---- the rules -----------------------------------------------------------------------------

std::vector<LeadGridRow> ChannelsGridRules::Rows(const CGlobalProtocol& protocol)
{
    // Lead options are the leads whose kind matches the protocol's id or is -1.
    const SHORT id = protocol.GetProtocolId();
    std::vector<std::string> options;
    for (int i = 0; i < protocol.GetLeadCount(); ++i)
        if (const SHORT kind = protocol.GetLeadKind(i); kind == id || kind == -1)
            options.push_back(protocol.GetLeadName(i));
    // The grid's row count, header included, is the count of belonging descriptors.
    const int dataRows = protocol.CountProtocolChannels() - 1;
    std::vector<LeadGridRow> rows;
    // The loop never reaches the last descriptor and stops once dataRows rows are gathered.
    // Example: if CountProtocolChannels is 9, at most 8 rows are taken.
    for (int d = 0; d < protocol.GetChannelCount() - 1 && int(rows.size()) < dataRows; ++d) {
        const CChannelDescriptor* descriptor = protocol.GetChannelDescriptor(d);
        // Descriptors of another protocol are skipped; -1 belongs to every protocol.
        if (descriptor->GetProtocolId() != id && descriptor->GetProtocolId() != -1)
            continue;
        // The row keeps its descriptor index d, which Apply uses to find the descriptor again.
        rows.push_back(zave::scan::RowOf(*descriptor, d, options));
    }
    return rows;
}

bool ChannelsGridRules::Apply(CGlobalProtocol& protocol, const std::vector<LeadGridRow>& rows)
{
    // Only input changes set the result. Labels, gain, visibility, flags and colour are written
    // but do not affect it.
    bool inputChanged = false;
    for (const LeadGridRow& row : rows) {
        // A row whose index no longer finds a descriptor is passed over.
        CChannelDescriptor* descriptor = protocol.GetChannelDescriptor(row.descriptor);
        if (!descriptor)
            continue;
        const SHORT channel = SHORT(row.descriptor);
        if (row.input != descriptor->GetInput()) {
            // The channel draws the lead it is named after.
            const int position = zave::scan::LeadPosition(protocol, row.input);
            // An unknown lead name still becomes the input, but without a source position.
            if (position >= 0)
                protocol.SetChannelSource(row.input, channel, SHORT(position));
            else
                protocol.SetChannelInput(row.input, channel);
            // The change is also recorded in the protocol's change list, as label edits are below.
            protocol.AddInputChange(row.input, channel);
            inputChanged = true;
        }
        if (row.label != descriptor->GetLabel()) {
            protocol.SetChannelLabel(row.label, channel);
            protocol.AddLabelChange(row.label, channel);
        }
        // Gain, visibility, the two flags and the colour are written for every row, whether or not
        // they changed.
        descriptor->SetGain(float(CMervaneDoc::ParseTypedNumber(row.gain)));
        protocol.SetChannelVisible(channel, row.visible ? TRUE : FALSE);
        descriptor->SetActive(row.active ? TRUE : FALSE);
        descriptor->SetClipped(row.clipped ? TRUE : FALSE);
        // A colour name not in the table leaves the colour as it was.
        if (const SHORT colour = CProtocol::FindColorIndex(row.color); colour >= 0)
            descriptor->SetColorIndex(colour);
    }
    return inputChanged;
}

ChannelsGridRules::SaveResult ChannelsGridRules::Save(CGlobalProtocol& protocol, const std::string& name,
                                                      bool chosenFromList, int listedProtocols,
                                                      const std::vector<LeadGridRow>& rows)
{
    // Overwriting needs both a name chosen from the list and a lead protocol found under that
    // name. Failing either, a new protocol is created.
    if (chosenFromList) {
        if (CProtocol* existing = protocol.FindLeadProtocol(name)) {
            // Rows are matched by descriptor index; rows with no matching descriptor in the
            // existing protocol are dropped.
            for (const LeadGridRow& row : rows)
                if (CChannelDescriptor* descriptor = existing->GetChannelDescriptor(SHORT(row.descriptor)))
                    zave::scan::WriteRow(*descriptor, protocol, row);
            protocol.SaveLeadProtocols();
            return SaveResult::Overwritten;
        }
    }
    // The limit is checked before the name, so a full list reports TooMany even when the name is
    // empty.
    if (listedProtocols >= kMaxProtocols)
        return SaveResult::TooMany;
    if (name.empty())
        return SaveResult::NoName;
    // The new protocol gets letter 'A', the new-protocol speed and id 0, plus one descriptor per
    // row in row order.
    auto created = std::make_shared<CProtocol>();
    created->SetName(name);
    created->SetLetter('A');
    created->SetSpeed(CProtocol::kNewProtocolSpeed);
    created->SetId(0);
    for (const LeadGridRow& row : rows) {
        auto descriptor = std::make_shared<CChannelDescriptor>();
        zave::scan::WriteRow(*descriptor, protocol, row);
        created->AddChannelDescriptor(descriptor);
    }
    protocol.AddLeadProtocol(created);
    protocol.SaveLeadProtocols();
    return SaveResult::Added;
}

// ---- the grid dialog -----------------------------------------------------------------------

CChannelsGridDialog::CChannelsGridDialog(QWidget* parent) : QDialog(parent), CWnd(this)
{
    const UINT t = kTemplate;
    setWindowTitle(DlgText(t, "caption", "Monitoring Screen Lead List"));
    auto* layout = new QVBoxLayout(this);
    // The grid starts with a single row, the header; FillLeadGrid adds the data rows.
    m_Grid = new CGridCtrl(1, zave::scan::kLeadGridColumns, 1, 0, this);
    SetControlId(m_Grid, kGrid);
    m_Grid->setMinimumSize(600, 380);
    layout->addWidget(m_Grid, 1);

    m_SaveGroup = new QGroupBox(DlgText(t, "group_save", "Save Changes: Select Protocol or Type a New Protocol"), this);
    auto* save = new QHBoxLayout(m_SaveGroup);
    m_Names = new QComboBox(m_SaveGroup);
    m_Names->setEditable(true);
    m_Names->setMinimumWidth(240);
    // NoInsert keeps a typed name out of the list; OnSave adds it only after a successful save.
    m_Names->setInsertPolicy(QComboBox::NoInsert);
    SetControlId(m_Names, kProtocolCombo);
    m_Save = new QPushButton(DlgText(t, kSaveButton, "&Save"), m_SaveGroup);
    m_SaveApply = new QPushButton(DlgText(t, kSaveApplyButton, "Sa&ve && Apply"), m_SaveGroup);
    SetControlId(m_Save, kSaveButton);
    SetControlId(m_SaveApply, kSaveApplyButton);
    for (QPushButton* button : {m_Save, m_SaveApply})
        button->setAutoDefault(false);
    save->addWidget(m_Names, 1);
    save->addWidget(m_Save);
    save->addWidget(m_SaveApply);
    layout->addWidget(m_SaveGroup);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* apply = new QPushButton(DlgText(t, IDOK, "&Apply"), this);
    auto* cancel = new QPushButton(DlgText(t, IDCANCEL, "&Cancel"), this);
    SetControlId(apply, IDOK);
    SetControlId(cancel, IDCANCEL);
    apply->setDefault(true);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    QObject::connect(apply, &QPushButton::clicked, this, [this] { OnOK(); });
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    QObject::connect(m_Save, &QPushButton::clicked, this, [this] { OnSave(); });
    QObject::connect(m_SaveApply, &QPushButton::clicked, this, [this] { OnSaveAndApply(); });
    // The save controls stay disabled until the first cell change.
    EnableSaveControls(FALSE);
}

// An editor still open ends while the dialog goes, after this part of it is gone.
CChannelsGridDialog::~CChannelsGridDialog() { m_Grid->SetParentListener(nullptr); }

void CChannelsGridDialog::SetExpanded(BOOL expanded)
{
    // The value is normalised to TRUE or FALSE, so any non-zero value compares equal to
    // m_Expanded.
    expanded = expanded ? TRUE : FALSE;
    if (expanded == m_Expanded)
        return;
    m_Expanded = expanded;
    // The save group lies below the grid; a shorter window leaves it out.
    m_SaveGroup->setVisible(expanded != 0);
    const QPoint at = pos();
    // The height changes by kExpandedExtra, with a floor of 0. The position is saved before and
    // restored after, so only the bottom edge moves.
    resize(width(), std::max(0, height() + (expanded ? kExpandedExtra : -kExpandedExtra)));
    move(at);
}

void CChannelsGridDialog::EnableSaveControls(BOOL enable)
{
    for (QWidget* control : std::initializer_list<QWidget*>{m_Names, m_Save, m_SaveApply})
        control->setEnabled(enable != 0);
    // The save group comes into view with the first change worth saving.
    if (enable)
        SetExpanded(TRUE);
}

BOOL CChannelsGridDialog::OnInitDialog()
{
    adjustSize();
    // Called after adjustSize, so the dialog starts collapsed from its natural size.
    SetExpanded(FALSE);
    zave::scan::MakeCheckImages(m_Images);
    m_Grid->SetImageList(&m_Images);
    m_Grid->SetEditable(TRUE);
    m_Grid->SetTextBkColor(zave::scan::kLeadGridBackground);
    // With no protocol, the grid keeps only its header and the names list stays unfilled.
    if (!m_pProtocol)
        return FALSE;
    std::vector<std::string> headers;
    for (UINT id : kHeaderTexts)
        headers.push_back(FormatResourceString(id));
    layout()->activate();
    zave::scan::FillLeadGrid(*m_Grid, headers, ChannelsGridRules::Rows(*m_pProtocol));
    m_Names->clear();
    for (int i = 0; m_pDocument && i < m_pDocument->GetChannelProtocolCount(); ++i)
        m_Names->addItem(QString::fromStdString(m_pDocument->GetChannelProtocolName(i)));
    // No entry is selected, so a save starts from a blank or typed name rather than overwriting
    // the first protocol.
    m_Names->setCurrentIndex(-1);
    setWindowTitle(ResString(kCaptionText));
    return TRUE;
}

int CChannelsGridDialog::DoModal()
{
    // The dialog is initialised on each DoModal call, so the grid and names are rebuilt from the
    // current protocol.
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

LRESULT CChannelsGridDialog::OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Any edited cell makes the save controls usable and brings the save group into view.
    if (message == WM_GRID_CELL_CHANGED) {
        EnableSaveControls(TRUE);
        return 0;
    }
    return CWnd::OnUserMessage(message, wParam, lParam);
}

void CChannelsGridDialog::OnOK()
{
    // m_InputChanged is only ever set here, never cleared, so one applied input change stays
    // recorded.
    if (m_pProtocol && ChannelsGridRules::Apply(*m_pProtocol, zave::scan::ReadLeadGrid(*m_Grid)))
        m_InputChanged = TRUE;
    QDialog::accept();
}

void CChannelsGridDialog::OnSave()
{
    if (!m_pProtocol)
        return;
    const std::string name = m_Names->currentText().toStdString();
    // Overwriting counts only when an entry is current and the box text matches a listed name. A
    // typed new name fails findText and is treated as new.
    const bool chosen = m_Names->currentIndex() >= 0 && m_Names->findText(m_Names->currentText()) >= 0;
    switch (ChannelsGridRules::Save(*m_pProtocol, name, chosen, m_Names->count(), zave::scan::ReadLeadGrid(*m_Grid))) {
    case ChannelsGridRules::SaveResult::TooMany: AfxMessageBox(FormatResourceString(kTooManyText), MB_ICONINFORMATION); break;
    case ChannelsGridRules::SaveResult::NoName: AfxMessageBox(FormatResourceString(kNoNameText), MB_ICONQUESTION); break;
    case ChannelsGridRules::SaveResult::Added:
        m_Names->addItem(QString::fromStdString(name));
        m_Names->setCurrentIndex(m_Names->count() - 1);
        // After a save, the save controls stay disabled until the next cell change.
        EnableSaveControls(FALSE);
        break;
    case ChannelsGridRules::SaveResult::Overwritten: EnableSaveControls(FALSE); break;
    }
}

void CChannelsGridDialog::OnSaveAndApply()
{
    OnSave();
    // The grid is applied and the dialog closes even when the save was refused.
    OnOK();
}

// ---- lead selection ------------------------------------------------------------------------

CSelectChannel::CSelectChannel(const CGlobalProtocol& protocol, QWidget* parent) : QDialog(parent)
{
    const UINT t = kTemplate;
    setWindowTitle(DlgText(t, "caption", "Lead selection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(10);
    layout->addWidget(new QLabel(DlgText(t, "label_lead", "Select the lead associated to the voltage caliper"), this));
    m_Combo = new QComboBox(this);
    SetControlId(m_Combo, kLeadCombo);
    for (int i = 0; i < protocol.GetLeadCount(); ++i)
        m_Combo->addItem(QString::fromStdString(protocol.GetLeadName(i)));
    // The first lead is selected when there is one; otherwise none is.
    m_Combo->setCurrentIndex(m_Combo->count() > 0 ? 0 : -1);
    layout->addWidget(m_Combo);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton(DlgText(t, IDOK, "OK"), this);
    SetControlId(ok, IDOK);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(ok);
    layout->addLayout(row);
}

void CSelectChannel::accept()
{
    // The chosen lead is kept by name; it is empty when the list had no entries.
    m_Lead = m_Combo->currentText().toStdString();
    QDialog::accept();
}
