#pragma once
// The rules of the test-control bar (CErgoBar): the state of an exercise test from Start Test to
// End Test, the timing of its stages on the acquisition clock, what each of the bar's
// operations does to the protocol, the study and the bar's controls, and when the frame enables
// the bar's buttons. The bar's window shows what it is told through ErgoBarView and forwards
// its operations here; the program around it is an ErgoBarHost.
//
// Threads: ProcessTick runs on the sampler's worker thread for every new frame; everything else
// runs on the user-interface thread. The values both threads use (the timing state) are kept
// under one small lock that is held only for a few assignments and never while calling out, so
// the tick never waits on a dialog and a stage change is seen by the tick all at once.

#include "zave/wintypes.h"
#include "zave/exercise/ergo_event_table.h"
#include "zave/exercise/ui/blood_pressure.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CErgoProtocol;

namespace zave::exercise {

// Controls of the bar (template 219).
namespace ergo_bar {
constexpr UINT kTemplate = 219;
constexpr int kProtocolText = 1171;
constexpr int kStageText = 1173;
constexpr int kTestClock = 1175;
constexpr int kStageClock = 1177;
constexpr int kDescriptionText = 1179;
constexpr int kSubjectiveButton = 1182;
constexpr int kStartButton = 60100;  // Start Test / Recovery / End Test
constexpr int kNextButton = 1184;
constexpr int kCommentButton = 1186;

constexpr UINT kPrintCommand = 1062;

// Texts of the string table.
constexpr UINT kRecoveryText = 2090;
constexpr UINT kStartTestText = 2091;
constexpr UINT kEndTestText = 2092;
constexpr UINT kBasalText = 2093;
constexpr UINT kTestCompletedText = 2094;
constexpr UINT kReadingNotWholeText = 6000;
constexpr UINT kReadingLostText = 6001;
constexpr UINT kStageLabelText = 2414;
constexpr UINT kProtocolLabelText = 2415;


// The timing message states of the current stage.
constexpr int kNothingSent = 2;
constexpr int kWarningSent = 1;
constexpr int kEndSent = 0;

// The settings value RecoveryNumber, which numbers the recovery periods of a test (0 when it
// cannot be read), and its writing.
int ReadRecoveryNumber();
void WriteRecoveryNumber(int number);
}  // namespace ergo_bar

// What the bar shows. User-interface thread only.
class ErgoBarView {
public:
    virtual ~ErgoBarView() = default;
    virtual void SetControlText(int id, const std::string& text) = 0;
    virtual void EnableControl(int id, bool enable) = 0;
};

// The program around the bar: the study document, the main frame and the dialogs.
class ErgoBarHost {
public:
    virtual ~ErgoBarHost() = default;

    // User-interface thread.
    // The acquisition clock (ms).
    virtual UINT GetCurrentTime() = 0;
    // The basal dialog titled so (with the document's basal values and preferences); the six
    // values on OK, nothing otherwise.
    virtual std::optional<ui::BasalValues> AskBasalPressures(const std::string& title) = 0;
    // One reading, the caption naming the stage whose line will show it (the stage that
    // ends): systolic and diastolic on OK, else nothing. While it stands open, messages handled
    // in its loop may move the test on and open further prompts.
    virtual std::optional<std::pair<int, int>> AskBloodPressure(const std::string& stageName) = 0;
    // Ends every blood-pressure prompt still open (as if closed without OK) and gives what the
    // fields of each held, outermost first. A prompt open in a loop below the caller's returns
    // once the caller's own dialogs have.
    virtual std::vector<ui::TypedPressure> CloseBloodPressurePrompts() = 0;
    // Tells the user once what happened to a reading (a message box).
    virtual void TellUser(const std::string& text) = 0;
    // The basal preferences BasalAcostado, BasalSentado and BasalParado.
    virtual ui::BasalPositions GetBasalPositions() = 0;
    // The document's six basal pressures.
    virtual void SetBasalPressures(const ui::BasalValues& values) = 0;
    // A row of the stage table with its event (CMervaneDoc::AddPAEventAt).
    virtual void AddPAEventAt(const ui::PressureReading& reading) = 0;
    virtual void AddStageChangeAt(const std::string& name, int time) = 0;
    // The patient's weight in kg.
    virtual float GetWeight() = 0;
    // The preference AutoPrintNextStage, and the Print command to the main window.
    virtual bool GetAutoPrintNextStage() = 0;
    virtual void SendPrintCommand() = 0;
    virtual void StopExerciseDevices() = 0;
    virtual void ResendBicycleLoad() = 0;
    virtual void SetTestEndTime() = 0;
    // The settings value RecoveryNumber, and every protocol's recovery stage re-read from the
    // settings (the attached protocol's among them).
    virtual int GetRecoveryNumber() = 0;
    virtual void SetRecoveryNumber(int number) = 0;
    virtual void AddRecoveryStages() = 0;

