// The repair of a damaged book of working copies: what can still be read of it goes into a new
// file, and the damaged one is kept aside, as it was.

#include "working_copy_store.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <QDateTime>
#include <QLockFile>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <climits>
#include <map>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace working_copy_store {

namespace {

// As long as a repair waits for another program's repair of the same file.
constexpr int kRepairWaitMilliseconds = 30000;
// How often one reading of a kind steps over what cannot be read before it gives up.
constexpr int kStepsOverDamage = 64;
constexpr qlonglong kStudiesLookedUpOneByOne = 4096;

std::atomic<int> g_repairFiles{0};

fs::path WithSuffix(const fs::path& file, const std::string& suffix)
{
    return fs::path(file.string() + suffix);
}

// What could be read of a damaged file.
struct TSalvage {
    std::map<Key, TWorkingCopy> copies;
    std::optional<qlonglong> lines;  // the file's count of its lines
    std::vector<std::pair<QString, QVariant>> notes;
    std::optional<TBookDamage> untold;
};

// What one reading of lines gave before it ended or met a part it cannot read.
struct TRun {
    std::optional<qlonglong> first, last;
    bool whole = false;  // it read to its end
};

TRun ReadLines(CWorkingCopyStore& from, const QString& sql, const QVariantList& values, bool history,
              TSalvage& salvage)
{
    TRun run;
    try {
        QSqlQuery query = from.Run(sql, values);
        while (from.Next(query)) {
            const QVariant study = query.value(1);
            if (study.typeId() != QMetaType::LongLong && study.typeId() != QMetaType::Int)
                continue;
            run.last = study.toLongLong();
            if (!run.first)
                run.first = run.last;
            if (std::optional<std::pair<Key, TWorkingCopy>> row = RowCopy(query, 0, history))
                salvage.copies.insert(std::move(*row));
        }
        run.whole = true;
    } catch (const std::exception&) {
    }
    return run;
}

// Reads the lines of one kind in order of study, stepping over a part that cannot be read by ever
// longer steps; the lines a step passed over are read back down to that part.
void SalvageKind(CWorkingCopyStore& from, StudySideKind kind, const QString& columns, bool history, TSalvage& salvage)
{
    const QString name = StudySideKindName(kind);
    const QString up = QStringLiteral("SELECT %1 FROM copies WHERE kind = ? AND study >= ? ORDER BY study ASC").arg(columns);
    const QString down =
        QStringLiteral("SELECT %1 FROM copies WHERE kind = ? AND study < ? AND study > ? ORDER BY study DESC")
            .arg(columns);
    qlonglong start = 1;               // where the next reading up starts: no line below names a study
    std::optional<qlonglong> damaged;  // the last line read before the part that cannot be read
    qlonglong step = 1;
    const QString one = QStringLiteral("SELECT %1 FROM copies WHERE kind = ? AND study = ?").arg(columns);
    // A line a reading in order cannot reach past the damage may still be found by its study:
    // those of the few thousand studies after the damage, up to `until`, are looked up one by one.
    const auto lookUp = [&](qlonglong after, qlonglong until) {
        for (qlonglong study = after + 1; study < until && study <= after + kStudiesLookedUpOneByOne && study <= INT_MAX;
             ++study) {
            if (!salvage.copies.count({kind, int(study)}))
                ReadLines(from, one, {name, study}, history, salvage);
        }
    };
    for (int attempt = 0; attempt < kStepsOverDamage; ++attempt) {
        const TRun run = ReadLines(from, up, {name, start}, history, salvage);
        // Once reading resumed after the damage, or reached the end.
        if (damaged && run.first) {
            ReadLines(from, down, {name, *run.first, *damaged}, history, salvage);
            lookUp(*damaged, *run.first);
        } else if (damaged && run.whole) {
            lookUp(*damaged, start);
        }
        if (run.whole)
            return;
        if (run.last) {
            damaged = run.last;
            start = *run.last;
            step = 1;
        } else if (!damaged) {
            damaged = start - 1;
        }
        if (start > LLONG_MAX - step)
            break;
        start += step;
        step = step > LLONG_MAX / 2 ? step : step * 2;
    }
    // No reading in order got past the damage.
    lookUp(damaged.value_or(0), LLONG_MAX);
}

// Whether the damaged file's lines have those columns.
bool ColumnsRead(CWorkingCopyStore& from, const QString& columns)
{
    try {
        from.Run(QStringLiteral("SELECT %1 FROM copies LIMIT 0").arg(columns));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The history of each line read, where every row of it can be read; a line whose history cannot
// be is taken as knowing only its version.
void SalvageHistories(CWorkingCopyStore& from, TSalvage& salvage)
{
    for (auto& [key, copy] : salvage.copies) {
        try {
            QSqlQuery query = from.Run(QStringLiteral("SELECT mark FROM lineage WHERE kind = ? AND study = ? ORDER BY place"),
                                       {StudySideKindName(key.first), key.second});
            std::vector<QString> lineage;
            bool tokens = true;
            while (from.Next(query)) {
                lineage.push_back(query.value(0).toString());
                tokens = tokens && IsToken(lineage.back());
            }
            if (tokens && !lineage.empty() && lineage.back() == copy.made)
                copy.lineage = std::move(lineage);
        } catch (const std::exception&) {
        }
    }
}

// Reads what it can of a copy of the damaged file, so that the file itself stays as it was.
TSalvage Salvage(const fs::path& file)
{
    TSalvage salvage;
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw std::system_error(std::make_error_code(std::errc::io_error),
                                "no folder for a copy of the damaged book of working copies: " +
                                    scratch.errorString().toStdString());
    const fs::path copy = fs::path(scratch.path().toStdString()) / "book";
    fs::copy_file(file, copy);
    std::error_code ec;
    // Its commits still in the log are read too.
    if (fs::exists(WithSuffix(file, "-wal"), ec))
        fs::copy_file(WithSuffix(file, "-wal"), WithSuffix(copy, "-wal"), ec);
    CWorkingCopyStore from(copy);
    try {
        from.OpenConnection(QString());
        // SQLite reads a file shorter than its header says up to its end, rather than refusing it.
        from.Run(QStringLiteral("PRAGMA writable_schema = ON"));
    } catch (const std::exception&) {
        return salvage;
    }
    try {
        salvage.lines = from.Lines();
    } catch (const std::exception&) {
    }
    try {
        salvage.untold = from.Damage();
    } catch (const std::exception&) {
    }
    try {
        QSqlQuery notes = from.Run(QStringLiteral("SELECT name, value FROM notes"));
        while (from.Next(notes)) {
            const QString name = notes.value(0).toString();
            if (!IsCountedNote(name))
                salvage.notes.emplace_back(name, notes.value(1));
        }
    } catch (const std::exception&) {
    }
    // An earlier book keeps the history of a line's version on the line; this one in rows of its
    // own, read where they can be.
    QString columns = QString::fromLatin1(kCopyColumns);
    bool history = true;
    const bool current = ColumnsRead(from, QStringLiteral("workstation"));
    // The histories an earlier version kept may lack versions: the new file completes them.
    if (!current && std::none_of(salvage.notes.begin(), salvage.notes.end(),
                                 [](const auto& note) { return note.first == kHistoriesToCompleteNote; }))
        salvage.notes.emplace_back(kHistoriesToCompleteNote, qlonglong(1));
    if (current) {
        history = false;
    } else if (ColumnsRead(from, QStringLiteral("unshared"))) {
        columns = QString::fromLatin1(kCopyColumnsOfVersion3);
        history = false;
    } else if (ColumnsRead(from, QStringLiteral("made_order_of, made_lineage, seen"))) {
        columns = QString::fromLatin1(kCopyColumnsBeforeVersion3) + QStringLiteral(", ") +
                  QString::fromLatin1(kHistoryOfVersion2);
    } else if (ColumnsRead(from, QStringLiteral("seen"))) {
        columns = QString::fromLatin1(kCopyColumnsBeforeVersion3) + QStringLiteral(", ") +
                  QString::fromLatin1(kHistoryBeforeVersion2);
    } else {
        history = false;
    }
    for (const StudySideKind kind : kStudySideKinds)
        SalvageKind(from, kind, columns, history, salvage);
    if (!history)
        SalvageHistories(from, salvage);
    return salvage;
}

// The first name "<file>-damaged-<time>[-k]" that neither a file nor its log has.
fs::path KeptName(const fs::path& file)
{
    const std::string base =
        file.string() + "-damaged-" + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    for (int k = 0;; ++k) {
        const fs::path name = k == 0 ? fs::path(base) : fs::path(base + "-" + std::to_string(k));
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(name, ec)) && !fs::exists(fs::symlink_status(WithSuffix(name, "-wal"), ec)))
            return name;
    }
}

// Writes the new file under a name of its own, as a start removes it when a stop left it there.
void WriteNewBook(const fs::path& temporary, const TSalvage& salvage, const std::optional<TBookDamage>& damage)
{
    CWorkingCopyStore to(temporary);
    // No journal for a file nobody else reads until it is complete.
    to.OpenConnection(QStringLiteral("OFF"));
    to.Begin();
    to.CreateTables();
    for (const auto& [key, copy] : salvage.copies)
        to.Put(key, copy);
    for (const auto& [name, value] : salvage.notes)
        to.SetNote(name, value);
    to.SetDamage(damage);
    to.Commit();
}

}  // namespace

