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

DWORD StyleOf(int bar)
{
    switch (bar)
    {
    case SB_HORZ:
        return WS_HSCROLL;
    case SB_VERT:
        return WS_VSCROLL;
    case SB_BOTH:
        return WS_HSCROLL | WS_VSCROLL;
    default:
        return 0;
    }
}

bool OneBar(int bar)
{
    return bar == SB_HORZ || bar == SB_VERT;
}

ScrollState& StateLocked(WindowObject& window, int bar)
{
    return bar == SB_HORZ ? window.hscroll : window.vscroll;
}

// The direction a bar runs in: both bars are laid out, drawn and tracked by the same code, in
// positions along the bar and across it.
struct Axis
{
    bool horizontal = false;

    int Along(POINT p) const { return horizontal ? p.x : p.y; }
    int Start(const RECT& r) const { return horizontal ? r.left : r.top; }
    int End(const RECT& r) const { return horizontal ? r.right : r.bottom; }
    int Length(const RECT& r) const { return End(r) - Start(r); }
    int Middle(const RECT& r) const { return (Start(r) + End(r)) / 2; }
    int MiddleAcross(const RECT& r) const
    {
        return horizontal ? (r.top + r.bottom) / 2 : (r.left + r.right) / 2;
    }
    // The part of a bar from one position along it to another, across its whole thickness.
    RECT Part(const RECT& bar, int from, int to) const
    {
        return horizontal ? RECT{from, bar.top, to, bar.bottom} : RECT{bar.left, from, bar.right, to};
    }
    // A window point from positions along and across.
    POINT At(int along, int across) const { return horizontal ? POINT{along, across} : POINT{across, along}; }
};

Axis AxisOf(int bar)
{
    return Axis{bar == SB_HORZ};
}

// Where the parts of a bar lie, in window coordinates.
struct BarLayout
{
    Axis axis;
    RECT bar{};
    RECT back{};    // the arrow up or left
    RECT forward{}; // the arrow down or right
    RECT track{};   // between the arrows
    RECT thumb{};   // empty when there is nothing to scroll
    int span = 0;   // the positions the thumb can take: range less page
};

ScrollState StateOf(HWND hwnd, int bar)
{
    std::lock_guard lock(WindowsMutex());
    WindowObject* window = WindowObjectLocked(hwnd);
    return window != nullptr ? StateLocked(*window, bar) : ScrollState{};
}

BarLayout LayoutOf(HWND hwnd, int bar, const ScrollState& state)
{
    BarLayout layout;
    layout.axis = AxisOf(bar);
    layout.bar = ScrollBarRect(hwnd, bar);
    if (rects::Empty(layout.bar))
    {
        return layout;
    }
    const Axis& axis = layout.axis;
    const RECT& b = layout.bar;
    // The arrows are square, unless the bar is too short for two of them.
    const int thickness = GetSystemMetrics(axis.horizontal ? SM_CYHSCROLL : SM_CXVSCROLL);
    const int arrow = std::min(thickness, axis.Length(b) / 2);
    layout.back = axis.Part(b, axis.Start(b), axis.Start(b) + arrow);
    layout.forward = axis.Part(b, axis.End(b) - arrow, axis.End(b));
    layout.track = axis.Part(b, axis.End(layout.back), axis.Start(layout.forward));
    const int range = state.max - state.min + 1;
    const int page = static_cast<int>(state.page);
    layout.span = std::max(0, range - std::max(page, 1));
    const int trackLength = axis.Length(layout.track);
    if (layout.span > 0 && range > 0 && trackLength >= MIN_THUMB)
    {
        const int length = page > 0 ? std::clamp(trackLength * page / range, MIN_THUMB, trackLength) : MIN_THUMB;
        const int offset = (trackLength - length) * (std::clamp(state.pos, state.min, state.min + layout.span) - state.min) /
                           layout.span;
        const int start = axis.Start(layout.track) + offset;
        layout.thumb = axis.Part(b, start, start + length);
    }
    return layout;
}

