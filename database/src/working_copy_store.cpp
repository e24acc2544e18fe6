// The SQLite file of the book of working copies: a connection, its tables, its rows and notes.

#include "working_copy_store.h"

#include <QSqlError>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <climits>
#include <system_error>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace working_copy_store {

namespace {

constexpr int kLongestToken = 128;  // a mark is a UUID, a version a 64-digit digest
// 4: each line names the workstation that wrote it. Version 3 began keeping the history of each
// line's version in rows of its own, beside the line; version 1 kept the versions a copy saw on
// its line, version 2 the order of its version and the history as the database held it, 64
// versions at most.
constexpr int kSchemaVersion = 4;
// As long as the database's own connection waits for another program.
constexpr int kBusyMilliseconds = 10000;
// SQLite's primary result codes for a damaged file and for a file that is no database.
constexpr int kSqliteError = 1;
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteNotADatabase = 26;

std::atomic<int> g_bookConnections{0};

const QString kNoVersion = QStringLiteral("-");

// A version of the book: none, or a token ("-" stands for none where versions are listed).
bool IsVersion(const QString& text)
{
    return text.isEmpty() || (IsToken(text) && text != kNoVersion);
}

// Qt binds a null string as NULL, which no column of the book takes.
QVariant BookText(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

std::optional<QString> TextColumn(const QSqlQuery& row, int column)
{
    const QVariant value = row.value(column);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

const QString kLinesNote = QStringLiteral("lines");
const QString kLostNote = QStringLiteral("damage-lost");
const QString kKeptNote = QStringLiteral("damage-kept");
const QString kOldUnreadNote = QStringLiteral("damage-old-unread");

}  // namespace

const QString kHistoriesToCompleteNote = QStringLiteral("histories-to-complete");

namespace {

}  // namespace

const char* const kCopyColumns = "kind, study, mark, made, digest, stamp, unshared, workstation";
const char* const kCopyColumnsOfVersion3 = "kind, study, mark, made, digest, stamp, unshared, '' AS workstation";
const char* const kCopyColumnsBeforeVersion3 =
    "kind, study, mark, made, digest, stamp, 0 AS unshared, '' AS workstation";
const char* const kHistoryBeforeVersion2 = "seen";
// A line version 2 rewrote keeps the history of its version; one it never rewrote, what version 1
// saw.
const char* const kHistoryOfVersion2 =
    "CASE WHEN made_order_of = made AND made_lineage <> '' THEN made_lineage ELSE seen END";

bool IsCountedNote(const QString& name)
{
    return name == kLinesNote || name == kLostNote || name == kKeptNote || name == kOldUnreadNote;
}

bool IsToken(const QString& text)
{
    if (text.isEmpty() || text.size() > kLongestToken)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-';
    });
}

std::optional<TWorkingCopy> Storable(TWorkingCopy copy)
{
    if (!IsToken(copy.studyMark) || !IsVersion(copy.made) || !IsVersion(copy.digest) ||
        !(copy.workstation.isEmpty() || IsToken(copy.workstation)))
        return std::nullopt;
    if (!IsToken(copy.stamp))
        copy.stamp.clear();
    if (!std::all_of(copy.lineage.begin(), copy.lineage.end(), IsToken))
        copy.lineage.clear();
    // The history of a version ends with it; a copy made of nothing has none.
    if (copy.made.isEmpty())
        copy.lineage.clear();
    else if (copy.lineage.empty() || copy.lineage.back() != copy.made)
        copy.lineage.push_back(copy.made);
    copy.unshared = std::min(copy.unshared, copy.lineage.empty() ? 0 : copy.lineage.size() - 1);
    return copy;
}

