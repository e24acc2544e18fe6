#pragma once
// The versions of what a study keeps beside its rows, one kind at a time, and the one rule that
// tells what a version found in the database is to a holder of the study. Every store of a kind
// (a save, the report editor's close, the end of a late-potential analysis, the start's import)
// writes a version under a mark of its own, with its files in the same transaction, and the
// database records it in the history of the kind: every version its current one was written over,
// in the order they came. A restore puts that history back with everything else. A holder knows
// the history of the version its copy holds; a version stored again after a restore keeps its
// mark and brings the history it came from. From the two histories alone the rule tells whether
// the copy is in step, the database moved on from it, or the database went back to one of its
// earlier versions; where none of these can be shown, both versions are kept.

#include <QString>

#include <cstddef>
#include <vector>

// What the database keeps of one kind for a study: its version (the mark of the store that wrote
// it) and the digest of its files (KindDigest). Both empty: it keeps nothing of that kind and no
// store of it. A version tells who stored what is there; only the digest tells what bytes it
// holds.
struct TSideStored {
    QString version;
    QString digest;
    bool operator==(const TSideStored&) const = default;
};

// What a holder of a study knows of one kind: the version its copy was made from or last stored
// as, and that version's history, oldest first and ending with it: the versions it was written
// over, and those a copy of the holder's went aside for (with theirs), which the holder counts as
// written over too. A history may lack versions (a copy an earlier build made knows only those it
// saw), never hold one that is neither. Both empty: a copy made where the database kept nothing of
// the kind.
struct TSideVersions {
    QString made;
    std::vector<QString> lineage;
    // How many versions at the start of the history the database's may lack (those Keep added):
    // the next store of the copy brings them.
    std::size_t unshared = 0;

    // The copy now holds `version`, whose history is `history`.
    void MadeFrom(const QString& version, std::vector<QString> history);
    // The copy was written over and stored as `version`.
    void Wrote(const QString& version);
    // The copy takes this version in place of one whose history was `earlier`, ending with the
    // version it held: whatever of it this history lacks comes first, as written over too (a
    // version this workstation kept aside with changes of its own, for one, that the database
    // goes back to later is not taken for another workstation's). `heldOnly`: that last version
    // was not changed here, so nothing here was written over it: it stays out, and the versions it
    // was written over come alone. Counting it would let this workstation's next store make the
    // copies that hold it give way untold (its author's, or this one's own put back from an
    // earlier copy), while it lies only aside here.
    void Keep(const std::vector<QString>& earlier, bool heldOnly);
    // Whether the history shows `version` among the versions the copy's was written over or is.
    bool Shows(const QString& version) const;
    // The versions the database's history may lack, which the copy's next store brings.
    std::vector<QString> Unshared() const;
    bool operator==(const TSideVersions&) const = default;
};

// What the version the database keeps of a kind is to a holder that knows `copy` of it.
enum class SideStoredBy {
    Made,     // the version the copy was made from or last stored as (also: neither keeps any)
    Later,    // the database moved on: its history holds the copy's version
    Earlier,  // the database went back to a version the copy's was written over, or to before any
              // store of the kind: it was brought back from an earlier copy of itself
    Apart,    // none of these can be shown: the database lost the copy's version and holds one the
              // copy cannot place (another workstation stored it after a restore, or beside it)
};
// `historyHoldsMade`: the database's history of the kind holds the copy's version.
SideStoredBy ClassifyStored(const TSideVersions& copy, const TSideStored& stored, bool historyHoldsMade);

// What becomes of a copy of a kind that holds other bytes than the database keeps, from what the
// database's version is to it (ClassifyStored) and whether it was changed here since it was made
// or stored: the one rule of the save, of the stores outside it and of the working copies.
enum class SideAction {
    TakeTheirs,  // the copy was not changed here: it takes what the database keeps, and a save or
                 // a store writes nothing
    StoreOurs,   // ours is stored as a new version over the one the copy was made from
    StoreAgain,  // the database went back to an earlier version: ours is stored again over it,
                 // with the history it lost (under its own version where it is unchanged)
    KeepBoth,    // which came after cannot be shown, or both were written over the copy's
                 // version: theirs stays in the database and ours goes aside, told (unless
                 // theirs may give way: a form nobody wrote in, or the user agreed)
};
SideAction DecideSideAction(SideStoredBy by, bool changed);

// This workstation, as the versions it writes and the lines of its book name it: a short digest
// of its id (WorkstationId), letters and digits only.
QString ThisWorkstation();
// A new version written on this workstation: "w<ThisWorkstation>-<uuid>".
QString NewSideVersion();
// The workstation that wrote `version` (its first store was made there); empty for a version
// written before versions named their workstation, whose workstation cannot be told.
QString WorkstationOf(const QString& version);
// Whether `version` names another workstation as the one that wrote it.
bool WrittenElsewhere(const QString& version);

// A version named by the digest of its bytes, as stores made before kinds had marks are: the same
// bytes stored again took the same name, so such a name tells no store from another.
bool IsBytesName(const QString& version);
