/*
 * Runs the exercise-test bar: it walks a protocol's stages, keeps the bar's clocks and texts
 * current, asks for blood-pressure readings and records them as rows through the host. ProcessTick
 * runs on the sampler's thread and shares only timing_ with the rest, under timingLock_; it sends
 * a stage-warning or stage-end message to the host, and AutoNextStage later acts on the end state
 * it leaves. A test normally goes SetProtocol, SetTestStartTime, SetTestRunning, StartTest, then
 * NextStage or AutoNextStage moves, GoToRecovery and EndTest, with Reset starting a new study.
 * Readings still open when the scan stops or the study resets are settled by EndOpenPrompts, which
 * AskReading detects so that no prompt records twice.
 */
#include "zave/exercise/ergo_bar_rules.h"

#include "zave/core/frame_messages.h"
#include "zave/core/helpers.h"
#include "zave/core/settings.h"
#include "zave/core/stage_names.h"
#include "zave/exercise/ergo_protocol.h"
#include "zave/registry.h"

#include <algorithm>
#include <climits>

namespace zave::exercise {

using namespace ergo_bar;

namespace {

std::string Clock(long long elapsedMs)
{
    // Elapsed time is clamped to the 32-bit range before formatting, so a negative span (the stage
    // start being later than t) formats as zero.
    return FormatMinutesSeconds(std::uint32_t(std::clamp<long long>(elapsedMs, 0, 0xFFFFFFFFLL)));
}

}  // namespace

int ergo_bar::ReadRecoveryNumber()
{
    // number starts at 0, so a key that cannot be opened reads as recovery number 0.
    CRegKey key;
    DWORD number = 0;
    if (key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_READ) == ERROR_SUCCESS)
        key.QueryDWORDValue("RecoveryNumber", number);
    return int(number);
}

void ergo_bar::WriteRecoveryNumber(int number)
{
    CRegKey key;
    // The value is written only if the key opens with full access; a failure is ignored.
    if (key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_ALL_ACCESS) == ERROR_SUCCESS)
        key.SetDWORDValue("RecoveryNumber", DWORD(number));
}

// ---- the sampler's thread ----

void ErgoBarRules::ProcessTick(UINT t)
{
    // The message is chosen under the lock but sent after it is released, so the host is never
    // called while timingLock_ is held.
    WPARAM send = 0;
    {
        const std::lock_guard lock(timingLock_);
        Timing& s = timing_;
        // A stage change made by MarkStageChanged takes effect at the first tick after it, which
        // stamps the stage start with that tick's time.
        if (s.stageChanged) {
            s.stageStart = t;
            s.stageChanged = false;
        }
        if (!s.running)
            return;
        // The effort starts where the pre-effort stage ends, whether or not stages are timed.
        if (s.inPreEffort)
            s.effortStart = t;
        // A negative duration means there is no current stage (CurrentStageDurationMs gives -1),
        // so nothing is sent.
        if (!s.enabled || s.durationMs < 0)
            return;
        const long long elapsed = static_cast<long long>(t) - s.stageStart;
        // Example: a 120000 ms stage gets the warning once elapsed passes 90000 and the end once
        // it passes 120000. Because of the else, the two never go in the same tick, and each is
        // sent once per stage until warning is reset. A stage shorter than 30 s gets its warning
        // on the first tick.
        if (s.warning == kNothingSent && elapsed > s.durationMs - 30000) {
            s.warning = kWarningSent;
            send = zave::frame::kStageWarningField;
        } else if (s.warning == kWarningSent && elapsed > s.durationMs) {
            s.warning = kEndSent;
            send = zave::frame::kStageEndField;
        }
    }
    if (send)
        host_.SendTimingMessage(send);
}

// ---- state ----

