// The start's import after its decisions: its plan, the journal's moves and working copies,
// and the clean-up after the commit.

#include "study_side_import_plan.h"

#include "zave/database/working_copy_book.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <map>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace side_import {

namespace {

constexpr int kMaxFreeNames = 100000;  // far more than a folder ever holds; a bound only

// The name a moved candidate takes when `name` is taken already: "<name>-k", before ".txt"
// for findings.
std::string FreeName(StudySideKind kind, const std::string& name, int k)
{
    if (k == 1)
        return name;
    if (kind == StudySideKind::Findings)
        return name.substr(0, name.size() - 4) + "-" + std::to_string(k) + ".txt";
    return name + "-" + std::to_string(k);
}

// Gives `from` the name `to`, which nothing has; across file systems as a copy and a removal.
// False with errno EEXIST when `to` was taken meanwhile; throws std::system_error otherwise.
bool MoveTo(const fs::path& from, const fs::path& to)
{
    if (zave::paths::RenameNoReplace(from, to))
        return true;
    const int code = errno;
    if (code == EEXIST)
        return false;
    if (code != EXDEV)
        throw std::system_error(code, std::generic_category(), "cannot move " + PlaceText(from) + " to " + PlaceText(to));
    std::error_code ec;
    fs::copy(from, to, fs::copy_options::recursive, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(to, ignored);
        if (ec == std::errc::file_exists)
            return false;
        throw std::system_error(ec, "cannot copy " + PlaceText(from) + " to " + PlaceText(to));
    }
    fs::remove_all(from, ec);
    if (ec)
        throw std::system_error(ec, "cannot remove " + PlaceText(from) + " once copied to " + PlaceText(to));
    return true;
}

// A name in `folder` that nothing has, neither with its record, nor planned already (the folder
// is made). Throws std::system_error when there is none.
fs::path FreeTarget(const fs::path& folder, StudySideKind kind, const std::string& name, std::set<fs::path>& planned)
{
    fs::create_directories(folder);
    for (int k = 1; k <= kMaxFreeNames; ++k) {
        const fs::path to = folder / FreeName(kind, name, k);
        if (!Exists(to) && !Exists(RecordOf(to)) && planned.insert(to).second)
            return to;
    }
    throw std::system_error(EEXIST, std::generic_category(), "no free name for " + name + " in " + PlaceText(folder));
}

// Makes one planned move, also when a stop came in the middle of it: the file goes to `to` (or,
// should something have taken that name since, the next free one); its record goes with a file
// that is not imported and is removed with findings kept aside, which are named for their
// study. The place the file lies now; empty when it is neither where it was nor where it was
// to go. Throws std::system_error when it cannot be moved.
fs::path MakeMove(const TPlannedMove& move)
{
    fs::path at;
    const fs::path record = RecordOf(move.from);
    if (Exists(move.from)) {
        fs::create_directories(move.to.parent_path());
        const std::string name = move.to.filename().string();
        for (int k = 1; k <= kMaxFreeNames && at.empty(); ++k) {
            const fs::path to = move.to.parent_path() / FreeName(move.kind, name, k);
            if (!Exists(to) && !Exists(RecordOf(to)) && MoveTo(move.from, to))
                at = to;
        }
        if (at.empty())
            throw std::system_error(EEXIST, std::generic_category(), "no free name for " + PlaceText(move.from));
        if (Exists(record))
            SideImportStep();
    } else if (Exists(move.to)) {
        at = move.to;
    } else {
        return at;
    }
    if (Exists(record)) {
        if (move.findingsAside)
            fs::remove(record);
        else if (!MoveTo(record, RecordOf(at)))
            throw std::system_error(EEXIST, std::generic_category(),
                                    "cannot move " + PlaceText(record) + " to " + PlaceText(RecordOf(at)));
    }
    return at;
}

QString Line(const fs::path& from, const fs::path& to, const QString& why)
{
    return QStringLiteral("%1, moved to %2: %3").arg(PathText(from), PathText(to), why);
}

// Checks that a journal read back names only the folders' own places: a move from one of the
// folders to the folder of what is not imported (its kind's), or findings kept beside the
// study's; a file taken in under a study's number in its kind's folder; a working copy in its
// kind's folder.
bool InItsPlaces(const TSideImportJournal& journal, const TSideDataFolders& folders, QString* why)
{
    auto wrong = [why](const fs::path& path) {
        *why = QStringLiteral("it names %1, which is not in the import's folders").arg(QString::fromStdString(PlaceText(path)));
        return false;
    };
    for (const TPlannedMove& move : journal.moves) {
        if (!DirectlyIn(move.from, FolderOf(folders, move.kind)))
            return wrong(move.from);
        const fs::path into = move.findingsAside ? folders.findings
                                                 : folders.notImported / StudySideKindName(move.kind).toStdString();
        if (!DirectlyIn(move.to, into))
            return wrong(move.to);
    }
    for (const TPlannedRemoval& removal : journal.removals) {
        if (!DirectlyIn(removal.path, FolderOf(folders, removal.kind)) ||
            !ParseName(removal.kind, removal.path.filename().string()))
            return wrong(removal.path);
    }
    for (const TPlannedCopy& copy : journal.copies) {
        if (!DirectlyIn(copy.path, FolderOf(folders, copy.kind)))
            return wrong(copy.path);
    }
    return true;
}

// The moves, each told where it went; what could not be moved goes to `unfinished`.
void MakeMoves(const std::vector<TPlannedMove>& moves, TSideDataImport& result, QStringList& unfinished)
{
    for (const TPlannedMove& move : moves) {
        fs::path at;
        try {
            at = MakeMove(move);
        } catch (const std::exception& e) {
            zave::log::Error(std::string("a file the import moves aside stays where it is: ") + e.what());
            unfinished.push_back(FailureText(e));
        }
        SideImportStep();
        if (at.empty()) {
            zave::log::Warning("a file the import moves aside is neither at " + move.from.string() + " nor at " +
                               move.to.string());
            continue;
        }
        if (move.findingsAside) {
            TFindingsKeptAside aside = move.aside;
            aside.keptAs = at;
            zave::log::Warning("study " + std::to_string(aside.studyId) + ": the database keeps other written findings; " +
                               move.from.string() + " is kept beside them as " + at.string());
            result.findingsKeptAside.push_back(std::move(aside));
        } else {
            const QString line = Line(move.from, at, move.why);
            zave::log::Warning("not imported: " + line.toStdString());
            result.notImported.push_back(line);
        }
    }
}

// Removes what the import took in, the file before its record; a record whose file is gone goes
// too. Throws std::system_error when something cannot be removed.
void Remove(const TPlannedRemoval& removal)
{
    if (!removal.fileStays && Exists(removal.path)) {
        fs::remove_all(removal.path);
        SideImportStep();
    }
    const fs::path record = RecordOf(removal.path);
    if ((removal.fileStays || !Exists(removal.path)) && Exists(record)) {
        fs::remove(record);
        SideImportStep();
    }
}

// Whether the database keeps, for the study the journal names, the very bytes of that kind that
// were taken in: only then may a start that cannot tell whether the journal's import committed
// remove them, as that import would have.
bool KeptAsTaken(CZaveDatabase& db, const TPlannedRemoval& removal)
{
    const StudySideVersions kept = ReadStudySideVersions(db, removal.studyId, removal.studyMark);
    return StoredKind(kept, removal.kind).digest == removal.digest;
}

// The working copies the import leaves, with the history of the version each holds, and those no
// longer this workstation's. A later start records a copy only while its files are still those
// the journal names.
void RecordCopies(const TSideImportJournal& plan, CZaveDatabase& db, bool sameRun, CWorkingCopyBook& book,
                  QStringList& unfinished)
{
    std::map<CWorkingCopyBook::Key, TWorkingCopy> record;
    for (const TPlannedCopy& planned : plan.copies) {
        if (!sameRun) {
            QString why;
            const std::optional<SideFiles> files = ReadWorkingCopy(planned.kind, planned.path, &why);
            if (!files || KindDigestOf(*files) != planned.digest)
                continue;
        }
        TWorkingCopy copy;
        copy.studyMark = planned.studyMark;
        copy.made = planned.version;
        copy.digest = planned.digest;
        try {
            copy.lineage = ReadStudySideHistory(db, planned.studyId, planned.studyMark, planned.kind, planned.version);
        } catch (const CDBException& e) {
            // Then it knows its version only: where the database goes back, both are kept.
            zave::log::Warning("the history of the " + KindText(planned.kind).toStdString() + " of study " +
                               std::to_string(planned.studyId) + " is not read: " + e.m_strError.toStdString());
        }
        record[{planned.kind, planned.studyId}] = std::move(copy);
    }
    try {
        book.Change(record, plan.forget);
    } catch (const std::exception& e) {
        zave::log::Error(std::string("the book of working copies is not written: ") + e.what());
        unfinished.push_back(FailureText(e));
    }
    SideImportStep();
}

}  // namespace

