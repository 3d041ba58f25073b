// The "Fader" class: a vertical fader over a bitmap track whose knob the owner places.

#include <cstdint>
#include <strings.h>
#include <new>

#include "platform/ui/Caret.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Painting.h"
#include "platform/ui/gdi/Gdi.h"
#include "remote_app/ControlCodes.h"
#include "remote_app/FaderClasses.h"
#include "remote_app/FaderResources.h"
#include "remote_app/SunkenFrame.h"

namespace
{

struct FaderData
{
    std::int32_t min;
    std::int32_t max; // positions run from 0 (bottom) to max (top)
    std::int32_t value;
    std::int32_t width;
    std::int32_t height;
    std::int32_t knobX;
    std::int32_t knobY;
    std::int32_t dragging;
    std::int32_t focused;
};
static_assert(sizeof(FaderData) == 36);

FaderData* DataOf(win::HWND hwnd)
{
    return reinterpret_cast<FaderData*>(win::GetWindowLongPtr(hwnd, 0));
}

// The fader functions are handed any window of a page: word 0 of another class is that class's
// own data (a static's, a value box's text), never a fader's.
FaderData* DataOfFader(win::HWND hwnd)
{
    char name[sizeof(FADER_CLASS) + 1] = {};
    if (win::GetClassName(hwnd, name, static_cast<int>(sizeof name)) != static_cast<int>(sizeof(FADER_CLASS) - 1) ||
        strcasecmp(name, FADER_CLASS) != 0)
    {
        return nullptr;
    }
    return DataOf(hwnd);
}

void PostScroll(win::HWND hwnd, win::WORD code, win::WORD position, win::HWND reported)
{
    win::PostMessage(win::GetParent(hwnd), win::WM_VSCROLL, win::MAKEWPARAM(code, position),
                     reinterpret_cast<win::LPARAM>(reported));
}

void PaintFader(win::HDC dc, const FaderData& d)
{
    const FaderResources& r = SharedFaderResources();
    DrawFaderBitmap(dc, r.track, 0, 0, r.trackWidth, r.trackHeight);
    DrawSunkenFrame(dc, d.width, d.height, r.shadowPen, r.highlightPen);
    // The centre line lights red only while the fader is neither at the bottom nor at the top.
    win::HGDIOBJ linePen = (d.value > 2 && d.value < d.max) ? static_cast<win::HGDIOBJ>(r.redPen)
                                                            : win::GetStockObject(win::BLACK_PEN);
    win::HGDIOBJ oldPen = win::SelectObject(dc, linePen);
    win::MoveToEx(dc, d.width / 2, r.knobHeight / 2, nullptr);
    win::LineTo(dc, d.width / 2, d.height - r.knobHeight / 2);
    win::SelectObject(dc, oldPen);
    DrawFaderBitmap(dc, r.knob, d.knobX, d.knobY, r.knobWidth, r.knobHeight);
}

// The position the cursor points at: the knob's centre follows the cursor, the top of the travel
// is max and the bottom 0.
int PositionFromMouse(const FaderData& d, win::LPARAM lParam)
{
    const int kh = SharedFaderResources().knobHeight;
    const int travel = d.height - kh;
    if (travel <= 0)
    {
        return 0;
    }
    int y = GET_Y_LPARAM(lParam);
    const int h2 = kh / 2;
    if (y < h2)
    {
        y = h2;
    }
    if (y > d.height - h2)
    {
        y = d.height - h2;
    }
    int offset = y - h2;
    if (offset > travel)
    {
        offset = travel;
    }
    return d.max - offset * d.max / travel;
}

void PlaceCaretAtKnob(const FaderData& d)
{
    win::SetCaretPos(d.knobX + 2, d.knobY + 8);
}

win::WORD KeyCode(win::WPARAM key, bool& known)
{
    known = true;
    switch (static_cast<int>(key))
    {
    case win::VK_PRIOR:
        return SB_PAGEUP;
    case win::VK_NEXT:
        return SB_PAGEDOWN;
    case win::VK_END:
        return SB_BOTTOM;
    case win::VK_HOME:
        return SB_TOP;
    case win::VK_LEFT:
    case win::VK_UP:
        return SB_LINEUP;
    case win::VK_RIGHT:
    case win::VK_DOWN:
        return SB_LINEDOWN;
    default:
        known = false;
        return 0;
    }
}

win::LRESULT OnMouseWheel(win::HWND hwnd, win::WPARAM wParam, win::LPARAM lParam)
{
    // The turn goes to whatever control of the same page lies under the cursor, fader or not.
    win::POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    win::HWND target = win::WindowFromPoint(screen);
    if (target == nullptr || win::GetParent(target) != win::GetParent(hwnd))
    {
        return 0;
    }
    win::SetFocus(target);
    win::HideCaret(target);
    win::WORD code = GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? SB_LINEUP : SB_LINEDOWN;
    PostScroll(hwnd, code, 0, target);
    return 0;
}

} // namespace

void SetFaderRange(win::HWND fader, int min, int max)
{
    FaderData* d = DataOfFader(fader);
    if (d == nullptr)
    {
        return;
    }
    d->min = min;
    d->max = max;
}

