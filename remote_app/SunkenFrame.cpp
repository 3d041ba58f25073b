/*
 * Draws the sunken frame with two pens and restores the device context's previous pen.
 */
#include "remote_app/SunkenFrame.h"

#include "platform/ui/gdi/Gdi.h"

void DrawSunkenFrame(win::HDC dc, int width, int height, win::HPEN shadowPen, win::HPEN highlightPen)
{
    win::HGDIOBJ oldPen = win::SelectObject(dc, shadowPen);
    // Drawing starts at the bottom-left pixel; width-1 and height-1 are the last pixel column and
    // row.
    win::MoveToEx(dc, 0, height - 1, nullptr);
    win::LineTo(dc, 0, 0);
    win::LineTo(dc, width - 1, 0);
    win::SelectObject(dc, highlightPen);
    win::LineTo(dc, width - 1, height - 1);
    win::LineTo(dc, 0, height - 1);
    win::SelectObject(dc, oldPen);
}
