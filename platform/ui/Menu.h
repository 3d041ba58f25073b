#pragma once

// Menus: menu bars and popups, items by position or by command (nested popups searched),
// check and radio marks, enabled state, and tracking.
//
// Tracking (TrackPopupMenu, the menu bar from the keyboard or a click on it) is a modal loop
// that keeps dispatching the thread's messages, timers included, and reads keyboard input
// itself: Up and Down move the highlight, Right opens a popup (or moves along the bar), Left
// and Escape close one level, Enter or an item's mnemonic chooses. WM_INITMENUPOPUP goes to the
// owner before every popup opens, WM_MENUSELECT with each highlight and once with 0xFFFF when
// the menu closes; the chosen command is posted as WM_COMMAND after the menu has closed.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/UiTypes.h"
#include "platform/ui/Window.h"
#include "platform/ui/gdi/GdiTypes.h"

namespace win
{

constexpr UINT MF_INSERT = 0x0000;
constexpr UINT MF_CHANGE = 0x0080;
constexpr UINT MF_APPEND = 0x0100;
constexpr UINT MF_DELETE = 0x0200;
constexpr UINT MF_REMOVE = 0x1000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_USECHECKBITMAPS = 0x0200;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_UNHILITE = 0x0000;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_DEFAULT = 0x1000;
constexpr UINT MF_SYSMENU = 0x2000;
constexpr UINT MF_HELP = 0x4000;
constexpr UINT MF_RIGHTJUSTIFY = 0x4000;
constexpr UINT MF_MOUSESELECT = 0x8000;
constexpr UINT MFT_RADIOCHECK = 0x0200;
constexpr UINT MFT_SEPARATOR = MF_SEPARATOR;
constexpr UINT MFS_CHECKED = MF_CHECKED;
constexpr UINT MFS_GRAYED = 0x0003;
constexpr UINT MFS_DISABLED = MFS_GRAYED;

constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// For MF_POPUP items, id is the popup's HMENU.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text);
// DeleteMenu destroys a popup it removes; RemoveMenu leaves it to the caller.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
// -1 (as UINT) for a popup or a position past the end.
UINT GetMenuItemID(HMENU menu, int position);
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int maxCount, UINT flags);
// The item's MF_ flags (for a popup: item count in the high byte), or -1 (as UINT).
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Both return the previous state, or -1 (as DWORD) when the item does not exist.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);

BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
BOOL DrawMenuBar(HWND hwnd);

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
inline BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const void*)
{
    return TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr);
}
BOOL EndMenu();

// The menu bar: opened from the keyboard (Alt+mnemonic, F10: character 0) or by a click.
void TrackMenuBarFromKeyboard(HWND hwnd, char mnemonic);
void TrackMenuBarFromPoint(HWND hwnd, POINT screen);
// Lays out and draws the bar's items into bar (window coordinates of dc).
void DrawMenuBarItems(HWND hwnd, HDC dc, const RECT& bar);
// The bar item under a point (screen coordinates), or -1.
int MenuBarItemFromPoint(HWND hwnd, POINT screen);

// What an open menu shows, for input that drives it (tests, the display).
struct MenuTrackingLevel
{
    HMENU menu = nullptr;
    int highlight = -1;
};
struct MenuTrackingState
{
    HWND owner = nullptr;
    bool menuBar = false; // level 0 is the bar itself
    std::vector<MenuTrackingLevel> levels;
};
// Called whenever an open menu has no input left to handle, on the tracking thread.
void SetMenuIdleHook(std::function<void(const MenuTrackingState&)> hook);

// A menu built from its parts, as resource tables and LoadMenu use.
struct MenuTemplateItem
{
    std::string text;
    UINT id = 0;
    UINT flags = 0; // MF_ flags; MF_POPUP items have children
    std::vector<MenuTemplateItem> children;
};
HMENU LoadMenuFromTemplate(const std::vector<MenuTemplateItem>& items, bool popup);

} // namespace win
