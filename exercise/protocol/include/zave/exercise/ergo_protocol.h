#pragma once
// An exercise protocol: a named, ordered list of stages for one kind of exercise device, with a
// current stage. During a test the test-control bar moves it from stage to stage; each move
// sends the new stage's speed and grade, or load, to the exercise device and records a
// stage-change event. A treadmill ramp protocol ("Treadmill_Rampa") is driven instead by a ramp
// thread that recomputes speed and grade from the elapsed time until the recovery stage.
//
// Stage 0 of every protocol in the main frame's list is a pre-effort stage and the last one a
// recovery stage (AddPreEffortStage and AddRecoveryStage keep that shape).
//
// Everything but the ramp thread runs on the user-interface thread.

#include "zave/wintypes.h"
#include "zave/archive.h"
#include "zave/exercise/ergo_protocol_stage.h"
#include "zave/exercise/protocol_host.h"
#include "zave/exercise/ramp_row.h"
#include "zave/sync.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class CErgoProtocol : public zave::Serial<CErgoProtocol> {
public:
    static constexpr std::string_view kClassName = "CErgoProtocol";
    static constexpr WORD kSchema = 1;

    // The three device types.
    static constexpr std::string_view kTreadmill = "Treadmill";
    static constexpr std::string_view kBicycle = "Bicycle";
    static constexpr std::string_view kTreadmillRamp = "Treadmill_Rampa";

    // No stages, unit text "MET", no open dialog, both ramp flags clear.
    CErgoProtocol() = default;
    CErgoProtocol(std::string name, std::string description, std::string type);
    // Ends the ramp thread, when one runs, before the protocol goes.
    ~CErgoProtocol() override;

    std::string GetName() const { return m_Name; }
    std::string GetDescription() const { return m_Description; }
    void SetDescription(std::string description) { m_Description = std::move(description); }
    std::string GetType() const { return m_Type; }

    int GetStageCount() const { return static_cast<int>(m_Stages.size()); }
    // The stage at the index, or null outside the list.
    CErgoProtocolStage* GetStage(int index) const;
    CErgoProtocolStage* GetCurrentStage() const { return GetStage(m_CurrentStage); }
    int GetCurrentStageIndex() const { return m_CurrentStage; }

    // The protocol takes the stages it is given.
    void AddStage(std::shared_ptr<CErgoProtocolStage> stage);
    // Inserts at the index (clamped to the list).
    void InsertStage(std::shared_ptr<CErgoProtocolStage> stage, int index);
    void RemoveAllStages();
    // Current stage 0 (Start Test).
    void Rewind() { m_CurrentStage = 0; }

    // Name, description, stage count, current stage index, type, unit text, then the stages as
    // an object array. Reading demands a stage for every element (no null object), trusts the
    // array's own count and takes a stored current index outside the stages as 0.
    void Serialize(zave::CArchive& ar) override;

    // The program the test runs in; not owned. Set before the test operations are used.
    void SetHost(zave::exercise::ProtocolHost* host) { m_pHost = host; }

    // Test operations (user-interface thread).
    // On the last stage: stores the test's end time and returns FALSE. Otherwise asks the
    // next-stage question (the 30-second notice when advise is non-zero); on OK with advise 0
    // moves on, sends the stage to the device and records the change. TRUE on OK.
    BOOL NextStage(int advise);
    // A stage's time is up: ends an open next-stage dialog with Cancel, moves on unless on the
    // last stage, sends the stage and records the change. Always TRUE.
    BOOL AutoNextStage();
    // Ends the next-stage question or notice still open with Cancel, as a stage's end does: the
    // call that showed it returns FALSE. Nothing when none is open.
    void EndNextStageDlg();
    // Below the last stage: asks (the notice when fromTimer is non-zero); on OK with fromTimer
    // 0 stops the ramp, jumps to the recovery stage, sends its values and records the change.
    BOOL GoToRecovery(int fromTimer);
    // A bicycle's load goes to 0; records the stage change "Test completed".
    void EndTest();
    // Adds a pre-effort stage at 0, or refreshes the one there from the settings.
    void AddPreEffortStage();
    // Adds a recovery stage at the end, or refreshes the one there from the settings.
    void AddRecoveryStage();

    // The ramp: the row it is built from, and the thread's period in ms (the row's interval x
    // 1000 when the row is set).
    void SetRampRow(const rampa& row);
    const rampa& GetRampRow() const { return m_Rampa; }
    void SetRampInterval(int milliseconds) { m_RampInterval = milliseconds; }
    int GetRampInterval() const { return m_RampInterval; }
    // Speed (km/h x 100) and grade (% x 100) t whole seconds after the ramp started: on the line
    // from the start to the end values over 10 x D seconds, held at the end values after it.
    int GetRampSpeed(int seconds) const;
    int GetRampGrade(int seconds) const;
    // Whether the ramp thread was started for this protocol (it never starts twice).
    bool IsRampStarted() const { return m_RampStarted.load(); }
    // Whether the ramp thread still runs: it ends at the recovery, at the last stage and when
    // the test's automatic control ends (the scan's stop, a new or opened study, the driver's
    // release).
    bool IsRampRunning() const { return m_RampRunning.load(); }

private:
    bool IsLastStage() const { return m_CurrentStage >= GetStageCount() - 1; }
    // Asks the next-stage question on the template; the dialog is open only during the call.
    int AskNextStage(UINT templateId);
    void SendCurrentStage();
    void SendStageValues();
    void RecordStageChange(const std::string& name);
    void StartRamp();
    void StopRamp();
    // The body of the ramp thread, for the test of the device control's generation.
    UINT RampThread(unsigned generation);
    // Waits one interval; false when the ramp is to end.
    bool WaitForRampTick(unsigned generation, int interval);

    rampa m_Rampa;
    int m_RampInterval = 0;  // ms
    std::string m_Type;
    std::vector<std::shared_ptr<CErgoProtocolStage>> m_Stages;
    std::atomic<bool> m_RampStarted{false};
    std::atomic<bool> m_RampStop{false};
    std::atomic<bool> m_RampRunning{false};
    std::string m_Unit = "MET";  // stored and read back, not otherwise used
    zave::exercise::NextStageDialog* m_pNextStageDlg = nullptr;
    int m_CurrentStage = 0;
    std::string m_Name;
    std::string m_Description;

    zave::exercise::ProtocolHost* m_pHost = nullptr;
    zave::sync::Event m_RampWake{zave::sync::Event::ResetMode::Manual};
    std::thread m_RampThread;
};
