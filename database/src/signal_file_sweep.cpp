// The signal files no row names: the files a committed save replaced, kept in their place for a
// day; setting aside, at start, what no row names once it is that old (those files, and what a
// save left behind when the program was ended before its rows were committed); and bringing a
// file a row names back into its place from where this clinic's disk still keeps it.

#include "zave/database/database_settings.h"
#include "zave/database/pending_sql.h"
#include "zave/database/save_steps.h"
#include "zave/database/signal_files.h"
#include "zave/database/zave_database.h"
#include "database_texts.h"
#include "signal_folder.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <fcntl.h>
#include <unistd.h>

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <chrono>
#include <optional>
#include <set>
#include <vector>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const QString kPrevious = QStringLiteral(".previous");
// A copy a bring-back is writing: "<name>.bringing-back.<process id>", put in place only whole.
const QString kBringingBack = QStringLiteral(".bringing-back.");

// The names the database's rows and the pending statements give to signal files.
std::set<QString> NamedFiles(CZaveDatabase& db)
{
    std::set<QString> names;
    for (const QVariantList& row : db.Execute(QStringLiteral("GetAllSignalFileNames")).rows)
        names.insert(row.value(0).toString());
    bool complete = true;
    const std::vector<std::string> pending = db.PendingFile().ReadAll(&complete);
    for (const std::string& text : pending) {
        const std::optional<PendingRecord> record = DecodePendingRecord(text);
        if (!record || record->marker != PendingMarker::None)
            continue;
        const QString& statement = record->statement;
        if (statement == QStringLiteral("RecordSignalFile") || statement == QStringLiteral("RecordCheckedSignalFile")) {
            if (record->values.size() > 1)
                names.insert(record->values[1].value.toString());
        } else if (statement == QStringLiteral("ReplaceSignalFile")) {
            for (std::size_t i = 1; i < 3 && i < record->values.size(); ++i)
                names.insert(record->values[i].value.toString());
        }
    }
    return names;
}

// A free name in the set-aside folder: the file's own, or with ".2", ".3" ... after it.
fs::path FreePlace(const fs::path& folder, const std::string& name)
{
    fs::path place = folder / name;
    std::error_code ec;
    for (int n = 2; fs::exists(place, ec); ++n)
        place = folder / (name + "." + std::to_string(n));
    return place;
}

// Byte for byte the same (a checksum alone could match by chance).
bool SameBytes(const fs::path& a, const fs::path& b)
{
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second)
        return false;
    std::vector<char> x(1 << 20), y(1 << 20);
    for (;;) {
        first.read(x.data(), std::streamsize(x.size()));
        second.read(y.data(), std::streamsize(y.size()));
        const std::streamsize n = first.gcount();
        if (n != second.gcount() || !std::equal(x.begin(), x.begin() + n, y.begin()))
            return false;
        if (n == 0 || !first || !second)
            return !first.bad() && !second.bad() && first.eof() == second.eof();
    }
}

// A file of its own in its folder, not a link: the sweep reads and removes nothing through a
// link, which may lead out of the data folder or back to the very file it would remove.
bool IsPlainFile(const fs::path& file)
{
    std::error_code ec;
    return fs::symlink_status(file, ec).type() == fs::file_type::regular;
}

// Another file than `file` (not a second name of it) whose bytes are the same: only then does
// `file` hold nothing that is not kept elsewhere. When it cannot be told, it is not another.
bool KeptByAnother(const fs::path& file, const fs::path& other)
{
    if (!IsPlainFile(other))
        return false;
    std::error_code ec;
    const bool same = fs::equivalent(file, other, ec);
    return !same && !ec && SameBytes(file, other);
}

