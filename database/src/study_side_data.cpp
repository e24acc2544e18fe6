// What a study keeps beside its rows, in the database with them.

#include "zave/database/study_side_data.h"

#include "zave/database/study_records.h"
#include "database_texts.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <QCryptographicHash>
#include <QFile>

namespace {

// BLAKE2b-256: as strong as SHA-256 for telling bytes apart, at about three times its speed.
QString Digest(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256).toHex());
}

TSideStored WriteKind(CZaveDatabase& db, int studyId, const QString& studyMark, StudySideKind kind,
                      const SideFiles& files, const SideDigests& digests, const TSideWrite& write)
{
    const QString kindName = StudySideKindName(kind);
    TSideStored stored;
    stored.version = write.version.isEmpty() ? NewSideVersion() : write.version;
    stored.digest = KindDigest(digests);
    // The kind is replaced whole or not at all, with the record of its store, which comes first:
    // the database records by itself the rows of a store it has no record of (an earlier build's).
    CZaveDatabase::StatementGroup group(db);
    if (!write.history.empty()) {
        // The versions of it the history lacks, read once and written in their order.
        std::set<QString> held;
        for (const QVariantList& row : db.Execute(QStringLiteral("GetStudySideHistoryMarks"), {studyId, kindName}).rows)
            held.insert(row.value(0).toString());
        for (const QString& earlier : write.history) {
            if (earlier != stored.version && held.insert(earlier).second)
                db.Execute(QStringLiteral("InsertStudySideStore"), {studyId, studyMark, kindName, earlier});
        }
    }
    db.Execute(QStringLiteral("InsertStudySideStore"), {studyId, studyMark, kindName, stored.version});
    db.Execute(QStringLiteral("DeleteStudySideKind"), {studyId, kindName});
    for (const auto& [name, bytes] : files)
        db.Execute(QStringLiteral("InsertStudySideItem"),
                   {studyId, studyMark, kindName, name, bytes, digests.at(name), stored.version});
    return stored;
}

}  // namespace

QString StudySideKindName(StudySideKind kind)
{
    switch (kind) {
    case StudySideKind::Findings: return QStringLiteral("findings");
    case StudySideKind::Marks: return QStringLiteral("marks");
    case StudySideKind::Measurements: return QStringLiteral("measurements");
    case StudySideKind::LatePotentials: return QStringLiteral("ptv");
    }
    return QString();
}

std::optional<StudySideKind> StudySideKindNamed(const QString& name)
{
    for (StudySideKind kind : kStudySideKinds) {
        if (StudySideKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

std::optional<QByteArray> ReadSideFile(const std::filesystem::path& file, QString* why)
{
    QFile in(QString::fromStdString(file.string()));
    if (in.open(QIODevice::ReadOnly)) {
        QByteArray bytes = in.readAll();
        if (in.error() == QFileDevice::NoError)
            return bytes;
    }
    if (why)
        *why = QStringLiteral("%1 cannot be read: %2")
                   .arg(QString::fromStdString(zave::paths::WholePath(file).string()), in.errorString());
    return std::nullopt;
}

std::optional<SideFiles> ReadSideFolder(const std::filesystem::path& folder, QString* why, QString* oddEntry)
{
    namespace fs = std::filesystem;
    // Named whole in what the user reads.
    const QString folderText = QString::fromStdString(zave::paths::WholePath(folder).string());
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        if (why)
            *why = QStringLiteral("%1 is not a folder").arg(folderText);
        return std::nullopt;
    }
    SideFiles files;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec)
            break;
        if (fs::is_directory(status))
            continue;
        const QString name = QString::fromStdString(it->path().lexically_relative(folder).generic_string());
        if (!fs::is_regular_file(status)) {
            if (oddEntry)
                *oddEntry = name;
            if (why)
                *why = QStringLiteral("%1 holds %2, which is not a regular file").arg(folderText, name);
            return std::nullopt;
        }
        std::optional<QByteArray> bytes = ReadSideFile(it->path(), why);
        if (!bytes)
            return std::nullopt;
        files[name] = std::move(*bytes);
    }
    if (ec) {
        if (why)
            *why = QStringLiteral("%1 cannot be read: %2").arg(folderText, QString::fromStdString(ec.message()));
        return std::nullopt;
    }
    return files;
}

std::optional<SideFiles> ReadWorkingCopy(StudySideKind kind, const std::filesystem::path& path, QString* why,
                                         QString* oddEntry)
{
    if (kind == StudySideKind::LatePotentials)
        return ReadSideFolder(path, why, oddEntry);
    const std::optional<QByteArray> bytes = ReadSideFile(path, why);
    if (!bytes)
        return std::nullopt;
    return SideFiles{{QString(), *bytes}};
}

