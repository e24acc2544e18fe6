#pragma once
// The working copies this workstation keeps of what studies keep beside their rows (the
// findings, marks, measured beats and late-potential folders under the studies' numbers), and
// the one rule that brings a copy in step with what the database keeps.

#include "zave/database/study_side_data.h"

#include <QString>

#include <filesystem>
#include <optional>

// What this workstation knows of a working copy it made: the study it was made for, the version
// of the kind it was made from or last stored as with that version's history, and what it held
// then.
struct TWorkingCopy : TSideVersions {
    QString studyMark;  // the study the copy was made for
    // The digest of its files when it was made or stored (KindDigestOf): a copy whose files
    // have another one was changed here since.
    QString digest;
    // What the copy looked like on the disk when it was made or stored (CopyStamp): while it
    // still does, it is known to hold `digest` without being read again. Empty: not known.
    QString stamp;
    // The workstation whose book wrote the line (ThisWorkstation); empty: an earlier version's
    // line, which this workstation's book took in as its own.
    QString workstation;
    // Whether this workstation wrote the line: a line of a book copied here from another
    // workstation vouches for the bytes it names, never for a change made here.
    bool MadeHere() const;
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
        Keep,      // nothing to do: the copy holds what the database keeps (or there is neither)
        Place,     // there is no copy: the database's bytes are written there
        Replace,   // the copy is unchanged since it was made and the database moved on from it
        TakeIn,    // the copy holds what the database does not keep, and is the study's own: stored
                   // (again, where the database went back to an earlier version of it)
        SetAside,  // the copy holds what the database does not keep and cannot be stored as the
                   // study's: it is moved aside and told, and the database's bytes are placed
        Leave,     // left as it is, for now
    };
    Step step = Step::Keep;
    // What the database's version is to the copy (ClassifyStored); Made where the copy is not the
    // study's own.
    SideStoredBy by = SideStoredBy::Made;
    // The copy was changed here since it was made.
    bool changed = false;
    // SetAside: the copy is not known to be the study's own (not made here for this study, or
    // changed since a line another workstation's book wrote).
    bool notTheStudys = false;
    // SetAside, not the study's own because the line that names the copy was written by another
    // workstation's book: this book, or the data root, was copied here from there.
    bool lineOfAnotherBook = false;
};

// `record`: the book's line of the copy; `copy`: the digest of its files, none when there is no
// copy; `stored`: what the database keeps, whose history holds the record's version where
// `historyHoldsMade`. Until this workstation's folders are taken into the database, a copy there
// may be the study's own and is left. `beforeReading`: a reader is about to read the copy, and a
// copy changed here is left for its own store (the editor's close, or the save).
TCopyStep DecideWorkingCopy(const std::optional<TWorkingCopy>& record, const QString& studyMark,
                            const std::optional<QString>& copy, const TSideStored& stored, bool historyHoldsMade,
                            bool importDone, bool beforeReading);
