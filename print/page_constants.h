#pragma once
// Values several kinds of printed page share.

#include "zave/wintypes.h"

namespace zave::print {

// Words of one frame in the sampler's store (16 channels).
inline constexpr int kFrameWords = 16;
// One step of a stage's selected beat, in frames.
inline constexpr int kBeatStepFrames = 800;
// The grey band behind a table's titles and the violet of the patient header's labels.
inline constexpr COLORREF kTitleBand = RGB(200, 200, 200);
inline constexpr COLORREF kLabelColor = RGB(120, 0, 250);

}  // namespace zave::print
