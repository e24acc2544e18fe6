// The writer of study and stage rows.

#include "zave/database/pending_sql.h"
#include "database_texts.h"
#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"
#include "study_row_values.h"

#include <zave/log.h>

#include <string>

namespace {

QVariantList StudyValues(const TStudyData& s)
{
    return {s.m_Date,
            s.m_nPatientId,
            s.m_strOperator,
            s.m_strReferring,
            s.m_nAttendantId,
            s.m_nInstitutionId,
            TextToNumber(s.m_strWeight),
            TextToNumber(s.m_strHeight),
            s.m_strInterpretation,
            s.m_strMedication,
            s.m_strAdditionalInfo};
}

QVariantList InsertStudyValues(const TStudyData& s)
{
    QVariantList values = StudyValues(s);
    values << s.m_strProtocolName << s.m_strProtocolDescription << s.m_strProtocolType
           << s.m_nStudyType << s.m_strObservations << int(s.m_nSaveFormat) << int(s.m_nTimeSaved)
           << s.m_strPrintConfig;
    return values;
}

}  // namespace

QVariantList UpdateStudyValues(const TStudyData& s, int studyId)
{
    QVariantList values = StudyValues(s);
    values << s.m_nStudyType << s.m_strProtocolName << s.m_strProtocolDescription
           << s.m_strProtocolType << s.m_strObservations << int(s.m_nSaveFormat)
           << int(s.m_nTimeSaved) << s.m_strPrintConfig << studyId;
    return values;
}

QVariantList StageValues(const TStageData& r)
{
    return {r.m_nHeartRate,    r.m_nSystolic,     r.m_nDiastolic,    r.m_nStartTime,
            r.m_nStageNumber,  r.m_nO2,           r.m_strComment,    r.m_nEntryKind,
            r.m_strLoad,       r.m_strDescription, r.m_strStageName, r.m_nPrintPercent,
            r.m_strInterpretation, r.m_nPrintTime, r.m_nLeadDlg,     r.m_nLeadCompare};
}

namespace {

// The statement that writes the study row, with its values; empty when there is nothing to
// write (no id and not a new study).
QString StudyRowStatement(const TStudyData& s, int studyId, BOOL newStudy, QVariantList& values)
{
    if (studyId >= 0) {
        values = UpdateStudyValues(s, studyId);
        return QStringLiteral("UpdateStudyRow");
    }
    if (newStudy) {
        values = InsertStudyValues(s);
        return QStringLiteral("InsertStudyRow");
    }
    return QString();
}

}  // namespace

void CEstudios::WriteStudyRow(TStudyData& s, int studyId)
{
    QVariantList values;
    const QString statement = StudyRowStatement(s, studyId, m_bNewStudy, values);
    if (statement.isEmpty())
        return;
    const StatementResult result = m_pDatabase->Execute(statement, values);
    if (studyId < 0) {
        // The new key comes from the insert itself.
        s.m_nStudyId = result.rows.empty() ? 0 : result.rows.front().value(0).toInt();
        m_bNewStudy = FALSE;
    }
}

