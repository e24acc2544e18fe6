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
// 2: each line also keeps the order of the version its copy was made from and the stores the
// database held then, with the version they are of (a line an earlier version rewrote keeps an
// order and a lineage that are not its version's).
constexpr int kSchemaVersion = 2;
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

const char* const kCopyColumns = "kind, study, mark, made, digest, stamp, seen, made_order, made_order_of, made_lineage";
const char* const kCopyColumnsBeforeOrders =
    "kind, study, mark, made, digest, stamp, seen, 0 AS made_order, '' AS made_order_of, '' AS made_lineage";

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
    if (!IsToken(copy.studyMark) || !IsVersion(copy.made) || !IsVersion(copy.digest))
        return std::nullopt;
    if (!IsToken(copy.stamp))
        copy.stamp.clear();
    if (copy.madeOrder < 0)
        copy.madeOrder = 0;
    // A lineage with a mark that is no token is not known.
    if (!std::all_of(copy.lineage.begin(), copy.lineage.end(), IsToken))
        copy.lineage.clear();
    return copy;
}

std::optional<std::pair<Key, TWorkingCopy>> RowCopy(const QSqlQuery& row, int first)
{
    const std::optional<QString> kindName = TextColumn(row, first);
    const std::optional<StudySideKind> kind = kindName ? StudySideKindNamed(*kindName) : std::nullopt;
    const QVariant study = row.value(first + 1);
    if (!kind || (study.typeId() != QMetaType::LongLong && study.typeId() != QMetaType::Int))
        return std::nullopt;
    const qlonglong id = study.toLongLong();
    const std::optional<QString> mark = TextColumn(row, first + 2), made = TextColumn(row, first + 3),
                                 digest = TextColumn(row, first + 4), stamp = TextColumn(row, first + 5),
                                 orderOf = TextColumn(row, first + 8), lineage = TextColumn(row, first + 9);
    const QVariant order = row.value(first + 7);
    if (id <= 0 || id > INT_MAX || !mark || !made || !digest || !stamp || !orderOf || !lineage || !IsToken(*mark) ||
        !IsVersion(*made) || !IsVersion(*digest) || !(stamp->isEmpty() || IsToken(*stamp)) ||
        (order.typeId() != QMetaType::LongLong && order.typeId() != QMetaType::Int))
        return std::nullopt;
    TWorkingCopy copy;
    copy.studyMark = *mark;
    copy.made = *made;
    copy.digest = *digest;
    copy.stamp = *stamp;
    // The versions an earlier version listed as seen tell nothing now.
    if (*orderOf == *made) {
        copy.madeOrder = std::max<qlonglong>(order.toLongLong(), 0);
        for (const QString& version : lineage->split(u' ', Qt::SkipEmptyParts)) {
            if (!IsToken(version))
                return std::nullopt;
            copy.lineage.push_back(version);
        }
    }
    return std::pair<Key, TWorkingCopy>{{*kind, int(id)}, std::move(copy)};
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
    if (const int found = version(); found == 0 || found == 1) {
        Begin();
        try {
            // Another program may have made or brought them up since.
            const int now = version();
            if (now == 0) {
                CreateTables();
            } else if (now == 1) {
                // The lines of a first-version book keep no order: their copies' versions are of
                // an order not known.
                Run(QStringLiteral("ALTER TABLE copies ADD COLUMN made_order INTEGER NOT NULL DEFAULT 0"));
                Run(QStringLiteral("ALTER TABLE copies ADD COLUMN made_order_of TEXT NOT NULL DEFAULT ''"));
                Run(QStringLiteral("ALTER TABLE copies ADD COLUMN made_lineage TEXT NOT NULL DEFAULT ''"));
                Run(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
            }
            Commit();
        } catch (...) {
            Rollback();
            throw;
        }
    }
    // A file whose tables are not the book's is no book.
    for (const QString& probe : {QStringLiteral("SELECT %1 FROM copies WHERE kind = '' AND study = 0").arg(kCopyColumns),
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
                       "made TEXT NOT NULL, digest TEXT NOT NULL, stamp TEXT NOT NULL, seen TEXT NOT NULL, "
                       "made_order INTEGER NOT NULL DEFAULT 0, made_order_of TEXT NOT NULL DEFAULT '', "
                       "made_lineage TEXT NOT NULL DEFAULT '', "
                       "PRIMARY KEY (kind, study)) STRICT, WITHOUT ROWID"));
    Run(QStringLiteral("CREATE TABLE notes (name TEXT NOT NULL PRIMARY KEY, value ANY) STRICT, WITHOUT ROWID"));
    // The number of lines, which tells a repair how many a damaged file lost.
    Run(QStringLiteral("INSERT INTO notes (name, value) VALUES ('lines', 0)"));
    Run(QStringLiteral("CREATE TRIGGER copies_added AFTER INSERT ON copies BEGIN "
                       "UPDATE notes SET value = value + 1 WHERE name = 'lines'; END"));
    Run(QStringLiteral("CREATE TRIGGER copies_removed AFTER DELETE ON copies BEGIN "
                       "UPDATE notes SET value = value - 1 WHERE name = 'lines'; END"));
    Run(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
}

void CWorkingCopyStore::Close() noexcept
{
    if (m_Connection.isEmpty())
        return;
    m_InTransaction = false;
    m_FindQuery.reset();
    m_PutQuery.reset();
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

std::optional<TWorkingCopy> CWorkingCopyStore::Find(const Key& key)
{
    QSqlQuery& query =
        Prepared(m_FindQuery, QStringLiteral("SELECT %1 FROM copies WHERE kind = ? AND study = ?").arg(kCopyColumns));
    Execute(query, {StudySideKindName(key.first), key.second});
    // A statement left open would hold this connection to what the file held when it ran.
    struct Finish {
        QSqlQuery& query;
        ~Finish() { query.finish(); }
    } finish{query};
    if (!Next(query))
        return std::nullopt;
    std::optional<std::pair<Key, TWorkingCopy>> row = RowCopy(query);
    // A line that does not check out names no copy this book can vouch for.
    if (!row || row->first != key)
        return std::nullopt;
    return std::move(row->second);
}

void CWorkingCopyStore::Put(const Key& key, const TWorkingCopy& copy)
{
    QSqlQuery& query =
        Prepared(m_PutQuery, QStringLiteral("INSERT INTO copies (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT "
                                            "(kind, study) DO UPDATE SET mark = excluded.mark, made = excluded.made, "
                                            "digest = excluded.digest, stamp = excluded.stamp, seen = excluded.seen, "
                                            "made_order = excluded.made_order, made_order_of = excluded.made_order_of, "
                                            "made_lineage = excluded.made_lineage")
                                 .arg(kCopyColumns));
    // The versions an earlier version listed as seen are no longer kept.
    Execute(query, {StudySideKindName(key.first), key.second, BookText(copy.studyMark), BookText(copy.made),
                    BookText(copy.digest), BookText(copy.stamp), QVariant(QStringLiteral("")), qlonglong(copy.madeOrder),
                    BookText(copy.made), BookText(QStringList(copy.lineage.begin(), copy.lineage.end()).join(u' '))});
    query.finish();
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
