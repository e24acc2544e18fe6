#include "zave/exercise/ergo_protocol.h"

#include "zave/core/helpers.h"
#include "zave/core/stage_names.h"
#include "zave/log.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {


// A ramp row without an interval would command the treadmill without pause.
constexpr int kFallbackRampInterval = 1000;
// How often a waiting ramp looks whether its test has ended.
constexpr int kRampSliceMs = 50;

int TruncateToInt(double value)
{
    return static_cast<int>(std::trunc(std::clamp(value, double{INT_MIN}, double{INT_MAX})));
}

// A value on the ramp's line from `start` to `end` (tenths) t seconds into a ramp of 10 x D
// seconds, in hundredths, held between the two ends.
int RampValue(int start, int end, int lengthTensOfSeconds, int seconds)
{
    const double low = std::min(start, end) * 10.0;
    const double high = std::max(start, end) * 10.0;
    if (lengthTensOfSeconds <= 0) {
        return TruncateToInt(end * 10.0);
    }
    const float span = static_cast<float>(10 * static_cast<long long>(lengthTensOfSeconds));
    const double value = ((end / 10.0 - start / 10.0) * seconds / span + start / 10.0) * 100.0;
    return TruncateToInt(std::clamp(value, low, high));
}

}  // namespace

CErgoProtocol::CErgoProtocol(std::string name, std::string description, std::string type)
    : m_Type(std::move(type)), m_Name(std::move(name)), m_Description(std::move(description))
{
}

CErgoProtocol::~CErgoProtocol()
{
    StopRamp();
}

CErgoProtocolStage* CErgoProtocol::GetStage(int index) const
{
    if (index < 0 || index >= GetStageCount()) {
        return nullptr;
    }
    return m_Stages[static_cast<std::size_t>(index)].get();
}

void CErgoProtocol::AddStage(std::shared_ptr<CErgoProtocolStage> stage)
{
    m_Stages.push_back(std::move(stage));
}

void CErgoProtocol::InsertStage(std::shared_ptr<CErgoProtocolStage> stage, int index)
{
    const int at = std::clamp(index, 0, GetStageCount());
    m_Stages.insert(m_Stages.begin() + at, std::move(stage));
}

void CErgoProtocol::RemoveAllStages()
{
    m_Stages.clear();
}

void CErgoProtocol::Serialize(zave::CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_Name << m_Description;
        ar << static_cast<DWORD>(m_Stages.size()) << static_cast<DWORD>(m_CurrentStage);
        ar << m_Type << m_Unit;
        zave::SerializeArray(ar, m_Stages);
        return;
    }
    std::string name = ar.ReadString();
    std::string description = ar.ReadString();
    DWORD storedCount = 0;
    DWORD current = 0;
    ar >> storedCount >> current;
    std::string type = ar.ReadString();
    std::string unit = ar.ReadString();
    const std::uint64_t stagesOffset = ar.Offset();
    std::vector<std::shared_ptr<CErgoProtocolStage>> stages;
    zave::SerializeArray(ar, stages);
    if (std::find(stages.begin(), stages.end(), nullptr) != stages.end()) {
        throw zave::ArchiveError(zave::ArchiveError::Cause::badIndex,
                                 "protocol \"" + name + "\" holds an empty stage", stagesOffset);
    }
    m_Name = std::move(name);
    m_Description = std::move(description);
    m_Type = std::move(type);
    m_Unit = std::move(unit);
    m_Stages = std::move(stages);
    // The stored index has no effect (a test rewinds the protocol); one outside the stages is
    // not kept.
    m_CurrentStage = current < m_Stages.size() ? static_cast<int>(current) : 0;
}

// ---- test operations ----

int CErgoProtocol::AskNextStage(UINT templateId)
{
    std::unique_ptr<zave::exercise::NextStageDialog> dialog = m_pHost->CreateNextStageDlg(templateId);
    if (!dialog) {
        return zave::exercise::kDialogCancel;
    }
    m_pNextStageDlg = dialog.get();
    const int result = dialog->DoModal();
    m_pNextStageDlg = nullptr;
    return result;
}

