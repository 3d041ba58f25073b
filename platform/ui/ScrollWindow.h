#pragma once

// Scrolling a window's client area: the pixels move by dx, dy on the top-level window's surface,
// the update region moves with them, and what the move uncovers (or could not copy, because its
// source did not show) becomes invalid when asked. With SW_SCROLLCHILDREN the child windows move
// by the same amount, so a form scrolled under its controls keeps them over what they drew.
//
// The scroll rectangle is the part of the client area that scrolls (null: all of it) and the
// clip rectangle the part whose pixels may change (null: all of it). Pixels neither leave the
// scroll rectangle nor come into it from outside. The layer has no region objects: the update
// region argument must be null, and the bounding box of what was uncovered is told instead.

#include "platform/ui/UiTypes.h"
#include "platform/ui/gdi/GdiTypes.h"

namespace win
{

constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;
constexpr UINT SW_SMOOTHSCROLL = 0x0010;

// Returns NULLREGION, SIMPLEREGION or COMPLEXREGION for what was uncovered, ERROR on a bad
// window or a non-null region. updateRect (optional) gets that part's bounds in client
// coordinates. SW_INVALIDATE adds it to the update region (SW_ERASE: with erasing); children
// moved are not repainted, since their pixels moved with them.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRegion,
                   RECT* updateRect, UINT flags);
// ScrollWindowEx with the uncovered part invalidated and erased; the children move only when
// the whole client area scrolls (a null scroll rectangle).
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);

} // namespace win