namespace {

enum class RowHolds { TheStudy, Nothing, AnotherStudy };

// What the study's row holds now, as a save of the record sees it.
struct RowFound {
    RowHolds holds = RowHolds::Nothing;
    QString saveMark;        // as the row holds it
    QString version;         // StudyRowVersion
    bool takeMark = false;   // a row without a mark that holds a version the study knows: its own
};

// `mayMark`: a row without a mark takes its derived one (MarkStudyRow); otherwise it is only
// derived.
RowFound FindStudyRow(CZaveDatabase& db, const TStudyData& s, bool mayMark)
{
    RowFound found;
    const TStudyRowMarks row = ReadStudyRowMarks(db, s.m_nStudyId);
    if (!row.exists)
        return found;
    found.saveMark = row.saveMark;
    found.version = StudyRowVersion(db, s.m_nStudyId, row.saveMark);
    QString held = row.studyMark;
    if (held.isEmpty() && !s.m_strStudyMark.isEmpty() && s.m_KnownVersions.count(found.version) > 0 &&
        StudiesWithMark(db, s.m_strStudyMark).empty()) {
        // Put back from a copy taken before it had a mark, it still holds what this study read:
        // the files it names are those the study read, and no other study names them. (Where the
        // study was stored again in another row meanwhile, that row holds the mark, and is the
        // study.)
        found.takeMark = true;
        held = s.m_strStudyMark;
    } else if (held.isEmpty()) {
        held = mayMark ? MarkStudyRow(db, s.m_nStudyId) : FreeDerivedRowMark(db, s.m_nStudyId);
    }
    // A record without a mark cannot prove that any row is its own.
    found.holds = !held.isEmpty() && !s.m_strStudyMark.isEmpty() && held == s.m_strStudyMark ? RowHolds::TheStudy
                                                                                              : RowHolds::AnotherStudy;
    return found;
}

bool MayWriteOver(const TStudyData& s, const QString& version)
{
    return s.m_KnownVersions.count(version) > 0 || (!s.m_strReplaceVersion.isEmpty() && version == s.m_strReplaceVersion);
}

// The row, other than the record's own, that holds the study's mark: where the study was stored
// again after the database lost its row; 0 when none does.
int RowStoredAs(CZaveDatabase& db, const TStudyData& s)
{
    if (s.m_strStudyMark.isEmpty())
        return 0;
    for (const int id : StudiesWithMark(db, s.m_strStudyMark)) {
        if (id != s.m_nStudyId)
            return id;
    }
    return 0;
}

QString VersionOfRow(CZaveDatabase& db, int studyId)
{
    return StudyRowVersion(db, studyId, ReadStudyRowMarks(db, studyId).saveMark);
}

// The study is kept in the row of `storedAs`: what that row holds that the record's save would
// write over.
CStudySaveConflict StoredAsConflict(CZaveDatabase& db, const TStudyData& s, int storedAs)
{
    CStudySaveConflict conflict;
    conflict.storedAs = storedAs;
    conflict.rows = VersionOfRow(db, storedAs);
    conflict.kinds = FindSideConflicts(db, s, storedAs);
    return conflict;
}

// A study no row holds, deleted on purpose, is stored again only where the user agreed to.
std::optional<CStudySaveConflict> DeletedConflict(CZaveDatabase& db, const TStudyData& s)
{
    if (s.m_bStoreDeletedAgain)
        return std::nullopt;
    std::optional<TStudyDeletion> deleted = ReadStudyDeletion(db, s.m_strStudyMark);
    if (!deleted)
        return std::nullopt;
    CStudySaveConflict conflict;
    conflict.deleted = std::move(deleted);
    return conflict;
}

}  // namespace

std::optional<CStudySaveConflict> CEstudios::FindConflict(const TStudyData& s, bool writesRows)
{
    if (s.m_nStudyId < 0)
        return std::nullopt;
    const RowFound row = FindStudyRow(*m_pDatabase, s, false);
    if (row.holds != RowHolds::TheStudy) {
        // Whatever the save writes, it would store the study a second time.
        if (const int there = RowStoredAs(*m_pDatabase, s))
            return StoredAsConflict(*m_pDatabase, s, there);
        return DeletedConflict(*m_pDatabase, s);
    }
    CStudySaveConflict conflict;
    if (writesRows && !MayWriteOver(s, row.version))
        conflict.rows = row.version;
    conflict.kinds = FindSideConflicts(*m_pDatabase, s, s.m_nStudyId);
    if (conflict.empty())
        return std::nullopt;
    return conflict;
}

namespace {

// The saves of a study's rows are recorded in the history of what the study keeps beside them,
// under a kind of their own that no kind of side data takes.
const QString kRowSavesKind = QStringLiteral("row-saves");

void RecordRowSave(CZaveDatabase& db, int studyId, const QString& studyMark, const QString& saveMark)
{
    db.Execute(QStringLiteral("InsertStudySideStore"), {studyId, studyMark, kRowSavesKind, saveMark});
}

}  // namespace

