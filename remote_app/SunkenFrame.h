#pragma once

// The one-pixel sunken frame round the custom controls: shadow up the left edge and along the
// top, highlight down the right edge and along the bottom.

#include "platform/ui/gdi/GdiTypes.h"

void DrawSunkenFrame(win::HDC dc, int width, int height, win::HPEN shadowPen, win::HPEN highlightPen);