BOOL CErgoProtocol::NextStage(int advise)
{
    if (!m_pHost) {
        return FALSE;
    }
    if (IsLastStage()) {
        m_pHost->SetTestEndTime();
        return FALSE;
    }
    const int result = AskNextStage(advise ? zave::exercise::kStageEndNoticeTemplate
                                           : zave::exercise::kNextStageTemplate);
    if (result != zave::exercise::kDialogOk) {
        return FALSE;
    }
    if (advise == 0 && !IsLastStage()) {
        ++m_CurrentStage;
        SendCurrentStage();
        RecordStageChange(GetCurrentStage()->GetDescription());
    }
    return TRUE;
}

void CErgoProtocol::EndNextStageDlg()
{
    if (m_pNextStageDlg) {
        m_pNextStageDlg->EndDialog(zave::exercise::kDialogCancel);
    }
}

BOOL CErgoProtocol::AutoNextStage()
{
    EndNextStageDlg();
    if (!IsLastStage()) {
        ++m_CurrentStage;
    }
    // On the last stage this repeats the recovery stage: the bar counts recovery periods so.
    SendCurrentStage();
    if (const CErgoProtocolStage* stage = GetCurrentStage()) {
        RecordStageChange(stage->GetDescription());
    }
    return TRUE;
}

BOOL CErgoProtocol::GoToRecovery(int fromTimer)
{
    if (!m_pHost || IsLastStage()) {
        return FALSE;
    }
    const int result = AskNextStage(fromTimer ? zave::exercise::kStageEndNoticeTemplate
                                              : zave::exercise::kNextStageTemplate);
    if (result != zave::exercise::kDialogOk) {
        return FALSE;
    }
    if (fromTimer == 0) {
        StopRamp();
        m_CurrentStage = GetStageCount() - 1;
        SendStageValues();
        RecordStageChange(GetCurrentStage()->GetDescription());
    }
    return TRUE;
}

void CErgoProtocol::EndTest()
{
    if (!m_pHost) {
        return;
    }
    if (m_Type == kBicycle) {
        m_pHost->GetDeviceControl().SetBicycleLoad(0);
    }
    RecordStageChange(zave::stage_names::kTestCompleted);
}

void CErgoProtocol::SendCurrentStage()
{
    if (!m_pHost || !GetCurrentStage()) {
        return;
    }
    if (m_Type == kTreadmillRamp) {
        // The ramp ends where the recovery begins: the treadmill then gets the recovery values
        // instead of a ramp that would go on past its end.
        if (IsLastStage()) {
            StopRamp();
            SendStageValues();
        } else if (!m_RampStarted) {
            StartRamp();
        }
        return;
    }
    SendStageValues();
}

// The current stage's speed and grade, or load, by the protocol's type.
void CErgoProtocol::SendStageValues()
{
    const CErgoProtocolStage* stage = GetCurrentStage();
    if (!m_pHost || !stage) {
        return;
    }
    zave::exercise::ExerciseDeviceControl& devices = m_pHost->GetDeviceControl();
    if (m_Type == kTreadmill || m_Type == kTreadmillRamp) {
        if (const auto* treadmill = dynamic_cast<const CErgoProtocolStageTreadmill*>(stage)) {
            devices.SetTreadmillValues(treadmill->GetSpeed(), treadmill->GetGrade());
        }
    } else if (m_Type == kBicycle) {
        if (const auto* bicycle = dynamic_cast<const CErgoProtocolStageBycicle*>(stage)) {
            devices.SetBicycleLoad(bicycle->GetLoad());
        }
    }
}

void CErgoProtocol::RecordStageChange(const std::string& name)
{
    if (m_pHost) {
        m_pHost->AddStageChange(name);
    }
}

// ---- pre-effort and recovery stages ----

void CErgoProtocol::AddPreEffortStage()
{
    const bool bicycle = m_Type == kBicycle;
    const int kind = bicycle ? CErgoProtocolStage::kKindBicyclePreEffort : CErgoProtocolStage::kKindTreadmillPreEffort;
    auto make = [&]() -> std::shared_ptr<CErgoProtocolStage> {
        if (bicycle) {
            return std::make_shared<CErgoProtocolStageByciclePreEffort>();
        }
        return std::make_shared<CErgoProtocolStageTreadmillPreEffort>();
    };
    if (m_Stages.empty()) {
        AddStage(make());
    } else if (m_Stages.front()->GetKind() == kind) {
        zave::exercise::RefreshStageFromSettings(*m_Stages.front());
    } else {
        InsertStage(make(), 0);
    }
}

