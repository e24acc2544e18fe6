#pragma once
// What this workstation knows of the working copies it keeps of what studies keep beside their
// rows (the findings, marks, measured beats and late-potential folders under the studies'
// numbers): for each, the study it was made for (by its mark), the version it was made from or
// stored as with that version's history, and the digest of what it held then.
// A copy whose version is still the one it was made with holds nothing the database did not
// keep; a copy the book does not know was not made here, and nothing tells whether the database
// keeps what it holds.
//
// The book is a small SQLite file of the data root with a row per copy and the rows of its
// version's history beside it, read and written a study's rows at a time, so that its cost does
// not grow with the number of studies it knows, and a store adds one row of history.
// A book object is used on one thread at a time; several objects, in one process or in several
// on one data root, may have the file open at once. A book an earlier version wrote as text
// ("<data root>/working-copies") is taken in once, and a damaged file is kept aside and made
// again with what could still be read: its lines lost only make their copies unknown.

#include "zave/database/working_copy.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CWorkingCopyStore;
class CBookDamaged;

// What the book lost since it was last told. The document tells it with these texts of
// lang/texts, each followed by 6773 (no arguments), which says what becomes of the copies those
// lines named:
//   6770 when linesLost >= 0 and keptAs is given: %d linesLost, %s the kept files, one a line
//   6771 when linesLost < 0 (nothing tells how many lines the book held): %s the kept files
//   6772 when oldLinesUnread > 0: %d oldLinesUnread
struct TBookDamage {
    static constexpr unsigned kLinesLostText = 6770;
    static constexpr unsigned kLinesLostUncountedText = 6771;
    static constexpr unsigned kOldLinesUnreadText = 6772;
    static constexpr unsigned kCopiesTakenAsNotMadeHereText = 6773;

    // Lines of a damaged book that could not be read or did not check out; -1: not known.
    int linesLost = 0;
    // Where each damaged book was kept, as it was; none when only old lines were unread.
    std::vector<std::filesystem::path> keptAs;
    // Lines of the text book of an earlier version that could not be read when it was taken in.
    int oldLinesUnread = 0;
};

class CWorkingCopyBook {
public:
    // The book of this workstation: "<data root>/working-copies.db".
    static std::filesystem::path DefaultFile();

    // Opens the book, taking in the text book of an earlier version beside it, and repairs a
    // damaged one. Never throws: a book that cannot be opened knows no copy, and its changes
    // throw.
    explicit CWorkingCopyBook(std::filesystem::path file = DefaultFile());
    ~CWorkingCopyBook();
    CWorkingCopyBook(const CWorkingCopyBook&) = delete;
    CWorkingCopyBook& operator=(const CWorkingCopyBook&) = delete;

    // None also when the book cannot be read now: the copy is then taken as not made here.
    std::optional<TWorkingCopy> Find(StudySideKind kind, int studyId) const;
    // The same without the history of the copy's version (its lineage empty), which is read a row
    // a version: for what the line says of the copy, never to be recorded back.
    std::optional<TWorkingCopy> FindLine(StudySideKind kind, int studyId) const;
    // Records the copy of that kind for the study and writes it. Throws std::system_error when
    // the book cannot be written (the record then stays in this object only). A copy whose mark
    // is no token (a study never stored) has no line: it forgets the one there was.
    void Record(StudySideKind kind, int studyId, const TWorkingCopy& copy);
    // The copy is no longer this workstation's (moved aside, or gone).
    void Forget(StudySideKind kind, int studyId);
    // From here Record and Forget only change this object, for Flush to write in one
    // transaction: an operation that records several copies commits once, and holds no lock of
    // the file while it runs.
    void Defer() { m_Deferred = true; }
    // Writes what changed since Defer in one transaction; throws as Record does, and keeps the
    // changes for a later Flush.
    void Flush();
    // Many changes in one transaction: the copies of `forget` are forgotten, then those of
    // `record` recorded. Throws as Record.
    using Key = std::pair<StudySideKind, int>;
    void Change(const std::map<Key, TWorkingCopy>& record, const std::vector<Key>& forget);

    // After the book was taken in from an earlier version, whose lines kept histories that may
    // lack versions (the latest 64 at most): completes each line's history from `historyOf`, the
    // database's history of the line's version (oldest first, ending with it; none where the
    // database does not hold that version: the line stays as it is), once. What a line knew that
    // the database's history lacks stays in front, for its next store to bring. True once done;
    // throws as Record, and a later call tries again.
    using HistoryOf = std::function<std::optional<std::vector<QString>>(const Key&, const TWorkingCopy&)>;
    bool CompleteHistories(const HistoryOf& historyOf);

    // Looks at up to `count` lines, going on from where the last call stopped and starting again
    // at the first line after the last, and removes those whose copy is gone (and any that does
    // not check out): `placeOf` names where the copy of a kind of a study lies (empty: not known).
    // A copy is taken as gone only when the folder it lies in is there without it; a line of a
    // copy made of nothing (its digest empty) stays. Written in a
    // transaction of its own, also while deferred. Returns the lines removed; throws as Record.
    int Prune(const std::function<std::filesystem::path(StudySideKind, int)>& placeOf, int count);

    // What the book lost and was not yet told: once taken, no book object over this file tells it
    // again.
    std::optional<TBookDamage> TakeDamage();

private:
    template <typename Work>
    auto WithStore(Work&& work) const;
    CWorkingCopyStore& OpenStore() const;
    void Repair(const CBookDamaged& damage) const;
    void TakeOldBook() const;
    void Write(const std::map<Key, std::optional<TWorkingCopy>>& changes);

    std::filesystem::path m_File;
    mutable std::unique_ptr<CWorkingCopyStore> m_Store;
    mutable bool m_ToldUnreadable = false;
    bool m_DamageTaken = false;
    bool m_Deferred = false;
    // Deferred changes by copy: a record, or none for a copy forgotten.
    std::map<Key, std::optional<TWorkingCopy>> m_Pending;
};
