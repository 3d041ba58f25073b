#pragma once

// The drawing resources the fader classes share while any of their windows exists.

#include "platform/ui/gdi/GdiTypes.h"

struct FaderResources
{
    int count = 0;
    win::HBITMAP knob = nullptr;
    int knobWidth = 0;
    int knobHeight = 0;
    win::HBITMAP track = nullptr;
    int trackWidth = 0;
    int trackHeight = 0;
    win::HPEN shadowPen = nullptr;
    win::HPEN highlightPen = nullptr;
    win::HPEN redPen = nullptr;
    win::HPEN greyPen = nullptr;
    win::HPEN cyanPen = nullptr;
};

FaderResources& SharedFaderResources();
win::HFONT FaderValueFont();

// Copies a bitmap at its own size to (x, y); a bitmap that did not load draws nothing.
void DrawFaderBitmap(win::HDC dc, win::HBITMAP bitmap, int x, int y, int width, int height);
