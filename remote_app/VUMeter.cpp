// The "VUMeter" class. Window word 0 holds the topmost lit segment (70: nothing lit). Updates
// come every 16 ms for up to 32 meters a page, so an update draws only the segments that change,
// straight through a window device context, with no erase and no invalidation.

#include "platform/ui/Geometry.h"
#include "platform/ui/Painting.h"
#include "platform/ui/gdi/Gdi.h"
#include "remote_app/MeterClasses.h"
#include "remote_app/MeterResources.h"
#include "remote_app/SunkenFrame.h"

namespace
{

void DrawSegment(win::HDC dc, int length, int segment, bool lit)
{
    const MeterResources& r = SharedMeterResources();
    win::HPEN pen = segment < METER_UPPER_ZONE ? (lit ? r.yellowPen : r.dimYellowPen)
                                               : (lit ? r.greenPen : r.darkGreenPen);
    win::HGDIOBJ oldPen = win::SelectObject(dc, pen);
    const int y = 2 * segment + 2;
    win::MoveToEx(dc, 2, y, nullptr);
    win::LineTo(dc, 2 + length, y);
    win::SelectObject(dc, oldPen);
}

} // namespace

void DrawMeterLevel(win::HWND meter, win::HDC dc, int level)
{
    win::RECT rc;
    win::GetClientRect(meter, &rc);
    const int length = rc.right - 4;
    int stored = static_cast<int>(win::GetWindowLongPtr(meter, 0));
    // The word is ours, but a bad value must not walk the loops off the scale.
    if (stored < 0 || stored > METER_SEGMENTS)
    {
        stored = METER_SEGMENTS;
    }

    if (level < 0)
    {
        for (int s = 0; s < METER_SEGMENTS; ++s)
        {
            DrawSegment(dc, length, s, s >= stored);
        }
    }
    else
    {
        int j = 0;
        while (j < METER_SEGMENTS && g_MeterThreshold[j] > level)
        {
            ++j;
        }
        if (j < stored)
        {
            // A rising level shows in one update.
            for (int s = j; s < stored; ++s)
            {
                DrawSegment(dc, length, s, true);
            }
            stored = j;
        }
        else if (j > stored)
        {
            // A falling level takes one segment per update.
            DrawSegment(dc, length, stored, false);
            ++stored;
        }
    }
    win::SetWindowLongPtr(meter, 0, stored);
}

void SetMeterLevel(win::HWND meter, int level)
{
    win::HDC dc = win::GetDC(meter);
    if (dc == nullptr)
    {
        return;
    }
    DrawMeterLevel(meter, dc, level);
    win::ReleaseDC(meter, dc);
}

win::LRESULT VUMeterWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message)
    {
    case win::WM_CREATE:
        win::SetWindowLongPtr(hwnd, 0, METER_SEGMENTS);
        AcquireMeterResources();
        return 0;
    case win::WM_DESTROY:
        ReleaseMeterResources();
        return 0;
    case win::WM_PAINT:
    {
        win::PAINTSTRUCT ps;
        win::HDC dc = win::BeginPaint(hwnd, &ps);
        if (dc != nullptr)
        {
            const MeterResources& r = SharedMeterResources();
            win::RECT rc;
            win::GetClientRect(hwnd, &rc);
            win::FillRect(dc, &rc, static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH)));
            DrawSunkenFrame(dc, rc.right, rc.bottom, r.shadowPen, r.highlightPen);
            DrawMeterLevel(hwnd, dc, -1);
        }
        win::EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
}
