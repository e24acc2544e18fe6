/*
 * Works out, without drawing, where the parts of a measurement marker go, given its two end points
 * and the view rectangle. IntervalMarkerShape picks a height for a horizontal arrow below, above
 * or between the ends, depending on the room left to the view's bottom and top, and runs vertical
 * guides from each end to it. AmplitudeMarkerShape does the same sideways, picking a column right
 * of, left of or between the ends. Both return a MarkerShape whose arrow holds the shaft and then
 * the heads appended by Head, with a text box and DrawText flags placed where the text fits.
 */
#include "markers.h"

#include "zave/draw/gdi.h"

#include <algorithm>
#include <cstdlib>

namespace zave::measure {

namespace {

// One line, vertically centred, with '&' drawn as itself rather than as a mnemonic prefix.
constexpr UINT kSingleLine = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;

MarkerLine MarkerSegment(int x1, int y1, int x2, int y2)
{
    return {{x1, y1}, {x2, y2}};
}

// The two strokes of an arrow head at (x, y), opening towards dx and dy.
void Head(std::vector<MarkerLine>& lines, int x, int y, int dx, int dy, bool horizontal)
{
    // A horizontal head spreads dy above and below the tip and reaches dx along x, so a positive
    // dx opens to the right. A vertical head spreads dx left and right and reaches dy along y.
    if (horizontal) {
        lines.push_back(MarkerSegment(x, y, x + dx, y - dy));
        lines.push_back(MarkerSegment(x, y, x + dx, y + dy));
    } else {
        lines.push_back(MarkerSegment(x, y, x - dx, y + dy));
        lines.push_back(MarkerSegment(x, y, x + dx, y + dy));
    }
}

}  // namespace

MarkerShape IntervalMarkerShape(const MarkerRecord& r, const RECT& view)
{
    MarkerShape shape;
    const int x1 = r.x1;
    const int y1 = r.y1;
    const int x2 = r.x2;
    const int y2 = r.y2;
    int m = 0;
    const auto above = [](int y) { return RECT{0, y - 35, 0, y - 15}; };
    const auto below = [](int y) { return RECT{0, y + 15, 0, y + 35}; };
    RECT label1{};
    RECT label2{};
    int textTop = 0;
    // Both ends are more than 100 px above the view's bottom, so the shaft goes halfway between
    // the lower end and the bottom. With a bottom of 500 and ends at y 300 and 350, m = 425;
    // guides run from 15 above each end to 15 below m.
    if (view.bottom - y1 > 100 && view.bottom - y2 > 100) {
        m = (view.bottom + std::max(y1, y2)) / 2;
        shape.guides = {MarkerSegment(x1, y1 - 15, x1, m + 15), MarkerSegment(x2, y2 - 15, x2, m + 15)};
        textTop = m;
        label1 = above(y1);
        label2 = above(y2);
    } else if (y1 - view.top > 100 && y2 - view.top > 100) {
        m = (std::min(y1, y2) + view.top) / 2;
        shape.guides = {MarkerSegment(x1, y1 + 15, x1, m - 15), MarkerSegment(x2, y2 + 15, x2, m - 15)};
        textTop = m - 20;
        label1 = below(y1);
        label2 = below(y2);
    } else {
        // No room on either side: the shaft goes halfway between the ends. The higher end's guide
        // runs down past m and the other end's runs up, and each label goes on the side away from
        // its guide.
        m = (y1 + y2) / 2;
        textTop = m;
        if (y1 < y2) {
            shape.guides = {MarkerSegment(x1, y1 - 15, x1, m + 15), MarkerSegment(x2, y2 + 15, x2, m - 15)};
            label1 = above(y1);
            label2 = below(y2);
        } else {
            shape.guides = {MarkerSegment(x1, y1 + 15, x1, m - 15), MarkerSegment(x2, y2 - 15, x2, m + 15)};
            label1 = below(y1);
            label2 = above(y2);
        }
    }

    // Tips sit at the ends and open inwards, so the heads point outwards at the ends along the
    // shaft.
    if (x2 - x1 > 30) {
        shape.arrow.push_back(MarkerSegment(x1, m, x2, m));
        Head(shape.arrow, x1, m, 5, 5, true);
        Head(shape.arrow, x2, m, -5, 5, true);
    } else {
        // Too close for arrows between the ends: the line overhangs and points at them.
        shape.arrow.push_back(MarkerSegment(x1 - 15, m, x2 + 15, m));
        // Heads flip here, opening outwards from the ends. With ends at 100 and 120 the shaft
        // spans 85 to 135 and the head at 100 opens towards 95.
        Head(shape.arrow, x1, m, -5, 5, true);
        Head(shape.arrow, x2, m, 5, 5, true);
    }

    // The text is centred between ends more than 80 px apart. Otherwise it goes right of x2,
    // left-aligned, when more than 80 px remain to the view's right edge; failing that, it goes
    // left of x1, right-aligned.
    if (x2 - x1 > 80) {
        shape.textBox = {x1, textTop, x2, textTop + 20};
        shape.textFormat = kSingleLine | DT_CENTER;
    } else if (view.right - x2 > 80) {
        shape.textBox = {x2 + 5, textTop, view.right, textTop + 20};
        shape.textFormat = kSingleLine | DT_LEFT;
    } else {
        shape.textBox = {view.left, textTop, x1 - 5, textTop + 20};
        shape.textFormat = kSingleLine | DT_RIGHT;
    }
    // Each label box is 120 px wide and centred on its end's x.
    shape.labelBoxes[0] = {x1 - 60, label1.top, x1 + 60, label1.bottom};
    shape.labelBoxes[1] = {x2 - 60, label2.top, x2 + 60, label2.bottom};
    return shape;
}

MarkerShape AmplitudeMarkerShape(const MarkerRecord& r, const RECT& view)
{
    MarkerShape shape;
    const int x1 = r.x1;
    const int y1 = r.y1;
    const int x2 = r.x2;
    const int y2 = r.y2;
    int x = 0;
    RECT text{};
    UINT align = DT_LEFT;
    // More than 120 px to the right of end 2: the arrow column goes halfway to the right edge.
    // Guides run from 15 px before each end to 15 px past the column, and the text starts 5 px
    // right of the column.
    if (view.right - x2 > 120) {
        x = (x2 + view.right) / 2;
        shape.guides = {MarkerSegment(x1 - 15, y1, x + 15, y1), MarkerSegment(x2 - 15, y2, x + 15, y2)};
        text = {x + 5, 0, view.right, 0};
    } else if (x1 - view.left > 120) {
        x = (view.left + x1) / 2;
        shape.guides = {MarkerSegment(x1 + 15, y1, x - 15, y1), MarkerSegment(x2 + 15, y2, x - 15, y2)};
        text = {view.left, 0, x - 5, 0};
        align = DT_RIGHT;
    } else {
        // No room on either side: the column lies between the ends, and each guide runs from its
        // end towards the column.
        x = (x1 + x2) / 2;
        shape.guides = {MarkerSegment(x1 - 15, y1, x + 15, y1), MarkerSegment(x2 + 15, y2, x - 15, y2)};
        text = {x + 5, 0, view.right, 0};
    }

    // Smaller y is higher on screen, so upper is the higher level whichever end it belongs to.
    const int upper = std::min(y1, y2);
    const int lower = std::max(y1, y2);
    if (lower - upper < 31) {
        // Too close for arrows between the levels: the shaft overhangs and points at them.
        shape.arrow.push_back(MarkerSegment(x, upper - 15, x, lower + 15));
        Head(shape.arrow, x, upper, 5, -5, false);
        Head(shape.arrow, x, lower, 5, 5, false);
    } else {
        // Heads with dy 5 at upper open downwards and those with dy -5 at lower open upwards, so
        // both tips point outwards at the levels.
        shape.arrow.push_back(MarkerSegment(x, upper, x, lower));
        Head(shape.arrow, x, upper, 5, 5, false);
        Head(shape.arrow, x, lower, 5, -5, false);
    }

    // Under 81 px there is no room for text between the levels, so it goes in a 20 px strip below
    // lower or above upper, whichever side has more room in the view; equal room goes below.
    if (lower - upper < 81) {
        if (upper - view.top <= view.bottom - lower) {
            text.top = lower;
            text.bottom = lower + 20;
        } else {
            text.top = upper - 20;
            text.bottom = upper;
        }
    } else {
        // The text spans the whole gap between the levels; DT_VCENTER centres it there.
        text.top = upper;
        text.bottom = lower;
    }
    shape.textBox = text;
    shape.textFormat = kSingleLine | align;
    return shape;
}

}  // namespace zave::measure
