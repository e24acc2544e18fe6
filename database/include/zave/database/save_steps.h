#pragma once
// The steps of a study save, for the tests that end a save part-way: the save calls SaveStep
// at each step (a file made, a chunk written, a file flushed, a row written, the commit, an
// old file removed ...), and a hook set by a test sees the step's number, counted from 1 since
// the hook was set. Without a hook a step costs one load.

namespace zave::database {

using SaveStepHook = void (*)(int step);

// Sets the hook (null for none) and starts the count again.
void SetSaveStepHook(SaveStepHook hook);
void SaveStep();

}  // namespace zave::database
