#pragma once
// One display channel of a signal view: its input and labels, gain and visibility. Only what
// the main frame reads so far.

#include <string>

class CChannelDescriptor {
public:
    CChannelDescriptor() = default;
    virtual ~CChannelDescriptor() = default;

    const std::string& GetInput() const { return m_Input; }
    const std::string& GetShortLabel() const { return m_ShortLabel; }
    float GetGain() const { return m_Gain; }
    bool IsVisible() const { return m_Visible; }

    void SetInput(const std::string& input) { m_Input = input; }
    void SetShortLabel(const std::string& label) { m_ShortLabel = label; }
    void SetGain(float gain) { m_Gain = gain; }
    void SetVisible(bool visible) { m_Visible = visible; }

private:
    std::string m_Input;
    std::string m_ShortLabel;
    float m_Gain = 1.0f;
    bool m_Visible = true;
};
