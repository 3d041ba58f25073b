/*
 * Places, shows, enables, hit-tests and navigates windows over WindowObject records guarded by
 * WindowsMutex. A child's rect and client are stored relative to its parent's client area, and a
 * top-level window's relative to the screen. RecalcClientLocked derives the client area from the
 * frame insets. SetWindowPos is the central path: it snapshots the old geometry under the lock,
 * sends WM_WINDOWPOSCHANGING with the lock released, applies the change under the lock, and then,
 * unlocked again, derives the change flags, repaints, moves the focus and activation, and sends
 * WM_WINDOWPOSCHANGED. ShowWindow, MoveWindow and BringWindowToTop all go through it, and no
 * function here holds the lock across a SendMessage.
 */
#include "platform/ui/Geometry.h"

#include <algorithm>

#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/sync/Thread.h"
#include "platform/ui/DesktopBackend.h"
#include "platform/ui/Display.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Rect.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowObject.h"

namespace win
{

namespace
{

HWND DesktopHandle()
{
    // Allocated on the first call and the same for every call after; callers test for it before
    // looking up window records.
    static const HWND desktop = WindowFromValue(AllocateHandleValue());
    return desktop;
}

RECT ScreenRect() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// Screen position of a window's client origin. Lock held.
POINT ClientOriginLocked(const WindowObject& window)
{
    // Adds parent client origins recursively, for example a child client at (5, 5) inside a parent
    // whose client origin is at (100, 130) gives (105, 135). A child whose parent record is not
    // found is treated as top-level.
    POINT p{window.client.left, window.client.top};
    if (window.style & WS_CHILD)
    {
        if (auto parent = FindWindowObjectLocked(window.parent))
        {
            POINT q = ClientOriginLocked(*parent);
            p.x += q.x;
            p.y += q.y;
        }
    }
    return p;
}

// Origin of a parent's client area on the screen (0, 0 for top-level windows). Lock held.
POINT ParentOriginLocked(const WindowObject& window)
{
    if (window.style & WS_CHILD)
    {
        if (auto parent = FindWindowObjectLocked(window.parent))
        {
            return ClientOriginLocked(*parent);
        }
    }
    return POINT{0, 0};
}

bool OriginOf(HWND hwnd, POINT* origin)
{
    // Null and the desktop map to (0, 0), so conversions against them leave points unchanged.
    if (hwnd == nullptr || hwnd == DesktopHandle())
    {
        *origin = POINT{0, 0};
        return true;
    }
    std::lock_guard lock(WindowsMutex());
    auto window = FindWindowObjectLocked(hwnd);
    if (!window)
    {
        return false;
    }
    *origin = ClientOriginLocked(*window);
    return true;
}

// Moves a window within its sibling list. Lock held.
void PlaceInZOrderLocked(WindowObject& window, HWND insertAfter)
{
    std::vector<HWND>* list = SiblingListLocked(window);
    if (list == nullptr)
    {
        return;
    }
    // The window is removed first, so reinserting it never leaves a duplicate.
    list->erase(std::remove(list->begin(), list->end(), window.handle), list->end());
    bool topLevel = !(window.style & WS_CHILD);
    // For a child, HWND_TOPMOST and HWND_NOTOPMOST skip both special cases and end up placed as
    // HWND_TOP.
    if (topLevel && insertAfter == HWND_TOPMOST)
    {
        window.exStyle |= WS_EX_TOPMOST;
        list->insert(list->begin(), window.handle);
        window.raisedAt = DesktopRaiseStamp();
        return;
    }
    if (topLevel && insertAfter == HWND_NOTOPMOST)
    {
        window.exStyle &= ~WS_EX_TOPMOST;
        // The window drops below the remaining topmost windows, through the top-placement path
        // below.
        insertAfter = HWND_TOP;
    }
    if (insertAfter == HWND_BOTTOM)
    {
        list->push_back(window.handle);
        return;
    }
    auto it = list->begin();
    if (insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST)
    {
        auto found = std::find(list->begin(), list->end(), insertAfter);
        // An insertAfter that is not in the list falls back to top placement.
        if (found != list->end())
        {
            list->insert(std::next(found), window.handle);
            return;
        }
    }
    // A non-topmost top-level window goes after the leading run of topmost windows, so raising B
    // in [T1, T2, A, B] with T1 and T2 topmost gives [T1, T2, B, A]. raisedAt is stamped only here
    // and for HWND_TOPMOST.
    if (topLevel && !(window.exStyle & WS_EX_TOPMOST))
    {
        // Topmost windows stay above the others.
        while (it != list->end())
        {
            auto other = FindWindowObjectLocked(*it);
            if (!other || !(other->exStyle & WS_EX_TOPMOST))
            {
                break;
            }
            ++it;
        }
        window.raisedAt = DesktopRaiseStamp();
    }
    list->insert(it, window.handle);
}

bool FocusInside(HWND hwnd)
{
    HWND focus = GetFocus();
    return focus != nullptr && (focus == hwnd || IsChild(hwnd, focus));
}

} // namespace

void RecalcClientLocked(WindowObject& window)
{
    // A minimised window has an empty client area at its rect's top-left.
    if (window.style & WS_MINIMIZE)
    {
        window.client = RECT{window.rect.left, window.rect.top, window.rect.left, window.rect.top};
        return;
    }
    RECT insets{0, 0, 0, 0};
    // The insets come from adjusting an empty rect, so left and top are negative. With insets {-8,
    // -31, 8, 8}, rect {0, 0, 200, 100} gives client {8, 31, 192, 92}. The clamps keep the client
    // from inverting or passing the rect, so rect {0, 0, 10, 10} ends as the empty {8, 31, 8, 31}.
    AdjustWindowRectEx(&insets, window.style, window.menu != nullptr ? TRUE : FALSE, window.exStyle);
    RECT client{window.rect.left - insets.left, window.rect.top - insets.top, window.rect.right - insets.right,
                window.rect.bottom - insets.bottom};
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
    client.right = std::min(client.right, std::max(window.rect.right, client.left));
    client.bottom = std::min(client.bottom, std::max(window.rect.bottom, client.top));
    window.client = client;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    auto window = FindWindowObject(hwnd);
    if (!window)
    {
        // For another process's window, only HWND_TOP with both SWP_NOMOVE and SWP_NOSIZE is
        // forwarded; anything else fails with ERROR_ACCESS_DENIED.
        if (IsRemoteWindow(hwnd))
        {
            // Another process's window can only be brought to the top where it stands.
            constexpr UINT raiseOnly = SWP_NOMOVE | SWP_NOSIZE;
            if (insertAfter == HWND_TOP && (flags & raiseOnly) == raiseOnly)
            {
                return Desktop().Call(hwnd, RemoteOp::Raise, 0, 0, 0, nullptr) ? TRUE : FALSE;
            }
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT oldRect;
    RECT oldClient;
    bool wasVisible;
    {
        std::lock_guard lock(WindowsMutex());
        oldRect = window->rect;
        oldClient = window->client;
        wasVisible = (window->style & WS_VISIBLE) != 0;
    }
    WINDOWPOS pos;
    pos.hwnd = hwnd;
    pos.hwndInsertAfter = insertAfter;
    // Fields the caller left unchanged are filled from the old rect, so WM_WINDOWPOSCHANGING sees
    // the complete target.
    pos.x = (flags & SWP_NOMOVE) ? oldRect.left : x;
    pos.y = (flags & SWP_NOMOVE) ? oldRect.top : y;
    pos.cx = (flags & SWP_NOSIZE) ? rects::Width(oldRect) : cx;
    pos.cy = (flags & SWP_NOSIZE) ? rects::Height(oldRect) : cy;
    // The client flags from the caller are dropped and derived again below from what actually
    // changed.
    pos.flags = flags & ~(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE);
    if (!(flags & SWP_NOSENDCHANGING))
    {
        // The handler may rewrite pos. Show, hide, z-order and frame-change decisions read
        // pos.flags as it left them, while redraw and activation read the caller's flags.
        SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        if (!IsWindow(hwnd))
        {
            return FALSE;
        }
    }
    pos.cx = std::max(pos.cx, 0);
    pos.cy = std::max(pos.cy, 0);

    RECT newRect;
    RECT newClient;
    bool nowVisible;
    bool zChanged = false;
    bool topLevel;
    HWND parent;
    {
        std::lock_guard lock(WindowsMutex());
        NoteLayoutChangedLocked();
        if (pos.x != oldRect.left || pos.y != oldRect.top)
        {
            window->placeChosen = true;
        }
        window->rect = RECT{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
        // With both SWP_SHOWWINDOW and SWP_HIDEWINDOW set, the hide wins because it is applied
        // last.
        if (pos.flags & SWP_SHOWWINDOW)
        {
            window->style |= WS_VISIBLE;
        }
        if (pos.flags & SWP_HIDEWINDOW)
        {
            window->style &= ~WS_VISIBLE;
        }
        if (!(pos.flags & SWP_NOZORDER))
        {
            std::vector<HWND>* list = SiblingListLocked(*window);
            // The sibling list is copied so a request that leaves the order as it was reports no
            // z-order change.
            std::vector<HWND> before = list ? *list : std::vector<HWND>{};
            PlaceInZOrderLocked(*window, pos.hwndInsertAfter);
            zChanged = list && before != *list;
        }
        RecalcClientLocked(*window);
        newRect = window->rect;
        newClient = window->client;
        nowVisible = (window->style & WS_VISIBLE) != 0;
        topLevel = !(window->style & WS_CHILD);
        parent = window->parent;
    }
    bool moved = !rects::Equal(oldRect, newRect) && (oldRect.left != newRect.left || oldRect.top != newRect.top);
    bool sized = rects::Width(oldRect) != rects::Width(newRect) || rects::Height(oldRect) != rects::Height(newRect);
    bool clientSized = rects::Width(oldClient) != rects::Width(newClient) ||
                       rects::Height(oldClient) != rects::Height(newClient);
    bool clientMoved = oldClient.left != newClient.left || oldClient.top != newClient.top;
    // WM_WINDOWPOSCHANGED reports only real changes; for example, passing the current position
    // adds SWP_NOMOVE.
    if (!moved)
    {
        pos.flags |= SWP_NOMOVE;
    }
    if (!sized)
    {
        pos.flags |= SWP_NOSIZE;
    }
    if (!clientSized)
    {
        pos.flags |= SWP_NOCLIENTSIZE;
    }
    if (!clientMoved)
    {
        pos.flags |= SWP_NOCLIENTMOVE;
    }
    // A top-level surface is resized when the size changed, or created when none exists yet.
    if (topLevel && (sized || !window->surface))
    {
        ResizeWindowSurface(hwnd);
    }

    // Repainting: what the window uncovered in its parent, and the window itself where it shows
    // something new.
    if (!(flags & SWP_NOREDRAW))
    {
        bool geometryChanged = moved || sized || (pos.flags & SWP_FRAMECHANGED);
        if (!topLevel && wasVisible && (!nowVisible || geometryChanged))
        {
            // oldRect is in the parent's client coordinates, matching the area the child
            // uncovered; top-level windows invalidate nothing beneath them.
            RedrawWindow(parent, &oldRect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        }
        // Top-level windows repaint when they become visible, on a size change or on a frame
        // change. Children also repaint on a move or a change of z-order.
        if (nowVisible && (!wasVisible || (topLevel ? (sized || (pos.flags & SWP_FRAMECHANGED)) : geometryChanged) ||
                           (zChanged && !topLevel)))
        {
            RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
    }
    else if (topLevel && sized && nowVisible)
    {
        // The resized surface lost its contents either way.
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }

    if (!nowVisible && wasVisible)
    {
        // Hiding moves a focus held inside the window to its parent, or to nothing for a top-level
        // window.
        if (FocusInside(hwnd))
        {
            SetFocus(topLevel ? nullptr : parent);
        }
        if (topLevel && GetActiveWindow() == hwnd)
        {
            ActivateOtherWindow(hwnd);
        }
    }
    NotifyWindowPlacement(hwnd);

    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    // Runs after WM_WINDOWPOSCHANGED. It activates only an enabled, visible top-level window that
    // was just shown or asked for a z-order change without SWP_NOACTIVATE, as BringWindowToTop
    // does.
    if (topLevel && nowVisible && !(flags & SWP_NOACTIVATE) &&
        (!wasVisible || !(flags & SWP_NOZORDER)) && IsWindowEnabled(hwnd))
    {
        ActivateWindow(hwnd, WA_ACTIVE);
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    // SWP_NOZORDER makes the null insertAfter irrelevant.
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL ShowWindow(HWND hwnd, int command)
{
    auto window = FindWindowObject(hwnd);
    if (!window)
    {
        if (IsRemoteWindow(hwnd))
        {
            // The answer is whether the window was visible before, as for a local window.
            LRESULT wasVisible = 0;
            Desktop().Call(hwnd, RemoteOp::Show, 0, static_cast<WPARAM>(command), 0, &wasVisible);
            return wasVisible ? TRUE : FALSE;
        }
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    DWORD style;
    RECT rect;
    {
        std::lock_guard lock(WindowsMutex());
        style = window->style;
        rect = window->rect;
    }
    bool wasVisible = (style & WS_VISIBLE) != 0;
    bool child = (style & WS_CHILD) != 0;
    // ShowWindow never activates child windows.
    UINT activate = (child || command == SW_SHOWNA || command == SW_SHOWNOACTIVATE || command == SW_SHOWMINNOACTIVE)
                        ? SWP_NOACTIVATE
                        : 0;
    if (command == SW_HIDE)
    {
        // Hiding an already hidden window sends nothing and returns FALSE.
        if (!wasVisible)
        {
            return FALSE;
        }
        SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }

    // Minimising and maximising keep the restored rectangle for SW_RESTORE.
    UINT sizing = SWP_NOSIZE | SWP_NOMOVE;
    RECT target = rect;
    bool minimise = command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE;
    bool maximise = command == SW_SHOWMAXIMIZED;
    bool restore = command == SW_RESTORE || command == SW_SHOWNORMAL || command == SW_SHOWDEFAULT;
    {
        std::lock_guard lock(WindowsMutex());
        NoteLayoutChangedLocked();
        bool iconic = (window->style & WS_MINIMIZE) != 0;
        bool zoomed = (window->style & WS_MAXIMIZE) != 0;
        if (minimise && !iconic)
        {
            // When the window is already maximised, restored still holds the size it had before
            // maximising, so it is kept.
            if (!zoomed)
            {
                window->restored = window->rect;
            }
            window->style = (window->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
            // A minimised window is parked at (-32000, -32000), 160 by 28.
            target = RECT{-32000, -32000, -32000 + 160, -32000 + 28};
            sizing = SWP_FRAMECHANGED;
        }
        else if (maximise && !zoomed)
        {
            if (!iconic)
            {
                window->restored = window->rect;
            }
            window->style = (window->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            SystemParametersInfo(SPI_GETWORKAREA, 0, &target, 0);
            sizing = SWP_FRAMECHANGED;
        }
        else if (restore && (iconic || zoomed))
        {
            window->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
            target = window->restored;
            sizing = SWP_FRAMECHANGED;
        }
    }
    if (!wasVisible)
    {
        // Sent after the style change, and only when the window was hidden.
        SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
    }
    SetWindowPos(hwnd, nullptr, target.left, target.top, rects::Width(target), rects::Height(target),
                 sizing | SWP_SHOWWINDOW | SWP_NOZORDER | activate);
    // A hidden window that gets minimised is activated by SetWindowPos first and then loses the
    // activation here.
    if (minimise && GetActiveWindow() == hwnd)
    {
        ActivateOtherWindow(hwnd);
    }
    // The result is the previous visibility, not success.
    return wasVisible ? TRUE : FALSE;
}

// TRUE only when every window up to the first non-child one has WS_VISIBLE; if a parent record is
// not found, the answer is FALSE.
BOOL IsWindowVisible(HWND hwnd)
{
    std::lock_guard lock(WindowsMutex());
    auto window = FindWindowObjectLocked(hwnd);
    while (window)
    {
        if (!(window->style & WS_VISIBLE))
        {
            return FALSE;
        }
        if (!(window->style & WS_CHILD))
        {
            return TRUE;
        }
        window = FindWindowObjectLocked(window->parent);
    }
    return FALSE;
}

BOOL IsIconic(HWND hwnd)
{
    auto window = FindWindowObject(hwnd);
    // A remote window's state comes from the desktop's description of it, and FALSE when there is
    // none.
    if (!window && IsRemoteWindow(hwnd))
    {
        auto info = Desktop().Describe(hwnd);
        return info && info->iconic ? TRUE : FALSE;
    }
    std::lock_guard lock(WindowsMutex());
    return (window && (window->style & WS_MINIMIZE)) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd)
{
    auto window = FindWindowObject(hwnd);
    std::lock_guard lock(WindowsMutex());
    return (window && (window->style & WS_MAXIMIZE)) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    auto window = FindWindowObject(hwnd);
    if (!window)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool wasDisabled;
    {
        std::lock_guard lock(WindowsMutex());
        wasDisabled = (window->style & WS_DISABLED) != 0;
        // A no-op when the state already matches: no messages, and the previous state is returned.
        if (wasDisabled == !enable)
        {
            return wasDisabled ? TRUE : FALSE;
        }
        if (enable)
        {
            window->style &= ~WS_DISABLED;
        }
        else
        {
            window->style |= WS_DISABLED;
        }
    }
    if (!enable)
    {
        SendMessage(hwnd, WM_CANCELMODE, 0, 0);
        // Only when this window itself holds the focus or capture; a focused descendant keeps it.
        if (GetFocus() == hwnd)
        {
            SetFocus(nullptr);
        }
        if (GetCapture() == hwnd)
        {
            ReleaseCapture();
        }
    }
    SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    // TRUE means the window was disabled before.
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    auto window = FindWindowObject(hwnd);
    std::lock_guard lock(WindowsMutex());
    return (window && !(window->style & WS_DISABLED)) ? TRUE : FALSE;
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    if (rect == nullptr)
    {
        return FALSE;
    }
    if (hwnd == DesktopHandle())
    {
        *rect = ScreenRect();
        return TRUE;
    }
    std::lock_guard lock(WindowsMutex());
    auto window = FindWindowObjectLocked(hwnd);
    if (!window)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    POINT origin = ParentOriginLocked(*window);
    *rect = rects::Offset(window->rect, origin.x, origin.y);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    if (rect == nullptr)
    {
        return FALSE;
    }
    if (hwnd == DesktopHandle())
    {
        *rect = ScreenRect();
        return TRUE;
    }
    std::lock_guard lock(WindowsMutex());
    const WindowObject* window = WindowObjectLocked(hwnd);
    if (!window)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = RECT{0, 0, rects::Width(window->client), rects::Height(window->client)};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point)
{
    POINT origin;
    if (point == nullptr || !OriginOf(hwnd, &origin))
    {
        return FALSE;
    }
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point)
{
    POINT origin;
    if (point == nullptr || !OriginOf(hwnd, &origin))
    {
        return FALSE;
    }
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    POINT a;
    POINT b;
    if (!OriginOf(from, &a) || !OriginOf(to, &b))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // For example, from a client at (100, 50) to one at (30, 20), dx is 70 and dy is 30.
    int dx = a.x - b.x;
    int dy = a.y - b.y;
    for (UINT i = 0; points != nullptr && i < count; ++i)
    {
        points[i].x += dx;
        points[i].y += dy;
    }
    // dx goes in the low word and dy in the high word, each truncated to 16 bits. Null points
    // still return the offset.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

HWND WindowFromPoint(POINT pt)
{
    DWORD self = GetCurrentThreadId();
    HWND found = nullptr;
    for (auto& top : TopLevelWindows())
    {
        RECT rect;
        // The first visible top-level window containing the point wins, in the order
        // TopLevelWindows gives.
        if (!IsWindowVisible(top->handle) || !GetWindowRect(top->handle, &rect) || !PtInRect(&rect, pt))
        {
            continue;
        }
        found = top->handle;
        break;
    }
    if (found == nullptr)
    {
        return nullptr;
    }
    // Descend to the deepest visible, enabled child under the point. A child answering
    // WM_NCHITTEST with HTTRANSPARENT (a plain static) lets the point through to what lies below.
    for (;;)
    {
        POINT local = pt;
        // local is in found's client coordinates, the space its children's rects use.
        ScreenToClient(found, &local);
        std::vector<std::shared_ptr<WindowObject>> candidates;
        {
            std::lock_guard lock(WindowsMutex());
            auto window = FindWindowObjectLocked(found);
            if (!window || (window->style & WS_MINIMIZE))
            {
                return found;
            }
            // Children show only inside their parent's client area; over its frame or its
            // scroll bars the point is the parent's.
            const RECT client{0, 0, rects::Width(window->client), rects::Height(window->client)};
            if (!PtInRect(&client, local))
            {
                return found;
            }
            // Candidates are gathered under the lock in the order of the children list; messages
            // go out only after the lock is released.
            for (HWND child : window->children)
            {
                auto c = FindWindowObjectLocked(child);
                if (c && (c->style & WS_VISIBLE) && PtInRect(&c->rect, local))
                {
                    candidates.push_back(c);
                }
            }
        }
        HWND next = nullptr;
        for (auto& c : candidates)
        {
            if (c->style & WS_DISABLED)
            {
                // The first disabled candidate stops the descent at its parent.
                return found;
            }
            // Only children of the calling thread are asked; others are taken as they are. The
            // lParam carries screen coordinates, truncated to 16 bits each.
            if (c->threadId == self &&
                SendMessage(c->handle, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y))) ==
                    HTTRANSPARENT)
            {
                continue;
            }
            next = c->handle;
            break;
        }
        if (next == nullptr)
        {
            return found;
        }
        found = next;
    }
}

HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags)
{
    RECT client;
    // pt is in the parent's client coordinates; outside the client area the answer is null, and
    // with no matching child it is the parent itself.
    if (!GetClientRect(parent, &client) || !PtInRect(&client, pt))
    {
        return nullptr;
    }
    std::vector<std::shared_ptr<WindowObject>> children;
    {
        std::lock_guard lock(WindowsMutex());
        auto window = FindWindowObjectLocked(parent);
        if (!window)
        {
            return nullptr;
        }
        for (HWND child : window->children)
        {
            if (auto c = FindWindowObjectLocked(child))
            {
                children.push_back(c);
            }
        }
    }
    for (auto& c : children)
    {
        DWORD style = c->style;
        if (!PtInRect(&c->rect, pt) || ((flags & CWP_SKIPINVISIBLE) && !(style & WS_VISIBLE)) ||
            ((flags & CWP_SKIPDISABLED) && (style & WS_DISABLED)) ||
            ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)))
        {
            continue;
        }
        return c->handle;
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }

HWND SetParent(HWND child, HWND newParent)
{
    auto window = FindWindowObject(child);
    auto parentObject = FindWindowObject(newParent);
    // Rejected: a child or non-null new parent without a record, a window parented to itself, or a
    // new parent that is the child's own descendant, which would form a cycle.
    if (!window || (newParent != nullptr && !parentObject) || child == newParent || IsChild(child, newParent))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Visibility is taken before the move, so the old parent repaints only if the child showed
    // there.
    bool visible = IsWindowVisible(child);
    HWND old;
    {
        std::lock_guard lock(WindowsMutex());
        NoteLayoutChangedLocked();
        old = (window->style & WS_CHILD) ? window->parent : nullptr;
        // The rect is left as it is, now read relative to the new parent; the child goes to the
        // front of its new sibling list.
        if (std::vector<HWND>* list = SiblingListLocked(*window))
        {
            list->erase(std::remove(list->begin(), list->end(), child), list->end());
        }
        if (parentObject)
        {
            window->style = (window->style | WS_CHILD) & ~WS_POPUP;
            window->parent = newParent;
        }
        else
        {
            // A null new parent makes the window top-level.
            window->style &= ~WS_CHILD;
            window->parent = nullptr;
        }
        if (std::vector<HWND>* list = SiblingListLocked(*window))
        {
            list->insert(list->begin(), child);
        }
        RecalcClientLocked(*window);
    }
    if (!window->surface && !(window->style & WS_CHILD))
    {
        ResizeWindowSurface(child);
    }
    if (visible && old)
    {
        RedrawWindow(old, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    // The desktop handle stands for a window that was top-level.
    return old ? old : GetDesktopWindow();
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    std::lock_guard lock(WindowsMutex());
    auto window = FindWindowObjectLocked(hwnd);
    // Descendants at any depth count; hwnd itself does not.
    while (window && (window->style & WS_CHILD))
    {
        if (window->parent == parent)
        {
            return TRUE;
        }
        window = FindWindowObjectLocked(window->parent);
    }
    return FALSE;
}

HWND GetAncestor(HWND hwnd, UINT flags)
{
    std::lock_guard lock(WindowsMutex());
    const WindowObject* window = WindowObjectLocked(hwnd);
    if (!window)
    {
        return nullptr;
    }
    switch (flags)
    {
    case GA_PARENT:
        // A top-level window's parent is the desktop handle.
        return (window->style & WS_CHILD) ? window->parent : DesktopHandle();
    case GA_ROOT:
    case GA_ROOTOWNER:
    {
        // Climbing stops at the first non-child window or at a parent whose record is not found;
        // GA_ROOTOWNER then continues through owners.
        while (window->style & WS_CHILD)
        {
            const WindowObject* parent = WindowObjectLocked(window->parent);
            if (!parent)
            {
                break;
            }
            window = parent;
        }
        if (flags == GA_ROOTOWNER)
        {
            while (window->owner)
            {
                const WindowObject* owner = WindowObjectLocked(window->owner);
                if (!owner)
                {
                    break;
                }
                window = owner;
            }
        }
        return window->handle;
    }
    default:
        return nullptr;
    }
}

HWND GetWindow(HWND hwnd, UINT command)
{
    std::lock_guard lock(WindowsMutex());
    auto window = FindWindowObjectLocked(hwnd);
    if (!window)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (command == GW_OWNER)
    {
        // Children report no owner.
        return (window->style & WS_CHILD) ? nullptr : window->owner;
    }
    if (command == GW_CHILD)
    {
        // The front of the children list is the child at the top.
        return window->children.empty() ? nullptr : window->children.front();
    }
    std::vector<HWND>* list = SiblingListLocked(*window);
    if (list == nullptr || list->empty())
    {
        return nullptr;
    }
    // A window not in its sibling list still gets answers for first and last, but null for next
    // and previous.
    auto it = std::find(list->begin(), list->end(), hwnd);
    switch (command)
    {
    case GW_HWNDFIRST:
        return list->front();
    case GW_HWNDLAST:
        return list->back();
    case GW_HWNDNEXT:
        return (it == list->end() || std::next(it) == list->end()) ? nullptr : *std::next(it);
    case GW_HWNDPREV:
        return (it == list->end() || it == list->begin()) ? nullptr : *std::prev(it);
    default:
        return nullptr;
    }
}

HWND GetTopWindow(HWND parent)
{
    // Null and the desktop both mean the top-level list.
    if (parent == nullptr || parent == DesktopHandle())
    {
        auto tops = TopLevelWindows();
        return tops.empty() ? nullptr : tops.front()->handle;
    }
    return GetWindow(parent, GW_CHILD);
}

HWND GetNextWindow(HWND hwnd, UINT command) { return GetWindow(hwnd, command); }

HWND GetDesktopWindow() { return DesktopHandle(); }

} // namespace win
