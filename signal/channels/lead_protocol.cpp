/*
 * Archives a lead protocol's header fields, its descriptor array and its channel index list,
 * refusing any null descriptor when loading. It also converts between channel colour indexes and
 * the fixed colour table in both directions.
 */
#include "zave/signal/lead_protocol.h"

namespace {

// White, yellow, magenta, red, cyan, green, blue, then the darker shades (0x00BBGGRR).
constexpr COLORREF kChannelColors[CProtocol::kColorCount] = {
    0x00FFFFFF, 0x0000FFFF, 0x00FF00FF, 0x000000FF, 0x00FFFF00, 0x0000FF00, 0x00FF0000, 0x00C0C0C0,
    0x00808080, 0x00008080, 0x00800080, 0x00000080, 0x00808000, 0x00008000, 0x00800000, 0x0000C0C0,
};

}  // namespace

void CProtocol::Serialize(zave::CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_Letter << m_Speed << m_Name << m_Id;
    } else {
        ar >> m_Letter >> m_Speed >> m_Name >> m_Id;
    }
    // Descriptors come between the header fields and the index list in both directions, and stored
    // files depend on this order.
    zave::SerializeArray(ar, m_Channels);
    if (ar.IsLoading()) {
        // A null element would be a descriptor every reader has to test for: refuse it here.
        for (const auto& channel : m_Channels)
            if (!channel)
                throw zave::ArchiveError(zave::ArchiveError::Cause::badClass, "lead protocol without a channel",
                                         ar.Offset());
    }
    zave::SerializeArray(ar, m_ChannelIndexes);
}

CChannelDescriptor* CProtocol::GetChannelDescriptor(SHORT index) const
{
    if (index < 0 || std::size_t(index) >= m_Channels.size())
        return nullptr;
    return m_Channels[std::size_t(index)].get();
}

void CProtocol::AddChannelDescriptor(std::shared_ptr<CChannelDescriptor> descriptor)
{
    // A null pointer is dropped, which together with the load check keeps every element non-null
    // for CountChannels.
    if (descriptor)
        m_Channels.push_back(std::move(descriptor));
}

int CProtocol::CountChannels() const
{
    int count = 0;
    for (const auto& channel : m_Channels)
        if (channel->GetProtocolId() == m_Id || channel->GetProtocolId() == -1)
            ++count;
    return count;
}

COLORREF CProtocol::ColorFromIndex(SHORT index)
{
    if (index < 0 || index >= kColorCount)
        return kChannelColors[0];
    return kChannelColors[index];
}

SHORT CProtocol::FindColorIndex(COLORREF color)
{
    for (SHORT i = 0; i < kColorCount; ++i)
        if (kChannelColors[i] == color)
            return i;
    return -1;
}
