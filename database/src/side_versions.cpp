// The versions of what a study keeps beside its rows.

#include "zave/database/side_versions.h"

SideStoredBy ClassifyStored(const TSideVersions& versions, const TSideStored& stored)
{
    if (stored.version == versions.made)
        return SideStoredBy::Made;
    // A copy made of nothing: whatever is stored now was stored after it.
    if (versions.made.isEmpty())
        return SideStoredBy::Another;
    // The database still holds the record of the copy's store: what is there came after it.
    if (stored.Holds(versions.made))
        return SideStoredBy::Another;
    // The database lost the copy's store. Keeping no store of the kind at all, it was brought
    // back from a copy of itself taken before the kind was ever stored.
    if (stored.version.isEmpty())
        return SideStoredBy::Older;
    // A copy made before stores were ordered cannot tell which came first: what another
    // workstation stored then, a line set back included, is never taken for a restore.
    if (versions.madeOrder <= 0)
        return SideStoredBy::Another;
    // Stored after the copy's store, another workstation stored on the copy put back.
    if (stored.order >= versions.madeOrder)
        return SideStoredBy::OlderThenAnother;
    // Stored before it: what the database held when the copy was made, put back; or a store made
    // beside it that a copy put back kept, which its order alone cannot tell from the first. A
    // store made before stores were ordered is of the history the copy's came after.
    return stored.order <= 0 || versions.MayDescendFrom(stored.version) ? SideStoredBy::Older
                                                                         : SideStoredBy::OlderBeside;
}

void TSideVersions::MadeFrom(const TSideStored& stored)
{
    made = stored.version;
    madeOrder = stored.order;
    const std::size_t from = stored.history.size() > kLineageKept ? stored.history.size() - kLineageKept : 0;
    lineage.assign(stored.history.begin() + std::ptrdiff_t(from), stored.history.end());
}

bool TSideVersions::MayDescendFrom(const QString& mark) const
{
    return lineage.empty() || lineage.size() >= kLineageKept ||
           std::find(lineage.begin(), lineage.end(), mark) != lineage.end();
}
