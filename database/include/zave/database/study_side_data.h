#pragma once
// What a study keeps beside its rows: the findings the report editor writes, the marks, the
// measured beats and the files of its late-potential folder. They are stored in the database
// next to the study's rows, under its key and its mark, written in the transaction of the save
// that writes the rows: a kill leaves both as they were or both as the save made them, and a
// restore of the database puts them back together. The files the report editor, printing and
// the late-potential analysis read are working copies, written from here when a study is opened.

#include "zave/database/side_versions.h"
#include "zave/database/zave_database.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

enum class StudySideKind { Findings, Marks, Measurements, LatePotentials };
inline constexpr std::array<StudySideKind, 4> kStudySideKinds = {
    StudySideKind::Findings, StudySideKind::Marks, StudySideKind::Measurements, StudySideKind::LatePotentials};
// Its name in the database: "findings", "marks", "measurements" or "ptv".
QString StudySideKindName(StudySideKind kind);
// The kind of that name; none for a name this version does not know.
std::optional<StudySideKind> StudySideKindNamed(const QString& name);

// The files of one kind by their name: one file under the empty name (the findings, the marks,
// the measured beats), or the late-potential folder's files by their names in the folder
// ("ECG.DAT", "Header.xml", a subfolder's file as "sub/name"). None: the study keeps nothing of
// that kind.
using SideFiles = std::map<QString, QByteArray>;
// What a study keeps, by kind. In a save a kind that is not here is left as it is stored.
using StudySideData = std::map<StudySideKind, SideFiles>;
// The BLAKE2b-256 of each file, in hexadecimal, by its name.
using SideDigests = std::map<QString, QString>;
SideDigests DigestsOf(const SideFiles& files);
// The digest of what a study keeps of one kind: one text for all its files' names and digests,
// empty when it keeps nothing of that kind. It tells bytes apart, where bytes are compared (a copy
// changed on the disk, a file taken in byte for byte); it is no version: the same bytes stored
// again are another version.
QString KindDigest(const SideDigests& digests);
inline QString KindDigestOf(const SideFiles& files) { return KindDigest(DigestsOf(files)); }

// A working copy's bytes as the database takes them: one file read whole, or a folder's files by
// their paths in it ('/' between the parts; a folder holding anything but files and folders is
// not read). Nothing, with `why`, when it cannot be read whole or is not there.
std::optional<QByteArray> ReadSideFile(const std::filesystem::path& file, QString* why);
// `oddEntry` takes the name of an entry of the folder that is neither a file nor a folder.
std::optional<SideFiles> ReadSideFolder(const std::filesystem::path& folder, QString* why, QString* oddEntry = nullptr);
// The working copy of a kind at `path`: the late potentials' folder, or the one file of any other
// kind under the empty name.
std::optional<SideFiles> ReadWorkingCopy(StudySideKind kind, const std::filesystem::path& path, QString* why,
                                         QString* oddEntry = nullptr);

// What the study (its key and its mark) keeps; a kind it keeps nothing of is not in the result.
// `digests`, when given, takes the stored digests of what was read. A refusal throws
// CDBException.
StudySideData ReadStudySideData(CZaveDatabase& db, int studyId, const QString& studyMark,
                                std::map<StudySideKind, SideDigests>* digests = nullptr);
SideFiles ReadStudySideKind(CZaveDatabase& db, int studyId, const QString& studyMark, StudySideKind kind);
using StudySideVersions = std::map<StudySideKind, TSideStored>;
// What the study keeps of each kind (TSideStored), without the bytes; a kind it keeps nothing of
// and has no store of is not there.
StudySideVersions ReadStudySideVersions(CZaveDatabase& db, int studyId, const QString& studyMark);
// What `stored` says of a kind: nothing when the kind is not there.
TSideStored StoredKind(const StudySideVersions& stored, StudySideKind kind);
// Replaces what the study keeps of that kind, in the caller's transaction, as a new store: its
// mark is the kind's version from then on, also when `files` is empty (the study then keeps
// nothing of that kind), and the database's history of the kind records it with its order.
// Returns the version, its order and the digest of `files` (the history is left empty).
// `digests`: those of `files`, where the caller computed them already. Throws CDBException.
TSideStored WriteStudySideKind(CZaveDatabase& db, int studyId, const QString& studyMark, StudySideKind kind,
                           const SideFiles& files, const SideDigests* digests = nullptr);
// The outcome of storing what the report editor or the late-potential analysis wrote, outside a
// save (StoreStudySideKind).
struct TSideStore {
    enum class Result {
        Stored,         // stored: the kind's version is now `version`
        Unchanged,      // the database keeps the same already: nothing was written
        TheirsChanged,  // another workstation stored other files of that kind since this one's
                        // copy was made: nothing was written, `theirs` is what is stored
        NotOurs,        // the study's row is gone or holds another study: nothing was written
        Failed,         // see `error`; nothing was written
    };
    Result result = Result::Failed;
    // The database lost the version the copy was made from or stored as: it was brought back from
    // an earlier copy of itself. Stored: this workstation's version is stored again. TheirsChanged:
    // another workstation stored since the copy was put back.
    bool restored = false;
    // The kind's version in the database now, its order, and the history of its stores, oldest
    // first (Stored, Unchanged, TheirsChanged).
    QString version;
    qint64 order = 0;
    std::vector<QString> history;
    // TheirsChanged: what the database keeps of the kind.
    SideFiles theirs;
    QString error;
};

// Stores what the study keeps of one kind, in one transaction that holds the study's row (only
// while it holds the study's mark) without changing it: the study's row and its other kinds keep
// their versions. Written unless the database keeps the same bytes already, or a version another
// workstation stored (ClassifyStored) that `mayReplace`, when given, does not let go. `rowVersions`:
// the versions of the study's row the holder read or wrote, for a row put back from a copy taken
// before it had a mark. Never waits in the pending file.
// `digests`: those of `ours`, where the caller computed them already. Where the database lost
// the holder's version and holds one another workstation stored beside it (OlderBeside), ours
// is stored again once `keepBeside` kept theirs (it returns whether it did); without it, or when
// it could not, that is TheirsChanged.
TSideStore StoreStudySideKind(CZaveDatabase& db, int studyId, const QString& studyMark,
                              const std::set<QString>& rowVersions, StudySideKind kind, const SideFiles& ours,
                              const TSideVersions& versions, const SideDigests* digests = nullptr,
                              const std::function<bool(const SideFiles& theirs)>& mayReplace = {},
                              const std::function<bool(const SideFiles& theirs)>& keepBeside = {});
