#pragma once
// The stages of an exercise protocol: how long a step lasts, what it is called, what the
// ergometer's load or the treadmill's speed and grade are set to, and what oxygen it costs.
// Effort stages are edited and stored with their protocol; pre-effort and recovery stages take
// their values from the settings each time they are made or read, so a change of the settings
// reaches every protocol.
//
// Units as the protocols file holds them: load in W, speed in hundredths of km/h, grade in
// hundredths of %, durations in seconds. O2 consumption is ml/min x 10 for bicycle stages and
// METs x 10 for treadmill stages.

#include "zave/wintypes.h"
#include "zave/archive.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>

class CErgoProtocolStage : public zave::Serial<CErgoProtocolStage> {
public:
    static constexpr std::string_view kClassName = "CErgoProtocolStage";
    static constexpr WORD kSchema = 1;

    // The kinds, one bit each.
    static constexpr int kKindStage = 0;
    static constexpr int kKindBicycle = 1;
    static constexpr int kKindBicyclePreEffort = 2;
    static constexpr int kKindBicycleRecovery = 4;
    static constexpr int kKindTreadmill = 8;
    static constexpr int kKindTreadmillPreEffort = 16;
    static constexpr int kKindTreadmillRecovery = 32;

    // The longest duration a stage may hold: its milliseconds must fit the test clock's int.
    static constexpr int kMaxDuration = 2'147'483;

    CErgoProtocolStage() : CErgoProtocolStage(kKindStage) {}

    // Duration, description, reserved, kind, O2 consumption. The class fixes the kind: a stored
    // kind that differs is not taken. A duration outside 0 to kMaxDuration is an ArchiveError,
    // except in the pre-effort and recovery stages, whose stored values are never used.
    void Serialize(zave::CArchive& ar) override;

    virtual int GetO2Consumption() const { return m_O2Consumption; }
    // Texts of the stage's load in the user's units (see SetUnitPreferenceSource); empty here.
    virtual std::string GetLoadText() const { return {}; }
    virtual std::string GetLoadShortText() const { return {}; }
    virtual std::string GetDescription() const { return m_Description; }

    int GetDuration() const { return m_Duration; }
    int GetKind() const { return m_Kind; }

protected:
    explicit CErgoProtocolStage(int kind) : m_Kind(kind) {}
    CErgoProtocolStage(int kind, std::string description, int duration, int o2Consumption)
        : m_O2Consumption(o2Consumption), m_Kind(kind), m_Description(std::move(description)),
          m_Duration(duration)
    {
    }

    int m_O2Consumption = 0;
    int m_Kind;
    std::string m_Description;
    int m_Duration = 0;
    DWORD m_Reserved = 0;  // stored and written back, never interpreted
    int m_RecoveryDurations[5] = {};  // recovery classes only; not stored
};

class CErgoProtocolStageBycicle : public zave::Serial<CErgoProtocolStageBycicle, CErgoProtocolStage> {
public:
    static constexpr std::string_view kClassName = "CErgoProtocolStageBycicle";
    static constexpr WORD kSchema = 1;

    CErgoProtocolStageBycicle() : Serial(kKindBicycle) {}
    CErgoProtocolStageBycicle(int load, std::string description, int duration, int o2Consumption)
        : Serial(kKindBicycle, std::move(description), duration, o2Consumption), m_Load(load)
    {
    }

    // The base's fields, then the load.
    void Serialize(zave::CArchive& ar) override;
    // "Load: %d W" when the user prefers watts, else "%d Kgm/min" of the load in kgm/min.
    std::string GetLoadText() const override;
    std::string GetLoadShortText() const override;

    int GetLoad() const { return m_Load; }

protected:
    explicit CErgoProtocolStageBycicle(int kind) : Serial(kind) {}

    int m_Load = 0;  // W
};

class CErgoProtocolStageByciclePreEffort
    : public zave::Serial<CErgoProtocolStageByciclePreEffort, CErgoProtocolStageBycicle> {
public:
    static constexpr std::string_view kClassName = "CErgoProtocolStageByciclePreEffort";
    static constexpr WORD kSchema = 1;

    // Takes its values from the settings.
    CErgoProtocolStageByciclePreEffort();
    // Reading replaces the stored values with the settings' at once.
    void Serialize(zave::CArchive& ar) override;
    // PreEffortBicycleLoad, PreEffortBicycleDescription, PreEffortBicycleExpectedDuration,
    // PreEffortBicycleO2cons. A value that cannot be read leaves its field as it was.
    void ReadSettings();
};

