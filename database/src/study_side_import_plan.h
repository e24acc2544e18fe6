#pragma once
// The start's import after its decisions: the plan of what it moves and which working copies it
// leaves, written to its journal before the commit, and done after it, also by a later start.

#include "study_side_import_files.h"
#include "study_side_import_journal.h"
#include "study_side_import_owners.h"

#include <vector>

class CWorkingCopyBook;

namespace side_import {

// A step of the import done: the test hook sees it (SetSideImportStepHook).
void StepDone();

// What the import does after its commit: the moves (only `withMoves`, once nothing is left for
// later), and the working copies it leaves under their own studies' numbers. Made before the
// commit: the folders are made and the names chosen, so that a folder that cannot be made fails
// the import.
TSideImportJournal Plan(const std::vector<TCandidate>& candidates, const TSideDataFolders& folders, CImport& import,
                        bool withMoves);

// Does what the journal plans, once the import is committed: `result` takes what was moved,
// and what could not be done (which a journal keeps for the next start). `sameRun`: the import
// of this run planned it and read the copies as they are; a later start records a copy only
// while its files are still those the journal names.
void FinishPlan(const TSideImportJournal& plan, CWorkingCopyBook& book, bool sameRun, TSideDataImport& result);

// A start after the import was recorded: what a stopped import's journal plans is done and told.
void FinishStoppedImport(const TSideDataFolders& folders, TSideDataImport& result);

// After the commit: the records go, and so do the copies kept aside and the files found under
// another study's number; what lies under its own study's number stays as its working copy.
void CleanUp(const std::vector<TCandidate>& candidates, const std::filesystem::path& earlierMoves);

void RemoveJournal(const std::filesystem::path& journal);

// The book of working copies the folders name.
std::filesystem::path BookFile(const TSideDataFolders& folders);

}  // namespace side_import
