// Protocol Setup: the lead protocols and the channels of the chosen one.

#include "zave/views/protocols_list.h"

#include "zave/signal/channel_descriptor.h"
#include "zave/document/global_protocol.h"
#include "zave/signal/lead_protocol.h"
#include "zave/document/mervane_doc.h"
#include "zave/core/helpers.h"
#include "zave/docview/app.h"
#include "zave/grid/grid_ctrl.h"
#include "zave/widgets/small_dialogs.h"
#include "zave/widgets/ui_text.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using zave::docview::SetControlId;
using zave::scan::LeadGridRow;
using zave::widgets::DlgText;

// ---- the rules -----------------------------------------------------------------------------

std::vector<LeadGridRow> ProtocolSetupRules::Rows(const CProtocol& protocol) const
{
    // The monitoring protocol may be absent; then no lead names are offered and the descriptor
    // bound falls back to CGlobalProtocol::kChannels less one.
    const CGlobalProtocol* leads = document_.GetMonitoringProtocol();
    std::vector<std::string> options;
    for (int i = 0; leads && i < leads->GetLeadCount(); ++i)
        options.push_back(leads->GetLeadName(i));
    // One less than the channel count, so the descriptor at index `channels` and every one after
    // it are never listed; a bound of 15 stops the scan at descriptor 14.
    const int channels = leads ? leads->GetChannelCount() - 1 : CGlobalProtocol::kChannels - 1;
    // The scan never runs past the protocol's own descriptor list, so GetChannelDescriptor below
    // is only asked for indices it holds.
    const int last = std::min(channels, int(protocol.GetChannelDescriptors().size()));
    // The grid's row count, header included, is the count of belonging descriptors.
    const int dataRows = protocol.CountChannels() - 1;
    std::vector<LeadGridRow> rows;
    // Two limits end the scan, whichever comes first: the descriptor index bound above and
    // dataRows, the count of belonging descriptors less the header row.
    for (int d = 0; d < last && int(rows.size()) < dataRows; ++d) {
        const CChannelDescriptor* descriptor = protocol.GetChannelDescriptor(SHORT(d));
        // A descriptor belongs when its protocol id is this protocol's id or -1, the id Create
        // gives every new descriptor; any other is skipped without using up a row.
        if (descriptor->GetProtocolId() != protocol.GetId() && descriptor->GetProtocolId() != -1)
            continue;
        // Each row keeps its descriptor index d, which SaveChanges uses to find the descriptor to
        // write back, so rows need not stand for consecutive descriptors.
        rows.push_back(zave::scan::RowOf(*descriptor, d, options));
    }
    return rows;
}

void ProtocolSetupRules::SaveChanges(CProtocol& protocol, const std::vector<LeadGridRow>& rows)
{
    // Rows are written only when a monitoring protocol exists to resolve lead names; a row whose
    // descriptor index yields no descriptor is skipped.
    if (const CGlobalProtocol* leads = document_.GetMonitoringProtocol())
        for (const LeadGridRow& row : rows)
            if (CChannelDescriptor* descriptor = protocol.GetChannelDescriptor(SHORT(row.descriptor)))
                zave::scan::WriteRow(*descriptor, *leads, row);
    // The protocol list is saved even when no row was written.
    document_.SaveChannelProtocols();
}

bool ProtocolSetupRules::Create(const std::string& name)
{
    // Refuses once the count has reached kMaxProtocols, so with a limit of 26 the 27th call
    // returns false; names are not checked, so duplicates are accepted.
    if (document_.GetChannelProtocolCount() > kMaxProtocols - 1)
        return false;
    const CGlobalProtocol* leads = document_.GetMonitoringProtocol();
    auto created = std::make_shared<CProtocol>();
    created->SetName(name);
    created->SetLetter('A');
    created->SetSpeed(CProtocol::kNewProtocolSpeed);
    // Id 0 for the protocol, while its descriptors carry -1, which Rows accepts under any protocol
    // id.
    created->SetId(0);
    const std::string label = FormatResourceString(kNewLabelText);
    // Descriptors are numbered from 1 to kNewChannels; the tests expect sixteen of them.
    for (int i = 1; i <= kNewChannels; ++i) {
        // Twelve leads from D1 to V6, then hidden D2 channels.
        const bool lead = i <= 12;
        // Leads take positions 0 to 11 of the monitoring lead list; every later descriptor repeats
        // position 1, so i = 13 gives position 1, hidden and inactive.
        const int position = lead ? i - 1 : 1;
        auto descriptor = std::make_shared<CChannelDescriptor>();
        // Without a monitoring protocol the input name is left empty while the input index is
        // still set.
        descriptor->SetInput(leads ? leads->GetLeadName(position) : std::string());
        descriptor->SetInputIndex(SHORT(position));
        descriptor->SetVisible(lead ? TRUE : FALSE);
        descriptor->SetActive(lead ? TRUE : FALSE);
        descriptor->SetClipped(TRUE);
        descriptor->SetProtocolId(-1);
        descriptor->SetLabel(label);
        descriptor->SetGain(1.0f);
        created->AddChannelDescriptor(descriptor);
    }
    // Added before saving so that the saved list includes it.
    document_.AddChannelProtocol(created);
    document_.SaveChannelProtocols();
    return true;
}

