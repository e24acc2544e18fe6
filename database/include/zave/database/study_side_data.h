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
// The history of `version` as the database keeps it: the versions of the kind it was written over,
// oldest first, and itself last; none when the database keeps no store of it.
std::vector<QString> ReadStudySideHistory(CZaveDatabase& db, int studyId, const QString& studyMark, StudySideKind kind,
                                          const QString& version);
// Whether the database's history of the kind holds `version` (a store of it no restore lost).
bool StudySideHistoryHolds(CZaveDatabase& db, int studyId, const QString& studyMark, StudySideKind kind,
                           const QString& version);
// What a copy made now of what the database keeps as `stored` knows of it.
TSideVersions StudySideVersionsOf(CZaveDatabase& db, int studyId, const QString& studyMark, StudySideKind kind,
                                  const TSideStored& stored);
// What the version the database keeps of a kind (`stored`) is to a holder that knows `copy` of it
// (ClassifyStored, with the database's history asked only where it is needed).
SideStoredBy PlaceStoredKind(CZaveDatabase& db, int studyId, const QString& studyMark, StudySideKind kind,
                             const TSideVersions& copy, const TSideStored& stored);

// How a store writes a kind over the version the database keeps.
struct TSideWrite {
    // The version to write the files under: a new one when empty; a copy's own version when the
    // database went back and the copy is stored again as it was.
    QString version;
    // Versions the written one was written over that the database's history may lack, oldest
    // first: a copy's history, of which the database lost part, or kept none.
    std::vector<QString> history;
};
// Replaces what the study keeps of that kind, in the caller's transaction: its version from then
// on, also when `files` is empty (the study then keeps nothing of that kind). The database's
// history of the kind records first the versions of `write.history` it lacks, in their order,
// then the version written. Returns the version and the digest of `files`. `digests`: those of
// `files`, where the caller computed them already. Throws CDBException.
TSideStored WriteStudySideKind(CZaveDatabase& db, int studyId, const QString& studyMark, StudySideKind kind,
                               const SideFiles& files, const SideDigests* digests = nullptr,
                               const TSideWrite& write = {});
// The outcome of storing what the report editor or the late-potential analysis wrote, outside a
// save (StoreStudySideKind).
struct TSideStore {
    enum class Result {
        Stored,         // stored: `now` tells the version
        Unchanged,      // the database keeps the same bytes already: nothing was written
        TheirsChanged,  // the database keeps a version the copy's does not come after (`by`):
                        // nothing was written, `theirs` is what is stored
        NotOurs,        // the study's row is gone or holds another study: nothing was written
        Failed,         // see `error`; nothing was written
    };
    Result result = Result::Failed;
    // What the version the database kept was to the copy when the store ran.
    SideStoredBy by = SideStoredBy::Made;
    // Stored, Unchanged, TheirsChanged: what the copy knows of the kind once it holds what the
    // database keeps.
    TSideVersions now;
    // TheirsChanged: what the database keeps of the kind.
    SideFiles theirs;
    QString error;
};

// Stores what the study keeps of one kind, in one transaction that holds the study's row (only
// while it holds the study's mark) without changing it: the study's row and its other kinds keep
// their versions. What the database keeps is to the copy (`versions`, PlaceStoredKind):
// - the version it was made from: `ours` is stored as a new version;
// - one it went back to: `ours` is stored again, under the copy's own version when `asMade` (the
//   copy holds the bytes of that version, unchanged) and as a new one written over it otherwise,
//   with the history the database lost;
// - a later one, or one the copy cannot place: nothing is written (TheirsChanged), unless
//   `mayReplace` lets theirs go; ours is then written over theirs too.
// Nothing is written where the database keeps the same bytes. `rowVersions`: the versions of the
// study's row the holder read or wrote, for a row put back from a copy taken before it had a
// mark. Never waits in the pending file. `digests`: those of `ours`, where the caller computed
// them already.
TSideStore StoreStudySideKind(CZaveDatabase& db, int studyId, const QString& studyMark,
                              const std::set<QString>& rowVersions, StudySideKind kind, const SideFiles& ours,
                              const TSideVersions& versions, bool asMade = false, const SideDigests* digests = nullptr,
                              const std::function<bool(const SideFiles& theirs)>& mayReplace = {});
