// The book of the working copies this workstation made.

#include "zave/database/working_copy_book.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr qint64 kLongestBook = 64 * 1024 * 1024;  // far more than years of copies write
constexpr int kLongestText = 128;                 // a mark is a UUID, a version a 64-digit digest

bool IsToken(const QString& text)
{
    if (text.isEmpty() || text.size() > kLongestText)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-';
    });
}

QString VersionText(const QString& version) { return version.isEmpty() ? QStringLiteral("-") : version; }

const QString kStampPrefix = QStringLiteral("at-");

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
QString VersionOf(const QString& text) { return text == QStringLiteral("-") ? QString() : text; }

}  // namespace

TCopyStep DecideWorkingCopy(const std::optional<TWorkingCopy>& record, const QString& studyMark,
                            const std::optional<QString>& copy, const QString& stored, bool importDone,
                            bool beforeReading)
{
    using Step = TCopyStep::Step;
    if (!copy)
        return {stored.isEmpty() ? Step::Keep : Step::Place};
    if (*copy == stored)
        return {Step::Keep};
    if (!importDone)
        return {Step::Leave};
    // Only a copy this workstation made for this very study is known to be the study's.
    if (!record || studyMark.isEmpty() || record->studyMark != studyMark)
        return {Step::SetAside};
    // The database keeps nothing of what the copy was made from: it was brought back from a
    // copy of itself taken before that was stored (no workstation ever stores a kind as nothing).
    const bool older = stored.isEmpty() || (record->Saw(stored) && stored != record->made);
    if (*copy == record->made) {
        if (older)
            return {Step::TakeIn, true};
        return {Step::Replace};
    }
    // Changed here since it was made.
    if (beforeReading)
        return {Step::Leave};
    if (stored == record->made || older)
        return {Step::TakeIn, older};
    return {Step::SetAside, false, true};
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

std::filesystem::path CWorkingCopyBook::DefaultFile()
{
    return zave::paths::DataRoot() / "working-copies";
}

CWorkingCopyBook::CWorkingCopyBook(std::filesystem::path file) : m_File(std::move(file))
{
    QFile in(QString::fromStdString(m_File.string()));
    if (!in.exists())
        return;
    if (!in.open(QIODevice::ReadOnly) || in.size() > kLongestBook) {
        zave::log::Warning("the book of working copies " + m_File.string() +
                           " cannot be read: the copies it names are taken as not made here");
        return;
    }
    int unread = 0;
    for (const QByteArray& line : in.readAll().split('\n')) {
        const QStringList parts = QString::fromLatin1(line.trimmed()).split(u' ', Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        bool number = false;
        const int id = parts.size() >= 4 ? parts[1].toInt(&number) : 0;
        const std::optional<StudySideKind> kind = parts.size() >= 4 ? StudySideKindNamed(parts[0]) : std::nullopt;
        const bool good = kind && number && id > 0 &&
                          std::all_of(parts.begin() + 2, parts.end(), [](const QString& p) { return IsToken(p); });
        if (!good) {
            ++unread;
            continue;
        }
        TWorkingCopy copy;
        copy.studyMark = parts[2];
        copy.made = VersionOf(parts[3]);
        qsizetype next = 4;
        if (next < parts.size() && parts[next].startsWith(kStampPrefix))
            copy.stamp = parts[next++].mid(kStampPrefix.size());
        for (qsizetype i = next; i < parts.size(); ++i)
            copy.See(VersionOf(parts[i]));
        m_Copies[{*kind, id}] = std::move(copy);
    }
    if (unread > 0)
        zave::log::Warning(std::to_string(unread) + " lines of the book of working copies " + m_File.string() +
                           " cannot be read: the copies they name are taken as not made here");
}

std::optional<TWorkingCopy> CWorkingCopyBook::Find(StudySideKind kind, int studyId) const
{
    const auto at = m_Copies.find({kind, studyId});
    if (at == m_Copies.end())
        return std::nullopt;
    return at->second;
}

void CWorkingCopyBook::Record(StudySideKind kind, int studyId, const TWorkingCopy& copy)
{
    TWorkingCopy& kept = m_Copies[{kind, studyId}];
    if (kept == copy)
        return;
    kept = copy;
    Write();
}

void CWorkingCopyBook::Forget(StudySideKind kind, int studyId)
{
    if (m_Copies.erase({kind, studyId}) > 0)
        Write();
}

void CWorkingCopyBook::Change(const std::map<Key, TWorkingCopy>& record, const std::vector<Key>& forget)
{
    bool changed = false;
    for (const Key& key : forget)
        changed = m_Copies.erase(key) > 0 || changed;
    for (const auto& [key, copy] : record) {
        TWorkingCopy& kept = m_Copies[key];
        changed = changed || !(kept == copy);
        kept = copy;
    }
    if (changed)
        Write();
}

void CWorkingCopyBook::Flush()
{
    if (!m_Dirty)
        return;
    m_Deferred = false;
    Write();
}

void CWorkingCopyBook::Write()
{
    if (m_Deferred) {
        m_Dirty = true;
        return;
    }
    QByteArray text;
    for (const auto& [key, copy] : m_Copies) {
        // A mark that is no token (none: a study never stored) has no line.
        if (!IsToken(copy.studyMark))
            continue;
        QString line = StudySideKindName(key.first) + u' ' + QString::number(key.second) + u' ' + copy.studyMark +
                       u' ' + VersionText(copy.made);
        if (IsToken(copy.stamp))
            line += u' ' + kStampPrefix + copy.stamp;
        for (const QString& version : copy.seen)
            line += u' ' + VersionText(version);
        text += line.toLatin1() + '\n';
    }
    std::error_code ec;
    std::filesystem::create_directories(m_File.parent_path(), ec);
    zave::paths::WriteFileAtomically(m_File, std::string_view(text.constData(), std::size_t(text.size())));
    m_Dirty = false;
}