ProtocolSetupRules::SaveAsResult ProtocolSetupRules::SaveAs(const std::string& name, const std::vector<LeadGridRow>& rows)
{
    // Checks run in this order, so a full list reports TooMany and an existing name reports Exists
    // before an empty name is ever reported as NoName.
    if (document_.GetChannelProtocolCount() >= kMaxProtocols)
        return SaveAsResult::TooMany;
    if (document_.FindChannelProtocol(name))
        return SaveAsResult::Exists;
    if (name.empty())
        return SaveAsResult::NoName;
    const CGlobalProtocol* leads = document_.GetMonitoringProtocol();
    auto created = std::make_shared<CProtocol>();
    created->SetName(name);
    created->SetLetter('A');
    created->SetSpeed(CProtocol::kNewProtocolSpeed);
    for (const LeadGridRow& row : rows) {
        auto descriptor = std::make_shared<CChannelDescriptor>();
        // Without a monitoring protocol each descriptor stays default-constructed, yet the
        // protocol is still added with one descriptor per row.
        if (leads)
            zave::scan::WriteRow(*descriptor, *leads, row);
        created->AddChannelDescriptor(descriptor);
    }
    created->SetId(0);
    document_.AddChannelProtocol(created);
    document_.SaveChannelProtocols();
    return SaveAsResult::Added;
}

ProtocolSetupRules::DeleteResult ProtocolSetupRules::Delete(int index, std::string& shown)
{
    // The last-protocol rule is tested before the index, so with a single protocol even an
    // out-of-range index reports LastOne.
    if (document_.GetChannelProtocolCount() == 1)
        return DeleteResult::LastOne;
    if (index < 0 || index >= document_.GetChannelProtocolCount())
        return DeleteResult::NothingChosen;
    // Read before the deletion, which shifts every later protocol down by one index.
    const int current = document_.GetLeadProtocolIndex();
    // The one chosen goes, also where others share its name.
    document_.DeleteChannelProtocolAt(index);
    // Default name to reselect: the first protocol's, which stays when the deleted protocol came
    // after the current one.
    shown = document_.GetChannelProtocolName(0);
    // Deleting the current protocol makes the first one current.
    if (index == current) {
        document_.SetLeadProtocolIndex(0);
    } else if (index < current) {
        document_.SetLeadProtocolIndex(SHORT(current - 1));
        shown = document_.GetChannelProtocolName(current - 1);
    }
    document_.SaveChannelProtocols();
    return DeleteResult::Deleted;
}

// ---- the dialog ----------------------------------------------------------------------------