fs::path BookFile(const TSideDataFolders& folders)
{
    return folders.book.empty() ? CWorkingCopyBook::DefaultFile() : folders.book;
}

TSideImportJournal Plan(const std::vector<TCandidate>& candidates, const TSideDataFolders& folders, CImport& import,
                        bool withMoves)
{
    TSideImportJournal plan;
    std::set<fs::path> planned;
    const std::string stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    for (const TCandidate& candidate : candidates) {
        const bool ownPlace = candidate.name.aside == 0;
        if (candidate.outcome == Outcome::Imported) {
            const bool stays = InItsOwnPlace(candidate);
            if (!stays || candidate.hasRecord)
                plan.removals.push_back({candidate.kind, candidate.owner, candidate.ownerMark, candidate.digest,
                                         candidate.path, stays});
            if (stays) {
                plan.copies.push_back({candidate.kind, candidate.owner, candidate.ownerMark, candidate.digest,
                                       candidate.keptVersion, candidate.path});
            } else if (ownPlace) {
                // Taken in for another study, it is no copy of this workstation's any more.
                plan.forget.emplace_back(candidate.kind, candidate.name.number);
            }
            continue;
        }
        if (!withMoves || (candidate.outcome != Outcome::NotImported && candidate.outcome != Outcome::KeptAside))
            continue;
        if (ownPlace)
            plan.forget.emplace_back(candidate.kind, candidate.name.number);
        TPlannedMove move;
        move.kind = candidate.kind;
        move.from = candidate.path;
        if (candidate.outcome == Outcome::NotImported) {
            move.why = candidate.reason;
            move.to = FreeTarget(folders.notImported / StudySideKindName(candidate.kind).toStdString(), candidate.kind,
                                 candidate.path.filename().string(), planned);
        } else {
            // The name the program gives a findings version kept aside on this workstation, which
            // the import never takes for a candidate.
            move.findingsAside = true;
            const TStudyFacts& facts = import.Facts(candidate.owner);
            move.aside.studyId = candidate.owner;
            move.aside.patient = facts.patient;
            move.aside.date = facts.date;
            move.to = FreeTarget(FolderPath(folders.findings), StudySideKind::Findings,
                                 std::to_string(candidate.owner) + "-here-" + stamp + ".txt", planned);
            move.aside.keptAs = move.to;
        }
        plan.moves.push_back(std::move(move));
    }
    return plan;
}

