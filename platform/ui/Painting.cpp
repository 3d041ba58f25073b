/*
 * Builds device contexts that draw onto the surface of a window's top-level window, and tracks
 * what must be painted. The chain of windows up to the top-level window gives each context's
 * origin and clip. MakeDC keeps the plain client clip on the window until the layout count
 * changes. Invalidate and Validate edit each window's update list and needs-paint flag, then
 * recurse into children after releasing the windows mutex. UpdateTree and PaintPendingWindows send
 * WM_PAINT, and BeginPaint takes the update list. ReleaseDC presents only the drawn rectangle, and
 * holds it per thread while a dispatch is running.
 */
#include "platform/ui/Painting.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/sync/Thread.h"
#include "platform/time/Waiting.h"
#include "platform/ui/Caret.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Display.h"
#include "platform/ui/Rect.h"
#include "platform/ui/WindowObject.h"
#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/gdi/Surface.h"

namespace win
{

namespace
{

std::shared_ptr<gdi::Surface> SurfaceOf(const WindowObject& window)
{
    // Null when the window has no surface of its own: ResizeWindowSurface drops the surface of
    // child and message-only windows.
    return std::static_pointer_cast<gdi::Surface>(window.surface);
}

// The chain from a window up to its top-level window, front the window itself; empty for a child
// whose parent is gone. Asked on every GetDC, so it takes no references and, nesting being
// shallow, lives on the stack. Lock held.
class ChainLocked
{
public:
    // Climbs parent links and stops at the first window without WS_CHILD. For example, a button in
    // a panel in a frame gives [button, panel, frame], size 3.
    explicit ChainLocked(HWND hwnd)
    {
        const WindowObject* window = WindowObjectLocked(hwnd);
        while (window)
        {
            Push(window);
            if (!(window->style & WS_CHILD))
            {
                return;
            }
            window = WindowObjectLocked(window->parent);
        }
        // Reached only when a child's parent lookup failed; the partial chain is discarded, so
        // empty() reports it.
        m_size = 0;
        m_deeper.clear();
    }

    bool empty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }
    const WindowObject& operator[](std::size_t level) const
    {
        return level < INLINE ? *m_inline[level] : *m_deeper[level - INLINE];
    }
    const WindowObject& front() const { return (*this)[0]; }
    const WindowObject& back() const { return (*this)[m_size - 1]; }

private:
    // The first 16 levels live in the fixed array and deeper ones in the vector. For example,
    // level 17 is m_deeper[1].
    static constexpr std::size_t INLINE = 16;

    void Push(const WindowObject* window)
    {
        if (m_size < INLINE)
        {
            m_inline[m_size] = window;
        }
        else
        {
            m_deeper.push_back(window);
        }
        ++m_size;
    }

