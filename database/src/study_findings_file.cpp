// The findings file of a new study under a temporary report id until its first save.

#include "zave/database/study_findings_file.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <cerrno>
#include <cstring>
#include <string>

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

zave::core::StudySideFile CStudyFindingsFiles::SideFileOf(int reportId) const
{
    const std::string stem = std::to_string(reportId);
    return zave::core::StudySideFile(PathOf(reportId), [folder = m_Folder, stem](int k) {
        return folder / (stem + "-old-" + std::to_string(k) + ".txt");
    });
}

bool CStudyFindingsFiles::StudySaved(int studyId, const std::string& mark,
                                     std::vector<zave::core::SideFileKeptAside>* kept, QString* error)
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
    // The id's place becomes the study's first: whatever lies there is another study's, and is
    // kept aside.
    zave::core::StudySideFile target = SideFileOf(studyId);
    std::string why;
    if (!target.Claim(mark, zave::core::UnrecordedFile::AnotherStudys, kept, &why))
        return failed(QString::fromStdString(why));
    if (!zave::paths::RenameNoReplace(temporary, target.Path()))
        return failed(QStringLiteral("cannot move to %1: %2")
                          .arg(QString::fromStdString(target.Path().string()), QString::fromLocal8Bit(std::strerror(errno))));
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
