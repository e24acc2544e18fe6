#pragma once
// A recording held in memory for the analysis tests: frames of 16 stored words, the blocks it
// was asked for, and a switch that makes every read fail.

#include "zave/analysis/recording_source.h"

#include <array>
#include <cstring>
#include <vector>

namespace zave::analysis::testing {

using Frame = std::array<SHORT, kFrameWords>;

class MemoryRecording : public RecordingSource {
public:
    struct Request {
        DWORD first;
        DWORD count;
    };

    MemoryRecording() = default;
    explicit MemoryRecording(std::vector<Frame> frames) : frames(std::move(frames)) {}

    DWORD GetRecordedFrames() override { return DWORD(frames.size()); }
    bool ReadFrames(DWORD first, DWORD count, SHORT* words) override
    {
        requests.push_back({first, count});
        if (failing || std::size_t(first) + count > frames.size())
            return false;
        std::memcpy(words, frames[first].data(), std::size_t(count) * sizeof(Frame));
        return true;
    }

    std::vector<Frame> frames;
    std::vector<Request> requests;
    bool failing = false;
};

// Frame n holds n + word in every word, so a test reads back where each frame came from.
inline std::vector<Frame> NumberedFrames(int count)
{
    std::vector<Frame> frames(count);
    for (int n = 0; n < count; ++n)
        for (int w = 0; w < kFrameWords; ++w)
            frames[n][w] = SHORT(n + w);
    return frames;
}

}  // namespace zave::analysis::testing
