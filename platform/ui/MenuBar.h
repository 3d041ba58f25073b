#pragma once

// The menu bar of a top-level window: where its items lie, and the item the menu tracker shows
// as hot (the keyboard is on it) or pressed (its drop-down is open). Drawing and hit testing
// are DrawMenuBarItems and MenuBarItemFromPoint of Menu.h. Internal to platform/ui.

#include <vector>

#include "platform/ui/UiTypes.h"

namespace win
{

// The items' rectangles in screen coordinates, one per item; empty without a bar.
std::vector<RECT> MenuBarItemRects(HWND hwnd);

enum class MenuBarLook
{
    Plain,
    Hot,
    Pressed,
};
// Shows item index (-1: none) of hwnd's bar with look, and redraws the bar when it changed.
void SetMenuBarItemLook(HWND hwnd, int index, MenuBarLook look);

} // namespace win
