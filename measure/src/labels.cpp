/*
 * Lays out and draws the dialog's labels. SetRect, or for a check label SetRect followed by
 * SetCheckImage, derives the caption, value and check-box rectangles from the frame. Draw writes
 * the caption left-aligned and the value right-aligned in the font that Hover last chose. Hover
 * and Draw share current_, so a caller needs to redraw only when Hover returns true.
 */
#include "labels.h"

#include "zave/draw/dc.h"

namespace zave::measure {

namespace {

// Half-open test: the right and bottom edges lie outside, so a frame (0, 0, 10, 10) contains x 0
// to 9.
bool Inside(const RECT& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

void CLabel::SetRect(int left, int top, int right, int bottom)
{
    frame_ = {left, top, right, bottom};
    // The 5-pixel insets keep the caption off the left edge and the value off the right edge; both
    // rectangles keep the frame's full height.
    captionRect_ = {left + 5, top, right, bottom};
    valueRect_ = {left, top, right - 5, bottom};
}

void CLabel::Draw(CDC& dc) const
{
    constexpr UINT kFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    dc.SetTextColor(RGB(0, 0, 0));
    // Before SetFonts, current_ is null and the text is drawn in the context's current font; the
    // previous font is restored afterwards either way.
    const CFont previous = current_ != nullptr ? dc.SelectObject(*current_) : dc.GetCurrentFont();
    RECT caption = captionRect_;
    dc.DrawText(caption_, &caption, kFormat | DT_LEFT);
    RECT value = valueRect_;
    dc.DrawText(value_, &value, kFormat | DT_RIGHT);
    dc.SelectObject(previous);
}

bool CLabel::Hover(int x, int y)
{
    const CFont* wanted = Contains(x, y) ? hover_ : normal_;
    if (wanted == current_) {
        return false;
    }
    current_ = wanted;
    return true;
}

void CLabel::SetFonts(const CFont* normal, const CFont* hover)
{
    normal_ = normal;
    hover_ = hover;
    // Resets to the normal font, so a label hovered before this call is drawn unbolded until the
    // next Hover inside it.
    current_ = normal;
}

bool CLabel::Contains(int x, int y) const
{
    return Inside(frame_, x, y);
}

void CCheckLabel::SetRect(int left, int top, int right, int bottom)
{
    frame_ = {left, top, right, bottom};
}

void CCheckLabel::SetCheckImage(const QImage& image)
{
    checkImage_ = image;
    const int w = image.width();
    const int h = image.height();
    // Built from frame_, so SetRect must come first. With a 16-pixel image and a frame left of
    // 100, the caption starts at 121 and the check box covers x 100 to 115.
    captionRect_ = {frame_.left + w + 5, frame_.top, frame_.right, frame_.bottom};
    valueRect_ = {frame_.left, frame_.top, frame_.right - 5, frame_.bottom};
    checkBox_ = {frame_.left, frame_.top, frame_.left + w, frame_.top + h};
}

void CCheckLabel::Draw(CDC& dc) const
{
    // A null image draws no check, but the caption and value still show.
    if (checked_ && !checkImage_.isNull()) {
        dc.StretchImage(checkBox_, checkImage_, RECT{0, 0, checkImage_.width(), checkImage_.height()});
    }
    CLabel::Draw(dc);
}

bool CCheckLabel::Click(int x, int y)
{
    // Only the check box flips the check; a click on the caption or value returns false.
    if (!Inside(checkBox_, x, y)) {
        return false;
    }
    checked_ = !checked_;
    return true;
}

}  // namespace zave::measure