bool RowSaveRecorded(CZaveDatabase& db, int studyId, const QString& studyMark, const QString& rowVersion)
{
    // A row version is "<save mark> files:<...>", or "files:<...>" for a row no save marked.
    const QString saveMark = rowVersion.section(u' ', 0, 0);
    if (studyId <= 0 || saveMark.isEmpty() || saveMark.startsWith(QLatin1String("files:")))
        return true;
    return !db.Execute(QStringLiteral("StudySideHistoryHolds"), {studyId, studyMark, kRowSavesKind, saveMark}).rows.empty();
}

bool CEstudios::RowVersionKept(const TStudyData& s)
{
    return RowSaveRecorded(*m_pDatabase, s.m_nStudyId, s.m_strStudyMark, s.m_strRowVersion);
}

CEstudios::RowStand CEstudios::StandOfRow(const TStudyData& s)
{
    RowStand stand{RowStanding::Gone, OwnRowVersion(s)};
    if (!stand.version) {
        stand.storedAs = RowStoredAs(*m_pDatabase, s);
        if (stand.storedAs > 0)
            stand.version = VersionOfRow(*m_pDatabase, stand.storedAs);
        // Deleted on purpose, or lost to a put-back: only the database's record tells. Deleted
        // here, it stays deleted whatever another workstation stored since.
        stand.deleted = ReadStudyDeletion(*m_pDatabase, s.m_strStudyMark);
        if (stand.deleted && (stand.storedAs == 0 || stand.deleted->Here()))
            stand.standing = RowStanding::Deleted;
        return stand;
    }
    const QString& now = *stand.version;
    if (s.m_strRowVersion.isEmpty() || now == s.m_strRowVersion)
        stand.standing = RowStanding::Held;
    else if (s.m_KnownVersions.count(now))
        stand.standing = RowStanding::WentBack;
    else if ((s.m_bRowVersionWrittenHere || s.m_bRowVersionRecorded) && !RowVersionKept(s))
        stand.standing = RowStanding::LostToOther;
    else
        stand.standing = RowStanding::Other;
    return stand;
}

std::optional<QString> CEstudios::OwnRowVersion(const TStudyData& s)
{
    if (s.m_nStudyId <= 0)
        return std::nullopt;
    const RowFound row = FindStudyRow(*m_pDatabase, s, false);
    if (row.holds != RowHolds::TheStudy)
        return std::nullopt;
    return row.version;
}