// Removes from the set-aside folder every file whose bytes are kept elsewhere: by a signal file
// a row names (checked byte for byte), or by another file of the folder, which stays. What no
// other file holds is never removed.
std::vector<fs::path> RemoveSetAsideCopies(CZaveDatabase& db, const fs::path& folder, const QString& prefix,
                                           const fs::path& aside)
{
    // A link in the folder's place would lead the removals elsewhere.
    std::error_code folderError;
    if (fs::symlink_status(aside, folderError).type() != fs::file_type::directory)
        return {};
    using Key = std::pair<std::int64_t, std::uint32_t>;
    std::map<Key, std::vector<QString>> stored;
    for (const QVariantList& row : db.Execute(QStringLiteral("GetAllSignalFileChecks")).rows) {
        // A name the reader would refuse names no file of the folder (nor one set aside).
        if (row.size() >= 3 && !row[1].isNull() && !row[2].isNull() && IsSignalFileName(row[0].toString()))
            stored[{row[1].toLongLong(), static_cast<std::uint32_t>(row[2].toLongLong())}].push_back(
                row[0].toString());
    }
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(aside, ec), end; !ec && it != end; it.increment(ec)) {
        if (IsPlainFile(it->path()))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());

    std::map<Key, std::vector<fs::path>> kept;
    std::vector<fs::path> removed;
    for (const fs::path& file : files) {
        const std::optional<signal_file::Check> content = signal_file::CheckOfFile(file);
        if (!content)
            continue;
        const Key key{content->length, content->crc};
        bool elsewhere = false;
        for (const fs::path& other : kept[key])
            elsewhere = elsewhere || KeptByAnother(file, other);
        const auto named = stored.find(key);
        for (std::size_t i = 0; !elsewhere && named != stored.end() && i < named->second.size(); ++i)
            elsewhere = KeptByAnother(file, folder / (prefix + named->second[i]).toStdString());
        if (!elsewhere) {
            kept[key].push_back(file);
            continue;
        }
        std::error_code error;
        if (fs::remove(file, error)) {
            zave::log::Info("the set-aside signal file " + file.string() + " went: its bytes are kept elsewhere");
            removed.push_back(file);
            zave::database::SaveStep();
        }
    }
    return removed;
}

bool OldEnough(const fs::path& file, std::chrono::seconds minimumAge)
{
    std::error_code ec;
    const fs::file_time_type written = fs::last_write_time(file, ec);
    return !ec && fs::file_time_type::clock::now() - written >= minimumAge;
}

}  // namespace

SignalPlace ReadSignalPlace()
{
    const fs::path probe = SignalFilePath(ReadDataDirSetting(), QStringLiteral("0"));
    return {probe.parent_path(), QString::fromStdString(probe.filename().string()).chopped(1)};
}

