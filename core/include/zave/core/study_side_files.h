#pragma once
// What the workstation keeps of a study beside the database, under the study's number: its
// findings, marks, measurements and late-potential folder. A restore of the database hands a
// number out again, so the number alone does not say whose a file is: each such file or folder
// carries a record of the study that wrote it, "<name>.study" beside it, holding that study's
// mark. A file is shown, printed, moved or written over as a study's only where its record names
// that study. A file without a record (an earlier version wrote it) is shown with the study that
// has its number, is never moved to another number, and is kept aside before anything is
// written in its place.
//
// The record is written before the file it names, and a file is kept aside with its record:
// a process stopped between the two leaves a record without a file, which names nothing.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zave::core {

enum class SideFileOwner {
    Absent,      // there is no file
    Study,       // its record names the study
    Unrecorded,  // it has no record: an earlier version wrote it
    Other,       // its record names another study, or cannot be read
};

// A file that was kept aside to make room for a study's own.
struct SideFileKeptAside {
    std::filesystem::path from;
    std::filesystem::path to;
    // It was another study's: its record named another study, or it had none and lay under a
    // number the study did not come from.
    bool otherStudy = false;
};

// Whose a file without a record is, to the study claiming its place: another study's (the
// place is under a number the study takes, not one it came from), or, under the number the
// study was opened with, the study's own as far as anyone can tell; that one either goes aside
// or, where the study goes on with what it finds there, stays with a copy kept aside.
enum class UnrecordedFile { AnotherStudys, TheStudys, TheStudysKeptInPlace };

class StudySideFile {
public:
    using AsideName = std::function<std::filesystem::path(int)>;
    // `file` is the file or folder; aside(k), k = 1, 2, ..., the names it is kept aside under.
    StudySideFile(std::filesystem::path file, AsideName aside);
    // Kept aside as "<file>-old-k".
    explicit StudySideFile(std::filesystem::path file);

    const std::filesystem::path& Path() const { return m_File; }
    static std::filesystem::path RecordOf(const std::filesystem::path& file);
    // The mark a file's record holds; nothing when it has none, an empty text when the record
    // cannot be read or is not a mark.
    static std::optional<std::string> ReadRecord(const std::filesystem::path& file);
    static SideFileOwner OwnerOf(const std::filesystem::path& file, std::string_view mark);
    SideFileOwner OwnerFor(std::string_view mark) const { return OwnerOf(m_File, mark); }

    // Makes the place the study's before it writes there: a file that is not the study's is kept
    // aside with its record, then the record names the study. A file or folder without a record
    // is taken as `unrecorded` says; with TheStudysKeptInPlace it stays where it is, for the
    // study to go on with (the report editor with the findings it shows, the late-potential
    // analysis with the recording it reads), and a copy of it is kept aside. False, with
    // `error`, when the place cannot be made the study's: nothing is to be written there then.
    bool Claim(std::string_view mark, UnrecordedFile unrecorded, std::vector<SideFileKeptAside>* kept,
               std::string* error);

    // Where the study's own file of this place is: here, or where another study's claim kept
    // it aside (the last one kept). Nothing when none of them is the study's.
    std::optional<std::filesystem::path> FindOwn(std::string_view mark) const;

    enum class Move {
        Moved,         // the study's file now lies at the new place, its record naming the study
        NothingOwn,    // the study has no file of its own here
        AlreadyThere,  // the new place holds the study's file already; the older one stays
        Failed,        // see `error`; the file stays where it was
    };
    // Moves the study's own file of this place (FindOwn) to `to`, which is claimed for `newMark`
    // first (what lies there is another study's, and is kept aside).
    Move MoveOwnTo(std::string_view mark, const StudySideFile& to, std::string_view newMark,
                   std::vector<SideFileKeptAside>* kept, std::string* error) const;

private:
    // Keeps `file` aside under the first free aside name, with its record; a copy of it when
    // `copy`. The name it was kept under, or nothing with `error`.
    std::optional<std::filesystem::path> KeepAside(const std::optional<std::string>& record, bool copy,
                                                   std::string* error) const;
    bool WriteRecord(std::string_view mark, std::string* error) const;

    std::filesystem::path m_File;
    AsideName m_Aside;
};

// A study stored anew under another number (its row had gone, or held another study) takes its
// own files there once its save is committed. The move is written down before the commit, so
// that one a stopped process did not make is made at the next start or open of the study.
struct StudyFileMove {
    int from = 0;
    std::string fromMark;
    int to = 0;
    std::string toMark;
};

class StudyFileMoveJournal {
public:
    explicit StudyFileMoveJournal(std::filesystem::path folder = DefaultFolder());
    // "<data root>/moves": the workstation's own, as the files it moves are its own.
    static std::filesystem::path DefaultFolder();
    // Written whole, or not at all (false, with `error`).
    bool Record(const StudyFileMove& move, std::string* error);
    // The moves written down and not yet made; an entry that cannot be read is logged and left.
    std::vector<StudyFileMove> Entries() const;
    void Remove(const StudyFileMove& move);

private:
    std::filesystem::path EntryPath(const StudyFileMove& move) const;
    std::filesystem::path m_Folder;
};

}  // namespace zave::core