void SetFaderPos(win::HWND fader, int value)
{
    FaderData* d = DataOfFader(fader);
    if (d == nullptr || d->max == 0)
    {
        return;
    }
    const int kh = SharedFaderResources().knobHeight;
    d->value = value;
    int y = (d->height - kh) * (d->max - value) / d->max;
    if (y < 2)
    {
        y = 2;
    }
    if (y > d->height - kh - 2)
    {
        y = d->height - kh - 2;
    }
    d->knobY = y;

    if (d->focused)
    {
        win::HideCaret(fader);
    }
    win::HDC dc = win::GetDC(fader);
    if (dc != nullptr)
    {
        PaintFader(dc, *d);
        win::ReleaseDC(fader, dc);
    }
    if (d->focused)
    {
        PlaceCaretAtKnob(*d);
        win::ShowCaret(fader);
    }
}

int GetFaderPos(win::HWND fader)
{
    FaderData* d = DataOfFader(fader);
    return d != nullptr ? d->value : -1;
}

win::LRESULT FaderWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    if (message == win::WM_CREATE)
    {
        AcquireFaderResources();
        auto* data = new (std::nothrow) FaderData{};
        if (data == nullptr)
        {
            win::MessageBox(nullptr, "Fader: malloc failed!", "Tern Mixer",
                            win::MB_TASKMODAL | win::MB_ICONERROR);
        }
        win::SetWindowLongPtr(hwnd, 0, reinterpret_cast<win::LONG_PTR>(data));
        return 0;
    }

    FaderData* d = DataOf(hwnd);
    if (message == win::WM_DESTROY)
    {
        // Also without data: WM_CREATE counted this window in either case.
        ReleaseFaderResources();
        delete d;
        win::SetWindowLongPtr(hwnd, 0, 0);
        return 0;
    }
    if (d == nullptr)
    {
        // A fader without data is inert; the default procedure still validates its paints, so an
        // inert fader cannot keep the queue busy with WM_PAINT.
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
    const FaderResources& r = SharedFaderResources();

    switch (message)
    {
    case win::WM_SIZE:
        d->width = win::LOWORD(static_cast<win::DWORD_PTR>(lParam));
        d->height = win::HIWORD(static_cast<win::DWORD_PTR>(lParam));
        d->knobX = d->width / 2 - r.knobWidth / 2;
        d->knobY = d->height - r.knobHeight - 2;
        return 0;

    case win::WM_SETFOCUS:
        win::CreateCaret(hwnd, reinterpret_cast<win::HBITMAP>(1), r.knobWidth - 5, r.knobHeight - 16);
        PlaceCaretAtKnob(*d);
        win::ShowCaret(hwnd);
        d->focused = 1;
        return 0;

    case win::WM_KILLFOCUS:
        d->focused = 0;
        win::HideCaret(hwnd);
        win::DestroyCaret();
        return 0;

    case win::WM_PAINT:
    {
        win::PAINTSTRUCT ps;
        win::HDC dc = win::BeginPaint(hwnd, &ps);
        if (dc != nullptr)
        {
            PaintFader(dc, *d);
        }
        win::EndPaint(hwnd, &ps);
        return 0;
    }

    case win::WM_KEYDOWN:
    {
        bool known = false;
        win::WORD code = KeyCode(wParam, known);
        if (!known)
        {
            return win::DefWindowProc(hwnd, message, wParam, lParam);
        }
        PostScroll(hwnd, code, 0, hwnd);
        return 0;
    }

    case win::WM_LBUTTONDOWN:
        win::SetFocus(hwnd);
        win::SetCapture(hwnd);
        win::HideCaret(hwnd);
        d->dragging = 1;
        PostScroll(hwnd, SB_THUMBTRACK, static_cast<win::WORD>(PositionFromMouse(*d, lParam)), hwnd);
        return 0;

    case win::WM_MOUSEMOVE:
        if (d->dragging)
        {
            PostScroll(hwnd, SB_THUMBTRACK, static_cast<win::WORD>(PositionFromMouse(*d, lParam)), hwnd);
        }
        return 0;

    case win::WM_LBUTTONUP:
        win::ReleaseCapture();
        // A release can come without its press (the press that closed a menu is the menu's),
        // and the thread's one caret may then stand on another fader: only the fader that has
        // the focus owns the caret and puts it back on its knob.
        if (d->focused)
        {
            PlaceCaretAtKnob(*d);
            win::ShowCaret(hwnd);
        }
        if (d->dragging)
        {
            PostScroll(hwnd, SB_ENDSCROLL, static_cast<win::WORD>(PositionFromMouse(*d, lParam)), hwnd);
            d->dragging = 0;
        }
        return 0;

    case win::WM_MOUSEWHEEL:
        return OnMouseWheel(hwnd, wParam, lParam);

    case win::WM_APPCOMMAND:
        switch (GET_APPCOMMAND_LPARAM(lParam))
        {
        case APPCOMMAND_VOLUME_MUTE:
            PostScroll(hwnd, SB_BOTTOM, 0, hwnd);
            return win::TRUE;
        case APPCOMMAND_VOLUME_DOWN:
            PostScroll(hwnd, SB_LINEDOWN, 0, hwnd);
            return win::TRUE;
        case APPCOMMAND_VOLUME_UP:
            PostScroll(hwnd, SB_LINEUP, 0, hwnd);
            return win::TRUE;
        default:
            return win::DefWindowProc(hwnd, message, wParam, lParam);
        }

    case win::WM_GETDLGCODE:
        return DLGC_WANTARROWS;

    default:
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
}
