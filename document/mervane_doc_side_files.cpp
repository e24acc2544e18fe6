// What the study keeps beside the database under its number: the places of its findings, marks,
// measurements and late-potential folder, whose a file there is, the claim of a place before the
// study writes there, and the moves of a study stored anew under another number.

#include "zave/document/mervane_doc.h"

#include "zave/docview/app.h"

#include <zave/log.h>

namespace {

using zave::core::SideFileKeptAside;
using zave::core::SideFileOwner;
using zave::core::StudyFileMove;
using zave::core::StudyFileMoveJournal;
using zave::core::StudySideFile;
using zave::core::UnrecordedFile;

}  // namespace

std::vector<StudySideFile> CMervaneDoc::SideFilesOf(int studyId)
{
    return {m_FindingsFiles.SideFileOf(studyId), StudySideFile(GetMarksFilePath(studyId)),
            StudySideFile(CSignalAnalizer::MeasurementsFile(studyId)),
            StudySideFile(zave::analysis::PtvRecording::StudyFolder(studyId))};
}

bool CMervaneDoc::IsSideFileOf(const std::filesystem::path& file, int number, const std::string& mark) const
{
    switch (StudySideFile::OwnerOf(file, mark)) {
    case SideFileOwner::Study:
        return true;
    case SideFileOwner::Unrecorded:
        return number > 0 && number == m_OpenedWithNumber;
    case SideFileOwner::Absent:
    case SideFileOwner::Other:
        break;
    }
    return false;
}

bool CMervaneDoc::AreFindingsOwn() const
{
    // A new study's findings lie under a temporary id of its own until its first save.
    if (m_ReportId < 0)
        return true;
    return m_ReportId > 0 && IsSideFileOf(FindingsFilePath(m_ReportId), m_ReportId, m_ReportMark);
}

bool CMervaneDoc::ClaimSideFile(StudySideFile place, int number, const std::string& mark, bool goesOnWithIt,
                                std::string* error)
{
    if (mark.empty())
        return true;
    // Under any number but the one the study was opened with, a file without a record is
    // another study's.
    const UnrecordedFile unrecorded = number <= 0 || number != m_OpenedWithNumber ? UnrecordedFile::AnotherStudys
                                      : goesOnWithIt                                ? UnrecordedFile::TheStudysKeptInPlace
                                                                                    : UnrecordedFile::TheStudys;
    std::vector<SideFileKeptAside> kept;
    const bool claimed = place.Claim(mark, unrecorded, &kept, error);
    if (m_CollectingKeptAside)
        m_KeptAside.insert(m_KeptAside.end(), kept.begin(), kept.end());
    else if (const std::string told = KeptAsideText(kept); !told.empty())
        AfxMessageBox(told, MB_OK | MB_ICONINFORMATION);
    return claimed;
}

void CMervaneDoc::TellNotWritten(const std::filesystem::path& file, const std::string& why)
{
    zave::log::Error("the study's file " + file.string() + " is not written: " + why);
    std::string text = FormatResourceString(kSideFileNotWrittenText, file.string().c_str(), why.c_str());
    if (m_CollectingKeptAside)
        m_NotWritten.push_back(std::move(text));
    else
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

std::string CMervaneDoc::KeptAsideText(const std::vector<SideFileKeptAside>& kept)
{
    std::string text;
    for (const SideFileKeptAside& file : kept) {
        // A file an earlier version wrote under the number the study came from is its own.
        if (!file.otherStudy)
            continue;
        if (text.empty())
            text = FormatResourceString(kKeptAsideText);
        text += "\n" + FormatResourceString(kKeptAsideLineText, file.from.string().c_str(), file.to.string().c_str());
    }
    return text;
}

std::vector<std::string> CMervaneDoc::MoveStudyFiles(const StudyFileMove& move, bool& findingsMoved, bool& failed,
                                                     std::vector<SideFileKeptAside>& kept)
{
    std::vector<std::string> notMoved;
    auto note = [&](const std::filesystem::path& file, const std::string& why) {
        notMoved.push_back(FormatResourceString(kFileNotMovedText, file.string().c_str(), why.c_str()));
    };
    findingsMoved = true;
    failed = false;
    const std::vector<StudySideFile> from = SideFilesOf(move.from);
    const std::vector<StudySideFile> to = SideFilesOf(move.to);
    for (std::size_t i = 0; i < from.size(); ++i) {
        std::string why;
        switch (from[i].MoveOwnTo(move.fromMark, to[i], move.toMark, &kept, &why)) {
        case StudySideFile::Move::Moved:
        case StudySideFile::Move::AlreadyThere:
            break;
        case StudySideFile::Move::NothingOwn:
            // What an earlier version wrote under the old number may be the other study's: it
            // stays there, and the user learns where.
            if (from[i].OwnerFor(move.fromMark) == SideFileOwner::Unrecorded) {
                zave::log::Warning("study " + std::to_string(move.from) + " is now " + std::to_string(move.to) +
                                   "; " + from[i].Path().string() + " has no record of its study and stays");
                note(from[i].Path(), FormatResourceString(kUnrecordedStaysText));
            }
            break;
        case StudySideFile::Move::Failed:
            zave::log::Error("study " + std::to_string(move.from) + " is now " + std::to_string(move.to) + ", but " +
                             from[i].Path().string() + " stays under the old number: " + why);
            note(from[i].Path(), why);
            failed = true;
            if (i == 0)
                findingsMoved = false;
            break;
        }
    }
    return notMoved;
}

void CMervaneDoc::FinishStudyFileMoves(std::optional<int> studyId)
{
    StudyFileMoveJournal journal;
    std::vector<SideFileKeptAside> kept;
    std::vector<std::string> told;
    for (const StudyFileMove& move : journal.Entries()) {
        if (studyId && move.to != *studyId)
            continue;
        QString held;
        try {
            const StatementResult row = m_Database.Execute(QStringLiteral("GetStudyRowMark"), {move.to});
            if (!row.rows.empty())
                held = row.rows.front().value(0).toString();
        } catch (const CDBException& e) {
            // Whether the save was kept is not known now: the move waits for the next start or open.
            zave::log::Warning("the move of study " + std::to_string(move.to) + "'s files waits: " +
                               e.m_strError.toStdString());
            continue;
        }
        if (held.toStdString() != move.toMark) {
            zave::log::Info("the save that stored study " + std::to_string(move.from) + " anew as " +
                            std::to_string(move.to) + " was not kept: its files stay where they are");
            journal.Remove(move);
            continue;
        }
        bool findingsMoved = true, failed = false;
        const std::vector<std::string> notMoved = MoveStudyFiles(move, findingsMoved, failed, kept);
        zave::log::Info("the files of study " + std::to_string(move.from) + ", stored anew as " +
                        std::to_string(move.to) + ", " + (failed ? "still cannot all be moved" : "are moved"));
        if (!failed)
            journal.Remove(move);
        // Opening the study, the user learns what of it stays under its old number; at the start,
        // the log says it, and the study's next open tells it.
        if (studyId && !notMoved.empty())
            told.push_back(NotMovedText(move.from, notMoved));
    }
    if (const std::string keptText = KeptAsideText(kept); !keptText.empty())
        told.push_back(keptText);
    if (!told.empty()) {
        std::string text;
        for (const std::string& paragraph : told)
            text += (text.empty() ? "" : "\n\n") + paragraph;
        AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
    }
}
