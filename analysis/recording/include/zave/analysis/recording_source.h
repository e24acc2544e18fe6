#pragma once
// The study's recording as the analysis reads it: frames of 16 stored words (lead value plus
// the sampler's offset of 1024), one a millisecond. The document implements RecordingSource
// over its sampler; tests give frames held in memory.
//
// A window of frames is read only where the recording holds them: the part of a window that
// lies before frame 0 or past the last recorded frame is padded with the nearest recorded
// frame, so a window cut around a beat near either end keeps its length and its R position.

#include "zave/wintypes.h"

#include <cstdint>
#include <vector>

namespace zave::analysis {

inline constexpr int kFrameWords = 16;

class RecordingSource {
public:
    // The frames recorded so far (or loaded from a stored study).
    virtual DWORD GetRecordedFrames() = 0;
    // count frames from frame `first` into words (16 a frame, as stored); false when they
    // cannot be read. Only frames below GetRecordedFrames() are asked for.
    virtual bool ReadFrames(DWORD first, DWORD count, SHORT* words) = 0;

protected:
    ~RecordingSource() = default;
};

// The frames [start, start + length) of the recording, 16 words each, padded at either end
// with the first or last recorded frame. Empty when nothing of the recording can be read (no
// frame recorded, or the source fails) or length is not positive.
std::vector<SHORT> ReadPaddedWindow(RecordingSource& source, std::int64_t start, int length);

// True when the frames [start, start + length) all lie in the recording: nothing to pad.
bool IsWindowRecorded(RecordingSource& source, std::int64_t start, int length);

}  // namespace zave::analysis
