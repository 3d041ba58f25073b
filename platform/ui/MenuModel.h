#pragma once

// The menu model as the tracker, its popup windows and the menu bar read it: a copy of a menu's
// items, and what an item's text holds (the label with its '&' mnemonic, the accelerator text
// after a tab). Internal to platform/ui.

#include <string>
#include <vector>

#include "platform/ui/Menu.h"
#include "platform/ui/UiTypes.h"

namespace win
{

struct MenuItem
{
    UINT flags = 0; // MF_ flags, MF_POPUP for a submenu
    UINT_PTR id = 0;
    std::string text;
    HMENU popup = nullptr;
};

// A copy of the items; empty for a menu that does not exist (any more).
std::vector<MenuItem> MenuItemsOf(HMENU menu);

inline bool MenuItemSelectable(const MenuItem& item) { return (item.flags & MF_SEPARATOR) == 0; }
inline bool MenuItemEnabled(const MenuItem& item) { return (item.flags & (MF_GRAYED | MF_DISABLED)) == 0; }

// The text before the first tab, '&' prefixes kept for drawing.
std::string MenuItemLabel(const std::string& text);
// The text after the first tab (an accelerator's name), or empty.
std::string MenuItemAccelerator(const std::string& text);
// The upper-case character after a single '&', or 0.
char MenuMnemonic(const std::string& text);
char MenuUpperCase(char c);

} // namespace win