SideDigests DigestsOf(const SideFiles& files)
{
    SideDigests digests;
    for (const auto& [name, bytes] : files)
        digests[name] = Digest(bytes);
    return digests;
}

QString KindDigest(const SideDigests& digests)
{
    if (digests.empty())
        return QString();
    // A single file under the empty name is known by its digest; a folder by the digest of its
    // names with theirs.
    if (digests.size() == 1 && digests.begin()->first.isEmpty())
        return digests.begin()->second;
    QByteArray listing;
    for (const auto& [name, digest] : digests)
        listing += name.toUtf8() + '\0' + digest.toLatin1() + '\n';
    return Digest(listing);
}

StudySideData ReadStudySideData(CZaveDatabase& db, int studyId, const QString& studyMark,
                                std::map<StudySideKind, SideDigests>* digests)
{
    StudySideData side;
    for (const QVariantList& row : db.Execute(QStringLiteral("GetStudySideData"), {studyId, studyMark}).rows) {
        // A kind a later version keeps is not this version's to show.
        if (const std::optional<StudySideKind> kind = StudySideKindNamed(row.value(0).toString())) {
            side[*kind][row.value(1).toString()] = row.value(2).toByteArray();
            if (digests)
                (*digests)[*kind][row.value(1).toString()] = row.value(3).toString();
        }
    }
    return side;
}

SideFiles ReadStudySideKind(CZaveDatabase& db, int studyId, const QString& studyMark, StudySideKind kind)
{
    SideFiles files;
    for (const QVariantList& row :
         db.Execute(QStringLiteral("GetStudySideKind"), {studyId, studyMark, StudySideKindName(kind)}).rows)
        files[row.value(0).toString()] = row.value(1).toByteArray();
    return files;
}

StudySideVersions ReadStudySideVersions(CZaveDatabase& db, int studyId, const QString& studyMark)
{
    std::map<StudySideKind, SideDigests> digests;
    std::map<StudySideKind, std::set<QString>> marks;
    for (const QVariantList& row : db.Execute(QStringLiteral("GetStudySideDigests"), {studyId, studyMark}).rows) {
        if (const std::optional<StudySideKind> kind = StudySideKindNamed(row.value(0).toString())) {
            digests[*kind][row.value(1).toString()] = row.value(2).toString();
            marks[*kind].insert(row.value(3).toString());
        }
    }
    // The latest store of each kind: the version of a kind stored as nothing.
    std::map<StudySideKind, QString> latest;
    for (const QVariantList& row : db.Execute(QStringLiteral("GetStudySideLatestStores"), {studyId, studyMark}).rows) {
        const std::optional<StudySideKind> kind = StudySideKindNamed(row.value(0).toString());
        if (kind && !row.value(1).isNull() && !row.value(1).toString().isEmpty())
            latest[*kind] = row.value(1).toString();
    }
    StudySideVersions versions;
    for (const StudySideKind kind : kStudySideKinds) {
        const auto files = digests.find(kind);
        const auto store = latest.find(kind);
        if (files == digests.end()) {
            if (store != latest.end())
                versions[kind].version = store->second;
            continue;
        }
        TSideStored& stored = versions[kind];
        stored.digest = KindDigest(files->second);
        // Rows an earlier version stored have no mark: their kind's digest stands for one, as
        // the upgrade gave the rows it found.
        const std::set<QString>& kindMarks = marks[kind];
        stored.version = kindMarks.size() == 1 && !kindMarks.begin()->isEmpty() ? *kindMarks.begin() : stored.digest;
    }
    return versions;
}

TSideStored StoredKind(const StudySideVersions& stored, StudySideKind kind)
{
    const auto at = stored.find(kind);
    return at == stored.end() ? TSideStored() : at->second;
}

std::vector<QString> ReadStudySideHistory(CZaveDatabase& db, int studyId, const QString& studyMark, StudySideKind kind,
                                          const QString& version)
{
    std::vector<QString> history;
    if (version.isEmpty())
        return history;
    for (const QVariantList& row :
         db.Execute(QStringLiteral("GetStudySideHistory"), {studyId, studyMark, StudySideKindName(kind), version}).rows)
        history.push_back(row.value(0).toString());
    return history;
}

TSideVersions StudySideVersionsOf(CZaveDatabase& db, int studyId, const QString& studyMark, StudySideKind kind,
                                  const TSideStored& stored)
{
    TSideVersions versions;
    versions.MadeFrom(stored.version, ReadStudySideHistory(db, studyId, studyMark, kind, stored.version));
    return versions;
}