// A triangle pointing back (up or left) or forward (down or right) along the axis.
void DrawArrow(HDC dc, const RECT& button, const Axis& axis, bool back, bool pressed, bool enabled)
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
    const int along = axis.Middle(button) + shift;
    const int across = axis.MiddleAcross(button) + shift;
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    for (int i = 0; i < 4; ++i)
    {
        const int at = back ? along - 2 + i : along + 1 - i;
        const POINT from = axis.At(at, across - i);
        const POINT to = axis.At(at, across + i + 1);
        MoveToEx(dc, from.x, from.y, nullptr);
        LineTo(dc, to.x, to.y);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

// The part under a window point: SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN (left and right
// alike) or SB_THUMBTRACK; SB_ENDSCROLL for none.
WORD PartAt(const BarLayout& layout, POINT p)
{
    if (PtInRect(&layout.back, p))
    {
        return SB_LINEUP;
    }
    if (PtInRect(&layout.forward, p))
    {
        return SB_LINEDOWN;
    }
    if (!PtInRect(&layout.track, p) || rects::Empty(layout.thumb))
    {
        return SB_ENDSCROLL;
    }
    const int along = layout.axis.Along(p);
    if (along < layout.axis.Start(layout.thumb))
    {
        return SB_PAGEUP;
    }
    return along >= layout.axis.End(layout.thumb) ? SB_PAGEDOWN : SB_THUMBTRACK;
}

// The bar's press, shown pressed while tracked.
thread_local HWND t_pressedWindow = nullptr;
thread_local int t_pressedBar = SB_VERT;
thread_local WORD t_pressedPart = SB_ENDSCROLL;

void DrawBar(HWND hwnd, int bar, HDC dc)
{
    const ScrollState state = StateOf(hwnd, bar);
    const BarLayout layout = LayoutOf(hwnd, bar, state);
    if (rects::Empty(layout.bar))
    {
        return;
    }
    const Axis& axis = layout.axis;
    const bool enabled = IsWindowEnabled(hwnd) && layout.span > 0;
    const WORD pressed = t_pressedWindow == hwnd && t_pressedBar == bar ? t_pressedPart : SB_ENDSCROLL;
    DrawArrow(dc, layout.back, axis, true, pressed == SB_LINEUP, enabled);
    DrawArrow(dc, layout.forward, axis, false, pressed == SB_LINEDOWN, enabled);
    RECT track = layout.track;
    FillRect(dc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
    if (!rects::Empty(layout.thumb) && (pressed == SB_PAGEUP || pressed == SB_PAGEDOWN))
    {
        // The part of the track being paged through shows dark.
        RECT paged = pressed == SB_PAGEUP ? axis.Part(track, axis.Start(track), axis.Start(layout.thumb))
                                          : axis.Part(track, axis.End(layout.thumb), axis.End(track));
        FillRect(dc, &paged, GetSysColorBrush(COLOR_3DDKSHADOW));
    }
    if (!rects::Empty(layout.thumb) && enabled)
    {
        RECT thumb = layout.thumb;
        if (state.tracking)
        {
            // Dragged, the thumb is where the pointer holds it.
            const ScrollState at{state.min, state.max, state.page, state.trackPos, 0, false};
            thumb = LayoutOf(hwnd, bar, at).thumb;
        }
        FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    }
}

void RedrawBar(HWND hwnd, int bar)
{
    if (HDC dc = GetWindowDC(hwnd))
    {
        DrawBar(hwnd, bar, dc);
        ReleaseDC(hwnd, dc);
    }
}

void SetTracking(HWND hwnd, int bar, bool tracking, int trackPos)
{
    std::lock_guard lock(WindowsMutex());
    if (WindowObject* window = WindowObjectLocked(hwnd))
    {
        ScrollState& state = StateLocked(*window, bar);
        state.tracking = tracking;
        state.trackPos = trackPos;
    }
}

POINT ToWindow(HWND hwnd, POINT screen)
{
    RECT window{};
    GetWindowRect(hwnd, &window);
    return POINT{screen.x - window.left, screen.y - window.top};
}

void SendScroll(HWND hwnd, int bar, WORD code, int pos)
{
    SendMessage(hwnd, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
}

// A line or page press being held, repeated by its thread timer.
struct Press
{
    HWND hwnd = nullptr;
    int bar = SB_VERT;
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
    const BarLayout layout = LayoutOf(press->hwnd, press->bar, StateOf(press->hwnd, press->bar));
    if (PartAt(layout, ToWindow(press->hwnd, press->pointer)) == press->part)
    {
        SendScroll(press->hwnd, press->bar, press->part, 0);
        RedrawBar(press->hwnd, press->bar);
    }
}

} // namespace

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw)
{
    if (!OneBar(bar) || info == nullptr)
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
        ScrollState& s = StateLocked(*window, bar);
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
        const DWORD shown = StyleOf(bar) | WS_VISIBLE;
        visible = (window->style & shown) == shown;
    }
    if (redraw && visible)
    {
        RedrawBar(hwnd, bar);
    }
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info)
{
    if (!OneBar(bar) || info == nullptr || !IsWindow(hwnd))
    {
        return FALSE;
    }
    const ScrollState s = StateOf(hwnd, bar);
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
    const DWORD bits = StyleOf(bar);
    if (bits == 0 || !IsWindow(hwnd))
    {
        return FALSE;
    }
    const auto style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
    const DWORD wanted = show ? (style | bits) : (style & ~bits);
    if (wanted != style)
    {
        SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(wanted));
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    return TRUE;
}

