#pragma once
// The folders of the import tests under one root, and the checks the import runs there: marks
// or measured beats that begin with "damaged" are refused; findings are a blank form when they
// begin with "blank" followed by the medication typed for their study.

#include "zave/database/study_side_import.h"

#include <filesystem>

namespace side_import_fixture {

inline TSideDataFolders FoldersUnder(const std::filesystem::path& root)
{
    TSideDataFolders folders;
    folders.findings = root / "laudo" / "DB";
    folders.marks = root / "marcas";
    folders.measurements = root / "measurements";
    folders.latePotentials = root / "Ptv";
    folders.notImported = root / "side-data-not-imported";
    folders.earlierMoves = root / "moves";
    folders.journal = root / "side-data-import-journal";
    folders.book = root / "working-copies";
    folders.check = [](StudySideKind, const QByteArray& bytes, QString* why) {
        if (!bytes.startsWith("damaged"))
            return true;
        *why = QStringLiteral("refused: ") + QString::fromLatin1(bytes);
        return false;
    };
    folders.blankFindings = [](const QByteArray& bytes, const TStudyTyped& typed) {
        return bytes.startsWith("blank" + typed.medication.toUtf8());
    };
    return folders;
}

}  // namespace side_import_fixture
