// Replaying the pending-statement file at start: each entry runs once; an entry the database
// refuses stays, with what needs its key, and the entries after it still run.

#include "zave/database/pending_sql.h"

#include "zave/database/zave_database.h"
#include "database_texts.h"

#include <zave/log.h>

#include <optional>

namespace {

// One block of entries that wait for the key of the row written just before its start marker.
struct Block {
    bool open = false;
    bool unresolved = false;  // the row's entry is kept, so its key is not known yet
    bool markerKept = false;  // the markers go back into the file with the kept entries
    std::optional<int> key;
};

enum class Previous { None, Ran, Kept };

// The new-message ids of the replay.
constexpr unsigned kRefusedAgainText = 5106;   // %s statement, %s what it holds
constexpr unsigned kNoStudyDroppedText = 5107;  // %s statement, %s what it holds
constexpr unsigned kStudyGoneText = 6102;       // %s statement, %s what it holds
constexpr unsigned kDamagedKeptText = 6150;     // %d places not read, %s the copy
constexpr unsigned kDamagedLeftText = 6151;     // %d places not read, %s why no copy

// What an entry holds, for the user: its values in order, long texts cut short.
QString Holding(const PendingRecord& entry)
{
    QStringList values;
    for (const PendingValue& value : entry.values) {
        if (value.placeholder != PendingValue::Placeholder::None) {
            values << QStringLiteral("?");
            continue;
        }
        QString text = value.value.toString();
        if (text.size() > 40)
            text = text.left(40) + QStringLiteral("...");
        values << (value.value.typeId() == QMetaType::QString ? u'"' + text + u'"' : text);
    }
    return values.join(QStringLiteral(", "));
}

// Whether the database has no study row of that id.
bool StudyIsGone(CZaveDatabase& db, int studyId)
{
    const StatementResult rows = db.Execute(QStringLiteral("CountStudyRows"), {studyId});
    return !rows.rows.empty() && rows.rows.front().value(0).toInt() == 0;
}

void Open(Block& block, Previous previous, const std::optional<int>& previousKey)
{
    block = Block{};
    block.open = true;
    if (previous == Previous::Ran)
        block.key = previousKey;
    else if (previous == Previous::Kept)
        block.unresolved = true;
}

}  // namespace

