// The findings file of a new study under a temporary report id until its first save.

#include "zave/database/study_findings_file.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStub = "[Laudo]\r\nSave=No\r\n";
// Far more than a workstation ever leaves behind; a bound for the search only.
constexpr int kMaxTemporaryIds = 100000;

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
    std::error_code ec;
    if (!fs::exists(temporary, ec)) {
        m_Pending.reset();
        return true;
    }
    // What lies under the id is a working copy of another history of the database: the
    // database keeps what is stored.
    fs::rename(temporary, PathOf(studyId), ec);
    if (ec)
        return failed(QStringLiteral("cannot move to %1: %2")
                          .arg(QString::fromStdString(PathOf(studyId).string()), QString::fromStdString(ec.message())));
    m_Pending.reset();
    return true;
}

void CStudyFindingsFiles::AbandonNewStudy()
{
    if (!m_Pending)
        return;
    std::error_code ec;
    fs::remove(PathOf(*m_Pending), ec);
    m_Pending.reset();
}
