// The book of the working copies this workstation made.

#include "zave/database/working_copy_book.h"

#include "working_copy_store.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The book's one transaction: rolled back unless it is committed.
class CBookTransaction {
public:
    explicit CBookTransaction(CWorkingCopyStore& store) : m_Store(store) { m_Store.Begin(); }
    ~CBookTransaction()
    {
        if (!m_Committed)
            m_Store.Rollback();
    }
    CBookTransaction(const CBookTransaction&) = delete;
    CBookTransaction& operator=(const CBookTransaction&) = delete;
    void Commit()
    {
        m_Store.Commit();
        m_Committed = true;
    }

private:
    CWorkingCopyStore& m_Store;
    bool m_Committed = false;
};

const QString kPruneKindNote = QStringLiteral("prune-after-kind");
const QString kPruneStudyNote = QStringLiteral("prune-after-study");

// A copy is gone when the folder that held it is there without it; a place that cannot be looked
// at, or a folder missing with it (a drive not there), tells nothing.
bool CopyIsGone(const fs::path& place)
{
    if (place.empty())
        return false;
    std::error_code ec;
    if (fs::exists(place, ec) || ec)
        return false;
    return fs::is_directory(place.parent_path(), ec) && !ec;
}

// The book as earlier versions wrote it, a text file beside the new one, and the note of the new
// one that it was taken in (with the stamp the text file had then).
const char* const kOldBookName = "working-copies";
const QString kOldBookTakenNote = QStringLiteral("old-book-taken");
// Far more than a line of it with all its versions: a longer one is no line it wrote.
constexpr qint64 kLongestOldLine = 16 * 1024;

QString OldBookVersion(const QString& text)
{
    return text == QStringLiteral("-") ? QString() : text;
}

// A line of the text book:
//   <kind> <study id> <study mark> <made> [at-<stamp>] [dg-<digest>] <seen> <seen> ...
// a version or digest "-" for none, no digest meaning the one of the version made.
std::optional<std::pair<CWorkingCopyBook::Key, TWorkingCopy>> OldBookLine(const QStringList& parts)
{
    bool number = false;
    const int id = parts.size() >= 4 ? parts[1].toInt(&number) : 0;
    const std::optional<StudySideKind> kind = parts.size() >= 4 ? StudySideKindNamed(parts[0]) : std::nullopt;
    if (!kind || !number || id <= 0 || !std::all_of(parts.begin() + 2, parts.end(), working_copy_store::IsToken))
        return std::nullopt;
    const QString stampPrefix = QStringLiteral("at-"), digestPrefix = QStringLiteral("dg-");
    TWorkingCopy copy;
    copy.studyMark = parts[2];
    copy.made = OldBookVersion(parts[3]);
    qsizetype next = 4;
    if (next < parts.size() && parts[next].startsWith(stampPrefix))
        copy.stamp = parts[next++].mid(stampPrefix.size());
    // Before a copy's digest was written apart from its version, the version was its digest.
    copy.digest = copy.made;
    if (next < parts.size() && parts[next].startsWith(digestPrefix))
        copy.digest = OldBookVersion(parts[next++].mid(digestPrefix.size()));
    // The versions it saw follow, oldest first: versions its copy's was written over or is.
    for (qsizetype at = next; at < parts.size(); ++at) {
        if (const QString seen = OldBookVersion(parts[at]); !seen.isEmpty())
            copy.lineage.push_back(seen);
    }
    std::optional<TWorkingCopy> storable = working_copy_store::Storable(std::move(copy));
    if (!storable)
        return std::nullopt;
    return std::pair<CWorkingCopyBook::Key, TWorkingCopy>{{*kind, id}, std::move(*storable)};
}

}  // namespace

fs::path CWorkingCopyBook::DefaultFile()
{
    return zave::paths::DataRoot() / "working-copies.db";
}

template <typename Work>
auto CWorkingCopyBook::WithStore(Work&& work) const
{
    for (bool repaired = false;; repaired = true) {
        try {
            return work(OpenStore());
        } catch (const CBookDamaged& damage) {
            m_Store.reset();
            if (repaired)
                throw std::system_error(std::make_error_code(std::errc::io_error),
                                        std::string(damage.what()) + ", also after its repair");
            Repair(damage);
        }
    }
}

