// The one-time import of what this workstation's folders kept beside the studies' rows.

#include "zave/database/study_side_import.h"

#include "study_side_import_journal.h"
#include "zave/database/working_copy_book.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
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

SideImportStepHook g_stepHook = nullptr;
int g_steps = 0;

void Step()
{
    if (g_stepHook)
        g_stepHook(++g_steps);
}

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
// "-old-k" (0 for the study's own place). A findings version kept aside on this workstation,
// "<n>-here-<date>-<time>.txt", is no such name.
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
    fs::path path;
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

// A folder as the parent of the paths in it ("a/b/" is "a/b").
fs::path FolderPath(const fs::path& folder)
{
    const fs::path normal = folder.lexically_normal();
    return normal.has_filename() ? normal : normal.parent_path();
}

bool DirectlyIn(const fs::path& path, const fs::path& folder)
{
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

fs::path BookFile(const TSideDataFolders& folders)
{
    return folders.book.empty() ? CWorkingCopyBook::DefaultFile() : folders.book;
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

// Reads the candidate's bytes, and has the caller's check look at the single-file kinds.
void ReadBytes(TCandidate& candidate, const TSideDataFolders& folders)
{
    auto refuse = [&](const QString& why) {
        candidate.outcome = Outcome::NotImported;
        candidate.reason = why;
    };
    QString why;
    QString odd;
    std::optional<SideFiles> files = ReadWorkingCopy(candidate.kind, candidate.path, &why, &odd);
    if (!files)
        return refuse(odd.isEmpty() ? QStringLiteral("it cannot be read (%1)").arg(why)
                                    : QStringLiteral("it holds %1, which is not a regular file").arg(odd));
    const bool checked = candidate.kind == StudySideKind::Marks || candidate.kind == StudySideKind::Measurements;
    if (checked && folders.check && !folders.check(candidate.kind, files->begin()->second, &why))
        return refuse(why.isEmpty() ? QStringLiteral("its contents are damaged") : why);
    candidate.files = std::move(*files);
    candidate.digest = KindDigestOf(candidate.files);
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

// A name in `folder` that nothing has, neither with its record, nor planned already (the folder
// is made). Throws std::system_error when there is none.
fs::path FreeTarget(const fs::path& folder, StudySideKind kind, const std::string& name, std::set<fs::path>& planned)
{
    fs::create_directories(folder);
    for (int k = 1; k <= kMaxFreeNames; ++k) {
        const fs::path to = folder / FreeName(kind, name, k);
        if (!Exists(to) && !Exists(RecordOf(to)) && planned.insert(to).second)
            return to;
    }
    throw std::system_error(EEXIST, std::generic_category(), "no free name for " + name + " in " + folder.string());
}

// Makes one planned move, also when a stop came in the middle of it: the file goes to `to` (or,
// should something have taken that name since, the next free one); its record goes with a file
// that is not imported and is removed with findings kept aside, which are named for their
// study. The place the file lies now; empty when it is neither where it was nor where it was
// to go. Throws std::system_error when it cannot be moved.
fs::path MakeMove(const TPlannedMove& move)
{
    fs::path at;
    if (Exists(move.from)) {
        fs::create_directories(move.to.parent_path());
        const std::string name = move.to.filename().string();
        for (int k = 1; k <= kMaxFreeNames && at.empty(); ++k) {
            const fs::path to = move.to.parent_path() / FreeName(move.kind, name, k);
            if (!Exists(to) && !Exists(RecordOf(to)) && MoveTo(move.from, to))
                at = to;
        }
        if (at.empty())
            throw std::system_error(EEXIST, std::generic_category(), "no free name for " + move.from.string());
    } else if (Exists(move.to)) {
        at = move.to;
    } else {
        return at;
    }
    const fs::path record = RecordOf(move.from);
    if (Exists(record)) {
        if (move.findingsAside)
            fs::remove(record);
        else if (!MoveTo(record, RecordOf(at)))
            throw std::system_error(EEXIST, std::generic_category(),
                                    "cannot move " + record.string() + " to " + RecordOf(at).string());
    }
    return at;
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
    QString version;       // theirs
    const TCandidate* source = nullptr;  // the candidate this import took in for it
    bool Whole() const { return rows == int(files.size()); }
};

// What names a study to the user, and what the program typed for it.
struct TStudyFacts {
    QString patient;
    QString date;
    TStudyTyped typed;
};

class CImport {
public:
    CImport(CZaveDatabase& db, const TSideDataFolders& folders, const CWorkingCopyBook& book)
        : m_db(db), m_folders(folders), m_book(book)
    {
    }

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
            // A mark names its study: the record's, else the one this workstation's book keeps
            // for the copy it made under that number.
            QString mark = candidate.mark;
            QString nobody = QStringLiteral("no study of this database has it");
            if (candidate.hasRecord && mark.isEmpty()) {
                refuse(QStringLiteral("its record cannot be read"));
                continue;
            }
            if (!candidate.hasRecord && candidate.name.aside == 0) {
                if (const std::optional<TWorkingCopy> copy = m_book.Find(candidate.kind, candidate.name.number)) {
                    mark = copy->studyMark;
                    nobody = QStringLiteral("the study it was made for is no longer in this database");
                }
            }
            if (!mark.isEmpty()) {
                const auto at = rowsWith.find(mark);
                if (at == rowsWith.end()) {
                    refuse(nobody);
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
                    refuse(nobody);
                    continue;
                }
                if (at->second.isEmpty()) {
                    // The start marks it when no other transaction holds it.
                    candidate.outcome = Outcome::Later;
                    candidate.reason = QStringLiteral("its study's row has no mark yet");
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
            const auto kept = m_kept.find(key);
            const QString keptVersion = kept == m_kept.end() ? QString() : kept->second.version;
            for (TCandidate* candidate : offered) {
                candidate->files.clear();
                candidate->keptVersion = keptVersion;
            }
            m_kept.erase(key);
        }
    }

    // What names the study to the user and what the program typed for it (read once).
    const TStudyFacts& Facts(int studyId)
    {
        const auto known = m_facts.find(studyId);
        if (known != m_facts.end())
            return known->second;
        TStudyFacts& facts = m_facts[studyId];
        const StatementResult read = m_db.Execute(QStringLiteral("GetStudyForImport"), {studyId});
        if (read.rows.empty())
            return facts;
        const QVariantList& row = read.rows.front();
        const QDate date = QDate::fromString(row.value(0).toString().left(10), Qt::ISODate);
        if (date.isValid())
            facts.date = date.toString(QStringLiteral("yyyy-MM-dd"));
        const QString family = row.value(1).toString().trimmed();
        const QString given = row.value(2).toString().trimmed();
        facts.patient = family.isEmpty() || given.isEmpty() ? family + given : family + QStringLiteral(", ") + given;
        facts.typed.medication = row.value(3).toString();
        facts.typed.additional = row.value(4).toString();
        return facts;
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
            kept.version =
                kept.rows > 0 ? StoredKind(ReadStudySideVersions(m_db, studyId, mark), kind).version : QString();
            kept.loaded = true;
        }
        return kept;
    }

    enum class Held { Yes, NotOurs, NotNow };

    // Holds the study's row for this import without changing it: a workstation that has the
    // study open tells a change of a kind by that kind's own version. Reads again what it keeps
    // once held. NotOurs: the row holds another study now; NotNow: another transaction holds it
    // past the bounded wait.
    Held TakeRow(int studyId, const QString& mark)
    {
        if (m_taken.count(studyId))
            return Held::Yes;
        if (m_notNow.count(studyId) || m_fileHeld)
            return Held::NotNow;
        StatementResult locked;
        try {
            locked = m_db.Execute(QStringLiteral("LockOwnStudyRow"), {studyId, mark});
        } catch (const CDBException& e) {
            zave::log::Warning("the row of study " + std::to_string(studyId) +
                               " cannot be held now: " + e.m_strError.toStdString());
            m_notNow.insert(studyId);
            // The embedded engine holds the whole file for a writer: no other row can be taken
            // either, and each try would wait out the busy timeout again.
            m_fileHeld = m_db.GetEngine() == DatabaseEngine::SQLite;
            return Held::NotNow;
        }
        if (locked.rows.empty())
            return Held::NotOurs;
        m_taken.insert(studyId);
        for (StudySideKind kind : kStudySideKinds) {
            TKept& kept = m_kept[{studyId, kind}];
            if (!kept.source)
                kept.loaded = false;
        }
        return Held::Yes;
    }

    bool Blank(const SideFiles& files, int studyId)
    {
        if (!m_folders.blankFindings || files.size() != 1 || !files.begin()->first.isEmpty())
            return false;
        return m_folders.blankFindings(files.begin()->second, Facts(studyId).typed);
    }

    enum class Decision { Same, Write, CountsAsTaken, KeepAside, Differs };

    Decision Decide(const TCandidate& candidate, const TKept& kept)
    {
        if (kept.Whole() && kept.files == candidate.files)
            return Decision::Same;
        if (kept.rows == 0)
            return Decision::Write;
        if (candidate.kind != StudySideKind::Findings || !kept.Whole())
            return Decision::Differs;
        // A blank form never takes the place of written findings, in either order.
        if (Blank(candidate.files, candidate.owner))
            return Decision::CountsAsTaken;
        if (Blank(kept.files, candidate.owner))
            return Decision::Write;
        return Decision::KeepAside;
    }

    void Offer(TCandidate& candidate)
    {
        auto refuse = [&](const QString& why) {
            candidate.outcome = Outcome::NotImported;
            candidate.reason = why;
        };
        const int id = candidate.owner;
        const QString& mark = candidate.ownerMark;
        Decision decision = Decide(candidate, Kept(id, mark, candidate.kind));
        if (decision == Decision::Write) {
            switch (TakeRow(id, mark)) {
            case Held::NotNow:
                candidate.outcome = Outcome::Later;
                candidate.reason = QStringLiteral("another transaction holds its study's row");
                return;
            case Held::NotOurs: return refuse(QStringLiteral("no study of this database has it"));
            case Held::Yes: break;
            }
            decision = Decide(candidate, Kept(id, mark, candidate.kind));
        }
        TKept& kept = Kept(id, mark, candidate.kind);
        switch (decision) {
        case Decision::Same:
        case Decision::CountsAsTaken: candidate.outcome = Outcome::Imported; return;
        case Decision::Write:
            kept.version = WriteStudySideKind(m_db, id, mark, candidate.kind, candidate.files);
            kept.rows = int(candidate.files.size());
            kept.files = candidate.files;
            kept.source = &candidate;
            candidate.outcome = Outcome::Imported;
            return;
        case Decision::KeepAside:
            candidate.outcome = Outcome::KeptAside;
            candidate.reason = QStringLiteral("the database keeps other written findings for this study");
            return;
        case Decision::Differs:
            if (kept.source)
                return refuse(QStringLiteral("%1 was taken in for this study instead").arg(PathText(kept.source->path)));
            return refuse(QStringLiteral("the database already keeps other %1 for this study").arg(KindText(candidate.kind)));
        }
    }

    CZaveDatabase& m_db;
    const TSideDataFolders& m_folders;
    const CWorkingCopyBook& m_book;
    std::map<std::pair<int, StudySideKind>, TKept> m_kept;
    std::map<int, TStudyFacts> m_facts;
    std::set<int> m_taken;
    std::set<int> m_notNow;
    bool m_fileHeld = false;
};

// What the import does after its commit: the moves (only once nothing is left for later), and
// the working copies it leaves under their own studies' numbers. Made before the commit: the
// folders are made and the names chosen, so that a folder that cannot be made fails the import.
TSideImportJournal Plan(const std::vector<TCandidate>& candidates, const TSideDataFolders& folders, CImport& import,
                        bool withMoves)
{
    TSideImportJournal plan;
    std::set<fs::path> planned;
    const std::string stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    for (const TCandidate& candidate : candidates) {
        const bool ownPlace = candidate.name.aside == 0;
        if (candidate.outcome == Outcome::Imported && ownPlace && candidate.name.number == candidate.owner) {
            plan.copies.push_back({candidate.kind, candidate.owner, candidate.ownerMark, candidate.digest,
                                   candidate.keptVersion, candidate.path});
            continue;
        }
        // Taken in for another study, it is removed after the commit: it is no copy of this
        // workstation's any more.
        if (candidate.outcome == Outcome::Imported && ownPlace)
            plan.forget.emplace_back(candidate.kind, candidate.name.number);
        if (!withMoves || (candidate.outcome != Outcome::NotImported && candidate.outcome != Outcome::KeptAside))
            continue;
        if (ownPlace)
            plan.forget.emplace_back(candidate.kind, candidate.name.number);
        TPlannedMove move;
        move.kind = candidate.kind;
        move.from = candidate.path;
        if (candidate.outcome == Outcome::NotImported) {
            move.why = candidate.reason;
            move.to = FreeTarget(folders.notImported / StudySideKindName(candidate.kind).toStdString(), candidate.kind,
                                 candidate.path.filename().string(), planned);
        } else {
            // The name the program gives a findings version kept aside on this workstation, which
            // the import never takes for a candidate.
            move.findingsAside = true;
            const TStudyFacts& facts = import.Facts(candidate.owner);
            move.aside.studyId = candidate.owner;
            move.aside.patient = facts.patient;
            move.aside.date = facts.date;
            move.to = FreeTarget(FolderPath(folders.findings), StudySideKind::Findings,
                                 std::to_string(candidate.owner) + "-here-" + stamp + ".txt", planned);
            move.aside.keptAs = move.to;
        }
        plan.moves.push_back(std::move(move));
    }
    return plan;
}

QString Line(const fs::path& from, const fs::path& to, const QString& why)
{
    return QStringLiteral("%1, moved to %2: %3").arg(PathText(from), PathText(to), why);
}

// Checks that a journal read back names only the folders' own places: a move from one of the
// folders to the folder of what is not imported (its kind's), or findings kept beside the
// study's; a working copy in its kind's folder.
bool InItsPlaces(const TSideImportJournal& journal, const TSideDataFolders& folders, QString* why)
{
    auto wrong = [why](const fs::path& path) {
        *why = QStringLiteral("it names %1, which is not in the import's folders").arg(PathText(path));
        return false;
    };
    for (const TPlannedMove& move : journal.moves) {
        if (!DirectlyIn(move.from, FolderOf(folders, move.kind)))
            return wrong(move.from);
        const fs::path into = move.findingsAside ? folders.findings
                                                 : folders.notImported / StudySideKindName(move.kind).toStdString();
        if (!DirectlyIn(move.to, into))
            return wrong(move.to);
    }
    for (const TPlannedCopy& copy : journal.copies) {
        if (!DirectlyIn(copy.path, FolderOf(folders, copy.kind)))
            return wrong(copy.path);
    }
    return true;
}

// Does what the journal plans, once the import is committed: `result` takes what was moved,
// and what could not be done (which a journal keeps for the next start). `sameRun`: the import
// of this run planned it and read the copies as they are; a later start records a copy only
// while its files are still those the journal names.
void FinishPlan(const TSideImportJournal& plan, CWorkingCopyBook& book, bool sameRun, TSideDataImport& result)
{
    QStringList unfinished;
    for (const TPlannedMove& move : plan.moves) {
        fs::path at;
        try {
            at = MakeMove(move);
        } catch (const std::exception& e) {
            zave::log::Error(std::string("a file the import moves aside stays where it is: ") + e.what());
            unfinished.push_back(QString::fromLocal8Bit(e.what()));
        }
        Step();
        if (at.empty()) {
            zave::log::Warning("a file the import moves aside is neither at " + move.from.string() + " nor at " +
                               move.to.string());
            continue;
        }
        if (move.findingsAside) {
            TFindingsKeptAside aside = move.aside;
            aside.keptAs = at;
            zave::log::Warning("study " + std::to_string(aside.studyId) + ": the database keeps other written findings; " +
                               move.from.string() + " is kept beside them as " + at.string());
            result.findingsKeptAside.push_back(std::move(aside));
        } else {
            const QString line = Line(move.from, at, move.why);
            zave::log::Warning("not imported: " + line.toStdString());
            result.notImported.push_back(line);
        }
    }
    std::map<CWorkingCopyBook::Key, TWorkingCopy> record;
    for (const TPlannedCopy& planned : plan.copies) {
        if (!sameRun) {
            QString why;
            const std::optional<SideFiles> files = ReadWorkingCopy(planned.kind, planned.path, &why);
            if (!files || KindDigestOf(*files) != planned.digest)
                continue;
        }
        TWorkingCopy copy;
        copy.studyMark = planned.studyMark;
        copy.made = planned.version;
        copy.See(planned.version);
        copy.digest = planned.digest;
        record[{planned.kind, planned.studyId}] = std::move(copy);
    }
    try {
        book.Change(record, plan.forget);
    } catch (const std::exception& e) {
        zave::log::Error(std::string("the book of working copies is not written: ") + e.what());
        unfinished.push_back(QString::fromLocal8Bit(e.what()));
    }
    Step();
    result.unfinished = unfinished.join(QStringLiteral("; "));
}

void RemoveJournal(const fs::path& journal)
{
    std::error_code ec;
    if (journal.empty() || !Exists(journal))
        return;
    fs::remove(journal, ec);
    if (ec)
        zave::log::Warning("the journal of the side data import " + journal.string() + " stays: " + ec.message());
}

// A start after the import was recorded: what a stopped import's journal plans is done and
// told.
void FinishStoppedImport(const TSideDataFolders& folders, TSideDataImport& result)
{
    const fs::path& file = folders.journal;
    if (file.empty() || !Exists(file))
        return;
    QString why;
    std::optional<TSideImportJournal> journal;
    QFile in(PathText(file));
    if (!in.open(QIODevice::ReadOnly)) {
        why = in.errorString();
    } else if (in.size() > qint64(kLongestSideImportJournal)) {
        why = QStringLiteral("it is larger than any journal this version writes");
    } else {
        const QByteArray bytes = in.readAll();
        if (in.error() != QFileDevice::NoError)
            why = in.errorString();
        else
            journal = DecodeSideImportJournal(std::string_view(bytes.constData(), std::size_t(bytes.size())), &why);
    }
    if (journal && !InItsPlaces(*journal, folders, &why))
        journal.reset();
    if (!journal) {
        // Kept for whoever looks into it, under a name no start reads again.
        const fs::path unread = file.string() + "-unread";
        zave::log::Error("the journal of the side data import " + file.string() + " cannot be read (" +
                         why.toStdString() + "); it is kept as " + unread.string());
        result.journalUnread = QStringLiteral("%1 (%2)").arg(PathText(file), why);
        std::error_code ec;
        fs::rename(file, unread, ec);
        return;
    }
    zave::log::Info("the side data import was committed before a stop: its journal " + file.string() + " is done now");
    CWorkingCopyBook book(BookFile(folders));
    FinishPlan(*journal, book, false, result);
}

// After the commit: the records go, and so do the copies kept aside and the files found under
// another study's number; what lies under its own study's number stays as its working copy.
void CleanUp(const std::vector<TCandidate>& candidates, const fs::path& earlierMoves)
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
    if (!earlierMoves.empty() && Exists(earlierMoves)) {
        fs::remove_all(earlierMoves, ec);
        if (ec)
            zave::log::Warning("the journal of moves " + earlierMoves.string() + " stays: " + ec.message());
    }
}

// On a server, a row that another transaction holds is waited for no longer than a bounded
// wait, for the rest of the import's transaction: a workstation whose line went silent in the
// middle of a save holds its rows until the server notices, which may take hours. A statement
// past the bound is refused and undone alone. The embedded engine's busy timeout bounds it.
void BoundRowWaits(CZaveDatabase& db)
{
    if (db.GetEngine() != DatabaseEngine::PostgreSQL)
        return;
    QSqlQuery query(db.Handle());
    const QString sql = QStringLiteral("SET LOCAL lock_timeout = %1").arg(CZaveDatabase::kServerRowWait.count());
    if (!query.exec(sql))
        throw CDBException(query.lastError().text(), sql, -1);
}

}  // namespace