std::optional<std::pair<Key, TWorkingCopy>> RowCopy(const QSqlQuery& row, int first, bool history)
{
    const std::optional<QString> kindName = TextColumn(row, first);
    const std::optional<StudySideKind> kind = kindName ? StudySideKindNamed(*kindName) : std::nullopt;
    const QVariant study = row.value(first + 1);
    if (!kind || (study.typeId() != QMetaType::LongLong && study.typeId() != QMetaType::Int))
        return std::nullopt;
    const qlonglong id = study.toLongLong();
    const std::optional<QString> mark = TextColumn(row, first + 2), made = TextColumn(row, first + 3),
                                 digest = TextColumn(row, first + 4), stamp = TextColumn(row, first + 5),
                                 workstation = TextColumn(row, first + 7);
    const QVariant unshared = row.value(first + 6);
    if (id <= 0 || id > INT_MAX || !mark || !made || !digest || !stamp || !IsToken(*mark) || !IsVersion(*made) ||
        !IsVersion(*digest) || !(stamp->isEmpty() || IsToken(*stamp)) ||
        (unshared.typeId() != QMetaType::LongLong && unshared.typeId() != QMetaType::Int) || unshared.toLongLong() < 0 ||
        !workstation || !(workstation->isEmpty() || IsToken(*workstation)))
        return std::nullopt;
    TWorkingCopy copy;
    copy.studyMark = *mark;
    copy.made = *made;
    copy.digest = *digest;
    copy.stamp = *stamp;
    copy.workstation = *workstation;
    if (history) {
        // An earlier book's versions, oldest first; "-" stood for none.
        const std::optional<QString> versions = TextColumn(row, first + 8);
        for (const QString& version : versions ? versions->split(u' ', Qt::SkipEmptyParts) : QStringList()) {
            if (version != kNoVersion)
                copy.lineage.push_back(version);
        }
    }
    std::optional<TWorkingCopy> storable = Storable(std::move(copy));
    if (!storable)
        return std::nullopt;
    // Of a history read apart (Find), as many as the line says.
    if (!history)
        storable->unshared = std::size_t(std::min<qlonglong>(unshared.toLongLong(), INT_MAX));
    return std::pair<Key, TWorkingCopy>{{*kind, int(id)}, std::move(*storable)};
}

std::optional<TFileIdentity> IdentityOf(const fs::path& file)
{
    struct ::stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return std::nullopt;
    return TFileIdentity{status.st_dev, status.st_ino};
}

void AddDamage(TBookDamage& to, const TBookDamage& more)
{
    to.linesLost = to.linesLost < 0 || more.linesLost < 0 ? -1 : to.linesLost + more.linesLost;
    to.keptAs.insert(to.keptAs.end(), more.keptAs.begin(), more.keptAs.end());
    to.oldLinesUnread += more.oldLinesUnread;
}

}  // namespace working_copy_store

using namespace working_copy_store;

CWorkingCopyStore::CWorkingCopyStore(fs::path file) : m_File(std::move(file)) {}

CWorkingCopyStore::~CWorkingCopyStore()
{
    Close();
}

void CWorkingCopyStore::OpenConnection(const QString& journal)
{
    Close();
    m_Connection = QStringLiteral("working-copy-book-%1").arg(++g_bookConnections);
    m_Db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_Connection);
    m_Db.setDatabaseName(QString::fromStdString(m_File.string()));
    m_Db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyMilliseconds));
    if (!m_Db.open()) {
        const QSqlError error = m_Db.lastError();
        Fail(QStringLiteral("cannot be opened"), error.text(), error.nativeErrorCode().toInt());
    }
    if (journal.isEmpty())
        return;
    // A commit is atomic whatever stops the program or the machine: the write-ahead log holds it
    // until it is whole, and synchronous FULL makes it durable before the commit returns, as the
    // copies it records are. The log also lets another program read while one writes.
    Run(QStringLiteral("PRAGMA journal_mode = ") + journal);
    Run(QStringLiteral("PRAGMA synchronous = FULL"));
}

