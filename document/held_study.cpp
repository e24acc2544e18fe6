#include "zave/document/held_study.h"

namespace {

// The values of a version without what a save carries beside them (the study's side data, its
// versions).
HeldStudy::Values Record(const HeldStudy::Values& version)
{
    HeldStudy::Values values{TStudyData(), version.events};
    values.study.m_nStudyId = version.study.m_nStudyId;
    zave::study_values::TakeValueFields(version.study, values.study);
    return values;
}

}  // namespace

HeldStudy::HeldStudy(const TStudyData& row)
    : m_RowVersion(row.m_strRowVersion), m_Recorded(row.m_bRowVersionRecorded), m_Known(row.m_KnownVersions)
{
}

void HeldStudy::Read(const Values& values, DWORD recordingEnd)
{
    m_Values = Record(values);
    m_RowsDigest = StudyRowsDigest(values.study, values.events, recordingEnd, recordingEnd);
}

void HeldStudy::Stored(const TStudyData& written, const std::vector<TErgoEvent>& events, bool rowsWritten)
{
    // The row now holds this version; a version another workstation stored that the save replaced
    // is one it wrote over.
    m_Known.insert(written.m_KnownVersions.begin(), written.m_KnownVersions.end());
    if (!written.m_strRowVersion.isEmpty()) {
        m_Known.insert(written.m_strRowVersion);
        m_RowVersion = written.m_strRowVersion;
        m_WrittenHere = written.m_bRowVersionWrittenHere;
        m_Recorded = written.m_bRowVersionWrittenHere || written.m_bRowVersionRecorded;
    }
    // What was changed here is judged from now on against what the save stored, or against what
    // was read where it found the rows as they were.
    if (rowsWritten) {
        m_Values = Record({written, events});
        m_RowsDigest = written.m_strRowsDigest;
    }
    // A later put-back is told anew.
    m_Stand = {Standing::Held, std::nullopt};
    m_Told.clear();
}

void HeldStudy::IntoSave(TStudyData& s) const
{
    s.m_KnownVersions = m_Known;
    s.m_strRowVersion = m_RowVersion;
    s.m_bRowVersionWrittenHere = m_WrittenHere;
    s.m_bRowVersionRecorded = m_Recorded;
    s.m_strRowsDigest = m_RowsDigest;
}

bool HeldStudy::ChangedHere(const Values& now) const
{
    return !m_Values || !zave::study_values::SameValues(*m_Values, now);
}

std::optional<zave::study_values::MergedStudyValues> HeldStudy::Merge(const Values& now, const Values& there,
                                                                       bool oursWhereBoth) const
{
    if (!m_Values)
        return std::nullopt;
    zave::study_values::MergedStudyValues merged = zave::study_values::MergeStudyValues(*m_Values, now, there, oursWhereBoth);
    if (!merged.mergeable)
        return std::nullopt;
    return merged;
}

void HeldStudy::Unresolved(TUnresolvedSave save, const Values& held, const Values& written)
{
    m_Known.insert(save.version);
    m_Unresolved = std::move(save);
    m_UnresolvedHeld = Record(held);
    m_UnresolvedWritten = Record(written);
    m_UnresolvedStored = false;
}

void HeldStudy::TurnedOutStored() { m_UnresolvedStored = m_Unresolved.has_value(); }

zave::study_values::MergedStudyValues HeldStudy::Settle(const Values& now, bool oursWhereBoth) const
{
    // A format chosen since is the next save's, not a value this one settles.
    Values laid = now;
    laid.study.m_nSaveFormat = m_UnresolvedHeld.study.m_nSaveFormat;
    laid.study.m_nTimeSaved = m_UnresolvedHeld.study.m_nTimeSaved;
    return zave::study_values::MergeStudyValues(m_UnresolvedHeld, laid, m_UnresolvedWritten, oursWhereBoth);
}

void HeldStudy::Resolved()
{
    m_Unresolved.reset();
    m_UnresolvedStored = false;
    m_UnresolvedHeld = m_UnresolvedWritten = Values();
}

HeldStudy::Telling HeldStudy::TellingOf(const CEstudios::RowStand& stand)
{
    // A study gone has no version: it is told once, whatever the database holds under its number.
    const bool gone = stand.standing == Standing::Gone || stand.standing == Standing::Deleted;
    return {int(stand.standing), stand.standing == Standing::Gone && stand.storedAs > 0,
            gone ? QString() : stand.version.value_or(QString())};
}

bool HeldStudy::TellOnce(int subject, Telling telling)
{
    const auto [told, first] = m_Told.try_emplace(subject, telling);
    if (!first && told->second == telling)
        return false;
    told->second = std::move(telling);
    return true;
}

bool HeldStudy::Meet(const CEstudios::RowStand& stand)
{
    m_Stand = stand;
    return !(stand.standing == Standing::Held || stand.standing == Standing::Other) &&
           TellOnce(kStanding, TellingOf(stand));
}

void HeldStudy::Told(const CEstudios::RowStand& stand) { m_Told.insert_or_assign(kStanding, TellingOf(stand)); }

bool HeldStudy::MeetLater(const QString& version) { return TellOnce(kStanding, {int(m_Stand.standing), false, version}); }

bool HeldStudy::MeetSideLack(StudySideKind kind, const QString& version)
{
    return TellOnce(kSide + int(kind), {0, false, version});
}
