// The findings file of a new study under a temporary report id until its first save.

#include "zave/database/study_findings_file.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStub = "[Laudo]\r\nSave=No\r\n";
// Far more than a workstation ever leaves behind; a bound for the search only.
constexpr int kMaxTemporaryIds = 100000;

// Gives `from` the name `to` unless `to` exists; errno EEXIST then.
bool RenameNoReplace(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link never replaces a name either.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

QString SystemError(const char* what, const fs::path& path, int error)
{
    return QStringLiteral("%1 %2: %3")
        .arg(QString::fromLatin1(what), QString::fromStdString(path.string()),
             QString::fromStdString(std::generic_category().message(error)));
}

}  // namespace

fs::path CStudyFindingsFiles::DefaultFolder()
{
    return zave::paths::MapWindowsPath("c:/laudo/DB");
}

CStudyFindingsFiles::CStudyFindingsFiles(fs::path folder) : m_Folder(std::move(folder)) {}

CStudyFindingsFiles::~CStudyFindingsFiles()
{
    AbandonNewStudy();
}

fs::path CStudyFindingsFiles::PathOf(int reportId) const
{
    return m_Folder / (std::to_string(reportId) + ".txt");
}

std::optional<int> CStudyFindingsFiles::BeginNewStudy(QString* error)
{
    AbandonNewStudy();
    try {
        fs::create_directories(m_Folder);
        for (int id = -1; id >= -kMaxTemporaryIds; --id) {
            // A file already there belongs to another new study (or one a crash left): taken
            // or not, it is never touched.
            if (zave::paths::WriteFileIfAbsent(PathOf(id), kStub)) {
                m_Pending = id;
                return id;
            }
        }
        if (error)
            *error = QStringLiteral("No free temporary name for a findings file in %1")
                         .arg(QString::fromStdString(m_Folder.string()));
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    zave::log::Warning("the findings file of the new study cannot be made" +
                       (error ? ": " + error->toStdString() : std::string()));
    return std::nullopt;
}

bool CStudyFindingsFiles::StudySaved(int studyId, QString* error)
{
    if (!m_Pending)
        return true;
    auto failed = [&](const QString& text) {
        zave::log::Warning("the findings of the new study stay under their temporary name: " + text.toStdString());
        if (error)
            *error = text;
        return false;
    };
    if (studyId <= 0)
        return failed(QStringLiteral("the study has no id"));
    const fs::path temporary = PathOf(*m_Pending);
    const fs::path target = PathOf(studyId);
    std::error_code ec;
    if (!fs::exists(temporary, ec)) {
        m_Pending.reset();
        return true;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (RenameNoReplace(temporary, target)) {
            m_Pending.reset();
            return true;
        }
        if (errno != EEXIST || attempt > 0)
            return failed(SystemError("Cannot move the findings to", target, errno));
        // A file of that id the new study never had: kept beside it under a name of its own.
        bool keptAside = false;
        for (int k = 1; k <= kMaxTemporaryIds && !keptAside; ++k) {
            const fs::path aside = m_Folder / (std::to_string(studyId) + "-old-" + std::to_string(k) + ".txt");
            if (RenameNoReplace(target, aside)) {
                keptAside = true;
                zave::log::Info("the findings file " + target.string() + " found at the first save is kept as " +
                                aside.string());
            } else if (errno == ENOENT) {
                keptAside = true;  // gone meanwhile: nothing to keep
            } else if (errno != EEXIST) {
                return failed(SystemError("Cannot put aside", target, errno));
            }
        }
        if (!keptAside)
            return failed(SystemError("Cannot put aside", target, EEXIST));
    }
    return failed(SystemError("Cannot move the findings to", target, EEXIST));
}

void CStudyFindingsFiles::AbandonNewStudy()
{
    if (!m_Pending)
        return;
    std::error_code ec;
    fs::remove(PathOf(*m_Pending), ec);
    m_Pending.reset();
}