    std::array<const WindowObject*, INLINE> m_inline{};
    std::vector<const WindowObject*> m_deeper;
    std::size_t m_size = 0;
};

// Offset from a window's parent-client coordinates to the surface of its top-level window.
POINT ParentToSurfaceLocked(const ChainLocked& chain, std::size_t level)
{
    // Each window's rect and client are in its parent's client coordinates, and the surface origin
    // is the top-level window's rect corner.
    POINT p{0, 0};
    const WindowObject& top = chain.back();
    if (level + 1 == chain.size())
    {
        return POINT{-top.rect.left, -top.rect.top};
    }
    // Adds each intermediate ancestor's client origin, then the top-level window's client offset
    // inside its own rect. For example, a frame with rect.left 100 and client.left 108 gives p.x =
    // 8, so a button at x 10 in the frame lands at surface x 18.
    for (std::size_t i = level + 1; i + 1 < chain.size(); ++i)
    {
        p.x += chain[i].client.left;
        p.y += chain[i].client.top;
    }
    p.x += top.client.left - top.rect.left;
    p.y += top.client.top - top.rect.top;
    return p;
}

// Clips to `with`; a clip of one rectangle, the usual case, is cut in place.
void IntersectClip(std::vector<RECT>& clip, const RECT& with)
{
    if (clip.size() == 1)
    {
        clip[0] = rects::Intersect(clip[0], with);
        if (rects::Empty(clip[0]))
        {
            // An empty clip is cleared, so the loop in WorkOutDCLocked stops when it tests
            // clip.empty().
            clip.clear();
        }
        return;
    }
    clip = rects::IntersectAll(clip, with);
}

enum class DcArea
{
    Client,
    Window,
    NonClient,
};

// Works out where a context of hwnd draws on its top-level window's surface: the origin and the
// clip, and the top-level window. False when it draws nowhere (no surface, no top-level window).
bool WorkOutDCLocked(HWND hwnd, DcArea area, const std::vector<RECT>* clientLimit, std::vector<RECT>& clip,
                     POINT& origin, const WindowObject*& topObject, bool clipChildren = true)
{
    const ChainLocked chain(hwnd);
    if (chain.empty() || chain.back().parent == HWND_MESSAGE || !SurfaceOf(chain.back()))
    {
        return false;
    }
    topObject = &chain.back();
    bool visible = true;
    // The context draws only when every window up the chain has WS_VISIBLE. Otherwise the clip is
    // emptied but the call still succeeds.
    for (std::size_t level = 0; level < chain.size(); ++level)
    {
        visible = visible && (chain[level].style & WS_VISIBLE) != 0;
    }
    const WindowObject& window = chain.front();
    const POINT off = ParentToSurfaceLocked(chain, 0);
    RECT client = rects::Offset(window.client, off.x, off.y);
    RECT whole = rects::Offset(window.rect, off.x, off.y);
    if (area == DcArea::Client)
    {
        origin = POINT{client.left, client.top};
        clip.push_back(client);
    }
    else
    {
        origin = POINT{whole.left, whole.top};
        clip.push_back(whole);
        if (area == DcArea::NonClient)
        {
            // The non-client area is the whole rect less the client rect: the frame ring.
            clip = rects::Subtract(clip, client);
        }
    }
    if (!visible)
    {
        clip.clear();
    }
    // Inside every ancestor's client area, less the siblings above each level that clips them.
    POINT o = off; // level's parent-client coordinates to the surface
    for (std::size_t level = 0; level < chain.size() && !clip.empty(); ++level)
    {
        const WindowObject& w = chain[level];
        if (level > 0)
        {
            o.x -= w.client.left;
            o.y -= w.client.top;
            IntersectClip(clip, rects::Offset(w.client, o.x, o.y));
        }
        if (level + 1 < chain.size() && (w.style & WS_CLIPSIBLINGS))
        {
            // Children listed before `w` in its parent's list are taken as above it and cut out;
            // the walk stops at `w` itself.
            for (HWND sibling : chain[level + 1].children)
            {
                if (sibling == w.handle)
                {
                    break;
                }
                const WindowObject* s = WindowObjectLocked(sibling);
                if (s && (s->style & WS_VISIBLE))
                {
                    clip = rects::Subtract(clip, rects::Offset(s->rect, o.x, o.y));
                }
            }
        }
    }
    if (clipChildren && (window.style & WS_CLIPCHILDREN))
    {
        for (HWND child : window.children)
        {
            const WindowObject* c = WindowObjectLocked(child);
            if (c && (c->style & WS_VISIBLE))
            {
                // Child rects are in this window's client coordinates, so they are shifted by the
                // client's surface position.
                clip = rects::Subtract(clip, rects::Offset(c->rect, client.left, client.top));
            }
        }
    }
    if (clientLimit != nullptr)
    {
        // The limit, such as BeginPaint's update list, is in client coordinates and is moved onto
        // the surface before intersecting.
        clip = rects::IntersectLists(clip, rects::OffsetAll(*clientLimit, client.left, client.top));
    }
    return true;
}

HDC MakeDC(HWND hwnd, DcArea area, const std::vector<RECT>* clientLimit)
{
    std::shared_ptr<gdi::Surface> surface;
    HWND top = nullptr;
    POINT origin{0, 0};
    // The context copies the clip: the thread's buffer serves every GetDC.
    thread_local std::vector<RECT> t_clip;
    std::vector<RECT>& clip = t_clip;
    clip.clear();
    {
        std::lock_guard lock(WindowsMutex());
        // A meter redrawn on every tick asks again and again for the same client area: the
        // answer is kept on the window while no window's layout changes.
        WindowObject* memoOwner = area == DcArea::Client && clientLimit == nullptr ? WindowObjectLocked(hwnd) : nullptr;
        const WindowObject* topObject = nullptr;
        if (memoOwner != nullptr && memoOwner->dcMemo.layout == LayoutCountLocked())
        {
            const WindowObject::DcMemo& memo = memoOwner->dcMemo;
            topObject = memo.top;
            origin = memo.origin;
            clip.assign(memo.Clip(), memo.Clip() + memo.clipCount);
        }
        else
        {
            if (!WorkOutDCLocked(hwnd, area, clientLimit, clip, origin, topObject))
            {
                return nullptr;
            }
            if (memoOwner != nullptr)
            {
                WindowObject::DcMemo& memo = memoOwner->dcMemo;
                memo.layout = LayoutCountLocked();
                memo.top = topObject;
                memo.origin = origin;
                memo.SetClip(clip);
            }
        }
        // The surface is taken as a shared pointer under the lock, so it stays alive while the
        // context is made after unlocking.
        surface = SurfaceOf(*topObject);
        top = topObject->handle;
    }
    return gdi::CreateSurfaceDC(std::move(surface), origin, clip.data(), clip.size(), top);
}

void SetUpdate(const std::shared_ptr<WindowObject>& window)
{
    bool pending;
    {
        std::lock_guard lock(WindowsMutex());
        // A window needs painting while its update list is non-empty or its frame is pending.
        // SetNeedsPaint is called after the lock is released.
        pending = !window->update.empty() || window->ncPaintNeeded;
    }
    SetNeedsPaint(window->handle, pending);
}

void Invalidate(const std::shared_ptr<WindowObject>& window, const RECT* area, UINT flags)
{
    std::vector<std::pair<std::shared_ptr<WindowObject>, RECT>> children;
    {
        std::lock_guard lock(WindowsMutex());
        RECT client{0, 0, rects::Width(window->client), rects::Height(window->client)};
        // Works in the window's own client coordinates, with the origin at 0,0. A null area means
        // the whole client area.
        RECT target = area ? rects::Intersect(*area, client) : client;
        // While `redraw` is false, no update area is added, but the frame flag and the children
        // are still handled.
        if (!rects::Empty(target) && window->redraw)
        {
            rects::AddDisjoint(window->update, target);
            if (window->update.size() > 32)
            {
                // A long list of small rectangles paints no faster than their bounds. The
                // children within the bounds are painted over too, so they paint again.
                window->update = {rects::Bounds(window->update)};
                target = window->update[0];
            }
            if (flags & RDW_ERASE)
            {
                window->eraseNeeded = true;
            }
        }
        if ((flags & RDW_FRAME) && !rects::Equal(window->rect, window->client))
        {
            window->ncPaintNeeded = true;
        }
        // Children are reached when RDW_ALLCHILDREN is given, or when neither RDW_NOCHILDREN nor
        // the window's WS_CLIPCHILDREN rules them out.
        bool withChildren = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(window->style & WS_CLIPCHILDREN));
        if (withChildren)
        {
            for (HWND child : window->children)
            {
                auto c = FindWindowObjectLocked(child);
                if (!c || !(c->style & WS_VISIBLE))
                {
                    continue;
                }
                RECT hit = rects::Intersect(target, c->rect);
                if (!rects::Empty(hit))
                {
                    // Converts to the child's client coordinates. For example, target
                    // {0,0,100,100} and child rect {10,10,50,50} with client {12,12,48,48} give
                    // {-2,-2,38,38}. The child's call then clips this to {0,0,36,36}.
                    children.emplace_back(c, rects::Offset(hit, -c->client.left, -c->client.top));
                }
            }
        }
    }
    SetUpdate(window);
    for (auto& [child, rect] : children)
    {
        // Recursion happens after unlocking, since each call takes the lock itself. RDW_FRAME is
        // added so the child's frame repaints too.
        Invalidate(child, &rect, flags | RDW_FRAME);
    }
}