void ErgoBarRules::Reset()
{
    // A new study: no prompt of the last one may add to it.
    EndOpenPrompts(false);
    testStarted_ = FALSE;
    running_ = FALSE;
    inLastStage_ = FALSE;
    testEnded_ = FALSE;
    scanStopped_ = FALSE;
    stageIndex_ = 0;
    // -1 makes StartTest take the host's current time as the test's start.
    testStartTime_ = -1;
    {
        const std::lock_guard lock(timingLock_);
        // inPreEffort is set back to true so that the next test's effort start again follows the
        // ticks until stage 1.
        timing_.running = false;
        timing_.stageChanged = false;
        timing_.inPreEffort = true;
        timing_.stageStart = 0;
        timing_.warning = kNothingSent;
    }
    view_.SetControlText(kStartButton, FormatResourceString(kStartTestText));
    view_.SetControlText(kTestClock, "00:00");
    view_.SetControlText(kStageClock, "00:00");
    view_.SetControlText(kDescriptionText, {});
    view_.SetControlText(kStageText, FormatResourceString(kStageLabelText));
    view_.SetControlText(kProtocolText, FormatResourceString(kProtocolLabelText));
}

void ErgoBarRules::SetProtocol(CErgoProtocol* protocol)
{
    // A null protocol leaves the stage counters at zero and the timing untouched, so the tick
    // sends nothing while durationMs stays negative.
    protocol_ = protocol;
    stageIndex_ = 0;
    stageCount_ = 0;
    if (!protocol)
        return;
    protocol->Rewind();
    protocolName_ = protocol->GetName();
    view_.SetControlText(kProtocolText, zave::stage_names::ProtocolDisplayName(protocolName_));
    stageCount_ = protocol->GetStageCount();
    ShowStage(protocol->GetCurrentStageIndex());
    const std::lock_guard lock(timingLock_);
    timing_.inPreEffort = true;
    timing_.warning = kNothingSent;
    // The duration is taken after Rewind, so it is the first stage's.
    timing_.durationMs = CurrentStageDurationMs();
}

void ErgoBarRules::SetTestRunning(BOOL running)
{
    // testStarted_ stays set once a test has run; only Reset clears it.
    running_ = running ? TRUE : FALSE;
    if (running)
        testStarted_ = TRUE;
    {
        const std::lock_guard lock(timingLock_);
        // The tick times stages only while the test runs and has neither ended nor lost its scan.
        timing_.running = running_ && !testEnded_ && !scanStopped_;
    }
    view_.SetControlText(kStartButton, FormatResourceString(running ? kRecoveryText : kStartTestText));
}

void ErgoBarRules::SetTestStartTime(int ms)
{
    testStartTime_ = ms;
    // Until the pre-effort stage has been timed, the effort is counted from the test's start.
    const std::lock_guard lock(timingLock_);
    // A negative start such as the -1 that Reset leaves is counted as 0.
    timing_.effortStart = std::max(ms, 0);
}

void ErgoBarRules::SetStageStartTime(int ms)
{
    const std::lock_guard lock(timingLock_);
    timing_.stageStart = ms;
}

int ErgoBarRules::GetStageStartTime() const
{
    const std::lock_guard lock(timingLock_);
    return int(timing_.stageStart);
}

int ErgoBarRules::GetEffortStartTime() const
{
    const std::lock_guard lock(timingLock_);
    return int(timing_.effortStart);
}

void ErgoBarRules::EnableTiming(BYTE enable)
{
    const std::lock_guard lock(timingLock_);
    timing_.enabled = enable != 0;
}

void ErgoBarRules::UpdateTimes(int t)
{
    // After EndTest the clocks stop changing and keep their last values.
    if (!running_ || testEnded_)
        return;
    long long stageStart = 0;
    {
        const std::lock_guard lock(timingLock_);
        stageStart = timing_.stageStart;
    }
    view_.SetControlText(kTestClock, Clock(TestTime(t)));
    view_.SetControlText(kStageClock, Clock(t - stageStart));
}

int ErgoBarRules::TestTime(int t) const
{
    // Before the first SetTestRunning(TRUE) of the study, the test clock stays at 0.
    if (!testStarted_)
        return 0;
    long long stageStart = 0;
    long long effortStart = 0;
    {
        const std::lock_guard lock(timingLock_);
        stageStart = timing_.stageStart;
        effortStart = timing_.effortStart;
    }
    // During the pre-effort stage the stage's own start is the pre-effort's.
    return TestClockMs(t, stageIndex_ == 0, stageStart, effortStart);
}

