#pragma once
// The start's import: the files and late-potential folders it finds under the studies' numbers
// in this workstation's folders, the records beside them, and their bytes.

#include "zave/database/study_side_import.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace side_import {

// What a name in one of the folders says: the study's number, and k for a copy kept aside as
// "-old-k" (0 for the study's own place). A findings version kept aside on this workstation,
// "<n>-here-<date>-<time>.txt", is no such name.
struct TNumberedName {
    int number = 0;
    int aside = 0;
};
std::optional<TNumberedName> ParseName(StudySideKind kind, std::string name);

// The outcome of one candidate.
enum class Outcome {
    Open,
    Imported,     // the database keeps it (or, a blank form, it counts as taken in)
    NotImported,  // moved under the folder of what is not imported
    KeptAside,    // findings kept beside the study's, the database keeping other written ones
    Later,        // its study's row cannot be taken now: it stays for a later start
};

// A file or late-potential folder found under a study's number.
struct TCandidate {
    StudySideKind kind = StudySideKind::Findings;
    std::filesystem::path path;
    TNumberedName name;
    bool hasRecord = false;
    QString mark;        // the mark its record holds, when readable
    SideFiles files;     // its bytes, while it is offered
    QString digest;      // of its bytes, once read
    int owner = 0;       // the study's id it belongs to, once known
    QString ownerMark;
    Outcome outcome = Outcome::Open;
    QString reason;      // why it is not imported, or left for later
    QString keptVersion; // taken in: the version the database keeps of its kind for its study
};

// Whether the candidate lies in its owner's own place: once taken in it stays there as that
// study's working copy, where anything else the import took in is removed.
bool InItsOwnPlace(const TCandidate& candidate);

// "<file>.study": the record naming the study of the file beside it by its mark.
std::filesystem::path RecordOf(const std::filesystem::path& path);
QString PathText(const std::filesystem::path& path);
// A path as what the user reads names it: whole (zave::paths::WholePath).
std::string PlaceText(const std::filesystem::path& path);
// What a failure says for the user to read: a file system error with the paths it names whole.
QString FailureText(const std::exception& e);
bool Exists(const std::filesystem::path& path);
// A folder as the parent of the paths in it ("a/b/" is "a/b").
std::filesystem::path FolderPath(const std::filesystem::path& folder);
bool DirectlyIn(const std::filesystem::path& path, const std::filesystem::path& folder);
QString KindText(StudySideKind kind);
const std::filesystem::path& FolderOf(const TSideDataFolders& folders, StudySideKind kind);
// Letters, digits and '-', at most `longest` of them: a study's mark or a workstation's id.
bool IsMark(const QByteArray& text, int longest);
inline constexpr qint64 kLongestRecord = 200;  // a mark is a UUID; anything longer is not a record

// The candidates in every kind's folder (a folder not set or not there has none); a folder two
// settings name is read once. Throws std::system_error when a folder cannot be listed.
std::vector<TCandidate> FindCandidates(const TSideDataFolders& folders);
// Reads the candidate's bytes, and has the caller's check look at the single-file kinds; a
// candidate that cannot be read or is refused is not imported, with its reason.
void ReadBytes(TCandidate& candidate, const TSideDataFolders& folders);

}  // namespace side_import