CProtocolsListDlg::CProtocolsListDlg(QWidget* parent) : QDialog(parent)
{
    // Template id passed to every DlgText lookup along with a key and the English text.
    const UINT t = kTemplate;
    setWindowTitle(DlgText(t, "caption", "Protocol Setup"));
    auto* layout = new QHBoxLayout(this);

    auto* protocols = new QGroupBox(DlgText(t, "group_protocols", "Protocols"), this);
    auto* left = new QVBoxLayout(protocols);
    m_List = new QListWidget(protocols);
    // Each control gets a numeric id, by which the tests and OnInitDialog find it again.
    SetControlId(m_List, kList);
    m_List->setMinimumWidth(180);
    left->addWidget(m_List, 1);
    // One entry per protocol button: its control id, its text and the member handler its click
    // calls.
    const struct {
        int id;
        const char* text;
        void (CProtocolsListDlg::*handler)();
    } buttons[] = {{kSwitchButton, "&Switch to Protocol", &CProtocolsListDlg::OnSwitch},
                   {kCreateButton, "&Create Protocol", &CProtocolsListDlg::OnCreate},
                   {kSaveButton, "Save &Changes", &CProtocolsListDlg::OnSaveChanges},
                   {kSaveAsButton, "Save &As..", &CProtocolsListDlg::OnSaveAs},
                   {kDeleteButton, "&Delete Protocol", &CProtocolsListDlg::OnDelete}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(DlgText(t, b.id, b.text), protocols);
        SetControlId(button, b.id);
        // Of these buttons only Save Changes is auto-default.
        button->setAutoDefault(b.id == kSaveButton);
        // The handler pointer is captured by value, so each button calls its own member on this
        // dialog.
        QObject::connect(button, &QPushButton::clicked, this, [this, handler = b.handler] { (this->*handler)(); });
        left->addWidget(button);
    }
    layout->addWidget(protocols);

    auto* channels = new QGroupBox(DlgText(t, "group_channels", "Channels"), this);
    auto* right = new QVBoxLayout(channels);
    m_Grid = new CGridCtrl(1, zave::scan::kLeadGridColumns, 1, 0, channels);
    SetControlId(m_Grid, kGrid);
    m_Grid->setMinimumSize(600, 400);
    right->addWidget(m_Grid, 1);
    // Close only rejects the dialog; it writes nothing from the grid.
    auto* close = new QPushButton(DlgText(t, IDCANCEL, "Close"), channels);
    SetControlId(close, IDCANCEL);
    close->setAutoDefault(false);
    QObject::connect(close, &QPushButton::clicked, this, &QDialog::reject);
    right->addWidget(close, 0, Qt::AlignRight);
    layout->addWidget(channels, 1);

    // User selection changes refresh the name and the grid; FillList blocks this signal and does
    // the same work itself.
    QObject::connect(m_List, &QListWidget::currentRowChanged, this, [this] { OnSelectionChanged(); });
}

// The dialog is removed as the grid's listener before the dialog is destroyed.
CProtocolsListDlg::~CProtocolsListDlg() { m_Grid->SetParentListener(nullptr); }

BOOL CProtocolsListDlg::OnInitDialog()
{
    // The grid is set up before the document check, so it is configured even when FALSE is
    // returned.
    zave::scan::MakeCheckImages(m_Images);
    m_Grid->SetImageList(&m_Images);
    m_Grid->SetEditable(TRUE);
    m_Grid->SetTextBkColor(zave::scan::kLeadGridBackground);
    // Without a document the list stays empty.
    if (!m_pDocument)
        return FALSE;
    adjustSize();
    layout()->activate();
    // Starts on the document's current lead protocol.
    FillList(m_pDocument->GetChannelProtocolName(m_pDocument->GetLeadProtocolIndex()));
    // Looked up by its id as object name, then made the default button and given focus.
    if (QPushButton* save = findChild<QPushButton*>(QString::number(kSaveButton))) {
        save->setDefault(true);
        save->setFocus();
    }
    return TRUE;
}

