#pragma once
// CChannelDescriptor: one display channel of the signal views: the input (lead) it shows and
// under which label, its colour, gain and the sample word it draws, whether it is visible,
// active and clipped, its trigger level, and the kind of lead protocol it belongs to. Channel
// protocols and lead protocols hold 16 each; study files and the lead protocols file archive
// them.

#include "zave/wintypes.h"
#include "zave/archive.h"

#include <string>
#include <string_view>

class CChannelDescriptor : public zave::Serial<CChannelDescriptor> {
public:
    static constexpr std::string_view kClassName = "CChannelDescriptor";
    static constexpr WORD kSchema = 1;

    static constexpr SHORT kDefaultTriggerLevel = 400;
    // A label is cut to this many characters, with a "." after a longer one.
    static constexpr std::size_t kShortLabelLength = 6;
    // The short label of a descriptor that has no label yet ("No desc.").
    static constexpr UINT kNoDescriptionText = 2065;

    // Empty input and label, "No desc." as short label, visible, active and clipped, protocol
    // id -1 (every protocol).
    CChannelDescriptor();
    // Copies every archived field but derives the short label from the label again; the
    // trigger level is not copied.
    CChannelDescriptor(const CChannelDescriptor& other);
    CChannelDescriptor& operator=(const CChannelDescriptor&) = delete;
    ~CChannelDescriptor() override = default;

    // The ten archived fields in order; the trigger level is not archived, and a loaded short
    // label is kept as it was stored.
    void Serialize(zave::CArchive& ar) override;

    std::string GetInput() const { return m_Input; }
    void SetInput(const std::string& input) { m_Input = input; }
    std::string GetLabel() const { return m_Label; }
    // Sets the label and derives the short label from it.
    void SetLabel(const std::string& label);
    std::string GetShortLabel() const { return m_ShortLabel; }
    SHORT GetColorIndex() const { return m_ColorIndex; }
    void SetColorIndex(SHORT index) { m_ColorIndex = index; }
    float GetGain() const { return m_Gain; }
    void SetGain(float gain) { m_Gain = gain; }
    SHORT GetInputIndex() const { return m_InputIndex; }
    void SetInputIndex(SHORT index) { m_InputIndex = index; }
    BOOL IsVisible() const { return m_Visible; }
    void SetVisible(BOOL visible) { m_Visible = visible; }
    BOOL IsActive() const { return m_Active; }
    void SetActive(BOOL active) { m_Active = active; }
    BOOL IsClipped() const { return m_Clipped; }
    void SetClipped(BOOL clipped) { m_Clipped = clipped; }
    SHORT GetProtocolId() const { return m_ProtocolId; }
    void SetProtocolId(SHORT id) { m_ProtocolId = id; }
    SHORT GetTriggerLevel() const { return m_TriggerLevel; }
    void SetTriggerLevel(SHORT level) { m_TriggerLevel = level; }

    // The first six characters of a label, with "." after a longer label. Characters, not
    // bytes, so an accented letter is never cut in half.
    static std::string ShortLabelOf(const std::string& label);

private:
    SHORT m_TriggerLevel = kDefaultTriggerLevel;  // 0 to 4095
    std::string m_Input;
    std::string m_Label;
    std::string m_ShortLabel;
    SHORT m_ColorIndex = 0;  // into the channel colour table
    float m_Gain = 0.0f;     // 0.0 to 16.0
    SHORT m_InputIndex = 0;  // word 0 to 15 of the sample frame
    BOOL m_Visible = TRUE;
    BOOL m_Active = TRUE;
    BOOL m_Clipped = TRUE;
    SHORT m_ProtocolId = -1;  // -1 every protocol, else the lead kind of its input
};