SetAsideOutcome SetAsideUnnamedSignalFiles(CZaveDatabase& db, std::chrono::seconds minimumAge)
{
    SetAsideOutcome outcome;
    const auto [folder, prefix] = ReadSignalPlace();
    static const QRegularExpression signalName(
        QStringLiteral(R"(^(\d{8,10}|\d{4,10}-\d{4,10})(\.previous|\.bringing-back\.\d+)?$)"));

    std::set<QString> named;
    try {
        named = NamedFiles(db);
    } catch (const std::exception& e) {
        // Without every name nothing can be told apart: nothing moves.
        outcome.error = QStringLiteral("The names of the stored signal files cannot be read: ") +
                        QString::fromLocal8Bit(e.what());
        zave::log::Error(outcome.error.toStdString());
        return outcome;
    }

    std::error_code ec;
    std::vector<fs::path> candidates;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const QString fileName = QString::fromStdString(it->path().filename().string());
        if (fileName.startsWith(prefix) && signalName.match(fileName.mid(prefix.size())).hasMatch())
            candidates.push_back(it->path());
    }
    if (ec && ec != std::errc::no_such_file_or_directory) {
        outcome.error = QStringLiteral("The signal folder %1 cannot be read: %2")
                            .arg(QString::fromStdString(folder.string()), QString::fromStdString(ec.message()));
        zave::log::Error(outcome.error.toStdString());
        return outcome;
    }

    const fs::path aside = folder / kSetAsideFolder;
    auto setAside = [&](const fs::path& file, const std::string& asName) {
        std::error_code error;
        fs::create_directories(aside, error);
        const fs::path place = FreePlace(aside, asName);
        fs::rename(file, place, error);
        if (error) {
            zave::log::Error("the signal file " + file.string() + " could not be set aside: " + error.message());
            return;
        }
        zave::log::Warning("the signal file " + file.string() + ", which no stored study names, was set aside as " +
                           place.string());
        outcome.setAside.push_back(place);
        zave::database::SaveStep();
    };

    for (const fs::path& file : candidates) {
        const QString fileName = QString::fromStdString(file.filename().string());
        if (fileName.contains(kBringingBack)) {
            // A bring-back ended before its copy was whole: the file it copied stays where it was.
            std::error_code error;
            if (OldEnough(file, minimumAge) && fs::remove(file, error))
                zave::log::Info("the unfinished copy " + file.string() + " of a signal file brought back went");
            continue;
        }
        const bool previous = fileName.endsWith(kPrevious);
        const QString name = (previous ? fileName.chopped(kPrevious.size()) : fileName).mid(prefix.size());
        if (!named.count(name)) {
            if (OldEnough(file, minimumAge))
                setAside(file, file.filename().string());
            continue;
        }
        if (!previous)
            continue;
        // An older version moved the stored file here while it saved again and put it back
        // only at the study's next save: the save never finished, so this copy is the stored
        // signal, and the file under the name (if any) is the unfinished save's; it is kept
        // beside the other files set aside.
        const fs::path current = folder / (prefix + name).toStdString();
        std::error_code exists;
        if (fs::exists(current, exists))
            setAside(current, current.filename().string() + ".replaced");
        std::error_code error;
        if (!fs::exists(current, exists)) {
            fs::rename(file, current, error);
            if (error)
                zave::log::Error("the signal file " + file.string() + " could not be put back: " + error.message());
            else
                outcome.restored.push_back(current);
        }
    }
    try {
        outcome.removedCopies = RemoveSetAsideCopies(db, folder, prefix, aside);
    } catch (const CDBException& e) {
        zave::log::Warning("the set-aside folder keeps its copies: " + e.m_strError.toStdString());
    }
    return outcome;
}

void KeepReplacedSignalFiles(const std::vector<QString>& names, const std::function<void()>& afterEach)
{
    const QString dataDir = ReadDataDirSetting();
    const fs::file_time_type now = fs::file_time_type::clock::now();
    for (const QString& name : names) {
        if (!IsSignalFileName(name))
            continue;
        // A link in the folder is no file a save wrote: its target keeps its time.
        const fs::path path = SignalFilePath(dataDir, name);
        std::error_code ec;
        if (IsPlainFile(path))
            fs::last_write_time(path, now, ec);
        if (ec)
            zave::log::Warning("the replaced signal file " + path.string() +
                               " keeps the time it was written, and goes aside once that is old enough: " +
                               ec.message());
        if (afterEach)
            afterEach();
    }
}

