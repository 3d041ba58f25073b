#pragma once

// Menus: menu bars and popups, items by position or by command (nested popups searched),
// check and radio marks, enabled state, and tracking.
//
// Tracking (TrackPopupMenu, the menu bar from the keyboard or a press on it) is a modal loop
// that keeps dispatching the thread's messages, timers included, and reads the mouse and the
// keyboard itself. Every open popup is a top-level window of its own (WS_POPUP, no caption, at
// screen coordinates, kept on the screen) drawn in the classic style; the bar's item shows
// pressed while its drop-down is open.
// - Mouse: a press on a bar item opens its drop-down; the release on an item chooses it, on the
//   bar or where the press was leaves the menu open for a click, anywhere else after dragging
//   over the items closes it. Resting on a submenu's item opens it; a press outside closes the
//   menu and is not passed on. The right button chooses only with TPM_RIGHTBUTTON.
// - Keyboard: Alt or F10 reach the bar; Up and Down move the highlight (and open a drop-down
//   from the bar), Right opens a submenu or moves along the bar, Left closes one or moves back
//   along the bar, Escape closes one level, Enter chooses, an item's mnemonic chooses it (or
//   moves between items sharing it), Alt or F10 again leave.
// WM_ENTERMENULOOP and WM_INITMENU go to the owner first, WM_INITMENUPOPUP before every popup
// opens and WM_UNINITMENUPOPUP when it closes, WM_MENUSELECT with each highlight and once with
// 0xFFFF when the menu closes, then WM_EXITMENULOOP; the chosen command is posted as WM_COMMAND
// after the menu has closed (TPM_RETURNCMD returns it instead). A menu whose owner, menu or
// popup window is destroyed by a handler inside the loop ends without a command.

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
// An item's rectangle in screen coordinates, by position: of hwnd's menu bar, or of a popup
// that is open now.
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, RECT* rect);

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
    HWND window = nullptr; // the popup's window; null for the bar
};
struct MenuTrackingState
{
    HWND owner = nullptr;
    bool menuBar = false; // level 0 is the bar itself
    std::vector<MenuTrackingLevel> levels;
};
// Whether the calling thread has a menu open (input for it is read by the menu's loop).
bool IsMenuTracking();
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
