#pragma once
// The start's import after its decisions: the plan of what it moves, what it took in and removes,
// and which working copies it leaves, written to its journal before the commit and done after it,
// also by a later start.

#include "study_side_import_files.h"
#include "study_side_import_journal.h"
#include "study_side_import_owners.h"

#include <filesystem>
#include <optional>
#include <vector>

class CWorkingCopyBook;

namespace side_import {

// What the import does after its commit: the moves (only `withMoves`, once nothing is left for
// later), the removal of what it took in, and the working copies it leaves under their own
// studies' numbers. Made before the commit: the folders are made and the names chosen, so that
// a folder that cannot be made fails the import.
TSideImportJournal Plan(const std::vector<TCandidate>& candidates, const TSideDataFolders& folders, CImport& import,
                        bool withMoves);

// Does what the journal plans, once its import is known to be committed: by the run that
// committed it, or by a later start that finds the database's record of it. The moves, then the
// removals, then the book; `result` takes what was moved, and what could not be done (which the
// journal keeps for the next start). `sameRun`: the import of this run planned it and read the
// copies as they are; a later start records a copy only while its files are still those the
// journal names.
void FinishPlan(const TSideImportJournal& plan, CZaveDatabase& db, CWorkingCopyBook& book, bool sameRun,
                TSideDataImport& result);

// A later start that finds the journal of an import the database does not record (one that left
// files for later, or one whose commit never came) cannot tell whether it committed: it removes
// a file taken in, and its record, only where the database keeps those very bytes of that kind
// for the study the journal names; every other file stays with its record, for the import to
// decide again; the book forgets the copies removed so. Nothing else of the journal is done.
// Throws (CDBException, std::system_error) when the database cannot be read, or a file or the
// book cannot be written.
void SettleUnrecorded(const TSideImportJournal& journal, CZaveDatabase& db, CWorkingCopyBook& book);

// Removes every record in the folders whose file is gone (RemoveRecordWithoutFile), but those
// the journal of a stopped import still moves beside the files it moved.
void RemoveRecordsWithoutTheirFiles(const TSideDataFolders& folders);

// The journal a stopped import left, when there is one. One that cannot be read, or names other
// places than the import's folders, is kept under another name and told (`result.journalUnread`).
std::optional<TSideImportJournal> ReadStoppedJournal(const TSideDataFolders& folders, TSideDataImport& result);

void RemoveJournal(const std::filesystem::path& journal);
// The earlier version's journal of moves, once the import is recorded.
void RemoveEarlierMoves(const std::filesystem::path& earlierMoves);

// The book of working copies the folders name.
std::filesystem::path BookFile(const TSideDataFolders& folders);

}  // namespace side_import
