/*
 * Holds the palette's current outline and fill choices as indices into kPaletteColors, shared by
 * every caller; an index outside the table is ignored, so a choice keeps its last valid value.
 */
#include "zave/document/palette_colors.h"

namespace {

int lineIndex = 15;  // white
int fillIndex = 1;   // navy

bool InTable(int index) { return index >= 0 && index < int(kPaletteColors.size()); }

}  // namespace

void SelectPaletteLineIndex(int index)
{
    if (InTable(index))
        lineIndex = index;
}

void SelectPaletteFillIndex(int index)
{
    if (InTable(index))
        fillIndex = index;
}

COLORREF GetSelectedLineColor() { return kPaletteColors[std::size_t(lineIndex)]; }
COLORREF GetSelectedFillColor() { return kPaletteColors[std::size_t(fillIndex)]; }
