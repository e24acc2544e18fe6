// The one-time import of this workstation's folders into the database, at the start.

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
    folders.journal = root / "moves";
    folders.doneMarker = root / "side-data-imported";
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
    const TSideDataImport imported = ImportSideData(m_Database, WorkstationId(), folders);
    m_SideDataImported = imported.error.isEmpty();
    if (!m_SideDataImported) {
        // Nothing of it is lost: the folders keep what they kept, and the next start tries again.
        zave::log::Warning("this workstation's folders are taken into the database at a later start: " +
                           imported.error.toStdString());
        AfxMessageBox(FormatResourceString(kImportFailedText, imported.error.toStdString().c_str()),
                      MB_OK | MB_ICONEXCLAMATION);
    }
    // What could not be taken in was moved aside as it was: told once, with where it lies.
    if (imported.ran && !imported.notImported.isEmpty())
        AfxMessageBox(FormatResourceString(kNotImportedText, int(imported.notImported.size()),
                                           folders.notImported.string().c_str()),
                      MB_OK | MB_ICONINFORMATION);
}
