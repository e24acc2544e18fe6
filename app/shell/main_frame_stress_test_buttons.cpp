// The stress test's own button on the test-control bar: Start Test, then Recovery, then End
// Test, and the Next button that moves to the next stage by hand.

#include "zave/shell/main_frame.h"

#include "mervane_doc.h"
#include "zave/core/helpers.h"
#include "zave/docview/app.h"
#include "zave/exercise/ergo_bar_rules.h"
#include "zave/exercise/ergo_protocol.h"
#include "zave/exercise/ergo_protocol_stage.h"
#include "zave/exercise/ui/protocol_choice.h"
#include "zave/shell/frame_bars.h"

namespace {

namespace ergo_bar = zave::exercise::ergo_bar;
constexpr UINT kTooShortText = 2410;          // "Hay menos de 15 segundos de Adquisición"
constexpr int kLeastFramesBeforeTest = 15000;  // with the beat shown first, 15 s of signal
constexpr LONG kClosingBeatFrame = 8000;

// Starts the exercise device with the stage the protocol stands at.
void StartDevice(CMervaneDoc& document, CErgoProtocol& protocol)
{
    const std::string type = protocol.GetType();
    CErgoProtocolStage* stage = protocol.GetCurrentStage();
    zave::exercise::ExerciseDeviceControl& device = document.GetDeviceControl();
    if (type == "Treadmill" || type == "Pista" || type == "Treadmill_Rampa") {
        if (auto* treadmill = dynamic_cast<CErgoProtocolStageTreadmill*>(stage))
            device.StartTreadmill(treadmill->GetSpeed(), treadmill->GetGrade());
    } else if (type == "Bicycle" || type == "Bicicleta.") {
        if (auto* bicycle = dynamic_cast<CErgoProtocolStageBycicle*>(stage))
            device.StartBicycle(bicycle->GetLoad());
    }
}

}  // namespace

void CMainFrame::RegisterTestCommands()
{
    AddCommand(ergo_bar::kStartButton, [this] { OnStartTest(); });
    AddUpdateCommandUI(ergo_bar::kStartButton, [this](CCmdUI* ui) {
        CMervaneDoc* document = GetMervaneDoc();
        ui->Enable(m_wndErgoBar && document && m_wndErgoBar->GetRules().IsStartEnabled(document->IsScanning()));
    });
    AddCommand(ergo_bar::kNextButton, [this] { OnNextStageCommand(); });
    AddUpdateCommandUI(ergo_bar::kNextButton, [this](CCmdUI* ui) {
        CMervaneDoc* document = GetMervaneDoc();
        ui->Enable(m_wndErgoBar && document && m_wndErgoBar->GetRules().IsNextEnabled(document->IsScanning()));
    });
}

void CMainFrame::OnStartTest()
{
    CMervaneDoc* document = GetMervaneDoc();
    CErgoBar* bar = m_wndErgoBar;
    if (!document || !bar)
        return;
    const int displayed = document->GetDisplayedSamples();
    if (bar->IsTestRunning()) {
        if (bar->IsInLastStage()) {
            bar->EndTest();
            bar->SetTestRunning(FALSE);
        } else {
            SetRecoveryNumber(1);
            for (const auto& protocol : m_ErgoProtocols)
                if (protocol)
                    protocol->AddRecoveryStage();
            if (!bar->GoToRecovery(0))
                return;
            bar->SetStageStartTime(document->GetDisplayedSamples());
            bar->ShowEndTestButton();
        }
    } else {
        if (document->IsWindowsVista()) {
            if (displayed < kLeastFramesBeforeTest) {
                AfxMessageBox(FormatResourceString(kTooShortText), MB_OK);
                return;
            }
            document->ShowBeatMeasurementsClose(kClosingBeatFrame);
        }
        CSelectErgoProtocol choice(this);
        for (const auto& protocol : m_ErgoProtocols)
            if (protocol)
                choice.AddProtocolName(protocol->GetName());
        if (choice.DoModal() != IDOK)
            return;
        const std::string name = choice.GetProtocolName();
        CErgoProtocol* chosen = nullptr;
        for (const auto& protocol : m_ErgoProtocols)
            if (protocol && protocol->GetName() == name) {
                chosen = protocol.get();
                break;
            }
        if (!chosen)
            return;
        document->SetTargetHrFraction(choice.GetTargetHrFraction());
        bar->SetTestStartTime(displayed);
        bar->SetStageStartTime(displayed);
        document->StampStudyDateTime();
        bar->SetTestRunning(TRUE);
        bar->SetProtocol(chosen);
        m_DeviceType = chosen->GetType();
        document->SetDeviceType(m_DeviceType);
        StartDevice(*document, *chosen);
        bar->StartTest();
    }
    document->SetTestStarted();
    document->SetModifiedFlag(TRUE);
}

void CMainFrame::OnNextStageCommand()
{
    CErgoBar* bar = m_wndErgoBar;
    if (bar && bar->IsTestRunning())
        bar->NextStage(0);
    else
        OnStartTest();
}