bool StudySideHistoryHolds(CZaveDatabase& db, int studyId, const QString& studyMark, StudySideKind kind,
                           const QString& version)
{
    return !version.isEmpty() &&
           !db.Execute(QStringLiteral("StudySideHistoryHolds"), {studyId, studyMark, StudySideKindName(kind), version})
                .rows.empty();
}

SideStoredBy PlaceStoredKind(CZaveDatabase& db, int studyId, const QString& studyMark, StudySideKind kind,
                             const TSideVersions& copy, const TSideStored& stored)
{
    // Asked only where the copy is not in step and the database keeps a store of the kind.
    const bool asked = stored.version != copy.made && !stored.version.isEmpty();
    return ClassifyStored(copy, stored, asked && StudySideHistoryHolds(db, studyId, studyMark, kind, copy.made));
}

TSideStored WriteStudySideKind(CZaveDatabase& db, int studyId, const QString& studyMark, StudySideKind kind,
                               const SideFiles& files, const SideDigests* digests, const TSideWrite& write)
{
    return WriteKind(db, studyId, studyMark, kind, files, digests ? *digests : DigestsOf(files), write);
}

TSideStore StoreStudySideKind(CZaveDatabase& db, int studyId, const QString& studyMark,
                              const std::set<QString>& rowVersions, StudySideKind kind, const SideFiles& ours,
                              const TSideVersions& versions, bool asMade, const SideDigests* digests,
                              const std::function<bool(const SideFiles&)>& mayReplace)
{
    TSideStore outcome;
    const SideDigests ourDigests = digests ? *digests : DigestsOf(ours);
    const QString ourDigest = KindDigest(ourDigests);
    try {
        db.EnsureCurrentSchema();
        CZaveDatabase::Transaction transaction(db);
        // The row is held from here to the commit: no save of the study comes between the read
        // of the kind's version and the write.
        if (!HoldOwnStudyRow(db, studyId, studyMark, rowVersions)) {
            outcome.result = TSideStore::Result::NotOurs;
            return outcome;
        }
        const TSideStored stored = StoredKind(ReadStudySideVersions(db, studyId, studyMark), kind);
        outcome.by = PlaceStoredKind(db, studyId, studyMark, kind, versions, stored);
        // What the copy knows once it holds what the database keeps: ours was written here.
        const auto takesTheirs = [&] {
            TSideVersions now = StudySideVersionsOf(db, studyId, studyMark, kind, stored);
            now.Keep(versions.lineage, false);
            return now;
        };
        if (stored.digest == ourDigest) {
            outcome.result = TSideStore::Result::Unchanged;
            outcome.now = outcome.by == SideStoredBy::Made ? versions : takesTheirs();
            return outcome;
        }
        TSideWrite write;
        bool overTheirs = false;
        // What the caller hands in is to be stored: it counts as changed here.
        switch (DecideSideAction(outcome.by, true)) {
        case SideAction::StoreOurs:
            // With what the copy counts as written over that the database may not know yet.
            write.history = versions.Unshared();
            break;
        case SideAction::StoreAgain:
            // Stored again with what the database lost of its history: every holder whose copy
            // came after any of those versions can place it.
            write.version = asMade ? versions.made : QString();
            write.history = versions.lineage;
            break;
        case SideAction::TakeTheirs:
        case SideAction::KeepBoth: {
            SideFiles theirs = ReadStudySideKind(db, studyId, studyMark, kind);
            if (!mayReplace || !mayReplace(theirs)) {
                outcome.result = TSideStore::Result::TheirsChanged;
                outcome.now = takesTheirs();
                outcome.theirs = std::move(theirs);
                return outcome;
            }
            // Theirs gives way: ours is written over it, and over what the copy came from.
            write.history = versions.lineage;
            overTheirs = true;
            break;
        }
        }
        const TSideStored written = WriteKind(db, studyId, studyMark, kind, ours, ourDigests, write);
        if (overTheirs) {
            outcome.now.MadeFrom(written.version, ReadStudySideHistory(db, studyId, studyMark, kind, written.version));
        } else {
            outcome.now = versions;
            outcome.now.unshared = 0;
            if (written.version != versions.made)
                outcome.now.Wrote(written.version);
        }
        transaction.Commit();
        outcome.result = TSideStore::Result::Stored;
        return outcome;
    } catch (const CDBException& e) {
        outcome.error = e.m_strError;
    } catch (const std::exception& e) {
        outcome.error = QString::fromLocal8Bit(e.what());
    }
    outcome.result = TSideStore::Result::Failed;
    outcome.now = TSideVersions();
    outcome.theirs.clear();
    zave::log::Warning("what study " + std::to_string(studyId) + " keeps of its " +
                       StudySideKindName(kind).toStdString() + " is not stored: " + outcome.error.toStdString());
    return outcome;
}