void Validate(const std::shared_ptr<WindowObject>& window, const RECT* area, UINT flags)
{
    std::vector<std::shared_ptr<WindowObject>> children;
    {
        std::lock_guard lock(WindowsMutex());
        // A null area clears everything, including the erase flag and, unless RDW_NOFRAME is
        // given, the frame. A given area is only subtracted from the update list.
        if (area == nullptr)
        {
            window->update.clear();
            window->eraseNeeded = false;
            if (!(flags & RDW_NOFRAME))
            {
                window->ncPaintNeeded = false;
            }
        }
        else
        {
            window->update = rects::Subtract(window->update, *area);
        }
        if (flags & RDW_ALLCHILDREN)
        {
            for (HWND child : window->children)
            {
                if (auto c = FindWindowObjectLocked(child))
                {
                    children.push_back(c);
                }
            }
        }
    }
    SetUpdate(window);
    for (auto& child : children)
    {
        // Children are validated whole, whatever area was given to the parent.
        Validate(child, nullptr, flags);
    }
}

void UpdateTree(HWND hwnd)
{
    auto window = FindWindowObject(hwnd);
    if (!window)
    {
        return;
    }
    bool pending;
    std::vector<HWND> children;
    {
        std::lock_guard lock(WindowsMutex());
        pending = window->needsPaint;
        // The child list is copied, since painting can change it. Parents get WM_PAINT before
        // their children, depth first.
        children = window->children;
    }
    if (pending)
    {
        SendMessage(hwnd, WM_PAINT, 0, 0);
    }
    for (HWND child : children)
    {
        UpdateTree(child);
    }
}

} // namespace

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags)
{
    if (hwnd == nullptr)
    {
        // A null window applies the call to each top-level window in turn.
        for (auto& top : TopLevelWindows())
        {
            RedrawWindow(top->handle, rect, nullptr, flags);
        }
        return TRUE;
    }
    auto window = FindWindowObject(hwnd);
    if (!window)
    {
        return FALSE;
    }
    // Invalidation is skipped for hidden windows. When both flags are given, validation runs after
    // it.
    if ((flags & RDW_INVALIDATE) && IsWindowVisibleForPaint(hwnd))
    {
        Invalidate(window, rect, flags);
    }
    if (flags & RDW_VALIDATE)
    {
        Validate(window, rect, flags);
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
    {
        UpdateTree(hwnd);
    }
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    // With a null window, the frame and all children are added, so every window repaints entirely.
    return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0) | (hwnd ? 0 : RDW_FRAME | RDW_ALLCHILDREN));
}

