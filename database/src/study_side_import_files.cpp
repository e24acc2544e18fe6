// The start's import: finding the candidates under the studies' numbers and reading them.

#include "study_side_import_files.h"
#include "study_side_import_plan.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <QFile>

#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

namespace side_import {

namespace {

constexpr int kLongestMark = 64;

// The number a text of at most nine digits writes; 0 for anything else.
int DigitsValue(const std::string& text)
{
    // Nine digits keep n at most 999999999, below the largest int, so the sum cannot overflow;
    // "00000042" gives 42 and "4a" gives 0.
    if (text.empty() || text.size() > 9)
        return 0;
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// A number as this program writes it: digits only, no leading zero, positive and small
// enough for an id; 0 for anything else.
int PlainNumber(const std::string& text)
{
    // "42" gives 42, while "042" and "0" give 0, so a name padded with zeros or naming study 0 is
    // no plain number.
    return text.empty() || text[0] == '0' ? 0 : DigitsValue(text);
}

// "%08d" of a positive number; 0 for anything else.
int EightDigits(const std::string& text)
{
    // "00000042" gives 42; "42" and "000000042" give 0 for their length, and "00000000" gives 0 as
    // DigitsValue does.
    return text.size() == 8 ? DigitsValue(text) : 0;
}

// The files and folders under the studies' numbers in one folder (none when the folder is not
// set or not there). Throws std::system_error when the folder cannot be listed.
void FindInFolder(StudySideKind kind, const fs::path& folder, std::vector<TCandidate>& found)
{
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        return;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::optional<TNumberedName> name = ParseName(kind, it->path().filename().string());
        if (!name)
            continue;
        std::error_code statusError;
        // The entry's own status is asked for, so a symbolic link, even one to a folder or file,
        // is neither wanted type and is skipped, as is an entry whose status cannot be read.
        const fs::file_status status = it->symlink_status(statusError);
        const bool wanted = kind == StudySideKind::LatePotentials ? fs::is_directory(status) : fs::is_regular_file(status);
        if (statusError || !wanted)
            continue;
        TCandidate candidate;
        candidate.kind = kind;
        candidate.path = it->path();
        candidate.name = *name;
        found.push_back(std::move(candidate));
    }
    // A listing error ends the loop above with what was found so far already in found.
    if (ec)
        throw std::system_error(ec, "cannot list " + PlaceText(folder));
}

}  // namespace

// Findings first lose a case-sensitive ".txt", then a first "-old-" splits off k: "42-old-3.txt"
// gives number 42 and aside 3, a marks name "00000042" gives 42 and aside 0, and "42.TXT" or
// "42-old-03.txt" gives none.
std::optional<TNumberedName> ParseName(StudySideKind kind, std::string name)
{
    if (kind == StudySideKind::Findings) {
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".txt") != 0)
            return std::nullopt;
        name.resize(name.size() - 4);
    }
    TNumberedName parsed;
    const std::size_t old = name.find("-old-");
    if (old != std::string::npos) {
        // Everything after the first "-old-" must be a plain number, so "42-old-1-old-2" is no
        // name.
        parsed.aside = PlainNumber(name.substr(old + 5));
        if (parsed.aside == 0)
            return std::nullopt;
        name.resize(old);
    }
    parsed.number = kind == StudySideKind::Findings ? PlainNumber(name) : EightDigits(name);
    if (parsed.number == 0)
        return std::nullopt;
    return parsed;
}

bool InItsOwnPlace(const TCandidate& candidate)
{
    // A candidate whose owner is not yet known (0) is never in its own place, since a parsed
    // number is never 0.
    return candidate.name.aside == 0 && candidate.name.number == candidate.owner;
}

fs::path RecordOf(const fs::path& path)
{
    return SideRecordOf(path);
}

