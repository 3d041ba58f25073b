// The "Panner" class: a horizontal pan control. No dialog of the program holds one; the class is
// registered with the faders and kept working for templates that do.

#include <cstdint>
#include <cstdio>
#include <new>

#include "platform/ui/Caret.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Painting.h"
#include "platform/ui/gdi/Gdi.h"
#include "remote_app/ControlCodes.h"
#include "remote_app/FaderClasses.h"
#include "remote_app/FaderResources.h"
#include "remote_app/SunkenFrame.h"

namespace
{

// Per-window state on the heap. Its pointer lives in the window's extra bytes at offset 0, is
// stored in WM_CREATE and is freed in WM_DESTROY.
struct PannerData
{
    std::int32_t pan; // -64 .. 64, 0 = centre
    std::int32_t dragging;
    std::int32_t focused;
    // Kept as a window value and turned back into a handle by WindowFromValue each time the label
    // is written.
    win::DWORD label; // the label window's value, 0 for none
};
// Four 32-bit fields with no padding.
static_assert(sizeof(PannerData) == 16);

// Key codes the panner reports in the low word of WM_HSCROLL.
constexpr win::WORD PANNER_KEY_LEFT = 0;
constexpr win::WORD PANNER_KEY_RIGHT = 1;
constexpr win::WORD PANNER_KEY_HOME = 8;
constexpr win::WORD PANNER_DRAG = 5;
constexpr win::WORD PANNER_RELEASE = 8;

// Null before WM_CREATE stores the pointer, after WM_DESTROY clears it, or when the nothrow
// allocation failed.
PannerData* DataOf(win::HWND hwnd)
{
    return reinterpret_cast<PannerData*>(win::GetWindowLongPtr(hwnd, 0));
}

int ClientWidth(win::HWND hwnd)
{
    win::RECT rc;
    win::GetClientRect(hwnd, &rc);
    return rc.right;
}

// Where the pan's line (and the caret) sits. The step 128 / w is meant for panners at most 128
// pixels wide; a wider or empty one is drawn with a step of 1 instead of dividing by zero.
int PanX(int pan, int width)
{
    // Example at width 64: step is 2, so pan 0 gives (0+63)/2 = 31. Pan -64 gives 0, which is
    // raised to 1. Pan 64 gives 63, which is lowered to width-2 = 62.
    int step = width > 0 ? 128 / width : 0;
    if (step == 0)
    {
        step = 1;
    }
    int x = (pan + 63) / step;
    if (x < 1)
    {
        x = 1;
    }
    if (x >= width - 2)
    {
        x = width - 2;
    }
    return x;
}

int PanFromMouse(win::LPARAM lParam)
{
    // The x position is offset by 15 and read as a signed 16-bit value, so a position left of the
    // control, reported under capture, comes out negative before clamping. Example: x = 15 gives
    // 0.
    int pan = static_cast<win::SHORT>(GET_X_LPARAM(lParam) - 15);
    if (pan < PANNER_MIN)
    {
        pan = PANNER_MIN;
    }
    if (pan > PANNER_MAX)
    {
        pan = PANNER_MAX;
    }
    return pan;
}

// A null label is skipped, so a panner without a label still works.
void ShowPan(win::HWND label, int pan)
{
    if (label == nullptr)
    {
        return;
    }
    char text[16];
    // The two ends and the centre show as words. Other values show side and amount: -20 gives
    // "L20" and 5 gives "R5".
    if (pan == PANNER_MIN)
    {
        std::snprintf(text, sizeof text, "<L>");
    }
    else if (pan == PANNER_MAX)
    {
        std::snprintf(text, sizeof text, "<R>");
    }
    else if (pan == 0)
    {
        std::snprintf(text, sizeof text, "<C>");
    }
    else if (pan < 0)
    {
        std::snprintf(text, sizeof text, "L%d", -pan);
    }
    else
    {
        std::snprintf(text, sizeof text, "R%d", pan);
    }
    win::SetWindowText(label, text);
}

// The background is filled, the frame drawn, then a grey centre line and a cyan line at the pan
// position. The original pen is restored, and the label is rewritten on each paint.
void PaintPanner(win::HWND hwnd, win::HDC dc, const PannerData& d)
{
    const FaderResources& r = SharedFaderResources();
    win::RECT rc;
    win::GetClientRect(hwnd, &rc);
    win::FillRect(dc, &rc, static_cast<win::HBRUSH>(win::GetStockObject(win::DKGRAY_BRUSH)));
    DrawSunkenFrame(dc, rc.right, rc.bottom, r.shadowPen, r.highlightPen);
    win::HGDIOBJ oldPen = win::SelectObject(dc, r.greyPen);
    win::MoveToEx(dc, rc.right / 2, rc.top + 1, nullptr);
    win::LineTo(dc, rc.right / 2, rc.bottom - 1);
    int x = PanX(d.pan, rc.right);
    win::SelectObject(dc, r.cyanPen);
    win::MoveToEx(dc, x, rc.top + 1, nullptr);
    win::LineTo(dc, x, rc.bottom - 1);
    win::SelectObject(dc, oldPen);
    ShowPan(win::WindowFromValue(d.label), d.pan);
}

void PostPan(win::HWND hwnd, win::WORD code, int pan)
{
    // Posted, not sent, so the parent handles it after the panner's handler returns. The low word
    // is the code and the high word is the pan as 16 bits, so -3 travels as 0xFFFD. lParam carries
    // the panner's handle.
    win::PostMessage(win::GetParent(hwnd), win::WM_HSCROLL,
                     win::MAKEWPARAM(code, static_cast<win::WORD>(static_cast<win::SHORT>(pan))),
                     reinterpret_cast<win::LPARAM>(hwnd));
}

// The caret stands on the pan's line while the panner has the focus and is not being dragged.
void PlaceCaret(win::HWND hwnd, int pan)
{
    win::SetCaretPos(PanX(pan, ClientWidth(hwnd)), 1);
}

} // namespace

