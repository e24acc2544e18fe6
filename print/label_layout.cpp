/*
 * Measures and draws label values in the device context's current font. InkWidth measures a text
 * without its trailing blanks. ValueColumnAfter puts a value column kLabelGap past the widest
 * label's ink. TextOutBefore draws a value in a smaller size of the font when its ink would reach
 * the next column.
 */
#include "label_layout.h"

#include <algorithm>
#include <cstdlib>

namespace zave::print {

int ValueColumnAfter(const CDC& dc, int labelX, const std::vector<std::string>& labels, int least)
{
    // Starting at `least` means an empty label list, or labels that all end before it, leave the
    // column at `least`.
    int column = least;
    for (const std::string& label : labels)
        column = std::max(column, labelX + InkWidth(dc, label) + kLabelGap);
    return column;
}

int InkWidth(const CDC& dc, const std::string& text)
{
    // An empty or all-blank text has no ink and measures 0 without asking the context for an
    // extent.
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? 0 : static_cast<int>(dc.GetTextExtent(std::string_view(text).substr(0, end + 1)).cx);
}

void TextOutBefore(CDC& dc, int x, int y, const std::string& text, int right)
{
    const int width = InkWidth(dc, text);
    const int room = right - x;
    // A room of zero or less cannot be met by any size, so the text is then drawn unchanged in the
    // current font.
    if (width <= room || room <= 0) {
        dc.TextOut(x, y, text);
        return;
    }
    const CFont font = dc.GetCurrentFont();
    LOGFONTA smaller = font.GetLogFont();
    // Widths grow with the cell height: scale it, then step down while rounding leaves it over.
    const LONG height = smaller.lfHeight;
    // The height is scaled by room / width: a height of -400 with room 3000 and ink 4000 gives
    // -300. The loop then moves it one unit toward zero while the ink still reaches past the room,
    // stopping at a size of 1.
    smaller.lfHeight = static_cast<LONG>(static_cast<long long>(height) * room / width);
    // A ratio that truncates to 0 becomes 1 or -1, keeping the sign of the font's height.
    if (smaller.lfHeight == 0)
        smaller.lfHeight = height > 0 ? 1 : -1;
    for (dc.SelectObject(CFont(smaller)); InkWidth(dc, text) > room && std::abs(smaller.lfHeight) > 1;
         dc.SelectObject(CFont(smaller)))
        smaller.lfHeight += height > 0 ? -1 : 1;
    dc.TextOut(x, y, text);
    // The font that was current before the call goes back into the context.
    dc.SelectObject(font);
}

}  // namespace zave::print
