// The marks of study rows. A row of this version takes a random mark when it is first
// inserted. A row an earlier version wrote has none: it takes one made from what identifies it
// (its key, its patient and its date), so that every workstation that reads it, and the
// schema upgrade of every start, give it the same mark; and a row put back from a copy of the
// database taken before it had a mark takes that very mark again.

#include "zave/database/study_records.h"

#include <zave/log.h>

#include <QUuid>

namespace {

// The name space of the marks made from a row (a fixed, random UUID).
const QUuid kRowMarkSpace(QStringLiteral("{5b1f0c3e-7a42-4d8e-9f61-2c0d8e4b7a93}"));

// The date as the same text, whichever engine read it: PostgreSQL gives a date and time,
// SQLite the ISO text the program stored.
QString DateKey(const QVariant& date)
{
    const QDateTime dt = date.typeId() == QMetaType::QDateTime
                             ? date.toDateTime()
                             : QDateTime::fromString(date.toString().trimmed(), Qt::ISODate);
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : date.toString().trimmed();
}

}  // namespace

QString NewStudyMark()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString DerivedStudyMark(int studyId, const QVariant& patientId, const QVariant& date)
{
    const QString patient = patientId.isNull() ? QString() : QString::number(patientId.toLongLong());
    const QString identity = QStringLiteral("%1|%2|%3").arg(studyId).arg(patient, DateKey(date));
    return QUuid::createUuidV5(kRowMarkSpace, identity).toString(QUuid::WithoutBraces);
}

QString MarkStudyRow(CZaveDatabase& db, int studyId)
{
    auto read = [&] { return db.Execute(QStringLiteral("GetStudyRowIdentity"), {studyId}); };
    StatementResult row = read();
    if (row.rows.empty())
        return QString();
    const QString mark = row.rows.front().value(2).toString();
    if (!mark.isEmpty())
        return mark;
    const QString derived = DerivedStudyMark(studyId, row.rows.front().value(0), row.rows.front().value(1));
    db.ExecuteWithBoundedWait(QStringLiteral("MarkStudyRow"), {derived, studyId});
    // Another workstation may have written its row meanwhile: the row says which mark it holds.
    row = read();
    if (row.rows.empty())
        return QString();
    const QString held = row.rows.front().value(2).toString();
    return held.isEmpty() ? derived : held;
}

int MarkUnmarkedStudyRows(CZaveDatabase& db)
{
    int marked = 0;
    for (const QVariantList& row : db.Execute(QStringLiteral("GetUnmarkedStudyRows"), {}).rows) {
        const int studyId = row.value(0).toInt();
        const StatementResult written =
            db.Execute(QStringLiteral("MarkStudyRow"), {DerivedStudyMark(studyId, row.value(1), row.value(2)), studyId});
        if (written.rowsAffected > 0)
            ++marked;
    }
    if (marked > 0)
        zave::log::Info("the rows of " + std::to_string(marked) + " studies stored without a mark have taken one");
    return marked;
}
