// The versions of what a study keeps beside its rows.

#include "zave/database/side_versions.h"

#include <algorithm>

bool TSideVersions::Saw(const QString& version) const
{
    return std::find(seen.begin(), seen.end(), version) != seen.end();
}

void TSideVersions::See(const QString& version)
{
    seen.erase(std::remove(seen.begin(), seen.end(), version), seen.end());
    seen.push_back(version);
    if (seen.size() > kSeenKept)
        seen.erase(seen.begin(), seen.end() - std::ptrdiff_t(kSeenKept));
}

SideStoredBy ClassifyStored(const TSideVersions& versions, const QString& stored)
{
    if (stored == versions.made)
        return SideStoredBy::Made;
    // No workstation ever stores a kind as nothing: a database that keeps none of what a copy
    // was made from was brought back from a copy of itself taken before that was stored.
    if (stored.isEmpty() || versions.Saw(stored))
        return SideStoredBy::Older;
    return SideStoredBy::Another;
}