void SetPannerPos(win::HWND panner, int pan)
{
    PannerData* d = DataOf(panner);
    if (d == nullptr)
    {
        return;
    }
    // The value is clamped to PANNER_MIN..PANNER_MAX; the caret follows only while focused and not
    // dragging.
    d->pan = pan < PANNER_MIN ? PANNER_MIN : (pan > PANNER_MAX ? PANNER_MAX : pan);
    if (d->focused && !d->dragging)
    {
        PlaceCaret(panner, d->pan);
    }
    // No erase is needed, because PaintPanner fills the whole client area.
    win::InvalidateRect(panner, nullptr, win::FALSE);
}

void SetPannerLabel(win::HWND panner, win::HWND label)
{
    PannerData* d = DataOf(panner);
    if (d == nullptr)
    {
        return;
    }
    // The label text is written at once, without waiting for the next paint.
    d->label = win::WindowValue(label);
    ShowPan(label, d->pan);
}

// The first switch handles messages that must work without data. Past it, a null pointer sends
// everything to DefWindowProc.
win::LRESULT PannerWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    PannerData* d = DataOf(hwnd);
    switch (message)
    {
    case win::WM_CREATE:
        AcquireFaderResources();
        // If allocation fails, the slot holds null and the panner stays inert, still painting
        // nothing and answering default.
        win::SetWindowLongPtr(hwnd, 0, reinterpret_cast<win::LONG_PTR>(new (std::nothrow) PannerData{}));
        return 0;

    case win::WM_DESTROY:
        // Paired with AcquireFaderResources in WM_CREATE, so the shared pens and brushes stay
        // alive while any fader-class window exists.
        ReleaseFaderResources();
        delete d;
        win::SetWindowLongPtr(hwnd, 0, 0);
        return 0;

    case win::WM_PAINT:
    {
        // Validated also without data, so an inert panner does not paint forever.
        win::PAINTSTRUCT ps;
        win::HDC dc = win::BeginPaint(hwnd, &ps);
        if (dc != nullptr && d != nullptr)
        {
            PaintPanner(hwnd, dc, *d);
        }
        win::EndPaint(hwnd, &ps);
        return 0;
    }

    case win::WM_GETDLGCODE:
        // Keeps the dialog manager from taking the arrow keys for navigation, so WM_KEYDOWN
        // arrives here.
        return DLGC_WANTARROWS;

    case win::WM_MOUSEWHEEL:
        // Returning 0 keeps DefWindowProc from passing the wheel on to the parent.
        return 0;

    default:
        break;
    }

    if (d == nullptr)
    {
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }

    switch (message)
    {
    case win::WM_SETFOCUS:
    {
        win::RECT rc;
        win::GetClientRect(hwnd, &rc);
        // The caret is one pixel wide and two pixels shorter than the client area, matching the
        // pan line drawn from top+1 to bottom-1.
        win::CreateCaret(hwnd, reinterpret_cast<win::HBITMAP>(1), 1, rc.bottom - 2);
        d->focused = 1;
        // While a drag holds the caret hidden, it is only created here; WM_LBUTTONUP places and
        // shows it.
        if (!d->dragging)
        {
            PlaceCaret(hwnd, d->pan);
            win::ShowCaret(hwnd);
        }
        return 0;
    }

    case win::WM_KILLFOCUS:
        d->focused = 0;
        win::HideCaret(hwnd);
        // The caret is destroyed, not just hidden, because WM_SETFOCUS creates a new one each
        // time.
        win::DestroyCaret();
        return 0;

    case win::WM_KEYDOWN:
        switch (static_cast<int>(wParam))
        {
        case win::VK_HOME:
            // Keys carry pan 0 and do not move the panner: the parent picks the new value and sets
            // it through SetPannerPos.
            PostPan(hwnd, PANNER_KEY_HOME, 0);
            return 0;
        case win::VK_LEFT:
            PostPan(hwnd, PANNER_KEY_LEFT, 0);
            return 0;
        case win::VK_RIGHT:
            PostPan(hwnd, PANNER_KEY_RIGHT, 0);
            return 0;
        default:
            return win::DefWindowProc(hwnd, message, wParam, lParam);
        }

    case win::WM_LBUTTONDOWN:
        win::SetFocus(hwnd);
        // Capture keeps mouse moves and the release coming here when the pointer leaves the
        // control.
        win::SetCapture(hwnd);
        win::HideCaret(hwnd);
        d->dragging = 1;
        return 0;

    case win::WM_MOUSEMOVE:
        if (d->dragging)
        {
            // Only a position is posted; d->pan changes when the parent calls SetPannerPos.
            PostPan(hwnd, PANNER_DRAG, PanFromMouse(lParam));
        }
        return 0;

    case win::WM_LBUTTONUP:
        // Capture is released even when no drag was recorded.
        win::ReleaseCapture();
        if (d->dragging)
        {
            d->dragging = 0;
            if (d->focused)
            {
                // The caret returns at the stored pan, which may already hold the parent's latest
                // value.
                PlaceCaret(hwnd, d->pan);
                win::ShowCaret(hwnd);
            }
            // The final position comes from the release point.
            PostPan(hwnd, PANNER_RELEASE, PanFromMouse(lParam));
        }
        return 0;

    default:
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
}
