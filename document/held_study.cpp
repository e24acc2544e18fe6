#include "zave/document/held_study.h"

bool HeldStudy::Meet(HeldStanding standing, const QString& version)
{
    m_Standing = standing;
    if (standing == HeldStanding::InStep)
        return false;
    // A study gone has no version: it is told once, whatever the database holds under its number.
    const QString at = NotUnderItsNumber() ? QString() : version;
    if (m_Told && m_Told->first == standing && m_Told->second == at)
        return false;
    m_Told = {standing, at};
    return true;
}

bool HeldStudy::MeetDeleted(const Deletion& deletion)
{
    m_Deletion = deletion;
    return Meet(HeldStanding::Deleted);
}

void HeldStudy::Told(HeldStanding standing, const QString& version)
{
    m_Told = {standing, version};
}

bool HeldStudy::MeetUnread()
{
    return !std::exchange(m_UnreadTold, true);
}

bool HeldStudy::MeetSideLack(StudySideKind kind, const QString& version)
{
    const auto told = m_SideTold.find(kind);
    if (told != m_SideTold.end() && told->second == version)
        return false;
    m_SideTold[kind] = version;
    return true;
}

bool HeldStudy::ValuesLacking() const
{
    switch (m_Standing) {
    case HeldStanding::InStep:
    case HeldStanding::Later:
    // Deleted on purpose: its going asks whether to store it again, not whether to keep values.
    case HeldStanding::Deleted: return false;
    case HeldStanding::Gone:
    case HeldStanding::StoredElsewhere:
    case HeldStanding::WentBack:
    case HeldStanding::LostToOther:
    case HeldStanding::ReadLost: return true;
    }
    return false;
}