CWorkingCopyBook::CWorkingCopyBook(fs::path file) : m_File(std::move(file))
{
    try {
        WithStore([](CWorkingCopyStore&) {});
    } catch (const std::exception& e) {
        zave::log::Warning(std::string(e.what()) + ": the copies it names are taken as not made here");
        m_ToldUnreadable = true;
    }
}

CWorkingCopyBook::~CWorkingCopyBook() = default;

CWorkingCopyStore& CWorkingCopyBook::OpenStore() const
{
    if (!m_Store) {
        auto store = std::make_unique<CWorkingCopyStore>(m_File);
        store->Open();
        m_Store = std::move(store);
        TakeOldBook();
    }
    return *m_Store;
}

void CWorkingCopyBook::Repair(const CBookDamaged& damage) const
{
    zave::log::Warning(std::string(damage.what()) + ": it is repaired");
    const std::optional<working_copy_store::TFileIdentity> damaged =
        damage.File() ? damage.File() : working_copy_store::IdentityOf(m_File);
    if (!damaged)
        return;
    try {
        working_copy_store::Repair(m_File, *damaged);
    } catch (const CBookDamaged& e) {
        throw std::system_error(std::make_error_code(std::errc::io_error), e.what());
    }
}

void CWorkingCopyBook::TakeOldBook() const
{
    const fs::path old = m_File.parent_path() / kOldBookName;
    std::error_code ec;
    if (old == m_File || !fs::exists(fs::symlink_status(old, ec)))
        return;
    CWorkingCopyStore& store = *m_Store;
    // Taken in once: a stop after the commit leaves the file, which the next book only removes.
    const QString stamp = CopyStamp(old);
    try {
        CBookTransaction transaction(store);
        if (stamp.isEmpty() || store.Note(kOldBookTakenNote).toString() != stamp) {
            QFile in(QString::fromStdString(old.string()));
            if (!in.open(QIODevice::ReadOnly))
                throw std::system_error(std::make_error_code(std::errc::io_error), in.errorString().toStdString());
            int taken = 0, unread = 0;
            while (!in.atEnd()) {
                QByteArray line = in.readLine(kLongestOldLine);
                if (!line.endsWith('\n') && !in.atEnd()) {
                    ++unread;
                    while (!line.endsWith('\n') && !in.atEnd())
                        line = in.readLine(kLongestOldLine);
                    continue;
                }
                const QStringList parts = QString::fromLatin1(line.trimmed()).split(u' ', Qt::SkipEmptyParts);
                if (parts.isEmpty())
                    continue;
                std::optional<std::pair<Key, TWorkingCopy>> copy = OldBookLine(parts);
                if (!copy) {
                    ++unread;
                    continue;
                }
                // This workstation's line, whose history holds what that version saw, which the
                // database's completes.
                copy->second.workstation = ThisWorkstation();
                store.Put(copy->first, copy->second);
                ++taken;
            }
            if (in.error() != QFileDevice::NoError)
                throw std::system_error(std::make_error_code(std::errc::io_error), in.errorString().toStdString());
            store.SetNote(kOldBookTakenNote, stamp.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(stamp));
            if (taken > 0)
                store.SetNote(working_copy_store::kHistoriesToCompleteNote, qlonglong(1));
            if (unread > 0) {
                TBookDamage damage = store.Damage().value_or(TBookDamage{});
                TBookDamage unreadLines;
                unreadLines.oldLinesUnread = unread;
                working_copy_store::AddDamage(damage, unreadLines);
                store.SetDamage(damage);
            }
            transaction.Commit();
            zave::log::Info("the book of working copies " + m_File.string() + " took in " + std::to_string(taken) +
                            " lines of " + old.string() +
                            (unread > 0 ? "; " + std::to_string(unread) + " lines of it could not be read" : ""));
        }
    } catch (const std::system_error& e) {
        zave::log::Warning("the book of working copies " + old.string() + " is not taken in now: " + e.what());
        return;
    }
    fs::remove(old, ec);
    if (ec)
        zave::log::Warning("the book of working copies " + old.string() + " stays after it was taken in: " +
                           ec.message());
}