void Repair(const fs::path& file, const TFileIdentity& damaged)
{
    QLockFile lock(QString::fromStdString(file.string() + ".lock"));
    if (!lock.tryLock(kRepairWaitMilliseconds))
        throw std::system_error(std::make_error_code(std::errc::device_or_resource_busy),
                                "the damaged book of working copies " + file.string() +
                                    " is being repaired by another program");
    if (IdentityOf(file) != damaged)
        return;
    const TSalvage salvage = Salvage(file);
    const qlonglong kept = qlonglong(salvage.copies.size());
    const int lost = salvage.lines ? int(std::clamp<qlonglong>(*salvage.lines - kept, 0, INT_MAX)) : -1;
    const fs::path keptAs = KeptName(file);
    std::optional<TBookDamage> damage = salvage.untold;
    if (lost != 0) {
        TBookDamage now;
        now.linesLost = lost;
        now.keptAs = {keptAs};
        if (!damage)
            damage = TBookDamage{};
        AddDamage(*damage, now);
    }

    const fs::path temporary =
        WithSuffix(file, ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++g_repairFiles));
    std::error_code ec;
    fs::remove(temporary, ec);
    try {
        WriteNewBook(temporary, salvage, damage);
    } catch (...) {
        fs::remove(temporary, ec);
        throw;
    }
    if (!zave::paths::RenameNoReplace(file, keptAs)) {
        const int error = errno;
        fs::remove(temporary, ec);
        throw std::system_error(error, std::generic_category(),
                                "the damaged book of working copies " + file.string() + " cannot be kept aside");
    }
    // Its log goes with it: left here, it would be read into the new file.
    const fs::path log = WithSuffix(file, "-wal");
    if (fs::exists(fs::symlink_status(log, ec)) && !zave::paths::RenameNoReplace(log, WithSuffix(keptAs, "-wal")))
        fs::remove(log, ec);
    fs::remove(WithSuffix(file, "-shm"), ec);
    fs::rename(temporary, file, ec);
    if (ec) {
        zave::paths::RenameNoReplace(keptAs, file);
        std::error_code removed;
        fs::remove(temporary, removed);
        throw std::system_error(ec, "the repaired book of working copies cannot take the place of " + file.string());
    }
    zave::log::Warning("the damaged book of working copies " + file.string() + " is kept as " + keptAs.string() + "; " +
                       std::to_string(kept) + " of its lines were read into a new one" +
                       (lost >= 0 ? ", " + std::to_string(lost) + " were lost" : ", how many were lost is not known"));
}

}  // namespace working_copy_store