QString CEstudios::WriteOwnStudyRow(TStudyData& s)
{
    if (s.m_nStudyId < 0 && !m_bNewStudy)
        return QString();
    // No study row is written with a number that belongs to another person now.
    FilePatientByMark(s);
    const QString newVersion = NewStudyMark();
    if (s.m_nStudyId >= 0) {
        // The update itself proves that the row still holds the study and the version read:
        // another save that took the row between the read and the write makes it write nothing,
        // and the row is read again.
        RowFound row;
        for (int attempt = 0; attempt < 3; ++attempt) {
            row = FindStudyRow(*m_pDatabase, s, true);
            if (row.holds != RowHolds::TheStudy)
                break;
            if (!MayWriteOver(s, row.version))
                throw CStudySaveConflict{row.version, {}};
            if (row.takeMark)
                m_pDatabase->Execute(QStringLiteral("MarkStudyRow"), {s.m_strStudyMark, s.m_nStudyId});
            const StatementResult updated = m_pDatabase->Execute(
                QStringLiteral("UpdateOwnStudyRow"),
                UpdateStudyValues(s, s.m_nStudyId) << s.m_strStudyMark << newVersion << row.saveMark);
            if (!updated.rows.empty()) {
                // An earlier build's save names other files and leaves the save mark as it was:
                // read with the row held from the update on, the files are still those read.
                const QString now = StudyRowVersion(*m_pDatabase, s.m_nStudyId, row.saveMark);
                if (!MayWriteOver(s, now))
                    throw CStudySaveConflict{now, {}};
                RecordRowSave(*m_pDatabase, s.m_nStudyId, s.m_strStudyMark, newVersion);
                s.m_strRowVersion = StudyRowVersion(*m_pDatabase, s.m_nStudyId, newVersion);
                s.m_bRowVersionWrittenHere = true;
                return newVersion;
            }
        }
        if (row.holds == RowHolds::TheStudy)
            throw CStudySaveConflict{row.version, {}};
        // The row of that key is gone, or holds another study (the database came back from an
        // older copy and gave the key again): that study is left alone. Where another row holds
        // this study's mark, it was stored again there (by another workstation that held it too,
        // or by this one): that row is the study, and nothing is stored a second time.
        if (const int there = RowStoredAs(*m_pDatabase, s))
            throw StoredAsConflict(*m_pDatabase, s, there);
        // A study deleted on purpose is stored again only where the user agreed to.
        if (std::optional<CStudySaveConflict> deleted = DeletedConflict(*m_pDatabase, s))
            throw std::move(*deleted);
        // Otherwise it is stored as a new study, under its own mark, so that any other
        // workstation still holding the study finds it again rather than storing it twice.
        m_bOtherStudyInRow = row.holds == RowHolds::AnotherStudy;
        zave::log::Warning("the row of study " + std::to_string(s.m_nStudyId) +
                           (m_bOtherStudyInRow ? " holds another study" : " is no longer in the database") +
                           "; the study is stored as a new study");
        m_nNoLongerOurs = s.m_nStudyId;
    }
    const bool keepsMark = m_nNoLongerOurs > 0 && !s.m_strStudyMark.isEmpty();
    const QString mark = keepsMark ? s.m_strStudyMark : NewStudyMark();
    const StatementResult inserted =
        m_pDatabase->Execute(QStringLiteral("InsertOwnStudyRow"), InsertStudyValues(s) << mark << newVersion);
    if (inserted.rows.empty() && keepsMark) {
        // Another workstation stored the study again first, under its mark (the database keeps a
        // mark for one row; a server let this insert wait for that workstation's transaction):
        // its row is the study.
        if (const int there = RowStoredAs(*m_pDatabase, s))
            throw StoredAsConflict(*m_pDatabase, s, there);
    }
    s.m_nStudyId = inserted.rows.empty() ? 0 : inserted.rows.front().value(0).toInt();
    s.m_strStudyMark = mark;
    RecordRowSave(*m_pDatabase, s.m_nStudyId, mark, newVersion);
    s.m_strRowVersion = StudyRowVersion(*m_pDatabase, s.m_nStudyId, newVersion);
    s.m_bRowVersionWrittenHere = true;
    m_bNewStudy = FALSE;
    return newVersion;
}

void CEstudios::FilePatientByMark(TStudyData& s)
{
    if (!s.m_PatientRow)
        return;
    const QString mark = s.m_PatientRow->value(patient_row::kMark).toString();
    if (mark.isEmpty())
        return;
    const int held = s.m_nPatientId;
    std::optional<TMarkedPatient> patient = ReadPatientOfMark(*m_pDatabase, mark);
    bool storedAgain = false;
    if (!patient) {
        // The database lost the person (a put-back from an older copy): stored again as the
        // holder read them, with their mark. Another workstation that stores the same person at
        // the same time inserts nothing, and takes this one's row.
        QVariantList values = s.m_PatientRow->mid(0, patient_row::kMark);
        values << mark;
        const StatementResult inserted = m_pDatabase->Execute(QStringLiteral("InsertPatientAgain"), values);
        storedAgain = !inserted.rows.empty();
        patient = storedAgain ? std::optional<TMarkedPatient>(TMarkedPatient{inserted.rows.front().value(0).toInt(), {}})
                              : ReadPatientOfMark(*m_pDatabase, mark);
    }
    if (!patient || patient->id <= 0)
        return;
    if (storedAgain)
        zave::log::Warning("the patient " + std::to_string(held) + " of the study is no longer in the database; stored "
                           "again as " + std::to_string(patient->id));
    else if (patient->id != held)
        zave::log::Info("the patient " + std::to_string(held) + " of the study is stored under another number now, " +
                        std::to_string(patient->id));
    if (storedAgain)
        m_nPatientStoredAgainFrom = held;
    s.m_nPatientId = patient->id;
}