std::optional<TWorkingCopy> CWorkingCopyBook::FindLine(StudySideKind kind, int studyId) const
{
    if (const auto at = m_Pending.find({kind, studyId}); at != m_Pending.end()) {
        std::optional<TWorkingCopy> line = at->second;
        if (line)
            line->lineage.clear();
        return line;
    }
    try {
        return WithStore([&](CWorkingCopyStore& store) { return store.Find({kind, studyId}, false); });
    } catch (const std::exception& e) {
        if (!m_ToldUnreadable)
            zave::log::Warning(std::string(e.what()) + ": the copies it names are taken as not made here");
        m_ToldUnreadable = true;
        return std::nullopt;
    }
}

std::optional<TWorkingCopy> CWorkingCopyBook::Find(StudySideKind kind, int studyId) const
{
    if (const auto at = m_Pending.find({kind, studyId}); at != m_Pending.end())
        return at->second;
    try {
        return WithStore([&](CWorkingCopyStore& store) { return store.Find({kind, studyId}); });
    } catch (const std::exception& e) {
        if (!m_ToldUnreadable)
            zave::log::Warning(std::string(e.what()) + ": the copies it names are taken as not made here");
        m_ToldUnreadable = true;
        return std::nullopt;
    }
}

namespace {

// A line this workstation writes names it.
std::optional<TWorkingCopy> LineWrittenHere(TWorkingCopy copy)
{
    copy.workstation = ThisWorkstation();
    return working_copy_store::Storable(std::move(copy));
}

}  // namespace

void CWorkingCopyBook::Record(StudySideKind kind, int studyId, const TWorkingCopy& copy)
{
    Write({{{kind, studyId}, LineWrittenHere(copy)}});
}

void CWorkingCopyBook::Forget(StudySideKind kind, int studyId)
{
    Write({{{kind, studyId}, std::nullopt}});
}

void CWorkingCopyBook::Change(const std::map<Key, TWorkingCopy>& record, const std::vector<Key>& forget)
{
    std::map<Key, std::optional<TWorkingCopy>> changes;
    for (const Key& key : forget)
        changes[key] = std::nullopt;
    for (const auto& [key, copy] : record)
        changes[key] = LineWrittenHere(copy);
    Write(changes);
}

bool CWorkingCopyBook::CompleteHistories(const HistoryOf& historyOf)
{
    using working_copy_store::kHistoriesToCompleteNote;
    // The lines are read, and the database asked, with nothing of the file held; only a line
    // still as it was read is written.
    std::vector<std::pair<Key, TWorkingCopy>> lines;
    const bool pending = WithStore([&](CWorkingCopyStore& store) {
        lines.clear();
        if (!store.Note(kHistoriesToCompleteNote).isValid())
            return false;
        QSqlQuery query = store.Run(QStringLiteral("SELECT kind, study FROM copies"));
        std::vector<Key> keys;
        while (store.Next(query)) {
            const std::optional<StudySideKind> kind = StudySideKindNamed(query.value(0).toString());
            if (kind)
                keys.emplace_back(*kind, query.value(1).toInt());
        }
        for (const Key& key : keys) {
            if (std::optional<TWorkingCopy> line = store.Find(key, true); line && !line->made.isEmpty())
                lines.emplace_back(key, std::move(*line));
        }
        return true;
    });
    if (!pending)
        return true;
    std::vector<std::pair<Key, std::pair<TWorkingCopy, TWorkingCopy>>> completed;
    for (const auto& [key, line] : lines) {
        const std::optional<std::vector<QString>> history = historyOf(key, line);
        if (!history)
            continue;
        TWorkingCopy whole = line;
        whole.MadeFrom(line.made, *history);
        // What the line knew that the database's history lacks stays, first, for the next store
        // to bring.
        whole.Keep(line.lineage, false);
        if (whole.lineage != line.lineage)
            completed.push_back({key, {line, std::move(whole)}});
    }
    return WithStore([&](CWorkingCopyStore& store) {
        CBookTransaction transaction(store);
        for (const auto& [key, change] : completed) {
            if (store.Holds(key, change.first))
                store.Put(key, change.second);
        }
        store.SetNote(kHistoriesToCompleteNote, QVariant());
        transaction.Commit();
        return true;
    });
}

