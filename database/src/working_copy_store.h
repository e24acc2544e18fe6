#pragma once
// The SQLite file of the book of working copies: its rows (one a copy, by kind and study id), its
// notes (what the book remembers besides), the checks every row read from it passes, and the
// repair of a damaged file.

#include "zave/database/working_copy_book.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace working_copy_store {

// The file's identity: a file put in its place by a repair is another one.
struct TFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const TFileIdentity&) const = default;
};
std::optional<TFileIdentity> IdentityOf(const std::filesystem::path& file);

}  // namespace working_copy_store

// SQLite found the file damaged (or no database at all): the book is repaired and the work done
// again.
class CBookDamaged : public std::runtime_error {
public:
    CBookDamaged(const std::string& what, std::optional<working_copy_store::TFileIdentity> file)
        : std::runtime_error(what), m_File(file)
    {
    }
    // The damaged file, as the connection that found it opened it.
    const std::optional<working_copy_store::TFileIdentity>& File() const { return m_File; }

private:
    std::optional<working_copy_store::TFileIdentity> m_File;
};

namespace working_copy_store {

using Key = CWorkingCopyBook::Key;

// A mark, version or stamp as the book keeps it: letters, digits and '-', 128 at most.
bool IsToken(const QString& text);
// A copy as the book keeps it: none when it cannot have a line (a mark or version that is no
// token); a stamp that is no token is left out, and a history with a version that is no token is
// not known: it holds the copy's version only.
std::optional<TWorkingCopy> Storable(TWorkingCopy copy);
// The copy of a row whose columns are kCopyColumns from `first` on; none when a value does not
// check out. `history`: the row has one more column, the history of an earlier book's line
// (versions between blanks, "-" for none), which the copy takes.
std::optional<std::pair<Key, TWorkingCopy>> RowCopy(const QSqlQuery& row, int first = 0, bool history = false);
// The columns RowCopy reads, in its order, and the same of a book before version 3, which kept
// the history on the line.
extern const char* const kCopyColumns;
extern const char* const kCopyColumnsOfVersion3;
extern const char* const kCopyColumnsBeforeVersion3;
// Set while the histories an earlier version kept are to be completed from the database's.
extern const QString kHistoriesToCompleteNote;
// The history column of a line of a book of version 1 (the versions it saw, "seen") or 2 (the
// history of the version it was made from, or what it saw before): for RowCopy's `history`.
extern const char* const kHistoryBeforeVersion2;
extern const char* const kHistoryOfVersion2;
// Notes a repair does not carry over as they are: the number of lines, which the new file counts
// itself, and the damage not yet told, which it adds to its own.
bool IsCountedNote(const QString& name);

// The damage a repair found, as it is kept in the new file's notes until it is told.
void AddDamage(TBookDamage& to, const TBookDamage& more);

}  // namespace working_copy_store

// One connection to the file. Every statement that SQLite answers with a damaged file throws
// CBookDamaged; any other failure throws std::system_error.
class CWorkingCopyStore {
public:
    explicit CWorkingCopyStore(std::filesystem::path file);
    ~CWorkingCopyStore();
    CWorkingCopyStore(const CWorkingCopyStore&) = delete;
    CWorkingCopyStore& operator=(const CWorkingCopyStore&) = delete;

    // Opens the file, making it and its tables when there are none.
    void Open();

    // A statement with its values bound; its rows are read with Next.
    QSqlQuery Run(const QString& sql, const QVariantList& values = {});
    bool Next(QSqlQuery& query);

    // A write transaction: it waits for another writer (up to the busy timeout), never for a
    // reader.
    void Begin();
    void Commit();
    void Rollback() noexcept;

    // `history`: with the history of the copy's version, read a row a version.
    std::optional<TWorkingCopy> Find(const working_copy_store::Key& key, bool history = true);
    // Whether the book holds that line already as it is (none: no line), its history known by its
    // length, first and last versions, as Put writes it.
    bool Holds(const working_copy_store::Key& key, const std::optional<TWorkingCopy>& copy);
    // Writes the copy's line and its history, adding only what it lacks where the history written
    // before begins the copy's.
    void Put(const working_copy_store::Key& key, const TWorkingCopy& copy);
    void Remove(const working_copy_store::Key& key);

    // The number of lines the file counted; none when it cannot be read.
    std::optional<qlonglong> Lines();
    QVariant Note(const QString& name);
    void SetNote(const QString& name, const QVariant& value);
    // The damage not yet told, as the notes keep it.
    std::optional<TBookDamage> Damage();
    void SetDamage(const std::optional<TBookDamage>& damage);

    // Makes the tables of a new file; inside a transaction.
    void CreateTables();

    // A connection of the book's own (used also for the repair's scratch and new files):
    // `journal` is the journal mode it sets.
    void OpenConnection(const QString& journal);

private:
    [[noreturn]] void Fail(const QString& what, const QString& error, int code) const;
    void Close() noexcept;
    // A statement prepared once for the many lines written or read one at a time.
    QSqlQuery& Prepared(std::optional<QSqlQuery>& slot, const QString& sql);
    void Execute(QSqlQuery& query, const QVariantList& values);
    // The place and version of the first and last rows of a line's history, first first.
    std::vector<std::pair<qlonglong, QString>> HistoryEnds(const working_copy_store::Key& key);
    // Brings a book of an earlier version up to this one; inside a transaction.
    void Upgrade(int from);
    void CreateHistory();

    std::filesystem::path m_File;
    QString m_Connection;
    QSqlDatabase m_Db;
    std::optional<working_copy_store::TFileIdentity> m_Identity;
    bool m_InTransaction = false;
    std::optional<QSqlQuery> m_FindQuery;
    std::optional<QSqlQuery> m_PutQuery;
    std::optional<QSqlQuery> m_HistoryQuery;
    std::optional<QSqlQuery> m_HistoryEndsQuery;
    std::optional<QSqlQuery> m_HistoryPutQuery;
};

namespace working_copy_store {

// Keeps the damaged file aside under a name that replaces nothing and puts in its place a new
// one holding every row of it that can still be read and checks out, with a note of what was
// lost. Nothing is done when the file is no longer the damaged one (another book repaired it).
// Throws std::system_error when it cannot be done; the damaged file then stays.
void Repair(const std::filesystem::path& file, const TFileIdentity& damaged);

}  // namespace working_copy_store
