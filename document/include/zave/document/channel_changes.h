#pragma once
// The channel changes of a change list: a switch of the whole lead protocol, a filter switched,
// and, in study files, one channel's input or label changed.

#include "zave/document/channel_change.h"

#include <string>
#include <string_view>
#include <vector>

// The filter state replayed from a change list.
struct FilterState {
    LONG lineFilter = 0;     // 0 off, otherwise on
    LONG baselineIndex = 0;  // 0, 1, 2 for 0.05, 0.15, 0.3 Hz
    LONG muscleFilter = 0;   // 0 off, otherwise on

    void Clear() { *this = FilterState{}; }
    bool operator==(const FilterState&) const = default;
};

class CInputChannelChange : public zave::Serial<CInputChannelChange, CChannelChange> {
public:
    static constexpr std::string_view kClassName = "CInputChannelChange";
    static constexpr WORD kSchema = 1;

    CInputChannelChange() : CInputChannelChange(std::string(), std::string(), 0, 0) {}
    CInputChannelChange(std::string newInput, std::string previousInput, SHORT channel, DWORD time);

    // The time, the new and the previous input, the value (32-bit), the channel (16-bit).
    void Serialize(zave::CArchive& ar) override;
    // A solid orange pen of width 10 and an orange brush, made anew.
    void ResetGdiObjects() override;
    void ApplyToChannels(std::vector<std::shared_ptr<CChannelDescriptor>>& channels) override;
    // The two names beside the change, arrows pointing away from it, and two small bars.
    void Draw(CDC* dc) override;

    SHORT GetChannel() const { return m_Channel; }

private:
    std::string m_NewText;
    std::string m_PreviousText;
    LONG m_Value = 0;
    SHORT m_Channel = 0;
};

class CLabelChange : public zave::Serial<CLabelChange, CChannelChange> {
public:
    static constexpr std::string_view kClassName = "CLabelChange";
    static constexpr WORD kSchema = 1;

    CLabelChange() = default;
    CLabelChange(std::string newLabel, std::string previousLabel, SHORT channel, DWORD time);

    // The time, the new and the previous label, the value (32-bit), the channel (16-bit).
    void Serialize(zave::CArchive& ar) override;
    void ApplyToChannels(std::vector<std::shared_ptr<CChannelDescriptor>>& channels) override;
    std::string GetText() const override { return m_NewText; }
    LONG GetValue() const override { return m_Value; }
    // The new label inside the channel's strip.
    void Draw(CDC* dc) override;

    const std::string& GetPreviousLabel() const { return m_PreviousText; }
    SHORT GetChannel() const { return m_Channel; }

private:
    std::string m_NewText;
    std::string m_PreviousText;
    LONG m_Value = 0;
    SHORT m_Channel = 0;
};

// The monitoring screen switched to another lead protocol.
class CProtocolChange : public zave::Serial<CProtocolChange, CChannelChange> {
public:
    static constexpr std::string_view kClassName = "CProtocolChange";
    static constexpr WORD kSchema = 1;

    CProtocolChange() = default;
    CProtocolChange(std::string previousName, std::string newName, DWORD time);

    // The time, the inputs, the labels, then the previous name before the new one.
    void Serialize(zave::CArchive& ar) override;
    // Channel i takes input i and label i, for the channels both have.
    void ApplyToChannels(std::vector<std::shared_ptr<CChannelDescriptor>>& channels) override;
    void AddInput(const std::string& input) override { m_Inputs.push_back(input); }
    int GetInputCount() const override { return int(m_Inputs.size()); }
    virtual void AddLabel(const std::string& label) { m_Labels.push_back(label); }
    // A bar at the change with the new protocol's name, and the label of every channel the
    // review screen shows on the bottom edge of its strip.
    void Draw(CDC* dc) override;

    const std::string& GetNewName() const { return m_NewName; }
    const std::string& GetPreviousName() const { return m_PreviousName; }
    const std::vector<std::string>& GetInputs() const { return m_Inputs; }
    const std::vector<std::string>& GetLabels() const { return m_Labels; }

private:
    std::string m_NewName;
    std::string m_PreviousName;
    std::vector<std::string> m_Inputs;
    std::vector<std::string> m_Labels;
};

// A filter switched: kind 1 line (mains) filter, 2 muscle filter, 3 baseline filter.
class CFilterChange : public zave::Serial<CFilterChange, CChannelChange> {
public:
    static constexpr std::string_view kClassName = "CFilterChange";
    static constexpr WORD kSchema = 1;

    enum Kind : LONG { kLine = 1, kMuscle = 2, kBaseline = 3 };

    CFilterChange() = default;
    CFilterChange(LONG kind, LONG value, DWORD time) : Serial(time), m_Kind(kind), m_Value(value) {}

    // The time, the kind, the value (32-bit each).
    void Serialize(zave::CArchive& ar) override;
    // Any other kind changes nothing.
    void ApplyToFilters(FilterState* state) override;

    LONG GetKind() const { return m_Kind; }
    LONG GetFilterValue() const { return m_Value; }

private:
    LONG m_Kind = 0;
    LONG m_Value = 0;
};

// Texts of the markers.
inline constexpr UINT kNoChannelText = 2064;  // "No Channel"
