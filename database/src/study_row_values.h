#pragma once
// The values the study and stage statements write, in their order: shared by the writer and by
// the digest of what a save writes.

#include "zave/database/study_records.h"

#include <QVariantList>

// The study row's values as its update writes them, the study's id last.
QVariantList UpdateStudyValues(const TStudyData& study, int studyId);
// The stage's values after its study id, in the order of both stage statements.
QVariantList StageValues(const TStageData& stage);

// The kinds of what the study keeps that its save writes (changed here) and that the database
// keeps, under the row of `studyId` (the record's own, or the one that holds the study now), in a
// version the study does not know and the user did not agree to replace: the versions found.
// Read only. A refusal throws CDBException.
std::map<StudySideKind, QString> FindSideConflicts(CZaveDatabase& db, const TStudyData& study, int studyId);
