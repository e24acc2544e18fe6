#pragma once
// What an exercise protocol needs of the program while a test runs: the exercise-device
// control, the study's record of stage changes, the acquisition clock and the next-stage
// question. The study document (with the main frame for the dialog) provides it; tests provide
// a fake.

#include "zave/wintypes.h"
#include "zave/exercise/device_control.h"

#include <memory>
#include <string>

namespace zave::exercise {

// Templates of the next-stage dialog.
constexpr UINT kNextStageTemplate = 246;    // "Next Stage": "Go to next stage?" with Yes and No
constexpr UINT kStageEndNoticeTemplate = 270;  // "30 seconds advise": the notice with OK

// Results of a modal dialog.
constexpr int kDialogOk = 1;      // OK or Yes
constexpr int kDialogCancel = 2;  // No, Esc, the close box, or ended by the stage end

// The modal question or notice a protocol shows at a stage change.
class NextStageDialog {
public:
    virtual ~NextStageDialog() = default;
    // Runs the dialog modally and returns its result. While it runs, the stage-end message may
    // be handled and end it (EndDialog) from inside its loop.
    virtual int DoModal() = 0;
    // Ends the dialog with the result, as the framework's EndDialog does.
    virtual void EndDialog(int result) = 0;
};

class ProtocolHost {
public:
    virtual ~ProtocolHost() = default;

    // The document's exercise-device control.
    virtual ExerciseDeviceControl& GetDeviceControl() = 0;
    // Records a stage-change event named so, at the document's current time.
    virtual void AddStageChange(const std::string& name) = 0;
    // Stores the current date and time as the end of the test.
    virtual void SetTestEndTime() = 0;
    // The frame count at the last sweep end, corrected for pauses: milliseconds of the
    // acquisition clock. Called from the ramp thread as well.
    virtual int GetDisplayedSamples() = 0;
    // A next-stage dialog on the given template, not yet shown.
    virtual std::unique_ptr<NextStageDialog> CreateNextStageDlg(UINT templateId) = 0;
};

}  // namespace zave::exercise