void CWorkingCopyStore::Open()
{
    std::error_code ec;
    fs::create_directories(m_File.parent_path(), ec);
    m_Identity = IdentityOf(m_File);
    OpenConnection(QStringLiteral("WAL"));
    if (!m_Identity)
        m_Identity = IdentityOf(m_File);
    const auto version = [this] {
        QSqlQuery query = Run(QStringLiteral("PRAGMA user_version"));
        return Next(query) ? query.value(0).toInt() : 0;
    };
    if (const int found = version(); found < kSchemaVersion) {
        Begin();
        try {
            // Another program may have made or brought them up since.
            const int now = version();
            if (now == 0)
                CreateTables();
            else if (now < kSchemaVersion)
                Upgrade(now);
            Commit();
        } catch (...) {
            Rollback();
            throw;
        }
    }
    // A file whose tables are not the book's is no book.
    for (const QString& probe : {QStringLiteral("SELECT %1 FROM copies WHERE kind = '' AND study = 0").arg(kCopyColumns),
                                 QStringLiteral("SELECT place, mark FROM lineage WHERE kind = '' AND study = 0"),
                                 QStringLiteral("SELECT value FROM notes WHERE name = ''")}) {
        QSqlQuery query(m_Db);
        if (!query.prepare(probe)) {
            const QSqlError error = query.lastError();
            if ((error.nativeErrorCode().toInt() & 0xff) == kSqliteError)
                throw CBookDamaged("its tables are not those of the book: " + error.text().toStdString(), m_Identity);
            Fail(QStringLiteral("cannot be read"), error.text(), error.nativeErrorCode().toInt());
        }
    }
}

