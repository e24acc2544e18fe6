#pragma once
// CProtocol: a named lead protocol, the set of display channels a screen shows (which leads,
// labels, gains, colours and flags), kept by the study document in the lead protocols file and
// copied into a screen's channel protocol when it is selected. Also the program's one table of
// channel colours.

#include "zave/signal/channel_descriptor.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

using ChannelDescriptorArray = std::vector<std::shared_ptr<CChannelDescriptor>>;

class CProtocol : public zave::Serial<CProtocol> {
public:
    static constexpr std::string_view kClassName = "CProtocol";
    static constexpr WORD kSchema = 1;

    static constexpr int kColorCount = 16;
    // The first entry of the speed table, which a new protocol carries.
    static constexpr SHORT kNewProtocolSpeed = 10;

    CProtocol() = default;
    ~CProtocol() override = default;
    CProtocol(const CProtocol&) = delete;
    CProtocol& operator=(const CProtocol&) = delete;

    // Letter, speed, name, id, the descriptors, the channel index list.
    void Serialize(zave::CArchive& ar) override;

    std::string GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    SHORT GetSpeed() const { return m_Speed; }
    void SetSpeed(SHORT speed) { m_Speed = speed; }
    char GetLetter() const { return m_Letter; }
    void SetLetter(char letter) { m_Letter = letter; }
    // The protocol's lead kind: 0 precordial (every protocol the program creates), 1 orthogonal.
    SHORT GetId() const { return m_Id; }
    void SetId(SHORT id) { m_Id = id; }

    // The protocol's own descriptors; callers read and add through it.
    ChannelDescriptorArray& GetChannelDescriptors() { return m_Channels; }
    const ChannelDescriptorArray& GetChannelDescriptors() const { return m_Channels; }
    // Descriptor `index`, or null outside the array.
    CChannelDescriptor* GetChannelDescriptor(SHORT index) const;
    void AddChannelDescriptor(std::shared_ptr<CChannelDescriptor> descriptor);
    // Descriptors whose protocol id is the protocol's or -1.
    int CountChannels() const;

    std::vector<SHORT>& GetChannelIndexList() { return m_ChannelIndexes; }
    const std::vector<SHORT>& GetChannelIndexList() const { return m_ChannelIndexes; }

    // The colour of a channel colour index; an index outside 0 to 15 (a damaged file) gives
    // the colour of index 0 rather than reading past the table.
    static COLORREF ColorFromIndex(SHORT index);
    // The first index with that colour, or -1.
    static SHORT FindColorIndex(COLORREF color);

private:
    std::string m_Name;
    SHORT m_Speed = kNewProtocolSpeed;  // mm/s
    char m_Letter = 'A';
    SHORT m_Id = 0;
    ChannelDescriptorArray m_Channels;
    std::vector<SHORT> m_ChannelIndexes;
};

using LeadProtocolArray = std::vector<std::shared_ptr<CProtocol>>;
