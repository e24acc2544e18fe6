/*
 * Keeps one display channel's settings and keeps the short label derived from the label, both in
 * SetLabel and in the copy constructor. Serialize moves the ten archived fields in one fixed order
 * and resets the unarchived trigger level on load.
 */
#include "zave/signal/channel_descriptor.h"

#include "zave/core/helpers.h"

// The short label is the string-table text, not ShortLabelOf of the empty label, which would be
// empty; so a later SetLabel("") changes it.
CChannelDescriptor::CChannelDescriptor() : m_ShortLabel(FormatResourceString(kNoDescriptionText)) {}

CChannelDescriptor::CChannelDescriptor(const CChannelDescriptor& other)
    : Serial(other),
      m_Input(other.m_Input),
      m_Label(other.m_Label),
      m_ShortLabel(ShortLabelOf(other.m_Label)),
      m_ColorIndex(other.m_ColorIndex),
      m_Gain(other.m_Gain),
      m_InputIndex(other.m_InputIndex),
      m_Visible(other.m_Visible),
      m_Active(other.m_Active),
      m_Clipped(other.m_Clipped),
      m_ProtocolId(other.m_ProtocolId)
{
}

std::string CChannelDescriptor::ShortLabelOf(const std::string& label)
{
    std::size_t end = 0;
    std::size_t characters = 0;
    // Counts UTF-8 characters, not bytes. For "Pré-esfuerzo" the loop stops after six characters
    // at byte 7, giving "Pré-es.", while "Lead 1" reaches the string's end and comes back
    // unchanged.
    while (end < label.size() && characters < kShortLabelLength) {
        ++end;
        // Continuation bytes of a UTF-8 sequence belong to the character before them.
        while (end < label.size() && (static_cast<unsigned char>(label[end]) & 0xC0) == 0x80)
            ++end;
        ++characters;
    }
    if (end < label.size())
        return label.substr(0, end) + ".";
    return label;
}

void CChannelDescriptor::SetLabel(const std::string& label)
{
    m_Label = label;
    m_ShortLabel = ShortLabelOf(label);
}

void CChannelDescriptor::Serialize(zave::CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_Input << m_Label << m_ShortLabel << m_ColorIndex << m_Gain << m_InputIndex << m_Visible << m_Active
           << m_Clipped << m_ProtocolId;
    } else {
        ar >> m_Input >> m_Label >> m_ShortLabel >> m_ColorIndex >> m_Gain >> m_InputIndex >> m_Visible >>
            m_Active >> m_Clipped >> m_ProtocolId;
        // The trigger level is not in the archive, so a loaded descriptor always gets 400,
        // whatever it held before.
        m_TriggerLevel = kDefaultTriggerLevel;
    }
}
