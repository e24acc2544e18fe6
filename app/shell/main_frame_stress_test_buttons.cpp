// The stress test's own button on the test-control bar: Start Test, then Recovery, then End
// Test, and the Next button that moves to the next stage by hand.

#include "zave/shell/main_frame.h"

#include "zave/document/mervane_doc.h"
#include "zave/analysis/ergo_plot.h"
#include "zave/core/helpers.h"
#include "zave/core/stage_names.h"
#include "zave/docview/app.h"
#include "zave/exercise/ergo_bar_rules.h"
#include "zave/exercise/ergo_protocol.h"
#include "zave/exercise/ergo_protocol_stage.h"
#include "zave/exercise/ui/protocol_choice.h"
#include "zave/exercise/ramp_file.h"
#include "zave/log.h"
#include "zave/shell/frame_bars.h"

#include "zave/database/ui/people_records.h"

#include <QDate>

#include <chrono>

namespace {

namespace ergo_bar = zave::exercise::ergo_bar;
constexpr UINT kTooShortText = 2410;          // "Hay menos de 15 segundos de Adquisición"
constexpr int kLeastFramesBeforeTest = 15000;  // with the beat shown first, 15 s of signal
constexpr LONG kClosingBeatFrame = 8000;
constexpr UINT kNoRampRowText = 2430;  // "The ramp file has no row for this patient."
constexpr UINT kNoPatientForRampText = 5000;  // "The patient's record could not be read: ..."
// The name under which the choice offers the ramp built for the patient: the key the print
// configurations are looked up by; the list shows the language's name for it.
constexpr const char* kRampChoice = zave::stage_names::kRampChoice;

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
    if (bar->IsTestRunning()) {
        if (bar->IsInLastStage()) {
            bar->EndTest();
            bar->SetTestRunning(FALSE);
        } else {
            SetRecoveryNumber(1);
            AddRecoveryStages();
            // The recovery's clock starts with the recovery (the bar's next frame), not when its
            // pressure was answered.
            if (!bar->GoToRecovery(0))
                return;
            bar->ShowEndTestButton();
        }
    } else {
        if (document->IsWindowsVista()) {
            if (document->GetDisplayedSamples() < kLeastFramesBeforeTest) {
                AfxMessageBox(FormatResourceString(kTooShortText), MB_OK);
                return;
            }
            document->ShowBeatMeasurementsClose(kClosingBeatFrame);
        }
        CSelectErgoProtocol choice(this);
        for (const auto& protocol : m_ErgoProtocols)
            if (protocol)
                choice.AddProtocolName(protocol->GetName());
        choice.AddProtocolName(kRampChoice, zave::stage_names::ProtocolDisplayName(kRampChoice));
        if (choice.DoModal() != IDOK)
            return;
        const std::string name = choice.GetProtocolName();
        document->SelectPrintConfiguration(name);
        CErgoProtocol* chosen = nullptr;
        std::shared_ptr<CErgoProtocol> ramp;
        if (name == kRampChoice) {
            ramp = BuildRampProtocol(*document);
            chosen = ramp.get();
        } else {
            for (const auto& protocol : m_ErgoProtocols)
                if (protocol && protocol->GetName() == name) {
                    chosen = protocol.get();
                    break;
                }
        }
        if (!chosen)
            return;
        document->SetTargetHrFraction(choice.GetTargetHrFraction());
        if (CErgoPlot* plot = GetErgoPlot())
            plot->ResetTrends();
        // The test starts when the protocol has been chosen, not when the choice was offered:
        // the time the dialog stood open belongs to the recording before the test.
        const int start = document->GetDisplayedSamples();
        bar->SetTestStartTime(start);
        bar->SetStageStartTime(start);
        document->StampStudyDateTime();
        bar->SetTestRunning(TRUE);
        bar->SetProtocol(chosen);
        // The ramp protocol lives as long as the bar runs it, and at least until the next test.
        if (ramp)
            m_RampProtocol = std::move(ramp);
        m_DeviceType = chosen->GetType();
        document->SetDeviceType(m_DeviceType);
        StartDevice(*document, *chosen);
        bar->StartTest();
    }
    document->SetTestStarted();
    document->SetModifiedFlag(TRUE);
}

std::shared_ptr<CErgoProtocol> CMainFrame::BuildRampProtocol(CMervaneDoc& document)
{
    // The ramp is chosen by the patient's age and sex: without the record there is no ramp to
    // build (it would be built for age 0 and the women's table).
    TPatientData patient;
    if (!document.GetPatientData(&patient)) {
        zave::log::Warning("the ramp protocol is chosen without the patient's record");
        AfxMessageBox(FormatResourceString(kNoPatientForRampText), MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    const QDate birth = patient.birthDate.date();
    const std::chrono::year_month_day birthDate{std::chrono::year{birth.year()},
                                                std::chrono::month{unsigned(birth.month())},
                                                std::chrono::day{unsigned(birth.day())}};
    std::shared_ptr<CErgoProtocol> protocol;
    try {
        protocol = m_RampBuilder.CreateProtocol(patient.sex.toStdString(), birthDate);
    } catch (const zave::exercise::RampFileError& error) {
        zave::log::Error(std::string("the ramp protocol cannot be built: ") + error.what());
        AfxMessageBox(error.what(), MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    if (!protocol) {
        zave::log::Error("the ramp file has no row for the patient");
        AfxMessageBox(FormatResourceString(kNoRampRowText), MB_OK | MB_ICONEXCLAMATION);
    }
    return protocol;
}

void CMainFrame::AddRecoveryStages()
{
    for (const auto& protocol : m_ErgoProtocols)
        if (protocol)
            protocol->AddRecoveryStage();
    // The ramp protocol is not in the list; when it runs it is refreshed as well.
    if (m_RampProtocol && m_wndErgoBar && m_wndErgoBar->GetProtocol() == m_RampProtocol.get())
        m_RampProtocol->AddRecoveryStage();
}

void CMainFrame::OnNextStageCommand()
{
    CErgoBar* bar = m_wndErgoBar;
    if (bar && bar->IsTestRunning())
        bar->NextStage(0);
    else
        OnStartTest();
}