    // The sampler's worker thread: the bar field (zave::frame::kStageWarningField or
    // kStageEndField) to the main frame. Returns at once; the frame handles it later on its own
    // thread.
    virtual void SendTimingMessage(WPARAM field) = 0;
};

class ErgoBarRules {
public:
    ErgoBarRules(ErgoBarView& view, ErgoBarHost& host) : view_(view), host_(host) {}
    ErgoBarRules(const ErgoBarRules&) = delete;
    ErgoBarRules& operator=(const ErgoBarRules&) = delete;

    // Sampler's worker thread: the stage timing for frame `t` (ms).
    void ProcessTick(UINT t);

    // User-interface thread from here on.
    // Back to a new study's state; the protocol, stage count, effort start and timing flag stay.
    void Reset();
    // Keeps the protocol (not owned), rewinds it, shows its name and first stage.
    void SetProtocol(CErgoProtocol* protocol);
    CErgoProtocol* GetProtocol() const { return protocol_; }
    void SetTestRunning(BOOL running);
    BYTE IsTestRunning() const { return running_; }
    void SetTestStartTime(int ms);
    int GetTestStartTime() const { return testStartTime_; }
    void SetStageStartTime(int ms);
    int GetStageStartTime() const;
    int GetEffortStartTime() const;
    // The two clocks for the frame count t: the test clock as TestClockMs counts it, the stage
    // clock from the current stage's start; they never go below 00:00.
    void UpdateTimes(int t);
    // What the test clock shows at the frame count t (ms); 0 with no test started.
    int TestTime(int t) const;
    void ShowEndTestButton();
    BYTE IsInLastStage() const { return inLastStage_; }
    BYTE IsTestEnded() const { return testEnded_; }
    BYTE WasTestStarted() const { return testStarted_; }
    void EnableTiming(BYTE enable);
    int GetStageIndex() const { return stageIndex_; }
    int GetStageCount() const { return stageCount_; }

    void StartTest();
    void NextStage(int advise);
    // The stage-end message. It moves the test only when it belongs to the current stage of a
    // running test: one that arrives after the stage has changed, or after End Test, does
    // nothing.
    void AutoNextStage();
    BYTE GoToRecovery(int fromTimer);
    void EndTest();
    void EditBasalPressure();
    // The scan stopped, and with it the test's clock: the next-stage notice or question still
    // open closes unanswered; a pressure prompt still open is closed, and its row is recorded
    // with the reading typed in it (a reading not whole is told and the row kept without one);
    // a timing message sent before the stop and handled after it does nothing. A new study
    // (Reset) times its test again.
    void ScanStopped();

    // The frame's enabling of the bar's buttons while the document is scanning or not.
    bool IsStartEnabled(bool scanning) const { return scanning && !testEnded_; }
    bool IsCommentEnabled(bool scanning) const { return scanning && running_; }
    bool IsNextEnabled(bool scanning) const { return scanning && running_ && !inLastStage_; }

private:
    // A stage change: the next tick restamps the stage start; the timing starts afresh with the
    // protocol's current stage.
    void MarkStageChanged();
    void ShowStage(int index);
    // Asks for the reading taken at time t at the move from stage `ending` into stage i: the
    // prompt names the ending stage, the row is stage i's.
    void AskStagePressure(int ending, int i, int t);
    // Opens a prompt for `row` and records the row when it is answered: with the reading on
    // OK, without one (0/0, keeping the row in its place) otherwise. Stage changes leave the
    // prompt open; only the end of its study settles it first (EndOpenPrompts).
    void AskReading(const std::string& caption, ui::PressureReading row);
    // Closes the prompts open now. With `keep` (the scan stopped) each one's row is recorded
    // with what was typed; otherwise (a new study) nothing is recorded and a reading typed is
    // told as lost.
    void EndOpenPrompts(bool keep);
    void PrintRequest();
    int StageMets(int index) const;
    int CurrentStageDurationMs() const;

    ErgoBarView& view_;
    ErgoBarHost& host_;

    // User-interface thread only.
    std::string protocolName_;
    BYTE testStarted_ = FALSE;
    int testStartTime_ = -1;
    int stageIndex_ = 0;
    int stageCount_ = 0;
    CErgoProtocol* protocol_ = nullptr;
    BYTE inLastStage_ = FALSE;
    BYTE testEnded_ = FALSE;
    BYTE running_ = FALSE;
    BYTE scanStopped_ = FALSE;
    // The reading prompts open now, outermost first, with the row each was opened for.
    struct OpenPrompt {
        unsigned id = 0;
        std::string caption;
        ui::PressureReading row;
    };
    std::vector<OpenPrompt> openPrompts_;
    unsigned lastPromptId_ = 0;

    // Shared with the tick, under timingLock_.
    struct Timing {
        bool running = false;        // a test runs and has not ended
        bool enabled = true;         // the timing-enabled flag
        bool stageChanged = false;   // the next tick restamps the stage start
        bool inPreEffort = true;     // the bar's stage index is 0
        long long stageStart = 0;    // ms
        long long effortStart = 0;   // ms
        long long durationMs = -1;   // the current stage's duration; -1 while there is none
        int warning = ergo_bar::kNothingSent;
    };
    mutable std::mutex timingLock_;
    Timing timing_;
};

}  // namespace zave::exercise
