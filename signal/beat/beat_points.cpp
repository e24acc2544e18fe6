/*
 * Keeps one beat's fiducial points per lead and point, each as an offset from the beat's R
 * position with its sample value, along with the R positions of the beat and its two neighbours. A
 * new record starts with every point at offset kNotFound. SetPoint ignores, and GetPoint answers
 * as unmeasured, any lead or point outside the table. Store and the archive constructor use the
 * same order: the three R positions, then each lead's points as offset and value. A stored record
 * therefore reads back equal under operator==.
 */
#include "zave/signal/beat_points.h"

#include "zave/archive.h"

namespace quenvar::beatPoints {

namespace {

bool InTable(int lead, int point)
{
    return lead >= 0 && lead < kLeadCount && point >= 0 && point < kPointCount;
}

}  // namespace

CBeatPoints::CBeatPoints(DWORD r, DWORD previousR, DWORD nextR) : m_R(r), m_PrevR(previousR), m_NextR(nextR)
{
    for (auto& lead : m_Points)
        for (auto& point : lead)
            point = {kNotFound, 0};
}

CBeatPoints::CBeatPoints(zave::CArchive& ar)
{
    ar >> m_R >> m_PrevR >> m_NextR;
    for (auto& lead : m_Points)
        for (auto& point : lead)
            ar >> point.offset >> point.value;
}

// A position before R wraps as a DWORD, and the int32 cast turns it back into a negative offset:
// position 960 with R 1000 gives -40.
void CBeatPoints::SetPoint(int lead, int point, DWORD position, SHORT value)
{
    if (!InTable(lead, point))
        return;
    // Offsets stay within a window of at most 1000 samples, well inside 16 bits.
    m_Points[lead][point] = {static_cast<SHORT>(static_cast<std::int32_t>(position - m_R)), value};
}

BeatPoint CBeatPoints::GetPoint(int lead, int point) const
{
    // An index outside the table answers an unmeasured point instead of reading past the array.
    return InTable(lead, point) ? m_Points[lead][point] : BeatPoint{kNotFound, 0};
}

void CBeatPoints::Store(zave::CArchive& ar) const
{
    ar << m_R << m_PrevR << m_NextR;
    for (const auto& lead : m_Points)
        for (const auto& point : lead)
            ar << point.offset << point.value;
}

bool CBeatPoints::operator==(const CBeatPoints& other) const
{
    if (m_R != other.m_R || m_PrevR != other.m_PrevR || m_NextR != other.m_NextR)
        return false;
    for (int lead = 0; lead < kLeadCount; ++lead)
        for (int point = 0; point < kPointCount; ++point) {
            const BeatPoint& a = m_Points[lead][point];
            const BeatPoint& b = other.m_Points[lead][point];
            if (a.offset != b.offset || a.value != b.value)
                return false;
        }
    return true;
}

}  // namespace quenvar::beatPoints
