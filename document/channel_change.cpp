#include "zave/document/channel_change.h"

#include <cstdint>

void CChannelChange::Serialize(zave::CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_Time;
    } else {
        ar >> m_Time;
    }
}

void CChannelChange::DrawAt(CDC* dc, DWORD origin, SHORT speed, LONG stripHeight, CMervaneDoc* document)
{
    std::optional<CPen> previousPen;
    std::optional<CBrush> previousBrush;
    if (m_Pen) {
        previousPen = dc->SelectObject(*m_Pen);
    }
    if (m_Brush) {
        previousBrush = dc->SelectObject(*m_Brush);
    }
    m_Origin = origin;
    m_Speed = speed;
    m_StripHeight = stripHeight;
    m_pDocument = document;
    Draw(dc);
    if (previousBrush) {
        dc->SelectObject(*previousBrush);
    }
    if (previousPen) {
        dc->SelectObject(*previousPen);
    }
}

int MsToLogical(DWORD ms, SHORT speed)
{
    // Wraps on purpose: the product is the unsigned 32-bit value the strips have always used.
    const std::uint32_t product = ms * static_cast<std::uint32_t>(static_cast<std::int32_t>(speed));
    return static_cast<int>(product / 10.0);
}
