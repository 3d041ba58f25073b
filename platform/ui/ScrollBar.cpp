#include "platform/ui/ScrollBar.h"

#include <algorithm>
#include <mutex>

#include "platform/base/LastError.h"
#include "platform/ui/Caption.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Message.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Rect.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowObject.h"
#include "platform/ui/gdi/Gdi.h"

namespace win
{
namespace
{

// A press repeats after this long held, then at this pace, as the system's scroll bars do.
constexpr UINT FIRST_REPEAT_MS = 400;
constexpr UINT REPEAT_MS = 50;
constexpr int MIN_THUMB = 8;

using ScrollState = WindowObject::ScrollState;

// Where the parts of the bar lie, in window coordinates.
struct BarLayout
{
    RECT bar{};
    RECT up{};
    RECT down{};
    RECT track{};  // between the arrows
    RECT thumb{};  // empty when there is nothing to scroll
    int span = 0;  // the positions the thumb can take: range less page
};

ScrollState StateOf(HWND hwnd)
{
    std::lock_guard lock(WindowsMutex());
    const WindowObject* window = WindowObjectLocked(hwnd);
    return window != nullptr ? window->vscroll : ScrollState{};
}

BarLayout LayoutOf(HWND hwnd, const ScrollState& state)
{
    BarLayout layout;
    layout.bar = VerticalScrollBarRect(hwnd);
    if (rects::Empty(layout.bar))
    {
        return layout;
    }
    const RECT& b = layout.bar;
    const int arrow = std::min(GetSystemMetrics(SM_CXVSCROLL), rects::Height(b) / 2);
    layout.up = RECT{b.left, b.top, b.right, b.top + arrow};
    layout.down = RECT{b.left, b.bottom - arrow, b.right, b.bottom};
    layout.track = RECT{b.left, layout.up.bottom, b.right, layout.down.top};
    const int range = state.max - state.min + 1;
    const int page = static_cast<int>(state.page);
    layout.span = std::max(0, range - std::max(page, 1));
    const int trackLength = rects::Height(layout.track);
    if (layout.span > 0 && range > 0 && trackLength >= MIN_THUMB)
    {
        const int length = page > 0 ? std::clamp(trackLength * page / range, MIN_THUMB, trackLength) : MIN_THUMB;
        const int offset = (trackLength - length) * (std::clamp(state.pos, state.min, state.min + layout.span) - state.min) /
                           layout.span;
        layout.thumb = RECT{b.left, layout.track.top + offset, b.right, layout.track.top + offset + length};
    }
    return layout;
}

void DrawArrow(HDC dc, const RECT& button, bool up, bool pressed, bool enabled)
{
    RECT face = button;
    FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
    if (pressed)
    {
        FrameRect(dc, &face, GetSysColorBrush(COLOR_BTNSHADOW));
    }
    else
    {
        DrawEdge(dc, &face, EDGE_RAISED, BF_RECT);
    }
    const int shift = pressed ? 1 : 0;
    const int cx = (button.left + button.right) / 2 + shift;
    const int cy = (button.top + button.bottom) / 2 + shift;
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    for (int i = 0; i < 4; ++i)
    {
        const int y = up ? cy - 2 + i : cy + 1 - i;
        MoveToEx(dc, cx - i, y, nullptr);
        LineTo(dc, cx + i + 1, y);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

// The part under a window point: SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN or SB_THUMBTRACK;
// SB_ENDSCROLL for none.
WORD PartAt(const BarLayout& layout, POINT p)
{
    if (PtInRect(&layout.up, p))
    {
        return SB_LINEUP;
    }
    if (PtInRect(&layout.down, p))
    {
        return SB_LINEDOWN;
    }
    if (!PtInRect(&layout.track, p) || rects::Empty(layout.thumb))
    {
        return SB_ENDSCROLL;
    }
    if (p.y < layout.thumb.top)
    {
        return SB_PAGEUP;
    }
    return p.y >= layout.thumb.bottom ? SB_PAGEDOWN : SB_THUMBTRACK;
}

// The bar's press, shown pressed while tracked.
thread_local HWND t_pressedWindow = nullptr;
thread_local WORD t_pressedPart = SB_ENDSCROLL;

void RedrawBar(HWND hwnd)
{
    if (HDC dc = GetWindowDC(hwnd))
    {
        DrawVerticalScrollBar(hwnd, dc);
        ReleaseDC(hwnd, dc);
    }
}

void SetTracking(HWND hwnd, bool tracking, int trackPos)
{
    std::lock_guard lock(WindowsMutex());
    if (WindowObject* window = WindowObjectLocked(hwnd))
    {
        window->vscroll.tracking = tracking;
        window->vscroll.trackPos = trackPos;
    }
}

POINT ToWindow(HWND hwnd, POINT screen)
{
    RECT window{};
    GetWindowRect(hwnd, &window);
    return POINT{screen.x - window.left, screen.y - window.top};
}

void SendScroll(HWND hwnd, WORD code, int pos)
{
    SendMessage(hwnd, WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
}

// A line or page press being held, repeated by its thread timer.
struct Press
{
    HWND hwnd = nullptr;
    WORD part = SB_ENDSCROLL;
    POINT pointer{}; // where the pointer is now (screen)
    UINT_PTR timer = 0;
    bool repeating = false;
};
thread_local Press* t_press = nullptr;

void RepeatPress(HWND, UINT, UINT_PTR id, DWORD)
{
    Press* press = t_press;
    if (press == nullptr || id != press->timer || !IsWindow(press->hwnd))
    {
        return;
    }
    if (!press->repeating)
    {
        // A thread timer's period is its own: the pace after the first delay is another timer.
        KillTimer(nullptr, press->timer);
        press->timer = SetTimer(nullptr, 0, REPEAT_MS, &RepeatPress);
        press->repeating = true;
    }
    const BarLayout layout = LayoutOf(press->hwnd, StateOf(press->hwnd));
    if (PartAt(layout, ToWindow(press->hwnd, press->pointer)) == press->part)
    {
        SendScroll(press->hwnd, press->part, 0);
        RedrawBar(press->hwnd);
    }
}

} // namespace

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw)
{
    if (bar != SB_VERT || info == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int pos = 0;
    bool visible = false;
    {
        std::lock_guard lock(WindowsMutex());
        WindowObject* window = WindowObjectLocked(hwnd);
        if (window == nullptr)
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        ScrollState& s = window->vscroll;
        if (info->fMask & SIF_RANGE)
        {
            s.min = info->nMin;
            s.max = std::max(info->nMin, info->nMax);
        }
        if (info->fMask & SIF_PAGE)
        {
            s.page = info->nPage;
        }
        if (info->fMask & SIF_POS)
        {
            s.pos = info->nPos;
        }
        const int range = s.max - s.min + 1;
        s.page = std::min<UINT>(s.page, static_cast<UINT>(range));
        s.pos = std::clamp(s.pos, s.min, std::max(s.min, s.max - std::max<int>(static_cast<int>(s.page), 1) + 1));
        pos = s.pos;
        visible = (window->style & (WS_VSCROLL | WS_VISIBLE)) == (WS_VSCROLL | WS_VISIBLE);
    }
    if (redraw && visible)
    {
        RedrawBar(hwnd);
    }
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info)
{
    if (bar != SB_VERT || info == nullptr || !IsWindow(hwnd))
    {
        return FALSE;
    }
    const ScrollState s = StateOf(hwnd);
    if (info->fMask & SIF_RANGE)
    {
        info->nMin = s.min;
        info->nMax = s.max;
    }
    if (info->fMask & SIF_PAGE)
    {
        info->nPage = s.page;
    }
    if (info->fMask & SIF_POS)
    {
        info->nPos = s.pos;
    }
    if (info->fMask & SIF_TRACKPOS)
    {
        info->nTrackPos = s.tracking ? s.trackPos : s.pos;
    }
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    if (bar != SB_VERT || !IsWindow(hwnd))
    {
        return FALSE;
    }
    const auto style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
    const DWORD wanted = show ? (style | WS_VSCROLL) : (style & ~WS_VSCROLL);
    if (wanted != style)
    {
        SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(wanted));
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    return TRUE;
}

RECT VerticalScrollBarRect(HWND hwnd)
{
    if (!(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_VSCROLL))
    {
        return RECT{0, 0, 0, 0};
    }
    RECT window{};
    RECT client{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const int left = origin.x - window.left + client.right;
    const int top = origin.y - window.top;
    return RECT{left, top, left + GetSystemMetrics(SM_CXVSCROLL), top + client.bottom};
}

void DrawVerticalScrollBar(HWND hwnd, HDC dc)
{
    const ScrollState state = StateOf(hwnd);
    const BarLayout layout = LayoutOf(hwnd, state);
    if (rects::Empty(layout.bar))
    {
        return;
    }
    const bool enabled = IsWindowEnabled(hwnd) && layout.span > 0;
    const WORD pressed = t_pressedWindow == hwnd ? t_pressedPart : SB_ENDSCROLL;
    DrawArrow(dc, layout.up, true, pressed == SB_LINEUP, enabled);
    DrawArrow(dc, layout.down, false, pressed == SB_LINEDOWN, enabled);
    RECT track = layout.track;
    FillRect(dc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
    if (!rects::Empty(layout.thumb) && (pressed == SB_PAGEUP || pressed == SB_PAGEDOWN))
    {
        // The part of the track being paged through shows dark.
        RECT paged = pressed == SB_PAGEUP ? RECT{track.left, track.top, track.right, layout.thumb.top}
                                          : RECT{track.left, layout.thumb.bottom, track.right, track.bottom};
        FillRect(dc, &paged, GetSysColorBrush(COLOR_3DDKSHADOW));
    }
    if (!rects::Empty(layout.thumb) && enabled)
    {
        RECT thumb = layout.thumb;
        if (state.tracking)
        {
            // Dragged, the thumb is where the pointer holds it.
            const ScrollState at{state.min, state.max, state.page, state.trackPos, 0, false};
            thumb = LayoutOf(hwnd, at).thumb;
        }
        FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    }
}

void TrackVerticalScrollBar(HWND hwnd, POINT screen)
{
    ScrollState state = StateOf(hwnd);
    const BarLayout layout = LayoutOf(hwnd, state);
    const WORD part = PartAt(layout, ToWindow(hwnd, screen));
    if (part == SB_ENDSCROLL || layout.span <= 0 || !IsWindowEnabled(hwnd))
    {
        return;
    }
    const int grab = ToWindow(hwnd, screen).y - layout.thumb.top; // where in the thumb it was taken
    int dragged = state.pos;
    t_pressedWindow = hwnd;
    t_pressedPart = part;
    Press press{hwnd, part, screen};
    if (part == SB_THUMBTRACK)
    {
        SetTracking(hwnd, true, dragged);
    }
    else
    {
        // Line and page presses repeat while held; a page press only while the thumb has not yet
        // reached the pointer.
        SendScroll(hwnd, part, 0);
        press.timer = SetTimer(nullptr, 0, FIRST_REPEAT_MS, &RepeatPress);
        t_press = &press;
    }
    RedrawBar(hwnd);
    const bool released = TrackLeftButton(hwnd, [&](POINT pointer) {
        press.pointer = pointer;
        if (part != SB_THUMBTRACK)
        {
            return;
        }
        const int movable = rects::Height(layout.track) - rects::Height(layout.thumb);
        const int offset = ToWindow(hwnd, pointer).y - grab - layout.track.top;
        const int pos = state.min + (movable > 0 ? std::clamp(offset, 0, movable) * layout.span / movable : 0);
        if (pos != dragged)
        {
            dragged = pos;
            SetTracking(hwnd, true, dragged);
            SendScroll(hwnd, SB_THUMBTRACK, dragged);
            RedrawBar(hwnd);
        }
    });
    if (press.timer != 0)
    {
        KillTimer(nullptr, press.timer);
    }
    t_press = nullptr;
    t_pressedWindow = nullptr;
    t_pressedPart = SB_ENDSCROLL;
    if (!IsWindow(hwnd))
    {
        return;
    }
    SetTracking(hwnd, false, 0);
    if (part == SB_THUMBTRACK && released)
    {
        SendScroll(hwnd, SB_THUMBPOSITION, dragged);
    }
    SendScroll(hwnd, SB_ENDSCROLL, 0);
    RedrawBar(hwnd);
}

} // namespace win
