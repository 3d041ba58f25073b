// The "VUOverload" class: an overload lamp. Window word 0 holds the flag shown; a click only
// reports to the page, which decides what to clear.

#include "platform/ui/Geometry.h"
#include "platform/ui/Painting.h"
#include "platform/ui/gdi/Gdi.h"
#include "remote_app/ControlCodes.h"
#include "remote_app/MeterClasses.h"
#include "remote_app/MeterResources.h"
#include "remote_app/SunkenFrame.h"

namespace
{

// Fills the area inside the 2-pixel frame, bright red while window word 0 is nonzero and dark red
// otherwise; a 20 x 12 client area fills (2,2)-(18,10).
void DrawLamp(win::HWND lamp, win::HDC dc)
{
    const MeterResources& r = SharedMeterResources();
    win::RECT rc;
    win::GetClientRect(lamp, &rc);
    win::RECT inside{rc.left + 2, rc.top + 2, rc.right - 2, rc.bottom - 2};
    win::FillRect(dc, &inside, win::GetWindowLongPtr(lamp, 0) != 0 ? r.redBrush : r.darkRedBrush);
}

} // namespace

void SetOverload(win::HWND lamp, int value)
{
    // The flag is stored before drawing, so even with no device context the next WM_PAINT shows
    // it; otherwise the lamp is redrawn at once without invalidating.
    win::SetWindowLongPtr(lamp, 0, value);
    win::HDC dc = win::GetDC(lamp);
    if (dc == nullptr)
    {
        return;
    }
    DrawLamp(lamp, dc);
    win::ReleaseDC(lamp, dc);
}

win::LRESULT VUOverloadWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message)
    {
    // Each lamp acquires the shared meter resources on creation and releases them on destruction,
    // one call of each per window.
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
            const MeterResources& r = SharedMeterResources();
            win::RECT rc;
            win::GetClientRect(hwnd, &rc);
            win::FillRect(dc, &rc, static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH)));
            DrawSunkenFrame(dc, rc.right, rc.bottom, r.shadowPen, r.highlightPen);
            DrawLamp(hwnd, dc);
        }
        win::EndPaint(hwnd, &ps);
        return 0;
    }
    case win::WM_LBUTTONUP:
        // Posted, not sent, so the page handles it after this message returns; it reads as a
        // BN_CLICKED from the lamp's control id.
        win::PostMessage(win::GetParent(hwnd), win::WM_COMMAND,
                         win::MAKEWPARAM(static_cast<win::WORD>(win::GetDlgCtrlID(hwnd)), BN_CLICKED),
                         reinterpret_cast<win::LPARAM>(hwnd));
        return 0;
    default:
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
}
