// The steps of a study save and of the start's import (save_steps.h, study_side_import.h): in
// the program they do nothing. They are weak, so that the test helpers' definitions
// (zave/testing/step_hooks.h) take their place in a test program. This source stays out of the
// unity batches, so that no caller is compiled together with these empty bodies.

#include "zave/database/save_steps.h"
#include "zave/database/study_side_import.h"

namespace zave::database {

__attribute__((weak)) void SaveStep() {}

}  // namespace zave::database

__attribute__((weak)) void SideImportStep() {}