RECT ScrollBarRect(HWND hwnd, int bar)
{
    if (!OneBar(bar) || !(GetWindowLongPtr(hwnd, GWL_STYLE) & StyleOf(bar)))
    {
        return RECT{0, 0, 0, 0};
    }
    RECT window{};
    RECT client{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    // The client area in window coordinates: the vertical bar stands right of it, the horizontal
    // one below it, each as long as the client area's side.
    client = rects::Offset(client, origin.x - window.left, origin.y - window.top);
    if (bar == SB_VERT)
    {
        return RECT{client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom};
    }
    return RECT{client.left, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
}

void DrawScrollBars(HWND hwnd, HDC dc)
{
    DrawBar(hwnd, SB_HORZ, dc);
    DrawBar(hwnd, SB_VERT, dc);
    const RECT horizontal = ScrollBarRect(hwnd, SB_HORZ);
    const RECT vertical = ScrollBarRect(hwnd, SB_VERT);
    if (!rects::Empty(horizontal) && !rects::Empty(vertical))
    {
        // The square where the bars meet belongs to neither.
        RECT box{vertical.left, horizontal.top, vertical.right, horizontal.bottom};
        FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    }
}

void TrackScrollBar(HWND hwnd, int bar, POINT screen)
{
    if (!OneBar(bar))
    {
        return;
    }
    ScrollState state = StateOf(hwnd, bar);
    const BarLayout layout = LayoutOf(hwnd, bar, state);
    const Axis& axis = layout.axis;
    const WORD part = PartAt(layout, ToWindow(hwnd, screen));
    if (part == SB_ENDSCROLL || layout.span <= 0 || !IsWindowEnabled(hwnd))
    {
        return;
    }
    // Where in the thumb it was taken.
    const int grab = axis.Along(ToWindow(hwnd, screen)) - axis.Start(layout.thumb);
    int dragged = state.pos;
    t_pressedWindow = hwnd;
    t_pressedBar = bar;
    t_pressedPart = part;
    Press press{hwnd, bar, part, screen};
    if (part == SB_THUMBTRACK)
    {
        SetTracking(hwnd, bar, true, dragged);
    }
    else
    {
        // Line and page presses repeat while held; a page press only while the thumb has not yet
        // reached the pointer.
        SendScroll(hwnd, bar, part, 0);
        press.timer = SetTimer(nullptr, 0, FIRST_REPEAT_MS, &RepeatPress);
        t_press = &press;
    }
    RedrawBar(hwnd, bar);
    const bool released = TrackLeftButton(hwnd, [&](POINT pointer) {
        press.pointer = pointer;
        if (part != SB_THUMBTRACK)
        {
            return;
        }
        const int movable = axis.Length(layout.track) - axis.Length(layout.thumb);
        const int offset = axis.Along(ToWindow(hwnd, pointer)) - grab - axis.Start(layout.track);
        const int pos = state.min + (movable > 0 ? std::clamp(offset, 0, movable) * layout.span / movable : 0);
        if (pos != dragged)
        {
            dragged = pos;
            SetTracking(hwnd, bar, true, dragged);
            SendScroll(hwnd, bar, SB_THUMBTRACK, dragged);
            RedrawBar(hwnd, bar);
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
    SetTracking(hwnd, bar, false, 0);
    if (part == SB_THUMBTRACK && released)
    {
        SendScroll(hwnd, bar, SB_THUMBPOSITION, dragged);
    }
    SendScroll(hwnd, bar, SB_ENDSCROLL, 0);
    RedrawBar(hwnd, bar);
}

} // namespace win
