// What the study keeps beside its rows: gathered for its save, written as working copies from the
// database, and stored when the report editor or the late-potential analysis has written it.

#include "zave/document/mervane_doc.h"

#include "zave/document/study_marks.h"

#include "zave/database/study_side_import.h"
#include "zave/signal/measurements_file.h"

#include "zave/docview/app.h"

#include <zave/log.h>
#include <zave/paths.h>

#include <QDateTime>

#include <fstream>
#include <sstream>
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

// The working copy of one kind at `place`: its one file, or (the late potentials) a folder of its
// files; none when the kind keeps nothing. A write that fails throws.
void PlaceCopy(StudySideKind kind, const fs::path& place, const SideFiles* files)
{
    if (!files || files->empty()) {
        fs::remove_all(place);
        return;
    }
    if (kind == StudySideKind::LatePotentials) {
        WriteFolder(place, *files);
        return;
    }
    fs::create_directories(place.parent_path());
    const QByteArray& bytes = files->begin()->second;
    zave::paths::WriteFileAtomically(place, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

QString Stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

}  // namespace

StudySideData CMervaneDoc::CollectSideData()
{
    StudySideData side;
    // A working copy there that cannot be read is not stored: the save's message says so, and
    // the database keeps what it kept of that kind.
    const auto unread = [this](const QString& why) {
        zave::log::Error("a working copy is not stored: " + why.toStdString());
        m_NotWritten.push_back(FormatResourceString(kCopyNotStoredText, why.toStdString().c_str()));
    };
    QString why;
    const fs::path findings = m_ReportId != 0 ? FindingsFilePath(m_ReportId) : fs::path();
    if (std::error_code ec; !findings.empty() && fs::exists(findings, ec)) {
        if (const std::optional<QByteArray> bytes = ReadSideFile(findings, &why))
            side[StudySideKind::Findings] = {{QString(), *bytes}};
        else
            unread(why);
    }
    // As the save wrote them to their files before: not for a stored study opened without its
    // measured beats.
    if (!m_StoredStudy || m_MeasurementsLoaded) {
        const std::string marks = zave::marks::EncodeMarks(GetMarks());
        side[StudySideKind::Marks] = {{QString(), QByteArray::fromStdString(marks)}};
        if (m_SignalAnalizer)
            side[StudySideKind::Measurements] = {
                {QString(), QByteArray::fromStdString(m_SignalAnalizer->EncodedMeasurements())}};
    }
    const fs::path ptv = m_Ptv.RecordingFolder();
    if (std::error_code ec; !ptv.empty() && (m_StudyId <= 0 || ptv == m_PtvWorkingFolder) && fs::exists(ptv, ec)) {
        if (std::optional<SideFiles> files = ReadSideFolder(ptv, &why))
            side[StudySideKind::LatePotentials] = std::move(*files);
        else
            unread(why);
    }
    return side;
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

void CMervaneDoc::WriteWorkingCopies(int studyId, const StudySideData& side)
{
    for (StudySideKind kind : kStudySideKinds) {
        const fs::path place = WorkingCopyOf(kind, studyId);
        const auto at = side.find(kind);
        const SideFiles* files = at == side.end() ? nullptr : &at->second;
        // Until this workstation's folders are taken into the database, what lies there may be
        // the study's own and is left as it is.
        if (std::error_code ec; !m_SideDataImported && fs::exists(place, ec))
            continue;
        try {
            PlaceCopy(kind, place, files);
            if (kind == StudySideKind::LatePotentials && files)
                m_PtvWorkingFolder = place;
        } catch (const std::exception& e) {
            TellNotWritten(place, e.what());
        }
    }
}

void CMervaneDoc::TellNotWritten(const fs::path& file, const std::string& why)
{
    zave::log::Error("the study's file " + file.string() + " is not written: " + why);
    std::string text = FormatResourceString(kSideFileNotWrittenText, file.string().c_str(), why.c_str());
    if (m_CollectingNotWritten)
        m_NotWritten.push_back(std::move(text));
    else
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void CMervaneDoc::StoreEditedFindings()
{
    // A new study's findings are stored with its first save.
    if (m_ReportId <= 0 || m_ReportId != m_StudyId || m_StudyMark.empty())
        return;
    const fs::path file = FindingsFilePath(m_ReportId);
    if (std::error_code ec; !fs::exists(file, ec))
        return;
    QString why;
    const std::optional<QByteArray> bytes = ReadSideFile(file, &why);
    if (!bytes) {
        // Its next save tries again, and says so when it cannot either.
        SetStudyChanged(TRUE);
        AfxMessageBox(FormatResourceString(kCopyNotStoredText, why.toStdString().c_str()), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    StoreSideKindNow(StudySideKind::Findings, {{QString(), *bytes}}, file,
                     file.parent_path() / (std::to_string(m_ReportId) + "-here-" + Stamp().toStdString() + ".txt"));
}

void CMervaneDoc::LatePotentialsAnalysed(int studyId)
{
    zave::log::Info("the late-potential analysis of study " + std::to_string(studyId) + " has ended");
    // One that ended after the study it was started for gave way to another keeps its files in
    // that study's folder, which its next opening replaces: the analysis is run again then.
    if (studyId <= 0 || studyId != m_StudyId || m_StudyMark.empty())
        return;
    const fs::path folder = zave::analysis::PtvRecording::StudyFolder(studyId);
    QString why;
    const std::optional<SideFiles> files = ReadSideFolder(folder, &why);
    if (!files) {
        zave::log::Warning("the late-potential folder " + folder.string() + " is not stored: " + why.toStdString());
        SetStudyChanged(TRUE);
        AfxMessageBox(FormatResourceString(kCopyNotStoredText, why.toStdString().c_str()), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    StoreSideKindNow(StudySideKind::LatePotentials, *files, folder, folder.string() + "-here-" + Stamp().toStdString());
}

void CMervaneDoc::StoreSideKindNow(StudySideKind kind, const SideFiles& ours, const fs::path& workingCopy,
                                   const fs::path& keptAs)
{
    const SideDigests base = m_SideBase.count(kind) ? m_SideBase[kind] : SideDigests();
    // Unchanged since the working copy was made: nothing to store.
    if (DigestsOf(ours) == base)
        return;
    const bool findings = kind == StudySideKind::Findings;
    const TSideStore stored = StoreStudySideKind(m_Database, m_StudyId, QString::fromStdString(m_StudyMark),
                                                 m_KnownVersions, kind, ours, base);
    if (!stored.newVersion.isEmpty() && stored.versionWasKnown)
        m_KnownVersions.insert(stored.newVersion);
    switch (stored.result) {
    case TSideStore::Result::Stored:
    case TSideStore::Result::Unchanged:
        m_SideBase[kind] = DigestsOf(ours);
        return;
    case TSideStore::Result::TheirsChanged: {
        // Neither is lost: the database keeps theirs, which the working copy now shows, and ours
        // is kept beside it.
        std::string where = keptAs.string();
        try {
            PlaceCopy(kind, keptAs, &ours);
            // Only this kind's working copy changes: the study's other working copies (the
            // findings the editor and printing read, the late-potential folder) stay as they are.
            PlaceCopy(kind, workingCopy, &stored.theirs);
            if (!findings && !stored.theirs.empty())
                m_PtvWorkingFolder = workingCopy;
            m_SideBase[kind] = DigestsOf(stored.theirs);
        } catch (const std::exception& e) {
            // Then ours stays where it is, and the next save asks before it writes over theirs.
            zave::log::Error("the working copy " + workingCopy.string() + " keeps this workstation's files: " + e.what());
            where = workingCopy.string();
        }
        zave::log::Warning("study " + std::to_string(m_StudyId) + ": another workstation's " +
                           StudySideKindName(kind).toStdString() + " are kept; this one's are in " + where);
        AfxMessageBox(FormatResourceString(findings ? kFindingsTheirsKeptText : kLatePotentialsTheirsKeptText, m_StudyId) +
                          " " + FormatResourceString(kOursKeptInText, where.c_str()),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    case TSideStore::Result::NotOurs:
        // The study's next save stores it anew, with these files.
        SetStudyChanged(TRUE);
        AfxMessageBox(FormatResourceString(findings ? kFindingsNotOursText : kLatePotentialsNotOursText, m_StudyId) + " " +
                          FormatResourceString(kStoredAnewWithThemText),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    case TSideStore::Result::Failed:
        // Closing the study asks before they are lost; its next save stores them.
        SetStudyChanged(TRUE);
        AfxMessageBox(FormatResourceString(findings ? kFindingsNotStoredText : kLatePotentialsNotStoredText,
                                           stored.error.toStdString().c_str()),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
}
