// What the study keeps beside its rows: gathered for its save, and its working copies kept in step
// with the database (placed, replaced, stored as the study's, kept aside or left); the stores of
// what the report editor or the late-potential analysis wrote are in mervane_doc_side_store.cpp.

#include "zave/document/mervane_doc.h"

#include "zave/document/study_marks.h"

#include "zave/database/study_side_import.h"

#include "zave/lodamir/findings_file.h"
#include "zave/lodamir/profile_file.h"
#include "zave/signal/measurements_file.h"

#include "zave/docview/app.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The folder holds exactly these files: written under a name beside it, then put in its place.
void WriteFolder(const fs::path& folder, const SideFiles& files)
{
    const fs::path fresh = folder.string() + ".new";
    fs::remove_all(fresh);
    fs::create_directories(fresh);
    for (const auto& [name, bytes] : files) {
        const fs::path file = fresh / fs::path(name.toStdString()).lexically_normal();
        // A name that leaves the folder is no file of it.
        if (fs::relative(file, fresh).string().rfind("..", 0) == 0 || fs::path(name.toStdString()).is_absolute())
            continue;
        fs::create_directories(file.parent_path());
        zave::paths::WriteFileAtomically(file, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    }
    fs::remove_all(folder);
    fs::rename(fresh, folder);
}

QString Stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// Where a working copy is kept aside, beside it: "<name>-here-<date>-<time>" ("<id>-here-...txt"
// for findings, which the report editor's folder keeps as text files); names the start's import
// never takes for a study's own.
fs::path AsidePlace(const fs::path& place, int k)
{
    const bool text = place.extension() == ".txt";
    std::string name = (text ? place.stem() : place.filename()).string() + "-here-" + Stamp().toStdString();
    if (k > 1)
        name += "-" + std::to_string(k);
    return place.parent_path() / (text ? name + ".txt" : name);
}

// What lies at a copy's place: nothing, its files, or a copy that cannot be read (`why`).
struct CopyOnDisk {
    bool exists = false;
    std::optional<SideFiles> files;
    QString why;
};

CopyOnDisk ReadCopy(StudySideKind kind, const fs::path& place)
{
    CopyOnDisk copy;
    std::error_code ec;
    copy.exists = fs::exists(fs::symlink_status(place, ec));
    if (copy.exists)
        copy.files = ReadWorkingCopy(kind, place, &copy.why);
    return copy;
}

}  // namespace

