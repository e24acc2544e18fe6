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
    // Stored before the copy's store, the database holds what it held when it was copied; stored
    // after it, another workstation stored on the copy put back.
    return stored.order < versions.madeOrder ? SideStoredBy::Older : SideStoredBy::OlderThenAnother;
}
