// The main frame's settings and lead-list commands: the Configuration dialog, the monitoring
// channel buttons with their properties window, the lead list grid, Protocol Setup and the
// voltage caliper's lead.

#include "zave/shell/main_frame.h"

#include "zave/signal/channel_descriptor.h"
#include "zave/views/channels_grid.h"
#include "zave/document/global_protocol.h"
#include "zave/document/mervane_doc.h"
#include "zave/views/protocols_list.h"
#include "zave/core/frame_messages.h"
#include "zave/core/helpers.h"
#include "zave/docview/app.h"
#include "zave/exercise/document_device_control.h"
#include "zave/exercise/ergo_protocol.h"
#include "zave/exercise/ergo_protocol_stage.h"
#include "zave/exercise/ui/port_dialog.h"
#include "zave/shell/frame_bars.h"
#include "zave/shell/settings_dialog.h"
#include "zave/shell/side_windows.h"

#include <array>

namespace {

// What the Configuration dialog's pages ask of the frame.
class FrameSheetHost : public SettingsSheetHost {
public:
    // Each call is forwarded to the frame, which owns the protocols and does the work.
    explicit FrameSheetHost(CMainFrame& frame) : frame_(frame) {}
    void AddPreEffortStages() override { frame_.AddPreEffortStages(); }
    void AddRecoveryStages() override { frame_.AddRecoveryStages(); }
    void RunPortDialog() override
    {
        // The port is stored whichever button closes the dialog (Cancel keeps the old one).
        CTreadDigistres_SetPortName dialog(&frame_);
        dialog.DoModal();
        // SavePortNumber is called after DoModal whatever its result.
        dialog.SavePortNumber();
    }

private:
    CMainFrame& frame_;
};

}  // namespace

void CMainFrame::RegisterSettingsCommands()
{
    AddCommand(kConfigurationCommand, [this] { OnConfiguration(); });
    // Sixteen ids, kFirstChannelButton through kFirstChannelButton + 15, map to buttons 0 to 15;
    // for example, kFirstChannelButton + 3 is button 3.
    AddCommandRange(kFirstChannelButton, kFirstChannelButton + 15,
                    [this](UINT id) { OnChannelButton(int(id - kFirstChannelButton)); });
    AddCommand(kChannelsGridCommand, [this] { OnChannelsGrid(); });
    AddCommand(kProtocolSetupCommand, [this] { OnProtocolSetup(); });
}

void CMainFrame::OnConfiguration()
{
    CMervaneDoc* document = GetMervaneDoc();
    if (!document)
        return;
    // The host lives on the stack only for as long as the dialog runs.
    FrameSheetHost host(*this);
    CProperties dialog(this);
    dialog.SetDatabase(&document->GetDatabase());
    dialog.SetDocument(document);
    dialog.SetHost(&host);
    // Only OK starts the search for a lost device.
    if (dialog.DoModal() == IDOK)
        SearchLostDevice(*document);
}

void CMainFrame::SearchLostDevice(CMervaneDoc& document)
{
    // During a test the device found takes the values of the stage the test stands at.
    std::optional<zave::exercise::StageDemand> demand;
    // demand stays nullopt when no test runs or the stage is neither a treadmill stage nor a
    // bicycle stage. A treadmill stage gives speed and grade with a load of 0; a bicycle stage
    // gives only its load.
    CErgoProtocol* protocol = m_wndErgoBar && m_wndErgoBar->IsTestRunning() ? m_wndErgoBar->GetProtocol() : nullptr;
    if (CErgoProtocolStage* stage = protocol ? protocol->GetCurrentStage() : nullptr) {
        if (auto* treadmill = dynamic_cast<CErgoProtocolStageTreadmill*>(stage))
            demand = zave::exercise::StageDemand{treadmill->GetSpeed(), treadmill->GetGrade(), 0};
        else if (auto* bicycle = dynamic_cast<CErgoProtocolStageBycicle*>(stage))
            demand = zave::exercise::StageDemand{0, 0, bicycle->GetLoad()};
    }
    document.GetDocumentDeviceControl().ReconnectLostDevice(demand);
}

void CMainFrame::AddPreEffortStages()
{
    // Null protocols are skipped.
    for (const auto& protocol : m_ErgoProtocols)
        if (protocol)
            protocol->AddPreEffortStage();
}

void CMainFrame::OnChannelButton(int button)
{
    // Nothing happens unless both the channels frame and the channels bar exist.
    if (!m_pChannelsFrame || !m_wndChannelsBar)
        return;
    // The properties are shown first, then the document is set. After that every button is
    // relabelled from the monitoring protocol, and the pressed button is selected last.
    m_pChannelsFrame->ShowChannelProperties(m_wndChannelsBar, button);
    CMervaneDoc* document = GetMervaneDoc();
    m_pChannelsFrame->SetDocument(document);
    CGlobalProtocol* monitoring = document ? document->GetMonitoringProtocol() : nullptr;
    // Without a monitoring protocol the loop does not run. Channels without a descriptor keep
    // their old text.
    for (int i = 0; monitoring && i < CGlobalProtocol::kChannels; ++i)
        if (const CChannelDescriptor* channel = monitoring->GetChannelDescriptor(i))
            m_wndChannelsBar->SetChannelButtonText(
                i,
                QString::fromStdString(
                    FormatCLocale("%-s\nx%.2f", channel->GetShortLabel().c_str(), double(channel->GetGain()))),
                QString::fromStdString(channel->GetInput()));
    m_pChannelsFrame->SelectChannel(button);
}

void CMainFrame::OnChannelsGrid()
{
    CMervaneDoc* document = GetMervaneDoc();
    CGlobalProtocol* monitoring = document ? document->GetMonitoringProtocol() : nullptr;
    if (!monitoring)
        return;
    CChannelsGridDialog dialog(this);
    dialog.SetGlobalProtocol(monitoring);
    dialog.SetDocument(document);
    if (dialog.DoModal() != IDOK)
        return;
    // The channel map is rebuilt only when inputs changed. After OK the views update and the
    // buttons are relabelled in either case.
    if (dialog.IsInputChanged()) {
        // The 32-byte map starts at all zeros and is filled by the monitoring protocol before the
        // document applies it.
        std::array<BYTE, 32> map{};
        monitoring->FillChannelMap(map.data());
        document->ApplyChannelMap(map.data());
        // The document's own map and input names follow the new leads.
        document->UpdateChannelMap(document->GetLeadProtocolIndex());
    }
    document->UpdateAllViews(nullptr, 0);
    RelabelChannelButtons(0);
}

void CMainFrame::OnProtocolSetup()
{
    CMervaneDoc* document = GetMervaneDoc();
    if (!document)
        return;
    CProtocolsListDlg dialog(this);
    dialog.SetDocument(document);
    dialog.DoModal();
}

bool CMainFrame::ChooseCaliperLead(CGlobalProtocol* protocol, std::string& lead)
{
    if (!protocol)
        return false;
    CSelectChannel dialog(*protocol, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    lead = dialog.GetLead();
    // An accepted dialog with an empty lead also gives false, and lead is then overwritten with
    // the empty text.
    return !lead.empty();
}
