// The main frame as the study document's host: what the document asks of the window side.

#include "zave/shell/main_frame.h"

#include "zave/document/capture.h"
#include "zave/document/mervane_doc.h"
#include "zave/views/mervane_view.h"
#include "zave/analysis/ergo_plot.h"
#include "zave/analysis/ergo_plot_tendencies.h"
#include "zave/analysis/tendencies_hand_over.h"
#include "zave/core/helpers.h"
#include "zave/docview/main_thread.h"
#include "zave/shell/analysis_links.h"
#include "zave/shell/frame_bars.h"
#include "zave/shell/mervane_app.h"
#include "zave/shell/message_rules.h"
#include "zave/shell/resource_ids.h"
#include "zave/shell/side_windows.h"
#include "zave/shell/status_splash.h"

#include <algorithm>

namespace ids = zave::shell::ids;

// Passes the message and both parameters to SendUserMessage unchanged.
void CMainFrame::SendFrameMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    SendUserMessage(message, wParam, lParam);
}

// Hands the command and its delay in milliseconds to PostCommand.
void CMainFrame::PostFrameCommand(UINT command, int delayMs) { PostCommand(command, delayMs); }

// Counts as still starting up when no application object is found, because the null check makes
// the result false.
bool CMainFrame::IsPastStartup()
{
    const CMervaneApp* app = GetMervaneApp();
    return app && !app->IsStartingUp();
}

// Clears the exercise bar before the plot, so the two start the next test from nothing.
void CMainFrame::ResetTestBars()
{
    m_wndErgoBar->Reset();
    GetErgoPlot()->ResetAll();
}

// m_PlotLeads is given the protocol even when it is null, but the plot's lead combo only receives
// it for a real protocol; otherwise it is given nullptr.
void CMainFrame::FillLeadCombos(CGlobalProtocol* protocol, int lead)
{
    m_wndRateBar->FillLeadCombo(protocol, lead);
    m_PlotLeads->SetProtocol(protocol);
    GetErgoPlot()->FillLeadCombo(protocol ? m_PlotLeads.get() : nullptr, lead);
}

// No full-disclosure lead selector is kept by the frame; there is nothing to show.
void CMainFrame::SelectFullDisclosureLead(CGlobalProtocol*, int) {}

// The plot keeps the reading with its time, while the pressure bar only shows the two values, with
// 0 as its third argument.
void CMainFrame::ShowPressure(int systolic, int diastolic, LONG time)
{
    GetErgoPlot()->AddPressure(systolic, diastolic, time);
    m_wndPressBar->SetPressure(systolic, diastolic, 0);
}

void CMainFrame::SetAutoNextStage(BYTE enable) { m_wndErgoBar->EnableTiming(enable); }

// With a document, the pane's time is mapped through ReviewScaleTime using the review scale state
// and every event time; without one, timeMs is shown as it is.
void CMainFrame::SetElapsedTimePane(LONG timeMs)
{
    LONG shown = timeMs;
    if (CMervaneDoc* document = GetMervaneDoc()) {
        const TStageReviewScale& state = document->GetStageReviewScale();
        std::vector<int> events;
        for (const TErgoEvent& event : document->GetErgoEventArray())
            events.push_back(event.time);
        shown = zave::shell::ReviewScaleTime(timeMs, state.stageReview, state.printWindowMode, state.stageSegmentEnds,
                                             events);
    }
    // Negative times are clamped to 0 before the unsigned cast, so -5 shows as zero rather than
    // wrapping to a huge value.
    m_wndStatusBar->SetPaneText(ids::ID_INDICATOR_TIME,
                                QString::fromStdString(FormatElapsedTime(std::uint32_t(std::max<LONG>(0, shown)))));
    // The trends bar gets the unmapped time, also clamped at 0.
    GetTrendsBar()->SetCurrentTime(DWORD(std::max<LONG>(0, timeMs)));
}

void CMainFrame::EditBasalPressure() { m_wndErgoBar->EditBasalPressure(); }
void CMainFrame::EndStagePrompts()
{
    // The recording's length limit stops the scan on the sampler's worker: the prompts are
    // closed, and what they held recorded, on the main thread, where their dialogs live.
    if (!zave::docview::IsMainThread()) {
        zave::docview::PostToMainThread([this] { m_wndErgoBar->ScanStopped(); }, this);
        return;
    }
    m_wndErgoBar->ScanStopped();
}

// Does nothing when the pressure bar has not been made.
void CMainFrame::ResetPressureBar()
{
    if (m_wndPressBar)
        m_wndPressBar->Reset();
}

void CMainFrame::ClearStatusMessage()
{
    if (m_wndStatusBar)
        m_wndStatusBar->clearMessage();
}

bool CMainFrame::IsChannelsWindowVisible() { return m_pChannelsFrame && m_pChannelsFrame->isVisible(); }

// The list is emptied and refilled on each call, so calling it twice with the same captures does
// not double them; it does nothing without a captures window.
void CMainFrame::ShowCaptures(const std::vector<std::shared_ptr<CCapture>>& captures)
{
    if (!m_pCapturesFrame)
        return;
    m_pCapturesFrame->RemoveAll();
    for (const auto& capture : captures)
        m_pCapturesFrame->AddCapture(capture->GetDescription(), capture->GetPosition());
}

CDataAnalizer* CMainFrame::GetTestBarAnalizer() { return m_wndErgoBar; }

// The report file is written before the library is opened, so the library opens on the latest
// contents; without a document it does nothing.
void CMainFrame::OpenReportEditor(BYTE storedOrStarted)
{
    CMervaneDoc* document = GetMervaneDoc();
    if (!document)
        return;
    document->WriteLaudoFile(storedOrStarted);
    document->OpenLaudoLibrary();
}

// Dereferences m_QueuedTendencies, so it must be set before any caller asks for the bars.
zave::analysis::TendenciesHost& CMainFrame::GetTendenciesBars() { return *m_QueuedTendencies; }

LiveSweepView* CMainFrame::GetLiveSweepView() { return GetScanView(); }

CView* CMainFrame::GetReviewPane() { return GetReviewView(); }