void CWorkingCopyStore::CreateTables()
{
    // STRICT: a value of another type than its column's is refused rather than kept.
    Run(QStringLiteral("CREATE TABLE copies (kind TEXT NOT NULL, study INTEGER NOT NULL, mark TEXT NOT NULL, "
                       "made TEXT NOT NULL, digest TEXT NOT NULL, stamp TEXT NOT NULL, "
                       "unshared INTEGER NOT NULL DEFAULT 0, workstation TEXT NOT NULL DEFAULT '', "
                       "PRIMARY KEY (kind, study)) STRICT, WITHOUT ROWID"));
    Run(QStringLiteral("CREATE TABLE notes (name TEXT NOT NULL PRIMARY KEY, value ANY) STRICT, WITHOUT ROWID"));
    // The number of lines, which tells a repair how many a damaged file lost.
    Run(QStringLiteral("INSERT INTO notes (name, value) VALUES ('lines', 0)"));
    Run(QStringLiteral("CREATE TRIGGER copies_added AFTER INSERT ON copies BEGIN "
                       "UPDATE notes SET value = value + 1 WHERE name = 'lines'; END"));
    Run(QStringLiteral("CREATE TRIGGER copies_removed AFTER DELETE ON copies BEGIN "
                       "UPDATE notes SET value = value - 1 WHERE name = 'lines'; END"));
    CreateHistory();
    Run(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
}

void CWorkingCopyStore::CreateHistory()
{
    // The history of each line's version, one row a version at its place, oldest first; it goes
    // with its line.
    Run(QStringLiteral("CREATE TABLE lineage (kind TEXT NOT NULL, study INTEGER NOT NULL, place INTEGER NOT NULL, "
                       "mark TEXT NOT NULL, PRIMARY KEY (kind, study, place)) STRICT, WITHOUT ROWID"));
    Run(QStringLiteral("CREATE TRIGGER copies_forgotten AFTER DELETE ON copies BEGIN "
                       "DELETE FROM lineage WHERE kind = OLD.kind AND study = OLD.study; END"));
}

void CWorkingCopyStore::Upgrade(int from)
{
    if (from < 3) {
        // The history an earlier version kept on each line goes into rows of its own: what
        // version 1 saw, or what version 2 kept of the database's history (or, on a line it never
        // rewrote, what version 1 saw). Both hold only versions the line's was written over or is.
        CreateHistory();
        std::vector<std::pair<Key, TWorkingCopy>> lines;
        {
            QSqlQuery query = Run(QStringLiteral("SELECT %1, %2 FROM copies")
                                      .arg(QString::fromLatin1(kCopyColumnsBeforeVersion3),
                                           QString::fromLatin1(from == 1 ? kHistoryBeforeVersion2 : kHistoryOfVersion2)));
            while (Next(query)) {
                if (std::optional<std::pair<Key, TWorkingCopy>> line = RowCopy(query, 0, true))
                    lines.push_back(std::move(*line));
            }
        }
        const QStringList earlier = from == 1 ? QStringList{QStringLiteral("seen")}
                                              : QStringList{QStringLiteral("seen"), QStringLiteral("made_order"),
                                                            QStringLiteral("made_order_of"), QStringLiteral("made_lineage")};
        for (const QString& column : earlier)
            Run(QStringLiteral("ALTER TABLE copies DROP COLUMN %1").arg(column));
        Run(QStringLiteral("ALTER TABLE copies ADD COLUMN unshared INTEGER NOT NULL DEFAULT 0"));
        Run(QStringLiteral("ALTER TABLE copies ADD COLUMN workstation TEXT NOT NULL DEFAULT ''"));
        for (const auto& [key, copy] : lines)
            Put(key, copy);
    } else {
        Run(QStringLiteral("ALTER TABLE copies ADD COLUMN workstation TEXT NOT NULL DEFAULT ''"));
    }
    // The lines an earlier version wrote are this workstation's, whose book it upgrades; a
    // history it kept may lack versions, which the database's own history completes
    // (CWorkingCopyBook::CompleteHistories).
    Run(QStringLiteral("UPDATE copies SET workstation = ?"), {ThisWorkstation()});
    SetNote(kHistoriesToCompleteNote, qlonglong(1));
    Run(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
}

void CWorkingCopyStore::Close() noexcept
{
    if (m_Connection.isEmpty())
        return;
    m_InTransaction = false;
    m_FindQuery.reset();
    m_PutQuery.reset();
    m_HistoryQuery.reset();
    m_HistoryEndsQuery.reset();
    m_HistoryPutQuery.reset();
    m_Db.close();
    m_Db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_Connection);
    m_Connection.clear();
}

void CWorkingCopyStore::Fail(const QString& what, const QString& error, int code) const
{
    const std::string text = "the book of working copies " + m_File.string() + " " + what.toStdString() + ": " +
                             error.toStdString();
    switch (code & 0xff) {
    case kSqliteCorrupt:
    case kSqliteNotADatabase: throw CBookDamaged(text, m_Identity);
    case kSqliteBusy:
    case kSqliteLocked: throw std::system_error(std::make_error_code(std::errc::device_or_resource_busy), text);
    case kSqliteReadOnly: throw std::system_error(std::make_error_code(std::errc::read_only_file_system), text);
    case kSqliteFull: throw std::system_error(std::make_error_code(std::errc::no_space_on_device), text);
    default: throw std::system_error(std::make_error_code(std::errc::io_error), text);
    }
}

QSqlQuery CWorkingCopyStore::Run(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(m_Db);
    query.setForwardOnly(true);
    bool done = query.prepare(sql);
    if (done) {
        for (const QVariant& value : values)
            query.addBindValue(value);
        done = query.exec();
    }
    if (!done) {
        const QSqlError error = query.lastError();
        Fail(QStringLiteral("cannot be read or written"), error.text(), error.nativeErrorCode().toInt());
    }
    return query;
}

bool CWorkingCopyStore::Next(QSqlQuery& query)
{
    if (query.next())
        return true;
    const QSqlError error = query.lastError();
    if (error.isValid())
        Fail(QStringLiteral("cannot be read"), error.text(), error.nativeErrorCode().toInt());
    return false;
}

void CWorkingCopyStore::Begin()
{
    Run(QStringLiteral("BEGIN IMMEDIATE"));
    m_InTransaction = true;
}

void CWorkingCopyStore::Commit()
{
    Run(QStringLiteral("COMMIT"));
    m_InTransaction = false;
}

void CWorkingCopyStore::Rollback() noexcept
{
    if (!m_InTransaction)
        return;
    m_InTransaction = false;
    QSqlQuery query(m_Db);
    query.exec(QStringLiteral("ROLLBACK"));
}

QSqlQuery& CWorkingCopyStore::Prepared(std::optional<QSqlQuery>& slot, const QString& sql)
{
    if (!slot) {
        slot.emplace(m_Db);
        slot->setForwardOnly(true);
        if (!slot->prepare(sql)) {
            const QSqlError error = slot->lastError();
            slot.reset();
            Fail(QStringLiteral("cannot be read or written"), error.text(), error.nativeErrorCode().toInt());
        }
    }
    return *slot;
}

void CWorkingCopyStore::Execute(QSqlQuery& query, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        query.finish();
        Fail(QStringLiteral("cannot be read or written"), error.text(), error.nativeErrorCode().toInt());
    }
}

