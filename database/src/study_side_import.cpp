// The one-time import of what this workstation's folders kept beside the studies' rows.

#include "zave/database/study_side_import.h"

#include "zave/database/study_records.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <QDateTime>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr qint64 kLongestRecord = 200;  // a mark is a UUID; anything longer is not a record
constexpr int kLongestMark = 64;
constexpr int kLongestWorkstationId = 40;  // the width of SideDataImports.workstation
constexpr int kMaxFreeNames = 100000;      // far more than a folder ever holds; a bound only

bool IsMark(const QByteArray& text, int longest)
{
    if (text.isEmpty() || text.size() > longest)
        return false;
    for (const char c : text) {
        const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

// The number a text of at most nine digits writes; 0 for anything else.
int DigitsValue(const std::string& text)
{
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
    return text.empty() || text[0] == '0' ? 0 : DigitsValue(text);
}

// "%08d" of a positive number; 0 for anything else.
int EightDigits(const std::string& text)
{
    return text.size() == 8 ? DigitsValue(text) : 0;
}

// What a name in one of the folders says: the study's number, and k for a copy kept aside as
// "-old-k" (0 for the study's own place).
struct TNumberedName {
    int number = 0;
    int aside = 0;
};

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

// The outcome of one candidate.
enum class Outcome { Open, Imported, NotImported };

// A file or late-potential folder found under a study's number.
struct TCandidate {
    StudySideKind kind = StudySideKind::Findings;
    fs::path path;
    TNumberedName name;
    bool hasRecord = false;
    QString mark;        // the mark its record holds, when readable
    SideFiles files;     // its bytes, while it is offered
    int owner = 0;       // the study's id it belongs to, once known
    QString ownerMark;
    Outcome outcome = Outcome::Open;
    QString reason;      // why it is not imported
    fs::path movedTo;
};

fs::path RecordOf(const fs::path& path)
{
    return fs::path(path.string() + ".study");
}

QString PathText(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

bool Exists(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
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

// The record beside a candidate: none, a mark, or unreadable (an empty mark).
void ReadRecord(TCandidate& candidate)
{
    const fs::path record = RecordOf(candidate.path);
    if (!Exists(record))
        return;
    candidate.hasRecord = true;
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(record, ec)))
        return;
    QFile file(PathText(record));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.read(kLongestRecord + 1);
    if (bytes.size() > kLongestRecord || file.error() != QFileDevice::NoError)
        return;
    const QByteArray text = bytes.trimmed();
    if (IsMark(text, kLongestMark))
        candidate.mark = QString::fromLatin1(text);
}

// Reads the candidate's bytes (a late-potential folder's files by their path in it), and has
// the caller's check look at the single-file kinds.
void ReadBytes(TCandidate& candidate, const TSideDataFolders& folders)
{
    auto refuse = [&](const QString& why) {
        candidate.outcome = Outcome::NotImported;
        candidate.reason = why;
    };
    QString why;
    if (candidate.kind != StudySideKind::LatePotentials) {
        const std::optional<QByteArray> bytes = ReadSideFile(candidate.path, &why);
        if (!bytes)
            return refuse(QStringLiteral("it cannot be read (%1)").arg(why));
        const bool checked = candidate.kind == StudySideKind::Marks || candidate.kind == StudySideKind::Measurements;
        if (checked && folders.check && !folders.check(candidate.kind, *bytes, &why))
            return refuse(why.isEmpty() ? QStringLiteral("its contents are damaged") : why);
        candidate.files[QString()] = *bytes;
        return;
    }
    QString odd;
    std::optional<SideFiles> files = ReadSideFolder(candidate.path, &why, &odd);
    if (!files)
        return refuse(odd.isEmpty() ? QStringLiteral("it cannot be read (%1)").arg(why)
                                    : QStringLiteral("it holds %1, which is not a regular file").arg(odd));
    candidate.files = std::move(*files);
}

// The files and folders under the studies' numbers in one folder (none when the folder is not
// set or not there). Throws std::system_error when the folder cannot be listed.
void FindCandidates(StudySideKind kind, const fs::path& folder, std::vector<TCandidate>& found)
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
    if (ec)
        throw std::system_error(ec, "cannot list " + folder.string());
}

// The name a moved candidate takes when `name` is taken already: "<name>-k", before ".txt"
// for findings.
std::string FreeName(StudySideKind kind, const std::string& name, int k)
{
    if (k == 1)
        return name;
    if (kind == StudySideKind::Findings)
        return name.substr(0, name.size() - 4) + "-" + std::to_string(k) + ".txt";
    return name + "-" + std::to_string(k);
}

// Gives `from` the name `to`, which nothing has; across file systems as a copy and a removal.
// False with errno EEXIST when `to` was taken meanwhile; throws std::system_error otherwise.
bool MoveTo(const fs::path& from, const fs::path& to)
{
    if (zave::paths::RenameNoReplace(from, to))
        return true;
    const int code = errno;
    if (code == EEXIST)
        return false;
    if (code != EXDEV)
        throw std::system_error(code, std::generic_category(), "cannot move " + from.string() + " to " + to.string());
    std::error_code ec;
    fs::copy(from, to, fs::copy_options::recursive, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(to, ignored);
        if (ec == std::errc::file_exists)
            return false;
        throw std::system_error(ec, "cannot copy " + from.string() + " to " + to.string());
    }
    fs::remove_all(from, ec);
    if (ec)
        throw std::system_error(ec, "cannot remove " + from.string() + " once copied to " + to.string());
    return true;
}

// Moves a candidate that is not imported, with its record, under the folder of what is not
// imported, without ever replacing what is there. Throws std::system_error when it cannot.
void MoveAway(TCandidate& candidate, const fs::path& notImported)
{
    const fs::path folder = notImported / StudySideKindName(candidate.kind).toStdString();
    fs::create_directories(folder);
    const std::string name = candidate.path.filename().string();
    const fs::path record = RecordOf(candidate.path);
    const bool withRecord = Exists(record);
    for (int k = 1; k <= kMaxFreeNames; ++k) {
        const fs::path to = folder / FreeName(candidate.kind, name, k);
        if (Exists(to) || Exists(RecordOf(to)) || !MoveTo(candidate.path, to))
            continue;
        candidate.movedTo = to;
        if (withRecord && !MoveTo(record, RecordOf(to)))
            throw std::system_error(EEXIST, std::generic_category(),
                                    "cannot move " + record.string() + " to " + RecordOf(to).string());
        return;
    }
    throw std::system_error(EEXIST, std::generic_category(), "no free name for " + name + " in " + folder.string());
}

// The order in which the candidates of one study and kind are offered: recorded before
// unrecorded, the study's own place before the copies kept aside, the last kept first.
bool OfferedBefore(const TCandidate* a, const TCandidate* b)
{
    if (a->hasRecord != b->hasRecord)
        return a->hasRecord;
    if ((a->name.aside == 0) != (b->name.aside == 0))
        return a->name.aside == 0;
    return a->name.aside > b->name.aside;
}

// What the database keeps of one kind for one study, as far as this import has seen it.
struct TKept {
    bool loaded = false;
    int rows = 0;          // of any mark
    SideFiles files;       // under the study's mark
    const TCandidate* source = nullptr;  // the candidate this import took in for it
};

class CImport {
public:
    CImport(CZaveDatabase& db, const TSideDataFolders& folders) : m_db(db), m_folders(folders) {}

    // Decides each candidate's outcome and writes what is imported, in the caller's
    // transaction. Throws CDBException.
    void Run(std::vector<TCandidate>& candidates)
    {
        std::map<int, QString> markOf;
        std::map<QString, std::vector<int>> rowsWith;
        for (const QVariantList& row : m_db.Execute(QStringLiteral("GetAllStudyMarks")).rows) {
            const int id = row.value(0).toInt();
            const QString mark = row.value(1).toString();
            markOf[id] = mark;
            if (!mark.isEmpty())
                rowsWith[mark].push_back(id);
        }
        // Whose each candidate is.
        std::map<std::pair<int, StudySideKind>, std::vector<TCandidate*>> byStudy;
        for (TCandidate& candidate : candidates) {
            if (candidate.outcome != Outcome::Open)
                continue;
            auto refuse = [&](const QString& why) {
                candidate.outcome = Outcome::NotImported;
                candidate.reason = why;
            };
            if (candidate.hasRecord) {
                if (candidate.mark.isEmpty()) {
                    refuse(QStringLiteral("its record cannot be read"));
                    continue;
                }
                const auto at = rowsWith.find(candidate.mark);
                if (at == rowsWith.end()) {
                    refuse(QStringLiteral("no study of this database has it"));
                    continue;
                }
                if (at->second.size() > 1) {
                    refuse(QStringLiteral("more than one study of this database has its mark"));
                    continue;
                }
                candidate.owner = at->second.front();
            } else {
                if (candidate.name.aside != 0) {
                    refuse(QStringLiteral("nothing tells which study it belongs to"));
                    continue;
                }
                const auto at = markOf.find(candidate.name.number);
                if (at == markOf.end()) {
                    refuse(QStringLiteral("no study of this database has it"));
                    continue;
                }
                if (at->second.isEmpty()) {
                    refuse(QStringLiteral("its study has no mark to keep it under"));
                    continue;
                }
                candidate.owner = candidate.name.number;
            }
            candidate.ownerMark = markOf[candidate.owner];
            byStudy[{candidate.owner, candidate.kind}].push_back(&candidate);
        }
        // One study and kind at a time, the bytes read as they are offered: the folders may
        // hold far more than fits in memory at once.
        for (auto& [key, offered] : byStudy) {
            std::stable_sort(offered.begin(), offered.end(), OfferedBefore);
            for (TCandidate* candidate : offered) {
                ReadBytes(*candidate, m_folders);
                if (candidate->outcome == Outcome::Open)
                    Offer(*candidate);
            }
            for (TCandidate* candidate : offered)
                candidate->files.clear();
            m_kept.erase(key);
        }
    }

private:
    TKept& Kept(int studyId, const QString& mark, StudySideKind kind)
    {
        TKept& kept = m_kept[{studyId, kind}];
        if (!kept.loaded) {
            const StatementResult count =
                m_db.Execute(QStringLiteral("CountStudySideKind"), {studyId, StudySideKindName(kind)});
            kept.rows = count.rows.empty() ? 0 : count.rows.front().value(0).toInt();
            kept.files = kept.rows > 0 ? ReadStudySideKind(m_db, studyId, mark, kind) : SideFiles();
            kept.loaded = true;
        }
        return kept;
    }

    // Takes the study's row for this import under a new version (a store of what the study keeps
    // is a save of its own: a workstation that has the study open asks before saving over it),
    // and reads again what it keeps. False when the row holds another study now.
    bool TakeRow(int studyId, const QString& mark)
    {
        if (m_taken.count(studyId))
            return true;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const TStudyRowMarks row = ReadStudyRowMarks(m_db, studyId);
            if (!row.exists || row.studyMark != mark)
                return false;
            if (!m_db.Execute(QStringLiteral("SetStudySaveMark"), {NewStudyMark(), studyId, mark, row.saveMark})
                     .rows.empty()) {
                m_taken.insert(studyId);
                for (StudySideKind kind : kStudySideKinds) {
                    TKept& kept = m_kept[{studyId, kind}];
                    if (!kept.source)
                        kept.loaded = false;
                }
                return true;
            }
        }
        throw CDBException(QStringLiteral("the row of study %1 kept changing").arg(studyId), QString(), -1);
    }

    void Offer(TCandidate& candidate)
    {
        auto refuse = [&](const QString& why) {
            candidate.outcome = Outcome::NotImported;
            candidate.reason = why;
        };
        auto differs = [&](const TKept& kept) {
            if (kept.source)
                refuse(QStringLiteral("%1 was taken in for this study instead").arg(PathText(kept.source->path)));
            else
                refuse(QStringLiteral("the database already keeps other %1 for this study").arg(KindText(candidate.kind)));
        };
        const int id = candidate.owner;
        const QString& mark = candidate.ownerMark;
        auto same = [&](const TKept& kept) {
            return kept.rows == int(kept.files.size()) && kept.files == candidate.files;
        };
        if (same(Kept(id, mark, candidate.kind))) {
            candidate.outcome = Outcome::Imported;
            return;
        }
        if (Kept(id, mark, candidate.kind).rows > 0)
            return differs(Kept(id, mark, candidate.kind));
        if (!TakeRow(id, mark))
            return refuse(QStringLiteral("no study of this database has it"));
        TKept& kept = Kept(id, mark, candidate.kind);
        if (same(kept)) {
            candidate.outcome = Outcome::Imported;
            return;
        }
        if (kept.rows > 0)
            return differs(kept);
        WriteStudySideKind(m_db, id, mark, candidate.kind, candidate.files);
        kept.rows = int(candidate.files.size());
        kept.files = candidate.files;
        kept.source = &candidate;
        candidate.outcome = Outcome::Imported;
    }

    CZaveDatabase& m_db;
    const TSideDataFolders& m_folders;
    std::map<std::pair<int, StudySideKind>, TKept> m_kept;
    std::set<int> m_taken;
};

