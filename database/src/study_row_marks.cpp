// The marks of study rows. A row of this version takes a random mark when it is first
// inserted. A row an earlier version wrote has none: it takes one made from what identifies it
// for good, its key with the signal files its stage rows name (their names, lengths and
// checksums). A restore hands a key out again, and an earlier version may correct a row's
// patient or date, but the data folder never gives one file name to two studies: every
// workstation that reads the row, and the schema upgrade of every start, give it the same
// mark, another study never derives it, and a row put back from a copy of the database taken
// before it had a mark takes that very mark again, unless the study was stored again in another
// row meanwhile: the database keeps a mark for one row, and that row is the study. A row that
// names no file, or whose derived mark another row holds, takes a random mark, so that only
// those who read that mark from the row hold it.

#include "zave/database/study_records.h"

#include <zave/log.h>

#include <QUuid>

#include <algorithm>

namespace {

// The name space of the marks made from a row's files (a fixed, random UUID).
const QUuid kRowMarkSpace(QStringLiteral("{9d4e2a71-3c58-4f0b-b6e2-71a90c5d3f84}"));

QString NumberText(const QVariant& value)
{
    return value.isNull() ? QString() : QString::number(value.toLongLong());
}

}  // namespace

TStudyRowMarks ReadStudyRowMarks(CZaveDatabase& db, int studyId)
{
    TStudyRowMarks marks;
    const StatementResult row = db.Execute(QStringLiteral("GetStudyRowMarks"), {studyId});
    if (row.rows.empty())
        return marks;
    marks.exists = true;
    marks.studyMark = row.rows.front().value(0).toString();
    marks.saveMark = row.rows.front().value(1).toString();
    return marks;
}

std::optional<QVariantList> ReadPatientRow(CZaveDatabase& db, int patientId)
{
    const StatementResult row = db.Execute(QStringLiteral("GetPatientRow"), {patientId});
    if (row.rows.empty())
        return std::nullopt;
    return row.rows.front();
}

std::optional<TMarkedPatient> ReadPatientOfMark(CZaveDatabase& db, const QString& mark)
{
    if (mark.isEmpty())
        return std::nullopt;
    const StatementResult row = db.Execute(QStringLiteral("GetPatientOfMark"), {mark});
    if (row.rows.empty())
        return std::nullopt;
    TMarkedPatient patient;
    patient.id = row.rows.front().value(0).toInt();
    patient.row = row.rows.front().mid(1);
    return patient;
}

std::vector<int> StudiesWithMark(CZaveDatabase& db, const QString& mark)
{
    std::vector<int> studies;
    for (const QVariantList& row : db.Execute(QStringLiteral("GetStudiesWithMark"), {mark}).rows)
        studies.push_back(row.value(0).toInt());
    return studies;
}

QString StudyRowVersion(CZaveDatabase& db, int studyId, const QString& saveMark)
{
    // The files are part of every version: an earlier build's save names other files and
    // leaves the save mark as it was.
    const QString files = QStringLiteral("files:") + DerivedRowMark(db, studyId);
    return saveMark.isEmpty() ? files : saveMark + u' ' + files;
}

QString NewStudyMark()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString DerivedStudyMark(int studyId, const std::vector<TStudyFileIdentity>& files)
{
    if (files.empty())
        return QString();
    // The same files in any order of their rows give the same mark.
    std::vector<QString> parts;
    parts.reserve(files.size());
    for (const TStudyFileIdentity& file : files)
        parts.push_back(QStringLiteral("%1:%2:%3").arg(file.name.trimmed(), NumberText(file.length),
                                                       NumberText(file.crc)));
    std::sort(parts.begin(), parts.end());
    QString identity = QString::number(studyId);
    for (const QString& part : parts)
        identity += u'|' + part;
    return QUuid::createUuidV5(kRowMarkSpace, identity).toString(QUuid::WithoutBraces);
}

