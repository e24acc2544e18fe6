// The working copies of what studies keep beside their rows.

#include "zave/database/working_copy.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

// A file's length, time of change in nanoseconds and inode: a file written again under a new
// name and renamed into place, as every copy here is, has another inode whenever it is written.
QString FileStamp(const std::filesystem::path& file, std::error_code& ec)
{
    struct ::stat status {};
    if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        ec = std::error_code(errno ? errno : EINVAL, std::generic_category());
        return QString();
    }
    const qint64 changed = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return QString::number(qint64(status.st_size)) + u'-' + QString::number(changed) + u'-' +
           QString::number(quint64(status.st_ino));
}

}  // namespace

TCopyStep DecideWorkingCopy(const std::optional<TWorkingCopy>& record, const QString& studyMark,
                            const std::optional<QString>& copy, const TSideStored& stored, bool historyHoldsMade,
                            bool importDone, bool beforeReading)
{
    using Step = TCopyStep::Step;
    if (!copy)
        return {stored.digest.isEmpty() ? Step::Keep : Step::Place};
    if (*copy == stored.digest)
        return {Step::Keep};
    if (!importDone)
        return {Step::Leave};
    // Only a copy this workstation made for this very study is known to be the study's.
    if (!record || studyMark.isEmpty() || record->studyMark != studyMark)
        return {Step::SetAside, SideStoredBy::Made, false, true};
    const bool changed = *copy != record->digest;
    // A line another workstation's book wrote names the bytes a version holds; what else the
    // copy holds may come from anywhere.
    if (changed && !record->MadeHere())
        return {Step::SetAside, SideStoredBy::Made, false, true, true};
    const SideStoredBy by = ClassifyStored(*record, stored, historyHoldsMade);
    // Changed here, left for its own store.
    if (changed && beforeReading)
        return {Step::Leave, by, true};
    switch (DecideSideAction(by, changed)) {
    case SideAction::TakeTheirs: return {Step::Replace, by, false};
    case SideAction::StoreOurs:
    case SideAction::StoreAgain: return {Step::TakeIn, by, changed};
    case SideAction::KeepBoth: break;
    }
    // Which came first cannot be shown, or both were written over the copy's version: both are
    // kept, the database's where it is.
    return {Step::SetAside, by, changed};
}

bool TWorkingCopy::MadeHere() const
{
    return workstation.isEmpty() || workstation == ThisWorkstation();
}

QString CopyStamp(const std::filesystem::path& place)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(place, ec);
    if (ec || !fs::exists(status))
        return QString();
    if (fs::is_regular_file(status)) {
        const QString stamp = FileStamp(place, ec);
        return ec ? QString() : stamp;
    }
    if (!fs::is_directory(status))
        return QString();
    // A folder by its files' names with their stamps, in the order of their names.
    std::vector<std::pair<std::string, QString>> entries;
    for (fs::recursive_directory_iterator it(place, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status entry = it->symlink_status(ec);
        if (ec)
            break;
        if (fs::is_directory(entry))
            continue;
        const QString stamp = FileStamp(it->path(), ec);
        if (ec)
            break;
        entries.emplace_back(it->path().lexically_relative(place).generic_string(), stamp);
    }
    if (ec)
        return QString();
    std::sort(entries.begin(), entries.end());
    QByteArray listing;
    for (const auto& [name, stamp] : entries)
        listing += QByteArray::fromStdString(name) + '\0' + stamp.toLatin1() + '\n';
    return QString::fromLatin1(QCryptographicHash::hash(listing, QCryptographicHash::Sha1).toHex());
}
