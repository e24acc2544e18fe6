#pragma once
// The review pane's page apart from its window: which recorded frames a review position shows,
// where the stored zones and the data-loss bookmarks fall, and the drawing of the page from the
// frames read back from the recording store. The page does not move by itself: the review
// position and the store size decide everything, so a paint reads exactly the frames it shows.

#include "zave/draw/dc.h"

#include <cstdint>
#include <optional>
#include <vector>

// The frames a review position shows.
struct ReviewFrames {
    // First and last frame of the window, each at most the store size: the changes, zones and
    // bookmarks are drawn for them.
    DWORD first = 0;
    DWORD last = 0;
    // The frames actually read, from `first`: never past what the store holds, so nothing is
    // read when the window starts at or after the store's end or the store is empty.
    UINT count = 0;
};

class ReviewLayout {
public:
    static constexpr int kFrameWords = 16;

    // The window of `position` over the logical x range [left, right] at `speed` mm/s over a
    // store of `storeFrames` frames.
    static ReviewFrames FramesFor(DWORD position, LONG left, LONG right, SHORT speed, UINT storeFrames);
    // The frame at the right edge of a window `logicalWidth` units wide (saturates).
    static DWORD WindowEnd(DWORD position, LONG logicalWidth, SHORT speed);
    // x of `frame` in a window starting at `origin` (may be negative).
    static LONG XOfFrame(DWORD frame, DWORD origin, SHORT speed);
    // The x range a stored zone fills, or nothing when it does not overlap the window. A zone
    // that starts before the position begins at 0; an open zone reaches the window's last frame.
    struct Span {
        LONG left = 0;
        LONG right = 0;
    };
    static std::optional<Span> ZoneSpan(DWORD zoneStart, DWORD zoneEnd, DWORD position, const ReviewFrames& frames,
                                        SHORT speed);
    // x of a bookmark inside the window, or nothing.
    static std::optional<LONG> BookmarkX(DWORD bookmark, DWORD position, const ReviewFrames& frames, SHORT speed);
    // The review grid's vertical lines: every 40 ms from one step right of the left edge.
    static std::vector<LONG> GridVerticals(LONG right, SHORT speed);
};

struct ReviewPageChannel {
    int word = 0;  // the word of a frame the channel shows, 0 to 15
    float gain = 0.0f;
    bool clipped = false;
    COLORREF color = 0;
};

struct ReviewBookmark {
    DWORD position = 0;
    int kind = 0;  // 0 white, 1 green, 2 yellow
};

struct ReviewZone {
    DWORD start = 0;
    DWORD end = DWORD(-1);
};

struct ReviewPage {
    RECT area{};  // logical client area, left < right, top > bottom
    COLORREF background = 0;
    bool showGrid = true;
    SHORT speed = 25;
    LONG channelHeight = 0;
    int lineWidth = 0;
    DWORD position = 0;
    ReviewFrames frames;
    std::vector<ReviewPageChannel> channels;  // the visible channels, top to bottom
    std::vector<ReviewZone> zones;
    std::vector<ReviewBookmark> bookmarks;
};

inline constexpr COLORREF kStoredZoneColor = 0x505050;

// Draws the paper, the stored zones, the grid, the traces of `words` (frames.count frames of
// 16 words from frames.first) and the bookmarks.
void DrawReviewPage(CDC* dc, const ReviewPage& page, const std::vector<SHORT>& words);