std::vector<TStudyFileIdentity> ReadStudyFileIdentity(CZaveDatabase& db, int studyId)
{
    std::vector<TStudyFileIdentity> files;
    for (const QVariantList& row : db.Execute(QStringLiteral("GetSignalFileChecks"), {studyId}).rows)
        files.push_back({row.value(0).toString(), row.value(1), row.value(2)});
    return files;
}

QString DerivedRowMark(CZaveDatabase& db, int studyId)
{
    return DerivedStudyMark(studyId, ReadStudyFileIdentity(db, studyId));
}

QString FreeDerivedRowMark(CZaveDatabase& db, int studyId)
{
    const QString derived = DerivedRowMark(db, studyId);
    if (derived.isEmpty())
        return derived;
    for (const int id : StudiesWithMark(db, derived)) {
        if (id != studyId)
            return QString();
    }
    return derived;
}

QString MarkStudyRow(CZaveDatabase& db, int studyId)
{
    auto read = [&] { return db.Execute(QStringLiteral("GetStudyRowMark"), {studyId}); };
    StatementResult row = read();
    if (row.rows.empty())
        return QString();
    const QString mark = row.rows.front().value(0).toString();
    if (!mark.isEmpty())
        return mark;
    QString derived = FreeDerivedRowMark(db, studyId);
    if (derived.isEmpty())
        derived = NewStudyMark();
    db.ExecuteWithBoundedWait(QStringLiteral("MarkStudyRow"), {derived, studyId});
    // Another workstation may have written its mark meanwhile: the row says which mark it holds.
    row = read();
    if (row.rows.empty())
        return QString();
    const QString held = row.rows.front().value(0).toString();
    return held.isEmpty() ? derived : held;
}

int MarkUnmarkedStudyRows(CZaveDatabase& db)
{
    int marked = 0;
    int waiting = 0;
    for (const QVariantList& row : db.Execute(QStringLiteral("GetUnmarkedStudyRows"), {}).rows) {
        const int studyId = row.value(0).toInt();
        QString mark = FreeDerivedRowMark(db, studyId);
        if (mark.isEmpty())
            mark = NewStudyMark();
        // A row another transaction holds (a workstation whose line went silent in the middle
        // of a save) is not waited for: it takes its mark at a later start, or when a save or
        // Open Study reads it.
        try {
            const StatementResult written = db.ExecuteWithBoundedWait(QStringLiteral("MarkStudyRow"), {mark, studyId});
            if (written.rowsAffected > 0)
                ++marked;
        } catch (const CDBException& e) {
            ++waiting;
            zave::log::Warning("the row of study " + std::to_string(studyId) +
                               " takes its mark later: " + e.m_strError.toStdString());
        }
    }
    if (marked > 0)
        zave::log::Info("the rows of " + std::to_string(marked) + " studies stored without a mark have taken one");
    if (waiting > 0)
        zave::log::Info(std::to_string(waiting) + " study rows held by another transaction take their marks later");
    return marked;
}

bool HoldOwnStudyRow(CZaveDatabase& db, int studyId, const QString& studyMark, const std::set<QString>& rowVersions)
{
    if (studyId <= 0 || studyMark.isEmpty())
        return false;
    const TStudyRowMarks row = ReadStudyRowMarks(db, studyId);
    if (!row.exists)
        return false;
    // Put back from a copy taken before it had a mark, the row still holds a version this study
    // read: it is the study's own, as its save takes it, unless the study was stored again in
    // another row meanwhile, which holds the mark.
    if (row.studyMark.isEmpty() && rowVersions.count(StudyRowVersion(db, studyId, row.saveMark)) > 0 &&
        StudiesWithMark(db, studyMark).empty())
        db.Execute(QStringLiteral("MarkStudyRow"), {studyMark, studyId});
    return !db.Execute(QStringLiteral("LockOwnStudyRow"), {studyId, studyMark}).rows.empty();
}
