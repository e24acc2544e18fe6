// The steps of a study save and of the start's import, counted and handed to the tests' hooks.
// These definitions take the place of the database library's weak, empty ones in every test
// program that sets a hook: the setters and the steps are in this one source (kept out of the
// unity batch), so the program that calls a setter links the steps with it.

#include "zave/testing/step_hooks.h"

#include "zave/database/save_steps.h"
#include "zave/database/study_side_import.h"

#include <atomic>

namespace {

zave::testing::StepHook g_saveHook = nullptr;
std::atomic<int> g_saveSteps{0};

zave::testing::StepHook g_importHook = nullptr;
int g_importSteps = 0;

}  // namespace

namespace zave::testing {

void SetSaveStepHook(StepHook hook)
{
    g_saveHook = hook;
    g_saveSteps = 0;
}

void SetSideImportStepHook(StepHook hook)
{
    g_importHook = hook;
    g_importSteps = 0;
}

}  // namespace zave::testing

void zave::database::SaveStep()
{
    if (g_saveHook)
        g_saveHook(++g_saveSteps);
}

void SideImportStep()
{
    if (g_importHook)
        g_importHook(++g_importSteps);
}
