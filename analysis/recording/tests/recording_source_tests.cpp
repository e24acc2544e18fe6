// Windows of the recording near and beyond its ends.

#include "zave/testing/memory_recording.h"

#include <gtest/gtest.h>

namespace {

using namespace zave::analysis;
using zave::analysis::testing::MemoryRecording;
using zave::analysis::testing::NumberedFrames;

// The frame each window frame came from, by its word 0.
std::vector<int> Sources(const std::vector<SHORT>& words)
{
    std::vector<int> frames;
    for (std::size_t i = 0; i < words.size(); i += kFrameWords)
        frames.push_back(words[i]);
    return frames;
}

TEST(PaddedWindow, ReadsOnlyRecordedFramesAndPadsWithTheNearestOne)
{
    MemoryRecording recording(NumberedFrames(10));
    struct Case {
        std::int64_t start;
        int length;
        std::vector<int> frames;
        bool recorded;
    };
    // Each case lists the source frame of every window frame, by word 0, for a recording of frames
    // 0 to 9.
    const Case cases[] = {
        {2, 3, {2, 3, 4}, true},
        {-2, 4, {0, 0, 0, 1}, false},
        {8, 4, {8, 9, 9, 9}, false},
        {-1, 12, {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9}, false},
        {-5, 2, {0, 0}, false},    // wholly before the recording
        {14, 2, {9, 9}, false},    // wholly after it
        {0, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        recording.requests.clear();
        const std::vector<SHORT> words = ReadPaddedWindow(recording, c.start, c.length);
        EXPECT_EQ(Sources(words), c.frames);
        // The window's first frame ends in its frame number plus 15, so all 16 words were copied
        // and not only word 0.
        EXPECT_EQ(words[kFrameWords - 1], c.frames[0] + kFrameWords - 1);
        EXPECT_EQ(IsWindowRecorded(recording, c.start, c.length), c.recorded);
        // Every window, even one wholly outside the recording, costs exactly one read, and that
        // read never passes the 10 recorded frames.
        ASSERT_EQ(recording.requests.size(), 1u);
        EXPECT_LE(recording.requests[0].first + recording.requests[0].count, 10u);
    }
}

TEST(PaddedWindow, NothingWithoutARecordingOrWhenTheReadFails)
{
    MemoryRecording empty;
    EXPECT_TRUE(ReadPaddedWindow(empty, 0, 5).empty());
    // With no frame recorded, the source is not asked for anything.
    EXPECT_TRUE(empty.requests.empty());

    MemoryRecording failing(NumberedFrames(10));
    failing.failing = true;
    // A failed read gives an empty window rather than a partly padded one.
    EXPECT_TRUE(ReadPaddedWindow(failing, 0, 5).empty());
    MemoryRecording recording(NumberedFrames(10));
    // A readable recording still gives nothing for a zero length.
    EXPECT_TRUE(ReadPaddedWindow(recording, 3, 0).empty());
}

}  // namespace