// Validate reads only RDW_ALLCHILDREN for recursion, so children keep their update areas.
BOOL ValidateRect(HWND hwnd, const RECT* rect) { return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN); }

BOOL UpdateWindow(HWND hwnd)
{
    if (!IsWindow(hwnd))
    {
        return FALSE;
    }
    UpdateTree(hwnd);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase)
{
    auto window = FindWindowObject(hwnd);
    if (!window)
    {
        return FALSE;
    }
    RECT bounds;
    bool eraseNeeded;
    {
        std::lock_guard lock(WindowsMutex());
        bounds = rects::Bounds(window->update);
        eraseNeeded = window->eraseNeeded;
    }
    if (rect)
    {
        *rect = bounds;
    }
    // Erasing goes through a fresh GetDC. The erase flag is cleared only when WM_ERASEBKGND
    // returns non-zero.
    if (erase && eraseNeeded && !rects::Empty(bounds))
    {
        HDC dc = GetDC(hwnd);
        if (dc)
        {
            if (SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0))
            {
                std::lock_guard lock(WindowsMutex());
                window->eraseNeeded = false;
            }
            ReleaseDC(hwnd, dc);
        }
    }
    return rects::Empty(bounds) ? FALSE : TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint)
{
    auto window = FindWindowObject(hwnd);
    if (!window || paint == nullptr)
    {
        return nullptr;
    }
    HideCaretForPaint(hwnd);
    bool ncPaint;
    std::vector<RECT> region;
    bool erase;
    RECT client;
    {
        std::lock_guard lock(WindowsMutex());
        // The pending state is taken and cleared before any message is sent, so an invalidation
        // made during painting marks the window again.
        ncPaint = window->ncPaintNeeded;
        window->ncPaintNeeded = false;
        region = std::move(window->update);
        window->update.clear();
        erase = window->eraseNeeded;
        window->eraseNeeded = false;
        client = RECT{0, 0, rects::Width(window->client), rects::Height(window->client)};
    }
    SetNeedsPaint(hwnd, false);
    if (ncPaint)
    {
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
    }
    *paint = PAINTSTRUCT{};
    // rcPaint is the bounding box, while the context's clip is the exact update list.
    paint->rcPaint = rects::Intersect(rects::Bounds(region), client);
    paint->hdc = MakeDC(hwnd, DcArea::Client, &region);
    if (paint->hdc == nullptr)
    {
        ShowCaretAfterPaint(hwnd);
        return nullptr;
    }
    paint->fErase = TRUE;
    if (erase)
    {
        // fErase is TRUE when the background still needs erasing, which happens when WM_ERASEBKGND
        // returned zero.
        paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) ? FALSE : TRUE;
    }
    else
    {
        paint->fErase = FALSE;
    }
    return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    if (paint != nullptr && paint->hdc != nullptr)
    {
        DeleteDC(paint->hdc);
    }
    ShowCaretAfterPaint(hwnd);
    // The whole window is presented, not only what was painted.
    PresentWindow(hwnd);
    return TRUE;
}

