#pragma once
// The colour palette's current choices, which new annotation items take as their outline and
// fill colours.

#include "wintypes.h"

COLORREF GetSelectedLineColor();
COLORREF GetSelectedFillColor();
