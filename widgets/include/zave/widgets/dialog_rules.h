#pragma once
// Rules of the small dialogs, kept apart from their widgets: the progress percentage, the
// position text and the save-preference seconds.

#include "zave/wintypes.h"

#include <optional>
#include <string>

namespace zave::widgets {

// Progress dialog: (position - lower) * 100 / (upper - lower), then, unless it is 100, taken
// modulo 100, so only a position beyond the range changes. An empty range gives 0.
int ProgressPercent(int position, int lower, int upper);
std::string ProgressText(int percent);

// Position dialog: "mm:ss" from 00:00 to 59:59, exactly five characters; the position in ms,
// or nothing when the text is refused.
std::optional<LONG> ParsePositionText(const std::string& text);
// The text shown for a position: never below 00:00, minutes within the hour.
std::string PositionText(LONG positionMs);

// Save preferences: the seconds after an up-down change. The up arrow reports -1.
int SecondsAfterSpin(int seconds, int delta, int minimum, int maximum);

}  // namespace zave::widgets
