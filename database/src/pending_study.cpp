// The pending entries that belong to one stored study: which they are, and taking them out of
// the pending file when the study is deleted.

#include "zave/database/pending_sql.h"

#include "zave/database/zave_database.h"

#include <zave/log.h>

#include <algorithm>

bool StudyIdComesFirst(const QString& statement)
{
    static const QStringList names = {QStringLiteral("InsertStageRow"), QStringLiteral("RecordSignalFile"),
                                      QStringLiteral("RecordCheckedSignalFile"), QStringLiteral("ReplaceSignalFile")};
    return names.contains(statement);
}

namespace {

std::optional<int> KnownInt(const PendingValue& value)
{
    if (value.placeholder != PendingValue::Placeholder::None || !value.value.isValid() || value.value.isNull())
        return std::nullopt;
    bool ok = false;
    const int number = value.value.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

PendingMarker ClosingOf(PendingMarker start)
{
    return start == PendingMarker::StudyStart ? PendingMarker::StudyEnd : PendingMarker::StageEnd;
}

}  // namespace

std::optional<int> PendingEntryStudy(const PendingRecord& record)
{
    if (record.marker != PendingMarker::None || record.values.empty())
        return std::nullopt;
    if (StudyIdComesFirst(record.statement))
        return KnownInt(record.values.front());
    if (record.statement == QStringLiteral("UpdateStudyRow"))
        return KnownInt(record.values.back());
    return std::nullopt;
}

int DropPendingEntriesOfStudy(CZaveDatabase& db, int studyId, const std::vector<int>& stageKeys)
{
    CPendingSqlFile& file = db.PendingFile();
    CPendingSqlFile::Lock lock(file);
    bool complete = true;
    const std::vector<std::string> texts = file.ReadAll(&complete);
    // A file with a damaged end is left to the replay, which tells what it drops; it drops the
    // entries of a study that no longer exists too.
    if (texts.empty() || !complete)
        return 0;

    const auto ofTheStudy = [&](const PendingRecord& record) {
        if (PendingEntryStudy(record) == studyId)
            return true;
        if (record.statement == QStringLiteral("UpdateStageRow") && !record.values.empty()) {
            const std::optional<int> stage = KnownInt(record.values.back());
            return stage && std::find(stageKeys.begin(), stageKeys.end(), *stage) != stageKeys.end();
        }
        return false;
    };

    std::vector<std::string> kept;
    int dropped = 0;
    bool previousDropped = false;
    // The block opened just after a dropped entry waits for that entry's key: it goes with it.
    PendingMarker droppingUntil = PendingMarker::None;  // the end of the block being dropped
    for (const std::string& text : texts) {
        const std::optional<PendingRecord> record = DecodePendingRecord(text);
        if (droppingUntil != PendingMarker::None && record) {
            if (record->marker == droppingUntil) {
                droppingUntil = PendingMarker::None;
                previousDropped = false;
                continue;
            }
            // A study marker inside a stage block means the block was never closed: it ends here.
            const bool studyMarker =
                record->marker == PendingMarker::StudyStart || record->marker == PendingMarker::StudyEnd;
            if (!(studyMarker && droppingUntil == PendingMarker::StageEnd) &&
                !(record->marker == PendingMarker::StudyStart && droppingUntil == PendingMarker::StudyEnd)) {
                if (record->marker == PendingMarker::None)
                    ++dropped;
                continue;
            }
            droppingUntil = PendingMarker::None;
        }
        if (record && previousDropped &&
            (record->marker == PendingMarker::StudyStart || record->marker == PendingMarker::StageStart)) {
            droppingUntil = ClosingOf(record->marker);
            previousDropped = false;
            continue;
        }
        previousDropped = false;
        if (record && ofTheStudy(*record)) {
            ++dropped;
            previousDropped = true;
            continue;
        }
        kept.push_back(text);
    }
    if (dropped > 0) {
        file.Rewrite(kept);
        zave::log::Info(std::to_string(dropped) + " pending entries of the deleted study " + std::to_string(studyId) +
                        " were dropped");
    }
    return dropped;
}
