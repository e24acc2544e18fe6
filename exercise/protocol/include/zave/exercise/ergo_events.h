#pragma once
// The exercise events: timed entries of the study's channel protocol for each blood-pressure
// reading, each stage change and each comment. They are drawn on the ECG strips at their time
// and stored in the study file with the channel protocol's change list.

#include "zave/document/channel_change.h"

#include <string>
#include <string_view>
#include <utility>

// The common base of the exercise events; it stores and draws nothing of its own.
class CErgoEvent : public zave::Serial<CErgoEvent, CChannelChange> {
public:
    static constexpr std::string_view kClassName = "CErgoEvent";
    static constexpr WORD kSchema = 1;

    CErgoEvent() = default;
    explicit CErgoEvent(DWORD time) : Serial(time) {}
};

// A blood-pressure reading. The stage index is not stored: a reading read back has -1.
class CPAEvent : public zave::Serial<CPAEvent, CErgoEvent> {
public:
    static constexpr std::string_view kClassName = "CPAEvent";
    static constexpr WORD kSchema = 1;

    CPAEvent() = default;
    CPAEvent(int systolic, int diastolic, int stage, DWORD time)
        : Serial(time), m_Systolic(systolic), m_Diastolic(diastolic), m_Stage(stage)
    {
    }

    // The time, then systolic and diastolic (32-bit each).
    void Serialize(zave::CArchive& ar) override;
    // "B.P. Syst: %d - Dia: %d", right-aligned 50 units left of the time line.
    void Draw(CDC* dc) override;

    int GetSystolic() const { return m_Systolic; }
    int GetDiastolic() const { return m_Diastolic; }
    int GetStage() const { return m_Stage; }

private:
    int m_Systolic = 0;   // mmHg
    int m_Diastolic = 0;  // mmHg
    int m_Stage = -1;
};

// The start of a stage.
class CStageChange : public zave::Serial<CStageChange, CErgoEvent> {
public:
    static constexpr std::string_view kClassName = "CStageChange";
    static constexpr WORD kSchema = 1;

    CStageChange() = default;
    CStageChange(std::string name, DWORD time) : Serial(time), m_Name(std::move(name)) {}

    // The time, then the stage name.
    void Serialize(zave::CArchive& ar) override;
    // A white bar with a black outline at the time, the stage name beside it.
    void Draw(CDC* dc) override;

    const std::string& GetName() const { return m_Name; }

private:
    std::string m_Name;
};

// A comment typed during the test.
class CErgoComment : public zave::Serial<CErgoComment, CErgoEvent> {
public:
    static constexpr std::string_view kClassName = "CErgoComment";
    static constexpr WORD kSchema = 1;

    CErgoComment() = default;
    CErgoComment(std::string text, DWORD time) : Serial(time), m_Text(std::move(text)) {}

    // The time, then the comment text.
    void Serialize(zave::CArchive& ar) override;
    // The text beside the time line.
    void Draw(CDC* dc) override;

    const std::string& GetComment() const { return m_Text; }

private:
    std::string m_Text;
};