void WriteMarker(const fs::path& marker, const QString& workstation)
{
    if (marker.empty())
        return;
    if (!marker.parent_path().empty())
        fs::create_directories(marker.parent_path());
    const QString text = QStringLiteral("%1 %2\n").arg(workstation, QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    zave::paths::WriteFileAtomically(marker, text.toStdString());
}

// After the commit: the records go, and so do the copies kept aside and the files found under
// another study's number; what lies under its own study's number stays as its working copy.
void CleanUp(const std::vector<TCandidate>& candidates, const fs::path& journal)
{
    for (const TCandidate& candidate : candidates) {
        if (candidate.outcome != Outcome::Imported)
            continue;
        std::error_code ec;
        const fs::path record = RecordOf(candidate.path);
        if (candidate.hasRecord && !fs::remove(record, ec) && ec)
            zave::log::Warning("the record " + record.string() + " of an imported file stays: " + ec.message());
        if (candidate.name.aside == 0 && candidate.name.number == candidate.owner)
            continue;
        fs::remove_all(candidate.path, ec);
        if (ec)
            zave::log::Warning("the imported " + candidate.path.string() + " stays: " + ec.message());
    }
    std::error_code ec;
    if (!journal.empty() && Exists(journal)) {
        fs::remove_all(journal, ec);
        if (ec)
            zave::log::Warning("the journal of moves " + journal.string() + " stays: " + ec.message());
    }
}

}  // namespace

