#pragma once

// Rectangle and point helpers in the shape of the system's own (right and bottom excluded).

#include <vector>

#include "platform/ui/UiTypes.h"

namespace win
{

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL CopyRect(RECT* dst, const RECT* src);
BOOL IsRectEmpty(const RECT* rect);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rect, POINT pt);
BOOL OffsetRect(RECT* rect, int dx, int dy);
BOOL InflateRect(RECT* rect, int dx, int dy);
// Both return FALSE and an empty rectangle when the result is empty.
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);

namespace rects
{

inline LONG Width(const RECT& r) { return r.right - r.left; }
inline LONG Height(const RECT& r) { return r.bottom - r.top; }
inline bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline bool Equal(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
RECT Intersect(const RECT& a, const RECT& b);
RECT Offset(RECT r, int dx, int dy);
// Lists that stand for a region (update regions, the clip of a device context) hold disjoint
// rectangles: drawing visits each rectangle of a clip in turn, so an overlap would draw its
// pixels twice, which blending text and XOR drawing do not survive.
// The parts of each rectangle of list outside cut.
std::vector<RECT> Subtract(const std::vector<RECT>& list, const RECT& cut);
// Adds the parts of add that a list of disjoint rectangles does not cover yet; it stays disjoint.
void AddDisjoint(std::vector<RECT>& list, const RECT& add);
std::vector<RECT> IntersectAll(const std::vector<RECT>& list, const RECT& with);
// The same operations between two disjoint lists; their answers are disjoint too.
std::vector<RECT> OffsetAll(const std::vector<RECT>& list, int dx, int dy);
std::vector<RECT> IntersectLists(const std::vector<RECT>& a, const std::vector<RECT>& b);
std::vector<RECT> SubtractList(std::vector<RECT> from, const std::vector<RECT>& cut);
void AddAllDisjoint(std::vector<RECT>& list, const std::vector<RECT>& add);
// Bounding box of a list (empty for an empty list).
RECT Bounds(const std::vector<RECT>& list);

} // namespace rects

} // namespace win