std::optional<TWorkingCopy> CWorkingCopyStore::Find(const Key& key, bool history)
{
    // A statement left open would hold this connection to what the file held when it ran.
    struct Finish {
        QSqlQuery& query;
        ~Finish() { query.finish(); }
    };
    const QVariantList values = {StudySideKindName(key.first), key.second};
    QSqlQuery& query =
        Prepared(m_FindQuery, QStringLiteral("SELECT %1 FROM copies WHERE kind = ? AND study = ?").arg(kCopyColumns));
    std::optional<std::pair<Key, TWorkingCopy>> row;
    {
        Execute(query, values);
        Finish finish{query};
        if (!Next(query))
            return std::nullopt;
        row = RowCopy(query);
    }
    // A line that does not check out names no copy this book can vouch for.
    if (!row || row->first != key)
        return std::nullopt;
    TWorkingCopy& copy = row->second;
    copy.lineage.clear();
    if (!history)
        return std::move(copy);
    QSqlQuery& versions = Prepared(
        m_HistoryQuery, QStringLiteral("SELECT mark FROM lineage WHERE kind = ? AND study = ? ORDER BY place"));
    Execute(versions, values);
    Finish finish{versions};
    std::vector<QString> lineage;
    while (Next(versions)) {
        const std::optional<QString> mark = TextColumn(versions, 0);
        // A history that does not check out is not known: the copy's version is all it holds.
        if (!mark || !IsToken(*mark)) {
            lineage.clear();
            break;
        }
        lineage.push_back(*mark);
    }
    if (!copy.made.isEmpty() && !lineage.empty() && lineage.back() == copy.made)
        copy.lineage = std::move(lineage);
    else if (!copy.made.isEmpty())
        copy.lineage = {copy.made};
    copy.unshared = std::min(copy.unshared, copy.lineage.empty() ? 0 : copy.lineage.size() - 1);
    return std::move(copy);
}

std::vector<std::pair<qlonglong, QString>> CWorkingCopyStore::HistoryEnds(const Key& key)
{
    const QString kind = StudySideKindName(key.first);
    QSqlQuery& ends = Prepared(m_HistoryEndsQuery,
                               QStringLiteral("SELECT place, mark FROM lineage WHERE kind = ? AND study = ? AND "
                                              "place IN (0, (SELECT MAX(place) FROM lineage WHERE kind = ? AND "
                                              "study = ?)) ORDER BY place"));
    Execute(ends, {kind, key.second, kind, key.second});
    std::vector<std::pair<qlonglong, QString>> found;
    while (Next(ends))
        found.emplace_back(ends.value(0).toLongLong(), ends.value(1).toString());
    ends.finish();
    return found;
}

bool CWorkingCopyStore::Holds(const Key& key, const std::optional<TWorkingCopy>& copy)
{
    std::optional<TWorkingCopy> line = Find(key, false);
    if (!line || !copy)
        return !line && !copy;
    line->lineage = copy->lineage;
    if (*line != *copy)
        return false;
    const std::vector<std::pair<qlonglong, QString>> ends = HistoryEnds(key);
    if (copy->lineage.empty())
        return ends.empty();
    return !ends.empty() && ends.front().first == 0 && ends.front().second == copy->lineage.front() &&
           ends.back().first + 1 == qlonglong(copy->lineage.size()) && ends.back().second == copy->lineage.back();
}

