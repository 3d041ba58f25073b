/*
 * Rectangle arithmetic over RECT, where right and bottom lie outside the rectangle. The
 * system-style wrappers check their pointers and return TRUE or FALSE, while the rects helpers
 * work on values and on lists of rectangles. A region is a list of disjoint rectangles: Subtract
 * cuts holes in a list, AddDisjoint grows it without overlap, and the list operations are built by
 * repeating those two steps.
 */
#include "platform/ui/Rect.h"

#include <algorithm>

namespace win
{

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom)
{
    if (rect == nullptr)
    {
        return FALSE;
    }
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(RECT* rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(RECT* dst, const RECT* src)
{
    if (dst == nullptr || src == nullptr)
    {
        return FALSE;
    }
    *dst = *src;
    return TRUE;
}

// A null pointer counts as empty, so callers can pass an optional rectangle straight in.
BOOL IsRectEmpty(const RECT* rect) { return (rect == nullptr || rects::Empty(*rect)) ? TRUE : FALSE; }

BOOL EqualRect(const RECT* a, const RECT* b)
{
    return (a != nullptr && b != nullptr && rects::Equal(*a, *b)) ? TRUE : FALSE;
}

BOOL PtInRect(const RECT* rect, POINT pt)
{
    // Right and bottom are excluded, so {0,0,10,10} holds x 0..9: the point (10,5) is outside.
    return (rect != nullptr && pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom)
               ? TRUE
               : FALSE;
}

BOOL OffsetRect(RECT* rect, int dx, int dy)
{
    if (rect == nullptr)
    {
        return FALSE;
    }
    *rect = rects::Offset(*rect, dx, dy);
    return TRUE;
}

BOOL InflateRect(RECT* rect, int dx, int dy)
{
    if (rect == nullptr)
    {
        return FALSE;
    }
    // There is no check after the move, so a negative dx larger than half the width leaves right
    // <= left, which reads as empty.
    rect->left -= dx;
    rect->top -= dy;
    rect->right += dx;
    rect->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b)
{
    if (dst == nullptr || a == nullptr || b == nullptr)
    {
        return FALSE;
    }
    *dst = rects::Intersect(*a, *b);
    // The result is written even when it is empty; Intersect has already turned an empty result
    // into all zeros.
    return rects::Empty(*dst) ? FALSE : TRUE;
}

BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b)
{
    if (dst == nullptr || a == nullptr || b == nullptr)
    {
        return FALSE;
    }
    // An empty input is ignored rather than stretching the box. The union of {0,0,0,0} and
    // {5,5,8,8} is {5,5,8,8}, not {0,0,8,8}.
    if (rects::Empty(*a))
    {
        *dst = rects::Empty(*b) ? RECT{} : *b;
    }
    else if (rects::Empty(*b))
    {
        *dst = *a;
    }
    else
    {
        *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    }
    return rects::Empty(*dst) ? FALSE : TRUE;
}

namespace rects
{

RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Any empty result becomes all zeros, so equal empty results compare equal.
    return Empty(r) ? RECT{} : r;
}

RECT Offset(RECT r, int dx, int dy)
{
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

std::vector<RECT> Subtract(const std::vector<RECT>& list, const RECT& cut)
{
    std::vector<RECT> out;
    for (const RECT& r : list)
    {
        // A rectangle the cut misses is kept whole.
        RECT i = Intersect(r, cut);
        if (Empty(i))
        {
            out.push_back(r);
            continue;
        }
        // Up to four bands: above, below, left and right of the cut.
        if (r.top < i.top)
        {
            out.push_back(RECT{r.left, r.top, r.right, i.top});
        }
        // The top and bottom bands span the full width. The side bands only span the cut's rows,
        // so no two bands overlap. Cutting {2,2,5,5} from {0,0,10,10} gives {0,0,10,2},
        // {0,5,10,10}, {0,2,2,5} and {5,2,10,5}.
        if (i.bottom < r.bottom)
        {
            out.push_back(RECT{r.left, i.bottom, r.right, r.bottom});
        }
        if (r.left < i.left)
        {
            out.push_back(RECT{r.left, i.top, i.left, i.bottom});
        }
        if (i.right < r.right)
        {
            out.push_back(RECT{i.right, i.top, r.right, i.bottom});
        }
    }
    return out;
}

void AddDisjoint(std::vector<RECT>& list, const RECT& add)
{
    std::vector<RECT> pieces;
    if (!Empty(add))
    {
        pieces.push_back(add);
    }
    for (const RECT& r : list)
    {
        // Once earlier rectangles have covered all of add, there is nothing left to append.
        if (pieces.empty())
        {
            return;
        }
        // Each existing rectangle removes its overlap from the pieces still left, so what is
        // appended touches nothing already in the list.
        pieces = Subtract(pieces, r);
    }
    list.insert(list.end(), pieces.begin(), pieces.end());
}

std::vector<RECT> IntersectAll(const std::vector<RECT>& list, const RECT& with)
{
    std::vector<RECT> out;
    for (const RECT& r : list)
    {
        RECT i = Intersect(r, with);
        if (!Empty(i))
        {
            out.push_back(i);
        }
    }
    return out;
}

std::vector<RECT> OffsetAll(const std::vector<RECT>& list, int dx, int dy)
{
    std::vector<RECT> moved;
    moved.reserve(list.size());
    for (const RECT& r : list)
    {
        moved.push_back(Offset(r, dx, dy));
    }
    return moved;
}

std::vector<RECT> IntersectLists(const std::vector<RECT>& a, const std::vector<RECT>& b)
{
    std::vector<RECT> both;
    for (const RECT& r : b)
    {
        // Each piece lies inside one rectangle of a and one of b. Pieces from disjoint pairs
        // cannot overlap.
        for (const RECT& part : IntersectAll(a, r))
        {
            both.push_back(part);
        }
    }
    return both;
}

std::vector<RECT> SubtractList(std::vector<RECT> from, const std::vector<RECT>& cut)
{
    for (const RECT& r : cut)
    {
        from = Subtract(from, r);
    }
    return from;
}

void AddAllDisjoint(std::vector<RECT>& list, const std::vector<RECT>& add)
{
    for (const RECT& r : add)
    {
        AddDisjoint(list, r);
    }
}

RECT Bounds(const std::vector<RECT>& list)
{
    RECT out{};
    for (const RECT& r : list)
    {
        // Starting from an empty box works because UnionRect skips empty inputs, including the
        // empty rectangles in the list.
        UnionRect(&out, &out, &r);
    }
    return out;
}

} // namespace rects

} // namespace win
