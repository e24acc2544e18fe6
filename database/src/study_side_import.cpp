// The one-time import of what this workstation's folders kept beside the studies' rows: its
// order of steps, from the candidates found to the journal done.

#include "zave/database/study_side_import.h"

#include "study_side_import_plan.h"
#include "zave/database/working_copy_book.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <QDateTime>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kLongestWorkstationId = 40;  // the width of SideDataImports.workstation

// On a server, a row that another transaction holds is waited for no longer than a bounded
// wait, for the rest of the import's transaction: a workstation whose line went silent in the
// middle of a save holds its rows until the server notices, which may take hours. A statement
// past the bound is refused and undone alone. The embedded engine's busy timeout bounds it.
void BoundRowWaits(CZaveDatabase& db)
{
    if (db.GetEngine() != DatabaseEngine::PostgreSQL)
        return;
    QSqlQuery query(db.Handle());
    const QString sql = QStringLiteral("SET LOCAL lock_timeout = %1").arg(db.ShortRowWait().count());
    if (!query.exec(sql))
        throw CDBException(query.lastError().text(), sql, -1);
}

}  // namespace

namespace {

// The ids this run made, by the file that was to keep them, and whether that file could not.
std::mutex g_runOnlyLock;
std::map<std::string, std::pair<QString, bool>> g_runOnly;

fs::path WorkstationIdFile()
{
    return zave::paths::DataRoot() / "workstation-id";
}

}  // namespace

