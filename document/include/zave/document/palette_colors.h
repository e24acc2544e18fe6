#pragma once
// The colour palette's table and its two current choices, which new annotation items take as
// their outline and fill colours. The palette window changes the choices; they last for the
// whole run of the program. Main thread only.

#include "zave/wintypes.h"

#include <array>

// The palette's 16 colours in cell order: black first, white last (not the order of the
// channel colour table).
inline constexpr std::array<COLORREF, 16> kPaletteColors = {
    RGB(0, 0, 0),       RGB(0, 0, 128),     RGB(0, 128, 0),     RGB(0, 128, 128),
    RGB(128, 0, 0),     RGB(128, 0, 128),   RGB(128, 128, 0),   RGB(128, 128, 128),
    RGB(192, 192, 192), RGB(0, 0, 255),     RGB(0, 255, 0),     RGB(0, 255, 255),
    RGB(255, 0, 0),     RGB(255, 0, 255),   RGB(255, 255, 0),   RGB(255, 255, 255)};

// The chosen cells: the line colour starts at 15 (white), the fill colour at 1 (navy). An
// index outside the table is ignored.
void SelectPaletteLineIndex(int index);
void SelectPaletteFillIndex(int index);

COLORREF GetSelectedLineColor();
COLORREF GetSelectedFillColor();