void SetSideImportStepHook(SideImportStepHook hook)
{
    g_stepHook = hook;
    g_steps = 0;
}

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

TSideDataImport ImportSideData(CZaveDatabase& db, const QString& workstation, const TSideDataFolders& folders,
                               const std::function<void(const TSideDataImport&)>& tell)
{
    TSideDataImport result;
    auto told = [&]() {
        if (tell)
            tell(result);
        Step();
    };
    std::vector<TCandidate> candidates;
    std::optional<CWorkingCopyBook> book;
    TSideImportJournal plan;
    bool partial = false;
    bool journalWritten = false;
    bool commitNotKnown = false;
    try {
        db.EnsureCurrentSchema();
        // The database's record decides: one put back from a copy taken before the import
        // imports again.
        const StatementResult done = db.Execute(QStringLiteral("GetSideDataImport"), {workstation});
        if (!done.rows.empty() && done.rows.front().value(0).toInt() > 0) {
            result.done = true;
            FinishStoppedImport(folders, result);
            told();
            if (result.unfinished.isEmpty() && result.journalUnread.isEmpty())
                RemoveJournal(folders.journal);
            return result;
        }
        if (!folders.journal.empty() && Exists(folders.journal)) {
            // Its import was never committed: it runs again, planning anew.
            zave::log::Info("the journal " + folders.journal.string() + " of an import that was not committed is dropped");
            fs::remove(folders.journal);
        }
        book.emplace(BookFile(folders));

        // Two settings naming one folder would offer each file as two kinds.
        std::vector<fs::path> scanned;
        for (const StudySideKind kind : kStudySideKinds) {
            const fs::path& folder = FolderOf(folders, kind);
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
        BoundRowWaits(db);
        CImport import(db, folders, *book);
        import.Run(candidates);
        partial = std::any_of(candidates.begin(), candidates.end(),
                              [](const TCandidate& c) { return c.outcome == Outcome::Later; });
        // Nothing is moved while something is left for later: the next start decides it all
        // again, and what was taken in counts as taken in then.
        plan = Plan(candidates, folders, import, !partial);
        if (!partial) {
            db.Execute(QStringLiteral("RecordSideDataImport"), {workstation, QDateTime::currentDateTime()});
            if (!folders.journal.empty()) {
                if (!folders.journal.parent_path().empty())
                    fs::create_directories(folders.journal.parent_path());
                zave::paths::WriteFileAtomically(folders.journal, EncodeSideImportJournal(plan));
                journalWritten = true;
                Step();
            }
        }
        transaction.Commit();
        Step();
    } catch (const CCommitNotKnown& e) {
        // The next start learns from the database whether it was committed, and does the
        // journal or drops it.
        commitNotKnown = true;
        result.error = e.m_strError;
    } catch (const CDBException& e) {
        result.error = e.m_strError;
    } catch (const std::exception& e) {
        result.error = QString::fromLocal8Bit(e.what());
    }
    if (!result.error.isEmpty()) {
        if (journalWritten && !commitNotKnown)
            RemoveJournal(folders.journal);
        zave::log::Error("the side data of this workstation's folders is not imported (the next start tries again): " +
                         result.error.toStdString());
        told();
        return result;
    }

    result.ran = true;
    result.done = !partial;
    for (const TCandidate& candidate : candidates) {
        if (candidate.outcome == Outcome::Imported) {
            ++result.imported;
            zave::log::Info("imported " + candidate.path.string() + " as the " + KindText(candidate.kind).toStdString() +
                            " of study " + std::to_string(candidate.owner));
        } else if (candidate.outcome == Outcome::Later) {
            ++result.leftForLater;
            zave::log::Warning("left for a later start: " + candidate.path.string() + ": " + candidate.reason.toStdString());
        }
    }
    FinishPlan(plan, *book, true, result);
    zave::log::Info("side data imported for workstation " + workstation.toStdString() + ": " +
                    std::to_string(result.imported) + " taken in, " + std::to_string(result.notImported.size()) +
                    " not imported, " + std::to_string(result.findingsKeptAside.size()) + " findings kept aside, " +
                    std::to_string(result.leftForLater) + " left for a later start");
    told();
    if (journalWritten && result.unfinished.isEmpty()) {
        RemoveJournal(folders.journal);
        Step();
    }
    CleanUp(candidates, result.done ? folders.earlierMoves : fs::path());
    return result;
}
