// The start's import: whose each candidate is, and what of it the database takes in.

#include "study_side_import_owners.h"

#include <zave/log.h>

#include <QDate>

#include <algorithm>

namespace side_import {

namespace {

// The order in which the candidates of one study and kind are offered: recorded before
// unrecorded, the study's own place before the copies kept aside, the last kept first.
bool OfferedBefore(const TCandidate* a, const TCandidate* b)
{
    if (a->hasRecord != b->hasRecord)
        return a->hasRecord;
    if ((a->name.aside == 0) != (b->name.aside == 0))
        return a->name.aside == 0;
    return a->name.aside > b->name.aside;
}

}  // namespace

void CImport::Run(std::vector<TCandidate>& candidates)
{
    std::map<int, QString> markOf;
    std::map<QString, std::vector<int>> rowsWith;
    for (const QVariantList& row : m_db.Execute(QStringLiteral("GetAllStudyMarks")).rows) {
        const int id = row.value(0).toInt();
        const QString mark = row.value(1).toString();
        markOf[id] = mark;
        if (!mark.isEmpty())
            rowsWith[mark].push_back(id);
    }
    std::map<std::pair<int, StudySideKind>, std::vector<TCandidate*>> byStudy;
    for (TCandidate& candidate : candidates) {
        if (candidate.outcome != Outcome::Open)
            continue;
        Own(candidate, markOf, rowsWith);
        if (candidate.outcome == Outcome::Open)
            byStudy[{candidate.owner, candidate.kind}].push_back(&candidate);
    }
    // One study and kind at a time, the bytes read as they are offered: the folders may hold
    // far more than fits in memory at once.
    for (auto& [key, offered] : byStudy) {
        std::stable_sort(offered.begin(), offered.end(), OfferedBefore);
        for (TCandidate* candidate : offered) {
            ReadBytes(*candidate, m_folders);
            if (candidate->outcome == Outcome::Open)
                Offer(*candidate);
        }
        const auto kept = m_kept.find(key);
        const QString keptVersion = kept == m_kept.end() ? QString() : kept->second.version;
        for (TCandidate* candidate : offered) {
            candidate->files.clear();
            candidate->keptVersion = keptVersion;
        }
        m_kept.erase(key);
    }
}

void CImport::Own(TCandidate& candidate, const std::map<int, QString>& markOf,
                  const std::map<QString, std::vector<int>>& rowsWith)
{
    auto refuse = [&](const QString& why) {
        candidate.outcome = Outcome::NotImported;
        candidate.reason = why;
    };
    // A mark names its study: the record's, else the one this workstation's book keeps for the
    // copy it made under that number.
    QString mark = candidate.mark;
    QString nobody = QStringLiteral("no study of this database has it");
    if (candidate.hasRecord && mark.isEmpty())
        return refuse(QStringLiteral("its record cannot be read"));
    if (!candidate.hasRecord && candidate.name.aside == 0) {
        if (const std::optional<TWorkingCopy> copy = m_book.FindLine(candidate.kind, candidate.name.number)) {
            mark = copy->studyMark;
            nobody = QStringLiteral("the study it was made for is no longer in this database");
        }
    }
    if (!mark.isEmpty()) {
        const auto at = rowsWith.find(mark);
        if (at == rowsWith.end())
            return refuse(nobody);
        if (at->second.size() > 1)
            return refuse(QStringLiteral("more than one study of this database has its mark"));
        candidate.owner = at->second.front();
    } else {
        if (candidate.name.aside != 0)
            return refuse(QStringLiteral("nothing tells which study it belongs to"));
        const auto at = markOf.find(candidate.name.number);
        if (at == markOf.end())
            return refuse(nobody);
        if (at->second.isEmpty()) {
            // The start marks it when no other transaction holds it.
            candidate.outcome = Outcome::Later;
            candidate.reason = QStringLiteral("its study's row has no mark yet");
            return;
        }
        candidate.owner = candidate.name.number;
    }
    candidate.ownerMark = markOf.at(candidate.owner);
}

const TStudyFacts& CImport::Facts(int studyId)
{
    const auto known = m_facts.find(studyId);
    if (known != m_facts.end())
        return known->second;
    TStudyFacts& facts = m_facts[studyId];
    const StatementResult read = m_db.Execute(QStringLiteral("GetStudyForImport"), {studyId});
    if (read.rows.empty())
        return facts;
    const QVariantList& row = read.rows.front();
    const QDate date = QDate::fromString(row.value(0).toString().left(10), Qt::ISODate);
    if (date.isValid())
        facts.date = date.toString(QStringLiteral("yyyy-MM-dd"));
    const QString family = row.value(1).toString().trimmed();
    const QString given = row.value(2).toString().trimmed();
    facts.patient = family.isEmpty() || given.isEmpty() ? family + given : family + QStringLiteral(", ") + given;
    facts.typed.medication = row.value(3).toString();
    facts.typed.additional = row.value(4).toString();
    return facts;
}

TKept& CImport::Kept(int studyId, const QString& mark, StudySideKind kind)
{
    TKept& kept = m_kept[{studyId, kind}];
    if (!kept.loaded) {
        const StatementResult count =
            m_db.Execute(QStringLiteral("CountStudySideKind"), {studyId, StudySideKindName(kind)});
        kept.rows = count.rows.empty() ? 0 : count.rows.front().value(0).toInt();
        kept.files = kept.rows > 0 ? ReadStudySideKind(m_db, studyId, mark, kind) : SideFiles();
        const TSideStored stored = kept.rows > 0 ? StoredKind(ReadStudySideVersions(m_db, studyId, mark), kind) : TSideStored();
        kept.version = stored.version;
        kept.loaded = true;
    }
    return kept;
}

// Holds the study's row for this import without changing it: a workstation that has the study
// open tells a change of a kind by that kind's own version. Reads again what it keeps once held.
// NotOurs: the row holds another study now; NotNow: another transaction holds it past the
// bounded wait.
CImport::Held CImport::TakeRow(int studyId, const QString& mark)
{
    if (m_taken.count(studyId))
        return Held::Yes;
    if (m_notNow.count(studyId) || m_fileHeld)
        return Held::NotNow;
    StatementResult locked;
    try {
        locked = m_db.Execute(QStringLiteral("LockOwnStudyRow"), {studyId, mark});
    } catch (const CDBException& e) {
        zave::log::Warning("the row of study " + std::to_string(studyId) +
                           " cannot be held now: " + e.m_strError.toStdString());
        m_notNow.insert(studyId);
        // The embedded engine holds the whole file for a writer: no other row can be taken
        // either, and each try would wait out the busy timeout again.
        m_fileHeld = m_db.GetEngine() == DatabaseEngine::SQLite;
        return Held::NotNow;
    }
    if (locked.rows.empty())
        return Held::NotOurs;
    m_taken.insert(studyId);
    for (StudySideKind kind : kStudySideKinds) {
        TKept& kept = m_kept[{studyId, kind}];
        if (!kept.source)
            kept.loaded = false;
    }
    return Held::Yes;
}

bool CImport::Blank(const SideFiles& files, int studyId)
{
    if (!m_folders.blankFindings || files.size() != 1 || !files.begin()->first.isEmpty())
        return false;
    return m_folders.blankFindings(files.begin()->second, Facts(studyId).typed);
}

CImport::Decision CImport::Decide(const TCandidate& candidate, const TKept& kept)
{
    if (kept.Whole() && kept.files == candidate.files)
        return Decision::Same;
    if (kept.rows == 0)
        return Decision::Write;
    if (candidate.kind != StudySideKind::Findings || !kept.Whole())
        return Decision::Differs;
    // A blank form never takes the place of written findings, in either order.
    if (Blank(candidate.files, candidate.owner))
        return Decision::CountsAsTaken;
    if (Blank(kept.files, candidate.owner))
        return Decision::Write;
    // This version cannot tell a copy of findings stored before, which the earlier version
    // wrote at every Open Study, from findings written here: both are kept.
    return Decision::KeepAside;
}

void CImport::Offer(TCandidate& candidate)
{
    auto refuse = [&](const QString& why) {
        candidate.outcome = Outcome::NotImported;
        candidate.reason = why;
    };
    const int id = candidate.owner;
    const QString& mark = candidate.ownerMark;
    Decision decision = Decide(candidate, Kept(id, mark, candidate.kind));
    if (decision == Decision::Write) {
        switch (TakeRow(id, mark)) {
        case Held::NotNow:
            candidate.outcome = Outcome::Later;
            candidate.reason = QStringLiteral("another transaction holds its study's row");
            return;
        case Held::NotOurs: return refuse(QStringLiteral("no study of this database has it"));
        case Held::Yes: break;
        }
        decision = Decide(candidate, Kept(id, mark, candidate.kind));
    }
    TKept& kept = Kept(id, mark, candidate.kind);
    switch (decision) {
    case Decision::Same:
    case Decision::CountsAsTaken: candidate.outcome = Outcome::Imported; return;
    case Decision::Write: {
        const TSideStored written = WriteStudySideKind(m_db, id, mark, candidate.kind, candidate.files);
        kept.version = written.version;
        kept.rows = int(candidate.files.size());
        kept.files = candidate.files;
        kept.source = &candidate;
        candidate.outcome = Outcome::Imported;
        return;
    }
    case Decision::KeepAside:
        candidate.outcome = Outcome::KeptAside;
        candidate.reason = QStringLiteral("the database keeps other written findings for this study");
        return;
    case Decision::Differs:
        if (kept.source)
            return refuse(QStringLiteral("%1 was taken in for this study instead").arg(PathText(kept.source->path)));
        return refuse(QStringLiteral("the database already keeps other %1 for this study").arg(KindText(candidate.kind)));
    }
}

}  // namespace side_import
