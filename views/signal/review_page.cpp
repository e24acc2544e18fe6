/*
 * Maps store frames, milliseconds and logical x onto each other at a speed in mm/s, and paints a
 * review page from one block of sample words. The code adds milliseconds to frame numbers, so a
 * frame counts as a millisecond. ReviewLayout's static methods choose the frames and place zones,
 * bookmarks and grid lines. DrawReviewPage uses them to paint background, zones, grid, traces and
 * bookmark dots, each over the last, at negative logical y.
 */
#include "zave/views/review_page.h"

#include "zave/views/sweep_painter.h"
#include "zave/views/sweep_state.h"

#include <algorithm>
#include <limits>

namespace {

// Milliseconds across `x` logical units at `speed` mm/s, truncated; 0 left of the edge.
std::int64_t MsAcross(LONG x, SHORT speed)
{
    // A non-positive speed or width gives 0 ms, so the division never sees a zero speed.
    if (speed <= 0 || x <= 0)
        return 0;
    // E.g. x 250 at speed 25: 250 * 10 / 25 = 100 ms.
    return std::int64_t(x) * 10 / speed;
}

// Unlike MsAcross, negative ms give negative x, for frames left of the origin; e.g. 100 ms at
// speed 25 gives 250.
LONG XOfMs(std::int64_t ms, SHORT speed)
{
    const std::int64_t x = ms * speed / 10;
    // Half of LONG's range, so the sum or difference of two results still fits in a LONG.
    return LONG(std::clamp<std::int64_t>(x, std::numeric_limits<LONG>::min() / 2, std::numeric_limits<LONG>::max() / 2));
}

// Bookmarks are dotted every 150 units, clear of the top and bottom edges.
constexpr LONG kBookmarkDotStep = 150;
constexpr LONG kBookmarkTop = -150;
// From -150 down, the loop draws 125 dots, the last at -18750.
constexpr LONG kBookmarkBottom = -18850;
// The zones are filled down past the client area's bottom.
constexpr LONG kZoneBottom = -20000;

COLORREF BookmarkColor(int kind)
{
    switch (kind) {
    case 1:
        return RGB(0, 255, 0);
    case 2:
        return RGB(255, 255, 0);
    default:
        return RGB(255, 255, 255);
    }
}

}  // namespace

// E.g. position 1000, left 0, right 2500, speed 25, 1500 frames stored: first 1000, last min(2000,
// 1500) = 1500, last held frame 1499, count 500. An empty store gives first 0, last 0 and count 0.
ReviewFrames ReviewLayout::FramesFor(DWORD position, LONG left, LONG right, SHORT speed, UINT storeFrames)
{
    const std::int64_t size = storeFrames;
    ReviewFrames frames;
    const std::int64_t first = std::min<std::int64_t>(std::int64_t(position) + MsAcross(left, speed), size);
    const std::int64_t last = std::min<std::int64_t>(std::int64_t(position) + MsAcross(right, speed), size);
    frames.first = DWORD(first);
    // If right lies left of left, last is raised to first, so the range is never reversed.
    frames.last = DWORD(std::max(first, last));
    // Frame `size` is not in the store: the read stops at its last frame.
    const std::int64_t lastHeld = std::min<std::int64_t>(frames.last, size - 1);
    // No held frame from first on gives 0, not a wrapped unsigned count.
    frames.count = lastHeld >= first ? UINT(lastHeld - first + 1) : 0;
    return frames;
}

DWORD ReviewLayout::WindowEnd(DWORD position, LONG logicalWidth, SHORT speed)
{
    const std::int64_t end = std::int64_t(position) + MsAcross(logicalWidth, speed);
    return DWORD(std::min<std::int64_t>(end, std::numeric_limits<DWORD>::max()));
}

LONG ReviewLayout::XOfFrame(DWORD frame, DWORD origin, SHORT speed)
{
    return XOfMs(std::int64_t(frame) - std::int64_t(origin), speed);
}

