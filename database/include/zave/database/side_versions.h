#pragma once
// The versions of what a study keeps beside its rows, one kind at a time, and the one rule that
// tells what a version found in the database is to a holder of the study. Every store of a kind
// (a save, the report editor's close, the end of a late-potential analysis, the start's import)
// gives it a new mark, written with its files in the same transaction: the kind's version is that
// mark. A mark says who stored a kind and when, which its bytes cannot: a kind set back to bytes
// it held before is a new store, not the database put back.

#include <QString>

#include <cstddef>
#include <vector>

// What a holder of a study knows of one kind of what it keeps: the version its copy was made
// from or last stored as, and the versions it saw the database keep, oldest first.
struct TSideVersions {
    QString made;
    std::vector<QString> seen;

    bool Saw(const QString& version) const;
    // Adds a version seen last; the oldest go past a bound.
    void See(const QString& version);
    bool operator==(const TSideVersions&) const = default;

    static constexpr std::size_t kSeenKept = 8;
};

// What the version the database keeps of a kind is to a holder that knows `versions` of it.
enum class SideStoredBy {
    Made,     // the version its copy was made from or last stored as (also: neither keeps any)
    Older,    // one it saw before but did not make its copy from, or none where it made one: the
              // database was brought back from an earlier copy of itself
    Another,  // one it never saw: another workstation stored it
};
SideStoredBy ClassifyStored(const TSideVersions& versions, const QString& stored);
