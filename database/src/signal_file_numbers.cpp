// The numbers given to signal files. Several workstations may save into one data folder, each
// with a counter of its own (`Last_FileName`), and a copy of the database or of the folder put
// back names files that later saves replaced and the start set aside: a number is given once, to
// one recording, so that a file of one name holds the same bytes wherever it is and whichever
// copy names it. The folder records the highest number given, where a database put back cannot
// take it back.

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
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The highest number a save gives: eight digits.
constexpr int kHighestGiven = 99999999;

const QString kUpTo = QStringLiteral("up-to-");

// The number of a signal file's name in the data folder or in the set-aside folder, with what
// a save, a bring-back or setting aside put after it (".previous", ".2", ...): none for any
// other name, nor for a number no save gives.
std::optional<int> NumberOfName(const QString& fileName, const QString& prefix)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d{8,10})(\..*)?$)"));
    if (!fileName.startsWith(prefix))
        return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(fileName.mid(prefix.size()));
    if (!match.hasMatch())
        return std::nullopt;
    const qlonglong number = match.captured(1).toLongLong();
    if (number > kHighestGiven)
        return std::nullopt;
    return static_cast<int>(number);
}

// The highest number of the names in `folder`, 0 for none or for a folder that is not there;
// nothing, with the reason in `unreadable`, where the folder cannot be read: the numbers it
// holds are then unknown, and a number given could be one of them.
std::optional<int> HighestNumberIn(const fs::path& folder, const QString& prefix, QString& unreadable)
{
    int highest = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (const std::optional<int> number =
                NumberOfName(QString::fromStdString(it->path().filename().string()), prefix))
            highest = std::max(highest, *number);
    }
    if (ec && ec != std::errc::no_such_file_or_directory) {
        zave::log::Warning("the folder " + folder.string() + " could not be read for the numbers of its files: " +
                           ec.message());
        unreadable = dbtext::Text(dbtext::kNumbersNotReadable,
                                  QString::fromStdString(zave::paths::WholePath(folder).string()),
                                  QString::fromStdString(ec.message()));
        return std::nullopt;
    }
    return highest;
}

// The highest number the rows of the database name.
int HighestNumberNamed(CZaveDatabase& db)
{
    const StatementResult last = db.Execute(QStringLiteral("GetHighestSignalFileName"));
    const QString name = last.rows.empty() ? QString() : last.rows.front().value(0).toString();
    if (name.isEmpty())
        return 0;
    if (const std::optional<int> number = NumberOfName(name, QString()))
        return *number;
    // A row of eight characters that are not all digits sorts among them: every name is read.
    int highest = 0;
    for (const QVariantList& row : db.Execute(QStringLiteral("GetAllSignalFileNames")).rows) {
        const QString named = row.value(0).toString();
        if (IsSignalFileName(named))
            highest = std::max(highest, NumberOfName(named, QString()).value_or(0));
    }
    return highest;
}

// The entries of the record of the numbers given, with their numbers.
std::vector<std::pair<int, fs::path>> RecordEntries(const fs::path& record)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^up-to-(\d{8})$)"));
    std::vector<std::pair<int, fs::path>> entries;
    std::error_code ec;
    for (fs::directory_iterator it(record, ec), end; !ec && it != end; it.increment(ec)) {
        const QRegularExpressionMatch match = pattern.match(QString::fromStdString(it->path().filename().string()));
        if (match.hasMatch())
            entries.emplace_back(match.captured(1).toInt(), it->path());
    }
    return entries;
}

}  // namespace

std::optional<int> HighestNumberGiven(const fs::path& folder)
{
    std::optional<int> highest;
    for (const auto& [number, entry] : RecordEntries(folder / kNumbersGivenFolder))
        highest = std::max(highest.value_or(0), number);
    return highest;
}

QString RecordNumbersGiven(const fs::path& folder, int last)
{
    // Each raise is a name of its own: two workstations raising it at once each add theirs, and
    // an entry goes only once a higher one is there, so what it holds never goes down.
    if (HighestNumberGiven(folder).value_or(0) >= last)
        return {};
    const fs::path record = folder / kNumbersGivenFolder;
    const fs::path entry = record / (kUpTo + SignalFileName(last)).toStdString();
    const auto failed = [&](const std::string& why) {
        return dbtext::Text(dbtext::kNumbersGivenNotRecorded,
                            QString::fromStdString(zave::paths::WholePath(record).string()), QString::fromStdString(why));
    };
    std::error_code ec;
    fs::create_directories(record, ec);
    const int fd = ::open(entry.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return failed(std::generic_category().message(errno));
    ::close(fd);
    // On the disk before any file takes one of the numbers.
    if (!SyncFolder(record) || !SyncFolder(folder))
        return failed(std::generic_category().message(errno));
    zave::database::SaveStep();
    for (const auto& [number, lower] : RecordEntries(record)) {
        if (number >= last)
            continue;
        fs::remove(lower, ec);
        zave::database::SaveStep();
    }
    return {};
}

bool SyncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

std::optional<int> FirstUnusedSignalFileNumber(CZaveDatabase& db, QString& unreadable)
{
    const SignalPlace place = ReadSignalPlace();
    // Without a record (the folder's first save by this version, or a record lost) the folder's
    // own files show the numbers given before.
    const std::optional<int> recorded = HighestNumberGiven(place.folder);
    const std::optional<int> inFolder = recorded ? recorded : HighestNumberIn(place.folder, place.prefix, unreadable);
    const std::optional<int> setAside = HighestNumberIn(place.folder / kSetAsideFolder, place.prefix, unreadable);
    if (!inFolder || !setAside)
        return std::nullopt;
    return std::max({*inFolder, *setAside, HighestNumberNamed(db)}) + 1;
}
