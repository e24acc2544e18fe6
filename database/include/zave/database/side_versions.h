#pragma once
// The versions of what a study keeps beside its rows, one kind at a time, and the one rule that
// tells what a version found in the database is to a holder of the study.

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
