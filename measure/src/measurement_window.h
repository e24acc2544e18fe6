#pragma once
// The window of a measurement run: a modal QDialog of the fixed client size that shows the
// dialog's front buffer and hands its timer, key and close events to CMeasurementDlg.

#include "measurement_dlg.h"

namespace zave::measure {

// Screen codes StartPrint accepts: 0 interactive, 1 the measurement screen, 2 the
// measurements table screen, 3 the comparison screen.
bool IsPrintableScreenCode(int screenCode);

// Runs the dialog modally on the calling thread: initialises it, and unless the
// initialisation ended it (print or close mode), shows the window and waits for the user.
// -1 when there is no QApplication to make a window in.
int RunMeasurementDialog(CMeasurementDlg& dialog);

}  // namespace zave::measure
