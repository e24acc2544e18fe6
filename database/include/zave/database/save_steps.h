#pragma once
// The steps of a study save: the save calls SaveStep at each step (a file made, a chunk
// written, a file flushed, a row written, the commit, an old file removed ...). In the program
// a step does nothing. The tests that end a save part-way link the database's test helpers
// (zave/testing/step_hooks.h), whose SaveStep takes the place of this one and hands each step's
// number to a hook they set.

namespace zave::database {

void SaveStep();

}  // namespace zave::database