BOOL CEstudios::InsertOrUpdateStudyRow(TStudyData& s, int studyId)
{
    QVariantList values;
    const QString statement = StudyRowStatement(s, studyId, m_bNewStudy, values);
    try {
        WriteStudyRow(s, studyId);
        return TRUE;
    } catch (const CDBException& e) {
        ReportDatabaseError(dbtext::Text(dbtext::kStudyRowWaits, e.m_strError),
                            statement);
    }
    AppendPendingSql(*m_pDatabase, PendingRecord::Entry(statement, values));
    AppendPendingSql(*m_pDatabase, PendingRecord::Marker(PendingMarker::StudyStart));
    return FALSE;
}

int CEstudios::WriteStageRow(const TStageData& r, int& p, bool newRow, const std::function<int()>& existingKey)
{
    int k = -1;
    const QVariantList stage = StageValues(r);
    auto keepForLater = [&](const QString& statement, const std::vector<PendingValue>& values,
                            const CDBException& e) {
        ReportDatabaseError(dbtext::Text(dbtext::kStageRowWaits, e.m_strError),
                            statement);
        if (!statement.isEmpty())
            AppendPendingSql(*m_pDatabase, PendingRecord::Entry(statement, values));
        AppendPendingSql(*m_pDatabase, PendingRecord::Marker(PendingMarker::StageStart));
        if (p != 1)
            p = 2;
    };
    auto asPending = [](const QVariantList& values) {
        std::vector<PendingValue> pending;
        for (const QVariant& v : values)
            pending.push_back({v, PendingValue::Placeholder::None});
        return pending;
    };

    if (newRow) {
        QVariantList values = QVariantList{r.m_nStudyId} + stage;
        if (p == 1) {
            std::vector<PendingValue> pending = asPending(values);
            pending.front() = PendingValue::StudyKey();
            AppendPendingSql(*m_pDatabase, PendingRecord::Entry(QStringLiteral("InsertStageRow"), pending));
            AppendPendingSql(*m_pDatabase, PendingRecord::Marker(PendingMarker::StageStart));
        } else {
            try {
                const StatementResult result = m_pDatabase->Execute(QStringLiteral("InsertStageRow"), values);
                k = result.rows.empty() ? 0 : result.rows.front().value(0).toInt();
            } catch (const CDBException& e) {
                keepForLater(QStringLiteral("InsertStageRow"), asPending(values), e);
            }
        }
    } else {
        QString statement;
        QVariantList values;
        try {
            const int existing = existingKey();
            statement = QStringLiteral("UpdateStageRow");
            values = stage;
            values << existing;
            m_pDatabase->Execute(statement, values);
        } catch (const CDBException& e) {
            keepForLater(statement, asPending(values), e);
        }
    }
    return k;
}

int CEstudios::StoreStageRow(const TStageData& r, bool newRow, int existingKey)
{
    if (newRow) {
        const StatementResult result =
            m_pDatabase->Execute(QStringLiteral("InsertStageRow"), QVariantList{r.m_nStudyId} + StageValues(r));
        return result.rows.empty() ? 0 : result.rows.front().value(0).toInt();
    }
    m_pDatabase->Execute(QStringLiteral("UpdateStageRow"), StageValues(r) << existingKey);
    return existingKey;
}

BOOL CEstudios::SaveStageRow(TStageData& r, int p, int fileNumber, int lastSavedFileNumber,
                             ISamplerBlocks* sampler)
{
    CDB_DataEstudios data(m_pDatabase);
    const bool newRow = !r.m_bStoredStudy &&
                        static_cast<std::uint32_t>(lastSavedFileNumber) < static_cast<std::uint32_t>(fileNumber);
    const int k = WriteStageRow(r, p, newRow, [&] { return data.FindStageOfFile(fileNumber, r.m_nStudyId); });
    data.WriteStageFile(k, r, p, fileNumber, sampler);
    if (p != 0)
        AppendPendingSql(*m_pDatabase, PendingRecord::Marker(PendingMarker::StageEnd));
    return TRUE;
}