void CErgoProtocol::AddRecoveryStage()
{
    const bool bicycle = m_Type == kBicycle;
    const int kind = bicycle ? CErgoProtocolStage::kKindBicycleRecovery : CErgoProtocolStage::kKindTreadmillRecovery;
    auto make = [&]() -> std::shared_ptr<CErgoProtocolStage> {
        if (bicycle) {
            return std::make_shared<CErgoProtocolStageBycicleRecovery>();
        }
        return std::make_shared<CErgoProtocolStageTreadmillRecovery>();
    };
    if (!m_Stages.empty() && m_Stages.back()->GetKind() == kind) {
        zave::exercise::RefreshStageFromSettings(*m_Stages.back());
    } else {
        AddStage(make());
    }
}

// ---- ramp ----

void CErgoProtocol::SetRampRow(const rampa& row)
{
    m_Rampa = row;
    m_RampInterval = row.interval * 1000;
}

int CErgoProtocol::GetRampSpeed(int seconds) const
{
    return RampValue(m_Rampa.startSpeed, m_Rampa.endSpeed, m_Rampa.length, seconds);
}

int CErgoProtocol::GetRampGrade(int seconds) const
{
    return RampValue(m_Rampa.startGrade, m_Rampa.endGrade, m_Rampa.length, seconds);
}

void CErgoProtocol::StartRamp()
{
    if (m_RampStarted.exchange(true)) {
        return;
    }
    // The ramp belongs to this test: it ends when the test's automatic control ends.
    const unsigned generation = m_pHost->GetDeviceControl().GetAutomaticControlGeneration();
    m_RampRunning = true;
    m_RampThread = std::thread([this, generation] {
        RampThread(generation);
        m_RampRunning = false;
    });
}

void CErgoProtocol::StopRamp()
{
    m_RampStop = true;
    m_RampWake.Set();
    // Waiting here means no ramp value can follow the values the caller sends next. The thread
    // never waits for this one, so the wait is short.
    if (m_RampThread.joinable() && m_RampThread.get_id() != std::this_thread::get_id()) {
        m_RampThread.join();
    }
}

bool CErgoProtocol::WaitForRampTick(unsigned generation, int interval)
{
    zave::exercise::ExerciseDeviceControl& devices = m_pHost->GetDeviceControl();
    // The end of the test's automatic control is looked at every slice, so that a ramp never
    // outlives its test by more than a moment.
    for (int waited = 0; waited < interval && !m_RampStop;) {
        if (devices.GetAutomaticControlGeneration() != generation) {
            return false;
        }
        const int slice = std::min(kRampSliceMs, interval - waited);
        m_RampWake.Wait(static_cast<std::uint32_t>(slice));
        waited += slice;
    }
    return !m_RampStop;
}

UINT CErgoProtocol::RampThread(unsigned generation)
{
    const int interval = m_RampInterval > 0 ? m_RampInterval : kFallbackRampInterval;
    zave::exercise::ExerciseDeviceControl& devices = m_pHost->GetDeviceControl();
    // Signed and wide: a count below the start (a scan restarted under a ramp that was not
    // ended) gives 0 s, never a wrap to the ramp's end.
    const long long startSamples = m_pHost->GetDisplayedSamples();
    // The ramp's start values go out as the ramp begins, then one set every interval.
    for (bool first = true; !m_RampStop; first = false) {
        if (!first && !WaitForRampTick(generation, interval)) {
            break;
        }
        const long long elapsed = std::max(0LL, m_pHost->GetDisplayedSamples() - startSamples);
        const int seconds = static_cast<int>(std::min<long long>(elapsed / 1000, INT_MAX));
        if (!devices.SetTreadmillValuesWithin(generation, GetRampSpeed(seconds), GetRampGrade(seconds))) {
            break;
        }
    }
    return 0;
}