HDC GetDC(HWND hwnd)
{
    if (hwnd == nullptr)
    {
        return nullptr;
    }
    return MakeDC(hwnd, DcArea::Client, nullptr);
}

HDC GetWindowDC(HWND hwnd) { return hwnd ? MakeDC(hwnd, DcArea::Window, nullptr) : nullptr; }

HDC GetNonClientDC(HWND hwnd) { return hwnd ? MakeDC(hwnd, DcArea::NonClient, nullptr) : nullptr; }

std::vector<RECT> GetVisibleClientArea(HWND hwnd)
{
    std::vector<RECT> clip;
    POINT origin{0, 0};
    std::lock_guard lock(WindowsMutex());
    const WindowObject* topObject = nullptr;
    // Children are not clipped out. The result is moved back to client coordinates by subtracting
    // the context origin.
    if (hwnd == nullptr || !WorkOutDCLocked(hwnd, DcArea::Client, nullptr, clip, origin, topObject, false))
    {
        return {};
    }
    return rects::OffsetAll(clip, -origin.x, -origin.y);
}

HDC GetClientDCOver(HWND hwnd, const std::vector<RECT>& part)
{
    std::shared_ptr<gdi::Surface> surface;
    HWND top = nullptr;
    POINT origin{0, 0};
    std::vector<RECT> clip;
    {
        std::lock_guard lock(WindowsMutex());
        const WindowObject* topObject = nullptr;
        // `part` is in client coordinates. These contexts bypass the memo.
        if (hwnd == nullptr || !WorkOutDCLocked(hwnd, DcArea::Client, &part, clip, origin, topObject, false))
        {
            return nullptr;
        }
        surface = SurfaceOf(*topObject);
        top = topObject->handle;
    }
    return gdi::CreateSurfaceDC(std::move(surface), origin, clip.data(), clip.size(), top);
}

