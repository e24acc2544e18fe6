#include "zave/core/study_side_files.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <cerrno>
#include <fstream>
#include <system_error>

namespace zave::core {

namespace fs = std::filesystem;

namespace {

// RawRecord reads one byte more than this so that a longer file can be told apart; Entries also
// stops reading a journal file at a line this long.
constexpr std::size_t kLongestRecord = 200;  // a mark is a UUID; anything longer is not a record
// Caps how many numbered aside names KeepAside and FindOwn will try.
constexpr int kMaxAsideNames = 100000;       // far more than a folder ever holds; a bound only
// A search for the places a study's file was kept aside ends after this many free names in a row:
// they are taken in order, and only a hand that deleted some leaves gaps.
constexpr int kFreeNamesEndingSearch = 4;

// symlink_status makes a dangling symbolic link count as present, so its name is never reused; a
// status error reads as absent.
bool Exists(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Returns nullopt when there is no record. Returns an empty string when the record is not a
// regular file, cannot be read or is longer than kLongestRecord. Otherwise it returns the bytes
// untrimmed, which Claim hands to KeepAside so the aside copy gets the record exactly as it was.
std::optional<std::string> RawRecord(const fs::path& file)
{
    const fs::path record = StudySideFile::RecordOf(file);
    if (!Exists(record))
        return std::nullopt;
    // Anything but a readable file there is a record that names no study.
    std::error_code ec;
    if (!fs::is_regular_file(record, ec))
        return std::string();
    // With room for kLongestRecord + 1 bytes, a read that fills the buffer proves the file too
    // long.
    std::string bytes(kLongestRecord + 1, '\0');
    std::ifstream in(record, std::ios::binary);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    // A short read is normal: gcount keeps what arrived, e.g. 37 bytes for a 36-character UUID and
    // its newline. A bad stream keeps nothing.
    bytes.resize(in.bad() ? 0 : std::size_t(in.gcount()));
    if (bytes.size() > kLongestRecord)
        bytes.clear();
    return bytes;
}

// A mark is 1 to 64 ASCII letters, digits or hyphens. It is checked for the marks given to Claim
// and the journal, and for every trimmed record.
bool IsMark(std::string_view text)
{
    if (text.empty() || text.size() > 64)
        return false;
    for (const char c : text) {
        const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

// A study's number as written: digits only, eight at most; 0 for anything else.
int StudyNumber(std::string_view text)
{
    // Eight digits at most keeps n at or below 99,999,999, well inside int.
    if (text.empty() || text.size() > 8)
        return 0;
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Builds texts such as "cannot read <path>: <message>", with the message taken from an errno
// value.
std::string ErrorText(const std::string& what, const fs::path& path, int code)
{
    return what + " " + path.string() + ": " + std::generic_category().message(code);
}

}  // namespace

StudySideFile::StudySideFile(fs::path file, AsideName aside) : m_File(std::move(file)), m_Aside(std::move(aside)) {}

StudySideFile::StudySideFile(fs::path file)
    : StudySideFile(file, [file](int k) { return fs::path(file.string() + "-old-" + std::to_string(k)); })
{
}

fs::path StudySideFile::RecordOf(const fs::path& file)
{
    return fs::path(file.string() + ".study");
}

// Trailing newlines, carriage returns and spaces are trimmed off. An empty result means "a record
// that names no study", which is not the same as nullopt, "no record at all".
std::optional<std::string> StudySideFile::ReadRecord(const fs::path& file)
{
    std::optional<std::string> raw = RawRecord(file);
    if (!raw)
        return std::nullopt;
    std::string text = *raw;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return IsMark(text) ? text : std::string();
}

// Absent means the file itself is missing, even when a record lies beside it. Study is returned
// only when a non-empty record equals the mark. An empty or different record gives Other.
SideFileOwner StudySideFile::OwnerOf(const fs::path& file, std::string_view mark)
{
    if (!Exists(file))
        return SideFileOwner::Absent;
    const std::optional<std::string> record = ReadRecord(file);
    if (!record)
        return SideFileOwner::Unrecorded;
    return !record->empty() && *record == mark ? SideFileOwner::Study : SideFileOwner::Other;
}

bool StudySideFile::WriteRecord(std::string_view mark, std::string* error) const
{
    try {
        paths::WriteFileAtomically(RecordOf(m_File), std::string(mark) + "\n");
        return true;
    } catch (const std::system_error& e) {
        if (error)
            *error = e.what();
        return false;
    }
}

// record is written beside the aside name when it is given. copy leaves the original in place and
// puts a copy aside; without copy the original is renamed aside. Failures fill error and return
// nullopt.
std::optional<fs::path> StudySideFile::KeepAside(const std::optional<std::string>& record, bool copy,
                                                 std::string* error) const
{
    auto failed = [&](const std::string& why) -> std::optional<fs::path> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    std::error_code ec;
    const bool folder = fs::is_directory(fs::symlink_status(m_File, ec));
    std::string bytes;
    // A plain file is read whole before any name is claimed, so a failed read leaves no aside name
    // taken.
    if (copy && !folder) {
        std::ifstream in(m_File, std::ios::binary);
        char chunk[65536];
        while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
            bytes.append(chunk, std::size_t(in.gcount()));
        // Only reaching eof proves the whole file was read.
        if (in.bad() || !in.eof())
            return failed(ErrorText("cannot read", m_File, errno));
    }
    // Names are tried from k = 1 upward; a name is skipped when either its file or its record
    // already exists.
    for (int k = 1; k <= kMaxAsideNames; ++k) {
        const fs::path target = m_Aside(k);
        if (Exists(target) || Exists(RecordOf(target)))
            continue;
        try {
            // The record goes first: the file is never aside without it.
            if (record && !paths::WriteFileIfAbsent(RecordOf(target), *record))
                continue;
            if (copy && !folder) {
                // If the copy's name is already taken, the record just written for it is removed
                // and the next k is tried.
                if (paths::WriteFileIfAbsent(target, bytes))
                    return target;
                std::error_code ignored;
                fs::remove(RecordOf(target), ignored);
                continue;
            }
            if (copy) {
                // Making the folder is what claims its name; what it holds is copied in.
                if (!fs::create_directory(target)) {
                    std::error_code ignored;
                    fs::remove(RecordOf(target), ignored);
                    continue;
                }
                fs::copy(m_File, target, fs::copy_options::recursive);
                return target;
            }
        } catch (const std::exception& e) {
            return failed(e.what());
        }
        // This is the move case. An EEXIST failure means the name was taken, so the record is
        // dropped and the search goes on; any other errno ends the search.
        if (paths::RenameNoReplace(m_File, target)) {
            log::Info(m_File.string() + " is kept as " + target.string());
            return target;
        }
        const int code = errno;
        std::error_code ignored;
        if (record)
            fs::remove(RecordOf(target), ignored);
        if (code != EEXIST)
            return failed(ErrorText("cannot put aside", m_File, code));
    }
    // Running out of names is reported as EEXIST.
    return failed(ErrorText("cannot put aside", m_File, EEXIST));
}

// An Absent path only gets the record. An Other file, which another study recorded, is moved aside
// with its raw record. An Unrecorded file is moved aside without a record, or copied aside when
// TheStudysKeptInPlace so the file stays and becomes this study's. The kept entry's flag is true
// when what lay there belongs to another study.
bool StudySideFile::Claim(std::string_view mark, UnrecordedFile unrecorded, std::vector<SideFileKeptAside>* kept,
                          std::string* error)
{
    if (!IsMark(mark)) {
        if (error)
            *error = "the study has no mark";
        return false;
    }
    const SideFileOwner owner = OwnerFor(mark);
    if (owner == SideFileOwner::Study)
        return true;
    if (owner != SideFileOwner::Absent) {
        const bool recorded = owner == SideFileOwner::Other;
        const bool copy = !recorded && unrecorded == UnrecordedFile::TheStudysKeptInPlace;
        const std::optional<fs::path> aside = KeepAside(recorded ? RawRecord(m_File) : std::nullopt, copy, error);
        if (!aside) {
            // The log holds the reason only when the caller passed an error string.
            log::Error("the study's " + m_File.string() + " cannot be written: what lies there cannot be kept aside: " +
                       (error ? *error : std::string()));
            return false;
        }
        if (kept)
            kept->push_back({m_File, *aside, recorded || unrecorded == UnrecordedFile::AnotherStudys});
    }
    return WriteRecord(mark, error);
}

// In place wins. Otherwise the last matching aside name, the highest k, is returned. The scan
// stops after four names in a row with neither file nor record: with 1 and 2 used and 3 to 6 free,
// it ends at k = 6.
std::optional<fs::path> StudySideFile::FindOwn(std::string_view mark) const
{
    if (OwnerFor(mark) == SideFileOwner::Study)
        return m_File;
    std::optional<fs::path> found;
    int free = 0;
    for (int k = 1; k <= kMaxAsideNames && free < kFreeNamesEndingSearch; ++k) {
        const fs::path aside = m_Aside(k);
        const SideFileOwner owner = OwnerOf(aside, mark);
        if (owner == SideFileOwner::Study)
            found = aside;
        free = owner == SideFileOwner::Absent && !Exists(RecordOf(aside)) ? free + 1 : 0;
    }
    return found;
}

// The target is claimed for newMark first, so anything lying there is kept aside as another
// study's. Then the own file is renamed onto the target without replacing it.
StudySideFile::Move StudySideFile::MoveOwnTo(std::string_view mark, const StudySideFile& to, std::string_view newMark,
                                             std::vector<SideFileKeptAside>* kept, std::string* error) const
{
    const std::optional<fs::path> own = FindOwn(mark);
    if (!own)
        return Move::NothingOwn;
    if (to.OwnerFor(newMark) == SideFileOwner::Study)
        return Move::AlreadyThere;
    StudySideFile target = to;
    if (!target.Claim(newMark, UnrecordedFile::AnotherStudys, kept, error))
        return Move::Failed;
    if (!paths::RenameNoReplace(*own, to.Path())) {
        const int code = errno;
        // If the file vanished between FindOwn and the rename, there was nothing left to move.
        if (!Exists(*own))
            return Move::NothingOwn;
        if (error)
            *error = ErrorText("cannot move to", to.Path(), code);
        return Move::Failed;
    }
    std::error_code ignored;
    // The source's record goes because its file has left; the target's record was already written
    // by Claim.
    fs::remove(RecordOf(*own), ignored);
    return Move::Moved;
}

StudyFileMoveJournal::StudyFileMoveJournal(fs::path folder) : m_Folder(std::move(folder)) {}

fs::path StudyFileMoveJournal::DefaultFolder()
{
    return paths::DataRoot() / "moves";
}

// Naming entries by target mark lets Entries reject a file whose name disagrees with the toMark
// inside it.
fs::path StudyFileMoveJournal::EntryPath(const StudyFileMove& move) const
{
    return m_Folder / (move.toMark + ".move");
}

// Writes four lines, e.g. "from=12", "fromMark=<mark>", "to=15", "toMark=<mark>". Both marks must
// be valid and both numbers positive.
bool StudyFileMoveJournal::Record(const StudyFileMove& move, std::string* error)
{
    if (!IsMark(move.fromMark) || !IsMark(move.toMark) || move.from <= 0 || move.to <= 0) {
        if (error)
            *error = "the move names no study";
        return false;
    }
    try {
        fs::create_directories(m_Folder);
        paths::WriteFileAtomically(EntryPath(move), "from=" + std::to_string(move.from) + "\nfromMark=" +
                                                        move.fromMark + "\nto=" + std::to_string(move.to) +
                                                        "\ntoMark=" + move.toMark + "\n");
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return false;
    }
}

// Files that are not .move files, or not regular files, are skipped. Lines without '=' and unknown
// keys are ignored, and a later key overrides an earlier one. An unreadable folder gives an empty
// list. Incomplete entries are logged and left on disk.
std::vector<StudyFileMove> StudyFileMoveJournal::Entries() const
{
    std::vector<StudyFileMove> moves;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_Folder, ec)) {
        std::error_code kind;
        if (entry.path().extension() != ".move" || !entry.is_regular_file(kind))
            continue;
        std::ifstream in(entry.path());
        StudyFileMove move;
        std::string line;
        // Reading stops at the first line of kLongestRecord characters or more.
        while (std::getline(in, line) && line.size() < kLongestRecord) {
            const std::size_t equals = line.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
            if (key == "fromMark")
                move.fromMark = value;
            else if (key == "toMark")
                move.toMark = value;
            else if (key == "from" || key == "to")
                (key == "from" ? move.from : move.to) = StudyNumber(value);
        }
        const bool whole = move.from > 0 && move.to > 0 && IsMark(move.fromMark) && IsMark(move.toMark);
        if (whole && EntryPath(move) == entry.path())
            moves.push_back(std::move(move));
        else
            log::Warning("the move of a study's files written down in " + entry.path().string() + " cannot be read");
    }
    return moves;
}

// A failure to remove is only logged. An entry that is already gone is not an error.
void StudyFileMoveJournal::Remove(const StudyFileMove& move)
{
    std::error_code ec;
    fs::remove(EntryPath(move), ec);
    if (ec)
        log::Warning("the finished move " + EntryPath(move).string() + " cannot be removed: " + ec.message());
}

}  // namespace zave::core