void CWorkingCopyBook::Flush()
{
    m_Deferred = false;
    if (m_Pending.empty())
        return;
    try {
        Write(m_Pending);
    } catch (...) {
        m_Deferred = true;
        throw;
    }
    m_Pending.clear();
}

void CWorkingCopyBook::Write(const std::map<Key, std::optional<TWorkingCopy>>& changes)
{
    if (m_Deferred) {
        for (const auto& [key, copy] : changes)
            m_Pending[key] = copy;
        return;
    }
    WithStore([&](CWorkingCopyStore& store) {
        // Lines already as they are to be are not written again: an operation that changed nothing
        // commits nothing.
        std::vector<std::pair<Key, const std::optional<TWorkingCopy>*>> changed;
        for (const auto& [key, copy] : changes) {
            if (!store.Holds(key, copy))
                changed.emplace_back(key, &copy);
        }
        if (changed.empty())
            return;
        CBookTransaction transaction(store);
        for (const auto& [key, copy] : changed) {
            if (*copy)
                store.Put(key, **copy);
            else
                store.Remove(key);
        }
        transaction.Commit();
    });
}

int CWorkingCopyBook::Prune(const std::function<fs::path(StudySideKind, int)>& placeOf, int count)
{
    if (count <= 0)
        return 0;
    return WithStore([&](CWorkingCopyStore& store) {
        CBookTransaction transaction(store);
        const QVariant afterKind = store.Note(kPruneKindNote), afterStudy = store.Note(kPruneStudyNote);
        const QVariantList after = {afterKind.isValid() ? afterKind.toString() : QStringLiteral(""),
                                    afterStudy.isValid() ? afterStudy.toLongLong() : qlonglong(0)};
        struct TLine {
            QVariant kind, study;
            std::optional<std::pair<Key, TWorkingCopy>> copy;
        };
        std::vector<TLine> lines;
        // From where the last call stopped to the end, then from the start.
        for (const char* where : {"(kind, study) > (?, ?)", "(kind, study) <= (?, ?)"}) {
            QSqlQuery query = store.Run(
                QStringLiteral("SELECT %1 FROM copies WHERE %2 ORDER BY kind, study LIMIT ?")
                    .arg(QString::fromLatin1(working_copy_store::kCopyColumns), QString::fromLatin1(where)),
                {after[0], after[1], qlonglong(count) - qlonglong(lines.size())});
            while (store.Next(query))
                lines.push_back({query.value(0), query.value(1), working_copy_store::RowCopy(query)});
            if (lines.size() >= std::size_t(count))
                break;
        }
        int removed = 0;
        for (const TLine& line : lines) {
            // A line that does not check out names no copy: it goes too. A line of a copy made of
            // nothing (the database kept none of its kind) names none that could be gone: it says
            // that the nothing there is in step, and stays.
            if (line.copy && (line.copy->second.digest.isEmpty() ||
                              !CopyIsGone(placeOf(line.copy->first.first, line.copy->first.second))))
                continue;
            store.Run(QStringLiteral("DELETE FROM copies WHERE kind = ? AND study = ?"), {line.kind, line.study});
            ++removed;
        }
        if (!lines.empty()) {
            store.SetNote(kPruneKindNote, lines.back().kind);
            store.SetNote(kPruneStudyNote, lines.back().study);
        }
        transaction.Commit();
        if (removed > 0)
            zave::log::Info("the book of working copies " + m_File.string() + " forgot " + std::to_string(removed) +
                            " copies that are gone");
        return removed;
    });
}

std::optional<TBookDamage> CWorkingCopyBook::TakeDamage()
{
    if (m_DamageTaken)
        return std::nullopt;
    std::optional<TBookDamage> damage;
    try {
        WithStore([&](CWorkingCopyStore& store) {
            damage.reset();
            if (!store.Damage())
                return;
            // Taken by one book only, even when two programs look at once.
            CBookTransaction transaction(store);
            damage = store.Damage();
            store.SetDamage(std::nullopt);
            transaction.Commit();
        });
    } catch (const std::exception& e) {
        zave::log::Warning(std::string("what the book of working copies lost cannot be taken from it: ") + e.what());
        // Told by this book once all the same.
        m_DamageTaken = damage.has_value();
    }
    return damage;
}