void CWorkingCopyStore::Put(const Key& key, const TWorkingCopy& copy)
{
    QSqlQuery& query =
        Prepared(m_PutQuery, QStringLiteral("INSERT INTO copies (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT "
                                            "(kind, study) DO UPDATE SET mark = excluded.mark, made = excluded.made, "
                                            "digest = excluded.digest, stamp = excluded.stamp, "
                                            "unshared = excluded.unshared, workstation = excluded.workstation")
                                 .arg(kCopyColumns));
    const QString kind = StudySideKindName(key.first);
    Execute(query, {kind, key.second, BookText(copy.studyMark), BookText(copy.made), BookText(copy.digest),
                    BookText(copy.stamp), qlonglong(copy.unshared), BookText(copy.workstation)});
    query.finish();
    // The history written before, where it begins this one, only grows: a store adds one row.
    const std::vector<std::pair<qlonglong, QString>> written = HistoryEnds(key);
    std::size_t from = 0;
    if (!written.empty()) {
        const qlonglong count = written.back().first + 1;
        const bool begins = written.front().first == 0 && qlonglong(copy.lineage.size()) >= count &&
                            copy.lineage.front() == written.front().second &&
                            copy.lineage[std::size_t(count - 1)] == written.back().second;
        if (begins) {
            from = std::size_t(count);
        } else {
            Run(QStringLiteral("DELETE FROM lineage WHERE kind = ? AND study = ?"), {kind, key.second});
        }
    }
    QSqlQuery& add =
        Prepared(m_HistoryPutQuery, QStringLiteral("INSERT INTO lineage (kind, study, place, mark) VALUES (?, ?, ?, ?)"));
    for (std::size_t place = from; place < copy.lineage.size(); ++place) {
        Execute(add, {kind, key.second, qlonglong(place), BookText(copy.lineage[place])});
        add.finish();
    }
}

void CWorkingCopyStore::Remove(const Key& key)
{
    Run(QStringLiteral("DELETE FROM copies WHERE kind = ? AND study = ?"), {StudySideKindName(key.first), key.second});
}

std::optional<qlonglong> CWorkingCopyStore::Lines()
{
    const QVariant lines = Note(kLinesNote);
    if (lines.typeId() != QMetaType::LongLong && lines.typeId() != QMetaType::Int)
        return std::nullopt;
    return lines.toLongLong();
}

QVariant CWorkingCopyStore::Note(const QString& name)
{
    QSqlQuery query = Run(QStringLiteral("SELECT value FROM notes WHERE name = ?"), {name});
    return Next(query) ? query.value(0) : QVariant();
}

void CWorkingCopyStore::SetNote(const QString& name, const QVariant& value)
{
    if (!value.isValid()) {
        Run(QStringLiteral("DELETE FROM notes WHERE name = ?"), {name});
        return;
    }
    Run(QStringLiteral("INSERT INTO notes (name, value) VALUES (?, ?) ON CONFLICT (name) DO UPDATE SET value = "
                       "excluded.value"),
        {name, value});
}

std::optional<TBookDamage> CWorkingCopyStore::Damage()
{
    const QVariant lost = Note(kLostNote), kept = Note(kKeptNote), oldUnread = Note(kOldUnreadNote);
    if (!lost.isValid() && !kept.isValid() && !oldUnread.isValid())
        return std::nullopt;
    TBookDamage damage;
    damage.linesLost = int(std::clamp<qlonglong>(lost.toLongLong(), -1, INT_MAX));
    for (const QString& path : kept.toString().split(u'\n', Qt::SkipEmptyParts))
        damage.keptAs.push_back(fs::path(path.toStdString()));
    damage.oldLinesUnread = int(std::clamp<qlonglong>(oldUnread.toLongLong(), 0, INT_MAX));
    return damage;
}

void CWorkingCopyStore::SetDamage(const std::optional<TBookDamage>& damage)
{
    if (!damage) {
        for (const QString& name : {kLostNote, kKeptNote, kOldUnreadNote})
            SetNote(name, QVariant());
        return;
    }
    QStringList kept;
    for (const fs::path& path : damage->keptAs)
        kept.push_back(QString::fromStdString(path.string()));
    SetNote(kLostNote, qlonglong(damage->linesLost));
    SetNote(kKeptNote, BookText(kept.join(u'\n')));
    SetNote(kOldUnreadNote, qlonglong(damage->oldLinesUnread));
}
