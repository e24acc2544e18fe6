/*
 * Turns a window of frame indices into 16-word frames from a RecordingSource. It makes one
 * ReadFrames call for the part of the window the recording holds, and copies that span's first or
 * last frame into every index outside it. IsWindowRecorded tells a caller whether that padding
 * happens at all.
 */
#include "zave/analysis/recording_source.h"

#include <algorithm>
#include <cstring>

namespace zave::analysis {

bool IsWindowRecorded(RecordingSource& source, std::int64_t start, int length)
{
    // The sum is taken in 64 bits, so a large start plus length cannot wrap.
    return length > 0 && start >= 0 && start + length <= std::int64_t{source.GetRecordedFrames()};
}

std::vector<SHORT> ReadPaddedWindow(RecordingSource& source, std::int64_t start, int length)
{
    const std::int64_t recorded = source.GetRecordedFrames();
    if (length <= 0 || recorded <= 0)
        return {};
    const std::int64_t end = start + length;
    // The part of the window the recording holds, or the frame nearest to a window that lies
    // wholly outside it.
    std::int64_t first = std::clamp<std::int64_t>(start, 0, recorded - 1);
    // With 10 frames, start 14 and length 2 give first 9 and last 10, so only frame 9 is read.
    // Start -5 and length 2 give first 0 and last 1.
    std::int64_t last = std::clamp<std::int64_t>(end, 1, recorded);
    if (last <= first)
        last = first + 1;

    std::vector<SHORT> words(std::size_t(length) * kFrameWords);
    std::vector<SHORT> read(std::size_t(last - first) * kFrameWords);
    if (!source.ReadFrames(DWORD(first), DWORD(last - first), read.data()))
        return {};
    const SHORT* firstFrame = read.data();
    const SHORT* lastFrame = read.data() + read.size() - kFrameWords;
    for (int i = 0; i < length; ++i) {
        const std::int64_t frame = start + i;
        // An index before the read span takes its first frame, an index at or past its end takes
        // its last frame, and any other index maps straight into the span.
        const SHORT* from = frame < first ? firstFrame
                            : frame >= last ? lastFrame
                                            : read.data() + std::size_t(frame - first) * kFrameWords;
        std::memcpy(words.data() + std::size_t(i) * kFrameWords, from, kFrameWords * sizeof(SHORT));
    }
    return words;
}

}  // namespace zave::analysis