namespace {

// What a copy of a file back into its place came to.
enum class CopyOutcome { Brought, AlreadyThere, Failed };

// Copies `from` to `to` through a file of its own beside `to`, checking the bytes against what
// the row records as they are copied; `to` is made only whole and on the disk, and never
// written over. `why` says why it failed.
CopyOutcome CopyBack(const fs::path& from, const fs::path& to, const signal_file::Check& check, QString& why)
{
    // Another workstation may bring back the same file into a shared folder meanwhile.
    const fs::path temp =
        to.string() + kBringingBack.toStdString() + std::to_string(::getpid()) +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
    const auto failed = [&](int error) {
        why = QString::fromStdString(std::generic_category().message(error));
        return CopyOutcome::Failed;
    };
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return failed(errno);
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return failed(error);
    }
    signal_file::Check copied;
    int error = 0;
    std::vector<char> piece(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in, piece.data(), piece.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        for (ssize_t done = 0; done < got && error == 0;) {
            const ssize_t put = ::write(out, piece.data() + done, std::size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                error = put < 0 ? errno : EIO;
            else
                done += put;
        }
        if (error != 0)
            break;
        copied.crc = signal_file::Crc32(piece.data(), std::size_t(got), copied.crc);
        copied.length += got;
    }
    ::close(in);
    if (error == 0 && copied != check) {
        // Changed since it was looked at.
        ::close(out);
        std::error_code ec;
        fs::remove(temp, ec);
        why = dbtext::Text(dbtext::kNotTheRecordedFile, QString::fromStdString(from.string()));
        return CopyOutcome::Failed;
    }
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && error == 0)
        error = errno;
    zave::database::SaveStep();
    if (error == 0 && ::link(temp.c_str(), to.c_str()) != 0) {
        error = errno;
        // A folder without second names (some network shares) takes a rename while the place is free.
        std::error_code ec;
        if (error != EEXIST && !fs::exists(to, ec) && !ec && ::rename(temp.c_str(), to.c_str()) == 0)
            return CopyOutcome::Brought;
    }
    std::error_code ec;
    fs::remove(temp, ec);
    if (error == EEXIST)
        return CopyOutcome::AlreadyThere;
    if (error != 0)
        return failed(error);
    zave::database::SaveStep();
    return CopyOutcome::Brought;
}

// Whether the length word of a file of `size` bytes promises exactly its bytes.
bool LengthWordFits(const fs::path& file, std::uintmax_t size)
{
    std::ifstream in(file, std::ios::binary);
    unsigned char word[4] = {};
    return in.read(reinterpret_cast<char*>(word), sizeof word) &&
           signal_file::LengthWordFitsSize(signal_file::ReadLengthWord(word), size);
}

// The files a bring-back may copy from: those of the set-aside folder, and the signal files of
// the folder that no row names.
struct PlacesToLook {
    std::vector<fs::path> aside;
    std::vector<fs::path> unnamed;
};

PlacesToLook FindPlacesToLook(const SignalPlace& place, const std::set<QString>& named)
{
    PlacesToLook places;
    std::error_code ec;
    const fs::path aside = place.folder / kSetAsideFolder;
    if (fs::symlink_status(aside, ec).type() == fs::file_type::directory) {
        for (fs::directory_iterator it(aside, ec), end; !ec && it != end; it.increment(ec)) {
            if (IsPlainFile(it->path()))
                places.aside.push_back(it->path());
        }
    }
    for (fs::directory_iterator it(place.folder, ec), end; !ec && it != end; it.increment(ec)) {
        const QString fileName = QString::fromStdString(it->path().filename().string());
        if (!fileName.startsWith(place.prefix) || !IsPlainFile(it->path()))
            continue;
        const QString name = fileName.mid(place.prefix.size());
        if (IsSignalFileName(name) && !named.count(name))
            places.unnamed.push_back(it->path());
    }
    std::sort(places.aside.begin(), places.aside.end());
    std::sort(places.unnamed.begin(), places.unnamed.end());
    return places;
}

}  // namespace

