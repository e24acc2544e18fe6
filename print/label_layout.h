#pragma once
// Labels and their values on a printed page: a value starts after its label as the page's font
// draws it in the user's language, and a value too long for the room before the next column is
// drawn smaller rather than over it.

#include "zave/draw/dc.h"

#include <string>
#include <vector>

namespace zave::print {

// The least room between a label and its value, in 0.01 mm.
inline constexpr int kLabelGap = 200;

// Where a column of values starts: at `least`, or kLabelGap after the widest of `labels` as the
// device context's current font draws them from `labelX`.
int ValueColumnAfter(const CDC& dc, int labelX, const std::vector<std::string>& labels, int least);

// The logical width of a text's ink in the current font: trailing blanks take no room.
int InkWidth(const CDC& dc, const std::string& text);

// Draws `text` at (x, y), aligned left, in the current font; a text whose ink would reach
// `right` is drawn in a smaller size of that font that ends before it.
void TextOutBefore(CDC& dc, int x, int y, const std::string& text, int right);

}  // namespace zave::print
