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

#include "zave/database/study_side_data.h"

#include <QString>

#include <filesystem>
#include <map>
#include <optional>
#include <utility>
#include <vector>

struct TWorkingCopy : TSideVersions {
    QString studyMark;  // the study the copy was made for
    // What the copy looked like on the disk when it was made or stored (CopyStamp): while it
    // still does, it is known to hold `made` without being read again. Empty: not known.
    QString stamp;
    bool operator==(const TWorkingCopy&) const = default;
};

// What a working copy looks like on the disk, without reading it: a file's length, time of change
// and inode, a folder's names with theirs; empty when there is nothing there or it cannot be
// looked at. A copy written again gets another stamp.
QString CopyStamp(const std::filesystem::path& place);

// What to do with the working copy of one kind under a study's number, against what the database
// keeps of that kind for the study.
struct TCopyStep {
    enum class Step {
        Keep,      // nothing to do: the copy is what the database keeps (or there is neither)
        Place,     // there is no copy: the database's bytes are written there
        Replace,   // the copy is unchanged since it was made and the database keeps a later version
        TakeIn,    // the copy holds what the database does not keep, and is the study's own: stored
        SetAside,  // the copy holds what the database does not keep and cannot be stored as the
                   // study's: it is moved aside and told, and the database's bytes are placed
        Leave,     // left as it is, for now
    };
    Step step = Step::Keep;
    // TakeIn: the copy is unchanged since it was made, and the database keeps an older version
    // (or none): it was brought back from an earlier copy of itself. SetAside: the copy is the
    // study's own, changed here, and another workstation stored another version since.
    bool databaseOlder = false;
    bool bothChanged = false;
};

// `record`: the book's line of the copy; `copy`: its version, none when there is no copy;
// `stored`: the version the database keeps (empty: none). Until this workstation's folders are
// taken into the database, a copy there may be the study's own and is left. `beforeReading`: a
// reader is about to read the copy, and a copy changed here is left for its own store (the
// editor's close, or the save).
TCopyStep DecideWorkingCopy(const std::optional<TWorkingCopy>& record, const QString& studyMark,
                            const std::optional<QString>& copy, const QString& stored, bool importDone,
                            bool beforeReading);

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