SignalBringBack BringBackSignalFiles(CZaveDatabase& db, int studyId)
{
    SignalBringBack outcome;
    const QString dataDir = ReadDataDirSetting();
    struct Missing {
        fs::path path;
        QString name;
        std::optional<signal_file::Check> check;  // none in a row of an earlier version's save
    };
    std::vector<Missing> missing;
    std::set<QString> named;
    try {
        for (const QVariantList& row : db.Execute(QStringLiteral("GetSignalFileChecks"), {studyId}).rows) {
            if (row.size() < 3 || !IsSignalFileName(row[0].toString()))
                continue;
            const fs::path path = SignalFilePath(dataDir, row[0].toString());
            std::error_code ec;
            if (fs::symlink_status(path, ec).type() != fs::file_type::not_found)
                continue;
            Missing& file = missing.emplace_back(Missing{path, row[0].toString(), std::nullopt});
            if (!row[1].isNull() && !row[2].isNull())
                file.check = signal_file::Check{row[1].toLongLong(), static_cast<std::uint32_t>(row[2].toLongLong())};
        }
        if (missing.empty())
            return outcome;
        for (const QVariantList& row : db.Execute(QStringLiteral("GetAllSignalFileNames")).rows)
            named.insert(row.value(0).toString());
    } catch (const CDBException& e) {
        // Reading the study says what became of its signal.
        zave::log::Warning("the signal files of study " + std::to_string(studyId) +
                           " cannot be looked for: " + e.m_strError.toStdString());
        return outcome;
    }

    const SignalPlace place = ReadSignalPlace();
    const PlacesToLook places = FindPlacesToLook(place, named);
    std::map<fs::path, std::optional<signal_file::Check>> contents;  // read once, when the length fits
    for (const Missing& file : missing) {
        // First the set-aside files under its own name (with what setting aside added after it),
        // then the few files no row names, then the other set-aside files, the most.
        const std::string own = (place.prefix + file.name).toStdString();
        std::vector<fs::path> order;
        std::vector<fs::path> otherAside;
        for (const fs::path& candidate : places.aside) {
            const std::string fileName = candidate.filename().string();
            const bool underName = fileName == own || fileName.rfind(own + ".", 0) == 0;
            if (!file.check) {
                // Without the row's length and checksum only a file set aside under the very name
                // can be the row's (with what setting aside added after it): a number names one
                // recording, and the file's own length word says whether it is whole.
                std::error_code ec;
                if (underName && LengthWordFits(candidate, fs::file_size(candidate, ec)) && !ec)
                    order.push_back(candidate);
                continue;
            }
            (underName ? order : otherAside).push_back(candidate);
        }
        if (!file.check && order.size() > 1) {
            // Several recordings under the name (a number an earlier version gave twice): which
            // is the row's cannot be told, and none comes back; they all stay where they are.
            zave::log::Warning("the signal file " + file.path.string() + " of study " + std::to_string(studyId) +
                               " is not brought back: several recordings were set aside under its name");
            outcome.failed.push_back(dbtext::Text(
                dbtext::kSignalNameGivenTwice, QString::fromStdString(zave::paths::WholePath(file.path).string()),
                QString::fromStdString(zave::paths::WholePath(order.front().parent_path()).string())));
            continue;
        }
        if (file.check) {
            order.insert(order.end(), places.unnamed.begin(), places.unnamed.end());
            order.insert(order.end(), otherAside.begin(), otherAside.end());
        }
        QString failure;
        for (const fs::path& candidate : order) {
            std::error_code ec;
            const std::uintmax_t size = fs::file_size(candidate, ec);
            if (ec || (file.check ? size != std::uintmax_t(file.check->length) : !LengthWordFits(candidate, size)))
                continue;
            auto content = contents.find(candidate);
            if (content == contents.end())
                content = contents.emplace(candidate, signal_file::CheckOfFile(candidate)).first;
            if (!content->second || (file.check && content->second != file.check))
                continue;
            QString why;
            const CopyOutcome copied = CopyBack(candidate, file.path, *content->second, why);
            if (copied == CopyOutcome::Failed) {
                // Another file of the same bytes may still serve.
                zave::log::Error("the signal file " + file.path.string() + " could not be brought back from " +
                                 candidate.string() + ": " + why.toStdString());
                failure = dbtext::Text(dbtext::kSignalNotBroughtBack,
                                       QString::fromStdString(zave::paths::WholePath(file.path).string()),
                                       QString::fromStdString(zave::paths::WholePath(candidate).string()), why);
                continue;
            }
            if (copied == CopyOutcome::Brought) {
                zave::log::Warning("the signal file " + file.path.string() + " of study " + std::to_string(studyId) +
                                   " was brought back from " + candidate.string());
                outcome.brought.push_back({zave::paths::WholePath(file.path), zave::paths::WholePath(candidate)});
            }
            failure.clear();
            break;
        }
        if (!failure.isEmpty())
            outcome.failed.push_back(failure);
    }
    return outcome;
}
