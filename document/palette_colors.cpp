// The palette window keeps the user's choices; until it is built the choices stay at the
// palette's start: white lines on a navy fill.

#include "palette_colors.h"

COLORREF GetSelectedLineColor() { return RGB(255, 255, 255); }
COLORREF GetSelectedFillColor() { return RGB(0, 0, 128); }