void FinishPlan(const TSideImportJournal& plan, CZaveDatabase& db, CWorkingCopyBook& book, bool sameRun,
                TSideDataImport& result)
{
    QStringList unfinished;
    MakeMoves(plan.moves, result, unfinished);
    for (const TPlannedRemoval& removal : plan.removals) {
        try {
            Remove(removal);
        } catch (const std::exception& e) {
            zave::log::Error(std::string("a file the import took in stays: ") + e.what());
            unfinished.push_back(FailureText(e));
        }
    }
    // After the removals: until a file taken in for another study is gone, the book may be what
    // names its study.
    RecordCopies(plan, db, sameRun, book, unfinished);
    result.unfinished = unfinished.join(QStringLiteral("; "));
}

void SettleUnrecorded(const TSideImportJournal& journal, CZaveDatabase& db, CWorkingCopyBook& book)
{
    std::vector<CWorkingCopyBook::Key> gone;
    for (const TPlannedRemoval& removal : journal.removals) {
        if (Exists(removal.path) && !KeptAsTaken(db, removal)) {
            zave::log::Info(removal.path.string() + " stays with its record, for the import to decide again: the " +
                            "database does not keep it as the " + KindText(removal.kind).toStdString() + " of study " +
                            std::to_string(removal.studyId));
            continue;
        }
        Remove(removal);
        // The book may have named its study: it forgets a copy that is no longer there.
        const std::optional<TNumberedName> name = ParseName(removal.kind, removal.path.filename().string());
        if (!removal.fileStays && name && name->aside == 0)
            gone.emplace_back(removal.kind, name->number);
    }
    if (!gone.empty())
        book.Change({}, gone);
}