std::optional<ReviewLayout::Span> ReviewLayout::ZoneSpan(DWORD zoneStart, DWORD zoneEnd, DWORD position,
                                                         const ReviewFrames& frames, SHORT speed)
{
    const DWORD start = std::min(zoneStart, zoneEnd);
    const DWORD end = std::max(zoneStart, zoneEnd);
    // A zone wholly outside the drawn frames has no span.
    if (start > frames.last || end < frames.first)
        return std::nullopt;
    Span span;
    // A zone starting at or before the page position begins at the left edge.
    span.left = start > position ? XOfFrame(start, position, speed) : 0;
    // An open zone (end at the largest frame) stops at the last frame drawn.
    span.right = std::min(XOfFrame(end, position, speed), XOfFrame(frames.last, position, speed));
    return span;
}

std::optional<LONG> ReviewLayout::BookmarkX(DWORD bookmark, DWORD position, const ReviewFrames& frames, SHORT speed)
{
    if (bookmark < frames.first || bookmark > frames.last)
        return std::nullopt;
    return XOfFrame(bookmark, position, speed);
}

std::vector<LONG> ReviewLayout::GridVerticals(LONG right, SHORT speed)
{
    std::vector<LONG> xs;
    // A grid line every 40 ms: at speed 25 that is every 100 units, so lines at 100, 200 and on
    // below right.
    const LONG step = XOfMs(40, speed);
    // A zero step, as at speed 0, would never advance the loop.
    if (step <= 0)
        return xs;
    for (LONG x = step; x < right; x += step)
        xs.push_back(x);
    return xs;
}

void DrawReviewPage(CDC* dc, const ReviewPage& page, const std::vector<SHORT>& words)
{
    const RECT& area = page.area;
    dc->FillSolidRect(&area, page.background);
    const ReviewFrames& frames = page.frames;
    const SHORT speed = page.speed;
    const LONG height = page.channelHeight;

    for (const ReviewZone& zone : page.zones) {
        if (const auto span = ReviewLayout::ZoneSpan(zone.start, zone.end, page.position, frames, speed)) {
            const RECT fill{span->left, 0, span->right, kZoneBottom};
            if (span->right > span->left)
                dc->FillSolidRect(&fill, kStoredZoneColor);
        }
    }

    if (page.showGrid && height > 0) {
        const std::vector<LONG> verticals = ReviewLayout::GridVerticals(area.right, speed);
        for (std::size_t n = 0; n < page.channels.size(); ++n)
            DrawStripGrid(dc, -LONG(n + 1) * height, height, page.channels[n].gain, area.left, area.right, verticals);
    }

    // Only whole frames the read returned are drawn; a failed read leaves words empty and draws no
    // trace.
    const UINT count = std::min<UINT>(frames.count, UINT(words.size() / ReviewLayout::kFrameWords));
    if (count > 0) {
        std::vector<POINT> points(count);
        for (std::size_t n = 0; n < page.channels.size(); ++n) {
            const ReviewPageChannel& channel = page.channels[n];
            // A word index out of range is clamped into the frame.
            const int word = std::clamp(channel.word, 0, ReviewLayout::kFrameWords - 1);
            for (UINT k = 0; k < count; ++k) {
                const SHORT w = words[std::size_t(k) * ReviewLayout::kFrameWords + std::size_t(word)];
                points[k] = POINT{XOfMs(k, speed), CSweep::ScaleValue(w, channel.gain, height, channel.clipped)};
            }
            std::vector<POINT> strip = points;
            DrawStripTrace(dc, strip, -LONG(n + 1) * height, page.lineWidth, channel.color);
        }
    }

    // Dots of one device pixel.
    RECT pixel{0, 0, 1, 1};
    // One device pixel in logical units, taken absolute because the y axis is flipped, so the dots
    // stay visible at any mapping.
    dc->DPtoLP(&pixel);
    const LONG dotWidth = std::max<LONG>(std::abs(pixel.right - pixel.left), 1);
    const LONG dotHeight = std::max<LONG>(std::abs(pixel.bottom - pixel.top), 1);
    for (const ReviewBookmark& bookmark : page.bookmarks) {
        const auto x = ReviewLayout::BookmarkX(bookmark.position, page.position, frames, speed);
        if (!x)
            continue;
        for (LONG y = kBookmarkTop; y >= kBookmarkBottom; y -= kBookmarkDotStep) {
            const RECT dot{*x, y, *x + dotWidth, y - dotHeight};
            dc->FillSolidRect(&dot, BookmarkColor(bookmark.kind));
        }
    }
}
