#pragma once
// The versions of what a study keeps beside its rows, one kind at a time, and the one rule that
// tells what a version found in the database is to a holder of the study. Every store of a kind
// (a save, the report editor's close, the end of a late-potential analysis, the start's import)
// gives it a new mark, written with its files in the same transaction, and an order: the time of
// the store by the database's clock, later than that of every store the database held before it.
// The database keeps the mark and the order of every store of the kind (its history), which a
// restore puts back with everything else. A mark says who stored a kind, which its bytes cannot
// (a kind set back to bytes it held before is a new store); the history says whether a store came
// after the holder's; the order says which of two stores came first when the history lost one.

#include <QString>

#include <algorithm>
#include <cstddef>
#include <vector>

// What the database keeps of one kind for a study: its version (the mark of the store that wrote
// it) with that store's order, the digest of its files (KindDigest), and the marks of every store
// of the kind it keeps the record of, oldest first (the current one last). All empty: it keeps
// nothing of that kind, and no store of it. A version tells who stored what is there; only the
// digest tells what bytes it holds.
struct TSideStored {
    QString version;
    // Microseconds since 1970 by the database's clock; 0 for a store made before stores were
    // ordered (by an earlier version, before the upgrade that began the history).
    qint64 order = 0;
    QString digest;
    std::vector<QString> history;

    bool Holds(const QString& mark) const { return std::find(history.begin(), history.end(), mark) != history.end(); }
    bool operator==(const TSideStored&) const = default;
};

// What a holder of a study knows of one kind of what it keeps: the version its copy was made
// from or last stored as, with that store's order (0: not known, a copy made before stores were
// ordered), and the stores the database's history held then, oldest first and that version last
// (its latest kLineageKept; none known for a copy made otherwise).
struct TSideVersions {
    QString made;
    qint64 madeOrder = 0;
    std::vector<QString> lineage;

    // The copy now holds what the database keeps as `stored`.
    void MadeFrom(const TSideStored& stored);
    // The history held the store of that mark when the copy was made, or may have (a lineage
    // that lost its oldest stores, or none known).
    bool MayDescendFrom(const QString& mark) const;
    bool operator==(const TSideVersions&) const = default;

    static constexpr std::size_t kLineageKept = 64;
};

// What the version the database keeps of a kind is to a holder that knows `versions` of it.
enum class SideStoredBy {
    Made,     // the version its copy was made from or last stored as (also: neither keeps any)
    Older,    // the database lost that version, and holds one stored before it, or nothing: it was
              // brought back from an earlier copy of itself
    Another,  // stored after that version (another workstation's store, or an earlier build's),
              // or a version the holder cannot place, made before stores were ordered
    OlderThenAnother,  // the database lost that version, and another workstation stored since:
                       // it was brought back from an earlier copy, then written again
    OlderBeside,  // the database lost that version, and holds one stored before it that is not in
                  // its lineage: another workstation stored beside it on a copy put back before
                  // (or by a clock set back); neither came after the other
};
SideStoredBy ClassifyStored(const TSideVersions& versions, const TSideStored& stored);