QString WorkstationId()
{
    const fs::path file = zave::paths::DataRoot() / "workstation-id";
    auto read = [&]() -> QString {
        QFile in(PathText(file));
        if (!in.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray text = in.read(kLongestRecord).trimmed();
        return IsMark(text, kLongestWorkstationId) ? QString::fromLatin1(text) : QString();
    };
    QString id = read();
    if (!id.isEmpty())
        return id;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        if (Exists(file)) {
            zave::log::Warning("the workstation id in " + file.string() + " cannot be read: a new one replaces it");
            zave::paths::WriteFileAtomically(file, made.toStdString() + "\n");
            return made;
        }
        if (zave::paths::WriteFileIfAbsent(file, made.toStdString() + "\n"))
            return made;
        // Another process made it a moment ago.
        id = read();
        if (!id.isEmpty())
            return id;
        throw std::system_error(EINVAL, std::generic_category(), "cannot read " + file.string());
    } catch (const std::exception& e) {
        zave::log::Error(std::string("the workstation id is for this run only: ") + e.what());
    }
    return made;
}

TSideDataImport ImportSideData(CZaveDatabase& db, const QString& workstation, const TSideDataFolders& folders)
{
    TSideDataImport result;
    if (!folders.doneMarker.empty() && Exists(folders.doneMarker))
        return result;
    std::vector<TCandidate> candidates;
    try {
        db.EnsureCurrentSchema();
        const StatementResult done = db.Execute(QStringLiteral("GetSideDataImport"), {workstation});
        if (!done.rows.empty() && done.rows.front().value(0).toInt() > 0) {
            // Imported before a stop kept the marker from being written.
            zave::log::Info("the side data of workstation " + workstation.toStdString() +
                            " was imported before; its folders are working copies now");
            try {
                WriteMarker(folders.doneMarker, workstation);
            } catch (const std::exception& e) {
                zave::log::Error(std::string("the marker of the side data import is not written: ") + e.what());
            }
            return result;
        }

        // Two settings naming one folder would offer each file as two kinds.
        std::vector<fs::path> scanned;
        const std::pair<StudySideKind, fs::path> places[] = {{StudySideKind::Findings, folders.findings},
                                                             {StudySideKind::Marks, folders.marks},
                                                             {StudySideKind::Measurements, folders.measurements},
                                                             {StudySideKind::LatePotentials, folders.latePotentials}};
        for (const auto& [kind, folder] : places) {
            bool seen = false;
            for (const fs::path& before : scanned) {
                std::error_code ec;
                seen = seen || fs::equivalent(before, folder, ec);
            }
            if (seen) {
                zave::log::Warning("the folder " + folder.string() + " of the " + KindText(kind).toStdString() +
                                   " is already read as another kind's: it is not read again");
                continue;
            }
            FindCandidates(kind, folder, candidates);
            scanned.push_back(folder);
        }
        for (TCandidate& candidate : candidates)
            ReadRecord(candidate);

        CZaveDatabase::Transaction transaction(db);
        CImport(db, folders).Run(candidates);
        db.Execute(QStringLiteral("RecordSideDataImport"), {workstation, QDateTime::currentDateTime()});
        // What is not imported leaves the folders before the commit, so that nothing of it is
        // ever taken for a working copy.
        for (TCandidate& candidate : candidates) {
            if (candidate.outcome == Outcome::NotImported)
                MoveAway(candidate, folders.notImported);
        }
        transaction.Commit();
    } catch (const CDBException& e) {
        result.error = e.m_strError;
    } catch (const std::exception& e) {
        result.error = QString::fromLocal8Bit(e.what());
    }

    for (const TCandidate& candidate : candidates) {
        if (candidate.outcome != Outcome::NotImported || candidate.movedTo.empty())
            continue;
        const QString line = QStringLiteral("%1, moved to %2: %3")
                                 .arg(PathText(candidate.path), PathText(candidate.movedTo), candidate.reason);
        result.notImported.push_back(line);
        zave::log::Warning("not imported: " + line.toStdString());
    }
    if (!result.error.isEmpty()) {
        zave::log::Error("the side data of this workstation's folders is not imported (the next start tries again): " +
                         result.error.toStdString());
        return result;
    }

    result.ran = true;
    for (const TCandidate& candidate : candidates) {
        if (candidate.outcome != Outcome::Imported)
            continue;
        ++result.imported;
        zave::log::Info("imported " + candidate.path.string() + " as the " + KindText(candidate.kind).toStdString() +
                        " of study " + std::to_string(candidate.owner));
    }
    zave::log::Info("side data imported for workstation " + workstation.toStdString() + ": " +
                    std::to_string(result.imported) + " taken in, " + std::to_string(result.notImported.size()) +
                    " not imported");
    try {
        WriteMarker(folders.doneMarker, workstation);
    } catch (const std::exception& e) {
        // The database's record stands for the marker: the next start writes it.
        zave::log::Error(std::string("the marker of the side data import is not written: ") + e.what());
    }
    CleanUp(candidates, folders.journal);
    return result;
}