void ErgoBarRules::ShowEndTestButton()
{
    view_.SetControlText(kStartButton, FormatResourceString(kEndTestText));
    view_.EnableControl(kNextButton, false);
}

// ---- helpers ----

void ErgoBarRules::MarkStageChanged()
{
    const std::lock_guard lock(timingLock_);
    timing_.stageChanged = true;
    timing_.warning = kNothingSent;
    // Only stage 0 is the pre-effort stage; while it lasts, each tick moves the effort start
    // forward to the tick's time.
    timing_.inPreEffort = stageIndex_ == 0;
    timing_.durationMs = CurrentStageDurationMs();
}

int ErgoBarRules::CurrentStageDurationMs() const
{
    const CErgoProtocolStage* stage = protocol_ ? protocol_->GetCurrentStage() : nullptr;
    // Durations are in seconds: 180 gives 180000 ms.
    return stage ? stage->GetDuration() * 1000 : -1;
}

void ErgoBarRules::ShowStage(int index)
{
    const CErgoProtocolStage* stage = protocol_ ? protocol_->GetStage(index) : nullptr;
    view_.SetControlText(kDescriptionText, stage ? zave::stage_names::StageDisplayName(stage->GetDescription()) : std::string());
    view_.SetControlText(kStageText, stage ? stage->GetLoadText() : std::string());
}

int ErgoBarRules::StageMets(int index) const
{
    const CErgoProtocolStage* stage = protocol_ ? protocol_->GetStage(index) : nullptr;
    return stage ? zave::exercise::StageMets(protocol_->GetType(), *stage, host_.GetWeight()) : 0;
}

void ErgoBarRules::EndOpenPrompts(bool keep)
{
    std::vector<OpenPrompt> open;
    // The list is emptied before the prompts are closed, so an AskReading that is still waiting
    // finds its id gone and records nothing itself.
    open.swap(openPrompts_);
    const std::vector<ui::TypedPressure> typed = host_.CloseBloodPressurePrompts();
    for (std::size_t k = 0; k < open.size(); ++k) {
        // The k-th open prompt is paired with the k-th typed entry; a prompt with no entry counts
        // as "0"/"0".
        const ui::TypedPressure held = k < typed.size() ? typed[k] : ui::TypedPressure{"0", "0"};
        const std::string shown = held.systolic + "/" + held.diastolic;
        const auto reading = ui::ReadTypedPressure(held);
        // With keep the row is always recorded, with the typed values if they read as a whole
        // reading and otherwise with the row's own values, and the user is told. Without keep the
        // row is dropped, and the user is told only if something was typed.
        if (keep) {
            ui::PressureReading row = open[k].row;
            if (reading) {
                row.systolic = reading->first;
                row.diastolic = reading->second;
            }
            host_.AddPAEventAt(row);
            if (!reading)
                host_.TellUser(FormatResourceString(kReadingNotWholeText, open[k].caption.c_str(), shown.c_str()));
        } else if (ui::IsAnythingTyped(held)) {
            host_.TellUser(FormatResourceString(kReadingLostText, open[k].caption.c_str(), shown.c_str()));
        }
    }
}

void ErgoBarRules::ScanStopped()
{
    scanStopped_ = TRUE;
    {
        // The tick sends nothing more for this test.
        const std::lock_guard lock(timingLock_);
        timing_.running = false;
    }
    // The notice or question goes back to its asker unanswered, which then moves nothing.
    if (protocol_)
        protocol_->EndNextStageDlg();
    EndOpenPrompts(true);
}

void ErgoBarRules::AskReading(const std::string& caption, ui::PressureReading row)
{
    // Ids only grow, so a prompt that was settled elsewhere is never mistaken for a new one.
    const unsigned id = ++lastPromptId_;
    openPrompts_.push_back({id, caption, row});
    const auto answer = host_.AskBloodPressure(caption);
    const auto open = std::find_if(openPrompts_.begin(), openPrompts_.end(),
                                   [id](const OpenPrompt& prompt) { return prompt.id == id; });
    // Settled already: its study ended while it stood open.
    if (open == openPrompts_.end())
        return;
    openPrompts_.erase(open);
    // A prompt left without a reading still records its row, with pressures 0/0.
    row.systolic = answer ? answer->first : 0;
    row.diastolic = answer ? answer->second : 0;
    host_.AddPAEventAt(row);
}