namespace
{

// What window procedures of this thread drew through GetDC and have not yet sent to the
// display: a page refreshing dozens of controls on a timer tick presents its top-level window
// once, when the handler returns or the thread is about to block, not once per control.
struct HeldPresents
{
    // Only one top-level window's parts are held at a time.
    HWND top = nullptr;
    std::vector<RECT> parts;
};

thread_local HeldPresents t_held;

void PresentHeld()
{
    if (t_held.top == nullptr)
    {
        return;
    }
    // Presenting runs no window procedure, so nothing is held anew meanwhile.
    const HWND top = std::exchange(t_held.top, nullptr);
    PresentTopLevelWindow(top, t_held.parts.data(), t_held.parts.size());
    t_held.parts.clear();
}

// Registers at static initialisation, so held parts are presented before the thread blocks; the
// bool exists only to run the call.
const bool g_heldPresentsHooked = (SetBeforeBlockHook(&PresentHeld), true);

void HoldPresent(HWND top, const RECT& part)
{
    if (t_held.top != top)
    {
        // Another window's parts go out first, so each present names one surface.
        PresentHeld();
        t_held.top = top;
        // The flush is registered once per newly held window, to run when the current dispatch
        // returns.
        DeferUntilDispatchReturns(&PresentHeld);
    }
    // A repeat of the last rectangle is skipped. For example, a meter drawing the same segment
    // twice in one handler adds one entry.
    if (t_held.parts.empty() || !rects::Equal(t_held.parts.back(), part))
    {
        t_held.parts.push_back(part);
    }
}

} // namespace

int ReleaseDC(HWND hwnd, HDC dc)
{
    if (dc == nullptr)
    {
        return 0;
    }
    // Only what drawing through the context changed goes to the display: a meter drawn on
    // every tick sends the segment that moved, not the whole window nor the whole meter, and the
    // context knows whose surface it drew on without walking up from the control again.
    HWND top = nullptr;
    // Deleting the context yields the rectangle drawing changed and the top-level window it drew
    // on.
    const RECT drawn = gdi::DeleteWindowDC(dc, &top);
    if (rects::Empty(drawn))
    {
        return 1;
    }
    // A context that reports no top-level window is presented through the window passed in.
    if (top == nullptr)
    {
        PresentWindow(hwnd, &drawn);
    }
    else if (DispatchDepth() > 0)
    {
        HoldPresent(top, drawn);
    }
    else
    {
        PresentTopLevelWindow(top, &drawn);
    }
    return 1;
}

std::shared_ptr<gdi::Surface> GetWindowSurface(HWND hwnd)
{
    std::lock_guard lock(WindowsMutex());
    const ChainLocked chain(hwnd);
    // Child windows share the surface of their top-level window.
    return chain.empty() ? nullptr : SurfaceOf(chain.back());
}

void ResizeWindowSurface(HWND hwnd)
{
    auto window = FindWindowObject(hwnd);
    if (!window)
    {
        return;
    }
    std::lock_guard lock(WindowsMutex());
    // Any resize makes every window's memoized context stale.
    NoteLayoutChangedLocked();
    // Only top-level, non-message windows own a surface.
    if ((window->style & WS_CHILD) || window->parent == HWND_MESSAGE)
    {
        window->surface.reset();
        return;
    }
    // Negative sizes are clamped to 0. A new or resized surface is filled with the button face
    // colour.
    int width = std::max<LONG>(0, rects::Width(window->rect));
    int height = std::max<LONG>(0, rects::Height(window->rect));
    auto surface = SurfaceOf(*window);
    gdi::Pixel face = gdi::PixelFromColor(GetSysColor(COLOR_BTNFACE));
    if (!surface)
    {
        window->surface = std::make_shared<gdi::Surface>(width, height, face);
    }
    else if (surface->Width() != width || surface->Height() != height)
    {
        surface->Resize(width, height, face);
    }
}

bool IsWindowVisibleForPaint(HWND hwnd) { return IsWindowVisible(hwnd) != FALSE; }

void PaintPendingWindows()
{
    // Bounded, so a window that never validates cannot hold the caller forever.
    for (int pass = 0; pass < 64; ++pass)
    {
        bool any = false;
        for (auto& window : WindowsNeedingPaint(GetCurrentThreadId()))
        {
            bool pending;
            {
                std::lock_guard lock(WindowsMutex());
                // The flag is read again, because painting an earlier window in this pass may have
                // changed it.
                pending = window->needsPaint;
            }
            if (pending)
            {
                any = true;
                SendMessage(window->handle, WM_PAINT, 0, 0);
            }
        }
        // Ends at the first pass in which no window still needed painting.
        if (!any)
        {
            return;
        }
    }
}

} // namespace win