QString WorkstationId()
{
    const fs::path file = WorkstationIdFile();
    auto read = [&]() -> QString {
        QFile in(side_import::PathText(file));
        if (!in.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray text = in.read(side_import::kLongestRecord).trimmed();
        return side_import::IsMark(text, kLongestWorkstationId) ? QString::fromLatin1(text) : QString();
    };
    QString id = read();
    if (!id.isEmpty())
        return id;
    // Where no file can keep it, the same one for the whole run: the versions this workstation
    // writes and the lines of its book name it.
    std::lock_guard lock(g_runOnlyLock);
    if (const auto known = g_runOnly.find(file.string()); known != g_runOnly.end()) {
        // The file no longer keeps the id this run made (it went, or something took its place).
        known->second.second = true;
        return known->second.first;
    }
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    g_runOnly[file.string()] = {made, false};
    try {
        if (side_import::Exists(file)) {
            zave::log::Warning("the workstation id in " + file.string() + " cannot be read: a new one replaces it");
            zave::paths::WriteFileAtomically(file, made.toStdString() + "\n");
            return made;
        }
        if (zave::paths::WriteFileIfAbsent(file, made.toStdString() + "\n"))
            return made;
        // Another process made it a moment ago.
        id = read();
        if (!id.isEmpty())
            return id;
        throw std::system_error(EINVAL, std::generic_category(), "cannot read " + file.string());
    } catch (const std::exception& e) {
        zave::log::Error(std::string("the workstation id is for this run only: ") + e.what());
        g_runOnly[file.string()].second = true;
    }
    return made;
}

std::optional<TWorkstationIdNotKept> WorkstationIdNotKept()
{
    const fs::path file = WorkstationIdFile();
    std::lock_guard lock(g_runOnlyLock);
    const auto known = g_runOnly.find(file.string());
    if (known == g_runOnly.end() || !known->second.second)
        return std::nullopt;
    return TWorkstationIdNotKept{file};
}

TSideDataImport ImportSideData(CZaveDatabase& db, const QString& workstation, const TSideDataFolders& folders,
                               const std::function<void(const TSideDataImport&)>& tell)
{
    using namespace side_import;
    TSideDataImport result;
    auto told = [&]() {
        if (tell)
            tell(result);
        SideImportStep();
    };
    std::vector<TCandidate> candidates;
    std::optional<CWorkingCopyBook> book;
    TSideImportJournal plan;
    bool partial = false;
    bool journalWritten = false;
    bool commitNotKnown = false;
    RemoveRecordsWithoutTheirFiles(folders);
    try {
        db.EnsureCurrentSchema();
        // The database's record decides: one put back from a copy taken before the import
        // imports again. It also tells whether the transaction that wrote a journal a stop left
        // was committed; an import that left files for later records nothing.
        const StatementResult done = db.Execute(QStringLiteral("GetSideDataImport"), {workstation});
        const bool recorded = !done.rows.empty() && done.rows.front().value(0).toInt() > 0;
        const std::optional<TSideImportJournal> stopped = ReadStoppedJournal(folders, result);
        if (recorded) {
            result.done = true;
            if (stopped) {
                zave::log::Info("the side data import was committed before a stop: its journal " +
                                folders.journal.string() + " is done now");
                CWorkingCopyBook stoppedBook(BookFile(folders));
                FinishPlan(*stopped, db, stoppedBook, false, result);
                RemoveEarlierMoves(folders.earlierMoves);
            }
            told();
            if (stopped && result.unfinished.isEmpty())
                RemoveJournal(folders.journal);
            return result;
        }
        book.emplace(BookFile(folders));
        if (stopped) {
            zave::log::Info("the journal " + folders.journal.string() +
                            " of an import the database does not record is settled: the import runs again");
            SettleUnrecorded(*stopped, db, *book);
            RemoveJournal(folders.journal);
        }
        candidates = FindCandidates(folders);

        CZaveDatabase::Transaction transaction(db);
        BoundRowWaits(db);
        CImport import(db, folders, *book);
        import.Run(candidates);
        partial = std::any_of(candidates.begin(), candidates.end(),
                              [](const TCandidate& c) { return c.outcome == Outcome::Later; });
        // Nothing is moved while something is left for later: the next start decides it all
        // again, and what was taken in counts as taken in then. What was taken in is removed
        // from the journal in either case, so that a stop never leaves it without its record.
        plan = Plan(candidates, folders, import, !partial);
        if (!partial)
            db.Execute(QStringLiteral("RecordSideDataImport"), {workstation, QDateTime::currentDateTime()});
        if (!folders.journal.empty()) {
            if (!folders.journal.parent_path().empty())
                fs::create_directories(folders.journal.parent_path());
            zave::paths::WriteFileAtomically(folders.journal, EncodeSideImportJournal(plan));
            journalWritten = true;
            SideImportStep();
        }
        transaction.Commit();
        SideImportStep();
    } catch (const CCommitNotKnown& e) {
        // The next start learns from the database whether it was committed, and does the
        // journal or settles it.
        commitNotKnown = true;
        result.error = e.m_strError;
    } catch (const CDBException& e) {
        result.error = e.m_strError;
    } catch (const std::exception& e) {
        result.error = side_import::FailureText(e);
    }
    if (!result.error.isEmpty()) {
        if (journalWritten && !commitNotKnown)
            RemoveJournal(folders.journal);
        zave::log::Error("the side data of this workstation's folders is not imported (the next start tries again): " +
                         result.error.toStdString());
        told();
        return result;
    }

    result.ran = true;
    result.done = !partial;
    for (const TCandidate& candidate : candidates) {
        if (candidate.outcome == Outcome::Imported) {
            ++result.imported;
            zave::log::Info("imported " + candidate.path.string() + " as the " + KindText(candidate.kind).toStdString() +
                            " of study " + std::to_string(candidate.owner));
        } else if (candidate.outcome == Outcome::Later) {
            ++result.leftForLater;
            zave::log::Warning("left for a later start: " + candidate.path.string() + ": " + candidate.reason.toStdString());
        }
    }
    FinishPlan(plan, db, *book, true, result);
    if (result.done)
        RemoveEarlierMoves(folders.earlierMoves);
    zave::log::Info("side data imported for workstation " + workstation.toStdString() + ": " +
                    std::to_string(result.imported) + " taken in, " + std::to_string(result.notImported.size()) +
                    " not imported, " + std::to_string(result.findingsKeptAside.size()) + " findings kept aside, " +
                    std::to_string(result.leftForLater) + " left for a later start");
    told();
    if (journalWritten && result.unfinished.isEmpty()) {
        RemoveJournal(folders.journal);
        SideImportStep();
    }
    return result;
}