// Writes the working copy of one kind at `place`: its one file, or (the late potentials) a folder
// of its files; a kind the database keeps nothing of has none. Only ever called where the copy
// there holds nothing the database does not keep. A write that fails throws.
void CMervaneDoc::PlaceCopy(StudySideKind kind, const fs::path& place, const SideFiles& files)
{
    if (files.empty()) {
        fs::remove_all(place);
        return;
    }
    if (kind == StudySideKind::LatePotentials) {
        WriteFolder(place, files);
        return;
    }
    fs::create_directories(place.parent_path());
    const QByteArray& bytes = files.begin()->second;
    zave::paths::WriteFileAtomically(place, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

bool CMervaneDoc::IsBlankForm(const QByteArray& bytes, const QString& medication, const QString& additional)
{
    zave::report::CProfileFile file{fs::path()};
    if (!file.LoadBytes(std::string_view(bytes.constData(), std::size_t(bytes.size()))))
        return false;
    return zave::report::NoFindingWritten(file, zave::report::GivenMemos(medication, additional));
}

bool CMervaneDoc::IsBlankFindings(const SideFiles& files) const
{
    return files.size() == 1 && files.begin()->first.isEmpty() &&
           IsBlankForm(files.begin()->second, QString::fromStdString(m_Medication),
                       QString::fromStdString(m_AditionalInfo));
}

std::string CMervaneDoc::PartName(StudySideKind kind)
{
    switch (kind) {
    case StudySideKind::Findings: return FormatResourceString(kFindingsPartText);
    case StudySideKind::Marks: return FormatResourceString(kMarksPartText);
    case StudySideKind::Measurements: return FormatResourceString(kMeasurementsPartText);
    case StudySideKind::LatePotentials: return FormatResourceString(kLatePotentialsPartText);
    }
    return std::string();
}

std::string CMervaneDoc::KeptAsideText(UINT text, StudySideKind kind, int studyId, const fs::path& where)
{
    // A copy that only held another workstation's version is not called this workstation's.
    const UINT kept = text == kCopyHeldApartText ? kCopyHeldKeptAsideText : kCopyKeptAsideText;
    return FormatResourceString(text, PartName(kind).c_str(), studyId, StudyNamed(studyId).c_str()) + "\n\n" +
           FormatResourceString(kept, zave::paths::WholePath(where).string().c_str());
}

std::string CMervaneDoc::StudyNamed(int studyId)
{
    TStudyData study;
    try {
        if (CDB_Estudios(&m_Database).GetStudyData4(studyId, study)) {
            std::string named = PersonNamed(study.m_strPatientName.toStdString());
            if (study.m_Date.isValid())
                named += (named.empty() ? "" : ", ") +
                         study.m_Date.toString(QStringLiteral("dd/MM/yyyy HH:mm")).toStdString();
            if (!named.empty())
                return named;
        }
    } catch (const CDBException& e) {
        zave::log::Warning("the row of study " + std::to_string(studyId) + " cannot be read: " + e.m_strError.toStdString());
    }
    return "-";
}

void CMervaneDoc::CollectSideData(TStudyData& s)
{
    s.m_Side.clear();
    s.m_SideDigests.clear();
    s.m_SideChanged.clear();
    s.m_SideVersions = m_SideVersions;
    s.m_SideReplaceable = [this](StudySideKind kind, const SideFiles& theirs) {
        return kind == StudySideKind::Findings && IsBlankFindings(theirs);
    };
    // A stored study's copy is taken only while it is in step with the database.
    const bool newStudy = m_StudyId <= 0;
    const auto take = [&](StudySideKind kind, SideFiles files) {
        if (!newStudy && !m_SideCopy.count(kind))
            return;
        SideDigests digests = DigestsOf(files);
        const auto copy = m_SideCopy.find(kind);
        if (copy == m_SideCopy.end() || copy->second != KindDigest(digests))
            s.m_SideChanged.insert(kind);
        s.m_Side[kind] = std::move(files);
        s.m_SideDigests[kind] = std::move(digests);
    };
    // A working copy there that cannot be read is not stored: the save's message says so, and
    // the database keeps what it kept of that kind.
    const auto unread = [this](const QString& why) {
        zave::log::Error("a working copy is not stored: " + why.toStdString());
        m_NotWritten.push_back(FormatResourceString(kCopyNotStoredText, why.toStdString().c_str()));
    };
    // A stored study's working copy that looks on the disk as it did when it was made or stored
    // holds what it held then: it is not read, unless the save must write it.
    s.m_SideUnread.clear();
    std::optional<BookHold> hold;
    const auto asMade = [&](StudySideKind kind, const fs::path& place) {
        const auto made = m_SideCopy.find(kind);
        if (newStudy || place != WorkingCopyOf(kind, m_StudyId) || made == m_SideCopy.end())
            return false;
        if (!hold)
            hold.emplace(*this);
        const std::optional<TWorkingCopy> record = Book().FindLine(kind, m_StudyId);
        if (!record || record->studyMark != QString::fromStdString(m_StudyMark) || record->digest != made->second ||
            record->stamp.isEmpty() || record->stamp != CopyStamp(place))
            return false;
        s.m_SideUnread[kind] = place;
        return true;
    };
    QString why;
    const fs::path findings = m_ReportId != 0 ? FindingsFilePath(m_ReportId) : fs::path();
    if (std::error_code ec; !findings.empty() && fs::exists(findings, ec) && !asMade(StudySideKind::Findings, findings)) {
        if (const std::optional<QByteArray> bytes = ReadSideFile(findings, &why))
            take(StudySideKind::Findings, {{QString(), *bytes}});
        else
            unread(why);
    }
    // As the save wrote them to their files before: not for a stored study opened without its
    // measured beats.
    if (!m_StoredStudy || m_MeasurementsLoaded) {
        take(StudySideKind::Marks, {{QString(), QByteArray::fromStdString(zave::marks::EncodeMarks(GetMarks()))}});
        if (m_SignalAnalizer)
            take(StudySideKind::Measurements,
                 {{QString(), QByteArray::fromStdString(m_SignalAnalizer->EncodedMeasurements())}});
    }
    const fs::path ptv = m_Ptv.RecordingFolder();
    if (std::error_code ec; !ptv.empty() && fs::exists(ptv, ec) && !asMade(StudySideKind::LatePotentials, ptv)) {
        if (std::optional<SideFiles> files = ReadSideFolder(ptv, &why))
            take(StudySideKind::LatePotentials, std::move(*files));
        else
            unread(why);
    }
}

fs::path CMervaneDoc::WorkingCopyOf(StudySideKind kind, int studyId)
{
    switch (kind) {
    case StudySideKind::Findings: return FindingsFilePath(studyId);
    case StudySideKind::Marks: return GetMarksFilePath(studyId);
    case StudySideKind::Measurements: return CSignalAnalizer::MeasurementsFile(studyId);
    case StudySideKind::LatePotentials: return zave::analysis::PtvRecording::StudyFolder(studyId);
    }
    return {};
}

CMervaneDoc::BookHold::BookHold(CMervaneDoc& doc) : m_Doc(doc)
{
    if (m_Doc.m_BookHolds++ == 0) {
        m_Doc.m_Book = std::make_unique<CWorkingCopyBook>();
        m_Doc.m_Book->Defer();
    }
}

CMervaneDoc::BookHold::~BookHold()
{
    if (--m_Doc.m_BookHolds > 0)
        return;
    try {
        m_Doc.m_Book->Flush();
    } catch (const std::exception& e) {
        // Then the copies are taken for ones this workstation did not make: they are kept aside
        // rather than replaced, and nothing is lost.
        m_Doc.TellNotWritten(CWorkingCopyBook::DefaultFile(), e.what());
    }
    // What a damaged book lost is told once, by whichever operation met the damage.
    std::optional<TBookDamage> damage;
    try {
        damage = m_Doc.m_Book->TakeDamage();
    } catch (const std::exception& e) {
        zave::log::Warning(std::string("what the book of working copies lost cannot be read now: ") + e.what());
    }
    m_Doc.m_Book.reset();
    if (damage)
        m_Doc.TellAll({BookDamageText(*damage)});
}

std::string CMervaneDoc::BookDamageText(const TBookDamage& damage)
{
    std::string kept;
    for (const fs::path& file : damage.keptAs)
        kept += (kept.empty() ? "" : "\n") + zave::paths::WholePath(file).string();
    std::string text;
    const auto add = [&text](const std::string& line) { text += (text.empty() ? "" : "\n\n") + line; };
    if (!damage.keptAs.empty())
        add(damage.linesLost >= 0 ? FormatResourceString(TBookDamage::kLinesLostText, damage.linesLost, kept.c_str())
                                  : FormatResourceString(TBookDamage::kLinesLostUncountedText, kept.c_str()));
    if (damage.oldLinesUnread > 0)
        add(FormatResourceString(TBookDamage::kOldLinesUnreadText, damage.oldLinesUnread));
    add(FormatResourceString(TBookDamage::kCopiesTakenAsNotMadeHereText));
    return text;
}

void CMervaneDoc::PruneBook()
{
    try {
        const int removed = Book().Prune(
            [this](StudySideKind kind, int studyId) { return WorkingCopyOf(kind, studyId); }, kBookLinesLookedAt);
        if (removed > 0)
            zave::log::Info(std::to_string(removed) + " lines of working copies that are gone left the book");
    } catch (const std::exception& e) {
        // The lines stay for a later opening; nothing is lost.
        zave::log::Warning(std::string("the book of working copies keeps the lines of copies that are gone: ") +
                           e.what());
    }
}

CWorkingCopyBook& CMervaneDoc::Book()
{
    return *m_Book;
}

void CMervaneDoc::RecordCopy(StudySideKind kind, bool asMade)
{
    if (m_StudyId <= 0 || m_StudyMark.empty() || !m_SideVersions.count(kind))
        return;
    TWorkingCopy copy;
    static_cast<TSideVersions&>(copy) = m_SideVersions[kind];
    copy.studyMark = QString::fromStdString(m_StudyMark);
    if (const auto made = m_SideCopy.find(kind); made != m_SideCopy.end())
        copy.digest = made->second;
    BookHold hold(*this);
    if (asMade) {
        copy.stamp = CopyStamp(WorkingCopyOf(kind, m_StudyId));
    } else if (const std::optional<TWorkingCopy> known = Book().FindLine(kind, m_StudyId);
               known && known->studyMark == copy.studyMark && known->digest == copy.digest) {
        // The copy was made of these same bytes: the stamp the book kept of it still says so.
        copy.stamp = known->stamp;
    }
    Book().Record(kind, m_StudyId, copy);
}

bool CMervaneDoc::KeepCopyAside(StudySideKind kind, int studyId, const fs::path& place, UINT text,
                                std::vector<std::string>& told)
{
    std::string why;
    const std::optional<fs::path> aside = SetCopyAside(place, &why);
    if (!aside) {
        zave::log::Error("the working copy " + place.string() + " cannot be kept aside: " + why);
        told.push_back(FormatResourceString(kSideFileNotWrittenText, zave::paths::WholePath(place).string().c_str(),
                                            why.c_str()));
        return false;
    }
    zave::log::Warning("the working copy " + place.string() + " holds what the database does not keep for study " +
                       std::to_string(studyId) + "; it is kept as " + aside->string());
    told.push_back(KeptAsideText(text, kind, studyId, *aside));
    return true;
}

std::optional<fs::path> CMervaneDoc::SetCopyAside(const fs::path& place, std::string* why)
{
    return MoveAside(place, place, why);
}

std::optional<fs::path> CMervaneDoc::MoveAside(const fs::path& from, const fs::path& place, std::string* why)
{
    std::string error;
    for (int k = 1; k < 1000; ++k) {
        const fs::path aside = AsidePlace(place, k);
        if (zave::paths::RenameNoReplace(from, aside))
            return aside;
        if (errno != EEXIST && errno != ENOTEMPTY) {
            error = std::generic_category().message(errno);
            break;
        }
    }
    if (why)
        *why = error.empty() ? std::string("no free name") : error;
    return std::nullopt;
}

void CMervaneDoc::KeepAsideLeftCopies()
{
    const std::string suffix = ".aside";
    struct TLeft {
        StudySideKind kind;
        int studyId;
        fs::path path;
    };
    std::vector<TLeft> left;
    for (const StudySideKind kind : kStudySideKinds) {
        std::error_code ec;
        for (fs::directory_iterator it(WorkingCopyOf(kind, 1).parent_path(), ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            // "<place>.aside" of a study's working copy of this kind.
            const std::string place = name.substr(0, name.size() - suffix.size());
            const std::string number = place.substr(0, place.find('.'));
            if (number.empty() || number.size() > 9 ||
                !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            const int studyId = std::stoi(number);
            if (studyId > 0 && WorkingCopyOf(kind, studyId).filename() == place)
                left.push_back({kind, studyId, it->path()});
        }
    }
    std::vector<std::string> told;
    for (const TLeft& copy : left) {
        std::string why;
        if (const std::optional<fs::path> aside = MoveAside(copy.path, WorkingCopyOf(copy.kind, copy.studyId), &why)) {
            zave::log::Warning("the copy " + copy.path.string() + " that was being kept aside is kept as " +
                               aside->string());
            told.push_back(FormatResourceString(kAsideLeftoverText, copy.studyId, StudyNamed(copy.studyId).c_str(),
                                                PartName(copy.kind).c_str(),
                                                zave::paths::WholePath(*aside).string().c_str()));
        } else {
            zave::log::Error("the copy " + copy.path.string() + " that was being kept aside stays: " + why);
            told.push_back(FormatResourceString(kSideFileNotWrittenText,
                                                zave::paths::WholePath(copy.path).string().c_str(), why.c_str()));
        }
    }
    TellAll(told);
}

fs::path CMervaneDoc::PlaceCopyAside(StudySideKind kind, const fs::path& place, const SideFiles& files)
{
    // Written whole under a name of its own first, then given an aside name nothing has: a copy
    // kept aside never takes the place of another, whatever the clock says.
    const fs::path fresh = place.string() + ".aside";
    PlaceCopy(kind, fresh, files);
    std::string why;
    if (const std::optional<fs::path> aside = MoveAside(fresh, place, &why))
        return *aside;
    std::error_code ec;
    fs::remove_all(fresh, ec);
    throw std::system_error(EEXIST, std::generic_category(), "no name beside " + place.string() + ": " + why);
}

void CMervaneDoc::BringCopyInStep(StudySideKind kind, const TSideStored& stored, bool beforeReading, bool mayStore,
                                  std::vector<std::string>& told, std::optional<SideFiles>* keptNow)
{
    using Step = TCopyStep::Step;
    const int id = m_StudyId;
    const QString mark = QString::fromStdString(m_StudyMark);
    const fs::path place = WorkingCopyOf(kind, id);
    BookHold hold(*this);
    // The history of the copy's version is read from the book only where this document does not
    // hold it already.
    const auto held = m_SideVersions.find(kind);
    std::optional<TWorkingCopy> record = held != m_SideVersions.end() ? Book().FindLine(kind, id) : Book().Find(kind, id);
    const bool recordOurs = record && record->studyMark == mark;
    if (recordOurs && held != m_SideVersions.end()) {
        if (held->second.made == record->made)
            static_cast<TSideVersions&>(*record) = held->second;
        else
            record = Book().Find(kind, id);
    }
    // A copy that looks on the disk as it did when it was made holds what it was made with: it
    // is read only where its bytes are wanted.
    const QString stamp = CopyStamp(place);
    const bool asMade = recordOurs && !stamp.isEmpty() && record->stamp == stamp;
    CopyOnDisk copy;
    const auto read = [&]() -> bool {
        if (copy.files)
            return true;
        copy = ReadCopy(kind, place);
        if (!copy.exists || copy.files)
            return true;
        // A copy that cannot be read is neither replaced nor stored.
        zave::log::Warning("the working copy " + place.string() + " is left as it is: " + copy.why.toStdString());
        told.push_back(FormatResourceString(kCopyNotStoredText, copy.why.toStdString().c_str()));
        return false;
    };
    std::optional<QString> copyDigest;
    if (asMade) {
        copy.exists = true;
        copyDigest = record->digest;
    } else {
        if (!read())
            return;
        if (copy.files)
            copyDigest = KindDigestOf(*copy.files);
    }
    // The database's history is asked only where the copy is the study's own and not in step.
    const bool historyHoldsMade = recordOurs && copyDigest && *copyDigest != stored.digest &&
                                  record->made != stored.version &&
                                  StudySideHistoryHolds(m_Database, id, mark, kind, record->made);
    TCopyStep step =
        DecideWorkingCopy(record, mark, copyDigest, stored, historyHoldsMade, m_SideDataImported, beforeReading);
    // Findings of the study's own copy take the place of a blank form another workstation stored,
    // unasked.
    const auto blankForm = [this](const SideFiles& theirs) { return IsBlankFindings(theirs); };
    const bool overBlank = step.step == Step::SetAside && !step.notTheStudys && kind == StudySideKind::Findings &&
                           IsBlankFindings(ReadStudySideKind(m_Database, id, mark, kind));
    if (overBlank)
        step.step = Step::TakeIn;
    if (step.step == Step::Leave) {
        m_CopiesLeft.insert(kind);
        return;
    }
    m_CopiesLeft.erase(kind);
    // From here the copy follows the database: what this workstation knows of the kind starts
    // from the book's line of it.
    const TSideVersions versions = held != m_SideVersions.end() ? held->second
                                   : recordOurs                 ? static_cast<const TSideVersions&>(*record)
                                                                : TSideVersions();
    const auto inStep = [&](const TSideVersions& now, const QString& digest, const SideFiles* files) {
        m_SideVersions[kind] = now;
        m_SideCopy[kind] = digest;
        RecordCopy(kind, true);
        if (keptNow && files)
            *keptNow = *files;
    };
    // The copy only showed another workstation's version: nothing of it is called this
    // workstation's.
    const bool heldOnly = !step.changed && WrittenElsewhere(versions.made);
    // What the copy knows once it holds what the database keeps: that version's history, and, for
    // the study's own copy, what it knew before: the versions its own was written over, and its
    // own where this workstation wrote over it (a copy kept aside with changes made here).
    const auto storedVersions = [&] {
        if (stored.version == versions.made)
            return versions;
        TSideVersions now = StudySideVersionsOf(m_Database, id, mark, kind, stored);
        if (recordOurs)
            now.Keep(versions.lineage, !step.changed);
        return now;
    };
    const auto placeStored = [&]() -> bool {
        try {
            const SideFiles files = stored.digest.isEmpty() ? SideFiles() : ReadStudySideKind(m_Database, id, mark, kind);
            const TSideVersions now = storedVersions();
            PlaceCopy(kind, place, files);
            inStep(now, stored.digest, &files);
            return true;
        } catch (const CDBException& e) {
            told.push_back(FormatResourceString(kCopyNotCheckedText, PartName(kind).c_str(), e.m_strError.toStdString().c_str()));
        } catch (const std::exception& e) {
            zave::log::Error("the study's file " + place.string() + " is not written: " + e.what());
            told.push_back(FormatResourceString(kSideFileNotWrittenText, zave::paths::WholePath(place).string().c_str(),
                                                e.what()));
        }
        return false;
    };
    const auto setAside = [&](UINT text) {
        if (KeepCopyAside(kind, id, place, text, told))
            placeStored();
    };
    switch (step.step) {
    case Step::Keep: {
        // The bytes the caller wants, from the copy, which holds what the database keeps.
        if (keptNow && !read())
            return;
        const SideFiles files = copy.files.value_or(SideFiles());
        try {
            inStep(storedVersions(), stored.digest, &files);
        } catch (const CDBException& e) {
            told.push_back(FormatResourceString(kCopyNotCheckedText, PartName(kind).c_str(), e.m_strError.toStdString().c_str()));
        }
        return;
    }
    case Step::Place:
    case Step::Replace:
        placeStored();
        return;
    case Step::SetAside:
        setAside(step.notTheStudys               ? kCopyNotTheStudysText
                 : step.by != SideStoredBy::Apart ? kCopyBothChangedText
                 : heldOnly                       ? kCopyHeldApartText
                                                  : kCopyApartText);
        // Why the copy is not the study's, where a copied book is: once, with where that book lies.
        // Where this run's id is not kept, the start told why instead.
        if (step.lineOfAnotherBook && !WorkstationIdNotKept()) {
            const std::string place = zave::paths::WholePath(CWorkingCopyBook::DefaultFile()).string();
            const std::string book = FormatResourceString(kBookOfAnotherText, place.c_str()) + " " +
                                     FormatResourceString(kBookOfAnotherWhyText);
            if (std::find(told.begin(), told.end(), book) == told.end())
                told.push_back(book);
        }
        return;
    case Step::TakeIn: {
        if (!mayStore) {
            // A print writes nothing: what the copy holds waits for the study's save, which stores
            // it; told once for each version the database keeps.
            SetStudyChanged(TRUE);
            if (!m_Held.MeetSideLack(kind, stored.version))
                return;
            zave::log::Warning("the database does not keep the " + StudySideKindName(kind).toStdString() + " of study " +
                               std::to_string(id) + " as this workstation holds them; the study's save stores them");
            told.push_back(FormatResourceString(kSideHeldNotStoredText, PartName(kind).c_str(), id, HeldStudyNamed().c_str()));
            return;
        }
        if (!read() || !copy.files)
            return;
        // Another workstation holds the study's row: what this operation was to store waits for
        // the next save, without waiting out the bound again nor saying so twice.
        TSideStore outcome;
        if (m_StudyHeldNow)
            outcome.error = CZaveDatabase::RowHeldText();
        else
            outcome = StoreStudySideKind(m_Database, id, mark, m_Held.KnownVersions(), kind, *copy.files, versions,
                                         !step.changed, nullptr,
                                         overBlank ? blankForm : std::function<bool(const SideFiles&)>());
        switch (outcome.result) {
        case TSideStore::Result::Stored:
        case TSideStore::Result::Unchanged:
            inStep(outcome.now, *copyDigest, &*copy.files);
            if (outcome.result == TSideStore::Result::Stored)
                told.push_back(FormatResourceString(outcome.by != SideStoredBy::Earlier ? kCopyTakenInText
                                                    : heldOnly                         ? kDatabaseOlderThanShownText
                                                                                       : kDatabaseOlderText,
                                                    PartName(kind).c_str(), id));
            return;
        case TSideStore::Result::TheirsChanged:
            setAside(outcome.by != SideStoredBy::Apart ? kCopyBothChangedText
                     : heldOnly                        ? kCopyHeldApartText
                                                       : kCopyApartText);
            return;
        case TSideStore::Result::NotOurs:
        case TSideStore::Result::Failed:
            // The copy stays as it is, counted as changed here: the study's next save stores it.
            try {
                m_SideVersions[kind] = storedVersions();
                m_SideCopy[kind] = stored.digest;
            } catch (const CDBException&) {
                m_SideVersions.erase(kind);
                m_SideCopy.erase(kind);
            }
            SetStudyChanged(TRUE);
            if (m_StudyHeldNow)
                return;
            m_StudyHeldNow = outcome.error == CZaveDatabase::RowHeldText();
            // The reason goes inside a sentence of the message: its own full stop would be doubled.
            QString why = outcome.result == TSideStore::Result::NotOurs && outcome.error.isEmpty()
                              ? QString::fromStdString(FormatResourceString(kStudyNotInDatabaseReason))
                              : outcome.error;
            if (why.endsWith(u'.'))
                why.chop(1);
            told.push_back(FormatResourceString(
                kCopyLeftForSaveText, (zave::paths::WholePath(place).string() + ": " + why.toStdString()).c_str()));
            return;
        }
        return;
    }
    case Step::Leave: return;
    }
}

void CMervaneDoc::TakeOtherParts(const std::map<StudySideKind, SideFiles>& ours)
{
    // Each working copy holds this workstation's version as the save collected it, is kept aside
    // with it, and takes the other workstation's in its place; the marks and measured beats the
    // study shows come from it.
    std::map<StudySideKind, std::optional<SideFiles>> taken;
    BookHold hold(*this);
    for (const auto& [kind, files] : ours) {
        const fs::path place = WorkingCopyOf(kind, m_StudyId);
        try {
            PlaceCopy(kind, place, files);
            if (!KeepCopyAside(kind, m_StudyId, place, kCopyBothChangedText, m_NotWritten))
                continue;
            const StudySideVersions stored = ReadStudySideVersions(m_Database, m_StudyId, QString::fromStdString(m_StudyMark));
            BringCopyInStep(kind, StoredKind(stored, kind), false, true, m_NotWritten,
                            kind == StudySideKind::Marks || kind == StudySideKind::Measurements ? &taken[kind] : nullptr);
        } catch (const std::exception& e) {
            TellNotWritten(place, e.what());
        }
    }
    std::string unread;
    LoadMarksAndMeasurements(taken, unread);
    if (!unread.empty())
        m_NotWritten.push_back(FormatResourceString(kTakenBeatsUnreadText, m_StudyId, unread.c_str()));
}

void CMervaneDoc::TellAll(const std::vector<std::string>& told)
{
    if (told.empty())
        return;
    if (m_CollectingNotWritten) {
        m_NotWritten.insert(m_NotWritten.end(), told.begin(), told.end());
        return;
    }
    std::string text;
    for (const std::string& line : told)
        text += (text.empty() ? "" : "\n\n") + line;
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

std::optional<QString> CMervaneDoc::RefreshWorkingCopy(StudySideKind kind, bool mayStore, std::vector<std::string>* toldInto)
{
    // A study the database no longer holds keeps nothing there to bring its copies in step with:
    // that is told of the study as a whole.
    if (m_StudyId <= 0 || m_StudyMark.empty() || (!mayStore && m_Held.NotUnderItsNumber()))
        return std::nullopt;
    std::vector<std::string> told;
    std::optional<QString> version;
    m_StudyHeldNow = false;
    BookHold hold(*this);
    try {
        // Only the versions, while nothing changed.
        const TSideStored stored =
            StoredKind(ReadStudySideVersions(m_Database, m_StudyId, QString::fromStdString(m_StudyMark)), kind);
        version = stored.version;
        BringCopyInStep(kind, stored, true, mayStore, told);
    } catch (const CDBException& e) {
        zave::log::Warning("the working copy of the " + StudySideKindName(kind).toStdString() + " of study " +
                           std::to_string(m_StudyId) + " is not checked: " + e.m_strError.toStdString());
        told.push_back(FormatResourceString(kCopyNotCheckedText, PartName(kind).c_str(), e.m_strError.toStdString().c_str()));
    }
    if (toldInto)
        toldInto->insert(toldInto->end(), told.begin(), told.end());
    else
        TellAll(told);
    return version;
}

void CMervaneDoc::TellNotWritten(const fs::path& file, const std::string& why)
{
    zave::log::Error("the study's file " + file.string() + " is not written: " + why);
    std::string text =
        FormatResourceString(kSideFileNotWrittenText, zave::paths::WholePath(file).string().c_str(), why.c_str());
    if (m_CollectingNotWritten)
        m_NotWritten.push_back(std::move(text));
    else
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}
