// What the start does with this workstation's folders: their one-time import into the database,
// and the histories an earlier book of working copies lacked.

#include "zave/document/mervane_doc.h"

#include "zave/document/study_marks.h"

#include "zave/database/study_side_import.h"
#include "zave/signal/measurements_file.h"

#include "zave/docview/app.h"

#include <zave/log.h>
#include <zave/paths.h>

namespace fs = std::filesystem;

void CMervaneDoc::ImportSideDataOnce()
{
    const fs::path root = zave::paths::DataRoot();
    TSideDataFolders folders;
    folders.findings = CStudyFindingsFiles::DefaultFolder();
    folders.marks = GetMarksFilePath(1).parent_path();
    folders.measurements = CSignalAnalizer::MeasurementsFile(1).parent_path();
    folders.latePotentials = zave::analysis::PtvRecording::StudyFolder(1).parent_path();
    folders.notImported = root / "side-data-not-imported";
    folders.earlierMoves = root / "moves";
    folders.journal = root / "side-data-import-journal";
    folders.check = [](StudySideKind kind, const QByteArray& bytes, QString* why) {
        std::string error;
        bool good = true;
        if (kind == StudySideKind::Marks) {
            good = zave::marks::DecodeMarks(bytes.toStdString(), &error).has_value();
        } else if (kind == StudySideKind::Measurements) {
            quenvar::beatPoints::CBeatPointsList beats;
            good = zave::scan::DecodeMeasurements(bytes.toStdString(), beats, &error) == zave::scan::MeasurementsRead::read;
        }
        if (!good && why)
            *why = QString::fromStdString(error);
        return good;
    };
    folders.blankFindings = [](const QByteArray& bytes, const TStudyTyped& typed) {
        return IsBlankForm(bytes, typed.medication, typed.additional);
    };
    // Each is told once, before the import's journal goes: a stop before that tells it again.
    const auto tell = [&folders](const TSideDataImport& imported) {
        if (!imported.error.isEmpty()) {
            // Nothing of it is lost: the folders keep what the import did not commit, and the
            // next start tries again.
            zave::log::Warning("this workstation's folders are taken into the database at a later start: " +
                               imported.error.toStdString());
            AfxMessageBox(FormatResourceString(kImportFailedText, imported.error.toStdString().c_str()),
                          MB_OK | MB_ICONEXCLAMATION);
        }
        if (imported.leftForLater > 0)
            AfxMessageBox(FormatResourceString(kImportLeftForLaterText, imported.leftForLater), MB_OK | MB_ICONINFORMATION);
        if (!imported.findingsKeptAside.empty()) {
            std::string text = FormatResourceString(kFindingsKeptAsideText);
            for (const TFindingsKeptAside& aside : imported.findingsKeptAside) {
                const std::string file = zave::paths::WholePath(aside.keptAs).string();
                text += "\n";
                text += aside.patient.isEmpty() || aside.date.isEmpty()
                            ? FormatResourceString(kFindingsKeptAsideBareLine, aside.studyId, file.c_str())
                            : FormatResourceString(kFindingsKeptAsideLine, aside.studyId,
                                                   aside.patient.toStdString().c_str(),
                                                   aside.date.toStdString().c_str(), file.c_str());
            }
            AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
        }
        // What could not be taken in was moved aside as it was, with where it lies.
        if (!imported.notImported.isEmpty())
            AfxMessageBox(FormatResourceString(kNotImportedText, int(imported.notImported.size()),
                                               zave::paths::WholePath(folders.notImported).string().c_str()),
                          MB_OK | MB_ICONINFORMATION);
        if (!imported.unfinished.isEmpty())
            AfxMessageBox(FormatResourceString(kImportUnfinishedText, imported.unfinished.toStdString().c_str()),
                          MB_OK | MB_ICONEXCLAMATION);
        if (!imported.journalUnread.isEmpty())
            AfxMessageBox(FormatResourceString(kImportJournalUnreadText, imported.journalUnread.toStdString().c_str()),
                          MB_OK | MB_ICONEXCLAMATION);
    };
    const TSideDataImport imported = ImportSideData(m_Database, WorkstationId(), folders, tell);
    // Each start says so while the data root keeps no id of this workstation: the user can mend it.
    if (const std::optional<TWorkstationIdNotKept> notKept = WorkstationIdNotKept()) {
        const std::string file = zave::paths::WholePath(notKept->file).string();
        AfxMessageBox(FormatResourceString(kIdNotKeptText, file.c_str()) + " " + FormatResourceString(kIdNotKeptThenText) +
                          "\n\n" + FormatResourceString(kIdNotKeptMendText),
                      MB_OK | MB_ICONEXCLAMATION);
    }
    // Until the database records the import and its moves are made, a file under a study's
    // number may be the study's own, which no working copy replaces: an import that failed or
    // left files for later runs again at the next start, a move not made is made then.
    m_SideDataImported = imported.done && imported.unfinished.isEmpty() && imported.journalUnread.isEmpty();
}

void CMervaneDoc::CompleteBookHistories()
{
    BookHold hold(*this);
    try {
        Book().CompleteHistories(
            [this](const CWorkingCopyBook::Key& key, const TWorkingCopy& line) -> std::optional<std::vector<QString>> {
                std::vector<QString> history =
                    ReadStudySideHistory(m_Database, key.second, line.studyMark, key.first, line.made);
                if (history.empty())
                    return std::nullopt;
                return history;
            });
    } catch (const CDBException& e) {
        // The next start tries again; until then a put-back to a version the line's history lacks
        // keeps both versions and tells.
        zave::log::Warning("the histories of the working copies are not completed now: " + e.m_strError.toStdString());
    } catch (const std::exception& e) {
        zave::log::Warning(std::string("the histories of the working copies are not completed now: ") + e.what());
    }
}