void ErgoBarRules::AskStagePressure(int ending, int i, int t)
{
    const CErgoProtocolStage* before = protocol_ ? protocol_->GetStage(ending) : nullptr;
    const CErgoProtocolStage* stage = protocol_ ? protocol_->GetStage(i) : nullptr;
    const std::string name = stage ? stage->GetDescription() : std::string();
    // The caption names the stage that is ending; the row belongs to the stage that begins (index
    // i, its name, load and METs) at time t.
    const std::string caption = zave::stage_names::StageDisplayName(before ? before->GetDescription() : name);
    AskReading(caption, {0, 0, i, name, t, stage ? stage->GetLoadShortText() : std::string(), StageMets(i)});
}

void ErgoBarRules::PrintRequest()
{
    if (host_.GetAutoPrintNextStage())
        host_.SendPrintCommand();
}

// ---- the test ----

void ErgoBarRules::StartTest()
{
    // The pre-effort row marks the test's start, the moment the test clock counts from.
    const int t = testStartTime_ >= 0 ? testStartTime_ : int(host_.GetCurrentTime());
    // The basal row goes 10 s before the start, but never before 0: t = 25000 gives 15000, t =
    // 8000 gives 0.
    const int basalTime = t > 10000 ? t - 10000 : 0;
    const std::string basal = FormatResourceString(kBasalText);
    // A dialog left without OK still records the rows, without readings: the basal lines and
    // the pre-effort stage keep their places.
    const ui::BasalValues values = host_.AskBasalPressures(basal).value_or(ui::BasalValues{});
    const CErgoProtocolStage* stage = protocol_ ? protocol_->GetCurrentStage() : nullptr;
    for (const ui::PressureReading& reading :
         ui::BasalStartReadings(values, host_.GetBasalPositions(), stage ? stage->GetDescription() : "",
                                stage ? stage->GetLoadShortText() : "", t, basalTime))
        host_.AddPAEventAt(reading);
    PrintRequest();
    // The basal change goes at basalTime and the pre-effort change at t, so the two stay in time
    // order.
    host_.AddStageChangeAt(zave::stage_names::kBasal, basalTime);
    host_.AddStageChangeAt(zave::stage_names::kPreEffort, t);
}

void ErgoBarRules::NextStage(int advise)
{
    // The 30-second warning of a scan that has stopped since it was sent: its stage never ends.
    if (!protocol_ || testEnded_ || (advise != 0 && scanStopped_))
        return;
    // A ramp protocol moves by itself once its pre-effort stage is over.
    if (protocol_->GetType() == CErgoProtocol::kTreadmillRamp && stageIndex_ != 0)
        return;
    // Reaching the last stage shows the end button even when nothing else moves.
    if (stageIndex_ == stageCount_ - 1) {
        inLastStage_ = TRUE;
        ShowEndTestButton();
    }
    if (!running_ || stageIndex_ >= stageCount_ - 1)
        return;
    const int ending = protocol_->GetCurrentStageIndex();
    // A nonzero advise only passes the warning to the protocol; nothing moves, and a refused move
    // changes nothing either.
    if (!protocol_->NextStage(advise) || advise != 0)
        return;
    const int i = protocol_->GetCurrentStageIndex();
    ShowStage(i);
    // stageIndex_ never passes stageCount_ - 1.
    if (stageIndex_ < stageCount_ - 1)
        ++stageIndex_;
    MarkStageChanged();
    const int t = int(host_.GetCurrentTime());
    AskStagePressure(ending, i, t);
    PrintRequest();
}

