#include "zave/document/held_study.h"

HeldStudy::Telling HeldStudy::TellingOf(const CEstudios::RowStand& stand)
{
    // A study gone has no version: it is told once, whatever the database holds under its number.
    const bool gone = stand.standing == Standing::Gone || stand.standing == Standing::Deleted;
    return {stand.standing, stand.standing == Standing::Gone && stand.storedAs > 0,
            gone ? QString() : stand.version.value_or(QString())};
}

bool HeldStudy::Tell(const Telling& telling)
{
    if (m_Told == telling)
        return false;
    m_Told = telling;
    return true;
}

bool HeldStudy::Meet(const CEstudios::RowStand& stand)
{
    m_Stand = stand;
    return !(stand.standing == Standing::Held || stand.standing == Standing::Other) && Tell(TellingOf(stand));
}

void HeldStudy::Told(const CEstudios::RowStand& stand)
{
    m_Told = TellingOf(stand);
}

bool HeldStudy::MeetLater(const QString& version)
{
    return Tell({m_Stand.standing, false, version});
}

bool HeldStudy::MeetSideLack(StudySideKind kind, const QString& version)
{
    const auto told = m_SideTold.find(kind);
    if (told != m_SideTold.end() && told->second == version)
        return false;
    m_SideTold[kind] = version;
    return true;
}
