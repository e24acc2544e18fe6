// The book of the working copies this workstation made.

#include "zave/database/working_copy_book.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <vector>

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
const QString kDigestPrefix = QStringLiteral("dg-");

QString VersionOf(const QString& text) { return text == QStringLiteral("-") ? QString() : text; }

}  // namespace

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
        // Before a copy's digest was written apart from its version, the version was its digest.
        copy.digest = copy.made;
        if (next < parts.size() && parts[next].startsWith(kDigestPrefix))
            copy.digest = VersionOf(parts[next++].mid(kDigestPrefix.size()));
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
        if (copy.digest != copy.made)
            line += u' ' + kDigestPrefix + VersionText(copy.digest);
        for (const QString& version : copy.seen)
            line += u' ' + VersionText(version);
        text += line.toLatin1() + '\n';
    }
    std::error_code ec;
    std::filesystem::create_directories(m_File.parent_path(), ec);
    zave::paths::WriteFileAtomically(m_File, std::string_view(text.constData(), std::size_t(text.size())));
    m_Dirty = false;
}
