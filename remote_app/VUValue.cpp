// The "VUValue" class: the scale labels beside a meter, drawn over the parent's background.

#include <cstdio>

#include "platform/ui/Geometry.h"
#include "platform/ui/Painting.h"
#include "platform/ui/gdi/Gdi.h"
#include "remote_app/MeterClasses.h"
#include "remote_app/MeterResources.h"

win::LRESULT VUValueWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message)
    {
    case win::WM_CREATE:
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
            win::RECT rc;
            win::GetClientRect(hwnd, &rc);
            // Splits the height less 2 pixels into equal rows, one per label: a height of 122 with
            // 8 labels gives 120 / 8 + 1 = 16, and label i fills 16i to 16i + 16.
            const int pitch = (rc.bottom - 2) / METER_LABEL_COUNT + 1;
            win::SetTextColor(dc, win::RGB(0, 0, 255));
            // Nothing fills the background, so transparent text leaves the parent's background
            // showing around the blue digits.
            win::SetBkMode(dc, win::TRANSPARENT);
            win::HGDIOBJ oldFont = win::SelectObject(dc, SharedMeterResources().labelFont);
            for (int i = 0; i < METER_LABEL_COUNT; ++i)
            {
                char text[8];
                // Each label is printed as a decimal into 8 characters; a longer one is cut short
                // by snprintf.
                std::snprintf(text, sizeof text, "%d", METER_LABELS[i]);
                win::RECT row{1, pitch * i, rc.right - 1, pitch * (i + 1)};
                win::DrawText(dc, text, -1, &row, win::DT_CENTER | win::DT_SINGLELINE);
            }
            win::SelectObject(dc, oldFont);
        }
        win::EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
}
