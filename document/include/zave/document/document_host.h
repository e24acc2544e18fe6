#pragma once
// What the study document needs of the window side: the main frame's messages, commands, bars
// and side windows, the parent of the document's dialogs and the two signal panes. The main frame
// implements it and the document's tests record it. Neither the document nor the views include a
// header of the shell: whatever the document asks of the frame is a method here.
//
// Threads: SendFrameMessage may be called from any thread (from a worker thread it waits until
// the main thread has handled the message), GetTestBarAnalizer and GetTendenciesBars from the
// sampler's worker thread, AddStValue from the beat analyser's; every other method runs on the
// main thread.

#include "zave/core/frame_messages.h"

#include "zave/wintypes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CCapture;
class CDataAnalizer;
class CGlobalProtocol;
class CView;
class QWidget;

namespace zave::analysis {
class TendenciesHost;
}

// What the document asks of the live sweep view (CScanView).
class LiveSweepView {
public:
    virtual ~LiveSweepView() = default;
    // Connects the view's event sink to the document's sampler, and disconnects it.
    virtual void AdviseSampler() = 0;
    virtual void UnadviseSampler() = 0;
    // The sweep starts again at the left edge at its next end.
    virtual void ResetSweep() = 0;
    // The sweep cursor goes back to the left edge.
    virtual void ResetSweepPosition() = 0;
    // Recomputes the sweep's points for acquisition time t (ms) after a speed or gain change.
    virtual void RefillSweep(DWORD t) = 0;
};

class DocumentHost {
public:
    virtual ~DocumentHost() = default;

    // ---- messages and commands ----
    // A user message of zave/core/frame_messages.h to the main window.
    virtual void SendFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    void SetBarField(zave::frame::BarField field, LPARAM value)
    {
        SendFrameMessage(zave::frame::WM_SET_BAR_FIELD, field, value);
    }
    // The command runs on the main window once delayMs have passed and the current work (a new
    // study, the start-up) is done.
    virtual void PostFrameCommand(UINT command, int delayMs) = 0;

    // ---- the application ----
    // The program's start-up is over: a study made now is one the user asked for.
    virtual bool IsPastStartup() = 0;
    // The window the document's dialogs belong to; null for none.
    virtual QWidget* GetDialogParent() = 0;

    // ---- bars and side windows ----
    // The lead lists of the rate bar and the plot bar, from the protocol's channels.
    virtual void FillLeadCombos(CGlobalProtocol* protocol, int lead) = 0;
    // A new study: the test-control bar and the plot bar at rest, and the pressure bar empty.
    virtual void ResetTestBars() = 0;
    virtual void ResetPressureBar() = 0;
    // Another study takes the window (a new one, or one opened): the status bar's message, which
    // told of the study before (where its pages were printed, say), goes.
    virtual void ClearStatusMessage() = 0;
    // The test layout with the review pane shown (or the live pane alone).
    virtual void ShowReviewPane(bool show) = 0;
    // A blood-pressure reading for the plot and the pressure bar; time in ms.
    virtual void ShowPressure(int systolic, int diastolic, LONG time) = 0;
    // The test-control bar times the stages itself, or leaves them to the user.
    virtual void SetAutoNextStage(BYTE enable) = 0;
    // The basal blood-pressure dialog of the test-control bar.
    virtual void EditBasalPressure() = 0;
    // The scan stopped: the test-control bar's prompts still open close (the next-stage notice
    // or question unanswered, a blood-pressure prompt recording the reading typed in it), and a
    // stage's timing message still on its way opens none.
    virtual void EndStagePrompts() = 0;
    // The lead the full-disclosure print starts with (0 to 14) among the protocol's channels.
    virtual void SelectFullDisclosureLead(CGlobalProtocol* protocol, int channel) = 0;
    // The elapsed-time pane follows the review once the recording has finished; ms.
    virtual void SetElapsedTimePane(LONG timeMs) = 0;
    // The trigger field shows the mode and the input of the trigger channel.
    virtual void ShowTriggerMode(BOOL triggerMode, const std::string& channelInput) = 0;
    // Whether the live pane's channel-properties window is shown.
    virtual bool IsChannelsWindowVisible() = 0;
    // The tag list shows these tags, a row for each in order.
    virtual void ShowCaptures(const std::vector<std::shared_ptr<CCapture>>& captures) = 0;
    // The test-control bar as the analyser the document's per-frame hook feeds; null when there
    // is none. Called on the sampler's worker thread: it returns a pointer kept by the frame.
    virtual CDataAnalizer* GetTestBarAnalizer() = 0;
    // The report editor on the study, with its exchange files written first.
    virtual void OpenReportEditor(BYTE storedOrStarted) = 0;
    // The lead the voltage caliper measures, chosen among the protocol's leads; false when the
    // user chose none.
    virtual bool ChooseCaliperLead(CGlobalProtocol* protocol, std::string& lead) = 0;

    // ---- printing ----
    // The stage count of the exercise protocol of that name in the main window's list, pre-effort
    // and recovery included; nothing when the list has none of that name.
    virtual std::optional<int> GetErgoProtocolStageCount(const std::string& name) = 0;

    // ---- analysis ----
    // The bars that show the per-second trends. Reached on the main thread, or on the sampler's
    // worker when the recording reaches its maximum length: its calls reach the bars on the main
    // thread (queued from any other), and the object lives as long as the host.
    virtual zave::analysis::TendenciesHost& GetTendenciesBars() = 0;
    // The ST level (mV) of one beat measured during a scan, gathered for the plot bar's ST curve.
    // Called on the beat analyser's worker: the frame takes it on the main thread without
    // making the worker wait.
    virtual void AddStValue(double value) = 0;
    // The measurement dialog asked to print: the preview shows the document's measurement picture.
    virtual void PreviewMeasurementPicture() = 0;
    // The late-potential analysis asked to print: the print preview shows its pages.
    virtual void PreviewPtvPages() = 0;

    // ---- the signal panes ----
    // The live sweep view, and the review view as the sender of updates meant for the others;
    // null while the frame has none.
    virtual LiveSweepView* GetLiveSweepView() = 0;
    virtual CView* GetReviewPane() = 0;
};