void RemoveJournal(const fs::path& journal)
{
    std::error_code ec;
    if (journal.empty() || !Exists(journal))
        return;
    fs::remove(journal, ec);
    if (ec)
        zave::log::Warning("the journal of the side data import " + journal.string() + " stays: " + ec.message());
}

namespace {

// The journal in the file, or none with why.
std::optional<TSideImportJournal> ReadJournal(const fs::path& file, QString& why)
{
    QFile in(PathText(file));
    if (!in.open(QIODevice::ReadOnly)) {
        why = in.errorString();
        return std::nullopt;
    }
    if (in.size() > qint64(kLongestSideImportJournal)) {
        why = QStringLiteral("it is larger than any journal this version writes");
        return std::nullopt;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        why = in.errorString();
        return std::nullopt;
    }
    return DecodeSideImportJournal(std::string_view(bytes.constData(), std::size_t(bytes.size())), &why);
}

}  // namespace

void RemoveRecordsWithoutTheirFiles(const TSideDataFolders& folders)
{
    // A stopped import moves each file before its record: the journal moves those records still.
    std::set<fs::path> moving;
    if (QString why; !folders.journal.empty() && Exists(folders.journal)) {
        if (const std::optional<TSideImportJournal> journal = ReadJournal(folders.journal, why)) {
            for (const TPlannedMove& move : journal->moves)
                moving.insert(RecordOf(move.from).lexically_normal());
        }
    }
    const std::string suffix = RecordOf(fs::path()).string();
    for (const StudySideKind kind : kStudySideKinds) {
        const fs::path& folder = FolderOf(folders, kind);
        std::error_code ec;
        if (folder.empty() || !fs::is_directory(folder, ec))
            continue;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            const std::string file = name.substr(0, name.size() - suffix.size());
            if (ParseName(kind, file) && !moving.count(it->path().lexically_normal()))
                RemoveRecordWithoutFile(it->path().parent_path() / file);
        }
        if (ec)
            zave::log::Warning("the records in " + folder.string() + " are not all looked at: " + ec.message());
    }
}

std::optional<TSideImportJournal> ReadStoppedJournal(const TSideDataFolders& folders, TSideDataImport& result)
{
    const fs::path& file = folders.journal;
    if (file.empty() || !Exists(file))
        return std::nullopt;
    QString why;
    std::optional<TSideImportJournal> journal = ReadJournal(file, why);
    if (journal && !InItsPlaces(*journal, folders, &why))
        journal.reset();
    if (!journal) {
        // Kept for whoever looks into it, under a name no start reads again.
        const fs::path unread = file.string() + "-unread";
        zave::log::Error("the journal of the side data import " + file.string() + " cannot be read (" +
                         why.toStdString() + "); it is kept as " + unread.string());
        std::error_code ec;
        fs::rename(file, unread, ec);
        // Named where it lies now.
        result.journalUnread = QStringLiteral("%1 (%2)").arg(QString::fromStdString(PlaceText(ec ? file : unread)), why);
    }
    return journal;
}

void RemoveEarlierMoves(const fs::path& earlierMoves)
{
    std::error_code ec;
    if (earlierMoves.empty() || !Exists(earlierMoves))
        return;
    fs::remove_all(earlierMoves, ec);
    if (ec)
        zave::log::Warning("the journal of moves " + earlierMoves.string() + " stays: " + ec.message());
    SideImportStep();
}

}  // namespace side_import
