#pragma once
// Hooks on the steps of a study save (zave/database/save_steps.h) and of the start's import
// (zave/database/study_side_import.h), for the tests that end either part-way. The database
// library's steps do nothing; a test program that sets a hook here gets this library's steps in
// their place, which count the steps and hand each one's number to the hook.

namespace zave::testing {

using StepHook = void (*)(int step);

// Sets the hook on the save's steps (null for none) and starts their count again from 1. Saves
// on several threads (a test's workstations) count their steps together.
void SetSaveStepHook(StepHook hook);

// Sets the hook on the import's steps (null for none) and starts their count again from 1.
void SetSideImportStepHook(StepHook hook);

}  // namespace zave::testing