ReplayOutcome ReplayPendingSql(CZaveDatabase& db)
{
    ReplayOutcome outcome;
    if (!db.IsOpen() || db.InTransaction())
        return outcome;
    CPendingSqlFile& file = db.PendingFile();
    try {
        CPendingSqlFile::Lock lock(file);
        const PendingReading reading = file.Read();
        const std::vector<std::string>& texts = reading.records;
        for (const PendingDamagedStretch& stretch : reading.damaged)
            zave::log::Error("the pending-statement file " + file.Path().string() + " is damaged in bytes " +
                             std::to_string(stretch.offset) + " to " +
                             std::to_string(stretch.offset + stretch.length - 1));
        if (texts.empty() && reading.damaged.empty() && file.Size() == 0) {
            std::error_code ec;
            std::filesystem::remove(file.Path(), ec);
            return outcome;
        }

        Block study;
        Block stage;
        Previous previous = Previous::None;
        std::optional<int> previousKey;
        std::vector<std::string> kept;
        int unreadable = static_cast<int>(reading.damaged.size());  // damaged stretches and records

        auto damage = reading.damaged.begin();
        for (std::size_t index = 0; index < texts.size(); ++index) {
            const std::string& text = texts[index];
            // What a damaged stretch held is not known (a marker, the row a key comes from):
            // no key is taken across it. A block whose markers were kept is closed in the file.
            bool afterDamage = false;
            for (; damage != reading.damaged.end() && damage->nextRecord <= index; ++damage)
                afterDamage = true;
            if (afterDamage) {
                if (stage.markerKept)
                    kept.push_back(kNoEtapaEnd);
                if (study.markerKept)
                    kept.push_back(kNoStudyEnd);
                study = Block{};
                stage = Block{};
                previous = Previous::None;
            }
            QString reason;
            const std::optional<PendingRecord> record = DecodePendingRecord(text, &reason);
            if (!record) {
                // Told with the damaged stretches, once, after the replay.
                zave::log::Error("database: a pending record was dropped: " + reason.toStdString());
                ++outcome.rejected;
                ++unreadable;
                previous = Previous::None;
                continue;
            }
            switch (record->marker) {
            case PendingMarker::StudyStart:
            case PendingMarker::StageStart: {
                Block& block = record->marker == PendingMarker::StudyStart ? study : stage;
                Open(block, previous, previousKey);
                if (block.unresolved) {
                    block.markerKept = true;
                    kept.push_back(text);
                }
                previous = Previous::None;
                continue;
            }
            case PendingMarker::StudyEnd:
            case PendingMarker::StageEnd: {
                Block& block = record->marker == PendingMarker::StudyEnd ? study : stage;
                if (block.markerKept)
                    kept.push_back(text);
                block = Block{};
                previous = Previous::None;
                continue;
            }
            case PendingMarker::None:
                break;
            }

            // An entry: put in the keys that are known.
            PendingRecord entry = *record;
            bool waits = false;
            bool orphan = false;
            for (PendingValue& value : entry.values) {
                if (value.placeholder == PendingValue::Placeholder::StudyKey) {
                    if (study.open && study.unresolved)
                        waits = true;
                    else if (study.open && study.key)
                        value = PendingValue{*study.key, {}};
                    else
                        orphan = true;
                } else if (value.placeholder == PendingValue::Placeholder::StageKey) {
                    if (stage.open && stage.unresolved)
                        waits = true;
                    else
                        // Without a stage row the file's row keeps the stage it has (-1).
                        value = PendingValue{stage.open && stage.key ? *stage.key : -1, {}};
                }
            }
            // A row of a study that never had a row of its own is not written under no study.
            if (!orphan && StudyIdComesFirst(entry.statement) && !entry.values.empty() &&
                entry.values.front().placeholder == PendingValue::Placeholder::None &&
                entry.values.front().value.toInt() <= 0) {
                ReportDatabaseError(dbtext::Text(kNoStudyDroppedText, entry.statement, Holding(entry)), entry.statement);
                ++outcome.rejected;
                previous = Previous::None;
                continue;
            }
            if (orphan) {
                ReportDatabaseError(dbtext::Text(dbtext::kUnknownStudyDropped), entry.statement);
                ++outcome.rejected;
                previous = Previous::None;
                continue;
            }
            if (waits) {
                kept.push_back(EncodePendingRecord(entry));
                ++outcome.kept;
                previous = Previous::Kept;
                continue;
            }
            QVariantList args;
            for (const PendingValue& value : entry.values)
                args << value.value;
            try {
                // Ran already, when the program stopped before the file was rewritten.
                const StatementResult done = db.Execute(QStringLiteral("PendingReplayedFind"), {entry.entryId});
                if (!done.rows.empty()) {
                    const QVariant key = done.rows.front().value(0);
                    previous = Previous::Ran;
                    previousKey = key.isNull() ? std::nullopt : std::optional<int>(key.toInt());
                    continue;
                }
                // A row of a study deleted since is not written under no study.
                if (const std::optional<int> study = PendingEntryStudy(entry);
                    study && *study > 0 && StudyIsGone(db, *study)) {
                    ReportDatabaseError(dbtext::Text(kStudyGoneText, entry.statement, Holding(entry)), entry.statement);
                    ++outcome.rejected;
                    previous = Previous::None;
                    continue;
                }
                CZaveDatabase::Transaction transaction(db);
                const StatementResult result = db.Execute(entry.statement, args);
                std::optional<int> key;
                if (!result.rows.empty() && !result.rows.front().isEmpty())
                    key = result.rows.front().front().toInt();
                db.Execute(QStringLiteral("PendingReplayedRecord"),
                           {entry.entryId, key ? QVariant(*key) : QVariant()});
                transaction.Commit();
                ++outcome.executed;
                previous = Previous::Ran;
                previousKey = key;
            } catch (const CDBException& e) {
                // Told once; after that it only waits, with a line in the log.
                if (!entry.told)
                    ReportDatabaseError(dbtext::Text(kRefusedAgainText, entry.statement + QStringLiteral(": ") +
                                                                            e.m_strError,
                                                     Holding(entry)),
                                        entry.statement);
                else
                    ++outcome.refusedAgain;
                entry.told = true;
                kept.push_back(EncodePendingRecord(entry));
                ++outcome.kept;
                previous = Previous::Kept;
            }
        }

        if (outcome.refusedAgain > 0)
            zave::log::Warning(std::to_string(outcome.refusedAgain) +
                               " pending statements the user was told of are still refused");
        // A file that could not be read whole is never rewritten without the file as it was
        // beside it.
        outcome.damaged = static_cast<int>(reading.damaged.size());
        if (unreadable > 0) {
            try {
                outcome.damagedCopy = file.KeepCopyBeside();
            } catch (const std::exception& e) {
                // The file stays as it is; the journal keeps what ran from running again.
                ReportDatabaseError(dbtext::Text(kDamagedLeftText, unreadable, QString::fromLocal8Bit(e.what())));
                return outcome;
            }
            ReportDatabaseError(dbtext::Text(kDamagedKeptText, unreadable,
                                             QString::fromStdString(outcome.damagedCopy.string())));
        }
        file.Rewrite(kept);
        try {
            // Every entry that ran is out of the file now.
            db.Execute(QStringLiteral("PendingReplayedClear"));
        } catch (const CDBException& e) {
            zave::log::Warning("the journal of replayed statements was not emptied: " + e.m_strError.toStdString());
        }
    } catch (const std::exception& e) {
        ReportDatabaseError(dbtext::Text(dbtext::kPendingNotReplayed, QString::fromLocal8Bit(e.what())));
    }
    return outcome;
}
