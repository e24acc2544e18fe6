// The versions of what a study keeps beside its rows.

#include "zave/database/side_versions.h"

#include "zave/database/study_side_import.h"

#include <QCryptographicHash>
#include <QUuid>

#include <algorithm>
#include <set>

bool IsBytesName(const QString& version)
{
    return version.size() == 64 &&
           std::all_of(version.begin(), version.end(), [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

void TSideVersions::MadeFrom(const QString& version, std::vector<QString> history)
{
    made = version;
    lineage = std::move(history);
    unshared = 0;
    if (!made.isEmpty() && (lineage.empty() || lineage.back() != made))
        lineage.push_back(made);
}

void TSideVersions::Wrote(const QString& version)
{
    made = version;
    lineage.push_back(version);
}

bool TSideVersions::Shows(const QString& version) const
{
    // Where the history holds the name more than once, the latest stands: a name of bytes stored
    // again before the database's stores had marks is a store only where a marked one follows it.
    const auto at = std::find(lineage.rbegin(), lineage.rend(), version);
    if (at == lineage.rend())
        return false;
    if (!IsBytesName(version))
        return true;
    return std::any_of(lineage.rbegin(), at, [](const QString& later) { return !IsBytesName(later); });
}

void TSideVersions::Keep(const std::vector<QString>& earlier, bool heldOnly)
{
    const std::set<QString> known(lineage.begin(), lineage.end());
    std::vector<QString> kept;
    std::set<QString> added;
    const auto end = heldOnly && !earlier.empty() ? earlier.end() - 1 : earlier.end();
    for (auto at = earlier.begin(); at != end; ++at) {
        const QString& version = *at;
        if (!version.isEmpty() && !known.count(version) && added.insert(version).second)
            kept.push_back(version);
    }
    lineage.insert(lineage.begin(), kept.begin(), kept.end());
    unshared += kept.size();
}

std::vector<QString> TSideVersions::Unshared() const
{
    return std::vector<QString>(lineage.begin(), lineage.begin() + std::ptrdiff_t(std::min(unshared, lineage.size())));
}

SideStoredBy ClassifyStored(const TSideVersions& copy, const TSideStored& stored, bool historyHoldsMade)
{
    if (stored.version == copy.made)
        return SideStoredBy::Made;
    // A copy made of nothing comes before whatever is stored now; a store of its version that
    // the history still records was written over by what is there.
    if (copy.made.isEmpty() || historyHoldsMade)
        return SideStoredBy::Later;
    // Keeping no store of the kind at all, the database went back to before any was made.
    if (stored.version.isEmpty() || copy.Shows(stored.version))
        return SideStoredBy::Earlier;
    return SideStoredBy::Apart;
}

SideAction DecideSideAction(SideStoredBy by, bool changed)
{
    switch (by) {
    case SideStoredBy::Made: return changed ? SideAction::StoreOurs : SideAction::TakeTheirs;
    case SideStoredBy::Earlier: return SideAction::StoreAgain;
    case SideStoredBy::Later: return changed ? SideAction::KeepBoth : SideAction::TakeTheirs;
    case SideStoredBy::Apart: break;
    }
    return SideAction::KeepBoth;
}

QString ThisWorkstation()
{
    const QByteArray id = WorkstationId().toLatin1();
    return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Blake2b_256).toHex().left(16));
}

QString NewSideVersion()
{
    return u'w' + ThisWorkstation() + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString WorkstationOf(const QString& version)
{
    // "w" and 16 hexadecimal digits, then "-".
    constexpr qsizetype kNamed = 16;
    if (version.size() <= kNamed + 2 || !version.startsWith(u'w') || version.at(kNamed + 1) != u'-')
        return QString();
    const QString named = version.mid(1, kNamed);
    const bool hex = std::all_of(named.begin(), named.end(),
                                 [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
    return hex ? named : QString();
}

bool WrittenElsewhere(const QString& version)
{
    const QString named = WorkstationOf(version);
    return !named.isEmpty() && named != ThisWorkstation();
}