int CProtocolsListDlg::DoModal()
{
    // OnInitDialog runs here before exec; any result other than Accepted maps to IDCANCEL.
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CProtocolsListDlg::FillList(const std::string& selected)
{
    {
        // Blocks currentRowChanged while clearing and refilling, so OnSelectionChanged does not
        // run for each change; the name and grid are set once after the block ends.
        const QSignalBlocker quiet(m_List);
        m_List->clear();
        // List rows follow document index order, which Selected relies on to map a row back to a
        // protocol.
        for (int i = 0; i < m_pDocument->GetChannelProtocolCount(); ++i)
            m_List->addItem(QString::fromStdString(m_pDocument->GetChannelProtocolName(i)));
        // Exact name match; of several protocols sharing a name the first is chosen, and an
        // unknown name leaves no current row, an empty m_Name and a grid of headers only.
        const QList<QListWidgetItem*> found = m_List->findItems(QString::fromStdString(selected), Qt::MatchExactly);
        m_List->setCurrentRow(found.isEmpty() ? -1 : m_List->row(found.front()));
    }
    m_Name = m_List->currentItem() ? m_List->currentItem()->text().toStdString() : std::string();
    FillGrid();
}

CProtocol* CProtocolsListDlg::Selected() const
{
    const int row = m_List->currentRow();
    // The row is checked against the document's count, so a stale or empty selection gives null.
    if (!m_pDocument || row < 0 || row >= m_pDocument->GetChannelProtocolCount())
        return nullptr;
    // The list row is used directly as the protocol index.
    return m_pDocument->GetLeadProtocols()[std::size_t(row)].get();
}

void CProtocolsListDlg::FillGrid()
{
    std::vector<std::string> headers;
    // One header per resource id in kHeaderTexts.
    for (UINT id : kHeaderTexts)
        headers.push_back(FormatResourceString(id));
    const CProtocol* protocol = Selected();
    // Without a selected protocol the grid gets its headers and no rows.
    zave::scan::FillLeadGrid(*m_Grid, headers,
                             protocol ? ProtocolSetupRules(*m_pDocument).Rows(*protocol) : std::vector<LeadGridRow>{});
}

void CProtocolsListDlg::OnSelectionChanged()
{
    // Same steps as the end of FillList, for selections the user makes.
    m_Name = m_List->currentItem() ? m_List->currentItem()->text().toStdString() : std::string();
    FillGrid();
}

void CProtocolsListDlg::OnSwitch()
{
    // Switches by the remembered name, not by the row.
    if (m_pDocument && Selected())
        m_pDocument->SelectChannelProtocol(m_Name);
}

void CProtocolsListDlg::OnSaveChanges()
{
    // The grid is read back into rows and written into the selected protocol's descriptors; with
    // no selection nothing happens.
    if (CProtocol* protocol = Selected())
        ProtocolSetupRules(*m_pDocument).SaveChanges(*protocol, zave::scan::ReadLeadGrid(*m_Grid));
}

void CProtocolsListDlg::OnCreate()
{
    if (!m_pDocument)
        return;
    // Same limit as ProtocolSetupRules::Create, checked first so the user is told before being
    // asked for a name.
    if (m_pDocument->GetChannelProtocolCount() > ProtocolSetupRules::kMaxProtocols - 1) {
        AfxMessageBox(FormatResourceString(kTooManyText), MB_ICONINFORMATION);
        return;
    }
    CNameDlg name(this);
    // Cancel or an empty name stops here.
    if (name.DoModal() != IDOK || name.m_Name.empty())
        return;
    // Refills and selects the new name; with duplicate names the first protocol of that name is
    // selected, which may be an older one.
    if (ProtocolSetupRules(*m_pDocument).Create(name.m_Name))
        FillList(name.m_Name);
}

void CProtocolsListDlg::OnSaveAs()
{
    if (!m_pDocument)
        return;
    // Checked up front, so the TooMany result below needs no message.
    if (m_pDocument->GetChannelProtocolCount() >= ProtocolSetupRules::kMaxProtocols) {
        AfxMessageBox(FormatResourceString(kTooManyText), MB_ICONINFORMATION);
        return;
    }
    CNameDlg name(this);
    // An empty name goes on to SaveAs, which reports NoName.
    if (name.DoModal() != IDOK)
        return;
    // The rows are read from the grid as edited, whichever protocol they were filled from.
    switch (ProtocolSetupRules(*m_pDocument).SaveAs(name.m_Name, zave::scan::ReadLeadGrid(*m_Grid))) {
    case ProtocolSetupRules::SaveAsResult::Exists:
        AfxMessageBox(FormatResourceString(kExistsText, name.m_Name.c_str()), MB_ICONINFORMATION);
        break;
    case ProtocolSetupRules::SaveAsResult::Added: FillList(name.m_Name); break;
    case ProtocolSetupRules::SaveAsResult::TooMany:
    // No message for these: TooMany was reported above and an empty name is ignored.
    case ProtocolSetupRules::SaveAsResult::NoName: break;
    }
}

void CProtocolsListDlg::OnDelete()
{
    if (!m_pDocument)
        return;
    // The last-one notice comes before the selection is checked.
    if (m_pDocument->GetChannelProtocolCount() == 1) {
        AfxMessageBox(FormatResourceString(kLastOneText), MB_ICONINFORMATION);
        return;
    }
    const int row = m_List->currentRow();
    // No current row: nothing happens.
    if (row < 0)
        return;
    // MB_DEFBUTTON2 makes No the default answer.
    if (AfxMessageBox(FormatResourceString(kDeleteQuestionText), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    std::string shown;
    // Refills with the name Delete chose to show.
    if (ProtocolSetupRules(*m_pDocument).Delete(row, shown) == ProtocolSetupRules::DeleteResult::Deleted)
        FillList(shown);
}
