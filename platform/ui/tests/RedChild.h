#pragma once

// A child window that fills itself red when it paints and counts its paints: what a test of
// painting, clipping or scrolling looks for on its parent's surface.

#include "platform/ui/Painting.h"
#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/tests/UiTestWindow.h"

namespace win
{

inline constexpr COLORREF RED = RGB(255, 0, 0);

struct RedChild : TestWindow
{
    RedChild(DWORD style, HWND parent, int x, int y, int w, int h) : TestWindow(style, 0, parent, x, y, w, h)
    {
        onPaint = [this] {
            ++paints;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            HBRUSH brush = CreateSolidBrush(RED);
            RECT all{0, 0, 1000, 1000};
            FillRect(dc, &all, brush);
            DeleteObject(brush);
            EndPaint(hwnd, &ps);
            return LRESULT{0};
        };
    }
    // Its place on the screen.
    RECT Place() const
    {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return r;
    }
    int paints = 0;
};

} // namespace win
