/*
 * Keeps a zone's start no greater than its end whichever end is set, and archives both ends as
 * start, then end.
 */
#include "zave/document/store_zone.h"

#include <algorithm>

void CStoreZone::SetEnd(DWORD position)
{
    // For example, start 100 followed by SetEnd(40) gives the zone 40..100.
    if (position < m_Start) {
        m_End = m_Start;
        m_Start = position;
    } else {
        m_End = position;
    }
}

void CStoreZone::SetStart(DWORD position)
{
    if (m_End < position) {
        m_Start = m_End;
        m_End = position;
    } else {
        m_Start = position;
    }
}

void CStoreZone::SetRange(DWORD a, DWORD b)
{
    m_Start = std::min(a, b);
    m_End = std::max(a, b);
}

void CStoreZone::Serialize(zave::CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_Start << m_End;
    } else {
        ar >> m_Start >> m_End;
    }
}
