#include "platform/ui/ScrollWindow.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/ui/Caret.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Rect.h"
#include "platform/ui/WindowObject.h"
#include "platform/ui/gdi/Gdi.h"

namespace win
{
namespace
{

using Region = std::vector<RECT>;

// The update region moves with the pixels it stands for: what was invalid inside the moving
// part is invalid where it went, and stays so outside it.
void MoveUpdateRegion(HWND hwnd, const RECT& moving, int dx, int dy)
{
    std::lock_guard lock(WindowsMutex());
    WindowObject* window = WindowObjectLocked(hwnd);
    if (window == nullptr || window->update.empty())
    {
        return;
    }
    Region inside = rects::IntersectAll(window->update, moving);
    if (inside.empty())
    {
        return;
    }
    Region update = rects::Subtract(window->update, moving);
    rects::AddAllDisjoint(update, rects::IntersectAll(rects::OffsetAll(inside, dx, dy), moving));
    window->update = std::move(update);
    if (window->update.empty())
    {
        window->eraseNeeded = false;
    }
    SetNeedsPaintLocked(*window, !window->update.empty() || window->ncPaintNeeded);
}

// The children that move: all of them when the whole client area scrolls, else those over the
// scroll rectangle. Their places are in the window's client coordinates.
std::vector<std::pair<HWND, RECT>> ChildrenToMove(HWND hwnd, const RECT* scroll)
{
    std::vector<std::pair<HWND, RECT>> children;
    std::lock_guard lock(WindowsMutex());
    const WindowObject* window = WindowObjectLocked(hwnd);
    if (window == nullptr)
    {
        return children;
    }
    for (HWND child : window->children)
    {
        const WindowObject* c = WindowObjectLocked(child);
        if (c != nullptr && (scroll == nullptr || !rects::Empty(rects::Intersect(c->rect, *scroll))))
        {
            children.emplace_back(child, c->rect);
        }
    }
    return children;
}

} // namespace

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRegion,
                   RECT* updateRect, UINT flags)
{
    if (updateRegion != nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    RECT client{};
    if (!IsWindow(hwnd) || !GetClientRect(hwnd, &client))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return ERROR;
    }
    if (updateRect != nullptr)
    {
        SetRectEmpty(updateRect);
    }
    if (dx == 0 && dy == 0)
    {
        return NULLREGION;
    }
    const RECT area = scroll != nullptr ? rects::Intersect(*scroll, client) : client;
    const RECT changing = rects::Intersect(area, clip != nullptr ? rects::Intersect(*clip, client) : client);

    // The caret goes out of the way while the pixels under it move, and a caret of the window's
    // own moves with what it stands in.
    const HWND caretOwner = GetCaretState().owner;
    const bool caretHere = caretOwner != nullptr && (caretOwner == hwnd || IsChild(hwnd, caretOwner));
    if (caretHere)
    {
        HideCaret(caretOwner);
    }

    // A pixel can be copied when it lands in the changing part from a place inside the
    // scrolling part, both showing; the rest of the changing part is left uncovered.
    const Region visible = GetVisibleClientArea(hwnd);
    const Region copied =
        rects::IntersectLists(rects::IntersectAll(rects::OffsetAll(rects::IntersectAll(visible, area), dx, dy), changing),
                              visible);
    if (!copied.empty())
    {
        if (HDC dc = GetClientDCOver(hwnd, copied))
        {
            // One copy over the bounds, clipped to what may be copied: a copy within one surface
            // reads its source whole before it writes.
            const RECT bounds = rects::Bounds(copied);
            BitBlt(dc, bounds.left, bounds.top, rects::Width(bounds), rects::Height(bounds), dc, bounds.left - dx,
                   bounds.top - dy, SRCCOPY);
            ReleaseDC(hwnd, dc);
        }
    }
    const Region uncovered = rects::Empty(changing) ? Region{} : rects::SubtractList(Region{changing}, copied);

    MoveUpdateRegion(hwnd, changing, dx, dy);

    if (flags & SW_SCROLLCHILDREN)
    {
        for (const auto& [child, place] : ChildrenToMove(hwnd, scroll))
        {
            SetWindowPos(child, nullptr, place.left + dx, place.top + dy, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
    }

    if (caretHere)
    {
        POINT caret{};
        if (caretOwner == hwnd && GetCaretPos(&caret) && PtInRect(&area, caret))
        {
            SetCaretPos(caret.x + dx, caret.y + dy);
        }
        ShowCaret(caretOwner);
    }

    if ((flags & SW_INVALIDATE) && !uncovered.empty())
    {
        // Children moved into the uncovered part paint there too.
        const UINT redraw = RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0) |
                            ((flags & SW_SCROLLCHILDREN) ? RDW_ALLCHILDREN : 0);
        for (const RECT& r : uncovered)
        {
            RedrawWindow(hwnd, &r, nullptr, redraw);
        }
    }
    if (updateRect != nullptr)
    {
        *updateRect = rects::Bounds(uncovered);
    }
    if (uncovered.empty())
    {
        return NULLREGION;
    }
    return uncovered.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip)
{
    const UINT flags = SW_INVALIDATE | SW_ERASE | (scroll == nullptr ? SW_SCROLLCHILDREN : 0);
    return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR ? TRUE : FALSE;
}

} // namespace win