void ErgoBarRules::AutoNextStage()
{
    if (!protocol_ || !running_ || testEnded_ || scanStopped_)
        return;
    {
        // Sent for a stage that is over already: the user moved on before it arrived.
        const std::lock_guard lock(timingLock_);
        // Only a stage whose end the tick has sent may move; the next MarkStageChanged clears that
        // state, so a late duplicate does nothing.
        if (timing_.warning != kEndSent)
            return;
    }
    const int ending = protocol_->GetCurrentStageIndex();
    protocol_->AutoNextStage();
    // Example with 5 stages: a move from index 3 resets the recovery number to 0, sets index 4 and
    // then makes it 1; each later move in the last stage adds 1.
    if (stageIndex_ == stageCount_ - 2) {
        host_.SetRecoveryNumber(0);
        stageIndex_ = stageCount_ - 1;
    }
    if (stageIndex_ == stageCount_ - 1) {
        // Each period of recovery lasts the duration of its own number.
        host_.SetRecoveryNumber(host_.GetRecoveryNumber() + 1);
        host_.AddRecoveryStages();
        inLastStage_ = TRUE;
        ShowEndTestButton();
    }
    const int i = protocol_->GetCurrentStageIndex();
    ShowStage(i);
    if (stageIndex_ < stageCount_ - 1)
        ++stageIndex_;
    MarkStageChanged();
    const int t = int(host_.GetCurrentTime());
    // In the last stage the bicycle load is sent to the device again after the move.
    if (inLastStage_)
        host_.ResendBicycleLoad();
    AskStagePressure(ending, i, t);
    PrintRequest();
}

BYTE ErgoBarRules::GoToRecovery(int fromTimer)
{
    // FALSE tells the caller nothing moved.
    if (!protocol_ || !running_ || testEnded_ || stageIndex_ >= stageCount_)
        return FALSE;
    const int ending = protocol_->GetCurrentStageIndex();
    if (!protocol_->GoToRecovery(fromTimer))
        return FALSE;
    stageIndex_ = stageCount_ - 1;
    // A move asked for by the timer only sets the last stage here: no change mark, display,
    // reading or print.
    if (fromTimer)
        return TRUE;
    // A negative index from the protocol is shown and recorded as stage 0.
    const int i = std::max(protocol_->GetCurrentStageIndex(), 0);
    MarkStageChanged();
    ShowStage(i);
    view_.EnableControl(kNextButton, false);
    const int t = int(host_.GetCurrentTime());
    if (protocol_->GetType() == CErgoProtocol::kBicycle)
        ShowEndTestButton();
    AskStagePressure(ending, i, t);
    PrintRequest();
    inLastStage_ = TRUE;
    return TRUE;
}

void ErgoBarRules::EndTest()
{
    if (!running_ || testEnded_)
        return;
    // testEnded_ set here makes every later move, clock update and EndTest return early.
    stageIndex_ = stageCount_ - 1;
    testEnded_ = TRUE;
    {
        // From here the tick sends nothing more for this test.
        const std::lock_guard lock(timingLock_);
        timing_.warning = kNothingSent;
        timing_.running = false;
    }
    const int t = int(host_.GetCurrentTime());
    for (int id : {kStartButton, kCommentButton, kNextButton})
        view_.EnableControl(id, false);
    inLastStage_ = FALSE;
    view_.SetControlText(kDescriptionText, {});
    const std::string completed = FormatResourceString(kTestCompletedText);
    view_.SetControlText(kStageText, completed);
    // Without a protocol the rules' own index stands in.
    const int i = protocol_ ? protocol_->GetCurrentStageIndex() : stageIndex_;
    // The reading closes the last stage (the last recovery period): the prompt names it, the
    // row is the end of the test. A prompt still open for an earlier move stays open.
    const CErgoProtocolStage* last = protocol_ ? protocol_->GetStage(i) : nullptr;
    const std::string caption = last ? zave::stage_names::StageDisplayName(last->GetDescription()) : completed;
    // The devices stop before the protocol ends and before the last reading is asked.
    host_.StopExerciseDevices();
    if (protocol_)
        protocol_->EndTest();
    // The end-of-test row starts with zero pressures; AskReading fills in the typed reading.
    AskReading(caption, ui::EndTestReading(0, 0, i, t));
    PrintRequest();
    host_.SetTestEndTime();
}

void ErgoBarRules::EditBasalPressure()
{
    // A dialog left without OK keeps the stored basal values, but the print request still goes
    // out.
    if (const auto values = host_.AskBasalPressures(FormatResourceString(kBasalText)))
        host_.SetBasalPressures(*values);
    PrintRequest();
}

}  // namespace zave::exercise
