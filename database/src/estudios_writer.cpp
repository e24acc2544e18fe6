// The writer of study and stage rows.

#include "zave/database/pending_sql.h"
#include "database_texts.h"
#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"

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

QVariantList UpdateStudyValues(const TStudyData& s, int studyId)
{
    QVariantList values = StudyValues(s);
    values << s.m_nStudyType << s.m_strProtocolName << s.m_strProtocolDescription
           << s.m_strProtocolType << s.m_strObservations << int(s.m_nSaveFormat)
           << int(s.m_nTimeSaved) << s.m_strPrintConfig << studyId;
    return values;
}

// The stage's values after its study id, in the order of both stage statements.
QVariantList StageValues(const TStageData& r)
{
    return {r.m_nHeartRate,    r.m_nSystolic,     r.m_nDiastolic,    r.m_nStartTime,
            r.m_nStageNumber,  r.m_nO2,           r.m_strComment,    r.m_nEntryKind,
            r.m_strLoad,       r.m_strDescription, r.m_strStageName, r.m_nPrintPercent,
            r.m_strInterpretation, r.m_nPrintTime, r.m_nLeadDlg,     r.m_nLeadCompare};
}

}  // namespace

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

void CEstudios::WriteOwnStudyRow(TStudyData& s)
{
    if (s.m_nStudyId >= 0) {
        // A row stored without a mark takes the one every workstation gives it; the study is
        // in its row only while the row holds the study's own mark. A record without a mark
        // cannot prove that any row is its own.
        const QString held = MarkStudyRow(*m_pDatabase, s.m_nStudyId);
        const QString& ours = s.m_strStudyMark;
        if (!held.isEmpty() && !ours.isEmpty()) {
            const StatementResult updated =
                m_pDatabase->Execute(QStringLiteral("UpdateOwnStudyRow"), UpdateStudyValues(s, s.m_nStudyId) << ours);
            if (!updated.rows.empty())
                return;
        }
        // The row of that key is gone, or holds another study (the database came back from an
        // older copy and gave the key again): that study is left alone and this one is stored
        // as a new study, under a mark of its own.
        m_bOtherStudyInRow = !held.isEmpty();
        zave::log::Warning("the row of study " + std::to_string(s.m_nStudyId) +
                           (m_bOtherStudyInRow ? " holds another study" : " is no longer in the database") +
                           "; the study is stored as a new study");
        m_nNoLongerOurs = s.m_nStudyId;
    } else if (!m_bNewStudy) {
        return;
    }
    const QString mark = NewStudyMark();
    const StatementResult inserted =
        m_pDatabase->Execute(QStringLiteral("InsertOwnStudyRow"), InsertStudyValues(s) << mark);
    s.m_nStudyId = inserted.rows.empty() ? 0 : inserted.rows.front().value(0).toInt();
    s.m_strStudyMark = mark;
    m_bNewStudy = FALSE;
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