class CErgoProtocolStageBycicleRecovery
    : public zave::Serial<CErgoProtocolStageBycicleRecovery, CErgoProtocolStageBycicle> {
public:
    static constexpr std::string_view kClassName = "CErgoProtocolStageBycicleRecovery";
    static constexpr WORD kSchema = 1;

    CErgoProtocolStageBycicleRecovery();
    void Serialize(zave::CArchive& ar) override;
    // RecoveryBicycleLoad, RecoveryBicycleDescription, RecoveryDuration1 to 5 with
    // RecoveryNumber choosing the duration, RecoveryBicycleO2cons.
    void ReadSettings();
};

class CErgoProtocolStageTreadmill : public zave::Serial<CErgoProtocolStageTreadmill, CErgoProtocolStage> {
public:
    static constexpr std::string_view kClassName = "CErgoProtocolStageTreadmill";
    static constexpr WORD kSchema = 1;

    CErgoProtocolStageTreadmill() : Serial(kKindTreadmill) {}
    CErgoProtocolStageTreadmill(int speed, int grade, std::string description, int duration, int o2Consumption)
        : Serial(kKindTreadmill, std::move(description), duration, o2Consumption), m_Grade(grade), m_Speed(speed)
    {
    }

    // The base's fields, then the grade and the speed.
    void Serialize(zave::CArchive& ar) override;
    // "2.70 km/h 10.00 %" (or mi/h), and the short "2.7-10.0".
    std::string GetLoadText() const override;
    std::string GetLoadShortText() const override;

    int GetSpeed() const { return m_Speed; }
    int GetGrade() const { return m_Grade; }

protected:
    explicit CErgoProtocolStageTreadmill(int kind) : Serial(kind) {}

    int m_Grade = 0;  // hundredths of %
    int m_Speed = 0;  // hundredths of km/h
};

class CErgoProtocolStageTreadmillPreEffort
    : public zave::Serial<CErgoProtocolStageTreadmillPreEffort, CErgoProtocolStageTreadmill> {
public:
    static constexpr std::string_view kClassName = "CErgoProtocolStageTreadmillPreEffort";
    static constexpr WORD kSchema = 1;

    CErgoProtocolStageTreadmillPreEffort();
    void Serialize(zave::CArchive& ar) override;
    // PreEffortTreadmillAngle, PreEffortTreadmillSpeed, PreEffortTreadmillDescription,
    // PreEffortTreadmillExpectedDuration, PreEffortTreadmillO2cons.
    void ReadSettings();
};

class CErgoProtocolStageTreadmillRecovery
    : public zave::Serial<CErgoProtocolStageTreadmillRecovery, CErgoProtocolStageTreadmill> {
public:
    static constexpr std::string_view kClassName = "CErgoProtocolStageTreadmillRecovery";
    static constexpr WORD kSchema = 1;

    CErgoProtocolStageTreadmillRecovery();
    void Serialize(zave::CArchive& ar) override;
    // RecoveryTreadmillAngle, RecoveryTreadmillSpeed, RecoveryTreadmillDescription,
    // RecoveryDuration1 to 5 with RecoveryNumber choosing the duration, RecoveryTreadmillO2cons.
    void ReadSettings();
};

namespace zave::exercise {

// The units the user prefers for load texts, as the study document holds them.
struct UnitPreferences {
    bool watts = true;  // bicycle load in W, else kgm/min
    bool kmh = true;    // treadmill speed in km/h, else mi/h
};

// Where the load texts take the user's units from. Until the document sets its own source, the
// settings values PreferedW and PreferedKM are read (a missing value counts as set). An empty
// function restores that. Safe from any thread.
void SetUnitPreferenceSource(std::function<UnitPreferences()> source);
UnitPreferences GetUnitPreferences();

// The pre-effort or recovery stage re-reads its values from the settings; any other stage is
// left as it is. Returns whether it was one of those.
bool RefreshStageFromSettings(CErgoProtocolStage& stage);

// The stage's oxygen cost as METs x 10 for the stage table: a treadmill protocol's stages hold
// it already; for "Bicycle" it is trunc(Vo2ToMets(O2 consumption / weight)). A weight that is
// not above 0 gives 0 rather than a division by zero.
int StageMets(std::string_view protocolType, const CErgoProtocolStage& stage, float weightKg);

}  // namespace zave::exercise