QString PathText(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

std::string PlaceText(const fs::path& path)
{
    return zave::paths::WholePath(path).string();
}

QString FailureText(const std::exception& e)
{
    std::string text = e.what();
    if (const auto* failed = dynamic_cast<const fs::filesystem_error*>(&e)) {
        // Its words name each path in brackets, as it was given.
        for (const fs::path& path : {failed->path1(), failed->path2()}) {
            const std::string given = "[" + path.string() + "]";
            // Only the first bracketed copy of each path is widened; an empty path, which would
            // match "[]", is left as it is.
            if (const std::size_t at = text.find(given); !path.empty() && at != std::string::npos)
                text.replace(at, given.size(), "[" + PlaceText(path) + "]");
        }
    }
    return QString::fromLocal8Bit(text);
}

bool Exists(const fs::path& path)
{
    std::error_code ec;
    // The link itself is asked about, so a link whose target is gone still exists here; a status
    // that cannot be read counts as absent.
    return fs::exists(fs::symlink_status(path, ec));
}

fs::path FolderPath(const fs::path& folder)
{
    const fs::path normal = folder.lexically_normal();
    // "a/b/" has an empty file name and gives "a/b"; "a/./b" gives "a/b".
    return normal.has_filename() ? normal : normal.parent_path();
}

bool DirectlyIn(const fs::path& path, const fs::path& folder)
{
    // Lexical only, with no link resolved: "a/b/c.txt" is directly in "a/b/", "a/b/x/c.txt" is
    // not, and nothing is directly in an unset folder.
    return !folder.empty() && path.lexically_normal().parent_path() == FolderPath(folder);
}

QString KindText(StudySideKind kind)
{
    switch (kind) {
    case StudySideKind::Findings: return QStringLiteral("findings");
    case StudySideKind::Marks: return QStringLiteral("marks");
    case StudySideKind::Measurements: return QStringLiteral("measured beats");
    case StudySideKind::LatePotentials: return QStringLiteral("late-potential files");
    }
    return QString();
}

const fs::path& FolderOf(const TSideDataFolders& folders, StudySideKind kind)
{
    switch (kind) {
    case StudySideKind::Marks: return folders.marks;
    case StudySideKind::Measurements: return folders.measurements;
    case StudySideKind::LatePotentials: return folders.latePotentials;
    case StudySideKind::Findings: break;
    }
    return folders.findings;
}

bool IsMark(const QByteArray& text, int longest)
{
    // Only ASCII letters, digits and '-' pass, so "Ab-12" is a mark while "ab_12" is not.
    if (text.isEmpty() || text.size() > longest)
        return false;
    for (const char c : text) {
        const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

std::vector<TCandidate> FindCandidates(const TSideDataFolders& folders)
{
    std::vector<TCandidate> candidates;
    // Two settings naming one folder would offer each file as two kinds.
    std::vector<fs::path> scanned;
    // Kinds are read in the order of kStudySideKinds, so a folder two kinds share is read as the
    // earlier kind's.
    for (const StudySideKind kind : kStudySideKinds) {
        const fs::path& folder = FolderOf(folders, kind);
        bool seen = false;
        for (const fs::path& before : scanned) {
            std::error_code ec;
            // fs::equivalent compares the files the paths lead to, so two spellings of one folder,
            // or a link to it, count as one; an error counts as not the same.
            seen = seen || fs::equivalent(before, folder, ec);
        }
        if (seen) {
            zave::log::Warning("the folder " + folder.string() + " of the " + KindText(kind).toStdString() +
                               " is already read as another kind's: it is not read again");
            continue;
        }
        FindInFolder(kind, folder, candidates);
        scanned.push_back(folder);
    }
    // Records are read once every folder is listed; a record that is present but unreadable leaves
    // hasRecord true and mark empty.
    for (TCandidate& candidate : candidates) {
        const TSideRecord record = ReadSideRecord(candidate.path);
        candidate.hasRecord = record.present;
        candidate.mark = record.mark;
    }
    return candidates;
}

void ReadBytes(TCandidate& candidate, const TSideDataFolders& folders)
{
    auto refuse = [&](const QString& why) {
        candidate.outcome = Outcome::NotImported;
        candidate.reason = why;
    };
    QString why;
    QString odd;
    // odd names something in the working copy that is not a regular file; without it, why tells
    // the reader's failure.
    std::optional<SideFiles> files = ReadWorkingCopy(candidate.kind, candidate.path, &why, &odd);
    if (!files)
        return refuse(odd.isEmpty() ? QStringLiteral("it cannot be read (%1)").arg(why)
                                    : QStringLiteral("it holds %1, which is not a regular file").arg(odd));
    // Only marks and measurements go to the caller's check, and only when one is set; it sees the
    // bytes of the first entry in files.
    const bool checked = candidate.kind == StudySideKind::Marks || candidate.kind == StudySideKind::Measurements;
    if (checked && folders.check && !folders.check(candidate.kind, files->begin()->second, &why))
        return refuse(why.isEmpty() ? QStringLiteral("its contents are damaged") : why);
    candidate.files = std::move(*files);
    candidate.digest = KindDigestOf(candidate.files);
}

}  // namespace side_import

fs::path SideRecordOf(const fs::path& path)
{
    return fs::path(path.string() + ".study");
}

fs::path SideKeptForImport(const fs::path& place, int k)
{
    // "00000042" with k 2 gives "00000042-old-2", which ParseName reads back as number 42, aside
    // 2.
    return fs::path(place.string() + "-old-" + std::to_string(k));
}

// Returns the new place, or nothing with the reason in why when why is given; every failure comes
// before the move, so place stays where it was.
std::optional<fs::path> KeepAsideForImport(const fs::path& place, const QString& markWhenUnrecorded, std::string* why)
{
    using side_import::Exists;
    const auto fail = [why](const std::string& reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const fs::path record = SideRecordOf(place);
    const bool recorded = Exists(record);
    QByteArray bytes = markWhenUnrecorded.toUtf8();
    if (recorded) {
        // A record longer than any is unreadable to the import; one byte past the bound keeps it so.
        QFile in(side_import::PathText(record));
        if (!in.open(QIODevice::ReadOnly))
            return fail(in.errorString().toStdString());
        bytes = in.read(side_import::kLongestRecord + 1);
        if (in.error() != QFileDevice::NoError)
            return fail(in.errorString().toStdString());
    }
    const std::string_view recordBytes(bytes.constData(), std::size_t(bytes.size()));
    // A name whose copy or copy's record already exists is passed over, so with "-old-1" taken the
    // next try is "-old-2".
    for (int k = 1; k < 1000; ++k) {
        const fs::path aside = SideKeptForImport(place, k);
        if (Exists(aside) || Exists(SideRecordOf(aside)))
            continue;
        // Written whole and flushed before the folder moves.
        try {
            zave::paths::WriteFileAtomically(SideRecordOf(aside), recordBytes);
        } catch (const std::exception& e) {
            return fail(side_import::FailureText(e).toStdString());
        }
        SideImportStep();
        std::error_code ec;
        if (zave::paths::RenameNoReplace(place, aside)) {
            SideImportStep();
            // Failing to remove the old record, which now names no file, is only warned of; the
            // aside place is still returned.
            if (recorded && !fs::remove(record, ec))
                zave::log::Warning("the record " + record.string() + " stays without its file: " + ec.message());
            else if (recorded)
                SideImportStep();
            return aside;
        }
        const int error = errno;
        // The record written for this name is taken back; when another took the name first (EEXIST
        // or ENOTEMPTY) the next k is tried, and any other failure ends the attempt.
        fs::remove(SideRecordOf(aside), ec);
        if (error != EEXIST && error != ENOTEMPTY)
            return fail(std::generic_category().message(error));
    }
    return fail("no free name");
}

bool RemoveRecordWithoutFile(const fs::path& place, std::string* why)
{
    using side_import::Exists;
    const fs::path record = SideRecordOf(place);
    if (Exists(place) || !Exists(record))
        return true;
    std::error_code ec;
    fs::remove(record, ec);
    if (ec) {
        zave::log::Error("the record " + record.string() + " names no file, and stays: " + ec.message());
        if (why)
            *why = side_import::PlaceText(record) + ": " + ec.message();
        return false;
    }
    zave::log::Warning("the record " + record.string() + " named no file; it was removed");
    return true;
}

TSideRecord ReadSideRecord(const fs::path& path)
{
    using namespace side_import;
    TSideRecord read;
    const fs::path record = SideRecordOf(path);
    // A record that exists in any form marks the candidate as recorded, even when no mark can be
    // read from it.
    if (!Exists(record))
        return read;
    read.present = true;
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(record, ec)))
        return read;
    QFile file(PathText(record));
    if (!file.open(QIODevice::ReadOnly))
        return read;
    const QByteArray bytes = file.read(kLongestRecord + 1);
    // Reading one byte past the bound tells a record of 201 bytes or more from one of exactly 200.
    if (bytes.size() > kLongestRecord || file.error() != QFileDevice::NoError)
        return read;
    const QByteArray text = bytes.trimmed();
    if (IsMark(text, kLongestMark))
        read.mark = QString::fromLatin1(text);
    return read;
}
