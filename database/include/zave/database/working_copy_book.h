#pragma once
// What this workstation knows of the working copies it keeps of what studies keep beside their
// rows (the findings, marks, measured beats and late-potential folders under the studies'
// numbers): for each, the study it was made for (by its mark), the version it was made from or
// stored as, and the versions of that kind this workstation saw the database keep for the study.
// A copy whose version is still the one it was made with holds nothing the database did not
// keep; a copy the book does not know was not made here, and nothing tells whether the database
// keeps what it holds.
//
// The book is one text file of the data root, a line per copy:
//   <kind> <study id> <study mark> <made> [at-<stamp>] <seen> <seen> ...
// a version written as its hexadecimal digest, or "-" for none. It is read whole when the book
// is made and written whole (atomically) by every change; a line that cannot be read is left
// out, which only makes that copy unknown.

#include "zave/database/working_copy.h"

#include <QString>

#include <filesystem>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class CWorkingCopyBook {
public:
    // The book of this workstation: "<data root>/working-copies".
    static std::filesystem::path DefaultFile();

    explicit CWorkingCopyBook(std::filesystem::path file = DefaultFile());

    std::optional<TWorkingCopy> Find(StudySideKind kind, int studyId) const;
    // Records the copy of that kind for the study and writes the book. Throws
    // std::system_error when the book cannot be written (the record then stays in memory only).
    void Record(StudySideKind kind, int studyId, const TWorkingCopy& copy);
    // The copy is no longer this workstation's (moved aside, or gone).
    void Forget(StudySideKind kind, int studyId);
    // From here Record and Forget only change the book in memory, for Flush to write once: an
    // operation that records several copies writes the book once.
    void Defer() { m_Deferred = true; }
    // Writes what changed since Defer; throws as Record does.
    void Flush();
    // Many changes written at once: the copies of `forget` are forgotten, then those of `record`
    // recorded. Throws as Record.
    using Key = std::pair<StudySideKind, int>;
    void Change(const std::map<Key, TWorkingCopy>& record, const std::vector<Key>& forget);

private:
    void Write();

    std::filesystem::path m_File;
    bool m_Deferred = false;
    bool m_Dirty = false;
    std::map<Key, TWorkingCopy> m_Copies;
};
